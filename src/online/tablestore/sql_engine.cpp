#include "online/tablestore/sql_engine.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using TSchemaSql::quote;

// How long an SQLite instance waits for another one's lock.
constexpr std::chrono::milliseconds kBusyTimeout{10000};
constexpr std::chrono::milliseconds kBusyPause{20};

// SQLite's "database is locked" (SQLITE_BUSY, also its extended codes).
bool isBusy(const QSqlError& error) { return (error.nativeErrorCode().toInt() & 0xFF) == 5; }

QString nextConnectionName() {
  static std::atomic<int> counter{0};
  return "spindora-cloud-" + QString::number(++counter);
}

// A value read from the database as the column's type; null stays null.
QVariant normalised(const QVariant& value, TColumnType type) {
  if (value.isNull() || !value.isValid()) return {};
  switch (type) {
    case TColumnType::text: return value.toString();
    case TColumnType::int32: return value.toInt();
    case TColumnType::int64: return value.toLongLong();
    case TColumnType::boolean:
      // SQLite keeps 0/1, PostgreSQL a boolean ("t"/"f" as text).
      if (value.typeId() == QMetaType::QString) return value.toString() == "t" || value.toString() == "true";
      return value.toLongLong() != 0;
  }
  return value;
}

}  // namespace

TSqlEngine::TSqlEngine(TSqlDialect dialect, const TTableSchema& schema)
    : dialect_(dialect), schema_(schema), connection_(nextConnectionName()) {}

TSqlEngine::~TSqlEngine() {
  {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(connection_);
}

std::unique_ptr<TSqlEngine> TSqlEngine::openSqlite(const QString& file, const TTableSchema& schema,
                                                  std::function<void()> busyPause) {
  std::unique_ptr<TSqlEngine> engine(new TSqlEngine(TSqlDialect::sqlite, schema));
  engine->busyPause_ = busyPause ? std::move(busyPause) : [] { std::this_thread::sleep_for(kBusyPause); };
  engine->open(file);
  return engine;
}

std::unique_ptr<TSqlEngine> TSqlEngine::openPostgres(const QString& conninfo,
                                                     const TTableSchema& schema) {
  std::unique_ptr<TSqlEngine> engine(new TSqlEngine(TSqlDialect::postgres, schema));
  engine->open(conninfo);
  return engine;
}

QString TSqlEngine::describe() const {
  return dialect_ == TSqlDialect::sqlite ? "sqlite " + target_ : QStringLiteral("postgresql");
}

void TSqlEngine::open(const QString& target) {
  target_ = target;
  const bool sqlite = dialect_ == TSqlDialect::sqlite;
  QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", connection_);
  if (!db.isValid()) throw TStoreError(std::string("no Qt Sql driver for ") + (sqlite ? "SQLite" : "PostgreSQL"));
  if (sqlite) {
    db.setDatabaseName(target);
    // Two instances on one file wait for each other's writes.
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=" + QString::number(kBusyTimeout.count()));
  } else {
    db.setConnectOptions(target);
  }
  ensureOpen();
  if (sqlite && target != ":memory:") {
    useWriteAheadLog();
    // Accounts' rows and key hashes: readable by the owner alone (SQLite
    // gives its journal files the same rights).
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  }
  ensureSchema();
}

// Switching a new file to the write-ahead log writes the file. While another
// connection is about to write it too (another instance opening the same new
// file at the same moment), SQLite refuses at once ("database is locked")
// instead of waiting, as each of the two would wait for the other: the
// instance that lost tries again, within the busy time-out, rather than
// leave the store unopened for the whole run.
void TSqlEngine::useWriteAheadLog() { retryWhileBusy("PRAGMA journal_mode=WAL"); }

void TSqlEngine::retryWhileBusy(const QString& sql) {
  const auto until = std::chrono::steady_clock::now() + kBusyTimeout;
  for (;;) {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    if (query.exec(sql)) return;
    const QSqlError error = query.lastError();
    if (!isBusy(error) || std::chrono::steady_clock::now() >= until)
      throw TStoreError((sql + ": " + error.text()).toStdString());
    busyPause_();
  }
}

// A transaction that reads before it writes. A plain SQLite BEGIN takes the
// write lock only at the first write; when another instance writes by then
// (two instances upgrading an older file together), SQLite refuses at once
// ("database is locked") rather than wait, as the two could wait for each
// other. BEGIN IMMEDIATE takes the write lock first; it is tried again, in
// pauses, until the other instance commits or the busy time-out ends.
void TSqlEngine::beginWrite() {
  QSqlDatabase db = QSqlDatabase::database(connection_, false);
  if (dialect_ != TSqlDialect::sqlite) {
    if (!db.transaction()) throw TStoreError(db.lastError().text().toStdString());
    return;
  }
  // The pauses between the tries are the wait, not the connection's own.
  runSql("PRAGMA busy_timeout=0");
  try {
    retryWhileBusy("BEGIN IMMEDIATE");
  } catch (...) {
    runSql("PRAGMA busy_timeout=" + QString::number(kBusyTimeout.count()));
    throw;
  }
  runSql("PRAGMA busy_timeout=" + QString::number(kBusyTimeout.count()));
}

void TSqlEngine::ensureOpen() {
  QSqlDatabase db = QSqlDatabase::database(connection_, false);
  if (db.isOpen()) return;
  if (!db.open()) throw TStoreError(("can´t open the database: " + db.lastError().text()).toStdString());
}

void TSqlEngine::run(QSqlQuery& query) {
  if (query.exec()) return;
  const QSqlError error = query.lastError();
  // A lost server connection (a restarted PostgreSQL) is opened again by
  // the next request (ensureOpen; the driver also reports a broken
  // connection as closed).
  if (error.type() == QSqlError::ConnectionError) QSqlDatabase::database(connection_, false).close();
  throw TStoreError(error.text().toStdString());
}

void TSqlEngine::runSql(const QString& sql) {
  // Statements without values (schema, settings): PostgreSQL prepares no DDL.
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  if (query.exec(sql)) return;
  throw TStoreError((sql + ": " + query.lastError().text()).toStdString());
}

void TSqlEngine::ensureSchema() {
  QSqlDatabase db = QSqlDatabase::database(connection_, false);
  beginWrite();
  try {
    // Instances starting together on one server set the schema up one
    // after the other.
    if (dialect_ == TSqlDialect::postgres) runSql("SELECT pg_advisory_xact_lock(8650101)");
    for (const QString& sql : TSchemaSql::createKeysTable(dialect_)) runSql(sql);
    for (const TTableDef& table : schema_.tables()) {
      for (const QString& sql : TSchemaSql::createTable(table, dialect_)) runSql(sql);
      const QStringList stored = storedColumns(table.name);
      for (const TColumnDef& column : table.columns)
        if (!stored.contains(column.name))
          runSql(TSchemaSql::addColumn(table, column.name, TSchemaSql::columnType(column.type, dialect_)));
      if (table.hasOwner() && !stored.contains(kOwnerColumn))
        runSql(TSchemaSql::addColumn(table, kOwnerColumn, "TEXT"));
      for (const QString& sql : TSchemaSql::createIndexes(table)) runSql(sql);
    }
    if (!db.commit()) throw TStoreError(db.lastError().text().toStdString());
  } catch (...) {
    db.rollback();
    throw;
  }
}

QStringList TSqlEngine::storedColumns(const QString& table) {
  ensureOpen();
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  query.prepare(dialect_ == TSqlDialect::sqlite
                    ? QStringLiteral("SELECT name FROM pragma_table_info(?)")
                    : QStringLiteral("SELECT column_name FROM information_schema.columns "
                                     "WHERE table_schema = current_schema() AND table_name = ?"));
  query.addBindValue(table);
  run(query);
  QStringList columns;
  while (query.next()) columns << query.value(0).toString();
  return columns;
}

QString TSqlEngine::selectList(const TTableDef& table) const {
  QStringList names{quote(table.idColumn)};
  for (const TColumnDef& c : table.columns) names << quote(c.name);
  return names.join(", ");
}

TStoredRow TSqlEngine::readRow(const TTableDef& table, const QSqlQuery& query) const {
  TStoredRow row;
  row.id = query.value(0).toLongLong();
  row.values.reserve(table.columns.size());
  for (size_t i = 0; i < table.columns.size(); ++i)
    row.values.push_back(normalised(query.value(int(i) + 1), table.columns[i].type));
  return row;
}

QVariant TSqlEngine::bindable(const QVariant& value) const {
  // SQLite keeps Booleans as 0 and 1.
  if (dialect_ == TSqlDialect::sqlite && value.typeId() == QMetaType::Bool)
    return value.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(value.toBool() ? 1 : 0);
  return value;
}

QString TSqlEngine::idList(const std::vector<qint64>& ids) const {
  QStringList parts;
  for (qint64 id : ids) parts << QString::number(id);
  return parts.join(", ");
}

std::vector<TStoredRow> TSqlEngine::query(const TTableDef& table, const TStoreQuery& q, bool* more) {
  ensureOpen();
  QString where;
  for (size_t i = 0; i < q.filters.size(); ++i) {
    const TStoreFilter& f = q.filters[i];
    const QString condition = quote(f.column) + (f.value.isNull() ? " IS NULL" : " = ?");
    // Left to right: ((a OR b) AND c).
    where = i == 0 ? condition
                   : "(" + where + ")" + (f.orWithPrevious ? " OR " : " AND ") + "(" + condition + ")";
  }
  if (!q.ownerAccount.isEmpty())
    where = where.isEmpty() ? quote(kOwnerColumn) + " = ?"
                            : "(" + where + ") AND " + quote(kOwnerColumn) + " = ?";
  QStringList order;
  for (const TStoreSort& s : q.sort) {
    QString term = quote(s.column);
    const std::optional<TColumnDef> column = table.column(s.column);
    // Text sorts by code point on both engines.
    if (dialect_ == TSqlDialect::postgres && column && column->type == TColumnType::text)
      term += " COLLATE \"C\"";
    order << term + (s.descending ? " DESC NULLS LAST" : " ASC NULLS FIRST");
  }
  order << quote(table.idColumn) + " ASC";
  const QString sql = "SELECT " + selectList(table) + " FROM " + quote(table.name) +
                      (where.isEmpty() ? QString() : " WHERE " + where) + " ORDER BY " +
                      order.join(", ") + " LIMIT " + QString::number(q.limit + 1) + " OFFSET " +
                      QString::number(q.offset);
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  query.setForwardOnly(true);
  if (!query.prepare(sql)) throw TStoreError(query.lastError().text().toStdString());
  for (const TStoreFilter& f : q.filters)
    if (!f.value.isNull()) query.addBindValue(bindable(f.value));
  if (!q.ownerAccount.isEmpty()) query.addBindValue(q.ownerAccount);
  run(query);
  std::vector<TStoredRow> rows;
  while (query.next()) rows.push_back(readRow(table, query));
  *more = int(rows.size()) > q.limit;
  if (*more) rows.pop_back();
  return rows;
}

std::vector<qint64> TSqlEngine::insert(const TTableDef& table, const std::vector<TStoreValues>& rows,
                                       const QString& owner) {
  ensureOpen();
  QSqlDatabase db = QSqlDatabase::database(connection_, false);
  // Inside inTransaction the surrounding transaction keeps all or nothing.
  const bool own = !inTransaction_;
  if (own && !db.transaction()) throw TStoreError(db.lastError().text().toStdString());
  std::vector<qint64> ids;
  try {
    for (const TStoreValues& values : rows) {
      QStringList names;
      for (const auto& [column, value] : values) names << quote(column);
      if (table.hasOwner()) names << quote(kOwnerColumn);
      QString sql = "INSERT INTO " + quote(table.name);
      if (names.isEmpty()) {
        sql += " DEFAULT VALUES";
      } else {
        QStringList marks;
        for (int i = 0; i < names.size(); ++i) marks << "?";
        sql += " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")";
      }
      sql += " RETURNING " + quote(table.idColumn);
      QSqlQuery query(db);
      if (!query.prepare(sql)) throw TStoreError(query.lastError().text().toStdString());
      for (const auto& [column, value] : values) query.addBindValue(bindable(value));
      if (table.hasOwner()) query.addBindValue(owner);
      run(query);
      if (!query.next()) throw TStoreError("the database gave no ID");
      ids.push_back(query.value(0).toLongLong());
    }
    if (own && !db.commit()) throw TStoreError(db.lastError().text().toStdString());
  } catch (...) {
    if (own) db.rollback();
    throw;
  }
  return ids;
}

std::vector<TStoredRow> TSqlEngine::rowsById(const TTableDef& table, const std::vector<qint64>& ids) {
  if (ids.empty()) return {};
  ensureOpen();
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  query.setForwardOnly(true);
  if (!query.prepare("SELECT " + selectList(table) + " FROM " + quote(table.name) + " WHERE " +
                     quote(table.idColumn) + " IN (" + idList(ids) + ")"))
    throw TStoreError(query.lastError().text().toStdString());
  run(query);
  std::vector<TStoredRow> found;
  while (query.next()) found.push_back(readRow(table, query));
  std::vector<TStoredRow> ordered;
  for (qint64 id : ids)
    for (const TStoredRow& row : found)
      if (row.id == id) {
        ordered.push_back(row);
        break;
      }
  return ordered;
}

int TSqlEngine::update(const TTableDef& table, const std::vector<qint64>& ids,
                       const TStoreValues& values, const QString& ownerAccount) {
  if (ids.empty() || values.empty()) return 0;
  ensureOpen();
  QStringList sets;
  for (const auto& [column, value] : values) sets << quote(column) + " = ?";
  QString sql = "UPDATE " + quote(table.name) + " SET " + sets.join(", ") + " WHERE " +
                quote(table.idColumn) + " IN (" + idList(ids) + ")";
  if (!ownerAccount.isEmpty()) sql += " AND " + quote(kOwnerColumn) + " = ?";
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  if (!query.prepare(sql)) throw TStoreError(query.lastError().text().toStdString());
  for (const auto& [column, value] : values) query.addBindValue(bindable(value));
  if (!ownerAccount.isEmpty()) query.addBindValue(ownerAccount);
  run(query);
  return query.numRowsAffected();
}

int TSqlEngine::remove(const TTableDef& table, const std::vector<qint64>& ids,
                       const QString& ownerAccount) {
  if (ids.empty()) return 0;
  ensureOpen();
  QString sql = "DELETE FROM " + quote(table.name) + " WHERE " + quote(table.idColumn) + " IN (" +
                idList(ids) + ")";
  if (!ownerAccount.isEmpty()) sql += " AND " + quote(kOwnerColumn) + " = ?";
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  if (!query.prepare(sql)) throw TStoreError(query.lastError().text().toStdString());
  if (!ownerAccount.isEmpty()) query.addBindValue(ownerAccount);
  run(query);
  return query.numRowsAffected();
}

bool TSqlEngine::ownsAll(const TTableDef& table, const std::vector<qint64>& ids,
                         const QString& account) {
  if (ids.empty() || !table.hasOwner()) return true;
  ensureOpen();
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  // A row without owner (stored before owners were kept) belongs to nobody.
  if (!query.prepare("SELECT COUNT(*) FROM " + quote(table.name) + " WHERE " +
                     quote(table.idColumn) + " IN (" + idList(ids) + ") AND (" +
                     quote(kOwnerColumn) + " IS NULL OR " + quote(kOwnerColumn) + " <> ?)"))
    throw TStoreError(query.lastError().text().toStdString());
  query.addBindValue(account);
  run(query);
  return query.next() && query.value(0).toLongLong() == 0;
}

QString TSqlEngine::accountOfKey(const QByteArray& keyHash) {
  ensureOpen();
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  query.prepare("SELECT " + quote("account") + " FROM " + quote(kKeysTable) + " WHERE " +
                quote("keyHash") + " = ?");
  query.addBindValue(QString::fromLatin1(keyHash));
  run(query);
  return query.next() ? query.value(0).toString() : QString();
}

void TSqlEngine::addKey(const QByteArray& keyHash, const QString& account) {
  ensureOpen();
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  query.prepare("INSERT INTO " + quote(kKeysTable) + " (" + quote("keyHash") + ", " +
                quote("account") + ", " + quote("created") + ") VALUES (?, ?, ?)");
  query.addBindValue(QString::fromLatin1(keyHash));
  query.addBindValue(account);
  query.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
  run(query);
}

int TSqlEngine::keyCount() {
  ensureOpen();
  QSqlQuery query(QSqlDatabase::database(connection_, false));
  query.prepare("SELECT COUNT(*) FROM " + quote(kKeysTable));
  run(query);
  return query.next() ? query.value(0).toInt() : 0;
}

void TSqlEngine::inTransaction(const std::function<void()>& work) {
  ensureOpen();
  QSqlDatabase db = QSqlDatabase::database(connection_, false);
  if (inTransaction_) return work();
  beginWrite();
  inTransaction_ = true;
  try {
    work();
    if (!db.commit()) throw TStoreError(db.lastError().text().toStdString());
  } catch (...) {
    db.rollback();
    inTransaction_ = false;
    throw;
  }
  inTransaction_ = false;
}
