#pragma once
// The cloud's tables, described once: every table with its row-ID column,
// its columns and their types, the indexed keys and the rules the service
// applies to callers (TTablePolicy). The SQL of both engines (SQLite and
// PostgreSQL) is generated from this description, and the request handler
// accepts no column name that is not listed here.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

enum class TColumnType { text, int32, int64, boolean };

enum class TSqlDialect { sqlite, postgres };

struct TColumnDef {
  QString name;
  TColumnType type = TColumnType::text;
  bool indexed = false;  // rows are looked up by equality on it
};

// What a caller may do with a table. Accounts are the owners of keys; the
// embedded store has one account.
struct TTablePolicy {
  // Every row belongs to the account that inserted it; other accounts
  // neither see nor change it.
  bool rowsPerAccount = false;
  // Everybody reads; only the inserting account updates or deletes.
  bool changesByOwner = false;
  // Insert, nothing else.
  bool insertOnly = false;
  // No insert and no delete; updates only of writableColumns.
  bool readOnly = false;
  QStringList writableColumns;
  // A query must be bound by equality on one of these columns (non-null):
  // no listing of the whole table.
  QStringList requiredFilter;
  // Stored, filtered on, never returned.
  QStringList hiddenColumns;
  // An insert must name, in parentColumn, a row of parentTable that the
  // caller owns.
  QString parentTable;
  QString parentColumn;
};

struct TTableDef {
  int id = 0;  // the table's number in the project, from 1
  QString name;
  QString idColumn;  // "ID", or "id" for the race tables
  std::vector<TColumnDef> columns;
  TTablePolicy policy;

  // The column of that exact name; the ID column (a 64-bit integer) and
  // hidden columns included, the owner column never.
  std::optional<TColumnDef> column(const QString& name) const;
  bool isIdColumn(const QString& name) const { return name == idColumn; }
  bool isHidden(const QString& name) const { return policy.hiddenColumns.contains(name); }
  // Whether rows carry the inserting account.
  bool hasOwner() const { return policy.rowsPerAccount || policy.changesByOwner; }
};

// The column that keeps a row's account; not part of the API.
inline const QString kOwnerColumn = QStringLiteral("ownerAccount");
// The table of service keys (SHA-256 of the key, account); not part of the API.
inline const QString kKeysTable = QStringLiteral("cloudKeys");

class TTableSchema {
public:
  explicit TTableSchema(std::vector<TTableDef> tables);
  // The ten tables of the cloud: platform tokens, leaderboard, cloud
  // workouts and their contents, riders, group sessions and the four race
  // tables.
  static const TTableSchema& cloud();

  const std::vector<TTableDef>& tables() const { return tables_; }
  // The table of that exact name; null when there is none.
  const TTableDef* table(const QString& name) const;

private:
  std::vector<TTableDef> tables_;
};

// SQL text generated from the description. Names are always quoted, so
// mixed case ("uploadDownloadKey") and leading digits ("2Peak") survive on
// both engines.
namespace TSchemaSql {
QString quote(const QString& name);
QString columnType(TColumnType type, TSqlDialect dialect);
// CREATE TABLE IF NOT EXISTS with every column, then its indexes.
QStringList createTable(const TTableDef& table, TSqlDialect dialect);
QString addColumn(const TTableDef& table, const QString& column, const QString& type);
QStringList createIndexes(const TTableDef& table);
QStringList createKeysTable(TSqlDialect dialect);
}  // namespace TSchemaSql
