#pragma once
// Compressed packets on their way from the read thread to one decoder.
//
// Flushing works by serial numbers: every flush raises the queue's serial,
// every packet carries the serial that was current when it was queued, and
// consumers drop whatever carries an old one. A seek or a stream switch
// thus invalidates everything in flight without stopping a thread.
//
// One producer (the read thread), one consumer (the decoder thread); the
// mutex covers every field. A new queue refuses packets until Start.

#include "media/engine/ff_compat.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class TAVPacketQueue {
public:
  // eofPkt: the player's end-of-file packet, whose data pointer marks the
  // point where the input ended.
  explicit TAVPacketQueue(const AVPacket* eofPkt);
  ~TAVPacketQueue();
  TAVPacketQueue(const TAVPacketQueue&) = delete;
  TAVPacketQueue& operator=(const TAVPacketQueue&) = delete;

  // Takes the packet's reference (pkt is left empty). 0, or -1 when the
  // queue is aborted or memory ran out (the packet is then dropped).
  int Put(AVPacket* pkt);
  // An empty packet, which tells the decoder to drain its codec.
  int put_nullpacket(AVPacket* pkt, int streamIndex);
  // 1 with a packet moved into pkt (its serial into *serial when given);
  // -1 when aborted, or when not blocking and the queue is empty.
  int Get(AVPacket* pkt, bool block, int* serial);
  // Drops every packet and raises the serial.
  void Flush();
  // Refuses packets from now on and wakes the consumer.
  void Abort();
  // Accepts packets again and raises the serial.
  void Start();

  bool AbortRequest() const;
  int NbPackets() const;
  int Size() const;
  int64_t Duration() const;
  int Serial() const { return FSerial.load(); }
  // The serial as clocks and frame queues follow it (read without the lock).
  const std::atomic<int>& SerialRef() const { return FSerial; }
  const AVPacket* EofPkt() const { return FEofPkt; }
  // True when pkt is the end-of-file marker of this queue's player.
  bool isEofMarker(const AVPacket* pkt) const {
    return FEofPkt && pkt->data && pkt->data == FEofPkt->data;
  }

private:
  struct TEntry {
    AVPacket* pkt;
    int serial;
  };
  int Put_Private(AVPacket* pkt);  // caller holds FMutex

  const AVPacket* FEofPkt;
  AVFifo* FPktList = nullptr;
  std::atomic<int> FSerial{0};  // written under FMutex
  int64_t FDuration = 0;
  int FNbPackets = 0;
  int FSize = 0;
  bool FAbortRequest = true;
  mutable std::mutex FMutex;
  std::condition_variable FCond;
};
