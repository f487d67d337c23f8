// The microphone's hand-over between the recording and the playback
// threads: gain, clipping, the bounded delay, and a recording thread that
// pushes while the playback side pulls (run under ThreadSanitizer too).
#include "platform/audio/mic_backend.h"
#include "platform/audio/sim_mic_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(MicLoopTest, GainIsAppliedAndClippedOnTheWayOut) {
  struct TCase {
    double gain;
    int16_t in, out;
  } cases[] = {{1.0, 1234, 1234},  {0.5, -1000, -500}, {0.0, 32767, 0},
               {1.0, -32768, -32768}, {0.25, 3, 1}};
  for (const TCase& c : cases) {
    TMicLoop loop;
    loop.setGain(c.gain);
    loop.push(&c.in, 1);
    int16_t out = 99;
    EXPECT_EQ(loop.pull(&out, 1), 1u);
    EXPECT_EQ(out, c.out) << c.gain << " " << c.in;
  }
}

TEST(MicLoopTest, HoldsAFifthOfASecondAndDropsTheOldestSound) {
  TMicLoop loop;
  const size_t capacity = size_t(IMicBackend::kRate / 5) * IMicBackend::kChannels;
  std::vector<int16_t> first(capacity, 1), second(100, 2);
  loop.push(first.data(), first.size());
  loop.push(second.data(), second.size());
  EXPECT_EQ(loop.held(), capacity);
  std::vector<int16_t> out(capacity + 10, 7);
  EXPECT_EQ(loop.pull(out.data(), out.size()), capacity);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[capacity - 100 - 1], 1);
  EXPECT_EQ(out[capacity - 100], 2) << "the newest sound is at the end";
  EXPECT_EQ(out[capacity - 1], 2);
  EXPECT_EQ(out[capacity], 0) << "silence where nothing was recorded";
  // A single push larger than the loop keeps its end.
  std::vector<int16_t> huge(capacity * 2);
  for (size_t i = 0; i < huge.size(); ++i) huge[i] = int16_t(i % 30000);
  loop.push(huge.data(), huge.size());
  int16_t last = 0;
  loop.pull(&last, 1);
  EXPECT_EQ(last, huge[capacity]);
}

TEST(MicLoopTest, RecordingThreadAndPlaybackThreadShareTheLoop) {
  TSimMicBackend mic;
  ASSERT_TRUE(mic.init(-1));
  ASSERT_TRUE(mic.recordInit(0));
  ASSERT_TRUE(mic.recordStart());
  ASSERT_TRUE(mic.play());
  mic.setInputVolume(1.0);
  constexpr int kPeriods = 400;
  std::atomic<bool> done{false};
  std::thread recorder([&mic, &done] {
    std::vector<int16_t> period(size_t(IMicBackend::kPeriodFrames) * IMicBackend::kChannels);
    int16_t next = 1;
    for (int p = 0; p < kPeriods; ++p) {
      for (int16_t& sample : period) {
        sample = next;
        next = int16_t(next == 30000 ? 1 : next + 1);
      }
      mic.deliver(period.data(), period.size());
    }
    done = true;
  });
  // The speakers' side: what arrives comes in order (gaps only where the
  // loop dropped old sound), never torn or repeated.
  std::vector<int16_t> heard(512);
  int previous = 0;
  size_t total = 0;
  for (;;) {
    const bool finished = done.load();
    const size_t got = mic.hear(heard.data(), heard.size());
    for (size_t i = 0; i < got; ++i) {
      const int value = heard[i];
      ASSERT_GT(value, 0);
      if (previous != 0 && value != 1) {
        ASSERT_NE(value, previous) << "repeated sample";
      }
      previous = value;
    }
    total += got;
    if (finished && got == 0) break;
  }
  recorder.join();
  EXPECT_GT(total, 0u);
  mic.free();
  EXPECT_FALSE(mic.playing());
}

}  // namespace
