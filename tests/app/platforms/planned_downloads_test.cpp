// The planned workouts of TrainingPeaks in the window against the fake
// platform: the grid of the listed workouts and its click importing the
// current workout, the warm-up question, and the workout of the day fetched
// on a start-page worker while the main thread only serves hand-overs.

#include "platforms_test_support.h"

#include "app/library/workout_of_the_day.h"
#include "app/platforms/planned_downloads.h"
#include "foundation/main_thread.h"
#include "model/rider/platform_zones.h"
#include "model/workout/exercise.h"
#include "model/workout/leg.h"
#include "model/workout/sequence.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <thread>

namespace {

class PlannedDownloadsTest : public ::testing::Test {
protected:
  PlannedDownloadsTest() : rig(nullptr) {
    rig.rider->typeStr = "Road";
    rig.rider->useTrainingDataPlatform = 0x4;
    rig.rider->downloadTrainingDataPlatform = 0x4;
    TPlannedDownloadsPorts ports;
    ports.questions = &rig.questions;
    ports.riders = [this] { return &rig.riders; };
    ports.rider = [this](int nr) { return nr == 1 ? rig.rider : nullptr; };
    ports.endpoints = rig.fake.endpoints();
    ports.saveConnections = [this] { ++saves; };
    ports.label = [this](const QString& text) { labels << text; };
    ports.showGrid = [this](const QString& tag, const QStringList& header, const QList<QStringList>& rows) {
      gridTag = tag;
      gridHeader = header;
      gridRows = rows;
    };
    ports.loadImported = [this](std::unique_ptr<TExercise> exercise) {
      ++loads;
      loaded = std::move(exercise);
    };
    ports.workoutOfTheDayChanged = [this](int nr) { changed << nr; };
    ports.setRiderValues = [this](bool rider1, const TAppliedPlatformValues& values) {
      taken << QString("%1 %2 %3").arg(rider1).arg(values.ftp.value_or(-1)).arg(values.maxBPM.value_or(-1));
    };
    planned = std::make_shared<TPlannedDownloads>(std::move(ports), rig.controller->platformWorker());
  }

  void signedIn() {
    rig.riders.setTPRefreshToken("tp-refresh", rig.rider);
    rig.fake.acceptRefreshToken("tp-refresh");
  }

  // The start page's workout of the day for rider 1, drawn into drawn.
  TWorkoutOfTheDayHooks dayHooks(QStringList& drawn) {
    TWorkoutOfTheDayHooks hooks;
    hooks.riders = [this] { return std::array<TRider*, 2>{rig.rider, nullptr}; };
    hooks.fetch = planned;
    hooks.draw = [&drawn](int nr, const TDisplayExerciseBase& workout, QString&) {
      drawn << QString::number(nr) + ":" + workout.name;
      return true;
    };
    return hooks;
  }

  TPlatformsRig rig;
  std::shared_ptr<TPlannedDownloads> planned;
  int saves = 0, loads = 0;
  QStringList labels;
  QString gridTag;
  QStringList gridHeader;
  QList<QStringList> gridRows;
  std::unique_ptr<TExercise> loaded;
  QList<int> changed;
  QStringList taken;
};

}  // namespace

TEST_F(PlannedDownloadsTest, TheListFillsTheGridAndAClickLoadsTheWorkout) {
  signedIn();
  planned->btDownloadsTPClick(rig.rider, 0);
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(gridTag, "TP");
  EXPECT_EQ(gridHeader.first(), "Title");
  ASSERT_EQ(gridRows.size(), 2);
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  EXPECT_EQ(gridRows[0].mid(0, 6),
            QStringList({"Sweet Spot 2x20", today, "Bike", "1:00:00",
                         QDate::currentDate().addDays(-2).toString("yyyy-MM-dd") + " 08:00", "No"}));
  EXPECT_EQ(gridRows[0][6], "Info");  // a description to show
  EXPECT_EQ(gridRows[1][6], "");
  EXPECT_EQ(gridRows[1].last(), "1");
  EXPECT_TRUE(labels.last().contains("2 entries found")) << labels.join("|").toStdString();

  // The description column shows the text; another column downloads.
  planned->platformClick(0, 6, "0");
  EXPECT_EQ(rig.shown(), "Two blocks at sweet spot");
  rig.questions.btQuestionOKClick();
  planned->platformClick(0, 0, "0");
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(rig.requestsAt("/tp/v2/workouts/wod/file/101/"), 1);
  ASSERT_EQ(loads, 1);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->name.startsWith("TP " + today)) << loaded->name.toStdString();
  EXPECT_EQ(loaded->sportType, "Road");
  EXPECT_EQ(loaded->platformSource, 4);
}

TEST_F(PlannedDownloadsTest, AWarmUpIsAskedAboutAndImportedAsAnswered) {
  const QString body = R"({"Title":"W","Structure":[{"IntensityClass":"WarmUp","Name":"Warm up","Type":"Step",)"
                       R"("Length":{"Unit":"Second","Value":600},"IntensityTarget":{"Unit":"PercentOfFtp","Value":50}},)"
                       R"({"IntensityClass":"Active","Name":"On","Type":"Step","Length":{"Unit":"Second","Value":600},)"
                       R"("IntensityTarget":{"Unit":"PercentOfFtp","Value":90}}]})";
  TPlannedDownloadJob job;
  job.riderID = "r1";
  planned->importDownloaded(body, job);
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(rig.shown().startsWith("This workout contains WarmUp and/or CoolDown-Segments."));
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 52);

  // Either answer loads the workout; "Constant" keeps the warm-up flat.
  QString shapes[2];
  for (const bool constant : {true, false}) {
    planned->importTrainingPeaks({body}, "r1", constant);
    ASSERT_TRUE(loaded);
    const TLeg& first = *loaded->sequenceList.front()->legList.front();
    shapes[constant] = QString::number(first.levelRatio) + ">" + QString::number(first.levelRatioEnd);
  }
  EXPECT_EQ(shapes[1], "50>-1");
  EXPECT_EQ(shapes[0], "40>60");
  EXPECT_EQ(loads, 2);
}

TEST_F(PlannedDownloadsTest, WorkoutOfTheDayOnTheStartPageWorker) {
  QStringList drawn;
  TWorkoutOfTheDay day(dayHooks(drawn));

  // Without a login the question is queued once, on the main thread.
  for (int i = 0; i < 2; ++i) {
    day.readWorkoutOfTheDay(1);
    day.waitForFetches();
    ASSERT_TRUE(rig.settle());
  }
  rig.questions.processQueue();
  EXPECT_TRUE(rig.shown().startsWith("Anna: You need to login once for TrainingPeaks"));
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 128);
  rig.questions.btQuestionOKClick();
  rig.questions.processQueue();
  EXPECT_EQ(rig.shown(), "");
  EXPECT_TRUE(drawn.isEmpty());

  // Signed in: today's workout lands in rider 1's box.
  signedIn();
  day.readWorkoutOfTheDay(1);
  day.waitForFetches();
  ASSERT_TRUE(rig.settle());
  ASSERT_TRUE(rig.rider->workoutOfTheDay);
  EXPECT_EQ(drawn.size(), 1);
  EXPECT_TRUE(drawn.value(0).startsWith("1:TP " + QDate::currentDate().toString("yyyy-MM-dd")))
      << drawn.value(0).toStdString();
  EXPECT_EQ(rig.rider->workoutOfTheDay->description, "Two blocks at sweet spot");
  EXPECT_FALSE(rig.rider->inRequestingWorkoutOfTheDay);
}

// The program closes while a start-page fetch waits for its first hand-over:
// the fetch ends without asking the pages (already gone) anything.
TEST_F(PlannedDownloadsTest, AFetchUnderWayWhenTheProgramClosesHandsNothingOver) {
  signedIn();
  int asked = 0;
  planned->ports().firstDay = [&asked] {
    ++asked;
    return QDate::currentDate();
  };
  QStringList drawn;
  TWorkoutOfTheDay day(dayHooks(drawn));
  day.readWorkoutOfTheDay(1);
  // The worker waits on the main thread, which has not served it yet.
  while (TMainThread::pendingCount() == 0) std::this_thread::yield();
  planned->close();
  day.waitForFetches();
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(drawn.isEmpty());
  EXPECT_FALSE(rig.rider->workoutOfTheDay);
  EXPECT_FALSE(rig.rider->inRequestingWorkoutOfTheDay);
}

// The login question's Yes fetches the workout of the day: the start page,
// drawn again meanwhile, starts no second request for the rider.
TEST_F(PlannedDownloadsTest, TheLoginAnswersRunIsTheRidersOnlyWorkoutOfTheDayRequest) {
  QStringList drawn;
  TWorkoutOfTheDay day(dayHooks(drawn));
  planned->ports().workoutOfTheDayChanged = [&day](int nr) { day.readWorkoutOfTheDay(nr); };
  signedIn();
  planned->downloadPlanned(0x4, *rig.rider, 4);
  EXPECT_TRUE(rig.rider->inRequestingWorkoutOfTheDay);
  day.readWorkoutOfTheDay(1);
  day.waitForFetches();
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(rig.requestsAt("/tp/v2/workouts/wod/file/101/"), 1);
  ASSERT_TRUE(rig.rider->workoutOfTheDay);
  // Its answer is drawn in rider 1's box.
  EXPECT_EQ(drawn.size(), 1);
  EXPECT_FALSE(rig.rider->inRequestingWorkoutOfTheDay);
}

// The sign-in of the login question's Yes ends with the browser closed and
// the start page drawn again: the rider's request is the sign-in's run.
TEST_F(PlannedDownloadsTest, TheStartPageDrawnAfterTheSignInStartsNoSecondRequest) {
  class CountingFetch : public IPlannedWorkoutFetch {
  public:
    explicit CountingFetch(std::shared_ptr<TPlannedDownloads> planned) : planned(std::move(planned)) {}
    std::shared_ptr<TDisplayExerciseBase> fetchWorkoutOfTheDay(const TPlanFetchRequest& request) override {
      ++fetches;
      return planned->fetchWorkoutOfTheDay(request);
    }
    std::shared_ptr<TPlannedDownloads> planned;
    std::atomic<int> fetches{0};
  };
  class StartPageBrowser : public ISignInBrowser {
  public:
    void open(const QUrl& url) override { opened << url; }
    void close() override {
      if (closed) closed();
    }
    QList<QUrl> opened;
    std::function<void()> closed;
  };
  auto fetch = std::make_shared<CountingFetch>(planned);
  QStringList drawn;
  TWorkoutOfTheDayHooks hooks = dayHooks(drawn);
  hooks.fetch = fetch;
  TWorkoutOfTheDay day(hooks);
  StartPageBrowser browser;
  browser.closed = [&day] { day.readWorkoutOfTheDay(1); };
  planned->ports().workoutOfTheDayChanged = [&day](int nr) { day.readWorkoutOfTheDay(nr); };
  planned->ports().browser = &browser;
  rig.rider->requestedToLogin = true;  // the background run asked already

  planned->downloadPlanned(0x4, *rig.rider, 4);
  ASSERT_TRUE(rig.settle());
  ASSERT_EQ(browser.opened.size(), 1);
  const QString state = QUrlQuery(browser.opened[0]).queryItemValue("state");
  ASSERT_TRUE(planned->browserDidFinishLoad(rig.fake.endpoints().redirect + "?state=" + state +
                                            "&code=" + rig.fake.issueCode()));
  day.waitForFetches();
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(fetch->fetches, 0);
  EXPECT_EQ(rig.requestsAt("/tp/v2/workouts/wod/file/101/"), 1);
  ASSERT_TRUE(rig.rider->workoutOfTheDay);
  EXPECT_EQ(drawn.size(), 1);
  EXPECT_FALSE(rig.rider->inRequestingWorkoutOfTheDay);
}

TEST_F(PlannedDownloadsTest, ThePlatformsZonesAreAskedAboutOnceAndTakenOver) {
  signedIn();
  for (int i = 0; i < 2; ++i) {
    planned->btDownloadsTPClick(rig.rider, 1);
    ASSERT_TRUE(rig.settle());
  }
  rig.questions.processQueue();
  EXPECT_TRUE(rig.shown().startsWith("Anna TrainingPeaks: Should we import your Power-/Heartrate-Zones?"));
  EXPECT_EQ(rig.questions.modalFollowUpYes(), 125);
  rig.questions.btQuestionOKClick();
  rig.questions.processQueue();
  EXPECT_EQ(rig.shown(), "");
  EXPECT_GE(saves, 1);  // the zones count as asked after a restart too

  planned->applyPlatformZones(*rig.rider, true, 0);
  EXPECT_EQ(taken, QStringList{"1 250 185"});
  ASSERT_TRUE(rig.rider->pwrZones);
  EXPECT_EQ((*rig.rider->pwrZones)[0]->max, 55);
  EXPECT_EQ((*rig.rider->pwrZones)[0]->maxAbs, 137);
}

namespace {

// A rider signed in to a download platform: bearer, refresh token and ids.
void signedInTo(TPlatformsRig& rig, qint64 bit) {
  const TDownloadDescriptor& d = *TPlannedPlatformDownload::descriptorOf(bit);
  const QString bearer = "bearer-" + QString(d.config);
  rig.riders.setPlatformBearer(d.platform, bearer, 3600, 0, rig.rider);
  rig.fake.acceptBearer(bearer);
  rig.riders.setPlatformRefreshToken(d.platform, "refresh-" + QString(d.config), rig.rider);
  rig.fake.acceptRefreshToken("refresh-" + QString(d.config));
  if (bit == 0x80) rig.riders.setIntervalsAthletToken(TFakePlatforms::kIntervalsAthlete, rig.rider);
}

}  // namespace

TEST_F(PlannedDownloadsTest, EachPlatformListsItsWorkoutsAndAClickLoadsOneReadyToRide) {
  struct TCase {
    qint64 bit;
    QString tag;
    int row;
  };
  const TCase cases[] = {{0x20, "TD", 0},     {0x40, "TR", 0},     {0x80, "IT", 0},   {0x200, "SV", 0},
                         {0x800, "PU", 1},    {0x1000, "2P", 1},   {0x4000, "FS", 0}, {0x8000, "TX", 1},
                         {0x10000, "AT", 1},  {0x80000, "HU", 0},  {0x100000, "XE", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.tag.toStdString());
    signedInTo(rig, c.bit);
    gridRows.clear();
    loaded.reset();
    planned->downloadPlanned(int(c.bit), *rig.rider, 0);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(gridTag, c.tag);
    ASSERT_GT(gridRows.size(), c.row);
    EXPECT_EQ(gridRows[c.row][gridRows[c.row].size() - 2], "Download");  // a download to click
    // No column twice; days written as the page writes them (Xert's
    // library has none).
    QStringList named = gridHeader;
    named.removeAll(QString());
    EXPECT_EQ(named.size(), QSet<QString>(named.begin(), named.end()).size()) << named.join("|").toStdString();
    const QRegularExpression day(c.tag == "XE" ? R"(^$)" : R"(^\d\d\.\d\d\.\d{4}( \d\d:\d\d)?$)");
    EXPECT_TRUE(day.match(gridRows[c.row][1]).hasMatch()) << gridRows[c.row][1].toStdString();
    planned->platformClick(c.row, 0, gridRows[c.row].last());
    ASSERT_TRUE(rig.settle());
    ASSERT_TRUE(loaded) << rig.shown().toStdString();
    EXPECT_EQ(loaded->platformSource, int(c.bit));
    EXPECT_FALSE(loaded->sequenceList.empty());
    EXPECT_EQ(loaded->sportType, "Road");
    rig.questions.processQueue();
  }
}

// Each platform lays its grid out its own way: its columns and captions,
// where the info icon sits (if anywhere), the download icon and the hidden
// index last.
TEST_F(PlannedDownloadsTest, EachPlatformShowsItsOwnGridColumns) {
  struct TCase {
    qint64 bit;
    QStringList header;
    int info;  // the info icon's column; -1: none
  };
  const QStringList common = {"Title", "Date", "Type", "Duration"};
  const TCase cases[] = {
      {0x20, common + QStringList{"Uploaded", "Completed", "", "", "Index"}, 6},
      {0x40, common + QStringList{"Last update", "Completed", "", "", "Index"}, 6},
      {0x80, common + QStringList{"Last update", "Completed", "", "", "Index"}, 6},
      {0x200, common + QStringList{"Completed", "Level/Prio", "", "", "Index"}, 6},
      {0x800, common + QStringList{"Completed", "", "", "Index"}, 5},
      {0x1000, common + QStringList{"Completed", "", "", "Index"}, 5},
      {0x4000, common + QStringList{"Completed", "", "", "Index"}, 5},
      {0x8000, common + QStringList{"", "", "Index"}, 4},
      {0x10000, common + QStringList{"Completed", "", "", "Index"}, 5},
      {0x80000, common + QStringList{"Completed", "", "", "Index"}, 5},
      {0x100000, QStringList{"Title", "Type", "Level", "Duration", "Description", "", "", "Index"}, -1},
  };
  int infoClicks = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(QString::number(c.bit, 16).toStdString());
    signedInTo(rig, c.bit);
    gridRows.clear();
    gridHeader.clear();
    planned->downloadPlanned(int(c.bit), *rig.rider, 0);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(gridHeader, c.header);
    ASSERT_FALSE(gridRows.isEmpty());
    const TTrainingPeaksExerciseList* entries = planned->entries();
    ASSERT_NE(entries, nullptr);
    for (const QStringList& row : gridRows) {
      ASSERT_EQ(row.size(), c.header.size()) << row.join("|").toStdString();
      const int index = row.last().toInt();
      ASSERT_LT(index, entries->count());
      const TTrainingPeaksExercise& record = entries->at(index);
      // No other column holds an icon.
      for (int col = 0; col < row.size(); ++col) {
        if (col == c.info) EXPECT_EQ(row[col], record.description.isEmpty() ? "" : "Info");
        else if (col != row.size() - 2) EXPECT_NE(row[col], "Info") << col;
        if (col != row.size() - 2) EXPECT_NE(row[col], "Download") << col;
      }
      if (c.bit == 0x100000) {
        EXPECT_EQ(row[1], record.workoutType);
        EXPECT_EQ(row[2], record.level);
        EXPECT_EQ(row[4], record.description);
      }
      if (c.bit == 0x200) EXPECT_EQ(row[5], record.level);
      // The info icon shows the description; it loads nothing.
      if (c.info >= 0 && !record.description.isEmpty()) {
        ++infoClicks;
        loaded.reset();
        planned->platformClick(0, c.info, row.last());
        ASSERT_TRUE(rig.settle());
        EXPECT_FALSE(loaded);
        const QString text = rig.shown();
        EXPECT_TRUE(text.contains("Sweet spot\nkeep it steady")) << text.toStdString();
        rig.questions.btQuestionOKClick();
      }
    }
    rig.questions.processQueue();
  }
  EXPECT_GT(infoClicks, 0);  // the fake's workouts carry descriptions
}

TEST_F(PlannedDownloadsTest, PlatformWorkoutOfTheDayInTheBackground) {
  rig.rider->useTrainingDataPlatform = 0x10000;
  rig.rider->downloadTrainingDataPlatform = 0x10000;
  QStringList drawn;
  TWorkoutOfTheDay day(dayHooks(drawn));
  for (int i = 0; i < 2; ++i) {
    day.readWorkoutOfTheDay(1);
    day.waitForFetches();
    ASSERT_TRUE(rig.settle());
  }
  rig.questions.processQueue();
  EXPECT_TRUE(rig.shown().startsWith("Anna: You need to login once for Athletica"));
  EXPECT_EQ(rig.questions.modalResultString(), "65536");
  rig.questions.btQuestionOKClick();
  rig.questions.processQueue();
  EXPECT_EQ(rig.shown(), "");  // asked once, no other message
  EXPECT_TRUE(drawn.isEmpty());

  signedInTo(rig, 0x10000);
  day.readWorkoutOfTheDay(1);
  day.waitForFetches();
  ASSERT_TRUE(rig.settle());
  ASSERT_TRUE(rig.rider->workoutOfTheDay);
  EXPECT_EQ(rig.rider->workoutOfTheDay->platformSource, 0x10000);
  EXPECT_EQ(drawn.size(), 1);
  EXPECT_TRUE(labels.isEmpty());
}

// A Final Surge workout of the day without its own address (a structured
// one the platform gave no link for) is the one downloaded before: read
// from its file in the background, the current workout left alone;
// without such a file the rider has none.
TEST_F(PlannedDownloadsTest, FinalSurgeWorkoutOfTheDayWithoutItsAddressComesFromTheLibrary) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  planned->ports().myExerciseDirectory = [&folder] { return folder.path(); };
  QStringList read;
  planned->ports().readLibraryWorkout = [&read](const QString& path) {
    read << QFileInfo(path).fileName();
    auto workout = std::make_unique<TExercise>();
    workout->name = "FS Tempo from the library";
    return workout;
  };
  const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
  rig.fake.setPlannedAnswer("finalsurgeList", 200,
                            R"([{"WorkoutKey":"k7","WorkoutDate":")" + today +
                                R"(","WorkoutTitle":"FS Tempo","WorkoutTypeName":"Rad","HasStructuredWorkout":true}])");
  rig.rider->useTrainingDataPlatform = 0x4000;
  rig.rider->downloadTrainingDataPlatform = 0x4000;
  signedInTo(rig, 0x4000);
  QStringList drawn;
  TWorkoutOfTheDay day(dayHooks(drawn));
  day.readWorkoutOfTheDay(1);
  day.waitForFetches();
  ASSERT_TRUE(rig.settle());
  EXPECT_FALSE(rig.rider->workoutOfTheDay);
  EXPECT_TRUE(read.isEmpty());

  QFile file(folder.filePath("FinalSurge_k7.sptx"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  day.readWorkoutOfTheDay(1);
  day.waitForFetches();
  ASSERT_TRUE(rig.settle());
  ASSERT_TRUE(rig.rider->workoutOfTheDay);
  EXPECT_EQ(read, QStringList{"FinalSurge_k7.sptx"});
  EXPECT_EQ(drawn, QStringList{"1:FS Tempo from the library"});
  EXPECT_EQ(loads, 0);
  rig.questions.processQueue();
  EXPECT_EQ(rig.shown(), "");
}

// A planned workout whose name carries a library code ("[CODE:…]") stands
// for the library's workout of that code: a click opens that one (nothing
// imported), the background makes it the rider's workout of the day; a
// code the library lacks imports the downloaded workout as it is.
TEST_F(PlannedDownloadsTest, AWorkoutNamingALibraryCodeIsTheLibrarysWorkout) {
  TExercise library;
  library.name = "Library Hill";
  QStringList opened;
  bool opens = true;
  planned->ports().libraryWorkout = [&library](const QString& code) -> TDisplayExerciseBase* {
    return code == "hill7" ? &library : nullptr;
  };
  planned->ports().openLibraryCode = [&opened, &opens](const QString& code) {
    opened << code;
    return opens;
  };
  const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
  const auto record = [&today](const QByteArray& name) {
    return R"({"name":")" + name + R"(","date":")" + today + R"(T00:00:00Z","sport":"Bike","zwo":"<workout_file><name>)" +
           name + R"(</name><sportType>bike</sportType><workout><SteadyState Duration='600' Power='0.6'/>)"
                  R"(</workout></workout_file>"})";
  };
  rig.fake.setPlannedAnswer("pushinglimitsList", 200,
                            "[" + record("PU Hill [CODE:hill7]") + "," + record("PU Other [CODE:none9]") + "]");
  rig.rider->useTrainingDataPlatform = 0x800;
  rig.rider->downloadTrainingDataPlatform = 0x800;
  signedInTo(rig, 0x800);
  planned->downloadPlanned(0x800, *rig.rider, 0);
  ASSERT_TRUE(rig.settle());
  ASSERT_EQ(gridRows.size(), 2);
  for (bool opensOne : {true, false}) {
    opens = opensOne;
    opened.clear();
    planned->platformClick(0, 0, gridRows[0].last());
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(opened, QStringList{"hill7"});
    EXPECT_EQ(loads, 0);
  }
  opened.clear();
  planned->platformClick(1, 0, gridRows[1].last());
  ASSERT_TRUE(rig.settle());
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(loads, 1);
  EXPECT_TRUE(loaded->name.contains("PU Other")) << loaded->name.toStdString();
  rig.questions.processQueue();

  QStringList drawn;
  TWorkoutOfTheDay day(dayHooks(drawn));
  day.readWorkoutOfTheDay(1);
  day.waitForFetches();
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(rig.rider->workoutOfTheDay.get(), &library);
  EXPECT_EQ(drawn, QStringList{"1:Library Hill"});
  EXPECT_TRUE(opened.isEmpty());  // the current workout stays
  EXPECT_EQ(loads, 1);
  rig.questions.processQueue();
  EXPECT_EQ(rig.shown(), "");
}

// Zones of a platform, in the platform's shape, read by the rider's reader
// reach the zones question with the platform's name (Tredict: its zones and
// its capacity answer together): each platform once, one after the other,
// the next saying the zones have changed; the same zones again ask nothing.
TEST_F(PlannedDownloadsTest, PlatformZonesReachTheZonesQuestion) {
  // The program's answer to the zones question: the queue goes on.
  rig.questions.router().setNo(125, [this](TAnswer&) { rig.questions.setInQuestionQueue(false); });
  struct TCase {
    qint64 bit;
    QString name;
    QString value;  // a value of the fake's zones answer, as the question tells it
  };
  const std::vector<TCase> cases{{0x40, "Tredict", "255"},    {0x80, "Intervals", "245"},
                                 {0x1000, "2Peak", "200"},    {0x10000, "Athletica", "210"},
                                 {0x100000, "Xert", "250"}};
  bool first = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    signedInTo(rig, c.bit);
    planned->downloadPlanned(int(c.bit), *rig.rider, 1);
    ASSERT_TRUE(rig.settle());
    rig.questions.processQueue();
    const QString asked = rig.shown();
    EXPECT_TRUE(asked.startsWith("Anna " + c.name + ": ")) << asked.toStdString();
    EXPECT_TRUE(asked.contains(first ? "Should we import your Power-/Heartrate-Zones?"
                                     : "Your Power-/Heartrate-Zones has changed."))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(c.value)) << asked.toStdString();
    rig.questions.btQuestionNoClick();
    rig.questions.processQueue();
    EXPECT_EQ(rig.shown(), QString());
    first = false;
  }
  // Xert's zones once more: unchanged, no second question.
  planned->downloadPlanned(0x100000, *rig.rider, 1);
  ASSERT_TRUE(rig.settle());
  rig.questions.processQueue();
  EXPECT_EQ(rig.shown(), QString());
}

// SpeedVille's, PushingLimits' and TrainerDay's sign-in addresses carry
// no state, so their redirects come back without one: the code is taken
// all the same, exchanged at the platform's token address, and the list
// follows.
TEST_F(PlannedDownloadsTest, ASignInWithoutStateIsTakenUpFromItsRedirect) {
  for (qint64 bit : {0x200, 0x800, 0x8000}) {
    SCOPED_TRACE(bit);
    gridRows.clear();
    planned->downloadPlanned(int(bit), *rig.rider, 0);
    ASSERT_TRUE(rig.settle());
    ASSERT_TRUE(planned->waitForTrainingPeaksLogin());
    const QString code = rig.fake.issueCode();
    EXPECT_TRUE(planned->browserDidFinishLoad(rig.fake.endpoints().redirect + "?code=" + code));
    ASSERT_TRUE(rig.settle());
    EXPECT_FALSE(gridRows.isEmpty());
    rig.questions.processQueue();
  }
}
