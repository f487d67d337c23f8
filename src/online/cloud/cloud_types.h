#pragma once
// What the cloud's data-store components send and give back: filter and
// sort entries, name=value lists, rows and the result of every request.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

enum class TLogicalOperator { loAnd, loOr };
enum class TComparison { coEqual };
enum class TSortOrder { soAscending, soDescending };

// column = value, joined to the entries before it by op (left to right).
struct TCloudFilter {
  QString column;
  QString value;
  TLogicalOperator op = TLogicalOperator::loAnd;
  TComparison comparison = TComparison::coEqual;
  bool isNull = false;  // column IS NULL
};
using TCloudFilterList = std::vector<TCloudFilter>;

struct TCloudSort {
  QString column;
  TSortOrder order = TSortOrder::soAscending;
};
using TCloudSortList = std::vector<TCloudSort>;

struct TCloudValue {
  QString column;
  QString value;
  bool isNull = false;
};

// A name=value list: the columns of one insert or update, values as text.
class TCloudValues : public std::vector<TCloudValue> {
public:
  TCloudValues& add(const QString& column, const QString& value) {
    push_back({column, value, false});
    return *this;
  }
  TCloudValues& addNull(const QString& column) {
    push_back({column, QString(), true});
    return *this;
  }
  // Lines "column=value"; the value is everything after the first "=".
  static TCloudValues fromLines(const QStringList& lines);
  QJsonObject toJson() const;
};

// One row as the service gave it: values by column name, as text.
class TCloudRow {
public:
  TCloudRow() = default;
  explicit TCloudRow(QJsonObject values) : values_(std::move(values)) {}

  // The service's row ID ("ID", or "id" in the race tables); 0 when none.
  qint64 id() const;
  bool has(const QString& column) const { return values_.contains(column); }
  bool isNull(const QString& column) const { return values_.value(column).isNull(); }
  // Empty for a null or missing column.
  QString text(const QString& column) const { return values_.value(column).toString(); }
  // defaultValue for a null, missing or non-integer column.
  int int32(const QString& column, int defaultValue = 0) const;
  qint64 int64(const QString& column, qint64 defaultValue = 0) const;
  const QJsonObject& values() const { return values_; }

private:
  QJsonObject values_;
};

struct TCloudColumn {
  QString name;
  QString type;  // "text", "int32", "int64", "bool"
};

// The answer to one request, handed to the component's event on the main
// thread.
struct TCloudResult {
  bool success = false;
  QString resultText;  // the service's text: "OK" or why it failed
  int status = 0;      // HTTP status; 0 when the service was not reached
  int state = 0;       // the component's state value when the request was sent
  QString table;       // the table the request went to
  std::vector<TCloudRow> rows;
  std::vector<TCloudColumn> columns;
  int affected = 0;  // rows updated or deleted
};
