#include "app/layout/web_pages_widgets.h"

#include "app/layout/main_layout.h"
#include "app/shell/spindora_f.h"
#include "ui/logical_geometry.h"

#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

namespace {

// The views a tab's owners make, by object name, and the store's name of each.
struct TWebView {
  const char* tab;
  const char* objectName;
  const char* storeName;
};
constexpr TWebView kWebViews[] = {{"tiBrowser", "browserView", "browserView"},
                                  {"tiBrowser", "browser", "browser"},
                                  {"tiVideoChat", "videoChat", "videoChat"},
                                  {"tiGPX", "lMapError", "lMapError"},
                                  {"tiGPX", "osMapX", "mapY"}};

const char* const kWebBarControls[] = {"bBrowserBackward", "bBrowserReload", "bBrowserStop",
                                       "bBrowserForward",  "eBrowserUrl",    "bBrowserAddFavorit",
                                       "cbBrowserURL",     "bBrowserSetup"};

}  // namespace

TWebPagesWidgets::TWebPagesWidgets(TMainLayout& layout, TSpindoraF& window, TWebPagesWidgetPorts ports)
    : layout(layout), ports(std::move(ports)) {
  TGeometryStore& store = layout.store();
  TWebPagesDesign::seed(store);
  TWebPagesLayoutPorts p;
  p.activePanel = this->ports.activePanel;
  p.tabControlVisible = [&store] { return store.visible("TabControl"); };
  // The tab page's own room: the tab control's frame lies around it.
  p.tabControlWidth = [this] { return pageSize().width(); };
  p.tabHeight = [this] { return pageSize().height(); };
  p.fullscreen = [&layout] { return layout.flags().inFullscreenMode; };
  p.takeExercisePanel = [this, &store, &layout](const QString& tab, const QString& parentName) {
    if (layout.flags().keepsRidePanelOnWindow(store.parent("pExercise"))) return;
    store.setParent("pExercise", tab);
    store.setX("pExercise", 0);
    store.setY("pExercise", 0);
    if (this->ports.setExerciseParent) this->ports.setExerciseParent(parentName);
  };
  // A sign-in opens its own view in the browser page while it waits.
  p.waitingForPlatformLogin = [this] { return findView(pages[0], "browser") != nullptr; };
  p.browserHistoryCount = [this] {
    const QWidget* page = pages[0].page;
    const auto* combo = page ? page->findChild<QComboBox*>("cbBrowserURL") : nullptr;
    return combo ? combo->count() : 0;
  };
  p.browserViews = [this] {
    QStringList names;
    for (const char* name : {"browserView", "browser"})
      if (findView(pages[0], name)) names << name;
    return names;
  };
  p.videoChatExists = [this] { return findView(pages[1], "videoChat") != nullptr; };
  p.raceScene = [this] { return this->ports.raceSceneShown && this->ports.raceSceneShown(); };
  p.playListHasEntries = this->ports.playListHasEntries;
  p.soundMovedToVideoChat = this->ports.soundMovedToVideoChat;
  p.sizeGroupSessionGrid = this->ports.sizeGroupSessionGrid;
  p.mapExists = [this] { return findView(pages[2], "osMapX") != nullptr; };
  p.routeLoaded = this->ports.routeLoaded;
  // Only a map that changed its size is fitted again: a page opened at the
  // size it had keeps the rider's zoom and his following.
  p.panMapToSequence = [this] { fitRoute = rules_->movedViews().contains("mapY"); };
  rules_ = std::make_unique<TWebPagesLayout>(store, std::move(p));

  const std::pair<const char*, const char*> frames[] = {
      {"tiBrowser", "rBrowser"}, {"tiVideoChat", "pVideoChat"}, {"tiGPX", "rGPX"}};
  const TLayoutPage routines[] = {TLayoutPage::browser, TLayoutPage::videoChat, TLayoutPage::gpx};
  for (size_t i = 0; i < 3; ++i) {
    TPage& page = pages[i];
    page.tab = frames[i].first;
    page.rect = frames[i].second;
    page.page = window.page(page.tab);
    makeArea(page);
    const QString tab = page.tab;
    layout.chain().setPageRoutine(
        routines[i], {[this, tab, &store] {
                        return store.visible("TabControl") && this->ports.activePanel &&
                               this->ports.activePanel() == tab;
                      },
                      [this, tab] { layoutPage(tab); }});
  }
}

TWebPagesWidgets::~TWebPagesWidgets() {
  for (TLayoutPage page : {TLayoutPage::browser, TLayoutPage::videoChat, TLayoutPage::gpx})
    layout.chain().setPageRoutine(page, {});
  for (TPage& page : pages)
    if (page.page) page.page->removeEventFilter(this);
}

void TWebPagesWidgets::makeArea(TPage& page) {
  if (!page.page) return;
  TGeometryStore& store = layout.store();
  page.area = new QWidget(page.page);
  page.area->setObjectName(page.rect);
  page.area->lower();
  store.setRect(page.rect, {0, 0, 0, 0});
  store.setParent(page.rect, page.tab);
  layout.adapter().bind(page.rect, page.area);
  page.page->installEventFilter(this);
}

QSizeF TWebPagesWidgets::pageSize() const {
  const double zoom = layout.scale().zoom();
  for (const TPage& page : pages) {
    if (!page.page || !ports.activePanel || ports.activePanel() != page.tab) continue;
    return QSizeF(page.page->width() / zoom, page.page->height() / zoom);
  }
  return {};
}

TWebPagesWidgets::TPage* TWebPagesWidgets::pageOf(const QString& tab) {
  for (TPage& page : pages)
    if (page.tab == tab) return &page;
  return nullptr;
}

QWidget* TWebPagesWidgets::findView(const TPage& page, const QString& objectName) const {
  if (!page.page) return nullptr;
  for (QWidget* holder : {page.page.data(), page.area.data()}) {
    if (!holder) continue;
    if (auto* view = holder->findChild<QWidget*>(objectName, Qt::FindDirectChildrenOnly)) return view;
  }
  return nullptr;
}

void TWebPagesWidgets::adoptViews(TPage& page) {
  TGeometryStore& store = layout.store();
  TGeometryAdapter& adapter = layout.adapter();
  for (const TWebView& known : kWebViews) {
    if (page.tab != known.tab) continue;
    QWidget* view = findView(page, known.objectName);
    if (!view || adapter.widget(known.storeName) == view) continue;
    // Taken where it stands, so only a real change of place moves it; one
    // its owner made on the page takes its design place (the map below the
    // band of its notice, the notice in that band).
    const double zoom = adapter.zoom();
    if (view->parentWidget() == page.area || !store.contains(known.storeName)) {
      const QRect now = view->parentWidget() == page.area ? view->geometry() : QRect();
      store.setRect(known.storeName, {float(now.x() / zoom), float(now.y() / zoom),
                                      float(now.width() / zoom), float(now.height() / zoom)});
    }
    store.setParent(known.storeName, page.rect);
    store.setPlacedOnly(known.storeName);
    adapter.bind(known.storeName, view);
  }
  if (page.tab == "tiBrowser") adoptBrowserBar(findView(page, "rBrowserBar"));
  if (page.tab == "tiVideoChat") adoptVideoChatReload(findView(page, "bVideoChatReload"));
}

// The chat's reload button stands at its design place on the page; the
// page's rules show it with the session's table below it.
void TWebPagesWidgets::adoptVideoChatReload(QWidget* button) {
  TGeometryAdapter& adapter = layout.adapter();
  if (!button || adapter.widget("bVideoChatReload") == button) return;
  layout.store().setParent("bVideoChatReload", "pVideoChat");
  adapter.bind("bVideoChatReload", button);
}

// The address bar's controls are placed one by one, by the page's rules.
void TWebPagesWidgets::adoptBrowserBar(QWidget* bar) {
  TGeometryAdapter& adapter = layout.adapter();
  if (!bar || adapter.widget("rBrowserBar") == bar) return;
  TGeometryStore& store = layout.store();
  delete bar->layout();
  store.setParent("rBrowserBar", "rBrowser");
  adapter.bind("rBrowserBar", bar);
  for (const char* name : kWebBarControls) {
    if (auto* control = bar->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly)) {
      // The owner's row fixed the buttons' widths for its box; left in
      // place, Qt clamps every geometry the adapter sets to them, so the
      // buttons never reach their places and each re-layout sets them again.
      control->setMinimumSize(0, 0);
      control->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      store.setParent(name, "rBrowserBar");
      adapter.bind(name, control);
    }
  }
}

void TWebPagesWidgets::runRules(const QString& tab) {
  if (tab == "tiBrowser") {
    if (!rules_->myResizeBrowser()) return;
    TGeometryStore& store = layout.store();
    // The bar holds the address row at the page's top.
    store.setRect("rBrowserBar", {0, 0, store.width("rBrowser"),
                                  store.y("bBrowserBackward") + store.height("bBrowserBackward") + 3});
    store.setVisible("rBrowserBar", store.visible("eBrowserUrl"));
  } else if (tab == "tiVideoChat") {
    rules_->myResizeVideoChat();
  } else {
    // Its owner shows and hides the map: the rules read whether it shows.
    const QWidget* map = findView(pages[2], "osMapX");
    layout.store().setVisible("mapY", map && !map->isHidden());
    rules_->myResizeGPX();
  }
}

void TWebPagesWidgets::layoutPage(const QString& tab) {
  TPage* page = pageOf(tab);
  if (!page || placing) return;
  page->pending = false;
  // A hidden page keeps what its owners made until it is opened.
  if (!ports.activePanel || ports.activePanel() != tab) return;
  placing = true;
  page->pending = false;
  adoptViews(*page);
  runRules(tab);
  // A moved view is hidden while the adapter moves and sizes it.
  std::vector<QPointer<QWidget>> reshow;
  for (const QString& name : rules_->movedViews()) {
    QWidget* view = layout.adapter().widget(name);
    if (!view || view->isHidden()) continue;
    view->hide();
    reshow.emplace_back(view);
  }
  layout.commit();
  for (const QPointer<QWidget>& view : reshow)
    if (view) view->show();
  placing = false;
  // After the view took its new size: the web page fits the route to it.
  if (std::exchange(fitRoute, false) && ports.panMapToSequence) ports.panMapToSequence();
}

bool TWebPagesWidgets::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Show && type != QEvent::ChildAdded) return false;
  for (TPage& page : pages) {
    if (page.page != watched || page.pending || placing) continue;
    // Once the owner has finished making or showing its view.
    page.pending = true;
    QTimer::singleShot(0, this, [this, tab = page.tab] { layoutPage(tab); });
  }
  return false;
}
