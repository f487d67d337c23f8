#pragma once
// TMyBluetoothLE: one connected sensor or trainer in one device slot, the
// common base of the trainer, power, heart-rate and cadence classes. It
// connects the backend device, discovers its services with retries,
// subscribes and unsubscribes the measurement characteristics, revives a
// dropped connection, disconnects (dropping the device's queued work),
// requests the battery level, builds display names, and reports its
// connection state with a reason to the status sink it was given.
//
// A device object owns nothing it refers to: the backend owns the device
// and its GATT objects, the manager outlives it. The subclass chooses its
// characteristics in GetServiceAndCharacteristics.

#include "devices/ble_ports.h"
#include "devices/device_status.h"
#include "devices/bluetooth_le_service.h"
#include "devices/guarded.h"
#include "platform/ble/ble_backend.h"

#include <QString>
#include <atomic>
#include <exception>

class TMyBluetoothManager;

// Trainer dialect of a device object; sensors keep STANDARD.
enum class TProvider { STANDARD, TACX, WAHOO, CYCLEOPS, BKOOL };

class TMyBluetoothLE {
public:
  // Status colours (ARGB); the style sets them for its mode, the device
  // threads read them.
  static inline std::atomic<quint32> connectColor{0xFF008000};
  static inline std::atomic<quint32> connectedColor{0xFF006400};
  static inline std::atomic<quint32> errorColor{0xFFA95DE4};

  // A device found by a scan: the backend device is taken from the
  // manager's discovered devices. Raises TBleError when it is not there.
  // statusSink hears the object's states (the device connections hand in
  // theirs; null: nobody).
  TMyBluetoothLE(TMyBluetoothManager* bleManager, const QString& identifier,
                 const QString& labelText, IDeviceStatusSink* statusSink, TProvider provider);
  // A second wrapper on the device of an already connected wrapper.
  TMyBluetoothLE(TMyBluetoothManager* bleManager, const QString& identifier,
                 TMyBluetoothLE* existingBluetoothLE, const QString& labelText,
                 IDeviceStatusSink* statusSink, TProvider provider);
  virtual ~TMyBluetoothLE() = default;
  TMyBluetoothLE(const TMyBluetoothLE&) = delete;
  TMyBluetoothLE& operator=(const TMyBluetoothLE&) = delete;

  // Finds services and characteristics and subscribes.
  virtual bool GetServiceAndCharacteristics() = 0;

  void discoverServices(const QString& deviceType, int minServices);
  bool EnableMonitorize(bool Enabled);
  bool EnableMonitorize2nd(bool Enabled);
  // Revives the dropped link: monitors again, else disconnects, connects
  // and monitors once more. When monitoring runs again it reports
  // `reconnected` for statusElement (the status label the reconnect was
  // asked for) and does what the device needs after a reconnect; labelStr
  // names the slot in the log. The device connections decide whether a
  // slot is revived and keep its count (src/app/connections).
  bool reconnectLink(const QString& statusElement, const QString& labelStr);
  // Drops the device's queued work (waiting for an entry in work) and
  // disconnects; the object may be freed right after.
  void disconnect(const QString& reason);
  void readBatteryLevel();
  QString getBatteryLevel(int index) const { return QString::number(index); }
  bool isConnected() const;
  bool isPaired() const;
  bool isDevice(const TBleDevice* sender) const { return sender != nullptr && sender == bleDevice; }
  bool isSameDevice(const TMyBluetoothLE* otherDevice) const {
    return otherDevice != nullptr && otherDevice->bleDevice == bleDevice;
  }
  QString getIdentifier() const;
  QString getDeviceName() const;
  void checkError(const std::exception& e);
  void clearDevice() {}
  // A trainer or power device writes through the queue: its queue writer.
  virtual IBluetoothLETrainer* writer() { return nullptr; }

  // Names and value texts.
  static QString getServiceName(const TBleService* service);
  static QString getCharacteristicName(const TBleCharacteristic* charact);
  static QString getPropertiesString(TBleProperties properties);
  static QString getCharacteristicString(const QString& UUIDName, const QString& UUID,
                                         const QByteArray& value);
  static QString getCharacteristicAsString(const QString& UUIDName, const QString& UUID,
                                           const QByteArray& value);
  static QString getValueString(const QByteArray& AValue);
  static QString getDeviceNameX(const TBleDevice* bleDevice);

  // Identifiers of devices whose services were discovered while Bluetooth is on.
  static bool discoveredServicesContains(const QString& identifier);
  static void addDiscoveredServices(const QString& identifier);
  static void clearDiscoveredServicesList();
  static QString discoveredServicesList();
  // A refused (un)subscription counts as success ("IgnoreSubscribeResult").
  static inline std::atomic<bool> ignoreSubscribeResult{false};

  // Sensor-location names by reported value; "Unknown (n)" beyond a table.
  enum class TLocationTable { power, rpm, trainer, body };
  static QString sensorLocationName(TLocationTable table, int value);
  // Fills the tables with translated texts (ids 6002 to 6025).
  static void setSensorLocationNames(const TBleTranslate& translate);

  // Fields.
  std::atomic<TBleCharacteristic*> FMeasurementGattCharactWrite{nullptr};
  TMyBluetoothManager* bleManager = nullptr;
  TBleDevice* bleDevice = nullptr;
  std::atomic<TBleCharacteristic*> FMeasurementGattCharact{nullptr};
  std::atomic<TBleCharacteristic*> FMeasurementGattCharact2nd{nullptr};
  std::atomic<TBleCharacteristic*> FBatteryLevelGattCharact{nullptr};
  // The slot's status label; a device moved to the other rider's slot is
  // bound to that slot's label while the service thread reports.
  TGuarded<QString> statusLabelX;
  IDeviceStatusSink* statusSink = nullptr;
  bool skipDiscoverServices = false;
  std::atomic<bool> finishedInitialisation{false};
  std::atomic<bool> firstRetry{false};
  std::atomic<TDateTime> lastKeepAlive{0};
  TProvider provider = TProvider::STANDARD;
  // Set on the service thread while discovering, read anywhere.
  TGuarded<QString> manufacturer;

protected:
  // The part every GetServiceAndCharacteristics shares: discovers services
  // unless this device's were discovered already (or skip is set), logs a
  // failure on the connection error channel as "Error for " + deviceLabel
  // (each driver names itself: "Trainer Device", "PW-Device", …), and
  // records the identifier. False when the device offers no service.
  bool prepareServices(const QString& kind, const QString& deviceLabel, int minServices,
                       bool skip);

  // A Tacx trainer is driven without a measurement subscription.
  virtual bool skipsSubscription() const { return false; }
  // Called after a successful reconnectLink (a trainer sends its target again).
  virtual void onReconnected() {}

  // Reports the object's state for its slot to the status sink.
  void report(TDeviceState state, TDeviceStatusReason reason, const QString& message = QString()) const;

private:
  static constexpr int kClosePollMs = 50;
  static constexpr int kCloseWaitMs = 5000;

  void init(TMyBluetoothManager* manager, TProvider provider, const QString& labelText,
            IDeviceStatusSink* sink);
  // After a disconnect: waits (on the drivers' clock) until the link has
  // closed, at most kCloseWaitMs; false when it is still up.
  bool waitForClose();
  bool subscribeChange(TBleCharacteristic* charact, bool enabled, const QString& tag);
  int serviceCount() const;
  void discoverRound(int round);
};
