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
  int moves = 0, chartFolds = 0, lapFolds = 0, chartUnfolds = 0, lapUnfolds = 0;
  int foldChanges = 0;  // every fold and unfold, the layout's and others'
  // A fold or an unfold that is not the layout's (the rider, a training view).
  void foldByOthers(const QString& name, bool folded) {
    store.setVisible(name, !folded);
    ++foldChanges;
  }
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
      ++foldChanges;
      store.setVisible("iTrainingBPM", false);
    };
    p.foldLaps = [this] {
      ++lapFolds;
      ++foldChanges;
      store.setVisible("sgTrainingLaps", false);
    };
    p.unfoldWattBPM = [this] {
      ++chartUnfolds;
      ++foldChanges;
      store.setVisible("iTrainingBPM", true);
    };
    p.unfoldLaps = [this] {
      ++lapUnfolds;
      ++foldChanges;
      store.setVisible("sgTrainingLaps", true);
    };
    p.foldChanges = [this] { return foldChanges; };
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

// Folded on a narrow page, the laps and then the chart come back as the
// window grows, each once the page keeps its 500 beside them; what the
// layout did not fold itself stays folded.
TEST(TrainingsPageLayout, WhatANarrowPageFoldedComesBackAsItGrows) {
  struct TStep { float width; bool laps; bool chart; };
  TTrainingsRig rig;
  for (const TStep step : {TStep{700, false, false}, TStep{750, false, false}, TStep{900, true, false},
                           TStep{1100, true, true}, TStep{1300, true, true}}) {
    rig.width = step.width;
    rig.layout.myResizeTrainings();
    EXPECT_EQ(rig.store.visible("sgTrainingLaps"), step.laps) << step.width;
    EXPECT_EQ(rig.store.visible("iTrainingBPM"), step.chart) << step.width;
  }
  EXPECT_EQ(rig.lapUnfolds, 1);
  EXPECT_EQ(rig.chartUnfolds, 1);
  // Narrow again and back: the same folds and unfolds once more.
  for (const float width : {700.0f, 1300.0f}) {
    rig.width = width;
    rig.layout.myResizeTrainings();
  }
  EXPECT_EQ(rig.lapFolds, 2);
  EXPECT_EQ(rig.lapUnfolds, 2);
  EXPECT_TRUE(rig.store.visible("sgTrainingLaps"));
  EXPECT_TRUE(rig.store.visible("iTrainingBPM"));

  // Folded by the rider (or the page's own view) on a wide page: a still
  // wider page leaves them folded.
  TTrainingsRig folded;
  folded.foldByOthers("sgTrainingLaps", true);
  folded.foldByOthers("iTrainingBPM", true);
  folded.width = 1600;
  folded.layout.myResizeTrainings();
  EXPECT_FALSE(folded.store.visible("sgTrainingLaps"));
  EXPECT_FALSE(folded.store.visible("iTrainingBPM"));
  EXPECT_EQ(folded.lapUnfolds + folded.chartUnfolds, 0);

  // Folded for room, then shown again by a training view and folded by a
  // ride's start before the next layout: a wider page leaves that fold.
  TTrainingsRig ride;
  ride.width = 700;
  ride.layout.myResizeTrainings();
  ride.foldByOthers("sgTrainingLaps", false);
  ride.foldByOthers("sgTrainingLaps", true);
  ride.width = 1300;
  ride.layout.myResizeTrainings();
  EXPECT_FALSE(ride.store.visible("sgTrainingLaps"));
  EXPECT_EQ(ride.lapUnfolds, 0);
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
