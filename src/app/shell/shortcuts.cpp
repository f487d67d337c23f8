/*
 * Turns released keys and wheel steps into calls on the ports, reading the state afresh at each
 * event and keeping none. FormKeyUp tries its cases in order, and the first that fits ends the
 * call with true; arrow and page keys the workout list does not take go on to riderKey. An empty
 * condition port reads as false, so its case is passed over.
 */
#include "app/shell/shortcuts.h"

#include <algorithm>
#include <utility>

namespace {

// The port's answer, or the fallback where the port is not there.
template <typename F, typename R, typename... A>
R answerOr(const F& f, R fallback, A&&... args) {
  return f ? R(f(std::forward<A>(args)...)) : fallback;
}

}  // namespace

bool TShortcuts::FormKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Escape && answerOr(p.inFullscreenMode, false)) {
    if (p.resetFullScreen) p.resetFullScreen();
    return true;
  }
  const bool tabs = answerOr(p.tabControlVisible, false);
  if (key == Qt::Key_P && answerOr(p.ctrlHeld, false) && tabs &&
      answerOr(p.activeTab, QString()) == "tiEditor") {
    const int row = answerOr(p.playListSelectedRow, -1);
    // Without an entry selected, Ctrl+P matches none of the cases below either and ends as not
    // handled.
    if (row > 0) {
      if (p.makePlayListPause) p.makePlayListPause(row);
      return true;
    }
  }
  // Masking drops flags such as the keypad's, while Ctrl+Shift+F still differs from Ctrl+F.
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  if (key == Qt::Key_F && held == Qt::ControlModifier && tabs &&
      answerOr(p.tabVisible, false, QString("tiPlayer"))) {
    if (p.toggleSecondScreen) p.toggleSecondScreen();
    return true;
  }
  const bool listKey = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                       key == Qt::Key_PageDown;
  if (!listKey) return false;
  // While the workout list shows, its keys move the list and never a power.
  if (answerOr(p.workoutsShown, false)) {
    if (p.moveWorkoutList) p.moveWorkoutList(key == Qt::Key_Up || key == Qt::Key_PageUp);
    return true;
  }
  return riderKey(key);
}

bool TShortcuts::riderKey(int key) {
  QString part;
  switch (key) {
    case Qt::Key_Up: part = "Up"; break;
    case Qt::Key_Down: part = "Down"; break;
    case Qt::Key_PageUp: part = "DoubleUp"; break;
    default: part = "DoubleDown"; break;
  }
  // With both riders' buttons usable the keyboard acts on rider 1.
  for (const QString& rider : {QString("1"), QString("2")}) {
    const TControlId image = "btRider" + rider + part;
    // An unusable image passes the key on to rider 2; with neither usable the key counts as not
    // handled.
    if (!answerOr(p.usable, false, image)) continue;
    if (p.press) p.press(image);
    return true;
  }
  return false;
}

void TShortcuts::FormMouseWheel(int delta) {
  if (!answerOr(p.playerShowsMedia, false)) return;
  const QString tab = answerOr(p.activeTab, QString());
  if (tab != "tiCompressedView" && tab != "tiTrainings" && tab != "tiPlayer") return;
  // One notch of 120 adds 12, so 95 would become 107 and is held at 100.
  if (p.setVolume) p.setVolume(std::clamp(answerOr(p.volume, 0) + delta / 10, 0, 100));
}
