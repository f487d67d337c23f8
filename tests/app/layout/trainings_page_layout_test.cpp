#include "app/layout/trainings_page_layout.h"

#include "log_capture.h"
#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

namespace {

struct TTrainingsRig {
  TGeometryStore store;
  float width = 1200;
  bool fullscreen = false;
  QString parent = "PLAYER";
  int moves = 0, chartFolds = 0, lapFolds = 0;
  TTrainingsPageLayout layout{store, ports()};

  TTrainingsRig() {
    store.setRect("pExercise", {40, 0, 1200, 250});
    store.setRect("pTrainingsInfo", {0, 0, 0, 120});
    store.setRect("sgTrainingLaps", {5, 0, 300, 400});
    store.setRect("iTrainingBPM", {0, 0, 300, 200});
    store.setRect("rTrainingWattBPMFold", {0, 0, 20, 200});
    store.setRect("rbTrainingRider1", {10, 33, 80, 24});
  }
  TTrainingsPageLayoutPorts ports() {
    TTrainingsPageLayoutPorts p;
    p.tabControlWidth = [this] { return width; };
    p.fullscreen = [this] { return fullscreen; };
    p.exerciseParent = [this] { return parent; };
    p.takeExercisePanel = [this] {
      ++moves;
      parent = "TRAININGS";
      store.setX("pExercise", 0);
    };
    p.foldWattBPM = [this] {
      ++chartFolds;
      store.setVisible("iTrainingBPM", false);
    };
    p.foldLaps = [this] {
      ++lapFolds;
      store.setVisible("sgTrainingLaps", false);
    };
    return p;
  }
};

TEST(TrainingsPageLayout, NarrowPageFoldsTheChartThenTheLaps) {
  struct TCase { float width; int chartFolds; int lapFolds; };
  for (const TCase c : {TCase{1200, 0, 0}, TCase{900, 1, 0}, TCase{700, 1, 1}}) {
    TTrainingsRig rig;
    rig.width = c.width;
    rig.layout.myResizeTrainings();
    EXPECT_EQ(rig.chartFolds, c.chartFolds) << c.width;
    EXPECT_EQ(rig.lapFolds, c.lapFolds) << c.width;
  }
}

TEST(TrainingsPageLayout, RidePanelMovesOnceAndNeverInFullScreen) {
  LogCapture log;
  TTrainingsRig rig;
  rig.layout.myResizeTrainings();
  rig.layout.myResizeTrainings();
  EXPECT_EQ(rig.moves, 1);
  EXPECT_FLOAT_EQ(rig.store.y("pTrainingsInfo"), 250);
  EXPECT_FLOAT_EQ(rig.store.y("pTrainingResults"), 250 + 120 + 3);
  EXPECT_EQ(log.messages().count("pExercise.parent=tiTrainings (0)"), 1);
  // The ride panel hidden: the header is out of place, the panel is taken again.
  rig.store.setVisible("pExercise", false);
  rig.layout.myResizeTrainings();
  EXPECT_EQ(rig.moves, 2);
  EXPECT_FLOAT_EQ(rig.store.y("pTrainingsInfo"), 0);

  TTrainingsRig full;
  full.fullscreen = true;
  full.layout.myResizeTrainings();
  EXPECT_EQ(full.moves, 0);
  EXPECT_FLOAT_EQ(full.store.x("pExercise"), 40);
  EXPECT_FLOAT_EQ(full.store.y("pTrainingsInfo"), 0);
}

TEST(TrainingsPageLayout, ChartAndFoldAtTheRightEdge) {
  TTrainingsRig rig;
  rig.layout.myResizeTrainings();
  EXPECT_FLOAT_EQ(rig.store.x("iTrainingBPM"), 1200 - 303);
  EXPECT_FLOAT_EQ(rig.store.x("iTrainingWatt"), 1200 - 303);
  EXPECT_FLOAT_EQ(rig.store.x("rTrainingWattBPMFold"), 1200 - 22);
  EXPECT_FLOAT_EQ(rig.store.x("iTraining"), 5 + 300 + 3);
  EXPECT_FLOAT_EQ(rig.store.y("cbTrainingsDisplayInfoY"), 33);
}

}  // namespace
