#pragma once
// The Rider tab's calls to the cloud, forwarded to the cloud pieces the
// program makes (tokens, profile rows) once they exist. The save runs on any
// thread, the cloud flows on the main thread: the calls are handed over.
// Until the program fills the functions, the calls are only logged.

#include "app/connections/connections_cloud.h"
#include "foundation/main_thread.h"

#include <functional>
#include <mutex>

class TCloudConnections : public IConnectionsCloud {
public:
  // Main thread: the cloud pieces, set once by the program.
  void connect(std::function<void(TRiderList& riders)> writeTokens, std::function<void(const QString& dbID)> deleteRider,
               std::function<void(int rider)> markRiders) {
    std::lock_guard lock(mutex_);
    writeTokens_ = std::move(writeTokens);
    deleteRider_ = std::move(deleteRider);
    markRiders_ = std::move(markRiders);
  }

  void writePlatformTokens(TRiderList& riders) override {
    std::function<void(TRiderList&)> write;
    {
      std::lock_guard lock(mutex_);
      write = writeTokens_;
    }
    if (!write) return mlog::info("Cloud (not connected): writePlatformTokens");
    TRiderList* list = &riders;
    TMainThread::queue([write, list] { write(*list); });
  }
  void processDeleteRider(const QString& dbID) override {
    std::function<void(const QString&)> remove;
    {
      std::lock_guard lock(mutex_);
      remove = deleteRider_;
    }
    if (!remove) return mlog::info("Cloud (not connected): processDeleteRider " + dbID);
    remove(dbID);
  }
  void setSendRiderXMLNext(int rider) override {
    std::function<void(int)> mark;
    {
      std::lock_guard lock(mutex_);
      mark = markRiders_;
    }
    if (mark) mark(rider);
  }

private:
  std::mutex mutex_;
  std::function<void(TRiderList&)> writeTokens_;
  std::function<void(const QString&)> deleteRider_;
  std::function<void(int)> markRiders_;
};
