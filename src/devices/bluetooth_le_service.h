#pragma once
// The one queue of Bluetooth work and the Bluetooth service thread that
// drains it. Four kinds of entries share the queue: command writes to a
// trainer or power device (0), notifications and read answers (1), route
// steps (2) and initialisation writes of a trainer (3). The worker takes them
// from the head one at a time, in the order they were appended, so a command
// never overtakes an earlier notification and notifications keep their order
// of arrival across devices.
//
// Appending never waits for processing: the list lock guards only list
// operations and is never held while an entry is processed. Only the worker
// deletes the entry it works on; removals leave that entry alone and, unless
// called by the worker itself, wait (bounded) until the worker has finished
// the entry in work, whatever it is (a route step or another device's
// notification may use the device too), so the caller may free the device
// object as soon as the removal returns.

#include "devices/ble_notification.h"
#include "devices/ble_ports.h"
#include "foundation/main_thread.h"
#include "platform/ble/ble_backend.h"
#include "platform/ble/ble_clock.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

// The worker's view of a device object that writes through the queue (a
// trainer or a power device). The queue refers to it without owning it.
class IBluetoothLETrainer {
public:
  enum class TWriterKind { trainer, power, other };
  virtual ~IBluetoothLETrainer() = default;
  virtual TWriterKind writerKind() const = 0;
  // The class name, for the log line of a wrong entry.
  virtual QString writerClassName() const = 0;
  // True while the device may be written to; the write-result event sets it.
  virtual std::atomic<bool>& nextWritePossible() = 0;
  // False while the device's link is lost: a write then could only wait for
  // an answer that never comes, so the worker drops it.
  virtual bool linkUp() const { return true; }
  // The characteristic commands are written to; nullptr when not found.
  virtual TBleCharacteristic* writeCharacteristic() const = 0;
  // A trainer's characteristic for initialisation writes.
  virtual TBleCharacteristic* writeInitCharacteristic() const { return nullptr; }
  // A trainer keeps the text of its last write for the write-result trail.
  virtual void setLastWriteStr(const QString&) {}
  virtual QString lastWriteStr() const { return {}; }
  // Send bytes (the queued entry's own) through the write characteristic.
  // Not the characteristic's stored value: the backend stores arriving
  // indications there at any moment.
  virtual void writeValue(const QByteArray& bytes) = 0;
  // The same through the initialisation characteristic.
  virtual void writeValueInit(const QByteArray&) {}
};

class TBluetoothLEValue {
public:
  enum TQueueType { write = 0, read = 1, gpxStep = 2, writeInit = 3 };
  bool inWork = false;  // guarded by the list's lock
  QByteArray aValue;
  // Arrival in UTC milliseconds: taking it costs no look-up of the zone.
  qint64 timeMs = 0;
  bool success = false;
  int queueType = write;
  bool setWritePossible = false;
  TBleDevice* sender = nullptr;
  IBluetoothLETrainer* trainer = nullptr;
  QString identifier;
  QUuid serviceUUID;  // the characteristic's UUID
  QString serviceUUIDName;
  int status = 0;  // GATT status

  // The local date-time of arrival.
  TDateTime date() const { return TLocalTime::dateOf(timeMs); }
  // A notification entry as the device connections receive it; takes the
  // entry's bytes and texts (the worker frees the entry right after).
  TBleNotification takeNotification();
};

// The owning FIFO of entries with the one lock of the queue.
class TBluetoothLEValueList {
public:
  void append(std::unique_ptr<TBluetoothLEValue> entry);
  int count() const;
  // The head, marked in work; nullptr when empty. The list keeps it.
  TBluetoothLEValue* startHead();
  // Deletes the head the worker has finished and wakes waiting removals.
  void finishHead();
  // Walks from the tail towards the head, stops at the entry in work and
  // deletes every entry that matches; returns how many.
  int removeWhere(const std::function<bool(const TBluetoothLEValue&)>& match);
  // Waits while the entry in work matches (at most timeoutMs); true when no
  // matching entry is in work any more.
  bool waitWhileInWork(const std::function<bool(const TBluetoothLEValue&)>& match, int timeoutMs);
  // Waits until an entry is appended or wake() is called, at most ms.
  void waitForEntries(int ms);
  void wake();
  // Copies of the queued entries' types and identifiers, for tests and logs.
  QStringList describe() const;

private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<TBluetoothLEValue>> entries_;
  quint64 started_ = 0;   // entries taken into work so far
  quint64 finished_ = 0;  // entries finished so far
  bool wakeUp_ = false;
};

// Where the worker hands its results.
struct TBluetoothLEServicePorts {
  IBleDeviceConnections* connections = nullptr;
  IRouteStepper* route = nullptr;
  ISendLogs* sendLogs = nullptr;
};

class TBluetoothLEService {
public:
  TBluetoothLEService(TBleClock& clock, TBluetoothLEServicePorts ports);
  // Stops and joins the worker.
  ~TBluetoothLEService();
  TBluetoothLEService(const TBluetoothLEService&) = delete;
  TBluetoothLEService& operator=(const TBluetoothLEService&) = delete;

  // Producers: append one entry and return at once.
  void writeValue(const QByteArray& aValue, bool setWritePossible, IBluetoothLETrainer* trainer);
  void writeValueInit(const QByteArray& aValue, bool setWritePossible, IBluetoothLETrainer* trainer);
  void readValue(TBleDevice* sender, const QString& identifier, const QUuid& serviceUUID,
                 const QString& serviceUUIDName, int status, const QByteArray& value, bool success);
  void addGpxCheck();
  // Who carries out route steps from now on (instead of the ports' route);
  // null: nobody. Clearing it waits for a route step in work, unless
  // called by the worker itself.
  void setRouteStepper(IRouteStepper* stepper);

  // Starts the worker thread the first time; later calls do nothing.
  void startWork();
  // Sets forceTerminate and joins the worker.
  void stop();
  bool started() const { return started_; }
  bool isWorkerThread() const;

  // Processes every queued entry on the calling thread: the worker's body,
  // also called directly by tests.
  void drain();

  // Removal of a device's entries (the manager's operations delegate here).
  // Return how many were removed. Both wait for the entry the worker is
  // processing, unless called from the worker itself.
  int removeForSender(TBleDevice* bleDevice);
  int removeForTrainer(TBleDevice* bleDevice, IBluetoothLETrainer* bleTrainer);

  TBluetoothLEValueList& list() { return list_; }
  TBleClock& clock() const { return clock_; }

  // Pause after each drain in ms (the tool-timer period).
  std::atomic<int> bleServiceSleepMs{50};
  // Most 50-ms polls a write waits for the previous write's result.
  std::atomic<int> bleMaxWaitLoops{20};
  static constexpr int kPollMs = 50;

private:
  void appendWrite(int queueType, const QByteArray& aValue, bool setWritePossible,
                   IBluetoothLETrainer* trainer);
  void execute();
  void process(TBluetoothLEValue& entry);
  void processWrite(TBluetoothLEValue& entry);
  void processWriteInit(TBluetoothLEValue& entry);
  void prepareWrite(IBluetoothLETrainer& writer, TBleCharacteristic& c, const TBluetoothLEValue& entry,
                    bool keepText);
  void waitForNextWrite(IBluetoothLETrainer& writer, bool power);
  // False (with a log line) when the writer's link is lost.
  bool mayWrite(const IBluetoothLETrainer& writer, const TBluetoothLEValue& entry) const;
  void sendWrongEntryLogs(const QString& logText);
  void trail(const QString& text, int n);
  int removeAndWait(const std::function<bool(const TBluetoothLEValue&)>& match);
  int removalWaitMs() const;
  TDateTime now() const;

  TBleClock& clock_;
  TBluetoothLEServicePorts ports_;
  std::atomic<IRouteStepper*> routeStepper_{nullptr};
  TBluetoothLEValueList list_;
  std::atomic<bool> started_{false};
  std::atomic<bool> forceTerminate_{false};
  std::atomic<std::thread::id> workerId_{};
  std::unique_ptr<TWorkerThread> thread_;
  std::mutex sentLogsMutex_;
  std::set<QString> sentLogs_;  // causes already reported in this run
};
