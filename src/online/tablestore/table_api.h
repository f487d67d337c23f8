#pragma once
// The cloud's request handler: one request (method, path, JSON body, the
// caller's key) in, one answer (HTTP status, JSON body) out. The service
// spindora-cloud serves it over HTTP; the program's embedded store calls it
// directly on its client thread. Both therefore behave alike.
//
//   POST  /v1/connect                    the key's account and the table list
//   GET   /v1/tables                     {"tables": [{"name", "id"}]}
//   GET   /v1/tables/{t}                 the columns
//   POST  /v1/tables/{t}/query           {"filters": [{"column", "value", "op"}],
//                                         "sort": [{"column", "order"}], "after": n}
//                                        -> {"rows": [...], "more": bool, "after": n}
//   POST  /v1/tables/{t}/rows            {"rows": [{column: value}]}, 1 to 100,
//                                        one transaction -> the rows with their IDs
//   PATCH /v1/tables/{t}/rows            {"ids": [...], "values": {column: value}}
//   POST  /v1/tables/{t}/delete          {"ids": [...]}
//
// Values travel as text, null as null. Filters compare for equality and are
// joined left to right by their "op" ("and" or "or"); rows come in the asked
// order, then by ID, at most 1000 a page. Errors: 400 bad column or value,
// 401 no or unknown key, 403 refused by the table's rules, 404 no such table
// or path, 413 a body over 4 MiB, 500 the database failed (details only in
// the service's log).

#include "online/tablestore/sql_engine.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

struct TApiRequest {
  QByteArray method;  // "GET", "POST", "PATCH"
  QString path;       // "/v1/tables/cloudExercises/query"
  QByteArray body;
  QByteArray authorization;  // the header's value: "Bearer <key>"
};

struct TApiResponse {
  int status = 200;
  QJsonObject body;
  QByteArray json() const;
};

// Text on the wire, typed in the database.
namespace TColumnValues {
// The value as the column's type: integers in range, Booleans "true",
// "false", "1" or "0"; JSON null gives a null of that type. Empty and error
// set when it does not convert.
std::optional<QVariant> fromJson(const TColumnDef& column, const QJsonValue& value, QString* error);
QJsonValue toJson(const TColumnDef& column, const QVariant& value);
}  // namespace TColumnValues

class TTableApi {
public:
  static constexpr qint64 kMaxBody = 4 * 1024 * 1024;
  static constexpr int kPageRows = 1000;
  static constexpr int kMaxInsertRows = 100;
  static constexpr int kMaxIds = 1000;

  explicit TTableApi(TSqlEngine& engine);

  // The embedded store: every request runs as this account, no key asked.
  void setTrustedAccount(const QString& account) { trustedAccount_ = account; }
  // Where failures of the database are told (never a key).
  void setErrorLog(std::function<void(const QString&)> log) { errorLog_ = std::move(log); }

  TApiResponse handle(const TApiRequest& request);

  // The hex SHA-256 under which a key is stored.
  static QByteArray keyHash(const QByteArray& key);
  // A new random key for account; only its hash is stored. The key itself
  // is returned this once.
  static QString createKey(TSqlEngine& engine, const QString& account);

private:
  bool authorize(const TApiRequest& request, QString* account);
  TApiResponse connect(const QString& account) const;
  QJsonArray tableList() const;
  TApiResponse metadata(const TTableDef& table) const;
  TApiResponse query(const TTableDef& table, const QJsonObject& body, const QString& account);
  TApiResponse insert(const TTableDef& table, const QJsonObject& body, const QString& account);
  TApiResponse update(const TTableDef& table, const QJsonObject& body, const QString& account);
  TApiResponse remove(const TTableDef& table, const QJsonObject& body, const QString& account);
  QJsonObject rowJson(const TTableDef& table, const TStoredRow& row) const;

  TSqlEngine& engine_;
  QString trustedAccount_;
  std::function<void(const QString&)> errorLog_;
};
