#pragma once
// A search runs in discovery periods: the manager scans one service for
// discoveryMs, and the Bluetooth timer (a job of the tool timer) ends each
// period after discoveryMs + discoveryMsWait. At the end of a period a
// Search New moves on to its next service (without end), a reconnect counts
// its periods and, once six have passed without all stored devices, asks
// whether the missing ones are to be skipped (question 2, or 94 when devices
// nobody stored were seen meanwhile); an ANT+ search looks for new monitors.
// The next period starts in continueBLESearch, which also ends a reconnect
// that has nothing left to find.
//
// Main thread (the tool timer's tick, the answers); the forced
// power-from-trainer of the missing-devices step runs on the connection
// thread, and the question follows once it is done.

#include "app/connections/reconnect_core.h"

#include <QUuid>

#include <atomic>

class TDiscoveryPeriods {
public:
  explicit TDiscoveryPeriods(TReconnectCore& core);

  void enableBLETimer();
  void disableBLETimer();
  bool bleTimerEnabled() const { return enabled_; }

  // The end of a period.
  void bleTimerTimer();
  // The next period, or the end of a reconnect.
  void continueBLESearch();
  // No to 2 and 94, and OK to 94: the retries start anew, ANT+ searches resume.
  void continueSearchAfterQuestion();

  // The stored devices still searched under the service, ", "-joined combo
  // texts; "additional devices" for none.
  QString getSearchedDevicesText(const QUuid& service) const;
  // A slot's device for messages (ends in a blank but for one case of the
  // typed form).
  static QString getSlotDeviceText(const QString& combo, const QString& label);
  QString getSlotDeviceTextWithType(TDeviceType type, const QString& combo, const QString& label) const;
  // Drops identifiers the device list knows from the skipped ones.
  void removeKnownFromSkipped();

  // Yes to 2 and 94: the searched service's missing slots leave the
  // reconnect list and the counters, the search goes on.
  void skipMissingDevices();
  // OK to 94: the one stored device of the searched service takes the
  // identifier seen last (a whole, non-empty, different one only); false
  // when nothing was renamed (the rider is told why).
  bool useOtherIdentifier();
  // The riders' stored identifiers follow a renamed device (old, new).
  std::function<void(const QString& oldId, const QString& newId)> renameRiderDevices;
  std::function<void()> saveConnections;

  static const QString kSearchTrainerSuffixTacx, kSearchTrainerSuffixCycleOps;

private:
  void missingDevices(qint64 begin);
  void finishMissing(qint64 begin, bool trainerServes1, bool trainerServes2);
  // The reconnect list holds an entry for label (one-way: the entry
  // contains it).
  bool inReconnectList(const QString& label, bool oneWay = false) const;
  void removeFromReconnectList(const QString& label, bool oneWay = false);
  void addPerformance(const QString& name, qint64 begin);
  QString slotText(int rider, TSlotKind kind) const;

  TReconnectCore& c_;
  std::atomic<bool> enabled_{false};
  // A missing-devices step waits for the connection thread.
  std::atomic<bool> missingPending_{false};
};
