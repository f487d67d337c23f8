#include "foundation/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

namespace {

struct THandOverQueue {
  std::mutex lock;
  std::condition_variable wake;  // signalled whenever work is added
  std::deque<TMainThread::TProc> items;
};

// Initialised while the program loads, before main() and before any other
// thread exists: the loading thread is the main thread. (A function-local
// static would take the id of whichever thread asked first.)
std::atomic<std::thread::id> gMainId{std::this_thread::get_id()};

THandOverQueue& handOver() {
  static THandOverQueue q;
  return q;
}

// Without an event loop somebody must call checkSynchronize; with one, a
// queued call on the application object does it.
void wakeMainThread() {
  handOver().wake.notify_all();
  if (auto* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, [] { TMainThread::checkSynchronize(); },
                              Qt::QueuedConnection);
  }
}

void push(TMainThread::TProc fn) {
  {
    std::lock_guard guard(handOver().lock);
    handOver().items.push_back(std::move(fn));
  }
  wakeMainThread();
}

}  // namespace

bool TMainThread::isMainThread() { return std::this_thread::get_id() == gMainId.load(); }

void TMainThread::adopt() {
  gMainId.store(std::this_thread::get_id());
}

void TMainThread::synchronize(const TProc& fn) {
  if (isMainThread()) {
    fn();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto result = done->get_future();
  push([fn, done] {
    try {
      fn();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  result.get();  // rethrows what fn threw
}

void TMainThread::queue(TProc fn) { push(std::move(fn)); }

int TMainThread::checkSynchronize() {
  if (!isMainThread()) return 0;
  int ran = 0;
  for (;;) {
    TProc next;
    {
      std::lock_guard guard(handOver().lock);
      if (handOver().items.empty()) return ran;
      next = std::move(handOver().items.front());
      handOver().items.pop_front();
    }
    // Queued work that throws must not take the main thread down; the
    // synchronize wrapper already carries its exceptions to the caller.
    try {
      next();
    } catch (...) {
    }
    ++ran;
  }
}

bool TMainThread::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const bool bounded = timeout != std::chrono::milliseconds::max();
  const auto deadline = bounded ? Clock::now() + timeout : Clock::time_point::max();
  const bool onMain = isMainThread();
  for (;;) {
    if (onMain) checkSynchronize();
    if (done()) return true;
    if (bounded && Clock::now() >= deadline) return false;
    // Wake on new hand-overs, or re-check done() every few milliseconds: the
    // waited-for condition has no way to signal us.
    std::unique_lock guard(handOver().lock);
    auto until = std::min(deadline, Clock::now() + std::chrono::milliseconds(5));
    handOver().wake.wait_until(guard, until, [] { return !handOver().items.empty(); });
  }
}

int TMainThread::pendingCount() {
  std::lock_guard guard(handOver().lock);
  return static_cast<int>(handOver().items.size());
}

void TWorkerThread::start(std::function<void()> body) {
  waitFor();  // a worker object runs one body at a time
  finished_ = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([body = std::move(body), finished = finished_] {
    try {
      body();
    } catch (...) {
      // The body owns its error handling; an escaped exception must not
      // terminate the program from a worker.
    }
    finished->store(true);
    handOver().wake.notify_all();
  });
}

bool TWorkerThread::running() const { return thread_.joinable() && !finished_->load(); }

bool TWorkerThread::waitFor(std::chrono::milliseconds timeout) {
  if (!thread_.joinable()) return true;
  auto finished = finished_;
  if (!TMainThread::waitFor([finished] { return finished->load(); }, timeout)) return false;
  thread_.join();
  return true;
}
