/*
 * Creates FFmpeg players and sets up what they share. Each createPlayer call first passes through
 * the one-time log and SDL setup, then gives the new player the current keep-awake factory. The
 * engine is a function-local static, made on the first mediaEngine() call.
 */
#include "media/engine/media_engine.h"

#include "foundation/keep_awake_backend.h"
#include "foundation/mlog.h"
#include "media/engine/audio_output.h"
#include "media/engine/av_log_router.h"
#include "media/engine/ff_player.h"

#include <mutex>

namespace {

class TFFMediaEngine final : public IMediaEngine {
public:
  void prepareAudioOutput() override {
    // Concurrent callers wait here until the first has finished, so no player is made before the
    // setup is done.
    std::call_once(prepared_, [] {
      TAVLogRouter::install();
      TAVLogRouter::setFallback([](int level, const QString& line) {
        // FFmpeg's levels fall as severity rises, so fatal messages (8) also count as errors,
        // while warnings (24) go to info.
        if (level <= AV_LOG_ERROR)
          mlog::error("FFmpeg: " + line);
        else
          mlog::info("FFmpeg: " + line);
      });
      TAudioOutput::LoadSDL();
      mlog::info(QStringLiteral("Audio output prepared: %1 (%2 devices)")
                     .arg(TAudioOutput::audioAvailable() ? TAudioOutput::driverName()
                                                         : QStringLiteral("silent"))
                     .arg(TAudioOutput::GetAudioDeviceCount()));
    });
  }

  std::unique_ptr<TAVPlayer> createPlayer(const QString& name) override {
    prepareAudioOutput();
    TKeepAwakeFactory factory;
    {
      // Copied under the lock, so a factory set later reaches only players created after it.
      std::lock_guard guard(lock_);
      factory = keepAwake_;
    }
    return std::make_unique<TFFPlayer>(name, factory);
  }

  QStringList audioDeviceNames() override { return TAudioOutput::GetAudioDeviceNames(); }

  void setKeepAwakeFactory(TKeepAwakeFactory factory) override {
    std::lock_guard guard(lock_);
    keepAwake_ = std::move(factory);
  }

private:
  std::once_flag prepared_;
  std::mutex lock_;
  TKeepAwakeFactory keepAwake_;
};

}  // namespace

IMediaEngine& mediaEngine() {
  static TFFMediaEngine engine;
  return engine;
}
