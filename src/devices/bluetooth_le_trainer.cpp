// Trainer control: targets, modes, keep-alive and virtual shifting.

#include "devices/bluetooth_le_trainer.h"

#include "devices/ble_bytes.h"
#include "devices/ble_log.h"
#include "devices/driver_clock.h"
#include "devices/my_bluetooth_manager.h"
#include "devices/trainer_commands.h"
#include "foundation/string_utils.h"
#include "foundation/integer_utils.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {
// keepAlive() repeats a target when more than this has passed since lastKeepAlive; at exactly
// 60000 ms it still waits.
constexpr qint64 kKeepAliveMs = 60000;
// A new target is repeated once about 2 s after it was sent.
constexpr qint64 kRepeatSoonMs = 58000;
constexpr int kWaitPollMs = 50;
constexpr int kWaitPolls = 100;  // 5 s
// In tenths of a percent, like the grades. It equals the value currentResistance starts with, so a
// grade at or below it means that none has been set.
constexpr int kNoGrade = -990;

using ble_log::num;
TDateTime dateOf(qint64 ms) { return TDriverClock::dateOf(ms); }
}  // namespace

// ------------------------------------------------------------------ helpers

qint64 TBluetoothLETrainer::nowMs() const {
  return TDriverClock::clock(bleManager ? bleManager->bluetoothLEService : nullptr).nowMs();
}

TDateTime TBluetoothLETrainer::nowDate() const {
  return dateOf(nowMs());
}

void TBluetoothLETrainer::queueWrite(const QByteArray& bytes, bool setWritePossible) {
  // Without a manager or its service nothing is queued, and the caller gets no sign of it.
  if (bleManager && bleManager->bluetoothLEService)
    bleManager->bluetoothLEService->writeValue(bytes, setWritePossible, this);
}

void TBluetoothLETrainer::queueWriteInit(const QByteArray& bytes, bool setWritePossible) {
  if (bleManager && bleManager->bluetoothLEService)
    bleManager->bluetoothLEService->writeValueInit(bytes, setWritePossible, this);
}

void TBluetoothLETrainer::trail(const QString& text) {
  if (!performanceInfo) return;
  // The command goes out all the same.
  try {
    performanceInfo->addSendLogsEntry(text);
  } catch (const std::exception& e) {
    TBleLog::info(QStringLiteral("can´t use addSendLogsInfo: ") + e.what());
  }
}

void TBluetoothLETrainer::queueCommand(const QByteArray& bytes, bool setWritePossible, const QString& text) {
  // The command is queued before it is logged, so its place in the queue does not depend on the
  // logs.
  queueWrite(bytes, setWritePossible);
  trail(text);
  TBleLog::connectionsInfo(text);
}

void TBluetoothLETrainer::setLastWriteStr(const QString& s) {
  // The text is a QString, which cannot be atomic like the plain fields, so reader and writer
  // share mutex_. lastWriteStr() makes its copy while it still holds the lock.
  std::lock_guard lock(mutex_);
  lastWriteStr_ = s;
}

QString TBluetoothLETrainer::lastWriteStr() const {
  std::lock_guard lock(mutex_);
  return lastWriteStr_;
}

quint8 TBluetoothLETrainer::getChecksum(const QByteArray& aValue) { return TTrainerCommands::getChecksum(aValue); }

// -------------------------------------------------------------------- power

QString TBluetoothLETrainer::wattText(int w, const QByteArray& bytes) const {
  if (provider == TProvider::STANDARD && isTreadmill) {
    // For a treadmill w is a pace, not a power. The speed is read back from the command itself, at
    // byte 1, in 0.01 km/h, so the log shows what is sent: 1250 appears as 12.5.
    const int s = TBleBytes::u16(bytes, 1).value_or(0);
    const QString pace = TStringUtils::getInMinSecs(w);
    const double fix = treadmillFix;
    if (fix > 0) return "setPace (fixed by " + num(fix) + ") " + pace + "=" + num(s / 100.0);
    return "setPace " + pace + "=" + num(s / 100.0);
  }
  if (provider == TProvider::STANDARD && useLevelResistanceERG)
    return "setWatt " + QString::number(w) + "->" + QString::number(levelResistance);
  return "setWatt " + QString::number(w);
}

// A negative target is ignored and still returns true. A forced value is sent without being
// remembered as the target. With isForceSimMode it is the other way round: the target is
// remembered, unless it is forced too, but no command goes out and the mode stays as it is.
bool TBluetoothLETrainer::setWatt(int wattValue, bool setWritePossible, bool isPmlValue, bool isKeepAlive,
                                  bool isForceValue, bool isForceSimMode) {
  if (wattValue < 0) return true;
  if (!isForceValue) {
    // A PML value leaves currentWatt alone, so addWatt() and onReconnected() go on from the normal
    // target. With currentWatt 200 and a PML value of 150, addWatt(10) asks for 210.
    if (!isPmlValue) currentWatt = wattValue;
    pmlWatt = wattValue;
    if (!isForceSimMode) inWattMode = true;
  }
  if (!isForceSimMode) {
    QByteArray bytes;
    // The order matters, since a treadmill takes a speed even when level control is on. The level
    // branch sends the stored levelResistance and does not derive it from wattValue, so
    // calcLevelResistanceForWatt() has to run before this call for the level to match.
    if (provider == TProvider::STANDARD && isTreadmill)
      bytes = TTrainerCommands::treadmillSpeedCommand(TTrainerCommands::treadmillSpeed(wattValue, treadmillFix));
    else if (provider == TProvider::STANDARD && useLevelResistanceERG)
      bytes = TTrainerCommands::level(levelResistance);
    else
      bytes = TTrainerCommands::power(provider, wattValue);
    queueCommand(bytes, setWritePossible, wattText(wattValue, bytes));
  }
  // Dating the last send 58 s back makes the repeat due after 2 s. A plain keep-alive must not do
  // this, or each repeat would call for another one 2 s later.
  if (isForceValue || !isKeepAlive) lastKeepAlive = dateOf(nowMs() - kRepeatSoonMs);
  lastWasForceValue = isForceValue;
  return true;
}

bool TBluetoothLETrainer::addWatt(int wattValue, bool forceSIMMode, bool recalcLevelResistance) {
  const int t = std::max(currentWatt + wattValue, 0);
  // The level has to be renewed before setWatt() sends it. Steps of 9 W or less keep the old
  // level, in either direction.
  if (recalcLevelResistance && useLevelResistanceERG && std::abs(wattValue) > 9) calcLevelResistanceForWatt(t);
  return setWatt(t, false, false, false, false, forceSIMMode);
}

bool TBluetoothLETrainer::renewWatt(int value, bool isPmlValue) {
  // In SIM mode nothing is sent, so a late power value cannot pull the trainer out of a grade. The
  // result is true either way.
  if (inWattMode) setWatt(value, false, isPmlValue, false, false, false);
  return true;
}

void TBluetoothLETrainer::onReconnected() {
  // 0 W is no target to hold (and -1 none at all).
  if (currentWatt > 0) renewWatt(currentWatt, false);
}

std::pair<int, int> TBluetoothLETrainer::levelBounds() const {
  // Set bounds win; otherwise the power range the trainer reported or the
  // configured ERG maximum (both land in minWatt/maxWatt); otherwise a
  // default, so that an unknown trainer does not start at full resistance.
  if (maxWattLevel > minWattLevel && minWattLevel >= 0) return {minWattLevel, maxWattLevel};
  // An unknown minimum of -1 counts as 0, so a maxWatt of 800 gives 0 to 800. Each return pairs
  // low with a greater high, which the division in calcLevelResistanceForWatt() relies on.
  const int low = std::max(int(minWatt), 0);
  if (maxWatt > low) return {low, maxWatt};
  return {0, defaultErgMaximum};
}

// Maps the power linearly onto levels 0 to 255 and stores the result for the next setWatt(); it
// sends nothing itself. With the default bounds of 0 and 500, 200 W gives 200 / 500 * 255 = 102.
// Powers outside the bounds end at 0 or 255.
void TBluetoothLETrainer::calcLevelResistanceForWatt(int watt) {
  const auto [low, high] = levelBounds();
  int level = 0;
  if (watt < low) level = 0;
  else if (watt > high) level = 255;
  else level = std::min(TIntegerUtils::roundEven(double(watt - low) / (high - low) * 255), 255);
  levelResistance = level;
  TBleLog::connectionsInfo("Calc LevelResistance for Watt: " + QString::number(watt) + "->" + QString::number(level));
}

// -------------------------------------------------------------------- grade

void TBluetoothLETrainer::waitForWrite(const QString& timeoutText) {
  // The service thread cannot wait for a write it has yet to make; the
  // queue paces its own writes there.
  if (bleManager && bleManager->bluetoothLEService && bleManager->bluetoothLEService->isWorkerThread()) return;
  TBleClock& clock = TDriverClock::clock(bleManager ? bleManager->bluetoothLEService : nullptr);
  // The flag is polled every 50 ms, and after 100 sleeps the wait gives up.
  for (int polls = 0; !nextWritePossible_; ++polls) {
    if (polls == kWaitPolls) {
      TBleLog::connectionsInfo(timeoutText);
      // Raising the flag by hand lets the next set-up write go ahead although this one was never
      // confirmed.
      nextWritePossible_ = true;
      break;
    }
    clock.sleepMs(kWaitPollMs);
  }
}

// Leaves watt mode and sends the set-up that TACX and WAHOO trainers get before a grade. Other
// dialects, and Xplova trainers, get no set-up write here. The weight is filled in first because
// setResistance() also passes it on with the grade command.
void TBluetoothLETrainer::switchToSimMode(bool setWritePossible, bool isForceSimMode) {
  if (riderWeight == 0) {
    TBleLog::connectionsInfo("Overwrite riderWeight=0 with 70.0");
    riderWeight = 700;
  }
  inWattMode = false;
  // A forced switch keeps the power target, so a later addWatt() counts on from it. Otherwise -1
  // marks that there is no target left to renew after a reconnect.
  if (!isForceSimMode) currentWatt = -1;
  if (isXplova) return;
  if (provider == TProvider::TACX) {
    const QByteArray page = TTrainerCommands::tacxUserConfiguration(riderWeight);
    queueWrite(page, setWritePossible);
    TBleLog::connectionsInfo("initResistance(1) " + TStringUtils::BytesToString(page));
    waitForWrite("ignore next write possible (for initResistance(1))");
  } else if (provider == TProvider::WAHOO) {
    const QByteArray user = TTrainerCommands::wahooUserConfiguration(riderWeight);
    queueWrite(user, setWritePossible);
    TBleLog::connectionsInfo("initResistance(1) " + TStringUtils::BytesToString(user));
    waitForWrite("ignore next write possible (for initResistance(1))");
    // The mode command follows once the user data is confirmed or has timed out. On the service
    // thread the wait returns at once and the order of the queue alone keeps the two apart.
    const QByteArray sim = TTrainerCommands::wahooSimMode();
    queueWrite(sim, setWritePossible);
    TBleLog::connectionsInfo("initResistance(2) " + TStringUtils::BytesToString(sim));
    waitForWrite("ignore next write possible (for initResistance(2))");
  }
}

QString TBluetoothLETrainer::gradeText(int percent10, int g) const {
  if (provider == TProvider::STANDARD && isTreadmill) {
    const double fix = treadmillFix;
    // The logged inclination has the correction divided out: g = 50 with a factor of 1.25 gives
    // 40, shown as 4 percent.
    if (fix > 0) return "setInclination (fixed by " + num(fix) + ") " + num(TIntegerUtils::roundEven(g / fix) / 10.0);
    return "setInclination " + num(g / 10.0);
  }
  if (virtShift)
    return "setResistance " + QString::number(virtGear) + " " + num(percent10 / 10.0) + "->" + num(g / 10.0);
  return "setResistance " + num(g / 10.0);
}

bool TBluetoothLETrainer::setResistance(int percent10, bool setWritePossible, bool isForceSimMode) {
  const bool treadmill = provider == TProvider::STANDARD && isTreadmill;
  // A treadmill takes pace and inclination side by side, so a new grade must not end its watt mode
  // or clear currentWatt.
  if (inWattMode && !treadmill) switchToSimMode(setWritePossible, isForceSimMode);
  // The real grade is kept, not the geared one. shift() and addResistance() start from it, and
  // storing g would apply the gear a second time.
  currentResistance = percent10;
  const int g = getVirtResistance(percent10);
  QByteArray bytes;
  if (treadmill) {
    bytes = TTrainerCommands::treadmillInclineCommand(TTrainerCommands::treadmillIncline(g, treadmillFix));
  } else if (provider == TProvider::STANDARD && useLevelResistanceSIM) {
    bytes = TTrainerCommands::level(TTrainerCommands::levelForGrade(g, maxSlope));
  } else {
    if (provider == TProvider::STANDARD && virtShift)
      TBleLog::connectionsInfo("switch to SIM-Mode with reduced Rolling Resistance");
    bytes = TTrainerCommands::grade(provider, g, isXplova, riderWeight, virtShift);
  }
  queueCommand(bytes, setWritePossible, gradeText(percent10, g));
  return true;
}

bool TBluetoothLETrainer::addResistance(int addValue, bool forceSIMMode) {
  // The sum is held at 0 or above, so a step of 5 from the unset -990 gives a flat road.
  return setResistance(std::max(currentResistance + addValue, 0), false, forceSIMMode);
}

// --------------------------------------------------------------- keep-alive

void TBluetoothLETrainer::keepAlive(const IKeepAliveTraining* obj, int watt, int resistance10,
                                    bool isForceValue, bool forceSIMMode) {
  // A power target is not repeated to a trainer that has gone over to a grade, as that would undo
  // the switch.
  if (!finishedInitialisation || (watt > 0 && !inWattMode)) return;
  const qint64 now = nowMs();
  // The first call just starts the clock, so the first repeat comes a full interval later unless
  // setWatt() moves the time back.
  if (lastKeepAlive.load() == 0) lastKeepAlive = nowDate();
  // A running training with neither a power nor a grade has nothing to repeat. The clock is left
  // alone, so a target that turns up later may be repeated at once.
  if (obj && watt <= 0 && resistance10 <= kNoGrade && obj->isStarted() && !obj->isPause() && !obj->isStopped())
    return;
  const qint64 since = TDriverClock::msBetween(lastKeepAlive, nowDate());
  if (since <= kKeepAliveMs) return;
  TBleLog::connectionsInfo(isForceValue ? "keep alive*" : obj ? "Keep alive" : "keep alive");
  // Treadmills get no repeated command, but their clock restarts below like that of the others.
  if (!isTreadmill) {
    if (inWattMode) setWatt(watt, true, false, true, isForceValue, forceSIMMode);
    else setResistance(resistance10, true, forceSIMMode);
  }
  // This replaces the time setWatt() may just have stored. A forced value of a training is due
  // again after 2 s, everything else after 60 s.
  const qint64 base = obj && isForceValue ? now - kRepeatSoonMs : now;
  lastKeepAlive = dateOf(base);
}

// ------------------------------------------------------- set-up, start, stop

void TBluetoothLETrainer::queuePhase(int phase) {
  // The int is a TTrainerCommands::TPhase. The commands are queued in list order, and an empty
  // list sends nothing.
  for (const QByteArray& bytes :
       TTrainerCommands::phase(provider, isTreadmill, TTrainerCommands::TPhase(phase)))
    queueWrite(bytes, true);
}

bool TBluetoothLETrainer::init() {
  // Starting out in watt mode makes the first setResistance() on a bike trainer pass through
  // switchToSimMode(), which sends the set-up a grade needs.
  inWattMode = true;
  if (provider == TProvider::TACX) {
    // The characteristic is set during discovery when an Xplova service is present; other TACX
    // trainers need no frame here.
    if (FMeasurementGattCharactWriteInit) queueWriteInit(TTrainerCommands::xplovaErgFrame(), true);
    return true;
  }
  queuePhase(int(TTrainerCommands::TPhase::init));
  return true;
}

bool TBluetoothLETrainer::reset() { return true; }
bool TBluetoothLETrainer::start() {
  // As with resume(), pause() and stop(), true means that the commands were handed over, not that
  // the trainer confirmed them.
  queuePhase(int(TTrainerCommands::TPhase::start));
  return true;
}
bool TBluetoothLETrainer::resume() {
  queuePhase(int(TTrainerCommands::TPhase::resume));
  return true;
}
bool TBluetoothLETrainer::pause() {
  queuePhase(int(TTrainerCommands::TPhase::pause));
  return true;
}
bool TBluetoothLETrainer::stop() {
  queuePhase(int(TTrainerCommands::TPhase::stop));
  return true;
}

// -------------------------------------------------------- virtual shifting

int TBluetoothLETrainer::calcVirtResistance(const TIntegerList* setting, int gear, int curPercent10) {
  // The result is a * x + b * (x + k) * c^(gear - 2), with a, b and c stored in hundredths. For
  // 50, 10, 110 in gear 3 at 3.0 percent, x is 30 and k is 29: 15 + 0.1 * 59 * 1.1 = 21.49, so 21.
  // A list with fewer than three numbers leaves the grade as it is.
  if (!setting || setting->count() < 3) return curPercent10;
  const double a = setting->getValue(0) / 100.0;
  const double b = setting->getValue(1) / 100.0;
  const double c = setting->getValue(2) / 100.0;
  const double x = std::max(curPercent10, 0);
  // The offset follows the real grade, so a descent gears like the flat.
  int k = 25;
  // k falls from 32 below 1.0 percent by one for each further percent, down to 25 from 7.0 percent
  // on.
  const int limits[] = {10, 20, 30, 40, 50, 60, 70};
  for (int i = 0; i < 7; ++i)
    if (curPercent10 < limits[i]) {
      k = 32 - i;
      break;
    }
  // The lowest gear drops the offset term and keeps just the scaled grade, which is 0 on the flat.
  if (gear <= 1) return TIntegerUtils::roundEven(a * x);
  return TIntegerUtils::roundEven(a * x + b * (x + k) * std::pow(c, gear - 2));
}

int TBluetoothLETrainer::getVirtResistance(int curPercent10) const {
  if (!virtShift) return curPercent10;
  // The lock keeps the list alive during the calculation. If it was removed after the check above,
  // calcVirtResistance() gets nullptr and returns the real grade.
  std::lock_guard lock(mutex_);
  return calcVirtResistance(virtGearSetting_.get(), virtGear, curPercent10);
}

void TBluetoothLETrainer::setVirtGearSetting(std::unique_ptr<TIntegerList> setting) {
  std::lock_guard lock(mutex_);
  virtShift = setting != nullptr;
  virtGearSetting_ = std::move(setting);
}

std::unique_ptr<TIntegerList> TBluetoothLETrainer::virtGearSettingCopy() const {
  std::lock_guard lock(mutex_);
  // The caller gets its own list, which stays valid when another thread replaces the setting.
  return virtGearSetting_ ? std::make_unique<TIntegerList>(*virtGearSetting_) : nullptr;
}

int TBluetoothLETrainer::shift(int change, bool isForceSimMode) {
  // At either end the gear stays put, 21 + 1 giving 21, and the grade is sent again all the same.
  // In watt mode that resend also switches a bike trainer to SIM mode.
  const int gear = std::clamp(virtGear + change, 1, 21);
  virtGear = gear;
  TBleLog::connectionsInfo("shift: " + QString::number(gear));
  setResistance(currentResistance, true, isForceSimMode);
  return gear;
}

// ------------------------------------------------------------------ writing

void TBluetoothLETrainer::write(TBleCharacteristic* c, const QByteArray& bytes, const QString& prefix,
                                bool infoLine) {
  // The characteristic is null when discovery found none; the write is then dropped before it
  // reaches the logs.
  if (!c) return;
  const QString text = prefix + getValueString(bytes);
  trail(text);
  if (infoLine) TBleLog::connectionsInfo(text);
  else TBleLog::connectionsDebug(text);
  if (bleManager && bleManager->ble) bleManager->ble->write(bleDevice, c, bytes, c->has(bpWrite));
}

void TBluetoothLETrainer::writeValue(const QByteArray& bytes) {
  write(FMeasurementGattCharactWrite, bytes, "Write Value ", false);
}

void TBluetoothLETrainer::writeValueInit(const QByteArray& bytes) {
  write(FMeasurementGattCharactWriteInit, bytes, "Write Value (Init) ", true);
}
