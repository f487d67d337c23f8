#pragma once
// Shared pieces of the training tests: times as milliseconds after a fixed
// start, started trainings, small workouts and riders.

#include "../rider/rider_test_support.h"
#include "time_zone_scope.h"
#include "foundation/date_time.h"
#include "model/training/training.h"
#include "model/training/training_time.h"
#include "model/workout/exercise.h"
#include "model/workout/workout_math.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <ctime>
#include <memory>

// The start of every ride in these tests.
inline TDateTime rideStart() { return TDateTimeUtils::encodeDateTime(2024, 5, 1, 18, 4, 7); }

// The date-time ms milliseconds after the start.
inline TDateTime at(qint64 ms) { return TTrainingTime::addMs(rideStart(), ms); }

// A ridden training (bike unless a rider says otherwise), started at rideStart().
inline std::unique_ptr<TTraining> startedTraining(int maxBPM = 190, int ftp = 250,
                                                  const TRider* rider = nullptr) {
  auto training = std::make_unique<TTraining>("r1", "Rider", "", "", "", "", "Free ride", maxBPM,
                                              ftp, 750, 1800, nullptr, true, rider);
  training->started = rideStart();
  training->isStarted = true;
  return training;
}

// A leg with power (and optionally ramp end), duration and heart-rate bounds.
inline TLeg* addLeg(TSequence& sequence, int levelRatio, int duration, int levelRatioEnd = -1,
                    int bpmMin = -1, int bpmMax = -1) {
  TLeg* leg = sequence.addLeg();
  leg->levelRatio = levelRatio;
  leg->levelRatioEnd = levelRatioEnd;
  leg->duration = duration;
  leg->bpmMin = bpmMin;
  leg->bpmMax = bpmMax;
  return leg;
}

// A power device that only tells its speed time and machine kind.
class FakePowerDevice : public ITrainingPowerDevice {
public:
  TDateTime lastSpeedTimeExt() const override { return lastSpeedTime; }
  void setLastSpeedTimeExt(TDateTime time) override { lastSpeedTime = time; }
  bool isRower() const override { return rower; }
  bool isSwim() const override { return swim; }
  TDateTime lastSpeedTime = 0;
  bool rower = false;
  bool swim = false;
};

// A finished sample in a lap's list.
inline TTrainingValue* addSample(TLap& lap, int ms, int msEnd, int watt, int bpm = -1,
                                 int rpm = -1, double distance = -1.0, bool isPause = false) {
  return lap.trainingValueList->addValues(ms, msEnd, watt, bpm, rpm, -1, -1, -1, -1, -1, distance,
                                          isPause, "Time");
}

// A rider of the given sport with one dated set of body values.
inline std::unique_ptr<TRider> riderWith(const QString& typeStr, int maxBPM, int ftp,
                                         int weight = 0, int best1min = 0) {
  auto rider = std::make_unique<TRider>();
  rider->typeStr = typeStr;
  rider->best1min = best1min;
  addDetails(*rider, TDateTimeUtils::encodeDate(2020, 1, 1), maxBPM, ftp, weight, 1800);
  return rider;
}

// The whole text of a file written as UTF-8.
inline QString readText(const QString& name) {
  QFile f(name);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll());
}

// The first captured group of every match of pattern in text.
inline QStringList matches(const QString& text, const QString& pattern) {
  QStringList out;
  auto it = QRegularExpression(pattern).globalMatch(text);
  while (it.hasNext()) out << it.next().captured(1);
  return out;
}
