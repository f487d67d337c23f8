/*
 * Checks how an edit reaches a leg's target and heart rate fields, and how a whole workout is
 * turned between per cent and watts or pace. The tests on data build a leg or a small workout,
 * call a static TLegFields function on it and compare the returned flag as well as the fields left
 * behind. For edits of one leg the flag says whether anything changed, so a repeated or refused
 * edit returns false and leaves the leg alone. The tests share no state and need neither a window
 * nor a ride.
 */
#include "app/editor/leg_fields.h"

#include "editor_test_workouts.h"

#include <gtest/gtest.h>

namespace {

// The target fields of a leg as one comparable text.
QString targetFields(const TLeg& leg) {
  // Chained arg() calls fill the lowest marker left, so they must stay in the order of %1 to %6.
  // In the expected texts -1 and -99 are what a leg holds in fields nobody set.
  return QString("ratio %1 end %2 5s %3 1m %4 res %5 alt1 %6")
      .arg(leg.levelRatio)
      .arg(leg.levelRatioEnd)
      .arg(leg.levelRatio5s)
      .arg(leg.levelRatio1m)
      .arg(leg.levelResistance)
      .arg(leg.levelResistanceAlt1);
}

// Ratio and resistance both start with a value, so a case shows which of the two the text reached
// and which it left.
TLeg legFieldsTestLeg() {
  TLeg leg;
  leg.levelRatio = 100;
  leg.levelResistance = 3;
  return leg;
}

}  // namespace

// The context decides what a text means: a plain number is the resistance under sim, held to 0 to
// 25 ("40" gives 25, "-5%" gives 0), but the ratio on the bike. "8:03+0" is 483 s per mile,
// divided by 1.609 about 300 s per km, which the leg stores. With runMetric a lone "5:00" is
// refused, while a second pace or a resistance behind "+" makes it a target. A refused text leaves
// every listed field as it was, never half applied.
TEST(LegFieldsTest, TypedTargets) {
  const TTargetContext sim{.sim = true};
  const TTargetContext bike{};
  const TTargetContext runMetric{.run = true, .ratio = false, .metric = true};
  const TTargetContext runMiles{.run = true, .ratio = false, .metric = false};
  const TTargetContext runRatio{.run = true, .ratio = true};
  struct TCase {
    const char* text;
    TTargetContext context;
    bool changed;
    const char* fields;
  } cases[] = {
      {"-5%", sim, true, "ratio 100 end -1 5s -1 1m -1 res 0 alt1 -99"},
      {"40", sim, true, "ratio 100 end -1 5s -1 1m -1 res 25 alt1 -99"},
      {"3", sim, false, "ratio 100 end -1 5s -1 1m -1 res 3 alt1 -99"},
      {"4%/180", sim, true, "ratio 180 end -1 5s -1 1m -1 res 4 alt1 -99"},
      {"120", bike, true, "ratio 120 end -1 5s -1 1m -1 res 3 alt1 -99"},
      {"60-50", bike, true, "ratio 60 end 50 5s -1 1m -1 res 3 alt1 -99"},
      {"200/90s", bike, true, "ratio 200 end -1 5s 90 1m -1 res 3 alt1 -99"},
      {"200/85m", bike, true, "ratio 200 end -1 5s -1 1m 85 res 3 alt1 -99"},
      {"200/5%", bike, true, "ratio 200 end -1 5s -1 1m -1 res 3 alt1 5"},
      {"90s", bike, false, "ratio 100 end -1 5s -1 1m -1 res 3 alt1 -99"},
      {"2x0/9", bike, false, "ratio 100 end -1 5s -1 1m -1 res 3 alt1 -99"},
      {"abc", bike, false, "ratio 100 end -1 5s -1 1m -1 res 3 alt1 -99"},
      {"5:00+2", runMetric, true, "ratio 300 end -1 5s -1 1m -1 res 2 alt1 -99"},
      {"8:03+0", runMiles, true, "ratio 300 end -1 5s -1 1m -1 res 0 alt1 -99"},
      {"5:00-4:30", runMetric, true, "ratio 300 end 270 5s -1 1m -1 res 3 alt1 -99"},
      {"5:00", runMetric, false, "ratio 100 end -1 5s -1 1m -1 res 3 alt1 -99"},
      {"90-100+1", runRatio, true, "ratio 90 end 100 5s -1 1m -1 res 1 alt1 -99"},
      {"5:x0+2", runMetric, false, "ratio 100 end -1 5s -1 1m -1 res 3 alt1 -99"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    TLeg leg = legFieldsTestLeg();
    // False covers both a text that is refused and "3" under sim, where the resistance is 3
    // already.
    EXPECT_EQ(TLegFields::applyTypedTarget(leg, c.text, c.context), c.changed);
    EXPECT_EQ(targetFields(leg), c.fields);
  }
}

TEST(LegFieldsTest, ChosenTargetKeepsAlternativesAndPlainNumberClearsThem) {
  TLeg leg = legFieldsTestLeg();
  leg.levelRatioEnd = 120;
  // A chosen number replaces the ratio alone, so the ramp end of 120 survives.
  EXPECT_TRUE(TLegFields::applyChosenTarget(leg, "90", {}));
  EXPECT_EQ(leg.levelRatioEnd, 120);
  // "%FTP" is the heading of the choice list and no target, and 90 is in place already, so neither
  // counts as a change.
  EXPECT_FALSE(TLegFields::applyChosenTarget(leg, "%FTP", {}));
  EXPECT_FALSE(TLegFields::applyChosenTarget(leg, "90", {}));
  // The same number typed clears the ramp: the leg changes.
  EXPECT_TRUE(TLegFields::applyTypedTarget(leg, "90", {}));
  EXPECT_EQ(leg.levelRatioEnd, -1);
  EXPECT_FALSE(TLegFields::applyTypedTarget(leg, "90", {}));
  const TTargetContext pace{.run = true, .ratio = false};
  // A pace alone is accepted here, unlike in typed text: 4 * 60 + 30 = 270 s.
  EXPECT_TRUE(TLegFields::applyChosenTarget(leg, "4:30", pace));
  EXPECT_EQ(leg.levelRatio, 270);
}

TEST(LegFieldsTest, HeartRateBandStaysOrdered) {
  TLeg leg;
  leg.bpmMin = 60;
  leg.bpmMax = 70;
  leg.bpmDefault = true;
  // A minimum above the maximum of 70 takes the maximum along to 80; a maximum of 65 then pulls
  // the minimum down, so the band never turns round.
  EXPECT_TRUE(TLegFields::applyBpmMin(leg, 80));
  EXPECT_EQ(leg.bpmMax, 80);
  EXPECT_FALSE(leg.bpmDefault);
  EXPECT_TRUE(TLegFields::applyBpmMax(leg, 65));
  EXPECT_EQ(leg.bpmMin, 65);
  EXPECT_FALSE(TLegFields::applyBpmMax(leg, 65));
}

TEST(LegFieldsTest, ConversionBetweenPerCentAndWatts) {
  auto e = editorTestWorkout({{{{"A", 60}, {"B", 60}}}});
  e->sequenceList[0]->legList[1]->levelRatioEnd = 80;
  // 60 % of 250 is 150 and the ramp end's 80 % is 200. The display scale must follow the unit: 250
  // here, 100 again after the way back.
  ASSERT_TRUE(TLegFields::convertRatioToWatt(*e, 250, false));
  EXPECT_EQ(e->sequenceList[0]->legList[0]->levelRatio, 150);
  EXPECT_EQ(e->sequenceList[0]->legList[1]->levelRatioEnd, 200);
  EXPECT_EQ(e->maxLevelRatioDisplay, 250);
  ASSERT_TRUE(TLegFields::convertWattToRatio(*e, 250, false));
  EXPECT_EQ(e->sequenceList[0]->legList[0]->levelRatio, 60);
  EXPECT_EQ(e->maxLevelRatioDisplay, 100);
  // A run's 0 has no pace; no FTP converts nothing.
  e->sequenceList[0]->legList[0]->levelRatio = 0;
  // For a run the per cent divides the pace: 300 s per km at 60 % is 300 / 0.6 = 500 s, a slower
  // pace. A ratio of 0 cannot divide and stays 0.
  ASSERT_TRUE(TLegFields::convertRatioToWatt(*e, 300, true));
  EXPECT_EQ(e->sequenceList[0]->legList[0]->levelRatio, 0);
  EXPECT_EQ(e->sequenceList[0]->legList[1]->levelRatio, 500);
  EXPECT_FALSE(TLegFields::convertWattToRatio(*e, 0, false));
  EXPECT_EQ(e->sequenceList[0]->legList[1]->levelRatio, 500);
}

TEST(LegFieldsTest, UnitQuestionsNameTheRidersValueAndCode) {
  const TUnitQuestion bike = TLegFields::unitQuestion(true, false, 250, true, false);
  EXPECT_EQ(bike.code, 80);
  EXPECT_EQ(bike.text, "Should we recalculate the FTP-percentage-values on base of your FTP of 250 in watt-values?");
  const TUnitQuestion run = TLegFields::unitQuestion(false, true, 300, false, true);
  EXPECT_EQ(run.code, 83);
  // 300 s per km is about 483 s per mile, so the rider reads 8:03 and not 5:00.
  EXPECT_TRUE(run.text.contains(" 8:03 "));
}

TEST(LegFieldsTest, ScaleFollowsThePeak) {
  struct TCase {
    int peak;
    bool run;
    int scale;
  } cases[] = {{95, false, 100}, {100, false, 120}, {0, false, 100}, {0, true, 200},
               {110, true, 200}, {320, false, 350}, {1999, false, 2000}};
  // The scale must lie above the peak: 95 fits 100, but 100 itself goes on to 120.
  for (const TCase& c : cases) {
    auto e = editorTestWorkout({});
    // Peak 0 stands for a workout without legs, which gets 100, or 200 for a run.
    if (c.peak > 0) {
      e = editorTestWorkout({{{{"A", 60}}}});
      e->sequenceList[0]->legList[0]->levelRatio = c.peak;
    }
    TLegFields::checkLegLevelRatio(*e, c.run);
    EXPECT_EQ(e->maxLevelRatioDisplay, c.scale) << c.peak;
  }
  // Beyond the largest scale the workout keeps its own.
  TExercise e;
  e.maxLevelRatioDisplay = 750;
  // 1999 still fits 2000, but 2000 does not lie below it and finds no scale.
  EXPECT_FALSE(TLegFields::setMaxLevelRatioDisplay(e, 2000));
  EXPECT_EQ(e.maxLevelRatioDisplay, 750);
}

TEST(LegFieldsTest, ChoiceItemsFiltersAndDefaults) {
  const QStringList items = TLegFields::ratioItems(false, true, 150, 250);
  // The heading, ten values and the conversion entry make twelve; the values end at the scale of
  // 150.
  ASSERT_EQ(items.size(), 12);
  EXPECT_EQ(items.first(), "%FTP");
  EXPECT_EQ(items[1], "15");
  EXPECT_EQ(items[10], "150");
  EXPECT_EQ(items.last(), "-> Watt");
  EXPECT_EQ(TLegFields::ratioItems(false, false, 0, 250)[10], "20");
  EXPECT_EQ(TLegFields::ratioItems(true, false, 100, 300)[1], "2:40");

  // The no-break space looks like the plain space allowed below but is another character and is
  // refused.
  for (const QChar c : QString("é/<\u00a0")) EXPECT_FALSE(TLegFields::authorCharAllowed(c)) << int(c.unicode());
  for (const QChar c : QString("Az09_-+:() ")) EXPECT_TRUE(TLegFields::authorCharAllowed(c)) << int(c.unicode());

  // The simple editor's "60" button: 150 for FTP 250 (140, 150, … 210).
  EXPECT_EQ(TLegFields::defaultTarget(false, false, 250), 150);
  EXPECT_EQ(TLegFields::defaultTarget(false, true, 250), 60);
  // Run paces around 300 s/km: 6:30, 6:00, …; the second button.
  EXPECT_EQ(TLegFields::defaultTarget(true, false, 300), 360);
}
