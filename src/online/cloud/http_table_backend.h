#pragma once
// The table store over HTTP: spindora-cloud at a base URL, the key sent as
// "Authorization: Bearer". Each request waits at most ten seconds; then, or
// when the service cannot be reached, the answer has status 0.

#include "online/cloud/table_backend.h"

#include <QUrl>

#include <memory>
#include <mutex>

class QEventLoop;
class QNetworkAccessManager;

class THttpTableBackend : public TTableBackend {
public:
  static constexpr int kTimeoutMs = 10000;

  THttpTableBackend(QUrl base, QByteArray key, int timeoutMs = kTimeoutMs);
  ~THttpTableBackend() override;

  TTableAnswer send(const TTableCall& call) override;
  void abort() override;

private:
  QUrl base_;
  QByteArray key_;
  int timeoutMs_;
  std::unique_ptr<QNetworkAccessManager> network_;  // made on the client thread
  std::mutex lock_;
  QEventLoop* waiting_ = nullptr;  // guarded by lock_
  bool aborted_ = false;           // guarded by lock_
};
