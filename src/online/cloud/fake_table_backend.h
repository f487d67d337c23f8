#pragma once
// A table store for tests: the service's own handler on a private
// in-memory database, with faults a test turns on through TFakeTableControl
// (shared with the test, usable from any thread): a refused key, a service
// out of reach, tables the project lacks, one failing answer. It records
// every call it receives.

#include "online/cloud/table_backend.h"

#include <QStringList>

#include <memory>
#include <mutex>

class TSqlEngine;
class TTableApi;

class TFakeTableControl {
public:
  void setRefuseKey(bool refuse);
  void setTransportDown(bool down);
  void setMissingTables(const QStringList& tables);
  // The next call answers status with text (without reaching the store).
  void failNext(int status, const QString& text);
  // "METHOD path" of every call received, in order.
  QStringList calls() const;
  void clearCalls();

private:
  friend class TFakeTableBackend;
  mutable std::mutex lock_;
  bool refuseKey_ = false;
  bool transportDown_ = false;
  QStringList missingTables_;
  int failStatus_ = 0;
  QString failText_;
  QStringList calls_;
};

class TFakeTableBackend : public TTableBackend {
public:
  explicit TFakeTableBackend(std::shared_ptr<TFakeTableControl> control);
  ~TFakeTableBackend() override;

  TTableAnswer send(const TTableCall& call) override;

private:
  std::shared_ptr<TFakeTableControl> control_;
  std::unique_ptr<TSqlEngine> engine_;
  std::unique_ptr<TTableApi> api_;
};
