// The tests' wait: it sees what another thread changes without telling the
// waiting one, serves the events posted to it meanwhile, and gives up at its
// limit, and rests longer while nothing comes.
#include "event_waits.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(EventWaits, SeesAChangeOfAnotherThreadThatPostsNothing) {
  std::atomic<bool> set{false};
  std::thread other([&set] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    set = true;
  });
  int rounds = 0;
  EXPECT_TRUE(sptest::waitUntil([&set] { return set.load(); }, 60000, [&rounds] { ++rounds; }));
  other.join();
  // It slept between its looks instead of turning round and round: a
  // spinning wait makes thousands of rounds in 100 ms, a resting one fifty.
  EXPECT_LT(rounds, 1000);
}

TEST(EventWaits, ServesTheEventsPostedMeanwhile) {
  bool served = false;
  QTimer::singleShot(20, [&served] { served = true; });
  EXPECT_TRUE(sptest::waitUntil([&served] { return served; }, 60000));
}

TEST(EventWaits, GivesUpAtItsLimit) {
  EXPECT_FALSE(sptest::waitUntil([] { return false; }, 30));
}

TEST(EventWaits, RestsLongerWhileNothingComesAndShortAgainOnAnEvent) {
  sptest::TRests rests;
  for (int i = 0; i < 50 && rests.restMs() < sptest::kLookAgainLongestMs; ++i) rests.serveEventsOrRest();
  EXPECT_EQ(rests.restMs(), sptest::kLookAgainLongestMs);
  // An event of this thread ends the long rest and the next is short.
  bool served = false;
  QTimer::singleShot(0, [&served] { served = true; });
  rests.serveEventsOrRest();
  EXPECT_TRUE(served);
  EXPECT_EQ(rests.restMs(), sptest::kLookAgainMs);
}
