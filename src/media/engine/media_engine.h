#pragma once
// The media engine as the program sees it: one small interface through which
// players are made, the sound output is prepared and files are measured.
// FFmpeg and SDL live in a module the program loads the first time a player,
// a measurement or a video view is wanted ("spindora-media.so",
// src/media/module); nothing here needs their libraries. The program fills
// in where the engine comes from (installMediaEngineSource). When it gives
// none, mediaEngine() is an engine that plays nothing: its players fail
// every opening with the reason, so the rest of the program runs on.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class IAVFrameRenderer;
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
  // The length of a media file as its container states it, in seconds (0
  // when it states none); nothing is decoded. Raises std::runtime_error
  // "Failed to open the file: ..." when the file cannot be read. Any thread.
  virtual double probeSeconds(const QString& file) = 0;
  // The whole-second playing time of an MP3 or WAV file from its frames (0
  // when unknown: the caller probes the container next). Any thread.
  virtual int mpegSeconds(const QString& file) = 0;
  // The ID3v2 "TBPM" frame of an MP3 file, nullopt when there is none.
  // Raises std::runtime_error when the file is no MPEG file (or cannot be
  // read without the engine). Any thread.
  virtual std::optional<QString> bpmFrame(const QString& file) = 0;
  // The SDL view's drawing (nullptr when the engine has none).
  virtual std::unique_ptr<IAVFrameRenderer> createFrameRenderer() = 0;
};

// The engine: the one the program's source gives, loaded on the first call
// (from any thread: the first caller loads, the others wait), else the
// engine that plays nothing.
IMediaEngine& mediaEngine();
// Why mediaEngine() plays nothing; empty while the engine is there (or not
// asked for yet).
QString mediaEngineError();

// Where the engine comes from: load gives the engine, or nullptr with why()
// saying what went wrong. Set once by the program before its first use.
void installMediaEngineSource(std::function<IMediaEngine*()> load, std::function<QString()> why);
