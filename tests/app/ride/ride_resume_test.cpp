// The ride's part of the resume after a crash, on fakes: journals written by
// a ride's own training record are read back into a new ride on the same
// workout: the position, the 60-minute rule, a position beyond the workout,
// a free training's legs from its laps.

#include "ride_test_support.h"

#include "app/ride/ride_resume.h"
#include "foundation/file_utils.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training_value_list.h"

#include <QRegularExpression>

namespace {

class RideResume : public RidingRig {
protected:
  void SetUp() override {
    RidingRig::SetUp();
    state.askForStop = 2;  // Stop stops without its question
  }
  void tick(qint64 ms) {
    for (qint64 t = 0; t < ms; t += 1000) {
      advance(1000);
      TTraining& training = *state.rider1().training;
      training.addWatt(int(150 + (t / 1000) % 40), -1, rideDateTime(nowMs));
      training.combineValues(false, 5);
      clock.timerTimer();
    }
  }
  // The journal as the crash left it; the ride forgets everything.
  TResumeJournals crash() {
    TTraining& t = *state.rider1().training;
    t.appendToCrashFile(state.getWorkoutInfo().get());
    journaled = state.getWorkoutInfo();
    const QString file = t.crashFilename;
    devices.setRecording(0, nullptr);
    state.rider1().session.reset();
    state.rider1().training.reset();
    state.rider1().trainingSet = false;
    state.buttons = TRideButtons{};
    timer.exerciseTimerEnabled = false;
    TResumeJournals journals;
    journals[0] = TResumeJournal{file, TCrashJournal::readLines(file)};
    return journals;
  }
  std::unique_ptr<TExercise> twoSequences() {
    return workoutOf({{{60, 50}, {90, 80}}, {{120, 100}, {60, 60}}});
  }

  TRideResume resume{{state, settings, start, clock, targets, view, devices,
                      [this] { return nowMs; }, {}, {}}};
  std::unique_ptr<TWorkoutInfo> journaled;
};

TEST_F(RideResume, TheRideStandsWhereItsJournalLeftItAndPlayGoesOnWithinTheHour) {
  struct TCase {
    int minutes;
    bool playable;
  };
  // -120: the clock was set back two hours since the crash.
  for (const TCase c : {TCase{60, true}, TCase{61, false}, TCase{-120, false}}) {
    SCOPED_TRACE(c.minutes);
    media.playListSyncs = 0;
    ride(twoSequences());
    tick(100000);  // into the second leg
    TResumeJournals journals = crash();
    const qint64 ridden = journaled->exerciseDurationGoneReal;
    // The restart: the workout again, the crash c.minutes and 30 s ago.
    advance(c.minutes * 60000 + 30000);
    load(twoSequences());
    EXPECT_EQ(resume.rebuild(journals, false), c.playable);
    EXPECT_EQ(state.buttons.playEnabled, c.playable);
    EXPECT_TRUE(state.buttons.stopEnabled);
    EXPECT_EQ(view.buttons, state.buttons);
    EXPECT_EQ(state.curSeqNr, journaled->curSeqNr);
    EXPECT_EQ(state.curLegNr, 1);
    EXPECT_DOUBLE_EQ(state.legDurationGone, journaled->legDurationGone);
    EXPECT_DOUBLE_EQ(state.exerciseDurationGoneReal, ridden);
    EXPECT_EQ(state.curLeg, state.exercise->sequenceList[0]->legList[1].get());
    TTraining& t = *state.rider1().training;
    EXPECT_TRUE(t.isPause && t.isCrashed);
    EXPECT_EQ(t.crashFilename, journals[0]->filename) << "journaling goes on in the same file";
    if (c.playable) {
      start.btPlayClick("btPlay");
      EXPECT_FALSE(t.isPause);
      EXPECT_FALSE(t.isCrashed);
      EXPECT_EQ(media.playListSyncs, 1) << "the playlists go on at the workout's time";
      tick(5000);
      EXPECT_GT(state.exerciseDurationGoneReal, ridden);
    }
    stop.btStopClickX("btStop");
    QFile::remove(journals[0]->filename);
  }
}

TEST_F(RideResume, APositionBeyondTheWorkoutGoesToItsLastLegAndOnlyStops) {
  ride(twoSequences());
  tick(20000);
  TResumeJournals journals = crash();
  // The last position names a third sequence (a workout changed meanwhile).
  TWorkoutInfo beyond = *journaled;
  beyond.curSeqNr = 2;
  beyond.curLegNr = 0;
  QString error;
  ASSERT_TRUE(TCrashJournal::append(journals[0]->filename,
                                    beyond.getWorkoutInfoLine(TAppFormats::myFormatSettings()) +
                                        "\r\n",
                                    error));
  journals[0]->lines = TCrashJournal::readLines(journals[0]->filename);
  load(twoSequences());
  EXPECT_FALSE(resume.rebuild(journals, false));
  EXPECT_EQ(state.curSeqNr, 1);
  EXPECT_EQ(state.curLegNr, 1);
  EXPECT_FALSE(state.buttons.playEnabled);
  EXPECT_TRUE(state.buttons.stopEnabled);
  EXPECT_TRUE(log().contains("Reset to last segment of exercise"));
}

TEST_F(RideResume, AFreeTrainingGetsOneLegPerLapTheLastOf900Seconds) {
  struct TCase {
    int ftp, maxBPM;
    int levelRatio, bpm;
  };
  // Targets 200 W and 150 bpm; without FTP or maximum heart rate the legs
  // keep the watts and no heart-rate target.
  for (const TCase c : {TCase{250, 200, 80, 75}, TCase{0, 0, 200, -1}}) {
    SCOPED_TRACE(c.ftp);
    setFtp(0, c.ftp);
    state.rider1().maxBPM = c.maxBPM;
    ride(workoutOf({{{3600, 50}}}));
    // The first lap keeps its leg's target; the later ones get 200 W.
    for (int lap = 0; lap < 3; ++lap) {
      TTraining& t = *state.rider1().training;
      if (lap > 0) {
        TTrainingGuard guard(t.mutex());
        t.currentLap->trainingValueList->addTargets(t.entryTime(rideDateTime(nowMs)), 150, 200, -1,
                                                    90, -1, 0, -1);
      }
      tick(lap == 2 ? 5000 : 40000 + lap * 10000);
      if (lap < 2) pause.btLapClick(0);
    }
    TResumeJournals journals = crash();
    load(workoutOf({{{3600, 50}}}));
    resume.rebuild(journals, true);
    const TSequence& seq = *state.exercise->sequenceList.front();
    ASSERT_EQ(seq.legCount(), 3);
    EXPECT_EQ(seq.legList[0]->duration, 40);
    EXPECT_EQ(seq.legList[1]->duration, 50);
    EXPECT_EQ(seq.legList[2]->duration, 900);
    for (int i = 1; i < 3; ++i) {
      const TLeg* leg = seq.legList[size_t(i)].get();
      EXPECT_EQ(leg->levelRatio, c.levelRatio);
      EXPECT_EQ(leg->bpmMin, c.bpm);
      EXPECT_EQ(leg->rpm, 90);
    }
    EXPECT_TRUE(state.simpleExercise);
    EXPECT_DOUBLE_EQ(state.exerciseDurationPlanned, 990);
    stop.btStopClickX("btStop");
    QFile::remove(journals[0]->filename);
  }
}

TEST_F(RideResume, AFailedRebuildLeavesNoTrainingAndKeepsTheJournal) {
  ride(twoSequences());
  tick(10000);
  TResumeJournals journals = crash();
  journals[0]->lines = QStringList{"only", "a", "head"};
  load(twoSequences());
  EXPECT_THROW(resume.rebuild(journals, false), std::exception);
  resume.discard();
  EXPECT_FALSE(state.rider1().training);
  EXPECT_FALSE(state.buttons.stopEnabled);
  EXPECT_TRUE(QFile::exists(journals[0]->filename));
}


// A route ridden by the rider's distance: his track part, opened with Play
// before the journal was, comes back with its points.
TEST_F(RideResume, TheRidersTrackPartComesBack) {
  load(routeWorkout(fivePoints(), {50, 50}));
  state.useOfGPXData = 1;
  start.btPlayClick("btPlay");
  ASSERT_TRUE(timer.exerciseTimerEnabled);
  tick(30000);
  std::size_t points = 0;
  {
    TTraining& t = *state.rider1().training;
    TTrainingGuard guard(t.mutex());
    ASSERT_TRUE(t.gpxValueListList && t.gpxValueListList->size() == 1u);
    points = t.gpxValueListList->front()->size();
  }
  ASSERT_GT(points, 0u);
  TResumeJournals journals = crash();
  load(routeWorkout(fivePoints(), {50, 50}));
  resume.rebuild(journals, false);
  EXPECT_EQ(state.useOfGPXData, 1);
  TTraining& t = *state.rider1().training;
  {
    TTrainingGuard guard(t.mutex());
    ASSERT_TRUE(t.gpxValueListList);
    ASSERT_EQ(t.gpxValueListList->size(), 1u) << "the route's part";
    EXPECT_TRUE(t.dynamicGPXIncluded);
    EXPECT_EQ(t.gpxValueListList->front()->size(), points) << "its ridden points";
    EXPECT_EQ(t.gpxValueListList->front()->curPos, qint32(points));
  }
  // The part's start is journaled once.
  EXPECT_EQ(TCrashJournal::readLines(journals[0]->filename).filter(QRegularExpression("^R\\|")).size(), 1);
  stop.btStopClickX("btStop");
  QFile::remove(journals[0]->filename);
}
}  // namespace

namespace {

// A route workout ridden by time: the position on the route comes back
// from the journal.
TEST_F(RideResume, TheRoutePositionComesBack) {
  // Five steps of 20 s and 100 m; two legs of 50 s.
  load(routeWorkout(fivePoints(), {50, 50}));
  state.useOfGPXData = 0;
  start.btPlayClick("btPlay");
  ASSERT_TRUE(timer.exerciseTimerEnabled);
  tick(70000);  // 20 s into the second leg
  TResumeJournals journals = crash();
  load(routeWorkout(fivePoints(), {50, 50}));
  state.curGPXZoomIndex = -1;
  EXPECT_TRUE(resume.rebuild(journals, false));
  EXPECT_EQ(state.useOfGPXData, 0);
  EXPECT_EQ(state.curLegNr, 1);
  // 70 s into the route: in its fourth step (the steps end at 20, 40, 60
  // and 80 s), 10 s before its end.
  EXPECT_EQ(state.curGPXZoomIndex, 3);
  EXPECT_DOUBLE_EQ(state.curGpxZoomIndexDistance, 10);
  EXPECT_EQ(state.curGpxData, 0);
  stop.btStopClickX("btStop");
  QFile::remove(journals[0]->filename);
}

}  // namespace
