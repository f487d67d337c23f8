/*
 * Passes packets between threads in order, each stamped with the serial current when it was
 * queued. Put moves the packet in and wakes a waiting Get; Flush and Start raise the serial, which
 * lets readers recognise older packets. The counters change together with the list under FMutex.
 */
#include "media/engine/av_packet_queue.h"

TAVPacketQueue::TAVPacketQueue(const AVPacket* eofPkt) : FEofPkt(eofPkt) {
  FPktList = av_fifo_alloc2(1, sizeof(TEntry), AV_FIFO_FLAG_AUTO_GROW);
}

TAVPacketQueue::~TAVPacketQueue() {
  Flush();
  av_fifo_freep2(&FPktList);
}

// Expects FMutex to be held. On failure the packet still belongs to the caller, and Put frees it.
int TAVPacketQueue::Put_Private(AVPacket* pkt) {
  if (FAbortRequest || !FPktList) return -1;
  TEntry entry{pkt, FSerial.load()};
  const int ret = av_fifo_write(FPktList, &entry, 1);
  if (ret < 0) return ret;
  ++FNbPackets;
  // The entry's own size counts too, so even empty packets add to Size().
  FSize += pkt->size + int(sizeof(TEntry));
  FDuration += pkt->duration;
  FCond.notify_one();
  return 0;
}

int TAVPacketQueue::Put(AVPacket* pkt) {
  AVPacket* own = av_packet_alloc();
  if (!own) {
    av_packet_unref(pkt);
    return -1;
  }
  // The caller's packet is left blank whether or not queuing succeeds.
  av_packet_move_ref(own, pkt);
  int ret;
  {
    std::lock_guard guard(FMutex);
    ret = Put_Private(own);
  }
  if (ret < 0) av_packet_free(&own);
  return ret;
}

int TAVPacketQueue::put_nullpacket(AVPacket* pkt, int streamIndex) {
  pkt->stream_index = streamIndex;
  return Put(pkt);
}

// Returns 1 with a packet, or -1 when aborted or, without block, when empty. An abort wins over
// packets still queued.
int TAVPacketQueue::Get(AVPacket* pkt, bool block, int* serial) {
  std::unique_lock guard(FMutex);
  for (;;) {
    if (FAbortRequest) return -1;
    TEntry entry{};
    if (FPktList && av_fifo_read(FPktList, &entry, 1) >= 0) {
      --FNbPackets;
      // Subtracted before the move, which resets the size and duration of entry.pkt.
      FSize -= entry.pkt->size + int(sizeof(TEntry));
      FDuration -= entry.pkt->duration;
      av_packet_move_ref(pkt, entry.pkt);
      if (serial) *serial = entry.serial;
      av_packet_free(&entry.pkt);
      return 1;
    }
    if (!block) return -1;
    FCond.wait(guard);
  }
}

void TAVPacketQueue::Flush() {
  std::lock_guard guard(FMutex);
  TEntry entry{};
  while (FPktList && av_fifo_read(FPktList, &entry, 1) >= 0) av_packet_free(&entry.pkt);
  FNbPackets = 0;
  FSize = 0;
  FDuration = 0;
  FSerial.fetch_add(1);
}

void TAVPacketQueue::Abort() {
  std::lock_guard guard(FMutex);
  FAbortRequest = true;
  FCond.notify_one();
}

void TAVPacketQueue::Start() {
  std::lock_guard guard(FMutex);
  FAbortRequest = false;
  // Packets queued from now on differ in serial from those of the previous run.
  FSerial.fetch_add(1);
}

bool TAVPacketQueue::AbortRequest() const {
  std::lock_guard guard(FMutex);
  return FAbortRequest;
}

int TAVPacketQueue::NbPackets() const {
  std::lock_guard guard(FMutex);
  return FNbPackets;
}

int TAVPacketQueue::Size() const {
  std::lock_guard guard(FMutex);
  return FSize;
}

int64_t TAVPacketQueue::Duration() const {
  std::lock_guard guard(FMutex);
  return FDuration;
}
