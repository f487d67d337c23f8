/*
 * Lays the training page out from top to bottom in the geometry store: the header under the ride
 * panel or at the top, then the results, then the info lines, with the charts held at the right
 * edge. Later positions are computed from those just written, so the steps cannot be swapped
 * freely. autoFold comes last and uses the same width to fold or unfold the chart and laps through
 * the ports, remembering between calls which folds were its own.
 */
#include "app/layout/trainings_page_layout.h"

#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

namespace {

const QString kTrainingsHeader = QStringLiteral("pTrainingsInfo");
const QString kTrainingsExercise = QStringLiteral("pExercise");
const QString kTrainingsResults = QStringLiteral("pTrainingResults");
const QString kTrainingsLaps = QStringLiteral("sgTrainingLaps");
const QString kTrainingsChart = QStringLiteral("iTrainingBPM");

float trainingsBottom(const TGeometryStore& s, const QString& name) {
  return s.y(name) + s.height(name);
}

}  // namespace

TTrainingsPageLayout::TTrainingsPageLayout(TGeometryStore& store, TTrainingsPageLayoutPorts ports)
    : store(store), ports(std::move(ports)) {}

// The exact float comparison works because the header's position is written from this same sum.
// With the panel at 0 and 120 high, 120 is in place.
bool TTrainingsPageLayout::headerOutOfPlace() const {
  const float y = store.y(kTrainingsHeader);
  return store.visible(kTrainingsExercise) ? y != trainingsBottom(store, kTrainingsExercise)
                                           : y != 0;
}

void TTrainingsPageLayout::myResizeTrainings() {
  TGeometryStore& s = store;
  const bool full = ports.fullscreen && ports.fullscreen();
  const bool here = ports.exerciseParent && ports.exerciseParent() == "TRAININGS";
  if (!full && (!here || headerOutOfPlace())) {
    if (ports.takeExercisePanel) ports.takeExercisePanel();
    // The port may leave the panel where it stands (the window's own band).
    if (ports.exerciseParent && ports.exerciseParent() == "TRAININGS")
      mlog::info("pExercise.parent=tiTrainings (" + QString::number(double(s.x(kTrainingsExercise))) +
                 ")");
    // Computed after the port has run, since taking the panel can move it.
    s.setY(kTrainingsHeader,
           s.visible(kTrainingsExercise) ? trainingsBottom(s, kTrainingsExercise) : 0);
  } else {
    // In full screen the panel is not fetched, so the header goes below it only if it already
    // stands on this page.
    s.setY(kTrainingsHeader, here && s.visible(kTrainingsExercise)
                                 ? trainingsBottom(s, kTrainingsExercise)
                                 : 0);
  }
  const float T = ports.tabControlWidth ? ports.tabControlWidth() : 0;
  s.setWidth(kTrainingsHeader, T);
  if (s.visible(kTrainingsHeader)) {
    if (ports.rearrangeTrainingsHeader) ports.rearrangeTrainingsHeader();
    s.setY("cbTrainingsDisplayInfoY", s.y("rbTrainingRider1"));
    // Read after the header's rearrangement, which may change its height. A hidden header leaves
    // no gap: the results take its place.
    s.setY(kTrainingsResults, trainingsBottom(s, kTrainingsHeader) + 3);
    s.setY(kTrainingsLaps, 0);
  } else {
    s.setY(kTrainingsResults, s.y(kTrainingsHeader));
  }
  s.setWidth("lTrainingsDeviceInfo", T - s.x("lTrainingsDeviceInfo") - 5);
  s.setWidth("lTrainingsDateInfo", T - s.x("lTrainingsDateInfo") - 10);
  // Has to run before the results' bottom edge is read for the info lines.
  if (ports.rearrangeTrainingPanels) ports.rearrangeTrainingPanels();
  s.setY("lTrainingsBPMInfo", trainingsBottom(s, kTrainingsResults) + 3);
  s.setWidth("lTrainingsBPMInfo", T - 2 * s.x("lTrainingsBPMInfo"));
  s.setY("lTrainingsWattInfo", s.y("lTrainingsBPMInfo") + 20);
  s.setWidth("lTrainingsWattInfo", s.width("lTrainingsBPMInfo"));
  s.setX("iTraining", s.visible(kTrainingsLaps)
                          ? s.x(kTrainingsLaps) + s.width(kTrainingsLaps) + 3
                          : s.x(kTrainingsLaps));
  s.setWidth(kTrainingsChart, 300);
  // 300 wide plus a gap of 3: with T at 800 the chart runs from 497 to 797.
  s.setX(kTrainingsChart, T - 303);
  s.setWidth("iTrainingWatt", s.width(kTrainingsChart));
  s.setX("iTrainingWatt", s.x(kTrainingsChart));
  s.setX("rTrainingWattBPMFold", T - s.width("rTrainingWattBPMFold") - 2);
  autoFold(T);
}

// With laps 200 and chart 300 wide, T = 900 leaves 400 free: folding the chart gives 700 and the
// laps stay. T = 600 leaves 100, then 400, so the laps fold too. Growing to 700 brings back the
// laps, and 1000 the chart.
void TTrainingsPageLayout::autoFold(float T) {
  const TGeometryStore& s = store;
  const auto changes = [this] { return ports.foldChanges ? ports.foldChanges() : 0; };
  // Changed or shown again by someone else since (the rider, a training
  // view, a ride's start), the folds are no longer this layout's to undo.
  if (changes() != changesAfterOwnFolds) lapsFoldedForRoom = chartFoldedForRoom = false;
  // A part that is visible again has nothing left to undo.
  if (s.visible(kTrainingsLaps)) lapsFoldedForRoom = false;
  if (s.visible(kTrainingsChart)) chartFoldedForRoom = false;
  const auto shown = [&s](const QString& name) { return s.visible(name) ? s.width(name) : 0.0f; };
  float free = T - shown(kTrainingsLaps) - shown(kTrainingsChart);
  if (free >= kMinFreeWidth) {
    // Wide enough again: the laps come back first (they were folded last),
    // each only while the free width keeps the 500 the page needs.
    if (lapsFoldedForRoom && free - s.width(kTrainingsLaps) >= kMinFreeWidth && ports.unfoldLaps) {
      ports.unfoldLaps();
      lapsFoldedForRoom = false;
      free -= s.width(kTrainingsLaps);
    }
    // The chart waits until the laps are back, even if it would fit alone.
    if (chartFoldedForRoom && !lapsFoldedForRoom && free - s.width(kTrainingsChart) >= kMinFreeWidth &&
        ports.unfoldWattBPM) {
      ports.unfoldWattBPM();
      chartFoldedForRoom = false;
    }
    changesAfterOwnFolds = changes();
    return;
  }
  if (s.visible(kTrainingsChart)) {
    const float chart = s.width(kTrainingsChart);
    if (ports.foldWattBPM) {
      ports.foldWattBPM();
      chartFoldedForRoom = true;
    }
    free += chart;
  }
  if (free < kMinFreeWidth && s.visible(kTrainingsLaps) && ports.foldLaps) {
    ports.foldLaps();
    lapsFoldedForRoom = true;
  }
  // Taken after the layout's own folds, so the next call does not mistake them for someone else's.
  changesAfterOwnFolds = changes();
}
