/*
 * Moves the main window between its tabs. When the tab index changes, tabControlChange leaves the
 * compressed view if need be, lets leaveTab commit and save the page named by shell.lastTab,
 * stores the new index there and may click the active page again through reopenActivePage. The
 * click handlers that install registers mostly call tabClickCheck first and then ask the ports for
 * a layout, with the last argument deciding whether the ride panel is hidden. Pan gestures arrive
 * through an event filter, are thinned out by time and end in cycleRideTabs, which just sets
 * another tab index.
 */
#include "app/shell/tab_switch.h"

#include "app/shell/shell_state.h"
#include "app/shell/tab_pages.h"
#include "foundation/mlog.h"

#include <QGestureEvent>
#include <QPanGesture>
#include <QWidget>

namespace {
const QString kTabControl = QStringLiteral("TabControl");
const QString kExercise = QStringLiteral("pExercise");
const QString kWizard = QStringLiteral("pWizard");

// Gestures closer together than this are one gesture.
constexpr qint64 kGestureGapMs = 500;

// Pages whose handler runs again when a tab change opens them; the others
// keep what they show.
constexpr const char* kReopenedKeys[] = {"player", "trainings", "gpx",     "connections",
                                         "editor", "bpm",       "bpm2",    "zones",
                                         "beat",   "config",    "storage", "debug"};

// The edits of the Rider tab in the order they are committed.
struct TRiderEdit {
  // A member pointer lets leaveTab test and clear each flag in one loop, and the table's order is
  // the order of the commits.
  bool TTabSwitch::*changed;
  const char* handler;
};
constexpr TRiderEdit kRiderEdits[] = {{&TTabSwitch::ftp1Changed, "eConnectionsFTP1Exit"},
                                      {&TTabSwitch::ftp2Changed, "eConnectionsFTP2Exit"},
                                      {&TTabSwitch::bpm1Changed, "eConnectionsMaxBPM1Exit"},
                                      {&TTabSwitch::bpm2Changed, "eConnectionsMaxBPM2Exit"}};

// Searches by object name ("tiGPX"), not by page key ("gpx"). The result is -1 for a panel that is
// no tab item, and callers rely on that to do nothing.
int indexOfTab(std::string_view name) {
  for (size_t i = 0; i < kTabPages.size(); ++i)
    if (kTabPages[i].name == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

TTabSwitch::TTabSwitch(TPageController& pages, TShellFlags& shell, TClock clock, bool phoneMode)
    : pages(pages), shell(shell), clock(std::move(clock)), phoneMode(phoneMode) {}

// The tab control and the page model may outlive the switch.
TTabSwitch::~TTabSwitch() {
  pages.tabView().onChange = nullptr;
  pages.setTabChange({});
}

namespace {
// Hands a page's pan gesture to the tab switch.
class TGestureFilter : public QObject {
public:
  // The switch owns the filter through gestureFilter, so the reference held here does not outlive
  // its target.
  explicit TGestureFilter(TTabSwitch& tabs) : tabs(tabs) {}

protected:
  // Returns false on every path: the filter only listens, and the page still receives its own
  // event.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Gesture) return false;
    auto* gestures = static_cast<QGestureEvent*>(event);
    if (QGesture* pan = gestures->gesture(Qt::PanGesture)) {
      // The hot spot is in screen coordinates and is mapped into the watched page. The cast holds
      // because watchGestures installs the filter on widgets only.
      const QPointF at = static_cast<QWidget*>(watched)->mapFromGlobal(pan->hotSpot());
      tabs.tabControlGesture(TTabSwitch::kPanGesture, "igiPan", watched->metaObject()->className(),
                             at);
    }
    return false;
  }

private:
  TTabSwitch& tabs;
};
}  // namespace

// One filter serves all pages and is created on the first call. Null entries are skipped. Qt
// delivers gesture events only to widgets that grabbed the gesture, so both calls are needed for
// each page.
void TTabSwitch::watchGestures(const std::vector<QWidget*>& watched) {
  if (!gestureFilter) gestureFilter = std::make_unique<TGestureFilter>(*this);
  for (QWidget* page : watched) {
    if (!page) continue;
    page->grabGesture(Qt::PanGesture);
    page->installEventFilter(gestureFilter.get());
  }
}

void TTabSwitch::install() {
  pages.tabView().onChange = [this] { pages.tabIndexChanged(); };
  pages.setTabChange([this] { tabControlChange(); });
  pages.setTabHandler("wizard", [this] { tiWizardClick(); });
  pages.setTabHandler("audio", [this] { tiAudioClick(); });
  pages.setTabHandler("config", [this] { tiConfigClick(); });
  pages.setTabHandler("preferences", [this] { tiPreferencesClick(); });
  pages.setTabHandler("connections", [this] { tiConnectionsClick(); });
  pages.setTabHandler("connections2", [this] { tiConnections2Click(); });
  pages.setTabHandler("debug", [this] { tiDebugClick(); });
  pages.setTabHandler("editor", [this] { tiEditorClick(); });
  pages.setTabHandler("gpx", [this] { tiGPXClick(); });
  pages.setTabHandler("beat", [this] { tiBeatClick(); });
  pages.setTabHandler("exercises", [this] { tiExercisesClick(); });
  // A reopen is kept apart from a click, because tiExercisesClick treats the ride panel
  // differently for a zoom button, a re-layout and a real click.
  pages.setReopenHandler("exercises", [this](const QObject* sender) {
    tiExercisesClick(isZoomSender(sender) ? TOpening::zoom : TOpening::relayout);
  });
}

// An index outside the table, such as -1 for no tab, gives an empty key. It matches no page, so
// callers can compare it without a check of their own.
QString TTabSwitch::tabKey(int index) const {
  if (index < 0 || index >= static_cast<int>(kTabPages.size())) return {};
  const std::string_view key = kTabPages[static_cast<size_t>(index)].key;
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

float TTabSwitch::tabHeight() const { return pages.geometry().height(kTabControl); }

// ---- Tab change ------------------------------------------------------------------

void TTabSwitch::tabControlChange() {
  // The save panel's own tab moves must not save what it is storing.
  if (inStoreProcess) return;
  // The early return above leaves lastTab as it was, so a later change still sees the page
  // recorded before the storing began.
  const int current = pages.tabView().currentIndex();
  mlog::info("tabControlChange " + QString::number(shell.lastTab) + "->" +
             QString::number(current));
  IPagePorts& ports = pages.pagePorts();
  // Leaving the compressed view has a fixed order: full screen is reset first, then the view is
  // switched off, and then the ride panel is taken back from the window for the tab now current.
  // With no valid tab index that last step is skipped.
  if (tabKey(current) != "compressed" && ports.inCompressedView()) {
    if (pages.inFullscreenMode && pages.sideMenu()) {
      mlog::info("Revert FullScreenMode");
      pages.sideMenu()->resetFullScreen();
    }
    mlog::info("Revert CompressedView");
    ports.compressedViewOff();
    const size_t index = static_cast<size_t>(current);
    if (current >= 0 && index < kTabPages.size()) {
      const std::string_view name = kTabPages[index].name;
      pages.takeRidePanelFromWindow(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
  }
  // The compressed tab's own click: the rider's click on its header puts the
  // ride panel onto it, as the page switch does.
  if (tabKey(current) == "compressed" && !ports.inCompressedView()) ports.compressedViewOn();
  // Kept because lastTab is overwritten below while reopenActivePage still needs the old index. A
  // negative value means there is no page to leave.
  const int previous = shell.lastTab;
  if (previous >= 0) leaveTab(tabKey(previous));
  ports.checkSendRiderXML();
  // The active tab's frame follows through the tab bar's selected look.
  shell.lastTab = current;
  lastTabWasBrowser = false;
  if (shell.finishedFormActivated) reopenActivePage(previous);
  // The audio page's output list is read when the rider opens it: asking for
  // the device names earlier would load the media engine at every start.
  if (shell.finishedFormActivated && tabKey(current) == "audio" && audioOpened) audioOpened();
}

// The connections and config saves depend on their enabled state alone and can run whichever page
// is left; the other steps belong to one page key. The rider edits must come before the save, or
// it would miss them.
void TTabSwitch::leaveTab(const QString& key) {
  IPagePorts& ports = pages.pagePorts();
  if (key == "exercises" && lastActiveTab != "pWorkouts") ports.closeExerciseDetailRows();
  if (key == "connections") {
    // Each exit handler marks the connections changed; the save below
    // writes them all at once.
    for (const TRiderEdit& edit : kRiderEdits) {
      if (!(this->*edit.changed)) continue;
      // Cleared before the handler runs, so a nested pass through here would not commit the same
      // edit twice.
      this->*edit.changed = false;
      ports.commitRiderEdit(edit.handler);
    }
    ports.closeRiderPanels();
  }
  if (ports.connectionsSaveEnabled()) ports.saveConnections();
  if (ports.configSaveEnabled()) ports.saveConfig();
  if (key == "zones") ports.saveZones();
  if (key == "browser" && ports.browserCookiesWanted()) {
    mlog::info("Request Browser-Cookies");
    ports.requestBrowserCookies();
  }
}

// Works from the active panel, not from the tab index. For example, "tiGPX" is index 4 with key
// "gpx", which is in kReopenedKeys, so the page is clicked again; "tiExercises" is not in the list
// and stays as it is.
void TTabSwitch::reopenActivePage(int previousTab) {
  const QString active = pages.getActivePanel();
  const int index = indexOfTab(active.toStdString());
  if (index < 0) return;  // a full page: nothing to prepare again
  const QString key = tabKey(index);
  bool reopened = false;
  for (const char* reopenedKey : kReopenedKeys) reopened = reopened || key == reopenedKey;
  if (!reopened) return;
  // Coming back from the Training tab itself, the training is still drawn.
  const bool skip = key == "trainings" && previousTab == indexOfTab("tiTrainings");
  // The flag may already be set by someone else, so its old value is put back after the click
  // instead of false.
  const bool keptSkip = skipDisplayTraining;
  if (skip) skipDisplayTraining = true;
  pages.clickPage(key);
  if (skip) skipDisplayTraining = keptSkip;
}

// ---- Gesture ---------------------------------------------------------------------

void TTabSwitch::tabControlGesture(int gestureId, const QString& gestureName,
                                   const QString& senderClass, QPointF at) {
  // The gap counts from the last accepted gesture, since dropped events do not move lastGesture:
  // of events at 1000, 1300 and 1600 ms the first and third pass. lastGesture starts at half the
  // lowest qint64, so the first subtraction cannot overflow.
  const qint64 now = clock();
  // One swipe produces a burst of events.
  if (now - lastGesture < kGestureGapMs) return;
  lastGesture = now;
  QString line = "tabControl-Gesture: " +
                 (gestureName.isEmpty() ? QString::number(gestureId) : gestureName);
  if (!senderClass.isEmpty())
    line += " from " + senderClass + " " + QString::number(at.x()) + "/" +
            QString::number(at.y()) + " " + gestureRect() + " false";
  mlog::info(line);
  // Other gestures are only logged, and so is a pan while the play files grid is visible.
  if (gestureId == kPanGesture && !pages.pagePorts().playFilesGridVisible()) cycleRideTabs();
}

// Used for the log line only; pages other than the player and training give -1 for each edge. The
// player's area is inset by 10 at top and bottom: with a summed y of 50, a height of 200 and scale
// 1 it runs from 60 to 240.
QString TTabSwitch::gestureRect() const {
  const TGeometryStore& store = pages.geometry();
  const double scale = zoom ? zoom() : 1.0;
  const QString active = pages.getActivePanel();
  double left = -1, right = -1, top = -1, bottom = -1;
  if (active == "tiPlayer") {
    left = (store.x(kTabControl) + store.x("pVideo")) * scale;
    right = left + store.width("pVideo") * scale;
    top = (store.y(kTabControl) + store.y("pVideo") + 10) * scale;
    bottom = top + (store.height("pVideo") - 20) * scale;
  } else if (active == "tiTrainings") {
    left = store.x(kTabControl) * scale;
    right = left + store.width(kTabControl) * scale;
    top = (store.y(kTabControl) + store.y("pTrainingResults") + 10) * scale;
    bottom = top + (store.height("sgTrainingLaps") + 44 - 20) * scale;
  }
  return QString::number(left) + "/" + QString::number(right) + " " + QString::number(top) +
         "/" + QString::number(bottom);
}

// The cycle is player, GPX, training and back to the player, leaving out GPX when its tab is
// hidden. On any other page next stays -1 and nothing moves.
void TTabSwitch::cycleRideTabs() {
  ITabView& tabs = pages.tabView();
  const QString active = pages.getActivePanel();
  int next = -1;
  if (active == "tiPlayer")
    next = tabs.isTabVisible(indexOfTab("tiGPX")) ? indexOfTab("tiGPX") : indexOfTab("tiTrainings");
  else if (active == "tiGPX")
    next = indexOfTab("tiTrainings");
  else if (active == "tiTrainings")
    next = indexOfTab("tiPlayer");
  if (next >= 0) tabs.setCurrentIndex(next);
}

// ---- Tab handlers ------------------------------------------------------------------

void TTabSwitch::tiWizardClick() {
  const TGeometryStore& store = pages.geometry();
  const bool overlays = store.visible("pHelp") || store.visible("pInvite");
  // With the download page visible, or help or an invitation showing while the start page is
  // hidden, the start page is just brought up, without the tab check or layout.
  if (store.visible("tiDownload") || (!store.visible(kWizard) && overlays)) {
    pages.showPanel(kWizard);
    return;
  }
  mlog::info("tiWizardClick " + QString::number(tabHeight()));
  pages.tabClickCheck(true, true, true);
  pages.pagePorts().layoutPageIfNeeded(kWizard);
  // Visibility is read again because the calls above may have changed it, while overlays still
  // holds the state from the start of the click.
  if (!store.visible(kWizard) && !overlays) pages.showPanel(kWizard);
}

// The settings pages share one layout.
void TTabSwitch::settingsPageClick(const char* handler) {
  mlog::info(handler);
  pages.tabClickCheck(true, true, true);
  pages.pagePorts().layoutPageIfNeeded("tiConfig");
}

void TTabSwitch::tiAudioClick() {
  settingsPageClick("tiAudioClick");
  if (audioOpened) audioOpened();
}
void TTabSwitch::tiConfigClick() { settingsPageClick("tiConfigClick"); }
void TTabSwitch::tiPreferencesClick() { settingsPageClick("tiPreferencesClick"); }

void TTabSwitch::tiConnectionsClick() {
  mlog::info("tiConnectionsClick");
  IPagePorts& ports = pages.pagePorts();
  // During a ride the ride panel stays above the rider page.
  const bool hide = !pages.workoutLoaded() || !ports.rideRunning() || phoneMode;
  pages.tabClickCheck(true, true, hide);
  if (!ignoreConnectionResizing) ports.layoutPageIfNeeded("tiConnections");
  ports.refreshRiderChoice();
  // Runs after the refresh; an empty rider list gets its first rider here.
  if (ports.riderCount() == 0) ports.createFirstRider();
}

void TTabSwitch::tiConnections2Click() {
  mlog::info("tiConnections2Click");
  pages.tabClickCheck(true, true, true);
}

void TTabSwitch::tiDebugClick() {
  mlog::info("tiDebugClick");
  pages.pagePorts().hideGPXMap();
  pages.tabClickCheck(true, true, true);
  pages.pagePorts().layoutPageIfNeeded("pDebug");
}

// The parent is recorded twice, in the geometry store under the tab's name and in pExerciseParent
// under a separate label, and both must change together.
void TTabSwitch::moveRidePanelTo(const QString& tab, const char* parent) {
  mlog::info("pExercise.parent=" + tab);
  pages.geometry().setParent(kExercise, tab);
  pages.geometry().setX(kExercise, 0);
  pages.pExerciseParent = parent;
}

void TTabSwitch::tiEditorClick() {
  mlog::info("tiEditorClick");
  pages.tabClickCheck(true, false, false);
  // The first click with owner 0 or -1 only takes the playlist grids. The ride panel moves here
  // only when the editor already owned them.
  if (playListOwner == 1) {
    moveRidePanelTo("tiEditor", "EDITOR");
  } else {
    playListOwner = 1;
    mlog::info("tiEditorClick finished");
  }
  if (editorOpened) editorOpened();
  pages.pagePorts().layoutPageIfNeeded("tiEditor");
}

void TTabSwitch::tiGPXClick() {
  const TGeometryStore& store = pages.geometry();
  float h = tabHeight();
  // A hidden ride panel's height is taken off: a tab height of 340 with a hidden panel of 80 gives
  // 260, under 300, so a phone keeps the panel hidden.
  if (!store.visible(kExercise)) h -= store.height(kExercise);
  mlog::info("tiGPX-Click " + QString::number(h));
  pages.tabClickCheck(true, true, phoneMode && h < 300);
  // The layout call comes first in the condition, so it runs in full screen too. The panel is
  // moved only if that call returns false outside full screen.
  if (!pages.pagePorts().layoutPageIfNeeded("tiGPX") && !pages.inFullscreenMode)
    moveRidePanelTo("tiGPX", "GPX");
  if (gpxOpened) gpxOpened();
}

void TTabSwitch::tiBeatClick() {
  mlog::info("tiBeatClick");
  pages.tabClickCheck(true, true, true);
  if (beatOpened) beatOpened();
}

bool TTabSwitch::isZoomSender(const QObject* sender) {
  if (!sender) return false;
  const QString name = sender->objectName();
  return name == QLatin1String("btConfigScalePlus") || name == QLatin1String("btConfigScaleMinus");
}

void TTabSwitch::tiExercisesClick(TOpening by) {
  mlog::info("tiExercisesClick");
  const TGeometryStore& store = pages.geometry();
  // A grid of 350 with a hidden ride panel of 80 counts as 270, so a click during a ride keeps the
  // panel hidden; with the panel visible it counts as 350 and the panel stays. A zoom never hides
  // it.
  float a = store.height("sgExercises");
  if (!store.visible(kExercise)) a -= store.height(kExercise);
  // A short grid during a ride hides the ride panel to make room.
  bool hide = (!pages.workoutLoaded() || !pages.pagePorts().rideRunning() || a < 300) &&
              by == TOpening::click;
  // A resize is no click of the rider's: a chosen workout keeps its Play
  // button, and a panel the rider had closed does not come back.
  if (by == TOpening::relayout) hide = !store.visible(kExercise);
  pages.tabClickCheck(true, true, hide);
  pages.pagePorts().layoutPageIfNeeded("pWorkouts");
}
