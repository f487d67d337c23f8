#pragma once
// The pictures beside the laps grid, prepared from a copy of the training
// (so the ride's sensor thread is not held up): the chart, and the two zone
// pictures with their legends, sized for the grid's height.

#include "app/history/training_chart.h"

#include <QImage>
#include <QString>

#include <array>
#include <memory>

class TTraining;

struct TTrainingPicturesSize {
  int gridHeight = 400;
  int chartWidth = 600;        // the chart beside the zone pictures
  int chartWidthAlone = 900;   // the chart over the zone pictures' place too
  int compressedWidth = 0, compressedHeight = 0;  // the exercise image
  bool hideZones = false;
  double infoLabelWidth = 300, infoFontSize = 12;
  double legFontSize = 14, nextFontSize = 12;
};

struct TTrainingPictures {
  QImage chart;
  QImage bpmZones, wattZones;  // null when not drawn
  // The memory each picture is drawn in, kept for the next drawing: a
  // picture no larger (a window made smaller) is drawn into it again.
  std::shared_ptr<QImage> chartMemory, bpmMemory, wattMemory;
  int bpmTop = 0, wattTop = 0;  // the heart-rate picture at the grid's top, power at its bottom
  QString bpmInfo, wattInfo;
  // The display-option boxes 1 to 7 (power, balance, cadence, core, heart rate, climb, SmO²):
  // enabled exactly when the channel has values.
  std::array<bool, kChartChannelCount> available{};
};

class TTrainingCharts {
public:
  TTrainingCharts() = delete;

  // spare: pictures no longer shown, with their memory; a picture is drawn
  // into the memory of the last one when that is large enough and nobody
  // holds the last picture any more. A ride redraws its running training
  // every few seconds, and each re-layout at a new window size draws it
  // again: new buffers of megabytes each time would cost the main thread
  // the kernel's page faults for every one of them.
  static TTrainingPictures prepare(const TTraining& training, const TChartOptions& options,
                                   const TTrainingPicturesSize& size,
                                   TTrainingPictures spare = {});
  // The chart's place when there is nothing to show: a dark picture with
  // the hint how to open a training or a workout.
  static QImage emptyState(int width, int height);
};
