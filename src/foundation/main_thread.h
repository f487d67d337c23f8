#pragma once
// Hand-over of work to the main thread.
//
// Worker threads never touch widgets or main-thread objects directly: they
// either run a function on the main thread and wait for it (synchronize), or
// leave it there to run later (queue). Both go through one FIFO, so the order
// in which a thread hands work over is the order in which it runs.
//
// When the main thread must wait for a worker, it uses waitFor / TWorkerThread
// so that it keeps serving the worker's hand-overs meanwhile: "main thread
// waits for a worker that synchronizes" then never deadlocks.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class TMainThread {
public:
  using TProc = std::function<void()>;

  // True on the thread that started the program (or that adopt() named).
  static bool isMainThread();

  // Names the calling thread as the main thread. Only needed when the main
  // thread is not the one that loaded the program (some test set-ups).
  static void adopt();

  // Runs fn on the main thread and waits until it has run. On the main thread
  // it runs at once. An exception thrown by fn is rethrown in the caller.
  static void synchronize(const TProc& fn);

  // Runs fn later on the main thread, after everything handed over before it.
  static void queue(TProc fn);

  // Runs every pending hand-over; main thread only, does nothing elsewhere.
  // Returns how many ran. The Qt event loop calls this by itself; code without
  // an event loop (and tests) may call it directly.
  static int checkSynchronize();

  // Main thread: serves hand-overs until done() is true or the timeout has
  // passed. Returns done(). Elsewhere it just polls done().
  static bool waitFor(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

  // Number of hand-overs not yet run.
  static int pendingCount();
};

// A worker thread that is always joined before it is destroyed, serving the
// main thread's hand-overs while the main thread waits for it.
class TWorkerThread {
public:
  TWorkerThread() = default;
  explicit TWorkerThread(std::function<void()> body) { start(std::move(body)); }
  ~TWorkerThread() { waitFor(); }
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  void start(std::function<void()> body);
  bool running() const;
  // Waits for the body to end (serving hand-overs on the main thread) and
  // joins. Returns false when the timeout passed first; the thread then still
  // runs and the destructor waits again.
  bool waitFor(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

private:
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> finished_;
};
