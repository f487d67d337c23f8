#include "app/layout/web_pages_layout.h"

#include "app/layout/media_pages_layout.h"

#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

#include <algorithm>

namespace {

const QString kWebExercise = QStringLiteral("pExercise");
const QString kWebGrid = QStringLiteral("sgGroupSession");
const QString kWebGridCombo = QStringLiteral("cbGroupSessionDisplay");
const QString kWebGridClock = QStringLiteral("rGroupSessionTime");

float webRight(const TGeometryStore& s, const QString& name) { return s.x(name) + s.width(name); }
float webBottom(const TGeometryStore& s, const QString& name) { return s.y(name) + s.height(name); }

QString webNumber(float value) { return QString::number(double(value)); }

// The four navigation buttons in their order, and the rider panel's step
// buttons they line up under.
const char* const kWebNavButtons[] = {"bBrowserBackward", "bBrowserReload", "bBrowserStop",
                                      "bBrowserForward"};
const char* const kWebStepParts[] = {"DoubleUp", "Up", "Down", "DoubleDown"};

}  // namespace

void TWebPagesDesign::seed(TGeometryStore& s) {
  for (const char* button : kWebNavButtons)
    s.setRect(button, {0, kBarTop, kBarButton, kBarButton});
  s.setRect("eBrowserUrl", {0, kBarTop, 300, kBarButton});
  s.setRect("cbBrowserURL", {0, kBarTop, 300, kBarButton});
  s.setRect("bBrowserAddFavorit", {0, kBarTop, kBarButton, kBarButton});
  s.setRect("bBrowserSetup", {0, kBarTop, 40, kBarButton});
  s.setRect("bVideoChatReload", {5, 3, 40, kBarButton});
  s.setVisible("bVideoChatReload", false);
  s.setRect("videoChat", {0, 0, 0, 0});
  s.setRect("lMapError", {0, 3, 0, kMapTop - 6});
  s.setVisible("lMapError", false);
  s.setRect("mapY", {0, kMapTop, 0, 0});
}

TWebPagesLayout::TWebPagesLayout(TGeometryStore& store, TWebPagesLayoutPorts ports)
    : store(store), ports(std::move(ports)) {}

bool TWebPagesLayout::pageFrame(const QString& tab, const QString& rect, const QString& parentName) {
  TGeometryStore& s = store;
  const bool shown = ports.tabControlVisible ? ports.tabControlVisible() : s.visible("TabControl");
  if (!shown || !ports.activePanel || ports.activePanel() != tab) return false;
  s.setX(rect, 0);
  s.setWidth(rect, ports.tabControlWidth ? ports.tabControlWidth() : s.width("TabControl"));
  if (ports.fullscreen && ports.fullscreen()) {
    s.setY(rect, 0);
  } else {
    if (ports.takeExercisePanel) ports.takeExercisePanel(tab, parentName);
    mlog::info("pExercise.parent=" + tab + " (" + webNumber(s.x(kWebExercise)) + ")");
    s.setY(rect, s.visible(kWebExercise) ? webBottom(s, kWebExercise) : 0);
  }
  const float tabHeight = ports.tabHeight ? ports.tabHeight() : 0;
  s.setHeight(rect, tabHeight - s.y(rect));
  return true;
}

void TWebPagesLayout::moveView(const QString& view, float x, float y, float width, float height) {
  const TLogicalRect target{x, y, width, height};
  if (store.rect(view) == target) return;
  store.setRect(view, target);
  moved << view;
}

// ---- the browser page ----------------------------------------------------------------------

bool TWebPagesLayout::myResizeBrowser() {
  moved.clear();
  const bool shown = ports.tabControlVisible ? ports.tabControlVisible() : store.visible("TabControl");
  if (!shown || !ports.activePanel || ports.activePanel() != "tiBrowser") return false;
  mlog::info("myResizeBrowser");
  pageFrame("tiBrowser", "rBrowser", "BROWSER");
  placeBrowserButtons();
  placeBrowserAddress();
  const QStringList views = ports.browserViews ? ports.browserViews() : QStringList();
  for (const QString& view : views) placeBrowserView(view);
  return true;
}

void TWebPagesLayout::placeBrowserButtons() {
  TGeometryStore& s = store;
  // The buttons line up under a rider panel's four power steps when one
  // shows them all, and the steps stand far enough apart for them: a
  // rider panel narrowed for two riders puts its steps closer together
  // than the buttons are wide, and under them the buttons would lie on one
  // another (and the address edit on the last).
  for (const char* rider : {"Rider1", "Rider2"}) {
    const QString panel = QStringLiteral("r") + rider;
    bool allShown = s.visible(panel);
    for (const char* part : kWebStepParts) allShown = allShown && s.visible(panel + part);
    if (!allShown) continue;
    float xs[5];
    for (size_t i = 0; i < 4; ++i) {
      const QString step = panel + kWebStepParts[i];
      const QString button = QStringLiteral("bt") + rider + kWebStepParts[i];
      xs[i] = s.x(step) + s.x(button);
    }
    xs[4] = s.x("rExercise");
    bool apart = true;
    for (size_t i = 0; i < 4; ++i) apart = apart && xs[i] + s.width(kWebNavButtons[i]) <= xs[i + 1];
    if (!apart) continue;
    for (size_t i = 0; i < 4; ++i) s.setX(kWebNavButtons[i], xs[i]);
    s.setX("eBrowserUrl", xs[4]);
    return;
  }
  float x = 5;
  for (const char* button : kWebNavButtons) {
    s.setX(button, x);
    x = webRight(s, button) + 10;
  }
  s.setX("eBrowserUrl", x);
}

void TWebPagesLayout::placeBrowserAddress() {
  TGeometryStore& s = store;
  const QString edit = QStringLiteral("eBrowserUrl");
  const QString combo = QStringLiteral("cbBrowserURL");
  const QString favourite = QStringLiteral("bBrowserAddFavorit");
  const QString setup = QStringLiteral("bBrowserSetup");
  const float room = s.width("rBrowser") - s.x(edit) - s.width(setup) - s.width(favourite);
  const bool history = ports.browserHistoryCount && ports.browserHistoryCount() > 0;
  if (history) {
    // The edit and the history share the room.
    s.setWidth(edit, (room - 40) / 2);
    s.setX(favourite, webRight(s, edit) + 10);
    s.setWidth(combo, s.width(edit));
    s.setX(combo, webRight(s, favourite) + 5);
    s.setVisible(combo, s.visible(edit));
    s.setX(setup, webRight(s, combo) + 10);
  } else {
    s.setWidth(edit, room - 30);
    s.setX(favourite, webRight(s, edit) + 10);
    s.setVisible(combo, false);
    s.setX(setup, webRight(s, favourite) + 10);
  }
}

void TWebPagesLayout::placeBrowserView(const QString& view) {
  TGeometryStore& s = store;
  const QString page = QStringLiteral("rBrowser");
  float top = 0;
  if (ports.waitingForPlatformLogin && ports.waitingForPlatformLogin())
    top = 100;
  else if (s.visible("eBrowserUrl"))
    top = webBottom(s, "bBrowserBackward") + 3;
  float left = 0;
  // The group grid keeps its place beside a browser that already stands
  // right of the page's edge.
  if (s.visible(kWebGrid) && s.x(view) > 0) {
    left = webRight(s, kWebGrid);
    s.setY(kWebGridCombo, s.y(view));
    s.setY(kWebGridClock, s.y(view));
    s.setY(kWebGrid, webBottom(s, kWebGridCombo) + 5);
    s.setHeight(kWebGrid, s.height(page) - s.y(view) - s.height(kWebGridCombo) - 5);
  }
  moveView(view, left, top, s.width(page) - left, s.height(page) - top);
  mlog::info("Resized FNC-Browser " + webNumber(s.x(view)) + "/" + webNumber(s.y(view)) + "/" +
             webNumber(s.width(view)) + "/" + webNumber(s.height(view)) + " " +
             webNumber(s.x(page)) + "/" + webNumber(s.y(page)) + "/" + webNumber(s.width(page)) +
             "/" + webNumber(s.height(page)));
}

// ---- the video-chat page -------------------------------------------------------------------

bool TWebPagesLayout::myResizeVideoChat() {
  moved.clear();
  if (!pageFrame("tiVideoChat", "pVideoChat", "VIDEOCHAT")) return false;
  const float left = placeVideoChatGroupGrid();
  // The bar lies over the table's room: without a table it would cover the chat.
  if (left > 0) placeVideoChatSound(left);
  if (ports.videoChatExists && ports.videoChatExists()) placeVideoChatView(left);
  return true;
}

void TWebPagesLayout::placeVideoChatSound(float gridWidth) {
  if (!ports.playListHasEntries || !ports.playListHasEntries()) return;
  TGeometryStore& s = store;
  const QString sound = QStringLiteral("rSound");
  const QString reload = QStringLiteral("bVideoChatReload");
  s.setParent(sound, QStringLiteral("pVideoChat"));
  const float x = webRight(s, reload);
  s.setRect(sound, {x, 0, std::max(0.0f, gridWidth + s.x(kWebGrid) - x), s.height(reload)});
  if (ports.soundMovedToVideoChat) ports.soundMovedToVideoChat();
}

float TWebPagesLayout::placeVideoChatGroupGrid() {
  TGeometryStore& s = store;
  const QString page = QStringLiteral("pVideoChat");
  // The reload button heads the table's column; without the table the chat
  // takes the whole page and would cover it.
  s.setVisible("bVideoChatReload", s.visible(kWebGrid));
  if (!s.visible(kWebGrid)) return 0;
  mlog::info("GroupSession visible");
  // Sized by the table's rule for this window (its owner, the player page,
  // lays out only while it shows, and may have done so at another size).
  if (ports.sizeGroupSessionGrid) ports.sizeGroupSessionGrid();
  // The riders in the chat see the session's table beside it: the table
  // leaves the player page while this page shows (the player page takes it
  // back when it shows again).
  for (const QString& name : {kWebGrid, kWebGridCombo, kWebGridClock})
    if (s.contains(name)) s.setParent(name, page);
  s.setVisible(kWebGridCombo, !(ports.raceScene && ports.raceScene()));
  // No sizing at hand: one never laid out gives it no width yet.
  const float width = s.width(kWebGrid) > 0 ? s.width(kWebGrid) : TGroupGridLayout::kMinWidth;
  const float y = webBottom(s, "bVideoChatReload") + 3;
  s.setRect(kWebGridCombo, {0, y, width - s.width("lGroupSessionTime"), s.height(kWebGridCombo)});
  s.setX(kWebGridClock, s.width(kWebGridCombo));
  s.setY(kWebGridClock, y);
  const float top = webBottom(s, kWebGridCombo) + 5;
  // The page lies under the ride panel: the table ends 5 above its bottom.
  s.setRect(kWebGrid, {0, top, width, s.height(page) - top - 5});
  s.raiseInOrder({kWebGrid, kWebGridCombo, kWebGridClock, QStringLiteral("bVideoChatReload")});
  return width;
}

void TWebPagesLayout::placeVideoChatView(float left) {
  TGeometryStore& s = store;
  const QString page = QStringLiteral("pVideoChat");
  const QString view = QStringLiteral("videoChat");
  // Its top stays where it is.
  moveView(view, left, s.y(view), s.width(page) - left, s.height(page) - s.y(view));
}

// ---- the route map page --------------------------------------------------------------------

bool TWebPagesLayout::myResizeGPX() {
  moved.clear();
  TGeometryStore& s = store;
  const bool shown = ports.tabControlVisible ? ports.tabControlVisible() : s.visible("TabControl");
  if (!shown || !ports.activePanel || ports.activePanel() != "tiGPX") return false;
  const float width = ports.tabControlWidth ? ports.tabControlWidth() : s.width("TabControl");
  s.setRect("rGPX", {0, 0, width, s.height("rGPX")});
  s.setRect("lMapError", {0, 3, width, s.height("lMapError")});
  pageFrame("tiGPX", "rGPX", "GPX");
  if (!ports.mapExists || !ports.mapExists()) return true;
  moveView("mapY", s.x("mapY"), s.y("mapY"), width, s.height("rGPX") - s.y("mapY"));
  if (ports.routeLoaded && ports.routeLoaded() && s.visible("mapY") && ports.panMapToSequence)
    ports.panMapToSequence();
  return true;
}
