/*
 * Stands in for the screen service and the scaled window, keeping everything in public fields that
 * a test sets beforehand and reads afterwards.
 */
#pragma once
// Fakes of the window and its displays for the layout tests.

#include "app/layout/window_scale.h"

#include <vector>

struct TFakeDisplay {
  double ratio = 1;  // 0: unknown
  QRect area;
};

class TFakeScreens : public IScreenService {
public:
  std::vector<TFakeDisplay> displays{{1, QRect(0, 0, 1920, 1040)}};
  int count() const override { return static_cast<int>(displays.size()); }
  double devicePixelRatio(int display) const override {
    // An index out of range gives 0, the same answer as a display of unknown ratio.
    return display >= 0 && display < count() ? displays[display].ratio : 0;
  }
  bool availableGeometry(int display, QRect& area) const override {
    // On failure the caller's area stays untouched.
    if (display < 0 || display >= count()) return false;
    area = displays[display].area;
    return true;
  }
};

class TFakeWindow : public IScaleWindow {
public:
  QRect geometry{0, 0, 1500, 900};
  TWindowState state = TWindowState::normal;
  std::vector<TWindowState> stateChanges;
  QSize clientSize() const override { return geometry.size(); }
  QRect bounds() const override { return geometry; }
  TWindowState windowState() const override { return state; }
  void setWindowState(TWindowState value) override {
    state = value;
    // Records each call, even one repeating the current state; geometry does not follow the state.
    stateChanges.push_back(value);
  }
  void setBounds(const QRect& value) override { geometry = value; }
};
