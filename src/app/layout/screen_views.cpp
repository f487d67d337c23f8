#include "app/layout/screen_views.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "ui/logical_geometry.h"

#include <QDateTime>

#include <cmath>

namespace {

constexpr quint32 kRideAreaColor = 0xFF272727;
// The aspect that counts as 16:9.
constexpr float kAspectTolerance = 0.05f;


template <class F, class... A>
auto call(const std::function<F>& f, A&&... args) {
  using R = typename std::function<F>::result_type;
  if (!f) return R();
  return f(std::forward<A>(args)...);
}

}  // namespace

const QStringList& TScreenViews::compressedControls() {
  static const QStringList controls{"pExercise",   "pRider1",        "rRider1",        "rRider1Setup",
                                    "pRider2",     "rRider2",        "rRider2Setup",   "rProgress",
                                    "rExercise",   "iExercise",      "btReconnectSome", "pReconnectSome",
                                    "rCountdown",  "rGPXZoom",       "lGoneTimeExercise", "lResTimeExercise",
                                    "mNextInfo"};
  return controls;
}

TOverlayFit TScreenViews::overlayFit(float width, float height, float tabHeader, float clientHeight,
                                     float xwidth) {
  TOverlayFit fit{width, height, 0, 0};
  const float g = width / (height - tabHeader) - 16.0f / 9.0f;
  if (g > kAspectTolerance) {
    // Wider than 16:9: the pages grow beyond the window's bottom.
    fit.overflow = width * 9 / 16 - clientHeight;
    fit.height = tabHeader + width * 9 / 16;
  } else if (g < -kAspectTolerance) {
    // Narrower: the pages are as wide as 16:9 needs, centred.
    fit.width = height * 16 / 9;
    fit.shift = (fit.width - xwidth) / 2;
  }
  return fit;
}

// ------------------------------------------------------------------ full screen

void TScreenViews::displayFullScreen(bool on) {
  mlog::info("displayFullScreen " + TStringUtils::BoolToStr(on));
  if (on) {
    wasOSFullscreenBefore = call(ports.osFullScreen);
    // The browser page keeps its window: its view cannot follow the switch.
    if (!wasOSFullscreenBefore && call(ports.useOsFullScreen) && call(ports.activePage) != "tiBrowser") {
      mlog::info("switch to FullScreen");
      call(ports.setOsFullScreen, true);
      call(ports.recreateVideoView);
      mlog::info("switched to FullScreen");
    }
    flags.inFullscreenMode = true;
    flags.inFullscreenModeSince = QDateTime::currentMSecsSinceEpoch();
    call(ports.moveExercisePanelToLayout);
    *pExerciseParent = QStringLiteral("LAYOUT");
    call(ports.menuFullscreen, true);
  } else {
    flags.inFullscreenMode = false;
    if (!wasOSFullscreenBefore && call(ports.osFullScreen)) {
      mlog::info("switch to NormalScreen");
      call(ports.setOsFullScreen, false);
      call(ports.recreateVideoView);
      mlog::info("switched to NormalScreen");
    }
    if (videoOverlayDiff > 0) {
      videoOverlayDiff = 0;
      call(ports.setRideAreaColors, kRideAreaColor, kRideAreaColor, false);
    }
    call(ports.menuFullscreen, false);
  }
  call(ports.relayoutAtOnce);
  mlog::info("displayFullScreen " + TStringUtils::BoolToStr(on) + " finished");
}

void TScreenViews::showFullScreenRow() {
  if (!flags.doShowFullScreen) return;
  flags.doShowFullScreen = false;
  mlog::info("Self.fullScreen=true");
  const int before = call(ports.windowHeight);
  displayFullScreen(true);
  osMenuHeight = float(call(ports.windowHeight) - before + 7);
  if (!flags.doShowFullScreenInit) return;
  flags.doShowFullScreenInit = false;
  currentDisplay = call(ports.windowDisplay);
  call(ports.displayValues);
  call(ports.relayout);
}

// ------------------------------------------------------------------ split view

void TScreenViews::btDisplayViewClick() {
  if (flags.maximized) {
    mlog::info("Hide TabControl");
    flags.maximized = false;
    splitHeight = -1;
    // Taken first: leaving the compressed view lays the panel out for it.
    heightBeforeSplit_ = call(ports.windowHeight);
    lastPanel = call(ports.activePage);
    if (flags.inCompressedView) {
      call(ports.showPanel, QStringLiteral("tiTrainings"));
      tiCompressedViewUnclick();
    }
    if (*pExerciseParent != "LAYOUT") {
      call(ports.moveExercisePanelToLayout);
      *pExerciseParent = QStringLiteral("LAYOUT");
    }
    // The last re-layout asked for may still wait for the spacing between
    // two (leaving the compressed view asks for one), the panel keeping the
    // compressed tab's height meanwhile: the window is sized to the panel
    // laid out above the pages now.
    call(ports.relayoutAtOnce);
    const int height = shrinkToRidePanel();
    mlog::info("Old height: " + QString::number(heightBeforeSplit_) + " vs new height: " + QString::number(height) +
               " " + QString::number(osMenuHeight));
    return;
  }
  mlog::info("Show TabControl");
  flags.maximized = true;
  splitHeight = -1;
  flags.skipFormResize = true;
  call(ports.setWindowHeight, heightBeforeSplit_);
  if (!lastPanel.isEmpty()) call(ports.showPanel, lastPanel);
  flags.skipFormResize = false;
  if (call(ports.fullScreenKey)) {
    call(ports.setOsFullScreen, false);
    osMenuHeight = 0;
    flags.doShowFullScreenInit = true;
    flags.doShowFullScreen = true;
  } else {
    call(ports.maximizeWindow);
    call(ports.relayout);
  }
}

// The window keeps the ride panel (which holds its quick row) as the last
// re-layout left it; the pages are hidden. Gives the height asked for.
int TScreenViews::shrinkToRidePanel() {
  const double zoom = ports.zoom ? ports.zoom() : 1.0;
  const float bottom = store.y("pExercise") + store.height("pExercise") + 2;
  const int height = int(std::lround(zoom * bottom));
  flags.skipFormResize = true;
  call(ports.setWindowHeight, height);
  call(ports.hidePanels);
  flags.skipFormResize = false;
  splitHeight = call(ports.windowHeight);
  return height;
}

// ------------------------------------------------------------------ next monitor

void TScreenViews::btSwitchClick(int displayCount) {
  if (displayCount <= 1) return;
  const int old = currentDisplay;
  flags.skipFormResize = true;
  const bool leftFullScreen = flags.inFullscreenMode;
  if (leftFullScreen) displayFullScreen(false);
  currentDisplay = (old + 1) % displayCount;
  call(ports.storeScreenDisplay, currentDisplay);
  mlog::info("Switch display from " + QString::number(old) + " to " + QString::number(currentDisplay));
  call(ports.moveToDisplay, currentDisplay);
  takeDisplay();
  // Full screen again on the new display, by the worker.
  if (leftFullScreen) flags.doShowFullScreen = true;
}

void TScreenViews::windowMovedToDisplay(int display) {
  // The display switch moves the window itself (the display is already the
  // current one); full screen follows its display on the next resize.
  if (display < 0 || display == currentDisplay || flags.inFullscreenMode) return;
  mlog::info("Window moved from display " + QString::number(currentDisplay) + " to " + QString::number(display));
  currentDisplay = display;
  flags.skipFormResize = true;
  takeDisplay();
}

// The window, on the current display now, sized for it (monitors differ in
// size and scale); skipFormResize is set and cleared here.
void TScreenViews::takeDisplay() {
  call(ports.sizeWindow);
  flags.skipFormResize = false;
  if (flags.maximized) {
    call(ports.relayout);
    return;
  }
  // The split view on the new display: the window, sized for it, is the
  // one the pages come back in; the ride panel is laid out for it at once
  // (its scale may differ from the old display's) and the window shrinks
  // to it again.
  heightBeforeSplit_ = call(ports.windowHeight);
  call(ports.relayoutAtOnce);
  shrinkToRidePanel();
}

// ------------------------------------------------------------------ compressed view

void TScreenViews::tiCompressedViewClick() {
  mlog::info("tiCompressedView: click");
  flags.inCompressedView = true;
  mlog::info("pExercise.parent=tiCompressedView");
  for (const QString& name : compressedControls()) store.setParent(name, QStringLiteral("tiCompressedView"));
  // The page lies right of the side menu already: the panel starts at its
  // corner, where its width (the page's less a margin) fits.
  store.setX("pExercise", 0);
  store.setY("pExercise", 0);
  *pExerciseParent = QStringLiteral("COMPRESSED");
  call(ports.relayout);
}

void TScreenViews::tiCompressedViewUnclick(const QString& sender) {
  if (!flags.inCompressedView) return;
  mlog::info("tiCompressedView: unclick");
  flags.inCompressedView = false;
  call(ports.moveExercisePanelToLayout);
  *pExerciseParent = QStringLiteral("LAYOUT");
  for (const QString& name : compressedControls())
    if (name != "pExercise") store.setParent(name, QStringLiteral("pExercise"));
  call(ports.relayout);
  if (sender == "tiTrainings") call(ports.showPanel, sender);
}

// ------------------------------------------------------------------ ride pages

void TScreenViews::showActionArea(const QString& page) {
  if (!flags.maximized) return;
  if (call(ports.raceSceneShown)) {
    // An event's race is watched on the player page alone.
    const QString event = call(ports.raceEventCaption);
    if (!event.isEmpty()) {
      setPlayerCaption(event);
      call(ports.showTabControl, QStringLiteral("player"), QStringLiteral("player"), true);
      call(ports.menuActionDone);
      if (call(ports.reconnectAllRunning)) call(ports.showReconnectInfo);
      return;
    }
    setPlayerCaption(kRaceCaption);
  }
  // The ride's pages show when the tab control offers the player page (and
  // the video chat's, where a session has one); from any other pages (the
  // settings, the profile) they are offered anew, with the page asked for.
  const bool chatMissing = !call(ports.videoChatUrl).isEmpty() && !call(ports.tabShown, QStringLiteral("tiVideoChat"));
  const bool ridePagesShown =
      store.visible("TabControl") && call(ports.tabShown, QStringLiteral("tiPlayer")) && !chatMissing;
  if (page == "browser" && ridePagesShown) {
    call(ports.showPanel, QStringLiteral("tiBrowser"));
  } else if (call(ports.workoutLoaded)) {
    const bool compressed = call(ports.offerCompressedView);
    const bool group = call(ports.groupSession);
    const bool route = call(ports.routeParts);
    QString active = page;
    if (active.isEmpty()) {
      if (compressed && !group && call(ports.playlistEntries, 2) == 0) active = QStringLiteral("compressed");
      else if (route) active = QStringLiteral("gpx");
      else if (call(ports.playlistEntries, 1) > 0 || call(ports.playlistEntries, 2) > 0)
        active = QStringLiteral("player");
      else active = QStringLiteral("trainings");
    }
    call(ports.menuShowSplit);
    const QString chat = call(ports.videoChatUrl).isEmpty() ? QString() : QStringLiteral("videochat;");
    const bool editor = call(ports.offerEditor) && !call(ports.freeTraining) && !group;
    const QString list = (compressed ? QStringLiteral("compressed;") : QString()) +
                         (route ? QStringLiteral("player;gpx;trainings;") : QStringLiteral("player;trainings;")) +
                         chat + (editor ? QStringLiteral("browser;editor") : QStringLiteral("browser"));
    call(ports.showTabControl, list, active, true);
    call(ports.menuActionDone);
  }
  if (call(ports.reconnectAllRunning)) call(ports.showReconnectInfo);
}

void TScreenViews::setPlayerCaption(const QString& caption) {
  playerCaption_ = caption;
  call(ports.showPlayerCaption, playerCaption_);
}

bool TScreenViews::btHideExerciseClick(const std::function<void()>& toggle) {
  mlog::info(QString("btHideExerciseClick ") + (store.visible("pExercise") ? ">" : "<"));
  if (call(ports.questionShown)) return false;
  if (toggle) toggle();
  return true;
}
