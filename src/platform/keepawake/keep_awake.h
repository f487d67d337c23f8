#pragma once
// Keeping the computer awake during a ride: neither system sleep nor the
// screen saver may start although nobody touches keyboard or mouse.
//
// TKeepAwakeBackend is the system side; TDBusKeepAwake asks the desktop's
// screen saver and the login manager over D-Bus, TCountingKeepAwake stands in
// for them in tests. The foundation's TSystemCritical decides when to call.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>

#include <optional>

class TKeepAwakeBackend {
public:
  virtual ~TKeepAwakeBackend() = default;
  // true: hold the request; false: release it. Returns an empty text when
  // everything went through, else what failed (the caller logs it and goes
  // on: a ride works without keep-awake).
  virtual QString setCritical(bool critical) = 0;
};

// Inhibits the screen saver (org.freedesktop.ScreenSaver on the session bus)
// and idle and sleep (org.freedesktop.login1 on the system bus). Either part
// may be missing on a machine; the other still works.
class TDBusKeepAwake : public TKeepAwakeBackend {
public:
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

  QDBusConnection sessionBus_;
  QDBusConnection systemBus_;
  std::optional<uint> screenSaverCookie_;
  // The login manager holds the inhibit while this descriptor is open.
  QDBusUnixFileDescriptor sleepLock_;
};

// Test double: counts the calls and remembers the last request.
class TCountingKeepAwake : public TKeepAwakeBackend {
public:
  QString setCritical(bool critical) override {
    ++calls;
    (critical ? onCalls : offCalls)++;
    this->critical = critical;
    return failure;
  }
  int calls = 0;
  int onCalls = 0;
  int offCalls = 0;
  bool critical = false;
  QString failure;  // returned by every call, to act out a failing system
};
