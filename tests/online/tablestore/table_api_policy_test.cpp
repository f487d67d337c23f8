// The rules the cloud's request handler applies to callers, on a real
// SQLite store with real keys: who may read and change what.

#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_api.h"
#include "qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sends requests straight to the request handler, without a network, and checks the status and
// rows it answers for two accounts, Alice and Bob. The fixture opens a new SQLite file for each
// test and creates a key per account, so the tests do not depend on each other. call() turns a
// key, a path and a JSON body into a request, and insert() and query() build on it. storeDirect()
// goes past the handler to the engine, for rows that no caller may insert. Within a test the order
// counts: later checks often prove that an earlier refused request changed nothing.
class TableApiPolicyTest : public ::testing::Test {
protected:
  // The engine comes first, as both the handler and the keys are made on it. The keys must be kept
  // here as text, because the database holds only their hashes and cannot give them back.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    engine = TSqlEngine::openSqlite(dir.filePath("cloud.sqlite"));
    api = std::make_unique<TTableApi>(*engine);
    alice = TTableApi::createKey(*engine, "alice");
    bob = TTableApi::createKey(*engine, "bob");
  }

  TApiResponse call(const QString& key, const QByteArray& method, const QString& path,
                    const QJsonObject& body = {}) {
    // A null key sends no header at all, while an empty one sends "Bearer " with nothing behind
    // it. QString() and QString("") are therefore two different cases.
    const QByteArray auth = key.isNull() ? QByteArray() : "Bearer " + key.toLatin1();
    return api->handle({method, path, QJsonDocument(body).toJson(QJsonDocument::Compact), auth});
  }
  TApiResponse insert(const QString& key, const QString& table, const QJsonObject& row) {
    return call(key, "POST", "/v1/tables/" + table + "/rows", {{"rows", QJsonArray{row}}});
  }
  TApiResponse query(const QString& key, const QString& table, const QJsonArray& filters) {
    return call(key, "POST", "/v1/tables/" + table + "/query", {{"filters", filters}});
  }
  static QJsonObject eq(const QString& column, const QJsonValue& value, const QString& op = "and") {
    return {{"column", column}, {"value", value}, {"op", op}};
  }
  // The race tables spell the column "id", the others "ID", and JSON names are case-sensitive. An
  // answer without rows gives an empty string.
  static QString firstId(const TApiResponse& r) {
    const QJsonObject row = r.body.value("rows").toArray().first().toObject();
    return row.contains("ID") ? row.value("ID").toString() : row.value("id").toString();
  }
  // A row stored as the organiser does it, outside the API.
  qint64 storeDirect(const QString& table, const TStoreValues& values) {
    // No account is given for the row, and none of the handler's rules apply. The table must be
    // one the schema knows, since the pointer is used at once; the result is the ID of the single
    // row.
    return engine->insert(*engine->schema().table(table), {values}, QString()).front();
  }

  // Destroyed in reverse order: the handler before the engine it was made on, and the folder after
  // the engine has let go of the file.
  QTemporaryDir dir;
  std::unique_ptr<TSqlEngine> engine;
  std::unique_ptr<TTableApi> api;
  QString alice, bob;
};

TEST_F(TableApiPolicyTest, KeysAreCheckedBeforeAnythingElse) {
  struct TCase {
    const char* name;
    QString key;
    int status;
  };
  const TCase cases[] = {{"no header", QString(), 401},
                         {"empty key", QString(""), 401},
                         {"unknown key", QString(64, 'a'), 401},
                         {"alice", QString(), 200}};
  // Copied, not taken by reference, so that Alice's real key can replace the blank one of her
  // case.
  for (TCase c : cases) {
    SCOPED_TRACE(c.name);
    if (QString(c.name) == "alice") c.key = alice;
    EXPECT_EQ(call(c.key, "POST", "/v1/connect").status, c.status);
    // Even an unknown table is not told to a caller without key.
    EXPECT_EQ(call(c.key, "GET", "/v1/tables/noSuchTable").status, c.status == 200 ? 404 : 401);
  }
  EXPECT_EQ(call(alice, "POST", "/v1/connect").body.value("account").toString(), "alice");
  // Only the hash is stored: the key itself is nowhere in the database.
  QFile file(dir.filePath("cloud.sqlite"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains(alice.toLatin1()));
}

TEST_F(TableApiPolicyTest, TokenAndRiderRowsBelongToTheirAccount) {
  for (const QString table : {"SpindoraPlatformTokens", "SpindoraRider"}) {
    SCOPED_TRACE(table.toStdString());
    const TApiResponse mine = insert(alice, table, {{"email", "A1B2"}});
    ASSERT_EQ(mine.status, 200) << mine.json().toStdString();
    const QString id = firstId(mine);
    EXPECT_EQ(query(alice, table, {eq("email", "A1B2")}).body.value("rows").toArray().size(), 1);
    // Bob asks for the same address and the same ID: nothing.
    EXPECT_EQ(query(bob, table, {eq("email", "A1B2")}).body.value("rows").toArray().size(), 0);
    // Knowing the ID does not help either: the account limits the rows whatever column the filter
    // names.
    EXPECT_EQ(query(bob, table, {eq("ID", id)}).body.value("rows").toArray().size(), 0);
    const TApiResponse changed = call(bob, "PATCH", "/v1/tables/" + table + "/rows",
                                      {{"ids", QJsonArray{id}}, {"values", QJsonObject{{"email", "B0B"}}}});
    // Bob's change and deletion must count no row. The last query of the loop confirms it: Alice
    // still finds the row under A1B2, which a change to B0B or a deletion would have ended.
    EXPECT_EQ(changed.body.value("updated").toInt(), 0);
    EXPECT_EQ(call(bob, "POST", "/v1/tables/" + table + "/delete", {{"ids", QJsonArray{id}}})
                  .body.value("deleted").toInt(), 0);
    EXPECT_EQ(query(alice, table, {eq("email", "A1B2")}).body.value("rows").toArray().size(), 1);
  }
}

// A filter list passes only if every row it can match is tied to a value of a key column. "key AND
// admin key" narrows such a set and "key OR key" joins two of them, so both pass; "key OR file"
// lets in rows tied to no key and is refused. A null does not count as a value, as it would find
// the rows that have no key. Nothing is stored here, so 200 means permitted, not found.
TEST_F(TableApiPolicyTest, QueriesMustBeBoundByTheTablesKey) {
  struct TCase {
    const char* name;
    QString table;
    QJsonArray filters;
    int status;
  };
  const TCase cases[] = {
      {"workouts without filter", "cloudExercises", {}, 403},
      {"workouts by file only", "cloudExercises", {eq("sptxFilename", "a.sptx")}, 403},
      {"workouts by key", "cloudExercises", {eq("uploadDownloadKey", "K1")}, 200},
      {"workouts by key and admin key", "cloudExercises",
       {eq("uploadDownloadKey", "K1"), eq("adminKey", "A")}, 200},
      // (key OR file): a file alone would list other keys' workouts.
      {"workouts by key or file", "cloudExercises",
       {eq("uploadDownloadKey", "K1"), eq("sptxFilename", "a.sptx", "or")}, 403},
      {"workouts by key or key", "cloudExercises",
       {eq("uploadDownloadKey", "K1"), eq("uploadDownloadKey", "K2", "or")}, 200},
      {"workouts by a null key", "cloudExercises", {eq("uploadDownloadKey", QJsonValue())}, 403},
      // The uploader's own list.
      {"workouts by admin key", "cloudExercises", {eq("adminKey", "A")}, 200},
      {"workouts by a null admin key", "cloudExercises", {eq("adminKey", QJsonValue())}, 403},
      {"contents by workout IDs", "cloudExercisesContent",
       {eq("cloudExercisesID", "1"), eq("cloudExercisesID", "2", "or")}, 200},
      {"contents by type", "cloudExercisesContent", {eq("contentType", "0")}, 403},
      {"sessions without code", "cloudGroupSession", {eq("isHost", "true")}, 403},
      {"sessions by code", "cloudGroupSession", {eq("sessionCode", "qab12")}, 200},
      {"leaderboard", "SpindoraLeaderboard", {eq("event", "x")}, 403},
      {"race events, all", "cloudRaceEvent", {}, 403},
      {"race event by password", "cloudRaceEvent", {eq("password", "pw")}, 200},
      {"race athletes by event", "cloudRaceAthlete", {eq("eventID", "7")}, 200},
      {"race runs without event", "cloudRaceRun", {eq("raceCode", "q1")}, 403},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TApiResponse r = query(alice, c.table, c.filters);
    EXPECT_EQ(r.status, c.status) << r.json().toStdString();
  }
}

TEST_F(TableApiPolicyTest, WorkoutsChangeOnlyByTheAccountThatStoredThem) {
  // Stored by Alice, which makes her account the only one that may change it; the key in the row
  // gives others reading and no more.
  const TApiResponse workout = insert(alice, "cloudExercises", {{"uploadDownloadKey", "K1"}, {"sptxFilename", "a.sptx"}});
  ASSERT_EQ(workout.status, 200);
  const QString id = firstId(workout);
  // Everybody with the key reads it.
  EXPECT_EQ(query(bob, "cloudExercises", {eq("uploadDownloadKey", "K1")}).body.value("rows").toArray().size(), 1);
  // Bob is refused outright with 403 here, where for token and rider rows the test looks only at a
  // count of 0.
  EXPECT_EQ(call(bob, "PATCH", "/v1/tables/cloudExercises/rows",
                 {{"ids", QJsonArray{id}}, {"values", QJsonObject{{"author", "bob"}}}}).status, 403);
  EXPECT_EQ(call(bob, "POST", "/v1/tables/cloudExercises/delete", {{"ids", QJsonArray{id}}}).status, 403);
  // Nor may Bob hang contents on Alice's workout, or on one that is not there.
  EXPECT_EQ(insert(bob, "cloudExercisesContent", {{"cloudExercisesID", id}, {"contentString", "x"}}).status, 403);
  // A workout that does not exist and a missing workout ID get the same 403 as someone else's
  // workout, so the status does not tell the three apart.
  EXPECT_EQ(insert(alice, "cloudExercisesContent", {{"cloudExercisesID", "99999"}}).status, 403);
  EXPECT_EQ(insert(alice, "cloudExercisesContent", {{"contentString", "no owner"}}).status, 403);
  // The same kind of insert passes for the owner of the workout, so the refusals above come from
  // the owner check and not from the table.
  const TApiResponse content = insert(alice, "cloudExercisesContent", {{"cloudExercisesID", id}, {"contentOrder", "0"}});
  ASSERT_EQ(content.status, 200);
  // Contents are guarded like their workout: the ID is real and Alice deletes it right after, so
  // only the account makes the difference.
  EXPECT_EQ(call(bob, "POST", "/v1/tables/cloudExercisesContent/delete",
                 {{"ids", QJsonArray{firstId(content)}}}).status, 403);
  EXPECT_EQ(call(alice, "POST", "/v1/tables/cloudExercisesContent/delete",
                 {{"ids", QJsonArray{firstId(content)}}}).body.value("deleted").toInt(), 1);
  // The count of 1 also shows that the workout outlived Bob's attempt to delete it.
  EXPECT_EQ(call(alice, "PATCH", "/v1/tables/cloudExercises/rows",
                 {{"ids", QJsonArray{id}}, {"values", QJsonObject{{"author", "alice"}}}}).body.value("updated").toInt(), 1);
}

TEST_F(TableApiPolicyTest, LeaderboardTakesInsertsOnly) {
  const TApiResponse added = insert(alice, "SpindoraLeaderboard", {{"event", "Alpe"}, {"nettoDuration", "3600000"}});
  ASSERT_EQ(added.status, 200);
  // The row is Alice's own and its ID is real, so the refusals below hold even for the account
  // that stored it.
  const QString id = firstId(added);
  EXPECT_EQ(call(alice, "PATCH", "/v1/tables/SpindoraLeaderboard/rows",
                 {{"ids", QJsonArray{id}}, {"values", QJsonObject{{"event", "x"}}}}).status, 403);
  EXPECT_EQ(call(alice, "POST", "/v1/tables/SpindoraLeaderboard/delete", {{"ids", QJsonArray{id}}}).status, 403);
}

TEST_F(TableApiPolicyTest, RaceTablesAreReadOnlyButForTheirThreeColumns) {
  // Stored past the handler, since callers may not insert into race tables, as the refused
  // category further down shows.
  const qint64 event = storeDirect("cloudRaceEvent", {{"password", QString("secret")}, {"eventName", QString("Cup")}});
  const qint64 athlete = storeDirect("cloudRaceAthlete", {{"eventID", event}, {"lastName", QString("Lane")}});
  // Gives back only the status. The ID is sent as text, the form in which the handler also returns
  // IDs.
  const auto patch = [&](const QString& table, qint64 id, const QJsonObject& values) {
    return call(alice, "PATCH", "/v1/tables/" + table + "/rows",
                {{"ids", QJsonArray{QString::number(id)}}, {"values", values}}).status;
  };
  EXPECT_EQ(patch("cloudRaceEvent", event, {{"nextRunID", "3"}}), 200);
  EXPECT_EQ(patch("cloudRaceEvent", event, {{"lastRefresh", "2024-05-01 10:00:00"}}), 200);
  EXPECT_EQ(patch("cloudRaceEvent", event, {{"eventName", "Mine"}}), 403);
  EXPECT_EQ(patch("cloudRaceEvent", event, {{"password", "known"}}), 403);
  // One column that may be changed does not carry another along: nextRunID alone passes above, but
  // together with maxLanes the whole request is refused.
  EXPECT_EQ(patch("cloudRaceEvent", event, {{"nextRunID", "3"}, {"maxLanes", "9"}}), 403);
  // The third of the open columns, after nextRunID and lastRefresh of the event.
  EXPECT_EQ(patch("cloudRaceAthlete", athlete, {{"resultTime", "1234567"}}), 200);
  EXPECT_EQ(patch("cloudRaceAthlete", athlete, {{"lane", "1"}}), 403);
  // Names the event that really exists, so the refusal is not about a missing parent.
  EXPECT_EQ(insert(alice, "cloudRaceCategories", {{"eventID", QString::number(event)}}).status, 403);
  EXPECT_EQ(call(alice, "POST", "/v1/tables/cloudRaceAthlete/delete",
                 {{"ids", QJsonArray{QString::number(athlete)}}}).status, 403);
  // The password finds the event and never comes back.
  const TApiResponse found = query(alice, "cloudRaceEvent", {eq("password", "secret")});
  // Found under "secret", so the refused change of the password to "known" left the stored one as
  // it was.
  ASSERT_EQ(found.body.value("rows").toArray().size(), 1);
  const QJsonObject row = found.body.value("rows").toArray().first().toObject();
  // The value from the first permitted change, read back.
  EXPECT_EQ(row.value("nextRunID").toString(), "3");
  EXPECT_EQ(row.value("id").toString(), QString::number(event));
  EXPECT_FALSE(row.contains("password"));
  // Sorting by the password is refused too, because the order of the rows would tell something
  // about the values that the answer leaves out.
  EXPECT_EQ(call(alice, "POST", "/v1/tables/cloudRaceEvent/query",
                 {{"filters", QJsonArray{eq("id", QString::number(event))}}, {"sort", QJsonArray{QJsonObject{{"column", "password"}}}}}).status, 400);
}

TEST_F(TableApiPolicyTest, BadRequestsAreRefusedAndChangeNothing) {
  // The only good row. It gets ID 1, the first of a new table, which is the ID that the bad
  // changes below name.
  ASSERT_EQ(insert(alice, "cloudGroupSession", {{"sessionCode", "q1"}, {"userStatus", "1"}}).status, 200);
  struct TCase {
    const char* name;
    QByteArray method;
    QString path;
    QByteArray body;
    int status;
  };
  // One byte over the limit, and only spaces. That is no JSON either, so the 413 shows that the
  // size is checked before the body is parsed.
  const QByteArray big(TTableApi::kMaxBody + 1, ' ');
  // Each entry breaks one rule. In "not an integer" the first row is good, and it must not be
  // stored without the second. 3000000000 is a number but above 2147483647, the most that 32 bits
  // with a sign can hold. "1 OR 1=1" must be refused as a whole, not read as the 1 it starts with.
  const TCase cases[] = {
      {"unknown table", "GET", "/v1/tables/SpindoraSecrets", "", 404},
      {"unknown path", "GET", "/v2/tables", "", 404},
      {"wrong method", "PATCH", "/v1/tables/cloudGroupSession/query", "{}", 405},
      {"no JSON", "POST", "/v1/tables/cloudGroupSession/query", "{filters:", 400},
      {"unknown column", "POST", "/v1/tables/cloudGroupSession/rows",
       R"({"rows":[{"sessionCode":"q1","password":"x"}]})", 400},
      {"owner column", "POST", "/v1/tables/cloudGroupSession/rows",
       R"({"rows":[{"sessionCode":"q1","ownerAccount":"bob"}]})", 400},
      {"ID set by the caller", "POST", "/v1/tables/cloudGroupSession/rows", R"({"rows":[{"ID":"5"}]})", 400},
      {"not an integer", "POST", "/v1/tables/cloudGroupSession/rows",
       R"({"rows":[{"sessionCode":"q1"},{"sessionCode":"q1","userStatus":"three"}]})", 400},
      {"int32 overflow", "PATCH", "/v1/tables/cloudGroupSession/rows",
       R"({"ids":["1"],"values":{"userStatus":"3000000000"}})", 400},
      {"not a Boolean", "PATCH", "/v1/tables/cloudGroupSession/rows",
       R"({"ids":["1"],"values":{"isHost":"yes"}})", 400},
      {"bad id", "POST", "/v1/tables/cloudGroupSession/delete", R"({"ids":["1 OR 1=1"]})", 400},
      {"no ids", "POST", "/v1/tables/cloudGroupSession/delete", R"({"ids":[]})", 400},
      {"101 rows", "POST", "/v1/tables/cloudGroupSession/rows",
       QJsonDocument(QJsonObject{{"rows", QJsonArray()}}).toJson(), 400},
      {"bad op", "POST", "/v1/tables/cloudGroupSession/query",
       R"({"filters":[{"column":"sessionCode","value":"q1","op":"xor"}]})", 400},
      {"over 4 MiB", "POST", "/v1/tables/cloudGroupSession/rows", big, 413},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray body = c.body;
    // The table holds only an empty list for this case; the real body, one row above the 100
    // allowed, is built here.
    if (QString(c.name) == "101 rows") {
      QJsonArray rows;
      for (int i = 0; i < 101; ++i) rows.append(QJsonObject{{"sessionCode", "q1"}});
      body = QJsonDocument(QJsonObject{{"rows", rows}}).toJson();
    }
    // Goes to the handler directly, because call() writes its body from a JSON object and so could
    // send neither the broken text nor the oversized one.
    const TApiResponse r = api->handle({c.method, c.path, body, "Bearer " + alice.toLatin1()});
    EXPECT_EQ(r.status, c.status) << r.json().toStdString();
    // Every refusal must also carry a text that says what was wrong.
    EXPECT_FALSE(r.body.value("error").toString().isEmpty());
  }
  // The one good row is all there is, unchanged.
  const TApiResponse rows = query(alice, "cloudGroupSession", {eq("sessionCode", "q1")});
  // One row means that no insert from the table got through, not even the good half of a bad
  // request; userStatus still at 1 means that no change did.
  ASSERT_EQ(rows.body.value("rows").toArray().size(), 1);
  EXPECT_EQ(rows.body.value("rows").toArray().first().toObject().value("userStatus").toString(), "1");
}

}  // namespace
