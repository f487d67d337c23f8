#pragma once
// The debug page's tools: the state report written to the log when the page
// opens and before the logs are mailed, and the two player state lines.
// The media center's state comes through IMediaPlayerState. Main thread
// only.

#include <QString>

#include <functional>

// One player of the media center as the debug page reads it.
struct TPlayerState {
  bool displayImage = false;
  bool displayVideo = false;
  bool displayAudio = false;  // the music/video player only
  bool isPause = false;
  bool playing = false;
  QString stateText;  // PLAY, PAUSED, STOPPED, UNA or UNKN
  qint64 position = 0;  // units of 100 ns
  qint64 duration = 0;
  QString file;
};

class IMediaPlayerState {
public:
  virtual ~IMediaPlayerState() = default;
  virtual TPlayerState videoPlayer() const = 0;  // the music/video player
  virtual TPlayerState imagePlayer() const = 0;  // the route/image player
  // The media view: shown with a player, showing the video or the image player.
  virtual bool mediaControlVisible() const = 0;
  virtual bool mediaControlMediaVideo() const = 0;
  virtual bool mediaControlMediaImage() const = 0;
};

struct TDebugPagePorts {
  IMediaPlayerState* media = nullptr;  // null: no media center
  // The timing report, empty without performance counters.
  std::function<bool()> performanceInfoExists;
  std::function<QString()> performanceReport;
  std::function<int()> toolTimerInterval;
  std::function<void()> replayVideo;
  std::function<void()> replayImage;
  // "Recalc Elevation": with Alt the heights copy between two files, else
  // one file's rework.
  std::function<void(bool alt)> recalcElevation;
};

class TDebugPage {
public:
  explicit TDebugPage(TDebugPagePorts ports) : ports(std::move(ports)) {}

  void logPerformanceInfo() const;
  // Fills the two state lines.
  void btDebugCheckClick();
  void btDebugPlayVideoClick() const;
  void btDebugPlayImageClick() const;
  void btRecalcElevationClick(bool alt) const {
    if (ports.recalcElevation) ports.recalcElevation(alt);
  }

  QString lDebugPlayerVideo;
  QString lDebugPlayerImage;

  static QString playerLine(const TPlayerState& state, bool withAudio);

private:
  TDebugPagePorts ports;
};
