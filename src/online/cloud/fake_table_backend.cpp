/*
 * Runs table calls through a TTableApi on an in-memory SQLite database, after applying the faults
 * a test has set. The setters and send share the control object under its lock, so a fault changed
 * from another thread counts from the next send on. send records the call, checks the faults, then
 * asks the handler and filters its table list.
 */
#include "online/cloud/fake_table_backend.h"

#include "online/cloud/embedded_table_backend.h"
#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_api.h"

#include <QJsonArray>
#include <QJsonDocument>

void TFakeTableControl::setRefuseKey(bool refuse) {
  std::lock_guard guard(lock_);
  refuseKey_ = refuse;
}

void TFakeTableControl::setTransportDown(bool down) {
  std::lock_guard guard(lock_);
  transportDown_ = down;
}

void TFakeTableControl::setMissingTables(const QStringList& tables) {
  std::lock_guard guard(lock_);
  missingTables_ = tables;
}

void TFakeTableControl::failNext(int status, const QString& text) {
  std::lock_guard guard(lock_);
  failStatus_ = status;
  failText_ = text;
}

QStringList TFakeTableControl::calls() const {
  std::lock_guard guard(lock_);
  return calls_;
}

void TFakeTableControl::clearCalls() {
  std::lock_guard guard(lock_);
  calls_.clear();
}

TFakeTableBackend::TFakeTableBackend(std::shared_ptr<TFakeTableControl> control)
    : control_(std::move(control)),
      engine_(TSqlEngine::openSqlite(":memory:")),
      api_(std::make_unique<TTableApi>(*engine_)) {
  api_->setTrustedAccount("fake");
}

TFakeTableBackend::~TFakeTableBackend() = default;

TTableAnswer TFakeTableBackend::send(const TTableCall& call) {
  QStringList missing;
  {
    std::lock_guard guard(control_->lock_);
    control_->calls_ << QString::fromLatin1(call.method) + " " + call.path;
    // A transport that is down wins over a refused key, and both win over failNext, whose status
    // stays pending until a call gets past them.
    if (control_->transportDown_) return {0, {}, "Connection refused"};
    if (control_->refuseKey_) return {401, {{"error", "missing or unknown key"}}, "missing or unknown key"};
    if (control_->failStatus_ != 0) {
      TTableAnswer failed{control_->failStatus_, {{"error", control_->failText_}}, control_->failText_};
      // Status 0 means no failure is pending, so clearing it makes failNext work once; the other
      // faults stay until changed.
      control_->failStatus_ = 0;
      return failed;
    }
    missing = control_->missingTables_;
  }
  // The slash after the name matters: with Race missing, /v1/tables/Race/rows gets 404 but
  // /v1/tables/RaceResult does not.
  for (const QString& table : missing)
    if (call.path.startsWith("/v1/tables/" + table + "/") || call.path == "/v1/tables/" + table)
      return {404, {{"error", "no table " + table}}, "no table " + table};
  TTableAnswer answer = answerOf(
      api_->handle({call.method, call.path, QJsonDocument(call.body).toJson(QJsonDocument::Compact), {}}));
  // A listing of tables must agree with those 404s, so the missing tables are left out of it too.
  if (answer.body.contains("tables")) {
    QJsonArray kept;
    for (const QJsonValue& t : answer.body.value("tables").toArray())
      if (!missing.contains(t.toObject().value("name").toString())) kept.append(t);
    answer.body.insert("tables", kept);
  }
  return answer;
}
