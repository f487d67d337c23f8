/*
 * Plays trainers that are steered by vendor commands, and a treadmill and a rower that use the
 * Fitness Machine control point. TSimVendorTrainer reports through the Cycling Power service in
 * all its dialects; the dialect decides which characteristic takes commands and how apply turns
 * them into a target power or a grade, which step then follows. TSimFtmsMachine holds the control
 * handshake, the command log and the running state, and leaves the remaining commands to apply.
 * The treadmill and the rower add their data characteristic and send it from step once per second.
 * Their constructors rely on the base having created ftms_ first.
 */
#include "platform/ble/sim_trainers.h"

#include <algorithm>
#include <cmath>

namespace {
const QUuid kTacxService{"6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E"};
const QUuid kTacxRead{"6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E"};
const QUuid kTacxWrite{"6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E"};
const QUuid kXplovaService{"6E400001-B5A3-F393-E0A9-E50E24DCCA9E"};
const QUuid kXplovaWrite{"6E400002-B5A3-F393-E0A9-E50E24DCCA9E"};
const QUuid kWahooWrite{"A026E005-0A7D-4AB3-97FA-F1500F9FEB8B"};
const QUuid kCycleOpsService{"C0F4013A-A837-4165-BAB9-654EF70747C6"};
const QUuid kCycleOpsWrite{"CA31A533-A858-4DC7-A650-FDEB6DAD4C14"};
const QUuid kBkoolService{"F03EEE01-4910-473C-BE46-960948C2F59C"};
const QUuid kBkoolWrite{"F03EE002-4910-473C-BE46-960948C2F59C"};
const QUuid kCyclingPower = bleShortUuid(0x1818);
const QUuid kFitnessMachine = bleShortUuid(0x1826);

// Reads that a short command cannot satisfy give 0.
int u16At(const QByteArray& b, int at) {
  if (at < 0 || at + 1 >= b.size()) return 0;
  return quint8(b[at]) | (quint8(b[at + 1]) << 8);
}
int u8At(const QByteArray& b, int at) { return at >= 0 && at < b.size() ? quint8(b[at]) : 0; }
// The length test is needed because u8At gives 0 past the end: without it an empty command would
// match the leading 00 of the CycleOps prefix.
bool startsWith(const QByteArray& b, std::initializer_list<int> prefix) {
  int i = 0;
  for (int v : prefix)
    if (u8At(b, i++) != v || i > b.size()) return false;
  return true;
}

// A free function of the parameter, as the trainer calls it for its base class before dialect_ has
// been set.
QList<QUuid> advertisedFor(TSimVendorTrainer::TDialect dialect) {
  switch (dialect) {
    case TSimVendorTrainer::TDialect::tacx: return {kTacxService};
    case TSimVendorTrainer::TDialect::cycleops: return {kCycleOpsService};
    case TSimVendorTrainer::TDialect::bkool: return {kBkoolService};
    case TSimVendorTrainer::TDialect::wahoo: break;
  }
  return {kCyclingPower};
}
}  // namespace

// ------------------------------------------------------- vendor trainers

TSimVendorTrainer::TSimVendorTrainer(quint64 address, QString name, TDialect dialect, bool xplova)
    : TSimPeripheral(address, std::move(name), advertisedFor(dialect)), dialect_(dialect) {
  TBleService* cp = addService(kCyclingPower);
  addNotifying(cp, 0x2A63);
  QByteArray feature;
  simPutU32(feature, (1u << 0) | (1u << 3));  // pedal balance, crank revolution data
  addReadable(cp, 0x2A65, feature);
  addReadable(cp, 0x2A5D, QByteArray(1, char(12)));  // rear wheel
  constexpr TBleProperties writeNotify = bpWrite | bpNotify;
  switch (dialect) {
    case TDialect::tacx: {
      // This dialect splits the directions: kTacxRead notifies and kTacxWrite takes commands. The
      // other three use a single characteristic for both, which is why handleWrite can answer on
      // it.
      TBleService* fec = addService(kTacxService);
      addNotifying(fec, kTacxRead);
      control_ = fec->addCharacteristic(kTacxWrite, bpWrite | bpWriteNoResponse);
      // addOn_ is a second write target beside the control characteristic. What arrives there goes
      // to initLog and does not steer the trainer.
      if (xplova) addOn_ = addService(kXplovaService)->addCharacteristic(kXplovaWrite, bpWrite);
      break;
    }
    // The one dialect whose control characteristic sits inside the Cycling Power service; the
    // others add a service of their own.
    case TDialect::wahoo: control_ = addNotifying(cp, kWahooWrite, bpWrite | bpIndicate); break;
    case TDialect::cycleops: control_ = addNotifying(addService(kCycleOpsService), kCycleOpsWrite, writeNotify); break;
    case TDialect::bkool: control_ = addNotifying(addService(kBkoolService), kBkoolWrite, writeNotify); break;
  }
  addStandardServices(QStringLiteral("SimVendor"), 80);
}

void TSimVendorTrainer::setCadence(double rpm) {
  std::lock_guard lock(mutex_);
  cadence_ = rpm;
}
void TSimVendorTrainer::setBalance(int leftHalfPercent) {
  std::lock_guard lock(mutex_);
  balance_ = leftHalfPercent;
}
double TSimVendorTrainer::power() const {
  std::lock_guard lock(mutex_);
  return power_;
}
double TSimVendorTrainer::targetPower() const {
  std::lock_guard lock(mutex_);
  return target_;
}
double TSimVendorTrainer::gradePercent() const {
  std::lock_guard lock(mutex_);
  return grade_;
}
bool TSimVendorTrainer::ergMode() const {
  std::lock_guard lock(mutex_);
  return erg_;
}
QList<QByteArray> TSimVendorTrainer::controlPointLog() const {
  std::lock_guard lock(mutex_);
  return written_;
}
QList<QByteArray> TSimVendorTrainer::initLog() const {
  std::lock_guard lock(mutex_);
  return writtenInit_;
}

// Reduces every dialect to two actions: erg sets a power, sim sets a grade. Each leaves the
// other's value in place and flips erg_, which tells step which one counts. A command that matches
// nothing changes nothing.
void TSimVendorTrainer::apply(const QByteArray& v) {
  auto erg = [this](double watts) {
    target_ = watts;
    erg_ = true;
  };
  auto sim = [this](double percent) {
    grade_ = percent;
    erg_ = false;
  };
  switch (dialect_) {
    case TDialect::tacx:  // A4 09 4F 05, FE-C page, checksum
      if (!startsWith(v, {0xA4, 0x09, 0x4F, 0x05})) return;
      // Quarter watts: bytes 20 03 are 800, or 200 W.
      if (u8At(v, 4) == 0x31) erg(u16At(v, 10) / 4.0);
      // Hundredths of a percent with an offset of 20000, so that descents fit an unsigned field:
      // 20500 is 5 % and 19500 is -5 %.
      if (u8At(v, 4) == 0x33) sim((u16At(v, 9) - 20000) / 100.0);
      break;
    case TDialect::wahoo:
      if (u8At(v, 0) == 0x42) erg(u16At(v, 1));
      // The middle value 32768 is the flat, and 327.6 steps make one percent: 34406 gives 5 %.
      if (u8At(v, 0) == 0x46) sim((u16At(v, 1) - 32768) / 32.76 / 10.0);
      break;
    case TDialect::cycleops:
      if (startsWith(v, {0x00, 0x10, 0x01})) erg(u16At(v, 3));
      // One byte in tenths of a percent: 35 gives 3.5 %.
      if (startsWith(v, {0x00, 0x10, 0x02})) sim(u8At(v, 5) / 10.0);
      break;
    case TDialect::bkool:
      // The same pages as in the tacx case but without the four leading bytes, so each offset is 4
      // lower: power at 6 instead of 10, grade at 5 instead of 9.
      if (startsWith(v, {0x31, 0x2D})) erg(u16At(v, 6) / 4.0);
      if (startsWith(v, {0x33, 0x2D})) sim((u16At(v, 5) - 20000) / 100.0);
      break;
  }
}

void TSimVendorTrainer::handleWrite(TBleCharacteristic* charact, const QByteArray& value, qint64,
                                    std::vector<TSimEvent>& out) {
  // Tested first, so add-on writes stay out of controlPointLog, never reach apply and get no
  // answer.
  if (charact == addOn_) {
    writtenInit_.append(value);
    return;
  }
  if (charact != control_ || value.isEmpty()) return;
  written_.append(value);
  apply(value);
  // Wahoo, CycleOps and BKOOL answer on the same characteristic.
  if (dialect_ != TDialect::tacx) {
    // The answer echoes the first command byte after 01. It carries no verdict: a command that
    // apply did not recognise is answered the same way.
    QByteArray answer;
    simPutU8(answer, 0x01);
    simPutU8(answer, quint8(value[0]));
    notify(control_->uuid(), answer, out);
  }
}

void TSimVendorTrainer::step(qint64 nowMs, std::vector<TSimEvent>& out) {
  // Picks the wanted power in this order: 0 without pedalling, a positive ERG target, otherwise
  // 150 W plus 25 W per percent of grade. A 4 % climb gives 250 W, and from -6 % down it is 0. In
  // ERG mode with a 0 W target the stored grade is left out, which gives 150 W. The first call has
  // no earlier time to measure from and leaves the power alone.
  if (lastStepMs_ >= 0 && nowMs > lastStepMs_) {
    // A 0 W target holds nothing: the rider pedals as on the flat (so a
    // ride waiting for the first pedal stroke sees power).
    const double wanted = cadence_ <= 0             ? 0
                          : erg_ && target_ > 0     ? target_
                                                    : std::max(0.0, 150 + (erg_ ? 0 : grade_) * 25);
    power_ += (wanted - power_) * (1.0 - std::exp(-double(nowMs - lastStepMs_) / 2000.0));
  }
  lastStepMs_ = nowMs;
  crank_.advance(cadence_, nowMs);
  if (!simRecordDue(nextRecordMs_, nowMs)) return;
  QByteArray record;
  // Bit 0 announces the balance and bit 5 the crank data, so balance has to stand between power
  // and crank count.
  simPutU16(record, 0x0021);  // pedal balance, crank revolution data
  simPutS16(record, qint16(std::lround(power_)));
  // Half percents: 100 is an even 50 %, and 200, the upper limit, is 100 %.
  simPutU8(record, quint8(std::clamp(balance_, 0, 200)));
  simPutU16(record, quint16(crank_.count() & 0xFFFF));
  simPutU16(record, crank_.lastEventTime());
  notify(bleShortUuid(0x2A63), record, out);
}

// ----------------------------------------------------------- FTMS machines

TSimFtmsMachine::TSimFtmsMachine(quint64 address, QString name)
    : TSimPeripheral(address, std::move(name), {kFitnessMachine}) {
  ftms_ = addService(kFitnessMachine);
  controlPoint_ = addNotifying(ftms_, 0x2AD9, bpWrite | bpIndicate);
}

QList<QByteArray> TSimFtmsMachine::controlPointLog() const {
  std::lock_guard lock(mutex_);
  return written_;
}

bool TSimFtmsMachine::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

// Request control (00) passes through the same branch as the later commands and so is answered
// with success. Until it has arrived the result stays not permitted and nothing but the log
// changes. Opcodes other than 07 and 08 go to apply and are answered with success whatever apply
// does with them.
void TSimFtmsMachine::handleWrite(TBleCharacteristic* charact, const QByteArray& value, qint64,
                                  std::vector<TSimEvent>& out) {
  if (charact != controlPoint_ || value.isEmpty()) return;
  written_.append(value);
  const quint8 opcode = quint8(value[0]);
  quint8 result = kFtmsNotPermitted;
  if (opcode == 0x00) control_ = true;
  if (control_) {
    result = kFtmsSuccess;
    if (opcode == 0x07) {
      running_ = true;
    } else if (opcode == 0x08) {
      result = simFtmsStopPauseResult(value);
      // A refused stop leaves the machine running, so running() agrees with the result code sent.
      if (result == kFtmsSuccess) running_ = false;
    } else {
      apply(value);
    }
  }
  QByteArray answer;
  simPutU8(answer, 0x80);
  simPutU8(answer, opcode);
  simPutU8(answer, result);
  notify(controlPoint_->uuid(), answer, out);
}

TSimFtmsTreadmill::TSimFtmsTreadmill(quint64 address, QString name) : TSimFtmsMachine(address, std::move(name)) {
  addNotifying(ftms_, 0x2ACD);
  QByteArray speed, inclination;
  // Minimum, maximum and step: 1.00 to 20.00 km/h by 0.10, then -10.0 to 15.0 % by 0.5.
  simPutU16(speed, 100); simPutU16(speed, 2000); simPutU16(speed, 10);
  simPutS16(inclination, -100); simPutS16(inclination, 150); simPutU16(inclination, 5);
  addReadable(ftms_, 0x2AD4, speed);
  addReadable(ftms_, 0x2AD5, inclination);
  addStandardServices(QStringLiteral("SimRun"), 100);
}

// Writes the same speed_ as the target speed command, so whichever comes last wins.
void TSimFtmsTreadmill::setBeltSpeed(double kmh) {
  std::lock_guard lock(mutex_);
  speed_ = kmh;
}

double TSimFtmsTreadmill::speedKmh() const {
  std::lock_guard lock(mutex_);
  return speed_;
}
double TSimFtmsTreadmill::inclinePercent() const {
  std::lock_guard lock(mutex_);
  return incline_;
}

void TSimFtmsTreadmill::apply(const QByteArray& value) {
  // The control request and the other one-byte opcodes end here; both commands below need an
  // opcode and two bytes.
  if (value.size() < 3) return;
  if (quint8(value[0]) == 0x02) speed_ = u16At(value, 1) / 100.0;
  // The cast restores the sign that u16At drops: 0xFFE2 reads as 65506, becomes -30 and gives -3.0
  // %.
  if (quint8(value[0]) == 0x03) incline_ = qint16(u16At(value, 1)) / 10.0;
}

void TSimFtmsTreadmill::step(qint64 nowMs, std::vector<TSimEvent>& out) {
  if (!simRecordDue(nextRecordMs_, nowMs)) return;
  // Flags 0x0008: instantaneous speed, inclination and ramp angle.
  QByteArray record;
  simPutU16(record, 0x0008);
  // A stopped belt reports 0 but speed_ is kept, so starting again resumes the old speed.
  // speedKmh() returns the kept value even while stopped.
  simPutU16(record, quint16(std::lround((running_ ? speed_ : 0) * 100)));
  simPutS16(record, qint16(std::lround(incline_ * 10)));
  // The factor turns radians into tenths of a degree: 5 % is 2.86 degrees, sent as 29.
  simPutS16(record, qint16(std::lround(std::atan(incline_ / 100) * 1800 / M_PI)));
  notify(bleShortUuid(0x2ACD), record, out);
}

TSimFtmsRower::TSimFtmsRower(quint64 address, QString name) : TSimFtmsMachine(address, std::move(name)) {
  addNotifying(ftms_, 0x2AD1);
  addStandardServices(QStringLiteral("SimRow"), 90);
}

void TSimFtmsRower::setStroke(double strokesPerMinute, int watts, int paceSecPer500m) {
  std::lock_guard lock(mutex_);
  strokeRate_ = strokesPerMinute;
  power_ = watts;
  pace_ = paceSecPer500m;
}

void TSimFtmsRower::step(qint64 nowMs, std::vector<TSimEvent>& out) {
  // Integrates on every tick, so a change of stroke counts from then on. The test of pace_ also
  // guards the division below.
  if (lastStepMs_ >= 0 && nowMs > lastStepMs_ && strokeRate_ > 0 && pace_ > 0) {
    const double seconds = double(nowMs - lastStepMs_) / 1000.0;
    // Pace is seconds per 500 m: 120 adds 4.17 m per second.
    distance_ += 500.0 / pace_ * seconds;
    strokes_ += strokeRate_ / 60.0 * seconds;
  }
  lastStepMs_ = nowMs;
  if (!simRecordDue(nextRecordMs_, nowMs)) return;
  // Flags 0x002C: stroke rate and count, total distance, pace, power.
  QByteArray record;
  // Bits 2, 3 and 5 announce distance, pace and power. Stroke rate and count are present because
  // bit 0 is clear.
  simPutU16(record, 0x002C);
  // Half strokes: 28 per minute is sent as 56. The count below drops the unfinished stroke.
  simPutU8(record, quint8(std::lround(strokeRate_ * 2)));
  simPutU16(record, quint16(strokes_));
  const auto metres = quint32(distance_);
  // The distance field has 24 bits, written as a 16-bit part and a third byte: 70000 m is 0x011170
  // and goes out as 70 11 01.
  simPutU16(record, quint16(metres & 0xFFFF));
  simPutU8(record, quint8((metres >> 16) & 0xFF));
  // Without strokes there is no pace, so the field holds 0xFFFF instead of the stale value, and
  // power goes out as 0.
  simPutU16(record, quint16(strokeRate_ > 0 ? pace_ : 0xFFFF));
  simPutS16(record, qint16(strokeRate_ > 0 ? power_ : 0));
  notify(bleShortUuid(0x2AD1), record, out);
}
