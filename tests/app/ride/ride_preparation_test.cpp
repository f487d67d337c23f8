// Preparing a workout for riding, the riders' trainings and the targets of
// a leg.

#include "ride_test_support.h"

#include "model/training/training_value_list.h"

#include <QProcess>

namespace {

using RidePreparation = RideRig;

// Each inner list is a sequence of seconds and percent pairs. Sequences 0 and 1 have no legs, so
// the position starts in sequence 2, and the planned time adds the legs on both sides of it: 120 +
// 60 + 30 = 210 s.
TEST_F(RidePreparation, LeadingEmptySequencesAreSkipped) {
  load(workoutOf({{}, {}, {{120, 50}, {60, 80}}, {{30, 100}}}));
  EXPECT_EQ(state.curSeqNr, 2);
  EXPECT_EQ(state.curLoopNr, 0);
  EXPECT_EQ(state.curLegNr, 0);
  ASSERT_NE(state.curSeq, nullptr);
  EXPECT_EQ(state.curSeq, state.exercise->sequenceList[2].get());
  EXPECT_EQ(state.curLeg, state.curSeq->legList[0].get());
  EXPECT_EQ(state.legDuration, 120);
  EXPECT_EQ(state.legDurationRest, 120);
  EXPECT_EQ(state.exerciseDurationPlanned, 210);
  EXPECT_EQ(state.exerciseDurationRest, 210);
  EXPECT_EQ(state.exerciseDurationReal, 210);
  // The second leg of the same sequence comes next, so only the leg number moves on; sequence 3
  // has to wait until this one is through.
  EXPECT_EQ((std::array{state.nextSeqNr, state.nextLoopNr, state.nextLegNr}), (std::array{2, 0, 1}));
  EXPECT_TRUE(log().contains("initNextNr 2/0/0 2/0/1"));
  EXPECT_FALSE(timer.exerciseTimerEnabled);
}

// With no leg anywhere, all three numbers go to -1 and the pointers to null. The 3 planted
// beforehand shows that preparation clears an old position and does not merely leave a fresh one
// alone.
TEST_F(RidePreparation, AllEmptySequencesPrepareNoPosition) {
  state.curSeqNr = 3;  // left from a workout before
  load(workoutOf({{}, {}}));
  EXPECT_EQ((std::array{state.curSeqNr, state.curLoopNr, state.curLegNr}), (std::array{-1, -1, -1}));
  EXPECT_EQ(state.curSeq, nullptr);
  EXPECT_EQ(state.curLeg, nullptr);
  EXPECT_EQ(state.legDuration, 0);
  EXPECT_EQ(state.legDurationRest, 0);
  EXPECT_FALSE(state.distanceDisplay);
  EXPECT_TRUE(log().contains("Empty Exercise!"));
}

// The workout's code, its original code or a leg with a target in metres shortens the combining
// interval from 3000 to 1500. The refresh value follows separately: "ftpvo" combines at 1500 but
// still refreshes at 5000, and "shrt6" is treated like an unknown code although "shrt3" is not.
TEST_F(RidePreparation, CombiningIntervalFollowsTheWorkout) {
  struct TCase {
    QString code;
    QString originalCode;
    int targetMeter;
    bool distanceDisplay;
    int combining;
    int refresh;
  };
  const std::vector<TCase> cases{
      {"shrt3", "", -1, true, 1500, 1500},
      {"ftpvo", "", -1, false, 1500, 5000},
      {"abc", "ftpvo", -1, false, 1500, 5000},
      {"dist", "", 2000, false, 1500, 1500},
      {"abc", "", -1, false, 3000, 5000},
      {"shrt6", "", -1, false, 3000, 5000},
  };
  for (const TCase& c : cases) {
    auto e = workoutOf({{{300, 50}}});
    e->code = c.code;
    e->originalCode = c.originalCode;
    e->sequenceList[0]->legList[0]->targetMeter = c.targetMeter;
    // No row expects 777, so a load that left this static untouched would fail its row, not pass
    // on the value of the row before.
    TTrainingValueList::combineBecauseOfTimeRatio = 777;
    load(std::move(e));
    EXPECT_EQ(state.distanceDisplay, c.distanceDisplay) << c.code.toStdString();
    EXPECT_EQ(state.noTextForExerciseTimer, c.distanceDisplay) << c.code.toStdString();
    EXPECT_EQ(TTrainingValueList::combineBecauseOfTimeRatio.load(), c.combining) << c.code.toStdString();
    EXPECT_EQ(state.trainingRefresh, c.refresh) << c.code.toStdString();
  }
  // The value is static and outlives the test, so it goes back to what the plain workouts above
  // expect.
  TTrainingValueList::combineBecauseOfTimeRatio = 3000;
}

TEST_F(RidePreparation, PreparationAsksTheModesAgain) {
  load(workoutOf({{{60, 50}}}));
  // Set after the load, so the -1 and false checked below can only come from this direct call of
  // initExercise.
  state.useLevelResistanceAlt = 2;
  state.useOfGPXData = 1;
  state.skipPlaylistCheck = true;
  start.initExercise();
  EXPECT_EQ(state.useLevelResistanceAlt, -1);
  EXPECT_EQ(state.useOfGPXData, -1);
  EXPECT_FALSE(state.skipPlaylistCheck);
}

// ---- trainings ------------------------------------------------------------------------------

TEST_F(RidePreparation, TickedRiderKeepsHisStartedTrainingUntickedLosesIt) {
  devices.rideWith(0, &trainer);
  load(workoutOf({{{60, 50}}}));
  start.initTrainings("btPlay");
  ASSERT_TRUE(state.rider1().trainingSet);
  TTraining* first = state.rider1().training.get();
  // Starting is what makes the record worth keeping: the next initTrainings keeps a started
  // training but replaces one that was only prepared. From here the devices hold a plain pointer
  // to it as their recording target.
  state.rider1().session->start(0, false);
  EXPECT_EQ(devices.recorded[0], first);

  start.initTrainings("btPlay");  // a resume: the same record goes on
  EXPECT_EQ(state.rider1().training.get(), first);

  devices.box[0].rider = false;  // the rider was unticked
  start.initTrainings("btPlay");
  EXPECT_FALSE(state.rider1().trainingSet);
  EXPECT_EQ(state.rider1().training, nullptr);
  // The devices must let go of the pointer together with the ride, or they would go on recording
  // into a training that is gone.
  EXPECT_EQ(devices.recorded[0], nullptr);
  EXPECT_TRUE(log().contains("initTrainings: free trainingRider1 false"));
}

TEST_F(RidePreparation, NotStartedTrainingIsMadeAnew) {
  devices.rideWith(0, &trainer);
  load(workoutOf({{{60, 50}}}));
  start.initTrainings("btPlay");
  const TTraining* first = state.rider1().training.get();
  start.initTrainings("btPlay");
  ASSERT_TRUE(state.rider1().trainingSet);
  // A new training may land at the address of the freed one, so comparing pointers would prove
  // nothing. The log shows the release and two starts instead.
  EXPECT_TRUE(log().contains("initTrainings: free trainingRider1 false"));
  EXPECT_EQ(log().count("initTrainings: start for trainingRider1"), 2);
  (void)first;
}

// ERG mode needs a trainer and a power meter, both initialised and with different ids. The
// trainer's id is "T" in each row, so a power id of "T" stands for one device filling both slots.
TEST_F(RidePreparation, ErgNeedsTwoInitialisedDifferentDevices) {
  struct TCase {
    const char* name;
    bool trainer, trainerReady, power, powerReady;
    QString powerId;
    bool canUseERG;
  };
  const std::vector<TCase> cases{
      {"both ready, different", true, true, true, true, "P", true},
      {"same device", true, true, true, true, "T", false},
      {"power not initialised", true, true, true, false, "P", false},
      {"trainer not initialised", true, false, true, true, "P", false},
      {"no power meter", true, true, false, false, "", false},
      {"no trainer", false, false, true, true, "P", false},
  };
  load(workoutOf({{{60, 50}}}));
  for (const TCase& c : cases) {
    devices.box[0].rider = true;
    devices.trainers[0] = {c.trainer, c.trainerReady, "T"};
    devices.powers[0] = {c.power, c.powerReady, c.powerId};
    // Marked as not set, so that the row is judged on a training made for its own devices.
    state.rider1().trainingSet = false;
    start.initTrainings("btPlay");
    ASSERT_TRUE(state.rider1().training) << c.name;
    EXPECT_EQ(state.rider1().training->canUseERGMode, c.canUseERG) << c.name;
  }
}

// Two ids of one kind are joined with a slash, first device first. A second id that is empty, or
// whose box is unticked, drops out together with the slash: "a/b" becomes "a", and "c1/c2" becomes
// "c1" although the rider still has c2.
TEST_F(RidePreparation, DeviceIdsOfTickedSlotsAndSwimMeter) {
  rider.bpmDeviceID = "hr";
  rider.rpmDeviceID = "c1";
  rider.rpm2ndDeviceID = "c2";
  rider.powerDeviceID = "a";
  rider.power2ndDeviceID = "b";
  rider.trainerDeviceID = "t";
  devices.box[0] = {true, true, true, false, true, true};
  devices.powers[0] = {true, true, "P", true, false, false};
  load(workoutOf({{{60, 50}}}));
  start.initTrainings("btPlay");
  const TTraining& t = *state.rider1().training;
  EXPECT_EQ(t.wattDeviceID, "a/b");
  EXPECT_EQ(t.rpmDeviceID, "c1/c2");
  EXPECT_EQ(t.bpmDeviceID, "");  // its box is not ticked
  EXPECT_EQ(t.trainerDeviceID, "t");
  EXPECT_EQ(t.sportType, "SWIM");

  rider.power2ndDeviceID.clear();
  devices.box[0].rpmII = false;
  devices.powers[0].isSwim = false;
  devices.powers[0].isRower = true;
  state.rider1().trainingSet = false;
  start.initTrainings("btPlay");
  EXPECT_EQ(state.rider1().training->wattDeviceID, "a");
  EXPECT_EQ(state.rider1().training->rpmDeviceID, "c1");
  EXPECT_EQ(state.rider1().training->sportType, "ROWER");
}

TEST_F(RidePreparation, FirstTargetReachesTheTrainer) {
  devices.rideWith(0, &trainer);
  load(workoutOf({{{300, 88}, {60, 50}}}));
  start.initTrainings("btPlay");
  const TTraining& t = *state.rider1().training;
  ASSERT_NE(t.currentLap, nullptr);
  EXPECT_EQ(t.currentLap->targetWatt, 220);
  EXPECT_TRUE(t.currentLap->wattMode);
  // The percent sign here is the Arabic one (U+066A), not the ASCII character; retyping it would
  // break the comparison.
  EXPECT_EQ(state.rider1().grid.targetText[0], "220-88٪");
  // The session sends the target when the training starts.
  state.rider1().session->start(0, false);
  EXPECT_TRUE(trainer.commands.contains("setWatt 220")) << trainer.commands.join(", ").toStdString();
  EXPECT_TRUE(log().contains("initTrainings: setTargetValues trainingRider1 done"));
}

// The training is still made and marked as set; only the step that would read a leg for its
// targets is left out.
TEST_F(RidePreparation, EmptyWorkoutGetsNoTargets) {
  devices.rideWith(0, &trainer);
  load(workoutOf({{}}));
  start.initTrainings("btPlay");
  EXPECT_TRUE(state.rider1().trainingSet);
  EXPECT_TRUE(log().contains("initTrainings: can´t setTargetValues for empty exercise"));
}

// ---- targets ---------------------------------------------------------------------------------

// Python's round() (halves to even) as the oracle for FTP x percent / 100.
std::vector<int> pythonRounded(const std::vector<std::pair<int, int>>& cases) {
  QStringList exprs;
  for (auto [ftp, pct] : cases) exprs << QString("round(%1*%2/100)").arg(ftp).arg(pct);
  QProcess python;
  python.start("python3", {"-c", "print(" + exprs.join(",' ',") + ")"});
  // A missing python3 or a timeout gives an empty list, which the caller's size check turns into a
  // failure before any element is read.
  if (!python.waitForFinished(30000)) return {};
  std::vector<int> result;
  // print puts its own space around each ' ' argument, so several spaces stand between two numbers
  // and the empty parts must be skipped; trimmed() takes the line end off the last one.
  for (const QString& n : QString::fromUtf8(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts))
    result.push_back(n.trimmed().toInt());
  return result;
}

TEST(RideTargetTable, PowerTargetsRoundLikePython) {
  // Several pairs fall exactly on a half: 245 at 50 % is 122.5 and gives 122, 255 gives 127.5 and
  // 128, 1 gives 0.5 and 0. Rounding halves up would return 123 for the first.
  const std::vector<std::pair<int, int>> cases{{250, 88}, {245, 50}, {255, 50}, {201, 50},
                                               {333, 75}, {199, 105}, {1, 50}, {3, 50}};
  const std::vector<int> oracle = pythonRounded(cases);
  ASSERT_EQ(oracle.size(), cases.size());
  EXPECT_EQ(oracle[0], 220);
  EXPECT_EQ(oracle[1], 122);
  for (size_t i = 0; i < cases.size(); ++i) {
    TLeg leg;
    leg.levelRatio = cases[i].second;
    TTargetBasis basis;
    basis.ftp = cases[i].first;
    // Makes the level a percentage of FTP; without it the level is taken as watts.
    basis.ratioExercise = true;
    EXPECT_EQ(legTargets(leg, basis).watt, oracle[i]) << cases[i].first << " " << cases[i].second;
  }
}

TEST(RideTargetTable, FirstMatchingRowGivesTheTarget) {
  struct TCase {
    const char* name;
    int levelRatio, levelRatioEnd, ratio5s, ratio1m;
    TTargetBasis basis;
    TLegTargets expected;
  };
  auto basis = [](int ftp, int best5s, int best1m, bool ratio = true) {
    TTargetBasis b;
    b.ftp = ftp;
    b.best5s = best5s;
    b.best1m = best1m;
    b.ratioExercise = ratio;
    return b;
  };
  // A pace gets smaller as the effort rises, so the value is divided by the percentage: 300 at 120
  // % gives 250. At 0 % there is nothing to divide by, hence -1.
  TTargetBasis run = basis(300, -1, -1);
  run.run = true;
  // With fromLeg off, the current 187 W wins over the 125 W that 50 % of 250 would give.
  TTargetBasis kept = basis(250, -1, -1);
  kept.fromLeg = false;
  kept.currentWatt = 187;
  // The 5 s best is tried first, then the 1 min best, then FTP, and a best of 0 counts as unknown:
  // 150 % of 800 is 1200, 120 % of 400 is 480, 50 % of 250 is 125. Targets from a best have the
  // same start and end value. Without an FTP the level passes through unchanged.
  const std::vector<TCase> cases{
      {"no level", -1, -1, -1, -1, basis(250, 900, 400), {-1, -1, -1, -1}},
      {"watts", 180, -1, -1, -1, basis(250, -1, -1, false), {180, -1, -1, -1}},
      {"ftp unknown", 80, 120, -1, -1, basis(0, -1, -1), {80, 120, -1, -1}},
      {"ramp", 50, 100, -1, -1, basis(250, -1, -1), {125, 250, -1, -1}},
      {"5 s", 50, -1, 150, -1, basis(250, 800, 400), {1200, 1200, -1, -1}},
      {"5 s best 0 falls to 1 min", 50, -1, 150, 120, basis(250, 0, 400), {480, 480, -1, -1}},
      {"then FTP", 50, -1, 150, 120, basis(250, 0, 0), {125, -1, -1, -1}},
      {"trainer's power kept", 50, -1, -1, -1, kept, {187, -1, -1, -1}},
      {"run pace", 120, -1, -1, -1, run, {250, -1, -1, -1}},
      {"run at 0 %: no pace", 0, 0, -1, -1, run, {-1, -1, -1, -1}},
  };
  for (const TCase& c : cases) {
    TLeg leg;
    leg.levelRatio = c.levelRatio;
    leg.levelRatioEnd = c.levelRatioEnd;
    leg.levelRatio5s = c.ratio5s;
    leg.levelRatio1m = c.ratio1m;
    EXPECT_EQ(legTargets(leg, c.basis), c.expected) << c.name;
  }
}

TEST(RideTargetTable, CadenceHeartRateAndSlope) {
  TLeg leg;
  leg.rpm = 95;
  leg.bpmMin = 70;
  leg.bpmMax = 75;
  TTargetBasis b;
  b.maxBPM = 190;
  const TLegTargets t = legTargets(leg, b);
  EXPECT_EQ(t.rpm, 95);
  EXPECT_EQ(t.bpm, 138);  // 0.725 x 190 = 137.75
  // Without a maximum heart rate the percentages have no base, so there is no target.
  b.maxBPM = 0;
  EXPECT_EQ(legTargets(leg, b).bpm, -1);

  // -99 means no slope. Mode 0 reads the leg's own slope and mode 1 the first alternative. Mode 2
  // also prefers the first and takes the second only when the first is -99.
  leg.levelResistance = -99;
  leg.levelResistanceAlt1 = 3;
  leg.levelResistanceAlt2 = 5;
  EXPECT_EQ(legSlope(leg, 0), -99);
  EXPECT_EQ(legSlope(leg, 1), 3);
  EXPECT_EQ(legSlope(leg, 2), 3);
  leg.levelResistanceAlt1 = -99;
  EXPECT_EQ(legSlope(leg, 1), -99);
  EXPECT_EQ(legSlope(leg, 2), 5);
}

TEST_F(RidePreparation, SlopeLegReachesTheTrainerAsSlope) {
  devices.rideWith(0, &trainer);
  auto e = workoutOf({{{60, 50}}});
  // The leg keeps its 50 % level, yet the slope decides: the lap leaves watt mode, and the trainer
  // is sent ten times the slope, 2 as 20.
  e->sequenceList[0]->legList[0]->levelResistance = 2;
  load(std::move(e));
  start.initTrainings("btPlay");
  state.rider1().session->start(0, false);
  EXPECT_FALSE(state.rider1().training->currentLap->wattMode);
  EXPECT_TRUE(trainer.commands.contains("setResistance 20")) << trainer.commands.join(", ").toStdString();
}

}  // namespace
