// Opening the input, its streams and their decoders, and the filter graphs
// every decoded frame passes.
#include "media/engine/ff_player.h"

#include "foundation/mlog.h"
#include "media/engine/audio_output.h"
#include "media/engine/av_error.h"
#include "media/engine/ff_options.h"

#include <cmath>
#include <cstring>

namespace {

// Turns a media address into running decoders. OpenStreams opens the container, lists its streams,
// picks the best of each kind and opens them through makeCodecContext and openCodec, then starts
// the refresh and read threads last, because they use everything set up before. An Open method
// returns false when its stream cannot be used, and the stream is then dropped from its list; some
// errors throw instead. The Close methods undo this, stopping the decoder before freeing its
// filter graph. The stream indexes are positions in the lists guarded by streamsMutex_, not the
// container's stream numbers.
struct TInOutDeleter {
  void operator()(AVFilterInOut* inout) const { avfilter_inout_free(&inout); }
};
using TInOutPtr = std::unique_ptr<AVFilterInOut, TInOutDeleter>;

// An empty key with the ignore-suffix flag matches every entry, and passing the previous entry
// back moves on to the next.
void metaLines(const AVDictionary* metadata, QStringList& into) {
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
    into << QStringLiteral("%1=%2").arg(QString::fromUtf8(entry->key), QString::fromUtf8(entry->value));
}

// Judged by the demuxer's name or, if there is an I/O context, by the start of the URL in either
// case. readAllowed lifts its queue size limit for such inputs.
bool isRealTime(const AVFormatContext* ic) {
  const char* name = ic->iformat ? ic->iformat->name : "";
  if (!std::strcmp(name, "rtp") || !std::strcmp(name, "rtsp") || !std::strcmp(name, "sdp")) return true;
  if (ic->pb && ic->url) {
    const QByteArray url = QByteArray(ic->url).toLower();
    if (url.startsWith("rtp:") || url.startsWith("udp:")) return true;
  }
  return false;
}

}  // namespace

// FFmpeg polls this during blocking input calls, and a 1 makes the call give up. FReadTime is in
// microseconds and 0 outside a timed call, so the timeout counts only while one is running.
int TFFPlayer::InterruptCallback(void* opaque) {
  auto* player = static_cast<TFFPlayer*>(opaque);
  if (player->FAbortRequest) return 1;
  const int64_t started = player->FReadTime;
  if (started != 0 && av_gettime_relative() - started > int64_t(player->timeout_) * 1000000) {
    // Lets readThread tell a timeout from other read errors and treat it as the end of the media.
    player->FTimeouted = true;
    return 1;
  }
  return 0;
}

// The decoder offers a list ending in AV_PIX_FMT_NONE. Only the format chosen in OpenVideoStream
// is accepted; if it is absent, no software format is picked in its place.
AVPixelFormat TFFPlayer::GetHardwareFormat(AVCodecContext* ctx, const AVPixelFormat* formats) {
  const auto* player = static_cast<const TFFPlayer*>(ctx->opaque);
  for (const AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; ++p)
    if (*p == player->FHWFormat) return *p;
  return AV_PIX_FMT_NONE;
}

// The caller holds streamsMutex_. A stream without a decoder still gets an entry with empty
// properties, so both vectors keep the same positions.
void TFFPlayer::addStreamProperties(TStreamList& list, AVStream* stream) {
  TAVStreamProperties properties;
  if (const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id)) {
    properties.CodecName = QString::fromUtf8(codec->name);
    metaLines(stream->metadata, properties.Metas);
  }
  list.streams.push_back(stream->index);
  list.properties.push_back(std::move(properties));
}

// Takes the entry out of both vectors, so later streams move down: dropping position 1 of streams
// 0, 2, 5 leaves 5 at position 1. The index becomes -1, meaning nothing is selected.
void TFFPlayer::dropStream(TStreamList& list, std::atomic<int>& index) {
  std::lock_guard guard(streamsMutex_);
  const int at = index;
  if (at >= 0 && at < int(list.streams.size())) {
    list.streams.erase(list.streams.begin() + at);
    list.properties.erase(list.properties.begin() + at);
  }
  index = -1;
}

// The lines are collected first and the lock is held only for the swap. Container tags come before
// those of the open streams, and a key found in several places appears several times.
void TFFPlayer::fillMetadatas() {
  QStringList lines;
  if (FIc) metaLines(FIc->metadata, lines);
  for (const AVStream* stream : {FVideoStream, FAudioStream, FSubtitleStream})
    if (stream) metaLines(stream->metadata, lines);
  std::lock_guard guard(streamsMutex_);
  metadatas_ = lines;
}

void TFFPlayer::OpenStreams() {
  // The packet queues come first because the frame queues below, and later the decoders, keep
  // plain pointers to them.
  FVideoQ = std::make_unique<TAVPacketQueue>(FEofPkt.get());
  FAudioQ = std::make_unique<TAVPacketQueue>(FEofPkt.get());
  FSubtitleQ = std::make_unique<TAVPacketQueue>(FEofPkt.get());
  pictq = std::make_unique<TFrameQueue>(FVideoQ.get(), 1, 4);
  subpq = std::make_unique<TFrameQueue>(FSubtitleQ.get(), 0, 16);
  sampq = std::make_unique<TFrameQueue>(FAudioQ.get(), 1, 9);

  av_dict_free(&format_opts);
  av_dict_free(&codec_opts);
  TFFOptionContext context;
  for (const QString& line : Options()) {
    // Split at the first equals sign, so a value may contain more of them: a=b=c sets a to b=c. A
    // line without one passes an empty value.
    const int equals = line.indexOf('=');
    const QByteArray name = (equals < 0 ? line : line.left(equals)).trimmed().toLocal8Bit();
    const QByteArray value = equals < 0 ? QByteArray() : line.mid(equals + 1).toLocal8Bit();
    if (context.opt_default(name, value) != 0) throw EAVError("Option not found");
  }
  av_dict_copy(&format_opts, context.formatOptions(), 0);
  av_dict_copy(&codec_opts, context.codecOptions(), 0);

  FIc = avformat_alloc_context();
  if (!FIc) throw EAVError("Could not allocate context");
  // Set before the open call, so that closing the player or a timeout can also break off a slow
  // connection.
  FIc->interrupt_callback.callback = InterruptCallback;
  FIc->interrupt_callback.opaque = this;
  bool scanAllPmtsSet = false;
  if (!av_dict_get(format_opts, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE)) {
    av_dict_set(&format_opts, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
    // Remembered because a demuxer that does not know this option leaves it in the dictionary, and
    // the check for unknown options would then reject an entry the user did not give.
    scanAllPmtsSet = true;
  }
  FReadTime = av_gettime_relative();
  const QString decoderName = VideoDecoderName().trimmed();
  if (!decoderName.isEmpty()) {
    // A name FFmpeg does not know is passed over and the stream's default decoder is used.
    // OpenVideoStream picks the forced one up from FIc->video_codec.
    if (const AVCodec* forced = avcodec_find_decoder_by_name(decoderName.toUtf8().constData())) {
      FIc->video_codec = forced;
      FIc->video_codec_id = forced->id;
    }
  }
  const QByteArray url = FMovie.toUtf8();
  int ret = avformat_open_input(&FIc, url.constData(), FFormat, &format_opts);
  FReadTime = 0;
  if (ret < 0) {
    // avformat_open_input freed the context; its reason goes to the log
    // (and so into the last error line).
    av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", url.constData(), ff::errorText(ret).toUtf8().constData());
    throw EAVError(QStringLiteral("Can not open file %1 with error!").arg(FMovie));
  }
  if (scanAllPmtsSet) av_dict_set(&format_opts, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE);
  // Opening removes the options it used, so anything left was not recognized by the demuxer or
  // protocol.
  if (const AVDictionaryEntry* left = av_dict_get(format_opts, "", nullptr, AV_DICT_IGNORE_SUFFIX))
    throw EAVError(QStringLiteral("Option %1 not found!").arg(QString::fromUtf8(left->key)));

  av_format_inject_global_side_data(FIc);
  // Kept because probing can add streams, while the option array has one entry for each stream
  // that existed before it.
  const unsigned streamCount = FIc->nb_streams;
  AVDictionary** infoOptions = TFFOptionContext::setup_find_stream_info_opts(FIc, codec_opts);
  if (streamCount && !infoOptions) throw EAVError("Could not prepare the stream options");
  FReadTime = av_gettime_relative();
  ret = avformat_find_stream_info(FIc, infoOptions);
  FReadTime = 0;
  TFFOptionContext::free_stream_info_opts(infoOptions, streamCount);
  if (ret < 0) {
    // Nothing could be played: an open failure, not a silent success.
    av_log(nullptr, AV_LOG_ERROR, "%s: could not find codec parameters\n", url.constData());
    throw EAVError(QStringLiteral("%1: could not find codec parameters").arg(FMovie));
  }

  // Probing may have reached the end of the file. readThread checks this flag after a failed read
  // and could otherwise take the failure for the end of the media.
  if (FIc->pb) FIc->pb->eof_reached = 0;
  max_frame_duration = 10.0;
  if (startTime_ != kNoTime) {
    int64_t timestamp = startTime_;
    // startTime_ counts from the beginning of the media, but the seek needs container time: 10 s
    // into an input starting at 1.4 s is 11.4 s. If the seek fails, playback goes on from where
    // the input stands.
    if (FIc->start_time != AV_NOPTS_VALUE) timestamp += FIc->start_time;
    if (avformat_seek_file(FIc, -1, INT64_MIN, timestamp, INT64_MAX, 0) < 0)
      av_log(nullptr, AV_LOG_WARNING, "%s: could not seek to position %0.3f\n", url.constData(),
             double(timestamp) / AV_TIME_BASE);
  }
  FIsRealTime = isRealTime(FIc);

  // A timeout noted while opening must not count as the end of the media in readThread.
  FTimeouted = false;
  FVideoDecoder = nullptr;
  // Everything is discarded at first; opening a stream turns its own delivery back on, so the
  // demuxer can skip packets nobody plays.
  for (unsigned i = 0; i < FIc->nb_streams; ++i) FIc->streams[i]->discard = AVDISCARD_ALL;
  int bestVideo = -1, bestAudio = -1, bestSubtitle = -1;
  // Each choice leads the next: audio is looked for in relation to the video stream, and subtitles
  // in relation to the audio or, failing that, the video.
  if (!disableVideo_)
    bestVideo = av_find_best_stream(FIc, AVMEDIA_TYPE_VIDEO, -1, -1, &FVideoDecoder, 0);
  if (!disableAudio_)
    bestAudio = av_find_best_stream(FIc, AVMEDIA_TYPE_AUDIO, -1, bestVideo, nullptr, 0);
  if (!disableSubtitle_ && !disableVideo_)
    bestSubtitle = av_find_best_stream(FIc, AVMEDIA_TYPE_SUBTITLE, -1,
                                       bestAudio >= 0 ? bestAudio : bestVideo, nullptr, 0);

  videoIndex_ = audioIndex_ = subtitleIndex_ = -1;
  {
    std::lock_guard guard(streamsMutex_);
    for (unsigned i = 0; i < FIc->nb_streams; ++i) {
      AVStream* stream = FIc->streams[i];
      switch (stream->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
          if (disableVideo_) break;
          // The list size before adding is the position the stream is about to get. If streams 0
          // and 2 are audio and 2 is best, audioIndex_ becomes 1.
          if (int(i) == bestVideo) videoIndex_ = int(FVideoIdxList.streams.size());
          addStreamProperties(FVideoIdxList, stream);
          break;
        case AVMEDIA_TYPE_AUDIO:
          if (disableAudio_) break;
          if (int(i) == bestAudio) audioIndex_ = int(FAudioIdxList.streams.size());
          addStreamProperties(FAudioIdxList, stream);
          break;
        case AVMEDIA_TYPE_SUBTITLE:
          if (int(i) == bestSubtitle) subtitleIndex_ = int(FSubtitleIdxList.streams.size());
          addStreamProperties(FSubtitleIdxList, stream);
          break;
        default:
          break;
      }
    }
  }

  if (videoIndex_ < 0 && audioIndex_ < 0) throw EAVError("Could not open codecs");
  // Subtitles need a picture, so a medium with sound only opens none.
  if (videoIndex_ < 0) {
    subtitleIndex_ = -1;
  } else if (!OpenVideoStream()) {
    dropStream(FVideoIdxList, videoIndex_);
  }
  // One kind failing does not stop the other. The open fails below only if neither video nor audio
  // is left.
  if (audioIndex_ >= 0 && !OpenAudioStream()) dropStream(FAudioIdxList, audioIndex_);
  if (subtitleIndex_ >= 0 && !OpenSubtitleStream()) dropStream(FSubtitleIdxList, subtitleIndex_);
  if (!FVideoStream && !FAudioStream) throw EAVError("Could not open codecs");

  fillMetadatas();
  const TAVBitmap cover = CoverImage();
  announceFrameSize(cover.isEmpty() ? 0 : cover.width, cover.isEmpty() ? 0 : cover.height, false);

  // The video and audio clocks are tied to their queue's serial, so this has to come after the
  // queues are created.
  vidclk.init(&FVideoQ->SerialRef());
  audclk.init(&FAudioQ->SerialRef());
  extclk.init(nullptr);
  {
    // The feed may run already.
    std::lock_guard guard(TAudioOutput::mixerMutex());
    audio_clock = NAN;
    audio_clock_serial = -1;
  }

  playing_ = true;
  // The logger is registered inside the new thread, not by the caller, and taken off again when
  // the thread's work returns.
  FRefreshThread->start([this] {
    TAVLogRouter::registerLogger(this);
    refreshThread();
    TAVLogRouter::unregisterLogger(this);
  });
  FReadThread->start([this] {
    TAVLogRouter::registerLogger(this);
    readThread();
    TAVLogRouter::unregisterLogger(this);
  });
}

// The codec may be null, as for audio and subtitles, where the caller sets codec_id itself.
// Returns null on failure; otherwise the caller owns the context.
AVCodecContext* TFFPlayer::makeCodecContext(AVStream* stream, const AVCodec* codec) {
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  if (!ctx) return nullptr;
  if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0) {
    avcodec_free_context(&ctx);
    return nullptr;
  }
  ctx->pkt_timebase = stream->time_base;
  ctx->thread_count = threadCount_;
  return ctx;
}

// Succeeds only if the codec opened and used all its options. In every other case ctx is freed and
// set to null, so callers must not free it again.
bool TFFPlayer::openCodec(AVCodecContext*& ctx, AVStream* stream, const AVCodec* codec,
                          bool raiseOnUnusedOption) {
  AVDictionary* opts = TFFOptionContext::filter_codec_opts(codec_opts, codec->id, FIc, stream, codec);
  if (!av_dict_get(opts, "threads", nullptr, 0)) av_dict_set(&opts, "threads", "auto", 0);
  const int opened = avcodec_open2(ctx, codec, &opts);
  const AVDictionaryEntry* left = av_dict_get(opts, "", nullptr, AV_DICT_IGNORE_SUFFIX);
  // The key belongs to the dictionary, so it is copied before the dictionary is freed.
  const QString unused = left ? QString::fromUtf8(left->key) : QString();
  av_dict_free(&opts);
  if (opened >= 0 && unused.isEmpty()) return true;
  avcodec_free_context(&ctx);
  // A codec that failed to open returns false even when unused options should raise; only a codec
  // that did open reports the leftover option.
  if (opened >= 0 && raiseOnUnusedOption) throw EAVError(QStringLiteral("Option %1 not found!").arg(unused));
  return false;
}

bool TFFPlayer::OpenVideoStream() {
  FVideoStreamChanged = false;
  int streamNumber;
  {
    std::lock_guard guard(streamsMutex_);
    streamNumber = FVideoIdxList.streams.at(size_t(videoIndex_.load()));
  }
  AVStream* stream = FIc->streams[streamNumber];
  const AVCodec* codec = FIc->video_codec ? FIc->video_codec : avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return false;
  AVCodecContext* ctx = makeCodecContext(stream, codec);
  if (!ctx) return false;
  FHWFormat = -1;
  if (hardwareAccelerated_) {
    AVPixelFormat found = AV_PIX_FMT_NONE;
    // FFmpeg lists the decoder's hardware setups by index until it returns null. The first one
    // that works through a VAAPI device context is taken.
    for (int i = 0;; ++i) {
      const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
      if (!config) break;
      if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) &&
          config->device_type == AV_HWDEVICE_TYPE_VAAPI) {
        found = config->pix_fmt;
        break;
      }
    }
    if (found != AV_PIX_FMT_NONE) {
      // Drops the device of an earlier video stream before the pointer is overwritten.
      av_buffer_unref(&hw_device_ctx);
      const int made = av_hwdevice_ctx_create(&hw_device_ctx, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0);
      if (made < 0) {
        // Decoding goes on in software; the line tells why.
        av_log(ctx, AV_LOG_WARNING, "Failed to create hw device (%s): decoding in software\n",
               ff::errorText(made).toUtf8().constData());
      } else {
        FHWFormat = found;
        ctx->opaque = this;
        ctx->get_format = GetHardwareFormat;
        // The codec context gets a reference of its own, so freeing it leaves the player's device
        // intact.
        ctx->hw_device_ctx = av_buffer_ref(hw_device_ctx);
      }
    }
  }
  if (!openCodec(ctx, stream, codec, true)) return false;
  stream->discard = AVDISCARD_DEFAULT;
  FVideoStream = stream;
  FVideoDecoder = codec;
  {
    AVRational rate = av_guess_frame_rate(FIc, stream, nullptr);
    frameRateNum_ = rate.num;
    // An unknown rate comes back with a zero denominator; 1 keeps later divisions defined.
    frameRateDen_ = rate.den ? rate.den : 1;
  }
  // Before the decoding thread starts: nothing went through a graph yet.
  graphInPts_ = graphOutPts_ = graphStretch_ = NAN;
  clockGraph_ = videoGraph_;
  viddec = std::make_unique<TDecoder>([this] { DoPlaybackFinished(); }, [this] { wakeReader(); },
                                      FVideoQ.get(), ctx);
  viddec->start();
  hasVideoStream_ = true;
  // Makes readThread queue the cover picture if this stream is an attached one, since normal
  // reading does not deliver it to the queue.
  queue_attachments_req = true;
  return true;
}

// The order matters: the opened codec gives the format for the filter graph, the graph gives the
// layout for the output, and the output gives the format the feed starts from. A failure part way
// frees what was built so far.
bool TFFPlayer::OpenAudioStream() {
  int streamNumber;
  {
    std::lock_guard guard(streamsMutex_);
    streamNumber = FAudioIdxList.streams.at(size_t(audioIndex_.load()));
  }
  AVStream* stream = FIc->streams[streamNumber];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return false;
  AVCodecContext* ctx = makeCodecContext(stream, nullptr);
  if (!ctx) return false;
  ctx->codec_id = codec->id;
  if (!openCodec(ctx, stream, codec, false)) return false;
  audio_filter_src.freq = ctx->sample_rate;
  av_channel_layout_uninit(&audio_filter_src.ch_layout);
  if (av_channel_layout_copy(&audio_filter_src.ch_layout, &ctx->ch_layout) < 0) {
    avcodec_free_context(&ctx);
    return false;
  }
  audio_filter_src.fmt = ctx->sample_fmt;
  try {
    ConfigureAudioFilters(false);
  } catch (...) {
    avcodec_free_context(&ctx);
    throw;
  }
  AVChannelLayout layout{};
  if (av_buffersink_get_ch_layout(out_audio_filter, &layout) < 0) {
    avfilter_graph_free(&agraph);
    avcodec_free_context(&ctx);
    return false;
  }
  try {
    // Checked inside the try block so that bad parameters are handled like a missing output:
    // logged, with the medium playing on without sound.
    if (ctx->sample_rate <= 0 || ctx->ch_layout.nb_channels <= 0)
      throw EAVError("Invalid sample rate or channel count");
    FAudioStream = stream;
    OpenAudioOutput(&layout);
  } catch (const std::exception& error) {
    // Without an output the medium plays silent.
    FAudioStream = nullptr;
    av_channel_layout_uninit(&layout);
    avfilter_graph_free(&agraph);
    in_audio_filter = out_audio_filter = nullptr;
    avcodec_free_context(&ctx);
    // EAVError carries its text as a QString; other exceptions offer only what().
    const auto* avError = dynamic_cast<const EAVError*>(&error);
    logError(avError ? avError->message() : QString::fromUtf8(error.what()));
    return false;
  }
  av_channel_layout_uninit(&layout);
  {
    // The callback is registered by now, so the feed may be reading these fields. Starting with
    // source equal to target lets DecodeAudioFrame pass matching frames through unconverted.
    std::lock_guard guard(TAudioOutput::mixerMutex());
    av_channel_layout_uninit(&audio_src.ch_layout);
    audio_src.freq = audio_tgt.freq;
    av_channel_layout_copy(&audio_src.ch_layout, &audio_tgt.ch_layout);
    audio_src.fmt = audio_tgt.fmt;
    resetAudioBuffer();
  }
  stream->discard = AVDISCARD_DEFAULT;
  auddec = std::make_unique<TDecoder>([this] { DoPlaybackFinished(); }, [this] { wakeReader(); },
                                      FAudioQ.get(), ctx);
  if (FIc->iformat->flags & AVFMT_TS_DISCONT) {
    auddec->start_pts = stream->start_time;
    auddec->start_pts_tb = stream->time_base;
  }
  auddec->start();
  hasAudioStream_ = true;
  // Cleared last, unlike for video: while it is set the feed plays silence, so after a switch no
  // sound is taken before the source format and buffer are ready.
  FAudioStreamChanged = false;
  return true;
}

bool TFFPlayer::OpenSubtitleStream() {
  FSubtitleStreamChanged = false;
  if (subtitleIndex_ < 0) return false;
  int streamNumber;
  {
    std::lock_guard guard(streamsMutex_);
    // The index is checked here and yields false, whereas the video and audio versions use at(),
    // which throws when out of range.
    if (size_t(subtitleIndex_.load()) >= FSubtitleIdxList.streams.size()) return false;
    streamNumber = FSubtitleIdxList.streams.at(size_t(subtitleIndex_.load()));
  }
  AVStream* stream = FIc->streams[streamNumber];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return false;
  AVCodecContext* ctx = makeCodecContext(stream, nullptr);
  if (!ctx) return false;
  ctx->codec_id = codec->id;
  if (!openCodec(ctx, stream, codec, true)) return false;
  stream->discard = AVDISCARD_DEFAULT;
  FSubtitleStream = stream;
  // No finished callback: running out of subtitles does not count as the end of playback.
  subdec = std::make_unique<TDecoder>(nullptr, [this] { wakeReader(); }, FSubtitleQ.get(), ctx);
  subdec->start();
  hasSubtitleStream_ = true;
  return true;
}

// Does nothing without a decoder, so a second call is harmless. The queue is aborted first and the
// graph freed last, once the decoder that feeds it is gone.
void TFFPlayer::CloseVideoStream() {
  if (!viddec) return;
  hasVideoStream_ = false;
  FVideoQ->Abort();
  viddec->abort(*pictq);
  viddec.reset();
  if (FVideoStream) FVideoStream->discard = AVDISCARD_ALL;
  FVideoStream = nullptr;
  avfilter_graph_free(&video_graph);
  filt_src = filt_out = nullptr;
  graphInPts_ = graphOutPts_ = graphStretch_ = NAN;
}

void TFFPlayer::CloseAudioStream() {
  if (!auddec) return;
  hasAudioStream_ = false;
  FAudioQ->Abort();
  auddec->abort(*sampq);
  // The feed must be detached before the decoder goes: it takes frames from sampq, and FAudioBuf
  // may still point into one of them.
  CloseAudioDevice();
  auddec.reset();
  if (FAudioStream) FAudioStream->discard = AVDISCARD_ALL;
  FAudioStream = nullptr;
  avfilter_graph_free(&agraph);
  in_audio_filter = out_audio_filter = nullptr;
}

void TFFPlayer::CloseSubtitleStream() {
  if (!subdec) return;
  hasSubtitleStream_ = false;
  FSubtitleQ->Abort();
  subdec->abort(*subpq);
  subdec.reset();
  if (FSubtitleStream) FSubtitleStream->discard = AVDISCARD_ALL;
  FSubtitleStream = nullptr;
}

// ----------------------------------------------------------- filter graphs

AVFilterContext* TFFPlayer::InsertFilter(AVFilterGraph* graph, const char* name, const char* args,
                                         AVFilterContext* last) {
  AVFilterContext* filter = nullptr;
  const QByteArray instance = QByteArray("ffplay_") + name;
  if (avfilter_graph_create_filter(&filter, avfilter_get_by_name(name), instance.constData(), args,
                                   nullptr, graph) < 0)
    return last;  // without it the graph's configuration fails below
  // The chain grows backwards from the sink: the new filter feeds last and is returned as the new
  // head. The filter added last is therefore the first one a frame meets.
  if (avfilter_link(filter, 0, last, 0) < 0) return last;
  return filter;
}

void TFFPlayer::ConfigureFilterGraph(AVFilterGraph* graph, const QString& filters,
                                     AVFilterContext* source, AVFilterContext* sink) {
  // The filters present before parsing, used for the reordering below. With source, sink,
  // transpose and two parsed filters, 0 swaps with 3 and 1 with 4, giving parsed, parsed,
  // transpose, source, sink.
  const unsigned before = graph->nb_filters;
  if (!filters.trimmed().isEmpty()) {
    TInOutPtr outputs(avfilter_inout_alloc());
    TInOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs) throw EAVError("Fail to alloc memory");
    // The names are seen from the parsed text: its input "in" is fed by the source's output, and
    // its "out" leads to the sink. They are duplicated because avfilter_inout_free frees them.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    // The parser takes both lists by address and may change them, so ownership leaves the smart
    // pointers and whatever remains is freed by hand, also when parsing fails.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    const int ret = avfilter_graph_parse_ptr(graph, filters.toUtf8().constData(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    if (ret < 0) throw EAVError(QStringLiteral("Parse Graph Failed with Filter %1").arg(filters));
  } else if (avfilter_link(source, 0, sink, 0) < 0) {
    throw EAVError("line filter failed");
  }
  // The filters just parsed are configured first.
  for (unsigned i = 0; i < graph->nb_filters - before; ++i)
    std::swap(graph->filters[i], graph->filters[i + before]);
  if (avfilter_graph_config(graph, nullptr) < 0) throw EAVError("config graph failed");
}

// Rebuilds the graph from the properties of the given frame. If a step throws, filt_src and
// filt_out stay null and FVideoFiltersChanged is not cleared.
void TFFPlayer::ConfigureVideoFilters(AVFrame* frame) {
  avfilter_graph_free(&video_graph);
  filt_src = filt_out = nullptr;
  const AVRational frameRate = av_guess_frame_rate(FIc, FVideoStream, frame);
  video_graph = avfilter_graph_alloc();
  if (!video_graph) throw EAVError("Error create video filter");
  video_graph->scale_sws_opts = av_strdup("");
  struct TParamsDeleter {
    void operator()(AVBufferSrcParameters* p) const { av_free(p); }
  };
  std::unique_ptr<AVBufferSrcParameters, TParamsDeleter> params(av_buffersrc_parameters_alloc());
  if (!params) throw EAVError("Error create video filter");

  AVFilterContext* source =
      avfilter_graph_alloc_filter(video_graph, avfilter_get_by_name("buffer"), "ffplay_buffer");
  if (!source) throw EAVError("Error create video filter");
  params->format = frame->format;
  params->width = frame->width;
  params->height = frame->height;
  params->time_base = FVideoStream->time_base;
  params->sample_aspect_ratio = av_guess_sample_aspect_ratio(FIc, FVideoStream, frame);
  params->frame_rate = frameRate;
  // Hardware frames need their frames context, which an argument string cannot carry; hence the
  // parameter struct. It is only lent: the filter takes its own reference, so freeing the struct
  // alone is enough.
  params->hw_frames_ctx = frame->hw_frames_ctx;
  if (av_buffersrc_parameters_set(source, params.get()) < 0 || avfilter_init_dict(source, nullptr) < 0)
    throw EAVError("Error create video filter");

  AVFilterContext* sink =
      avfilter_graph_alloc_filter(video_graph, avfilter_get_by_name("buffersink"), "ffplay_buffersink");
  if (!sink) throw EAVError("Error create video filter");
  // Has to be set before the sink is initialized. With a single format allowed, FFmpeg adds a
  // conversion where the filters deliver another one.
  if (ff::setVideoSinkFormat(sink, rgbMode_ ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P) < 0)
    throw EAVError("Can not create pix format filter");
  if (avfilter_init_dict(sink, nullptr) < 0) throw EAVError("Error create video filter");

  AVFilterContext* last = sink;
  const double theta = ff::displayRotation(FVideoStream, frame);
  // A tolerance of one degree sends nearly right angles to the plain transpose and flip filters:
  // 89.5 counts as 90. Other angles, such as 45, go to rotate as 45.000000*PI/180, and anything up
  // to one degree is left alone.
  if (std::fabs(theta - 90) < 1.0) {
    last = InsertFilter(video_graph, "transpose", "clock", last);
  } else if (std::fabs(theta - 180) < 1.0) {
    last = InsertFilter(video_graph, "hflip", nullptr, last);
    last = InsertFilter(video_graph, "vflip", nullptr, last);
  } else if (std::fabs(theta - 270) < 1.0) {
    last = InsertFilter(video_graph, "transpose", "cclock", last);
  } else if (std::fabs(theta) > 1.0) {
    const QByteArray args = QByteArray::number(theta, 'f', 6) + "*PI/180";
    last = InsertFilter(video_graph, "rotate", args.constData(), last);
  }
  // The user's filters sit between the source and the rotation, so they work on the picture as it
  // was decoded, before it is turned.
  ConfigureFilterGraph(video_graph, VideoFilters(), source, last);
  filt_src = source;
  filt_out = sink;

  // Read from the sink because rotation and user filters can change the size: 1920x1080 turned by
  // 90 degrees arrives as 1080x1920.
  const int width = av_buffersink_get_w(sink);
  const int height = av_buffersink_get_h(sink);
  videoWidth_ = width;
  videoHeight_ = height;
  announceFrameSize(roundVideoWidth(width), height, true);
  FVideoFiltersChanged = false;
}

void TFFPlayer::ConfigureAudioFilters(bool forceOutputFormat) {
  avfilter_graph_free(&agraph);
  in_audio_filter = out_audio_filter = nullptr;
  agraph = avfilter_graph_alloc();
  if (!agraph) throw EAVError("Can not create filter");
  av_opt_set(agraph, "aresample_swr_opts", "", 0);
  char layout[128] = {};
  av_channel_layout_describe(&audio_filter_src.ch_layout, layout, sizeof layout);
  // For 48000 Hz stereo in planar float this gives
  // sample_rate=48000:sample_fmt=fltp:time_base=1/48000:channel_layout=stereo. With that time
  // base, timestamps count samples.
  const QByteArray args = QStringLiteral("sample_rate=%1:sample_fmt=%2:time_base=%3/%4:channel_layout=%5")
                              .arg(audio_filter_src.freq)
                              .arg(QString::fromUtf8(av_get_sample_fmt_name(audio_filter_src.fmt)))
                              .arg(1)
                              .arg(audio_filter_src.freq)
                              .arg(QString::fromUtf8(layout))
                              .toUtf8();
  AVFilterContext* source = nullptr;
  if (avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "ffplay_abuffer",
                                   args.constData(), nullptr, agraph) < 0)
    throw EAVError("Can not create filter");
  AVFilterContext* sink =
      avfilter_graph_alloc_filter(agraph, avfilter_get_by_name("abuffersink"), "ffplay_abuffersink");
  if (!sink) throw EAVError("Can not create filter");
  // True ties the sink to the layout of the opened output. OpenAudioStream passes false, as it has
  // no output yet, and reads back the layout the graph settled on.
  if (ff::setAudioSinkFormats(sink, forceOutputFormat ? &audio_tgt.ch_layout : nullptr, audio_tgt.freq) < 0)
    throw EAVError("Can not create filter");
  if (avfilter_init_dict(sink, nullptr) < 0) throw EAVError("Can not create filter");
  ConfigureFilterGraph(agraph, AudioFilters(), source, sink);
  // Published only once the graph is configured; after an exception both stay null.
  in_audio_filter = source;
  out_audio_filter = sink;
}
