/*
 * Answers one request at a time: handle checks the path, the body's size and the key, finds the
 * table in the engine's schema and passes the parsed body to query, insert, update or remove.
 * These check columns, values and the table's policy before any row is changed or sent back, and
 * build the JSON of the answer. Refusals are thrown by fail and become answers in handle's catch,
 * so most helpers need no error result of their own. Between requests the handler keeps just the
 * engine, the trusted account and the error log.
 */
#include "online/tablestore/table_api.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// A refused request: its status and text; thrown inside the handler only.
struct TApiFailure {
  int status;
  QString text;
};

// Marked noreturn so that handle may end in a call of it, and a check such as if (!table) needs no
// return after it.
[[noreturn]] void fail(int status, const QString& text) { throw TApiFailure{status, text}; }

TApiResponse answer(int status, const QString& text) {
  return {status, QJsonObject{{"error", text}}};
}

// Brings the scalar JSON types to one text form, so that the string "12" and the number 12 convert
// by the same path. Null, undefined, arrays and objects give an empty string; a caller that must
// tell these apart looks at the JSON type itself.
QString valueText(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isBool()) return value.toBool() ? "true" : "false";
  if (value.isDouble()) {
    const double d = value.toDouble();
    // Whole numbers as integers, never as "1e+06".
    if (d == double(qint64(d))) return QString::number(qint64(d));
    // 17 significant digits are enough to read back the same double; 0.5 stays "0.5".
    return QString::number(d, 'g', 17);
  }
  return {};
}

QString typeName(TColumnType type) {
  switch (type) {
    case TColumnType::text: return "text";
    case TColumnType::int32: return "int32";
    case TColumnType::int64: return "int64";
    case TColumnType::boolean: return "bool";
  }
  return "text";
}

// Reads the IDs for update and remove, keeping their order and any repeats. An empty list is
// refused, so neither runs without a target.
std::vector<qint64> idsOf(const QJsonObject& body) {
  const QJsonValue value = body.value("ids");
  if (!value.isArray()) fail(400, "ids missing");
  const QJsonArray array = value.toArray();
  if (array.isEmpty() || array.size() > TTableApi::kMaxIds)
    fail(400, "between 1 and " + QString::number(TTableApi::kMaxIds) + " ids");
  std::vector<qint64> ids;
  for (const QJsonValue& v : array) {
    bool ok = false;
    // Both "42" and 42 pass, and spaces around the text are dropped; 1.5 becomes "1.5", does not
    // convert and is refused.
    const qint64 id = valueText(v).trimmed().toLongLong(&ok);
    if (!ok || (!v.isString() && !v.isDouble())) fail(400, "bad id " + valueText(v));
    ids.push_back(id);
  }
  return ids;
}

// Whether a filter list joined left to right can only match rows that have
// one of the columns equal to a value: an AND holds when either side
// holds, an OR when both do.
bool boundBy(const std::vector<TStoreFilter>& filters, const QStringList& columns) {
  // With adminKey among the columns, "adminKey = a and author = b" gives true, then true || false:
  // bound. "adminKey = a or author = b" gives true && false: not bound, because it also matches
  // rows with another adminKey. An empty list is not bound.
  bool bound = false;
  for (size_t i = 0; i < filters.size(); ++i) {
    // A null value does not count: the engine reads it as IS NULL, which names no value.
    const bool here = columns.contains(filters[i].column) && !filters[i].value.isNull();
    if (i == 0) bound = here;
    else bound = filters[i].orWithPrevious ? (bound && here) : (bound || here);
  }
  return bound;
}

}  // namespace

QByteArray TApiResponse::json() const { return QJsonDocument(body).toJson(QJsonDocument::Compact); }

namespace TColumnValues {

// Converts in two steps: valueText makes a text of the scalar, then the column's type decides
// whether that text is acceptable. The result is empty only through bad, which is also the one
// place that writes error.
std::optional<QVariant> fromJson(const TColumnDef& column, const QJsonValue& value, QString* error) {
  const auto bad = [&]() -> std::optional<QVariant> {
    *error = "bad value for " + column.name + ": " + valueText(value).left(40);
    return std::nullopt;
  };
  // A null keeps the column's type instead of being an invalid QVariant, so it still says what
  // kind of value it stands for.
  if (value.isNull()) {
    switch (column.type) {
      case TColumnType::text: return QVariant(QMetaType::fromType<QString>());
      case TColumnType::int32: return QVariant(QMetaType::fromType<int>());
      case TColumnType::int64: return QVariant(QMetaType::fromType<qint64>());
      case TColumnType::boolean: return QVariant(QMetaType::fromType<bool>());
    }
  }
  // A missing "value" in a filter arrives as undefined, not as null, and is refused here together
  // with arrays and objects.
  if (!value.isString() && !value.isDouble() && !value.isBool()) return bad();
  const QString text = valueText(value);
  bool ok = false;
  switch (column.type) {
    case TColumnType::text: return QVariant(text);
    case TColumnType::int32: {
      // toInt checks the range too: 2147483647 passes, 2147483648 does not. Empty text also fails,
      // so a client has to send null to clear a number.
      const int n = text.trimmed().toInt(&ok);
      return ok ? std::optional<QVariant>(QVariant(n)) : bad();
    }
    case TColumnType::int64: {
      const qint64 n = text.trimmed().toLongLong(&ok);
      return ok ? std::optional<QVariant>(QVariant(n)) : bad();
    }
    case TColumnType::boolean: {
      const QString t = text.trimmed().toLower();
      if (t == "true" || t == "1") return QVariant(true);
      if (t == "false" || t == "0") return QVariant(false);
      return bad();
    }
  }
  return bad();
}

QJsonValue toJson(const TColumnDef& column, const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QJsonValue::Null;
  switch (column.type) {
    case TColumnType::text: return value.toString();
    // Numbers go out as text because many JSON readers keep them as doubles, which hold every
    // integer exactly only up to 2^53.
    case TColumnType::int32:
    case TColumnType::int64: return QString::number(value.toLongLong());
    // These are texts, not JSON Booleans; fromJson takes either form back.
    case TColumnType::boolean: return value.toBool() ? "true" : "false";
  }
  return value.toString();
}

}  // namespace TColumnValues

TTableApi::TTableApi(TSqlEngine& engine) : engine_(engine) {}

// createKey and authorize must hash alike: after a change here, keys already stored would no
// longer be found.
QByteArray TTableApi::keyHash(const QByteArray& key) {
  return QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
}

QString TTableApi::createKey(TSqlEngine& engine, const QString& account) {
  QByteArray random(32, '\0');
  // fillRange counts quint32 elements, not bytes: 32 / 4 = 8 of them fill the buffer. In hex the
  // key is then 64 characters long.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
  const QByteArray key = random.toHex();
  // Stored before it is returned: when addKey raises, the caller gets no key that the database
  // does not know.
  engine.addKey(keyHash(key), account);
  return QString::fromLatin1(key);
}

// Sets the account the rest of the request runs as. A trusted account wins before the header is
// looked at; otherwise the key's hash is looked up, and an empty account from the engine means an
// unknown key.
bool TTableApi::authorize(const TApiRequest& request, QString* account) {
  if (!trustedAccount_.isEmpty()) {
    *account = trustedAccount_;
    return true;
  }
  const QByteArray header = request.authorization.trimmed();
  // Compared with case, so "bearer" is refused; the word and its space are the 7 characters
  // skipped below.
  if (!header.startsWith("Bearer ")) return false;
  const QByteArray key = header.mid(7).trimmed();
  if (key.isEmpty()) return false;
  *account = engine_.accountOfKey(keyHash(key));
  return !account->isEmpty();
}

TApiResponse TTableApi::handle(const TApiRequest& request) {
  try {
    // Empty parts are dropped, so "/v1/tables/" equals "/v1/tables". In
    // "/v1/tables/cloudExercises/rows" the table is parts[2] and the operation parts[3].
    const QStringList parts = request.path.split('/', Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts[0] != "v1") fail(404, "no such path");
    if (request.body.size() > kMaxBody) fail(413, "request larger than 4 MiB");
    QString account;
    // Comes before the table lookup, so a caller without a known key gets 401 whether or not the
    // table exists.
    if (!authorize(request, &account)) fail(401, "missing or unknown key");
    const QByteArray& method = request.method;
    if (parts[1] == "connect" && parts.size() == 2) {
      if (method != "POST") fail(405, "use POST");
      return connect(account);
    }
    if (parts[1] != "tables" || parts.size() > 4) fail(404, "no such path");
    if (parts.size() == 2) {
      if (method != "GET") fail(405, "use GET");
      return {200, QJsonObject{{"tables", tableList()}}};
    }
    const TTableDef* table = engine_.schema().table(parts[2]);
    if (!table) fail(404, "no table " + parts[2].left(64));
    if (parts.size() == 3) {
      if (method != "GET") fail(405, "use GET");
      return metadata(*table);
    }
    // Only the paths of four parts need a body; the requests above are answered without parsing
    // one.
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
      fail(400, "the body is no JSON object");
    const QJsonObject body = document.object();
    const QString& operation = parts[3];
    if (operation == "query" && method == "POST") return query(*table, body, account);
    if (operation == "rows" && method == "POST") return insert(*table, body, account);
    if (operation == "rows" && method == "PATCH") return update(*table, body, account);
    if (operation == "delete" && method == "POST") return remove(*table, body, account);
    // A known operation with the wrong method is 405; an unknown one falls to the 404 below.
    if (operation == "query" || operation == "rows" || operation == "delete")
      fail(405, "method not allowed");
    fail(404, "no such path");
  } catch (const TApiFailure& failure) {
    return answer(failure.status, failure.text);
  } catch (const TStoreError& e) {
    // The database's own message goes to the log alone, the client gets a fixed text. The log is
    // optional, and calling an empty std::function would throw.
    if (errorLog_) errorLog_("database: " + QString::fromUtf8(e.what()));
    return answer(500, "store failure");
  }
}

QJsonArray TTableApi::tableList() const {
  QJsonArray tables;
  for (const TTableDef& t : engine_.schema().tables())
    tables.append(QJsonObject{{"name", t.name}, {"id", t.id}});
  return tables;
}

TApiResponse TTableApi::connect(const QString& account) const {
  return {200, QJsonObject{{"account", account}, {"tables", tableList()}}};
}

TApiResponse TTableApi::metadata(const TTableDef& table) const {
  // The ID column is put first by hand because table.columns does not hold it.
  QJsonArray columns{QJsonObject{{"name", table.idColumn}, {"type", "int64"}}};
  for (const TColumnDef& c : table.columns)
    if (!table.isHidden(c.name)) columns.append(QJsonObject{{"name", c.name}, {"type", typeName(c.type)}});
  return {200, QJsonObject{{"name", table.name},
                           {"id", table.id},
                           {"idColumn", table.idColumn},
                           {"columns", columns}}};
}

// Relies on row.values having one entry for each table column in the same order, hidden ones
// included, since one index serves both.
QJsonObject TTableApi::rowJson(const TTableDef& table, const TStoredRow& row) const {
  QJsonObject json{{table.idColumn, QString::number(row.id)}};
  for (size_t i = 0; i < table.columns.size(); ++i) {
    const TColumnDef& c = table.columns[i];
    if (!table.isHidden(c.name)) json.insert(c.name, TColumnValues::toJson(c, row.values[i]));
  }
  return json;
}

TApiResponse TTableApi::query(const TTableDef& table, const QJsonObject& body, const QString& account) {
  if (table.policy.insertOnly) fail(403, table.name + " takes inserts only");
  TStoreQuery q;
  // A missing list reads as empty and means no filter; a table with a requiredFilter refuses that
  // further down.
  for (const QJsonValue& entry : body.value("filters").toArray()) {
    const QJsonObject f = entry.toObject();
    const QString name = f.value("column").toString();
    // Hidden columns are accepted here, unlike in sort: cloudRaceEvent is found by its password,
    // which rowJson then leaves out of the answer.
    const std::optional<TColumnDef> column = table.column(name);
    if (!column) fail(400, "unknown column " + name.left(64));
    QString error;
    const std::optional<QVariant> value = TColumnValues::fromJson(*column, f.value("value"), &error);
    if (!value) fail(400, error);
    const QString op = f.value("op").toString("and").toLower();
    if (op != "and" && op != "or") fail(400, "op is and or or");
    q.filters.push_back({name, *value, op == "or"});
  }
  for (const QJsonValue& entry : body.value("sort").toArray()) {
    const QJsonObject s = entry.toObject();
    const QString name = s.value("column").toString();
    // Sorting by a hidden column would tell something about its values through the order of the
    // rows.
    if (!table.column(name) || table.isHidden(name)) fail(400, "unknown column " + name.left(64));
    const QString order = s.value("order").toString("asc").toLower();
    if (order != "asc" && order != "desc") fail(400, "order is asc or desc");
    q.sort.push_back({name, order == "desc"});
  }
  bool ok = true;
  const QJsonValue after = body.value("after");
  // This is a number of rows to skip, not an ID. ok stays true when it is missing, so the first
  // page starts at 0.
  q.offset = after.isUndefined() || after.isNull() ? 0 : valueText(after).toLongLong(&ok);
  if (!ok || q.offset < 0) fail(400, "bad after");
  if (!table.policy.requiredFilter.isEmpty() && !boundBy(q.filters, table.policy.requiredFilter))
    fail(403, "a query of " + table.name + " must name " + table.policy.requiredFilter.join(" or "));
  // Kept apart from the client's filters, so that the account limits the result whatever they say.
  if (table.policy.rowsPerAccount) q.ownerAccount = account;
  q.limit = kPageRows;
  bool more = false;
  const std::vector<TStoredRow> rows = engine_.query(table, q, &more);
  QJsonArray json;
  for (const TStoredRow& row : rows) json.append(rowJson(table, row));
  // The client sends this "after" back for the next page: offset 1000 with 250 rows gives "1250".
  return {200, QJsonObject{{"rows", json},
                           {"more", more},
                           {"after", QString::number(q.offset + qint64(rows.size()))}}};
}

// Checks all rows and their parents before the engine stores the first one, so a bad row refuses
// the whole request.
TApiResponse TTableApi::insert(const TTableDef& table, const QJsonObject& body, const QString& account) {
  if (table.policy.readOnly) fail(403, table.name + " is read-only");
  const QJsonArray rows = body.value("rows").toArray();
  if (rows.isEmpty() || rows.size() > kMaxInsertRows)
    fail(400, "between 1 and " + QString::number(kMaxInsertRows) + " rows");
  std::vector<TStoreValues> values;
  std::vector<qint64> parents;
  for (const QJsonValue& entry : rows) {
    if (!entry.isObject()) fail(400, "a row is no object");
    const QJsonObject row = entry.toObject();
    TStoreValues one;
    for (auto it = row.begin(); it != row.end(); ++it) {
      const std::optional<TColumnDef> column = table.column(it.key());
      // column() also finds the ID column, so that one is refused separately: new IDs come from
      // the database.
      if (!column || table.isIdColumn(it.key())) fail(400, "unknown column " + it.key().left(64));
      QString error;
      const std::optional<QVariant> value = TColumnValues::fromJson(*column, it.value(), &error);
      if (!value) fail(400, error);
      one.emplace_back(it.key(), *value);
      if (it.key() == table.policy.parentColumn && !value->isNull()) parents.push_back(value->toLongLong());
    }
    // values holds the rows before this one, so parents must be one ahead. At the third row that
    // is 3 against 2 + 1; with a missing or null parent it is still 2, and the request is refused.
    if (!table.policy.parentTable.isEmpty() && parents.size() != values.size() + 1)
      fail(403, table.policy.parentColumn + " must name a row of " + table.policy.parentTable);
    values.push_back(std::move(one));
  }
  if (!parents.empty()) {
    const TTableDef* parent = engine_.schema().table(table.policy.parentTable);
    // Repeats must go before the sizes are compared: parents 5, 7, 5 become 5, 7, which two found
    // rows then match.
    std::vector<qint64> distinct = parents;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // Both calls are needed: ownsAll looks for rows of other accounts and would let a parent that
    // does not exist pass, while the count from rowsById shows that it is missing.
    if (!parent || engine_.rowsById(*parent, distinct).size() != distinct.size() ||
        !engine_.ownsAll(*parent, distinct, account))
      fail(403, table.policy.parentColumn + " must name a row of " + table.policy.parentTable +
                    " of this account");
  }
  const std::vector<qint64> ids = engine_.insert(table, values, account);
  QJsonArray json;
  // Read back by ID, so the answer shows what the database holds, in the order of the rows sent.
  for (const TStoredRow& row : engine_.rowsById(table, ids)) json.append(rowJson(table, row));
  return {200, QJsonObject{{"rows", json}}};
}

TApiResponse TTableApi::update(const TTableDef& table, const QJsonObject& body, const QString& account) {
  if (table.policy.insertOnly) fail(403, table.name + " takes inserts only");
  const std::vector<qint64> ids = idsOf(body);
  const QJsonObject values = body.value("values").toObject();
  if (values.isEmpty()) fail(400, "values missing");
  TStoreValues typed;
  for (auto it = values.begin(); it != values.end(); ++it) {
    const std::optional<TColumnDef> column = table.column(it.key());
    if (!column || table.isIdColumn(it.key())) fail(400, "unknown column " + it.key().left(64));
    // On a read-only table the listed columns stay open: for cloudRaceAthlete resultTime passes
    // and lane gives 403. One refused column stops the whole update.
    if (table.policy.readOnly && !table.policy.writableColumns.contains(it.key()))
      fail(403, it.key() + " of " + table.name + " is read-only");
    QString error;
    const std::optional<QVariant> value = TColumnValues::fromJson(*column, it.value(), &error);
    if (!value) fail(400, error);
    typed.emplace_back(it.key(), *value);
  }
  // One row of another account refuses the request before anything changes.
  if (table.policy.changesByOwner && !engine_.ownsAll(table, ids, account))
    fail(403, "rows of another account");
  // An empty account means no restriction. With rowsPerAccount, rows of other accounts are passed
  // over, not refused, so the count can be smaller than the number of IDs.
  const int updated =
      engine_.update(table, ids, typed, table.policy.rowsPerAccount ? account : QString());
  return {200, QJsonObject{{"updated", updated}}};
}

TApiResponse TTableApi::remove(const TTableDef& table, const QJsonObject& body, const QString& account) {
  if (table.policy.insertOnly) fail(403, table.name + " takes inserts only");
  // writableColumns makes no difference here: it opens columns to update, not rows to removal.
  if (table.policy.readOnly) fail(403, table.name + " is read-only");
  const std::vector<qint64> ids = idsOf(body);
  if (table.policy.changesByOwner && !engine_.ownsAll(table, ids, account))
    fail(403, "rows of another account");
  const int deleted = engine_.remove(table, ids, table.policy.rowsPerAccount ? account : QString());
  return {200, QJsonObject{{"deleted", deleted}}};
}
