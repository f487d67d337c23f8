/*
 * Runs a player's life around the decoding: settings, seeks, stream choice, views, logging,
 * opening and closing. Seeks and stream changes are only requests left in fields for the read
 * thread, which is then woken. Opening builds the medium on the caller's or the open thread;
 * closing stops the threads and then releaseMedia resets the state for the next opening. A
 * generation number, raised by opens and closes, tells a step that outlived its medium to leave.
 * Event handlers may close or open from inside a hand-over, so a thread that cannot be joined
 * there is parked in retired_.
 */
#include "media/engine/ff_player.h"

#include "foundation/keep_awake_backend.h"
#include "foundation/mlog.h"
#include "media/engine/audio_output.h"
#include "media/engine/av_error.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The data pointer of the end-of-file packet: a packet carrying it marks the
// point where the input ended.
uint8_t kEofMarker[1];

constexpr int kKeepAwakeMs = 30000;

}  // namespace

// alive_ shares a pointer to this player with calls queued for the main thread. The destructor
// sets it to null, which is how such a call learns that the player is gone.
TFFPlayer::TFFPlayer(QString name, const TKeepAwakeFactory& keepAwake)
    : name_(std::move(name)),
      keepAwake_(keepAwake ? keepAwake() : nullptr),
      alive_(std::make_shared<TFFPlayer*>(this)) {
  TAudioOutput::LoadSDL();
  sw_frame.reset(av_frame_alloc());
  FEofPkt.reset(av_packet_alloc());
  // The packet holds no buffer reference, so freeing it leaves the static marker alone. Only the
  // marker's address counts, not its content.
  FEofPkt->data = kEofMarker;
  FAudioDevices = TAudioOutput::GetAudioDeviceNames();
  audclk.init(nullptr);
  vidclk.init(nullptr);
  extclk.init(nullptr);
  // The timer needs the main thread's event loop, so a player made on another thread gets none.
  if (TMainThread::isMainThread()) {
    keepAwakeTimer_ = new QTimer();
    keepAwakeTimer_->setInterval(kKeepAwakeMs);
    QObject::connect(keepAwakeTimer_, &QTimer::timeout, [this] { keepAwakeTick(); });
    keepAwakeTimer_->start();
  }
}

TFFPlayer::~TFFPlayer() {
  // The timer and alive_ go first, so that neither a tick nor a queued state report reaches a
  // player that is half taken apart.
  delete keepAwakeTimer_;
  *alive_ = nullptr;
  if (playing_ || opening_) {
    mlog::info("AVPlayer.destroy");
    CloseMovie(false);
  }
  // A failed opening leaves nothing for CloseMovie to do, but its thread still has to be joined.
  FOpenThread->waitFor();
  joinRetired();
  keepAwake_.SetIsCritical(false);
  av_freep(&FAudioBuf1);
  av_buffer_unref(&hw_device_ctx);
  // The views are called from a copy and without the lock, since UnRegisterView takes FMutex
  // itself. The last one registered is told first.
  std::vector<IAVView*> views;
  {
    std::lock_guard guard(FMutex);
    views = FViewList;
  }
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    (*it)->playerDestroyed(this);
    UnRegisterView(*it);
  }
  av_dict_free(&format_opts);
  av_dict_free(&codec_opts);
  av_channel_layout_uninit(&audio_tgt.ch_layout);
  av_channel_layout_uninit(&audio_src.ch_layout);
  av_channel_layout_uninit(&audio_filter_src.ch_layout);
  TAVLogRouter::unregisterAll(this);
}

// ---------------------------------------------------------------- settings

QString TFFPlayer::InputFormat() const {
  std::lock_guard guard(settingsMutex_);
  return inputFormat_;
}

void TFFPlayer::setInputFormat(const QString& value) {
  std::lock_guard guard(settingsMutex_);
  inputFormat_ = value;
}

QString TFFPlayer::VideoFilters() const {
  std::lock_guard guard(settingsMutex_);
  return videoFilters_;
}

void TFFPlayer::setVideoFilters(const QString& value) {
  std::lock_guard guard(settingsMutex_);
  // Setting the same text again leaves the flag down, so no filter change is signalled.
  if (value == videoFilters_) return;
  videoFilters_ = value;
  FVideoFiltersChanged = true;
}

QString TFFPlayer::AudioFilters() const {
  std::lock_guard guard(settingsMutex_);
  return audioFilters_;
}

void TFFPlayer::setAudioFilters(const QString& value) {
  std::lock_guard guard(settingsMutex_);
  if (value == audioFilters_) return;
  audioFilters_ = value;
  FAudioFiltersChanged = true;
}

void TFFPlayer::setVolume(double value) { volume_ = std::clamp(value, 0.0, 1.0); }

QStringList TFFPlayer::Options() const {
  std::lock_guard guard(settingsMutex_);
  return options_;
}

void TFFPlayer::setOptions(const QStringList& value) {
  std::lock_guard guard(settingsMutex_);
  options_ = value;
}

TAVBitmap TFFPlayer::CoverImage() const {
  std::lock_guard guard(FMutex);
  return coverImage_;
}

void TFFPlayer::setCoverImage(const TAVBitmap& value) {
  {
    // The lock ends before the size is announced, because forEachView takes FMutex too.
    std::lock_guard guard(FMutex);
    coverImage_ = value;
  }
  // Views learn the cover's size at once (0 x 0 without one).
  announceFrameSize(value.isEmpty() ? 0 : value.width, value.isEmpty() ? 0 : value.height, false);
}

QString TFFPlayer::VideoDecoderName() const {
  std::lock_guard guard(settingsMutex_);
  return videoDecoderName_;
}

void TFFPlayer::setVideoDecoderName(const QString& value) {
  std::lock_guard guard(settingsMutex_);
  videoDecoderName_ = value;
}

void TFFPlayer::setAudioChannel(TAVAudioChannel value) {
  FAudioChannel = value;
  ApplyAudioChannel();
}

QString TFFPlayer::LastErrorMessage() const {
  std::lock_guard guard(settingsMutex_);
  return FLastErrorMessage;
}

// --------------------------------------------------------------- positions

double TFFPlayer::Position() const {
  if (!playing_) return 0;
  // Position 0 is StartTime or else the input's own start, in microseconds: with a start of
  // 2000000 and a master clock of 12.5 the position is 10.5.
  int64_t start = startTime_;
  if (start == kNoTime) start = FIc->start_time != AV_NOPTS_VALUE ? FIc->start_time : 0;
  double clock = GetMasterClock();
  if (std::isnan(clock)) clock = 0;
  double duration = duration_;
  // A negative length cannot be the upper bound, as std::clamp needs one no lower than the 0
  // beside it. The position is then open upwards.
  if (duration < 0) duration = std::numeric_limits<double>::max();
  return std::clamp(clock - double(start) / 1000000.0, 0.0, duration);
}

void TFFPlayer::setPosition(double seconds) {
  if (!playing_ || !FIc) return;
  int64_t base = startTime_;
  if (base == kNoTime) base = FIc->start_time != AV_NOPTS_VALUE ? FIc->start_time : 0;
  // Where playback is now, on the input's own time line, never before the
  // input's start: the distance to the target sets the seek's bounds.
  double current = double(base) / 1000000.0 + Position();
  if (FIc->start_time != AV_NOPTS_VALUE)
    current = std::max(current, double(FIc->start_time) / 1000000.0);
  // With a start of 5 s, playback at position 20 and a request for 50, the target is 55 and
  // current is 25: pos becomes 55000000 and rel 30000000. A jump backwards gives a negative rel.
  const double target = double(base) / 1000000.0 + seconds;
  const auto pos = int64_t(std::trunc(target * 1000000.0));
  const auto rel = int64_t(std::trunc((target - current) * 1000000.0));
  // A request arriving while one is pending is dropped.
  if (FSeekReq) return;
  // Target and distance are in place before the flag that announces them goes up; the other way
  // round the reader could act on the values of an earlier seek.
  FSeekPos = pos;
  FSeekRel = rel;
  FSeekReq = true;
  wakeReader();
}

int TFFPlayer::VideoWidth() const {
  // Until a picture size has been recorded the decoder's own width answers, and without a decoder
  // 0.
  if (videoWidth_ > 0) return videoWidth_;
  const AVCodecContext* ctx = playing_ && viddec ? viddec->avctx : nullptr;
  return ctx ? ctx->width : 0;
}

int TFFPlayer::VideoHeight() const {
  if (videoHeight_ > 0) return videoHeight_;
  const AVCodecContext* ctx = playing_ && viddec ? viddec->avctx : nullptr;
  return ctx ? ctx->height : 0;
}

TAVRatio TFFPlayer::VideoFrameRate() const { return {frameRateNum_, frameRateDen_}; }

TAVRatio TFFPlayer::SAR() const { return {sarNum_, sarDen_}; }

const AVCodecContext* TFFPlayer::VideoCodecCtx() const {
  return playing_ && viddec ? viddec->avctx : nullptr;
}

const AVCodecContext* TFFPlayer::AudioCodecCtx() const {
  return playing_ && auddec ? auddec->avctx : nullptr;
}

// ----------------------------------------------------------------- streams

int TFFPlayer::VideoStreamCount() const {
  std::lock_guard guard(streamsMutex_);
  return int(FVideoIdxList.streams.size());
}

int TFFPlayer::AudioStreamCount() const {
  std::lock_guard guard(streamsMutex_);
  return int(FAudioIdxList.streams.size());
}

int TFFPlayer::SubtitleStreamCount() const {
  std::lock_guard guard(streamsMutex_);
  return int(FSubtitleIdxList.streams.size());
}

std::vector<TAVStreamProperties> TFFPlayer::VideoStreamProperties() const {
  std::lock_guard guard(streamsMutex_);
  return FVideoIdxList.properties;
}

std::vector<TAVStreamProperties> TFFPlayer::AudioStreamProperties() const {
  std::lock_guard guard(streamsMutex_);
  return FAudioIdxList.properties;
}

std::vector<TAVStreamProperties> TFFPlayer::SubtitleStreamProperties() const {
  std::lock_guard guard(streamsMutex_);
  return FSubtitleIdxList.properties;
}

QStringList TFFPlayer::Metadatas() const {
  std::lock_guard guard(streamsMutex_);
  return metadatas_;
}

// The index counts within the video streams, not among all streams of the input. Only the video
// switch notes where playback stands; the audio and subtitle ones just raise their flag and wake
// the reader.
void TFFPlayer::setVideoStreamIndex(int value) {
  const int current = videoIndex_;
  if (value == current) return;
  if (current < 0 || current >= VideoStreamCount()) throw EAVError("Invalid Video Stream Index");
  FSavedPosition = Position();
  videoIndex_ = value;
  FVideoStreamChanged = true;
  wakeReader();
}

void TFFPlayer::setAudioStreamIndex(int value) {
  const int current = audioIndex_;
  if (value == current) return;
  if (current < 0 || current >= AudioStreamCount()) throw EAVError("Invalid Audio Stream Index");
  audioIndex_ = value;
  FAudioStreamChanged = true;
  wakeReader();
}

void TFFPlayer::setSubtitleStreamIndex(int value) {
  if (value == subtitleIndex_) return;
  subtitleIndex_ = value;
  FSubtitleStreamChanged = true;
  wakeReader();
}

void TFFPlayer::SetProgramIndex(int value) {
  if (!playing_ || !FIc || value < 0 || unsigned(value) >= FIc->nb_programs) return;
  const AVProgram* program = FIc->programs[value];
  int video = -1, audio = -1, subtitle = -1;
  {
    std::lock_guard guard(streamsMutex_);
    // A program names its members by the input's stream numbers, while the setters count within
    // one kind: if the video streams are 0 and 3, stream 3 becomes video index 1. Of several
    // streams of a kind the last one listed wins, and a kind the program lacks stays at -1.
    auto positionIn = [](const TStreamList& list, int stream) {
      auto found = std::find(list.streams.begin(), list.streams.end(), stream);
      return found == list.streams.end() ? -1 : int(found - list.streams.begin());
    };
    for (unsigned i = 0; i < program->nb_stream_indexes; ++i) {
      const int stream = int(program->stream_index[i]);
      if (int at = positionIn(FVideoIdxList, stream); at >= 0) video = at;
      if (int at = positionIn(FAudioIdxList, stream); at >= 0) audio = at;
      if (int at = positionIn(FSubtitleIdxList, stream); at >= 0) subtitle = at;
    }
  }
  setAudioStreamIndex(audio);
  setVideoStreamIndex(video);
  setSubtitleStreamIndex(subtitle);
}

QString TFFPlayer::GetProgramName(int index) const {
  if (!playing_ || !FIc || index < 0 || unsigned(index) >= FIc->nb_programs) return {};
  const AVDictionaryEntry* entry =
      av_dict_get(FIc->programs[index]->metadata, "", nullptr, AV_DICT_IGNORE_SUFFIX);
  return entry ? QString::fromUtf8(entry->value) : QString();
}

int TFFPlayer::ProgramCount() const { return playing_ && FIc ? int(FIc->nb_programs) : 0; }

void* TFFPlayer::GetProtocol() const {
  if (!playing_ || !FIc || !FIc->pb) return nullptr;
  return FIc->pb->opaque;
}

bool TFFPlayer::IsStreamed() const {
  // The protocol handle behind FFmpeg's I/O context is private to FFmpeg;
  // its is-streamed flag is what the I/O context reports as not seekable.
  if (!playing_ || !FIc || !FIc->pb) return false;
  return !(FIc->pb->seekable & AVIO_SEEKABLE_NORMAL);
}

QString TFFPlayer::protocolOption(const char* name) const {
  if (!playing_ || !FIc || !FIc->pb) return {};
  uint8_t* value = nullptr;
  // The option belongs to the protocol behind the I/O context, hence the search in children.
  // FFmpeg allocates the text, so it is copied into a QString and then freed here.
  if (av_opt_get(FIc->pb, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 || !value) return {};
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
  av_free(value);
  return text;
}

QString TFFPlayer::GetShoutcastMeta() const { return protocolOption("icy_metadata_packet"); }

QString TFFPlayer::GetShoutcastMetaHeader() const { return protocolOption("icy_metadata_headers"); }

// ------------------------------------------------------------------- views

void TFFPlayer::RegisterView(IAVView* view) {
  if (!view) return;
  {
    std::lock_guard guard(FMutex);
    if (std::find(FViewList.begin(), FViewList.end(), view) != FViewList.end()) return;
    FViewList.push_back(view);
  }
  // A view that joins during playback missed the size announcement, so it gets the current size
  // here, after the lock is released.
  const int width = videoWidth_, height = videoHeight_;
  if (width > 0 && height > 0) view->setFrameSize(roundVideoWidth(width), height);
}

void TFFPlayer::UnRegisterView(IAVView* view) {
  std::lock_guard guard(FMutex);
  std::erase(FViewList, view);
}

int TFFPlayer::viewCount() const {
  std::lock_guard guard(FMutex);
  return int(FViewList.size());
}

void TFFPlayer::forEachView(const std::function<void(IAVView*)>& call) {
  // The calls go out from a copy and without FMutex held, so a view may register or unregister
  // from inside its own call. A view added meanwhile is left out of this round.
  std::vector<IAVView*> views;
  {
    std::lock_guard guard(FMutex);
    views = FViewList;
  }
  for (IAVView* view : views) {
    // A view that unregistered meanwhile is skipped.
    {
      std::lock_guard guard(FMutex);
      if (std::find(FViewList.begin(), FViewList.end(), view) == FViewList.end()) continue;
    }
    call(view);
  }
}

void TFFPlayer::announceFrameSize(int width, int height, bool clear) {
  // View calls belong on the main thread, while a size may also be reported from a worker.
  TMainThread::synchronize([this, width, height, clear] {
    forEachView([&](IAVView* view) {
      view->setFrameSize(width, height);
      if (clear) view->clearView(0xFF000000u);
    });
  });
}

void TFFPlayer::DrawVideo(TAVBitmap& surface, const TAVPicture& picture) const {
  if (!rgbMode_) throw EAVError("TAVView only support RGB Mode");
  if (picture.empty()) return;
  // The resize comes first, because the copy takes buffer address, pitch and size from the
  // surface.
  surface.resize(picture.width, picture.height);
  copyBgraFrame(picture, reinterpret_cast<uint8_t*>(surface.pixels.data()), surface.pitch, surface.width,
                surface.height);
}

void TFFPlayer::FreeAVPlayer() { TAudioOutput::closeDevice(); }

// ----------------------------------------------------------------- logging

void TFFPlayer::avLog(int level, const QString& line) {
  // FFmpeg's levels fall as severity rises, so this takes errors and worse. The lock ends before
  // OnLog runs, which lets a handler ask for LastErrorMessage.
  if (level <= AV_LOG_ERROR) {
    std::lock_guard guard(settingsMutex_);
    FLastErrorMessage = line;
  }
  // FFmpeg's levels lie 8 apart: 24 gives 3, llWarning. The clamp catches levels outside the enum,
  // such as trace: 56 gives 7, which becomes 6, llDebug.
  const auto avLevel = TAVLogLevel(std::clamp(level / 8, 0, int(TAVLogLevel::llDebug)));
  if (OnLog) {
    OnLog(*this, avLevel, line);
    return;
  }
  const QString text = "AVPlayer " + name_ + ": " + line;
  if (level <= AV_LOG_ERROR)
    mlog::error(text);
  else
    mlog::info(text);
}

void TFFPlayer::logError(const QString& message) {
  if (avLogLevel() >= AV_LOG_ERROR) avLog(AV_LOG_ERROR, message);
}

// ------------------------------------------------------------ open, close

void TFFPlayer::OpenMovie(const QString& movie, bool paused, bool block) {
  if (playing_ || opening_) {
    mlog::info("Open Movie so close old");
    CloseMovie(false);
  }
  // An open thread that ended with a failure is joined before the next one.
  if (runningHandOver_ == kNoHandOver) {
    FOpenThread->waitFor();
    joinRetired();
  } else {
    // Inside a hand-over a worker may be waiting for this very call to return, and joining it
    // would block both. The old thread is parked instead and a new one takes its place.
    retired_.push_back(std::move(FOpenThread));
    FOpenThread = std::make_unique<TWorkerThread>();
  }
  // This opening's own number. Once generation_ differs from it, a close or a newer opening has
  // overtaken this one.
  const int generation = ++generation_;
  FClosed = false;
  FAbortRequest = false;
  FMovie = movie;
  FInitPaused = paused;
  FBlockOpen = block;
  FPaused = paused;
  if (block) {
    openStep(generation);
  } else {
    // Set before the thread starts, so that a CloseMovie right after this call already finds an
    // opening to stop.
    opening_ = true;
    FOpenThread->start([this, generation] {
      try {
        openStep(generation);
      } catch (...) {
      }
      if (generation == generation_) opening_ = false;
    });
  }
}

void TFFPlayer::openStep(int generation) {
  TAVLogRouter::registerLogger(this);
  try {
    FFormat = nullptr;
    const QString format = InputFormat().trimmed();
    if (!format.isEmpty()) FFormat = av_find_input_format(format.toUtf8().constData());
    OpenStreams();
    if (FInitPaused) {
      // OpenMovie has already set FPaused for a paused opening, which normally skips the toggle,
      // so the clocks are stopped one by one.
      std::lock_guard guard(syncMutex_);
      if (!FPaused) togglePauseLocked();
      audclk.setPaused(true);
      vidclk.setPaused(true);
      extclk.setPaused(true);
    }
    const int64_t start = startTime_ == kNoTime ? 0 : startTime_.load();
    // With StartTime 10000000 and EndTime 70000000 the length is 60 seconds. Without an EndTime
    // the input's own duration takes its place.
    const int64_t end = endTime_ != kNoTime ? endTime_.load() : FIc->duration;
    duration_ = double(end - start) / 1000000.0;
    infinite_ = FIc->duration == AV_NOPTS_VALUE;
    handOver(kOpenHandOver, [this] {
      if (OnStart) OnStart(*this);
    });
    TAVLogRouter::unregisterLogger(this);
    // OnStart may have closed the medium (and opened another).
    if (generation != generation_) return;
    // A paused opening needs this one step to bring up its first picture. It follows OnStart, so a
    // handler can prepare for it.
    if (FInitPaused) StepForward();
  } catch (const std::exception& error) {
    TAVLogRouter::unregisterLogger(this);
    // The close that raised the generation also frees the medium, so nothing is released or
    // reported here.
    if (generation != generation_) return;
    // A close during the open cut it off: nobody waits for a report.
    const bool closedMeanwhile = FClosed;
    const QString message =
        dynamic_cast<const EAVError*>(&error) ? static_cast<const EAVError&>(error).message()
                                               : QString::fromUtf8(error.what());
    const bool block = FBlockOpen;
    FBlockOpen = true;
    // Whatever the open built before it failed goes with its threads.
    FAbortRequest = true;
    FReadThread->waitFor();
    FRefreshThread->waitFor();
    releaseMedia();
    FClosed = true;
    // A blocking caller learns of the failure from this exception; OnConnectionError is kept for
    // the open thread.
    if (block) throw EAVError("Failed to open the file:" + message + " " + LastErrorMessage());
    if (closedMeanwhile) return;
    QString reported = message;
    if (reported.trimmed().isEmpty()) reported = "Failed to open the video";
    {
      std::lock_guard guard(settingsMutex_);
      FLastErrorMessage = reported;
    }
    TMainThread::synchronize([this, reported] {
      if (OnConnectionError) OnConnectionError(*this, reported);
    });
    return;
  }
  FBlockOpen = true;
}

void TFFPlayer::joinRetired() {
  // Must not run inside a hand-over, where a retired thread may be waiting for the caller.
  // OpenMovie and CloseMovie check for that first.
  for (auto& thread : retired_) thread->waitFor();
  retired_.clear();
}

void TFFPlayer::CloseMovie(bool forceWait) {
  if (FClosed || !(playing_ || opening_)) return;
  FClosed = true;
  // Threads of this medium that outlive the close (see retired_) leave.
  ++generation_;
  TAVLogRouter::registerLogger(this);
  // The abort flag goes up before the reader is woken, so that it finds the flag on waking rather
  // than going back to sleep.
  FAbortRequest = true;
  wakeReader();
  // The open thread first: it may still be starting the others. From inside
  // its own hand-over (OnStart) it waits for us: it is left to end by itself.
  if (runningHandOver_ == kOpenHandOver) {
    retired_.push_back(std::move(FOpenThread));
    FOpenThread = std::make_unique<TWorkerThread>();
  } else {
    FOpenThread->waitFor();
  }
  FReadThread->waitFor();
  // The refresh step reads the queues freed below, so its thread is joined
  // in both cases (its pending hand-overs are served meanwhile), unless
  // this close runs inside its display: then it is past the queues and
  // only leaves.
  if (forceWait) {
    mlog::info("CloseMovie (" + FMovie + "): FRefreshThread.WaitFor start");
  } else {
    mlog::info("CloseMovie (" + FMovie + "): FRefreshThread.WaitFor skip");
  }
  if (runningHandOver_ == kRefreshHandOver) {
    retired_.push_back(std::move(FRefreshThread));
    FRefreshThread = std::make_unique<TWorkerThread>();
  } else {
    FRefreshThread->waitFor();
  }
  if (forceWait) mlog::info("CloseMovie (" + FMovie + "): FRefreshThread.WaitFor end");
  releaseMedia();
  // Inside a hand-over the parked threads stay in retired_, to be joined by a later open or close
  // or by the destructor.
  if (runningHandOver_ == kNoHandOver) joinRetired();
  TAVLogRouter::unregisterLogger(this);
}

void TFFPlayer::releaseMedia() {
  // Cleared first, because Position, VideoWidth and the other getters test it before they touch
  // the input or a decoder.
  playing_ = false;
  // Aborting a queue wakes a decoder waiting for a packet, so this comes before the streams are
  // closed. The pointers are tested because a failed opening may have got only part of the way.
  if (FVideoQ) FVideoQ->Abort();
  if (FAudioQ) FAudioQ->Abort();
  if (FSubtitleQ) FSubtitleQ->Abort();
  CloseVideoStream();
  CloseAudioStream();
  CloseSubtitleStream();
  if (pictq) {
    // Goes over every slot, filled or not; av_frame_free accepts a null frame.
    for (int i = 0; i < pictq->maxSize(); ++i) {
      TVideoFrame& vp = pictq->slotAt(i);
      av_frame_free(&vp.bmp);
      vp.width = vp.height = 0;
    }
  }
  if (pictq || FIc) announceFrameSize(0, 0, false);
  pictq.reset();
  sampq.reset();
  subpq.reset();
  FVideoQ.reset();
  FAudioQ.reset();
  FSubtitleQ.reset();
  {
    std::lock_guard guard(streamsMutex_);
    FVideoIdxList = {};
    FAudioIdxList = {};
    FSubtitleIdxList = {};
    metadatas_.clear();
  }
  // The graph owns its filters, so the source and sink pointers are only dropped, not freed.
  avfilter_graph_free(&video_graph);
  filt_src = filt_out = nullptr;
  avfilter_graph_free(&agraph);
  in_audio_filter = out_audio_filter = nullptr;
  av_dict_free(&format_opts);
  avformat_close_input(&FIc);
  FStep = 0;
  FPaused = false;
  {
    // The sound callback runs on the mixer's own thread, so the audio buffer and clock are reset
    // under its lock. Queue serials start at 0 and rise, so -1 matches none of them.
    std::lock_guard guard(TAudioOutput::mixerMutex());
    resetAudioBuffer();
    audio_clock = NAN;
    audio_clock_serial = -1;
  }
  // The clocks followed the queues just freed.
  audclk.init(nullptr);
  vidclk.init(nullptr);
  extclk.init(nullptr);
  FFps = 0;
  FFrameNumber = 0;
  FFPSTime = 0;
  videoIndex_ = audioIndex_ = subtitleIndex_ = -1;
  videoWidth_ = videoHeight_ = 0;
  decoderPixelFormat_ = -1;
  // Requests meant for this medium must not carry over to the next one.
  FSeekReq = false;
  FPlaybackFinished = false;
  FVideoStreamChanged = FAudioStreamChanged = FSubtitleStreamChanged = false;
}

// ------------------------------------------------------------------ timers

void TFFPlayer::keepAwakeTick() { keepAwake_.SetIsCritical(playing_); }

void TFFPlayer::DoPlaybackFinished() {
  // Lets one report through: until the flag is cleared again, further calls queue nothing.
  if (FPlaybackFinished.exchange(true)) return;
  // Reported on the main thread as the state timer does; the player may be
  // gone by then.
  std::weak_ptr<TFFPlayer*> alive = alive_;
  TMainThread::queue([alive] {
    if (auto player = alive.lock(); player && *player) (*player)->stateTick();
  });
}

void TFFPlayer::stateTick() {
  // Clearing the flag here makes room for the next end of playback. releaseMedia clears it too, so
  // a tick queued before a close finds nothing to report.
  if (!FPlaybackFinished.exchange(false)) return;
  if (!playing_) return;
  if (OnPlaybackFinished) OnPlaybackFinished(*this);
  // The handler has run by now, so it may still have changed Loop or closed the medium;
  // setPosition ignores a closed one.
  if (loop_) setPosition(0);
}
