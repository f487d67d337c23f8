// The read thread: the only place that reads packets from the input. It
// keeps the queues a little ahead of the decoders, carries out seeks and
// stream switches, and marks the end of the media.
#include "media/engine/ff_player.h"

#include "media/engine/audio_output.h"
#include "media/engine/av_error.h"

#include <chrono>
#include <cstring>

namespace {

constexpr int kMaxQueueSize = 15 * 1024 * 1024;  // bytes in all packet queues
constexpr int kMinPackets = 5;                   // a queue with this many or fewer needs more

}  // namespace

bool TFFPlayer::readAllowed() const {
  const int total = FVideoQ->Size() + FAudioQ->Size() + FSubtitleQ->Size();
  if (!FIsRealTime && total > kMaxQueueSize) return false;
  auto needs = [](bool open, const TAVPacketQueue& queue) {
    return open && !queue.AbortRequest() && queue.NbPackets() <= kMinPackets;
  };
  const bool attachedPicture =
      FVideoStream && (FVideoStream->disposition & AV_DISPOSITION_ATTACHED_PIC);
  return needs(hasAudioStream_, *FAudioQ) || (!attachedPicture && needs(hasVideoStream_, *FVideoQ)) ||
         needs(hasSubtitleStream_, *FSubtitleQ);
}

void TFFPlayer::PutEofMarker(int& lastPktType) {
  const bool video = hasVideoStream_, audio = hasAudioStream_;
  if (!video && !audio) return;
  TAVPacketQueue* queue;
  AVStream* stream;
  if (video && audio) {
    const bool toVideo = lastPktType == 2;
    queue = toVideo ? FVideoQ.get() : FAudioQ.get();
    stream = toVideo ? FVideoStream : FAudioStream;
    lastPktType = 0;
  } else {
    queue = video ? FVideoQ.get() : FAudioQ.get();
    stream = video ? FVideoStream : FAudioStream;
  }
  ff::TPacketPtr marker(av_packet_alloc());
  marker->data = FEofPkt->data;
  marker->size = 0;
  marker->stream_index = stream->index;
  queue->Put(marker.get());
}

void TFFPlayer::performSeek() {
  const int64_t target = FSeekPos;
  const int64_t rel = FSeekRel;
  int64_t low = rel > 0 ? target - rel + 2 : INT64_MIN;
  // Up to the end of the file, also for inputs that start later than 0.
  int64_t high = rel < 0 ? target - rel - 2 : INT64_MAX;
  switch (seekPositionMode_.load()) {
    case TAVSeekPositionMode::spForwardRequest:
      low = target;
      break;
    case TAVSeekPositionMode::spBackwardRequest:
      high = target;
      break;
    default:
      break;
  }
  const int flags = seekMode_ == TAVSeekMode::smAnyFrame ? AVSEEK_FLAG_ANY : 0;
  const int ret = avformat_seek_file(FIc, -1, low, target, high, flags);
  if (ret < 0) {
    av_log(nullptr, AV_LOG_ERROR, "%s: error while seeking\n", FIc->url);
  } else {
    if (hasVideoStream_) FVideoQ->Flush();
    if (hasAudioStream_) FAudioQ->Flush();
    if (hasSubtitleStream_) FSubtitleQ->Flush();
    extclk.set(double(target) / 1000000.0, 0);
  }
  FSeekReq = false;
  queue_attachments_req = true;
  // A paused player shows the picture at the new position and stays paused.
  if (FPaused) StepForward();
}

void TFFPlayer::switchStream(std::atomic<bool>& changed, std::atomic<int>& index, TStreamList& list,
                             void (TFFPlayer::*close)(), bool (TFFPlayer::*open)()) {
  if (!changed) return;
  const int wanted = index;
  (this->*close)();
  index = wanted;
  bool opened = false;
  try {
    opened = wanted >= 0 && (this->*open)();
  } catch (const EAVError& error) {
    logError(error.message());
  }
  changed = false;
  if (opened)
    startDecoderThreads();
  else
    dropStream(list, index);
  fillMetadatas();
}

void TFFPlayer::switchStreams() {
  const bool video = FVideoStreamChanged;
  switchStream(FVideoStreamChanged, videoIndex_, FVideoIdxList, &TFFPlayer::CloseVideoStream,
               &TFFPlayer::OpenVideoStream);
  // The new picture stream starts where the old one was.
  if (video && hasVideoStream_) setPosition(FSavedPosition);
  // The feed plays silence while the audio switch is pending
  // (FAudioStreamChanged); what it had not played yet goes with the close.
  switchStream(FAudioStreamChanged, audioIndex_, FAudioIdxList, &TFFPlayer::CloseAudioStream,
               &TFFPlayer::OpenAudioStream);
  switchStream(FSubtitleStreamChanged, subtitleIndex_, FSubtitleIdxList, &TFFPlayer::CloseSubtitleStream,
               &TFFPlayer::OpenSubtitleStream);
}

void TFFPlayer::readThread() {
  using namespace std::chrono_literals;
  ff::TPacketPtr pkt(av_packet_alloc());
  startDecoderThreads();
  bool lastPaused = false;
  bool eof = false;
  // Whether the end of the media was marked since the last seek: reaching
  // the end time and then the end of the file mark it once.
  bool endMarked = false;
  bool lastPktInRange = false;
  int lastPktType = 0;
  const bool rtsp = FIc->iformat && !std::strcmp(FIc->iformat->name, "rtsp");
  const bool mmsh = FIc->pb && FMovie.startsWith("mmsh:", Qt::CaseInsensitive);
  auto waitForWork = [this] {
    std::unique_lock guard(continueMutex_);
    continue_read_thread.wait_for(guard, 10ms);
  };
  bool ioError = false;
  while (!FAbortRequest) {
    const bool paused = FPaused;
    if (paused != lastPaused) {
      lastPaused = paused;
      if (paused)
        FReadPauseReturn = av_read_pause(FIc);
      else
        av_read_play(FIc);
    }
    if (paused && (rtsp || mmsh)) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    if (FSeekReq) {
      performSeek();
      eof = false;
      endMarked = false;
    }
    if (queue_attachments_req) {
      if (FVideoStream && (FVideoStream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        if (av_packet_ref(pkt.get(), &FVideoStream->attached_pic) < 0)
          throw EAVError("Failed to copy attached picture");
        FVideoQ->Put(pkt.get());
        FVideoQ->put_nullpacket(pkt.get(), FVideoStream->index);
      }
      queue_attachments_req = false;
    }
    if (!readAllowed() && !FVideoStreamChanged && !FAudioStreamChanged && !FSubtitleStreamChanged) {
      waitForWork();
      continue;
    }
    switchStreams();

    FReadTime = av_gettime_relative();
    const int ret = av_read_frame(FIc, pkt.get());
    FReadTime = 0;
    if (ret < 0) {
      if (!eof && (FTimeouted || ret == AVERROR_EOF || (FIc->pb && avio_feof(FIc->pb)))) {
        eof = true;
        if (!endMarked) PutEofMarker(lastPktType);
        endMarked = true;
        // The decoders drain what their codecs still hold.
        if (hasVideoStream_) FVideoQ->put_nullpacket(pkt.get(), FVideoStream->index);
        if (hasAudioStream_) FAudioQ->put_nullpacket(pkt.get(), FAudioStream->index);
        if (hasSubtitleStream_) FSubtitleQ->put_nullpacket(pkt.get(), FSubtitleStream->index);
      }
      if (FIc->pb && FIc->pb->error) {
        ioError = true;
        break;
      }
      waitForWork();
      continue;
    }
    eof = false;

    const AVStream* stream = FIc->streams[pkt->stream_index];
    const int64_t ts = pkt->pts == AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    bool inRange = true;
    if (endTime_ != kNoTime && ts != AV_NOPTS_VALUE) {
      const int64_t streamStart = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
      const double start = startTime_ != kNoTime ? double(startTime_) / 1000000.0 : 0.0;
      inRange = double(ts - streamStart) * av_q2d(stream->time_base) - start <= double(duration_);
    }
    if (!inRange && lastPktInRange && !endMarked) {
      PutEofMarker(lastPktType);
      endMarked = true;
    }
    lastPktInRange = inRange;
    const bool attachedPicture =
        FVideoStream && (FVideoStream->disposition & AV_DISPOSITION_ATTACHED_PIC);
    if (inRange && FAudioStream && pkt->stream_index == FAudioStream->index && !disableAudio_) {
      FAudioQ->Put(pkt.get());
      lastPktType = 1;
    } else if (inRange && FVideoStream && pkt->stream_index == FVideoStream->index &&
               !attachedPicture && !disableVideo_) {
      FVideoQ->Put(pkt.get());
      lastPktType = 2;
    } else if (inRange && FSubtitleStream && pkt->stream_index == FSubtitleStream->index &&
               !disableSubtitle_) {
      FSubtitleQ->Put(pkt.get());
    } else {
      av_packet_unref(pkt.get());
    }
  }
  pkt.reset();
  // After an input error the thread idles until the close; the player keeps
  // what it shows.
  if (ioError)
    while (!FAbortRequest) std::this_thread::sleep_for(100ms);
}
