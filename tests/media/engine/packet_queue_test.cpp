// The packet queue between the read thread and a decoder.
#include "media/engine/av_packet_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Puts small packets, each with a duration of 40, through a TAVPacketQueue and checks its counts,
// order and serials. Start has to come before the first Put, Flush empties the queue and raises
// the serial by one, and Abort wakes a waiting reader and makes later Puts fail. The queue is
// built around the fixture's eof packet, whose data pointer defines the end marker.
ff::TPacketPtr packetOf(int size) {
  ff::TPacketPtr packet(av_packet_alloc());
  EXPECT_EQ(av_new_packet(packet.get(), size), 0);
  packet->duration = 40;
  return packet;
}

struct PacketQueueTest : ::testing::Test {
  ff::TPacketPtr eof{av_packet_alloc()};
  TAVPacketQueue queue{eof.get()};
};

TEST_F(PacketQueueTest, RefusesPacketsUntilStarted) {
  auto packet = packetOf(100);
  EXPECT_EQ(queue.Put(packet.get()), -1);
  EXPECT_EQ(packet->data, nullptr) << "a refused packet is dropped, not left with the caller";
  EXPECT_EQ(queue.NbPackets(), 0);
  queue.Start();
  auto next = packetOf(100);
  EXPECT_EQ(queue.Put(next.get()), 0);
  EXPECT_EQ(queue.NbPackets(), 1);
  EXPECT_EQ(queue.Size(), 100 + 16) << "each packet counts its size and its entry";
}

TEST_F(PacketQueueTest, FlushDropsPacketsAndLaterOnesCarryTheNewSerial) {
  queue.Start();
  // Compared relative to this value, so the test does not depend on the serial that Start leaves.
  const int started = queue.Serial();
  for (int i = 0; i < 3; ++i) {
    auto packet = packetOf(10);
    ASSERT_EQ(queue.Put(packet.get()), 0);
  }
  queue.Flush();
  EXPECT_EQ(queue.NbPackets(), 0);
  EXPECT_EQ(queue.Size(), 0);
  EXPECT_EQ(queue.Serial(), started + 1);
  auto packet = packetOf(10);
  ASSERT_EQ(queue.Put(packet.get()), 0);
  ff::TPacketPtr out(av_packet_alloc());
  int serial = -1;
  ASSERT_EQ(queue.Get(out.get(), false, &serial), 1);
  EXPECT_EQ(serial, started + 1);
}

TEST_F(PacketQueueTest, NonBlockingGetOnAnEmptyQueueLeavesItAsItIs) {
  queue.Start();
  const int serial = queue.Serial();
  ff::TPacketPtr out(av_packet_alloc());
  // A value no serial has here, to show that a Get without a packet leaves the output untouched.
  int got = 99;
  EXPECT_EQ(queue.Get(out.get(), false, &got), -1);
  EXPECT_EQ(got, 99);
  EXPECT_EQ(queue.NbPackets(), 0);
  EXPECT_EQ(queue.Serial(), serial);
  // An aborted Get also returns -1, so this tells the empty queue from an aborted one.
  EXPECT_FALSE(queue.AbortRequest());
}

TEST_F(PacketQueueTest, PacketsComeOutInOrderWithTheirSizesSubtracted) {
  queue.Start();
  for (int size : {5, 7, 9}) {
    auto packet = packetOf(size);
    ASSERT_EQ(queue.Put(packet.get()), 0);
  }
  // Three packets of 40 each, whatever their sizes.
  EXPECT_EQ(queue.Duration(), 120);
  ff::TPacketPtr out(av_packet_alloc());
  for (int size : {5, 7, 9}) {
    // A blocking Get cannot hang here, because exactly as many packets are taken as were put.
    ASSERT_EQ(queue.Get(out.get(), true, nullptr), 1);
    EXPECT_EQ(out->size, size);
    av_packet_unref(out.get());
  }
  // With 16 for each entry the queue held 21 + 23 + 25 = 69; taking the packets must remove the
  // entries' share too.
  EXPECT_EQ(queue.Size(), 0);
  EXPECT_EQ(queue.Duration(), 0);
}

TEST_F(PacketQueueTest, AbortWakesAConsumerWaitingForAPacket) {
  queue.Start();
  std::atomic<int> result{0};
  std::thread consumer([&] {
    ff::TPacketPtr out(av_packet_alloc());
    result = queue.Get(out.get(), true, nullptr);
  });
  // The consumer may not have reached Get yet; it must return -1 in either case.
  queue.Abort();
  consumer.join();
  EXPECT_EQ(result, -1);
  auto packet = packetOf(10);
  EXPECT_EQ(queue.Put(packet.get()), -1) << "an aborted queue refuses packets";
}

TEST_F(PacketQueueTest, RecognisesThePlayersEndOfFileMarker) {
  static uint8_t marker[1];
  // Set after the queue was built, so the queue has to look at the eof packet when asked, not at a
  // copy made earlier.
  eof->data = marker;
  ff::TPacketPtr packet(av_packet_alloc());
  EXPECT_FALSE(queue.isEofMarker(packet.get())) << "an empty (draining) packet is no marker";
  packet->data = marker;
  EXPECT_TRUE(queue.isEofMarker(packet.get()));
  packet->data = nullptr;
}

}  // namespace
