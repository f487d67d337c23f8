#pragma once
// Decoded frames on their way from a decoder thread to the refresh thread
// (pictures, subtitles) or to the audio output (samples).
//
// A ring of at most 16 slots with one producer and one consumer. Only the
// fill count and the wake-ups are under the mutex: the read index and the
// shown mark are changed by the consumer alone, the write index by the
// producer alone, and a slot belongs to the producer until push and to the
// consumer until next. With keep_last the frame last read stays as the
// shown frame until the next one is read. The feeding packet queue's abort
// ends every wait; its serial decides whether the kept frame is current.

#include "media/engine/av_packet_queue.h"

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

struct TVideoFrame {
  AVFrame* frame = nullptr;  // allocated once per slot; holds the picture or samples
  AVSubtitle sub{};
  bool hasSub = false;
  int serial = 0;
  double pts = NAN;  // seconds; NaN when the frame has none
  double duration = 0;
  int64_t pos = -1;  // byte position of the source packet, -1 when unknown
  AVFrame* bmp = nullptr;  // the picture's clone until it has been shown (pictures only)
  int graph = 0;  // the video filter graph the picture came out of (pictures only)
  int width = 0;  // rounded to a multiple of 16 (pictures only)
  int height = 0;
};

class TFrameQueue {
public:
  static constexpr int kMaxSize = 16;

  TFrameQueue(const TAVPacketQueue* pktq, int keep_last, int max_size);
  ~TFrameQueue();
  TFrameQueue(const TFrameQueue&) = delete;
  TFrameQueue& operator=(const TFrameQueue&) = delete;

  void signal();
  TVideoFrame* peek();       // the next frame to show
  TVideoFrame* peek_next();  // the one after it
  TVideoFrame* peek_last();  // the frame last shown
  // Producer: waits for a free slot; nullptr when the packet queue aborted.
  TVideoFrame* peek_writable();
  // Consumer: waits (or not) for a frame to show; nullptr when there is
  // none (not blocking) or the packet queue aborted.
  TVideoFrame* peek_readable(bool block);
  void push();
  void next();
  int nb_remaining() const;
  bool full() const;  // the producer waits for room
  int64_t last_pos() const;
  // Drops every frame not yet shown.
  void flush();
  int maxSize() const { return max_size; }
  // Slot i of the ring, for the owner's clean-up once both sides ended.
  TVideoFrame& slotAt(int i) { return queue[i]; }
  int rindexShown() const { return rindex_shown; }
  // The mutex the refresh thread also holds around its video clock update.
  std::mutex& mutex() { return mutex_; }

  static void unref_item(TVideoFrame* vp);

private:
  std::array<TVideoFrame, kMaxSize> queue{};
  int rindex = 0;
  int windex = 0;
  int size = 0;  // under mutex_
  const int max_size;
  const int keep_last;
  int rindex_shown = 0;
  mutable std::mutex mutex_;
  std::condition_variable cond;
  const TAVPacketQueue* pktq;
};
