// The end of a ride: Stop with its question, the cancelled reconnect, a
// failing step, the workout's end, the group rows, and the trainings stored
// directly at shutdown with their names, thresholds and journals.

#include "ride_test_support.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

class RideStop : public RidingRig {
protected:
  // Rides the clock on by ms (the ride's real time moves with it).
  void tick(qint64 ms) {
    advance(ms);
    clock.timerTimer();
  }
  TTraining& training(int r = 0) { return *state.riders[size_t(r)].training; }
  QString journal(int r = 0) { return training(r).crashFilename; }
  QStringList trainingFiles() const {
    return QDir(settings.trainingsDirectory).entryList({"*.sptt", "*.tcx", "*.fit", "*.tmp"}, QDir::Files);
  }
  // Answers the question on display (Yes or OK) through its row.
  void answer(int code, bool ok) {
    std::any object;
    QString text;
    TAnswer reply{code, 0, object, text, {}, ok ? "btQuestionOK" : "btQuestionYes"};
    const TAnswerRouter::THandler* row = ok ? router.okRow(code) : router.yesRow(code);
    ASSERT_NE(row, nullptr);
    (*row)(reply);
  }
  void SetUp() override {
    RidingRig::SetUp();
    stop.registerAnswers(router);
  }
  TAnswerRouter router;
};

TEST_F(RideStop, AfterTenSecondsStopPausesAndAsksUpToThemItStopsAtOnce) {
  struct Case {
    qint64 riddenMs;
    int askForStop;
    bool asks;
  };
  for (const Case c : {Case{10000, 0, false}, Case{10500, 0, true}, Case{60000, 1, false},
                       Case{60000, 2, false}}) {
    SCOPED_TRACE(testing::Message() << c.riddenMs << " ms, askForStop " << c.askForStop);
    posted.clear();
    history.stores = 0;
    ride(workoutOf({{{600, 60}}}));
    state.askForStop = c.askForStop;
    tick(c.riddenMs);
    stop.btStopClick("btStop");
    if (c.asks) {
      ASSERT_NE(lastPost(), nullptr);
      EXPECT_TRUE(lastPost()->question);
      EXPECT_EQ(lastPost()->yes, 100);
      EXPECT_EQ(lastPost()->no, 0);
      EXPECT_TRUE(lastPost()->text.startsWith("Do you really want to stop the workout"));
      // The ride waits paused for the answer; nothing is stored yet.
      EXPECT_FALSE(timer.exerciseTimerEnabled);
      EXPECT_TRUE(training().isPause);
      EXPECT_FALSE(training().isStopped);
      EXPECT_EQ(history.stores, 0);
      answer(100, false);  // "Stop": no second question
    } else {
      EXPECT_EQ(lastPost(), nullptr);
    }
    EXPECT_TRUE(training().isStopped);
    EXPECT_EQ(history.stores, 1);
    EXPECT_TRUE(state.buttons.playEnabled);
    EXPECT_FALSE(state.buttons.stopEnabled);
    EXPECT_FALSE(state.buttons.pauseEnabled);
  }
}

TEST_F(RideStop, NeverAskAgainSavesTheChoiceAndLaterRidesStopWithoutAsking) {
  ride(workoutOf({{{600, 60}}}));
  tick(30000);
  stop.btStopClick("btStop");
  answer(100, true);  // "Stop (never ask again)"
  EXPECT_EQ(state.askForStop, 2);
  EXPECT_EQ(configSteps, QStringList{"never ask"});
  EXPECT_TRUE(training().isStopped);
  // The next ride's preparation keeps 2.
  posted.clear();
  ride(workoutOf({{{600, 60}}}));
  tick(30000);
  stop.btStopClick("btStop");
  EXPECT_EQ(lastPost(), nullptr);
  EXPECT_TRUE(training().isStopped);
}

TEST_F(RideStop, StopWhileAReconnectWaitsToStartOnlyCancelsIt) {
  load(workoutOf({{{600, 60}}}));
  state.startAfterReconnectAll = 1;
  state.buttons.playEnabled = false;
  state.buttons.stopEnabled = true;
  stop.btStopClick("btStop");
  EXPECT_EQ(devices.reconnectAllPresses, 1);
  EXPECT_TRUE(state.buttons.playEnabled);
  EXPECT_FALSE(state.buttons.stopEnabled);
  EXPECT_EQ(history.stores, 0);
  EXPECT_TRUE(log().contains("enabledPlay (btStopClickX.startAfterReconnectAll = 1)"));
}

TEST_F(RideStop, AFailingStepIsLoggedAndTheTrainingsAreStillStored) {
  ride(workoutOf({{{600, 60}}}));
  state.askForStop = 1;
  tick(20000);
  media.failPause = true;
  stop.btStopClick("btStop");
  EXPECT_TRUE(log().contains("btStopClickX-Error 6: player gone"));
  EXPECT_FALSE(log().contains("Stopped Exercise")) << "the block's later steps are skipped";
  EXPECT_TRUE(training().isStopped);
  EXPECT_EQ(history.stores, 1);
}

// What the video panel holds after a stop: the workout's start picture,
// else the program's; with neither picture the playlists, when they hold
// entries, are its content, so the page's layouts draw no hint for an
// empty panel over a clip shown later.
TEST_F(RideStop, TheStopShowsAStartPictureOrLeavesThePanelToThePlaylists) {
  const QString own = dir.path() + "/data/own.jpg";
  const QString program = dir.path() + "/app/Spindora.jpg";
  for (const QString& file : {own, program}) {
    QFile picture(file);
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  }
  const QString gone = dir.path() + "/data/gone.jpg";
  struct Case {
    const char* what;
    QString startImage, programPicture;
    QStringList lists;
    QStringList shown;
    int marks;
  };
  for (const Case& c : {Case{"the workout's picture", own, program, {"pause.p"}, {own}, 0},
                        Case{"the program's picture", "", program, {"pause.p"}, {program}, 0},
                        Case{"no picture, playlists", "", gone, {"pause.p", "pause.p"}, {}, 1},
                        Case{"no picture, no playlists", "", gone, {}, {}, 0},
                        Case{"no picture configured, playlists", "", "", {"pause.p"}, {}, 1},
                        Case{"the workout's picture is gone", gone, program, {"pause.p"}, {}, 0}}) {
    SCOPED_TRACE(c.what);
    media.files.clear();
    ride(workoutOf({{{600, 60}}}));
    state.exercise->startImage = c.startImage;
    startPicture = c.programPicture;
    media.files = c.lists;
    media.shownImages.clear();
    media.realImageMarks = 0;
    tick(5000);
    stop.btStopClick("btStop");
    EXPECT_EQ(media.shownImages, c.shown);
    EXPECT_EQ(media.realImageMarks, c.marks);
    EXPECT_TRUE(log().contains("Stopped Exercise"));
  }
}

// A route video in the second list is closed by the stop, before the
// start picture takes the panel; the lists then forget where they paused,
// so the next ride opens its entries again from the first.
TEST_F(RideStop, TheStopClosesTheRouteVideoAndTheListsStartOverNextTime) {
  const QString program = dir.path() + "/app/Spindora.jpg";
  QFile picture(program);
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  for (const bool route : {true, false}) {
    SCOPED_TRACE(route ? "a route video shows" : "no route video");
    ride(workoutOf({{{600, 60}}}));
    startPicture = program;
    media.routeVideo = route;
    media.steps.clear();
    tick(5000);
    stop.btStopClick("btStop");
    const QStringList after{"showImage", "pausePlayer", "forgetPlayPositions"};
    EXPECT_EQ(media.steps, route ? QStringList{"clearImageFile"} + after : after);
  }
}

TEST_F(RideStop, TheWorkoutsEndStopsTheTrainingsShowsTheEndAndHandsThemToTheStore) {
  for (const bool route : {false, true}) {
    SCOPED_TRACE(route ? "route workout" : "interval workout");
    configSteps.clear();
    history.stores = 0;
    ride(workoutOf({{{600, 60}}, {{600, 80}}}));
    tick(30000);
    // The route ride remembered for later is forgotten at a route workout's end.
    if (route) state.exercise->sequenceList[1]->gpxFilename = "route.gpx";
    gpxWorkoutRemembered = true;
    std::array<double, 5> clocks{};
    onForgetGpx = [&] {
      clocks = {state.exerciseDurationGoneReal, state.exerciseDurationRest, state.legDurationGone,
                state.legDurationGoneReal, state.legDurationRest};
    };
    stop.finishExercise();
    EXPECT_TRUE(training().isStopped);
    EXPECT_FALSE(timer.exerciseTimerEnabled);
    ASSERT_NE(training().exerciseDoneList, nullptr);
    EXPECT_EQ(training().exerciseDoneList->count(), 2) << "the ridden stretch 0-30 s";
    EXPECT_EQ(history.stores, 1);
    EXPECT_TRUE(state.buttons.playEnabled);
    EXPECT_FALSE(state.buttons.stopEnabled);
    EXPECT_FALSE(state.buttons.pauseEnabled);
    if (!route) {
      EXPECT_TRUE(configSteps.isEmpty());
      continue;
    }
    EXPECT_EQ(configSteps, QStringList{"forget GPXWorkout"});
    // The clocks showed the finished workout: everything gone, nothing left.
    EXPECT_EQ(clocks, (std::array<double, 5>{1200, 0, 600, 600, 0}));
  }
}

TEST_F(RideStop, GroupRowsOfStopAndFinishAreWrittenWithTheGridMarkedAndUnmarked) {
  struct Case {
    bool host;
    bool finish;
    std::vector<FakeRideGroup::TRow> rows;
  };
  const std::vector<Case> cases{
      {true, false, {{-1, 5, 5, true}, {0, -1, 5, true}}},
      {false, false, {{0, -1, 5, true}}},
      {true, true, {{-1, 6, 6, true}, {0, 6, 6, true}}},
      {false, true, {{0, 6, 6, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "host " << c.host << " finish " << c.finish);
    timer.gs = {};
    ride(workoutOf({{{600, 60}}}));
    timer.gs.isGroupSession = true;
    timer.gs.isGroupSessionHost = c.host;
    group.raceScene = true;  // a member stays in the session
    state.askForStop = 1;
    group.rows.clear();
    tick(20000);
    if (c.finish) stop.finishExercise();
    else stop.btStopClick("btStop");
    EXPECT_EQ(group.rows, c.rows);
    EXPECT_FALSE(group.inUpdate);
    EXPECT_EQ(state.redoPrepareGroupSession, !c.host && !c.finish);
    state.redoPrepareGroupSession = false;
  }
  // A row the table refuses still leaves the grid unmarked, and the
  // trainings still go to the store.
  timer.gs = {};
  ride(workoutOf({{{600, 60}}}));
  timer.gs.isGroupSession = true;
  timer.gs.isGroupSessionHost = true;
  group.raceScene = false;
  group.failWrites = true;
  state.askForStop = 1;
  tick(20000);
  history.stores = 0;
  stop.btStopClick("btStop");
  EXPECT_FALSE(group.inUpdate);
  EXPECT_TRUE(log().contains("btStopClickX-Error 7: session table unreachable"));
  EXPECT_EQ(history.stores, 1);
}

TEST_F(RideStop, TheHostsStopTakesBackHisUnansweredStartQuestion) {
  load(workoutOf({{{600, 60}}}));
  timer.gs.isGroupSession = true;
  timer.gs.isGroupSessionHost = true;
  start.btPlayClick("btPlay");
  ASSERT_NE(lastPost(), nullptr);
  ASSERT_EQ(lastPost()->yes, TRideStart::kHostReadyQuestion);
  EXPECT_TRUE(withdrawn.empty());
  stop.btStopClick("btStop");
  EXPECT_EQ(withdrawn, std::vector<int>{TRideStart::kHostReadyQuestion});
  EXPECT_FALSE(timer.gs.isGroupSessionUserReady);
  EXPECT_FALSE(timer.gs.isGroupSessionHostReady);
}

// An event race's Stop: the lane rider's ride is stored when long enough;
// the organizer's, the session's host, never, and neither leaves a journal
// that the start page would offer to continue.
TEST_F(RideStop, AnEventRacesStopLeavesNoJournalAndStoresOnlyALanesLongRide) {
  struct Case {
    bool host;
    qint64 riddenMs;
    bool stored;
  };
  for (const Case c : {Case{true, 4000, false}, Case{true, 60000, false}, Case{false, 4000, false},
                       Case{false, 60000, true}}) {
    SCOPED_TRACE(testing::Message() << "host " << c.host << ", " << c.riddenMs << " ms");
    timer.gs = {};
    group.nextRaceResets = 0;
    history.stores = 0;
    ride(workoutOf({{{600, 60}}}));
    const QString journalFile = journal();
    ASSERT_TRUE(QFile::exists(journalFile));
    const auto stored = [this] { return QDir(settings.trainingsDirectory).entryList({"*.sptt"}, QDir::Files); };
    const qsizetype before = stored().size();
    tick(c.riddenMs);
    timer.gs.isGroupSession = true;
    timer.gs.isGroupSessionHost = c.host;
    group.race = true;
    stop.btStopClick("btStop");
    EXPECT_FALSE(stop.trainingRunning());
    EXPECT_FALSE(QFile::exists(journalFile));
    EXPECT_EQ(stored().size() - before, c.stored ? 1 : 0) << stored().join(' ').toStdString();
    EXPECT_EQ(history.stores, 0) << "no save panel after a race";
    EXPECT_EQ(group.nextRaceResets, c.host ? 1 : 0);
    EXPECT_FALSE(timer.gs.isGroupSession);
  }
  group.race = false;
}

// ---- storing directly --------------------------------------------------------------------

TEST_F(RideStop, TrainingFileNamesFollowTheMinuteAndNeverOverwrite) {
  const QString folder = dir.path() + "/names";
  QDir().mkpath(folder);
  const QDateTime at(QDate(2024, 3, 5), QTime(7, 9, 41));
  const QString first = TRideStop::trainingFileName(folder, "Anna", "Sweet Spot", at);
  EXPECT_EQ(first, folder + "/Anna-20240305_0709-Sweet_Spot-Training.sptt");
  // A training of the same minute, or only its FIT file, takes the name.
  QFile(first).open(QIODevice::WriteOnly);
  EXPECT_EQ(QFileInfo(TRideStop::trainingFileName(folder, "Anna", "Sweet Spot", at)).fileName(),
            "Anna-20240305_0709-Sweet_Spot-Training_2.sptt");
  QFile(folder + "/Anna-20240305_0709-Sweet_Spot-Training_2.fit").open(QIODevice::WriteOnly);
  EXPECT_EQ(QFileInfo(TRideStop::trainingFileName(folder, "Anna", "Sweet Spot", at)).fileName(),
            "Anna-20240305_0709-Sweet_Spot-Training_3.sptt");
  // "-" and "." never reach the name's parts.
  EXPECT_EQ(QFileInfo(TRideStop::trainingFileName(folder, "A.-B", "2x20-min", at)).fileName(),
            "A_B-20240305_0709-2x20min-Training.sptt");
}

TEST_F(RideStop, AtShutdownOnlyTrainingsOverTenSecondsAreStoredTheOthersLoseTheirJournal) {
  for (const qint64 ms : {10000, 10001}) {
    SCOPED_TRACE(ms);
    ride(workoutOf({{{600, 60}}}));
    // The trainings folder went missing during the ride: it is made again.
    settings.trainingsDirectory = dir.path() + "/gone/" + QString::number(ms) + "/";
    const QString journalFile = journal();
    ASSERT_TRUE(QFile::exists(journalFile));
    advance(ms);
    stop.storeRunningTrainings(true, true, false);
    EXPECT_TRUE(training().isStopped);
    EXPECT_EQ(training().durationBrutto, ms);
    EXPECT_FALSE(QFile::exists(journalFile));
    const QStringList files = trainingFiles();
    if (ms == 10000) {
      EXPECT_TRUE(files.isEmpty()) << files.join(' ').toStdString();
      continue;
    }
    const QString base = "Anna-" + QDateTime::fromMSecsSinceEpoch(nowMs).toString("yyyyMMdd_hhmm") +
                         "-Test_workout-Training";
    // A ride without samples has no TCX or FIT part (the program test checks them).
    EXPECT_EQ(files, QStringList{base + ".sptt"});
    EXPECT_EQ(training().filename, settings.trainingsDirectory + base + ".sptt");
    EXPECT_TRUE(log().contains("Store training Rider 1 because of Spindora-shutdown"));
  }
}

TEST_F(RideStop, ALongRideIsStoredBesideAShortOneAndStoppedTrainingsWaitForARaceEnd) {
  ride(workoutOf({{{7200, 60}}}));
  advance(3600000);
  // Rider 2 joins after an hour: his training is short, rider 1's an hour long.
  pause.btPauseClick("btPause");
  devices.rideWith(1, nullptr);
  state.riders[1].rider = &rider;
  setFtp(1, 200);
  state.lastWatt[1] = 140;
  settings.riderPanelShown = {true, true};
  start.btPlayClick("btPlay");
  ASSERT_NE(state.riders[1].training, nullptr);
  advance(5000);
  stop.storeRunningTrainings(true, true, false);
  EXPECT_EQ(training(1).durationBrutto, 5000);
  EXPECT_EQ(trainingFiles().filter(".sptt").size(), 1);
  EXPECT_TRUE(QFile::exists(training(0).filename));
  // A stopped training is not stored again at shutdown, only at a race's end.
  QDir(settings.trainingsDirectory).removeRecursively();
  stop.storeRunningTrainings(true, true, false);
  EXPECT_TRUE(trainingFiles().isEmpty());
  stop.storeRunningTrainings(true, false, true);
  EXPECT_EQ(trainingFiles().filter(".sptt").size(), 1) << "a race's end stores the stopped long one";
  EXPECT_TRUE(log().contains("Store training Rider 1 because of finished race"));
  EXPECT_NE(history.shown, nullptr);
}

TEST_F(RideStop, WithoutStoringEveryRunningTrainingOnlyStopsAndLosesItsJournal) {
  ride(workoutOf({{{600, 60}}}));
  advance(3600000);
  const QString journalFile = journal();
  stop.storeRunningTrainings(false, true, false);
  EXPECT_TRUE(training().isStopped);
  EXPECT_FALSE(QFile::exists(journalFile));
  EXPECT_TRUE(trainingFiles().isEmpty());
}

}  // namespace
