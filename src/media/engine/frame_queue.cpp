/*
 * Passes decoded frames through a ring of reusable slots. The producer fills the slot from
 * peek_writable and publishes it with push; the consumer looks with the peek calls and releases
 * with next. Once keep_last has set rindex_shown to 1, reading starts one slot past rindex, and
 * the kept slot still counts in size.
 */
#include "media/engine/frame_queue.h"

#include <algorithm>

TFrameQueue::TFrameQueue(const TAVPacketQueue* pktq, int keep_last, int max_size)
    : max_size(std::clamp(max_size, 1, kMaxSize)), keep_last(keep_last ? 1 : 0), pktq(pktq) {
  for (int i = 0; i < this->max_size; ++i) queue[i].frame = av_frame_alloc();
}

TFrameQueue::~TFrameQueue() {
  for (int i = 0; i < max_size; ++i) {
    TVideoFrame& vp = queue[i];
    unref_item(&vp);
    av_frame_free(&vp.frame);
    av_frame_free(&vp.bmp);
  }
}

void TFrameQueue::unref_item(TVideoFrame* vp) {
  if (vp->frame) av_frame_unref(vp->frame);
  if (vp->hasSub) {
    avsubtitle_free(&vp->sub);
    vp->hasSub = false;
  }
}

// Wakes a waiter to test the abort flag again; holding the mutex keeps the wake-up from falling
// between its test and its sleep.
void TFrameQueue::signal() {
  std::lock_guard guard(mutex_);
  cond.notify_one();
}

TVideoFrame* TFrameQueue::peek() { return &queue[(rindex + rindex_shown) % max_size]; }

TVideoFrame* TFrameQueue::peek_next() { return &queue[(rindex + rindex_shown + 1) % max_size]; }

TVideoFrame* TFrameQueue::peek_last() { return &queue[rindex]; }

TVideoFrame* TFrameQueue::peek_writable() {
  std::unique_lock guard(mutex_);
  // A kept frame takes up room: with max_size 3, the producer waits while two unread frames sit
  // beside it.
  cond.wait(guard, [this] { return size < max_size || pktq->AbortRequest(); });
  if (pktq->AbortRequest()) return nullptr;
  return &queue[windex];
}

TVideoFrame* TFrameQueue::peek_readable(bool block) {
  std::unique_lock guard(mutex_);
  if (block)
    cond.wait(guard, [this] { return size - rindex_shown > 0 || pktq->AbortRequest(); });
  else if (size - rindex_shown <= 0)
    return nullptr;
  if (pktq->AbortRequest()) return nullptr;
  return &queue[(rindex + rindex_shown) % max_size];
}

void TFrameQueue::push() {
  if (++windex == max_size) windex = 0;
  std::lock_guard guard(mutex_);
  // The slot must be filled by now, since the higher count lets the consumer read it.
  ++size;
  cond.notify_one();
}

void TFrameQueue::next() {
  // The first call frees nothing: size 3 stays 3 while nb_remaining drops to 2. Later calls
  // release the previously shown slot.
  if (keep_last && !rindex_shown) {
    rindex_shown = 1;
    return;
  }
  unref_item(&queue[rindex]);
  if (++rindex == max_size) rindex = 0;
  std::lock_guard guard(mutex_);
  --size;
  cond.notify_one();
}

int TFrameQueue::nb_remaining() const {
  std::lock_guard guard(mutex_);
  return size - rindex_shown;
}

bool TFrameQueue::full() const {
  std::lock_guard guard(mutex_);
  return size >= max_size;
}

int64_t TFrameQueue::last_pos() const {
  const TVideoFrame& fp = queue[rindex];
  if (rindex_shown && fp.serial == pktq->Serial()) return fp.pos;
  return -1;
}

// With keep_last one slot stays occupied at the end, because nb_remaining leaves the shown frame
// out.
void TFrameQueue::flush() {
  while (nb_remaining() > 0 && !pktq->AbortRequest()) next();
}
