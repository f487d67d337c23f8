#pragma once
// One connection to the cloud's database through Qt Sql: an SQLite file
// (write-ahead log, so several readers and one writer share it) or a
// PostgreSQL database (several service instances share it). The tables come
// from TTableSchema: opening creates what is missing and adds missing
// columns. Every value is bound as a parameter; names come only from the
// schema. IDs and the order of rows come from the database, never from the
// process, so instances need no state of their own.
//
// A connection belongs to the thread that opened it (a rule of Qt Sql).

#include "online/tablestore/table_schema.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <functional>
#include <utility>
#include <vector>

class QSqlQuery;

class TStoreError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// column = value (a null value: column IS NULL), joined to everything
// before it by AND or OR; the first entry's join is ignored.
struct TStoreFilter {
  QString column;
  QVariant value;  // typed as the column (TColumnValues::fromText)
  bool orWithPrevious = false;
};

struct TStoreSort {
  QString column;
  bool descending = false;
};

struct TStoreQuery {
  std::vector<TStoreFilter> filters;
  std::vector<TStoreSort> sort;  // then always the ID ascending
  QString ownerAccount;          // set: only the rows of this account
  qint64 offset = 0;
  int limit = 1000;
};

// A row: its ID and its values in the order of the table's columns (null:
// an invalid QVariant).
struct TStoredRow {
  qint64 id = 0;
  std::vector<QVariant> values;
};

// Column name and typed value of one insert or update.
using TStoreValues = std::vector<std::pair<QString, QVariant>>;

class TSqlEngine {
public:
  // Open, create the tables, add missing columns; raise TStoreError when
  // the database cannot be reached or set up. ":memory:" is a private
  // in-memory SQLite store.
  // busyPause: runs between two tries of a switch or a transaction's start
  // another instance keeps locked (a short sleep by default).
  static std::unique_ptr<TSqlEngine> openSqlite(const QString& file,
                                                const TTableSchema& schema = TTableSchema::cloud(),
                                                std::function<void()> busyPause = {});
  // conninfo: libpq's "key=value ..." text (host, port, dbname, user, ...).
  static std::unique_ptr<TSqlEngine> openPostgres(const QString& conninfo,
                                                  const TTableSchema& schema = TTableSchema::cloud());
  ~TSqlEngine();
  TSqlEngine(const TSqlEngine&) = delete;
  TSqlEngine& operator=(const TSqlEngine&) = delete;

  TSqlDialect dialect() const { return dialect_; }
  const TTableSchema& schema() const { return schema_; }
  // "sqlite <file>" or "postgresql"; no password.
  QString describe() const;

  // At most query.limit rows; more tells whether rows follow.
  std::vector<TStoredRow> query(const TTableDef& table, const TStoreQuery& query, bool* more);
  // All rows in one transaction: either all are stored or none. The new
  // IDs in the order of rows.
  std::vector<qint64> insert(const TTableDef& table, const std::vector<TStoreValues>& rows,
                             const QString& owner);
  // The rows of these IDs in the order given; missing ones left out.
  std::vector<TStoredRow> rowsById(const TTableDef& table, const std::vector<qint64>& ids);
  // ownerAccount set: only that account's rows change. The number changed.
  int update(const TTableDef& table, const std::vector<qint64>& ids, const TStoreValues& values,
             const QString& ownerAccount);
  int remove(const TTableDef& table, const std::vector<qint64>& ids, const QString& ownerAccount);
  // Whether no row among ids belongs to another account.
  bool ownsAll(const TTableDef& table, const std::vector<qint64>& ids, const QString& account);
  // Runs work in one transaction: what its inserts and updates store is
  // kept only when it returns; a raised error undoes all of it.
  void inTransaction(const std::function<void()>& work);
  // The columns the database has for table (the owner column included).
  QStringList storedColumns(const QString& table);

  // Service keys, kept as the hex SHA-256 of the key with its account.
  QString accountOfKey(const QByteArray& keyHash);
  void addKey(const QByteArray& keyHash, const QString& account);
  int keyCount();

private:
  TSqlEngine(TSqlDialect dialect, const TTableSchema& schema);
  void open(const QString& target);
  void useWriteAheadLog();
  // Runs sql, again after a pause while another instance keeps the file locked.
  void retryWhileBusy(const QString& sql);
  void beginWrite();
  void ensureSchema();
  void ensureOpen();
  void run(QSqlQuery& query);
  void runSql(const QString& sql);
  QString selectList(const TTableDef& table) const;
  TStoredRow readRow(const TTableDef& table, const QSqlQuery& query) const;
  QVariant bindable(const QVariant& value) const;
  QString idList(const std::vector<qint64>& ids) const;

  TSqlDialect dialect_;
  const TTableSchema& schema_;
  QString connection_;
  bool inTransaction_ = false;
  QString target_;
  std::function<void()> busyPause_;
};
