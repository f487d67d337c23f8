#include "media/engine/media_engine.h"

#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "media/engine/av_error.h"
#include "media/engine/av_player.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace {

// A player without an engine: every opening fails with the reason, the way
// a file that cannot be read fails, so its callers go on as they do then.
class TMissingAVPlayer final : public TAVPlayer {
public:
  TMissingAVPlayer(QString name, QString error) : name_(std::move(name)), error_(std::move(error)) {}
  // The flag is shared with the calls OpenMovie has queued, so it outlives the player and tells
  // them that it is gone.
  ~TMissingAVPlayer() override { *alive_ = false; }

  // A blocking open reports by exception and does not call OnConnectionError. A non-blocking one
  // returns normally and leaves the report to the main thread's queue.
  void OpenMovie(const QString& movie, bool, bool block) override {
    mlog::error(name_ + ": " + movie + " not opened: " + error_);
    if (block) throw EAVError("Failed to open the file:" + error_);
    // Reported later, as an engine's open thread would.
    TMainThread::queue([this, alive = alive_] {
      // The flag must be tested first: the player may have been destroyed while the call waited,
      // and OnConnectionError is reached through this. The handler is looked up only now, so one
      // assigned after OpenMovie returned but before this runs is still called.
      if (*alive && OnConnectionError) OnConnectionError(*this, error_);
    });
  }

  QString name() const override { return name_; }
  QString InputFormat() const override { return {}; }
  // Most settings are accepted and dropped, so reading one back gives the fixed value: after
  // setLoop(true), Loop() is still false. Volume and audio device are the two that are remembered.
  void setInputFormat(const QString&) override {}
  int ThreadCount() const override { return 1; }
  void setThreadCount(int) override {}
  QString VideoFilters() const override { return {}; }
  void setVideoFilters(const QString&) override {}
  QString AudioFilters() const override { return {}; }
  void setAudioFilters(const QString&) override {}
  bool FrameDrop() const override { return true; }
  void setFrameDrop(bool) override {}
  double Volume() const override { return volume_; }
  // Out-of-range values are clamped: 1.7 is stored as 1.0 and -0.5 as 0.0.
  void setVolume(double value) override { volume_ = std::clamp(value, 0.0, 1.0); }
  TAVLogLevel LogLevel() const override { return TAVLogLevel::llWarning; }
  void setLogLevel(TAVLogLevel) override {}
  QStringList Options() const override { return {}; }
  void setOptions(const QStringList&) override {}
  TAVBitmap CoverImage() const override { return {}; }
  void setCoverImage(const TAVBitmap&) override {}
  TAVClock ClockType() const override { return {}; }
  void setClockType(TAVClock) override {}
  bool DisableVideo() const override { return false; }
  void setDisableVideo(bool) override {}
  bool DisableAudio() const override { return false; }
  void setDisableAudio(bool) override {}
  bool DisableSubtitle() const override { return false; }
  void setDisableSubtitle(bool) override {}
  bool RGBMode() const override { return true; }
  void setRGBMode(bool) override {}
  bool HardwareAccelerated() const override { return false; }
  void setHardwareAccelerated(bool) override {}
  bool Loop() const override { return false; }
  void setLoop(bool) override {}
  int Timeout() const override { return 30; }
  void setTimeout(int) override {}
  QString VideoDecoderName() const override { return {}; }
  void setVideoDecoderName(const QString&) override {}
  bool ForceYv12() const override { return false; }
  void setForceYv12(bool) override {}
  int AudioDevice() const override { return audioDevice_; }
  void setAudioDevice(int value) override { audioDevice_ = value; }
  TAVAudioChannel AudioChannel() const override { return {}; }
  void setAudioChannel(TAVAudioChannel) override {}
  double Duration() const override { return 0; }
  double Position() const override { return 0; }
  void setPosition(double) override {}
  bool Paused() const override { return false; }
  bool Playing() const override { return false; }
  int VideoWidth() const override { return 0; }
  int VideoHeight() const override { return 0; }
  TAVRatio VideoFrameRate() const override { return {}; }
  int VideoStreamCount() const override { return 0; }
  int AudioStreamCount() const override { return 0; }
  int SubtitleStreamCount() const override { return 0; }
  // An index of -1 selects no stream, in line with the stream counts of 0 above.
  int VideoStreamIndex() const override { return -1; }
  void setVideoStreamIndex(int) override {}
  int AudioStreamIndex() const override { return -1; }
  void setAudioStreamIndex(int) override {}
  int SubtitleStreamIndex() const override { return -1; }
  void setSubtitleStreamIndex(int) override {}
  std::vector<TAVStreamProperties> VideoStreamProperties() const override { return {}; }
  std::vector<TAVStreamProperties> AudioStreamProperties() const override { return {}; }
  std::vector<TAVStreamProperties> SubtitleStreamProperties() const override { return {}; }
  QStringList Metadatas() const override { return {}; }
  int64_t StartTime() const override { return kNoTime; }
  void setStartTime(int64_t) override {}
  int64_t EndTime() const override { return kNoTime; }
  void setEndTime(int64_t) override {}
  TAVSeekMode SeekMode() const override { return {}; }
  void setSeekMode(TAVSeekMode) override {}
  TAVSeekPositionMode SeekPositionMode() const override { return {}; }
  void setSeekPositionMode(TAVSeekPositionMode) override {}
  bool Infinite() const override { return false; }
  bool FilterChanged() const override { return false; }
  double FPS() const override { return 0; }
  bool IsStreamed() const override { return false; }
  int ProgramCount() const override { return 0; }
  QStringList AudioDevices() const override { return {}; }
  TAVRatio SAR() const override { return {}; }
  int DecoderPixelFormat() const override { return -1; }
  int64_t AudioCallbackTime() const override { return 0; }
  int AudioWriteBufSize() const override { return 0; }
  // The reason is there from construction on, even before any opening was tried.
  QString LastErrorMessage() const override { return error_; }
  void CloseMovie(bool) override {}
  void Play() override {}
  void Pause() override {}
  void StepForward() override {}
  void SetProgramIndex(int) override {}
  QString GetProgramName(int) const override { return {}; }
  void* GetProtocol() const override { return nullptr; }
  QString GetShoutcastMeta() const override { return {}; }
  QString GetShoutcastMetaHeader() const override { return {}; }
  void RegisterView(IAVView*) override {}
  void UnRegisterView(IAVView*) override {}
  void DrawVideo(TAVBitmap&, const TAVPicture&) const override {}
  void FreeAVPlayer() override {}

private:
  QString name_;
  QString error_;
  double volume_ = 1.0;
  int audioDevice_ = -1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TMissingMediaEngine final : public IMediaEngine {
public:
  void prepareAudioOutput() override {}
  std::unique_ptr<TAVPlayer> createPlayer(const QString& name) override {
    // The reason is fixed when the player is made; installing another source later does not change
    // what this player reports. mediaEngineError() takes the source's lock, so this must not run
    // while that lock is held.
    return std::make_unique<TMissingAVPlayer>(name, mediaEngineError());
  }
  QStringList audioDeviceNames() override { return {}; }
  void setKeepAwakeFactory(TKeepAwakeFactory) override {}
  double probeSeconds(const QString&) override {
    throw std::runtime_error("Failed to open the file: " + mediaEngineError().toStdString());
  }
  // Zero stands for unknown, so a caller that goes on to probeSeconds gets the reason from the
  // exception there.
  int mpegSeconds(const QString&) override { return 0; }
  std::optional<QString> bpmFrame(const QString&) override {
    // Returning nullopt would claim that the file was read and has no such frame, so the failure
    // is raised instead.
    throw std::runtime_error(mediaEngineError().toStdString());
  }
  std::unique_ptr<IAVFrameRenderer> createFrameRenderer() override { return nullptr; }
};

struct TEngineSource {
  std::mutex lock;
  std::function<IMediaEngine*()> load;
  std::function<QString()> why;
  // Tells "not loaded yet" from "loading gave nothing"; engine is null in both cases.
  bool tried = false;
  // Not owned: nothing here deletes it, so whoever supplies load must keep the engine alive while
  // it is in use.
  IMediaEngine* engine = nullptr;
  // Held by value in the static source, so a reference to it stays valid after mediaEngine()
  // returns.
  TMissingMediaEngine missing;
};

TEngineSource& source() {
  static TEngineSource instance;
  return instance;
}

}  // namespace

void installMediaEngineSource(std::function<IMediaEngine*()> load, std::function<QString()> why) {
  TEngineSource& s = source();
  std::lock_guard guard(s.lock);
  s.load = std::move(load);
  s.why = std::move(why);
  // Forgetting the earlier result makes the next mediaEngine() call load from the new source.
  // References handed out before still point to the earlier engine.
  s.tried = false;
  s.engine = nullptr;
}

IMediaEngine& mediaEngine() {
  TEngineSource& s = source();
  // Held during load as well, so other threads wait for the result. The mutex is not recursive:
  // load must not call mediaEngine() or mediaEngineError() itself.
  std::lock_guard guard(s.lock);
  if (!s.tried) {
    // Set before loading, so a load that returns nullptr or throws is not repeated on later calls.
    s.tried = true;
    if (s.load) s.engine = s.load();
  }
  return s.engine ? *s.engine : s.missing;
}

QString mediaEngineError() {
  TEngineSource& s = source();
  std::function<QString()> why;
  {
    std::lock_guard guard(s.lock);
    // No reason exists before the first attempt or after a successful one; callers can take an
    // empty string as no known failure.
    if (!s.tried || s.engine) return {};
    // Copied so that why() runs after the lock is released and may itself use functions that take
    // it.
    why = s.why;
  }
  // Without a why function, or when it returns nothing, the message ends in "(no media engine)".
  const QString reason = why ? why() : QString();
  return QStringLiteral("Media cannot be played: the media module is missing or broken (%1).")
      .arg(reason.isEmpty() ? QStringLiteral("no media engine") : reason);
}
