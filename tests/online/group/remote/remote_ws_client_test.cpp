// The remote link's WebSocket carrier against a client we did not write on
// Qt: the Node "ws" client gives the access code, sends command lines and
// prints what the program answers.
#if defined(REMOTE_WS_SCRIPT)
#include "event_waits.h"
#include "online/group/remote/remote_commands.h"
#include "online/group/remote/remote_websocket_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include "run_program.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Runs the client to its end (a plain fork, see run_program.h) on a thread
// of its own, serving the server on this one meanwhile.
QString remoteWsRun(const QStringList& arguments) {
  std::atomic<bool> finished{false};
  TRun result;
  std::thread client([&] {
    result = run(NODE_PATH_EXE, QStringList{REMOTE_WS_SCRIPT} + arguments);
    finished = true;
  });
  QDeadlineTimer deadline(60000);
  while (!finished && !deadline.hasExpired()) sptest::serveEventsOrRest();
  client.join();
  return result.out;
}

TEST(RemoteWsClientTest, TheNodeClientCommandsAndHearsTheProgram) {
  TRemoteWebSocketServer server;
  server.setPort(0);
  server.setAccessCode("Zq81mPx0");
  QStringList pressed;
  TRemoteCommandPorts ports;
  ports.webSocketConnected = [&server] { return server.clientCount() > 0; };
  ports.broadcastWebSocket = [&server](const QString& line) { server.broadcast(line); };
  ports.playEnabled = [](TRemotePlay button) { return button == TRemotePlay::pause; };
  ports.press = [&](TRemotePlay button) {
    pressed << QString::number(int(button));
    server.broadcast("V3|English|paused|");
  };
  TRemoteCommands commands(ports);
  server.onMessage = [&commands](const QString& line) { commands.remoteReceived(line); };
  ASSERT_TRUE(server.activate());
  const QString port = QString::number(server.port());

  struct TCase {
    const char* name;
    QStringList arguments;
    bool admitted;
  };
  const TCase cases[] = {
      {"code as first message", {"--code", "Zq81mPx0"}, true},
      {"code in the address", {"--code", "Zq81mPx0", "--code-in-url"}, true},
      {"no code", {}, false},
      {"wrong code", {"--code", "Zq81mPx1"}, false},
      {"from a web page", {"--code", "Zq81mPx0", "--code-in-url", "--origin", "http://evil.example"}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    pressed.clear();
    const QString out = remoteWsRun(QStringList{"--port", port, "--wait", "1500"} + c.arguments +
                                    QStringList{"ACTION|KEEPALIVE_PING", "ACTION|PLAY|PAUSE"});
    if (c.admitted) {
      EXPECT_TRUE(out.contains("received KEEPALIVE_PONG")) << out.toStdString();
      EXPECT_TRUE(out.contains("received V3|English|paused|")) << out.toStdString();
      EXPECT_FALSE(out.contains("closed")) << out.toStdString();
      EXPECT_EQ(pressed, QStringList{QString::number(int(TRemotePlay::pause))});
    } else {
      EXPECT_FALSE(out.contains("received")) << out.toStdString();
      EXPECT_TRUE(pressed.isEmpty());
    }
  }
}

}  // namespace
#endif
