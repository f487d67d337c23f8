#include "app/shell/page_controller.h"

#include "app/shell/tab_pages.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"

#include <QTabWidget>

namespace {
const QString kTabControl = QStringLiteral("TabControl");
const QString kWizard = QStringLiteral("pWizard");
const QString kWorkouts = QStringLiteral("pWorkouts");
const QString kDownload = QStringLiteral("tiDownload");
const QString kDebug = QStringLiteral("pDebug");
const QString kHelp = QStringLiteral("pHelp");
const QString kExercise = QStringLiteral("pExercise");

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Ride tabs in the order page lists remember them.
constexpr std::string_view kRideKeys[] = {"videochat", "browser", "editor", "gpx",
                                          "player", "compressed", "trainings"};

// Tabs the ride panel moves onto, with the name it then records.
struct TRideTab {
  const char* tab;
  const char* parent;
};
constexpr TRideTab kRideParents[] = {{"tiPlayer", "PLAYER"},   {"tiTrainings", "TRAININGS"},
                                     {"tiBrowser", "BROWSER"}, {"tiVideoChat", "VIDEOCHAT"},
                                     {"tiGPX", "GPX"}};

bool isRideKey(std::string_view key) {
  for (std::string_view ride : kRideKeys)
    if (ride == key) return true;
  return false;
}
}  // namespace

TPageController::TPageController(TGeometryStore& store, ITabView& tabs, bool phoneMode)
    : store(store), tabs(tabs), phoneMode(phoneMode) {}

void TPageController::setTabHandler(const QString& key, std::function<void()> handler) {
  tabHandlers[key] = std::move(handler);
}

void TPageController::notify() const {
  if (changed) changed();
}

bool TPageController::isTabItem(const QString& panel) { return tabIndex(panel) >= 0; }

int TPageController::tabIndex(const QString& name) {
  for (size_t i = 0; i < kTabPages.size(); ++i)
    if (toQString(kTabPages[i].name) == name) return static_cast<int>(i);
  return -1;
}

void TPageController::initTabs() {
  for (size_t i = 0; i < kTabPages.size(); ++i) tabs.setTabVisible(static_cast<int>(i), false);
  tabs.setCurrentIndex(tabIndex("tiTrainings"));
}

void TPageController::hideFullPages(const QString& except) {
  for (const QString& page : {kWizard, kWorkouts, kDownload, kDebug, kHelp})
    if (except.isEmpty() || page != except) store.setVisible(page, false);
}

void TPageController::placeRidePanel(const QString& tab) {
  for (const TRideTab& ride : kRideParents) {
    if (tab != ride.tab) continue;
    if (inFullscreenMode || pExerciseParent == ride.parent) return;
    mlog::info("pExercise.parent=" + tab);
    store.setParent(kExercise, tab);
    pExerciseParent = ride.parent;
    return;
  }
  if (tab != "tiEditor") store.setVisible(kExercise, false);
}

void TPageController::showPanel(const QString& panel) {
  hideFullPages(panel);
  const bool fullPage = panel == kWizard || panel == kDebug || panel == kWorkouts ||
                        panel == kDownload || panel == kHelp;
  if (panel.isEmpty()) store.setVisible(kTabControl, true);
  if (fullPage) {
    store.setVisible(kExercise, false);
    store.setVisible(kTabControl, false);
  }
  if (menu) {
    // The start page and help have room for the menu's texts; every other
    // page takes the width.
    if (panel == kWizard || panel == kHelp) menu->unfoldMenu();
    else menu->foldMenu();
    if (panel == kWizard) menu->menuItemClickForTransId(TMyMenuItemList::kHome, false);
    if (panel == kWorkouts) menu->menuItemClickForTransId(TMyMenuItemList::kWorkouts, false);
  }
  if (isTabItem(panel)) {
    store.setVisible(kTabControl, true);
    tabs.setCurrentIndex(tabIndex(panel));
    placeRidePanel(panel);
  } else if (!panel.isEmpty()) {
    store.setVisible(panel, true);
  }
  if (menu) menu->activePanel = panel;
  notify();
}

void TPageController::hidePanel(const QString& panel) {
  if (!panel.isEmpty()) {
    store.setVisible(panel, false);
  } else {
    hideFullPages({});
    store.setVisible(kTabControl, false);
  }
  notify();
}

void TPageController::showTabControl(const QString& displayPages, const QString& activePage,
                                     bool doClick) {
  const QString list = ";" + displayPages.toLower() + ";";
  const QString active = activePage.toLower();
  bool rideTabShown = false;
  QString page;
  for (size_t i = 0; i < kTabPages.size(); ++i) {
    const QString key = toQString(kTabPages[i].key);
    const bool shown = list.contains(";" + key + ";");
    tabs.setTabVisible(static_cast<int>(i), shown);
    if (shown && isRideKey(kTabPages[i].key)) rideTabShown = true;
    if (key == active) page = toQString(kTabPages[i].name);
  }
  if (!rideTabShown) store.setVisible(kExercise, false);
  if (page.isEmpty()) page = toQString(kTabPages[static_cast<size_t>(tabs.currentIndex())].name);
  showPanel(page);
  if (doClick) clickPage(active);
}

void TPageController::clickPage(const QString& key) {
  const auto handler = tabHandlers.find(key);
  if (handler != tabHandlers.end() && handler->second) handler->second();
}

bool TPageController::showBackToAction() {
  if (!hasWorkout || !hasWorkout()) {
    lastPages.clear();
    lastActivePage.clear();
    return false;
  }
  if (!lastPages.isEmpty()) return true;
  const bool tabControlShown = store.visible(kTabControl);
  for (std::string_view ride : kRideKeys) {
    for (size_t i = 0; i < kTabPages.size(); ++i) {
      if (kTabPages[i].key != ride || !tabs.isTabVisible(static_cast<int>(i))) continue;
      lastPages += toQString(ride) + ";";
      if (tabControlShown && tabs.currentIndex() == static_cast<int>(i) && lastActivePage.isEmpty())
        lastActivePage = toQString(ride);
    }
  }
  return true;
}

QString TPageController::getActivePanel() const {
  if (store.visible(kTabControl))
    return toQString(kTabPages[static_cast<size_t>(tabs.currentIndex())].name);
  for (const QString& page : {kWizard, kHelp})
    if (store.visible(page)) return page;
  return menu ? menu->activePanel : QString();
}

void TPageController::moveTab(bool moveLeft) {
  if (closing) return;
  TMainThread::synchronize([this, moveLeft] {
    if (closing || !store.visible(kTabControl)) return;
    const int count = static_cast<int>(kTabPages.size());
    int index = tabs.currentIndex();
    // One pass at most: with no visible tab the search ends.
    for (int step = 0; step < count; ++step) {
      index = (index + (moveLeft ? -1 : 1) + count) % count;
      if (!tabs.isTabVisible(index)) continue;
      mlog::info("moveTab: " + QString::number(index));
      tabs.setCurrentIndex(index);
      clickPage(toQString(kTabPages[static_cast<size_t>(index)].key));
      return;
    }
  });
}

void TPageController::leaveModes() {
  if (!menu) return;
  menu->checkForShowAction(false);
  menu->hideSplit();
  menu->hideFullscreen();
}

void TPageController::runAction(int transId, bool) {
  switch (transId) {
    case TMyMenuItemList::kHome:
      leaveModes();
      if (menu) menu->unfoldMenu();
      showPanel(kWizard);
      break;
    case TMyMenuItemList::kWorkouts:
      leaveModes();
      showPanel(kWorkouts);
      // The library catches up with what changed while it was not shown.
      clickPage("exercises");
      break;
    case TMyMenuItemList::kProfile:
      leaveModes();
      showTabControl("connections;bpm;bpm2;connections2;zones", "connections", true);
      break;
    case TMyMenuItemList::kSetup:
      leaveModes();
      showTabControl(phoneMode ? "preferences;config;audio;storage;browserconfig"
                               : "preferences;config;audio;storage;browserconfig;beat",
                     "preferences", true);
      break;
    case TMyMenuItemList::kDebug:
      leaveModes();
      showPanel(kDebug);
      break;
    case TMyMenuItemList::kHelp:
      // The help page waits for its window; the menu still leaves the modes.
      leaveModes();
      break;
    default:
      break;
  }
}

QString TPageController::activePanelFor(int transId) const {
  switch (transId) {
    case TMyMenuItemList::kHome: return kWizard;
    case TMyMenuItemList::kWorkouts: return kWorkouts;
    case TMyMenuItemList::kProfile:
    case TMyMenuItemList::kSetup:
      return toQString(kTabPages[static_cast<size_t>(tabs.currentIndex())].name);
    case TMyMenuItemList::kDebug: return kDebug;
    default: return {};
  }
}

void TPageController::closeWindow() {
  if (closeHandler) closeHandler();
}

void TTabWidgetView::setTabVisible(int index, bool visible) { tabs->setTabVisible(index, visible); }
bool TTabWidgetView::isTabVisible(int index) const { return tabs->isTabVisible(index); }
int TTabWidgetView::currentIndex() const { return tabs->currentIndex(); }
void TTabWidgetView::setCurrentIndex(int index) { tabs->setCurrentIndex(index); }
