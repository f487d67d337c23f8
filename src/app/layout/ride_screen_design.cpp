// The ride screen's design: where each control lies in the form before any
// rule moves it, and the sizes the rules read but never set. The window's
// controls and the tests' fixtures both start from it.
#include "app/layout/ride_screen.h"

#include "ui/logical_geometry.h"

namespace {

struct TDesign {
  const char* name;
  const char* parent;
  TLogicalRect rect;
  bool visible;
};

// Logical pixels in the parent's coordinates.
constexpr TDesign kDesign[] = {
    {"rExercise", "pExercise", {0, 2, 800, 143}, true},
    {"iExercise", "pExercise", {0, 2, 800, 143}, false},
    // The description badge is a picture button on the strip's top-left
    // corner, as large as the slope profile's button beside it: left of the
    // chart's middle, where the profile stands before the ride, on the
    // narrowest charts too.
    {"rExerciseDescription", "pExercise", {0, 2, 30, 30}, false},
    {"rGPXZoom", "pExercise", {0, 2, 160, 70}, false},
    {"rGPXZoomBT", "pExercise", {0, 2, 30, 30}, false},
    {"rCountdown", "pExercise", {0, 0, 300, 100}, false},
    {"lRider2Diff", "pExercise", {0, 1, 2, 182}, false},
    {"lGoneTimeExercise", "pExercise", {0, 2, 90, 24}, true},
    {"lResTimeExercise", "pExercise", {0, 2, 90, 24}, true},
    {"mNextInfoT", "mNextInfo", {6, 6, 200, 80}, true},
    {"pReconnectSome", "pExercise", {0, 0, 800, 34}, false},
    {"btReconnectSome", "pExercise", {0, 0, 160, 30}, false},
    {"pQuick", "pExercise", {2, 148, 800, 60}, false},
    {"rbQuick1", "pQuick", {20, 20, 20, 20}, false},
    {"rbQuick2", "pQuick", {0, 20, 20, 20}, false},
    // The rider panels: the grid panel with its button row, the gauge panel
    // with its rings, value labels and watt-button row.
    {"pRider1", "pExercise", {0, 2, 270, 180}, false},
    {"pRider2", "pExercise", {0, 2, 270, 180}, false},
    {"rRider1", "pExercise", {0, 2, 270, 180}, true},
    {"rRider2", "pExercise", {0, 2, 270, 180}, false},
    {"sgRider1", "pRider1", {0, 62, 270, 117}, true},
    {"sgRider2", "pRider2", {0, 62, 270, 117}, true},
    {"btWattMinus1", "pRider1", {0, 0, 64, 61}, true},
    {"btLap1", "pRider1", {66, 0, 60, 61}, true},
    {"btRider1Play", "pRider1", {128, 0, 40, 61}, false},
    {"btWattPlus1", "pRider1", {206, 0, 64, 61}, true},
    {"btWattMinus2", "pRider2", {0, 0, 64, 61}, true},
    {"btLap2", "pRider2", {66, 0, 60, 61}, true},
    {"btRider2Play", "pRider2", {128, 0, 40, 61}, false},
    {"btWattPlus2", "pRider2", {206, 0, 64, 61}, true},
    // The rings' top is the gauge panel's, so the leg circle that takes it
    // lies on the progress area's top as well.
    {"pRider1Out", "rRider1", {144, 0, 126, 126}, true},
    {"pRider1In", "rRider1", {144, 0, 126, 126}, true},
    {"pRider1Balance", "rRider1", {144, 0, 126, 126}, false},
    {"pRider1FTP", "rRider1", {144, 0, 126, 126}, false},
    {"pRider2Out", "rRider2", {144, 0, 126, 126}, true},
    {"pRider2In", "rRider2", {144, 0, 126, 126}, true},
    {"pRider2Balance", "rRider2", {144, 0, 126, 126}, false},
    {"pRider2FTP", "rRider2", {144, 0, 126, 126}, false},
    {"btRider1Pause", "rRider1", {10, 100, 30, 30}, false},
    {"btRider2Pause", "rRider2", {10, 100, 30, 30}, false},
    {"rRider1Watt", "rRider1", {0, 119, 270, 61}, true},
    {"rRider2Watt", "rRider2", {0, 119, 270, 61}, true},
    // The progress area with the leg circle, the next leg's column and the
    // play bar.
    {"rProgress", "pExercise", {800, 2, 334, 180}, true},
    {"pOut", "rProgress", {0, 0, 126, 126}, true},
    {"lLegInfo", "pOut", {0, 30, 126, 20}, true},
    {"lWattLeg", "pOut", {0, 52, 126, 24}, true},
    {"lTimeLeg", "pOut", {0, 80, 126, 20}, true},
    {"lNextInfo", "rProgress", {167, 3, 167, 20}, true},
    {"lNextLegType", "rProgress", {167, 30, 40, 20}, true},
    {"lNextWattType", "rProgress", {167, 52, 40, 20}, true},
    {"lNextTimeType", "rProgress", {167, 80, 40, 20}, true},
    {"lNextLegInfo", "rProgress", {212, 30, 120, 20}, true},
    {"lNextWattLeg", "rProgress", {212, 52, 120, 20}, true},
    {"lNextTimeLeg", "rProgress", {212, 80, 120, 20}, true},
    {"lGoneTimeLeg", "rProgress", {2, 100, 100, 20}, true},
    {"lResTimeLeg", "rProgress", {100, 100, 100, 20}, true},
    {"pPlay", "rProgress", {0, 119, 334, 61}, true},
};

// Each rider's watt-button row: five rectangles, each with its image.
constexpr const char* kDesignWattParts[] = {"DoubleUp", "Up", "Down", "DoubleDown", "SetupBt"};
// The play bar's rectangles with their images (the pause image lies on
// the play rectangle: pause and play take turns in one place).
constexpr const char* kRideButtons[] = {"StepBackward", "Backward", "Play", "Stop", "Forward",
                                        "StepForward"};
// The riders' value labels.
constexpr const char* kValueLabels[] = {"Name",   "Type1",     "Value1",    "Value1Lap", "Info1",
                                        "Type2",  "Type3",     "Type4",     "Value2",    "Value3",
                                        "Value4", "Value2Lap", "Value3Lap", "Value4Lap"};

void set(TGeometryStore& store, const QString& name, const QString& parent,
         const TLogicalRect& rect, bool visible) {
  store.setParent(name, parent);
  store.setRect(name, rect);
  store.setVisible(name, visible);
}

}  // namespace

void TRideScreen::loadDesignParents(TGeometryStore& store) {
  for (const TDesign& d : kDesign) store.setParent(d.name, d.parent);
  for (const char* part : kRideButtons)
    store.setParent(QString("bt") + part, QString("r") + part);
  store.setParent("btPause", "rPlay");
}

void TRideScreen::loadDesign(TGeometryStore& store) {
  for (const TDesign& d : kDesign) set(store, d.name, d.parent, d.rect, d.visible);
  for (const QString& r : {QStringLiteral("1"), QStringLiteral("2")}) {
    for (const char* part : kDesignWattParts) {
      set(store, "rRider" + r + part, "rRider" + r + "Watt", {0, 0, 54, 61}, true);
      set(store, "btRider" + r + part, "rRider" + r + part, {7, 15, 41, 41}, true);
    }
    set(store, "lRider" + r + "Gear", "rRider" + r + "Watt", {0, 15, 40, 41}, false);
    for (const char* label : kValueLabels)
      set(store, "lRider" + r + label, "rRider" + r, {0, 0, 80, 20}, true);
  }
  for (const char* part : kRideButtons) {
    set(store, QString("r") + part, "pPlay", {0, 0, 50, 61}, true);
    set(store, QString("bt") + part, QString("r") + part, {5, 10, 40, 40}, true);
  }
  set(store, "rPause", "pPlay", {0, 0, 50, 61}, true);
  set(store, "btPause", "rPlay", {5, 10, 40, 40}, true);
}
