/*
 * Turns treadmill, rower and power readings into samples of metres, km/h and the milliseconds
 * since the previous sample. The three speed parsers share lastSpeedTimeExt: a value of 0 means
 * there is no interval yet, so that call only starts the clock and yields no distance. An
 * exception caught in a speed parser is logged, handed to power_.checkError and answered with
 * null, and the clock moves on so that the failed interval is not added to the next sample.
 */
#include "devices/fitness_machine_speed.h"

#include "devices/ble_bytes.h"
#include "devices/ble_log.h"
#include "devices/driver_clock.h"
#include "devices/ftms_records.h"
#include "devices/my_bluetooth_manager.h"
#include "devices/record_decoders.h"
#include "devices/sensor_support.h"

#include <array>
#include <climits>
#include <cmath>

namespace {
using Sensor = TSensorSupport;
constexpr int kRowerPaceMetres = 500;
constexpr qint64 kRowerWindowMs = 15000;
constexpr double kMaxVirtualKmh = 90;
constexpr double kMaxVirtualDistance = 1000;

// Ties go to the even digit in the default rounding mode: 12.25 becomes 122.5, then 122, and gives
// 12.2.
double roundOneDecimal(double value) { return std::nearbyint(value * 10) / 10; }
QString dateText(TDateTime date) {
  return TDateTimeUtils::toQDateTime(date).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

}  // namespace

void TFitnessMachineSpeed::logError(const QString& prefix, const std::exception& e) {
  TBleLog::connectionsError(prefix + e.what());
  power_.checkError(e);
}

// A true result also moves nextLog on by 30 s, so ask once per line to be written. Without a
// manager or service the system clock is used.
bool TFitnessMachineSpeed::logDue(std::atomic<TDateTime>& nextLog) const {
  const TBluetoothLEService* service = power_.bleManager ? power_.bleManager->bluetoothLEService : nullptr;
  return TDriverClock::logDue(nextLog, TDriverClock::dateOf(TDriverClock::clock(service).nowMs()),
                              TBluetoothLEPower::logDetails);
}

// ----------------------------------------------------------------- treadmill

std::optional<double> TFitnessMachineSpeed::climbForTreadmill(const QByteArray& data) {
  const auto climb = decodeTreadmillInclination(data);
  if (!climb) return std::nullopt;
  if (logDue(power_.nextLogClimb))
    Sensor::log("getClimbForTreadmill " + Sensor::n(*climb) + " " +
                Sensor::n(*treadmillFieldPos(data, TTreadmillField::inclination)) + " " + Sensor::hex(data));
  return climb;
}

float TFitnessMachineSpeed::getClimbForTreadmill(const QByteArray& data) {
  return float(climbForTreadmill(data).value_or(-1));
}

int TFitnessMachineSpeed::getBPMForTreadmill(const QByteArray& data) {
  const auto bpm = decodeTreadmillHeartRate(data);
  if (!bpm) return -1;
  if (logDue(power_.nextLogBPM))
    Sensor::log("getBPMForTreadmill " + Sensor::n(*treadmillFieldPos(data, TTreadmillField::heartRate)) + " " +
                Sensor::hex(data) + "/" + Sensor::n(*bpm));
  return *bpm;
}

std::unique_ptr<TMySpeed> TFitnessMachineSpeed::getSpeedForTreadmill(TDateTime newDate, const QByteArray& data) {
  try {
    const auto speed = decodeTreadmillSpeed(data);
    // A record split off without the belt speed leaves the clock running.
    if (!speed) return nullptr;
    const double kmh = *speed;
    // The exchange takes the old time and sets the new one in a single atomic step, because the
    // training record may move the clock from outside this parser.
    const TDateTime last = lastSpeedTimeExt.exchange(newDate);
    if (last == 0) return Sensor::newSample(0, kmh, 0);
    const qint64 millis = TDriverClock::msBetween(last, newDate);
    // km/h divided by 3600 is metres per millisecond: 9 km/h over 1000 ms gives 2.5 m.
    auto sample = Sensor::newSample(kmh / 3600 * double(millis), kmh, millis);
    if (logDue(power_.nextLogSpeed)) {
      const auto distancePos = treadmillFieldPos(data, TTreadmillField::distance);
      const int total = decodeTreadmillTotalDistance(data).value_or(-1);
      Sensor::log("getSpeedForTreadmill " + Sensor::n(total) + " " + Sensor::n(double(millis)) + " " + Sensor::n(sample->lastDistance) + " " + Sensor::n(kmh) +
          " 2/" + Sensor::n(distancePos.value_or(-1)) + " " + Sensor::hex(data));
    }
    return sample;
  } catch (const std::exception& e) {
    lastSpeedTimeExt = newDate;
    logError("getSpeedForTreadmillError: ", e);
    return nullptr;
  }
}

// --------------------------------------------------------------------- rower

void TFitnessMachineSpeed::addToWindow(int distance, int millis) {
  // The totals still exclude the new sample when the limit is tested, and at most one sample
  // leaves per call. With samples of 1000 ms the window grows to 16 entries (16000 ms); the 17th
  // then pushes out the first and the total stays at 16000. The size test keeps the new sample
  // from removing itself.
  window_.emplace_back(distance, millis);
  // About the last 15 s: once the window is full, the oldest sample leaves
  // as the new one enters.
  if (lastMillisRower10 > kRowerWindowMs && window_.size() > 1) {
    const auto [oldDistance, oldMillis] = window_.front();
    window_.pop_front();
    lastDistanceRower10 -= oldDistance;
    lastMillisRower10 -= oldMillis;
  }
  lastDistanceRower10 += distance;
  lastMillisRower10 += millis;
}

std::unique_ptr<TMySpeed> TFitnessMachineSpeed::rowerSample(TDateTime newDate, const QByteArray& data, int flags) {
  const qint64 millis = TDriverClock::msBetween(lastSpeedTimeExt.exchange(newDate), newDate);
  auto sample = Sensor::newSample(0, 0, millis);
  if (power_.useRower500m) {
    // Metres rowed in this interval at the current pace (s per 500 m); a
    // record without the pace field keeps the last pace.
    const int pace = power_.getInstaneousPaceForRower(data);
    // A period of 0 stands for "not moving" and suppresses both distance and speed below. A
    // negative pace matches neither branch, which is how the last period survives.
    if (pace == TFtmsRecords::kNoPace || pace == 0) lastMillisRower10 = 0;
    else if (pace > 0) lastMillisRower10 = qint64(pace) * 1000;
    const double fix = power_.speedFix;
    // A positive speedFix scales the metres per pace period. At 120 s per 500 m the period is
    // 120000 ms, so 1000 ms give about 4.17 m and 15 km/h; with a fix of 1.1 the 500 becomes 550
    // and the speed 16.5 km/h.
    lastDistanceRower10 = fix > 0 ? TIntegerUtils::roundEven(fix * kRowerPaceMetres) : kRowerPaceMetres;
    if (millis > 0 && lastMillisRower10 > 0) {
      if (power_.getWatt(newDate, data) == 0) lastMillisRower10 = 0;  // standing still
      else sample->lastDistance = double(millis) / double(lastMillisRower10) * lastDistanceRower10;
    }
  } else {
    // Without a pace, the metres come from the rower's total distance.
    const int total = power_.getTotalDistanceForRower(data);
    int distance = 0;
    // Metres count only between two known totals that do not fall. After a counter restart, say
    // from 800 to 5, this record adds 0 and 5 becomes the new base; a negative total leaves the
    // base alone.
    if (total >= 0 && lastDistanceSumRower >= 0 && total >= lastDistanceSumRower)
      distance = int(total - lastDistanceSumRower);
    if (total >= 0) lastDistanceSumRower = total;
    sample->lastDistance = distance;
    addToWindow(distance, int(sample->millis));
  }
  // Metres per millisecond times 3600 is km/h. Without a pace this is the average over the window,
  // while lastDistance covers just this interval. Testing both for above zero avoids a division by
  // zero and leaves the speed at 0 when standing.
  if (lastDistanceRower10 > 0 && lastMillisRower10 > 0)
    sample->curKmH = roundOneDecimal(double(lastDistanceRower10) / double(lastMillisRower10) * 3600);
  if (logDue(power_.nextLogSpeed)) {
    const auto distancePos = TFtmsRecords::rowerPos(flags, TFtmsRecords::TRowerField::totalDistance);
    const auto pacePos = TFtmsRecords::rowerPos(flags, TFtmsRecords::TRowerField::instantaneousPace);
    Sensor::log("getSpeedForRower -1 " + Sensor::n(lastDistanceSumRower) + " " + Sensor::n(double(millis)) + " " + Sensor::n(sample->lastDistance) +
        " " + Sensor::n(sample->curKmH) + "/" + Sensor::n(double(lastMillisRower10)) + " " + Sensor::n(lastDistanceRower10) + " " +
        Sensor::n(distancePos.value_or(-1)) + "/" + Sensor::n(pacePos.value_or(-1)) + " " + Sensor::hex(data));
  }
  return sample;
}

std::unique_ptr<TMySpeed> TFitnessMachineSpeed::getSpeedForRower(TDateTime newDate, const QByteArray& data) {
  if (!power_.useFitnessMachine || !power_.isRower) return nullptr;
  const auto flags = TFtmsRecords::flags16(data);
  // These are bits 2 and 3 of the flags. A record with neither returns before the clock is
  // touched, so the next usable one covers its time as well.
  if (!flags || !(*flags & 0x0C)) return nullptr;  // neither distance nor pace
  try {
    if (lastSpeedTimeExt == 0) {
      // The first record starts the clock and fixes the mode.
      lastSpeedTimeExt = newDate;
      power_.useRower500m = (*flags & 0x08) != 0;
      lastDistanceSumRower = power_.useRower500m ? 0 : power_.getTotalDistanceForRower(data);
      window_.clear();
      lastMillisRower10 = 0;
      lastDistanceRower10 = 0;
      return nullptr;
    }
    return rowerSample(newDate, data, *flags);
  } catch (const std::exception& e) {
    lastSpeedTimeExt = newDate;
    logError("getSpeedForRowerError: ", e);
    return nullptr;
  }
}

// ------------------------------------------------------------- virtual speed

std::unique_ptr<TMySpeed> TFitnessMachineSpeed::getSpeedForWattRPM(TDateTime newDate, int P, int rpm) {
  const TDateTime last = lastSpeedTimeExt;
  // Negative power counts as no reading: the clock restarts here, so the gap earns no distance
  // later. Zero watts do go on to the speed model.
  if (last == 0 || P < 0) {
    lastSpeedTimeExt = newDate;
    return nullptr;
  }
  try {
    const TMySpeedCalculator* calculator = power_.speedCalculator.get();
    // Thrown so that a missing model takes the same path as a failing one: logged, with the clock
    // moved on.
    if (!calculator) throw std::runtime_error("no speed model");
    const double kmh = calculator->getSpeedForWattRPM(P, rpm);
    const qint64 millis = TDriverClock::msBetween(last, newDate);
    // The distance uses the unrounded speed, so rounding errors do not add up over a ride; only
    // the displayed km/h is rounded. 36.04 km/h over 1000 ms gives about 10.01 m and 36.0 km/h.
    auto sample = Sensor::newSample(double(millis) / 3600000.0 * kmh * 1000, roundOneDecimal(kmh), millis);
    auto xdist = [&](const QString& what) {
      TBleLog::info("[XDIST] " + what + " for " + Sensor::n(P) + "/" + Sensor::n(rpm) + ": " + Sensor::n(sample->curKmH) + "km/h " +
                    Sensor::n(sample->lastDistance) + "m in " + Sensor::n(double(millis)) + "ms " + dateText(newDate) + " vs " +
                    dateText(last) + "/" + Sensor::n(calculator->currentGrade()) + "%");
    };
    // The training record drops such distances; they are only logged here.
    if (sample->lastDistance < 0) xdist("Speed-Error(-)");
    // At 90 km/h, 1000 m take 40 s, so at lower speeds this line means a long pause between
    // samples. The sample is returned unchanged.
    if (sample->lastDistance > kMaxVirtualDistance) xdist("Speed-Error(+)");
    if (sample->curKmH > kMaxVirtualKmh) xdist("Speed-Info");
    lastSpeedTimeExt = newDate;
    return sample;
  } catch (const std::exception& e) {
    lastSpeedTimeExt = newDate;
    logError("getSpeedError: " + Sensor::n(P) + "/" + Sensor::n(rpm) + " ", e);
    return nullptr;
  }
}
