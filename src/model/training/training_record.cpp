// Recording sensor values into a running training: sums, lap averages, raw
// entries and the texts the ride display shows.

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/training.h"
#include "model/training/training_time.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kPercentSign = QString(QChar(0x066A));
const QString kClimbSign = QStringLiteral(" ") + QChar(0x0245);

int average(qint64 sum, qint64 count) { return roundEven(double(sum) / double(count)); }

// "152-80٪": a value with its share of a reference.
QString withShare(int value, double share) {
  return QString::number(value) + "-" + QString::number(roundEven(share * 100.0)) + kPercentSign;
}

void plainTexts(TTrainingResult& result, int current, qint64 lapCount, int lapAverage, qint64 sum,
                qint64 count) {
  result.curValue = QString::number(current);
  if (lapCount > 0) result.lapValue = QString::number(lapAverage);
  if (count > 0) result.totalValue = QString::number(average(sum, count));
}

// The three texts of a value measured against a reference (maximum heart
// rate or FTP); plain numbers without a reference.
void shareTexts(TTrainingResult& result, int current, qint64 lapCount, int lapAverage, qint64 sum,
                qint64 count, int reference) {
  if (reference <= 0) return plainTexts(result, current, lapCount, lapAverage, sum, count);
  result.curValue = withShare(current, double(current) / reference);
  if (lapCount > 0) result.lapValue = withShare(lapAverage, double(lapAverage) / reference);
  if (count > 0)
    result.totalValue = withShare(average(sum, count), double(sum) / double(count) / reference);
}

// Adds a value to a training sum and a lap sum and returns the new lap average.
int accumulate(qint64& sum, qint64& count, qint64& lapSum, qint64& lapCount, int value) {
  sum += value;
  ++count;
  lapSum += value;
  ++lapCount;
  return average(lapSum, lapCount);
}

QString speedLine(const char* reason, const TMySpeed& speed) {
  return QStringLiteral("[XDIST] addSpeed: wrong speed.lastDistance(") + reason +
         "): " + QString::number(speed.lastDistance) + "/" + QString::number(speed.curKmH) + "/" +
         QString::number(speed.millis) + "ms " +
         QString::number(speed.lastDistance / (speed.millis / 1000.0)) + "m/s";
}

}  // namespace

TTrainingResult TTraining::addBPM(int bpmValue, TDateTime date) {
  TTrainingGuard guard(mutex_);
  TTrainingResult result;
  result.curValueInt = bpmValue;
  if (currentLap == nullptr) return result;
  TLap& lap = *currentLap;
  if (!isPause && bpmValue > 0)
    lap.lapBPM = accumulate(bpm, bpmCount, lap.bpm, lap.bpmCount, bpmValue);
  if (bpmValue > 0) lap.trainingValueList->addBPMValue(entryTime(date), bpmValue, isPause);
  result.lapValueInt = lap.lapBPM;
  shareTexts(result, bpmValue, lap.bpmCount, lap.lapBPM, bpm, bpmCount, maxBPM);
  return result;
}

TTrainingResult TTraining::addRPM(int rpmValue, TDateTime date) {
  TTrainingGuard guard(mutex_);
  TTrainingResult result;
  result.curValueInt = rpmValue;
  if (currentLap == nullptr) return result;
  TLap& lap = *currentLap;
  if (!isPause && rpmValue >= 0)
    lap.lapRPM = accumulate(rpm, rpmCount, lap.rpm, lap.rpmCount, rpmValue);
  if (rpmValue >= 0) lap.trainingValueList->addRPMValue(entryTime(date), rpmValue, isPause);
  result.lapValueInt = lap.lapRPM;
  plainTexts(result, rpmValue, lap.rpmCount, lap.lapRPM, rpm, rpmCount);
  return result;
}

TTrainingResult TTraining::addCore(int coreValue, int coreHSIValue, TDateTime date) {
  TTrainingGuard guard(mutex_);
  TTrainingResult result;
  result.curValueInt = coreValue;
  if (currentLap == nullptr) return result;
  TLap& lap = *currentLap;
  if (!isPause && coreValue > 0)
    lap.lapCore = accumulate(core, coreCount, lap.core, lap.coreCount, coreValue);
  if (!isPause && coreHSIValue >= 0)
    lap.lapCoreHSI = accumulate(coreHsi, coreHsiCount, lap.coreHSI, lap.coreHSICount, coreHSIValue);
  if (coreValue > 0)
    lap.trainingValueList->addCoreValue(entryTime(date), coreValue, coreHSIValue, isPause);
  result.lapValueInt = lap.lapCore;
  plainTexts(result, coreValue, lap.coreCount, lap.lapCore, core, coreCount);
  return result;
}

TTrainingResult TTraining::addSmo2(int smo2Value, TDateTime date) {
  TTrainingGuard guard(mutex_);
  TTrainingResult result;
  result.curValueInt = smo2Value;
  if (currentLap == nullptr) return result;
  TLap& lap = *currentLap;
  if (!isPause && smo2Value > 0)
    lap.lapSmo2 = accumulate(smo2, smo2Count, lap.smo2, lap.smo2Count, smo2Value);
  if (smo2Value > 0) lap.trainingValueList->addSmo2Value(entryTime(date), smo2Value, isPause);
  result.lapValueInt = lap.lapSmo2;
  plainTexts(result, smo2Value, lap.smo2Count, lap.lapSmo2, smo2, smo2Count);
  return result;
}

TTrainingResult TTraining::addRun(int speedValue, int climbValue, double pDistance,
                                  TDateTime date) {
  TTrainingGuard guard(mutex_);
  TTrainingResult result;
  result.curValueInt = speedValue;
  if (currentLap == nullptr) return result;
  TLap& lap = *currentLap;
  if (!isPause && speedValue >= 0) {
    lap.lapWatt = accumulate(watt, wattCount, lap.watt, lap.wattCount, speedValue);
    accumulate(climb, climbCount, lap.climb, lap.climbCount, climbValue);
  }
  if (speedValue >= 0)
    lap.trainingValueList->addRunValue(entryTime(date), speedValue, climbValue, pDistance,
                                       isPause);
  result.lapValueInt = lap.lapWatt;
  result.curValue = TStringUtils::getInMinSecs(speedValue);
  if (climbValue >= 1) result.curValue += kClimbSign + QString::number(climbValue) + "%";
  if (lap.wattCount > 0) result.lapValue = TStringUtils::getInMinSecs(lap.lapWatt);
  if (wattCount > 0) result.totalValue = TStringUtils::getInMinSecs(average(watt, wattCount));
  return result;
}

TTrainingResult TTraining::addWatt(int wattValue, int balanceValue, TDateTime date) {
  TTrainingGuard guard(mutex_);
  TTrainingResult result;
  result.curValueInt =
      powerValueList != nullptr ? powerValueList->addValue(wattValue, date) : wattValue;
  if (currentLap == nullptr) return result;
  TLap& lap = *currentLap;
  if (!isPause && wattValue >= 0) {
    lap.lapWatt = accumulate(watt, wattCount, lap.watt, lap.wattCount, wattValue);
    if (balanceValue >= 0)
      lap.lapBalance =
          accumulate(balance, balanceCount, lap.balance, lap.balanceCount, balanceValue);
    if (powerAllValueList != nullptr) powerAllValueList->addAllValues(wattValue, date);
  }
  if (wattValue >= 0)
    lap.trainingValueList->addWattValue(entryTime(date), wattValue, balanceValue, isPause);
  result.lapValueInt = lap.lapWatt;
  shareTexts(result, result.curValueInt, lap.wattCount, lap.lapWatt, watt, wattCount, ftp);
  return result;
}

void TTraining::keepSpeed(std::unique_ptr<TMySpeed>& speed) {
  speed->freeInstance = false;
  lastSpeed = std::move(speed);
}

void TTraining::addSpeed(std::unique_ptr<TMySpeed>& speed, bool withMillis, bool addedYet,
                         TDateTime date) {
  TTrainingGuard guard(mutex_);
  if (speed == nullptr || isPause) return;
  if (speed->lastDistance < 0 || speed->lastDistance > 1000) {
    mlog::info(speedLine(speed->lastDistance < 0 ? "<0" : ">1000", *speed));
    speed->lastDistance = 0;
    speed->millis = 0;
    return keepSpeed(speed);
  }
  // Without an interval the rate has no value and is not checked.
  if (isBike && speed->millis != 0 && speed->lastDistance / (speed->millis / 1000.0) > 35)
    mlog::info(speedLine(">35m/s", *speed));
  if (currentLap != nullptr) {
    if (!addedYet)
      currentLap->trainingValueList->addDistanceValue(entryTime(date), speed->lastDistance,
                                                      isPause);
    if (withMillis) currentLap->speedDuration += speed->millis;
  }
  if (withMillis) speedDuration += speed->millis;
  if (distanceToAdd != nullptr) distanceToAdd->addValue(speed->lastDistance);
  distanceInSeq += speed->lastDistance;
  keepSpeed(speed);
}

void TTraining::addDistanceFromLastSpeed(TDateTime date) {
  TTrainingGuard guard(mutex_);
  if (isPause || lastSpeed == nullptr || powerDevice == nullptr) return;
  auto reading = std::make_unique<TMySpeed>();
  reading->curKmH = lastSpeed->curKmH;
  reading->millis = qint32(std::min<qint64>(
      TTrainingTime::msBetween(powerDevice->lastSpeedTimeExt(), date), INT32_MAX));
  if (reading->millis == 0) return;
  if (lastSpeed->millis <= 0)
    reading->lastDistance =
        reading->curKmH > 0
            ? std::nearbyint(reading->curKmH * 1000.0 * (reading->millis / 3600000.0) * 1000.0) /
                  1000.0
            : 0;
  else
    reading->lastDistance =
        std::nearbyint(double(reading->millis) / lastSpeed->millis * lastSpeed->lastDistance *
                       1000.0) /
        1000.0;
  addSpeed(reading, false, false, date);
  powerDevice->setLastSpeedTimeExt(date);
}
