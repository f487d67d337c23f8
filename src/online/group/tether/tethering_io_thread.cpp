#include "online/group/tether/tethering_io_thread.h"

#include "foundation/mlog.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
constexpr int kHandOverTimeoutMs = 10000;
}

TTetheringIoThread::TTetheringIoThread(const QString& name) {
  thread_.setObjectName(name);
  context_ = new QObject;
  context_->moveToThread(&thread_);
  thread_.start();
}

TTetheringIoThread::~TTetheringIoThread() {
  QObject* context = context_;
  if (!run([context] { delete context; }))
    mlog::error("Tethering: thread " + thread_.objectName() + " did not stop in time");
  thread_.quit();
  thread_.wait();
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
