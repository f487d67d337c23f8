// The remote link's controller: the start page's button, switching with a
// port another program holds, the status line's way to the clients and the
// help panel's state texts.
#include "event_waits.h"
#include "app/remote/remote_controller.h"
#include "foundation/config_list.h"
#include "foundation/mlog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace {

// Serves events until done() holds, or gives up with false after 10 seconds. The condition is
// tested before the deadline, so one met during the last round still counts. The sockets in these
// tests need the loop served to connect and deliver.
bool remoteCtlWait(const std::function<bool()>& done) {
  QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    sptest::serveEventsOrRest();
  }
  return true;
}

// Stands in for the program around the controller: the ports read these fields and record into
// them. The lambdas keep a pointer to this object, so it must outlive the controller and stay
// where it is; each test declares it first.
struct TRemoteCtlFixture {
  qint64 now = 1700000000000;
  bool manager = false;
  // Each stored switch state in order, so an on that is taken back shows as two entries.
  std::vector<bool> stored;
  QStringList informations;
  QStringList questions;
  QStringList profileLines;
  bool profileConnected = false;
  TRemoteStatusState state;

  TRemotePorts ports() {
    TRemotePorts r;
    r.statusState = [this] { return state; };
    r.managerEnabled = [this] { return manager; };
    r.setManagerEnabled = [this](bool on) {
      manager = on;
      return QString();
    };
    // A line offered while profileConnected is false is refused and not recorded.
    r.sendToRemoteProfiles = [this](const QString& line) {
      if (!profileConnected) return false;
      profileLines << line;
      return true;
    };
    r.storeRemoteOn = [this](bool on) { stored.push_back(on); };
    // Kept as "yes number:text", as in "69:Do you want...". Nothing answers the question, so a
    // test carries out the Yes itself.
    r.showQuestion = [this](const QString& text, int yes, int) {
      questions << QString::number(yes) + ":" + text;
    };
    r.showInformation = [this](const QString& text) { informations << text; };
    r.nowMs = [this] { return now; };
    return r;
  }
};

class TRemoteControllerTest : public ::testing::Test {
protected:
  // The flag is global; resetting it keeps one test's value out of the next.
  void TearDown() override { mlog::remoteActive = false; }
};

TEST_F(TRemoteControllerTest, TheButtonAsksFirstAndAHeldPortTurnsTheLinkOff) {
  QTcpServer holder;  // another program on the port
  // Port 0 lets the system pick a free port. The holder listens until the test ends, so the
  // controller cannot open the same one.
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  TRemoteCtlFixture f;
  TRemoteController remote(f.ports());
  remote.webSocketServer().setPort(holder.serverPort());
  remote.btWizardRemoteClick();
  ASSERT_EQ(f.questions.size(), 1);
  EXPECT_TRUE(f.questions[0].startsWith("69:Do you want to control Spindora"));
  EXPECT_FALSE(remote.remoteOn());
  // The Yes to 69.
  remote.applyRemoteControlState(TRemoteSwitchSender::button);
  EXPECT_FALSE(remote.remoteOn());
  // The on is stored before the port is tried, and the failure stores off again, so the last
  // stored state matches the link.
  EXPECT_EQ(f.stored, (std::vector<bool>{true, false}));
  EXPECT_EQ(f.informations, QStringList{"Can´t activate Spindora-Connection to Remote-Control"});
  EXPECT_FALSE(remote.webSocketServer().active());
}

TEST_F(TRemoteControllerTest, StatusLinesGoToEveryClientOnceAndTheStatesTellIt) {
  TRemoteCtlFixture f;
  f.state.language = "English";
  TRemoteController remote(f.ports());
  // The system picks the port here too, so the clients ask for the real one once the link is on.
  remote.webSocketServer().setPort(0);
  remote.setAccessCode("Ab3dEf7h");
  EXPECT_EQ(remote.sendState().text, "Connection not started");
  remote.applyRemoteControlState(TRemoteSwitchSender::button);
  ASSERT_TRUE(remote.remoteOn());
  EXPECT_EQ(remote.sendState().icon, "RemoteUnknown");
  EXPECT_EQ(remote.sendState().text, "Connection not started");
  EXPECT_EQ(remote.receiveState().text, "Nothing received (Tethering)");

  std::vector<std::unique_ptr<QWebSocket>> clients;
  std::vector<QStringList> heard(2);
  for (int i = 0; i < 2; ++i) {
    clients.push_back(std::make_unique<QWebSocket>());
    QObject::connect(clients.back().get(), &QWebSocket::textMessageReceived,
                     [&heard, i](const QString& line) { heard[size_t(i)] << line; });
    clients.back()->open(QUrl("ws://127.0.0.1:" + QString::number(remote.webSocketServer().port()) +
                              "/?code=Ab3dEf7h"));
  }
  // Waits for the server's own count, since a line sent earlier would miss a client still
  // connecting.
  ASSERT_TRUE(remoteCtlWait([&] { return remote.webSocketServer().clientCount() == 2; }));
  // The clock moves before each tick, so the second tick's silence comes from the unchanged state,
  // not from a standing clock.
  f.now += 2000;
  remote.statusTick();
  f.now += 2000;
  remote.statusTick();  // the same state: nothing more
  ASSERT_TRUE(remoteCtlWait([&] { return !heard[0].isEmpty() && !heard[1].isEmpty(); }));
  EXPECT_EQ(heard[0].size(), 1);
  EXPECT_TRUE(heard[1].first().startsWith("V3|English|"));
  EXPECT_TRUE(f.profileLines.isEmpty());  // the WebSocket carrier has them
  EXPECT_EQ(remote.sendState().icon, "RemoteOK");
  EXPECT_TRUE(remote.sendState().text.endsWith("(WebSocket)"));

  // One client leaves: the other still gets the next change.
  clients[0]->close();
  ASSERT_TRUE(remoteCtlWait([&] { return remote.webSocketServer().clientCount() == 1; }));
  f.state.language = "Deutsch";
  f.now += 2000;
  remote.statusTick();
  ASSERT_TRUE(remoteCtlWait([&] { return heard[1].size() == 2; }));
  EXPECT_TRUE(heard[1].last().startsWith("V3|Deutsch|"));

  // Handed straight to the controller, not sent through a socket; the answer still travels to the
  // remaining client.
  remote.remoteReceived("ACTION|KEEPALIVE_PING");
  ASSERT_TRUE(remoteCtlWait([&] { return heard[1].contains("KEEPALIVE_PONG"); }));
  EXPECT_TRUE(remote.receiveState().text.startsWith("Last received: "));

  // Without WebSocket clients the companion's profile gets the line.
  clients[1]->close();
  ASSERT_TRUE(remoteCtlWait([&] { return remote.webSocketServer().clientCount() == 0; }));
  f.profileConnected = true;
  // The state is still the one sent with "Deutsch", yet the newly connected profile is due a line:
  // exactly one by the end of the tick.
  remote.remoteProfileConnected();
  f.now += 2000;
  remote.statusTick();
  EXPECT_EQ(f.profileLines.size(), 1);
  EXPECT_TRUE(remote.sendState().text.endsWith("(Tethering)"));

  // The same call that switched the link on now switches it off.
  remote.applyRemoteControlState(TRemoteSwitchSender::button);
  EXPECT_FALSE(remote.webSocketServer().active());
  EXPECT_FALSE(f.manager);
}

TEST_F(TRemoteControllerTest, TheAccessCodeIsMadeOnceStoredScrambledAndRenewed) {
  TConfigList config;
  bool changed = false;
  const QString code = TRemoteController::accessCode(config, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(code.size(), 8);
  EXPECT_FALSE(config.getStringValue("RemoteAccessCode", {}, false).contains(code));
  // Cleared by hand, so the check below shows what the second call did. Only config links the two
  // calls, so the code must be recovered from its scrambled text.
  changed = false;
  EXPECT_EQ(TRemoteController::accessCode(config, changed), code);
  EXPECT_FALSE(changed);
  const QString renewed = TRemoteController::renewAccessCode(config);
  EXPECT_NE(renewed, code);
  // The renewed code has replaced the old one in config, not merely been returned.
  EXPECT_EQ(TRemoteController::accessCode(config, changed), renewed);
}

}  // namespace
