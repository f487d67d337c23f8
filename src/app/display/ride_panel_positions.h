#pragma once
// The ride display's own placing steps inside the ride panel, which the
// form layout's re-layout calls in its fixed order: the chart between the
// rider panels and the progress area (positionExerciseChart), rider 2's
// panels beside rider 1's or beside the chart (positionRider2Panel), the
// next leg's columns (rearrangeNextLegLabels) and the count of visible
// riders. They work on the logical geometry store only.
//
// Main thread only.

#include <QString>

class TGeometryStore;

class TRidePanelPositions {
public:
  explicit TRidePanelPositions(TGeometryStore& store) : store(store) {}

  // riders: the riders that count for the chart (active with a device, or
  // the race scene); xwidth and foldWidth: the window's logical width and
  // the folded side menu's width.
  void positionExerciseChart(int riders, float xwidth, float foldWidth, bool compressedView,
                             bool raceScene);
  void positionRider2Panel(bool compressedView);
  // routeMode: the route's header (arrows) instead of the leg's captions.
  void rearrangeNextLegLabels(bool routeMode, bool runDisplay);
  int getVisibleRiderCount() const;

  // The chart's width kept while the window switches to full screen; 0
  // otherwise, so every other placing gives the chart its new width.
  float rExerciseWidthOld = 0;

private:
  bool riderOneShown() const;

  TGeometryStore& store;
};
