#pragma once
// The training page below the ride panel: the header panel, the result
// panels, the info lines, the chart and the zone pictures, and the
// automatic folding of the Watt/BPM chart and the laps when the page gets
// too narrow for them (and their unfolding once it is wide enough again).
// Works on the geometry store only; main thread.

#include <QString>

#include <functional>

class TGeometryStore;

struct TTrainingsPageLayoutPorts {
  std::function<float()> tabControlWidth;
  std::function<bool()> fullscreen;
  // Where the ride panel stands ("TRAININGS" while on this page).
  std::function<QString()> exerciseParent;
  // Moves the ride panel onto the training tab at (0, 0) and records it.
  std::function<void()> takeExercisePanel;
  std::function<void()> rearrangeTrainingsHeader;
  std::function<void()> rearrangeTrainingPanels;
  // The fold controls' clicks (not the rider's).
  std::function<void()> foldWattBPM;
  std::function<void()> foldLaps;
  // Shows again what the layout folded for room.
  std::function<void()> unfoldWattBPM;
  std::function<void()> unfoldLaps;
  // Counts every change of the two folds, the layout's own included: one
  // made by anyone else since the layout's last leaves the folds theirs.
  std::function<int()> foldChanges;
};

class TTrainingsPageLayout {
public:
  static constexpr float kMinFreeWidth = 500;

  TTrainingsPageLayout(TGeometryStore& store, TTrainingsPageLayoutPorts ports);
  void myResizeTrainings();

private:
  bool headerOutOfPlace() const;
  void autoFold(float T);

  TGeometryStore& store;
  TTrainingsPageLayoutPorts ports;
  // Folded by this layout for room (not by the rider or the page's view):
  // a page grown wide enough again shows them again.
  bool lapsFoldedForRoom = false;
  bool chartFoldedForRoom = false;
  int changesAfterOwnFolds = 0;
};
