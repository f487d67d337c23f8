#pragma once
// The media center's neighbours as ports: the platform media player that
// plays music files and the alarm, the video view as the center moves and
// binds it, and the host that makes views. The Qt side lives in
// src/media/views; tests use fakes.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class TAVPlayer;

// A simple media player: one file at a time, sound only. Times in 100-ns
// units (10,000,000 per second).
class IPlatformMediaPlayer {
public:
  enum class TState { Unavailable, Playing, Stopped };
  virtual ~IPlatformMediaPlayer() = default;
  // Loads the file (stopped at its start); throws on a file it cannot open.
  virtual void setFileName(const QString& file) = 0;
  virtual QString fileName() const = 0;
  virtual bool hasMedia() const = 0;
  virtual void play() = 0;
  virtual void stop() = 0;
  virtual void clear() = 0;
  virtual int64_t currentTime() const = 0;
  virtual void setCurrentTime(int64_t time) = 0;
  virtual int64_t duration() const = 0;
  virtual void setVolume(double volume) = 0;
  virtual TState state() const = 0;
};

enum class TMediaViewKind { Standard, OpenGL, SDL };

// The one video view as the media center uses it.
class IMediaControl {
public:
  virtual ~IMediaControl() = default;
  virtual TAVPlayer* player() const = 0;
  // Unregisters from the old player and registers with the new one.
  virtual void setPlayer(TAVPlayer* player) = 0;
  virtual double x() const = 0;
  virtual double y() const = 0;
  virtual double width() const = 0;
  virtual double height() const = 0;
  virtual void setPosition(double x, double y) = 0;
  virtual void setWidth(double width) = 0;
  virtual void setHeight(double height) = 0;
  virtual bool hasParent() const = 0;
  // The panel (a widget) the view sits in.
  virtual void setParentPanel(QObject* panel) = 0;
  virtual bool visible() const = 0;
  virtual void setVisible(bool visible) = 0;
  virtual void bringToFront() = 0;
  // Standard view only: bitmap interpolation off (true) or on.
  virtual void setInterpolationOff(bool off) = 0;
  virtual void beginUpdate() = 0;
  virtual void endUpdate() = 0;
};

// Makes the views; a view's double click reaches the host's handler.
class IMediaViewHost {
public:
  virtual ~IMediaViewHost() = default;
  virtual std::unique_ptr<IMediaControl> createView(TMediaViewKind kind) = 0;
};
