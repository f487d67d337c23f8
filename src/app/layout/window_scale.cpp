/*
 * Turns a zoom percentage into a layout factor and derives from it the logical window size. The
 * zoom buttons and the track bar share one handler, which updates the percentage, applies it
 * through SetScaleValue and then calls the resize hook. The operating system's scale is measured
 * separately and does not enter the logical size. Hooks that are not set are skipped.
 */
#include "app/layout/window_scale.h"

#include "foundation/config_list.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

void call(const std::function<void()>& hook) {
  if (hook) hook();
}

bool isButton(TZoomSender sender) {
  return sender == TZoomSender::minus || sender == TZoomSender::plus;
}

}  // namespace

double snapOsScale(double measured) {
  constexpr std::array<double, 9> kSteps{1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3};
  // Open at both ends: exactly 0.05 away stays as measured.
  for (double step : kSteps) {
    // A measured 1.52 gives 1.5, while 1.6 fits no step and comes back unchanged. Steps lie 0.25
    // apart, so at most one can match.
    if (measured > step - 0.05 && measured < step + 0.05) return step;
  }
  return measured;
}

QString zoomLabelText(double value) {
  return translation::get(1125, "Zoom") + " " + QString::number(TIntegerUtils::roundEven(value)) +
         "%";
}

TWindowScale::TWindowScale(IScaleWindow& window, const IScreenService& screens)
    : window(window), screens(screens) {}

void TWindowScale::initScale() {
  osScale_ = 1;
  const double ratio = screens.devicePixelRatio(display);
  if (display == 0 && ratio > 0) {
    // The primary display's own scale is used as reported.
    osScale_ = ratio;
    mlog::info("Init Scale: " + QString::number(osScale_));
    return;
  }
  if (ratio > 0) {
    osScale_ = ratio;
  } else {
    mlog::info("ScreenDisplay-Error for currentDisplay, set osScale to 1: display " +
               QString::number(display) + " not found");
  }
  // Reached by secondary displays and by a primary one without a positive ratio; the fallback of 1
  // passes through unchanged.
  osScale_ = snapOsScale(osScale_);
  mlog::info("Init Scale(2): " + QString::number(osScale_));
}

float TWindowScale::getLogicalHeight() const {
  return static_cast<float>(window.clientSize().height() * (1.0 / layoutScale));
}

float TWindowScale::unreducedWidth() const {
  return static_cast<float>(window.clientSize().width() * (1.0 / layoutScale));
}

// widthFix is the percentage taken off: 10 turns a width of 1200 into 1080.
float TWindowScale::reducedWidth(float width) const {
  if (widthFix <= 0) return width;
  return static_cast<float>((100.0 - widthFix) / 100.0 * width);
}

// Both sizes are stored before the tab height hook runs, so a hook that reads them gets the new
// values.
void TWindowScale::InitDisplayValues() {
  xwidth = reducedWidth(unreducedWidth());
  xheight = getLogicalHeight();
  if (hooks.setTabControlHeight) hooks.setTabControlHeight();
  lastWindowState = window.windowState();
  mlog::info("InitDisplayValues (xwidth): " + QString::number(xwidth) + "*" +
             QString::number(xheight) + " " + QString::number(layoutScale) + " " +
             QString::number(static_cast<int>(lastWindowState)));
}

void TWindowScale::SizeWindow(bool maximise) {
  initScale();
  // The state goes back to normal before the bounds are set, and maximising comes last, so the
  // work area also serves as the size to restore to.
  window.setWindowState(TWindowState::normal);
  QRect area;
  if (screens.availableGeometry(display, area)) {
    // Qt's work area is already in logical pixels: no division by osScale.
    window.setBounds(area);
  } else {
    mlog::info("Workarea-Error-Sizing for currentDisplay: display " + QString::number(display) +
               " not found");
  }
  if (maximise) window.setWindowState(TWindowState::maximised);
  const QRect bounds = window.bounds();
  const QSize client = window.clientSize();
  mlog::info("SizeWindow " + QString::number(bounds.width()) + "/" +
             QString::number(client.width()) + "x" + QString::number(bounds.height()) + "/" +
             QString::number(client.height()) + " " + QString::number(bounds.left()) + "*" +
             QString::number(bounds.top()));
  InitDisplayValues();
}

// At 125 the factor is 1.25, so a client width of 1000 becomes 800 logical. zoomApplied runs even
// for an unchanged factor; the sizes are recomputed only on a change.
void TWindowScale::SetScaleValue() {
  const double previous = layoutScale;
  layoutScale = trackBar / 100.0;
  if (hooks.zoomApplied) hooks.zoomApplied(layoutScale);
  mlog::info("SetScaleValue: " + QString::number(layoutScale));
  if (layoutScale != previous) InitDisplayValues();
}

void TWindowScale::btConfigScaleMinusClick(TZoomSender sender) {
  if (sender == TZoomSender::minus && trackBar == kMinimum) return;
  if (sender == TZoomSender::plus && trackBar == kMaximum) return;
  const bool button = isButton(sender);
  // Showing the new value may make the track bar report a change; while this flag is set,
  // tbConfigScaleValueChanged ignores it, so one click is not handled twice.
  if (button) trackBarDetached = true;
  if (sender == TZoomSender::minus) trackBar = std::max(kMinimum, trackBar - 10);
  if (sender == TZoomSender::plus) trackBar = std::min(kMaximum, trackBar + 10);
  if (button && hooks.showTrackBarValue) hooks.showTrackBarValue(trackBar);
  SetScaleValue();
  if (hooks.myResize) hooks.myResize(sender);
  if (button) trackBarDetached = false;
  if (sender != TZoomSender::none) call(hooks.markConfigChanged);
}

void TWindowScale::tbConfigScaleValueChanged(int value) {
  if (trackBarDetached) return;
  trackBar = std::clamp(value, kMinimum, kMaximum);
  btConfigScaleMinusClick(TZoomSender::trackBar);
}

void TWindowScale::cbConfigWidthFixChange(int index, bool hasSender) {
  widthFix = std::clamp(index, 0, kWidthFixEntries - 1);
  // Without a sender the value is stored but neither marks the configuration changed nor triggers
  // a resize.
  if (!hasSender) return;
  call(hooks.markConfigChanged);
  if (hooks.checkFormResize) hooks.checkFormResize(true);
}

// layoutScale keeps its old value until SetScaleValue runs.
void TWindowScale::loadTrackBarValue(int value) { trackBar = std::clamp(value, kMinimum, kMaximum); }

void TWindowScale::loadWidthFixIndex(int index) {
  widthFix = std::clamp(index, 0, kWidthFixEntries - 1);
}

void TWindowScale::storeSettings(TConfigList& config) const {
  config.storeIntValue("DisplayScale", trackBar);
  config.storeIntValue("DisplayWidth", widthFix);
}
