// The answers that delete files, upload trainings and activate plans, as the
// program wires them: deletions stay inside the data folders, a workout's
// deletion offers the files no longer used, an upload under a new name
// saves the training first (and uploads nothing when that fails), the
// manual imports open the configured platform sites, a plan activated is
// written beside the riders.

#include "app/program/answer_wiring.h"
#include "app/shell/page_controller.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"
#include "model/training/training_upload_list.h"
#include "model/workout/rider_plan.h"
#include "page_ports_fake.h"
#include "shell_test_support.h"

#include <QMap>

#include <stdexcept>

namespace {

// Each test replaces hooks on answers with its own lambdas, posts a question by its code through
// answer() and checks what the matching row did to the files and counters. The member order
// matters: startup and answers are built from context and pages, so those must be declared
// earlier. As the first member, dir is destroyed last, after everything that may still refer to
// its folder.
class FilePlanAnswers : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // root() ends with a slash, and paths are made by plain concatenation, as in root() + "logs".
    // Without that slash the names would run together.
    context.folders.appPathRef = root();
    QDir().mkpath(root() + "logs");
    mlog::init(TAppFormats::myFormatSettings(), root() + "logs/20240115_0930_Spindora.log",
               "1010", false);
    pages.setPorts(&pagePorts);
    pages.initTabs();
    // Anna gets index 0 and Ben index 1. The plan test relies on this order when it reads the
    // second rider.
    context.riderList = std::make_unique<TRiderList>();
    for (const char* id : {"{ANNA}", "{BEN}"}) {
      auto rider = std::make_unique<TRider>();
      rider->riderID = id;
      context.riderList->add(std::move(rider));
    }
  }
  // Runs before the fixture's members are destroyed, so the log is dealt with while its temporary
  // folder still exists.
  void TearDown() override { mlog::prepareFree(); }

  QString root() const { return dir.path() + "/data/"; }
  // Creates a one-byte file with its folders and returns the path. The name may hold subfolders,
  // and a folder passed as "in" must end with a slash: "Climb.mp4" in dir.path() + "/" lands
  // beside the data folder, not in it.
  QString file(const QString& name, const QString& in = {}) const {
    const QString path = (in.isEmpty() ? root() : in) + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return path;
  }
  // Posts the question and answers it.
  void answer(int yes, int no, const QString& how, std::any object = {}, const QString& string = {}) {
    context.questions.showQuestion("?", yes, no, std::move(object), string);
    // A failed ASSERT leaves only this helper. The calling test runs on, with the failure
    // recorded.
    ASSERT_TRUE(context.questions.processShowPending());
    if (how == "yes") context.questions.btQuestionYesClick();
    if (how == "no") context.questions.btQuestionNoClick();
    if (how == "ok") context.questions.btQuestionOKClick();
  }

  QTemporaryDir dir;
  TShellContext context;
  TGeometryStore store;
  TTabsFake tabs;
  TRecordingPagePorts pagePorts;
  TPageController pages{store, tabs, false};
  TStartupController startup{TStartupServices::of(context), {}};
  TAnswerWiring answers{{context, pages, startup, [] { return qint64(1705311000000); }}};
};

TEST_F(FilePlanAnswers, DeletingTheLoadedTrainingKeepsARidersTrainingObject) {
  const QString sptt = file("myTrainings/Anna-Ride.SPTT");
  const QString tcx = file("myTrainings/Anna-Ride.tcx");
  const QString gpx = file("myTrainings/Anna-Ride.gpx");
  // ridden and loaded share one object. The release hook resets loaded alone, so the ride's
  // pointer keeps the training alive after its files are gone.
  auto ridden = std::make_shared<TTraining>(sptt);  // rider 1's training of the ride
  std::shared_ptr<TTraining> loaded = ridden;
  std::weak_ptr<TTraining> watch = ridden;
  // Reads loaded at the time of the call, so the answer is an empty name once the training has
  // been released.
  answers.fileOps().loadedTrainingFile = [&] { return loaded ? loaded->filename : QString(); };
  answers.fileOps().releaseLoadedTraining = [&] { loaded.reset(); };
  answer(5, 0, "yes");
  // The question carries no file name. The row takes it from loadedTrainingFile, and the .tcx and
  // .gpx of the same base name must go along with the .SPTT.
  EXPECT_FALSE(QFile::exists(sptt) || QFile::exists(tcx) || QFile::exists(gpx));
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(watch.expired()) << "the ride still has its training";
}

TEST_F(FilePlanAnswers, ADeletedWorkoutOffersTheUnusedFilesUnlessRidersDoDifferentSports) {
  // Made once, before the loop, because it must survive both rounds. The workout and the video are
  // made anew in each round, since a round may delete them.
  const QString outside = file("elsewhere.mp4", dir.path() + "/");
  for (const bool differentSports : {false, true}) {
    SCOPED_TRACE(differentSports ? "different sports" : "one sport");
    const QString workout = file("myExercises/Hills.sptx");
    const QString video = file("downloads/media/Hills.mp4");
    int readLibrary = 0;
    answers.ops().library.readAllExercises = [&] { ++readLibrary; };
    // The code "hills" travels as the question's string. Another code gives an empty path, so the
    // workout is deleted only if the row passes that string on.
    answers.fileOps().workoutFileOfCode = [&](const QString& code) {
      return code == "hills" ? workout : QString();
    };
    answers.fileOps().ridersOfDifferentSports = [&] { return differentSports; };
    // Reports one file under the data root and one beside it, so that the same Yes has to delete
    // the first and spare the second.
    answers.fileOps().collectFileUsage = [&] { return QStringList{video, outside}; };
    answer(8, 0, "yes", {}, "hills");
    EXPECT_FALSE(QFile::exists(workout));
    EXPECT_EQ(readLibrary, 1);
    // True only if the first answer posted a follow-up, which makes it the test for whether the
    // offer was made.
    const bool asked = context.questions.processShowPending();
    EXPECT_EQ(asked, !differentSports);
    if (!asked) continue;
    // Checked before the click, so that Yes cannot go to some other question's row.
    ASSERT_EQ(context.questions.modalFollowUpYes(), 63);
    context.questions.btQuestionYesClick();
    EXPECT_FALSE(QFile::exists(video));
    EXPECT_TRUE(QFile::exists(outside)) << "nothing outside the data folders goes";
  }
}

TEST_F(FilePlanAnswers, TheH265ListDeletesOnlyInsideTheDataFolders) {
  const QString inside = file("downloads/media/Climb.mp4");
  const QString outside = file("Climb.mp4", dir.path() + "/");
  QFile list(root() + "download.h265");
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  // Three lines for three cases: a file to delete, a file outside to keep, and a path where
  // nothing exists, which must not stop the list itself from being removed at the end.
  list.write((inside + "\n" + outside + "\n" + root() + "missing.mp4\n").toUtf8());
  // Closing writes out the buffered text. Before that the row could read an incomplete list.
  list.close();
  answer(106, 0, "yes");
  EXPECT_FALSE(QFile::exists(inside));
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_FALSE(QFile::exists(list.fileName()));
}

TEST_F(FilePlanAnswers, AnUploadSavesARenamedTrainingFirstAndNothingGoesWhenThatFails) {
  struct TCase {
    const char* name;
    QString typed;
    bool saveFails;
    int saves, uploads;
    bool error;
  };
  // The two numbers are the expected saves and uploads. "Hills" equals the training's exercise, so
  // 0 saves and 1 upload; "Hills at dawn" differs, so 1 save comes first; when that save throws, 1
  // attempt is counted and 0 uploads follow.
  const std::vector<TCase> cases{{"unchanged", "Hills", false, 0, 1, false},
                                 {"renamed", "Hills at dawn", false, 1, 1, false},
                                 {"save fails", "Hills at dawn", true, 1, 0, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto training = std::make_shared<TTraining>(root() + "t.sptt");
    training->exercise = "Hills";
    int saves = 0, uploads = 0;
    answers.planOps().saveTraining = [&](TTraining&) {
      // Counted before the throw, so a failed save still shows as one attempt.
      ++saves;
      if (c.saveFails) throw std::runtime_error("disk full");
    };
    answers.planOps().upload = [&](const std::shared_ptr<TTraining>& t, int type) {
      EXPECT_EQ(t, training);
      EXPECT_EQ(type, 0x1);
      ++uploads;
    };
    context.questions.showQuestion("upload?", 36, 36, std::make_shared<TTrainingUpload>(training, 0x1));
    ASSERT_TRUE(context.questions.processShowPending());
    // The typed name reaches the row as the panel's input.
    std::any object = std::make_shared<TTrainingUpload>(training, 0x1);
    QString string;
    // The row is called directly with this answer instead of through the button, so the test can
    // look at typed.object afterwards: empty after an upload, still filled after a failed save.
    TAnswer typed{36, 36, object, string, c.typed, "btQuestionYes"};
    (*context.questions.router().yesRow(36))(typed);
    EXPECT_EQ(saves, c.saves);
    EXPECT_EQ(uploads, c.uploads);
    // The display is looked at only when something was pending, so a case without an error gives
    // false here.
    EXPECT_EQ(context.questions.processShowPending() &&
                  context.questions.display() == TQuestionPanel::TDisplay::information,
              c.error);
    EXPECT_EQ(typed.object.has_value(), c.error) << "a failed save keeps the pending upload";
    context.questions.btQuestionOKClick();
  }
}

TEST_F(FilePlanAnswers, TheManualImportsOpenThePagesOfTheConfiguredSites) {
  // Only "garmin" has an entry. For another platform value() returns an empty string, which is the
  // case without a web site.
  const QMap<QString, QString> sites{{"garmin", "http://127.0.0.1:6701/web/garmin"}};
  answers.planOps().platformWebHost = [&](const QString& platform) { return sites.value(platform); };
  QStringList urls, folders;
  answers.planOps().openUrl = [&](const QString& url) { urls << url; };
  answers.planOps().openFolder = [&](const QString& folder) { folders << folder; };
  int ended = 0;
  answers.ops().platforms.endUpload = [&] { ++ended; };
  answer(38, 38, "yes", {}, root() + "Downloads/");
  // The row appends "/modern/import-data" to the configured host, and the folder comes unchanged
  // from the question's string.
  EXPECT_EQ(urls, QStringList{"http://127.0.0.1:6701/web/garmin/modern/import-data"});
  EXPECT_EQ(folders, QStringList{root() + "Downloads/"});
  // A platform without a web site opens nothing but still ends the hand-over.
  urls.clear();
  answer(60, 60, "yes");
  EXPECT_TRUE(urls.isEmpty()) << urls.join(' ').toStdString();
  // One call from each of the two answers, 38 and 60.
  EXPECT_EQ(ended, 2);
}

TEST_F(FilePlanAnswers, AnActivatedPlanIsWrittenForItsRider) {
  // The offered name comes wrapped in quotation marks, and the expected "base-8w" shows that they
  // are stripped before the name is stored.
  answers.planOps().offeredPlan = [] { return QStringLiteral("\"base-8w\""); };
  int saved = 0;
  answers.ops().settings.saveConnections = [&] { ++saved; };
  // The next workout is looked up in the new plan, not the one before.
  QString planSeen;
  answers.planOps().showNextPlanWorkout = [&](TRider& rider, bool) {
    // Taken at the moment of the call. "(none)" tells a rider without a plan object from one whose
    // plan has an empty name.
    planSeen = rider.riderPlan ? rider.riderPlan->plan : QString("(none)");
  };
  answer(86, 86, "yes");
  EXPECT_EQ(planSeen, "base-8w");
  const TRider& ben = *(*context.riderList)[1];
  EXPECT_EQ(ben.currentPlan, "base-8w");
  EXPECT_EQ(ben.downloadTrainingDataPlatform, 256);
  ASSERT_TRUE(QFile::exists(root() + "RiderPlan_{BEN}.sprp"));
  EXPECT_TRUE(QFile(root() + "RiderPlan_{BEN}.sprp").open(QIODevice::ReadOnly));
  EXPECT_EQ(saved, 1);
  // Only the rider who took the plan gets a file; Anna's must not appear.
  EXPECT_FALSE(QFile::exists(root() + "RiderPlan_{ANNA}.sprp"));
}

}  // namespace
