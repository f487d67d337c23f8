#pragma once
// Rider 1's devices until the device connections take over: the first
// trainer (Fitness Machine service) and the first power meter (Cycling
// Power service) a scan finds are connected to rider 1 through the
// Bluetooth manager and the queue's service thread. The power meter's
// values keep rider 1's last power and, while the ride waits for the first
// pedal stroke, press Play (deferred action 6) once power arrives; while
// rider 1's training runs they are recorded and combined into samples.
//
// Threads: connect() runs on the main thread and hands the scan and the
// set-up to a connection thread; notifications arrive on the Bluetooth
// service thread. The device objects are published once set up and live
// until the stand-in is destroyed (after the service thread has stopped).

#include "app/ride/ride_ports.h"
#include "app/ride/sample_combiner.h"
#include "app/ride/trainer_port.h"
#include "app/shell/deferred_actions.h"
#include "devices/bluetooth_le_power.h"
#include "devices/bluetooth_le_service.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/my_bluetooth_manager.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TRideDevicesStandIn : public IRideDevices, public IBleDeviceConnections, public ISendLogs {
public:
  // combiner: folds the recorded values after each power value (may be null).
  TRideDevicesStandIn(TBleBackend& backend, TBleClock& clock, TRideState& state,
                      TDeferredActions& deferredActions, TSampleCombiner* combiner = nullptr);
  ~TRideDevicesStandIn() override;
  TRideDevicesStandIn(const TRideDevicesStandIn&) = delete;
  TRideDevicesStandIn& operator=(const TRideDevicesStandIn&) = delete;

  // Switches Bluetooth on and starts connecting rider 1's devices.
  void connect();
  // Both devices are set up (or the attempt has ended).
  bool connected() const { return trainer_.load() != nullptr && power_.load() != nullptr; }
  bool connectFinished() const { return finished_.load(); }
  TBluetoothLEService& service() { return service_; }

  // ---- IRideDevices ----------------------------------------------------------------------
  TRiderBoxes boxes(int rider) const override;
  TRideDeviceFacts trainer(int rider) const override;
  TRideDeviceFacts power(int rider) const override;
  ITrainingTrainer* trainerPort(int rider) override;
  IRideKeepAlive* keepAlivePort(int rider) override;
  void setRecording(int rider, std::shared_ptr<TTraining> training) override;
  std::shared_ptr<TTraining> recording(int rider) const override;
  bool virtualShifting(int rider) const override;
  std::optional<int> virtualGear(int rider) const override;
  std::optional<int> shift(int rider, int change, bool forceSim) override;

  // ---- IBleDeviceConnections (Bluetooth service thread) -----------------------------------
  void processBLECharacteristicRead(const TBleNotification& notification) override;
  void processNewDevice(const QString& identifier, const QString& deviceName,
                        int deviceIndex) override;
  void checkLastCon(int, TBleDevice*) override {}

  // ---- ISendLogs -------------------------------------------------------------------------
  void addSendLogsEntry(const QString&) override {}
  void sendLogs(const QString&) override {}

private:
  void connectDevices();
  // Waits (on the connection thread) until a scan found both kinds.
  bool waitForDevices(QString& trainerId, QString& powerId);

  TBleBackend& backend_;
  TBleClock& clock_;
  TRideState& state_;
  TDeferredActions& deferredActions_;
  TSampleCombiner* combiner_ = nullptr;
  // The training that records rider 1's power; the main thread changes it
  // only under the lock, so the service thread never records into a freed one.
  mutable std::mutex recordMutex_;
  std::shared_ptr<TTraining> recording_;
  TBluetoothLEService service_;
  std::unique_ptr<TMyBluetoothManager> manager_;

  std::mutex foundMutex_;
  std::condition_variable foundChanged_;
  QString foundTrainer_, foundPower_;
  bool stopping_ = false;

  std::unique_ptr<TBluetoothLETrainer> trainerDevice_;
  std::unique_ptr<TBluetoothLEPower> powerDevice_;
  std::unique_ptr<TBluetoothLETrainerPort> trainerPort_;
  std::atomic<TBluetoothLETrainer*> trainer_{nullptr};
  std::atomic<TBluetoothLEPower*> power_{nullptr};
  std::atomic<bool> finished_{false};
  std::thread connectThread_;
};
