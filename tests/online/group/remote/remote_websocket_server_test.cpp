// The WebSocket carrier on a free port of the loopback: who is admitted,
// what an admitted client's lines reach, and that every client hears the
// broadcast, one leaving or not.
#include "event_waits.h"
#include "online/group/remote/remote_websocket_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the event loop until done (the sockets live on this thread).
bool remoteWsWait(const std::function<bool()>& done) {
  // Bounds the wait, so a condition that is never met fails the test instead of hanging it. The
  // condition is tested before the deadline, so one that already holds returns true at once.
  QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    sptest::serveEventsOrRest();
  }
  return true;
}

// A client with what it heard and whether it is still connected.
struct TRemoteWsClient {
  explicit TRemoteWsClient(const QString& origin = {}) : socket(origin) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [this](const QString& line) { heard << line; });
    // open is not taken back on disconnect: a client that was let in and then closed has both
    // flags set.
    QObject::connect(&socket, &QWebSocket::connected, [this] { open = true; });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
  }
  void open_(quint16 port, const QString& query = {}) {
    socket.open(QUrl("ws://127.0.0.1:" + QString::number(port) + "/" + query));
  }
  QWebSocket socket;
  QStringList heard;
  bool open = false;
  bool closed = false;
};

class TRemoteWebSocketServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port, which port() gives after activation. Code and
    // callbacks are set first, so they are in place before a client can arrive.
    server.setPort(0);
    server.setAccessCode("K7wq-93aZ");
    server.onMessage = [this](const QString& line) { received << line; };
    server.onConnect = [this] { ++connects; };
    server.onDisconnect = [this] { ++disconnects; };
    ASSERT_TRUE(server.activate());
    ASSERT_NE(server.port(), 0);
  }
  TRemoteWebSocketServer server;
  QStringList received;
  int connects = 0;
  int disconnects = 0;
};

TEST_F(TRemoteWebSocketServerTest, OnlyAClientWithTheCodeAndNoOriginIsHeard) {
  struct TCase {
    const char* name;
    QString origin;
    QString query;
    QString first;  // the first message
    bool admitted;
  };
  // The code may come on the address or as the first message. A wrong code on the address is
  // final, even if the right one follows as a message, and a client that names an origin is
  // refused even with the right code.
  const TCase cases[] = {
      {"code as first message", {}, {}, "K7wq-93aZ", true},
      {"code on the address", {}, "?code=K7wq-93aZ", {}, true},
      {"wrong code", {}, {}, "K7wq-93aY", false},
      {"wrong code on the address", {}, "?code=nope", "K7wq-93aZ", false},
      {"a command instead of the code", {}, {}, "ACTION|PLAY|PAUSE", false},
      {"a web page", "http://example.org", "?code=K7wq-93aZ", {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One server serves all cases, so what the previous one left must be cleared.
    received.clear();
    connects = 0;
    TRemoteWsClient client(c.origin);
    client.open_(server.port(), c.query);
    // A refused client may be closed at any moment, so the end of the connection also ends this
    // wait.
    ASSERT_TRUE(remoteWsWait([&] { return client.open || client.closed; }));
    if (!c.first.isEmpty()) client.socket.sendTextMessage(c.first);
    // Sent in every case: it must arrive from an admitted client and must not from a refused one.
    client.socket.sendTextMessage("ACTION|PLAY|PAUSE");
    if (c.admitted) {
      ASSERT_TRUE(remoteWsWait([&] { return !received.isEmpty(); }));
      // Exactly one line: the access code itself is not passed on to onMessage.
      EXPECT_EQ(received, QStringList{"ACTION|PLAY|PAUSE"});
      EXPECT_EQ(connects, 1);
      client.socket.close();
      // The next case may expect a count of 0, so the server must have dropped this client first.
      ASSERT_TRUE(remoteWsWait([&] { return server.clientCount() == 0; }));
    } else {
      ASSERT_TRUE(remoteWsWait([&] { return client.closed; }));
      EXPECT_TRUE(received.isEmpty());
      EXPECT_EQ(connects, 0);
      EXPECT_EQ(server.clientCount(), 0);
    }
  }
}

TEST_F(TRemoteWebSocketServerTest, EveryClientHearsTheBroadcastAfterOneLeft) {
  // The handlers of a client hold its address, so the clients live behind pointers and stay in
  // place when the vector grows.
  std::vector<std::unique_ptr<TRemoteWsClient>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<TRemoteWsClient>());
    clients.back()->open_(server.port(), "?code=K7wq-93aZ");
  }
  // Waits for the server's count rather than the clients' open flags, as the server must know all
  // three before one leaves.
  ASSERT_TRUE(remoteWsWait([&] { return server.clientCount() == 3; }));
  clients[0]->socket.close();
  ASSERT_TRUE(remoteWsWait([&] { return server.clientCount() == 2; }));
  // Read without a further wait: onDisconnect must have run by the time the count has dropped.
  EXPECT_EQ(disconnects, 1);
  server.broadcast("KEEPALIVE_PONG");
  ASSERT_TRUE(remoteWsWait([&] { return !clients[1]->heard.isEmpty() && !clients[2]->heard.isEmpty(); }));
  EXPECT_EQ(clients[1]->heard, QStringList{"KEEPALIVE_PONG"});
  EXPECT_EQ(clients[2]->heard, QStringList{"KEEPALIVE_PONG"});
  server.deactivate();
  EXPECT_FALSE(server.active());
  // The server is inactive at once, but the clients learn of it only while the event loop runs.
  ASSERT_TRUE(remoteWsWait([&] { return clients[1]->closed && clients[2]->closed; }));
}

TEST(RemoteWebSocketServerPortTest, ATakenPortIsReported) {
  // Must stay alive to the end of the test, as it holds the port that the second server tries.
  TRemoteWebSocketServer first;
  first.setPort(0);
  ASSERT_TRUE(first.activate());
  TRemoteWebSocketServer second;
  second.setPort(first.port());
  QString error;
  EXPECT_FALSE(second.activate(&error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(second.active());
}

TEST(RemoteWebSocketServerPeerTest, OnlyTheLocalNetworkMayConnect) {
  struct TCase {
    const char* address;
    bool local;
  };
  const TCase cases[] = {
      {"127.0.0.1", true},      {"10.1.2.3", true},       {"172.16.0.9", true},
      {"172.31.255.1", true},   {"172.32.0.1", false},    {"192.168.178.20", true},
      {"169.254.10.1", true},   {"8.8.8.8", false},       {"193.168.0.1", false},
      {"::1", true},            {"fe80::1", true},        {"fd12:3456::1", true},
      {"2001:db8::1", false},   {"::ffff:192.168.1.4", true}, {"::ffff:8.8.4.4", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(TRemoteWebSocketServer::localPeer(QHostAddress(QString(c.address))), c.local);
  }
}

}  // namespace
