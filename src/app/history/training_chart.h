#pragma once
// The picture of a training over time: one or more chart areas in which the
// recorded power (a run's pace), cadence, heart rate, pedal balance, core
// temperature with heat-strain index, muscle oxygen and climb are drawn as
// lines against the workout's target steps, pauses shaded, with value grid,
// axis labels and a minute axis. In the compressed ride view only the power
// line is drawn, and paused time takes no width. Drawn off-screen into an
// image from a copy of the training, so the ride's sensor thread is never
// held up by the drawing.

#include "app/history/history_look.h"

#include <QImage>
#include <QLineF>
#include <QtGlobal>

#include <array>
#include <vector>

class TTraining;

// In the order of the titles and labels.
enum class TChartChannel { power, climb, balance, cadence, core, smo2, heartRate };
constexpr int kChartChannelCount = 7;

struct TChartOptions {
  // The display-option boxes: channels the user wants (index by TChartChannel).
  std::array<bool, kChartChannelCount> ticked{true, true, true, true, true, true, true};
  bool allInOne = false;    // every channel in one area
  bool compressed = false;  // the compressed ride view: power only over the workout
  THistoryLook look;
  int xwidth = 1366;        // the window's logical width (label font sizes)
  bool lineImprovement = false;
  // Compressed view only: the workout's planned seconds and highest power.
  int exerciseDurationPlanned = 0;
  int compressedMaxWatt = 0;
};

// A channel's value axis: lowest value, highest value, step.
struct TChartAxis {
  int min = 0;
  int max = 0;
  int step = 1;
};

struct TChartArea {
  double top = 0;
  double height = 0;
  std::vector<TChartChannel> channels;
};

struct TMinuteTick {
  double x = 0;
  int minutes = 0;
  bool dashDotDot = false;  // the fifth tick
};

// Where one area's values lie: the time span, the value axes and the width.
struct TChartGeometry {
  double top = 0, height = 0;
  int width = 0;
  qint64 spanMs = 1;
  int intervals = 1;  // B + 1
  bool compressed = false;
  bool run = false;
  std::array<TChartAxis, kChartChannelCount> axes{};
  TChartAxis heatStrain{-10, 90, 10};
  bool hasHeatStrain = false;  // core with its heat-strain index
  double gapLimit() const { return width * 10000.0 / spanMs; }
  double xOf(qint64 ms) const { return double(ms) / spanMs * width; }
  double yOf(TChartChannel channel, double value) const;
};

class TTrainingChart {
public:
  TTrainingChart() = delete;

  // Channels with values in the training (only power in the compressed view).
  static std::array<bool, kChartChannelCount> available(const TTraining& training,
                                                        bool compressed);
  // The areas of an image height for the channels to draw, stacked 3 px apart.
  static std::vector<TChartArea> areas(const std::vector<TChartChannel>& channels, int height,
                                       bool allInOne);
  // The minute axis of a span over a width.
  static int tickInterval(double minutes);
  static std::vector<TMinuteTick> minuteTicks(qint64 spanMs, int width);
  // The balance axis centred on 100 (even pedals) for B + 1 intervals.
  static TChartAxis balanceAxis(int min, int max, int b);
  // The geometry of an area of the training's chart.
  static TChartGeometry geometry(const TTraining& training, const TChartArea& area, int width,
                                 const TChartOptions& options);
  // The segments of a channel's data line (heat-strain index: core's second line).
  static std::vector<QLineF> dataLine(const TTraining& training, TChartChannel channel,
                                      const TChartGeometry& geometry, bool heatStrain = false);
  // The shaded pause rectangles of an area.
  static std::vector<QRectF> pauses(const TTraining& training, const TChartGeometry& geometry);
  // Draws the training (a copy that nothing else changes) over the whole image.
  static void draw(QImage& image, const TTraining& training, const TChartOptions& options);
};
