// The ride-time duties of the deferred-action worker, run through the worker
// on an injected clock with recording ports.

#include "app/display/recording_duty_ports.h"
#include "app/display/ride_duties.h"
#include "app/shell/rider_display_worker.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "model/training/training_upload_list.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>

namespace {

class RideDuties : public ::testing::Test {
protected:
  qint64 clock = 1'000'000;
  TRiderDisplayWorker worker{[this] { return clock; }};
  TRecordingDutyPorts fake;
  TTrainingUploadList uploads;
  TRideDuties duties{worker, fake.ports(), uploads};

  void SetUp() override { duties.registerRows(); }
  void runAt(qint64 ms) {
    clock = ms;
    worker.riderDisplayTimer();
  }
  // A route ride whose check is due, with the given speed ratios.
  void routeRideWith(const std::vector<double>& speed, const std::vector<int>& watt) {
    fake.running = true;
    fake.route.compareSpeed = true;
    duties.state.nextVideoCheckStep = 20;
    for (size_t i = 0; i < speed.size(); ++i)
      duties.state.ratios.add(speed[i], i < watt.size() ? watt[i] : 0);
  }
  // A route video diff of diff seconds: the workout is diff s ahead.
  void videoBehindBy(double diff) {
    fake.videoPlaying = true;
    fake.videoTime = 100 * 10'000'000LL;  // 100 s into the video
    duties.state.startImageMediaTimeX = 0;
    duties.state.exerciseMediaStart = 0;
    fake.route.exerciseDurationGonePlanned = 100 + diff;
  }
};

}  // namespace

TEST_F(RideDuties, AllRowsAreRegistered) {
  for (int row : {15, 21, 27, 28, 29, 32, 33, 34, 44, 45, 51, 57})
    EXPECT_TRUE(worker.hasRow(row)) << row;
  // The download list's row is the downloads page's; it calls downloadList.
  EXPECT_FALSE(worker.hasRow(56));
}

TEST_F(RideDuties, ResistanceRampStepsTwoSecondsApartAndStopsAtItsTarget) {
  // The ramp is the ride engine's: read through the trainer port, written back.
  TResistanceRamp& ramp = fake.rampState;
  fake.trainer[1] = false;
  ramp.active = true;
  ramp.step = 20;
  ramp.stepSeconds = 2;
  ramp.target[0] = 50;
  // A ramp steps on the worker's clock, in a pause too, when no ride clock
  // keeps it going.
  EXPECT_TRUE(duties.waitsForTime());
  runAt(1'000'000);
  runAt(1'001'000);  // before the step time: nothing
  runAt(1'002'000);
  runAt(1'004'000);
  runAt(1'006'000);
  EXPECT_EQ(fake.calls, (QStringList{"setResistance 0 20", "setResistance 0 40", "setResistance 0 50"}));
  EXPECT_FALSE(ramp.active);
  EXPECT_FALSE(duties.waitsForTime());
  EXPECT_EQ(ramp.sent[0], 50);
  // Down by -40 to a target within one step: the target at once.
  fake.calls.clear();
  ramp.active = true;
  ramp.step = -40;
  ramp.target[0] = 20;
  runAt(1'010'000);
  EXPECT_EQ(fake.calls, (QStringList{"setResistance 0 20"}));
  EXPECT_FALSE(ramp.active);
  // An inactive ramp sends nothing.
  fake.calls.clear();
  ramp.target[0] = 60;
  runAt(1'020'000);
  EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(RideDuties, RideCheckSpreadsASmallVideoDiffOverTheStepWithinBounds) {
  struct TCase {
    double diff;
    QString call;
  };
  const TCase cases[] = {{10, "changeSpeedForImage 0.75"}, {-10, "changeSpeedForImage 1.25"},
                         {2.5, "resetSpeedForImage"}};
  for (const TCase& c : cases) {
    fake.calls.clear();
    duties.state.useDynamicVideoSpeed = true;
    duties.state.nextVideoSpeedChange = 0;
    routeRideWith({1, 1, 1, 1, 1, 1}, {50, 50});
    videoBehindBy(c.diff);
    runAt(clock + 1);
    EXPECT_EQ(fake.calls.filter("Speed"), QStringList{c.call}) << c.diff;
    EXPECT_EQ(fake.count("setImageCurrentTime"), 0) << c.diff;
    EXPECT_EQ(duties.state.ratios.speedCount(), 0);
    EXPECT_EQ(duties.state.compareNextGpxSpeed, clock);
    EXPECT_EQ(duties.state.nextVideoSpeedChange, clock + 20'000);
  }
  EXPECT_DOUBLE_EQ(TRideCheck::correctedRatio(1.0, 10, 20), 0.75);
  EXPECT_DOUBLE_EQ(TRideCheck::correctedRatio(1.0, -10, 20), 1.25);
  EXPECT_DOUBLE_EQ(TRideCheck::correctedRatio(1.0, 2, 20), 0.9);
}

TEST_F(RideDuties, RideCheckJumpsABigDiffAndChangesNoSpeedWithoutDynamicSpeed) {
  QTemporaryDir dir;
  mlog::init(TAppFormats::myFormatSettings(), dir.path() + "/20261212_1100_Spindora.log", "1010",
             false);
  // The route follows rider 1's distance and his recording runs.
  fake.route.useOfGPXData = 1;
  fake.routeEnd = TRouteEndState{1200, 1250, 10000, 300};
  routeRideWith({1, 1, 1, 1, 1, 1}, {50});
  videoBehindBy(25);
  runAt(clock + 1);
  // 25 s further: 125 s in 100-ns units.
  EXPECT_EQ(fake.calls.filter("setImageCurrentTime"), QStringList{"setImageCurrentTime 1250000000"});
  EXPECT_EQ(fake.count("changeSpeedForImage") + fake.count("resetSpeedForImage"), 0);
  EXPECT_DOUBLE_EQ(duties.state.curVideoDiff, 0);
  // One line tells the rider's distances, the ratio and the jump.
  const QStringList lines = logMessages(mlog::filename()).filter("Rider 1 (false): ");
  mlog::prepareFree();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("Rider 1 (false): 1200/1250 SpeedRatio: 1 Video Diff: 25 "))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(" CurTime: 1000000000 Ward Image: 0 1000000000 +25 1250000000 ")) << lines[0].toStdString();
  // Five ratios are not enough; the step time must have come.
  fake.calls.clear();
  routeRideWith({1, 1, 1, 1, 1}, {});
  runAt(clock + 1);
  EXPECT_TRUE(fake.calls.filter("Image").isEmpty());
  routeRideWith({1}, {});
  runAt(clock + 1);  // six now, but the next check is 20 s away
  EXPECT_TRUE(fake.calls.filter("Image").isEmpty());
  runAt(clock + 20'000);
  EXPECT_EQ(duties.state.compareNextGpxSpeed, clock);  // checked: the video is in step now
  EXPECT_EQ(fake.count("setImageCurrentTime"), 0);
}

TEST_F(RideDuties, AStoppedRiderAutoPausesAndTheBoxShowsSixSeconds) {
  routeRideWith({1, 1, 1, -1, -1, -1}, {0, 0, 0, 0, 0, 0});
  videoBehindBy(25);
  runAt(clock + 1);
  EXPECT_TRUE(duties.state.autoPauseEnter);
  EXPECT_EQ(fake.count("setImageCurrentTime"), 0);  // no jump when pausing
  EXPECT_EQ(fake.count("pauseRide"), 0);
  // The next run pauses the ride and shows the box.
  runAt(clock + 500);
  EXPECT_EQ(fake.calls.filter(QRegularExpression("pauseRide|hideGearRect|showNextInfo")),
            (QStringList{"hideGearRect", "showNextInfo", "pauseRide"}));
  EXPECT_EQ(fake.nextInfoBorder, 0xFFDF2D8Eu);
  EXPECT_EQ(fake.nextInfoTTL, clock + 6000);
  EXPECT_TRUE(duties.state.autoPause);
  EXPECT_FALSE(duties.state.autoPauseEnter);
  // While paused no check runs.
  routeRideWith({1, 1, 1, 1, 1, 1}, {});
  fake.calls.clear();
  runAt(clock + 30'000);
  EXPECT_TRUE(fake.calls.isEmpty());
  // Riding again resumes.
  duties.state.autoPauseContinued = true;
  runAt(clock + 100);
  EXPECT_EQ(fake.calls.front(), "resumeRide");
  EXPECT_FALSE(duties.state.autoPause);
  EXPECT_EQ(duties.state.compareNextGpxSpeed, clock);
}

TEST_F(RideDuties, SpeedSamplesJudgeMovementByWattElseBySpeedAndFeedTheListsWhileCompared) {
  struct Case {
    int watt;
    double kmh;
    bool moving;
  };
  auto& s = duties.state;
  for (const Case c : {Case{120, 0, true}, Case{0, 20, false}, Case{-2, 20, false},
                       Case{-1, 20, true}, Case{-1, 0, false}}) {
    SCOPED_TRACE(QString("%1 W %2 km/h").arg(c.watt).arg(c.kmh).toStdString());
    // A pending pause request is withdrawn by a move; only a paused ride is
    // asked to go on.
    s.autoPauseEnter = true;
    s.autoPause = true;
    s.autoPauseContinued = false;
    duties.addGPXSpeedRatio({c.watt, c.kmh, true, 20});
    EXPECT_EQ(s.autoPauseEnter.load(), !c.moving);
    EXPECT_FALSE(s.autoPauseContinued);
    s.autoPauseEnter = false;
    duties.addGPXSpeedRatio({c.watt, c.kmh, true, 20});
    EXPECT_EQ(s.autoPauseContinued.load(), c.moving);
  }
  EXPECT_EQ(s.ratios.speedCount(), 0);  // the route is not compared yet
  // Compared: every sample adds a speed ratio (-1 without a rider's speed),
  // and its watt unless it has none; a training not started adds nothing.
  fake.route.compareSpeed = true;
  fake.route.useOfGPXData = 1;
  fake.route.curGpxKmh = 30;
  runAt(clock);
  duties.addGPXSpeedRatio({0, 0, true, 20});
  duties.addGPXSpeedRatio({-1, 10, true, 0});
  duties.addGPXSpeedRatio({-2, 10, true, 15});
  duties.addGPXSpeedRatio({150, 10, false, 15});
  const TRouteRatioLists::TSnapshot lists = s.ratios.take();
  EXPECT_EQ(lists.speed, (std::vector<double>{1.5, -1.0, 2.0}));
  EXPECT_EQ(lists.watt, (std::vector<int>{0, -2}));
}

TEST_F(RideDuties, RiderAutoPauseServesOneRequestPerRunAndRiderTwoHidesTheBox) {
  auto& s = duties.state;
  s.autoPauseEnter1 = true;
  s.autoPauseEnter2 = true;
  fake.nextInfoShown = true;
  runAt(clock);
  EXPECT_EQ(fake.calls, (QStringList{"riderPlayClick 1", "hideGearRect", "showNextInfo"}));
  fake.calls.clear();
  runAt(clock + 300);
  EXPECT_EQ(fake.calls,
            (QStringList{"hideNextInfo", "riderPlayClick 2", "hideGearRect", "showNextInfo"}));
  EXPECT_TRUE(s.autoPause1);
  EXPECT_TRUE(s.autoPause2);
}

TEST_F(RideDuties, RouteEndIsRecognisedHalfAThousandthEarly) {
  auto& s = duties.state;
  fake.running = true;
  fake.route.curGpxData = 3;
  fake.route.useOfGPXData = 1;
  fake.routeEnd = TRouteEndState{9000, 9999.9996, 10000, 42};
  fake.playDurationStart2 = 100'000;
  runAt(clock);
  EXPECT_EQ(fake.calls, (QStringList{"addGpxCheck", "movePlayDurationStart2 42", "timerStep 42 100"}));
  // The route video's entry counts as started 42 s earlier, as the clock jumped.
  EXPECT_EQ(fake.playDurationStart2, 58'000);
  fake.calls.clear();
  fake.routeEnd->lastListDistance = 9999.9994;  // still short of the end
  runAt(clock + 300);
  EXPECT_EQ(fake.calls, QStringList{"addGpxCheck"});
  // A pending time difference moves the clock instead.
  fake.calls.clear();
  s.nextTimeDiffSet = true;
  s.nextTimeDiff = 3;
  fake.listTwoEnded = true;  // an ended list has no start to move
  runAt(clock + 300);
  EXPECT_EQ(fake.calls, (QStringList{"addGpxCheck", "timerStep 3 100"}));
  EXPECT_EQ(fake.playDurationStart2, 58'000);
  EXPECT_FALSE(s.nextTimeDiffSet);
}

TEST_F(RideDuties, OneUploadQuestionAtATimeThenTheWorkoutsOfTheDayAfterTheStop) {
  auto& s = duties.state;
  for (int type : {1, 2}) {
    uploads.push_back(std::make_unique<TTrainingUpload>(nullptr, type));
  }
  fake.workoutOfTheDay[1] = true;
  // Nothing waits: the worker's clock may rest.
  EXPECT_FALSE(duties.waitsForTime());
  s.finishStoreTrainings = true;
  EXPECT_TRUE(duties.waitsForTime());
  runAt(clock);
  // The question is open: its answer (a click) brings the next one.
  EXPECT_FALSE(duties.waitsForTime());
  runAt(clock + 300);  // the first question is still open
  EXPECT_EQ(fake.calls, QStringList{"askForTrainingUpload 1"});
  s.startUploadTraining = false;  // answered
  runAt(clock + 300);
  EXPECT_EQ(fake.calls, (QStringList{"askForTrainingUpload 1", "askForTrainingUpload 2"}));
  EXPECT_TRUE(s.doReloadWorkoutOfTheDay);
  EXPECT_EQ(s.reloadWorkoutOfTheDayTime, clock + 30'000);
  // The reload waits for its time on the clock.
  EXPECT_TRUE(duties.waitsForTime());
  // A new ride started meanwhile: the reload waits for its stop.
  fake.calls.clear();
  fake.active = true;
  runAt(clock + 31'000);
  EXPECT_TRUE(fake.calls.isEmpty());
  fake.active = false;
  runAt(clock + 300);
  EXPECT_EQ(fake.calls, QStringList{"reloadWorkoutOfTheDay 1"});
  EXPECT_FALSE(s.doReloadWorkoutOfTheDay);
  EXPECT_FALSE(duties.waitsForTime());
}

TEST_F(RideDuties, MarkersScreenshotBlinkGroupAndDownloads) {
  auto& s = duties.state;
  // Markers: rider 1 only without a distance-driven route; the icon turns.
  s.contentHost = "https://content.example";
  s.sportType = "Run";
  s.curGPXChanged = s.curGPX2Changed = true;
  s.curGpxLat = 1;
  s.curGpxLon = 2;
  runAt(clock);
  EXPECT_EQ(fake.calls, QStringList{"placeMarker 1 https://content.example/downloads/maps/RunR.png 1 2"});
  EXPECT_TRUE(s.curGPX2Changed);
  fake.calls.clear();
  s.gpxDir = "L.png";
  s.curGPXChanged = true;
  runAt(clock + 300);
  EXPECT_EQ(fake.markers[1], "https://content.example/downloads/maps/RunL.png");
  // Screenshot after its earliest time.
  fake.calls.clear();
  s.doShareScreenshot = true;
  s.doShareScreenshotEarliest = clock + 1000;
  runAt(clock + 500);
  EXPECT_TRUE(fake.calls.isEmpty());
  runAt(clock + 1000);
  EXPECT_EQ(fake.calls, (QStringList{"captureScreenshot", "enablePanels 1"}));
  // The badge blinks until its time, then has no stroke.
  fake.calls.clear();
  s.blinkExerciseDescription = true;
  s.blinkExerciseDescriptionUntil = clock + 500;
  runAt(clock + 200);
  runAt(clock + 200);
  runAt(clock + 200);
  EXPECT_EQ(fake.calls, (QStringList{"setDescriptionStroke ffa95de4", "setDescriptionStroke 0",
                                     "setDescriptionStroke 0"}));
  // Group session: a pause request and a clock sync.
  fake.calls.clear();
  s.gs.isGroupSession = true;
  s.gs.nextGroupSessionTodo = 4;
  s.gs.nextGroupSessionTimeStep = 1.5;
  s.gs.nextGroupSessionTimeStepAt = clock - 500;
  s.nextGroupSessionInfo = clock + 1'000'000;
  runAt(clock);
  EXPECT_EQ(fake.calls, (QStringList{"pauseRideForGroup", "timerStep 2 111", "syncExercise"}));
  EXPECT_TRUE(s.gs.isGroupSessionUserReady);
  s.gs.isGroupSession = false;
  // An unknown content code: an error, the start page, the filter reset.
  fake.calls.clear();
  s.showDownloadList = true;
  s.showDownloadCode = "XY12";
  duties.downloadList();
  EXPECT_EQ(fake.calls.size(), 5);
  EXPECT_EQ(fake.calls.front(), "displayDownloadList");
  EXPECT_EQ(fake.calls.back(), "resetDownloadCode");
  fake.calls.clear();
  fake.raceOpen = true;
  s.showDownloadList = true;
  duties.downloadList();
  EXPECT_EQ(fake.calls, (QStringList{"displayDownloadList", "filterByCode XY12", "resetDownloadCode"}));
}

TEST_F(RideDuties, AContentCodeFiltersTheListOrIsReportedAndIsResetEitherWay) {
  auto& s = duties.state;
  struct TCase {
    int rows;
    bool sportsDiffer;
    QStringList calls;
  };
  const QString unknown = "inform 1 The code music  is not existing in our database.";
  const TCase cases[] = {
      {2, false, {"displayDownloadList", "filterByCode music", "explainContentTypes", "resetDownloadCode"}},
      {0, false, {"displayDownloadList", "filterByCode music", unknown, "showStartPage", "resetDownloadCode"}},
      {0, true,
       {"displayDownloadList", "filterByCode music",
        unknown + "|Hint: Perhaps you need to select the user profil with the correct type of sport first.",
        "showStartPage", "resetDownloadCode"}},
  };
  for (const TCase& c : cases) {
    fake.calls.clear();
    fake.codeRows = c.rows;
    fake.sportsDiffer = c.sportsDiffer;
    s.showDownloadList = true;
    s.showDownloadCode = "music";
    duties.downloadList();
    EXPECT_EQ(fake.calls, c.calls) << c.rows << c.sportsDiffer;
    EXPECT_FALSE(s.showDownloadList);
  }
  // Without a code the list is only shown.
  fake.calls.clear();
  s.showDownloadList = true;
  s.showDownloadCode.clear();
  duties.downloadList();
  EXPECT_EQ(fake.calls, QStringList{"displayDownloadList"});
}

TEST_F(RideDuties, DownloadResultsEndTheRunUnlessARideRuns) {
  auto& s = duties.state;
  bool laterRowRan = false;
  worker.setRow(58, [&] { laterRowRan = true; });
  s.downloadSPTXFilename = "/d/AllMusic.sptx";
  runAt(clock);
  EXPECT_FALSE(laterRowRan);
  EXPECT_TRUE(s.downloadSPTXFilename.isEmpty());
  EXPECT_EQ(fake.calls.size(), 2);
  EXPECT_TRUE(fake.calls[1].startsWith("inform 0 Music downloaded"));
  // A workout: the question is asked once while it stands on the panel,
  // and again after it was dropped unanswered.
  fake.calls.clear();
  s.downloadSPTXFilename = "/d/Intervals.sptx";
  s.askForOpenDownload = true;
  runAt(clock);
  runAt(clock);
  EXPECT_EQ(fake.count("askQuestion 31 31"), 1);
  s.downloadOfferShown = false;  // another question took its place
  runAt(clock);
  EXPECT_EQ(fake.count("askQuestion 31 31"), 2);
  // During a ride the result is dropped and the run goes on.
  fake.active = true;
  runAt(clock);
  EXPECT_TRUE(laterRowRan);
  EXPECT_TRUE(s.downloadSPTXFilename.isEmpty());
}

TEST(RouteRatioLists, AppendsFromAnotherThreadWhileTheCheckTakesThem) {
  TRouteRatioLists lists;
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) lists.add(1.0, 1);
  });
  size_t taken = 0;
  while (taken < 2000) taken += lists.take().speed.size();
  writer.join();
  EXPECT_EQ(taken, 2000u);
  const TRideCheck none = TRideCheck::of({});
  EXPECT_DOUBLE_EQ(none.ratio, 1.0);
  EXPECT_DOUBLE_EQ(none.wattAvg, 0);
  EXPECT_DOUBLE_EQ(TRideCheck::of({{-1, -2}, {}}).ratio, -1.0);
  EXPECT_FALSE(TRideCheck::of({{-1, -2}, {}}).stopped);
  EXPECT_TRUE(TRideCheck::of({{2, -1, -2, -3}, {}}).stopped);
  EXPECT_DOUBLE_EQ(TRideCheck::of({{2, -1, -2, -3}, {}}).ratio, 2);
}
