#pragma once
// The race lanes' 3-s pause between polls, advanced by a test one poll at a time.

#include "online/group/race/race_lane_poll.h"

#include <condition_variable>
#include <functional>
#include <mutex>

class TPollClock {
public:
  TRaceLanePoll::TWait waiter(const std::function<bool()>& polling) {
    return [this, polling](std::chrono::milliseconds) {
      std::unique_lock<std::mutex> guard(lock);
      while (ticks == 0) {
        if (!polling()) return false;
        wake.wait_for(guard, std::chrono::milliseconds(5));
      }
      --ticks;
      return polling();
    };
  }
  void tick() {
    std::lock_guard<std::mutex> guard(lock);
    ++ticks;
    wake.notify_all();
  }

private:
  std::mutex lock;
  std::condition_variable wake;
  int ticks = 0;
};
