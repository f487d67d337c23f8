// Storing the trainings after a ride: the chain of save panels, the FTP
// question between them, Cancel, the loaded training's save and the files
// a stored training leaves, checked by checkers we did not write.

#include "app/history/training_save_panel.h"
#include "app/history/training_store.h"
#include "app/library/save_open_panel.h"
#include "app/shell/answer_router.h"
#include "foundation/string_utils.h"
#include "fit_check_support.h"
#include "history_test_support.h"
#include "journal_ride_support.h"
#include "model/training/training_upload_list.h"
#include "run_program.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records what the store asks of the window instead of showing it. With savePanel null, as in
// StoreChain, a test plays the panel itself by calling saveOk or saveCancel. PanelChain sets
// savePanel, and the same requests then also open a real panel.
struct FakeWindow : ITrainingStoreWindow {
  void showSaveOpen(const TSaveOpenRequest& request) override {
    panels.push_back(request);
    if (savePanel != nullptr) savePanel->show(request);
  }
  void showQuestion(const QString& text, int yes, int no, std::any object) override {
    // The object is kept as it came, because the answer has to hand it back to the store; the
    // tests copy it from here into their TAnswer.
    questions.push_back({text, yes, no, std::move(object)});
  }
  void displayTraining(TTraining* training, bool, const QString& tag, bool afterSave,
                       bool) override {
    displays.push_back({training, tag, afterSave});
  }
  void saveConnections() override { ++connectionSaves; }
  // Only noted: the rider's FTP does not change here, so tests look at ftps and not at the rider.
  void applyFtp(int riderIndex, int value, bool isRun) override {
    ftps.push_back({riderIndex, value, isRun});
  }
  // Replaces the map as a whole, so config holds the keys of the latest call alone.
  void saveConfigKeys(const std::map<QString, QString>& keys) override { config = keys; }
  void sendRiderXML(const TRider& rider) override { profiles.push_back(rider.name); }
  void saveExercise(TExercise& exercise) override { savedWorkouts << exercise.filename; }
  void showError(const QString& text) override { errors << text; }
  void displayTrainingPage(const QString& message) override { pages << message; }
  void loadedTrainingSaved() override { ++loadedSaves; }

  struct TQuestion {
    QString text;
    int yes, no;
    std::any object;
  };
  struct TDisplay {
    TTraining* training;
    QString tag;
    bool afterSave;
  };
  struct TFtp {
    int rider, value;
    bool run;
  };
  std::vector<TSaveOpenRequest> panels;
  std::vector<TQuestion> questions;
  std::vector<TDisplay> displays;
  std::vector<TFtp> ftps;
  std::map<QString, QString> config;
  QStringList profiles, savedWorkouts, errors, pages;
  int connectionSaves = 0, loadedSaves = 0;
  // Not owned; null unless the fixture sets it.
  TTrainingSavePanel* savePanel = nullptr;
};

// An empty file.
bool touch(const QString& name) {
  // Opening for writing creates the file and would empty one that exists. It fails when the folder
  // is missing, which the callers check through the result.
  QFile file(name);
  return file.open(QIODevice::WriteOnly);
}

// A store on a temporary folder with two riders. The tests place finished rides in its rows with
// take, start the chain with storeTrainings and then answer the panels and questions one after the
// other.
struct StoreChain : testing::Test {
  QTemporaryDir dir;
  FakeWindow window;
  TTrainingUploadList uploads;
  // The clock stands still at 18:30:12 on 1 May 2025. Proposed names therefore contain
  // 20250501_1830, two rides stored in one test fall into the same minute, and cancelled rides are
  // looked up under the year 2025.
  TTrainingStore store{window, uploads, [] {
                         return QDateTime(QDate(2025, 5, 1), QTime(18, 30, 12));
                       }};
  TRider anna, ben;
  LogCapture log;

  void SetUp() override {
    // The space matters: panel titles show the name as it is, while file names have an underscore
    // in its place.
    anna.name = "Anna Berg";
    ben.name = "Ben";
    store.folders.trainings = dir.filePath("Trainings");
    store.folders.appPath = "/opt/spindora/";
    store.folders.programData = dir.path() + "/";
  }
  // Fills a rider's row as a ride leaves it, marked as set. Calling it again for the same index
  // replaces the earlier training; the rider may be null.
  void take(int index, std::shared_ptr<TTraining> training, TRider* rider) {
    store.riders[index] = {std::move(training), true, rider};
  }
  QString trainings() const { return dir.filePath("Trainings"); }
};

TEST_F(StoreChain, TenSecondsStoreNothingOneMillisecondMoreOpensThePanel) {
  // The limit itself does not count as enough: 10000 ms is refused and 10001 ms is offered. The
  // chain still has to end properly when there is nothing to store, so finishStoreTrainings is
  // true without any panel.
  take(0, finishedRide(10000), &anna);
  store.storeTrainings();
  EXPECT_TRUE(window.panels.empty());
  EXPECT_TRUE(store.finishStoreTrainings);
  EXPECT_TRUE(log.messages().contains("nothing to store for trainingRider1: 10000 10000"));
  EXPECT_TRUE(log.messages().contains("nothing to store for trainingRider2: not active"));

  take(0, finishedRide(10001), &anna);
  store.storeTrainings();
  ASSERT_EQ(window.panels.size(), 1u);
  const TSaveOpenRequest& panel = window.panels[0];
  EXPECT_EQ(panel.title, "Save Training for Anna Berg");
  // Put together from the rider, the date, hours and minutes, the workout's name and the word
  // Training. The seconds of the clock are left out, and spaces become underscores.
  EXPECT_EQ(panel.proposedName, "Anna_Berg_20250501_1830_Sweet_Spot_Training.sptt");
  EXPECT_EQ(panel.folder, trainings());
  // OK and Cancel carry the same code, because the code just names whose training it is; saveOk
  // and saveCancel tell the two answers apart.
  EXPECT_EQ(panel.okCode, kStoreRider1);
  EXPECT_EQ(panel.cancelCode, kStoreRider1);
  EXPECT_EQ(panel.filter, "*.sptt");
  // The folder did not exist before: the store creates it before it asks for the panel.
  EXPECT_TRUE(QDir(trainings()).exists());
  EXPECT_FALSE(store.finishStoreTrainings);
  EXPECT_TRUE(store.skipDisplayTraining);

  // The same name once more: the proposal does not overwrite the first file.
  ASSERT_TRUE(touch(trainings() + "/" + panel.proposedName));
  EXPECT_EQ(store.proposedName(0, trainings()),
            "Anna_Berg_20250501_1830_Sweet_Spot_Training_2.sptt");
}

TEST_F(StoreChain, OnlyRider2OpensHisPanelAndAnUnnamedRiderIsNamedByNumber) {
  take(1, finishedRide(60000), nullptr);
  // Rider 1's row is not set and holds no training, so the chain has to start with rider 2.
  store.riders[0].set = false;
  store.storeTrainings();
  ASSERT_EQ(window.panels.size(), 1u);
  EXPECT_EQ(window.panels[0].okCode, kStoreRider2);
  EXPECT_EQ(window.panels[0].title, "Save Training for Rider 2");
  // Without a rider the title falls back to his number, counted from 1, but the file name gets an
  // empty name part and so begins with the underscore.
  EXPECT_EQ(window.panels[0].proposedName, "_20250501_1830_Sweet_Spot_Training.sptt");
  // Rider 1 is not even reported as skipped here, unlike rider 2 in the test above, who gets a
  // "not active" line.
  EXPECT_FALSE(log.text().contains("store for trainingRider1"));
}

TEST_F(StoreChain, Rider1ThenTheFtpQuestionThenRider2) {
  // Long enough for a first minute as it comes and 70 seconds at 400 W. The 300 in the question is
  // three quarters of that 400.
  auto test = finishedRide(130000);
  test->exerciseOriginalCode = "rampt";
  test->currentLap->targetWatt = 400;  // a ramp step above the rider's FTP
  for (auto& value : *test->currentLap->trainingValueList)
    if (value->milliseconds >= 60000) value->watt = 400;
  take(0, test, &anna);
  take(1, finishedRide(60000), &ben);
  TAnswerRouter router;
  // Fills the router with the store's rows for Yes and No; without it there would be no row to run
  // when the question is answered.
  store.registerAnswers(router);
  store.storeTrainings();
  ASSERT_EQ(window.panels.size(), 1u);
  // Plays the panel's OK. The name comes without a suffix and the store adds .sptt; further down
  // "second.sptt" is given with it and does not get a second one.
  store.saveOk(kStoreRider1, trainings(), "first");
  EXPECT_TRUE(QFile::exists(trainings() + "/first.sptt"));
  ASSERT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(window.questions[0].yes, kFtpRider1);
  EXPECT_EQ(window.questions[0].text,
            "Anna Berg, you personal FTP is 300. Should I add this info in your profile?");
  EXPECT_EQ(window.panels.size(), 1u);  // rider 2 waits for the answer
  EXPECT_FALSE(store.finishStoreTrainings);
  // Rider 2 still rides on: rider 1's profile is not sent yet.
  EXPECT_TRUE(window.profiles.isEmpty());
  ASSERT_EQ(window.displays.size(), 1u);
  EXPECT_TRUE(window.displays[0].afterSave);

  // Runs the router's row directly, as a click on Yes would, with the object that came with the
  // question.
  std::any object = window.questions[0].object;
  QString text;
  TAnswer answer{kFtpRider1, kFtpRider1, object, text, {}, "btQuestionYes"};
  (*router.yesRow(kFtpRider1))(answer);
  ASSERT_EQ(window.ftps.size(), 1u);
  EXPECT_EQ(window.ftps[0].value, 300);
  // It is the answer that moves the chain on: up to here there was one panel, and now rider 2's
  // follows.
  ASSERT_EQ(window.panels.size(), 2u);
  EXPECT_EQ(window.panels[1].okCode, kStoreRider2);
  EXPECT_EQ(window.panels[1].folder, trainings() + "/");

  store.saveOk(kStoreRider2, trainings(), "second.sptt");
  EXPECT_TRUE(QFile::exists(trainings() + "/second.sptt"));
  EXPECT_TRUE(store.finishStoreTrainings);
  // Only Ben's profile goes out: Anna's was held back after her save because he was still riding.
  // The next test has no second rider, and there Anna's is sent.
  EXPECT_EQ(window.profiles, QStringList{"Ben"});
  // The training stored last becomes the loaded one.
  EXPECT_EQ(store.loadedTraining, store.riders[1].training);
}

TEST_F(StoreChain, NoToTheFtpQuestionGoesOnAndRider2EndsTheChain) {
  auto test = finishedRide(130000);
  test->exerciseOriginalCode = "rampt";
  test->currentLap->targetWatt = 400;  // a ramp step above the rider's FTP
  // Rider 2's row stays unset, so the chain has nobody left once the question is answered.
  take(0, test, &anna);
  TAnswerRouter router;
  store.registerAnswers(router);
  store.storeTrainings();
  store.saveOk(kStoreRider1, trainings(), "first");
  ASSERT_EQ(window.questions.size(), 1u);
  std::any object = window.questions[0].object;
  QString text;
  TAnswer answer{kFtpRider1, kFtpRider1, object, text, {}, "btQuestionYes"};
  (*router.noRow(kFtpRider1, kFtpRider1))(answer);
  // No leaves the FTP alone but still moves the chain on. As no second rider follows, it ends here
  // and Anna's profile is sent.
  EXPECT_TRUE(window.ftps.empty());
  EXPECT_TRUE(store.finishStoreTrainings);
  EXPECT_EQ(window.panels.size(), 1u);
  EXPECT_EQ(window.profiles, QStringList{"Anna Berg"});
}

TEST_F(StoreChain, CancelCountsTheRideAndDeletesTheJournal) {
  // 3725000 ms are counted as 3725 seconds in the rider's yearly total.
  auto training = finishedRide(3725000);
  training->distance = 12400;
  training->crashFilename = dir.filePath("journal.sptc");
  ASSERT_TRUE(touch(training->crashFilename));
  take(0, training, &anna);
  store.storeTrainings();
  // Cancel gets the folder and the name as well. The training takes them as its file name although
  // no file is written, and it still becomes the loaded training, so the ride can be looked at.
  store.saveCancel(kStoreRider1, trainings(), window.panels[0].proposedName);
  const TRiderAchievement* year = anna.achievementList.getRiderAchievement(2025);
  EXPECT_EQ(year->meter, 12400);
  EXPECT_EQ(year->duration, 3725);
  EXPECT_EQ(year->workouts, 1);
  EXPECT_FALSE(QFile::exists(training->crashFilename));
  EXPECT_FALSE(QFile::exists(training->filename));  // the file is not written
  EXPECT_TRUE(training->filename.endsWith("_Training.sptt"));
  EXPECT_TRUE(store.finishStoreTrainings);
  EXPECT_EQ(store.loadedTraining, training);
  ASSERT_EQ(window.displays.size(), 1u);
  EXPECT_EQ(window.displays[0].tag, "P");

  // No distance with a power device: nothing is counted.
  auto indoor = finishedRide(600000);
  indoor->wattDeviceID = "power-1";
  take(0, indoor, &anna);
  // The second ride goes through the same Cancel; year points into Anna's list, so a wrongly
  // counted ride would show there as 2.
  store.storeTrainings();
  store.saveCancel(kStoreRider1, trainings(), "x.sptt");
  EXPECT_EQ(year->workouts, 1);
}

TEST_F(StoreChain, TheWarmUpVariantResumesThePlainRouteWorkoutOneSequenceLower) {
  auto training = finishedRide(60000);
  // The ride used the variant with a warm-up in front, but the plain route is what should be
  // resumed. The warm-up takes one sequence, so sequence 3 of the variant is sequence 2 of the
  // route.
  training->exerciseFilename = "/data/warmup-route.sptx";
  training->exerciseOriginalFilename = "/data/route.sptx";
  training->exercise = "Route";
  take(0, training, &anna);
  store.storeTrainings();
  store.storeCurSeqNr = 3;
  store.storeCurGPXZoom = 120;
  store.saveOk(kStoreRider1, trainings(), "route");
  EXPECT_EQ(window.config["GPXWorkout"], "/data/route.sptx");
  EXPECT_EQ(window.config["GPXWorkoutSeq"], "2");
  EXPECT_EQ(window.config["GPXWorkoutGPX"], "120");
  EXPECT_EQ(window.config["GPXWorkoutName"], "Route");
  // Back to -1 once it is used, so the position belongs to this save alone.
  EXPECT_EQ(store.storeCurSeqNr, -1);
}

TEST_F(StoreChain, SavingTheLoadedTrainingWritesTcxAndQueuesOnlyTheFirstTime) {
  auto training = finishedRide(60000);
  // The id has to match findRider below, since the store finds the rider's platforms through it.
  // One platform bit gives one entry in the queue.
  training->riderID = "anna";
  anna.useTrainingDataPlatform = 0x1;
  store.findRider = [this](const QString& id) { return id == "anna" ? &anna : nullptr; };
  store.loadedTraining = training;
  // Made by hand, because this test calls saveOk without storeTrainings, which creates the folder
  // in the other tests.
  QDir().mkpath(trainings());
  store.saveOk(kStoreLoaded, trainings(), "loaded");
  EXPECT_TRUE(QFile::exists(trainings() + "/loaded.sptt"));
  EXPECT_TRUE(QFile::exists(trainings() + "/loaded.tcx"));
  EXPECT_EQ(uploads.size(), 1u);
  // Removed so that its absence after the second save proves that no TCX file was written again.
  QFile::remove(trainings() + "/loaded.tcx");
  store.saveOk(kStoreLoaded, trainings(), "loaded.sptt");
  EXPECT_FALSE(QFile::exists(trainings() + "/loaded.tcx"));
  EXPECT_EQ(uploads.size(), 1u);
}

TEST_F(StoreChain, AFailedSaveStillEndsTheChainAndKeepsTheJournal) {
  auto training = finishedRide(60000);
  training->crashFilename = dir.filePath("journal.sptc");
  ASSERT_TRUE(touch(training->crashFilename));
  take(0, training, &anna);
  store.storeTrainings();
  // A folder that cannot be written: a file stands where it should be.
  ASSERT_TRUE(touch(dir.filePath("blocked")));
  // The rider has confirmed, but the path leads through a file and cannot be created. The chain
  // has to end all the same, or the program would wait for this training for good; the journal
  // stays, being what the ride can still be recovered from.
  store.saveOk(kStoreRider1, dir.filePath("blocked"), "first");
  EXPECT_TRUE(store.finishStoreTrainings);
  EXPECT_TRUE(QFile::exists(training->crashFilename));
  EXPECT_TRUE(uploads.empty());
}

TEST(FtpAnswers, FormAFillsTheBestPowersAndOnlyRaisesTheFiveSecondPower) {
  FakeWindow window;
  TTrainingUploadList uploads;
  TTrainingStore store(window, uploads);
  TRider rider;
  rider.best5min = 0;
  rider.best5sec = 1200;
  store.riders[0] = {finishedRide(60000), true, &rider};
  // The answers carry this shared pointer, so the record can be changed between the calls and the
  // store sees the new values.
  auto result = std::make_shared<TFtpTestResult>();
  result->estimate = 273;
  // Form A: 20 minutes, 4 minutes, 20 seconds and 5 seconds follow the second field. The 5-minute
  // power is worked out as 0.92 * 350 = 322, and the 900 W for 5 seconds stay below the rider's
  // 1200, so 1200 is kept.
  result->record = {273, 1, 300, 350, 1000, 900};
  store.answerFtp(kFtpListRider1, true, std::any(result));
  EXPECT_EQ(rider.best20min, 300);
  EXPECT_EQ(rider.best4min, 350);
  EXPECT_EQ(rider.best5min, 322);  // 92 % of the 4-minute power
  EXPECT_EQ(rider.best20sec, 1000);
  EXPECT_EQ(rider.best5sec, 1200);
  // Here the four values are 20 minutes, 5 minutes, 1 minute and 5 seconds, taken over as they
  // are: 322 gives way to the lower 310.
  result->record = {273, 0, 290, 310, 400, 1300};  // form C sets them all
  store.answerFtp(kFtpListRider1, true, std::any(result));
  EXPECT_EQ(rider.best5min, 310);
  EXPECT_EQ(rider.best1min, 400);
  EXPECT_EQ(rider.best5sec, 1300);
  // The fields that hold 1 must not reach the rider, which is why the 20-minute power is still 290
  // afterwards.
  result->record = {280, 1, 1, 950, 1, 1};  // form B: the 20-second power only
  store.answerFtp(kFtpListRider1, true, std::any(result));
  EXPECT_EQ(rider.best20sec, 950);
  EXPECT_EQ(rider.best20min, 290);
  EXPECT_TRUE(store.finishStoreTrainings);
}

// The chain through the window's save/open panel: each training is offered
// there, OK and Cancel of its follow-up go on with the chain.
struct PanelChain : StoreChain {
  // The panel is built before savePanel, which is built from it. The hooks can use the store and
  // the folder because the base fixture's members already exist.
  TSaveOpenPanel panel{hooks()};
  TTrainingSavePanel savePanel{panel, store};
  TAnswerRouter router;

  TSaveOpenHooks hooks() {
    TSaveOpenHooks h;
    h.drives = [] { return QStringList{"/"}; };
    h.dataRoot = [this] { return dir.path() + "/"; };
    h.trainingsFolder = [this] { return trainings(); };
    // The columns of a training's row come through the store, so findRider decides which rider's
    // name is shown.
    h.trainingColumns = [this](const QString& file) {
      return TTrainingSavePanel::trainingColumns(store, file);
    };
    return h;
  }
  // Setting savePanel sends the window's requests into the real panel from now on, and the
  // registered answers let a test reply to questions.
  void SetUp() override {
    StoreChain::SetUp();
    window.savePanel = &savePanel;
    store.registerAnswers(router);
  }
  // The journal a ride leaves while it runs.
  void journal(TTraining& training, const QString& name) {
    training.crashFilename = dir.filePath(name);
    // A failing ASSERT leaves this helper only, not the test that called it.
    ASSERT_TRUE(touch(training.crashFilename));
  }
  QStringList stored() const {
    // Sorted by name, so the tests can compare whole lists. Route files (*.gpx) are left out.
    return QDir(trainings()).entryList({"*.sptt", "*.tcx", "*.fit"}, QDir::Files, QDir::Name);
  }
  // Answers the latest question by running the store's row for Yes or No.
  void answer(int code, bool yes) {
    ASSERT_FALSE(window.questions.empty());
    // Copied out first: the answer may lead to another question, and a growing vector would move
    // the entry.
    std::any object = window.questions.back().object;
    QString text;
    TAnswer reply{code, code, object, text, {}, yes ? "btQuestionYes" : "btQuestionNo"};
    if (yes) (*router.yesRow(code))(reply);
    else (*router.noRow(code, code))(reply);
  }
};

TEST_F(PanelChain, TheRideOpensThePanelWithTheProposedNameInTheTrainingsFolder) {
  take(0, finishedRide(10001), &anna);
  store.storeTrainings();
  ASSERT_TRUE(panel.visible);
  EXPECT_EQ(panel.saveOpenDialogMode, TSaveOpenMode::SAVEFILE);
  EXPECT_EQ(panel.title, "Save Training for Anna Berg");
  EXPECT_EQ(panel.filename, "Anna_Berg_20250501_1830_Sweet_Spot_Training.sptt");
  EXPECT_EQ(panel.folderLabel, trainings());
  EXPECT_EQ(panel.saveOpenFollowUpOK, kStoreRider1);
  EXPECT_EQ(panel.saveOpenFollowUpCancel, kStoreRider1);
  EXPECT_EQ(panel.okCaption, "Save Result");
  EXPECT_TRUE(panel.okEnabled);
  // The table is looked at after the deferred work has run; tests that search for a row do the
  // same first.
  EXPECT_TRUE(panel.runDeferred());
  EXPECT_EQ(panel.grid().header(0), "Directory/File Name");
}

TEST_F(PanelChain, Rider1ThenTheFtpQuestionThenRider2AndOkWritesTheFiles) {
  auto test = finishedRide(130000, "Ramp Test");
  test->exerciseOriginalCode = "rampt";
  test->currentLap->targetWatt = 400;  // a ramp step above the rider's FTP
  for (auto& value : *test->currentLap->trainingValueList)
    if (value->milliseconds >= 60000) value->watt = 400;
  // Both rides get a journal, to see that each goes with its own save and not before.
  journal(*test, "rider1.sptc");
  auto second = finishedRide(60000);
  journal(*second, "rider2.sptc");
  take(0, test, &anna);
  take(1, second, &ben);
  store.storeTrainings();
  ASSERT_TRUE(panel.visible);
  EXPECT_EQ(panel.saveOpenFollowUpOK, kStoreRider1);
  panel.btSaveOpenOKClick();
  // OK stores the proposed name as it is: it is already safe for a file name.
  const QString first = "Anna_Berg_20250501_1830_Ramp_Test_Training";
  // One save leaves three files with the same base name: the training, its TCX and its FIT form.
  EXPECT_EQ(stored(), (QStringList{first + ".fit", first + ".sptt", first + ".tcx"}));
  EXPECT_FALSE(QFile::exists(test->crashFilename));
  // The question comes first; rider 2's panel waits for its answer.
  EXPECT_FALSE(panel.visible);
  ASSERT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(window.questions[0].yes, kFtpRider1);
  EXPECT_FALSE(store.finishStoreTrainings);

  // Answered with No: the chain must move on to rider 2 just as it does after Yes.
  answer(kFtpRider1, false);
  ASSERT_TRUE(panel.visible);
  EXPECT_EQ(panel.saveOpenFollowUpOK, kStoreRider2);
  EXPECT_EQ(panel.title, "Save Training for Ben");
  EXPECT_EQ(panel.folderLabel, trainings() + "/");
  panel.btSaveOpenOKClick();
  // Three files for each of the two riders.
  EXPECT_EQ(stored().size(), 6);
  EXPECT_TRUE(QFile::exists(trainings() + "/Ben_20250501_1830_Sweet_Spot_Training.fit"));
  EXPECT_FALSE(QFile::exists(second->crashFilename));
  EXPECT_TRUE(store.finishStoreTrainings);
  EXPECT_EQ(store.loadedTraining, second);
}

TEST_F(PanelChain, ASecondRideInTheSameMinuteKeepsTheFirstTrainingsFiles) {
  take(0, finishedRide(60000), &anna);
  store.storeTrainings();
  panel.btSaveOpenOKClick();
  // Copied now, since take puts the second ride into the same row.
  const QString first = store.riders[0].training->filename;
  take(0, finishedRide(90000), &anna);
  store.storeTrainings();
  EXPECT_EQ(panel.filename, "Anna_Berg_20250501_1830_Sweet_Spot_Training_2.sptt");
  panel.btSaveOpenOKClick();
  EXPECT_NE(store.riders[0].training->filename, first);
  EXPECT_EQ(QDir(trainings()).entryList({"*.sptt"}).size(), 2);
  // The first file is read back: its 60000 ms, and not the 90000 of the second ride, show that it
  // was not written over. An empty result of read means that it succeeded.
  TTraining reread(first);
  ASSERT_TRUE(reread.read(reread.myFormatSettings, true, "", "", "", "").isEmpty());
  EXPECT_EQ(reread.durationNetto, 60000);
}

TEST_F(PanelChain, CancelWritesNoFileAndOffersRider2) {
  auto first = finishedRide(60000);
  journal(*first, "rider1.sptc");
  take(0, first, &anna);
  take(1, finishedRide(60000), &ben);
  store.storeTrainings();
  // The rider chooses a sub-folder before he cancels: the unsaved training
  // is named in the folder the panel showed last.
  QDir().mkpath(trainings() + "/old");
  ASSERT_TRUE(panel.runDeferred());
  // Stays -1 when the folder has no row, so the check after the loop fails clearly instead of
  // selecting a wrong one.
  int old = -1;
  for (int r = 0; r < panel.grid().rowCount(); ++r)
    if (panel.grid().cell(r, 0).endsWith("old")) old = r;
  ASSERT_GE(old, 0);
  EXPECT_TRUE(panel.sgSaveOpenSelectCell(old));
  // Cancel takes the folder the panel stands in, so the training is named below old, although the
  // request named the trainings folder. The ride counts as a workout all the same, and rider 2 is
  // offered next.
  panel.btSaveOpenCancelClick();
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_FALSE(QFile::exists(first->crashFilename));
  EXPECT_EQ(first->filename,
            trainings() + "/old/Anna_Berg_20250501_1830_Sweet_Spot_Training.sptt");
  EXPECT_FALSE(QFile::exists(first->filename));
  EXPECT_EQ(anna.achievementList.getRiderAchievement(2025)->workouts, 1);
  ASSERT_TRUE(panel.visible);
  EXPECT_EQ(panel.saveOpenFollowUpOK, kStoreRider2);
  panel.btSaveOpenCancelClick();
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_FALSE(panel.visible);
  EXPECT_TRUE(store.finishStoreTrainings);
}

TEST_F(PanelChain, AStoredTrainingIsOpenedFromThePanelAsTheLoadedOne) {
  take(0, finishedRide(130000, "Tempo"), &anna);
  // The same id in the rider and the training lets findRider resolve the stored file, and that is
  // how "Anna Berg" gets into the row.
  anna.riderID = "anna";
  store.riders[0].training->riderID = "anna";
  store.findRider = [this](const QString& id) { return id == "anna" ? &anna : nullptr; };
  store.storeTrainings();
  panel.btSaveOpenOKClick();
  // Holding the old training keeps its memory in use, so the new one cannot get the same address
  // and the comparison of pointers below is reliable.
  const auto saved = store.loadedTraining;
  window.displays.clear();

  savePanel.openTraining();
  ASSERT_TRUE(panel.visible);
  EXPECT_EQ(panel.saveOpenDialogMode, TSaveOpenMode::OPENFILE);
  EXPECT_EQ(panel.saveOpenFollowUpOK, kOpenTraining);
  ASSERT_TRUE(panel.runDeferred());
  // The folder rows first, then the training with its duration, rider, date and workout.
  int row = -1;
  for (int r = 0; r < panel.grid().rowCount(); ++r)
    if (panel.grid().cell(r, 0).endsWith(".sptt")) row = r;
  ASSERT_GE(row, 0);
  // 130000 ms are 130 seconds, shown as 0:02:10.
  EXPECT_EQ(panel.grid().cell(row, 1), "0:02:10");
  EXPECT_EQ(panel.grid().cell(row, 2), "Anna Berg");
  EXPECT_EQ(panel.grid().cell(row, 4), "Tempo");
  EXPECT_TRUE(panel.sgSaveOpenSelectCell(row));
  panel.btSaveOpenOKClick();
  ASSERT_NE(store.loadedTraining, nullptr);
  EXPECT_NE(store.loadedTraining, saved);  // read from its file
  EXPECT_EQ(store.loadedTraining->filename, saved->filename);
  EXPECT_EQ(store.loadedTraining->exercise, "Tempo");
  EXPECT_GT(store.loadedTraining->lapList.size(), 0u);
  // The training page selects and shows it; a good read has no message.
  ASSERT_EQ(window.pages.size(), 1u);
  EXPECT_TRUE(window.pages[0].isEmpty()) << window.pages[0].toStdString();
}

TEST_F(PanelChain, ABrokenTrainingFileIsReportedAndLeavesTheFolderAsItWas) {
  QDir().mkpath(trainings());
  QFile broken(trainings() + "/broken.sptt");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // Ends inside an open element, so it is not valid XML and reading has to fail.
  const QByteArray content = "<SpindoraTrainings><SpindoraTraining><durationNetto>";
  broken.write(content);
  broken.close();
  savePanel.openTraining();
  ASSERT_TRUE(panel.runDeferred());
  // Inside the trainings folder there is no ".." row.
  ASSERT_EQ(panel.grid().rowCount(), 1);
  EXPECT_EQ(panel.grid().cell(0, 1), "f");  // no columns for a file that cannot be read
  EXPECT_TRUE(panel.sgSaveOpenSelectCell(0));
  // The broken file can still be chosen. The failure comes back as a message on the training page
  // that names the file, and the folder's list and the file's size show that the attempt to read
  // left nothing behind and changed nothing.
  panel.btSaveOpenOKClick();
  ASSERT_EQ(window.pages.size(), 1) << window.pages.join("|").toStdString();
  EXPECT_TRUE(window.pages[0].contains("broken.sptt"));
  EXPECT_EQ(QDir(trainings()).entryList(QDir::Files), QStringList{"broken.sptt"});
  EXPECT_EQ(QFileInfo(trainings() + "/broken.sptt").size(), content.size());
}

TEST_F(PanelChain, AStoredRidePassesTheCheckersAndLosesItsJournal) {
  // A simulated ride instead of a made-up training, so that a real journal exists and the written
  // files have real content to check.
  TSimulatedRide live(dir.path());
  TTraining& t = live.rideAndStop(240);
  const QString journal = t.crashFilename;
  ASSERT_TRUE(QFile::exists(journal));
  // The simulated ride owns the training, so this shared pointer must not delete it.
  take(0, std::shared_ptr<TTraining>(&t, [](TTraining*) {}), &anna);
  store.storeTrainings();
  ASSERT_TRUE(panel.visible);
  EXPECT_TRUE(QFile::exists(journal));  // the journal stays while the panel is open
  panel.btSaveOpenOKClick();
  EXPECT_FALSE(QFile::exists(journal));
  // Read after OK, because the save gives the training its file name.
  const QString sptt = t.filename;
  EXPECT_EQ(QFileInfo(sptt).fileName(),
            TStringUtils::getStringForFilenameX(window.panels[0].proposedName));
  QString base = sptt;
  // Cuts off ".sptt", five characters, to reach the files that share the base name.
  base.chop(5);
  // Without a schema xmllint checks that the file is well-formed; the TCX and GPX files are
  // checked against their schemas as well.
  EXPECT_EQ(run("xmllint", {"--noout", sptt}).exitCode, 0);
  const TRun tcx = run("xmllint", {"--noout", "--schema",
                                   validationFile("schemas/TrainingCenterDatabasev2.xsd"),
                                   base + ".tcx"});
  EXPECT_EQ(tcx.exitCode, 0) << tcx.out.toStdString();
  const TFitCheckResult fit = runFitCheck(base + ".fit");
  EXPECT_TRUE(intact(fit)) << fit.error.toStdString();
  const QStringList gpx = QDir(trainings()).entryList({"*.gpx"});
  ASSERT_FALSE(gpx.isEmpty());
  for (const QString& name : gpx) {
    const TRun lint = run("xmllint", {"--noout", "--schema", validationFile("schemas/gpx-1.1.xsd"),
                                      trainings() + "/" + name});
    EXPECT_EQ(lint.exitCode, 0) << lint.out.toStdString();
  }
  EXPECT_TRUE(store.finishStoreTrainings);
}

// The file's bytes; empty when it cannot be read.
QByteArray bytesOf(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int workoutsCounted(TRider& rider) {
  // 2025 is the year of the store's fixed clock.
  return rider.achievementList.getRiderAchievement(2025)->workouts;
}

// A name a stored training already has: the rider is asked first. No (or
// the question dropped unanswered) keeps the stored file as it was and
// offers the panel again; Yes writes over it. Clicking the stored
// training's row in the panel names it as typing its name does.
TEST_F(PanelChain, SavingUnderAStoredTrainingsNameAsksBeforeReplacingIt) {
  const QString stored = trainings() + "/evening.sptt";
  take(0, finishedRide(60000), &anna);
  store.storeTrainings();
  panel.setFilename("evening");
  panel.btSaveOpenOKClick();
  ASSERT_TRUE(QFile::exists(stored));
  // The first save finds no such file, so it goes through without a question.
  ASSERT_TRUE(window.questions.empty());

  const auto typed = [this] { panel.setFilename("evening"); };
  // The rows have to be loaded before one can be clicked. Selecting the stored training's row puts
  // its name into the panel, suffix included.
  const auto clicked = [this] {
    panel.runDeferred();
    for (int row = 0; row < panel.grid().rowCount(); ++row)
      if (panel.grid().cell(row, 0) == "evening.sptt") panel.sgSaveOpenSelectCell(row);
    EXPECT_EQ(panel.filename, "evening.sptt");
  };
  const struct {
    const char* how;
    std::function<void()> name;
    bool dropped;  // the question is dropped instead of answered No
  } cases[] = {{"typed", typed, false}, {"row clicked", clicked, true}};
  // Each case makes its ride 30 seconds longer, 90000 and then 120000 ms, so the duration read
  // back tells which ride the file holds.
  qint64 ms = 60000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const QByteArray before = bytesOf(stored);
    const int counted = workoutsCounted(anna);
    ms += 30000;
    take(0, finishedRide(ms), &anna);
    // Cleared so that the counts of 1 and 2 below belong to this case.
    window.questions.clear();
    store.storeTrainings();
    ASSERT_TRUE(panel.visible);
    c.name();
    panel.btSaveOpenOKClick();
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].yes, kReplaceRider1);
    EXPECT_TRUE(window.questions[0].text.contains("evening.sptt"));
    // While the question is open, the stored file is untouched and the chain has not ended.
    EXPECT_EQ(bytesOf(stored), before);
    EXPECT_FALSE(store.finishStoreTrainings);

    // A question that goes away unanswered runs the release row. It has to act like No, or the
    // ride would be left neither stored nor offered.
    if (c.dropped) {
      std::any object = window.questions[0].object;
      QString text;
      TAnswer reply{kReplaceRider1, kReplaceRider1, object, text, {}, {}};
      (*router.releaseRow(kReplaceRider1))(reply);
    } else {
      answer(kReplaceRider1, false);
    }
    EXPECT_EQ(bytesOf(stored), before);
    EXPECT_EQ(workoutsCounted(anna), counted);
    ASSERT_TRUE(panel.visible) << "the save is offered again";
    EXPECT_EQ(panel.saveOpenFollowUpOK, kStoreRider1);
    // The panel comes back with a free name and not the one just refused, so the rider has to name
    // the stored training again and is asked again.
    EXPECT_NE(panel.filename, "evening.sptt");

    c.name();
    panel.btSaveOpenOKClick();
    ASSERT_EQ(window.questions.size(), 2u);
    answer(kReplaceRider1, true);
    TTraining reread(stored);
    ASSERT_TRUE(reread.read(reread.myFormatSettings, true, "", "", "", "").isEmpty());
    EXPECT_EQ(reread.durationNetto, ms);
    // Counted once, although the ride went through the panel twice.
    EXPECT_EQ(workoutsCounted(anna), counted + 1);
    EXPECT_TRUE(store.finishStoreTrainings);
  }
  EXPECT_EQ(QDir(trainings()).entryList({"*.sptt"}), QStringList{"evening.sptt"});
}

// The trainings page's Save of the loaded training asks the same way.
TEST_F(PanelChain, SavingTheLoadedTrainingUnderAStoredName) {
  const QString stored = trainings() + "/kept.sptt";
  QDir().mkpath(trainings());
  const auto earlier = finishedRide(60000);
  // Written directly, without the store, so that a file of this name exists before the store is
  // used.
  earlier->save(stored, earlier->myFormatSettings, false, false, 1, 0, -1, "", "", "", "");
  ASSERT_TRUE(QFile::exists(stored));
  const QByteArray before = bytesOf(stored);
  store.loadedTraining = finishedRide(90000);
  // The loaded training bears the name of the file already there, so the panel proposes that name
  // and OK leads straight to the question.
  store.loadedTraining->filename = trainings() + "/kept.sptt";
  store.btTrainingsSaveClick(TSaveSender::save, nullptr);
  ASSERT_TRUE(panel.visible);
  EXPECT_EQ(panel.filename, "kept.sptt");
  panel.btSaveOpenOKClick();
  ASSERT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(window.questions[0].yes, kReplaceLoaded);
  answer(kReplaceLoaded, false);
  EXPECT_EQ(bytesOf(stored), before);
  EXPECT_EQ(window.loadedSaves, 0);
  ASSERT_TRUE(panel.visible);
  // After No the panel still offers the same name, so a second OK asks again; only Yes writes the
  // file and reports the save to the window.
  panel.btSaveOpenOKClick();
  answer(kReplaceLoaded, true);
  EXPECT_EQ(window.loadedSaves, 1);
  EXPECT_NE(bytesOf(stored), before);
}

// The trainings folder cannot be written (a file stands where it should
// be: the tests may run as root, whom no folder mode stops). The rider
// reads the error and where the ride is kept; nothing is counted, uploaded
// or shown as stored, and the journal stays. The ride recovered from that
// journal and stored later counts once.
TEST_F(PanelChain, AFailedSaveIsReportedAndOnlyTheRecoveredRidesSaveCountsIt) {
  TSimulatedRide live(dir.path());
  TTraining& t = live.rideAndStop(240);
  const QString journal = t.crashFilename;
  ASSERT_TRUE(QFile::exists(journal));
  // With a platform set, an upload would be queued if the failed save were taken for a good one.
  anna.useTrainingDataPlatform = 1;
  take(0, std::shared_ptr<TTraining>(&t, [](TTraining*) {}), &anna);
  store.storeTrainings();
  ASSERT_TRUE(panel.visible);
  ASSERT_TRUE(touch(trainings() + "/blocked"));
  // The backslash works as a folder separator, so the path leads below the file named blocked and
  // cannot be created.
  panel.setFilename("blocked\\ride");
  panel.btSaveOpenOKClick();

  ASSERT_EQ(window.errors.size(), 1);
  EXPECT_TRUE(window.errors[0].contains("could not be stored")) << window.errors[0].toStdString();
  // The path is shown in the platform's own form, so the expected text is converted in the same
  // way.
  EXPECT_TRUE(window.errors[0].contains(QDir::toNativeSeparators(journal))) << window.errors[0].toStdString();
  EXPECT_TRUE(QFile::exists(journal));
  EXPECT_EQ(workoutsCounted(anna), 0);
  EXPECT_EQ(window.connectionSaves, 0);
  EXPECT_TRUE(window.displays.empty()) << "not shown as stored";
  EXPECT_TRUE(uploads.empty());
  EXPECT_TRUE(store.finishStoreTrainings);

  // Rebuilds the ride from the journal that the failed save left, then stops it and stores it in
  // the usual way.
  TRecovered recovered(journal, live.route.get(), 300000);
  recovered.ride.session->stop(nullptr);
  take(0, recovered.ride.training, &anna);
  store.storeTrainings();
  ASSERT_TRUE(panel.visible);
  panel.btSaveOpenOKClick();
  // Still the one error from before. The counts of 1 below show that the failed attempt added
  // nothing to the rider's total or to the saves.
  EXPECT_EQ(window.errors.size(), 1);
  EXPECT_TRUE(recovered.ride.training->isStored);
  EXPECT_FALSE(QFile::exists(journal));
  EXPECT_EQ(workoutsCounted(anna), 1);
  EXPECT_EQ(window.connectionSaves, 1);
}

// A stopped ride too short to store ends its recovery: its journal goes,
// so the next start offers no "Continue last workout". A ride of 5 s, and
// one killed before a sample was journaled, continued and stopped.
TEST_F(PanelChain, AStoppedRideTooShortToStoreLosesItsJournal) {
  const auto fiveSeconds = [this] {
    auto live = std::make_shared<TSimulatedRide>(dir.path());
    live->rideAndStop(5);
    // Points to the training but shares ownership of the whole simulated ride, so the ride lives
    // as long as the store holds its training.
    return std::shared_ptr<TTraining>(live, live->ride.training.get());
  };
  const auto killedEarly = [this] {
    std::shared_ptr<TRecovered> recovered;
    {
      TSimulatedRide killed(dir.path());
      // Stepped but never stopped: leaving the block drops the ride as a killed program would,
      // with its journal still on the disk.
      for (int s = 0; s < 20; ++s) killed.step();
      recovered = std::make_shared<TRecovered>(killed.ride.training->crashFilename, killed.route.get(), 600000);
    }
    recovered->ride.session->stop(nullptr);
    // Shares ownership of the recovered ride in the same way as above.
    return std::shared_ptr<TTraining>(recovered, recovered->ride.training.get());
  };
  const struct {
    const char* ride;
    std::function<std::shared_ptr<TTraining>()> make;
  } cases[] = {{"5 s", fiveSeconds}, {"killed early", killedEarly}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ride);
    const std::shared_ptr<TTraining> training = c.make();
    // Copied, as the check at the end needs the name whatever the store does with the training.
    const QString journal = training->crashFilename;
    ASSERT_FALSE(journal.isEmpty());
    ASSERT_TRUE(QFile::exists(journal));
    take(0, training, &anna);
    store.storeTrainings();
    EXPECT_FALSE(panel.visible);
    EXPECT_FALSE(QFile::exists(journal));
    // No temporary file may stay behind either, since nothing is stored.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.sptt.tmp"}).isEmpty());
    EXPECT_TRUE(store.finishStoreTrainings);
  }
}

}  // namespace
