#pragma once
// The main window's glue around the video panel, widget-free: moving the
// panel to a second-screen window and back, the lyrics toggle on one
// display, reopening a stalled video, the "Dynamic Video" switch and the
// player tab's hint. The widgets, the displays and the layout are ports.
// Main thread only.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class IMediaCenter;
class TPlaylistPlayer;

struct TVideoPanelPorts {
  // The displays.
  std::function<int()> screenCount;
  std::function<QRect(int index)> screenGeometry;
  // The display the main window is on.
  std::function<int()> currentDisplay;
  std::function<bool()> inFullscreen;
  std::function<void()> leaveFullscreen;
  // The second-screen window: made once, then reused.
  std::function<bool()> secondExists;
  std::function<void()> createSecond;
  std::function<void(bool noResize)> setSecondNoResize;
  // Normal state, the display's bounds, maximised and shown.
  std::function<void(const QRect& bounds)> showSecondOn;
  std::function<void()> closeSecond;
  // The panel goes into the second window sized to its client area (its
  // size is returned), or back onto the player area where the layout
  // places it.
  std::function<QSize()> movePanelToSecond;
  std::function<void()> movePanelBack;
  // The panel shown and in front; the picture control sized like it.
  std::function<void()> raisePanel;
  std::function<void()> sizeImageControlLikePanel;
  std::function<void()> showTrainingsPage;
  // The player tab shown and its click handler run.
  std::function<void()> showPlayerTab;
  // The media-information memo.
  std::function<void()> showNextMediaInfo;
  std::function<void(const QStringList& lines)> showLyrics;
  std::function<void()> hideMemo;
  // The ride follows a route (useOfGPXData > 0).
  std::function<bool()> routeRide;
  std::function<void()> configurationChanged;
  // The player tab is the active one.
  std::function<bool()> playerTabActive;
};

class TVideoPanel {
public:
  enum class TSender { none, video, mainWindow };

  TVideoPanel(IMediaCenter& center, TPlaylistPlayer& player, TVideoPanelPorts ports);

  void pVideoDblClick(TSender sender);
  // The second window's own events.
  void secondClosed() { pVideoDblClick(TSender::none); }
  void secondKeyUp(int key, bool onlyCtrl);
  void secondResized(const QSize& client);

  void replayVideo(bool counted);
  void replayImage(bool counted);
  void cbPlayDynamicVideoSpeedChange(bool fromUser);
  // The hint the player tab draws until a real picture was loaded: text
  // 2266 without a workout, 2276 for a workout whose playlists are missing
  // or empty, else none (the panel is only filled).
  QString playerHint(bool workoutLoaded, bool listsEmpty) const;

  bool useDynamicVideoSpeed = true;
  static constexpr bool useDynamicVideoSpeedDefault = true;
  QStringList displayedLyrics;
  bool isDisplayedLyrics = false;
  int replayCountVideo = 0, replayCountImage = 0;

private:
  void moveOut();
  void moveBack();

  IMediaCenter& center;
  TPlaylistPlayer& player;
  TVideoPanelPorts p;
};
