/*
 * Runs the curl fetch against a scripted local server and checks what reaches the sink, what is
 * reported and which requests carry credentials. A test scripts an answer for a path, calls the
 * blocking get and then compares the result with the server's request record. Bodies go to a byte
 * array or a device, and failures must leave either one empty. The last test calls the credential
 * and proxy rules directly, without a server.
 */
#include "platform/http/http_fetch_curl.h"

#include "../../support/fault_http_server.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using TFault = TFaultHttpServer::TFault;

THttpFetchOptions withCredentials() {
  THttpFetchOptions options;
  options.user = "rider";
  options.password = "secret";
  options.authHost = "127.0.0.1";
  return options;
}

TEST(HttpFetchTest, SuccessReachesTheSinkAndProgressEndsAtTheLength) {
  TFaultHttpServer server;
  const QByteArray body(300000, 'x');
  server.script("/content/a.bin", {{200, body, {}, false}});
  THttpFetch fetch;
  THttpFetchOptions options;
  // Starting at -1 makes the test fail if progress is never called. Each call overwrites both
  // values, so the last one is what gets compared.
  qint64 lastLength = -1, lastRead = -1;
  options.progress = [&](qint64 length, qint64 read) {
    lastLength = length;
    lastRead = read;
  };
  QByteArray received;
  const THttpFetchResult result = fetch.get(server.base() + "a.bin", received, options);
  EXPECT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(received, body);
  EXPECT_EQ(lastLength, body.size());
  EXPECT_EQ(lastRead, body.size());
}

TEST(HttpFetchTest, FailuresWriteNothingAndSayWhy) {
  struct TCase {
    const char* name;
    TFault fault;
    const char* errorPart;
  };
  const TCase cases[] = {
      {"404 page", {404, "<html>missing</html>", {}, false}, "HTTP status 404"},
      {"server error", {500, "oops", {}, false}, "HTTP status 500"},
      {"dropped", {200, {}, {}, true}, ""},
  };
  for (const TCase& c : cases) {
    TFaultHttpServer server;
    server.script("/content/f", {c.fault});
    THttpFetch fetch;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    const THttpFetchResult result = fetch.get(server.base() + "f", sink, {});
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_FALSE(result.error.isEmpty()) << c.name;
    EXPECT_TRUE(result.error.contains(c.errorPart)) << c.name << result.error.toStdString();
    // The 404 and 500 answers do have a body, and it must not end up in the sink as if it were the
    // file.
    EXPECT_TRUE(sink.data().isEmpty()) << c.name;
  }
}

TEST(HttpFetchTest, AStoppedFetchEndsWhileTheHostStillHoldsItsAnswer) {
  TFaultHttpServer server;
  server.script("/content/slow", {{200, "late", {}, false}});
  server.hold("slow");
  THttpFetch fetch;
  THttpFetchOptions options;
  // Only a bound for the fetch that cannot be stopped: it would end here.
  options.responseTimeoutMs = 60000;
  // Becomes true only once the request has reached the server and is being held, so the stop hits
  // a fetch that is waiting for its answer and not one that has yet to start.
  options.stop = [&server] { return server.holding(); };
  QByteArray received;
  const THttpFetchResult result = fetch.get(server.base() + "slow", received, options);
  // Still holding after get has returned shows that the stop ended the fetch, not an answer. It
  // has to be checked before release.
  EXPECT_TRUE(server.holding());
  server.release();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.toStdString(), "Stopped");
  EXPECT_TRUE(received.isEmpty());
}

TEST(HttpFetchTest, TheChallengeIsAnsweredWithTheConfiguredUserOnlyOnItsHost) {
  TFaultHttpServer server;
  server.requireAuth("rider:secret");
  server.script("/content/p", {{200, "pdf", {}, false}});
  THttpFetch fetch;
  QByteArray body;
  const THttpFetchResult good = fetch.get(server.base() + "p", body, withCredentials());
  EXPECT_TRUE(good.ok) << good.error.toStdString();
  EXPECT_EQ(body, "pdf");
  // The first request goes without credentials; they answer the challenge.
  const auto requests = server.requests();
  // The 401 and the repeat with credentials make two requests. The assertion also guards the
  // indexing below.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].authorization.isEmpty());
  EXPECT_EQ(requests[1].authorization, "Basic " + QByteArray("rider:secret").toBase64());

  THttpFetchOptions elsewhere = withCredentials();
  // The server asked is the same; only the host the credentials belong to differs. The challenge
  // therefore stays unanswered and its 401 is the final status.
  elsewhere.authHost = "content.example.org";
  const THttpFetchResult refused = fetch.get(server.base() + "p", body, elsewhere);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.status, 401);
  EXPECT_TRUE(server.requests().back().authorization.isEmpty());
}

TEST(HttpFetchTest, ARedirectToAnotherHostGetsNoCredentials) {
  TFaultHttpServer other;
  TFaultHttpServer server;
  server.requireAuth("rider:secret");
  // Plain http redirects are not followed at all; the other host is never
  // asked, so it sees no credentials either.
  server.script("/content/r", {{302, {}, "Location: http://localhost:" +
                                             QByteArray::number(other.port()) + "/content/r\r\n",
                                false}});
  THttpFetch fetch;
  QByteArray body;
  const THttpFetchResult result = fetch.get(server.base() + "r", body, withCredentials());
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(body.isEmpty());
  EXPECT_TRUE(other.requests().empty());
}

TEST(HttpFetchRulesTest, CredentialsAndProxy) {
  struct TCase {
    const char* url;
    const char* authHost;
    bool allowed;
  };
  const TCase cases[] = {
      {"https://content.example.org/x", "content.example.org", true},
      {"https://CONTENT.example.org/x", "content.example.org", true},
      {"http://content.example.org/x", "content.example.org", false},
      {"https://other.example.org/x", "content.example.org", false},
      {"http://127.0.0.1:8650/content/x", "127.0.0.1", true},
      {"http://localhost:8650/content/x", "localhost", false},
  };
  for (const TCase& c : cases) {
    THttpFetchOptions options = withCredentials();
    options.authHost = c.authHost;
    EXPECT_EQ(IHttpFetch::credentialsAllowed(c.url, options), c.allowed) << c.url;
  }
  QString host;
  int port = 0;
  EXPECT_TRUE(IHttpFetch::parseProxy("proxy.lan:3128", &host, &port));
  EXPECT_EQ(host, "proxy.lan");
  EXPECT_EQ(port, 3128);
  // Refused are a missing port, an empty host, a port that is not a number, port 0 and 70000,
  // which is above the largest port, 65535.
  for (const char* bad : {"", "proxy.lan", ":80", "proxy.lan:x", "proxy.lan:0", "p:70000"})
    EXPECT_FALSE(IHttpFetch::parseProxy(bad, &host, &port)) << bad;
}

}  // namespace
