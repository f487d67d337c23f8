// The remote link through the real program's window: the start page's
// remote button asks question 69, Yes switches the link on and the help
// panel shows the access code; a WebSocket client with the code pauses the
// ride and hears the status lines, one without the code is closed and
// changes nothing, and the panel tells what was received.

#include "ride_window_rig.h"

#include <QTcpServer>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace {

// A port that was free a moment ago, for the program's WebSocket server.
quint16 remoteTestPort = 0;

quint16 freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// A client of the remote link with what it heard.
struct TRemoteClient {
  QWebSocket socket;
  QStringList heard;
  bool open = false;
  bool closed = false;
  explicit TRemoteClient(quint16 port) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& line) { heard << line; });
    QObject::connect(&socket, &QWebSocket::connected, [this] { open = true; });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
    socket.open(QUrl("ws://127.0.0.1:" + QString::number(port) + "/"));
  }
  bool heardStatus() const {
    return std::any_of(heard.begin(), heard.end(), [](const QString& l) { return l.startsWith("V3|"); });
  }
};

QString accessCodeShown(const TWindowView& view) {
  // "Access code: XXXXXXXX    Password: ..."
  const QString text = view.text("lRemoteCode");
  const qsizetype at = text.indexOf("Access code: ");
  return at < 0 ? QString() : text.mid(at + 13).section(' ', 0, 0);
}

void remoteControlsTheRide(TSpindoraF& window) {
  const TWindowView view{window};
  const TQuestionView question{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  // Switching on: the question first, then the information.
  auto* remote = view.find<QAbstractButton>("btWizardRemote");
  ASSERT_NE(remote, nullptr);
  remote->click();
  ASSERT_NO_FATAL_FAILURE(answer(question, "Do you want to control Spindora by SpindoraRemote-App",
                                 "btQuestionYes"));
  ASSERT_NO_FATAL_FAILURE(answer(question, "You can start now SpindoraRemote", "btQuestionOK"));
  EXPECT_TRUE(fileBytes(dataRoot() + "Spindora.sptc").contains("RemoteOn"));
  view.find<QAbstractButton>("btWizardRemoteHelp")->click();
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("rRemoteHelp")->isVisible(); }));
  const QString code = accessCodeShown(view);
  ASSERT_EQ(code.size(), 8) << view.text("lRemoteCode").toStdString();
  EXPECT_TRUE(view.text("lRemoteSended").startsWith("Connection not started"))
      << view.text("lRemoteSended").toStdString();
  view.find<QAbstractButton>("btRemoteBack")->click();

  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 3));

  // Without the code: closed, the ride goes on.
  TRemoteClient stranger(remoteTestPort);
  ASSERT_TRUE(waitUntil([&] { return stranger.open || stranger.closed; }, 20000));
  stranger.socket.sendTextMessage("ACTION|PLAY|PAUSE");
  ASSERT_TRUE(waitUntil([&] { return stranger.closed; }, 20000));
  EXPECT_TRUE(view.find<QWidget>("btPause")->isEnabled());
  EXPECT_TRUE(stranger.heard.isEmpty());

  // With the code: the pause, the keep-alive answer and the status lines.
  TRemoteClient client(remoteTestPort);
  ASSERT_TRUE(waitUntil([&] { return client.open; }, 20000));
  client.socket.sendTextMessage(code);
  client.socket.sendTextMessage("ACTION|KEEPALIVE_PING");
  ASSERT_TRUE(waitUntil([&] { return client.heard.contains("KEEPALIVE_PONG"); }, 20000));
  ASSERT_TRUE(waitUntil([&] { return client.heardStatus(); }, 20000)) << client.heard.join('\n').toStdString();
  const QString before = client.heard.filter(QRegularExpression("^V3\\|")).last();
  EXPECT_EQ(before.section('|', 5, 5), "true") << before.toStdString();  // Pause enabled
  client.socket.sendTextMessage("ACTION|PLAY|PAUSE");
  ASSERT_TRUE(waitUntil([&] { return !view.find<QWidget>("btPause")->isEnabled(); }, 20000));
  EXPECT_TRUE(view.find<QWidget>("btPlay")->isEnabled());
  ASSERT_TRUE(waitUntil([&] {
    const QStringList lines = client.heard.filter(QRegularExpression("^V3\\|"));
    return !lines.isEmpty() && lines.last().section('|', 4, 4) == "true" &&
           lines.last().section('|', 5, 5) == "false";
  }, 20000)) << client.heard.join('\n').toStdString();
  EXPECT_FALSE(client.closed);

  // The panel tells the last send and the last command received.
  view.find<QAbstractButton>("btWizardRemoteHelp")->click();
  ASSERT_TRUE(waitUntil([&] { return view.text("lRemoteReceived").startsWith("Last received"); }, 20000))
      << view.text("lRemoteReceived").toStdString();
  EXPECT_TRUE(view.text("lRemoteSended").startsWith("Last send")) << view.text("lRemoteSended").toStdString();
  EXPECT_TRUE(view.text("lRemoteSended").endsWith("(WebSocket)"));
  view.find<QAbstractButton>("btRemoteBack")->click();
  client.socket.close();
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
}

TEST(RideRemote, TheRemoteLinkPausesTheRideWithTheAccessCodeOnly) {
  remoteTestPort = freePort();
  ASSERT_NE(remoteTestPort, 0);
  EXPECT_EQ(runRideProgram(remoteControlsTheRide, {},
                           [](TProgramHooks& hooks) { hooks.remoteWebSocketPort = remoteTestPort; }),
            0);
}

}  // namespace

int main(int argc, char** argv) { return rideWindowMain(argc, argv, "ride_remote"); }
