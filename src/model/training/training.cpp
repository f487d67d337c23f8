/*
 * Builds trainings in three ways (for a file name, for a live ride, or as a plan computed from a
 * workout's legs), keeps their clock and durations, copies them, and trims trailing pauses. In a
 * live ride startTicks fixes the start and the first tick; each tickAt then converts its time to
 * UTC, measures the step from the tick before and adds it to the training and its current lap.
 * Start and last tick are held as local times, with a memo of their UTC milliseconds beside them.
 * The mutex is taken again by nested calls, as tickAt calls addDurations, so it has to be
 * re-entrant.
 */
#include "model/training/training.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/gpx_track_parts.h"
#include "model/rider/rider.h"
#include "model/workout/exercise.h"
#include "model/training/training_time.h"
#include "model/workout/workout_math.h"

#include <algorithm>

namespace {

// The seven texts that make a rider's plan point at its workout.
void takeWorkoutTexts(TTraining& training, const TExercise& exercise) {
  training.exercise = exercise.name;
  training.exerciseFilename = exercise.filename;
  training.exerciseOriginalFilename = exercise.originalFilename;
  training.exerciseCode = exercise.code;
  // A workout without an original code counts as its own original, so its current code fills both
  // fields.
  training.exerciseOriginalCode =
      exercise.originalCode.isEmpty() ? exercise.code : exercise.originalCode;
}

// The fourteen best-power fields.
constexpr qint32 TTraining::*kBestPowerFields[] = {
    &TTraining::max5SecondsWatt, &TTraining::max10SecondsWatt, &TTraining::max20SecondsWatt,
    &TTraining::max30SecondsWatt, &TTraining::max1MinWatt,     &TTraining::max2MinWatt,
    &TTraining::max3MinWatt,     &TTraining::max4MinWatt,      &TTraining::max5MinWatt,
    &TTraining::max8MinWatt,     &TTraining::max10MinWatt,     &TTraining::max20MinWatt,
    &TTraining::max60MinWatt,    &TTraining::max90MinWatt};

// Walks the member-pointer table that deepCopy walks too, so a field entered in the table is both
// reset and copied.
void setAllBestPowers(TTraining& training, qint32 value) {
  for (qint32 TTraining::*field : kBestPowerFields) training.*field = value;
}

// wattRatio means nothing without isWattRatioInPercent, so the two are set as a pair: 0 for a
// rider in adjust mode, 100 percent otherwise. No rider counts as percent.
void setRatios(TTraining& training, const TRider* rider) {
  const bool offset = rider != nullptr && rider->wattAdjustMode;
  training.wattRatio = offset ? 0 : 100;
  training.isWattRatioInPercent = !offset;
  training.gpxRatio = 100;
  training.xtimesLower15 = 0;
}

// A planned power of a leg: percent of a reference, or for a run the pace
// at that percentage of the threshold pace (-1 when the level is 0).
qint64 plannedWatt(double level, int reference, bool isRun) {
  // With a reference of 240 and a level of 80, a ride gets 80 / 100 * 240 = 192, while a run gets
  // 100 / 80 * 240 = 300: a pace is time per distance, so less effort means a larger number. The
  // test on the level also keeps the division from meeting zero.
  if (isRun) return level > 0 ? roundEven(100.0 / level * reference) : -1;
  return roundEven(level / 100.0 * reference);
}

// The end of an entry: its group end, or its time when it has none.
qint32 entryEnd(const TTrainingValue& value) {
  return value.millisecondsEnd != 0 ? value.millisecondsEnd : value.milliseconds;
}

}  // namespace

TTraining::TTraining(const QString& pFilename) : filename(pFilename) {
  setAllBestPowers(*this, 0);
  // Five of the fourteen fields start at -1 instead of 0, so this has to follow the blanket reset.
  max5SecondsWatt = max1MinWatt = max5MinWatt = max10MinWatt = max20MinWatt = -1;
  setIsBike();
  exerciseDoneList = std::make_unique<TDoubleList>();
}

TTraining::TTraining(const QString& pRiderID, const QString& pRiderName,
                     const QString& pBpmDeviceID, const QString& pWattDeviceID,
                     const QString& pRpmDeviceID, const QString& pTrainerDeviceID,
                     const QString& exerciseName, int pMaxBPM, int pFtp, int pWeight,
                     int pHeight, const TExercise* pExercise, bool pCanUseERGMode,
                     const TRider* rider) {
  setRatios(*this, rider);
  maxBPM = pMaxBPM;
  ftp = pFtp;
  height = pHeight;
  weight = pWeight;
  riderID = pRiderID;
  riderName = pRiderName;
  bpmDeviceID = pBpmDeviceID;
  wattDeviceID = pWattDeviceID;
  rpmDeviceID = pRpmDeviceID;
  trainerDeviceID = pTrainerDeviceID;
  sportType = rider != nullptr ? rider->typeStr : QStringLiteral("BIKE");
  // Reads sportType, which therefore has to be set first.
  setIsBike();
  isRun = sportType == QLatin1String("Run");
  if (pExercise != nullptr) {
    takeWorkoutTexts(*this, *pExercise);
    exerciseDoneList = std::make_unique<TDoubleList>();
  }
  // The caller's name wins over the one takeWorkoutTexts has just stored; set earlier, it would be
  // overwritten.
  exercise = exerciseName;
  canUseERGMode = pCanUseERGMode;
  setAllBestPowers(*this, -1);
  // A live ride opens with one lap at 0, so addDurations has a lap to credit from the first tick.
  // lapList owns the lap and currentLap only points at it.
  lapList.push_back(std::make_unique<TLap>(0, 0));
  currentLap = lapList.back().get();
  distanceToAdd = std::make_unique<TDoubleList>();
  powerValueList = std::make_unique<TPowerValueList>();
  powerAllValueList = std::make_unique<TPowerValueList>();
  createTargetLevelLists(pExercise, rider);
}

TTraining::TTraining(const QString& pRiderID, const QString& pRiderName, int pFtp, int ftp5s,
                     int ftp1m, int pMaxBPM, const TExercise* pExercise, const TRider* rider) {
  mlog::info("create Training for " + (pExercise != nullptr ? pExercise->name : "nil"));
  setRatios(*this, rider);
  riderID = pRiderID;
  riderName = pRiderName;
  if (pExercise != nullptr) takeWorkoutTexts(*this, *pExercise);
  ftp = pFtp;
  maxBPM = pMaxBPM;
  sportType = rider != nullptr ? rider->typeStr : QStringLiteral("BIKE");
  weight = rider != nullptr ? rider->getWeight(0) : 0;
  setIsBike();
  isRun = sportType == QLatin1String("Run");
  distanceToAdd = std::make_unique<TDoubleList>();
  exerciseDoneList = std::make_unique<TDoubleList>();
  setAllBestPowers(*this, -1);
  // A plan needs the workout's legs; without a workout it stays empty.
  if (pExercise == nullptr) return;
  createTargetLevelLists(pExercise, rider);
  // Has to be set before the laps are added: addLapsFromWorkout divides its sums by this duration.
  // The workout gives seconds, widened before the factor of 1000 so that the product cannot
  // overflow an int.
  durationNetto = durationBrutto = qint64(pExercise->getDuration()) * 1000;
  addLapsFromWorkout(*pExercise, ftp5s, ftp1m);
}

// Adds one lap per leg ridden, with the loops unrolled, each starting at the planned time where
// the one before ended. Along the way it sums power, cadence, heart rate and incline weighted by
// leg seconds, from which the averages of the whole plan follow.
void TTraining::addLapsFromWorkout(const TExercise& workout, int ftp5s, int ftp1m) {
  qint64 plannedMs = 0;
  qint64 powerSum = 0, cadenceSum = 0, heartRateSum = 0, inclineSum = 0;
  for (const auto& sequence : workout.sequenceList) {
    const int legs = sequence->legCount();
    for (int round = 0; round < sequence->loops; ++round) {
      for (int j = 0; j < legs; ++j) {
        // The skips apply only to the very first leg of the first round and the very last leg of
        // the last. Three legs in two loops with both flags set give 3 * 2 - 2 = 4 laps.
        if (round == 0 && j == 0 && sequence->skipFirstLeg) continue;
        if (round == sequence->loops - 1 && j == legs - 1 && sequence->skipLastLeg) continue;
        const TLeg& leg = *sequence->legList[size_t(j)];
        auto lap = std::make_unique<TLap>(0, plannedMs);
        lap->durationNetto = lap->durationBrutto = qint64(leg.duration) * 1000;
        // A leg without heart-rate target keeps -1 whatever the maximum.
        const int legBPM = leg.getBPM();
        // A level of 80 with a maximum of 190 becomes 152 beats. Without a maximum the level is
        // stored unscaled and the count of -1 tells so.
        lap->bpm = maxBPM < 1 || legBPM < 0 ? legBPM : roundEven(legBPM / 100.0 * maxBPM);
        lap->bpmCount = maxBPM < 1 ? -1 : 1;
        lap->rpm = leg.rpm;
        lap->rpmCount = 1;
        // Levels of a workout that is not ratio based are taken as they stand; the others need a
        // reference to be scaled by.
        if (!workout.ratioExercise) {
          lap->watt = leg.levelRatio;
          lap->wattEnd = leg.levelRatioEnd;
        } else if (ftp < 1) {
          lap->watt = leg.levelRatio;
          lap->wattEnd = leg.levelRatioEnd;
          lap->wattCount = -1;
        } else {
          lap->wattCount = 1;
          // The five-second reference goes before the one-minute one, and both before the ftp. A
          // five-second level of 90 with ftp5s at 800 plans 720, without a ramp. A leg whose short
          // reference is unknown falls through to its ordinary level.
          if (leg.levelRatio5s >= 1 && ftp5s >= 1) {
            lap->watt = roundEven(leg.levelRatio5s / 100.0 * ftp5s);
            lap->wattEnd = -1;
          } else if (leg.levelRatio1m >= 1 && ftp1m >= 1) {
            lap->watt = roundEven(leg.levelRatio1m / 100.0 * ftp1m);
            lap->wattEnd = -1;
          } else {
            lap->watt = plannedWatt(leg.levelRatio, ftp, isRun);
            // A negative end level means no ramp and has to stay exactly -1: scaled for a ride
            // with an ftp of 300 it would turn into -3.
            lap->wattEnd = leg.levelRatioEnd < 0 ? -1 : plannedWatt(leg.levelRatioEnd, ftp, isRun);
          }
        }
        if (isRun) lap->targetResistance = lap->lapClimb = leg.levelResistance;
        lap->trainingValueList->addTargets(qint32(plannedMs), qint32(lap->bpm), qint32(lap->watt),
                                           qint32(lap->wattEnd), qint32(lap->rpm),
                                           isRun ? lap->targetResistance : -1, leg.duration,
                                           leg.targetMeter);
        // A ramp counts with the middle of its two ends, so 100 to 200 weighs as 150. The floor of
        // zero below keeps a -1 for "no value" from lowering the average.
        const qint64 power = lap->wattEnd < 0 ? lap->watt : (lap->watt + lap->wattEnd) / 2;
        powerSum += std::max<qint64>(0, power) * leg.duration;
        cadenceSum += qint64(lap->rpm) * leg.duration;
        heartRateSum += std::max<qint64>(0, lap->bpm) * leg.duration;
        if (isRun) inclineSum += qint64(lap->targetResistance) * leg.duration;
        // Moves on only after the lap and its targets have taken the old value as their start.
        plannedMs += lap->durationNetto;
        lapList.push_back(std::move(lap));
      }
    }
  }
  // Averages are weighted by time: 300 s at 200 and 300 s at 100 give 90000 / 600 = 150. A plan
  // shorter than a second gets 0 instead of a division by zero.
  const qint64 seconds = durationNetto / 1000;
  watt = seconds < 1 ? 0 : roundEven(double(powerSum) / double(seconds));
  rpm = seconds < 1 ? 0 : roundEven(double(cadenceSum) / double(seconds));
  bpm = seconds < 1 ? 0 : roundEven(double(heartRateSum) / double(seconds));
  wattCount = ftp < 1 ? -1 : 1;
  rpmCount = 1;
  bpmCount = maxBPM < 1 ? -1 : 1;
  balanceCount = coreCount = coreHsiCount = smo2Count = -1;
  // Unlike the averages above, climb stays an undivided sum with its seconds in climbCount;
  // dividing the two gives the mean incline.
  climb = inclineSum > 0 ? inclineSum : 0;
  climbCount = inclineSum > 0 ? seconds : 0;
}

TTraining::~TTraining() {
  exerciseDoneList.reset();
  distanceToAdd.reset();
  powerValueList.reset();
  powerAllValueList.reset();
  targetBPMLevelCounterList.reset();
  targetWattLevelCounterList.reset();
  // Points into lapList, so it is cleared before the laps are destroyed.
  currentLap = nullptr;
  lapList.clear();
  lastSpeed.reset();
}

// isBike is derived from sportType and goes stale unless this runs after a change. An empty type
// counts as a bike; a type neither listed here nor "Run" is neither bike nor run.
void TTraining::setIsBike() {
  isBike = sportType.isEmpty() || sportType == QLatin1String("BIKE") ||
           sportType == QLatin1String("MTB") || sportType == QLatin1String("Triathlon") ||
           sportType == QLatin1String("Road");
}

// The list is flat: each accepted stretch adds its start and then its end, under one lock, so
// pairs stay together. Stretches of 5 or less are dropped, and a start may lie just below zero,
// but not at -0.05 or lower.
void TTraining::addExerciseDoneSeconds(double startValue, double endValue) {
  TTrainingGuard guard(mutex_);
  if (exerciseDoneList == nullptr || startValue <= -0.05 || endValue - startValue <= 5) return;
  exerciseDoneList->addValue(startValue);
  exerciseDoneList->addValue(endValue);
}

qint32 TTraining::entryTime(TDateTime date) const {
  // The distance from the start is taken without its sign, and capped because entries hold 32-bit
  // milliseconds, which last for nearly 25 days.
  return qint32(std::min<qint64>(std::llabs(utcOf(date) - startedUtc()), INT32_MAX));
}

qint64 TTraining::startedUtc() const {
  // The memo is keyed by the local time it came from, so assigning started elsewhere is enough to
  // have it converted anew.
  if (startedUtcFor_ != started) {
    startedUtcMs_ = TTrainingTime::utcMs(started);
    startedUtcFor_ = started;
  }
  return startedUtcMs_;
}

qint64 TTraining::lastTickUtc() const {
  if (lastTickUtcFor_ != lastTick) {
    lastTickUtcMs_ = TTrainingTime::utcMs(lastTick, startedUtc());
    lastTickUtcFor_ = lastTick;
  }
  return lastTickUtcMs_;
}

qint64 TTraining::utcOf(TDateTime local) const {
  // Every sample's time is converted when a ride is recorded, read or
  // rebuilt: the zone rules are asked once per quarter hour. The memo holds
  // only the zone's offsets, so one per thread serves every training and
  // needs no lock (the recording and the exports run on other threads than
  // the window).
  thread_local TLocalInstants instants{true};
  return instants.utcMs(local, lastTickUtc());
}

void TTraining::startTicks(TDateTime startedAt, bool fromCrash) {
  TTrainingGuard guard(mutex_);
  // The clock and a resumed ride's start (mostly the same quarter hour) ask
  // the zone rules once.
  TLocalInstants instants;
  lastTick = now();
  lastTickUtcMs_ = instants.utcMs(lastTick, utcClock());
  lastTickUtcFor_ = lastTick;
  // A start of zero or less means the ride begins now and shares the tick's UTC value; a resumed
  // ride keeps its earlier start.
  started = startedAt > 0 ? startedAt : lastTick;
  startedUtcMs_ = startedAt <= 0 ? lastTickUtcMs_ : instants.utcMs(started);
  startedUtcFor_ = started;
  // A track that holds nothing but its first point is moved to the moment the clock starts; a
  // longer one keeps its times.
  if (gpxValueListList != nullptr && gpxValueListList->size() == 1 &&
      gpxValueListList->front()->size() == 1) {
    TTrainingGPXValueList& part = *gpxValueListList->front();
    part.startTime = part.lastTime = part.front()->time = lastTick;
  }
  if (!fromCrash && powerDevice != nullptr) powerDevice->setLastSpeedTimeExt(lastTick);
}

void TTraining::markStarted() {
  TTrainingGuard guard(mutex_);
  isStarted = true;
  isPause = false;
  mlog::info("Start training at " + TStringUtils::myDatetimeToStr(lastTick, myFormatSettings) +
             " " + TStringUtils::BoolToStr(isStarted));
}

qint64 TTraining::advanceTick(TDateTime time) {
  const qint64 utc = utcOf(time);
  // Has to be read before lastTick changes below. A clock set back gives 0, never a negative step,
  // yet the tick still moves back with it: after 10:00:05, a tick at 10:00:03 adds nothing and one
  // at 10:00:04 adds 1000 ms.
  const qint64 d = std::max<qint64>(0, utc - lastTickUtc());
  lastTick = time;
  lastTickUtcMs_ = utc;
  lastTickUtcFor_ = time;
  return d;
}

void TTraining::tickAt(TDateTime time) {
  TTrainingGuard guard(mutex_);
  const qint64 d = advanceTick(time);
  // During a pause only the gross duration grows, so gross minus net is the paused time, which
  // removeTrailingPauseEntries relies on.
  addDurations(isPause ? 0 : d, d);
  cumulateDistance(false, time);
}

void TTraining::addDurations(qint64 netto, qint64 brutto) {
  TTrainingGuard guard(mutex_);
  durationNetto += netto;
  durationBrutto += brutto;
  if (currentLap != nullptr) {
    currentLap->durationNetto += netto;
    currentLap->durationBrutto += brutto;
  }
}

// Copies field by field under the lock, so ticks cannot change the durations or laps halfway. A
// field not assigned here keeps what the constructor gave it, so a new member that copies need has
// to be added.
std::unique_ptr<TTraining> TTraining::deepCopy() const {
  TTrainingGuard guard(mutex_);
  std::unique_ptr<TTraining> copy(new TTraining());
  TTraining& c = *copy;
  c.sportType.clear();
  c.isBike = false;
  c.isWattRatioInPercent = false;
  c.nextWattCheck = 0;
  c.resistanceBeforePause = 0;
  c.storeAthleteResultID = c.storeAthleteResultTime = 0;
  c.maxBPM = maxBPM;
  c.ftp = ftp;
  c.height = height;
  c.weight = weight;
  c.riderID = riderID;
  c.bpmDeviceID = bpmDeviceID;
  c.wattDeviceID = wattDeviceID;
  c.rpmDeviceID = rpmDeviceID;
  c.trainerDeviceID = trainerDeviceID;
  c.exercise = exercise;
  c.exerciseFilename = exerciseFilename;
  c.exerciseCode = exerciseCode;
  c.exerciseOriginalCode = exerciseOriginalCode;
  c.filename = filename;
  c.durationNetto = durationNetto;
  c.durationBrutto = durationBrutto;
  c.speedDuration = speedDuration;
  c.bpm = bpm;
  c.watt = watt;
  c.rpm = rpm;
  c.bpmCount = bpmCount;
  c.wattCount = wattCount;
  c.rpmCount = rpmCount;
  c.balance = balance;
  c.balanceCount = balanceCount;
  c.core = core;
  c.coreCount = coreCount;
  c.coreHsi = coreHsi;
  c.coreHsiCount = coreHsiCount;
  c.smo2 = smo2;
  c.smo2Count = smo2Count;
  c.climb = climb;
  c.climbCount = climbCount;
  c.started = started;
  c.ended = ended;
  c.isStarted = isStarted;
  c.isPause = isPause;
  c.isStopped = isStopped;
  c.isStored = isStored;
  c.finishedGPX = finishedGPX;
  c.leaderboard = leaderboard;
  c.sendResultTo = sendResultTo;
  c.minGPXRatio = minGPXRatio;
  c.maxGPXRatio = maxGPXRatio;
  c.nextMaxWattCheck = nextMaxWattCheck;
  c.inMaxWattCheck = inMaxWattCheck;
  for (qint32 TTraining::*field : kBestPowerFields) c.*field = this->*field;
  c.uploadedToPlatform = uploadedToPlatform;
  c.gpxRatio = gpxRatio;
  c.wattRatio = wattRatio;
  c.sportType = sportType;
  c.isBike = isBike;
  c.isRun = isRun;
  c.forceSimMode = forceSimMode;
  for (const auto& lap : lapList) {
    c.lapList.push_back(lap->deepCopy());
    // The copy's current lap has to be its own lap at the same position, not the source's, which
    // may be destroyed earlier.
    if (lap.get() == currentLap) c.currentLap = c.lapList.back().get();
  }
  if (powerValueList) c.powerValueList = powerValueList->deepCopy();
  if (powerAllValueList) c.powerAllValueList = powerAllValueList->deepCopy();
  if (targetBPMLevelCounterList) c.targetBPMLevelCounterList = targetBPMLevelCounterList->deepCopy();
  if (targetWattLevelCounterList)
    c.targetWattLevelCounterList = targetWattLevelCounterList->deepCopy();
  if (exerciseDoneList) {
    c.exerciseDoneList = std::make_unique<TDoubleList>();
    for (int i = 0; i < exerciseDoneList->count(); ++i)
      c.exerciseDoneList->addValue(exerciseDoneList->getValue(i));
  }
  return copy;
}

// A pause at the very end of a ride is no part of it: its marks go, and the
// gross durations lose the time they covered. Only time the gross duration
// counted is taken back: a training rebuilt from its journal counts no time
// while it waits, yet its devices may add pause entries meanwhile (entry
// times and the gross duration both run from the start). The span from the
// last sample to the mark can hold ridden time too, which the net duration
// counts: only paused time comes off, so the net never exceeds the gross.
void TTraining::removeTrailingPauseEntries() {
  TTrainingGuard guard(mutex_);
  if (currentLap == nullptr) return;
  TTrainingValueList& list = *currentLap->trainingValueList;
  // At least one entry always stays, so the entry before the last exists whenever the loop body
  // runs.
  while (list.size() > 1 && list.back() && list.back()->isPause) {
    const TTrainingValue* before = list[list.size() - 2].get();
    const qint64 from = before != nullptr ? entryEnd(*before) : 0;
    const qint64 to = std::min<qint64>(entryEnd(*list.back()), durationBrutto);
    // Last sample at 60000, pause mark at 90000, gross 80000, net 60000: the span is 80000 - 60000
    // = 20000, all of it paused, and the gross falls to 60000. The floor of zero also keeps the
    // bounds of the clamp in order.
    const qint64 span = std::max<qint64>(0, to - from);
    const auto paused = [span](qint64 brutto, qint64 netto) {
      return std::clamp<qint64>(brutto - netto, 0, span);
    };
    // The lap has its own gross and net, so its paused share is worked out separately and can
    // differ from the training's.
    const qint64 lapSpan = paused(currentLap->durationBrutto, currentLap->durationNetto);
    durationBrutto -= paused(durationBrutto, durationNetto);
    currentLap->durationBrutto -= lapSpan;
    list.pop_back();
  }
}
