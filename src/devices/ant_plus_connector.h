#pragma once
// ANT+ heart-rate belts for the two riders.
//
// The connector starts the ANT+ receiver, polls it once a second on a thread
// of its own, keeps the last heart rate, beat count and beat time of every
// receiver slot, matches each rider's configured ANT+ ID to a slot and
// answers the device connections' questions per rider: heart rate, new beat
// or not, connected or not, time of the last beat.
//
// Matching: a configured ID is a text (for example the device description on
// the connections page) that contains the monitor's device number; a slot
// matches when one of the ID's digit runs is that number as a whole, so the
// ID "12345" never matches the monitors 123 or 45.
//
// Threads: the main thread starts, resets and closes; the poll thread writes
// the slot table; both read it. One lock guards the slot table and the rider
// fields. Closing stops and joins the poll thread before the receiver is
// closed, so the receiver is never read after its close.

#include "foundation/date_time.h"
#include "platform/ant/ant_hr_receiver.h"
#include "platform/ble/ble_clock.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TAntPlusConnector {
public:
  static constexpr int kSlots = TAntHrReceiver::kMaxSlots;
  static constexpr int kRoundMs = 1000;
  static constexpr qint64 kValueHoldSeconds = 10;  // value becomes 0 after this
  static constexpr qint64 kConnectedSeconds = 60;  // "connected" within this

  // receiver and clock outlive the connector.
  explicit TAntPlusConnector(TAntHrReceiver& receiver,
                             TBleClock& clock = TSystemBleClock::instance());
  ~TAntPlusConnector();
  TAntPlusConnector(const TAntPlusConnector&) = delete;
  TAntPlusConnector& operator=(const TAntPlusConnector&) = delete;

  void initValues();
  // The first time (or after a close): start the receiver and the poll
  // thread; afterwards: reset the receiver.
  bool startOrResetAntPlus();
  bool initAntPlusConnector();
  bool resetAntPlusConnector();
  bool startAntPlusThread();
  bool closeAntPlusConnector();

  // One poll round (the poll thread runs one per second).
  void pollRound();

  bool setHRMRider1ID(const QString& value) { return setRiderID(0, value); }
  bool setHRMRider2ID(const QString& value) { return setRiderID(1, value); }
  bool hasHRMRider1ID() const { return !riderField(0).id.isEmpty(); }
  bool hasHRMRider2ID() const { return !riderField(1).id.isEmpty(); }
  bool hasHRMRider1Index() const { return riderField(0).index >= 0; }
  bool hasHRMRider2Index() const { return riderField(1).index >= 0; }
  bool isHRMRider1Connected() const { return isRiderConnected(0); }
  bool isHRMRider2Connected() const { return isRiderConnected(1); }
  // -1: no slot matched; -2: no new beat since the last query; else bpm.
  qint16 getHRMRider1() { return getRiderHeartRate(0); }
  qint16 getHRMRider2() { return getRiderHeartRate(1); }
  // 0 when no slot is matched, else the time of the slot's last beat.
  TDateTime getHRMRiderLastBeat1() const { return riderLastBeat(0); }
  TDateTime getHRMRiderLastBeat2() const { return riderLastBeat(1); }
  // Swaps ID, slot, last returned beat count and search flag of the riders.
  void switchDevices();

  // The device connections set these while they wait for a rider's monitor.
  bool searchHRM1() const { return riderField(0).search; }
  bool searchHRM2() const { return riderField(1).search; }
  void setSearchHRM1(bool value) { setSearch(0, value); }
  void setSearchHRM2(bool value) { setSearch(1, value); }

  // Readings (copies taken under the lock).
  QString hrmRider1ID() const { return riderField(0).id; }
  QString hrmRider2ID() const { return riderField(1).id; }
  int hrmRider1Index() const { return riderField(0).index; }
  int hrmRider2Index() const { return riderField(1).index; }
  int hrmCount() const;
  int hrmValue(int slot) const;
  int hrmBeatCount(int slot) const;
  int hrmID(int slot) const;
  int rqCount() const;
  bool hasHRMRiderID() const;
  TDateTime lastInit() const;
  bool isRunning() const { return isRunning_; }
  bool isStopped() const { return isStopped_; }
  bool isInitialised() const { return isInitialised_; }

  // True when the ID text holds the device number as a whole digit run
  // (leading zeros aside).
  static bool idMatchesDeviceNumber(const QString& id, quint16 deviceNumber);

  // Waits (up to timeoutMs of real time) until at least count poll rounds
  // have been finished since the start (counted like rqCount); for callers that must know the thread has polled.
  bool waitForRounds(int count, int timeoutMs) const;

private:
  struct TRiderHrm {
    QString id;
    int index = -1;
    int lastBeatCount = -1;
    bool search = false;
  };
  struct TSlot {
    int value = 0;
    int beatCount = -1;
    qint64 lastBeatMs = 0;
    quint16 id = 0;
  };

  TRiderHrm riderField(int rider) const;
  void setSearch(int rider, bool value);
  bool setRiderID(int rider, const QString& value);
  bool isRiderConnected(int rider) const;
  qint16 getRiderHeartRate(int rider);
  TDateTime riderLastBeat(int rider) const;
  // Matches unmatched riders against the slots; logs each check.
  void matchRiders();
  void stopPollThread();
  void pollLoop();

  TAntHrReceiver& receiver_;
  TBleClock& clock_;

  // One round at a time: a round reads the receiver unlocked and applies
  // what it read afterwards, so an older read must not land after a newer.
  std::mutex roundMutex_;
  mutable std::mutex mutex_;  // everything below but the atomics
  int hrmCount_ = 0;
  std::array<TSlot, kSlots> slots_{};
  std::array<TRiderHrm, 2> riders_{};
  int rqCount_ = 0;
  int roundsDone_ = 0;  // rounds finished, failed ones included
  bool hasHRMRiderID_ = false;
  qint64 lastInitMs_ = 0;
  mutable std::condition_variable roundDone_;

  std::atomic<bool> isRunning_{false};
  std::atomic<bool> isStopped_{false};
  std::atomic<bool> isInitialised_{false};
  std::mutex waitMutex_;
  std::condition_variable wake_;
  std::thread pollThread_;
};
