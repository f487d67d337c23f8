#pragma once
// The media engine as the program sees it: one small interface through which
// players are made and the sound output is prepared. The program reaches the
// engine only through mediaEngine(), so the engine with FFmpeg and SDL can
// become a module loaded on first use without its callers changing.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TAVPlayer;
class TKeepAwakeBackend;

class IMediaEngine {
public:
  using TKeepAwakeFactory = std::function<std::unique_ptr<TKeepAwakeBackend>()>;

  virtual ~IMediaEngine() = default;
  // Prepares the shared sound output once (SDL with the driver it chose, or
  // the silent fallback; both logged) and routes FFmpeg's lines that belong
  // to no player to the log. Later calls do nothing.
  virtual void prepareAudioOutput() = 0;
  // A new player; name marks its log lines. Main thread.
  virtual std::unique_ptr<TAVPlayer> createPlayer(const QString& name) = 0;
  // The names of the sound output devices.
  virtual QStringList audioDeviceNames() = 0;
  // The system's keep-awake request that each player holds while it plays
  // (none by default).
  virtual void setKeepAwakeFactory(TKeepAwakeFactory factory) = 0;
};

IMediaEngine& mediaEngine();
