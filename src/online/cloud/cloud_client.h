#pragma once
// The one cloud client thread. Every request of the four data-store
// components, from whichever thread it starts, runs here one after the
// other in the order posted; its answer is handed to the main thread
// (TMainThread::queue), where the components' events run.

#include "online/cloud/table_backend.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TCloudClient {
public:
  using TBackendFactory = std::function<std::unique_ptr<TTableBackend>()>;
  // Runs on the client thread with its backend; may send several calls
  // (pages) and gives one answer.
  using TWork = std::function<TTableAnswer(TTableBackend&)>;
  using TDone = std::function<void(const TTableAnswer&)>;
  // When the backend is made: at once, or when open() is called (a store
  // whose opening should not compete with the first window).
  enum class TOpening { atOnce, whenAsked };

  // The factory runs on the client thread, first thing once the backend is
  // to be opened: the backend and what it opens belong to that thread.
  explicit TCloudClient(TBackendFactory factory, TOpening opening = TOpening::atOnce);
  // Ends the thread: a request under way is aborted, requests not yet sent
  // are dropped and their answers never come.
  ~TCloudClient();
  TCloudClient(const TCloudClient&) = delete;
  TCloudClient& operator=(const TCloudClient&) = delete;

  // Any thread. Requests posted before the backend is opened wait for it.
  void post(TWork work, TDone done);
  // Any thread; once is enough, again does nothing: the client thread makes
  // its backend (already done for TOpening::atOnce).
  void open();

private:
  struct TItem {
    TWork work;
    TDone done;
  };

  void serve();
  // False when the client stops before it is asked to open.
  bool waitForOpen();

  TBackendFactory factory_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<TItem> items_;  // guarded by lock_
  bool stopping_ = false;    // guarded by lock_
  bool opening_ = false;     // guarded by lock_
  TTableBackend* backend_ = nullptr;  // guarded by lock_; owned by the thread
  // A plain thread: Qt gives it an event dispatcher when the HTTP backend
  // waits for its reply.
  std::thread thread_;
};
