/*
 * Answers table calls inside the program by passing them to TTableApi over an SQLite engine and
 * turning its response into a TTableAnswer.
 */
#include "online/cloud/embedded_table_backend.h"

#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_api.h"

#include <QJsonDocument>

TTableAnswer answerOf(const TApiResponse& response) {
  TTableAnswer answer{response.status, response.body, {}};
  if (!answer.ok()) answer.error = response.body.value("error").toString();
  return answer;
}

TEmbeddedTableBackend::TEmbeddedTableBackend(const QString& file) {
  try {
    // If openSqlite throws, api_ stays null, and send answers status 0 with the text caught below.
    engine_ = TSqlEngine::openSqlite(file);
    api_ = std::make_unique<TTableApi>(*engine_);
    api_->setTrustedAccount(kAccount);
  } catch (const TStoreError& e) {
    error_ = QString::fromUtf8(e.what());
  }
}

TEmbeddedTableBackend::~TEmbeddedTableBackend() = default;

TTableAnswer TEmbeddedTableBackend::send(const TTableCall& call) {
  if (!api_) return {0, {}, "embedded store not open: " + error_};
  const QByteArray body = QJsonDocument(call.body).toJson(QJsonDocument::Compact);
  return answerOf(api_->handle({call.method, call.path, body, {}}));
}
