// The remote link through the real program's window: the start page's
// remote button asks question 69, Yes switches the link on and the help
// panel shows the access code; a WebSocket client with the code pauses the
// ride and hears the status lines, one without the code is closed and
// changes nothing, and the panel tells what was received. Then remote-sim
// pairs over tethering and pauses the ride again.

#include "ride_window_rig.h"

#include "online/group/tether/tethering_network_settings.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QUdpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_remote_window {

RIDE_WINDOW_SCREENS("ride_remote");

namespace {

// A port that was free a moment ago, for the program's WebSocket server.
quint16 remoteTestPort = 0;

quint16 freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// The tethering ports of this test: a manager-channel range of 20 ports
// and a profile port for the program and one for remote-sim, all far from
// the program's own and free a moment ago.
int managerFirstPort = 0;
int simProfilePort = 0;

bool rangeFree(int from, int to) {
  for (int port = from; port <= to; ++port) {
    QTcpServer tcp;
    QUdpSocket udp;
    if (!tcp.listen(QHostAddress::AnyIPv4, quint16(port)) || !udp.bind(QHostAddress::AnyIPv4, quint16(port)))
      return false;
  }
  return true;
}

void moveTetheringPorts() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    managerFirstPort = 30000 + int(QRandomGenerator::global()->bounded(25000));
    if (rangeFree(managerFirstPort, managerFirstPort + 19)) break;
  }
  TTetheringNetworkSettings::SetManagerPorts(managerFirstPort, managerFirstPort + 19);
  TTetheringNetworkSettings::SetBroadcastAddress("127.0.0.1");
  TTetheringNetworkSettings::SetIPv4SubnetProvider([] { return QList<TIPv4Subnet>(); });
  TTetheringNetworkSettings::SetFirstProfilePort(freePort());
  simProfilePort = freePort();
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
  // The code is kept for the next start: a paired phone must not need a new one.
  EXPECT_TRUE(waitUntil([] { return fileBytes(dataRoot() + "Spindora.sptc").contains("RemoteAccessCode"); }));
  // The code is readable: its text stands out from the panel's background.
  auto* panel = view.find<QWidget>("rRemoteHelp");
  const QColor background = panel->grab().toImage().pixelColor(4, 4);
  const QColor text = view.find<QWidget>("lRemoteCode")->palette().color(QPalette::WindowText);
  EXPECT_GT(std::abs(qGray(background.rgb()) - qGray(text.rgb())), 96)
      << background.name().toStdString() << " / " << text.name().toStdString();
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

  // The companion over tethering: pairs with the installation's password,
  // connects its profile and sends a power change and a pause.
  QProcess sim;
  sim.setProcessChannelMode(QProcess::MergedChannels);
  sim.start(REMOTE_SIM_PATH, {"--ports", QString::number(managerFirstPort) + "-" + QString::number(managerFirstPort + 19),
                              "--profile-port", QString::number(simProfilePort), "--wait", "2000",
                              "--listen", "4000", "--config", dataRoot() + "Spindora.sptc",
                              "ACTION|WATT|1|10", "ACTION|PLAY|PAUSE"});
  ASSERT_TRUE(waitUntil([&] { return sim.state() == QProcess::NotRunning; }, 90000));
  const QString out = QString::fromUtf8(sim.readAll());
  EXPECT_EQ(sim.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("sent ACTION|WATT|1|10")) << out.toStdString();
  EXPECT_TRUE(out.contains("received V3|")) << out.toStdString();
  ASSERT_TRUE(waitUntil([&] { return !view.find<QWidget>("btPause")->isEnabled(); }, 20000));
  view.find<QAbstractButton>("btWizardRemoteHelp")->click();
  ASSERT_TRUE(waitUntil([&] { return view.text("lRemoteReceived").endsWith("(Tethering)"); }, 20000))
      << view.text("lRemoteReceived").toStdString();
  view.find<QAbstractButton>("btRemoteBack")->click();
}

TEST(RideRemote, TheRemoteLinkPausesTheRideWithTheAccessCodeOnly) {
  remoteTestPort = freePort();
  ASSERT_NE(remoteTestPort, 0);
  moveTetheringPorts();
  EXPECT_EQ(runRideProgram(remoteControlsTheRide, {},
                           [](TProgramHooks& hooks) { hooks.remoteWebSocketPort = remoteTestPort; }),
            0);
}

}  // namespace

}  // namespace ride_remote_window
