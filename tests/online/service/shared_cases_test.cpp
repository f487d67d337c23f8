// One table of cases, run on the handler embedded in the program, on
// spindora-cloud over HTTP (SQLite) and on spindora-cloud over PostgreSQL:
// the three must answer alike.

#include "cloud_test_support.h"
#include "online/cloud/embedded_table_backend.h"
#include "online/cloud/http_table_backend.h"
#include "qt_print.h"
#include "run_program.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs one list of request cases on a table backend and compares the answers with fixed
// expectations. Small helpers build filters, sort orders and paths and take rows out of an answer;
// the cases reach the store through TTableBackend alone, so they cannot tell which store is behind
// it. SharedCasesTest opens one of three backends in SetUp, then its single test runs the cases in
// order on that one database. Rows stay after a case, so the cases keep apart by using session
// codes or keys of their own, and the end of the test counts on rows that the "qids" case left.
QJsonObject eq(const QString& column, const QJsonValue& value, const QString& op = "and") {
  return {{"column", column}, {"value", value}, {"op", op}};
}
QJsonObject by(const QString& column, const QString& order = "asc") {
  return {{"column", column}, {"order", order}};
}
QString path(const QString& table, const QString& operation = QString()) {
  return "/v1/tables/" + table + (operation.isEmpty() ? QString() : "/" + operation);
}
QJsonArray rowsOf(const TTableAnswer& answer) { return answer.body.value("rows").toArray(); }

TTableAnswer insertRows(TTableBackend& b, const QString& table, const QJsonArray& rows) {
  return b.send({"POST", path(table, "rows"), {{"rows", rows}}});
}
// Gives the rows of all pages together, where a plain send() of the same query gives the first
// page only.
TTableAnswer queryRows(TTableBackend& b, const QString& table, const QJsonArray& filters,
                       const QJsonArray& sort = {}) {
  return queryAllPages(b, path(table, "query"), {{"filters", filters}, {"sort", sort}});
}
// Null and "" both come out as an empty string here, so a case that must tell them apart has to
// ask the row itself with isNull().
QStringList column(const QJsonArray& rows, const QString& name) {
  QStringList values;
  for (const QJsonValue& row : rows) values << row.toObject().value(name).toString();
  return values;
}
QJsonArray sessionRows(const QString& code, const QStringList& users) {
  QJsonArray rows;
  for (const QString& user : users) rows.append(QJsonObject{{"sessionCode", code}, {"userName", user}});
  return rows;
}

struct TCase {
  const char* name;
  // Returns void because ASSERT_* leaves the enclosing function: a failed ASSERT ends its own
  // case, and the cases after it still run.
  std::function<void(TTableBackend&)> run;
};

const TCase kCases[] = {
    {"filters join left to right",
     [](TTableBackend& b) {
       // (a,u1) (a,u2) (b,u2): "b OR a AND u1" read left to right is
       // ((b OR a) AND u1), which SQL's precedence would read otherwise.
       ASSERT_EQ(insertRows(b, "cloudGroupSession", sessionRows("qlr1a", {"u1", "u2"})).status, 200);
       ASSERT_EQ(insertRows(b, "cloudGroupSession", sessionRows("qlr1b", {"u2"})).status, 200);
       // Left to right, (b OR a) keeps all three rows and AND u1 leaves (a,u1). With SQL's
       // precedence, b OR (a AND u1) would also let (b,u2) through.
       const TTableAnswer r = queryRows(
           b, "cloudGroupSession",
           {eq("sessionCode", "qlr1b"), eq("sessionCode", "qlr1a", "or"), eq("userName", "u1", "and")});
       ASSERT_EQ(r.status, 200) << r.error.toStdString();
       EXPECT_EQ(column(rowsOf(r), "userName"), QStringList{"u1"});
       EXPECT_EQ(column(rowsOf(r), "sessionCode"), QStringList{"qlr1a"});
       // The second sort column decides between the two qlr1a rows, which are equal in the first.
       const TTableAnswer both = queryRows(
           b, "cloudGroupSession", {eq("sessionCode", "qlr1a"), eq("sessionCode", "qlr1b", "or")},
           {by("sessionCode", "desc"), by("userName")});
       EXPECT_EQ(column(rowsOf(both), "sessionCode"), (QStringList{"qlr1b", "qlr1a", "qlr1a"}));
       EXPECT_EQ(column(rowsOf(both), "userName"), (QStringList{"u2", "u1", "u2"}));
     }},
    {"integers sort as numbers",
     [](TTableBackend& b) {
       // Contents are accepted only for a stored workout, so this one comes first and its ID goes
       // into each chunk.
       const TTableAnswer workout =
           insertRows(b, "cloudExercises", {QJsonObject{{"uploadDownloadKey", "Ksort"}, {"sptxFilename", "a.sptx"}}});
       ASSERT_EQ(workout.status, 200) << workout.error.toStdString();
       const QString id = rowsOf(workout).first().toObject().value("ID").toString();
       QJsonArray chunks;
       // Sorted as text these would come out as -3, 1, 10, 2. They are also inserted out of order,
       // so plain storage order does not pass either.
       for (const char* order : {"10", "2", "1", "-3"})
         chunks.append(QJsonObject{{"cloudExercisesID", id}, {"contentOrder", order}, {"contentString", order}});
       ASSERT_EQ(insertRows(b, "cloudExercisesContent", chunks).status, 200);
       const TTableAnswer r = queryRows(b, "cloudExercisesContent", {eq("cloudExercisesID", id)},
                                        {by("cloudExercisesID"), by("contentOrder")});
       EXPECT_EQ(column(rowsOf(r), "contentOrder"), (QStringList{"-3", "1", "2", "10"}));
     }},
    {"a hundred rows keep their order",
     [](TTableBackend& b) {
       QJsonArray rows;
       // The names count down from user99 to user0, so an answer sorted by name would not match
       // the order of the request.
       for (int i = 0; i < 100; ++i)
         rows.append(QJsonObject{{"sessionCode", "q100"}, {"userName", "user" + QString::number(99 - i)}});
       const TTableAnswer added = insertRows(b, "cloudGroupSession", rows);
       ASSERT_EQ(added.status, 200) << added.error.toStdString();
       ASSERT_EQ(rowsOf(added).size(), 100);
       // IDs must be positive and strictly growing. One that is not a number reads as 0 and fails
       // the comparison too.
       qint64 last = 0;
       for (int i = 0; i < 100; ++i) {
         const QJsonObject row = rowsOf(added)[i].toObject();
         EXPECT_EQ(row.value("userName").toString(), "user" + QString::number(99 - i));
         EXPECT_GT(row.value("ID").toString().toLongLong(), last);
         last = row.value("ID").toString().toLongLong();
       }
       // This makes 101 rows, one more than a request may carry. The refusal is for the whole
       // request, so the count at the end of the case is still 100.
       rows.append(QJsonObject{{"sessionCode", "q100"}});
       EXPECT_EQ(insertRows(b, "cloudGroupSession", rows).status, 400);
       // A bad row stores none of the others.
       QJsonArray bad = sessionRows("q100bad", {"a", "b"});
       // userStatus takes integers, so "x" spoils the third row. The two before it are good, which
       // makes finding none of them the proof that nothing was stored.
       bad.append(QJsonObject{{"sessionCode", "q100bad"}, {"userStatus", "x"}});
       EXPECT_EQ(insertRows(b, "cloudGroupSession", bad).status, 400);
       EXPECT_EQ(rowsOf(queryRows(b, "cloudGroupSession", {eq("sessionCode", "q100bad")})).size(), 0);
       EXPECT_EQ(rowsOf(queryRows(b, "cloudGroupSession", {eq("sessionCode", "q100")})).size(), 100);
     }},
    {"updates and deletes by ID lists",
     [](TTableBackend& b) {
       const TTableAnswer added =
           insertRows(b, "cloudGroupSession", sessionRows("qids", {"a", "b", "c", "d", "e"}));
       const QStringList ids = column(rowsOf(added), "ID");
       ASSERT_EQ(ids.size(), 5);
       // Changes a, c and e and leaves b and d alone.
       const TTableAnswer updated = b.send(
           {"PATCH", path("cloudGroupSession", "rows"),
            {{"ids", QJsonArray{ids[0], ids[2], ids[4]}}, {"values", QJsonObject{{"userStatus", "3"}, {"isHost", "false"}}}}});
       EXPECT_EQ(updated.body.value("updated").toInt(), 3);
       // Deletes b and c. The last ID belongs to no row: it is passed over without an error and
       // not counted, hence 2.
       const TTableAnswer deleted =
           b.send({"POST", path("cloudGroupSession", "delete"), {{"ids", QJsonArray{ids[1], ids[2], "999999999"}}}});
       EXPECT_EQ(deleted.body.value("deleted").toInt(), 2);
       const TTableAnswer rest = queryRows(b, "cloudGroupSession", {eq("sessionCode", "qids")});
       EXPECT_EQ(column(rowsOf(rest), "userName"), (QStringList{"a", "d", "e"}));
       // The empty text in the middle is d, which was never updated; column() shows its null this
       // way, and the next check makes sure that it is null.
       EXPECT_EQ(column(rowsOf(rest), "userStatus"), (QStringList{"3", "", "3"}));
       EXPECT_TRUE(rowsOf(rest)[1].toObject().value("userStatus").isNull());
     }},
    {"no match is no row",
     [](TTableBackend& b) {
       const TTableAnswer r = queryRows(b, "cloudGroupSession", {eq("sessionCode", "qnone")});
       EXPECT_EQ(r.status, 200);
       EXPECT_EQ(rowsOf(r).size(), 0);
       EXPECT_FALSE(r.body.value("more").toBool());
     }},
    {"2500 rows come in pages",
     [](TTableBackend& b) {
       // An insert takes at most 100 rows, so 2500 need 25 requests. The durations run from 0 to
       // 2499 without a gap: batch 3, i 7 stores 307.
       for (int batch = 0; batch < 25; ++batch) {
         QJsonArray rows;
         for (int i = 0; i < 100; ++i)
           rows.append(QJsonObject{{"sessionCode", "qpage"}, {"currentDuration", QString::number(batch * 100 + i)}});
         ASSERT_EQ(insertRows(b, "cloudGroupSession", rows).status, 200);
       }
       // Sent directly and not through queryRows, which would fetch the further pages as well and
       // hide the page size and the "more" flag.
       const TTableAnswer first =
           b.send({"POST", path("cloudGroupSession", "query"), {{"filters", QJsonArray{eq("sessionCode", "qpage")}}}});
       EXPECT_EQ(rowsOf(first).size(), 1000);
       EXPECT_TRUE(first.body.value("more").toBool());
       // Sorted downwards, row i must hold 2499 - i. A row lost or doubled between two pages
       // shifts all that follow: row 1000, the first of the second page, must be 1499.
       const TTableAnswer all = queryRows(b, "cloudGroupSession", {eq("sessionCode", "qpage")},
                                          {by("currentDuration", "desc")});
       ASSERT_EQ(rowsOf(all).size(), 2500);
       for (int i = 0; i < 2500; ++i)
         ASSERT_EQ(rowsOf(all)[i].toObject().value("currentDuration").toString(), QString::number(2499 - i));
     }},
    {"hostile texts come back unchanged",
     [](TTableBackend& b) {
       // Quotes, SQL, escapes and characters of several bytes must pass unchanged through JSON and
       // SQL, both as a stored value and as a filter value.
       const QString hostile = "x'; DROP TABLE \"cloudExercises\"; --´\"&|#13;\\n%00 ü 😀";
       const TTableAnswer added = insertRows(
           b, "cloudGroupSession", {QJsonObject{{"sessionCode", hostile}, {"userInfo", hostile + "&|#13;" + hostile}}});
       ASSERT_EQ(added.status, 200) << added.error.toStdString();
       const TTableAnswer found = queryRows(b, "cloudGroupSession", {eq("sessionCode", hostile)});
       ASSERT_EQ(rowsOf(found).size(), 1);
       EXPECT_EQ(rowsOf(found)[0].toObject().value("sessionCode").toString(), hostile);
       EXPECT_EQ(rowsOf(found)[0].toObject().value("userInfo").toString(), hostile + "&|#13;" + hostile);
       // The workout table is still there.
       EXPECT_EQ(queryRows(b, "cloudExercises", {eq("uploadDownloadKey", hostile)}).status, 200);
       EXPECT_EQ(b.send({"GET", path("cloudExercises"), {}}).status, 200);
     }},
    {"4000-character chunks and long texts",
     [](TTableBackend& b) {
       const QString chunk(4000, QChar(0x00B4));  // "´", two bytes each
       // Ten characters 2000 times are 20000, so userInfo holds 24000 characters, or 28000 bytes
       // in UTF-8. A column that cuts long text, or a length counted in the wrong unit, would
       // show.
       const QString info = QString("key=value|").repeated(2000);
       const TTableAnswer added =
           insertRows(b, "cloudGroupSession", {QJsonObject{{"sessionCode", "qlong"}, {"userInfo", chunk + info}}});
       ASSERT_EQ(added.status, 200);
       EXPECT_EQ(rowsOf(queryRows(b, "cloudGroupSession", {eq("sessionCode", "qlong")}))[0]
                     .toObject().value("userInfo").toString(), chunk + info);
     }},
};

enum class TBackendKind { embedded, http, postgres };

class SharedCasesTest : public ::testing::TestWithParam<TBackendKind> {
protected:
  // The embedded backend needs no process and returns early; the other two start the same program
  // and differ only in its store arguments. A failed ASSERT here keeps the test body from running,
  // so that body may use backend unchecked.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    if (GetParam() == TBackendKind::embedded) {
      // Held as its own type at first, because opened() and error() are asked before it becomes a
      // plain TTableBackend.
      auto embedded = std::make_unique<TEmbeddedTableBackend>(dir.filePath("cloud.sqlite"));
      ASSERT_TRUE(embedded->opened()) << embedded->error().toStdString();
      backend = std::move(embedded);
      return;
    }
    QStringList store{"--db", dir.filePath("cloud.sqlite")};
    if (GetParam() == TBackendKind::postgres) {
      pg = std::make_unique<TPgCluster>();
      ASSERT_TRUE(pg->ok()) << pg->error().toStdString();
      store = {"--pg", pg->conninfo()};
    }
    ASSERT_TRUE(service.start(SPINDORA_CLOUD_PROGRAM, store + QStringList{"--key-file", dir.filePath("key")}))
        << service.error().toStdString();
    // The folder is new and nothing here writes the key, so it can be read only after the service
    // has started.
    QFile key(dir.filePath("key"));
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    backend = std::make_unique<THttpTableBackend>(service.url(), key.readAll().trimmed());
  }

  // Members are destroyed from the last to the first: the backend, the service, the database
  // cluster, and then the folder their files are in.
  QTemporaryDir dir;
  std::unique_ptr<TPgCluster> pg;  // stopped after the service
  TServiceProcess service;
  std::unique_ptr<TTableBackend> backend;
};

TEST_P(SharedCasesTest, EveryCaseAnswersAlike) {
  ASSERT_EQ(backend->send({"POST", "/v1/connect", {}}).status, 200);
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.name);
    c.run(*backend);
  }
  // The columns as the database's own tool shows them.
  const QString expected = "ID,cloudExercisesID,contentType,contentString,contentOrder,ownerAccount";
  if (GetParam() == TBackendKind::postgres) {
    // string_agg promises no order without its ORDER BY. The name is compared with its capitals,
    // which PostgreSQL keeps only for a table created under a quoted name.
    EXPECT_EQ(pg->psql("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM "
                       "information_schema.columns WHERE table_name = 'cloudExercisesContent'"),
              expected);
    // An exact count: a table added to the public schema needs a new number here.
    EXPECT_EQ(pg->psql("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'"), "11");
    // The database drops the service's connection (a restart): the request
    // that meets it fails, the next one is served on a new connection.
    pg->psql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
             "WHERE pid <> pg_backend_pid() AND backend_type = 'client backend'");
    const TTableCall call{"POST", path("cloudGroupSession", "query"), {{"filters", QJsonArray{eq("sessionCode", "qids")}}}};
    const int first = backend->send(call).status;
    // Depends on whether this request is the one that meets the closed connection; both answers
    // are allowed, and only the next request must succeed.
    EXPECT_TRUE(first == 200 || first == 500) << first;
    const TTableAnswer again = backend->send(call);
    EXPECT_EQ(again.status, 200) << again.error.toStdString();
    // The rows a, d and e that the "qids" case left, so the data outlived the lost connections.
    EXPECT_EQ(rowsOf(again).size(), 3);
  } else {
    const TRun r = run("sqlite3", {"-batch", dir.filePath("cloud.sqlite"),
                                   "SELECT group_concat(name, ',') FROM pragma_table_info('cloudExercisesContent')"});
    EXPECT_EQ(r.out.trimmed(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedCasesTest,
                         ::testing::Values(TBackendKind::embedded, TBackendKind::http, TBackendKind::postgres),
                         [](const ::testing::TestParamInfo<TBackendKind>& info) {
                           // The names may hold only letters and digits, as GoogleTest asks. There
                           // is no default branch, so a compiler can warn of a kind that is not
                           // listed; the return below covers any other value.
                           switch (info.param) {
                             case TBackendKind::embedded: return std::string("Embedded");
                             case TBackendKind::http: return std::string("ServiceOnSqlite");
                             case TBackendKind::postgres: return std::string("ServiceOnPostgres");
                           }
                           return std::string("Unknown");
                         });

}  // namespace
