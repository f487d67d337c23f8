/*
 * Runs posted routines one after another on a single thread: post queues them under the lock and
 * wakes serve, which moves the front one out and calls it with the lock released, so posting never
 * waits for a running routine.
 */
#include "online/platforms/platform_worker.h"

#include "foundation/mlog.h"

#include <exception>

TPlatformWorker::TPlatformWorker() : thread([this] { serve(); }) {}

TPlatformWorker::~TPlatformWorker() {
  {
    std::lock_guard guard(lock);
    stopping = true;
    routines.clear();
  }
  wake.notify_all();
  thread.join();
}

void TPlatformWorker::post(std::function<void()> routine) {
  {
    std::lock_guard guard(lock);
    if (stopping) return;
    routines.push_back(std::move(routine));
  }
  wake.notify_one();
}

bool TPlatformWorker::idle() const {
  std::lock_guard guard(lock);
  return routines.empty() && !running;
}

void TPlatformWorker::serve() {
  for (;;) {
    std::function<void()> routine;
    {
      std::unique_lock guard(lock);
      wake.wait(guard, [this] { return stopping || !routines.empty(); });
      if (stopping) return;
      routine = std::move(routines.front());
      routines.pop_front();
      // Set under the same lock as the pop, so idle cannot see an empty queue while a taken
      // routine is still to run.
      running = true;
    }
    try {
      routine();
    } catch (const std::exception& e) {
      mlog::exception("Training platforms", e);
    }
    std::lock_guard guard(lock);
    running = false;
  }
}
