#pragma once
// The pages that carry an embedded web view: the browser page (navigation
// bar over the browser), the video-chat page (the chat's browser, the
// group-session grid beside it) and the route map page. Each lays out only
// while its tab is the active one: the ride panel moves onto the page's top
// and the page's rectangle fills the rest. A web view is moved only when its
// place really changes (moving one is costly and makes it flicker). Works on
// the geometry store only; main thread.

#include <QString>
#include <QStringList>

#include <functional>

class TGeometryStore;

// The design values the rules read and never set.
struct TWebPagesDesign {
  static constexpr float kBarButton = 32;
  static constexpr float kBarTop = 4;
  static constexpr float kMapTop = 30;
  static void seed(TGeometryStore& store);
};

struct TWebPagesLayoutPorts {
  // The visible tab item ("tiBrowser", ...) and whether the tab control shows.
  std::function<QString()> activePanel;
  std::function<bool()> tabControlVisible;
  std::function<float()> tabControlWidth;
  std::function<float()> tabHeight;  // getTabHeight
  std::function<bool()> fullscreen;
  // Moves the ride panel onto tab at (0, 0) and records parentName.
  std::function<void(const QString& tab, const QString& parentName)> takeExercisePanel;
  // A training platform's sign-in waits in the browser.
  std::function<bool()> waitingForPlatformLogin;
  // Entries of the address history combo.
  std::function<int()> browserHistoryCount;
  // The store names of the browser page's web views that exist now.
  std::function<QStringList()> browserViews;
  std::function<bool()> videoChatExists;
  // A race scene shows: the group grid's display choice stays hidden.
  std::function<bool()> raceScene;
  // The first playlist holds an entry: the player's sound control comes onto
  // the video-chat page above the group grid.
  std::function<bool()> playListHasEntries;
  // The sound control now stands on the video-chat page: its owner places
  // the buttons and the volume bar inside it for there.
  std::function<void()> soundMovedToVideoChat;
  // The session table sized by its rule for the tab page's room now: the
  // window may have changed since the player page last laid it out.
  std::function<void()> sizeGroupSessionGrid;
  std::function<bool()> mapExists;
  // A workout with a route is loaded; the map centres on its sequence.
  std::function<bool()> routeLoaded;
  std::function<void()> panMapToSequence;
};

class TWebPagesLayout {
public:
  explicit TWebPagesLayout(TGeometryStore& store, TWebPagesLayoutPorts ports);

  // Each returns false when its page is not the active one (nothing placed).
  bool myResizeBrowser();
  bool myResizeVideoChat();
  bool myResizeGPX();

  // Web views moved by the last layout (hidden while moved by the caller).
  const QStringList& movedViews() const { return moved; }

private:
  bool pageFrame(const QString& tab, const QString& rect, const QString& parentName);
  void placeBrowserButtons();
  void placeBrowserAddress();
  void placeBrowserView(const QString& view);
  // The group grid, its choice and clock onto the video-chat page, left of
  // the chat; returns the room they take (0 without a grid).
  float placeVideoChatGroupGrid();
  // The player's sound control in one bar right of the reload button, over
  // the group grid of width gridWidth.
  void placeVideoChatSound(float gridWidth);
  void placeVideoChatView(float left);
  // Sets a view's rectangle when it differs; records the move.
  void moveView(const QString& view, float x, float y, float width, float height);

  TGeometryStore& store;
  TWebPagesLayoutPorts ports;
  QStringList moved;
};
