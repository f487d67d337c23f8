// Recycled blocks: a freed block is handed out again before a new one, never
// to two takers at once, from any thread, and no more are kept than the cap.
#include "foundation/block_recycler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// A size of its own, so that no other code shares these blocks.
using TRecycler = TBlockRecycler<136>;

void drain() {
  std::vector<void*> taken;
  while (TRecycler::keptBlocks() > 0) taken.push_back(TRecycler::take());
  for (void* block : taken) ::operator delete(block);
}

}  // namespace

TEST(BlockRecycler, HandsAFreedBlockOutAgainAndEachOnlyOnce) {
  drain();
  std::vector<void*> first;
  for (int i = 0; i < 5; ++i) {
    first.push_back(TRecycler::take());
    std::memset(first.back(), i, 136);  // the whole block is the taker's
  }
  for (void* block : first) TRecycler::give(block);
  EXPECT_EQ(TRecycler::keptBlocks(), 5u);
  TRecycler::give(nullptr);
  EXPECT_EQ(TRecycler::keptBlocks(), 5u);

  std::vector<void*> again;
  for (int i = 0; i < 6; ++i) again.push_back(TRecycler::take());
  EXPECT_EQ(TRecycler::keptBlocks(), 0u);
  // The five freed ones come back, each once; the sixth is new.
  const std::set<void*> distinct(again.begin(), again.end());
  EXPECT_EQ(distinct.size(), 6u);
  for (void* block : first) EXPECT_EQ(distinct.count(block), 1u);
  for (void* block : again) TRecycler::give(block);
  drain();
}

TEST(BlockRecycler, KeepsNoMoreThanItsCap) {
  drain();
  std::vector<void*> taken;
  for (std::size_t i = 0; i < TRecycler::kMaxKept + 3; ++i) taken.push_back(TRecycler::take());
  for (void* block : taken) TRecycler::give(block);
  EXPECT_EQ(TRecycler::keptBlocks(), TRecycler::kMaxKept);
  drain();
}

TEST(BlockRecycler, ThreadsTakingAndGivingAtOnceNeverShareABlock) {
  drain();
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  constexpr int kHeld = 16;
  std::vector<std::vector<void*>> held(kThreads);
  std::vector<int> overwritten(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &held, &overwritten] {
      for (int round = 0; round < kRounds; ++round) {
        std::vector<unsigned char*> mine;
        for (int i = 0; i < kHeld; ++i) {
          auto* block = static_cast<unsigned char*>(TRecycler::take());
          std::memset(block, t + 1, 136);
          mine.push_back(block);
        }
        // A block another thread took as well would have its marks.
        for (unsigned char* block : mine)
          if (std::any_of(block, block + 136, [t](unsigned char c) { return c != t + 1; }))
            ++overwritten[std::size_t(t)];
        for (unsigned char* block : mine) TRecycler::give(block);
      }
      for (int i = 0; i < kHeld; ++i) held[std::size_t(t)].push_back(TRecycler::take());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<void*> distinct;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(overwritten[std::size_t(t)], 0) << "thread " << t;
    distinct.insert(held[std::size_t(t)].begin(), held[std::size_t(t)].end());
  }
  EXPECT_EQ(distinct.size(), std::size_t(kThreads * kHeld));
  for (void* block : distinct) TRecycler::give(block);
  drain();
}
