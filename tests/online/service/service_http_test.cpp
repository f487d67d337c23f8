// spindora-cloud as a client meets it: keys and accounts, the tables' rules
// over HTTP, the size limit, the content files and the key file.

#include "cloud_test_support.h"
#include "foundation/main_thread.h"
#include "online/cloud/http_table_backend.h"
#include "online/cloud/my_cloud_helper.h"
#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_api.h"
#include "qt_print.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Checks the running spindora-cloud over its HTTP interface, with a temporary folder of its own
// for each test. startService() comes first: only then are the service's address and the key known
// that client() and the raw requests use. Table calls go through THttpTableBackend, the content
// tests write their requests straight to a socket, and accounts are added by a second run of the
// executable on the same database. eqFilter builds the condition that the table queries put into
// their filters array.
QJsonObject eqFilter(const QString& column, const QJsonValue& value) {
  return {{"column", column}, {"value", value}, {"op", "and"}};
}

QByteArray readFile(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns nothing because ASSERT_TRUE needs a void function. The file is closed on leaving, so a
// service started afterwards finds the bytes complete.
void writeFile(const QString& name, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(name).path());
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

struct TRawAnswer {
  // Stays 0 when no connection or no complete header came, which matches none of the expected
  // codes.
  int status = 0;
  QByteArray headers;
  QByteArray body;
};

// One request written as it stands (no client tidies its path), the answer
// read by its Content-Length.
TRawAnswer rawRequest(const QUrl& url, const QByteArray& requestLine, const QByteArray& extraHeaders = {}) {
  QTcpSocket socket;
  socket.connectToHost(url.host(), quint16(url.port()));
  if (!socket.waitForConnected(10000)) return {};
  // The request line may bring headers of its own, joined by \r\n; extraHeaders has to end each
  // header with \r\n, because the empty line that closes the head follows directly.
  socket.write(requestLine + "\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
  QByteArray data;
  QDeadlineTimer deadline(20000);
  TRawAnswer answer;
  while (!deadline.hasExpired()) {
    // A pause of 200 ms alone does not end the reading; it ends when nothing came and the
    // connection is no longer open.
    if (!socket.waitForReadyRead(200) && socket.state() != QAbstractSocket::ConnectedState) break;
    data += socket.readAll();
    const int end = data.indexOf("\r\n\r\n");
    if (end < 0) continue;
    answer.headers = data.left(end);
    // "HTTP/1.1 " takes nine characters, so the three digits from position 9 are the status: 404
    // in "HTTP/1.1 404 Not Found".
    answer.status = data.mid(9, 3).toInt();
    qint64 length = 0;
    // The name with its colon is 15 characters long, and trimming takes off the \r that splitting
    // at \n leaves. Without this header the length stays 0 and the answer counts as complete
    // without a body.
    for (const QByteArray& line : answer.headers.split('\n'))
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    // The 4 is the \r\n\r\n after the head: with the head ending at 100 and a length of 12 the
    // answer is whole at 116 bytes.
    if (data.size() - end - 4 >= length) {
      answer.body = data.mid(end + 4, int(length));
      return answer;
    }
  }
  // Reached when time ran out or the connection closed early; a status already read is kept, the
  // body stays empty.
  return answer;
}

class ServiceHttpTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  void startService(const QStringList& extra = {}) {
    ASSERT_TRUE(service.start(SPINDORA_CLOUD_PROGRAM,
                              QStringList{"--db", db(), "--key-file", keyFile()} + extra))
        << service.error().toStdString();
    // Read only after the start line, when the service has its key file in place.
    key = readFile(keyFile()).trimmed();
  }
  QString db() const { return dir.filePath("cloud.sqlite"); }
  QString keyFile() const { return dir.filePath("key"); }
  THttpTableBackend client(const QByteArray& withKey) const { return THttpTableBackend(service.url(), withKey); }
  // "keys add ACCOUNT" on the running service's database.
  QByteArray addKey(const QString& account) {
    // A separate process writes to the database the service has open; the service accepts the new
    // key without a restart.
    QProcess p;
    p.start(SPINDORA_CLOUD_PROGRAM, {"keys", "add", account, "--db", db()});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().trimmed();
  }

  QTemporaryDir dir;
  TServiceProcess service;
  QByteArray key;
};

TEST_F(ServiceHttpTest, WithoutAGoodKeyEverythingIsRefusedAndTheConnectFails) {
  startService();
  // No key at all, one that is too short, and the real one with its first character replaced by x,
  // which has the right length.
  for (const QByteArray& wrong : {QByteArray(), QByteArray("0123"), QByteArray(key).replace(0, 1, "x")}) {
    SCOPED_TRACE(wrong.toStdString());
    THttpTableBackend backend = client(wrong);
    EXPECT_EQ(backend.send({"GET", "/v1/tables", {}}).status, 401);
    EXPECT_EQ(backend.send({"POST", "/v1/tables/cloudGroupSession/query",
                            {{"filters", QJsonArray{eqFilter("sessionCode", "q1")}}}}).status, 401);
  }
  // The program's component sees its connect fail.
  TCloudSettings settings;
  const QUrl url = service.url();
  TMyCloudHelper helper([url] { return std::make_unique<THttpTableBackend>(url, "wrong"); }, settings, {});
  std::vector<TCloudResult> failures;
  helper.csRiderDS().events.onRequestTestTokensResult = [&](const TCloudResult& r) { failures.push_back(r); };
  // The first table call brings the connect with it; the refusal comes back through the event set
  // above.
  helper.callTable(helper.csRiderDS(), int(TCSRiderDSTable::SYNC_RIDER), "SpindoraRider", [] {});
  ASSERT_TRUE(TMainThread::waitFor([&] { return !failures.empty(); }, 120s));
  EXPECT_FALSE(failures[0].success);
  EXPECT_EQ(failures[0].status, 401);
  EXPECT_EQ(failures[0].resultText, "missing or unknown key");
  EXPECT_FALSE(helper.connectedRiderDS());

  THttpTableBackend good = client(key);
  const TTableAnswer tables = good.send({"GET", "/v1/tables", {}});
  ASSERT_EQ(tables.status, 200);
  EXPECT_EQ(tables.body.value("tables").toArray().size(), 10);
}

TEST_F(ServiceHttpTest, AccountsSeeTheirOwnTokensAndTheTablesRulesHold) {
  {
    // The organiser's race event, stored outside the service.
    auto engine = TSqlEngine::openSqlite(db());
    // The engine lives only in this block, so it has let go of the file before the service opens
    // it.
    engine->insert(*engine->schema().table("cloudRaceEvent"),
                   {{{"password", QString("pw1")}, {"eventName", QString("Cup")}}}, QString());
  }
  startService();
  const QByteArray bob = addKey("bob");
  ASSERT_EQ(bob.size(), 64);
  THttpTableBackend local = client(key), other = client(bob);
  ASSERT_EQ(local.send({"POST", "/v1/tables/SpindoraPlatformTokens/rows",
                        {{"rows", QJsonArray{QJsonObject{{"email", "E1"}, {"Strava", "r|b|2024-01-01 10:00:00"}}}}}})
                .status, 200);
  const QJsonObject byEmail{{"filters", QJsonArray{eqFilter("email", "E1")}}};
  EXPECT_EQ(local.send({"POST", "/v1/tables/SpindoraPlatformTokens/query", byEmail}).body.value("rows").toArray().size(), 1);
  // A foreign row is not refused but looks absent: status 200 with no rows.
  const TTableAnswer hidden = other.send({"POST", "/v1/tables/SpindoraPlatformTokens/query", byEmail});
  EXPECT_EQ(hidden.status, 200);
  EXPECT_EQ(hidden.body.value("rows").toArray().size(), 0);

  EXPECT_EQ(local.send({"POST", "/v1/tables/cloudExercises/query", {{"filters", QJsonArray{}}}}).status, 403);
  const TTableAnswer event =
      local.send({"POST", "/v1/tables/cloudRaceEvent/query", {{"filters", QJsonArray{eqFilter("password", "pw1")}}}});
  ASSERT_EQ(event.body.value("rows").toArray().size(), 1);
  const QString id = event.body.value("rows").toArray().first().toObject().value("id").toString();
  // The rule goes by column: the same row refuses a new eventName but takes a new nextRunID.
  EXPECT_EQ(local.send({"PATCH", "/v1/tables/cloudRaceEvent/rows",
                        {{"ids", QJsonArray{id}}, {"values", QJsonObject{{"eventName", "Mine"}}}}}).status, 403);
  EXPECT_EQ(local.send({"PATCH", "/v1/tables/cloudRaceEvent/rows",
                        {{"ids", QJsonArray{id}}, {"values", QJsonObject{{"nextRunID", "2"}}}}}).status, 200);
}

TEST_F(ServiceHttpTest, BodiesOver4MiBAreRefusedAndTheServiceGoesOn) {
  startService();
  THttpTableBackend backend = client(key);
  // The text alone fills the limit, so the JSON around it pushes the body just over.
  const QString big(int(TTableApi::kMaxBody), 'x');
  const TTableAnswer refused = backend.send(
      {"POST", "/v1/tables/cloudGroupSession/rows", {{"rows", QJsonArray{QJsonObject{{"sessionCode", big}}}}}});
  EXPECT_EQ(refused.status, 413);
  // Far more than that is cut off while it comes in.
  const QString huge(int(3 * TTableApi::kMaxBody), 'y');
  const TTableAnswer cut = backend.send(
      {"POST", "/v1/tables/cloudGroupSession/rows", {{"rows", QJsonArray{QJsonObject{{"sessionCode", huge}}}}}});
  // No fixed code, since the connection may end before an answer can be read.
  EXPECT_NE(cut.status, 200);
  // A body just below the limit is taken.
  const QString fits(int(TTableApi::kMaxBody) - 200, 'z');
  // The 200 left free hold the JSON around the text, about 30 characters in compact form.
  const TTableAnswer stored = backend.send(
      {"POST", "/v1/tables/cloudGroupSession/rows", {{"rows", QJsonArray{QJsonObject{{"sessionCode", fits}}}}}});
  EXPECT_EQ(stored.status, 200);
  EXPECT_EQ(backend.send({"GET", "/v1/tables", {}}).status, 200);
}

TEST_F(ServiceHttpTest, ContentIsServedFromItsFolderOnly) {
  const QString content = dir.filePath("content");
  writeFile(content + "/installer/SpindoraWin32.exe", QByteArray("MZ installer"));
  writeFile(content + "/downloads/start page.zip", QByteArray("PK"));
  writeFile(dir.filePath("secret.txt"), QByteArray("secret"));
  // The path lies inside the folder but its target outside, so a check of the path's text alone
  // would let it through.
  ASSERT_TRUE(QFile::link(dir.filePath("secret.txt"), content + "/escape.txt"));
  startService({"--content", content});
  const QUrl url = service.url();
  struct TCase {
    const char* name;
    QByteArray request;
    int status;
  };
  const TCase cases[] = {
      {"a file, no key needed", "GET /content/installer/SpindoraWin32.exe HTTP/1.1", 200},
      {"a blank in the name", "GET /content/downloads/start%20page.zip HTTP/1.1", 200},
      {"up and out", "GET /content/../secret.txt HTTP/1.1", 404},
      {"up and out, encoded", "GET /content/%2e%2e/secret.txt HTTP/1.1", 404},
      {"up inside and out", "GET /content/installer/../../secret.txt HTTP/1.1", 404},
      {"a link that leads out", "GET /content/escape.txt HTTP/1.1", 404},
      {"a folder", "GET /content/installer/ HTTP/1.1", 404},
      {"a missing file", "GET /content/installer/none.exe HTTP/1.1", 404},
      {"an upload", "POST /content/installer/x.exe HTTP/1.1\r\nContent-Length: 0", 405},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRawAnswer answer = rawRequest(url, c.request);
    EXPECT_EQ(answer.status, c.status) << answer.headers.toStdString();
    EXPECT_FALSE(answer.body.contains("secret"));
  }
  EXPECT_EQ(rawRequest(url, "GET /content/installer/SpindoraWin32.exe HTTP/1.1").body, "MZ installer");
}

TEST_F(ServiceHttpTest, ContentAsksForItsUserWhenOneIsConfigured) {
  const QString content = dir.filePath("content");
  writeFile(content + "/downloads/list.zip", QByteArray("PK list"));
  // One user and password joined by a colon; the blank belongs to the password, the line end does
  // not.
  writeFile(dir.filePath("auth"), QByteArray("rider:wolke 9\n"));
  startService({"--content", content, "--content-auth-file", dir.filePath("auth")});
  const QByteArray get = "GET /content/downloads/list.zip HTTP/1.1";
  const TRawAnswer challenge = rawRequest(service.url(), get);
  EXPECT_EQ(challenge.status, 401);
  EXPECT_TRUE(challenge.headers.contains("WWW-Authenticate: Basic realm=\"Spindora content\""));
  EXPECT_EQ(rawRequest(service.url(), get, "Authorization: Basic " + QByteArray("rider:wrong").toBase64() + "\r\n").status, 401);
  // The table key is no content password.
  EXPECT_EQ(rawRequest(service.url(), get, "Authorization: Bearer " + key + "\r\n").status, 401);
  const TRawAnswer good = rawRequest(service.url(), get, "Authorization: Basic " + QByteArray("rider:wolke 9").toBase64() + "\r\n");
  EXPECT_EQ(good.status, 200);
  EXPECT_EQ(good.body, "PK list");
}

TEST_F(ServiceHttpTest, TheKeyFileIsPrivateAndNoKeyReachesTheLog) {
  startService();
  EXPECT_EQ(modeOf(keyFile()), 0600);
  ASSERT_EQ(key.size(), 64);
  THttpTableBackend backend = client(key);
  EXPECT_EQ(backend.send({"POST", "/v1/connect", {}}).status, 200);
  // The refused key contains the real one, so a log that wrote out bad keys would be caught below.
  EXPECT_EQ(client("not" + key).send({"POST", "/v1/connect", {}}).status, 401);
  const QString log = service.stop();
  EXPECT_TRUE(log.contains("POST /v1/connect 200")) << log.toStdString();
  EXPECT_TRUE(log.contains("POST /v1/connect 401"));
  EXPECT_FALSE(log.contains(QString::fromLatin1(key)));
  // Catches a key logged in shortened form too.
  EXPECT_FALSE(log.contains(QString::fromLatin1(key.left(16))));
  EXPECT_FALSE(readFile(db()).contains(key));

  // A key file made elsewhere, readable by others: made private and its key
  // taken by a fresh store.
  QFile::remove(db());
  QFile::setPermissions(keyFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  TServiceProcess again;
  // The database is new, so the key accepted below can only have come from the file.
  ASSERT_TRUE(again.start(SPINDORA_CLOUD_PROGRAM, {"--db", dir.filePath("fresh.sqlite"), "--key-file", keyFile()}))
      << again.error().toStdString();
  EXPECT_EQ(modeOf(keyFile()), 0600);
  EXPECT_EQ(THttpTableBackend(again.url(), key).send({"POST", "/v1/connect", {}}).status, 200);
}

TEST_F(ServiceHttpTest, BadCommandLinesAndAStoreThatCannotBeOpenedStopTheStart) {
  struct TCase {
    const char* name;
    QStringList args;
  };
  // 70000 lies above the highest port, 65535. The PostgreSQL host is a path and so names a socket
  // folder, which does not exist here.
  const TCase cases[] = {
      {"unknown argument", {"--verbose"}},
      {"port out of range", {"--port", "70000"}},
      {"keys without account", {"keys", "add"}},
      {"no such content folder", {"--db", dir.filePath("c.sqlite"), "--content", dir.filePath("none")}},
      {"store in a missing folder", {"--db", dir.filePath("none/c.sqlite")}},
      {"unreachable PostgreSQL", {"--pg", "host=" + dir.filePath("nosocket") + " port=1 dbname=x user=y"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess p;
    // The added port 0 comes after the case's own arguments, so the bad 70000 has to be refused
    // although a valid port follows.
    p.start(SPINDORA_CLOUD_PROGRAM, c.args + QStringList{"--port", "0"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_FALSE(p.readAllStandardOutput().contains("listening"));
  }
}

}  // namespace
