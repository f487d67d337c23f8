#include "online/group/tether/tethering_io_thread.h"

#include "foundation/mlog.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
constexpr int kHandOverTimeoutMs = 10000;
}

TTetheringIoThread::TTetheringIoThread(const QString& name) : name_(name) {
  std::mutex mutex;
  std::condition_variable started;
  bool ready = false;
  thread_ = std::thread([&] {
    QThread::currentThread()->setObjectName(name_);
    QEventLoop events;  // gives the adopted thread its event dispatcher
    QEventLoop* running = &events;
    {
      // Notified under the lock: the constructor's locals go once it returns.
      std::lock_guard lock(mutex);
      context_ = new QObject;
      loop_ = running;
      ready = true;
      started.notify_all();
    }
    running->exec();
  });
  // Callers hand work over at once: the loop's objects must exist first.
  std::unique_lock lock(mutex);
  started.wait(lock, [&] { return ready; });
}

TTetheringIoThread::~TTetheringIoThread() {
  QObject* context = context_;
  QEventLoop* events = loop_;
  if (!run([context, events] {
        delete context;
        events->quit();
      })) {
    mlog::error("Tethering: thread " + name_ + " did not stop in time");
    QMetaObject::invokeMethod(events, &QEventLoop::quit, Qt::QueuedConnection);
  }
  thread_.join();
}

bool TTetheringIoThread::run(const std::function<void()>& fn) {
  if (onThread()) {
    fn();
    return true;
  }
  struct TState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool cancelled = false;
  };
  auto state = std::make_shared<TState>();
  auto work = std::make_shared<std::function<void()>>(fn);
  // The lock is held while fn runs: a caller that gave up meanwhile waits for
  // fn to end rather than leave it a dead stack.
  QMetaObject::invokeMethod(context_, [state, work] {
    std::lock_guard lock(state->mutex);
    if (state->cancelled) return;
    (*work)();
    state->finished = true;
    state->done.notify_all();
  }, Qt::QueuedConnection);
  std::unique_lock lock(state->mutex);
  if (state->done.wait_for(lock, std::chrono::milliseconds(kHandOverTimeoutMs),
                           [&] { return state->finished; }))
    return true;
  state->cancelled = true;
  return false;
}
