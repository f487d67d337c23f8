#include "online/group/tether/tethering_thread.h"

#include "foundation/main_thread.h"

#include <cassert>
#include <chrono>

TTetheringThread::~TTetheringThread() {
  // A body still running here would use a derived part that is gone.
  assert(!thread_.joinable());
  if (thread_.joinable()) thread_.detach();
}

void TTetheringThread::Start() {
  if (thread_.joinable()) return;
  terminated_ = false;
  finished_ = false;
  thread_ = std::thread([this] {
    Execute();
    finished_ = true;
  });
}

void TTetheringThread::Terminate() {
  terminated_ = true;
  WakeUp();
}

void TTetheringThread::WaitFor() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // stopped from its own body: it ends when the body returns
    return;
  }
  // The main thread keeps serving hand-overs meanwhile: the body may be
  // waiting for one (the password request) before it can end.
  TMainThread::waitFor([this] { return finished_.load(); });
  thread_.join();
}

TTetheringThreadTimer::TTetheringThreadTimer(unsigned timeoutMs, std::function<void()> onTimer)
    : timeoutMs_(timeoutMs), state_(std::make_shared<TState>()) {
  state_->onTimer = std::move(onTimer);
}

TTetheringThreadTimer::~TTetheringThreadTimer() {
  {
    std::lock_guard guard(state_->lock);
    state_->onTimer = nullptr;
    state_->cancelled = true;
  }
  state_->wake.notify_all();
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();  // freed by its own callback; the thread only touches the shared state
  else
    thread_.join();
}

void TTetheringThreadTimer::Start() {
  {
    std::lock_guard guard(state_->lock);
    if (state_->started) return;
    state_->started = true;
  }
  thread_ = std::thread([state = state_, timeout = timeoutMs_] {
    std::function<void()> callback;
    {
      std::unique_lock lock(state->lock);
      state->wake.wait_for(lock, std::chrono::milliseconds(timeout),
                           [&] { return state->cancelled; });
      if (state->cancelled) return;
      state->fired = true;
      callback = state->onTimer;
    }
    if (callback) callback();
  });
}

void TTetheringThreadTimer::Cancel() {
  {
    std::lock_guard guard(state_->lock);
    state_->cancelled = true;
  }
  state_->wake.notify_all();
}

bool TTetheringThreadTimer::Cancelled() const {
  std::lock_guard guard(state_->lock);
  return state_->cancelled;
}

bool TTetheringThreadTimer::Running() const {
  std::lock_guard guard(state_->lock);
  return state_->started && !state_->fired && !state_->cancelled;
}
