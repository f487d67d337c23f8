#pragma once
// Connecting a found device to the slots that wait for it. A search or a
// reconnect hands one device over (identifier, name, first contact); the
// deferred-action worker then calls processBLEInitialisation, which starts
// the one connection thread unless a run is going on (compare-and-set on
// inProcessBLEInitialisation). The thread offers the device to the slots in
// a fixed order (BPM, RPM, RPM II, Trainer, Power, Power II; rider 1 before
// rider 2); every ticked slot whose name label holds the identifier gets a
// new driver object, set up with its services. A trainer that reads power
// also serves an empty Power slot; a power meter with a trainer service
// fills an empty Trainer slot; a Wahoo trainer and its power meter share one
// link. A new trainer takes the slot's rider's weight and sport
// (setTrainerRider). After a trainer reconnect the ride's target is sent again. Every run
// ends by keeping alive the trainers that have no target yet; the display
// worker also starts a run for that alone once a minute.
//
// Blocking radio work runs only on the connection thread. Controls change
// only through the pending lists; saves, combo refills and the end of a run
// are hooks the owner hands to the main thread. Waits use the Bluetooth
// layer's clock, so tests never sleep.

#include "app/connections/device_slots.h"
#include "devices/guarded.h"
#include "devices/my_bluetooth_le.h"
#include "foundation/main_thread.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TBleClock;
class TBleSearchState;
class TBluetoothLEPower;
class TBluetoothLETrainer;
class TEnableCheckBoxList;
class TMyBluetoothManager;
class TNotificationProcessor;
class TSensorNotifications;
class TTraining;

// What the connect steps need of the ride and the window; empty members do
// nothing (a save, a refill) or answer "no ride".
struct TConnectHooks {
  // The rider's training while it is set up.
  std::function<std::shared_ptr<TTraining>(int rider)> training;
  // The current lap's power target.
  std::function<int(int rider)> lapTargetWatt;
  std::function<bool(int rider)> forceSimMode;
  // First connects of a chosen device save the connections.
  std::function<void()> saveConnections;
  // The known devices changed: the slot combos are filled again.
  std::function<void()> fillConnectionsCombos;
  std::function<void(int step, const QString& text)> addConnectionsProgress;
  // After a trainer's re-send the riders' speed models ride on the flat at
  // sea level again (height, grade).
  std::function<void(double height, double grade)> setSpeedCalculatorGrade;
  // A trainer finished its set-up (connection thread): the known device's
  // emulation and virtual-gear settings go to it.
  std::function<void(int rider, const QString& identifier)> trainerReady;
  // A trainer or power meter connected to the rider's slot (connection
  // thread, after its first connect's save): the rider's set-up icon
  // follows his set-up details.
  std::function<void(int rider)> setupDetails;
  // A handed-over device was offered to the slots (connection thread): the
  // reconnect looks whether more devices are wanted or ends the run.
  std::function<void()> handOverDone;
};

// Who rides on a rider's trainer: the weight in 0.1 kg (0: not known, the
// trainer then assumes 70 kg in SIM mode) and the sport ("Road", "Run" ...).
struct TTrainerRider {
  int weight = 0;
  QString sportType;
  bool operator==(const TTrainerRider&) const = default;
};

class TSlotConnector {
public:
  TSlotConnector(TDeviceSlots& deviceSlots, TUpdateLabelList& labels, TEnableCheckBoxList& checkBoxes,
                 TMyBluetoothManager& manager, TBleSearchState& searchState,
                 TNotificationProcessor& processor, TSensorNotifications& sensors, TBleClock& clock);
  ~TSlotConnector();
  TSlotConnector(const TSlotConnector&) = delete;
  TSlotConnector& operator=(const TSlotConnector&) = delete;

  // Hands one found device over; the data is written before the flag.
  void handOver(const QString& identifier, const QString& name, bool firstContact);
  // Starts the connection thread; false when a run is going on or the
  // running search must skip the handed-over device.
  bool processBLEInitialisation();
  // Radio work that must not block the main thread (resuming lost devices,
  // a Power slot read from the trainer): the connection thread runs it after
  // its hand-over, or a new run starts for it; a job posted while a run
  // ends waits for the next start (worker row 63 looks for it).
  void post(std::function<void()> job);
  bool hasJobs() const;
  // Waits, at most 10 × 1 s on the layer's clock, while a found device is
  // being connected; the main thread keeps serving hand-overs meanwhile
  // (not for "FormCloseQuery").
  void waitForProcessNewDevice(const QString& caller);
  // Joins the thread; later starts are refused.
  void close();
  // The slot's rider and his weight (any thread): the rider's trainers made
  // from now on take weight and sport before their set-up; the trainer he
  // rides already takes the weight at once, so the next SIM frame carries it.
  void setTrainerRider(int rider, const TTrainerRider& who);
  TTrainerRider trainerRider(int rider) const { return trainerRiders_[rider - 1].get(); }
  // A rider's set-up trainer waits without a target and its last keep-alive
  // lies more than a minute back (the layer's clock): a run is due for the
  // keep-alive alone.
  bool keepAliveDue() const;
  // A device waits to be added, a job waits or runs, or a trainer is held
  // whose keep-alive comes due on the clock: the worker's rows need their
  // runs.
  bool needsClock() const;
  // The hint for a device that did not finish its set-up (empty otherwise,
  // or after a manual cancel). wahooSearch: it was found by a Wahoo trainer
  // search, which then is repeated (repeatSearchWahooTrainer).
  QString getWrongDeviceHint(const TMyBluetoothLE& device, bool wahooSearch);

  // The connect routines (connection thread, or a caller's worker thread).
  // counted: a stored device found by a reconnect (the search counter goes
  // down); else a first connect of a chosen device (combo, box and save).
  bool newTrainerDevice(int rider, const QString& name, const QString& identifier, bool counted);
  void newPowerDevice(int rider, const QString& name, const QString& identifier, bool counted);
  void newPowerIIDevice(int rider, const QString& name, const QString& identifier, bool counted);
  void newRPMDevice(int rider, bool second, const QString& name, const QString& identifier,
                    bool counted);
  void newBPMDevice(int rider, const QString& name, const QString& identifier, bool counted);
  // The Power slot read from the trainer's own power data; force: also when
  // the Power slot holds nothing unfinished.
  bool newPowerDeviceTrainer(int rider, bool counted, bool force);

  TConnectHooks hooks;
  std::atomic<bool> addNewDevice{false}, addNewDeviceFirstContact{false};
  TGuarded<QString> addNewDeviceIdentifier, addNewDeviceName;
  std::atomic<bool> inProcessBLEInitialisation{false};

private:
  struct TRun;
  void run();
  void runJobs();
  void offer(TRun& run);
  bool takesPart(int rider, TSlotKind kind, bool firstContact) const;
  void afterTrainer(TRun& run, int rider);
  void afterPower(TRun& run, int rider);
  void resend(int rider);
  // False when the rider has no set-up trainer.
  bool resendTarget(int rider);
  // Trainers without a target yet (no power, no grade) are kept alive.
  void keepAliveTrainers();
  // The trainer delivers the rider's heart rate in its FTMS data.
  bool heartRateFromTrainer(int rider) const;
  // The set-up partner a Wahoo device shares its link with: for a trainer
  // the rider's power object, for a power object the trainer (null: a
  // connection of its own). Call under the slots' read lock.
  TMyBluetoothLE* wahooPartner(int rider, TSlotKind kind, TProvider provider,
                               const QString& identifier) const;
  void releaseUpdateEntry(int rider, TSlotKind kind);
  void firstConnect(int rider, TSlotKind kind, TDeviceType type, const QString& name,
                    const QString& identifier);
  // The trainer's dialect: a Wahoo search, else its known trainer's service.
  TProvider trainerDialect(int rider, const QString& identifier) const;
  void trainerCountDown(TProvider provider);
  void countDown(std::atomic<int>& counter, const QUuid& service, const QString& kindText);
  void failed(int rider, TSlotKind kind, int tag, const QString& name, const std::exception& e);
  void progress(int step, const QString& text);
  void prepareRoad(TBluetoothLEPower& p, int rider);
  template <class T>
  std::unique_ptr<T> make(int rider, TSlotKind kind, const QString& identifier);

  TDeviceSlots& slots_;
  TUpdateLabelList& labels_;
  TEnableCheckBoxList& checkBoxes_;
  TMyBluetoothManager& manager_;
  TBleSearchState& search_;
  TNotificationProcessor& processor_;
  TSensorNotifications& sensors_;
  TBleClock& clock_;
  std::atomic<bool> closing_{false};
  mutable std::mutex jobsMutex_;
  std::vector<std::function<void()>> jobs_;
  // Bounds the power ↔ power-from-trainer repetition to one retry.
  static thread_local int powerDepth_;
  std::unique_ptr<TWorkerThread> thread_;
  TGuarded<TTrainerRider> trainerRiders_[2];
};
