/*
 * Keeps no counter of its own: the store's visibility flags are the only state, so what the next
 * call takes away follows from what is visible at that moment. In full screen a call either hides
 * one group or, with none left, shows the parts again, and then commits the store once. Outside
 * full screen the call goes to the hide button's port and the store is left alone.
 */
#include "app/display/exercise_display_check.h"

#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

namespace {

// A part of the screen: its controls and the one whose visibility tells
// whether the part still shows.
struct TPart {
  QStringList names;
  // Has to be one of names: a control outside them would stay visible after the hiding, and every
  // call would pick the same part again.
  QString test;
};

}  // namespace

const QStringList& TExerciseDisplayCheck::rideButtons() {
  static const QStringList names = {
      "btRider1Up", "btRider1DoubleUp", "btRider1Down", "btRider1DoubleDown", "btRider2Up",
      "btRider2DoubleUp", "btRider2Down", "btRider2DoubleDown", "btBackward", "btForward",
      "btStepBackward", "btStepForward", "btPlay", "btPause", "btStop"};
  return names;
}

const QStringList& TExerciseDisplayCheck::valueLabels() {
  static const QStringList names = [] {
    QStringList list;
    for (const QString rider : {"1", "2"}) {
      const QString r = "lRider" + rider;
      list << r + "Name";
      for (const char* kind : {"Type", "Value"})
        for (int i = 1; i <= 4; ++i) list << r + kind + QString::number(i);
      // Lap labels are listed for values 1, 2 and 4 only, so lRider1Value3Lap is not in the list.
      list << r + "Value1Lap" << r + "Value2Lap" << r + "Value4Lap" << r + "Info1";
    }
    list << "lGoneTimeLeg" << "lResTimeLeg" << "lNextInfo" << "lNextLegInfo" << "lNextLegType"
         << "lNextTimeLeg" << "lNextTimeType" << "lNextWattLeg" << "lNextWattType" << "lLegInfo"
         << "lTimeLeg" << "lWattLeg" << "lGoneTimeExercise" << "lResTimeExercise";
    return list;
  }();
  return names;
}

QStringList TExerciseDisplayCheck::overlayLines() const {
  return ports.videoOverlayLines ? ports.videoOverlayLines() : QStringList();
}

void TExerciseDisplayCheck::setVisible(const QStringList& names, bool visible) {
  for (const QString& name : names) store.setVisible(name, visible);
}

bool TExerciseDisplayCheck::hideNextGroup() {
  const std::vector<TPart> parts = {{rideButtons(), "btBackward"},
                                    {valueLabels(), "lGoneTimeExercise"},
                                    {{"rExercise"}, "rExercise"},
                                    {{"rRider1"}, "rRider1"},
                                    {{"rRider2"}, "rRider2"},
                                    {{"rProgress"}, "rProgress"},
                                    {{"rGPXZoom"}, "rGPXZoom"},
                                    {{"pExercise"}, "pExercise"},
                                    {{"pMenu"}, "pMenu"}};
  // The order of the table is the order of disappearing, one part per call: the chart goes before
  // its panel.
  for (const TPart& part : parts) {
    if (!store.visible(part.test)) continue;
    if (part.test == "pExercise") mlog::info("Hide pExercise");
    setVisible(part.names, false);
    return true;
  }
  // Kept out of the table because the list may be empty, and front() needs a first line. An empty
  // list counts as hidden, which lets showAll run.
  const QStringList lines = overlayLines();
  if (lines.isEmpty() || !store.visible(lines.front())) return false;
  setVisible(lines, false);
  return true;
}

// The value labels and rider 2's panel are not part of it.
void TExerciseDisplayCheck::showAll() {
  setVisible({"pMenu", "pExercise"}, true);
  mlog::info("Show pExercise");
  setVisible({"rExercise", "pRider1FTP", "pRider1In", "pRider2FTP", "pRider2In", "pOut"}, true);
  const bool rings = !(ports.routeSequence && ports.routeSequence());
  setVisible({"pRider1Out", "pRider2Out"}, rings);
  setVisible({"rRider1", "rProgress", "rGPXZoom"}, true);
  setVisible(rideButtons(), true);
  setVisible(overlayLines(), true);
}

void TExerciseDisplayCheck::checkExerciseDisplay() {
  if (!ports.fullScreen || !ports.fullScreen()) {
    if (ports.btHideExerciseClick) ports.btHideExerciseClick();
    return;
  }
  // Hiding the last group still returns true, so the parts come back one call later.
  if (!hideNextGroup()) showAll();
  if (ports.commit) ports.commit();
}
