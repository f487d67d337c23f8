// The decoding threads, the refresh thread with its picture timing, the
// clocks, and pausing and stepping.
#include "media/engine/ff_player.h"

#include "foundation/mlog.h"
#include "media/engine/audio_output.h"
#include "media/engine/av_error.h"
#include "media/engine/av_picture.h"

#include <chrono>
#include <cmath>

namespace {

// Both limits are in seconds. TargetDelay takes the picture's own delay as its tolerance but keeps
// it between them: a delay of 0.04 gives 0.04, one of 0.2 gives 0.1. RefreshVideo also uses the
// upper one as the lag at which it restarts the frame timer.
constexpr double kSyncThresholdMin = 0.04;
constexpr double kSyncThresholdMax = 0.1;
// A picture that is ahead and has a delay above this is held for the exact difference; a shorter
// delay is doubled instead.
constexpr double kFrameDupThreshold = 0.1;

QString messageOf(const std::exception& error) {
  if (const auto* avError = dynamic_cast<const EAVError*>(&error)) return avError->message();
  return QString::fromUtf8(error.what());
}

// Blends a bitmap subtitle rectangle into a BGRA picture, clipped to it.
void blendRect(AVFrame* picture, const AVSubtitleRect* rect) {
  // A bitmap rectangle needs both planes: data[0] holds one palette index per pixel, data[1] the
  // colours.
  if (rect->type != SUBTITLE_BITMAP || !rect->data[0] || !rect->data[1]) return;
  const auto* palette = reinterpret_cast<const uint32_t*>(rect->data[1]);
  for (int y = 0; y < rect->h; ++y) {
    const int py = rect->y + y;
    if (py < 0 || py >= picture->height) continue;
    uint8_t* line = picture->data[0] + size_t(py) * picture->linesize[0];
    for (int x = 0; x < rect->w; ++x) {
      const int px = rect->x + x;
      if (px < 0 || px >= picture->width) continue;
      const uint32_t argb = palette[rect->data[0][y * rect->linesize[0] + x]];
      const unsigned a = argb >> 24;
      const unsigned rgb[3] = {argb & 0xFF, (argb >> 8) & 0xFF, (argb >> 16) & 0xFF};  // B, G, R
      uint8_t* pixel = line + px * 4;
      // Weighted mean by alpha: with a = 128, a picture value of 100 and a subtitle value of 200
      // give (127 * 100 + 128 * 200) / 255 = 150. The picture's fourth byte stays as it was.
      for (int c = 0; c < 3; ++c) pixel[c] = uint8_t(((255 - a) * pixel[c] + a * rgb[c]) / 255);
    }
  }
}

// Packed and planar forms of one format count as equal for mono sound.
bool audioFormatsDiffer(AVSampleFormat a, int channelsA, AVSampleFormat b, int channelsB) {
  // With one channel there is nothing to interleave, so S16 against S16P must not force
  // audioThread to rebuild its filters.
  if (channelsA == 1 && channelsB == 1) return av_get_packed_sample_fmt(a) != av_get_packed_sample_fmt(b);
  return channelsA != channelsB || a != b;
}

}  // namespace

// ------------------------------------------------------------------ clocks

TAVClock TFFPlayer::masterSyncType() const {
  // The wanted clock is only a preference: video gives way to audio when there is no video stream,
  // and audio to the external clock when there is no audio stream.
  switch (clockType_.load()) {
    case TAVClock::clVideo:
      return hasVideoStream_ ? TAVClock::clVideo : TAVClock::clAudio;
    case TAVClock::clAudio:
      return hasAudioStream_ ? TAVClock::clAudio : TAVClock::clExternal;
    default:
      return TAVClock::clExternal;
  }
}

// The result can be NaN, so callers test the difference they form from it before acting on it.
double TFFPlayer::GetMasterClock() const {
  switch (masterSyncType()) {
    case TAVClock::clVideo:
      return vidclk.get();
    case TAVClock::clAudio:
      return audclk.get();
    default:
      return extclk.get();
  }
}

// With takeUp the external clock jumps straight to the picture's time. A new filter graph may put
// its pictures on a quite different time line, which is then adopted rather than treated as drift.
void TFFPlayer::UpdateVideoClock(double pts, int serial, bool takeUp) {
  vidclk.set(pts, serial);
  if (takeUp)
    extclk.set(pts, serial);
  else
    extclk.syncToSlave(vidclk);
}

// Keeps a live source from running dry or piling up. Two packets or fewer in a present stream slow
// the clock, more than ten in each present stream speed it up, and anything between leads it back
// to 1.0. One call moves the speed by 0.001 at most, within 0.900 to 1.010.
void TFFPlayer::AdjustExternalClockSpeed() {
  const bool video = hasVideoStream_, audio = hasAudioStream_;
  const int videoPackets = FVideoQ->NbPackets(), audioPackets = FAudioQ->NbPackets();
  const double speed = extclk.speed();
  if ((video && videoPackets <= 2) || (audio && audioPackets <= 2)) {
    extclk.setSpeed(std::max(0.900, speed - 0.001));
  } else if ((!video || videoPackets > 10) && (!audio || audioPackets > 10)) {
    extclk.setSpeed(std::min(1.010, speed + 0.001));
  } else if (speed != 1.0) {
    // The quotient is just the sign of the deviation, so 0.950 becomes 0.951 and 1.005 becomes
    // 1.004. The test for 1.0 above keeps it from being 0 / 0.
    extclk.setSpeed(speed + 0.001 * (1.0 - speed) / std::fabs(1.0 - speed));
  }
}

// The time vp stays up is the distance to the next picture: 2.00 and 2.04 give 0.04. Across a seek
// or a filter change the two times are not comparable, and 0 lets the next picture come at once. A
// missing, backward or overlong step falls back to vp's nominal duration.
double TFFPlayer::FrameDuration(const TVideoFrame* vp, const TVideoFrame* next) const {
  if (vp->serial != next->serial || vp->graph != next->graph) return 0.0;
  const double duration = next->pts - vp->pts;
  if (std::isnan(duration) || duration <= 0 || duration > max_frame_duration) return vp->duration;
  return duration;
}

double TFFPlayer::TargetDelay(double delay) const {
  if (masterSyncType() == TAVClock::clVideo) return delay;
  const double diff = vidclk.get() - GetMasterClock();
  const double threshold = std::max(kSyncThresholdMin, std::min(kSyncThresholdMax, delay));
  // An unknown difference, or one as large as max_frame_duration, is no basis for a correction, so
  // the delay stays as it is.
  if (!std::isnan(diff) && std::fabs(diff) < max_frame_duration) {
    if (diff <= -threshold)
      delay = std::max(0.0, delay + diff);
    else if (diff >= threshold && delay > kFrameDupThreshold)
      delay = delay + diff;
    else if (diff >= threshold)
      delay = 2 * delay;
  }
  return delay;
}

// ------------------------------------------------------- pause and stepping

void TFFPlayer::togglePauseLocked() {
  // The caller holds syncMutex_. On resuming, the frame timer moves forward by the time since the
  // video clock was last updated; otherwise RefreshVideo would take the whole pause for lateness.
  if (FPaused) {
    frame_timer += avNowSeconds() - vidclk.lastUpdated();
    if (FReadPauseReturn != AVERROR(ENOSYS)) vidclk.setPaused(false);
    vidclk.set(vidclk.get(), vidclk.serial());
  }
  // Done in both directions and before the flag changes, so the external clock is anchored at its
  // present reading when its paused state switches.
  extclk.set(extclk.get(), extclk.serial());
  const bool paused = !FPaused;
  FPaused = paused;
  audclk.setPaused(paused);
  vidclk.setPaused(paused);
  extclk.setPaused(paused);
}

// Stepping is playing until the step is used up: playback resumes with one bit per present stream.
// RefreshVideo clears the video bit once it has advanced a picture and pauses again when no bit is
// left, so with sound the audio bit must be gone too.
void TFFPlayer::stepLocked() {
  if (FPaused) togglePauseLocked();
  int bits = 0;
  if (hasVideoStream_) bits |= kStepVideo;
  if (hasAudioStream_) bits |= kStepAudio;
  FStep = bits;
}

void TFFPlayer::Play() {
  std::lock_guard guard(syncMutex_);
  if (FPaused) togglePauseLocked();
  // A step still pending would make RefreshVideo pause again after the next picture.
  FStep = 0;
}

void TFFPlayer::Pause() {
  std::lock_guard guard(syncMutex_);
  if (!FPaused) togglePauseLocked();
  FStep = 0;
}

void TFFPlayer::StepForward() {
  std::lock_guard guard(syncMutex_);
  stepLocked();
}

void TFFPlayer::wakeReader() {
  // Notifying under the mutex keeps the call from slipping in between a waiter's check under that
  // mutex and its wait.
  std::lock_guard guard(continueMutex_);
  continue_read_thread.notify_one();
}

// --------------------------------------------------------- decoding threads

void TFFPlayer::startDecoderThreads() {
  // Wraps a thread body so that its log lines reach this player and no std::exception leaves the
  // thread. The inner lambda copies this and body because it outlives run.
  auto run = [this](void (TFFPlayer::*body)()) {
    return [this, body] {
      TAVLogRouter::registerLogger(this);
      try {
        (this->*body)();
      } catch (const std::exception& error) {
        // The thread ends; the others go on.
        logError(messageOf(error));
      }
      TAVLogRouter::unregisterLogger(this);
    };
  };
  // Decoders already running are passed over, so the call can be repeated after another stream has
  // been opened.
  if (viddec && !viddec->threadStarted()) viddec->start_thread(run(&TFFPlayer::videoThread));
  if (auddec && !auddec->threadStarted()) auddec->start_thread(run(&TFFPlayer::audioThread));
  if (subdec && !subdec->threadStarted()) subdec->start_thread(run(&TFFPlayer::subtitleThread));
}

// Returns a negative value to end videoThread, 0 when there is no picture to use, including one
// dropped here, and 1 when frame is ready for the filters.
int TFFPlayer::GetVideoFrame(AVFrame* frame) {
  const int got = viddec->decode_frame(frame, nullptr);
  if (got <= 0) return got;
  if (FHWFormat >= 0 && frame->format == FHWFormat) {
    // The transfer copies only the pixels, so times and other properties are copied separately
    // before the software frame takes the place of the hardware one.
    if (av_hwframe_transfer_data(sw_frame.get(), frame, 0) < 0)
      throw EAVError("failed to convert frame with hardware acceleration");
    av_frame_copy_props(sw_frame.get(), frame);
    av_frame_unref(frame);
    av_frame_move_ref(frame, sw_frame.get());
  }
  // Read after the transfer, so for hardware decoding this is the format of the downloaded
  // picture.
  decoderPixelFormat_ = frame->format;
  if (frameDrop_ && frame->pts != AV_NOPTS_VALUE) {
    // The clock runs in the time the pictures are shown at, which a speed
    // filter stretches: the frame's own time is compared in that time.
    const double dpts = shownTime(av_q2d(FVideoStream->time_base) * double(frame->pts));
    const double diff = dpts - GetMasterClock();
    // Dropping here saves the filtering. A frame due at 5.00 with the clock at 5.03 and a filter
    // delay of 0.01 gives -0.04 and goes. Clock and frame must share serial and graph, or their
    // times mean nothing to each other, and packets must be waiting so that there is something to
    // show instead.
    if (!std::isnan(diff) && std::fabs(diff) < TClock::kNoSyncThreshold &&
        diff - frame_last_filter_delay < 0 && viddec->pkt_serial == vidclk.serial() &&
        videoGraph_ == clockGraph_ &&
        FVideoQ->NbPackets() > 0) {
      ++droppedFrames_;
      av_frame_unref(frame);
      return 0;
    }
  }
  return 1;
}

double TFFPlayer::shownTime(double decodedPts) const {
  // Until a frame has passed the filters there is no anchor; the NaN makes the drop test in
  // GetVideoFrame fail, so the frame is kept.
  if (std::isnan(graphInPts_)) return NAN;
  const double stretch = std::isnan(graphStretch_) ? 1.0 : graphStretch_;
  // Extends the line from the last filtered frame. If decoded time 10.0 came out as 5.0 with a
  // stretch of 0.5, then 10.4 is shown at 5.2.
  return graphOutPts_ + (decodedPts - graphInPts_) * stretch;
}

void TFFPlayer::noteFilteredFrame(double decodedPts, double shownPts) {
  if (!std::isfinite(decodedPts) || !std::isfinite(shownPts)) return;
  // The stretch is the slope between two successive frames. Several pictures from one input share
  // a decoded time, and the minimum step keeps them from dividing by zero. After a backward jump
  // the old stretch stays and only the anchor moves.
  if (!std::isnan(graphInPts_) && decodedPts - graphInPts_ > 1e-6) {
    const double stretch = (shownPts - graphOutPts_) / (decodedPts - graphInPts_);
    if (std::isfinite(stretch) && stretch > 0) graphStretch_ = stretch;
  }
  graphInPts_ = decodedPts;
  graphOutPts_ = shownPts;
}

int TFFPlayer::QueuePicture(AVFrame* src, double pts, double duration, int64_t pos, int serial) {
  // Without a slot the -1 travels through videoThread's loops and ends the thread.
  TVideoFrame* vp = pictq->peek_writable();
  if (!vp) return -1;
  sarNum_ = src->sample_aspect_ratio.num;
  sarDen_ = src->sample_aspect_ratio.den ? src->sample_aspect_ratio.den : 1;
  const int width = roundVideoWidth(videoWidth_), height = videoHeight_;
  if (vp->width != width || vp->height != height) {
    vp->width = width;
    vp->height = height;
  }
  // A slot whose picture was skipped, not taken by RefreshVideo, still owns it. The clone holds
  // its own reference, so the caller may unref src afterwards.
  av_frame_free(&vp->bmp);
  vp->bmp = av_frame_clone(src);
  vp->pts = pts;
  vp->duration = duration;
  vp->pos = pos;
  vp->serial = serial;
  // Lets the refresh side see where one filter graph's time line ends and the next begins.
  vp->graph = videoGraph_;
  pictq->push();
  return 0;
}

void TFFPlayer::videoThread() {
  ff::TFramePtr frame(av_frame_alloc());
  // No pixel format has the value -2, so the first frame is bound to configure the filters.
  int lastWidth = 0, lastHeight = 0, lastFormat = -2;
  AVRational frameRate = av_guess_frame_rate(FIc, FVideoStream, nullptr);
  while (!FAbortRequest) {
    int ret = GetVideoFrame(frame.get());
    if (ret < 0) break;
    if (ret == 0) continue;
    if (lastWidth != frame->width || lastHeight != frame->height || lastFormat != frame->format) {
      ConfigureVideoFilters(frame.get());
      lastWidth = frame->width;
      lastHeight = frame->height;
      lastFormat = frame->format;
      frameRate = av_buffersink_get_frame_rate(filt_out);
    }
    frame->sample_aspect_ratio = av_guess_sample_aspect_ratio(FIc, FVideoStream, frame.get());
    if (FVideoFiltersChanged) {
      // The new filter applies from this frame on: pictures made by the old
      // graph and not shown yet go, no packet is lost.
      {
        // RefreshVideo walks this queue and uses frame_timer under the same mutex, so it sees both
        // changes together. Restarting the timer keeps the removed pictures from counting as lag.
        std::lock_guard guard(syncMutex_);
        pictq->flush();
        frame_timer = avNowSeconds();
      }
      ConfigureVideoFilters(frame.get());
      ++videoGraph_;
      frameRate = av_buffersink_get_frame_rate(filt_out);
    }
    // Must be read before the frame goes to the filter source, which takes its contents over; the
    // loop below then reuses the frame for output.
    const double decodedPts =
        frame->pts == AV_NOPTS_VALUE ? NAN : double(frame->pts) * av_q2d(FVideoStream->time_base);
    ret = av_buffersrc_add_frame(filt_src, frame.get());
    if (ret < 0) break;
    while (ret >= 0) {
      const double taken = avNowSeconds();
      ret = av_buffersink_get_frame_flags(filt_out, frame.get(), 0);
      // One input may give no picture, one or several. Running out of output is normal, so ret
      // goes back to 0 and the outer loop decodes on; at end of stream the decoder's serial is
      // marked finished.
      if (ret < 0) {
        if (ret == AVERROR_EOF) viddec->finished = viddec->pkt_serial;
        ret = 0;
        break;
      }
      frame_last_filter_delay = avNowSeconds() - taken;
      // A value above a second is taken as an outlier, since it would make GetVideoFrame drop
      // frames far too eagerly.
      if (std::fabs(frame_last_filter_delay) > 1.0) frame_last_filter_delay = 0;
      const AVRational tb = av_buffersink_get_time_base(filt_out);
      // The nominal duration is the inverted frame rate: 25/1 gives 0.04. An unknown rate gives 0.
      const double duration =
          frameRate.num && frameRate.den ? av_q2d(AVRational{frameRate.den, frameRate.num}) : 0;
      const double pts = frame->pts == AV_NOPTS_VALUE ? NAN : double(frame->pts) * av_q2d(tb);
      noteFilteredFrame(decodedPts, pts);
      ret = QueuePicture(frame.get(), pts, duration, ff::framePacketPosition(frame.get()),
                         viddec->pkt_serial);
      av_frame_unref(frame.get());
      // The queue has moved to a new serial, as after a seek, so whatever the filters still hold
      // for this frame is out of date.
      if (FVideoQ->Serial() != viddec->pkt_serial) break;
    }
    if (ret < 0) break;
  }
}

void TFFPlayer::audioThread() {
  ff::TFramePtr frame(av_frame_alloc());
  int ret = 0;
  do {
    const int got = auddec->decode_frame(frame.get(), nullptr);
    if (got < 0) break;
    if (got) {
      // The filters are built for one input format, so a change of sample format, channel count,
      // layout or rate needs new ones, as does a changed filter setting.
      const bool reconfigure =
          audioFormatsDiffer(AVSampleFormat(frame->format), frame->ch_layout.nb_channels,
                             audio_filter_src.fmt, audio_filter_src.ch_layout.nb_channels) || av_channel_layout_compare(&frame->ch_layout, &audio_filter_src.ch_layout) ||
          frame->sample_rate != audio_filter_src.freq || FAudioFiltersChanged;
      if (reconfigure) {
        if (FAudioFiltersChanged) {
          // Sound already filtered the old way is discarded, with the mixer mutex held so that the
          // queue and the buffer are emptied as one step.
          std::lock_guard guard(TAudioOutput::mixerMutex());
          sampq->flush();
          resetAudioBuffer();
          FAudioFiltersChanged = false;
        }
        audio_filter_src.fmt = AVSampleFormat(frame->format);
        av_channel_layout_uninit(&audio_filter_src.ch_layout);
        if (av_channel_layout_copy(&audio_filter_src.ch_layout, &frame->ch_layout) < 0) break;
        audio_filter_src.freq = frame->sample_rate;
        ConfigureAudioFilters(true);
      }
      ret = av_buffersrc_add_frame(in_audio_filter, frame.get());
      if (ret < 0) break;
      while ((ret = av_buffersink_get_frame_flags(out_audio_filter, frame.get(), 0)) >= 0) {
        const AVRational tb = av_buffersink_get_time_base(out_audio_filter);
        TVideoFrame* af = sampq->peek_writable();
        if (!af) return;
        af->pts = frame->pts == AV_NOPTS_VALUE ? NAN : double(frame->pts) * av_q2d(tb);
        af->pos = ff::framePacketPosition(frame.get());
        af->serial = auddec->pkt_serial;
        // For example, 1024 samples at 48000 Hz last about 0.021 seconds.
        af->duration = frame->sample_rate ? double(frame->nb_samples) / frame->sample_rate : 0;
        // Moving the reference leaves frame empty and ready for the next pull from the filters.
        av_frame_move_ref(af->frame, frame.get());
        sampq->push();
        if (FAudioQ->Serial() != auddec->pkt_serial) break;
      }
      if (ret == AVERROR_EOF) auddec->finished = auddec->pkt_serial;
    }
  } while (ret >= 0 || ret == AVERROR(EAGAIN) || ret == AVERROR_EOF);
}

void TFFPlayer::subtitleThread() {
  for (;;) {
    // The slot is taken before decoding because the subtitle is decoded straight into it. If
    // nothing comes out it is not pushed, and the next round gets to use it again.
    TVideoFrame* sp = subpq->peek_writable();
    if (!sp) return;
    const int got = subdec->decode_frame(nullptr, &sp->sub);
    if (got < 0) return;
    if (got > 0) {
      sp->hasSub = true;
      // Subtitle times count in AV_TIME_BASE units: 2500000 becomes 2.5 seconds.
      sp->pts = sp->sub.pts != AV_NOPTS_VALUE ? double(sp->sub.pts) / AV_TIME_BASE : 0.0;
      sp->serial = subdec->pkt_serial;
      sp->width = subdec->avctx->width;
      sp->height = subdec->avctx->height;
      subpq->push();
    }
  }
}

// --------------------------------------------------------- refresh thread

void TFFPlayer::refreshThread() {
  using namespace std::chrono_literals;
  const int generation = generation_;
  // The generation check: a close from inside this thread's hand-over lets
  // it leave without touching what the next open builds.
  while (!FAbortRequest && generation == generation_) {
    if (!FPaused) {
      if (!hasVideoStream_) {
        if (hasAudioStream_) DisplayCover();
      } else {
        double pts = NAN;
        if (AVFrame* picture = RefreshVideo(pts)) Display(picture, pts);
      }
    }
    const bool soundOnly = hasAudioStream_ && !hasVideoStream_;
    // The sleep bounds how late a due picture is noticed, hence the shorter one when there is
    // video.
    std::this_thread::sleep_for(soundOnly ? 20ms : 5ms);
    ++refreshPasses_;
  }
}

bool TFFPlayer::pictureQueueFull() const {
  return pictq && pictq->full();
}

// Returns the picture to show now, or null if none is due or it has been handed out before. The
// caller owns the result and must free it, as Display does.
AVFrame* TFFPlayer::RefreshVideo(double& pts) {
  std::unique_lock guard(syncMutex_);
  if (!FPaused && masterSyncType() == TAVClock::clExternal && FIsRealTime) AdjustExternalClockSpeed();
  while (pictq->nb_remaining() > 0) {
    TVideoFrame* lastvp = pictq->peek_last();
    TVideoFrame* vp = pictq->peek();
    // Pictures from before a seek carry an old serial and are skipped without waiting for their
    // time.
    if (vp->serial != FVideoQ->Serial()) {
      pictq->next();
      continue;
    }
    // The first picture of a new filter graph (a new speed) follows the last
    // one at once, however far its time lies from it, and the clocks take
    // its time line up.
    const bool newGraph = lastvp->graph != vp->graph;
    if (lastvp->serial != vp->serial || newGraph) frame_timer = avNowSeconds();
    if (FPaused) break;
    const double delay = TargetDelay(FrameDuration(lastvp, vp));
    const double time = avNowSeconds();
    // Not due yet: the picture stays queued and the next pass of refreshThread asks again.
    if (time < frame_timer + delay) return nullptr;
    // Adding the delay, not taking the present time, keeps polling errors from adding up: from
    // 10.00 with a delay of 0.04 the timer reads 10.04 even if the pass came at 10.043. Only a lag
    // above 0.1 seconds restarts it.
    frame_timer += delay;
    if (delay > 0 && time - frame_timer > kSyncThresholdMax) frame_timer = time;
    {
      std::lock_guard queueGuard(pictq->mutex());
      if (!std::isnan(vp->pts)) UpdateVideoClock(vp->pts, vp->serial, newGraph);
      // GetVideoFrame compares frames with the clock only while this matches the graph it feeds.
      clockGraph_ = vp->graph;
    }
    if (pictq->nb_remaining() > 1) {
      TVideoFrame* nextvp = pictq->peek_next();
      const double duration = FrameDuration(vp, nextvp);
      // The next picture is already overdue too, so this one is passed over. That needs another
      // one queued, and a picture wanted by a step is exempt.
      if (!(FStep & kStepVideo) && frameDrop_ && time > frame_timer + duration) {
        ++droppedFrames_;
        pictq->next();
        continue;
      }
    }
    if (hasSubtitleStream_) {
      const double videoClock = vidclk.lastPts();
      while (subpq->nb_remaining() > 0) {
        TVideoFrame* sp = subpq->peek();
        TVideoFrame* sp2 = subpq->nb_remaining() > 1 ? subpq->peek_next() : nullptr;
        // A subtitle leaves when its serial is old, its end has passed or its successor has
        // started. With a pts of 12.0 and an end_display_time of 3000 ms it goes once the clock is
        // past 15.0.
        if (sp->serial != FSubtitleQ->Serial() ||
            videoClock > sp->pts + double(sp->sub.end_display_time) / 1000 ||
            (sp2 && videoClock > sp2->pts + double(sp2->sub.start_display_time) / 1000))
          subpq->next();
        else
          break;
      }
    }
    // From here on peek_last gives the picture just timed, which is how the code below the loop
    // finds it.
    pictq->next();
    if (FStep && !FPaused) {
      FStep &= ~kStepVideo;
      if (FStep == 0) togglePauseLocked();
    }
    break;
  }
  // Only a picture not handed over yet goes to the views: each reaches them
  // once, and an empty queue costs the main thread nothing. The clone leaves
  // the slot, so a flush of the queue cannot free it during the hand-over.
  if (!pictq->rindexShown()) return nullptr;
  TVideoFrame* shown = pictq->peek_last();
  AVFrame* picture = shown->bmp;
  shown->bmp = nullptr;
  pts = shown->pts;
  return picture;
}

// Takes ownership of picture and frees it after the hand-over. OnSubtitle is called on the refresh
// thread itself, and gets the same text with each picture for as long as the subtitle heads the
// queue and is due.
void TFFPlayer::Display(AVFrame* picture, double pts) {
  // Subtitles due at this picture: text ones go to OnSubtitle, bitmap ones
  // are blended into the picture.
  std::vector<std::pair<QString, QString>> texts;
  if (hasSubtitleStream_ && subpq->nb_remaining() > 0) {
    TVideoFrame* sp = subpq->peek();
    if (!std::isnan(pts) && pts >= sp->pts + double(sp->sub.start_display_time) / 1000) {
      for (unsigned i = 0; i < sp->sub.num_rects; ++i) {
        const AVSubtitleRect* rect = sp->sub.rects[i];
        if (rect->type == SUBTITLE_BITMAP) {
          // The pixels may be shared with other references, so a private copy is made where needed
          // before blending. Pictures in formats other than BGRA go out without the bitmap.
          if (picture->format == AV_PIX_FMT_BGRA && av_frame_make_writable(picture) >= 0)
            blendRect(picture, rect);
        } else {
          const QString text = rect->text ? QString::fromUtf8(rect->text) : QString();
          const QString ass = rect->ass ? QString::fromUtf8(rect->ass) : QString();
          if (!text.trimmed().isEmpty() || !ass.trimmed().isEmpty()) texts.emplace_back(text, ass);
        }
      }
    }
  }
  if (OnSubtitle)
    for (const auto& [text, ass] : texts) OnSubtitle(*this, text, ass);
  handOver(kRefreshHandOver, [this, picture] { DisplayCurrentFrame(picture); });
  av_frame_free(&picture);
}

void TFFPlayer::DisplayCover() {
  using namespace std::chrono_literals;
  const TAVBitmap cover = CoverImage();
  if (!cover.isEmpty()) {
    ff::TFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = cover.width;
    frame->height = cover.height;
    // The frame only borrows the cover's pixels and has no buffer of its own, so freeing it leaves
    // them alone; cover must live until the hand-over is done.
    frame->data[0] = reinterpret_cast<uint8_t*>(const_cast<char*>(cover.pixels.constData()));
    frame->linesize[0] = cover.pitch;
    const AVFrame* picture = frame.get();
    handOver(kRefreshHandOver, [this, picture] { DisplayCurrentFrame(picture); });
  }
  // A still image needs no fast refresh; with the 20 ms in refreshThread this makes about eight
  // passes a second.
  std::this_thread::sleep_for(100ms);
}

void TFFPlayer::handOver(int from, const std::function<void()>& work) {
  TMainThread::synchronize([this, from, &work] {
    // Hand-overs can nest, so the previous mark is kept and put back, also when work throws;
    // otherwise a finished hand-over would still seem to be running.
    const int outer = runningHandOver_;
    runningHandOver_ = from;
    try {
      work();
    } catch (...) {
      runningHandOver_ = outer;
      throw;
    }
    runningHandOver_ = outer;
  });
}

void TFFPlayer::DisplayCurrentFrame(const AVFrame* picture) {
  if (FAbortRequest || !picture) return;
  // A view that cannot show the picture (a bitmap view outside RGB mode)
  // keeps the others from nothing; the same fault would repeat with every
  // picture, so one line tells it.
  auto guarded = [this](const std::function<void()>& call) {
    try {
      call();
    } catch (const std::exception& error) {
      if (!displayErrorLogged_) logError(messageOf(error));
      displayErrorLogged_ = true;
    }
  };
  const TAVPicture shown = avPicture(picture, decoderPixelFormat_ == AV_PIX_FMT_BGRA);
  forEachView([&](IAVView* view) { guarded([&] { view->showFrame(shown); }); });
  if (OnVideoDisplay) guarded([&] { OnVideoDisplay(*this, shown); });
  const int64_t now = av_gettime_relative();
  if (FFrameNumber++ == 0) FFPSTime = now;
  // The rate is an average since the first picture, over whole seconds: 50 pictures after 2.5
  // seconds give 50 / 2 = 25. The minimum of 1 avoids dividing by zero during the first second.
  const int64_t seconds = std::max<int64_t>(1, (now - FFPSTime) / 1000000);
  FFps = double(FFrameNumber) / double(seconds);
}
