#pragma once
// ANT+ heart-rate monitors in the heart-rate slots: a slot label holding
// "ANT+ " and the monitor's number stands for an ANT+ monitor instead of a
// Bluetooth LE belt. The connector polls the receiver on its own thread;
// here, on every run of the deferred-action worker while it runs, each
// rider's heart rate goes into the training and the grid, the slot's status
// follows ("connected", "disconnected" after 31 s without a beat), and a
// silent monitor resets the receiver at most once a minute. At the end of a
// discovery period of an ANT+ search, monitors not stored yet are stored
// and given to the slot that searches.
//
// Main thread.

#include "app/connections/reconnect_core.h"

class TRiderDisplayWorker;

class TAntHeartRate {
public:
  explicit TAntHeartRate(TReconnectCore& core);

  // Starts the receiver or resets it; a failure shows texts 2194/2195.
  void startOrResetAntPlus();
  // Worker row 23 (only while the connector runs).
  void processANTHRM();
  // The end of a discovery period of the ANT+ search.
  void endOfPeriod();
  void registerRows(TRiderDisplayWorker& worker);

  // A silent monitor: this many whole seconds without a beat.
  static constexpr qint64 kSilentSeconds = 31;
  // The receiver is reset at most this often while a monitor is silent.
  static constexpr qint64 kResetSeconds = 60;
  // An ANT+ search restarts the receiver after this long without news.
  static constexpr qint64 kSearchResetSeconds = 30;

private:
  // One rider's pass; true when the monitor is silent.
  bool processRider(int rider, qint64 nowMs, bool& sampleDue);
  // Seconds between a connector time and now.
  qint64 secondsSince(double date, qint64 nowMs) const;
  QString lastBeatText(int rider) const;

  TReconnectCore& c_;
};
