// The cloud's SQLite store: the tables as sqlite3 itself sees them, columns
// added to an older file, values of every type, IDs, two instances opening
// or upgrading one file together.

#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_api.h"
#include "qt_print.h"
#include "run_program.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

namespace {

QStringList sqliteColumns(const QString& file, const QString& table) {
  const TRun r = run("sqlite3", {"-batch", file, "SELECT name FROM pragma_table_info('" + table + "')"});
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
  return r.out.split('\n', Qt::SkipEmptyParts);
}

TEST(SqlEngineTest, Sqlite3SeesTheTablesWithTheirColumns) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cloud.sqlite");
  TSqlEngine::openSqlite(file);
  // The columns the program's flows read and write, written out here on
  // their own, not taken from the schema.
  const std::pair<const char*, QStringList> expected[] = {
      {"SpindoraPlatformTokens",
       {"ID", "email", "Strava", "TrainingPeaks", "Garmin", "Polar", "Tredict", "SpeedVille",
        "PushingLimits", "Runalyze", "2Peak", "Suunto", "FinalSurge", "TrainerDay", "Wahoo",
        "Humango", "Xert", "MapMyTracks", "Intervals", "Athletica", "Coros", "ownerAccount"}},
      {"SpindoraLeaderboard",
       {"ID", "event", "riderID", "email", "riderName", "gender", "minRatio", "maxRatio",
        "nettoDuration", "bruttoDuration", "workoutDate"}},
      {"cloudExercises",
       {"ID", "uploadDownloadKey", "adminKey", "sptxFilename", "sptpFilename", "author",
        "originalFilename", "uploaded", "ownerAccount"}},
      {"cloudExercisesContent",
       {"ID", "cloudExercisesID", "contentType", "contentString", "contentOrder", "ownerAccount"}},
      {"SpindoraRider",
       {"ID", "email", "computerId", "riderId", "riderInfo", "workoutplanInfo", "lastUpdate",
        "versionNr", "allowSync", "linkedRiderId", "hwInfo", "ownerAccount"}},
      {"cloudGroupSession",
       {"ID", "sessionCode", "isHost", "startTime", "computerName", "hostName", "userName",
        "userInfo", "userStatus", "currentTimeStampZulu", "currentDuration", "sessionStatus",
        "distance", "distanceTime", "videoChat", "videoChatModeratorCode"}},
      {"cloudRaceEvent", {"id", "password", "eventName", "eventDate", "maxLanes", "lastRefresh", "nextRunID"}},
      {"cloudRaceCategories", {"id", "eventID", "categoryName"}},
      {"cloudRaceRun", {"id", "eventID", "raceID", "raceCode", "startTime", "categoryID"}},
      {"cloudRaceAthlete",
       {"id", "eventID", "runID", "categoryID", "firstName", "lastName", "club", "gender", "bib",
        "weight", "lane", "resultTime"}},
  };
  for (const auto& [table, columns] : expected) {
    SCOPED_TRACE(table);
    EXPECT_EQ(sqliteColumns(file, table), columns);
  }
  // Written ahead, so a second instance on the same file can read meanwhile.
  EXPECT_EQ(run("sqlite3", {"-batch", file, "PRAGMA journal_mode"}).out.trimmed(), "wal");
}

// Another instance's connection holding the file's write lock until the
// instance that waits for it lets it commit (from its injected pause).
class TWritingInstance {
public:
  explicit TWritingInstance(const QString& file) {
    thread_ = std::thread([this, file] { hold(file); });
    writing_.get_future().wait();
  }
  ~TWritingInstance() {
    if (!released_) release_.set_value();
    thread_.join();
  }
  TWritingInstance(const TWritingInstance&) = delete;
  TWritingInstance& operator=(const TWritingInstance&) = delete;

  // A waiting instance's pause: the first one lets the other commit and
  // returns once its lock is gone.
  std::function<void()> pause(int& pauses) {
    return [this, &pauses] {
      if (pauses++ > 0) return;
      released_ = true;
      release_.set_value();
      closed_.get_future().wait();
    };
  }

private:
  void hold(const QString& file) {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other instance");
      db.setDatabaseName(file);
      EXPECT_TRUE(db.open());
      QSqlQuery query(db);
      EXPECT_TRUE(query.exec("BEGIN IMMEDIATE"));
      writing_.set_value();
      release_.get_future().wait();
      EXPECT_TRUE(query.exec("COMMIT"));
      db.close();
    }
    QSqlDatabase::removeDatabase("other instance");
    closed_.set_value();
  }

  std::promise<void> writing_, release_, closed_;
  bool released_ = false;
  std::thread thread_;
};

// Another instance is about to write the new file (as while it switches the
// file to the write-ahead log itself) when this one switches it: SQLite
// refuses at once rather than wait; the open tries again instead of failing.
TEST(SqlEngineTest, AnInstanceOpeningANewFileTogetherWithAnotherWaitsForIt) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cloud.sqlite");
  int pauses = 0;
  std::unique_ptr<TSqlEngine> engine;
  {
    TWritingInstance other(file);
    try {
      engine = TSqlEngine::openSqlite(file, TTableSchema::cloud(), other.pause(pauses));
    } catch (const TStoreError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  EXPECT_EQ(pauses, 1);  // it met the other instance's lock once
  ASSERT_TRUE(engine);
  EXPECT_EQ(sqliteColumns(file, "cloudGroupSession").size(), 16);
  EXPECT_EQ(run("sqlite3", {"-batch", file, "PRAGMA journal_mode"}).out.trimmed(), "wal");
}

// Two instances upgrading an older file together: the schema's upgrade
// reads the stored columns before it adds one, and a plain transaction
// would be refused at that write while the other instance writes.
TEST(SqlEngineTest, AnInstanceUpgradingAnOlderFileWhileAnotherWritesWaitsForIt) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cloud.sqlite");
  TSqlEngine::openSqlite(file);
  const TRun older = run("sqlite3", {"-batch", file,
                                     "ALTER TABLE cloudGroupSession DROP COLUMN videoChatModeratorCode; "
                                     "INSERT INTO cloudGroupSession (sessionCode) VALUES ('q1');"});
  ASSERT_EQ(older.exitCode, 0) << older.out.toStdString();
  int pauses = 0;
  std::unique_ptr<TSqlEngine> engine;
  {
    TWritingInstance other(file);
    try {
      engine = TSqlEngine::openSqlite(file, TTableSchema::cloud(), other.pause(pauses));
    } catch (const TStoreError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  EXPECT_EQ(pauses, 1);
  ASSERT_TRUE(engine);
  EXPECT_TRUE(sqliteColumns(file, "cloudGroupSession").contains("videoChatModeratorCode"));
  EXPECT_EQ(run("sqlite3", {"-batch", file, "SELECT sessionCode FROM cloudGroupSession"}).out.trimmed(), "q1");
}

// Work that reads before it writes waits for the other instance's write
// instead of failing at its first write.
TEST(SqlEngineTest, ATransactionStartedWhileAnotherInstanceWritesWaitsForIt) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cloud.sqlite");
  int pauses = 0;
  std::function<void()> pause = [] {};
  auto engine = TSqlEngine::openSqlite(file, TTableSchema::cloud(), [&pause] { pause(); });
  const TTableDef& table = *engine->schema().table("cloudGroupSession");
  {
    TWritingInstance other(file);
    pause = other.pause(pauses);
    try {
      engine->inTransaction([&] {
        bool more = false;
        const auto rows = engine->query(table, {{{"sessionCode", QString("q1"), false}}, {}, {}, 0, 10}, &more);
        if (rows.empty()) engine->insert(table, {{{"sessionCode", QString("q1")}}}, {});
      });
    } catch (const TStoreError& e) {
      ADD_FAILURE() << e.what();
    }
    pause = [] {};
  }
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(run("sqlite3", {"-batch", file, "SELECT sessionCode FROM cloudGroupSession"}).out.trimmed(), "q1");
}

TEST(SqlEngineTest, AnOlderFileGainsTheMissingColumnsAndKeepsItsRows) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cloud.sqlite");
  const TRun made = run("sqlite3", {"-batch", file,
                                    "CREATE TABLE cloudExercises (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "uploadDownloadKey TEXT, author TEXT); "
                                    "INSERT INTO cloudExercises (uploadDownloadKey, author) VALUES ('K1', 'Ann');"});
  ASSERT_EQ(made.exitCode, 0) << made.out.toStdString();
  auto engine = TSqlEngine::openSqlite(file);
  EXPECT_TRUE(sqliteColumns(file, "cloudExercises").contains("originalFilename"));
  EXPECT_TRUE(sqliteColumns(file, "cloudExercises").contains("ownerAccount"));
  bool more = true;
  const TTableDef& table = *engine->schema().table("cloudExercises");
  const auto rows = engine->query(table, {{{"uploadDownloadKey", QString("K1"), false}}, {}, {}, 0, 10}, &more);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].values[4].toString(), "Ann");  // author
  EXPECT_FALSE(more);
  // Opening again changes nothing.
  engine.reset();
  EXPECT_EQ(sqliteColumns(file, "cloudExercises").size(), 9);
  TSqlEngine::openSqlite(file);
  EXPECT_EQ(sqliteColumns(file, "cloudExercises").size(), 9);
}

TEST(SqlEngineTest, ValuesKeepTheirTypesAndIdsAreNeverReused) {
  QTemporaryDir dir;
  auto engine = TSqlEngine::openSqlite(dir.filePath("cloud.sqlite"));
  TTableApi api(*engine);
  api.setTrustedAccount("local");
  const auto post = [&api](const QString& path, const QJsonObject& body) {
    return api.handle({"POST", path, QJsonDocument(body).toJson(), {}});
  };
  const TApiResponse added = post("/v1/tables/cloudGroupSession/rows",
                                  {{"rows", QJsonArray{QJsonObject{{"sessionCode", "q1"},
                                                                   {"isHost", "true"},
                                                                   {"currentDuration", "-9000000000"},
                                                                   {"userStatus", "-1"},
                                                                   {"videoChat", QJsonValue()},
                                                                   {"userInfo", ""}}}}});
  ASSERT_EQ(added.status, 200) << added.json().toStdString();
  const QJsonObject row = added.body.value("rows").toArray().first().toObject();
  EXPECT_EQ(row.value("isHost").toString(), "true");
  EXPECT_EQ(row.value("currentDuration").toString(), "-9000000000");
  EXPECT_EQ(row.value("userStatus").toString(), "-1");
  EXPECT_TRUE(row.value("videoChat").isNull());
  EXPECT_TRUE(row.value("startTime").isNull());  // never written
  EXPECT_EQ(row.value("userInfo").toString(), "");
  EXPECT_FALSE(row.value("userInfo").isNull());
  const QString first = row.value("ID").toString();
  ASSERT_EQ(post("/v1/tables/cloudGroupSession/delete", {{"ids", QJsonArray{first}}}).status, 200);
  const TApiResponse again = post("/v1/tables/cloudGroupSession/rows",
                                  {{"rows", QJsonArray{QJsonObject{{"sessionCode", "q1"}}}}});
  EXPECT_GT(again.body.value("rows").toArray().first().toObject().value("ID").toString().toLongLong(),
            first.toLongLong());
  // A null filter value finds the rows that have none.
  const TApiResponse nulls = post("/v1/tables/cloudGroupSession/query",
                                  {{"filters", QJsonArray{QJsonObject{{"column", "sessionCode"}, {"value", "q1"}},
                                                          QJsonObject{{"column", "isHost"}, {"value", QJsonValue()}}}}});
  EXPECT_EQ(nulls.body.value("rows").toArray().size(), 1);
}

}  // namespace
