#pragma once
// The one thread the platform routines run on, one at a time in the order
// they were handed in. A routine waits for its HTTP answers in a local event
// loop of this thread; what it shows goes to the main thread through its
// ports. The destructor lets the running routine end, drops the ones still
// waiting and joins.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TPlatformWorker {
public:
  TPlatformWorker();
  ~TPlatformWorker();
  TPlatformWorker(const TPlatformWorker&) = delete;
  TPlatformWorker& operator=(const TPlatformWorker&) = delete;

  // Any thread.
  void post(std::function<void()> routine);
  // No routine runs or waits.
  bool idle() const;

private:
  void serve();

  mutable std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> routines;
  bool running = false;
  bool stopping = false;
  std::thread thread;
};
