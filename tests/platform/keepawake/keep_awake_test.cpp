/*
 * Runs the D-Bus keep-awake backend against a private dbus-daemon, on which two fake services play
 * the screen saver and the login manager. The fixture starts the bus, registers the fakes through
 * a service connection and gives the backend a separate client connection. The backend's calls
 * reach the fakes' slots on a service thread, and the tests read the effects back from counters,
 * the released cookie and the state of a pipe. The last two tests need no bus: one hands over
 * connections that never opened, the other checks the counting double.
 */
#include "platform/keepawake/keep_awake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <poll.h>
#include <unistd.h>

namespace {

// The desktop's screen saver as the keep-awake backend sees it.
class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
  // Atomic, since the slot writes it on the service thread while the test thread reads it.
  std::atomic<int> inhibits{0};
  // Starts at 0, so a 42 here shows that UnInhibit ran and got the very cookie Inhibit handed out.
  std::atomic<uint> released{0};
public slots:
  uint Inhibit(const QString& /*app*/, const QString& /*reason*/) {
    ++inhibits;
    return 42;
  }
  void UnInhibit(uint cookie) { released = cookie; }
};

// The login manager: hands out the write end of a pipe; the inhibit lasts
// while the caller keeps it open, which the test sees as no end-of-file on
// the read end.
class FakeLoginManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
  FakeLoginManager() {
    int fds[2];
    // If pipe() fails both ends stay -1, which the destructor skips.
    if (pipe(fds) == 0) {
      readEnd = fds[0];
      writeEnd = fds[1];
    }
  }
  ~FakeLoginManager() override {
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
  }
  std::atomic<int> inhibits{0};
  QString what;
  int readEnd = -1;
  int writeEnd = -1;
public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& w, const QString&, const QString&,
                                  const QString&) {
    ++inhibits;
    what = w;
    QDBusUnixFileDescriptor handed(writeEnd);  // a copy travels to the caller
    // The wrapper holds a duplicate of the descriptor, so the original must be closed here: a
    // write end left open in the fake would keep the pipe from ever reaching end of file. The -1
    // keeps the destructor from closing the same number a second time.
    close(writeEnd);
    writeEnd = -1;
    return handed;
  }
};

// True once every write end of the pipe is closed (end of file on read).
bool pipeClosed(int readEnd) {
  const QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired()) {
    pollfd p{readEnd, POLLIN, 0};
    // When the last writer closes, poll() reports the hang-up and read() returns 0. A byte in the
    // pipe would make read() return 1 and the loop go on. The 50 ms slices let the 10 s deadline
    // be checked while nothing happens.
    if (poll(&p, 1, 50) > 0) {
      char c;
      if (read(readEnd, &c, 1) == 0) return true;
    }
  }
  return false;
}

// A private message bus with both fakes served from their own thread.
class KeepAwakeBusTest : public testing::Test {
protected:
  QProcess daemon;
  QThread serviceThread;
  FakeScreenSaver* screenSaver = nullptr;
  FakeLoginManager* login = nullptr;
  QString address;

  void SetUp() override {
    // With --nofork the bus stays the direct child, so kill() in TearDown ends it. --print-address
    // writes the address to standard output, where the first line is read below.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    // scripts/setup-deps.sh installs it; without the bus the tests fail.
    ASSERT_TRUE(daemon.waitForReadyRead(10000))
        << "dbus-daemon did not start (package dbus-daemon): " << daemon.errorString().toStdString();
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    QDBusConnection service = QDBusConnection::connectToBus(address, "keepawake-service");
    ASSERT_TRUE(service.isConnected());
    screenSaver = new FakeScreenSaver;
    login = new FakeLoginManager;
    // The slots run in the thread their object lives in. Moved away from the test thread, the
    // fakes can answer while that thread waits in a backend call.
    screenSaver->moveToThread(&serviceThread);
    login->moveToThread(&serviceThread);
    serviceThread.start();
    ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", screenSaver,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerObject("/org/freedesktop/login1", login,
                                       QDBusConnection::ExportAllSlots));
    // The names are claimed after the objects are registered, so a caller that finds a name also
    // finds the object behind it.
    ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(service.registerService("org.freedesktop.login1"));
  }
  void TearDown() override {
    // The connections go first, so no new call reaches the fakes. They are deleted only once their
    // thread has ended, as it may still be running one of their slots until then.
    QDBusConnection::disconnectFromBus("keepawake-service");
    QDBusConnection::disconnectFromBus("keepawake-client");
    serviceThread.quit();
    serviceThread.wait();
    delete screenSaver;
    delete login;
    daemon.kill();
    daemon.waitForFinished();
  }
  // connectToBus() returns the existing connection when the name is already in use, so both
  // arguments of a backend made with client() share one connection.
  QDBusConnection client() { return QDBusConnection::connectToBus(address, "keepawake-client"); }
};

TEST_F(KeepAwakeBusTest, InhibitsBothAndReleasesBoth) {
  {
    TDBusKeepAwake backend(client(), client());
    EXPECT_EQ(backend.setCritical(true), "");
    EXPECT_TRUE(backend.holdsScreenSaverInhibit());
    EXPECT_TRUE(backend.holdsSleepInhibit());
    EXPECT_EQ(screenSaver->inhibits.load(), 1);
    EXPECT_EQ(login->inhibits.load(), 1);
    EXPECT_EQ(login->what, "idle:sleep");
    EXPECT_EQ(backend.setCritical(true), "") << "held requests are not asked for again";
    EXPECT_EQ(screenSaver->inhibits.load(), 1);
    EXPECT_EQ(backend.setCritical(false), "");
    EXPECT_EQ(screenSaver->released.load(), 42u);
    EXPECT_FALSE(backend.holdsSleepInhibit());
    // Checked while the backend still lives, so it is setCritical(false) and not the destructor
    // that closed the descriptor.
    EXPECT_TRUE(pipeClosed(login->readEnd)) << "the sleep inhibit ended";
  }
}

TEST_F(KeepAwakeBusTest, DestroyingTheBackendReleases) {
  {
    TDBusKeepAwake backend(client(), client());
    ASSERT_EQ(backend.setCritical(true), "");
  }
  EXPECT_EQ(screenSaver->released.load(), 42u);
  EXPECT_TRUE(pipeClosed(login->readEnd));
}

// The program makes its backend at the start, long before a ride: the
// desktop's buses are connected at the first inhibit, not before.
TEST_F(KeepAwakeBusTest, TheDesktopsBusesAreConnectedAtTheFirstInhibit) {
  // A backend made without connections looks up the desktop's buses itself. Both variables name
  // the private bus, so it meets the fakes there.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
  // Picks up by name the connection SetUp opened, so counting the clients adds none.
  QDBusConnection service("keepawake-service");
  // The bus's clients: each connection holds one unique name (":1.4").
  const auto clients = [&service] {
    const QStringList names = service.interface()->registeredServiceNames().value();
    // Well-known names such as org.freedesktop.login1 are in the list too and must not count as
    // clients.
    return std::count_if(names.begin(), names.end(), [](const QString& name) { return name.startsWith(':'); });
  };
  const auto before = clients();
  {
    TDBusKeepAwake backend;
    EXPECT_EQ(clients(), before) << "made, it connects to no bus";
    EXPECT_EQ(backend.setCritical(false), "");
    EXPECT_EQ(clients(), before) << "nothing to release, nothing connected";
    EXPECT_EQ(backend.setCritical(true), "");
    // Only growth is asked for, so one shared connection or one for each bus both pass.
    EXPECT_GT(clients(), before);
    EXPECT_EQ(screenSaver->inhibits.load(), 1);
    EXPECT_EQ(login->inhibits.load(), 1);
  }
  EXPECT_EQ(screenSaver->released.load(), 42u);
  EXPECT_TRUE(pipeClosed(login->readEnd));
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(KeepAwakeTest, MissingBusesAreReportedNotFatal) {
  QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "none");
  TDBusKeepAwake backend(none, none);
  const QString failure = backend.setCritical(true);
  EXPECT_TRUE(failure.contains("screen saver: no session bus")) << failure.toStdString();
  EXPECT_TRUE(failure.contains("sleep: no system bus")) << failure.toStdString();
  EXPECT_FALSE(backend.holdsScreenSaverInhibit());
  // Nothing was acquired, so there is nothing to release and the missing buses are no failure
  // here.
  EXPECT_EQ(backend.setCritical(false), "");
  QDBusConnection::disconnectFromBus("none");
}

TEST(KeepAwakeTest, CountingFake) {
  TCountingKeepAwake fake;
  fake.failure = "down";
  EXPECT_EQ(fake.setCritical(true), "down");
  EXPECT_EQ(fake.setCritical(false), "down");
  // Both calls are counted although each returned the failure text.
  EXPECT_EQ(fake.calls, 2);
  EXPECT_EQ(fake.onCalls, 1);
  EXPECT_EQ(fake.offCalls, 1);
  EXPECT_FALSE(fake.critical);
}

}  // namespace

#include "keep_awake_test.moc"
