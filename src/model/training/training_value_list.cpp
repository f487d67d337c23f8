/*
 * Builds the samples of a lap and adds them to its list. Single sensor readings go through addRaw,
 * which marks them as raw, while complete samples, pause marks and targets are marked for display
 * instead. A field that an add method does not set keeps its default. The list owns its samples,
 * and the add methods that return a pointer only lend it.
 */
#include "model/training/training_value_list.h"

// Looks at the measured fields alone: a sample with a time, a pause flag or a reason still counts
// as empty when all of these are -1.
bool TTrainingValue::isEmptyMark() const {
  return bpm == -1 && rpm == -1 && watt == -1 && wattEnd == -1 && core == -1 && coreHsi == -1 &&
         smo2 == -1 && balance == -1 && climb == -1 && distance == -1.0;
}

// Start and end of the distance span begin at the same time, so the span is empty at first.
TTrainingValueList::TTrainingValueList(qint32 pMillisecondsDistanceStart)
    : millisecondsDistanceStart(pMillisecondsDistanceStart),
      millisecondsDistanceEnd(pMillisecondsDistanceStart) {}

// The sample lives on the heap, so the returned pointer stays valid when the list grows and moves
// its entries. It ends with the entry, for instance when the list is tidied.
TTrainingValue* TTrainingValueList::append(std::unique_ptr<TTrainingValue> value) {
  push_back(std::move(value));
  return back().get();
}

// The caller fills in its own reading through the returned pointer, after the sample is already in
// the list.
TTrainingValue* TTrainingValueList::addRaw(qint32 milliseconds, bool isPause,
                                           const QString& reason) {
  auto value = std::make_unique<TTrainingValue>();
  value->rawValue = true;
  value->milliseconds = milliseconds;
  value->isPause = isPause;
  value->reason = reason;
  return append(std::move(value));
}

TTrainingValue* TTrainingValueList::addBPMValue(qint32 milliseconds, qint32 bpm, bool isPause) {
  TTrainingValue* value = addRaw(milliseconds, isPause, QStringLiteral("BPM"));
  value->bpm = bpm;
  return value;
}

TTrainingValue* TTrainingValueList::addRPMValue(qint32 milliseconds, qint32 rpm, bool isPause) {
  TTrainingValue* value = addRaw(milliseconds, isPause, QStringLiteral("RPM"));
  value->rpm = rpm;
  return value;
}

TTrainingValue* TTrainingValueList::addWattValue(qint32 milliseconds, qint32 watt, qint32 balance,
                                                 bool isPause) {
  TTrainingValue* value = addRaw(milliseconds, isPause, QStringLiteral("Watt"));
  value->watt = watt;
  value->balance = balance;
  return value;
}

// The speed is kept in the watt field, so code that reads watt gets the speed for a run.
TTrainingValue* TTrainingValueList::addRunValue(qint32 milliseconds, qint32 speed, qint32 climb,
                                                double distance, bool isPause) {
  TTrainingValue* value = addRaw(milliseconds, isPause, QStringLiteral("Run"));
  value->watt = speed;
  value->climb = climb;
  value->distance = distance;
  return value;
}

TTrainingValue* TTrainingValueList::addCoreValue(qint32 milliseconds, qint32 core, qint32 coreHSI,
                                                 bool isPause) {
  TTrainingValue* value = addRaw(milliseconds, isPause, kReasonCore);
  value->core = core;
  value->coreHsi = coreHSI;
  return value;
}

TTrainingValue* TTrainingValueList::addSmo2Value(qint32 milliseconds, qint32 smo2, bool isPause) {
  TTrainingValue* value = addRaw(milliseconds, isPause, kReasonSmo2);
  value->smo2 = smo2;
  return value;
}

TTrainingValue* TTrainingValueList::addDistanceValue(qint32 milliseconds, double distance,
                                                     bool isPause) {
  TTrainingValue* value = addRaw(milliseconds, isPause, QStringLiteral("Distance"));
  value->distance = distance;
  return value;
}

TTrainingValue* TTrainingValueList::addPauseStart(qint32 milliseconds) {
  auto value = std::make_unique<TTrainingValue>();
  value->milliseconds = milliseconds;
  value->reason = QStringLiteral("PauseStart");
  value->isPause = true;
  value->toDisplay = true;
  return append(std::move(value));
}

// Closes the pause begun by addPauseStart. Both ends of the distance span move to this moment, so
// the time spent in the pause is not part of the next span. isPause is left at its default here.
TTrainingValue* TTrainingValueList::addPauseEnd(qint32 milliseconds) {
  auto value = std::make_unique<TTrainingValue>();
  value->milliseconds = milliseconds;
  value->reason = QStringLiteral("PauseEnd");
  value->toDisplay = true;
  millisecondsDistanceStart = milliseconds;
  millisecondsDistanceEnd = milliseconds;
  return append(std::move(value));
}

TTrainingValue* TTrainingValueList::addValues(qint32 milliseconds, qint32 millisecondsEnd,
                                              qint32 watt, qint32 bpm, qint32 rpm, qint32 balance,
                                              qint32 core, qint32 coreHSI, qint32 smo2,
                                              qint32 climb, double distance, bool isPause,
                                              const QString& reason) {
  auto value = std::make_unique<TTrainingValue>();
  value->milliseconds = milliseconds;
  value->millisecondsEnd = millisecondsEnd;
  value->watt = watt;
  value->bpm = bpm;
  value->rpm = rpm;
  value->balance = balance;
  value->core = core;
  value->coreHsi = coreHSI;
  value->smo2 = smo2;
  value->climb = climb;
  value->distance = distance;
  value->isPause = isPause;
  value->reason = reason;
  value->toDisplay = true;
  return append(std::move(value));
}

// A target above 10000 W is refused as a whole, so its other values are not taken over either.
void TTrainingValueList::addTargets(qint32 milliseconds, qint32 bpm, qint32 watt, qint32 wattEnd,
                                    qint32 rpm, qint32 climb, qint32 durationPlanned,
                                    qint32 distanceTarget) {
  if (watt > 10000) return;
  // With one to four entries the lap has only just begun, and its target belongs in front: three
  // samples without a target get it at position 0. From five entries on, or in an empty list, it
  // is appended.
  const bool shortList = !empty() && size() <= 4;
  TTrainingValue* first = shortList ? front().get() : nullptr;
  // A target already in front is updated in place, so a short list does not collect a second one.
  if (first != nullptr && first->isTarget) {
    first->milliseconds = milliseconds;
    first->bpm = bpm;
    first->watt = watt;
    first->wattEnd = wattEnd;
    first->rpm = rpm;
    first->durationPlanned = durationPlanned;
    return;
  }
  auto value = std::make_unique<TTrainingValue>();
  value->reason = QStringLiteral("Target");
  value->isTarget = true;
  value->toDisplay = true;
  value->milliseconds = milliseconds;
  value->bpm = bpm;
  value->watt = watt;
  value->wattEnd = wattEnd;
  value->rpm = rpm;
  value->climb = climb;
  value->durationPlanned = durationPlanned;
  // Without a positive distance target the field keeps its default and does not become 0.
  if (distanceTarget > 0) value->distance = distanceTarget;
  if (shortList)
    insert(begin(), std::move(value));
  else
    push_back(std::move(value));
}

// Returns the first target in list order, even if more were appended later, or null without one.
// The list keeps ownership.
TTrainingValue* TTrainingValueList::getTargetEntry() const {
  for (const auto& value : *this)
    if (value && value->isTarget) return value.get();
  return nullptr;
}
