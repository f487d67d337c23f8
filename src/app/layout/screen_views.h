#pragma once
// The ride's ways of showing the window: full screen (the ride panel on
// top, the pages below, optionally the system's full screen), the split
// view (the window shrinks to the ride panel and grows back), the move to
// the next monitor, the compressed view (the ride panel's controls fill the
// compressed tab page) and the choice of the ride's tab pages. The view
// flags live in TLayoutFlags; positions and parents go through the
// geometry store; the window, its screens and the pages are reached
// through TScreenViewPorts.
//
// Main thread only; skipFormResize keeps the window's own resize chain out
// while these routines change the window's size.

#include "app/layout/layout_flags.h"

#include <QString>
#include <QStringList>

#include <functional>

class IScreenService;
class TGeometryStore;

// What the views need of the window, the pages, the menu and the settings;
// empty members answer false (or 0) and do nothing.
struct TScreenViewPorts {
  // The window: in the system's full screen; showFullScreen / showNormal;
  // the display it is on and the move to another; its height (physical).
  std::function<bool()> osFullScreen;
  std::function<void(bool on)> setOsFullScreen;
  std::function<int()> windowDisplay;
  std::function<void(int display)> moveToDisplay;
  std::function<int()> windowHeight;
  std::function<void(int height)> setWindowHeight;
  std::function<double()> zoom;  // physical pixels per logical pixel
  std::function<void()> maximizeWindow;
  // The video view is made anew after the system's full screen changed.
  std::function<void()> recreateVideoView;
  // The pages: the active one, showTabControl, showPanel, hidePanel (all).
  std::function<QString()> activePage;
  // The tab control offers this tab item (tiPlayer, tiVideoChat).
  std::function<bool(const QString& tab)> tabShown;
  std::function<void(const QString& pages, const QString& active, bool click)> showTabControl;
  std::function<void(const QString& panel)> showPanel;
  std::function<void()> hidePanels;
  std::function<void()> relayout;  // the general re-layout
  // The general re-layout without waiting for the spacing between two:
  // full screen switched on or off is laid out before the next paint.
  std::function<void()> relayoutAtOnce;
  std::function<void()> moveExercisePanelToLayout;
  // The side menu: its full-screen flag, the split and action items.
  std::function<void(bool fullscreen)> menuFullscreen;
  std::function<void()> menuShowSplit;
  std::function<void()> menuActionDone;  // hides the actions, shows full screen, unselects
  // The ride area's fill (panel, menu, overlay); 0xFF272727 is the normal look.
  std::function<void(quint32 panel, quint32 menu, bool overlay)> setRideAreaColors;
  // Settings: system full screen, split to down, compressed view and
  // editor offered; "ScreenDisplay" stored and the configuration marked.
  std::function<bool()> useOsFullScreen;
  std::function<bool()> splitToDown;
  std::function<bool()> offerCompressedView;
  std::function<bool()> offerEditor;
  std::function<bool()> fullScreenKey;  // "FullScreen"
  std::function<void(int display)> storeScreenDisplay;
  // The window sized for the current display (SizeWindow, SetScaleValue).
  std::function<void()> sizeWindow;
  // The current display's values taken again, the window as it stands
  // (InitDisplayValues, SetScaleValue): full screen already fills it.
  std::function<void()> displayValues;
  // The workout: loaded, route parts, a free training, playlist entries
  // (first, second), a group session with its video-chat address.
  std::function<bool()> workoutLoaded;
  std::function<bool()> routeParts;
  std::function<bool()> freeTraining;
  std::function<int(int list)> playlistEntries;
  std::function<bool()> groupSession;
  std::function<QString()> videoChatUrl;
  // A Reconnect All runs outside the pre-search: the reconnect panel shows.
  std::function<bool()> reconnectAllRunning;
  std::function<void()> showReconnectInfo;
  std::function<bool()> questionShown;
  // The race scene fills the player page; the open race event's name and
  // date as the player page's caption (empty: no event open).
  std::function<bool()> raceSceneShown;
  std::function<QString()> raceEventCaption;
  // The player page's tab text, as playerCaption holds it.
  std::function<void(const QString& caption)> showPlayerCaption;
};

// The tab control under a video overlay (logical pixels).
struct TOverlayFit {
  float width = 0;     // W
  float height = 0;    // H
  float shift = 0;     // the tab control moves left by this
  float overflow = 0;  // the tab control grows beyond the window by this
};

class TScreenViews {
public:
  TScreenViews(TGeometryStore& store, TLayoutFlags& flags) : store(store), flags(flags) {}

  void displayFullScreen(bool on);
  // The split view: the window shrinks to the ride panel, or grows back.
  void btDisplayViewClick();
  // The next monitor (only with more than one).
  void btSwitchClick(int displayCount);
  // The system moved the window onto another display (the rider dragged
  // it there): the window takes that display as the switch does, without
  // moving it or storing the display; nothing in full screen.
  void windowMovedToDisplay(int display);
  // The compressed view: the ride panel's controls onto tiCompressedView
  // and back (nothing when it is off).
  void tiCompressedViewClick();
  void tiCompressedViewUnclick(const QString& sender = {});
  // The ride's tab pages, page active (empty: chosen). While the race scene
  // shows, an open event offers its player page alone, captioned with the
  // event; a race without an event captions it "Race".
  void showActionArea(const QString& page);
  // The player page's caption: the race's while a race shows, else its own.
  void setPlayerCaption(const QString& caption);
  void resetPlayerCaption() { setPlayerCaption(kPlayerCaption); }
  const QString& playerCaption() const { return playerCaption_; }
  static inline const QString kPlayerCaption = QStringLiteral("MP3/Videos/...");
  static inline const QString kRaceCaption = QStringLiteral("Race");
  // The hide button of the ride panel; nothing while a question shows.
  bool btHideExerciseClick(const std::function<void()>& toggle);
  // The worker's row 2: full screen asked for again.
  void showFullScreenRow();

  // The tab control's place under a video overlay: 16:9 within 0.05 keeps
  // it; a wider window lets it overflow, a narrower one shifts it left.
  static TOverlayFit overlayFit(float width, float height, float tabHeader, float clientHeight,
                                float xwidth);
  // The controls the compressed view moves, in order.
  static const QStringList& compressedControls();

  TScreenViewPorts ports;
  const TLayoutFlags& viewFlags() const { return flags; }
  // Where the ride panel stands ("LAYOUT", "COMPRESSED", a tab's name): the
  // page model's field when given.
  QString* pExerciseParent = &ownParent;
  int currentDisplay = 0;
  int splitHeight = -1;
  // The window's height when the split began (0: never split); the ride
  // panel's strip keeps its share of it in the low window.
  int heightBeforeSplit() const { return heightBeforeSplit_; }
  float videoOverlayDiff = 0;
  bool wasOSFullscreenBefore = false;
  float osMenuHeight = 0;

private:
  int shrinkToRidePanel();
  void takeDisplay();

  QString ownParent = QStringLiteral("LAYOUT");
  QString playerCaption_ = kPlayerCaption;
  int heightBeforeSplit_ = 0;
  QString lastPanel;
  TGeometryStore& store;
  TLayoutFlags& flags;
};
