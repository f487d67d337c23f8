#include "app/layout/tab_frame.h"

#include "app/layout/side_menu.h"
#include "app/layout/window_scale.h"
#include "app/shell/shell_state.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "ui/logical_geometry.h"
#include "foundation/string_utils.h"

#include <QWidget>

#include <algorithm>

namespace {

// The tab control leaves the window's right edge this far free.
constexpr float kTabControlRightGap = 8;
// The frame around a tab page when the tab control cannot tell: a pixel
// each side.
constexpr float kDefaultPageFrame = 2;
// The window's own layout, which holds the ride panel beside the side menu.
const QString kRootLayout = QStringLiteral("layout");

}  // namespace

TTabFrame::TTabFrame(TGeometryStore& store, const TWindowScale& scale, const TShellFlags& shell,
                     const TLayoutFlags& view, const ISideMenu& menu)
    : store(store), scale(scale), shell(shell), view(view), menu(menu) {}

float TTabFrame::getTabHeaderHeight() const {
  return hooks.tabHeaderHeight ? hooks.tabHeaderHeight() : 0;
}

float TTabFrame::getPageWidth() const {
  const float frame = hooks.pageFrame ? hooks.pageFrame() : kDefaultPageFrame;
  const float folded = menu.foldedWidth();
  const float width = scale.getXWidth() - folded - kTabControlRightGap - frame;
  // The tab control's edges are rounded apart on the screen, so its pixels
  // may be fewer than its logical width times the zoom: the page is what
  // they leave, and a panel as wide as it must not pass its right edge.
  const double zoom = scale.zoom();
  if (zoom <= 0) return width;
  const TLogicalRect tabs{folded + store.x("pMenu"), 0, scale.getXWidth() - folded - kTabControlRightGap, 0};
  const int pixels = physicalRect(tabs, zoom).width() - TIntegerUtils::roundEven(frame * zoom);
  return std::max(0.0f, float(pixels / zoom));
}

float TTabFrame::getTabHeight() const {
  return store.height("TabControl") - getTabHeaderHeight();
}

void TTabFrame::placeTop(bool setPositionY) {
  const QString prefix = "Set TabControlHeight " + TStringUtils::BoolToStr(setPositionY) + " " +
                         QString::number(store.y("TabControl")) + " ";
  if (!setPositionY) {
    mlog::info(prefix.trimmed());
    return;
  }
  if (view.inCompressedView) {
    // In full screen the headers are pushed out of sight: the page fills
    // the window.
    store.setY("TabControl", view.inFullscreenMode ? -getTabHeaderHeight() : getTopOffset());
    return;
  }
  if (store.visible("pExercise") || store.visible("pQuestion")) {
    mlog::info(prefix + QString::number(store.y("pExercise")) + "+" +
               QString::number(store.height("pExercise")));
  } else {
    mlog::info(prefix + QString::number(store.y("pExercise")));
  }
  // In full screen the ride panel stands on the window's own layout above
  // the pages: their tab headers end where it ends, hidden under it (lower,
  // their last pixels would show as a strip under the panel), and the pages
  // start right below it, inside the frame the style draws around them.
  if (view.inFullscreenMode && store.visible("pExercise") && store.parent("pExercise") == kRootLayout) {
    store.setY("TabControl", store.y("pExercise") + store.height("pExercise") - getTabHeaderHeight());
    return;
  }
  store.setY("TabControl", 0);
}

void TTabFrame::setTabControlHeight(bool setPositionY) {
  if (!shell.finishedFormActivated) return;
  const float xwidth = scale.getXWidth();
  const float xheight = scale.getXHeight();
  placeTop(setPositionY);

  const float workoutsY =
      store.visible("pExercise") ? store.y("pExercise") + store.height("pExercise") : 0;
  store.setY("pWorkouts", workoutsY);
  store.setHeight("pWorkouts", xheight - workoutsY);
  for (const char* panel : {"tiDownload", "pDebug"}) {
    store.setY(panel, store.y("TabControl"));
    store.setHeight(panel, xheight - workoutsY);
  }

  store.setHeight("pMenu", xheight);
  store.setWidth("pMenu", std::max(xwidth / 8, 100.0f));
  store.sendToBack("pMenu");
  if (hooks.fitMenu) hooks.fitMenu(xheight, std::max(xwidth / 8, 100.0f));
  const float folded = menu.foldedWidth();

  store.setX("TabControl", folded + store.x("pMenu"));
  store.setHeight("TabControl", xheight - store.y("TabControl") - 2);
  store.setWidth("TabControl", xwidth - folded - kTabControlRightGap);

  const TLogicalRect tabs = store.rect("TabControl");
  store.setHeight("btHideExercise", getTabHeaderHeight() - 2);
  store.setX("btHideExercise", tabs.x + tabs.width - store.width("btHideExercise"));
  store.setY("btHideExercise", tabs.y + tabs.height - store.height("btHideExercise") + 1);

  store.setWidth("pWorkouts", xwidth - folded);
  store.setX("pWorkouts", folded);
  store.setWidth("sgExercises", store.width("pWorkouts") - 2 * store.x("sgExercises"));
  if (hooks.resizeWorkoutInfo) hooks.resizeWorkoutInfo();
  if (playListsReleased) playListsReleased();
}

void TTabFrame::myResizeTabs() {
  mlog::info("myResizeTabs");
  const int count = hooks.visibleTabCount ? hooks.visibleTabCount() : 0;
  if (count <= 0 || !hooks.setTabWidth) return;
  hooks.setTabWidth((store.width("TabControl") - 3) / count);
}

void TTabFrame::showExercise(QObject* sender) {
  if (!store.visible("pExercise")) {
    mlog::info("showExercise");
    if (hooks.hideButtonClick) hooks.hideButtonClick(sender);
    // The library below the panel moved down: its page again.
    if (store.visible("pWorkouts") && hooks.layoutWorkouts) hooks.layoutWorkouts();
  }
}

void TTabFrame::hideExercise(QObject* sender) {
  if (!store.visible("pExercise")) return;
  mlog::info("hideExercise");
  if (hooks.hideButtonClick) hooks.hideButtonClick(sender);
}

void embedForm(QWidget* host, QWidget* window) {
  if (!host || !window) return;
  for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const bool hidden = child->isHidden();
    child->setParent(host);
    // Re-parenting hides a widget; it keeps the visibility it had.
    child->setVisible(!hidden);
  }
}
