#pragma once
// What the Rider tab asks of the cloud: the platform tokens after a save,
// deleting a rider's cloud row, and marking riders for the next upload of
// their profile. TRecordingConnectionsCloud stands in until the cloud client
// is there: it keeps the calls (tests read them) and logs them, never a token.

#include "foundation/mlog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class TRiderList;

class IConnectionsCloud {
public:
  virtual ~IConnectionsCloud() = default;
  // Any thread; may throw (the save logs and ignores it).
  virtual void writePlatformTokens(TRiderList& riders) = 0;
  // Main thread: the rider's cloud row (dbID) is deleted.
  virtual void processDeleteRider(const QString& dbID) = 0;
  // Any thread: rider 1 or 2, or 0 for both, go with the next profile upload.
  virtual void setSendRiderXMLNext(int rider) = 0;
};

class TRecordingConnectionsCloud : public IConnectionsCloud {
public:
  void writePlatformTokens(TRiderList& riders) override {
    note("writePlatformTokens");
    if (tokenTable) tokenTable(riders);
  }
  // Where the tokens go meanwhile (the program's in-memory token table).
  std::function<void(TRiderList& riders)> tokenTable;
  void processDeleteRider(const QString& dbID) override { note("processDeleteRider " + dbID); }
  void setSendRiderXMLNext(int rider) override {
    std::lock_guard lock(mutex_);
    calls_ << "setSendRiderXMLNext " + QString::number(rider);
  }
  QStringList calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

private:
  void note(const QString& call) {
    mlog::info("Cloud (not connected): " + call);
    std::lock_guard lock(mutex_);
    calls_ << call;
  }
  mutable std::mutex mutex_;
  QStringList calls_;
};
