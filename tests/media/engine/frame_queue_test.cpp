// The frame queue between a decoder and its consumer.
#include "media/engine/frame_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Plays both sides of a TFrameQueue: produce is the writer, taking a slot, filling it and pushing
// it, while the tests read with peek_readable, next and peek_last. Every frame queue here is tied
// to the fixture's packet queue, whose serial tells current frames from outdated ones and whose
// abort releases a waiting producer. Two tests add a second thread to check the blocking calls.
struct FrameQueueTest : ::testing::Test {
  ff::TPacketPtr eof{av_packet_alloc()};
  TAVPacketQueue packets{eof.get()};
  void SetUp() override { packets.Start(); }

  void produce(TFrameQueue& frames, int64_t pos) {
    TVideoFrame* slot = frames.peek_writable();
    ASSERT_NE(slot, nullptr);
    slot->pos = pos;
    // Stamps the frame with the current serial; last_pos gives -1 once the packet queue has moved
    // past it.
    slot->serial = packets.Serial();
    frames.push();
  }
};

TEST_F(FrameQueueTest, PictureQueueKeepsTheShownFrameAndHasThreeMoreSlots) {
  TFrameQueue pictures(&packets, 1, 4);
  produce(pictures, 100);
  ASSERT_NE(pictures.peek_readable(false), nullptr);
  pictures.next();  // shown, and kept
  EXPECT_EQ(pictures.nb_remaining(), 0);
  EXPECT_EQ(pictures.peek_last()->pos, 100);
  EXPECT_EQ(pictures.peek_readable(false), nullptr);
  // The kept frame 100 still takes one of the four slots, so 101 to 103 fill the queue.
  for (int i = 1; i <= 3; ++i) produce(pictures, 100 + i);
  EXPECT_EQ(pictures.nb_remaining(), 3);

  // The fourth waits for room until the packet queue aborts.
  std::atomic<bool> returned{false};
  // Starts as a non-null value, so the final check proves that peek_writable itself returned
  // nullptr.
  TVideoFrame* got = reinterpret_cast<TVideoFrame*>(1);
  std::thread producer([&] {
    got = pictures.peek_writable();
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned) << "the producer must wait while every slot is taken";
  packets.Abort();
  // The producer sleeps on the frame queue, so it needs this wake-up to notice the abort, which
  // therefore has to come first.
  pictures.signal();
  producer.join();
  EXPECT_EQ(got, nullptr);
}

TEST_F(FrameQueueTest, NextMakesTheFollowingFrameTheShownOne) {
  TFrameQueue pictures(&packets, 1, 4);
  produce(pictures, 1);
  produce(pictures, 2);
  // With a kept frame, the first next only marks frame 1 as shown. The second one lets it go and
  // makes frame 2 the shown one.
  pictures.next();
  EXPECT_EQ(pictures.peek()->pos, 2);
  pictures.next();
  EXPECT_EQ(pictures.peek_last()->pos, 2);
  EXPECT_EQ(pictures.nb_remaining(), 0);
}

TEST_F(FrameQueueTest, LastPositionIsUnknownOnceThePacketsWereFlushed) {
  TFrameQueue pictures(&packets, 1, 4);
  produce(pictures, 4711);
  pictures.next();
  EXPECT_EQ(pictures.last_pos(), 4711);
  packets.Flush();
  EXPECT_EQ(pictures.last_pos(), -1) << "the kept frame belongs to the old serial";
  EXPECT_EQ(pictures.peek_last()->pos, 4711);
}

TEST_F(FrameQueueTest, FlushDropsWhatWasNotShown) {
  TFrameQueue samples(&packets, 1, 9);
  for (int i = 0; i < 5; ++i) produce(samples, i);
  samples.flush();
  EXPECT_EQ(samples.nb_remaining(), 0);
  EXPECT_EQ(samples.peek_last()->pos, 4) << "the last one stays as the shown frame";
}

TEST_F(FrameQueueTest, WithoutKeepLastAReadFrameLeaves) {
  TFrameQueue subtitles(&packets, 0, 16);
  produce(subtitles, 1);
  subtitles.next();
  EXPECT_EQ(subtitles.nb_remaining(), 0);
  EXPECT_EQ(subtitles.rindexShown(), 0);
}

TEST_F(FrameQueueTest, SizeIsCappedAtSixteenSlots) {
  TFrameQueue frames(&packets, 0, 20);
  EXPECT_EQ(frames.maxSize(), 16);
  // Sixteen frames just fit. One more would block this thread for good, as nobody reads.
  for (int i = 0; i < 16; ++i) produce(frames, i);
  EXPECT_EQ(frames.nb_remaining(), 16);
}

TEST_F(FrameQueueTest, ABlockingReaderIsWokenByAProducer) {
  TFrameQueue pictures(&packets, 1, 4);
  TVideoFrame* got = nullptr;
  std::thread consumer([&] { got = pictures.peek_readable(true); });
  // Gives the consumer time to start waiting; the result is the same if the frame arrives first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  produce(pictures, 7);
  consumer.join();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->pos, 7);
}

}  // namespace
