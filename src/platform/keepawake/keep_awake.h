#pragma once
// Keeping the computer awake during a ride: neither system sleep nor the
// screen saver may start although nobody touches keyboard or mouse.
//
// TDBusKeepAwake is the system side of the foundation's TKeepAwakeBackend
// (foundation/keep_awake_backend.h): it asks the desktop's screen saver and
// the login manager over D-Bus. TSystemCritical decides when to call.

#include "foundation/keep_awake_backend.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>

#include <optional>

// Inhibits the screen saver (org.freedesktop.ScreenSaver on the session bus)
// and idle and sleep (org.freedesktop.login1 on the system bus). Either part
// may be missing on a machine; the other still works.
class TDBusKeepAwake : public TKeepAwakeBackend {
public:
  // The desktop's buses, each connected at the first inhibit that needs it:
  // the program makes this at its start, long before a ride, and the system
  // bus's connection (a handshake the first window has no use for) would
  // delay that window.
  TDBusKeepAwake();
  TDBusKeepAwake(QDBusConnection sessionBus, QDBusConnection systemBus);
  ~TDBusKeepAwake() override;

  QString setCritical(bool critical) override;

  bool holdsScreenSaverInhibit() const { return screenSaverCookie_.has_value(); }
  bool holdsSleepInhibit() const { return sleepLock_.isValid(); }

private:
  QString inhibitScreenSaver();
  QString releaseScreenSaver();
  QString inhibitSleep();
  QDBusConnection& sessionBus();
  QDBusConnection& systemBus();

  // Unset until first needed (the default constructor's buses).
  std::optional<QDBusConnection> sessionBus_;
  std::optional<QDBusConnection> systemBus_;
  std::optional<uint> screenSaverCookie_;
  // The login manager holds the inhibit while this descriptor is open.
  QDBusUnixFileDescriptor sleepLock_;
};
