#include "app/display/ride_panel_positions.h"

#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

#include <cmath>

namespace {

// A new chart width closer than this to the one kept through the switch to
// full screen keeps the chart and its zoom box as they are (redrawing the
// route profile is costly).
constexpr float kChartWidthStep = 50;

}  // namespace

bool TRidePanelPositions::riderOneShown() const {
  return store.visible("pRider1") || store.visible("rRider1");
}

void TRidePanelPositions::positionExerciseChart(int riders, float xwidth, float foldWidth,
                                                bool compressedView, bool raceScene) {
  if (!compressedView) {
    const float riderWidth = store.width("pRider1");
    const float riderRight = store.x("pRider1") + riderWidth;
    float start = store.x("pRider1") + 1;
    float reserved = 0;
    if (riders >= 2) {
      start = riderRight + 3;
      reserved = 2 * float(TIntegerUtils::roundEven(riderWidth)) + 2;
    } else if (riders == 1) {
      start = riderRight + 3;
      reserved = float(TIntegerUtils::roundEven(riderWidth)) + 1;
    }
    const float width =
        xwidth - foldWidth - reserved - store.width("rProgress") - store.x("pRider1") - 16;
    // The old width is the full-screen switch's to keep (0 otherwise): a
    // chart that kept its own last width would run up to 49 pixels into
    // the progress area after a small resize.
    // Without a kept width (0), every width is taken: one under the step
    // would otherwise leave the chart at its old width, over the riders
    // and the progress area.
    if (rExerciseWidthOld <= 0 || std::fabs(width - rExerciseWidthOld) >= kChartWidthStep) {
      store.setWidth("rExercise", width);
      store.setWidth("rGPXZoom", width / 5);
      mlog::info("RecreateRGPXZoom² " + QString::number(width / 5) + " 0");
    }
    store.setX("rExercise", start);
  }
  store.setX("rExerciseDescription", store.x("rExercise"));
  if (raceScene) {
    const float gridRight = store.x("sgGroupSession") + store.width("sgGroupSession");
    store.setX("pReconnectSome", gridRight);
    store.setWidth("pReconnectSome", store.width("rExercise") - store.width("sgGroupSession"));
  } else {
    store.setX("pReconnectSome", store.x("rExercise"));
    store.setWidth("pReconnectSome", store.width("rExercise"));
  }
}

void TRidePanelPositions::positionRider2Panel(bool compressedView) {
  float x = store.x("pRider1");
  if (compressedView) {
    if (riderOneShown()) x = store.width("pExercise") - store.width("pRider1");
  } else if (riderOneShown()) {
    x = store.x("rExercise") + store.width("rExercise") + 2;
  }
  store.setX("pRider2", x);
  store.setX("rRider2", x);
  if (!compressedView) store.setX("lRider2Diff", x + store.width("rRider2") + 2);
}

void TRidePanelPositions::rearrangeNextLegLabels(bool routeMode, bool runDisplay) {
  const float divisor = routeMode ? 6 : 4;
  const float factor = !routeMode && runDisplay ? 1.2f : 1;
  const float typeWidth = (store.width("lNextInfo") - 5) / divisor * factor;
  for (const char* type : {"lNextTimeType", "lNextWattType", "lNextLegType"})
    store.setWidth(type, typeWidth);
  const float valueX = store.x("lNextLegType") + typeWidth + 5;
  for (const char* value : {"lNextLegInfo", "lNextWattLeg", "lNextTimeLeg"})
    store.setX(value, valueX);
}

int TRidePanelPositions::getVisibleRiderCount() const {
  int count = riderOneShown() ? 1 : 0;
  if (store.visible("pRider2") || store.visible("rRider2")) ++count;
  return count;
}
