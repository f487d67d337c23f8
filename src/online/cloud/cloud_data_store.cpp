/*
 * Turns table requests into HTTP calls on the client thread and their answers into events on the
 * main thread. A request builds its calls where it is asked and goes through send(); deliver()
 * makes a TCloudResult of the answer and raise() picks the handler. One flow holds the component
 * at a time: gate_ counts requests pending, answers being delivered and starts running, and once
 * all are zero endFlowIfDone() lets the next waiting flow in. Requests from outside the flow queue
 * behind it.
 */
#include "online/cloud/cloud_data_store.h"

#include "foundation/main_thread.h"
#include "foundation/mlog.h"

#include <QJsonArray>
#include <QUrl>

namespace {

// The component whose flow start runs on this thread (its requests belong
// to that flow).
thread_local const TCloudDataStore* tFlowStarting = nullptr;

QJsonArray filterJson(const TCloudFilterList& filters) {
  QJsonArray json;
  for (const TCloudFilter& f : filters)
    json.append(QJsonObject{{"column", f.column},
                            {"value", f.isNull ? QJsonValue() : QJsonValue(f.value)},
                            {"op", f.op == TLogicalOperator::loOr ? "or" : "and"}});
  return json;
}

QJsonArray sortJson(const TCloudSortList& sort) {
  QJsonArray json;
  for (const TCloudSort& s : sort)
    json.append(QJsonObject{{"column", s.column},
                            {"order", s.order == TSortOrder::soDescending ? "desc" : "asc"}});
  return json;
}

// Takes count ids at most, fewer at the end: with 5 ids, from 4 and count 2 only ids[4] goes out.
// As strings, 64-bit ids keep all digits where a reader takes JSON numbers for doubles.
QJsonArray idJson(const std::vector<qint64>& ids, size_t from, size_t count) {
  QJsonArray json;
  for (size_t i = from; i < ids.size() && i < from + count; ++i) json.append(QString::number(ids[i]));
  return json;
}

// Answered without sending anything. The 400 reaches the request's event like a server's answer,
// and deliver() neither clears connected_ for it nor logs it.
TTableAnswer noTable() { return {400, {}, "no table selected"}; }

// Sends a call for each batch; the rows of all answers, the counts added.
// Stops at the first failure, which is the answer.
TTableAnswer sendBatches(TTableBackend& backend, const std::vector<TTableCall>& calls,
                         const QString& countKey) {
  TTableAnswer all{200, {}, {}};
  QJsonArray rows;
  qint64 count = 0;
  for (const TTableCall& call : calls) {
    TTableAnswer answer = backend.send(call);
    if (!answer.ok()) return answer;
    for (const QJsonValue& row : answer.body.value("rows").toArray()) rows.append(row);
    count += answer.body.value(countKey).toInteger();
  }
  all.body.insert("rows", rows);
  all.body.insert(countKey, count);
  return all;
}

}  // namespace

TCloudDataStore::TCloudDataStore(QString name, QString tokenName, TCloudClient& client)
    : name_(std::move(name)), tokenName_(std::move(tokenName)), client_(client) {}

TCloudDataStore::~TCloudDataStore() = default;

QString TCloudDataStore::tableName() const {
  std::lock_guard guard(tableLock_);
  return table_;
}

qint64 TCloudDataStore::tableId() const {
  std::lock_guard guard(tableLock_);
  return tableId_;
}

bool TCloudDataStore::selectTable(const QString& table) {
  std::lock_guard guard(tableLock_);
  table_ = table;
  // The name is kept even when its id is unknown (-1), so a table can be chosen before connect:
  // deliver() looks the id up again when the table list comes, and the paths use the name alone.
  tableId_ = -1;
  for (const auto& [name, id] : tables_)
    if (name == table) tableId_ = id;
  return tableId_ >= 0;
}

QString TCloudDataStore::tablePath(const QString& table) const {
  // Encoded, so that a "/" or a space in a table's name stays within one path segment.
  return "/v1/tables/" + QString::fromLatin1(QUrl::toPercentEncoding(table));
}

bool TCloudDataStore::flowRunning() const {
  std::lock_guard guard(gate_.lock);
  return gate_.flowActive;
}

bool TCloudDataStore::continuesFlow() {
  // Called with gate_.lock held, as it reads delivering. Code running on the main thread during an
  // event, or on the thread inside this component's flow start, belongs to the flow under way;
  // queueing its requests would let flows already waiting in between.
  return (TMainThread::isMainThread() && gate_.delivering > 0) || tFlowStarting == this;
}

void TCloudDataStore::startFlow(std::function<void()> start) {
  {
    std::lock_guard guard(gate_.lock);
    if (gate_.flowActive && !continuesFlow()) {
      gate_.waiting.push_back(std::move(start));
      return;
    }
    gate_.flowActive = true;
  }
  runFlowStart(start);
}

void TCloudDataStore::runFlowStart(const std::function<void()>& start) {
  const TCloudDataStore* previous = tFlowStarting;
  tFlowStarting = this;
  {
    std::lock_guard guard(gate_.lock);
    // Counts the start as work of the flow, so that an answer delivered on the main thread while
    // start still sends from another thread does not end the flow between two requests.
    ++gate_.starting;
  }
  try {
    start();
  } catch (const std::exception& e) {
    mlog::error(name_ + ": flow start failed: " + QString::fromUtf8(e.what()));
  }
  tFlowStarting = previous;
  {
    std::lock_guard guard(gate_.lock);
    --gate_.starting;
  }
  endFlowIfDone();
}

void TCloudDataStore::endFlowIfDone() {
  std::function<void()> next;
  {
    std::lock_guard guard(gate_.lock);
    if (!gate_.flowActive || gate_.pending > 0 || gate_.delivering > 0 || gate_.starting > 0) return;
    if (gate_.waiting.empty()) {
      gate_.flowActive = false;
      return;
    }
    // The component stays taken: the waiting flow is next.
    next = std::move(gate_.waiting.front());
    gate_.waiting.pop_front();
  }
  // Handed to the main thread, whichever thread ended the flow. Until it runs, flowActive stays
  // true and newcomers line up behind it; once alive_ is gone the start is dropped.
  TMainThread::queue([this, alive = std::weak_ptr<int>(alive_), next] {
    if (!alive.expired()) runFlowStart(next);
  });
}

void TCloudDataStore::send(TOp op, TCloudClient::TWork work, std::function<void()> then) {
  // State and table are taken now and travel with the request, so its result names what it was
  // asked with even if both have changed when the answer comes.
  const int state = state_.load();
  const QString table = tableName();
  {
    std::lock_guard guard(gate_.lock);
    if (gate_.flowActive && !continuesFlow()) {
      // Sent as a flow of its own, under the state and table it was asked with.
      gate_.waiting.push_back([this, op, work, then, state, table] {
        // By the time this runs, runFlowStart() has set tFlowStarting, so the inner send() passes
        // the gate instead of queueing again.
        state_.store(state);
        selectTable(table);
        send(op, work, then);
      });
      return;
    }
    // A request outside any flow starts one of its own here, which ends after its event unless the
    // handler sends more.
    gate_.flowActive = true;
    ++gate_.pending;
  }
  client_.post(std::move(work), [this, alive = std::weak_ptr<int>(alive_), op, state, table,
                                 then](const TTableAnswer& answer) {
    if (!alive.expired()) deliver(op, answer, state, table, then);
  });
}

void TCloudDataStore::deliver(TOp op, const TTableAnswer& answer, int state, const QString& table,
                              const std::function<void()>& then) {
  TCloudResult result;
  result.success = answer.ok();
  result.status = answer.status;
  result.state = state;
  result.table = table;
  result.resultText = answer.ok() ? QStringLiteral("OK") : answer.error;
  for (const QJsonValue& row : answer.body.value("rows").toArray())
    result.rows.emplace_back(row.toObject());
  for (const QJsonValue& column : answer.body.value("columns").toArray())
    result.columns.push_back({column.toObject().value("name").toString(),
                              column.toObject().value("type").toString()});
  result.affected = int(answer.body.value(op == TOp::update || op == TOp::updateRow ? "updated" : "deleted")
                            .toInteger());
  if (answer.status == 0 || answer.status == 401) connected_.store(false);
  if (answer.status == 0 || answer.status >= 500)
    mlog::error(name_ + ": cloud request failed: " + result.resultText);
  if (op == TOp::connect && answer.ok()) {
    std::vector<std::pair<QString, qint64>> tables;
    for (const QJsonValue& t : answer.body.value("tables").toArray())
      tables.emplace_back(t.toObject().value("name").toString(), t.toObject().value("id").toInteger());
    std::lock_guard guard(tableLock_);
    tables_ = std::move(tables);
    // The selected table's id as the project has it now.
    tableId_ = -1;
    for (const auto& [name, id] : tables_)
      if (name == table_) tableId_ = id;
  }
  {
    std::lock_guard guard(gate_.lock);
    // Both counts change under one lock, so the flow never looks finished before its event has
    // run. With one request, pending goes from 1 to 0 and delivering from 0 to 1; a request sent
    // by the handler makes pending 1 again, and endFlowIfDone() then leaves the flow open.
    ++gate_.delivering;
    --gate_.pending;
  }
  // An exception is caught here so that delivering goes down again; left at 1 it would hold the
  // flow open for good.
  try {
    raise(op, result, then);
  } catch (const std::exception& e) {
    mlog::error(name_ + ": event failed: " + QString::fromUtf8(e.what()));
  }
  {
    std::lock_guard guard(gate_.lock);
    --gate_.delivering;
  }
  endFlowIfDone();
}

void TCloudDataStore::raise(TOp op, const TCloudResult& result, const std::function<void()>& then) {
  const auto call = [&result](const TCloudDataStoreEvents::THandler& handler) {
    if (handler) handler(result);
  };
  // Connect is settled before the 403 check, so a refused connect raises
  // onRequestTestTokensResult, not onAccessDenied.
  if (op == TOp::connect) {
    if (!result.success) {
      mlog::error(tokenName_ + "RequestTestTokensResult not successful: " + result.resultText);
      return call(events.onRequestTestTokensResult);
    }
    connected_.store(true);
    if (then) then();
    else call(events.onConnected);
    return;
  }
  if (result.status == 403) {
    // The flow stops here unless the component's owner goes on.
    mlog::error(name_ + " accessDenied: " + result.resultText);
    return call(events.onAccessDenied);
  }
  switch (op) {
    case TOp::connect: break;
    case TOp::metadata:
      // On failure the event is raised even when a then was given, so the caller still learns of
      // it.
      if (result.success && then) then();
      else call(events.onGetMetaData);
      break;
    case TOp::query: call(events.onQuery); break;
    case TOp::insert: call(events.onInsert); break;
    case TOp::insertAll: call(events.onInsertAll); break;
    case TOp::update: call(events.onUpdateAll); break;
    case TOp::updateRow: call(events.onUpdate); break;
    case TOp::deleteRow: call(events.onDelete); break;
    case TOp::deleteAll: call(events.onDeleteAll); break;
  }
}

void TCloudDataStore::connect(std::function<void()> then) {
  send(TOp::connect, [](TTableBackend& backend) { return backend.send({"POST", "/v1/connect", {}}); },
       std::move(then));
}

void TCloudDataStore::getMetaData(std::function<void()> then) {
  const QString table = tableName();
  const QString path = tablePath(table);
  send(TOp::metadata,
       [table, path](TTableBackend& backend) {
         // Checked inside the work rather than by returning early, so that a missing table still
         // gives an event, in the order of the other requests.
         return table.isEmpty() ? noTable() : backend.send({"GET", path, {}});
       },
       std::move(then));
}

void TCloudDataStore::query(const TCloudFilterList& filters, const TCloudSortList& sort) {
  const QString table = tableName();
  const QString path = tablePath(table) + "/query";
  const QJsonObject body{{"filters", filterJson(filters)}, {"sort", sortJson(sort)}};
  send(TOp::query,
       [table, path, body](TTableBackend& backend) {
         return table.isEmpty() ? noTable() : queryAllPages(backend, path, body);
       },
       {});
}

void TCloudDataStore::insert(const TCloudValues& values) { insertRows(TOp::insert, {values}); }

void TCloudDataStore::insertAll(const std::vector<TCloudValues>& rows) { insertRows(TOp::insertAll, rows); }

void TCloudDataStore::insertRows(TOp op, const std::vector<TCloudValues>& rows) {
  const QString table = tableName();
  std::vector<TTableCall> calls;
  // Splits the rows into calls of kInsertBatch at most: were that 100, 250 rows would make calls
  // of 100, 100 and 50. The bodies are complete before send(), so the caller may change its rows
  // afterwards.
  for (size_t from = 0; from < rows.size(); from += kInsertBatch) {
    QJsonArray batch;
    for (size_t i = from; i < rows.size() && i < from + kInsertBatch; ++i) batch.append(rows[i].toJson());
    calls.push_back({"POST", tablePath(table) + "/rows", QJsonObject{{"rows", batch}}});
  }
  send(op,
       [table, calls](TTableBackend& backend) {
         if (table.isEmpty()) return noTable();
         // No rows make no calls, for which sendBatches() would answer 200; the 400 reports a
         // failure instead.
         if (calls.empty()) return TTableAnswer{400, {}, "no rows"};
         return sendBatches(backend, calls, "inserted");
       },
       {});
}

// All ids get the same values, kIdBatch ids at most to a call. A failing batch ends the sending,
// but the batches before it have already been answered with success.
void TCloudDataStore::update(const std::vector<qint64>& ids, const TCloudValues& values) {
  const QString table = tableName();
  std::vector<TTableCall> calls;
  for (size_t from = 0; from < ids.size(); from += kIdBatch)
    calls.push_back({"PATCH", tablePath(table) + "/rows",
                     QJsonObject{{"ids", idJson(ids, from, kIdBatch)}, {"values", values.toJson()}}});
  send(TOp::update,
       [table, calls](TTableBackend& backend) {
         if (table.isEmpty()) return noTable();
         if (calls.empty()) return TTableAnswer{400, {}, "no ids"};
         return sendBatches(backend, calls, "updated");
       },
       {});
}

void TCloudDataStore::updateRow(qint64 id, const TCloudValues& values) {
  const QString table = tableName();
  const TTableCall call{"PATCH", tablePath(table) + "/rows",
                        QJsonObject{{"ids", QJsonArray{QString::number(id)}}, {"values", values.toJson()}}};
  send(TOp::updateRow,
       [table, call](TTableBackend& backend) { return table.isEmpty() ? noTable() : backend.send(call); },
       {});
}

void TCloudDataStore::deleteRow(qint64 id) {
  const QString table = tableName();
  const TTableCall call{"POST", tablePath(table) + "/delete",
                        QJsonObject{{"ids", QJsonArray{QString::number(id)}}}};
  send(TOp::deleteRow,
       [table, call](TTableBackend& backend) { return table.isEmpty() ? noTable() : backend.send(call); },
       {});
}

void TCloudDataStore::deleteAll(const std::vector<qint64>& ids) {
  const QString table = tableName();
  std::vector<TTableCall> calls;
  for (size_t from = 0; from < ids.size(); from += kIdBatch)
    calls.push_back({"POST", tablePath(table) + "/delete", QJsonObject{{"ids", idJson(ids, from, kIdBatch)}}});
  // The batches share one work item, so that no other request comes between them and a single
  // onDeleteAll follows the last.
  send(TOp::deleteAll,
       [table, calls](TTableBackend& backend) {
         if (table.isEmpty()) return noTable();
         if (calls.empty()) return TTableAnswer{400, {}, "no ids"};
         return sendBatches(backend, calls, "deleted");
       },
       {});
}
