#pragma once
// The layer's threads: TTetheringThread runs a body until it is told to end
// and is always joined by its owner; TTetheringThreadTimer calls back once
// after its time-out unless it was cancelled or freed first.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TTetheringThread {
public:
  TTetheringThread() = default;
  // The most derived class stops the thread (Stop) in its own destructor,
  // before its members go; this one only checks that it was done.
  virtual ~TTetheringThread();
  TTetheringThread(const TTetheringThread&) = delete;
  TTetheringThread& operator=(const TTetheringThread&) = delete;

  void Start();
  // Asks the body to end (it tests Terminated) and wakes its waits.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  // Waits until the body has ended (no-op when never started).
  void WaitFor();
  // Terminate, then WaitFor.
  void Stop() {
    Terminate();
    WaitFor();
  }
  bool Finished() const { return finished_.load(); }

protected:
  virtual void Execute() = 0;
  // Wakes whatever the body waits on; called by Terminate.
  virtual void WakeUp() {}

private:
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
};

class TTetheringThreadTimer {
public:
  // Created suspended: nothing runs before Start.
  TTetheringThreadTimer(unsigned timeoutMs, std::function<void()> onTimer);
  // Clears the callback, ends the wait and waits for the thread; a callback
  // already running is waited for (unless the timer is freed from inside
  // its own callback).
  ~TTetheringThreadTimer();
  TTetheringThreadTimer(const TTetheringThreadTimer&) = delete;
  TTetheringThreadTimer& operator=(const TTetheringThreadTimer&) = delete;

  void Start();
  // Ends the wait at once; the callback is not called.
  void Cancel();
  bool Cancelled() const;
  // Started, not fired, not cancelled.
  bool Running() const;
  unsigned Timeout() const { return timeoutMs_; }

private:
  struct TState {
    std::mutex lock;
    std::condition_variable wake;
    bool cancelled = false;
    bool fired = false;
    bool started = false;
    std::function<void()> onTimer;
  };
  unsigned timeoutMs_;
  std::shared_ptr<TState> state_;
  std::thread thread_;
};
