#pragma once
// How the cloud client reaches the table store: one request of the wire
// format of TTableApi (method, path, JSON body) and its answer. A backend
// lives on the cloud client's thread and is only used there; abort() alone
// may be called from elsewhere.
//
// THttpTableBackend talks to spindora-cloud, TEmbeddedTableBackend runs the
// same handler in-process on an SQLite file, TFakeTableBackend injects
// faults for tests.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

struct TTableCall {
  QByteArray method;  // "GET", "POST", "PATCH"
  QString path;       // "/v1/tables/cloudGroupSession/query"
  QJsonObject body;
};

struct TTableAnswer {
  int status = 0;  // HTTP status; 0: the service was not reached
  QJsonObject body;
  QString error;  // set when the request failed: the service's text or the transport's
  bool ok() const { return status >= 200 && status < 300; }
};

class TTableBackend {
public:
  virtual ~TTableBackend() = default;
  // Blocks the client thread until the answer is there.
  virtual TTableAnswer send(const TTableCall& call) = 0;
  // Any thread: ends a request under way early (closing the program).
  virtual void abort() {}
};

// A query of every page: the service answers at most 1000 rows a page; this
// follows "after" until no more follow and gives all rows in one answer.
// The first failing page is the answer.
TTableAnswer queryAllPages(TTableBackend& backend, const QString& path, const QJsonObject& body);
