/*
 * Defines the cloud's ten tables as data and turns such definitions into SQL. Each builder
 * function fills one TTableDef with its columns and, in its policy, the rules TTableApi applies to
 * requests; TTableSchema::cloud collects them once for the whole process. TSchemaSql writes the
 * statements for SQLite or PostgreSQL but does not run them; indexes have to come last, because
 * they need their columns to exist. Table and column names are both the names in the database and
 * the ones clients send, so renaming one affects both.
 */
#include "online/tablestore/table_schema.h"

namespace {

constexpr auto text = TColumnType::text;
constexpr auto int32 = TColumnType::int32;
constexpr auto int64 = TColumnType::int64;
constexpr auto boolean = TColumnType::boolean;

// None of these columns gets an index; one that is searched by has to be listed singly with true.
std::vector<TColumnDef> textColumns(const QStringList& names) {
  std::vector<TColumnDef> columns;
  for (const QString& name : names) columns.push_back({name, text, false});
  return columns;
}

TTableDef platformTokens() {
  // The order is table number, name, ID column, columns and policy; a column is its name, its type
  // and whether it gets an index.
  TTableDef t{1, "SpindoraPlatformTokens", "ID", {{"email", text, true}}, {}};
  for (TColumnDef& c :
       textColumns({"Strava", "TrainingPeaks", "Garmin", "Polar", "Tredict", "SpeedVille",
                    "PushingLimits", "Runalyze", "2Peak", "Suunto", "FinalSurge", "TrainerDay",
                    "Wahoo", "Humango", "Xert", "MapMyTracks", "Intervals", "Athletica", "Coros"}))
    t.columns.push_back(c);
  // Makes TTableApi pass the caller's account to the engine for query, update and delete, so rows
  // of other accounts are neither shown nor touched.
  t.policy.rowsPerAccount = true;
  return t;
}

TTableDef leaderboard() {
  TTableDef t{2, "SpindoraLeaderboard", "ID",
              {{"event", text, true},
               {"riderID", text, false},
               {"email", text, false},
               {"riderName", text, false},
               {"gender", text, false},
               {"minRatio", int32, false},
               {"maxRatio", int32, false},
               {"nettoDuration", int64, false},
               {"bruttoDuration", int64, false},
               {"workoutDate", text, false}},
              {}};
  // Query, update and delete are refused with 403; a client sees a row only in the answer to its
  // own insert.
  t.policy.insertOnly = true;
  return t;
}

TTableDef cloudExercises() {
  TTableDef t{3, "cloudExercises", "ID",
              {{"uploadDownloadKey", text, true},
               {"adminKey", text, false},
               {"sptxFilename", text, false},
               {"sptpFilename", text, false},
               {"author", text, false},
               {"originalFilename", text, false},
               {"uploaded", text, false}},
              {}};
  // Limits update and delete, not reading: an account can read another's row when its filters name
  // one of the required columns.
  t.policy.changesByOwner = true;
  // The uploader lists his own uploads by the Admin-Key.
  t.policy.requiredFilter = {"uploadDownloadKey", "adminKey"};
  return t;
}

TTableDef cloudExercisesContent() {
  TTableDef t{4, "cloudExercisesContent", "ID",
              {{"cloudExercisesID", int64, true},
               {"contentType", int32, false},
               {"contentString", text, false},
               {"contentOrder", int32, false}},
              {}};
  t.policy.changesByOwner = true;
  t.policy.requiredFilter = {"cloudExercisesID"};
  // An insert must name an existing cloudExercises row of the same account in each new row, so
  // content cannot be hung on another account's upload.
  t.policy.parentTable = "cloudExercises";
  t.policy.parentColumn = "cloudExercisesID";
  return t;
}

TTableDef rider() {
  TTableDef t{5, "SpindoraRider", "ID", {}, {}};
  t.columns = {{"email", text, true},  {"computerId", text, false}, {"riderId", text, true},
               {"riderInfo", text, false}, {"workoutplanInfo", text, false},
               {"lastUpdate", text, false}, {"versionNr", text, false},
               {"allowSync", text, false}, {"linkedRiderId", text, false},
               {"hwInfo", text, false}};
  t.policy.rowsPerAccount = true;
  return t;
}

TTableDef groupSession() {
  TTableDef t{6, "cloudGroupSession", "ID", {}, {}};
  t.columns = {{"sessionCode", text, true},          {"isHost", boolean, false},
               {"startTime", text, false},           {"computerName", text, false},
               {"hostName", text, false},            {"userName", text, false},
               {"userInfo", text, false},            {"userStatus", int32, false},
               {"currentTimeStampZulu", text, false}, {"currentDuration", int64, false},
               {"sessionStatus", int32, false},      {"distance", int64, false},
               {"distanceTime", int64, false},       {"videoChat", text, false},
               {"videoChatModeratorCode", text, false}};
  // Queries are not limited to the caller's account: whoever names the sessionCode gets the rows
  // of all its participants.
  t.policy.requiredFilter = {"sessionCode"};
  return t;
}

TTableDef raceEvent() {
  TTableDef t{7, "cloudRaceEvent", "id",
              {{"password", text, true},
               {"eventName", text, false},
               {"eventDate", text, false},
               {"maxLanes", int32, false},
               {"lastRefresh", text, false},
               {"nextRunID", int64, false}},
              {}};
  // Refuses insert and delete, and leaves update only the writable columns below.
  t.policy.readOnly = true;
  t.policy.writableColumns = {"nextRunID", "lastRefresh"};
  // "id" can stand here although it is not among the columns, because TTableDef::column finds the
  // ID column as well.
  t.policy.requiredFilter = {"password", "id"};
  // Left out of answers, metadata and sorting but still usable as a filter, as requiredFilter
  // needs.
  t.policy.hiddenColumns = {"password"};
  return t;
}

TTableDef raceCategories() {
  TTableDef t{8, "cloudRaceCategories", "id",
              {{"eventID", int64, true}, {"categoryName", text, false}}, {}};
  // With no writableColumns set, update is refused for each column too.
  t.policy.readOnly = true;
  t.policy.requiredFilter = {"eventID", "id"};
  return t;
}

TTableDef raceRun() {
  TTableDef t{9, "cloudRaceRun", "id",
              {{"eventID", int64, true},
               {"raceID", text, false},
               {"raceCode", text, false},
               {"startTime", text, false},
               {"categoryID", int64, false}},
              {}};
  t.policy.readOnly = true;
  t.policy.requiredFilter = {"eventID", "id"};
  return t;
}

TTableDef raceAthlete() {
  TTableDef t{10, "cloudRaceAthlete", "id", {}, {}};
  t.columns = {{"eventID", int64, true},  {"runID", int64, false},    {"categoryID", int64, false},
               {"firstName", text, false}, {"lastName", text, false}, {"club", text, false},
               {"gender", text, false},    {"bib", text, false},      {"weight", text, false},
               {"lane", int32, false},     {"resultTime", int64, false}};
  t.policy.readOnly = true;
  // Results can be stored for athletes that exist already; their other columns stay as they are.
  t.policy.writableColumns = {"resultTime"};
  t.policy.requiredFilter = {"eventID", "id"};
  return t;
}

}  // namespace

// The ID column is not part of columns, so it is answered first, as an indexed int64. Code that
// writes values must therefore exclude it with isIdColumn. Names compare with case: "ID" is not
// found in a table whose ID column is "id".
std::optional<TColumnDef> TTableDef::column(const QString& name) const {
  if (name == idColumn) return TColumnDef{idColumn, TColumnType::int64, true};
  for (const TColumnDef& c : columns)
    if (c.name == name) return c;
  return std::nullopt;
}

TTableSchema::TTableSchema(std::vector<TTableDef> tables) : tables_(std::move(tables)) {}

const TTableSchema& TTableSchema::cloud() {
  // Built at the first call and kept until the program ends, which suits TSqlEngine: it holds only
  // a reference to its schema.
  static const TTableSchema schema({platformTokens(), leaderboard(), cloudExercises(),
                                    cloudExercisesContent(), rider(), groupSession(), raceEvent(),
                                    raceCategories(), raceRun(), raceAthlete()});
  return schema;
}

// The pointer leads into tables_ and is good only as long as this schema lives; an unknown name
// gives nullptr.
const TTableDef* TTableSchema::table(const QString& name) const {
  for (const TTableDef& t : tables_)
    if (t.name == name) return &t;
  return nullptr;
}

namespace TSchemaSql {

// Doubles inner quotes, so a"b becomes "a""b". The quotes also keep upper case in PostgreSQL,
// which would fold a bare riderID to riderid.
QString quote(const QString& name) {
  QString escaped = name;
  escaped.replace('"', "\"\"");
  return '"' + escaped + '"';
}

QString columnType(TColumnType type, TSqlDialect dialect) {
  const bool pg = dialect == TSqlDialect::postgres;
  switch (type) {
    case TColumnType::text: return "TEXT";
    case TColumnType::int32: return "INTEGER";
    // An SQLite INTEGER holds 64 bits, a PostgreSQL one only 32, hence BIGINT there.
    case TColumnType::int64: return pg ? "BIGINT" : "INTEGER";
    // SQLite has no Boolean type of its own; the values are kept as 0 and 1.
    case TColumnType::boolean: return pg ? "BOOLEAN" : "INTEGER";
  }
  return "TEXT";
}

QStringList createTable(const TTableDef& table, TSqlDialect dialect) {
  // IDs are never reused: a deleted row's ID must not come back to a client
  // that still holds it.
  QStringList parts{quote(table.idColumn) +
                    (dialect == TSqlDialect::postgres
                         ? " BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                         : " INTEGER PRIMARY KEY AUTOINCREMENT")};
  for (const TColumnDef& c : table.columns) parts << quote(c.name) + ' ' + columnType(c.type, dialect);
  if (table.hasOwner()) parts << quote(kOwnerColumn) + " TEXT";
  // An existing table is left as it is, even when the definition has gained columns; those need
  // addColumn.
  QStringList sql{"CREATE TABLE IF NOT EXISTS " + quote(table.name) + " (" + parts.join(", ") + ")"};
  return sql;
}

// The type goes into the statement unquoted, so it must be SQL text for the dialect in use, such
// as columnType returns.
QString addColumn(const TTableDef& table, const QString& column, const QString& type) {
  return "ALTER TABLE " + quote(table.name) + " ADD COLUMN " + quote(column) + ' ' + type;
}

QStringList createIndexes(const TTableDef& table) {
  QStringList sql;
  QStringList indexed;
  for (const TColumnDef& c : table.columns)
    if (c.indexed) indexed << c.name;
  if (table.hasOwner()) indexed << kOwnerColumn;
  // Gives names such as ix_cloudExercises_uploadDownloadKey. IF NOT EXISTS goes by the name alone,
  // so an existing index of that name is kept unchanged.
  for (const QString& column : indexed)
    sql << "CREATE INDEX IF NOT EXISTS " + quote("ix_" + table.name + "_" + column) + " ON " +
               quote(table.name) + " (" + quote(column) + ")";
  return sql;
}

// The same statement serves both dialects, so the parameter has no name. The primary key lets a
// key's hash belong to one account only and makes the lookup by hash fast.
QStringList createKeysTable(TSqlDialect) {
  return {"CREATE TABLE IF NOT EXISTS " + quote(kKeysTable) + " (" + quote("keyHash") +
          " TEXT PRIMARY KEY, " + quote("account") + " TEXT NOT NULL, " + quote("created") +
          " TEXT)"};
}

}  // namespace TSchemaSql
