/*
 * Plays a gear unit with buttons, a click remote, two kinds of muscle-oxygen sensor and a
 * body-temperature sensor. They send in two ways. The gear unit and the remote are event-driven:
 * setGear and the press methods leave something pending under mutex_, and the next step sends it
 * and clears it. The body sensors are timed: step asks simRecordDue and, once per second, builds a
 * record from the latest values set. Both ways end in notify, which gets the characteristic, the
 * bytes and the event list of the tick.
 */
#include "platform/ble/sim_sensor_peripherals.h"

#include <cmath>
#include <cstring>

namespace {
const QUuid kShimanoService{"000018EF-5348-494D-414E-4F5F424C4500"};
const QUuid kShimanoGear{"00002AC1-5348-494D-414E-4F5F424C4500"};
const QUuid kShimanoDFly{"00002AC2-5348-494D-414E-4F5F424C4500"};
// The same service UUID as kXplovaService in sim_trainers.cpp, so the service alone does not tell
// the two devices apart; their characteristics differ.
const QUuid kClickService{"6E400001-B5A3-F393-E0A9-E50E24DCCA9E"};
const QUuid kClickMeasurement{"6E400003-B5A3-F393-E0A9-E50E24DCCA9E"};
const QUuid kMoxyService{"6404D801-4CB9-11E8-B566-0800200C9A66"};
const QUuid kMoxyMeasurement{"6404D804-4CB9-11E8-B566-0800200C9A66"};
const QUuid kTrainRedService{"00002200-D578-4741-9B5B-7C64E958CFC6"};
const QUuid kTrainRedMeasurement{"00002201-D578-4741-9B5B-7C64E958CFC6"};
const QUuid kCoreService{"00002100-5B1E-4347-B07C-97B514DAE121"};
const QUuid kCoreMeasurement{"00002101-5B1E-4347-B07C-97B514DAE121"};

// Copies the bit pattern with memcpy, as reading a float through an integer pointer would be
// undefined behaviour. 12.5 is 0x41480000 and goes out as 00 00 48 41.
void putFloat(QByteArray& b, float v) {
  quint32 bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  simPutU32(b, bits);
}
}  // namespace

// ------------------------------------------------------------------- Di2

TSimDi2Unit::TSimDi2Unit(quint64 address, QString name)
    : TSimPeripheral(address, std::move(name), {kShimanoService}) {
  TBleService* s = addService(kShimanoService);
  addNotifying(s, kShimanoGear);
  addNotifying(s, kShimanoDFly);
  addStandardServices(QStringLiteral("SimShift"), 78);
}

void TSimDi2Unit::setGear(int front, int frontCount, int rear, int rearCount, int frontCode, int rearCode) {
  std::lock_guard lock(mutex_);
  front_ = front;
  frontCount_ = frontCount;
  rear_ = rear;
  rearCount_ = rearCount;
  frontCode_ = frontCode;
  rearCode_ = rearCode;
  // Set without comparing to the old gear, so setting the same gear again is reported too. Several
  // calls between two ticks give one report with the last values.
  gearPending_ = true;
}

void TSimDi2Unit::pressLeft() {
  std::lock_guard lock(mutex_);
  // A message carries the counter, not the press: from 240 one press gives 241, and two presses
  // within a tick give a single message with 242. After 255 it wraps to 0.
  left_ = (left_ + 1) & 0xFF;
  buttonsPending_ = true;
}

void TSimDi2Unit::pressRight() {
  std::lock_guard lock(mutex_);
  right_ = (right_ + 1) & 0xFF;
  buttonsPending_ = true;
}

// Builds 17 bytes: gear positions and counts at bytes 3 to 6, six zero bytes, then the two codes
// at bytes 13 to 16, where 65535 appears as FF FF.
QByteArray TSimDi2Unit::gearReport() const {
  QByteArray b;
  simPutU8(b, 0x00);  // gear report
  simPutU8(b, 0x01);
  simPutU8(b, 0x00);
  simPutU8(b, quint8(front_));
  simPutU8(b, quint8(frontCount_));
  simPutU8(b, quint8(rear_));
  simPutU8(b, quint8(rearCount_));
  b.append(QByteArray(6, '\0'));
  simPutU16(b, quint16(frontCode_));
  simPutU16(b, quint16(rearCode_));
  return b;
}

// Does not use simRecordDue: a tick with nothing pending sends nothing, and one with both flags
// set sends the gear report before the buttons.
void TSimDi2Unit::step(qint64, std::vector<TSimEvent>& out) {
  if (gearPending_) notify(kShimanoGear, gearReport(), out);
  if (buttonsPending_) {
    QByteArray b;
    simPutU8(b, 0x00);
    simPutU8(b, quint8(left_));
    simPutU8(b, quint8(right_));
    notify(kShimanoDFly, b, out);
  }
  gearPending_ = buttonsPending_ = false;
}

// ---------------------------------------------------------- click remote

TSimClickRemote::TSimClickRemote(quint64 address, QString name)
    : TSimPeripheral(address, std::move(name), {kClickService}) {
  TBleService* s = addService(kClickService);
  addNotifying(s, kClickMeasurement);
  addStandardServices(QStringLiteral("SimClick"), 55);
}

void TSimClickRemote::setShortForm(bool shortForm) {
  std::lock_guard lock(mutex_);
  shortForm_ = shortForm;
}

void TSimClickRemote::pressUp() {
  std::lock_guard lock(mutex_);
  // Presses are queued in order and not merged, so three quick presses take three ticks to send.
  pending_ << true;
}

void TSimClickRemote::pressDown() {
  std::lock_guard lock(mutex_);
  pending_ << false;
}

// Expects the counters to be updated already. The long form carries both counters and does not use
// the argument, so the direction shows in which counter changed.
QByteArray TSimClickRemote::message(bool up) const {
  if (shortForm_) return QByteArray(1, char(up ? 1 : 4));
  // The eight bytes set here put the appended counters at bytes 8 and 9; the closing zero makes 11
  // in all.
  QByteArray b(8, '\0');
  b[0] = char(0x23);
  simPutU8(b, quint8(up_));
  simPutU8(b, quint8(down_));
  simPutU8(b, 0x00);
  return b;
}

void TSimClickRemote::step(qint64, std::vector<TSimEvent>& out) {
  // One press per tick, as a remote sends one message per press.
  if (pending_.isEmpty()) return;
  const bool up = pending_.takeFirst();
  // Counted before the message is built, so the first up press sends 1. The counters also run in
  // short form, so switching to the long form later continues from the right totals.
  if (up) up_ = (up_ + 1) & 0xFF;
  else down_ = (down_ + 1) & 0xFF;
  notify(kClickMeasurement, message(up), out);
}

// ---------------------------------------------------------- muscle oxygen

TSimMuscleOxygenSensor::TSimMuscleOxygenSensor(quint64 address, QString name, TKind kind)
    : TSimPeripheral(address, std::move(name), {kind == TKind::moxy ? kMoxyService : kTrainRedService}),
      kind_(kind) {
  // The base class is set up before kind_, which is why its service list above is chosen from the
  // parameter.
  if (kind == TKind::moxy) {
    addNotifying(addService(kMoxyService), kMoxyMeasurement);
    addStandardServices(QStringLiteral("SimMoxy"), 66);
  } else {
    addNotifying(addService(kTrainRedService), kTrainRedMeasurement);
    addStandardServices(QStringLiteral("SimRed"), 81);
  }
}

void TSimMuscleOxygenSensor::setSmO2(float percent) {
  std::lock_guard lock(mutex_);
  smo2_ = percent;
}

// Not const, because every record takes a new sequence number. Call it once per record sent, or
// numbers are skipped.
QByteArray TSimMuscleOxygenSensor::record() {
  QByteArray b;
  if (kind_ == TKind::moxy) {
    // Carries the low 16 bits of the number, whereas the other kind sends all 32.
    simPutU16(b, quint16(sequence_++));
    // 65.3 % becomes 653 and is sent as 8D 02.
    simPutU16(b, quint16(std::lround(smo2_ * 10)));  // 0.1 %
    simPutU16(b, 1250);                              // total haemoglobin, not read
    return b;
  }
  // The percentage goes out unscaled. This record is 17 bytes long: three floats, one byte and the
  // 32-bit sequence number.
  putFloat(b, smo2_);
  putFloat(b, 12.5f);  // further values the sensor sends
  putFloat(b, 0.75f);
  simPutU8(b, 3);
  simPutU32(b, sequence_++);
  return b;
}

void TSimMuscleOxygenSensor::step(qint64 nowMs, std::vector<TSimEvent>& out) {
  if (!simRecordDue(nextRecordMs_, nowMs)) return;
  notify(kind_ == TKind::moxy ? kMoxyMeasurement : kTrainRedMeasurement, record(), out);
}

// ------------------------------------------------------------------ CORE

TSimCoreSensor::TSimCoreSensor(quint64 address, QString name)
    : TSimPeripheral(address, std::move(name), {kCoreService}) {
  addNotifying(addService(kCoreService), kCoreMeasurement);
  addStandardServices(QStringLiteral("SimCore"), 93);
}

void TSimCoreSensor::setTemperature(double celsius, bool fahrenheit) {
  std::lock_guard lock(mutex_);
  celsius_ = celsius;
  fahrenheit_ = fahrenheit;
}

void TSimCoreSensor::setHeatStrain(double index) {
  std::lock_guard lock(mutex_);
  heatStrain_ = index;
}

void TSimCoreSensor::step(qint64 nowMs, std::vector<TSimEvent>& out) {
  if (!simRecordDue(nextRecordMs_, nowMs)) return;
  // A negative index clears flag 0x20, yet its byte is still sent as 0, so the record keeps its
  // length of 10 bytes.
  const bool strain = heatStrain_ >= 0;
  QByteArray b;
  simPutU8(b, quint8((fahrenheit_ ? 0x08 : 0x00) | (strain ? 0x20 : 0x00)));
  // celsius_ stays in Celsius and is converted on sending, with flag 0x08 naming the unit: 37.05
  // °C is sent as 3705, or as 9869 for 98.69 °F.
  const double value = fahrenheit_ ? celsius_ * 1.8 + 32 : celsius_;
  simPutU16(b, quint16(std::lround(value * 100)));
  simPutU16(b, 0x7FFF);  // skin temperature, not read
  b.append(QByteArray(4, '\0'));
  simPutU8(b, quint8(strain ? std::lround(heatStrain_ * 10) : 0));
  notify(kCoreMeasurement, b, out);
}
