/*
 * Turns one sensor or trainer notification into log lines, training samples and grid cells. The
 * entry point sorts it by characteristic; power and treadmill kinds are worked through here, the
 * rest go to a hook. A work record carries the sample through fixed stages: find the sender's
 * slot, decode with that slot's driver, record into the training, then write the grid. The
 * decoding stages clear the record's power or treadmill flag when there is nothing to show, and
 * that flag decides whether the display stage runs. The training is locked only while recording,
 * so the display stage relies on figures copied into the record.
 */
#include "app/connections/notification_processor.h"

#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_power.h"
#include "devices/bluetooth_le_rpm.h"
#include "devices/bluetooth_le_trainer.h"
#include "app/connections/ble_search_state.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/training/training.h"
#include "model/workout/workout_math.h"

#include <optional>

namespace {

// U+066A, the Arabic percent sign, is not the ASCII "%" that gridTimeAndSlopeText appends; code
// that searches or splits a share text has to look for this character.
const QString kPercentSign = QString(QChar(0x066A));


// Two upper-case digits per byte, parted by blanks: the bytes 10 and 255 give "0A FF".
QString hexPairs(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

}  // namespace

// Works in whole tenths and cuts instead of rounding: 32.37 gives 323 tenths and the text "32.3".
// A negative speed is shown as "0.0".
QString gridSpeedText(double kmh) {
  if (kmh < 0) kmh = 0;
  // The tiny addend lifts a product that floating point left just under a whole tenth; without it
  // the cut would show one tenth too little.
  const qint64 tenths = qint64(kmh * 10.0 + 1e-9);
  return QString::number(tenths / 10) + "." + QString::number(tenths % 10);
}

// A value of 180 against a reference of 240 gives the share 75 and the text "180-75" plus the
// percent sign. A reference below 1 would divide by zero or make no sense as a share, so the value
// stands alone.
QString gridShareText(int value, int reference) {
  if (reference < 1) return QString::number(value);
  return QString::number(value) + "-" + QString::number(roundEven(value * 100.0 / reference)) +
         kPercentSign;
}

// The slope is rounded before it is tested, so 0.6 already shows as 1%, while 0.3 and negative
// slopes add nothing. 300 seconds with slope 2.4 gives "5:00 Ʌ2%".
QString gridTimeAndSlopeText(int seconds, double slope) {
  QString text = TStringUtils::getInMinSecs(seconds);
  const int climb = roundEven(slope);
  if (climb >= 1) text += QStringLiteral(" ") + QChar(0x0245) + QString::number(climb) + "%";
  return text;
}

// The state of one notification on its way through the stages. It refers to the notification
// without copying it, so it must not outlive the call that made it. In watt and cadence, -2 marks
// a figure this notification is not used for and -1 one that shows as "?"; values from 0 up are
// real readings.
struct TNotificationProcessor::TWork {
  TWork(const TBleNotification& notification) : n(notification), date(notification.date()) {}
  const TBleNotification& n;
  TDateTime date;
  int rider = 2;
  TSlotKind slot = TSlotKind::power;
  bool cyclingPower = false;
  int bpm = -1, watt = -1, cadence = -1, crankCadence = -1, balance = -1;
  double climb = -1.0;
  std::unique_ptr<TMySpeed> speed;
  // The sample's figures, kept after the training took the sample.
  bool hadSpeed = false;
  double kmh = 0, metres = 0;
  // Must run right after speed is set and before addSpeed is called, because the log text and the
  // display read these copies and not the sample.
  void noteSpeed() {
    hadSpeed = speed != nullptr;
    if (speed) {
      kmh = speed->curKmH;
      metres = speed->lastDistance;
    }
  }
  bool powerFlag = false, bpmFlag = false, treadmillFlag = false, doubled = false,
       reconnectConfirmed = false;
  // Each stays empty unless a started training accepted the matching value; the display takes an
  // empty one as the sign to write the plain reading instead.
  std::optional<TTrainingFigures> wattResult, rpmResult, bpmResult, runResult;
  TTraining* training = nullptr;
  std::shared_ptr<TTraining> trainingHeld;  // keeps training alive meanwhile
  bool paused = false;  // the training's pause, read under its lock
};

// The slots, labels and grids are held by reference and must outlive the processor.
TNotificationProcessor::TNotificationProcessor(TDeviceSlots& deviceSlots, TUpdateLabelList& labels,
                                               TRiderGrid& grid1, TRiderGrid& grid2)
    : slots_(deviceSlots), labels_(labels), grid1_(grid1), grid2_(grid2) {}

// Plain comparisons in a fixed order, where the first match wins. trainerBpm only matters for
// Indoor Bike Data, which can be either a heart-rate or a power source.
TNotificationKind TNotificationProcessor::kindOf(const QUuid& c, bool trainerBpm) {
  using K = TNotificationKind;
  const auto any = [&c](std::initializer_list<QUuid> uuids) {
    return std::find(uuids.begin(), uuids.end(), c) != uuids.end();
  };
  if (c == HR_MEASUREMENT_CHARACTERISTIC) return K::bpm;
  if (c == RPM_MEASUREMENT_CHARACTERISTIC) return K::rpm;
  if (c == SHIMANO_DFLY_CHARACTERISTIC) return K::shimanoDfly;
  if (c == SHIMANO_GEAR_CHARACTERISTIC) return K::shimanoGear;
  if (c == ZWIFT_CLICK_MEASUREMENT_CHARACTERISTIC) return K::virtClick;
  if (c == CORE_MEASUREMENT_CHARACTERISTIC) return K::core;
  if (any({TRAIN_RED_CHARACTERISTIC, MOXY_CHARACTERISTIC})) return K::trainRed;
  if (c == TREADMILL_DATA_CHARACTERISTIC) return K::treadmill;
  // Has to stand before the power group, which contains the same characteristic; after it, this
  // test could never be reached.
  if (c == INDOOR_BIKE_DATA_CHARACTERISTIC && trainerBpm) return K::indoorBikeBpm;
  if (any({PW_MEASUREMENT_CHARACTERISTIC, INDOOR_BIKE_DATA_CHARACTERISTIC,
           ROWER_DATA_CHARACTERISTIC}))
    return K::power;
  if (any({BODY_SENSOR_LOCATION_CHARACTERISTIC, SPEED_RANGE_CHARACTERISTIC,
           INCLINATION_RANGE_CHARACTERISTIC, POWER_RANGE_CHARACTERISTIC,
           RESISTANCE_RANGE_CHARACTERISTIC, SENSOR_LOCATION_CHARACTERISTIC,
           MANUFACTURER_CHARACTERISTIC, BATTERY_LEVEL_CHARACTERISTIC}))
    return K::deviceInfo;
  if (any({POWER_WRITE_FTMS, POWER_WRITE_CYCLEOPS_WRITE, POWER_WRITE_BKOOL_WRITE,
           POWER_WRITE_WAHOO_WRITE, POWER_WRITE_TACX_WRITE, POWER_WRITE_TACX_READ}))
    return K::trainerReply;
  return K::none;
}

void TNotificationProcessor::detail(const QString& line) const {
  if (logDetails) TBleLog::connectionsInfo(line, false);
}

void TNotificationProcessor::rearrange(int rider) {
  grid(rider).rearrangeWanted = true;
  if (rearrangeRiderGridLabels) rearrangeRiderGridLabels(rider);
}

// Failed reads are logged and end here. The slots' read lock is held until the return, so the
// hooks called from here run under it too and must not wait for a change of the slots.
void TNotificationProcessor::processBLECharacteristicRead(const TBleNotification& n) {
  if (!n.success()) {
    TBleLog::connectionsError("Error reading Characteristic " + n.characteristicName + " [" +
                              n.identifier + "]: " + QString::number(n.status));
    return;
  }
  // The slots keep their devices while this notification is processed.
  const auto lock = slots_.readLock();
  // True only if the sender itself sits in a trainer slot, of either rider, whose useFTMSBPM is
  // set; another trainer with that setting does not change how this notification is sorted.
  bool trainerBpm = false;
  for (int r : {1, 2})
    if (auto* t = slots_.deviceAs<TBluetoothLETrainer>(r, TSlotKind::trainer))
      if (t->isDevice(n.device) && t->useFTMSBPM) trainerBpm = true;
  const TNotificationKind kind = kindOf(n.characteristic, trainerBpm);
  TWork w(n);
  w.cyclingPower = n.characteristic == PW_MEASUREMENT_CHARACTERISTIC;
  if (kind == TNotificationKind::power) power(w);
  else if (kind == TNotificationKind::treadmill) treadmill(w);
  else {
    // These kinds leave at once, so the logging, display and reconnect steps below apply to power
    // and treadmill notifications alone.
    if (otherKind) otherKind(kind, n);
    return;
  }
  // The end of every power or treadmill notification.
  if (logDebug)
    TBleLog::connectionsDebug(n.characteristicName + " Value [" + n.identifier + "]: " +
                              hexPairs(n.bytes) + valueText(w));
  // Heart rate is decoded before the power part may be discarded, so bpmFlag can be set although
  // powerFlag was cleared and no display stage follows.
  if (w.bpmFlag && ride.combineTrainingValues) ride.combineTrainingValues(w.date);
  if (w.treadmillFlag) treadmillDisplay(w);
  else if (w.powerFlag) powerDisplay(w);
  else if (otherKind) otherKind(TNotificationKind::none, n);
  detail("displayValues " + QString::number(w.watt) + "/" + QString::number(w.cadence) + "/" +
         QString::number(w.bpm) + "/" + TStringUtils::BoolToStr(w.powerFlag) + "/false/false/" +
         TStringUtils::BoolToStr(w.bpmFlag) + "/" + TStringUtils::BoolToStr(w.treadmillFlag));
  // Evaluated last, and only when this notification confirmed a reconnect, so that ordinary
  // samples do not keep asking for the button to be hidden.
  if (w.reconnectConfirmed && searchState && searchState->isReconnectSome() == 0 && setShowReconnectSome)
    setShowReconnectSome(false);
}

// True if either cadence slot holds an initialised sensor that is none of the special types
// listed, which can occupy these slots too. While it is true, the power meter's own cadence is
// neither recorded nor shown.
bool TNotificationProcessor::cadenceSlotWorks(int rider) const {
  for (TSlotKind kind : {TSlotKind::rpm, TSlotKind::rpmII}) {
    const auto* s = slots_.deviceAs<TBluetoothLERPM>(rider, kind);
    if (s && s->finishedInitialisation && !s->isCoreSensor && !s->isShimanoSensor &&
        !s->isTrainRedSensor && !s->isMoxySensor && !s->isZwiftClickSensor)
      return true;
  }
  return false;
}

bool TNotificationProcessor::confirmSlotReconnect(int rider, TSlotKind kind,
                                                  std::atomic<int>& counter) {
  // The cheap tests come first, since this runs for each resolved notification and usually nothing
  // is pending.
  if (!searchState || counter <= 0 || !slots_.device(rider, kind)) return false;
  const TSlotControls c = TDeviceSlots::controls(rider, kind);
  const QString label = labels_.getCurrentText(c.nameLabel);
  if (label.isEmpty()) return false;
  // The slot's name text is the key in the update list, and its removal is the gate: once the
  // entry is gone, later notifications stop here, so the counter goes down once per reconnect and
  // the status is not written again.
  if (!searchState->bleUpdateConnectList.removeSame(label)) return false;
  --counter;
  labels_.addNewElement(c.statusLabel, "Auto reconnect");
  return true;
}

void TNotificationProcessor::confirmReconnect(TWork& w, TSlotKind kind, std::atomic<int>& counter) {
  if (confirmSlotReconnect(w.rider, kind, counter)) w.reconnectConfirmed = true;
}

// Finds the rider and slot of a power-carrying notification; false when its
// sender is in no slot (logged once per notification).
static bool dropUnknown(const TBleNotification& n, const std::optional<TSlotRef>& ref) {
  if (ref) return false;
  TBleLog::connectionsInfo("Notification of a device in no slot dropped: " + n.identifier + " " +
                               bleBracedUuid(n.characteristic),
                           false);
  return true;
}

// Fills in rider, slot and training, which the later stages depend on. On false the record still
// has its default rider and slot, so the caller must clear its flag and stop.
bool TNotificationProcessor::resolvePowerSlot(TWork& w, const QString& rawPrefix) {
  if (enableRiderDisplay) enableRiderDisplay();
  const auto ref = slots_.findSender(w.n.device, {TSlotKind::power, TSlotKind::powerII});
  if (dropUnknown(w.n, ref)) return false;
  w.rider = ref->rider;
  w.slot = ref->kind;
  w.trainingHeld = ride.training ? ride.training(w.rider) : nullptr;
  w.training = w.trainingHeld.get();
  // A value confirms only its sender's own slot: Power II still delivering
  // says nothing about a lost Power meter of the same rider.
  if (searchState) confirmReconnect(w, w.slot, searchState->updateConnectPowerDevices);
  if (logDebug) TBleLog::connectionsDebug(rawPrefix + TMyBluetoothLE::getValueString(w.n.bytes));
  return true;
}

// Runs decode, capabilities and training in that order; the display follows in the caller if
// powerFlag is still set.
void TNotificationProcessor::power(TWork& w) {
  w.powerFlag = true;
  detail("process POWER (" + TStringUtils::BoolToStr(w.cyclingPower) + ")");
  if (!resolvePowerSlot(w, "POWER: ")) {
    w.powerFlag = false;
    return;
  }
  auto* p = slots_.deviceAs<TBluetoothLEPower>(w.rider, w.slot);
  if (!p) {
    w.powerFlag = false;
    return;
  }
  if (w.slot == TSlotKind::power) powerSlot(w, *p);
  else powerIISlot(w, *p);
  if (!w.powerFlag) return;
  powerCapabilities(w);
  powerTraining(w);
  // Neither figure holds a reading here, so the display is skipped and the cells keep what they
  // showed.
  if (w.watt == -1 && w.cadence == -2) w.powerFlag = false;
}

// A reading of 0 or less is kept for the log but does not set bpmFlag, so it is not recorded. The
// exchange lets only the first valid reading rearrange the labels.
void TNotificationProcessor::heartRateFromPower(TWork& w, int bpm) {
  w.bpm = bpm;
  if (bpm <= 0) return;
  w.bpmFlag = true;
  TRiderGrid& g = grid(w.rider);
  if (!g.hasBPM.exchange(true)) rearrange(w.rider);
}

// Decodes for the first power slot, where one device may send both Cycling Power and
// fitness-machine data. The driver's flags decide which of the two streams supplies watts and
// which supplies cadence, so that no figure is taken twice.
void TNotificationProcessor::powerSlot(TWork& w, TBluetoothLEPower& p) {
  const bool ftmsRPM = p.useFitnessMachineForRPM, csp = p.useCSPForRPM,
             fitness = p.useFitnessMachine, cp = w.cyclingPower;
  const bool indoorBike = w.n.characteristic == INDOOR_BIKE_DATA_CHARACTERISTIC;
  TRiderSensorState& state = rider(w.rider);
  // With useFitnessMachineForRPM set, Indoor Bike Data serves for cadence only, and its watts are
  // left out in favour of the other stream.
  if (!ftmsRPM || !indoorBike) {
    w.watt = p.getWatt(w.date, w.n.bytes);
    w.balance = p.getBalance(w.n.bytes);
  } else {
    w.watt = -2;
  }
  // Cycling Power supplies cadence only when both RPM flags are off; other characteristics supply
  // it when the device is used as a fitness machine, for RPM or altogether.
  w.cadence = (ftmsRPM && !cp) || (fitness && !cp) || (!ftmsRPM && !csp && cp)
                  ? p.getRPM(w.date, w.n.bytes, false)
                  : -2;
  // A probe for crank data in Cycling Power while cadence still comes from elsewhere. It ends once
  // initPW_RPMX is set, and it never coincides with the reading above, which needs both flags off
  // for the same characteristic.
  if ((ftmsRPM || csp) && cp && !state.initPW_RPMX) w.crankCadence = p.getRPM(w.date, w.n.bytes, true);
  // The meter's heart rate is a fallback: an ANT+ source or a device in the heart-rate slot takes
  // precedence.
  if (!state.antPlusHRM && !slots_.device(w.rider, TSlotKind::bpm))
    heartRateFromPower(w, p.getBPM(w.n.bytes));
  // Leaves before the speed and contact steps, so a notification without watts or cadence does not
  // count as a sign of life for the slot.
  if (w.watt == -2 && w.cadence == -2) {
    w.powerFlag = false;
    return;
  }
  // Doubling has to come before the speed calculation, which would otherwise work with half the
  // effort: 120 read becomes 240 for speed, training and display alike.
  if (p.halfPowerValue == 1 && w.watt > 0) {
    w.watt *= 2;
    w.doubled = true;
  }
  TFitnessMachineSpeed* speed = slots_.speedOf(w.rider, TSlotKind::power);
  // A rower's speed comes from the raw bytes, so it needs no watts; for the others, a cadence-only
  // notification (-2) yields no speed.
  if (speed && (p.isRower || w.watt != -2)) {
    w.speed = p.isRower ? speed->getSpeedForRower(w.date, w.n.bytes)
                        : speed->getSpeedForWattRPM(w.date, w.watt, w.cadence);
    w.noteSpeed();
    if (ride.addGPXSpeedRatio)
      ride.addGPXSpeedRatio(w.speed.get(), w.training, w.rider == 1 ? w.watt : -1);
    if (distanceDisplay && w.training && ride.distanceText) {
      // The cell is read, changed and written back so that its other fields survive.
      TRiderGridCell target = grid(w.rider).get(TRiderGrid::power, TRiderGrid::target);
      target.textX = ride.distanceText(*w.training);
      grid(w.rider).set(TRiderGrid::power, TRiderGrid::target, target);
      grid(w.rider).hasRow1Changes = true;
    }
  }
  // The second meter's next sample measures from here: no stretch counts twice.
  if (TFitnessMachineSpeed* second = slots_.speedOf(w.rider, TSlotKind::powerII))
    second->lastSpeedTimeExt = w.date;
  slots_.slot(w.rider, TSlotKind::power).lastContact = w.date;
  if (searchState) (w.rider == 1 ? searchState->power1LastCon : searchState->power2LastCon) = w.date;
}

// The shorter counterpart of powerSlot: watts, balance and cadence come from each notification
// without choosing between streams, and there is no heart rate, rower or distance text.
void TNotificationProcessor::powerIISlot(TWork& w, TBluetoothLEPower& p2) {
  w.watt = p2.getWatt(w.date, w.n.bytes);
  w.balance = p2.getBalance(w.n.bytes);
  w.cadence = p2.getRPM(w.date, w.n.bytes, false);
  if (w.watt == -2 && w.cadence == -2) {
    w.powerFlag = false;
    return;
  }
  if (p2.halfPowerValue == 1 && w.watt > 0) {
    w.watt *= 2;
    w.doubled = true;
  }
  if (TFitnessMachineSpeed* speed = slots_.speedOf(w.rider, TSlotKind::powerII)) {
    w.speed = speed->getSpeedForWattRPM(w.date, w.watt, w.cadence);
    w.noteSpeed();
    if (ride.addGPXSpeedRatio)
      ride.addGPXSpeedRatio(w.speed.get(), w.training, w.rider == 1 ? w.watt : -1);
  }
  // Mirrors the step in powerSlot: the first meter's calculator is moved up to this sample's time,
  // so the two never count the same stretch.
  if (TFitnessMachineSpeed* first = slots_.speedOf(w.rider, TSlotKind::power))
    first->lastSpeedTimeExt = w.date;
  slots_.slot(w.rider, TSlotKind::powerII).lastContact = w.date;
  if (searchState)
    (w.rider == 1 ? searchState->power1IILastCon : searchState->power2IILastCon) = w.date;
}

// Rows are switched on as their figures first appear. A first sample of 150 W with cadence 85 sets
// all three flags with one rearrangement; if the cadence comes later, the second branch adds its
// row then.
void TNotificationProcessor::powerCapabilities(TWork& w) {
  TRiderGrid& g = grid(w.rider);
  if (w.watt >= 0 && !g.hasWatt) {
    g.hasWatt = true;
    g.hasSpeed = true;
    if (w.cadence >= 0) g.hasRPM = true;
    rearrange(w.rider);
  } else if (w.cadence >= 0 && !g.hasRPM) {
    g.hasRPM = true;
    rearrange(w.rider);
  }
  if (w.balance >= 0 && !g.hasBalance.exchange(true)) rearrange(w.rider);
}

// isStarted and isPause are read under the training's lock, together with the recording. The guard
// ends with this method, before any grid work, and without a started training the results stay
// empty.
void TNotificationProcessor::powerTraining(TWork& w) {
  if (!w.training) return;
  TTrainingGuard guard(w.training->mutex());
  if (!w.training->isStarted) return;
  w.paused = w.training->isPause;
  w.wattResult = w.training->addWatt(w.watt, w.balance, w.date);
  if (w.speed) w.training->addSpeed(w.speed, false, false, w.date);
  if (w.cadence >= 0 && !cadenceSlotWorks(w.rider))
    w.rpmResult = w.training->addRPM(w.cadence, w.date);
  if (w.bpmFlag) w.bpmResult = w.training->addBPM(w.bpm, w.date);
}

// Built after the sample was handed to the training, hence the use of hadSpeed and the copied
// figures.
QString TNotificationProcessor::valueText(const TWork& w) const {
  if (w.treadmillFlag || !w.powerFlag) return {};
  QString t = " -> " + QString::number(w.watt) + " Watt";
  if (w.doubled) t += "(x*2)";
  if (w.balance >= 0) {
    // Balance is counted in half percents: 104 gives 52 for the left side and the text "52:48".
    const int left = roundEven(w.balance / 2.0);
    t += ", Balance " + QString::number(left) + ":" + QString::number(100 - left);
  } else {
    t += ", no Balance info";
  }
  t += w.cadence >= 0 ? ", RPM " + QString::number(w.cadence) : QStringLiteral(", no RPM info");
  if (w.hadSpeed)
    t += ", Speed " + QString::number(w.kmh) + "km/h " + QString::number(w.metres) + "m";
  else
    t += ", no Speed info";
  return t;
}

// Stores a newly found ability in the device list entry whose name equals the slot's label. The
// once flag is set before anything can fail, so a missing list or entry is not looked up again
// with each sample.
void TNotificationProcessor::markDevice(TWork& w, bool TDevice::*flag, std::atomic<bool>& once) {
  once = true;
  if (!deviceList) return;
  const QString label =
      labels_.getCurrentText(TDeviceSlots::controls(w.rider, TSlotKind::power).nameLabel);
  bool changed = false;
  {
    auto lock = deviceList->lock();
    TDevice* d = deviceList->getDevice(TDeviceType::POWER, label, false);
    if (d && !(d->*flag)) {
      d->*flag = true;
      changed = true;
    }
  }
  // Called after the block has released the list's lock, so the hook may use the list itself.
  if (changed && enableConnectionsSave) enableConnectionsSave();
}

// Writes the grid from the copied figures. A value of -2 leaves its cell alone, -1 turns it into
// "?", and a real value uses the training's result if there is one, else the plain reading.
void TNotificationProcessor::powerDisplay(TWork& w) {
  const int r = w.rider, other = r == 1 ? 2 : 1;
  TRiderGrid& g = grid(r);
  TRiderSensorState& state = rider(r);
  auto* p = slots_.deviceAs<TBluetoothLEPower>(r, TSlotKind::power);
  if (w.watt >= 0) {
    // Zero is stored as well, so a rider who stops pedalling before the start counts as waiting
    // again.
    state.lastWatt = w.watt;
    // Automatic start: the first pedalling presses Play once every rider
    // with a ready power meter has pedalled.
    const bool otherWaits = slots_.ready(other, TSlotKind::power) && rider(other).lastWatt <= 0;
    if (ride.autoPauseForStart && ride.autoPauseForStart() && state.lastWatt > 0 && !otherWaits &&
        ride.pressPlay)
      ride.pressPlay();
    g.hasRow0Changes = true;
    if (w.balance > 0) g.balanceValue = w.balance;
    if (w.wattResult && w.training) {
      const auto targets = ride.lapTargetWatt ? ride.lapTargetWatt(r) : std::pair{0, 0};
      TRiderGrid::TValueOptions options;
      options.paused = w.paused;
      options.tableColours = options.lapTableColours = g.tableVisible;
      g.setRiderGridValues(TTrainingResult(*w.wattResult), TRiderGrid::power, targets.first,
                           targets.second, options);
      const bool autoPause = ride.autoPause && ride.autoPause(r);
      const bool forStart = ride.autoPauseForStart && ride.autoPauseForStart();
      // Zero watts enter the automatic pause and positive watts leave it. Both are held back while
      // the start itself waits for pedalling.
      if (w.watt == 0 && !autoPause && !forStart && ride.checkAutoPauseEnter)
        ride.checkAutoPauseEnter(r == 1, w.date);
      if (w.watt > 0 && autoPause && !forStart && ride.checkAutoPauseLeave)
        ride.checkAutoPauseLeave(r == 1);
    } else {
      // Without a training result the watts are shown with their share of the rider's FTP.
      const QString text = gridShareText(w.watt, state.ftp);
      TRiderGridCell cell(text, TRiderGrid::kWhite);
      cell.value = w.watt;
      g.set(TRiderGrid::power, TRiderGrid::current, cell);
      detail(QString(r == 1 ? "displayRiderGridVal (a): " : "displayRiderGridVal (c): ") + text);
    }
    if (w.hadSpeed && p) {
      QString text;
      if (!p->isRower) {
        text = gridSpeedText(w.kmh);
      } else if (TFitnessMachineSpeed* s = slots_.speedOf(r, TSlotKind::power);
                 s && s->lastDistanceRower10 >= 1) {
        const double per = p->isSwim ? 100.0 : 500.0;
        // Pace per 500 m, or per 100 m for swimming: 25000 ms over 100 m is 25 / (100 / 500) = 125
        // s, shown as "2:05", and as "0:25" for a swim. Below a distance of 1 the text stays
        // empty, which also keeps the division away from zero.
        text = TStringUtils::getInMinSecs(
            roundEven((s->lastMillisRower10 / 1000.0) / (s->lastDistanceRower10 / per)));
      }
      TRiderGridCell cell = g.get(TRiderGrid::speed, TRiderGrid::current);
      cell.textX = text;
      cell.value = -1;
      g.set(TRiderGrid::speed, TRiderGrid::current, cell);
    }
    if (!state.initPW_Balance && w.balance >= 0) markDevice(w, &TDevice::hasBalance, state.initPW_Balance);
    // Needs positive watts, so a meter at rest does not count as checked.
    if (!state.initPW_CheckedRPMBalance && w.watt > 0)
      markDevice(w, &TDevice::checkedRPMBalance, state.initPW_CheckedRPMBalance);
  }
  // The text comparison avoids writing and logging the same "?" again with each notification.
  if (w.watt == -1 && g.get(TRiderGrid::power, TRiderGrid::current).textX != "?") {
    g.set(TRiderGrid::power, TRiderGrid::current, {"?", TRiderGrid::kLightGray});
    g.hasRow0Changes = true;
    detail(QString(r == 1 ? "displayRiderGridVal (b): " : "displayRiderGridVal (d): ") + "?");
  }
  // The meter's cadence, while no cadence sensor of the rider delivers.
  const bool sensor = cadenceSlotWorks(r);
  // The cadence cell has one source at a time: a working cadence sensor goes first, and with
  // useCSPForRPM set this path leaves the cell alone.
  if (!sensor && (!p || !p->useCSPForRPM)) {
    if (w.cadence >= 0) {
      if (w.rpmResult) {
        g.setRiderGridValues(TTrainingResult(*w.rpmResult), TRiderGrid::cadence, 0, 0, {});
      } else {
        g.set(TRiderGrid::cadence, TRiderGrid::current,
              {QString::number(w.cadence), TRiderGrid::kWhite});
      }
      g.hasRow0Changes = true;
    } else if (w.cadence == -1) {
      g.set(TRiderGrid::cadence, TRiderGrid::current, {"?", TRiderGrid::kLightGray});
      g.hasRow0Changes = true;
    }
  }
  if (!state.initPW_RPM && w.cadence > 0) {
    // The doubled ampersand is needed because a single one would mark a shortcut key in a Qt
    // label. The text stays unchanged while a separate sensor supplies the cadence.
    if (!sensor)
      labels_.addNewElement(TDeviceSlots::controls(r, TSlotKind::power).checkBox,
                            translation::get(1161, "Power (Watt&&RPM)"));
    markDevice(w, &TDevice::hasRPM, state.initPW_RPM);
    if (w.cyclingPower) {
      TBleLog::connectionsInfo("Found CPRPM for the first time for Power " + QString::number(r), false);
      markDevice(w, &TDevice::hasCPRPM, state.initPW_RPM);
    }
  }
  // The meter's own crank data from now on.
  if (!state.initPW_RPMX && w.crankCadence > 0) {
    TBleLog::connectionsInfo("Found CPRPM for the first time for Power " + QString::number(r), false);
    markDevice(w, &TDevice::hasCPRPM, state.initPW_RPMX);
    // With both flags off, the next Cycling Power notification meets the last condition for
    // w.cadence in powerSlot, so the cadence then comes from the meter's crank data.
    if (p) {
      p->useFitnessMachineForRPM = false;
      p->useCSPForRPM = false;
      p->EnableMonitorize2nd(false);
    }
  }
  if (ride.combineTrainingValues) ride.combineTrainingValues(w.date);
}

// Only a treadmill in the first power slot is decoded. Without a speed sample the flag is cleared,
// and nothing is recorded or displayed as a run.
void TNotificationProcessor::treadmill(TWork& w) {
  w.treadmillFlag = true;
  detail("process TREADMILL");
  if (!resolvePowerSlot(w, "TREADMILL: ")) {
    w.treadmillFlag = false;
    return;
  }
  TFitnessMachineSpeed* speed = slots_.speedOf(w.rider, TSlotKind::power);
  if (w.slot == TSlotKind::power && speed) {
    w.climb = speed->getClimbForTreadmill(w.n.bytes);
    w.speed = speed->getSpeedForTreadmill(w.date, w.n.bytes);
    // The first sample after connecting only starts the belt's clock.
    if (w.speed && w.speed->millis <= 0) w.speed.reset();
    w.noteSpeed();
    if (!rider(w.rider).antPlusHRM && !slots_.device(w.rider, TSlotKind::bpm))
      heartRateFromPower(w, speed->getBPMForTreadmill(w.n.bytes));
  }
  // Also reached after the belt's first sample was discarded above, so the contact time is noted
  // from the first measured stretch on.
  if (!w.hadSpeed) {
    w.treadmillFlag = false;
    return;
  }
  slots_.slot(w.rider, TSlotKind::power).lastContact = w.date;
  if (searchState) (w.rider == 1 ? searchState->power1LastCon : searchState->power2LastCon) = w.date;
  if (ride.addGPXSpeedRatio) ride.addGPXSpeedRatio(w.speed.get(), w.training, -1);
  TRiderGrid& g = grid(w.rider);
  // A treadmill uses the power row for pace and slope, so hasWatt is what makes that row appear.
  if (!g.hasWatt) {
    g.hasWatt = true;
    g.hasSpeed = true;
    rearrange(w.rider);
  }
  // The flag stays set on this return and the next one, so the display still shows the plain pace
  // and speed.
  if (!w.training) return;
  TTrainingGuard guard(w.training->mutex());
  if (!w.training->isStarted) return;
  w.paused = w.training->isPause;
  const double kmh = w.kmh;
  // Seconds per kilometre: 12 km/h gives 3600 / 12 = 300. A standing belt gives 0 instead of a
  // division by zero.
  const int pace = kmh > 0 ? roundEven(3600.0 / kmh) : 0;
  w.runResult = w.training->addRun(pace, roundEven(w.climb), w.metres, w.date);
  w.training->addSpeed(w.speed, false, true, w.date);
  if (w.bpmFlag) w.bpmResult = w.training->addBPM(w.bpm, w.date);
}

// The running counterpart of powerDisplay: pace and slope go into the power row and km/h into the
// speed row.
void TNotificationProcessor::treadmillDisplay(TWork& w) {
  TRiderGrid& g = grid(w.rider);
  g.hasRow0Changes = true;
  const double kmh = w.kmh;
  if (w.runResult && w.training) {
    const auto targets = ride.lapTargetWatt ? ride.lapTargetWatt(w.rider) : std::pair{0, 0};
    TRiderGrid::TValueOptions options;
    options.paused = w.paused;
    options.tableColours = options.lapTableColours = g.tableVisible;
    g.setRiderGridValues(TTrainingResult(*w.runResult), TRiderGrid::power, targets.first,
                         targets.first, options);
    if (ride.checkRunDisplay) ride.checkRunDisplay(w.rider, kmh);
  } else {
    // Same pace as in treadmill, for use without a recorded result: 10 km/h and a climb of 2.3
    // give 360 s and the text "6:00 Ʌ2%".
    const int value = kmh > 0 ? roundEven(3600.0 / kmh) : 0;
    const QString text = gridTimeAndSlopeText(value, w.climb);
    TRiderGridCell cell(text, TRiderGrid::kWhite);
    cell.value = value;
    g.set(TRiderGrid::power, TRiderGrid::current, cell);
    detail(QString(w.rider == 1 ? "displayRiderGridVal (r1): " : "displayRiderGridVal (r2): ") +
           text);
  }
  TRiderGridCell speedCell = g.get(TRiderGrid::speed, TRiderGrid::current);
  speedCell.textX = gridSpeedText(kmh);
  speedCell.value = -1;
  g.set(TRiderGrid::speed, TRiderGrid::current, speedCell);
  // Comes last, so that the ride folds the sample after the training and the grid have it.
  if (ride.combineTrainingValues) ride.combineTrainingValues(w.date);
}
