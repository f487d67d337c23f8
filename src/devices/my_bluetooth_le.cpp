/*
 * Takes a device object from connecting to disconnecting. A constructor links to the backend
 * device, prepareServices fills the service list, EnableMonitorize subscribes, and reconnectLink
 * repeats the subscription after a drop, renewing the link only when that fails. What the backend
 * throws while connecting or subscribing ends up as a log line and a plain result, so callers
 * judge by return values and by the states sent to the sink. The list of already discovered
 * identifiers and the sensor-location names are shared by all objects, and one mutex guards both.
 */
#include "devices/my_bluetooth_le.h"

#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/driver_clock.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <array>
#include <mutex>

namespace {
using ble_log::b2s;

// ------------------------------------------------------ shared driver state

std::mutex& sharedMutex() {
  // Built on first use, so the lock exists whichever static function is called first. It is not
  // recursive: code that holds it must not call another function here that takes it.
  static std::mutex m;
  return m;
}
// Identifiers one after another, each led by a comma, as in ",id1,id2". Hold sharedMutex while
// using the reference.
QString& discoveredList() {
  static QString list;
  return list;
}

// The index is the value the sensor reports, so the order is fixed: 5 gives "Left Crank".
constexpr std::array<const char*, 17> kCyclingLocations = {
    "Other", "Top of shoe", "in shoe", "hip", "Front Wheel", "Left Crank",
    "Right Crank", "Left Pedal", "Right Pedal", "Front Hub", "Rear Dropout", "Chainstay",
    "Rear Wheel", "Rear Hub", "Chest", "Spider", "Chain Ring"};
constexpr std::array<const char*, 7> kBodyLocations = {"Other", "Chest", "Wrist", "Finger",
                                                        "Hand", "Ear Lobe", "Foot"};
// Text ids run in step with the table index. The 17 cycling names take 6002 to 6018, so the body
// names start at 6019; a longer cycling table would run into their ids.
constexpr int kFirstCyclingTextId = 6002;
constexpr int kFirstBodyTextId = 6019;

struct TLocationTexts {
  // One row each for power, rpm and trainer, indexed by the TLocationTable value 0 to 2. Body is
  // value 3 and has its own list, so it must be told apart before indexing.
  QStringList cycling[3];
  QStringList body;
};
TLocationTexts& locationTexts() {
  // Starts with the English names, so a lookup works before setSensorLocationNames has run. Both
  // users of the reference hold sharedMutex.
  static TLocationTexts texts = [] {
    TLocationTexts t;
    for (auto& table : t.cycling)
      for (const char* s : kCyclingLocations) table << QString::fromLatin1(s);
    for (const char* s : kBodyLocations) t.body << QString::fromLatin1(s);
    return t;
  }();
  return texts;
}

// Indexed by bit number of TBleProperties. Each word brings its own leading blank, so the words
// can be appended without a separator.
const char* const kPropertyWords[8] = {" Broadcast", " ExtendedProps", " Notify", " Indicate",
                                       " Read", " Write", " WriteNoResponse", " SignedWrite"};
}  // namespace

// ------------------------------------------------------------- construction

void TMyBluetoothLE::init(TMyBluetoothManager* manager, TProvider p, const QString& labelText,
                          IDeviceStatusSink* sink) {
  // Must run before the first report, which reads the label and the sink set here.
  finishedInitialisation = false;
  provider = p;
  lastKeepAlive = 0;
  skipDiscoverServices = false;
  bleManager = manager;
  statusLabelX.set(labelText);
  statusSink = sink;
}

// Throws only when the identifier is not among the manager's discovered devices, or there is no
// manager. A failed connect still leaves a usable object, which reconnectLink can bring up later.
TMyBluetoothLE::TMyBluetoothLE(TMyBluetoothManager* manager, const QString& identifier,
                               const QString& labelText, IDeviceStatusSink* sink, TProvider p) {
  init(manager, p, labelText, sink);
  bleDevice = manager ? manager->discoveredDevice(identifier) : nullptr;
  if (!bleDevice) {
    QString known;
    if (manager)
      for (const QString& id : manager->discoveredIdentifiers()) known += id + ",";
    TBleLog::connectionsInfo("Can´t find the following device " + identifier + " in " + known);
    // Leaves before any report, so the sink hears nothing of an object that never came to be.
    throw TBleError("Item not found: " + identifier.toStdString());
  }
  bool connected = false;
  try {
    connected = bleDevice->connect();
  } catch (const std::exception& e) {
    TBleLog::connectionsInfo(QStringLiteral("Can´t connect: ") + e.what());
  }
  TBleLog::connectionsInfo("new BLEDevice " + identifier + " connection-status: " + b2s(connected));
  // Reported whatever connect returned; `connected` follows only from EnableMonitorize.
  report(TDeviceState::connecting, TDeviceStatusReason::created);
  firstRetry = false;
}

// Unlike the other constructor this one does not throw when there is no device: with a null
// existing wrapper bleDevice stays null, and isConnected and getIdentifier answer false and empty.
// The identifier serves the log line only.
TMyBluetoothLE::TMyBluetoothLE(TMyBluetoothManager* manager, const QString& identifier,
                               TMyBluetoothLE* existingBluetoothLE, const QString& labelText,
                               IDeviceStatusSink* sink, TProvider p) {
  init(manager, p, labelText, sink);
  skipDiscoverServices = true;
  bleDevice = existingBluetoothLE ? existingBluetoothLE->bleDevice : nullptr;
  bool connected = false;
  try {
    connected = bleDevice && bleDevice->connect();
  } catch (const std::exception& e) {
    TBleLog::connectionsInfo(QStringLiteral("Can´t connect: ") + e.what());
  }
  TBleLog::connectionsInfo("new BLEDevice " + identifier + " connection-status: " + b2s(connected));
  report(TDeviceState::connecting, TDeviceStatusReason::created);
  firstRetry = false;
}

// ------------------------------------------------------------------ labels

void TMyBluetoothLE::report(TDeviceState state, TDeviceStatusReason reason, const QString& message) const {
  // The label is read anew for each report, so a device moved to another slot reports there from
  // then on.
  reportDeviceStatus(statusSink, statusLabelX.get(), TDeviceStatus{state, reason, message});
}

void TMyBluetoothLE::checkError(const std::exception& e) {
  report(TDeviceState::failed, TDeviceStatusReason::exception, QString::fromUtf8(e.what()));
}

// --------------------------------------------------------- service discovery

int TMyBluetoothLE::serviceCount() const {
  // No device, no list and an empty list all count as 0, which the retry loop and prepareServices
  // treat alike.
  return bleDevice && bleDevice->hasServiceList() ? int(bleDevice->services().size()) : 0;
}

// Needs a non-null bleDevice. A failure is only logged; the caller judges the round by
// serviceCount afterwards.
void TMyBluetoothLE::discoverRound(int round) {
  bool result = false;
  try {
    result = bleDevice->discoverServices();
  } catch (const std::exception& e) {
    TBleLog::connectionsInfo(QStringLiteral("Error while discover services: ") + e.what());
  }
  const QString roundText = round > 1 ? "(" + QString::number(round) + ")" : QString();
  if (bleDevice->hasServiceList())
    TBleLog::connectionsInfo("Found " + QString::number(serviceCount()) + " new services" + roundText +
                             " (" + b2s(result) + ")");
  else
    TBleLog::connectionsInfo("Found no services" + roundText + " (" + b2s(result) + ")");
}

bool TMyBluetoothLE::waitForClose() {
  // The stack closes a link some time after it was asked to; a connect
  // before that keeps the closing link, and a discovery on it is ignored.
  TBleClock& clock = TDriverClock::clock(bleManager ? bleManager->bluetoothLEService : nullptr);
  // The link is tested before each sleep, so a closed one costs no wait. A link that stays up is
  // given 100 sleeps of 50 ms and one last test at 5000. Only the sleeps are counted, not the time
  // spent in the calls.
  for (int waited = 0; isConnected(); waited += kClosePollMs) {
    if (waited >= kCloseWaitMs) {
      TBleLog::connectionsInfo("BLE-Device still connected " + QString::number(kCloseWaitMs) + " ms after disconnect");
      return false;
    }
    clock.sleepMs(kClosePollMs);
  }
  return true;
}

// Up to four rounds, with the link closed and opened again between them. With minServices 3 and
// one service found, round 2 follows; if round 4 still finds one, that is accepted, since only a
// count of 0 is reported as an error.
void TMyBluetoothLE::discoverServices(const QString& deviceType, int minServices) {
  TBleLog::connectionsInfo("Discover " + deviceType + "-Services");
  if (!bleDevice) return;
  discoverRound(1);
  for (int k = 2; k <= 4 && serviceCount() < minServices; ++k) {
    TBleLog::connectionsInfo("BLE-Device disconnect: bleServices.count=" + QString::number(serviceCount()) +
                             " but min " + QString::number(minServices) + " (" + QString::number(k - 1) + ")");
    // An exception skips the remaining steps of this block, but the next round is still tried.
    // After a timeout in waitForClose the connect is attempted all the same.
    try {
      bleDevice->disconnect();
      waitForClose();
      bleDevice->connect();
    } catch (const std::exception& e) {
      TBleLog::connectionsInfo(QStringLiteral("Error while discover services: ") + e.what());
    }
    discoverRound(k);
  }
  if (serviceCount() == 0) report(TDeviceState::error, TDeviceStatusReason::noServices);
  // Touch every service, characteristic and descriptor now, so that a
  // backend that fetches them lazily does so during the set-up.
  for (const TBleService* s : bleDevice->services()) {
    (void)s->uuid();
    // Nothing is caught in this loop; prepareServices turns an exception from it into a `failed`
    // status and returns false.
    for (const auto& c : s->characteristics()) {
      (void)c->name();
      for (const auto& d : c->descriptors()) (void)d->uuid();
    }
  }
}

bool TMyBluetoothLE::prepareServices(const QString& kind, const QString& deviceLabel,
                                     int minServices, bool skip) {
  const QString id = getIdentifier();
  // A device whose identifier is on the shared list keeps the services the backend already holds;
  // discovering again would cost time and could replace the GATT objects.
  if (!skip && !discoveredServicesContains(id)) {
    try {
      discoverServices(kind, minServices);
    } catch (const std::exception& e) {
      TBleLog::connectionsError("Error for " + deviceLabel + " " + getDeviceName() + ": " +
                                e.what());
      checkError(e);
      return false;
    }
  }
  if (serviceCount() == 0) {
    TBleLog::connectionsInfo("No services found!");
    return false;
  }
  // Recorded only once services are there, so a device without any is not marked as discovered and
  // the next call tries again.
  addDiscoveredServices(id);
  return true;
}

// ------------------------------------------------------------- subscription

bool TMyBluetoothLE::subscribeChange(TBleCharacteristic* charact, bool enabled, const QString& tag) {
  // The caller has checked the manager, its backend and the device. An exception counts as a
  // refusal, and ignoreSubscribeResult overrides both.
  bool result = false;
  try {
    result = enabled ? bleManager->ble->subscribe(bleDevice, charact)
                     : bleManager->ble->unsubscribe(bleDevice, charact);
  } catch (const std::exception& e) {
    TBleLog::info((enabled ? "enable monitorize" : "disable monitorize") + tag + ": " + e.what());
    result = false;
  }
  if (!result && ignoreSubscribeResult) {
    TBleLog::connectionsInfo(enabled ? "override subscribe response with true"
                                     : "override unsubscribe response with true");
    result = true;
  }
  return result;
}

// True means that the first characteristic accepted the change. A driver that skips the
// subscription gets false along with the state `connected`, because nothing was subscribed.
bool TMyBluetoothLE::EnableMonitorize(bool Enabled) {
  if (!bleManager) return false;
  const QString id = getIdentifier();
  const QString verb = Enabled ? "enable monitorize " : "disable monitorize ";
  if (skipsSubscription()) {
    finishedInitialisation = true;
    TBleLog::connectionsInfo(verb + id + " (TACX-skip)");
    report(Enabled ? TDeviceState::connected : TDeviceState::disconnected, TDeviceStatusReason::subscriptionSkipped);
    return false;
  }
  // The field is atomic and may change meanwhile; one copy makes the null test and the use see the
  // same pointer.
  TBleCharacteristic* charact = FMeasurementGattCharact;
  bool result = false;
  if (!charact || !bleManager->ble || !bleDevice) {
    TBleLog::connectionsInfo((Enabled ? "Can´t enable monitorize " : "Can´t disable monitorize ") + id);
  } else if (Enabled) {
    result = subscribeChange(charact, true, QString());
    // Set before the report below, so a sink that looks at the flag on hearing `connected` finds
    // it true already.
    if (result) finishedInitialisation = true;
    else firstRetry = true;
    if (result) report(TDeviceState::connected, TDeviceStatusReason::subscribed);
    else report(TDeviceState::error, TDeviceStatusReason::subscribeFailed);
    TBleLog::connectionsInfo(verb + id + " (" + b2s(result) + ")");
  } else {
    result = subscribeChange(charact, false, QString());
    // Reported even when the device refused: the slot counts as disconnected once unsubscribing
    // was tried.
    report(TDeviceState::disconnected, TDeviceStatusReason::unsubscribed);
    TBleLog::connectionsInfo(verb + id + " (" + b2s(result) + ")");
  }
  // Tried whatever became of the first one. Its result goes to the log only and changes neither
  // the return value nor the reported state.
  if (FMeasurementGattCharact2nd) EnableMonitorize2nd(Enabled);
  return result;
}

bool TMyBluetoothLE::EnableMonitorize2nd(bool Enabled) {
  TBleCharacteristic* charact = FMeasurementGattCharact2nd;
  if (!bleManager || !charact || !bleManager->ble || !bleDevice) return false;
  const bool result = subscribeChange(charact, Enabled, "(2nd)");
  TBleLog::connectionsInfo((Enabled ? "enable monitorize(2nd) " : "disable monitorize(2nd) ") +
                           getIdentifier() + " (" + b2s(result) + ")");
  return result;
}

// ----------------------------------------------------------------- reconnect

bool TMyBluetoothLE::reconnectLink(const QString& statusElement, const QString& labelStr) {
  TBleLog::connectionsInfo("try to get connection to " + labelStr + " " + b2s(isConnected()));
  TBleLog::connectionsInfo("try to monitor " + labelStr + " again");
  // The cheap attempt comes first: if the link is still usable, subscribing again is enough and
  // the connection is left alone.
  bool r = EnableMonitorize(true);
  TBleLog::connectionsInfo("try to monitor " + labelStr + " result " + b2s(r));
  if (!r && bleDevice) {
    TBleLog::connectionsInfo("device is not connected -> disconnet+connect again");
    bool done = false;
    try {
      done = bleDevice->disconnect();
      // Without this wait the connect below could get hold of the link that is still closing. If
      // disconnect throws, the wait is skipped and connect is tried at once.
      waitForClose();
    } catch (const std::exception&) {
    }
    TBleLog::connectionsInfo("disconnet: " + b2s(done));
    try {
      done = bleDevice->connect();
    } catch (const std::exception&) {
      done = false;
    }
    TBleLog::connectionsInfo("connect: " + b2s(done));
    // Goes by the actual link state, not by what connect returned.
    if (isConnected()) {
      TBleLog::connectionsInfo("try to monitor² " + labelStr);
      r = EnableMonitorize(true);
      TBleLog::connectionsInfo("try to monitor result² " + b2s(r));
    }
  }
  if (!r) {
    TBleLog::connectionsInfo("Can´t reconnect " + labelStr);
    return false;
  }
  TBleLog::connectionsInfo("reconnect " + labelStr);
  // Follows the `connected` that EnableMonitorize sent to the object's own label; this one goes to
  // the label the reconnect was asked for.
  reportDeviceStatus(statusSink, statusElement,
                     TDeviceStatus{TDeviceState::reconnected, TDeviceStatusReason::reconnect, {}});
  // Comes last, because what a subclass sends here needs the subscription running again.
  onReconnected();
  return true;
}

// ---------------------------------------------------------------- disconnect

void TMyBluetoothLE::disconnect(const QString& reason) {
  try {
    TBleLog::connectionsInfo("BLE-Device disconnect: " + reason);
    // The queue is emptied before the link closes, so that no waiting entry is worked off on a
    // closed link. An object with a writer has its entries removed by device and writer, a plain
    // sensor by device alone.
    if (bleManager) {
      if (IBluetoothLETrainer* w = writer()) bleManager->removeFromQueueForTrainer(bleDevice, w);
      else bleManager->removeFromQueueForSender(bleDevice);
    }
    if (bleDevice) bleDevice->disconnect();
  } catch (const std::exception& e) {
    TBleLog::connectionsInfo(QStringLiteral("Can´t disconnect ") + e.what());
  }
}

void TMyBluetoothLE::readBatteryLevel() {
  TBleCharacteristic* charact = FBatteryLevelGattCharact;
  if (!charact) return;
  // Sent before the read is requested, so that it cannot overwrite a state that follows from the
  // answer. Without a battery characteristic nothing is reported.
  report(TDeviceState::batteryPending, TDeviceStatusReason::batteryRead);
  try {
    if (bleManager && bleManager->ble && bleDevice) bleManager->ble->read(bleDevice, charact);
  } catch (const std::exception& e) {
    TBleLog::connectionsInfo(QStringLiteral("Can´t read battery level: ") + e.what());
  }
}

bool TMyBluetoothLE::isConnected() const { return bleDevice && bleDevice->isConnected(); }
bool TMyBluetoothLE::isPaired() const { return bleDevice && bleDevice->isPaired(); }
QString TMyBluetoothLE::getIdentifier() const { return bleDevice ? bleDevice->identifier() : QString(); }

// --------------------------------------------------------------------- names

QString TMyBluetoothLE::getDeviceName() const {
  try {
    if (!bleDevice) return QStringLiteral("Unknown device name");
    const QString name = bleDevice->deviceName();
    // Trimmed because an unnamed device would otherwise start with a blank: an empty name with
    // identifier "A1" gives "[A1]".
    const QString base = (name + " [" + bleDevice->identifier() + "]").trimmed();
    const QString maker = manufacturer.get();
    // Avoids naming the maker twice: maker "Foo" turns "Bike [A1]" into "Foo Bike [A1]", while
    // "Foo Bike [A1]" stays. The comparison is case-sensitive.
    if (!maker.isEmpty() && !name.contains(maker)) return maker + " " + base;
    return base;
  } catch (...) {
    return QStringLiteral("Unknown device name");
  }
}

QString TMyBluetoothLE::getDeviceNameX(const TBleDevice* device) {
  if (!device) return QStringLiteral("BleDevice: noName");
  return device->deviceName() + " [" + device->identifier() + "]";
}

// The name the backend gives wins over the one looked up by UUID. The service must not be null.
QString TMyBluetoothLE::getServiceName(const TBleService* service) {
  const QString braced = bleBracedUuid(service->uuid());
  if (!service->name().isEmpty()) return braced + " " + service->name();
  const QString display = TBleUuidNames::serviceDisplayName(service->uuid());
  return braced + " " + (display.isEmpty() ? service->name() : display);
}

QString TMyBluetoothLE::getCharacteristicName(const TBleCharacteristic* charact) {
  QString text = bleBracedUuid(charact->uuid()) + " ";
  if (!charact->name().isEmpty()) {
    text += charact->name();
  } else {
    const QString display = TBleUuidNames::characteristicDisplayName(charact->uuid());
    text += display.isEmpty() ? QStringLiteral("UNKNOWN") : display;
  }
  // Appends a word for each set bit: 0x14 has bits 2 and 4 and adds " Notify Read". Bits above 7
  // are ignored.
  for (int bit = 0; bit < 8; ++bit)
    if (charact->properties() & (1u << bit)) text += QLatin1String(kPropertyWords[bit]);
  return text;
}

// Lists the set bit numbers, so 0x14 gives "2 4".
QString TMyBluetoothLE::getPropertiesString(TBleProperties properties) {
  QString text;
  for (int bit = 0; bit < 8; ++bit)
    if (properties & (1u << bit)) text += QString::number(bit) + " ";
  return text.trimmed();
}

// Writes index and decimal value per byte: 0x10 0xFF becomes "[0] 16 [1] 255". Without the cast to
// quint8 a byte from 0x80 up could show as negative.
QString TMyBluetoothLE::getValueString(const QByteArray& AValue) {
  QString text;
  for (int i = 0; i < AValue.size(); ++i)
    text += (i ? " [" : "[") + QString::number(i) + "] " + QString::number(quint8(AValue[i]));
  return text;
}

QString TMyBluetoothLE::getCharacteristicString(const QString& UUIDName, const QString& UUID,
                                                const QByteArray& value) {
  return value.isEmpty() ? UUIDName + " " + UUID : getValueString(value);
}

QString TMyBluetoothLE::getCharacteristicAsString(const QString&, const QString&,
                                                  const QByteArray& value) {
  // One character per byte, of the same code.
  return QString::fromLatin1(value);
}

// -------------------------------------------------------------- shared state

bool TMyBluetoothLE::discoveredServicesContains(const QString& identifier) {
  std::lock_guard lock(sharedMutex());
  // The empty identifier of an object without a device is ruled out first, since every string
  // contains the empty one.
  return !identifier.isEmpty() && discoveredList().contains(identifier);
}

void TMyBluetoothLE::addDiscoveredServices(const QString& identifier) {
  std::lock_guard lock(sharedMutex());
  // Test and append happen under one lock, so two threads cannot add the same identifier twice.
  if (!discoveredList().contains("," + identifier)) discoveredList() += "," + identifier;
}

// After this prepareServices discovers every device anew unless told to skip.
void TMyBluetoothLE::clearDiscoveredServicesList() {
  std::lock_guard lock(sharedMutex());
  discoveredList().clear();
}

QString TMyBluetoothLE::discoveredServicesList() {
  std::lock_guard lock(sharedMutex());
  return discoveredList();
}

QString TMyBluetoothLE::sensorLocationName(TLocationTable table, int value) {
  std::lock_guard lock(sharedMutex());
  const TLocationTexts& t = locationTexts();
  // Body must be picked out first, as its value 3 lies outside the three cycling rows.
  const QStringList& names = table == TLocationTable::body ? t.body : t.cycling[int(table)];
  // The range test protects the index from values a device makes up: 17 in a cycling table gives
  // "Unknown (17)".
  if (value < 0 || value >= names.size()) return "Unknown (" + QString::number(value) + ")";
  return names[value];
}

// The translator runs while sharedMutex is held, so it must not call back into the functions here
// that lock it. An empty translator leaves the names as they are.
void TMyBluetoothLE::setSensorLocationNames(const TBleTranslate& translate) {
  if (!translate) return;
  std::lock_guard lock(sharedMutex());
  TLocationTexts& t = locationTexts();
  // Translates from the English constants, not from the current entries, so the language can be
  // changed repeatedly. Entry 5 asks for id 6007 with "Left Crank" as its default; body entry 2
  // asks for 6021 with "Wrist".
  for (auto& table : t.cycling)
    for (int i = 0; i < table.size(); ++i)
      table[i] = translate(kFirstCyclingTextId + i, QString::fromLatin1(kCyclingLocations[size_t(i)]));
  for (int i = 0; i < t.body.size(); ++i)
    t.body[i] = translate(kFirstBodyTextId + i, QString::fromLatin1(kBodyLocations[size_t(i)]));
}
