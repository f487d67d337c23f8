#pragma once
// One codec context bound to its packet queue: the send/receive loop of
// FFmpeg's decoding interface, run on the decoder's own thread.

#include "foundation/main_thread.h"
#include "media/engine/frame_queue.h"

#include <condition_variable>
#include <functional>

class TDecoder {
public:
  // onEndOfMedia: called (on the decoder thread) when the end-of-file marker
  // reaches a video or audio decoder. wakeReader: wakes the read thread when
  // the queue ran empty. The decoder owns avctx.
  TDecoder(std::function<void()> onEndOfMedia, std::function<void()> wakeReader,
           TAVPacketQueue* queue, AVCodecContext* avctx);
  ~TDecoder();
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;

  // Starts the packet queue; the thread is started later by start_thread.
  void start();
  void start_thread(std::function<void()> body);
  bool threadStarted() const { return threadStarted_; }
  // The caller aborted the packet queue: wakes the frame queue's waiters,
  // waits for the thread (serving its hand-overs on the main thread) and
  // flushes the packet queue.
  void abort(TFrameQueue& fq);

  // 1 with a frame (or subtitle) delivered, 0 when the codec ended or the
  // end-of-file marker arrived, -1 when the packet queue was aborted.
  int decode_frame(AVFrame* frame, AVSubtitle* sub);

  AVCodecContext* avctx;
  TAVPacketQueue* queue;
  int pkt_serial = -1;
  int finished = 0;
  bool packet_pending = false;
  int64_t start_pts = AV_NOPTS_VALUE;
  AVRational start_pts_tb{0, 1};
  int64_t next_pts = AV_NOPTS_VALUE;
  AVRational next_pts_tb{0, 1};
  // How often decode_frame flushed the codec for a new serial.
  int codecFlushes = 0;

private:
  AVPacket* pkt;
  std::function<void()> onEndOfMedia_;
  std::function<void()> wakeReader_;
  TWorkerThread thread_;
  bool threadStarted_ = false;
};
