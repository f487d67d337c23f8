/*
 * Lets a workout without a plan grow while it is ridden. The running leg takes its level from the
 * power and is cut after a while, when a new leg is appended, so the legs end up as a record of
 * the ride. The exercise, sequence and current leg are shared through the ride state, whose
 * duration counters are moved along with each new leg. At the stop a long enough ride is saved and
 * opened as a workout of its own, while a short one is thrown away and the exercise made empty
 * again.
 */
#include "app/ride/free_training.h"

#include "foundation/file_utils.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "model/workout/exercise_list.h"
#include "model/workout/workout_math.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace {

}  // namespace

// The bounds are inclusive upper limits in percent, and values above the last one fall into zone
// 6. 100 gives zone 3 in both tables, while 150 gives zone 6 for a ride but 5 for a run.
int TFreeTraining::zoneOf(int e, bool run) {
  static constexpr std::array<int, 6> ride{55, 74, 89, 104, 119, 149};
  static constexpr std::array<int, 6> pace{78, 88, 95, 101, 120, 150};
  const auto& bounds = run ? pace : ride;
  for (int i = 0; i < 6; ++i)
    if (e <= bounds[size_t(i)]) return i;
  return 6;
}

QString TFreeTraining::keptFilename(const QString& folder, const QDateTime& now) {
  return TFileUtils::adjustDir(folder) + "FreeTraining_" + now.toString("yyyyMMddhhmm") + ".sptx";
}

// The first rider wins when both have a training; -1 means nobody rides.
int TFreeTraining::ridingRider() const {
  if (p.state.riders[0].trainingSet) return 0;
  return p.state.riders[1].trainingSet ? 1 : -1;
}

// A negative level stands for the power being ridden now. In ERG mode the running leg is updated
// on each call; in SIM mode, or with nobody riding, a level is set just when a new leg begins.
void TFreeTraining::updateFreeTrainingLeg(int level) {
  TRideState& s = p.state;
  if (!s.exercise || !s.simpleExercise || s.exerciseDurationGoneReal <= 0 || !s.curSeq) return;
  const int rider = ridingRider();
  const bool erg = rider >= 0 && !s.riders[size_t(rider)].forceSIMMode;
  if (s.legDurationGone > kCutAfterSeconds) {
    appendFreeTrainingLeg();
    s.legDurationGone = s.legDurationGoneReal = 0;
    s.legDurationRest = s.legDuration = kLegSeconds;
    const TLegList& legs = s.curSeq->legList;
    // In SIM mode the power is the rider's own: the new leg keeps the level
    // of the one before.
    if (erg) setFreeTrainingLegLevel(level);
    else if (legs.size() >= 2) setFreeTrainingLegLevel(legs[legs.size() - 2]->levelRatio);
    if (p.displayLegInfo) p.displayLegInfo();
  } else if (erg) {
    setFreeTrainingLegLevel(level);
  }
  if (p.displayExercise) p.displayExercise();
}

void TFreeTraining::appendFreeTrainingLeg() {
  TRideState& s = p.state;
  if (!s.exercise || !s.curSeq || !s.curLeg) return;
  // Both values are taken before the leg is shortened, because unridden needs its planned length.
  const int ridden = roundEven(s.exerciseDurationGoneReal - s.exercise->getDurationExt());
  const int unridden = s.curLeg->duration - ridden;
  s.curLeg->duration = ridden;
  auto leg = std::make_unique<TLeg>();
  leg->setStandardLeg();
  leg->duration = kLegSeconds;
  // The sequence takes over ownership of the leg, and curLeg moves on to the new one.
  s.curLeg = s.curSeq->addLeg(std::move(leg));
  s.curLegNr += 1;
  s.nextLegNr += 1;
  if (s.curSeq->legCount() == 1) s.exerciseDurationGonePlanned = 0;
  // The unridden part was already counted in the totals, so they grow by the difference. If 10 s
  // of the old leg were left, they grow by kLegSeconds - 10.
  const double added = kLegSeconds - unridden;
  s.exerciseDurationRest += added;
  s.exerciseDurationReal += added;
  s.exerciseDurationPlanned += added;
  mlog::info("Free training: leg " + QString::number(s.curLegNr) + " after " +
             QString::number(ridden) + " s");
}

// Sets the level and the zone of the current leg. A level of 0 or more is stored directly; a
// negative one is worked out from the power. If no power is found, the leg stays unchanged.
void TFreeTraining::setFreeTrainingLegLevel(int level) {
  TRideState& s = p.state;
  if (!s.exercise || !s.curLeg) return;
  TLeg& leg = *s.curLeg;
  int e = 100;
  int power = -1;
  const TLevelCounterList* zones = nullptr;
  if (level >= 0) {
    leg.levelRatio = level;
  } else {
    // The power: rider 1's trainer, rider 2's, then a training without trainer.
    int ftp = 0;
    bool withTrainer = false;
    // The first pass looks at riders with a trainer, the second at trainings without one; the
    // first power that is not negative ends both loops. A paused trainer is passed over in favour
    // of the session's figure.
    for (int pass = 0; pass < 2 && power < 0; ++pass) {
      for (int r = 0; r < 2 && power < 0; ++r) {
        const TRideRider& rider = s.riders[size_t(r)];
        TTraining* t = s.trainingOf(r);
        ITrainingTrainer* trainer = p.devices.trainerPort(r);
        if (pass == 0 ? !trainer : (!t || trainer)) continue;
        bool paused = false;
        if (t) {
          TTrainingGuard guard(t->mutex());
          paused = t->isPause;
          zones = t->targetWattLevelCounterList.get();
        }
        power = trainer && !paused ? trainer->currentWatt()
                : rider.session     ? rider.session->getCurrentWattExt()
                                    : -1;
        ftp = rider.ftp;
        withTrainer = trainer != nullptr;
      }
    }
    if (power < 0) return;
    const bool ratio = s.exercise->ratioExercise;
    // A pace of 0 (no pace yet) keeps the leg's level.
    if (s.runDisplay && ftp > 0 && power <= 0) return;
    // The return above also keeps the run divisions below from dividing by 0. Without an FTP the
    // raw power becomes the level, and e stays at 100.
    if (ftp <= 0) {
      leg.levelRatio = power;
    } else if (!s.runDisplay || ratio) {
      // A ride at 200 W with an FTP of 250 gives 80 %, zone 2. For a pace the fraction is turned
      // round, because a larger number is slower: 300 against a pace of 360 gives 83 %, zone 1.
      leg.levelRatio = s.runDisplay ? roundEven(ftp * 100.0 / power) : roundEven(power * 100.0 / ftp);
      e = leg.levelRatio;
    } else {
      // An exercise with absolute paces stores the pace itself, or -1 without a trainer; the
      // percentage in e then serves for the zone alone.
      leg.levelRatio = withTrainer ? power : -1;
      e = roundEven(ftp * 100.0 / power);
    }
  }
  s.exercise->maxLevelRatioDisplay = std::max(s.exercise->maxLevelRatioDisplay, leg.levelRatio);
  int zone = zoneOf(e, s.runDisplay);
  // The rider's own zones take precedence over the fixed table. With upper bounds of 150, 200 and
  // 250 a power of 180 lands in zone 1, and 300 matches none and gets zone 3, the count. For a run
  // the comparison is reversed, as a faster pace is a smaller number.
  if (power >= 0 && zones && !zones->empty()) {
    const int count = int(zones->size());
    zone = std::min(count, 6);
    for (int i = 0; i < 6 && i < count; ++i) {
      const int bound = (*zones)[size_t(i)]->maxValue;
      if (s.runDisplay ? bound <= power : bound >= power) {
        zone = i;
        break;
      }
    }
  }
  leg.legLevel = TLegLevel(zone);
}

// Raises the top of the scale once the power goes beyond it; a run is rescaled on each call.
void TFreeTraining::adjustFreeTrainingScale(int rider) {
  TRideState& s = p.state;
  TExercise* e = s.exercise;
  if (!e || !s.simpleExercise) return;
  const TRideRider& r = s.riders[size_t(rider)];
  if (!r.session) return;
  const bool run = e->sportType.isEmpty() ? s.runDisplay : e->sportType == "run";
  const int power = r.session->getCurrentWattExt();
  const int ftp = r.ftp;
  const bool change = run || (ftp > 0 && e->maxLevelRatioDisplay < power * 100.0 / ftp) ||
                      (ftp <= 0 && e->maxLevelRatioDisplay < power);
  if (!change) return;
  // A run gets a fifth of headroom over its highest level. Otherwise the top is rounded to a ten
  // that is not below the value: 310 W at an FTP of 200 is 155 %, and (155 + 5) / 10 gives 16, so
  // 160.
  if (run) e->maxLevelRatioDisplay = roundEven(e->getMaxLevelRatio() * 1.2);
  else if (ftp <= 0) e->maxLevelRatioDisplay = roundEven((power + 5) / 10.0) * 10;
  else e->maxLevelRatioDisplay = roundEven((power * 100.0 / ftp + 5) / 10.0) * 10;
  if (p.displayExercise) p.displayExercise();
  if (p.widenGauge) p.widenGauge(rider, power);
}

// Appends a leg at once, without the time check of updateFreeTrainingLeg and without resetting the
// leg's own counters.
void TFreeTraining::extend() {
  appendFreeTrainingLeg();
  setFreeTrainingLegLevel(-1);
  if (p.displayExercise) p.displayExercise();
}

void TFreeTraining::redisplayStep() {
  // Reading and clearing in one step merges several requests into one redraw, and a request that
  // arrives during the redraw is kept for the next call.
  if (!p.state.doRedisplaySimpleExercise.exchange(false)) return;
  updateFreeTrainingLeg(-1);
  if (p.displayExerciseProgress) p.displayExerciseProgress();
}

// Refills the exercise in place, so pointers to the exercise itself stay valid.
void TFreeTraining::reset(TExercise& exercise, bool run) {
  const std::unique_ptr<TExercise> fresh = TExerciseList::createEmptyExerciseX(run, exercise.sportType);
  exercise.sequenceList = std::move(fresh->sequenceList);
  exercise.maxLevelRatioDisplay = fresh->maxLevelRatioDisplay;
  exercise.filename.clear();
}

// One rider past kKeepAfterMs is enough to keep the ride for both. Otherwise the exercise is
// emptied and reloaded, and the method returns without writing a file.
void TFreeTraining::stopFreeTraining() {
  TRideState& s = p.state;
  bool keep = false;
  for (int r = 0; r < 2; ++r)
    if (const TTraining* t = s.trainingOf(r)) {
      TTrainingGuard guard(t->mutex());
      keep = keep || t->durationBrutto > kKeepAfterMs;
    }
  TExercise* ridden = s.exercise;
  // The free training of a run has absolute paces, a ride's percentages.
  const bool run = ridden && !ridden->ratioExercise;
  if (!keep) {
    mlog::info("Stopped training (0o)");
    if (ridden) reset(*ridden, run);
    mlog::info("Stopped training (0q)");
    if (p.reloadFreeTraining) p.reloadFreeTraining();
    mlog::info("Stopped training (0r)");
    return;
  }
  mlog::info("Stopped training (0f)");
  // Shortens the last leg to the time ridden, before the exercise is saved.
  if (s.curLeg) s.curLeg->duration = roundEven(s.legDurationGone);
  mlog::info("Stopped training (0g)");
  QString file;
  if (ridden) {
    mlog::info("Stopped training (0h1)");
    const QString folder = p.ownWorkoutsFolder ? p.ownWorkoutsFolder() : p.settings.appPathRef;
    QDir().mkpath(folder);
    file = keptFilename(folder, QDateTime::fromMSecsSinceEpoch(p.nowMs()));
    // saveAs is given no target name, so the filename has to be set before the call.
    ridden->filename = file;
    mlog::info("Stopped training (0h2)");
    const TRideSettings& st = p.settings;
    // A failed save is logged and does not interrupt the rest of the stop.
    try {
      ridden->saveAs(st.appPath, st.appPathRef, st.externalDevice1, st.externalDevice2);
    } catch (const std::exception& e) {
      mlog::error("Can´t save the free training " + file + ": " + QString::fromUtf8(e.what()));
    }
    mlog::info("Stopped training (0h3)");
  }
  mlog::info("Stopped training (0i)");
  for (int r = 0; r < 2; ++r) {
    TTraining* t = s.trainingOf(r);
    if (!t) continue;
    const QString n = r == 0 ? "(0j)" : "(0l)";
    mlog::info("Stopped training " + n);
    if (ridden) {
      TTrainingGuard guard(t->mutex());
      t->exerciseFilename = file;
    }
    mlog::info(r == 0 ? "Stopped training (0k)" : "Stopped training (0m)");
  }
  mlog::info("Stopped training (0n)");
  // From here on updateFreeTrainingLeg and adjustFreeTrainingScale return at once, so the finished
  // ride is not changed by them any more.
  s.simpleExercise = false;
  // The kept workout is opened from its file; the library's free training
  // is fresh again for the next ride.
  if (ridden && p.openKept) {
    // The library would take the file for its own free training otherwise.
    ridden->filename.clear();
    p.openKept(file);
    // If openKept made another exercise the current one, the ridden one is emptied for the next
    // ride. If it is still current, it keeps its legs and gets its filename back.
    if (s.exercise != ridden) reset(*ridden, run);
    else ridden->filename = file;
  }
  if (p.displayExercise) p.displayExercise();
}
