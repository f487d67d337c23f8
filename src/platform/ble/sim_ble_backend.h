#pragma once
// The simulated Bluetooth LE backend: deterministic in-process peripherals
// with real GATT tables and byte layouts, driven by an injected clock.
//
// Two sets of rules: by default the backend is kind (a disconnect is done at
// once, GATT objects outlive their link, a device shows every service in its
// first scan report). setStrict(true) keeps QtBluetooth's rules as the real
// backend meets them (see TBleDevice): a disconnect completes later; a link
// is discovered once; the GATT objects of a dropped link stay unusable until
// a connect has discovered the new link (as the real backend's connect
// does); requests without a usable link fail at once; a discovery asked for
// on a closing link is ignored, costing the real backend's time-out on the
// clock; and every device seen by a scan sends an update a tick later.
//
// Nothing happens by itself: tick() runs the peripherals' models and scripts
// up to the clock's time and delivers every pending event (scan results,
// notifications, read answers, write results, disconnects) to the listener,
// in the order they arose. Tests call tick() after moving a TManualBleClock;
// the program started with "simulate" runs startTicking(), a thread that
// ticks on the system clock. Asynchronous results (read answers, write
// results, control-point indications) are therefore delivered on the next
// tick, as a real adapter delivers them later on its own thread.

#include "foundation/main_thread.h"
#include "platform/ble/ble_backend.h"
#include "platform/ble/ble_clock.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <set>

class TSimBleBackend;

// Faults a test switches on per peripheral before using it.
struct TSimFaults {
  bool refuseSubscribe = false;        // subscribe answers false
  int tooFewServicesRounds = 0;        // discovery rounds that find only the first service
  bool noServices = false;             // every discovery finds nothing
  bool noWriteResponse = false;        // writes with response are never confirmed
  qint64 disconnectAtMs = -1;          // clock time at which the link drops (-1: never)
  bool duplicateAdvertisements = false;  // every scan reports the device twice
  bool refuseWrites = false;           // writes with response fail (write not permitted)
  bool lateServices = false;           // a scan's first report shows no service, its update all
};

// One event on its way to the listener.
struct TSimEvent {
  // report: a scan's report showing services, offered when the scan's
  // rules say so; discovered: offered as it is.
  enum Kind { discovered, read, write, disconnected, report } kind;
  TBleDevice* device = nullptr;
  TBleCharacteristic* charact = nullptr;
  int status = 0;
  QByteArray value;
  QList<QUuid> services;
};

// A simulated peripheral. Subclasses build the GATT table in their
// constructor and implement the model.
class TSimPeripheral : public TBleDevice {
public:
  TSimPeripheral(quint64 address, QString name, QList<QUuid> advertised);

  QString identifier() const override { return identifier_; }
  QString deviceName() const override { return name_; }
  // What the scans showed of the advertised services (all of them until a
  // scan reports the device).
  QList<QUuid> advertisedServices() const override;
  bool connect() override;
  bool disconnect() override;
  bool isConnected() const override;
  bool isPaired() const override { return false; }
  bool discoverServices() override;
  bool hasServiceList() const override { return hasServiceList_; }
  std::vector<TBleService*> services() const override;

  TSimFaults faults;
  // Out of reach from fromMs until untilMs (clock times): no link can be
  // made and scans do not see it.
  void setOutOfReach(qint64 fromMs, qint64 untilMs) {
    outOfReachFrom_ = fromMs;
    outOfReachUntil_ = untilMs;
  }
  bool outOfReach(qint64 nowMs) const { return nowMs >= outOfReachFrom_ && nowMs < outOfReachUntil_; }
  // Number of service discoveries so far (a link already discovered
  // answers without one in the strict mode).
  int discoverRounds() const { return discoverRounds_; }
  // Links made so far.
  int links() const { return linkId_; }
  bool isSubscribed(const QUuid& charact) const;

  // Replaces the model's notifications of charact by these values, each sent
  // at its clock time (ms since the epoch) while the characteristic is
  // subscribed.
  void scriptNotifications(const QUuid& charact, const QList<QPair<qint64, QByteArray>>& script);

protected:
  friend class TSimBleBackend;
  TBleService* addService(const QUuid& uuid);
  // A characteristic that notifies or indicates, with its configuration descriptor.
  TBleCharacteristic* addNotifying(TBleService* service, quint16 uuid, TBleProperties properties = bpNotify);
  TBleCharacteristic* addNotifying(TBleService* service, const QUuid& uuid, TBleProperties properties = bpNotify);
  // A readable characteristic holding value.
  void addReadable(TBleService* service, quint16 uuid, const QByteArray& value);
  // The characteristic of the full GATT table (also before discovery).
  TBleCharacteristic* gatt(const QUuid& charact) const;
  // The peripheral's own characteristic behind one the central discovered,
  // and the central's object for one of the peripheral's; nullptr when
  // there is none. The central sees its own objects, built by each service
  // discovery as a real backend builds them.
  TBleCharacteristic* model(const TBleCharacteristic* central) const;
  TBleCharacteristic* central(const TBleCharacteristic* model) const;
  // Queues a notification when charact is subscribed and the link is up.
  void notify(const QUuid& charact, const QByteArray& value, std::vector<TSimEvent>& out);
  // Adds Device Information (manufacturer) and Battery services.
  void addStandardServices(const QString& manufacturer, quint8 batteryPercent);

  // Model step at nowMs (called by tick while connected); queue notifications.
  virtual void step(qint64 nowMs, std::vector<TSimEvent>& out) = 0;
  // A write from the central; queue indications it causes.
  virtual void handleWrite(TBleCharacteristic* charact, const QByteArray& value, qint64 nowMs,
                           std::vector<TSimEvent>& out);
  // The value a read returns (the characteristic's stored value by default).
  virtual QByteArray readValue(TBleCharacteristic* charact);

  mutable std::recursive_mutex mutex_;
  TSimBleBackend* backend_ = nullptr;

private:
  bool strict() const;
  qint64 nowMs() const;
  // A close asked for is done once its time has come.
  void settleClose(qint64 nowMs);
  bool closing(qint64 nowMs) const;
  // The strict rules' test of a request: a link that is up and not closing,
  // discovered on this link, and charact part of that discovery.
  bool usable(const TBleCharacteristic* charact) const;
  void dropLink(std::vector<TSimEvent>& out);
  void runScripts(qint64 nowMs, std::vector<TSimEvent>& out);
  // Stores value in the peripheral's characteristic and the central's, and
  // queues its notification.
  void deliverValue(TBleCharacteristic* own, const QByteArray& value, std::vector<TSimEvent>& out);

  QString identifier_;
  QString name_;
  QList<QUuid> advertised_;
  std::vector<std::unique_ptr<TBleService>> gatt_;  // the peripheral's side
  TBleGattTable discovered_;                        // the central's side
  QList<QUuid> seen_;  // what the last scan showed of advertised_
  std::atomic<bool> connected_{false};
  std::atomic<qint64> closeAtMs_{-1};  // a close asked for is done then
  std::atomic<int> linkId_{0};
  int tableLink_ = -1;  // the link of the last discovery
  std::atomic<bool> hasServiceList_{false};
  std::atomic<int> discoverRounds_{0};
  std::atomic<qint64> outOfReachFrom_{-1}, outOfReachUntil_{-1};
  std::set<QUuid> subscribed_;
  std::map<QUuid, std::deque<QPair<qint64, QByteArray>>> scripts_;
  std::set<QUuid> scripted_;
};

class TSimBleBackend : public TBleBackend {
public:
  explicit TSimBleBackend(TBleClock& clock);
  ~TSimBleBackend() override;

  // Takes the peripheral; it is found by scans from now on.
  template <class T>
  T* addPeripheral(std::unique_ptr<T> peripheral) {
    T* raw = peripheral.get();
    adopt(std::move(peripheral));
    return raw;
  }
  // Adds an FTMS trainer, a power meter, a heart-rate belt and a CSC sensor.
  void addDefaultPeripherals();
  // A scenario of link drops, one per line "drop <identifier or name> at
  // <s> back <s>" (seconds after originMs; "#" starts a comment): the device
  // drops its link at the first time and is out of reach until the second.
  // Returns the lines it could not use.
  QStringList applyScenario(const QString& text, qint64 originMs);
  // "Adapter off" or "no adapter" for fault tests; on by default.
  void setAdapterState(TBleAdapterState state);
  TBleClock& clock() const { return clock_; }
  // QtBluetooth's rules (see above) instead of the kind ones.
  void setStrict(bool strict) { strict_ = strict; }
  bool strict() const { return strict_; }
  // How long a closing link takes, and the real backend's wait for an
  // answer that QtBluetooth never gives (strict mode).
  static constexpr int kCloseMs = 200;
  std::atomic<int> qtTimeoutMs{10000};

  // Runs models and scripts up to the clock's time and delivers every
  // pending event to the listener.
  void tick();
  // Ticks every periodMs on a thread of its own until stopTicking. While no
  // device is connected or closing and no event waits, the thread rests
  // without a period: a connect, a scan or an event queued (and tickSoon)
  // has it tick again, a period later (tickSoon: at once).
  void startTicking(int periodMs);
  void stopTicking();
  // The ticking thread ticks at once instead of at the end of its period:
  // a test that moved the clock has the devices step to the new time
  // without waiting a period of real time.
  void tickSoon();
  // Ticks finished so far: a test that moves the clock waits for the
  // devices to have stepped up to the new time.
  long ticksDone() const { return ticksDone_.load(); }
  // The ticking thread rests (waits for work without a period).
  bool tickerResting() const;

  QString backendName() const override { return QStringLiteral("simulated"); }
  TBleAdapterState adapterState() override;
  bool isEnabled() override;
  bool setEnabled(bool enabled) override;
  bool startScan(int timeoutMs, const QList<QUuid>& serviceFilter) override;
  void cancelScan() override;
  void refreshCache() override {}
  TBleDevice* device(const QString& identifier) override;
  bool subscribe(TBleDevice* device, TBleCharacteristic* charact) override;
  bool unsubscribe(TBleDevice* device, TBleCharacteristic* charact) override;
  bool read(TBleDevice* device, TBleCharacteristic* charact) override;
  bool write(TBleDevice* device, TBleCharacteristic* charact, const QByteArray& value,
             bool withResponse) override;

  // Queues an event for the next tick (peripherals use it).
  void post(TSimEvent event);
  bool linkAllowed() const;

private:
  friend class TSimPeripheral;  // a connect wakes the ticker
  void adopt(std::unique_ptr<TSimPeripheral> peripheral);
  TSimPeripheral* sim(TBleDevice* device) const;
  void deliver(const TSimEvent& event);
  // startScan's reports queued for the next tick.
  bool queueScan(int timeoutMs, const QList<QUuid>& serviceFilter);
  // Something may need ticks from now on: a resting ticker ticks again.
  void wakeTicker();
  // A device connected or closing, or an event on its way.
  bool needsTicks() const;

  TBleClock& clock_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<TSimPeripheral>> peripherals_;
  std::deque<TSimEvent> pending_;
  std::deque<TSimEvent> nextTick_;  // events for the tick after the next
  std::set<QString> known_;  // identifiers offered by a scan
  TBleScanReports scan_;
  std::atomic<bool> strict_{false};
  TBleAdapterState state_ = TBleAdapterState::on;
  bool enabled_ = false;
  std::mutex deliverMutex_;  // one event at a time

  std::atomic<bool> ticking_{false};
  std::atomic<long> ticksDone_{0};
  mutable std::mutex tickMutex_;
  std::condition_variable tickWake_;
  bool tickWanted_ = false;  // under tickMutex_
  bool workCame_ = false;    // under tickMutex_
  bool resting_ = false;     // under tickMutex_
  std::unique_ptr<TWorkerThread> tickThread_;
};
