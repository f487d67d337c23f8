#pragma once
// Our Bluetooth LE layer: the adapter, scans, devices and their GATT tables,
// subscriptions, reads and writes, and the events that report their results.
// Two backends implement it: TQtBleBackend over QtBluetooth (BlueZ) and
// TSimBleBackend with in-process simulated peripherals.
//
// Threads: every operation may be called from any thread. Events reach the
// listener on a backend thread (never the caller's stack for asynchronous
// results), one at a time. Device, service, characteristic and descriptor
// objects belong to the backend and live as long as it does, so their
// addresses can be kept and compared (the "platform device" identity).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <functional>
#include <map>
#include <vector>

// 0000xxxx-0000-1000-8000-00805F9B34FB.
QUuid bleShortUuid(quint16 shortUuid);
// The UUID in braces, upper case: {00002A37-0000-1000-8000-00805F9B34FB}.
QString bleBracedUuid(const QUuid& uuid);
// A 48-bit Bluetooth address as the device identifier: 12 upper-case
// hexadecimal digits with leading zeros.
QString bleIdentifierFromAddress(quint64 address);

// Raised by backend calls that fail (service discovery, subscriptions).
class TBleError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The GATT status of a failed result event, as the Attribute Protocol numbers
// its errors; 0 is success.
enum TBleGattStatus : int {
  bleStatusSuccess = 0,
  bleStatusReadNotPermitted = 0x02,   // the device refused a read
  bleStatusWriteNotPermitted = 0x03,  // the device refused a write
  // The request could not be made: the link is gone or the service is not
  // (or no longer) usable.
  bleStatusOperationFailed = 0x0E,
};

enum class TBleAdapterState { noAdapter, off, on };

// Characteristic properties, bits 0 to 7 in the order the drivers print them.
enum TBleProperty : quint8 {
  bpBroadcast = 1u << 0,
  bpExtendedProps = 1u << 1,
  bpNotify = 1u << 2,
  bpIndicate = 1u << 3,
  bpRead = 1u << 4,
  bpWrite = 1u << 5,
  bpWriteNoResponse = 1u << 6,
  bpSignedWrite = 1u << 7,
};
using TBleProperties = quint8;

class TBleDescriptor {
public:
  TBleDescriptor(QUuid uuid, QString name) : uuid_(uuid), name_(std::move(name)) {}
  QUuid uuid() const { return uuid_; }
  // The backend's name for the UUID; empty when it knows none.
  QString name() const { return name_; }
  QByteArray value() const;
  void setValue(const QByteArray& value);

private:
  QUuid uuid_;
  QString name_;
  mutable std::mutex mutex_;
  QByteArray value_;
};

class TBleCharacteristic {
public:
  TBleCharacteristic(QUuid uuid, QString name, TBleProperties properties)
      : uuid_(uuid), name_(std::move(name)), properties_(properties) {}
  QUuid uuid() const { return uuid_; }
  QString name() const { return name_; }
  TBleProperties properties() const { return properties_; }
  bool has(TBleProperty p) const { return (properties_ & p) != 0; }
  // The value last read, notified or set for a write; guarded, any thread.
  QByteArray value() const;
  void setValue(const QByteArray& value);
  // The descriptors, a copy of the list: a rediscovery may add to it.
  std::vector<TBleDescriptor*> descriptors() const;
  TBleDescriptor* addDescriptor(QUuid uuid, QString name = {});

private:
  QUuid uuid_;
  QString name_;
  TBleProperties properties_;
  mutable std::mutex mutex_;
  QByteArray value_;
  std::vector<std::unique_ptr<TBleDescriptor>> descriptors_;
};

class TBleService {
public:
  TBleService(QUuid uuid, QString name) : uuid_(uuid), name_(std::move(name)) {}
  QUuid uuid() const { return uuid_; }
  QString name() const { return name_; }
  // The characteristics, a copy of the list: a rediscovery may add to it.
  std::vector<TBleCharacteristic*> characteristics() const;
  TBleCharacteristic* characteristic(const QUuid& uuid) const;
  TBleCharacteristic* addCharacteristic(QUuid uuid, TBleProperties properties, QString name = {});

private:
  QUuid uuid_;
  QString name_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<TBleCharacteristic>> characteristics_;
};

// The GATT objects a backend builds for one device from its service
// discoveries, kept for the device's lifetime: drivers hold characteristics
// from a discovery as long as they live, while another driver of the same
// device may discover it again. beginDiscovery starts the list of a new
// discovery; the add functions fill it in the order the device reports its
// table and hand out the object found before at the same place (the n-th of
// its UUID, and for a characteristic the same properties) instead of a new
// one. Objects a discovery no longer reports stay alive, unlisted.
class TBleGattTable {
public:
  void beginDiscovery();
  TBleService* addService(const QUuid& uuid, const QString& name);
  TBleCharacteristic* addCharacteristic(TBleService* service, const QUuid& uuid, TBleProperties properties,
                                        const QString& name);
  TBleDescriptor* addDescriptor(TBleCharacteristic* charact, const QUuid& uuid, const QString& name);
  // The services of the last discovery.
  std::vector<TBleService*> services() const { return current_; }

private:
  // Whether the object was handed out by the running discovery already.
  bool taken(const void* object) const { return taken_.count(object) > 0; }

  std::vector<std::unique_ptr<TBleService>> owned_;
  std::vector<TBleService*> current_;
  std::set<const void*> taken_;
};

// The reports of one scan about the devices it sees: a device is offered
// once per scan, with its first report that shows a service of the filter
// (every report passes an empty filter); later reports (a new signal
// strength, services a scan response adds) bring its data up to date
// without offering it again. Not thread-safe: the backend guards it.
class TBleScanReports {
public:
  // A new scan: nothing offered, no service seen.
  void start(const QList<QUuid>& filter);
  // A report about identifier showing services; true when the device is to
  // be offered now.
  bool report(const QString& identifier, const QList<QUuid>& services);
  // Every service the scan's reports have shown for identifier, in the order
  // first seen.
  QList<QUuid> services(const QString& identifier) const;

private:
  QList<QUuid> filter_;
  std::map<QString, QList<QUuid>> seen_;
  std::set<QString> offered_;
};

// One remote device as the backend knows it. Its link follows the rules of
// the platform's Bluetooth stack (QtBluetooth over BlueZ), which the Qt
// backend and the simulated backend's strict mode keep (its default mode is
// kinder: a disconnect is done at once, GATT objects outlive their link):
// - disconnect() asks for the link to close and returns; the link closes
//   later, and isConnected() stays true until it has. A close the program
//   asked for raises no onDisconnected: only a dropped link is news.
// - connect() on a link that is up or still closing does nothing and answers
//   isConnected(); otherwise it makes a link and waits for it.
// - A link made anew after an earlier one re-runs service discovery when the
//   device had a service list: GATT objects belong to one link, and the ones
//   handed out before are mapped to the new link's services.
// - Requests on a device without a link fail at once: subscribe and
//   unsubscribe answer false, read and write answer false.
class TBleDevice {
public:
  virtual ~TBleDevice() = default;
  virtual QString identifier() const = 0;
  virtual QString deviceName() const = 0;
  // Service UUIDs the advertisements of the last scan showed.
  virtual QList<QUuid> advertisedServices() const = 0;
  virtual bool connect() = 0;
  virtual bool disconnect() = 0;
  virtual bool isConnected() const = 0;
  virtual bool isPaired() const = 0;
  // Fills the service list from the device; raises TBleError on failure
  // (no link, no answer in time). A link is discovered once: on a link
  // discovered already it answers the list at once.
  virtual bool discoverServices() = 0;
  // False until a discovery has produced a list (also an empty one).
  virtual bool hasServiceList() const = 0;
  // The services found by the last discovery. Service, characteristic and
  // descriptor objects stay valid for the device's lifetime; a new
  // discovery hands out the same objects for what it finds again.
  virtual std::vector<TBleService*> services() const = 0;
  TBleService* service(const QUuid& uuid) const;
  TBleCharacteristic* findCharacteristic(const QUuid& service, const QUuid& charact) const;
};

class IBleListener {
public:
  virtual ~IBleListener() = default;
  virtual void onDeviceDiscovered(TBleDevice* device) = 0;
  // A notification, indication or read answer; gattStatus 0 is success.
  virtual void onCharacteristicRead(TBleDevice* device, TBleCharacteristic* charact,
                                    int gattStatus, const QByteArray& value) = 0;
  // Result of a write with response.
  virtual void onCharacteristicWrite(TBleDevice* device, TBleCharacteristic* charact,
                                     int gattStatus) = 0;
  virtual void onDescriptorRead(TBleDevice* device, TBleDescriptor* descriptor, int gattStatus,
                                const QByteArray& value) = 0;
  virtual void onDisconnected(TBleDevice* device) = 0;
  virtual void onServicesDiscovered(TBleDevice* device,
                                    const std::vector<TBleService*>& services) = 0;
};

class TBleBackend {
public:
  virtual ~TBleBackend() = default;

  // A short name for the log ("QtBluetooth", "simulated").
  virtual QString backendName() const = 0;
  // noAdapter when the machine has no adapter or no Bluetooth service.
  virtual TBleAdapterState adapterState() = 0;
  virtual bool isEnabled() = 0;
  // Switches the layer (and, when possible, the adapter) on or off; returns
  // isEnabled() afterwards.
  virtual bool setEnabled(bool enabled) = 0;
  // Scans for timeoutMs; only devices advertising one of serviceFilter are
  // reported (all devices for an empty filter). Results arrive as
  // onDeviceDiscovered.
  virtual bool startScan(int timeoutMs, const QList<QUuid>& serviceFilter) = 0;
  virtual void cancelScan() = 0;
  // The next scan reports devices afresh, ignoring what was cached.
  virtual void refreshCache() = 0;
  // A device seen by a scan, by identifier; nullptr when unknown.
  virtual TBleDevice* device(const QString& identifier) = 0;

  // Switch notifications (or indications) of a characteristic on or off.
  // Return whether the device accepted; may raise TBleError.
  virtual bool subscribe(TBleDevice* device, TBleCharacteristic* charact) = 0;
  virtual bool unsubscribe(TBleDevice* device, TBleCharacteristic* charact) = 0;
  // Asks for the value; the answer arrives as onCharacteristicRead, a
  // refused read as one with a failed status and no value.
  virtual bool read(TBleDevice* device, TBleCharacteristic* charact) = 0;
  // Writes value; true once handed to the device. A write with response is
  // answered by onCharacteristicWrite: status 0 when done, the failure's
  // status as soon as the device refused it or it could not be made.
  virtual bool write(TBleDevice* device, TBleCharacteristic* charact, const QByteArray& value,
                     bool withResponse) = 0;

  // The one receiver of events; nullptr drops them. Set before scanning.
  // Returns only when no event is being delivered to the previous listener
  // any more (on other threads; one in delivery on the calling thread is the
  // caller's own), so that the previous listener may be freed right after.
  // On the main thread it serves the main thread's hand-overs meanwhile.
  void setListener(IBleListener* listener);

protected:
  // Hands one event to the listener (nothing happens without one); the
  // listener is not replaced until deliverTo has returned.
  void deliverEvent(const std::function<void(IBleListener&)>& deliverTo);

private:
  mutable std::mutex listenerMutex_;
  IBleListener* listener_ = nullptr;
  std::vector<std::thread::id> delivering_;  // threads with an event in delivery
};
