#pragma once
// The program's device connections (TConnectionsController) over simulated
// devices, a simulated ANT+ stick and a manual clock, with the deferred-action
// worker's rows and recording hooks: what the reconnect asks and shows.
// Tests make rigs on the heap, as the other device rigs: the threads of a rig
// then never meet a stack frame that a later test reuses.

#include "app/connections/connections_controller.h"
#include "app/shell/rider_display_worker.h"
#include "devices/ant_plus_connector.h"
#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "platform/ant/sim_ant_receiver.h"
#include "platform/ble/sim_ble_backend.h"
#include "platform/ble/sim_peripherals.h"
#include "platform/ble/sim_trainers.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

// The simulated devices as the device lists name them ("name [address]").
inline const QString kBike = QStringLiteral("Bike [AA0000000001]");
inline const QString kMeter = QStringLiteral("Meter [AA0000000003]");
inline const QString kBelt = QStringLiteral("Belt [AA0000000004]");

struct TReconnectRig {
  TManualBleClock clock;
  TSimBleBackend sim{clock};
  TUpdateLabelList labels;
  TEnableCheckBoxList boxes;
  TRiderGrid grid1, grid2;
  TDeviceList devices;
  TSimAntReceiver antReceiver{TAntNetworkKey{}};
  std::unique_ptr<TConnectionsController> controller;
  TRiderDisplayWorker worker{[this] { return clock.nowMs(); }};
  // What the reconnect posted.
  struct TQuestion {
    QString text;
    int yes = 0, no = 0;
  };
  std::vector<TQuestion> questions;
  QStringList infos;
  int logClears = 0;
  bool rideRunning = false;
  qint64 periodStartMs = 0;
  // The connection channel's lines (the log's threads write them too).
  mutable std::mutex logMutex;
  QStringList logLines;

  // strict: the simulated backend keeps QtBluetooth's rules.
  explicit TReconnectRig(bool strict = false) {
    sim.setStrict(strict);
    TMainThread::adopt();
    TMyBluetoothLE::clearDiscoveredServicesList();
    controller = std::make_unique<TConnectionsController>(
        TConnectionsController::TParts{sim, labels, boxes, grid1, grid2, &devices, &antReceiver}, &clock);
    controller->registerRows(worker);
    TReconnectHooks& h = core().hooks;
    h.showQuestion = [this](const QString& text, int yes, int no) { questions.push_back({text, yes, no}); };
    h.showInfo = [this](const QString& text, TReconnectInfo, int) { infos << text; };
    h.clearConnectionLog = [this] { ++logClears; };
    h.rideRunning = [this] { return rideRunning; };
    h.periodStarted = [this] { periodStartMs = clock.nowMs(); };
    // Waits on the layer's clock let the simulated world act.
    clock.setSleepHook([this](int) { sim.tick(); });
    TBleLog::setCapture([this](TBleLog::TChannel channel, const QString& line) {
      if (channel != TBleLog::TChannel::connectionsInfo && channel != TBleLog::TChannel::info) return;
      std::lock_guard lock(logMutex);
      logLines << line;
    });
  }
  ~TReconnectRig() {
    controller->close();
    TBleLog::setCapture({});
  }
  bool logged(const QString& line) const {
    std::lock_guard lock(logMutex);
    return logLines.contains(line);
  }

  TReconnectCore& core() { return *controller->core(); }
  TReconnect& reconnect() { return *controller->reconnect(); }
  TDiscoveryPeriods& periods() { return *controller->periods(); }
  TLostConnections& lost() { return *controller->lost(); }
  TAntHeartRate& ant() { return *controller->antHeartRate(); }
  TBleSearchState& state() { return controller->searchState(); }
  TMyBluetoothManager& manager() { return controller->manager(); }

  template <class T>
  T* add(std::unique_ptr<T> peripheral) {
    return sim.addPeripheral(std::move(peripheral));
  }
  // A slot that remembers label, its boxes ticked (or not).
  void store(int rider, TSlotKind kind, const QString& label, bool ticked = true) {
    const TSlotControls c = TDeviceSlots::controls(rider, kind);
    labels.addNewElement(c.nameLabel, label);
    if (kind != TSlotKind::powerII) labels.addNewElement(c.combo, label);
    boxes.addNewElement("cbConnectionsRider" + QString::number(rider));
    if (kind != TSlotKind::powerII) boxes.addNewElementStatus(c.checkBox, ticked);
  }
  TDevice* known(TDeviceType type, const QString& id) {
    auto lock = devices.lock();
    return devices.add(std::make_unique<TDevice>(type, id, TDeviceList::parseDeviceIdentifier(id)));
  }
  QList<QUuid> services() { return manager().bluetoothLEDeviceTypeList.toList(); }
  QString text(const TControlId& control) const { return labels.getCurrentText(control); }
  QString status(int rider, TSlotKind kind) const {
    return text(TDeviceSlots::controls(rider, kind).statusLabel);
  }
  // The status's first item; location and battery follow when the device
  // has answered their reads.
  QString statusWord(int rider, TSlotKind kind) const { return status(rider, kind).section('/', 0, 0); }
  bool hasDevice(int rider, TSlotKind kind) { return core().hasDevice(rider, kind); }

  // Lets the simulated devices, the main thread's hand-overs, the worker
  // (which starts the connection thread) and that thread run until done()
  // or rounds are used up; each round moves the clock by stepMs.
  bool settle(const std::function<bool()>& done, int rounds = 200, int stepMs = 100) {
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      sim.tick();
      TMainThread::checkSynchronize();
      worker.riderDisplayTimer();
      TMainThread::waitFor([this] { return !controller->connector().inProcessBLEInitialisation; },
                           std::chrono::seconds(30));
      TMainThread::checkSynchronize();
      clock.advance(stepMs);
      // The tool timer ends the discovery periods.
      if (periods().bleTimerEnabled() &&
          clock.nowMs() - periodStartMs >= manager().discoveryMs + manager().discoveryMsWait) {
        periodStartMs = clock.nowMs();
        periods().bleTimerTimer();
      }
    }
    return done();
  }
  // One end of a discovery period as the tool timer calls it.
  void endPeriod() {
    // What the period's discovery found reaches the main thread first.
    sim.tick();
    TMainThread::checkSynchronize();
    clock.advance(manager().discoveryMs + manager().discoveryMsWait);
    periods().bleTimerTimer();
    TMainThread::checkSynchronize();
  }
};
