/*
 * Puts FFmpeg, SDL and TagLib behind the media engine interface, through one object built on first
 * use and shared from then on. Making a player first prepares the sound output, which is done
 * once, and then passes on the keep-awake factory set at that moment. The file queries stand apart
 * from this: each opens the file by itself, reads a length or a tag and closes it again, with no
 * player or sound output involved.
 */
#include "media/engine/ff_media_engine.h"

#include "foundation/keep_awake_backend.h"
#include "foundation/mlog.h"
#include "media/engine/audio_output.h"
#include "media/engine/av_log_router.h"
#include "media/engine/ff_player.h"
#include "media/engine/sdl_frame_renderer.h"

#include <QFile>

#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

#include <taglib/fileref.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <mutex>

namespace {

class TFFMediaEngine final : public IMediaEngine {
public:
  void prepareAudioOutput() override {
    // The log router and its fallback are in place before SDL loads. Callers arriving meanwhile
    // wait until the first one is through.
    std::call_once(prepared_, [] {
      TAVLogRouter::install();
      TAVLogRouter::setFallback([](int level, const QString& line) {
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
      // The factory is copied under the lock and used after it, so building a player does not hold
      // up setKeepAwakeFactory.
      std::lock_guard guard(lock_);
      factory = keepAwake_;
    }
    return std::make_unique<TFFPlayer>(name, factory);
  }

  QStringList audioDeviceNames() override { return TAudioOutput::GetAudioDeviceNames(); }

  int mpegSeconds(const QString& file) override {
    const QByteArray path = QFile::encodeName(file);
    TagLib::FileRef ref(path.constData(), true, TagLib::AudioProperties::Accurate);
    // An unreadable file and one without audio properties both give 0. The length is cut to whole
    // seconds: 3.9 gives 3.
    if (ref.isNull() || !ref.audioProperties()) return 0;
    return ref.audioProperties()->lengthInSeconds();
  }

  std::optional<QString> bpmFrame(const QString& file) override {
    const QByteArray path = QFile::encodeName(file);
    TagLib::MPEG::File mpeg(path.constData(), false);
    if (!mpeg.isValid()) throw std::runtime_error("not an MPEG file");
    TagLib::ID3v2::Tag* tag = mpeg.ID3v2Tag(false);
    if (!tag) return std::nullopt;
    const TagLib::ID3v2::FrameList& frames = tag->frameListMap()["TBPM"];
    if (frames.isEmpty()) return std::nullopt;
    // The frame belongs to mpeg, so its text is copied out here, as UTF-8.
    return QString::fromStdString(frames.front()->toString().to8Bit(true));
  }

  double probeSeconds(const QString& file) override {
    AVFormatContext* context = nullptr;
    const QByteArray path = QFile::encodeName(file);
    const int opened = avformat_open_input(&context, path.constData(), nullptr, nullptr);
    // A failed open has already freed the context, so there is nothing to close before throwing.
    if (opened < 0) {
      char text[AV_ERROR_MAX_STRING_SIZE] = {};
      av_strerror(opened, text, sizeof text);
      throw std::runtime_error("Failed to open the file: " + std::string(text));
    }
    double seconds = 0;
    // The duration counts microseconds: 90500000 gives 90.5. An unknown one leaves 0.
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
      seconds = double(context->duration) / AV_TIME_BASE;
    avformat_close_input(&context);
    return seconds;
  }

  std::unique_ptr<IAVFrameRenderer> createFrameRenderer() override {
    return std::make_unique<TSDLFrameRenderer>();
  }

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

IMediaEngine& ffmpegMediaEngine() {
  static TFFMediaEngine engine;
  return engine;
}
