#pragma once
// How far the ride has come, as the chart and the leg gauge show it: the
// position line, the done lines along the chart's bottom, the leg and
// workout times and the leg gauge. A clock step only moves stored lines and
// rewrites texts; the one allocation is a new done line at a (re)start.

#include "app/display/ride_state_port.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

enum class TLegLevel : int;

// A horizontal done line: x and width in chart pixels.
struct TDoneLine {
  double x = 0;
  double y = 0;
  double width = 1;
  static constexpr double kThickness = 3;
  static constexpr quint32 kColour = 0xFFF1923A;
};

// The done lines with the chart width they were placed at.
struct TLineList {
  std::vector<std::unique_ptr<TDoneLine>> lines;
  double curWidth = 0;
};

struct TProgressTexts {
  QString lGoneTimeLeg;
  QString lResTimeLeg;
  QString lLegInfo;
  QString lGoneTimeExercise;
  QString lResTimeExercise;
};

class TExerciseProgress {
public:
  static constexpr quint32 kLineColourLow = 0xFFFED702;   // XS to XL
  static constexpr quint32 kLineColourHigh = 0xFF8520D3;  // XXL, XXXL

  // displayExerciseProgress for a chart of that width. A planned duration of
  // 0 keeps the lines where they are.
  void displayExerciseProgress(const TRideProgress& ride, double chartWidth);
  // A new done line from the ride's done start (ride start, resume, new
  // sequence).
  void startDoneLine(const TRideProgress& ride, double chartWidth, double chartHeight);
  // The chart changed its size: the done lines keep their share of it.
  void rescaleDoneLines(double chartWidth, double chartHeight);
  // The stop empties the list.
  void clearDoneLines();
  // The position lines' colour for the current leg's level; true when it
  // changed.
  bool updateDurationLineColor(TLegLevel level);
  // positionGPXZoomRect: the zoom box's left edge (one fifth of the chart
  // wide) at the chart's middle while the line is in the first third. The
  // line's share counts: it is placed in the chart widget's pixels, the box
  // in the layout's units.
  double zoomBoxX(double chartX, double chartWidth) const;

  double durationLineX() const { return lineX; }
  quint32 curDurationLineColor() const { return lineColour; }
  int gauge() const { return gaugeValue; }
  const TProgressTexts& texts() const { return text; }
  const TLineList& doneLines() const { return doneLineList; }
  // The x of the position line for planned seconds gone, as createDurationLine
  // places it.
  static double lineXFor(double gonePlanned, double planned, double chartWidth);
  // "FTP-Test…" workouts keep the lap buttons off (the test's laps are fixed).
  static bool lapButtonsEnabled(const QString& workoutName);

  bool noTextForExerciseTimer = false;

private:
  double lineX = 0;
  double lineChartWidth = 0;  // the chart width lineX was placed on
  quint32 lineColour = kLineColourLow;
  int gaugeValue = 0;
  TProgressTexts text;
  TLineList doneLineList;
  TDoneLine* doneLine = nullptr;
};
