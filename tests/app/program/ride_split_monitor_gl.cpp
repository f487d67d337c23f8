// The split view carried to another monitor as the window manager carries
// it, through the real program's window on an X server whose screen is two
// monitors of different sizes side by side (1600x900 and 1024x600): a ride
// in the split view on the first, the window moved onto the second by a
// configure request of its own (the program learns of it only from the
// server's events, as from a window manager), then back. On each monitor
// the low window and its strip take that monitor's heights, the ride panel
// stays on the window, nothing of the window lies off the monitor, and the
// pages come back within it.

#include "ride_window_rig.h"
#include "window_relayout.h"
#include "../layout/window_invariants.h"

#include "app/layout/main_layout.h"
#include "app/layout/screen_views.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include <xcb/xcb.h>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_split_monitor_window {

RIDE_WINDOW_SCREENS("ride_split_monitor");

namespace {

void settle() { window_relayout::settle(*rigLayout, rigLayoutClockJumps); }

std::string placeText(const QWidget& window) {
  const QRect r = window.frameGeometry();
  QString text = QString("window %1,%2 %3x%4 on %5;").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                     .arg(window.screen() ? window.screen()->name() : QStringLiteral("none"));
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->availableGeometry();
    text += QString(" monitor %1 %2,%3 %4x%5").arg(screen->name()).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
  }
  return text.toStdString();
}

// The window's top left corner put at the monitor's, as a window manager
// moves it: a configure request to the server, not through Qt, so that the
// program sees the move and the change of screen only as events.
void moveByTheSystem(QWidget& window, const QScreen& screen) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr) << "an X11 connection";
  const QPoint to = screen.availableGeometry().topLeft() * screen.devicePixelRatio();
  const uint32_t place[] = {uint32_t(to.x()), uint32_t(to.y())};
  xcb_configure_window(x11->connection(), xcb_window_t(window.winId()),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
  xcb_flush(x11->connection());
}

// The split view's window on the monitor: on it alone, as low as the ride
// panel, whose strip keeps its share of the height the pages come back in,
// the monitor's; the panel across the window.
void expectSplitOn(const TWindowView& view, const QScreen& screen) {
  QWidget& window = view.window;
  const QRect area = screen.availableGeometry();
  auto* panel = view.find<QWidget>("pExercise");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(waitUntil([&] { return window.screen() == &screen && area.contains(window.frameGeometry()); }, 20000))
      << placeText(window);
  settle();
  // The pages come back in a window as high as the monitor lets it.
  EXPECT_EQ(rigLayout->screenViews().heightBeforeSplit(), area.height()) << placeText(window);
  ASSERT_TRUE(panel->isVisible());
  const int bottom = panel->mapTo(&window, QPoint(0, panel->height())).y();
  EXPECT_GE(window.height(), bottom) << "the window cuts the ride panel";
  EXPECT_LE(window.height() - bottom, 4) << "an empty band under the ride panel";
  // The strip is a fifth of the monitor's height (physical pixels), at
  // least its 143.
  auto* strip = view.find<QWidget>("rRider1");
  ASSERT_NE(strip, nullptr);
  const double zoom = rigLayout->scale().zoom();
  EXPECT_NEAR(strip->height() * zoom, std::max(area.height() / 5.0, 143.0), 6) << placeText(window);
  // The panel reaches from the side menu to the window's right edge.
  const QRect place(panel->mapTo(&window, QPoint(0, 0)), panel->size());
  EXPECT_TRUE(window.rect().adjusted(-1, -1, 1, 1).contains(place)) << placeText(window);
  EXPECT_GE(place.right(), window.width() * 9 / 10) << placeText(window);
  expectWholeWindowInvariants(*rigLayout, false);
}

// Back from the split, the pages show in a window within the monitor.
void expectPagesOn(const TWindowView& view, const QScreen& screen, int splitHeight) {
  QWidget& window = view.window;
  const QRect area = screen.availableGeometry();
  EXPECT_TRUE(waitUntil([&] { return window.height() > splitHeight * 3 / 2; }, 20000)) << placeText(window);
  settle();
  EXPECT_TRUE(area.contains(window.frameGeometry())) << placeText(window);
  expectWholeWindowInvariants(*rigLayout, false);
}

void splitOnBothMonitors(TSpindoraF& window) {
  const TWindowView view{window};
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2) << "the X server offers two monitors";
  ASSERT_NE(screens[0]->geometry().size(), screens[1]->geometry().size());
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  ASSERT_TRUE(waitUntil([&] { return window.screen() == screens[0]; })) << placeText(window);

  const int full = window.height();
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Split-Mode"));
  ASSERT_TRUE(waitUntil([&] { return window.height() < full * 2 / 3; })) << placeText(window);
  {
    SCOPED_TRACE("split on the first monitor");
    ASSERT_NO_FATAL_FAILURE(expectSplitOn(view, *screens[0]));
    screenshot(window, "split_first");
  }
  for (const int monitor : {1, 0}) {
    SCOPED_TRACE(monitor == 1 ? "moved to the second monitor" : "moved back to the first monitor");
    ASSERT_NO_FATAL_FAILURE(moveByTheSystem(window, *screens[monitor]));
    ASSERT_NO_FATAL_FAILURE(expectSplitOn(view, *screens[monitor]));
    ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
    screenshot(window, monitor == 1 ? "split_second" : "split_first_again");
    // The pages back and split again on this monitor.
    const int split = window.height();
    ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Split-Mode"));
    ASSERT_NO_FATAL_FAILURE(expectPagesOn(view, *screens[monitor], split));
    screenshot(window, monitor == 1 ? "pages_second" : "pages_first");
    const int pages = window.height();
    ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Split-Mode"));
    ASSERT_TRUE(waitUntil([&] { return window.height() < pages * 2 / 3; })) << placeText(window);
    ASSERT_NO_FATAL_FAILURE(expectSplitOn(view, *screens[monitor]));
  }
}

TEST(RideSplitMonitor, TheSplitViewMovedToAnotherMonitorTakesItsHeightsAndStaysOnIt) {
  EXPECT_EQ(runRideProgram(splitOnBothMonitors), 0);
}

}  // namespace

}  // namespace ride_split_monitor_window
