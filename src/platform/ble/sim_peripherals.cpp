/*
 * Plays a smart trainer, a crank power meter, a heart-rate belt and a speed-and-cadence sensor for
 * the simulated Bluetooth backend. The constructors build the services and their fixed records,
 * setters store the rider's state under mutex_, and step turns that state into a record which it
 * passes to notify. The trainer also takes commands: handleWrite passes them to controlResult,
 * which picks a mode, and later steps move the power towards what that mode asks for. Rotating
 * parts go through TSimRevolutions, which has to be advanced before a record is built from it. The
 * simPut helpers and simRecordDue also serve the sensors and trainers in the neighbouring files.
 */
#include "platform/ble/sim_peripherals.h"

#include <algorithm>
#include <cmath>

void simPutU8(QByteArray& b, quint8 v) { b.append(char(v)); }
// Low byte first, whatever the byte order of the host: 2000 is appended as D0 07.
void simPutU16(QByteArray& b, quint16 v) {
  b.append(char(v & 0xFF));
  b.append(char(v >> 8));
}
// The cast keeps the two's complement bits, so -200 becomes 0xFF38 and is appended as 38 FF.
void simPutS16(QByteArray& b, qint16 v) { simPutU16(b, quint16(v)); }
void simPutU32(QByteArray& b, quint32 v) {
  simPutU16(b, quint16(v & 0xFFFF));
  simPutU16(b, quint16(v >> 16));
}

namespace {
constexpr int kRecordPeriodMs = 1000;
}  // namespace

// Keeps the due time in the caller's nextMs, where a negative value means not started. Starting at
// 5000 ms it returns true and sets 6000; a tick at 6100 returns true and sets 7000, not 7100, so
// late ticks do not make the period drift.
bool simRecordDue(qint64& nextMs, qint64 nowMs) {
  if (nextMs < 0) nextMs = nowMs;
  if (nowMs < nextMs) return false;
  // After a long pause the next record follows one period later, no burst.
  nextMs += kRecordPeriodMs;
  // With 7000 due and a tick at 9500, adding one period gives 8000, which is already past, so the
  // next record is set to 10500.
  if (nextMs <= nowMs) nextMs = nowMs + kRecordPeriodMs;
  return true;
}

quint8 simFtmsStopPauseResult(const QByteArray& value) {
  // The length must be exactly 2, so a longer command is refused as well. The check also has to
  // precede the read of value[1].
  if (value.size() != 2) return kFtmsInvalidParameter;
  const quint8 parameter = quint8(value[1]);
  return parameter == 0x01 || parameter == 0x02 ? kFtmsSuccess : kFtmsInvalidParameter;
}

namespace {
// Does no bounds check: the caller makes sure that at + 1 lies inside b. The casts to quint8 stop
// a byte of 0x80 or more from being sign-extended where char is signed.
quint16 le16(const QByteArray& b, int at) {
  return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}
}  // namespace

// -------------------------------------------------------------- revolutions

void TSimRevolutions::advance(double revsPerMinute, qint64 nowMs) {
  // The first call just sets the time base. At standstill the time still moves on, so the pause is
  // not counted as turning when the rate rises again; the count and the last event time stay as
  // they are.
  if (lastMs_ < 0 || revsPerMinute <= 0) {
    lastMs_ = nowMs;
    return;
  }
  const double perMs = revsPerMinute / 60000.0;
  // The fraction stays in revs_, so ticks shorter than one revolution still add up.
  revs_ += perMs * double(nowMs - lastMs_);
  lastMs_ = nowMs;
  const auto whole = quint32(std::floor(revs_));
  // When a tick completes several revolutions, the count jumps by all of them and the event time
  // is that of the last one.
  if (whole != count_) {
    count_ = whole;
    // The last whole revolution happened this long before now.
    const double sinceMs = (revs_ - std::floor(revs_)) / perMs;
    const double eventMs = double(nowMs) - sinceMs;
    // At 90 rpm, 700 ms after a start at time 0, revs_ is 1.05. The whole revolution lies 0.05 /
    // 0.0015 = 33.3 ms back, at 666.7 ms, which gives 682 in units of 1/1024 s. The mask makes the
    // value wrap every 64 s.
    lastEvent_ = quint16(qint64(std::floor(eventMs * 1024.0 / 1000.0)) & 0xFFFF);
  }
}

// ------------------------------------------------------------- FTMS trainer

TSimFtmsTrainer::TSimFtmsTrainer(quint64 address, QString name)
    : TSimPeripheral(address, std::move(name), {bleShortUuid(0x1826)}) {
  TBleService* ftms = addService(bleShortUuid(0x1826));
  QByteArray feature;
  simPutU32(feature, (1u << 1) | (1u << 14));              // cadence, power measurement
  simPutU32(feature, (1u << 2) | (1u << 3) | (1u << 13));  // resistance, power, simulation targets
  addReadable(ftms, 0x2ACC, feature);
  addNotifying(ftms, 0x2AD2);
  // Kept as a member because handleWrite recognises commands by comparing against this pointer.
  controlPoint_ = addNotifying(ftms, 0x2AD9, bpWrite | bpIndicate);
  addNotifying(ftms, 0x2ADA);
  QByteArray resistance, power, inclination;
  // Each range is minimum, maximum and step in the unit of the matching command: resistance 0 to
  // 20.0 in steps of 1.0, power 0 to 2000 W in steps of 1 W, inclination -20.0 to 20.0 % in steps
  // of 0.5 %.
  simPutS16(resistance, 0); simPutS16(resistance, 200); simPutU16(resistance, 10);
  simPutS16(power, 0); simPutS16(power, 2000); simPutU16(power, 1);
  simPutS16(inclination, -200); simPutS16(inclination, 200); simPutU16(inclination, 5);
  addReadable(ftms, 0x2AD6, resistance);
  addReadable(ftms, 0x2AD8, power);
  addReadable(ftms, 0x2AD5, inclination);
  addStandardServices(QStringLiteral("SimCycling"), 87);
}

void TSimFtmsTrainer::setCadence(double rpm) {
  std::lock_guard lock(mutex_);
  cadence_ = rpm;
}
double TSimFtmsTrainer::power() const {
  std::lock_guard lock(mutex_);
  return power_;
}
double TSimFtmsTrainer::targetPower() const {
  std::lock_guard lock(mutex_);
  return target_;
}
double TSimFtmsTrainer::gradePercent() const {
  std::lock_guard lock(mutex_);
  return grade_;
}
TSimFtmsTrainer::TMode TSimFtmsTrainer::mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}
bool TSimFtmsTrainer::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

bool TSimFtmsTrainer::controlGranted() const {
  std::lock_guard lock(mutex_);
  return control_;
}
// Returns the list by value under the lock, so later writes do not change what the caller holds.
QList<QByteArray> TSimFtmsTrainer::controlPointLog() const {
  std::lock_guard lock(mutex_);
  return written_;
}

double TSimFtmsTrainer::speedKmh() const {
  // A fixed gear: 30 km/h at 90 rpm.
  return std::max(0.0, cadence_) / 3.0;
}

// Gives the power the rider would settle at; step approaches it gradually. Without pedalling it is
// 0 in every mode, even with an ERG target set.
double TSimFtmsTrainer::wantedPower() const {
  if (cadence_ <= 0) return 0;
  switch (mode_) {
    // A 0 W target holds nothing: the rider pedals as on a free trainer
    // (so a ride waiting for the first pedal stroke sees power).
    case TMode::erg: return target_ > 0 ? target_ : freePower();
    case TMode::sim: {
      // Riding resistance of an 85 kg rider and bike on the grade.
      const double v = speedKmh() / 3.6;
      const double slope = std::atan(grade_ / 100.0);
      // Slope and rolling resistance plus air drag. At 90 rpm the speed is 8.33 m/s, and on the
      // flat 3.3 N of rolling and 16.7 N of drag need about 167 W.
      const double force = 85 * 9.81 * (std::sin(slope) + 0.004 * std::cos(slope)) + 0.5 * 1.2 * 0.4 * v * v;
      // On a steep descent the force turns negative; the rider then gives 0 W, never less.
      return std::max(0.0, force * v);
    }
    // Level 20.0 at 90 rpm asks for 50 + 30 = 80 W.
    case TMode::resistance: return 50 + resistance_ * 1.5 * cadence_ / 90.0;
    case TMode::none: break;
  }
  return freePower();
}

double TSimFtmsTrainer::freePower() const { return 100 * cadence_ / 90.0; }

void TSimFtmsTrainer::step(qint64 nowMs, std::vector<TSimEvent>& out) {
  if (lastStepMs_ >= 0 && nowMs > lastStepMs_) {
    const double dt = double(nowMs - lastStepMs_);
    // The exponential makes the result independent of the tick length: two ticks of 1 s end where
    // one of 2 s does. From 0 towards 200 W, 2 s bring about 126 W.
    power_ += (wantedPower() - power_) * (1.0 - std::exp(-dt / 2000.0));
  }
  lastStepMs_ = nowMs;
  // Has to come after the power update, which runs on every tick and not just on those that send a
  // record.
  if (!simRecordDue(nextRecordMs_, nowMs)) return;
  // Indoor Bike Data, flags 0x0044: speed (0.01 km/h), cadence (0.5 rpm), power (W).
  QByteArray record;
  // Bit 2 announces cadence and bit 6 power. Speed is present because bit 0 is clear, so the
  // fields below must keep this order.
  simPutU16(record, 0x0044);
  // 90 rpm gives 30 km/h, sent as 3000, and the cadence follows as 180.
  simPutU16(record, quint16(std::lround(speedKmh() * 100)));
  simPutU16(record, quint16(std::lround(std::max(0.0, cadence_) * 2)));
  simPutS16(record, qint16(std::lround(power_)));
  notify(bleShortUuid(0x2AD2), record, out);
}

// Carries out one command and returns its result code. It reads value[0] unchecked and relies on
// handleWrite to drop empty writes.
quint8 TSimFtmsTrainer::controlResult(const QByteArray& value) {
  constexpr quint8 success = kFtmsSuccess, notSupported = kFtmsNotSupported, invalid = kFtmsInvalidParameter,
                   notPermitted = kFtmsNotPermitted;
  const quint8 opcode = quint8(value[0]);
  // Handled ahead of the control check, since it is the command that grants control. Until it
  // arrives, everything else is answered with not permitted and changes nothing.
  if (opcode == 0x00) {
    control_ = true;
    return success;
  }
  if (!control_) return notPermitted;
  auto need = [&](int size) { return value.size() >= size; };
  switch (opcode) {
    // Target, grade and resistance keep their values; with mode none they no longer affect the
    // power.
    case 0x01: mode_ = TMode::none; running_ = false; return success;  // reset
    case 0x03:  // target inclination, 0.1 %
      if (!need(3)) return invalid;
      // Signed, so descents work: 55 gives 5.5 % and -55 gives -5.5 %.
      grade_ = qint16(le16(value, 1)) / 10.0;
      mode_ = TMode::sim;
      return success;
    case 0x04:  // target resistance level, 0.1
      if (!need(2)) return invalid;
      resistance_ = quint8(value[1]) / 10.0;
      mode_ = TMode::resistance;
      return success;
    case 0x05:  // target power, W
      if (!need(3)) return invalid;
      target_ = qint16(le16(value, 1));
      mode_ = TMode::erg;
      return success;
    case 0x07: running_ = true; return success;   // start or resume
    case 0x08: {  // stop or pause
      const quint8 result = simFtmsStopPauseResult(value);
      if (result == success) running_ = false;
      return result;
    }
    case 0x11:  // indoor bike simulation: wind, grade (0.01 %), crr, cw
      // All seven bytes are required although just the grade in bytes 3 and 4 is used: 2C 01 is
      // 300, or 3 %.
      if (!need(7)) return invalid;
      grade_ = qint16(le16(value, 3)) / 100.0;
      mode_ = TMode::sim;
      return success;
    default: return notSupported;
  }
}

void TSimFtmsTrainer::handleWrite(TBleCharacteristic* charact, const QByteArray& value,
                                  qint64, std::vector<TSimEvent>& out) {
  if (charact != controlPoint_ || value.isEmpty()) return;
  // Logged before the command is judged, so refused commands appear in controlPointLog too.
  written_.append(value);
  QByteArray answer;
  // The answer is 80, the opcode and the result: 05 C8 00 sets 200 W and gives 80 05 01, or 80 05
  // 05 if control was not requested first.
  simPutU8(answer, 0x80);
  simPutU8(answer, quint8(value[0]));
  simPutU8(answer, controlResult(value));
  notify(controlPoint_->uuid(), answer, out);
}

// -------------------------------------------------------------- power meter

TSimPowerMeter::TSimPowerMeter(quint64 address, QString name)
    : TSimPeripheral(address, std::move(name), {bleShortUuid(0x1818)}) {
  TBleService* cp = addService(bleShortUuid(0x1818));
  addNotifying(cp, 0x2A63);
  QByteArray feature;
  simPutU32(feature, 1u << 3);  // crank revolution data
  addReadable(cp, 0x2A65, feature);
  addReadable(cp, 0x2A5D, QByteArray(1, char(5)));  // left crank
  addStandardServices(QStringLiteral("SimPower"), 64);
}

void TSimPowerMeter::setPower(int watts) {
  std::lock_guard lock(mutex_);
  power_ = watts;
}
void TSimPowerMeter::setCadence(double rpm) {
  std::lock_guard lock(mutex_);
  cadence_ = rpm;
}

void TSimPowerMeter::step(qint64 nowMs, std::vector<TSimEvent>& out) {
  // Runs on every tick, ahead of the record check, so a cadence change counts from the tick it is
  // seen and not for the whole second.
  crank_.advance(cadence_, nowMs);
  if (!simRecordDue(nextRecordMs_, nowMs)) return;
  QByteArray record;
  simPutU16(record, 0x0020);  // crank revolution data present
  simPutS16(record, qint16(power_));
  // The field has 16 bits and wraps from 65535 to 0, while the internal count goes on in 32 bits.
  simPutU16(record, quint16(crank_.count() & 0xFFFF));
  simPutU16(record, crank_.lastEventTime());
  notify(bleShortUuid(0x2A63), record, out);
}

// --------------------------------------------------------------- heart rate

TSimHeartRateBelt::TSimHeartRateBelt(quint64 address, QString name)
    : TSimPeripheral(address, std::move(name), {bleShortUuid(0x180D)}) {
  TBleService* hr = addService(bleShortUuid(0x180D));
  addNotifying(hr, 0x2A37);
  addReadable(hr, 0x2A38, QByteArray(1, char(1)));  // chest
  addStandardServices(QStringLiteral("SimHeart"), 92);
}

void TSimHeartRateBelt::setHeartRate(int bpm) {
  std::lock_guard lock(mutex_);
  bpm_ = bpm;
}

void TSimHeartRateBelt::step(qint64 nowMs, std::vector<TSimEvent>& out) {
  if (!simRecordDue(nextRecordMs_, nowMs)) return;
  QByteArray record;
  simPutU8(record, 0x00);  // 8-bit heart rate
  // The flags promise a one-byte value, so 300 bpm is sent as 255 and a negative rate as 0.
  simPutU8(record, quint8(std::clamp(bpm_, 0, 255)));
  notify(bleShortUuid(0x2A37), record, out);
}

// --------------------------------------------------------------- CSC sensor

TSimCscSensor::TSimCscSensor(quint64 address, QString name)
    : TSimPeripheral(address, std::move(name), {bleShortUuid(0x1816)}) {
  TBleService* csc = addService(bleShortUuid(0x1816));
  addNotifying(csc, 0x2A5B);
  QByteArray feature;
  simPutU16(feature, 0x0003);  // wheel and crank revolution data
  addReadable(csc, 0x2A5C, feature);
  addReadable(csc, 0x2A5D, QByteArray(1, char(12)));  // rear wheel
  addStandardServices(QStringLiteral("SimSensors"), 71);
}

void TSimCscSensor::setSpeedKmh(double kmh) {
  std::lock_guard lock(mutex_);
  speed_ = kmh;
}
void TSimCscSensor::setCadence(double rpm) {
  std::lock_guard lock(mutex_);
  cadence_ = rpm;
}

void TSimCscSensor::step(qint64 nowMs, std::vector<TSimEvent>& out) {
  // Turns km/h into wheel revolutions per minute: 30 km/h is 8.33 m/s, or 3.96 turns of 2.105 m
  // per second, about 237.5 per minute.
  wheel_.advance(speed_ / 3.6 / kWheelMetres * 60.0, nowMs);
  crank_.advance(cadence_, nowMs);
  if (!simRecordDue(nextRecordMs_, nowMs)) return;
  QByteArray record;
  simPutU8(record, 0x03);
  // The wheel count goes out with all 32 bits, the crank count below with 16, and each is followed
  // by its own event time.
  simPutU32(record, wheel_.count());
  simPutU16(record, wheel_.lastEventTime());
  simPutU16(record, quint16(crank_.count() & 0xFFFF));
  simPutU16(record, crank_.lastEventTime());
  notify(bleShortUuid(0x2A5B), record, out);
}
