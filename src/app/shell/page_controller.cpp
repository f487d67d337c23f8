/*
 * Decides what the window shows: one of the full pages, or the tab control with a chosen set of
 * tabs, and where the ride panel sits. Menu clicks enter through runAction, which mostly ends in
 * showTabControl or showPanel; showTabControl picks the tabs and hands over to showPanel, which
 * hides, folds, places and shows. Visibility is kept in the geometry store and asked back from
 * there. Two detours, a passing tab and a covered page, save the present view first and bring it
 * back later. Ports have to be set before pages are switched, while the menu may be missing.
 */
#include "app/shell/page_controller.h"

#include "app/shell/tab_pages.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QTabWidget>

#include <utility>

namespace {
const QString kPageTabControl = QStringLiteral("TabControl");
const QString kPageWizard = QStringLiteral("pWizard");
const QString kWorkouts = QStringLiteral("pWorkouts");
const QString kDownload = QStringLiteral("tiDownload");
const QString kDebug = QStringLiteral("pDebug");
const QString kHelp = QStringLiteral("pHelp");
const QString kPageExercise = QStringLiteral("pExercise");

// The length is passed along because a string_view need not end in a zero byte.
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
// A tab missing here either keeps the ride panel where it is (tiEditor) or makes placeRidePanel
// hide it.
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

// A later handler for the same key replaces the earlier one. showTabControl looks handlers up by
// the lower-case key, so register them in lower case.
void TPageController::setTabHandler(const QString& key, std::function<void()> handler) {
  tabHandlers[key] = std::move(handler);
}

void TPageController::notify() const {
  if (changed) changed();
}

bool TPageController::isTabItem(const QString& panel) { return tabIndex(panel) >= 0; }

// The position in kTabPages doubles as the tab's index in the tab view, so both must keep the same
// order. Returns -1 for a name that is no tab, which isTabItem relies on.
int TPageController::tabIndex(const QString& name) {
  for (size_t i = 0; i < kTabPages.size(); ++i)
    if (toQString(kTabPages[i].name) == name) return static_cast<int>(i);
  return -1;
}

// Muted because hiding tabs can move the current one. reportedTab is read back from the view at
// the end, so showPanel later reports only a real difference from this starting tab.
void TPageController::initTabs() {
  tabEventsMuted = true;
  for (size_t i = 0; i < kTabPages.size(); ++i) tabs.setTabVisible(static_cast<int>(i), false);
  tabs.setCurrentIndex(tabIndex("tiTrainings"));
  tabEventsMuted = false;
  reportedTab = tabs.currentIndex();
}

// Muted changes leave reportedTab as it was. That is how showPanel can still notice a move that
// happened while tabs were being hidden.
void TPageController::tabIndexChanged() {
  if (tabEventsMuted) return;
  reportedTab = tabs.currentIndex();
  runTabChange();
}

// Asks shown once per tab in kTabPages order; showTabControl collects its results inside that
// callback. The mute is a plain flag, cleared at the end whatever it was before, so these calls
// must not be nested in another muted stretch.
void TPageController::setTabVisibility(const std::function<bool(size_t)>& shown) {
  tabEventsMuted = true;
  for (size_t i = 0; i < kTabPages.size(); ++i) tabs.setTabVisible(static_cast<int>(i), shown(i));
  tabEventsMuted = false;
}

// An empty name spares no page. Otherwise the page about to be shown is left alone, so its detail
// rows stay open and it does not blink off.
void TPageController::hideFullPages(const QString& except) {
  for (const QString& page : {kPageWizard, kWorkouts, kDownload, kDebug, kHelp}) {
    if (!except.isEmpty() && page == except) continue;
    // The library's open detail rows close with their page.
    if (page == kWorkouts && store.visible(kWorkouts)) ports->closeExerciseDetailRows();
    store.setVisible(page, false);
  }
}

void TPageController::btHideExerciseClick() {
  const bool visible = !store.visible(kPageExercise);
  store.setVisible(kPageExercise, visible);
  ports->ridePanelToggled(visible);
}

// Goes through the toggle rather than the store, so the ports hear of the change; the visibility
// test keeps the toggle from showing a hidden panel.
void TPageController::hideRidePanel() {
  if (store.visible(kPageExercise)) btHideExerciseClick();
}

void TPageController::tabClickCheck(bool hideBrowsers, bool redisplay, bool hideExercise) {
  if (hideBrowsers) ports->hideImageVideo();
  // Empty while the tab control is hidden. The GPX map is then hidden too, and the rider page does
  // not count as active even if its tab is still the current one.
  const QString active = store.visible(kPageTabControl) ? getActivePanel() : QString();
  if (active != "tiGPX") ports->hideGPXMap();
  // The log copies its lines into the rider page's and the debug page's
  // views only while they are shown.
  mlog::connectionsPageActive = active == "tiConnections";
  mlog::debugPanelVisible = store.visible(kDebug);
  mlog::info("tabClickCheck " + TStringUtils::BoolToStr(hideBrowsers) + " " +
             TStringUtils::BoolToStr(redisplay) + " " + TStringUtils::BoolToStr(hideExercise));
  // Equal values mean the panel is in the wrong state: hide wanted (true) and visible (true)
  // toggles it off, show wanted (false) and hidden (false) toggles it on. Unequal values need
  // nothing.
  if (hideExercise == store.visible(kPageExercise)) btHideExerciseClick();
  if (redisplay) ports->redisplayPlay();
}

void TPageController::placeRidePanel(const QString& tab) {
  for (const TRideTab& ride : kRideParents) {
    if (tab != ride.tab) continue;
    // The page's full layout places the ride panel itself.
    if (ports->layoutPageIfNeeded(tab)) return;
    // In full screen the panel keeps its parent. It is also left alone when already on this tab,
    // so its x position is not reset.
    if (inFullscreenMode || pExerciseParent == ride.parent) return;
    mlog::info("pExercise.parent=" + tab);
    store.setParent(kPageExercise, tab);
    store.setX(kPageExercise, 0);
    pExerciseParent = ride.parent;
    return;
  }
  // Only tabs outside kRideParents get here, since every match above returns.
  if (tab != "tiEditor") hideRidePanel();
}

// Acts only while the recorded parent is "LAYOUT"; a panel already on a ride tab is left to
// placeRidePanel.
void TPageController::takeRidePanelFromWindow(const QString& tab) {
  if (pExerciseParent != "LAYOUT" || inFullscreenMode) return;
  for (const TRideTab& ride : kRideParents) {
    if (tab != ride.tab) continue;
    // Moved before the page's own layout runs: that layout only takes the
    // panel from the other ride pages.
    mlog::info("pExercise.parent=" + tab);
    store.setParent(kPageExercise, tab);
    store.setX(kPageExercise, 0);
    pExerciseParent = ride.parent;
    return;
  }
}

// Hides what must go before showing the new page, and sets the menu's width in between. An empty
// name closes the full pages and shows the tab control with its current tab.
void TPageController::showPanel(const QString& panel) {
  // Another step's tab item while a passing tab is shown: shown when it ends.
  if (!passing.key.isEmpty() && isTabItem(panel) && visibleTabKeys() == passing.key + ";") {
    const int index = tabIndex(panel);
    // showPassingTab itself comes through here with its own tab, which must not count as the
    // rider's choice; hence the comparison of keys. A later choice overwrites an earlier one.
    if (toQString(kTabPages[static_cast<size_t>(index)].key) != passing.key) passing.chosen = panel;
  }
  hideFullPages(panel);
  const bool fullPage = panel == kPageWizard || panel == kDebug || panel == kWorkouts ||
                        panel == kDownload || panel == kHelp;
  if (panel.isEmpty()) store.setVisible(kPageTabControl, true);
  if (fullPage) {
    hideRidePanel();
    store.setVisible(kPageTabControl, false);
  }
  // Help uses the start page's layout, so both ask for that one.
  if (panel == kPageWizard || panel == kHelp) ports->layoutPageIfNeeded(kPageWizard);
  if (menu) {
    // The start page and help have room for the menu's texts; every other
    // page takes the width.
    if (panel == kPageWizard || panel == kHelp) menu->unfoldMenu();
    else menu->foldMenu();
    // Without the action: runAction for kHome calls showPanel itself. The click here only brings
    // the menu's own state in line.
    if (panel == kPageWizard) menu->menuItemClickForTransId(TMyMenuItemList::kHome, false);
  }
  if (panel == kWorkouts) {
    // A lone "Free" filter came from a start-page shortcut, not the user.
    if (ports->workoutFilterIsOnlyFree()) ports->clearWorkoutFilters();
    // Runs after the filter reset, so the page's handler meets the filters as they will stay.
    clickPage("exercises");
    if (menu) menu->menuItemClickForTransId(TMyMenuItemList::kWorkouts, false);
  }
  if (isTabItem(panel)) {
    store.setVisible(kPageTabControl, true);
    // If this call signals a change, tabIndexChanged has already updated reportedTab by the time
    // of the test below, so the change is not reported twice.
    tabs.setCurrentIndex(tabIndex(panel));
    // The control may have moved to this tab by itself while tab items were
    // hidden; the change is reported all the same.
    if (tabs.currentIndex() != reportedTab) tabIndexChanged();
    if (panel == "tiCompressedView") {
      if (!ports->inCompressedView()) ports->compressedViewOn();
    } else {
      placeRidePanel(panel);
    }
  } else if (!panel.isEmpty()) {
    store.setVisible(panel, true);
    if (panel == kWorkouts || panel == kDownload) ports->layoutFullPage(panel);
  }
  // getActivePanel falls back to this name for pages it does not test itself, such as pWorkouts
  // and pDebug.
  if (menu) menu->activePanel = panel;
  notify();
}

// An empty name hides the full pages and the tab control together. The menu's activePanel is not
// touched, so getActivePanel may go on naming a page that is now hidden.
void TPageController::hidePanel(const QString& panel) {
  if (!panel.isEmpty()) {
    store.setVisible(panel, false);
  } else {
    hideFullPages({});
    store.setVisible(kPageTabControl, false);
  }
  notify();
}

void TPageController::showTabControl(const QString& displayPages, const QString& activePage,
                                     bool doClick) {
  // Semicolons on both sides make only whole keys match: in ";connections;bpm2;" a search for
  // ";bpm;" fails, where plain "bpm" would hit "bpm2". The request is lower-cased but the table's
  // keys are not, so those must be lower case already.
  const QString list = ";" + displayPages.toLower() + ";";
  const QString active = activePage.toLower();
  bool rideTabShown = false;
  QString page;
  setTabVisibility([&](size_t i) {
    const QString key = toQString(kTabPages[i].key);
    const bool shown = list.contains(";" + key + ";");
    if (shown && isRideKey(kTabPages[i].key)) rideTabShown = true;
    // Taken even when the active page is not among the displayed ones; with no match, the tab
    // view's current tab is used below.
    if (key == active) page = toQString(kTabPages[i].name);
    return shown;
  });
  if (!rideTabShown) store.setVisible(kPageExercise, false);
  if (page.isEmpty()) page = toQString(kTabPages[static_cast<size_t>(tabs.currentIndex())].name);
  showPanel(page);
  if (doClick) clickPage(active);
}

// Each key ends with a semicolon, as in "player;gpx;", in table order. The passing-tab tests
// compare against exactly this form.
QString TPageController::visibleTabKeys() const {
  QString keys;
  for (size_t i = 0; i < kTabPages.size(); ++i)
    if (tabs.isTabVisible(static_cast<int>(i))) keys += toQString(kTabPages[i].key) + ";";
  return keys;
}

void TPageController::showPassingTab(const QString& key) {
  // A second sign-in over the first keeps the page before the first.
  if (passing.key.isEmpty()) {
    passing.pages = visibleTabKeys();
    passing.panel = getActivePanel();
  }
  // Set before showTabControl, because showPanel recognises the passing tab by this key.
  passing.key = key.toLower();
  passing.chosen.clear();
  showTabControl(passing.key, passing.key, false);
}

void TPageController::endPassingTab(const QString& key) {
  if (passing.key.isEmpty() || passing.key != key.toLower()) return;
  // Emptied first, so each return below leaves no passing tab pending and the restoring showPanel
  // records no further choice.
  const TPassingTab ended = std::exchange(passing, {});
  // The rider chose another tab group meanwhile: that stays.
  if (visibleTabKeys() != ended.key + ";") return;
  if (!store.visible(kPageTabControl)) {
    // The rider went to a full page meanwhile: that stays too, but the tab
    // control shows next with the tab items of before, not the passing
    // tab's alone (a sign-in opened again over it keeps them as its page
    // before).
    showTabItems(ended.pages);
    return;
  }
  restoreAfterPassingTab(ended.pages, ended.panel, ended.chosen);
}

// Expects the form visibleTabKeys returns, whose closing semicolon is already there. Changes only
// which tabs are visible, not whether the tab control shows.
void TPageController::showTabItems(const QString& pages) {
  const QString list = ";" + pages;
  setTabVisibility([&](size_t i) { return list.contains(";" + toQString(kTabPages[i].key) + ";"); });
}

// The rider's choice wins over the page of before, and a tab of before is reopened with its group.
// No click handlers run.
void TPageController::restoreAfterPassingTab(const QString& pages, const QString& panel,
                                             const QString& chosen) {
  const int chosenIndex = tabIndex(chosen);
  if (chosenIndex >= 0) {
    const QString key = toQString(kTabPages[static_cast<size_t>(chosenIndex)].key);
    // A chosen tab outside the old group is added to it: pages "player;" with the choice "gpx"
    // gives "player;gpx;".
    showTabControl((";" + pages).contains(";" + key + ";") ? pages : pages + key + ";", key, false);
    return;
  }
  const int panelIndex = tabIndex(panel);
  if (panelIndex >= 0) {
    showTabControl(pages, toQString(kTabPages[static_cast<size_t>(panelIndex)].key), false);
    return;
  }
  // A full page: the tab items come back for the next time the tab control shows.
  showTabItems(pages);
  showPanel(panel);
}

bool TPageController::clickPage(const QString& key) {
  const auto handler = tabHandlers.find(key);
  if (handler == tabHandlers.end() || !handler->second) return false;
  handler->second();
  return true;
}

void TPageController::setReopenHandler(const QString& key,
                                       std::function<void(const QObject*)> handler) {
  reopenHandlers[key] = std::move(handler);
}

// Without a reopen handler, or with an empty one, this is an ordinary clickPage and the sender is
// dropped.
bool TPageController::reopenPage(const QString& key, const QObject* sender) {
  const auto handler = reopenHandlers.find(key);
  if (handler == reopenHandlers.end() || !handler->second) return clickPage(key);
  handler->second(sender);
  return true;
}

// Only ids without a case of their own in runAction reach these actions; one registered for kHome
// or kSetup is not run.
void TPageController::setMenuAction(int transId, std::function<void(bool)> action) {
  menuActions[transId] = std::move(action);
}

void TPageController::runTabChange() {
  if (tabChange) tabChange();
}

// Remembers the visible ride tabs the first time it finds some, and keeps them until showAction or
// the loss of the workout clears them. It must therefore run while the ride tabs are still up.
// With gpx and player visible and player current, lastPages becomes "gpx;player;" and
// lastActivePage "player".
bool TPageController::showBackToAction() {
  if (!workoutLoaded()) {
    lastPages.clear();
    lastActivePage.clear();
    return false;
  }
  if (!lastPages.isEmpty()) return true;
  const bool tabControlShown = store.visible(kPageTabControl);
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

// The tab control outranks full pages. The menu's activePanel is the last resort and says nothing
// about visibility.
QString TPageController::getActivePanel() const {
  if (store.visible(kPageTabControl))
    return toQString(kTabPages[static_cast<size_t>(tabs.currentIndex())].name);
  for (const QString& page : {kPageWizard, kHelp})
    if (store.visible(page)) return page;
  return menu ? menu->activePanel : QString();
}

void TPageController::hideStartPageUnderQuestion() {
  // Both tests are needed, as getActivePanel can name the start page from the menu while it is
  // hidden. showStartPageAfterQuestion depends on that same fallback to find it again.
  if (getActivePanel() != kPageWizard || !store.visible(kPageWizard)) return;
  startPageUnderQuestion = true;
  store.setVisible(kPageWizard, false);
  notify();
}

void TPageController::showStartPageAfterQuestion() {
  if (!startPageUnderQuestion) return;
  // Cleared even if the page is not shown now, so a later question does not bring it back.
  startPageUnderQuestion = false;
  if (covering || getActivePanel() != kPageWizard) return;
  showPanel(kPageWizard);
}

void TPageController::coverActivePanel() {
  // A panel opened from the closing one's follow-up covers the same page.
  if (!covering) {
    covered = getActivePanel();
    // A missing menu counts as folded, so uncoverActivePanel has nothing to unfold.
    coveredMenuFolded = !menu || menu->folded;
    covering = true;
  }
  // Before the page hides: a view under a hidden page no longer shows as
  // visible.
  coveredOverlays.setOverlays(ports->browserOverlay(), ports->videoChatOverlay());
  coveredOverlays.hideAll();
  ports->hideGPXMap();
  if (menu) menu->foldMenu();
  if (isTabItem(covered)) store.setVisible(kPageTabControl, false);
  else if (!covered.isEmpty()) store.setVisible(covered, false);
  notify();
}

void TPageController::uncoverActivePanel(bool storingRideTraining) {
  if (!covering) return;
  covering = false;
  // When a ride's training is being stored over the workouts page, that page stays hidden and the
  // menu folded; overlays are restored either way.
  if (!(storingRideTraining && covered == kWorkouts)) {
    if (isTabItem(covered)) store.setVisible(kPageTabControl, true);
    else if (!covered.isEmpty()) store.setVisible(covered, true);
    if (menu && !coveredMenuFolded) menu->unfoldMenu();
  }
  coveredOverlays.restore();
  if (getActivePanel() == "tiGPX" && !ports->gpxMapVisible()) ports->showGPXMap();
  notify();
}

void TPageController::moveTab(bool moveLeft) {
  if (closing) return;
  TMainThread::synchronize([this, moveLeft] {
    // Tested again because closing may have begun between the call and the moment this function
    // runs.
    if (closing || !store.visible(kPageTabControl)) return;
    const int count = static_cast<int>(kTabPages.size());
    int index = tabs.currentIndex();
    // One pass at most: with no visible tab the search ends.
    for (int step = 0; step < count; ++step) {
      // Adding count keeps a step left from going negative: with 10 tabs, index 0 moves to (0 - 1
      // + 10) % 10 = 9. The last step returns to the starting tab, so a lone visible tab gets its
      // handler run again.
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

void TPageController::runAction(int transId, bool selected) {
  switch (transId) {
    case TMyMenuItemList::kHome:
      leaveModes();
      if (menu) menu->unfoldMenu();
      // A full page does not move the tab control, so showPanel would report no tab change; it is
      // reported by hand here and for the other full pages.
      runTabChange();
      showPanel(kPageWizard);
      break;
    case TMyMenuItemList::kWorkouts:
      leaveModes();
      removeExercisesGroup = true;
      runTabChange();
      ports->resetDownloadCode();
      showPanel(kWorkouts);
      break;
    case TMyMenuItemList::kAction:
    case TMyMenuItemList::kEditor:
      showAction(transId == TMyMenuItemList::kEditor);
      break;
    case TMyMenuItemList::kProfile:
      leaveModes();
      showProfile();
      break;
    case TMyMenuItemList::kSetup:
      leaveModes();
      store.setVisible("btConfigBrowserBack", false);
      showTabControl(phoneMode ? "preferences;config;audio;storage;browserconfig"
                               : "preferences;config;audio;storage;browserconfig;beat",
                     "preferences", true);
      break;
    case TMyMenuItemList::kDebug:
      leaveModes();
      runTabChange();
      showPanel(kDebug);
      clickPage("debug");
      // Set directly, since this path does not itself call tabClickCheck, which derives the flag
      // from the page's visibility.
      mlog::debugPanelVisible = true;
      break;
    case TMyMenuItemList::kHelp:
      leaveModes();
      runTabChange();
      ports->openHelp();
      break;
    default: {
      const auto action = menuActions.find(transId);
      if (action != menuActions.end() && action->second) action->second(selected);
      break;
    }
  }
}

void TPageController::showAction(bool editor) {
  if (store.visible(kPageTabControl) && getActivePanel() == "tiConnections")
    ports->configureRiderDisplay();
  // The last argument asks for a visible ride panel, so the hidden one is toggled on before the
  // action area shows.
  if (!store.visible(kPageExercise)) tabClickCheck(true, true, false);
  if (menu && !menu->folded) menu->foldMenu();
  // Uses lastActivePage before it is cleared below. Clearing both lets showBackToAction record the
  // ride tabs afresh next time.
  ports->showActionArea(editor ? QStringLiteral("editor") : lastActivePage);
  lastActivePage.clear();
  lastPages.clear();
  ports->displayTrainingResult();
  if (menu && ports->eventRaceRunning()) menu->switchToFullscreen();
  if (menu) menu->hideAction();
  notify();
}

void TPageController::showProfile() {
  const int riders = ports->riderCount();
  // Read before displayConnectionsMore, and kept for the second test, so both decisions rest on
  // the same answer.
  const bool firstProfile = ports->connectionsInfoVisible();
  if (firstProfile) {
    ports->displayConnectionsMore(0);
    if (riders > 1) ports->displayConnectionsMore(1);
  }
  connectionAction = riders > 0 ? 0 : 1;
  if (firstProfile) {
    ports->inputFirstUserProfile();
    return;
  }
  showTabControl("connections;bpm;bpm2;connections2;zones", "connections", true);
}

// Profile and setup have no page name of their own: the answer is whichever tab is current at the
// time of the call. An empty result leaves the menu's active page unchanged.
QString TPageController::activePanelFor(int transId) const {
  switch (transId) {
    case TMyMenuItemList::kHome: return kPageWizard;
    case TMyMenuItemList::kWorkouts: return kWorkouts;
    case TMyMenuItemList::kProfile:
    case TMyMenuItemList::kSetup:
      return toQString(kTabPages[static_cast<size_t>(tabs.currentIndex())].name);
    case TMyMenuItemList::kDebug: return kDebug;
    case TMyMenuItemList::kHelp: return kHelp;
    default: return {};
  }
}

void TPageController::closeWindow() {
  if (closeHandler) closeHandler();
}

TTabWidgetView::TTabWidgetView(QTabWidget* tabs) : tabs(tabs) {
  // The widget as context ends the connection if it is destroyed first. onChange is looked up at
  // each signal, so it may be set or replaced after construction.
  changeConnection = QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this] {
    if (onChange) onChange();
  });
}

// The window may outlive the view and change its tabs while it is destroyed.
TTabWidgetView::~TTabWidgetView() { QObject::disconnect(changeConnection); }

void TTabWidgetView::setTabVisible(int index, bool visible) { tabs->setTabVisible(index, visible); }
bool TTabWidgetView::isTabVisible(int index) const { return tabs->isTabVisible(index); }
int TTabWidgetView::currentIndex() const { return tabs->currentIndex(); }
void TTabWidgetView::setCurrentIndex(int index) { tabs->setCurrentIndex(index); }
