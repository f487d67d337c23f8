/*
 * Turns the ride's position into what the chart shows: time texts, the x of the position line, the
 * gauge's percentage and the lines for the parts already ridden. startDoneLine opens a line at the
 * ride's done start, each progress step with a planned duration sets its width through doneLine,
 * and the next start leaves it in the list as it is. Places and widths belong to the chart width
 * they were worked out for, so a resize has to go through rescaleDoneLines.
 */
#include "app/display/exercise_progress.h"

#include "foundation/string_utils.h"
#include "model/workout/leg.h"

#include <cmath>

namespace {

QString duration(double seconds) { return TStringUtils::getDurationStr(seconds, true, false, false); }
QString countDown(double seconds) {
  return TStringUtils::getDurationStrNeg(seconds, true, false, false);
}

// The part of a distance leg's planned time that the ridden metres stand for.
double distanceShare(const TRideProgress& ride) {
  // A time leg adds nothing. With 300 of 1000 ridden and a legDurationRest of 200 s, the share is
  // 60 s.
  if (!ride.isTargetDistance || ride.legDistanceTarget <= 0) return 0;
  return ride.legDistanceGone / ride.legDistanceTarget * ride.legDurationRest;
}

}  // namespace

double TExerciseProgress::lineXFor(double gonePlanned, double planned, double chartWidth) {
  return planned > 0 ? chartWidth * gonePlanned / planned : 0;
}

void TExerciseProgress::displayExerciseProgress(const TRideProgress& ride, double chartWidth) {
  const double G = ride.exerciseDurationGonePlanned;
  const double P = ride.exerciseDurationPlanned;
  const double s = distanceShare(ride);
  text.lGoneTimeLeg = duration(ride.legDurationGone - ride.diffLegGone);
  text.lResTimeLeg = ride.isTargetDistance ? TStringUtils::getDistanceStr(ride.legDistanceRest, {})
                                           : countDown(ride.legDurationRest);
  if (!noTextForExerciseTimer) {
    text.lGoneTimeExercise = duration(ride.exerciseDurationGoneReal);
    text.lResTimeExercise = countDown(ride.exerciseDurationRest - s);
  }
  if (P > 0) {
    // With G 540, s 60, P 1200 and a width of 800 the line stands at 400. A done start of 300
    // gives a done line from 200 with width 200, ending at the position line.
    lineX = chartWidth * (G + s) / P;
    lineChartWidth = chartWidth;
    if (doneLine) doneLine->width = chartWidth * (G + s - ride.exerciseDoneStart) / P;
  }
  if (ride.isTargetDistance && ride.legDistanceTarget > 0)
    gaugeValue = static_cast<int>(ride.legDistanceGone * 100 / ride.legDistanceTarget);
  else if (ride.legDuration > 0)
    gaugeValue = static_cast<int>(ride.legDurationGone * 100 / ride.legDuration);
  else
    gaugeValue = 0;
}

void TExerciseProgress::startDoneLine(const TRideProgress& ride, double chartWidth,
                                      double chartHeight) {
  auto line = std::make_unique<TDoneLine>();
  line->x = lineXFor(ride.exerciseDoneStart, ride.exerciseDurationPlanned, chartWidth);
  line->y = chartHeight - TDoneLine::kThickness;
  doneLine = line.get();
  doneLineList.lines.push_back(std::move(line));
  doneLineList.curWidth = chartWidth;
}

void TExerciseProgress::rescaleDoneLines(double chartWidth, double chartHeight) {
  // Lines placed on a chart of no width have no share to keep.
  if (doneLineList.curWidth <= 0) {
    doneLineList.curWidth = chartWidth;
    return;
  }
  const double f = chartWidth / doneLineList.curWidth;
  for (auto& line : doneLineList.lines) {
    line->y = chartHeight - TDoneLine::kThickness;
    line->x *= f;
    line->width *= f;
  }
  doneLineList.curWidth = chartWidth;
}

void TExerciseProgress::clearDoneLines() {
  // Points to a line the list owns, so it is reset with the list; progress steps then widen
  // nothing until the next startDoneLine.
  doneLine = nullptr;
  doneLineList.lines.clear();
}

bool TExerciseProgress::updateDurationLineColor(TLegLevel level) {
  const quint32 colour = level >= TLegLevel::XXL ? kLineColourHigh : kLineColourLow;
  if (colour == lineColour) return false;
  lineColour = colour;
  return true;
}

double TExerciseProgress::zoomBoxX(double chartX, double chartWidth) const {
  // lineX belongs to the width of the last progress step and is compared with that one, even if
  // the chart was resized since. On a width of 900, a line at 299 sends the box to the chart's
  // middle, one at 300 to its left edge.
  const double placedOn = lineChartWidth > 0 ? lineChartWidth : chartWidth;
  return lineX < placedOn / 3 ? chartX + chartWidth / 2 : chartX;
}

bool TExerciseProgress::lapButtonsEnabled(const QString& workoutName) {
  return !workoutName.startsWith("FTP-Test");
}
