/*
 * Hands work from worker threads to the main thread, with the test body itself playing the main
 * thread. A worker either blocks in synchronize until its callable has run or leaves it with queue
 * and goes on. The main thread serves that work while it waits for the worker, in checkSynchronize
 * or in the Qt event loop. Results are captured by reference, so the tests wait for the worker
 * before they read them.
 */
#include "foundation/main_thread.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

TEST(MainThreadTest, SynchronizeOnMainThreadRunsAtOnce) {
  int ran = 0;
  TMainThread::synchronize([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(TMainThread::isMainThread());
}

// The main thread waits for a worker that itself waits for the main thread:
// this must complete, and the work must have run on the main thread.
TEST(MainThreadTest, MainWaitsForWorkerThatSynchronizes) {
  std::atomic<int> onMain{0};
  TWorkerThread worker([&] {
    for (int i = 0; i < 50; ++i) {
      TMainThread::synchronize([&] {
        if (TMainThread::isMainThread()) ++onMain;
      });
    }
  });
  // Each of the 50 calls blocks the worker until this wait serves it, so a plain join here would
  // deadlock.
  ASSERT_TRUE(worker.waitFor(std::chrono::seconds(30)));
  EXPECT_EQ(onMain.load(), 50);
}

TEST(MainThreadTest, QueueKeepsOrderAcrossThreadsAndWithSynchronize) {
  std::vector<int> order;  // only touched on the main thread
  TWorkerThread worker([&] {
    for (int i = 0; i < 100; ++i) {
      // The values 9, 19 up to 99 go through synchronize and the others through queue, so a
      // synchronize that overtook earlier queued work would leave a number out of place.
      if (i % 10 == 9) {
        TMainThread::synchronize([&order, i] { order.push_back(i); });
      } else {
        TMainThread::queue([&order, i] { order.push_back(i); });
      }
    }
  });
  ASSERT_TRUE(worker.waitFor(std::chrono::seconds(30)));
  TMainThread::checkSynchronize();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(MainThreadTest, ExceptionInsideSynchronizeReachesTheCaller) {
  std::string caught;
  TWorkerThread worker([&] {
    try {
      TMainThread::synchronize([] { throw std::runtime_error("device gone"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
  });
  ASSERT_TRUE(worker.waitFor(std::chrono::seconds(30)));
  EXPECT_EQ(caught, "device gone");
}

TEST(MainThreadTest, QueuedWorkRunsFromTheEventLoop) {
  bool ran = false;
  TWorkerThread worker([&] { TMainThread::queue([&] { ran = true; }); });
  ASSERT_TRUE(worker.waitFor(std::chrono::seconds(30)));
  if (!ran) QCoreApplication::processEvents();  // waitFor may have served it already
  EXPECT_TRUE(ran);
}

TEST(MainThreadTest, WaitForGivesUpAfterItsTimeout) {
  std::atomic<bool> release{false};
  TWorkerThread worker([&] {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_FALSE(worker.waitFor(std::chrono::milliseconds(20)));
  EXPECT_TRUE(worker.running());
  // Must be set before the test ends: the worker loops until then, and its destructor joins it.
  release = true;
  EXPECT_TRUE(worker.waitFor(std::chrono::seconds(30)));
  EXPECT_FALSE(worker.running());
}

TEST(MainThreadTest, DestroyingAWorkerJoinsIt) {
  std::atomic<bool> ended{false};
  {
    TWorkerThread worker([&] {
      // Makes the join itself serve main-thread work, since the worker cannot get to the next line
      // before this call returns.
      TMainThread::synchronize([] {});
      ended = true;
    });
  }
  EXPECT_TRUE(ended.load());
}
