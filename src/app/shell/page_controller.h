#pragma once
// The page model of the main window: one page at a time right of the side
// menu, either a full-page panel (start page, workout library, download,
// debug) or the tab control with the tab items of one group. Visibility goes
// through the geometry store, so the layout and the pages agree. It is also
// the side menu's host: the menu's clicks choose page groups here. Main
// thread only, except moveTab, which hands its work to the main thread.

#include "app/shell/my_menu_item_list.h"
#include "app/shell/page_ports.h"
#include "ui/logical_geometry.h"

#include <QMetaObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>

// The tab control as the page model sees it; the index is the tab index of
// kTabPages.
class ITabView {
public:
  virtual ~ITabView() = default;
  virtual void setTabVisible(int index, bool visible) = 0;
  virtual bool isTabVisible(int index) const = 0;
  virtual int currentIndex() const = 0;
  virtual void setCurrentIndex(int index) = 0;
  // The tab control's change event: after every change of the current tab,
  // by the user or by code.
  std::function<void()> onChange;
};

class QObject;
class QTabWidget;

// The window's tab control.
class TTabWidgetView : public ITabView {
public:
  explicit TTabWidgetView(QTabWidget* tabs);
  ~TTabWidgetView() override;
  TTabWidgetView(const TTabWidgetView&) = delete;
  TTabWidgetView& operator=(const TTabWidgetView&) = delete;
  void setTabVisible(int index, bool visible) override;
  bool isTabVisible(int index) const override;
  int currentIndex() const override;
  void setCurrentIndex(int index) override;

private:
  QTabWidget* tabs;
  QMetaObject::Connection changeConnection;
};

class TPageController : public IMenuHost {
public:
  TPageController(TGeometryStore& store, ITabView& tabs, bool phoneMode);

  void setMenu(TMyMenuItemList* list) { menu = list; }
  // Called after a page change (the layout carries the store onto widgets).
  void setChanged(std::function<void()> handler) { changed = std::move(handler); }
  // A page's click handler by page key ("connections", "preferences", …);
  // pages register theirs as they arrive.
  void setTabHandler(const QString& key, std::function<void()> handler);
  // A loaded workout (the ride subsystem); empty: none.
  void setHasWorkout(std::function<bool()> test) { hasWorkout = std::move(test); }
  bool workoutLoaded() const { return hasWorkout && hasWorkout(); }
  void setCloseWindow(std::function<void()> close) { closeHandler = std::move(close); }
  // The pages' subsystems; null: none (their steps are left out).
  void setPorts(IPagePorts* pagePorts) { ports = pagePorts ? pagePorts : &noPorts; }
  IPagePorts& pagePorts() const { return *ports; }
  // The tab control's change handler, which the menu runs before it
  // switches to a full page.
  void setTabChange(std::function<void()> change) { tabChange = std::move(change); }
  // The tab control's change event. Showing and hiding tab items may move
  // the control's current tab by itself; the page model reports one change
  // when its own step has set the tab.
  void tabIndexChanged();
  // Another entry's action (zoom, display switch, microphone, alarm …).
  void setMenuAction(int transId, std::function<void(bool selected)> action);

  // At start every tab item is hidden and the Training tab is active.
  void initTabs();
  // panel: a full-page panel, a tab item name ("tiConnections") or empty
  // (the tab control with its current tab).
  void showPanel(const QString& panel);
  void hidePanel(const QString& panel);
  void showTabControl(const QString& displayPages, const QString& activePage, bool doClick);
  // A page that takes the tab control for a while, by its key (the sign-in
  // view on the browser tab). Its end brings back the tab items shown
  // before with their page, or with the tab item another step chose
  // meanwhile (the trainings after an upload's sign-in); a page the rider
  // went to meanwhile stays (a full page over the tab items of before).
  void showPassingTab(const QString& key);
  void endPassingTab(const QString& key);
  bool showBackToAction() override;
  QString getActivePanel() const;
  // A panel over the pages (the save/open panel): the menu folds, the
  // active page hides, and the browser, the video chat and the route map,
  // which would paint over the panel, hide while it is open. Closing shows
  // that page again and gives the menu back its width; a ride's training
  // stored over the workouts page leaves it hidden (the store's follow-up
  // shows the trainings). The browser and the video chat come back when
  // they were visible, the route map whenever the GPX tab shows again.
  void coverActivePanel();
  void uncoverActivePanel(bool storingRideTraining);
  // A question over the start page hides it while it shows (the start page
  // the page shown); after the answer the page it hid comes back, unless a
  // panel covers the pages by then or another page was chosen meanwhile.
  void hideStartPageUnderQuestion();
  void showStartPageAfterQuestion();
  // The page hidden by coverActivePanel, empty when none is covered.
  QString coveredPanel() const { return covering ? covered : QString(); }
  // A tab item (tiPlayer, tiGPX, ...) shown in the tab control's row.
  bool tabItemVisible(const QString& name) const {
    const int index = tabIndex(name);
    return index >= 0 && tabs.isTabVisible(index);
  }
  // The remote buttons and shifters: the next visible tab to the left or
  // right, wrapping. Any thread; nothing once closing has begun.
  void moveTab(bool moveLeft);
  void beginClosing() { closing = true; }
  // The ride panel's hide button: shows a hidden ride panel, hides a shown one.
  void btHideExerciseClick();
  // The step every tab handler shares: hide the embedded browsers, run the
  // ride's pending redisplays, hide (else show) the ride panel.
  void tabClickCheck(bool hideBrowsers, bool redisplay, bool hideExercise);
  // Runs a page's click handler by its key; false when it has none.
  bool clickPage(const QString& key);
  // A page's opening as the window's re-layout runs it again (the visible
  // page follows its new size); a page without one of its own runs its
  // click handler. The sender is the re-layout's: the zoom buttons open a
  // page differently from a resize of the window; null for a resize.
  void setReopenHandler(const QString& key, std::function<void(const QObject* sender)> handler);
  bool reopenPage(const QString& key, const QObject* sender = nullptr);
  const ITabView& tabView() const { return tabs; }
  ITabView& tabView() { return tabs; }
  TGeometryStore& geometry() { return store; }
  TMyMenuItemList* sideMenu() const { return menu; }

  // IMenuHost
  void runAction(int transId, bool selected) override;
  QString activePanelFor(int transId) const override;
  void closeWindow() override;
  bool inCompressedView() const override { return ports->inCompressedView(); }
  void leaveCompressedView() override { ports->compressedViewOff(); }
  // The compressed view left by a tab change leaves the ride panel on the
  // window: a ride tab takes it onto its page, as the page switch does.
  void takeRidePanelFromWindow(const QString& tab);
  void displayFullScreen(bool on) override {
    if (fullScreen) fullScreen(on);
  }
  // The side menu's full-screen entry (the ride display's views).
  void setFullScreen(std::function<void(bool on)> handler) { fullScreen = std::move(handler); }

  QString lastPages;
  QString lastActivePage;
  QString pExerciseParent;
  bool inFullscreenMode = false;
  // The workout grid offers no group filter on its first column (set by the
  // Workouts entry, read by the library).
  bool removeExercisesGroup = false;
  // The rider page's opening mode: 0 riders exist, 1 the first is made.
  int connectionAction = 0;

private:
  static bool isTabItem(const QString& panel);
  static int tabIndex(const QString& name);
  void hideFullPages(const QString& except);
  void placeRidePanel(const QString& tab);
  void hideRidePanel();
  void setTabVisibility(const std::function<bool(size_t index)>& shown);
  QString visibleTabKeys() const;
  // The tab items of a page list ("a;b;"), for the next time the tab control shows.
  void showTabItems(const QString& pages);
  void restoreAfterPassingTab(const QString& pages, const QString& panel, const QString& chosen);
  void leaveModes();
  void showAction(bool editor);
  void showProfile();
  void runTabChange();
  void notify() const;

  TGeometryStore& store;
  ITabView& tabs;
  bool phoneMode;
  TMyMenuItemList* menu = nullptr;
  // The passing tab's key; the tab keys ("a;b;") and the page shown before
  // it; the tab item chosen while it is shown.
  struct TPassingTab {
    QString key, pages, panel, chosen;
  } passing;
  std::map<QString, std::function<void()>> tabHandlers;
  std::map<QString, std::function<void(const QObject*)>> reopenHandlers;
  std::function<bool()> hasWorkout;
  std::function<void()> closeHandler;
  std::function<void()> changed;
  std::function<void()> tabChange;
  std::function<void(bool)> fullScreen;
  std::map<int, std::function<void(bool)>> menuActions;
  IPagePorts noPorts;
  IPagePorts* ports = &noPorts;
  std::atomic<bool> closing{false};
  bool tabEventsMuted = false;
  int reportedTab = -1;
  bool covering = false;
  bool startPageUnderQuestion = false;
  TOverlayCover coveredOverlays;
  QString covered;
  bool coveredMenuFolded = true;
};
