#pragma once
// The logical size of the main window (xwidth, xheight), the display scale
// and the zoom. Every layout reads xwidth and xheight, never the client
// size: the client size divided by the zoom, the width optionally narrowed
// by the width fix. Main thread only.

#include "app/layout/screen_service.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class TConfigList;

// Who asked for a zoom change: the track bar itself, a zoom button (or the
// side menu's zoom item standing for it), or nobody (code).
enum class TZoomSender { none, trackBar, minus, plus };

// Window states as the log numbers them.
enum class TWindowState { normal = 0, minimised = 1, maximised = 2 };

// The window as the scale sizes it.
class IScaleWindow {
public:
  virtual ~IScaleWindow() = default;
  virtual QSize clientSize() const = 0;
  virtual QRect bounds() const = 0;
  virtual TWindowState windowState() const = 0;
  virtual void setWindowState(TWindowState state) = 0;
  virtual void setBounds(const QRect& bounds) = 0;
};

// What the scale starts elsewhere; each empty hook is skipped.
struct TWindowScaleHooks {
  std::function<void()> setTabControlHeight;  // the tab frame, with its Y
  std::function<void(TZoomSender sender)> myResize;  // the general re-layout
  std::function<void(bool force)> checkFormResize;
  std::function<void()> markConfigChanged;  // main configuration file
  // The zoom reached the layout: widgets, fonts, the label and the side
  // menu's zoom in whole per cent.
  std::function<void(double zoom)> zoomApplied;
  // The zoom buttons moved the track bar.
  std::function<void(int value)> showTrackBarValue;
};

// A measured display scale snapped to a quarter step from 1 to 3 when it
// lies strictly within 0.05 of it; any other value stays.
double snapOsScale(double measured);

// The text of the zoom label: "Zoom 120%".
QString zoomLabelText(double value);

class TWindowScale {
public:
  static constexpr int kMinimum = 50;
  static constexpr int kMaximum = 150;
  static constexpr int kWidthFixEntries = 21;  // 100 % down to 80 %

  TWindowScale(IScaleWindow& window, const IScreenService& screens);
  void setHooks(TWindowScaleHooks hooks) { this->hooks = std::move(hooks); }

  void initScale();
  float getLogicalHeight() const;
  void InitDisplayValues();
  void SizeWindow(bool maximise);
  void SetScaleValue();
  void btConfigScaleMinusClick(TZoomSender sender);
  // The track bar's change event; ignored while a zoom button moves it.
  void tbConfigScaleValueChanged(int value);
  // A user's choice of the width fix (hasSender) marks the configuration
  // and lays the window out for the new width at once.
  void cbConfigWidthFixChange(int index, bool hasSender);

  float getXWidth() const { return xwidth; }
  float getXHeight() const { return xheight; }
  double zoom() const { return layoutScale; }
  double osScale() const { return osScale_; }
  int trackBarValue() const { return trackBar; }
  int widthFixIndex() const { return widthFix; }
  int currentDisplay() const { return display; }
  // The logical width without the width fix, as the resize check compares.
  float unreducedWidth() const;
  // The width fix applied to a logical width.
  float reducedWidth(float width) const;

  // Start values, set without any event: the stored zoom and width fix.
  void loadTrackBarValue(int value);
  void loadWidthFixIndex(int index);
  void setCurrentDisplay(int index) { display = index; }
  // "DisplayScale" and "DisplayWidth" of the main configuration.
  void storeSettings(TConfigList& config) const;

private:
  IScaleWindow& window;
  const IScreenService& screens;
  TWindowScaleHooks hooks;
  float xwidth = 0;
  float xheight = 0;
  double osScale_ = 1;
  double layoutScale = 1;
  int display = 0;
  int trackBar = 100;
  int widthFix = 0;
  bool trackBarDetached = false;
  TWindowState lastWindowState = TWindowState::normal;
};
