#pragma once
// The table store inside the program: the service's own request handler on
// an SQLite file in the data root ("SpindoraCloud.sqlite"), for an
// installation without a service URL. The file is opened (and its ten
// tables made) when the backend is made on the client thread.

#include "online/cloud/table_backend.h"

#include <memory>

class TSqlEngine;
class TTableApi;

class TEmbeddedTableBackend : public TTableBackend {
public:
  // Every request runs as this account.
  static inline const QString kAccount = QStringLiteral("local");

  // A file that cannot be opened leaves a backend that fails every request
  // with the reason (error()).
  explicit TEmbeddedTableBackend(const QString& file);
  ~TEmbeddedTableBackend() override;

  TTableAnswer send(const TTableCall& call) override;
  bool opened() const { return api_ != nullptr; }
  const QString& error() const { return error_; }

private:
  std::unique_ptr<TSqlEngine> engine_;
  std::unique_ptr<TTableApi> api_;
  QString error_;
};

// The answer of a handler's response, as a backend gives it.
struct TApiResponse;
TTableAnswer answerOf(const TApiResponse& response);
