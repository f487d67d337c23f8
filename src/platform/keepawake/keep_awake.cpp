/*
 * Keeps the machine awake during a ride through two D-Bus inhibits: one at the screen saver
 * service on the session bus, one at the login manager on the system bus. The cookie and the file
 * descriptor record which of them are held, so repeated calls ask just for what is missing and
 * release what is there. Each step returns an empty text on success or a failure text, and one
 * failing does not stop the other.
 */
#include "platform/keepawake/keep_awake.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>

namespace {

const QString kAppName = QStringLiteral("Spindora");
const QString kReason = QStringLiteral("Training in progress");
// A call that does not answer within this time is given up: keep-awake must
// not hold up the start of a ride.
constexpr int kCallTimeoutMs = 2000;

// Also serves as the interface name in the calls below, while the login manager has a separate
// one.
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLoginService = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginInterface = QStringLiteral("org.freedesktop.login1.Manager");

QString joinFailures(const QStringList& failures) {
  return failures.join(QStringLiteral("; "));
}

}  // namespace

TDBusKeepAwake::TDBusKeepAwake() = default;

TDBusKeepAwake::TDBusKeepAwake(QDBusConnection sessionBus, QDBusConnection systemBus)
    : sessionBus_(std::move(sessionBus)), systemBus_(std::move(systemBus)) {}

// Gives back whatever is still held; a failure text is dropped here.
TDBusKeepAwake::~TDBusKeepAwake() { setCritical(false); }

// The connection is opened on first use unless the constructor was given one.
QDBusConnection& TDBusKeepAwake::sessionBus() {
  if (!sessionBus_) sessionBus_ = QDBusConnection::sessionBus();
  return *sessionBus_;
}

QDBusConnection& TDBusKeepAwake::systemBus() {
  if (!systemBus_) systemBus_ = QDBusConnection::systemBus();
  return *systemBus_;
}

// Blocks for the answers, up to 2000 ms for each call. If the sleep lock was gained but the screen
// saver failed, a second call with true retries the screen saver alone.
QString TDBusKeepAwake::setCritical(bool critical) {
  QStringList failures;
  if (critical) {
    if (!screenSaverCookie_) failures << inhibitScreenSaver();
    if (!sleepLock_.isValid()) failures << inhibitSleep();
  } else {
    if (screenSaverCookie_) failures << releaseScreenSaver();
    sleepLock_ = QDBusUnixFileDescriptor();  // closing it ends the inhibit
  }
  // Successful steps left empty texts in the list; without this they would show up as stray
  // separators.
  failures.removeAll(QString());
  return joinFailures(failures);
}

QString TDBusKeepAwake::inhibitScreenSaver() {
  if (!sessionBus().isConnected()) return QStringLiteral("screen saver: no session bus");
  QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
                                                     kScreenSaverService, QStringLiteral("Inhibit"));
  call << kAppName << kReason;
  const QDBusReply<uint> reply = sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
  if (!reply.isValid()) return QStringLiteral("screen saver: ") + reply.error().message();
  screenSaverCookie_ = reply.value();
  return {};
}

QString TDBusKeepAwake::releaseScreenSaver() {
  QDBusMessage call = QDBusMessage::createMethodCall(
      kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("UnInhibit"));
  call << *screenSaverCookie_;
  // Forgotten before the call, after its value went into the message: even if the release fails,
  // the old cookie is not used again and the next inhibit asks for a new one.
  screenSaverCookie_.reset();
  if (!sessionBus().isConnected()) return QStringLiteral("screen saver: no session bus");
  const QDBusMessage reply = sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage)
    return QStringLiteral("screen saver: ") + reply.errorMessage();
  return {};
}

QString TDBusKeepAwake::inhibitSleep() {
  if (!systemBus().isConnected()) return QStringLiteral("sleep: no system bus");
  QDBusMessage call = QDBusMessage::createMethodCall(kLoginService, kLoginPath, kLoginInterface,
                                                     QStringLiteral("Inhibit"));
  // Covers both automatic idle actions and sleep; the block mode holds them off until the lock is
  // released, rather than just delaying them.
  call << QStringLiteral("idle:sleep") << kAppName << kReason << QStringLiteral("block");
  const QDBusReply<QDBusUnixFileDescriptor> reply =
      systemBus().call(call, QDBus::Block, kCallTimeoutMs);
  if (!reply.isValid()) return QStringLiteral("sleep: ") + reply.error().message();
  // The lock lasts as long as this descriptor stays open, so it has to be kept in the member
  // beyond the reply.
  sleepLock_ = reply.value();
  return {};
}
