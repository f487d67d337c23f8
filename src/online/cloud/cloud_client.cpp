/*
 * Runs posted work one item at a time on a thread of its own and queues each answer to the main
 * thread. serve() waits for the opening, makes the backend, then takes items from the front until
 * stopping_ is set. The other methods change the shared state under lock_ and then notify wake_.
 */
#include "online/cloud/cloud_client.h"

#include "foundation/main_thread.h"

TCloudClient::TCloudClient(TBackendFactory factory, TOpening opening)
    : factory_(std::move(factory)), opening_(opening == TOpening::atOnce) {
  thread_ = std::thread([this] { serve(); });
}

TCloudClient::~TCloudClient() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    items_.clear();
    if (backend_) backend_->abort();
  }
  wake_.notify_all();
  thread_.join();
}

void TCloudClient::post(TWork work, TDone done) {
  {
    std::lock_guard guard(lock_);
    if (stopping_) return;
    items_.push_back({std::move(work), std::move(done)});
  }
  wake_.notify_all();
}

void TCloudClient::open() {
  {
    std::lock_guard guard(lock_);
    opening_ = true;
  }
  wake_.notify_all();
}

bool TCloudClient::waitForOpen() {
  std::unique_lock guard(lock_);
  wake_.wait(guard, [this] { return stopping_ || opening_; });
  return !stopping_;
}

void TCloudClient::serve() {
  if (!waitForOpen()) return;
  std::unique_ptr<TTableBackend> backend = factory_();
  {
    std::lock_guard guard(lock_);
    backend_ = backend.get();
  }
  for (;;) {
    TItem item;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || !items_.empty(); });
      if (stopping_) break;
      item = std::move(items_.front());
      items_.pop_front();
    }
    // The lock is free while the work runs, so post() and the destructor's abort() need not wait
    // for it.
    const TTableAnswer answer = item.work(*backend);
    TMainThread::queue([done = std::move(item.done), answer] { done(answer); });
  }
  {
    // Taken back under the lock before the backend goes, so that the destructor cannot call
    // abort() on a destroyed one.
    std::lock_guard guard(lock_);
    backend_ = nullptr;
  }
  backend.reset();  // on this thread, where it was made
}
