// The ride's progress on the chart and the unit texts: the position and done
// lines, the leg gauge, the line colour by leg level, the zoom box and the
// texts of distances, speeds and heights.

#include "app/display/exercise_progress.h"
#include "app/display/unit_texts.h"
#include "model/workout/leg.h"

#include <gtest/gtest.h>

#include <cmath>

// Feeds plain numbers to the text and progress classes and compares the results, with no window or
// chart widget. The progress cases fill a TRideProgress, pass it to displayExerciseProgress with
// the chart width in pixels, and read back the line position, gauge and done lines. A
// TExerciseProgress keeps its state between calls, so the order of steps inside a test matters.
// The unit texts and the lap button rule are static calls that depend only on their arguments.
TEST(UnitTexts, DistancesSpeedsAndHeightsMetricAndImperial) {
  struct TCase {
    double value;
    bool metric;
    QString distance;
  };
  // Metres stay whole below 3000 and are cut, not rounded, so 2999.9 gives 2.999 with the dot
  // grouping thousands. From 3000 on the text changes to kilometres with one decimal. NAN must
  // read as zero.
  const TCase distances[] = {{2999, true, "2.999 m"},   {2999.9, true, "2.999 m"},
                             {3000, true, "3.0 km"},    {12345, true, "12.3 km"},
                             {5000, false, "3.1 mi"},   {1949, false, "1.2 mi"},
                             {0, true, "0 m"},          {NAN, true, "0 m"}};
  for (const TCase& c : distances)
    EXPECT_EQ(TUnitTexts::getDistanceText(c.value, c.metric), c.distance) << c.value;
  EXPECT_EQ(TUnitTexts::getDistanceNumber(12345, true), "12.3");
  EXPECT_EQ(TUnitTexts::getSpeedText(32.2, false), "20.0");
  EXPECT_EQ(TUnitTexts::getSpeedText(32.24, true), "32.2");
  EXPECT_EQ(TUnitTexts::getAltitudeText(100, false), "328");
  EXPECT_EQ(TUnitTexts::getAltitudeText(1234.4, true), "1.234");
  // The height goes in as millimetres: 1805 becomes 180.5 cm, and 1778 / 25.4 becomes 70.0 inches.
  EXPECT_EQ(TUnitTexts::getBodyHeightText(1805, true), "180.5");
  EXPECT_EQ(TUnitTexts::getBodyHeightText(1778, false), "70.0");
}

namespace {

// Tests pass a width of 3600 for the 3600 planned seconds, so one pixel is one second and line
// positions read directly as ride time.
TRideProgress distanceLeg() {
  TRideProgress ride;
  ride.exerciseDurationPlanned = 3600;
  ride.exerciseDurationGonePlanned = 600;
  ride.exerciseDurationRest = 3000;
  ride.isTargetDistance = true;
  ride.legDistanceTarget = 5000;
  ride.legDistanceGone = 2000;
  ride.legDistanceRest = 3000;
  ride.legDurationRest = 300;
  return ride;
}

}  // namespace

TEST(ExerciseProgress, ADistanceLegMovesTheLineByItsRiddenShareOfTheLegTime) {
  TExerciseProgress progress;
  progress.displayExerciseProgress(distanceLeg(), 3600);
  // 2000 of 5000 m with 300 s left: 120 s further, 120 s less to go.
  EXPECT_DOUBLE_EQ(progress.durationLineX(), 720);
  // 3000 s rest less the 120 s share leaves 2880 s, which is 48:00.
  EXPECT_EQ(progress.texts().lResTimeExercise, "-48:00");
  EXPECT_EQ(progress.texts().lResTimeLeg, "3.000m");
  EXPECT_EQ(progress.gauge(), 40);
  // A distance target of 0 counts no share.
  TRideProgress zero = distanceLeg();
  // The division by the target must be skipped here, so the line falls back to the plain 600 s and
  // the gauge to 0.
  zero.legDistanceTarget = 0;
  progress.displayExerciseProgress(zero, 3600);
  EXPECT_DOUBLE_EQ(progress.durationLineX(), 600);
  EXPECT_EQ(progress.gauge(), 0);
}

TEST(ExerciseProgress, GaugeAndLinesKeepTheirStateWithoutPlannedDurations) {
  TExerciseProgress progress;
  TRideProgress ride;
  ride.exerciseDurationPlanned = 100;
  ride.exerciseDurationGonePlanned = 50;
  ride.legDuration = 60;
  ride.legDurationGone = 30;
  progress.displayExerciseProgress(ride, 400);
  EXPECT_DOUBLE_EQ(progress.durationLineX(), 200);
  EXPECT_EQ(progress.gauge(), 50);
  // With both durations at zero the two outputs differ: the gauge drops to 0, while the line stays
  // at its last valid position.
  ride.legDuration = 0;
  ride.exerciseDurationPlanned = 0;
  progress.displayExerciseProgress(ride, 400);
  EXPECT_EQ(progress.gauge(), 0);
  EXPECT_DOUBLE_EQ(progress.durationLineX(), 200);  // kept, not NaN
}

TEST(ExerciseProgress, DoneLinesGrowAndKeepTheirShareWhenTheChartWidens) {
  TExerciseProgress progress;
  TRideProgress ride;
  ride.exerciseDurationPlanned = 800;
  ride.exerciseDoneStart = 100;
  progress.startDoneLine(ride, 800, 200);
  ride.exerciseDurationGonePlanned = 300;
  progress.displayExerciseProgress(ride, 800);
  // This reference follows the live list, so the later checks see rescaled and added lines without
  // fetching it again.
  const auto& lines = progress.doneLines().lines;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0]->x, 100);
  EXPECT_DOUBLE_EQ(lines[0]->width, 200);
  EXPECT_DOUBLE_EQ(lines[0]->y, 197);
  // Going from 800 to 1200 pixels scales x and width by 1.5, so 100 to 300 becomes 150 to 450. The
  // line stays 3 pixels above the bottom edge.
  progress.rescaleDoneLines(1200, 300);
  EXPECT_DOUBLE_EQ(lines[0]->x, 150);
  EXPECT_DOUBLE_EQ(lines[0]->x + lines[0]->width, 450);
  EXPECT_DOUBLE_EQ(lines[0]->y, 297);
  EXPECT_DOUBLE_EQ(progress.doneLines().curWidth, 1200);
  // A resume starts a second line; the first stays where it ended.
  ride.exerciseDoneStart = 400;
  progress.startDoneLine(ride, 1200, 300);
  ride.exerciseDurationGonePlanned = 500;
  progress.displayExerciseProgress(ride, 1200);
  EXPECT_DOUBLE_EQ(lines[0]->width, 300);
  EXPECT_DOUBLE_EQ(lines[1]->x, 600);
  EXPECT_DOUBLE_EQ(lines[1]->width, 150);
  progress.clearDoneLines();
  EXPECT_TRUE(progress.doneLines().lines.empty());
  progress.displayExerciseProgress(ride, 1200);  // no line to grow
}

TEST(ExerciseProgress, LineColourFollowsTheLegLevelAndTheZoomBoxTheLine) {
  TExerciseProgress progress;
  // The result tells whether the colour changed, not whether the level did: XL already has the
  // starting colour, and XXXL shares that of XXL.
  EXPECT_FALSE(progress.updateDurationLineColor(TLegLevel::XL));
  EXPECT_EQ(progress.curDurationLineColor(), 0xFFFED702u);
  EXPECT_TRUE(progress.updateDurationLineColor(TLegLevel::XXL));
  EXPECT_EQ(progress.curDurationLineColor(), 0xFF8520D3u);
  EXPECT_FALSE(progress.updateDurationLineColor(TLegLevel::XXXL));
  EXPECT_TRUE(progress.updateDurationLineColor(TLegLevel::XS));

  TRideProgress ride;
  ride.exerciseDurationPlanned = 100;
  ride.exerciseDurationGonePlanned = 30;
  progress.displayExerciseProgress(ride, 1000);
  // At 300 of 1000 the box sits in the right half, 500 + 50; at 400 it moves to the left margin of
  // 50.
  EXPECT_DOUBLE_EQ(progress.zoomBoxX(50, 1000), 550);
  ride.exerciseDurationGonePlanned = 40;
  progress.displayExerciseProgress(ride, 1000);
  EXPECT_DOUBLE_EQ(progress.zoomBoxX(50, 1000), 50);
  // At zoom 150 the chart widget is 1500 pixels for 1000 units: a quarter
  // ridden is still the first third.
  ride.exerciseDurationGonePlanned = 25;
  // The line lands at 375, which is past a third of 1000 but not of 1500, so the share must be
  // taken from the chart's own width.
  progress.displayExerciseProgress(ride, 1500);
  EXPECT_DOUBLE_EQ(progress.zoomBoxX(50, 1000), 550);
}

TEST(ExerciseProgress, OnlyFtpTestsKeepTheLapButtonsOff) {
  EXPECT_FALSE(TExerciseProgress::lapButtonsEnabled("FTP-Test 20"));
  // The name has to begin with the test's label; containing it further on does not switch the
  // buttons off.
  EXPECT_TRUE(TExerciseProgress::lapButtonsEnabled("My FTP-Test"));
  EXPECT_TRUE(TExerciseProgress::lapButtonsEnabled("Intervals"));
}
