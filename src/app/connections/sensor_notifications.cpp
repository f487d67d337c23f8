/*
 * Turns the notifications of connected sensors into values for the training, the rider grid and
 * the connection labels. process picks a handler by kind; for measured values the handler finds
 * the slot of the sending device, decodes the bytes, adds the value to a started training under
 * its mutex and then updates the grid. A TWork carries the state of one notification through these
 * steps, up to the shared ending in endOfNotification. Device information such as battery,
 * location, ranges and manufacturer takes a separate path that only touches labels, logs and
 * stored names. The first cadence or speed of a rider also changes captions and marks the entry in
 * the device list.
 */
#include "app/connections/sensor_notifications.h"

#include "app/connections/ble_search_state.h"
#include "app/connections/slot_worker_rows.h"
#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_heartbeat.h"
#include "devices/bluetooth_le_power.h"
#include "devices/bluetooth_le_rpm.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/translation.h"
#include "model/training/training.h"
#include "model/workout/workout_math.h"

namespace {

// Times count in days here, so a step in milliseconds is divided by this before it is added to a
// date.
constexpr double kMsPerDay = 86400000.0;

// A number of tenths as "1,234.5".
QString tenthsText(qint64 tenths) {
  // The sign is taken off first because division and remainder both keep it: -5 would come out as
  // "0.-5" instead of "-0.5".
  const bool negative = tenths < 0;
  if (negative) tenths = -tenths;
  QString whole = QString::number(tenths / 10);
  // Commas go in from the right, so the positions still to come stay valid: "1234567" becomes
  // "1234,567" at 4 and "1,234,567" at 1. Stopping above 0 keeps "123" free of a leading comma.
  for (int at = whole.size() - 3; at > 0; at -= 3) whole.insert(at, ',');
  return (negative ? "-" : "") + whole + "." + QString::number(tenths % 10);
}

// The device classes are tried in turn. A null device or one of another class gives an empty text.
QString locationOf(TMyBluetoothLE* device, int value) {
  if (auto* h = dynamic_cast<TBluetoothLEHeartbeat*>(device)) return h->getSensorLocation(value);
  if (auto* r = dynamic_cast<TBluetoothLERPM*>(device)) return r->getSensorLocation(value);
  if (auto* t = dynamic_cast<TBluetoothLETrainer*>(device)) return t->getSensorLocation(value);
  if (auto* p = dynamic_cast<TBluetoothLEPower*>(device)) return p->getSensorLocation(value);
  return {};
}

// An empty value gives -1. The unsigned cast keeps large bytes positive: 0xC8 reads as 200 and not
// as -56.
int firstByte(const QByteArray& bytes) { return bytes.isEmpty() ? -1 : quint8(bytes[0]); }

}  // namespace

// Carries one notification through its handler. It keeps a reference to the notification, so it
// must not outlive the call of process that made it. A cadence or bpm of -1 means that no value
// was read, and an empty rpmResult means that no started training took the cadence.
struct TSensorNotifications::TWork {
  explicit TWork(const TBleNotification& notification)
      : n(notification), date(notification.date()) {}
  const TBleNotification& n;
  TDateTime date;
  int rider = 2;
  TSlotKind slot = TSlotKind::rpm;
  bool powerCadence = false;
  int cadence = -1, bpm = -1;
  std::unique_ptr<TMySpeed> speed;
  bool hadSpeed = false;
  double kmh = 0;
  std::optional<TTrainingFigures> rpmResult;
  bool paused = false;
  bool reconnectConfirmed = false;
  QString valueText;
};

TSensorNotifications::TSensorNotifications(TNotificationProcessor& processor,
                                           TDeviceSlots& deviceSlots, TUpdateLabelList& labels,
                                           TSlotRequests& requests)
    : processor_(processor), slots_(deviceSlots), labels_(labels), requests_(requests) {}

// Drops whatever is not in the list, blanks and dots included: "Wahoo Fitness" becomes
// "WahooFitness", the form brandOf compares with.
QString TSensorNotifications::cleanManufacturerName(const QString& name) {
  static const QString kept =
      QStringLiteral("ABCEDFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789()-+");
  QString cleaned;
  for (QChar c : name)
    if (kept.contains(c)) cleaned += c;
  return cleaned;
}

// Compares the whole cleaned name, case included; a name that is not in the table is its own
// brand.
QString TSensorNotifications::brandOf(const QString& cleanedName) {
  static const std::pair<const char*, const char*> brands[] = {{"Saris", "CycleOps/Saris"},
                                                               {"WahooFitness", "Wahoo"},
                                                               {"TrainRed", "Train.Red"},
                                                               {"FaveroElectronicsSrl", "Favero"}};
  for (const auto& [name, brand] : brands)
    if (cleanedName == QLatin1String(name)) return QString::fromLatin1(brand);
  return cleanedName;
}

// The temperature comes in hundredths and is shown in tenths: 3712 becomes 371 and then "37.1".
// The index is already in tenths, so 45 gives "4.5" and the header reads "37.1°C/4.5".
QString TSensorNotifications::coreHeader(int temperature, int index) {
  return tenthsText(roundEven(temperature / 10.0)) + QStringLiteral("°C/") + tenthsText(index);
}

// The value comes in hundredths of a percent: 6543 becomes 654 tenths and shows as "65.4%".
QString TSensorNotifications::smo2Header(int value) {
  return tenthsText(roundEven(value / 10.0)) + "%";
}

// Callers keep the returned pointer for as long as they use the training, so it cannot be
// destroyed meanwhile. Without the hook the result is null, and the values are then only
// displayed.
std::shared_ptr<TTraining> TSensorNotifications::training(int rider) const {
  return processor_.ride.training ? processor_.ride.training(rider) : nullptr;
}

// Chooses the handler by kind. Both shifter kinds share one handler, which tells them apart by
// characteristic. Kinds not named here count as device information, which does its own logging and
// returns without the common ending.
void TSensorNotifications::process(TNotificationKind kind, const TBleNotification& n) {
  using K = TNotificationKind;
  TWork w(n);
  switch (kind) {
    case K::rpm: cadence(w); break;
    case K::bpm: heartRate(w); break;
    case K::indoorBikeBpm: indoorBikeHeartRate(w); break;
    case K::core: bodySensor(w, true); break;
    case K::trainRed: bodySensor(w, false); break;
    case K::shimanoDfly:
    case K::virtClick: shifter(w); break;
    case K::shimanoGear: gear(w); break;
    default: deviceInfo(n); return;
  }
  endOfNotification(w);
}

// Runs even when the handler returned early; valueText is then often still empty, and nothing is
// logged.
void TSensorNotifications::endOfNotification(TWork& w) {
  if (processor_.logDebug && !w.valueText.isEmpty())
    TBleLog::connectionsDebug(w.n.characteristicName + " Value [" + w.n.identifier + "]: " +
                              QString::fromLatin1(w.n.bytes.toHex(' ').toUpper()) + w.valueText);
  TBleSearchState* state = processor_.searchState;
  // Only a notification that confirmed a reconnect can withdraw the display of pending reconnects,
  // and only when none is left.
  if (w.reconnectConfirmed && state && state->isReconnectSome() == 0 &&
      processor_.setShowReconnectSome)
    processor_.setShowReconnectSome(false);
}

// Finds the slot that holds the sending device, looking only at the given kinds. Handlers have to
// stop on false, because rider and slot then still hold their defaults and do not describe the
// sender.
bool TSensorNotifications::resolve(TWork& w, std::initializer_list<TSlotKind> kinds) {
  const auto ref = slots_.findSender(w.n.device, kinds);
  if (!ref || !slots_.device(ref->rider, ref->kind)) {
    TBleLog::connectionsInfo("Notification of a device in no slot dropped: " + w.n.identifier +
                                 " " + bleBracedUuid(w.n.characteristic),
                             false);
    return false;
  }
  w.rider = ref->rider;
  w.slot = ref->kind;
  return true;
}

// ------------------------------------------------------------- cadence, speed

void TSensorNotifications::cadence(TWork& w) {
  processor_.detail("process RPM");
  if (processor_.enableRiderDisplay) processor_.enableRiderDisplay();
  if (!resolve(w, {TSlotKind::rpm, TSlotKind::power, TSlotKind::rpmII})) return;
  // In the power slot the cadence comes out of the power device's own data, so a different decoder
  // is used below.
  w.powerCadence = w.slot == TSlotKind::power;
  if (TBleSearchState* s = processor_.searchState)
    w.reconnectConfirmed = processor_.confirmSlotReconnect(w.rider, w.slot, s->updateConnectRPMDevices);
  if (processor_.logDebug) TBleLog::connectionsDebug("RPM: " + TMyBluetoothLE::getValueString(w.n.bytes));
  auto* sensor = slots_.deviceAs<TBluetoothLERPM>(w.rider, w.slot);
  if (w.powerCadence) {
    if (auto* p = slots_.deviceAs<TBluetoothLEPower>(w.rider, w.slot)) w.cadence = p->getRPMForCSP(w.n.bytes);
  } else if (sensor) {
    w.cadence = sensor->getRPM(w.n.bytes);
  }
  // Any resolved notification counts as contact, even if no cadence could be read from it.
  slots_.slot(w.rider, w.slot).lastContact = w.date;
  // The wheel counts only while no power device of the rider measures speed.
  const std::shared_ptr<TTraining> held = training(w.rider);
  TTraining* t = held.get();
  if (!slots_.device(w.rider, TSlotKind::power) && !slots_.device(w.rider, TSlotKind::powerII) &&
      sensor) {
    // The result may be null when the data holds no speed; hadSpeed and kmh keep for the display
    // what was read.
    w.speed = sensor->getSpeed(w.n.bytes);
    w.hadSpeed = w.speed != nullptr;
    if (w.speed) w.kmh = w.speed->curKmH;
  }
  w.valueText = " -> " + QString::number(w.cadence) + " RPM";
  if (w.speed)
    w.valueText += ", Speed " + QString::number(w.speed->curKmH) + "km/h " +
                   QString::number(w.speed->lastDistance) + "m";
  if (processor_.ride.addGPXSpeedRatio) processor_.ride.addGPXSpeedRatio(w.speed.get(), t, -1);
  TRiderGrid& g = processor_.grid(w.rider);
  // exchange returns the old value, so the grid is rearranged for the first cadence only. The test
  // in front of it keeps a missing value from setting the flag.
  if (w.cadence >= 0 && !g.hasRPM.exchange(true)) processor_.rearrange(w.rider);
  if (w.speed && !g.hasSpeed.exchange(true)) processor_.rearrange(w.rider);
  if (t) {
    // The guard covers the test of isStarted together with the additions, so the training cannot
    // change state between them by code that takes the same mutex.
    TTrainingGuard guard(t->mutex());
    if (t->isStarted) {
      w.paused = t->isPause;
      // A notification that carries speed but no cadence adds no cadence. One with neither still
      // passes -1 on, so the training hears of the missing value.
      if (w.cadence >= 0 || !w.speed) w.rpmResult = t->addRPM(w.cadence, w.date);
      // A speed without elapsed time is not added to the training, though the display below still
      // shows it.
      if (w.speed && w.speed->millis > 0) t->addSpeed(w.speed, true, false, w.date);
    }
  }
  // Called after the guard's block has ended, so grid and hooks run without the training's mutex
  // held.
  cadenceDisplay(w);
}

void TSensorNotifications::cadenceDisplay(TWork& w) {
  TRiderGrid& g = processor_.grid(w.rider);
  if (w.cadence >= 0) {
    g.hasRow0Changes = true;
    // With a started training its figures fill the cadence column, coloured against the lap
    // target; without one only the current cell gets the bare number on white.
    if (w.rpmResult) {
      const int target = hooks.lapTarget ? hooks.lapTarget(w.rider, TRiderGrid::cadence) : 0;
      TRiderGrid::TValueOptions options;
      options.paused = w.paused;
      options.tableColours = options.lapTableColours = g.tableVisible;
      g.setRiderGridValues(TTrainingResult(*w.rpmResult), TRiderGrid::cadence, target, target, options);
    } else {
      TRiderGridCell cell(QString::number(w.cadence), TRiderGrid::kWhite);
      cell.value = w.cadence;
      g.set(TRiderGrid::cadence, TRiderGrid::current, cell);
    }
    // The captions are adapted once per rider, at the first cadence, for as long as the flag stays
    // set.
    if (!rider(w.rider).initRPM_RPM.exchange(true)) firstCadence(w);
  } else {
    const auto* sensor = slots_.deviceAs<TBluetoothLERPM>(w.rider, w.slot);
    // The question mark is set only if this device is one that reports cadence. A sensor for speed
    // alone would otherwise wipe the cadence another sensor of the rider delivers. The text test
    // avoids marking the row as changed when the mark is already there.
    if ((w.powerCadence || (sensor && sensor->isRPMDevice())) &&
        g.get(TRiderGrid::cadence, TRiderGrid::current).textX != "?") {
      TRiderGridCell cell("?", TRiderGrid::kLightGray);
      cell.value = 0;
      g.set(TRiderGrid::cadence, TRiderGrid::current, cell);
      g.hasRow0Changes = true;
    }
  }
  if (w.hadSpeed) {
    // The existing cell is taken as the base, so that its other properties survive; only text and
    // value are replaced.
    TRiderGridCell cell = g.get(TRiderGrid::speed, TRiderGrid::current);
    cell.textX = gridSpeedText(w.kmh);
    cell.value = -1;
    g.set(TRiderGrid::speed, TRiderGrid::current, cell);
    g.hasRow0Changes = true;
    if (!rider(w.rider).initRPM_Speed.exchange(true)) firstSpeed(w);
  }
  // Comes last, so combined values are formed after this notification has reached training and
  // grid. It runs for a missing cadence as well.
  if (processor_.ride.combineTrainingValues) processor_.ride.combineTrainingValues(w.date);
}

// The label's current text is the key of the lookup. The result points into the device list, so
// the caller must hold its lock for as long as the pointer is used, as markEntry does.
TDevice* TSensorNotifications::entry(TDeviceType type, const TControlId& label) {
  if (!processor_.deviceList) return nullptr;
  return processor_.deviceList->getDevice(type, labels_.getCurrentText(label), false);
}

// Sets the flag of the known device named by the label; hadOther receives
// the entry's other flag (empty: no entry).
void TSensorNotifications::markEntry(TDeviceType type, const TControlId& label,
                                     bool TDevice::*flag, std::optional<bool>* hadOther,
                                     bool TDevice::*other) {
  if (!processor_.deviceList) return;
  {
    // The lock is limited to this block, which leaves the save hook below to run without it.
    // Without an entry the function returns from here: nothing needs saving, and hadOther stays
    // empty.
    auto lock = processor_.deviceList->lock();
    TDevice* d = entry(type, label);
    if (!d) return;
    d->*flag = true;
    if (hadOther) *hadOther = d->*other;
  }
  if (processor_.enableConnectionsSave) processor_.enableConnectionsSave();
}

void TSensorNotifications::firstCadence(TWork& w) {
  const TSlotControls power = TDeviceSlots::controls(w.rider, TSlotKind::power);
  const TSlotControls sensor = TDeviceSlots::controls(w.rider, w.slot);
  std::optional<bool> hasSpeed;
  if (w.powerCadence) {
    // The doubled ampersand shows as a single one, because a lone ampersand in a check box text
    // marks a shortcut key.
    labels_.addNewElement(power.checkBox, translation::get(1161, "Power (Watt&&RPM)"));
    markEntry(TDeviceType::POWER, power.nameLabel, &TDevice::hasRPM);
    return;
  }
  // The cadence comes from a sensor of its own, so the power box gets the caption without RPM.
  labels_.addNewElement(power.checkBox, translation::get(1160, "Power (Watt)"));
  markEntry(TDeviceType::RPM, sensor.nameLabel, &TDevice::hasRPM, &hasSpeed, &TDevice::hasSpeed);
  // Without an entry in the device list it is unknown whether the sensor also measures speed, and
  // its caption stays as it is.
  if (!hasSpeed) return;
  labels_.addNewElement(sensor.checkBox, *hasSpeed ? translation::get(1163, "Cadence/Speed")
                                                   : translation::get(1269, "Cadence (RPM)"));
}

void TSensorNotifications::firstSpeed(TWork& w) {
  const TSlotControls sensor = TDeviceSlots::controls(w.rider, w.slot);
  std::optional<bool> hasRPM;
  markEntry(TDeviceType::RPM, sensor.nameLabel, &TDevice::hasSpeed, &hasRPM, &TDevice::hasRPM);
  // Without an entry the captions stay. With one, a sensor known for cadence too is named
  // "Cadence/Speed"; otherwise it gets a speed caption with a unit, and a missing metricSystem
  // hook counts as metric.
  if (!hasRPM) return;
  if (*hasRPM && w.powerCadence)
    labels_.addNewElement(TDeviceSlots::controls(w.rider, TSlotKind::power).checkBox,
                          translation::get(1161, "Power (Watt&&RPM)"));
  else if (*hasRPM)
    labels_.addNewElement(sensor.checkBox, translation::get(1163, "Cadence/Speed"));
  else
    labels_.addNewElement(sensor.checkBox,
                          translation::getUnit(1270, !hooks.metricSystem || hooks.metricSystem()));
}

// ----------------------------------------------------------------- heart rate

void TSensorNotifications::heartRate(TWork& w) {
  processor_.detail("process BPM");
  if (processor_.enableRiderDisplay) processor_.enableRiderDisplay();
  if (!resolve(w, {TSlotKind::bpm})) return;
  if (TBleSearchState* s = processor_.searchState)
    w.reconnectConfirmed = processor_.confirmSlotReconnect(w.rider, w.slot, s->updateConnectBPMDevices);
  if (processor_.logDebug) TBleLog::connectionsDebug("HR: " + TMyBluetoothLE::getValueString(w.n.bytes));
  // bpm stays -1 if the slot's device is not a heart-rate device, and the display treats that as
  // no value.
  if (auto* h = slots_.deviceAs<TBluetoothLEHeartbeat>(w.rider, w.slot)) w.bpm = h->getHeartRate(w.n.bytes);
  slots_.slot(w.rider, w.slot).lastContact = w.date;
  // The contact time is kept in the search state as well, in one field per rider.
  if (TBleSearchState* s = processor_.searchState) (w.rider == 1 ? s->bpm1LastCon : s->bpm2LastCon) = w.date;
  heartRateDisplay(w);
}

void TSensorNotifications::indoorBikeHeartRate(TWork& w) {
  processor_.detail("process INDOOR-BIKE");
  if (processor_.enableRiderDisplay) processor_.enableRiderDisplay();
  // A trainer's heart rate confirms no reconnect and stamps no contact: the
  // trainer's own power data does that.
  if (!resolve(w, {TSlotKind::trainer})) return;
  if (processor_.logDebug) TBleLog::connectionsDebug("HR: " + TMyBluetoothLE::getValueString(w.n.bytes));
  if (auto* t = slots_.deviceAs<TBluetoothLETrainer>(w.rider, w.slot)) w.bpm = t->getBPM(w.n.bytes);
  heartRateDisplay(w);
}

void TSensorNotifications::heartRateDisplay(TWork& w) {
  w.valueText = " -> " + QString::number(w.bpm) + " BPM";
  showHeartRate(w.rider, w.bpm, w.date, true);
}

// Takes plain values instead of a TWork, so it needs no notification. The value goes into the
// training first and the grid second, because the figures to be shown are the training's result.
// With combine false the combined values are left alone.
void TSensorNotifications::showHeartRate(int rider, int bpm, TDateTime date, bool combine) {
  TRiderGrid& g = processor_.grid(rider);
  // A value of 0 is enough to bring up the heart-rate column, while the cell itself shows a
  // question mark for anything below 1.
  if (bpm >= 0 && !g.hasBPM.exchange(true)) processor_.rearrange(rider);
  std::optional<TTrainingFigures> result;
  bool paused = false;
  const std::shared_ptr<TTraining> held = training(rider);
  if (TTraining* t = held.get()) {
    TTrainingGuard guard(t->mutex());
    if (t->isStarted) {
      paused = t->isPause;
      // Values of 0 and -1 are passed on too; the test for a usable heart rate only concerns the
      // display below.
      result = t->addBPM(bpm, date);
    }
  }
  if (bpm < 1) {
    if (g.get(TRiderGrid::heartRate, TRiderGrid::current).textX != "?") {
      TRiderGridCell cell("?", TRiderGrid::kLightGray);
      cell.value = 0;
      g.set(TRiderGrid::heartRate, TRiderGrid::current, cell);
      g.hasRow0Changes = true;
    }
  } else if (result) {
    g.hasRow0Changes = true;
    const int target = hooks.lapTarget ? hooks.lapTarget(rider, TRiderGrid::heartRate) : 0;
    TRiderGrid::TValueOptions options;
    options.paused = paused;
    options.tableColours = options.lapTableColours = g.tableVisible;
    g.setRiderGridValues(TTrainingResult(*result), TRiderGrid::heartRate, target, target, options);
    // The re-check moves on by its own step from the last check time, so a
    // gap is caught up one step per heart-rate value.
    std::atomic<TDateTime>& next = this->rider(rider).nextBPMERGCheck;
    const double step = (rider == 1 ? 10000.0 : 5000.0) / kMsPerDay;
    if (hooks.bpmErg && hooks.bpmErg() && !paused && date > next.load()) {
      // For rider 1 the step is 10 s. If the check time lies 25 s back and values come each
      // second, three in a row run a check and move it on by 10, 20 and then 30 s; the fourth
      // finds it in the future and waits.
      next = next.load() + step;
      if (hooks.checkBPMERG) hooks.checkBPMERG(rider);
    }
  } else {
    g.hasRow0Changes = true;
    // Without a started training there are no figures to show, so the heart rate is set against
    // the rider's maximum.
    TRiderGridCell cell(gridShareText(bpm, this->rider(rider).maxBPM), TRiderGrid::kWhite);
    cell.value = bpm;
    g.set(TRiderGrid::heartRate, TRiderGrid::current, cell);
  }
  if (combine && processor_.ride.combineTrainingValues) processor_.ride.combineTrainingValues(date);
}

// ------------------------------------------------------- core and muscle oxygen

void TSensorNotifications::setWattHeader(int rider, const QString& text) {
  // The rider and speed headers are passed back unchanged because setHeaders takes all three; only
  // the middle one is replaced.
  TRiderGrid& g = processor_.grid(rider);
  g.setHeaders(g.riderHeader(), text, g.speedHeader());
  g.hasSpecialChanges = true;
}

// Handles body temperature and muscle oxygen, which share slots, grid flag and header. core
// decides how the bytes are decoded and what the training receives.
void TSensorNotifications::bodySensor(TWork& w, bool core) {
  processor_.detail(core ? "process CORE" : "process TRAIN-RED");
  if (processor_.enableRiderDisplay) processor_.enableRiderDisplay();
  if (!resolve(w, {TSlotKind::rpm, TSlotKind::rpmII})) return;
  if (!processor_.grid(w.rider).hasCoreOrSmo2.exchange(true)) processor_.rearrange(w.rider);
  if (TBleSearchState* s = processor_.searchState)
    w.reconnectConfirmed = processor_.confirmSlotReconnect(w.rider, w.slot, s->updateConnectRPMDevices);
  if (processor_.logDebug)
    TBleLog::connectionsDebug((core ? "CORE: " : "SmO²: ") + TMyBluetoothLE::getValueString(w.n.bytes));
  auto* sensor = slots_.deviceAs<TBluetoothLERPM>(w.rider, w.slot);
  if (!sensor) return;
  slots_.slot(w.rider, w.slot).lastContact = w.date;
  const std::shared_ptr<TTraining> held = training(w.rider);
  TTraining* t = held.get();
  // Has to be called with the training's mutex held, as both uses below do.
  const auto running = [t] { return t && t->isStarted; };
  if (core) {
    const TIntegerList values = sensor->getCore(w.n.bytes);
    const int temperature = values.count() > 0 ? int(values.getValue(0)) : -1;
    // A missing index becomes -1 and does not hold back the temperature; only a missing
    // temperature ends the handling.
    const int index = values.count() > 1 ? int(values.getValue(1)) : -1;
    w.valueText = " -> " + QString::number(temperature) + " Core";
    // Returns after valueText is set, so the debug log still shows the failed reading while
    // training and header keep their last value.
    if (temperature < 0) return;
    if (t) {
      TTrainingGuard guard(t->mutex());
      if (running()) t->addCore(temperature, index, w.date);
    }
    setWattHeader(w.rider, coreHeader(temperature, index));
  } else {
    const int value = sensor->getMuscleOxygen(w.n.bytes);
    w.valueText = " -> " + QString::number(value) + " SmO²";
    if (value < 0) return;
    if (t) {
      TTrainingGuard guard(t->mutex());
      if (running()) t->addSmo2(value, w.date);
    }
    setWattHeader(w.rider, smo2Header(value));
  }
}

// ------------------------------------------------------------ shifters, gears

void TSensorNotifications::shifter(TWork& w) {
  // The characteristic decides between the two shifter protocols; whatever is not the Shimano one
  // is decoded as a Click.
  const bool dfly = w.n.characteristic == SHIMANO_DFLY_CHARACTERISTIC;
  processor_.detail(dfly ? "process SHIMANO-DFLY" : "process VIRTCLICK");
  if (!resolve(w, {TSlotKind::rpm, TSlotKind::rpmII})) return;
  auto* sensor = slots_.deviceAs<TBluetoothLERPM>(w.rider, w.slot);
  if (!sensor) return;
  if (dfly && processor_.logDebug)
    TBleLog::connectionsDebug("SHIMANO-ACTION: " + TMyBluetoothLE::getValueString(w.n.bytes));
  // Both decoders report a press as 1 or 2, and the code below treats other results as no press.
  // The Click decoder also gets the time of the notification.
  int button = dfly ? sensor->getShimanoAction(w.n.bytes) : sensor->getZwiftClick(w.date, w.n.bytes);
  const bool pressed = button == 1 || button == 2;
  auto* trainer = slots_.deviceAs<TBluetoothLETrainer>(w.rider, TSlotKind::trainer);
  // A press shifts virtually only if the sensor, the rider and the connected trainer are all set
  // for it. Both requests are written each time, so an up press (1) also withdraws a down request
  // that is still waiting.
  if (pressed && sensor->virtShifterUsage && rider(w.rider).virtShift && trainer && trainer->virtShift) {
    (w.rider == 1 ? requests_.doZwiftClickActionUp1 : requests_.doZwiftClickActionUp2) = button == 1;
    (w.rider == 1 ? requests_.doZwiftClickActionDown1 : requests_.doZwiftClickActionDown2) = button == 2;
    // The press has been used for shifting; clearing it keeps the same press from moving the tab
    // below.
    button = 0;
  }
  slots_.slot(w.rider, w.slot).lastContact = w.date;
  if ((button == 1 || button == 2) && hooks.moveTab) hooks.moveTab(button == 1);
}

void TSensorNotifications::gear(TWork& w) {
  processor_.detail("process SHIMANO-GEAR");
  if (processor_.enableRiderDisplay) processor_.enableRiderDisplay();
  if (!resolve(w, {TSlotKind::rpm, TSlotKind::rpmII})) return;
  if (TBleSearchState* s = processor_.searchState)
    w.reconnectConfirmed = processor_.confirmSlotReconnect(w.rider, w.slot, s->updateConnectRPMDevices);
  if (processor_.logDetails && processor_.logInfo)
    TBleLog::connectionsInfo("SHIMANO-GEAR: " + TMyBluetoothLE::getValueString(w.n.bytes), false);
  auto* sensor = slots_.deviceAs<TBluetoothLERPM>(w.rider, w.slot);
  if (!sensor) return;
  // The decoder may return no list. The contact is stamped all the same, and just the gear display
  // is left out.
  const std::unique_ptr<TIntegerList> gears = sensor->getShimanoGear(w.n.bytes, false);
  slots_.slot(w.rider, w.slot).lastContact = w.date;
  w.valueText = " -> ShimanoDi2";
  if (gears && hooks.displayGearRect) hooks.displayGearRect(*gears);
}

// --------------------------------------------------------- device information

void TSensorNotifications::setStatusItem(int rider, TSlotKind kind, int item, const QString& text) {
  // Replaces one numbered part of the slot's status text. deviceInfo uses 1 for the sensor
  // location, 2 for the battery, 3 for the speed or power range, 4 for the resistance range and 5
  // for the inclination range.
  const TControlId label = TDeviceSlots::controls(rider, kind).statusLabel;
  labels_.replaceTextItem(label, text, item);
}

// Compares the characteristic with each known kind in turn and returns at the first match. No slot
// has to be found beforehand; each branch looks for the sender in the slots that matter to it.
void TSensorNotifications::deviceInfo(const TBleNotification& n) {
  // Ties a range characteristic to its log prefix, its part of the status text and the trainer
  // method that decodes it, so one loop serves all ranges.
  struct TRange {
    QUuid characteristic;
    const char* prefix;
    int item;
    QString (TBluetoothLETrainer::*read)(const QByteArray&);
  };
  static const TRange ranges[] = {
      {SPEED_RANGE_CHARACTERISTIC, "SPEED-RANGE: ", 3, &TBluetoothLETrainer::readSpeedRange},
      {INCLINATION_RANGE_CHARACTERISTIC, "INCLINATION-RANGE: ", 5,
       &TBluetoothLETrainer::readInclinationRange},
      {POWER_RANGE_CHARACTERISTIC, "POWER-RANGE: ", 3, &TBluetoothLETrainer::readPowerRange},
      {RESISTANCE_RANGE_CHARACTERISTIC, "RESISTANCE-RANGE: ", 4,
       &TBluetoothLETrainer::readResistanceRange}};
  // Answers to commands sent to a trainer; they are only logged under these prefixes and change no
  // label.
  static const std::pair<QUuid, const char*> replies[] = {
      {POWER_WRITE_FTMS, "TRAINER: "},
      {POWER_WRITE_CYCLEOPS_WRITE, "TRAINER (CYCLEOPS): "},
      {POWER_WRITE_BKOOL_WRITE, "TRAINER (BKOOL): "},
      {POWER_WRITE_WAHOO_WRITE, "TRAINER (WAHOO): "},
      {POWER_WRITE_TACX_WRITE, "TRAINER (TACX-W): "},
      {POWER_WRITE_TACX_READ, "TRAINER (TACX-R): "}};
  const auto log = [&](const QString& prefix) {
    if (processor_.logDetails)
      TBleLog::connectionsInfo(prefix + TMyBluetoothLE::getValueString(n.bytes), false);
  };
  const QUuid& c = n.characteristic;
  // Gives the device of a slot only if it is the sender, and null for an empty slot or another
  // device.
  const auto senderIn = [&](int r, TSlotKind kind) {
    TMyBluetoothLE* d = slots_.device(r, kind);
    return d && d->isDevice(n.device) ? d : nullptr;
  };
  if (c == BODY_SENSOR_LOCATION_CHARACTERISTIC) {
    log("BODY-SENSOR-LOCATION: ");
    for (int r : {1, 2})
      if (TMyBluetoothLE* d = senderIn(r, TSlotKind::bpm)) {
        // The first rider whose belt matches takes the location, and the search ends there.
        setStatusItem(r, TSlotKind::bpm, 1, locationOf(d, firstByte(n.bytes)));
        break;
      }
    return;
  }
  for (const TRange& range : ranges) {
    if (c != range.characteristic) continue;
    log(range.prefix);
    for (int r : {1, 2})
      if (auto* t = dynamic_cast<TBluetoothLETrainer*>(senderIn(r, TSlotKind::trainer))) {
        // The cast in the condition also rejects a null or a device of another class, so the
        // member pointer is called on a real trainer.
        setStatusItem(r, TSlotKind::trainer, range.item, (t->*range.read)(n.bytes));
        break;
      }
    return;
  }
  if (c == SENSOR_LOCATION_CHARACTERISTIC) {
    log("SENSOR-LOCATION: ");
    // No break here: one device may sit in several slots, such as rpm and power, and each of them
    // shows the location.
    for (int r : {1, 2})
      for (TSlotKind kind : {TSlotKind::rpm, TSlotKind::rpmII, TSlotKind::power, TSlotKind::powerII,
                             TSlotKind::trainer})
        if (TMyBluetoothLE* d = senderIn(r, kind)) setStatusItem(r, kind, 1, locationOf(d, firstByte(n.bytes)));
    return;
  }
  if (c == MANUFACTURER_CHARACTERISTIC) {
    log("MANUFACTURER: ");
    manufacturer(n);
    return;
  }
  if (c == BATTERY_LEVEL_CHARACTERISTIC) {
    log("BATTERY-LEVEL: ");
    // As with the location, all matching slots are updated. Trainer slots are not in the list and
    // show no battery level from here.
    for (int r : {1, 2})
      for (TSlotKind kind : {TSlotKind::bpm, TSlotKind::rpm, TSlotKind::rpmII, TSlotKind::power,
                             TSlotKind::powerII})
        if (TMyBluetoothLE* d = senderIn(r, kind))
          setStatusItem(r, kind, 2, d->getBatteryLevel(firstByte(n.bytes)) + "%");
    return;
  }
  for (const auto& [uuid, prefix] : replies)
    if (c == uuid) {
      log(prefix);
      return;
    }
  log("OTHER: ");
}

// Puts the brand in front of a slot's name label and of its combo text, provided the two belong
// together, that is, the combo text contains the label. "Belt" and "Belt [id]" become "Wahoo Belt"
// and "Wahoo Belt [id]"; texts that already name the brand stay as they are, so a repeated
// notification adds nothing.
void TSensorNotifications::prefixPair(const TControlId& label, const TControlId& combo,
                                      const QString& brand, const QString& cleaned) {
  // Either form counts as named: "Saris H3" contains the cleaned name "Saris" and does not get
  // "CycleOps/Saris" put in front.
  const auto named = [&](const QString& text) { return text.contains(brand) || text.contains(cleaned); };
  const QString labelText = labels_.getCurrentText(label);
  if (labelText.isEmpty()) return;
  const QString comboText = labels_.getCurrentText(combo);
  if (!comboText.contains(labelText)) return;
  if (!named(comboText)) {
    labels_.addNewElement(combo, brand + " " + comboText);
    if (processor_.enableConnectionsSave) processor_.enableConnectionsSave();
  }
  if (!named(labelText)) {
    labels_.addNewElement(label, brand + " " + labelText);
    if (processor_.enableConnectionsSave) processor_.enableConnectionsSave();
  }
}

void TSensorNotifications::manufacturer(const TBleNotification& n) {
  const QString cleaned = cleanManufacturerName(
      TMyBluetoothLE::getCharacteristicAsString(n.characteristicName, n.identifier, n.bytes));
  // If no usable character is left there is no name to store or show.
  if (cleaned.isEmpty()) return;
  const QString brand = brandOf(cleaned);
  const QString identifier = TMyBluetoothManager::getIdentifierFor(n.device);
  TBleLog::connectionsInfo("MANUFACTURER-INFO: " + cleaned + "->" + brand + " for " + identifier, false);
  // Looked up and kept under the same (parsed) key, so a device saves once.
  if (TMyBluetoothManager* m = processor_.manager) {
    const QString key = TDeviceList::parseDeviceIdentifier(identifier);
    // A brand stored earlier is kept, and the connections are saved only when a new one is added.
    if (!key.isEmpty() && !m->manufacturerList.contains(key)) {
      m->manufacturerList.insert(key, brand);
      if (hooks.saveConnections) hooks.saveConnections();
    }
  }
  // Remembers the last slot that matched. The trainers stand at the end of the list, so a device
  // that sits in a trainer slot and in others is treated below as the trainer.
  std::optional<TSlotRef> last;
  for (TSlotRef ref : std::initializer_list<TSlotRef>{
           {1, TSlotKind::bpm}, {2, TSlotKind::bpm}, {1, TSlotKind::rpm}, {2, TSlotKind::rpm},
           {1, TSlotKind::rpmII}, {2, TSlotKind::rpmII}, {1, TSlotKind::power}, {1, TSlotKind::powerII},
           {2, TSlotKind::power}, {2, TSlotKind::powerII}, {1, TSlotKind::trainer}, {2, TSlotKind::trainer}}) {
    TMyBluetoothLE* d = slots_.device(ref.rider, ref.kind);
    // The loop goes on after a match, because the brand has to reach the device object of each
    // slot the sender is in.
    if (!d || !d->isDevice(n.device)) continue;
    // Power devices and trainers take the brand through a method of their own; for the others the
    // field is set directly.
    if (auto* p = dynamic_cast<TBluetoothLEPower*>(d)) p->setManufacturer(brand);
    else if (auto* t = dynamic_cast<TBluetoothLETrainer*>(d)) t->setManufacturer(brand);
    else d->manufacturer.set(brand);
    last = ref;
  }
  // A sender found in no slot has its brand stored above, but there is no label to change.
  if (!last) return;
  const TSlotControls own = TDeviceSlots::controls(last->rider, last->kind);
  if (last->kind == TSlotKind::trainer) {
    // A trainer that is also the rider's power device names both.
    const TSlotControls power = TDeviceSlots::controls(last->rider, TSlotKind::power);
    const QString powerLabel = labels_.getCurrentText(power.nameLabel);
    // The test for an empty label is needed because each text contains the empty one, so a rider
    // without a power device would otherwise pass as a match.
    if (!powerLabel.isEmpty() && labels_.getCurrentText(own.nameLabel).contains(powerLabel))
      prefixPair(power.nameLabel, power.combo, brand, cleaned);
  }
  prefixPair(own.nameLabel, own.combo, brand, cleaned);
}
