/*
 * Checks the click rules, new-workout choices, mode switching and start-image folders as plain
 * values, without creating a widget. The fixture joins one workout, a ride state and the leg
 * operations: a click goes through the simple editor to the edited leg, and the ride port carries
 * what concerns a running ride. A fixture test loads a workout, selects a leg and then clicks; the
 * selection has to be renewed after each load, because the legs are replaced along with the
 * workout. The tests outside the fixture call static functions and share no state.
 */
#include "app/editor/simple_editor.h"

#include "app/editor/editor_modes.h"
#include "app/editor/new_workout.h"
#include "app/editor/start_image.h"
#include "editor_test_workouts.h"

#include <gtest/gtest.h>

namespace {

// The click rules on a real ride state: one workout, the editing position
// on a chosen leg, the operations that keep the ride's times.
class SimpleEditorTest : public ::testing::Test {
protected:
  // Declared before the port, which is built from it; members are initialised in the order they
  // stand here.
  TRideState state;
  // Counts how often the port reports changed targets, which stands for the trainers being told.
  int targetCalls = 0;
  std::unique_ptr<TExercise> exercise = editorTestWorkout({{{{"A", 60}}}});
  TEditorRidePort port{state, rideHooks()};
  // The lambda looks the workout up at each call, so load() can swap the workout without
  // rebuilding the operations or the simple editor.
  TLegOperations ops{[this] { return exercise.get(); }, port};
  TSimpleEditor simple{ops};

  // Runs while the fixture's members are still being initialised, so it only captures this and
  // reads nothing yet. The other hooks keep their defaults.
  TEditorRideHooks rideHooks() {
    TEditorRideHooks h;
    h.legTargetsChanged = [this] { ++targetCalls; };
    return h;
  }
  // The assignment destroys the previous workout and its legs. Pointers into it, such as the one
  // in ops.edit or state.curLeg, must be set again before they are used; only state.exercise is
  // renewed here.
  void load(std::unique_ptr<TExercise> workout) {
    exercise = std::move(workout);
    state.exercise = exercise.get();
  }
  // Needs a successful select() first, as the pointer is not checked.
  TLeg& leg() { return *ops.edit.leg; }
  // The edited leg of a one-leg workout with these values.
  TLeg& legWith(int ratio, TLegLevel level, int rpm = 80, int duration = 60) {
    load(editorTestWorkout({{{{"A", duration}}}}));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has to
    // return a leg.
    EXPECT_TRUE(ops.select(0, 0, 0));
    // The values are written straight into the leg, past the click rules, so a test can begin with
    // a level and a target that do not belong together, such as 70 % at level M.
    leg().levelRatio = ratio;
    leg().legLevel = level;
    leg().rpm = rpm;
    return leg();
  }
  static TSimpleContext bike() {
    TSimpleContext c;
    c.ratio = true;
    c.sportType = "Road";
    return c;
  }
  // Sets the flag and the sport's name together, so that rules reading either of them see a run.
  static TSimpleContext run() {
    TSimpleContext c = bike();
    c.run = true;
    c.sportType = "Run";
    return c;
  }
  // Presses a target button by name with the caption it shows in context c.
  bool press(const QString& name, const TSimpleContext& c, const std::array<TSimpleCaption, 16>& captions) {
    // The name has to be in the list: the position found is used as the index into the 16 captions
    // without a check.
    const auto& names = TSimpleEditor::targetButtonNames();
    const int i = int(std::find(names.begin(), names.end(), name) - names.begin());
    // The caption carries the value and the index tells which button it is. The captions must
    // therefore suit the context: btSEWatt75 stands for 105 % with the run captions, whatever its
    // name says.
    return simple.targetClick(i, captions[size_t(i)].text, c);
  }
};

// A level press changes the target only when the target lies outside that level's band, and a
// target press picks the level whose band holds the new value. Both directions are checked, since
// each must leave the other consistent.
TEST_F(SimpleEditorTest, LevelButtonsMoveTheTargetIntoTheBandAndTargetsMoveTheLevel) {
  // Bike ratio leg at 70 % with level M.
  struct Case {
    int level;
    // Level 1 keeps 70 because 70 % is already in its band. The other three bands lie higher, so
    // the target jumps to 100, 130 or 160.
    int expected;
  } const cases[] = {{3, 100}, {1, 70}, {5, 130}, {6, 160}};
  for (const Case& c : cases) {
    // A new leg for each case, so that neither the level nor a dropped ramp carries over from the
    // case before.
    legWith(70, TLegLevel::M);
    leg().levelRatioEnd = 90;
    ASSERT_TRUE(simple.levelClick(c.level, bike()));
    EXPECT_EQ(leg().levelRatio, c.expected) << "level " << c.level;
    EXPECT_EQ(int(leg().legLevel), c.level);
    // The case that keeps its target makes no claim about the ramp; -1 is checked only where the
    // target moved.
    if (c.expected != 70) {
      EXPECT_EQ(leg().levelRatioEnd, -1) << "a moved target drops its ramp";
    }
  }
  // A run leg at 90 % pressed to XS gets 75 %; the value button 105 % makes it XL.
  legWith(90, TLegLevel::M);
  ASSERT_TRUE(simple.levelClick(0, run()));
  EXPECT_EQ(leg().levelRatio, 75);
  ASSERT_TRUE(press("btSEWatt75", run(), TSimpleEditor::captionsRatio(true)));
  EXPECT_EQ(leg().levelRatio, 105);
  EXPECT_EQ(leg().legLevel, TLegLevel::XL);
  EXPECT_EQ(leg().levelResistance, 0) << "an unset incline of a run becomes 0";
  // An absolute workout keeps level and target apart.
  TSimpleContext watts = bike();
  // Here 250 is a power in watts. Read as a percentage it would lie far outside the band and be
  // moved.
  watts.ratio = false;
  legWith(250, TLegLevel::S);
  simple.levelClick(4, watts);
  EXPECT_EQ(leg().levelRatio, 250);
}

TEST_F(SimpleEditorTest, LevelFollowsTheTargetAtTheBandEdges) {
  // The upper edge of XS belongs to XS: 55 gives XS and 56 gives S. The bike targets 0 and 999
  // leave the level as it was, while 0 on a run is a real XS. Run bands have other edges, with 94
  // still M and 95 already L.
  struct Case {
    bool run;
    int ratio;
    TLegLevel before, after;
  } const cases[] = {
      {false, 55, TLegLevel::M, TLegLevel::XS},  {false, 56, TLegLevel::XS, TLegLevel::S},
      {false, 0, TLegLevel::M, TLegLevel::M},    {false, 999, TLegLevel::S, TLegLevel::S},
      {false, 150, TLegLevel::S, TLegLevel::XXXL}, {true, 0, TLegLevel::M, TLegLevel::XS},
      {true, 77, TLegLevel::M, TLegLevel::XS},   {true, 94, TLegLevel::S, TLegLevel::M},
      {true, 95, TLegLevel::S, TLegLevel::L},
  };
  for (const Case& c : cases) {
    // The function is static and works on the leg it is given, so no workout, selection or ride is
    // needed.
    TLeg l;
    l.levelRatio = c.ratio;
    l.legLevel = c.before;
    TSimpleEditor::setDefaultLegRatioForLevel(l, false, c.run ? run() : bike(), false);
    EXPECT_EQ(l.legLevel, c.after) << (c.run ? "run " : "bike ") << c.ratio;
  }
  // A run display leaves legs with an incline and workouts with routes alone.
  TSimpleContext display = run();
  display.runDisplay = true;
  TLeg climbing;
  climbing.levelRatio = 120;
  climbing.levelResistance = 2;
  EXPECT_FALSE(TSimpleEditor::setDefaultLegRatioForLevel(climbing, false, display, false));
  // With the incline gone, the last argument, the workout's routes, is the only reason left to
  // leave the leg alone.
  climbing.levelResistance = 0;
  EXPECT_FALSE(TSimpleEditor::setDefaultLegRatioForLevel(climbing, false, display, true));
}

TEST_F(SimpleEditorTest, TargetButtonsClampAndTheHeartRateBandFollowsUntilTyped) {
  // SIM: slope 24 "+5%" gives 25, slope 1 "-3%" gives 0; values set directly.
  TSimpleContext sim = bike();
  // In SIM the same buttons act on the slope. Its range is 0 to 25: 24 + 5 would be 29 and stops
  // at 25, and 1 - 3 would be -2 and stops at 0.
  sim.sim = true;
  legWith(60, TLegLevel::S).levelResistance = 24;
  press("btSEWattPlus25", sim, TSimpleEditor::captionsSIM());
  EXPECT_EQ(leg().levelResistance, 25);
  leg().levelResistance = 1;
  press("btSEWattMinus10", sim, TSimpleEditor::captionsSIM());
  EXPECT_EQ(leg().levelResistance, 0);
  press("btSEWatt85", sim, TSimpleEditor::captionsSIM());
  EXPECT_EQ(leg().levelResistance, 7);
  EXPECT_EQ(leg().levelRatio, 60) << "SIM buttons never touch the power target";
  // ERG steps never go below 0.
  legWith(20, TLegLevel::XS);
  press("btSEWattMinus25", bike(), TSimpleEditor::captionsRatio(false));
  EXPECT_EQ(leg().levelRatio, 0);
  // The band follows the target while bpmDefault holds; a typed value stops that.
  legWith(60, TLegLevel::S).bpmDefault = true;
  press("btSEWatt70", bike(), TSimpleEditor::captionsRatio(false));
  EXPECT_EQ(leg().bpmMin, 70);
  EXPECT_EQ(leg().bpmMax, 70);
  QString error;
  // Typing a value clears bpmDefault. From then on the band is the rider's own, so the later press
  // of 90 leaves 75 where the earlier press of 70 had moved the band to 70.
  ASSERT_TRUE(simple.typedBpm("75", error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_FALSE(leg().bpmDefault);
  press("btSEWatt90", bike(), TSimpleEditor::captionsRatio(false));
  EXPECT_EQ(leg().bpmMin, 75) << "after typing, ratio changes leave the band";
  EXPECT_EQ(targetCalls, 0) << "a leg not ridden leaves the trainers alone";
  // The ridden leg's new target reaches the trainers on the next command.
  state.buttons.pauseEnabled = true;
  // The edited leg counts as ridden once the state points to this very object and pause is
  // enabled. This has to follow the last legWith(), which would replace the leg and leave curLeg
  // dangling.
  state.curLeg = &leg();
  press("btSEWatt55", bike(), TSimpleEditor::captionsRatio(false));
  EXPECT_EQ(targetCalls, 1);
}

TEST_F(SimpleEditorTest, HeartRateStaysInItsBandWithAClearMessageAbove100) {
  // One leg serves all steps, so their order matters: 50 - 5 stops at 50, 100 + 5 stops at 100,
  // and the last step goes down from there to 95.
  legWith(60, TLegLevel::S);
  struct Case {
    int value;
    bool step;
    int expected;
  } const steps[] = {{50, false, 50}, {-5, true, 50}, {100, false, 100}, {5, true, 100}, {-5, true, 95}};
  for (const Case& c : steps) {
    simple.bpmClick(c.value, c.step);
    EXPECT_EQ(leg().bpmMin, c.expected);
    EXPECT_EQ(leg().bpmMax, c.expected);
  }
  QString error;
  // A value that is too high is still accepted: the call returns true, stores 100 and fills the
  // message. A filled message therefore does not mean that nothing changed.
  ASSERT_TRUE(simple.typedBpm("140", error));
  EXPECT_EQ(leg().bpmMin, 100);
  EXPECT_TRUE(error.contains("maximum of 100%")) << error.toStdString();
  const int durationBefore = leg().duration;
  EXPECT_FALSE(simple.typedBpm("100", error)) << "the same value changes nothing";
  EXPECT_EQ(leg().duration, durationBefore);
}

TEST_F(SimpleEditorTest, RunPaceButtonsStorePerKmAndStepsSetTheIncline) {
  TSimpleContext miles = run();
  miles.ratio = false;
  miles.metric = false;
  legWith(300, TLegLevel::S);
  // The leg stores seconds per kilometre whatever unit is shown: 8:00 is 480 s per mile, and 480 /
  // 1.609 gives 298.
  ASSERT_TRUE(simple.targetClick(0, "8:00", miles));
  EXPECT_EQ(leg().levelRatio, 298) << "eight minutes per mile";
  // The three seconds count per mile, which is about 1.9 s per kilometre, so 298 becomes 300 and
  // not 301.
  ASSERT_TRUE(simple.targetClick(7, "+3s", miles));
  EXPECT_EQ(leg().levelRatio, 300);
  // The step buttons set the incline 0 … 5 %, the last two add one per cent.
  const auto captions = TSimpleEditor::captionsAbsolute(true, 300, true);
  press("btSEWattMinus5", miles, captions);
  EXPECT_EQ(leg().levelResistance, 2);
  // Despite its name this button lowers the incline by one on a run: 2 becomes 1, the next press
  // gives 0 and the last one stays there.
  press("btSEWattPlus10", miles, captions);
  EXPECT_EQ(leg().levelResistance, 1);
  press("btSEWattPlus10", miles, captions);
  press("btSEWattPlus10", miles, captions);
  EXPECT_EQ(leg().levelResistance, 0) << "never below 0";
  EXPECT_EQ(leg().levelRatio, 300) << "inclines leave the pace";
}

TEST_F(SimpleEditorTest, CaptionsFollowUnitAndFtp) {
  const auto watts = TSimpleEditor::captionsAbsolute(false, 250, true);
  const QStringList expected = {"140", "150", "160", "170", "180", "190", "200", "210"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(watts[size_t(i)].text, expected[i]);
  // For 300 s per kilometre the fourth button shows 5:00, the same pace. The six pace buttons lie
  // 30 s apart from slow to fast, and the last two are steps instead of values.
  const auto paces = TSimpleEditor::captionsAbsolute(true, 300, true);
  const QStringList pace = {"6:30", "6:00", "5:30", "5:00", "4:30", "4:00", "-3s", "+3s"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(paces[size_t(i)].text, pace[i]);
  // targetClick() takes its value from the caption, so a changed text here changes what the button
  // does as well as what it shows.
  EXPECT_EQ(TSimpleEditor::captionsSIM()[15].text, "+5%");
  EXPECT_EQ(TSimpleEditor::captionsSIM()[9].text, "-3%");
  EXPECT_EQ(TSimpleEditor::captionsRatio(true)[14].text, QString::fromUtf8("-\u02451%"));
}

TEST_F(SimpleEditorTest, CadenceAndDurationStepsKeepTheirFloors) {
  struct Case {
    const char* sport;
    // Buttons 6 and 7 step down and up by an amount that depends on the sport: Road goes from 90
    // to 95, Ski from 40 to 41. The floor is 5, so Road at 8 does not fall to 3. Button 0 sets a
    // value directly, 18 for Swim.
    int rpm, button, expected;
  } const cases[] = {{"Rower", 6, 6, 5}, {"Rower", 5, 6, 5}, {"Road", 8, 6, 5},
                     {"Ski", 40, 7, 41}, {"Road", 90, 7, 95}, {"Swim", 80, 0, 18}};
  for (const Case& c : cases) {
    TSimpleContext context = bike();
    context.sportType = c.sport;
    legWith(60, TLegLevel::S, c.rpm);
    simple.cadenceClick(c.button, context);
    EXPECT_EQ(leg().rpm, c.expected) << c.sport << " " << c.rpm;
  }
  EXPECT_EQ(TSimpleEditor::cadenceSet(run()).values[0], 130);
  // The shortest leg lasts 1 s, never 0: 45 - 60 and 10 - 10 both end at 1, while 301 - 300
  // reaches 1 without the floor. A step that would pass the floor is cut short, not refused.
  struct Step {
    int duration, step, expected;
  } const steps[] = {{45, -60, 1}, {10, -10, 1}, {11, -10, 1}, {301, -300, 1}, {400, -300, 100}, {60, 300, 360}};
  for (const Step& s : steps) {
    legWith(60, TLegLevel::S, 80, s.duration);
    simple.durationClick(s.step);
    EXPECT_EQ(leg().duration, s.expected) << s.duration << " " << s.step;
  }
}

TEST_F(SimpleEditorTest, DurationOfTheRiddenLegKeepsTheRideTimesConsistent) {
  // Two legs of 120 s and 60 s ridden twice make the 360 s planned below.
  load(editorTestWorkout({{{{"A", 120}, {"B", 60}}, 2}}));
  state.buttons.pauseEnabled = true;
  state.curSeqNr = 0;
  state.curLoopNr = 0;
  state.curLegNr = 0;
  // The pointers have to name the same sequence and leg as the numbers above, and they are taken
  // after load() so that they point into the workout now in use.
  state.curSeq = exercise->sequenceList[0].get();
  state.curLeg = state.curSeq->legList[0].get();
  state.legDuration = 120;
  // The ride is 20 s into the first leg: 120 - 20 leaves 100 for the leg, and 360 - 20 leaves 340
  // for the workout.
  state.legDurationGone = 20;
  state.legDurationRest = 100;
  state.exerciseDurationPlanned = 360;
  state.exerciseDurationRest = 340;
  ASSERT_TRUE(ops.select(0, 0, 0));
  ASSERT_TRUE(simple.durationClick(60));
  EXPECT_EQ(state.legDuration, 180);
  EXPECT_DOUBLE_EQ(state.legDurationRest, 160);
  // Two rounds ride the leg twice: the workout grows by 120 s.
  EXPECT_DOUBLE_EQ(state.exerciseDurationPlanned, 480);
  // The rest grows by the same 120 s as the plan, so the time already ridden stays 20 s: 480 - 460
  // for the workout and 180 - 160 for the leg.
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, 460);
}

// The argument of moveLeg() is true for up and false for down. In the expected names a bar
// separates sequences and a space separates legs.
TEST_F(SimpleEditorTest, MovingLegsMakesAndRemovesSequences) {
  load(editorTestWorkout({{{{"A", 60}, {"B", 60}}}}));
  ASSERT_TRUE(ops.select(0, 0, 1));
  ASSERT_TRUE(simple.moveLeg(false));
  EXPECT_EQ(editorTestNames(*exercise), "A|B") << "the last leg down makes a sequence";
  // The selection follows the moved leg into its new sequence, so the next click still edits B.
  EXPECT_EQ(ops.edit.seqNr, 1);
  ASSERT_TRUE(simple.moveLeg(true));
  EXPECT_EQ(editorTestNames(*exercise), "A B") << "up again removes it";
  // First leg up into a repeating predecessor (itself not repeating): appended there.
  load(editorTestWorkout({{{{"A", 60}, {"B", 60}}, 3}, {{{"C", 60}, {"D", 60}}}}));
  ASSERT_TRUE(ops.select(1, 0, 0));
  // Kept to compare identity afterwards. Since the object is moved and not copied, other pointers
  // to it, such as a ride's current leg, stay valid.
  const TLeg* moved = ops.edit.leg;
  ASSERT_TRUE(simple.moveLeg(true));
  EXPECT_EQ(editorTestNames(*exercise), "A B C|D");
  EXPECT_EQ(ops.edit.leg, moved) << "the leg object itself moves";
  // Both repeat: a sequence of its own in between; the first leg up at the top too.
  load(editorTestWorkout({{{{"A", 60}}, 2}, {{{"C", 60}, {"D", 60}}, 2}}));
  ASSERT_TRUE(ops.select(1, 0, 0));
  // Joining the sequence above would make C part of that one's loop, so it is placed between the
  // two and belongs to neither.
  ASSERT_TRUE(simple.moveLeg(true));
  EXPECT_EQ(editorTestNames(*exercise), "A|C|D");
  load(editorTestWorkout({{{{"A", 60}, {"B", 60}}}}));
  ASSERT_TRUE(ops.select(0, 0, 0));
  // There is no sequence above to join, so A gets a new one at the top and B stays behind.
  ASSERT_TRUE(simple.moveLeg(true));
  EXPECT_EQ(editorTestNames(*exercise), "A|B");
  // Without an edited leg nothing moves.
  ops.edit = {};
  EXPECT_FALSE(simple.moveLeg(true));
  EXPECT_EQ(editorTestNames(*exercise), "A|B");
}

TEST_F(SimpleEditorTest, QuickAddBuildsTheTypicalSequences) {
  // Each template starts from a workout with a single new leg. A failed ASSERT in here leaves only
  // the lambda, not the test.
  auto fresh = [this] {
    load(editorTestWorkout({{{{"New", 180}}}}));
    ASSERT_TRUE(ops.select(0, 0, 0));
  };
  fresh();
  // The result tells whether the fresh workout was emptied, not whether anything was added: the
  // second S1 below returns false and still adds its sequence.
  EXPECT_TRUE(simple.quickAdd(TQuickAdd::W3, bike()));
  ASSERT_EQ(exercise->sequenceList.size(), 3u);
  EXPECT_EQ(exercise->sequenceList[0]->legCount(), 1);
  EXPECT_EQ(exercise->sequenceList[1]->legCount(), 13);
  EXPECT_EQ(exercise->sequenceList[2]->legCount(), 1);
  EXPECT_EQ(TLegOperations::riddenDuration(*exercise), 2940);
  EXPECT_EQ(exercise->sequenceList[1]->name, "Main-Part");
  const TLeg& top = *exercise->sequenceList[1]->legList[12];
  EXPECT_EQ(top.legLevel, TLegLevel::XL);
  EXPECT_EQ(top.levelRatio, 105);
  // The template sets this band itself and clears bpmDefault, so it does not follow the target of
  // 105 %.
  EXPECT_EQ(top.bpmMin, 80);
  EXPECT_FALSE(top.bpmDefault);
  EXPECT_EQ(exercise->sequenceList[2]->legList[0]->levelRatio, 50);
  EXPECT_EQ(exercise->sequenceList[2]->legList[0]->legLevel, TLegLevel::XS);
  // No ride is under way, so the rest equals the whole plan of 2940 s.
  EXPECT_DOUBLE_EQ(state.exerciseDurationPlanned, 2940);
  EXPECT_DOUBLE_EQ(state.exerciseDurationRest, 2940);
  // S1 twice: the fresh workout is emptied first, then a second WarmUp follows.
  fresh();
  EXPECT_TRUE(simple.quickAdd(TQuickAdd::S1, bike()));
  EXPECT_FALSE(simple.quickAdd(TQuickAdd::S1, bike()));
  ASSERT_EQ(exercise->sequenceList.size(), 2u);
  for (const auto& seq : exercise->sequenceList) {
    EXPECT_EQ(seq->name, "WarmUp");
    EXPECT_EQ(seq->legList[0]->levelRatio, 50);
    EXPECT_EQ(seq->legList[0]->levelRatioEnd, 60);
  }
  // Loop A: three rounds without the last leg of the last one.
  fresh();
  simple.quickAdd(TQuickAdd::S4, run());
  ASSERT_EQ(exercise->sequenceList.size(), 1u);
  const TSequence& loop = *exercise->sequenceList[0];
  EXPECT_EQ(loop.loops, 3);
  EXPECT_TRUE(loop.skipLastLeg);
  EXPECT_EQ(loop.legList[1]->levelRatio, 85);
  // Three rounds of 600 s, less the 300 s leg skipped at the end of the last round, make 1500 s.
  EXPECT_EQ(TLegOperations::riddenDuration(*exercise), 3 * 600 - 300);
}

TEST_F(SimpleEditorTest, SlopeSurvivesASwitchToErgAndBack) {
  legWith(60, TLegLevel::S).levelResistance = 3;
  // -99 marks a slope that is not set. Leaving SIM parks the slope in levelResistanceAlt1, and
  // returning moves it back and clears the parking place, so just one of the two fields holds it
  // at a time.
  simple.applySimMode(false);
  EXPECT_EQ(leg().levelResistance, -99);
  EXPECT_EQ(leg().levelResistanceAlt1, 3);
  simple.applySimMode(true);
  EXPECT_EQ(leg().levelResistance, 3);
  EXPECT_EQ(leg().levelResistanceAlt1, -99);
  // Both fields are now unset, so there is nothing to restore and SIM has to supply a value
  // itself.
  leg().levelResistance = -99;
  simple.applySimMode(true);
  EXPECT_EQ(leg().levelResistance, 0) << "an unset slope starts flat";
}

TEST(NewWorkoutTest, ChoicesPerSportClass) {
  using C = TNewWorkout::TChoice;
  struct Case {
    const char* sport;
    C choice;
    bool offered, ratio, bpm, sim, ergSim;
    int unitSwitch;
  } const cases[] = {
      {"Rower", C::erg, true, true, false, false, false, 0},
      {"Rower", C::sim, true, false, false, false, false, 0},
      {"Rower", C::mixed, false, true, false, false, true, 1},
      {"Run", C::sim, true, false, false, false, false, 0},
      {"MTB", C::sim, true, true, false, true, false, 0},
      {"MTB", C::erg, true, true, false, false, false, 1},
      {"Road", C::mixed, true, true, false, false, true, 1},
      {"Road", C::bpm, true, true, true, false, false, -1},
      {"", C::bpm, true, true, true, false, false, -1},
      {"run", C::bpm, true, true, true, false, false, -1},
  };
  for (const Case& c : cases) {
    // The sport's name is matched by its exact spelling: the lower-case "run" and an empty name
    // get the same heart-rate answers as "Road".
    const TSportClass kind = TNewWorkout::sportClass(c.sport);
    EXPECT_EQ(TNewWorkout::offered(kind, c.choice), c.offered) << c.sport;
    // choice() also answers for a combination that is not offered, such as Rower with mixed, so a
    // caller has to ask offered() separately.
    const TNewWorkoutChoice made = TNewWorkout::choice(kind, c.choice, true);
    EXPECT_EQ(made.ratio, c.ratio) << c.sport << int(c.choice);
    EXPECT_EQ(made.bpmErg, c.bpm) << c.sport;
    EXPECT_EQ(made.simMode, c.sim) << c.sport;
    EXPECT_EQ(made.ergSimSwitchShown, c.ergSim) << c.sport;
    EXPECT_EQ(made.unitSwitch, c.unitSwitch) << c.sport << int(c.choice);
  }
  EXPECT_EQ(TNewWorkout::texts(TSportClass::run).sim, "Pace in \"min:sec\"");
  EXPECT_TRUE(TNewWorkout::texts(TSportClass::other).ergInfo.contains('\n')) << "'|' is a line feed";
  EXPECT_EQ(TNewWorkout::texts(TSportClass::bike).ratioHint, TNewWorkout::texts(TSportClass::other).ergInfo);
}

TEST(NewWorkoutTest, EmptyWorkoutAndSelectorLayout) {
  TNewWorkout::TStart start;
  start.sportType = "Run";
  start.runDisplay = true;
  const auto e = TNewWorkout::emptyWorkout(start);
  EXPECT_TRUE(e->sequenceList.empty());
  EXPECT_FALSE(e->ratioExercise);
  EXPECT_EQ(e->maxLevelRatioDisplay, 150);
  EXPECT_EQ(e->name, "New workout (please change this name)");
  EXPECT_TRUE(TNewWorkout::introText(true).isEmpty());
  EXPECT_TRUE(TNewWorkout::introText(false).startsWith("Your are in the Editor"));
  // Bike at 1600 × 1000: 80 % wide, the ERG row below the toggle row.
  const TEditorSelectorLayout bike = TNewWorkout::selectorLayout(true, 1600, 1000);
  // The panel takes 80 % of each side and is centred across: 1600 * 0.8 = 1280, and (1600 - 1280)
  // / 2 = 160.
  EXPECT_FLOAT_EQ(bike.panel.width, 1280);
  EXPECT_FLOAT_EQ(bike.panel.height, 800);
  EXPECT_FLOAT_EQ(bike.panel.x, 160);
  EXPECT_FLOAT_EQ(bike.choice[0].y, 15 + 80 + 30 + 60 + 30);
  EXPECT_FLOAT_EQ(bike.radius, 30);
  const TEditorSelectorLayout small = TNewWorkout::selectorLayout(true, 800, 450);
  EXPECT_FLOAT_EQ(small.choice[0].height, 40);
  EXPECT_LE(small.choice[3].y + small.choice[3].height, small.cancel.y) << "the rows fit above the exits";
  const TEditorSelectorLayout other = TNewWorkout::selectorLayout(false, 1200, 800);
  EXPECT_FLOAT_EQ(other.panel.height, 640);
  EXPECT_FLOAT_EQ(other.choice[1].y - other.choice[0].y, 80);
}

// A low tab (1024 x 600 at zoom 150 leaves 400): the choice rows
// and their texts stay inside the panel and above the exit buttons, apart
// from each other; a tab with room keeps the rows where they stood.
TEST(NewWorkoutTest, SelectorRowsStayAboveTheExitsOnALowTab) {
  struct TCase {
    bool bike;
    float width, height;
  };
  for (const TCase& c : {TCase{true, 683, 400}, TCase{true, 683, 300}, TCase{true, 1024, 520},
                         TCase{false, 683, 360}, TCase{false, 683, 330}}) {
    SCOPED_TRACE(QString("%1 %2x%3").arg(c.bike).arg(c.width).arg(c.height).toStdString());
    const TEditorSelectorLayout l = TNewWorkout::selectorLayout(c.bike, c.width, c.height);
    // Sports other than the bike use only the first two rows, so the other entries are not
    // checked.
    const int count = c.bike ? 4 : 2;
    EXPECT_GE(l.choice[0].y, l.question.y + l.question.height);
    for (int i = 0; i < count; ++i) {
      EXPECT_GE(l.choice[i].height, 25) << i;
      // Measured at the explanation and not at its button, since the text may reach further down
      // than the row.
      EXPECT_LE(l.info[i].y + l.info[i].height, l.cancel.y) << i << ": on the exit buttons";
      if (i > 0) EXPECT_GE(l.choice[i].y, l.choice[i - 1].y + l.choice[i - 1].height) << i;
    }
    EXPECT_FLOAT_EQ(l.radius, l.choice[0].height / 2);
  }
  // Room enough: the rows stand below the toggle row as designed.
  const TEditorSelectorLayout roomy = TNewWorkout::selectorLayout(true, 1024, 520);
  // The start at 160 and the full row height of 50 show that a tab 520 high does not squeeze the
  // rows yet.
  EXPECT_FLOAT_EQ(roomy.choice[0].y, 10 + 70 + 15 + 50 + 15);
  EXPECT_FLOAT_EQ(roomy.choice[3].height, 50);
}

TEST(EditorModesTest, ModeSwitchAndVisibility) {
  // -1 stands for no mode chosen so far. The second argument tells whether the button was clicked:
  // with a click the mode changes, without one the present mode is kept.
  EXPECT_EQ(TEditorModes::nextMode(-1, false), TEditorModes::simple) << "the first opening is simple";
  EXPECT_EQ(TEditorModes::nextMode(0, true), TEditorModes::pro);
  EXPECT_EQ(TEditorModes::nextMode(1, true), TEditorModes::simple);
  EXPECT_EQ(TEditorModes::nextMode(1, false), TEditorModes::pro);
  // The button names the mode a click leads to, not the one in use.
  EXPECT_EQ(TEditorModes::buttonTexts(TEditorModes::simple).text, "Pro-Mode");
  EXPECT_EQ(TEditorModes::buttonTexts(TEditorModes::pro).text, "Simple-Mode");
  for (const char* name : {"eEditorAuthor", "cbEditorMaxRatio", "teEditorPlaylist1Start"})
    EXPECT_TRUE(TEditorModes::proOnlyControls().contains(name)) << name;
  EXPECT_TRUE(TEditorModes::compactHiddenControls().contains("btEditorMusicMode"));
  EXPECT_FALSE(TEditorModes::compactHiddenControls().contains("btEditorProMode2"))
      << "the compact sequence panel keeps its way to the pro editor";
  const TSimpleTopRow wide = TEditorModes::simpleTopRow(400);
  EXPECT_FLOAT_EQ(wide.nameWidth, 220 + 120);
  EXPECT_FLOAT_EQ(wide.commentWidth, 280);
  // The row gives out extra width only when there is some: at 400 the name gains 120, at 250 the
  // shift is 0 and not negative.
  EXPECT_FLOAT_EQ(TEditorModes::simpleTopRow(250).shift, 0);
  // The fold handle: simple mode with a video list only.
  EXPECT_TRUE(TEditorModes::foldHandleShown(TEditorModes::simple, true));
  EXPECT_FALSE(TEditorModes::foldHandleShown(TEditorModes::simple, false));
  EXPECT_FALSE(TEditorModes::foldHandleShown(TEditorModes::pro, true));
  EXPECT_EQ(TEditorModes::foldBitmap(true, false), "BrowserForwardA");
  EXPECT_EQ(TEditorModes::foldBitmap(false, true), "BrowserBackwardH");
}

// Where the start image's dialog opens, case by case.
TEST(EditorStartImageTest, DialogStartsWhereTheImageTheVideoOrTheWorkoutIs) {
  const TStartImageFolders folders{"/opt/spindora/", "/home/rider/Spindora/"};
  const struct {
    const char* edit;
    const char* video;
    const char* workout;
    // The first source with a folder part wins, in the order image, video, workout. A bare "a.jpg"
    // therefore falls through to the video's folder, and "Pause.p" to the workout's. Placeholders
    // and "./" are resolved and backslashes become slashes. The final fallback is the one result
    // without a slash at its end.
    const char* folder;
  } cases[] = {
      {"/pics/a.jpg", "/videos/v.mp4", "/w/x.sptx", "/pics/"},
      {"./images/a.jpg", "", "", "/home/rider/Spindora/images/"},
      {"{programData}\\images\\a.jpg", "", "", "/home/rider/Spindora/images/"},
      {"{appPath}\\images\\a.jpg", "", "", "/opt/spindora/images/"},
      {"a.jpg", "/videos/v.mp4", "/w/x.sptx", "/videos/"},
      {"", "Pause.p", "/w/x.sptx", "/w/"},
      {"", "", "/w/x.sptx", "/w/"},
      {"", "", "", "/opt/spindora/images"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TEditorStartImage::startFolder(c.edit, c.video, c.workout, folders), c.folder)
        << c.edit << " | " << c.video << " | " << c.workout;
  EXPECT_TRUE(TEditorStartImage::chosenPath("").isEmpty()) << "cancelled: nothing";
}

}  // namespace
