/*
 * Moves the ride's position through sequences, rounds and legs as time or distance passes.
 * timerTimer measures the time since the last tick and hands it to timerStep, which advances the
 * clocks, then either walks back over earlier legs or ends legs in a loop until the step is used
 * up. The cur and next numbers in the shared ride state go together: a leg's end copies next to
 * cur, so initNextNr has to run after each move forward. startClock sets the time marks before the
 * first tick, and a resumed ride enters through continueRouteAt or resumeInSequence.
 */
#include "app/ride/ride_clock.h"
#include "app/ride/ride_timing.h"

#include "foundation/format_settings.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using ride_timing::kNextInfoMs;

QString position(int seq, int loop, int leg) {
  return QString::number(seq) + "/" + QString::number(loop) + "/" + QString::number(leg);
}

// Also false for a number outside the list, so callers can probe past either end.
bool hasLegs(const TExercise& e, int seqNr) {
  return seqNr >= 0 && seqNr < int(e.sequenceList.size()) &&
         !e.sequenceList[size_t(seqNr)]->legList.empty();
}

}  // namespace

void TRideClock::initNextNr() {
  TRideState& s = p.state;
  auto log = [&s] {
    mlog::info("initNextNr " + position(s.curSeqNr, s.curLoopNr, s.curLegNr) + " " +
               position(s.nextSeqNr, s.nextLoopNr, s.nextLegNr));
  };
  if (s.simpleExercise) {
    // A free training grows by a new leg once it runs; its next leg is the
    // current one until then.
    if (s.exerciseDurationGoneReal > 0 && p.extendFreeTraining) {
      // The callback takes over here, and the next numbers are not set by this method.
      p.extendFreeTraining();
    } else {
      s.nextSeqNr = s.curSeqNr;
      s.nextLoopNr = s.curLoopNr;
      s.nextLegNr = s.curLegNr;
    }
    log();
    return;
  }
  if (!s.curSeq || !s.exercise) return;
  s.nextSeqNr = s.curSeqNr;
  s.nextLoopNr = s.curLoopNr;
  s.nextLegNr = s.curLegNr;
  const TSequence& seq = *s.curSeq;
  const int legs = seq.legCount();
  // skipLastLeg shortens just the last round: with 4 legs and 3 loops, leg 2 ends round 2, while
  // rounds 0 and 1 go on to leg 3.
  const bool lastOfRound = s.nextLegNr == legs - 1 ||
                           (seq.skipLastLeg && s.nextLoopNr == seq.loops - 1 && s.nextLegNr == legs - 2);
  // Three cases from here: another leg in this round, another round (a negative loops never runs
  // out), or the next sequence that has legs.
  if (!lastOfRound) {
    s.nextLegNr += 1;
  } else if (seq.loops < 0 || s.nextLoopNr + 1 != seq.loops) {
    s.nextLoopNr += 1;
    s.nextLegNr = 0;
  } else {
    const TExercise& e = *s.exercise;
    s.nextSeqNr += 1;
    while (s.nextSeqNr < int(e.sequenceList.size()) && !hasLegs(e, s.nextSeqNr)) s.nextSeqNr += 1;
    // After the last sequence nextSeqNr equals the sequence count. endLegs takes that as the end
    // of the workout, so the number must not be used as an index unchecked.
    s.nextLoopNr = 0;
    s.nextLegNr = 0;
    if (s.nextSeqNr < int(e.sequenceList.size())) {
      const TSequence& next = *e.sequenceList[size_t(s.nextSeqNr)];
      // Just the first round starts at leg 1; later rounds are set to leg 0 above.
      if (next.skipFirstLeg && next.legCount() > 1) s.nextLegNr = 1;
    }
  }
  log();
}

// Decides whether the current leg ends by distance or by time. riders 1 or 2 resets the start mark
// of that rider alone, 0 that of each rider with a training set.
void TRideClock::checkForTargetMeter(int riders) {
  mlog::info("checkForTargetMeter");
  TRideState& s = p.state;
  if (s.curLeg && s.curLeg->targetMeter > 0) {
    s.isTargetDistance = true;
    s.legDistanceGone = 0;
    s.legDistanceRest = s.legDistanceTarget = s.curLeg->targetMeter;
    for (int r = 0; r < 2; ++r) {
      TRideRider& rider = s.riders[size_t(r)];
      const bool wanted = riders == r + 1 || (riders == 0 && rider.trainingSet);
      if (wanted && rider.training) {
        TTrainingGuard guard(rider.training->mutex());
        // legRest subtracts this mark from the training's distance, so the leg counts from 0 for
        // each rider.
        rider.distanceAtStart = rider.training->distance;
      }
    }
  } else {
    s.isTargetDistance = false;
  }
  mlog::info("checkForTargetMeter done");
}

// Makes the sequence at curSeqNr the current one and sets up its route or non-route state. An
// invalid number changes nothing.
void TRideClock::initCurSeq(bool force) {
  TRideState& s = p.state;
  if (!s.exercise || s.curSeqNr < 0 || s.curSeqNr >= s.sequenceCount()) return;
  // When the ride reaches sequence 1 and the resume point lies later, the sequences between are
  // passed over.
  if (s.curSeqNr == 1 && s.skipCurSeqNr > s.curSeqNr) s.curSeqNr = s.skipCurSeqNr;
  TSequence* seq = s.exercise->sequenceList[size_t(s.curSeqNr)].get();
  // Entering the same sequence again is skipped unless forced. A route in a later round goes on,
  // because its start value below depends on the round.
  if (!force && seq == s.curSeq && !(s.curSeq->gpxList && s.curLoopNr > 0)) return;
  s.curSeq = seq;
  s.curGpxDiff2 = 0;
  inSkipSeq = false;
  nextSkipSeq = false;
  mlog::info("initCurSeq " + QString::number(s.curSeqNr) + " " + QString::number(s.skipCurSeqNr) +
             " " + QString::number(skipCurGPXZoom));
  // After resetResume skipCurSeqNr is 0, so sequence 0 takes this branch too, with a distance of
  // 0.
  if (s.curSeqNr == s.skipCurSeqNr) {
    resumeInSequence();
  } else {
    s.skipDistance = 0;
  }
  if (seq->gpxList) {
    mlog::info("InitCurSeq with GpxList " + QString::number(s.skipDistance));
    s.curGpxData = 0;
    for (int i = 0; i < s.curSeqNr; ++i) s.curGpxData += s.exercise->sequenceList[size_t(i)]->getDuration();
    // Example: sequences of 300 and 600 before this one and round 2 of a 120 route give 900 + 240
    // = 1140.
    if (s.curLoopNr > 0) s.curGpxData += seq->getDurationWithoutLoop() * s.curLoopNr;
    s.curGpxData2 = s.exerciseDurationGoneReal + skipCurGPXTime;
    s.curGpxDiff = 0;
  } else {
    mlog::info("InitCurSeq without GpxList");
    s.startWithResistance = false;
    s.distanceLineDisplay = false;
    s.dynamicDurationDisplay = false;
    s.autoPause = false;
    s.autoPauseEnter = false;
    s.autoPauseContinued = false;
    mlog::info("InitCurSeq without GpxList 1");
    const QString tags[2] = {"2", "3"};
    for (int r = 0; r < 2; ++r) {
      const TRideRider& rider = s.riders[size_t(r)];
      mlog::info("InitCurSeq without GpxList " + tags[r] + "(a) " +
                 TStringUtils::BoolToStr(rider.trainingSet) + "/" +
                 TStringUtils::BoolToStr(rider.training != nullptr));
    }
    for (int r = 0; r < 2; ++r)
      if (s.riders[size_t(r)].forceSIMMode && p.switchBackFromForcedSIM) p.switchBackFromForcedSIM(r);
    if (p.updateWattButtons) p.updateWattButtons();
    if (p.setSpeedCalculatorGradeZero) p.setSpeedCalculatorGradeZero();
    // The -1 values mean "no route": nextLegHints tests curGpxData for the alarm, and
    // advanceClocks leaves curGpxDiff alone unless it is above -1.
    s.curGpxData = -1;
    s.curGpxData2 = -1.0;
    s.curGpxDiff = -1.0;
  }
  if (p.route) p.route->sequenceStarted(seq->gpxList != nullptr);
  if (p.resetWattButtons) p.resetWattButtons();
}

// The ride enters the sequence a crash recovery or a group session left
// off in: the ridden part counts as done and the position moves to the leg
// that was being ridden.
void TRideClock::resumeInSequence() {
  // curSeq must already be the sequence being entered, as initCurSeq sets it before the call.
  TRideState& s = p.state;
  const TSequence& seq = *s.curSeq;
  double distance = 0;
  if (seq.gpxList)
    for (int i = 0; i < skipCurGPXZoom && i < seq.gpxList->count(); ++i)
      distance += (*seq.gpxList)[size_t(i)]->dist;
  s.skipDistance = distance;
  mlog::info("Skip distance " + QString::number(distance));
  // Read before exerciseDurationGonePlanned is raised by the same time further down; the other way
  // round it would count twice.
  s.exerciseDoneStart = s.exerciseDurationGonePlanned + skipCurGPXTime;
  inSkipSeq = true;
  for (TRideRider& rider : s.riders)
    if (rider.trainingSet && s.curSeqNr > 0) rider.exerciseDoneStart = s.exerciseDoneStart;
  if (p.startDoneLine) p.startDoneLine();
  // In the first sequence the leg and the planned time stay as they are.
  if (s.curSeqNr <= 0) return;
  double sum = 0;
  for (int i = 0; i < seq.legCount(); ++i) {
    const double duration = seq.legList[size_t(i)]->duration;
    sum += duration;
    // Looks for the first leg that ends after the resumed time. With legs of 60, 120 and 300 and a
    // time of 100, the sums are 60 and 180: leg 1 is taken, 80 of it remain and diffLegGone
    // becomes 40.
    if (sum <= skipCurGPXTime) continue;
    s.curLegNr = i;
    mlog::info("(XXX) initCurSeq.curLegNr " + QString::number(i));
    const double remainder = sum - skipCurGPXTime;
    s.diffLegGone = duration - remainder;
    s.legDurationRest = -s.diffLegGone;
    break;
  }
  // Needs the leg number found above, or the next leg would follow from the old position.
  initNextNr();
  s.exerciseDurationGonePlanned += skipCurGPXTime;
  s.curGpxDiff2 = skipCurGPXTime;
  s.curSeq->gpxOffset = TIntegerUtils::roundEven(skipCurGPXTime);
  if (p.syncExercise) p.syncExercise();
}

void TRideClock::resetResume() {
  p.state.skipCurSeqNr = 0;
  skipCurGPXZoom = 0;
  skipCurGPXTime = 0;
  inSkipSeq = false;
  nextSkipSeq = false;
}

// Puts the ride at a route point of a sequence. The planned clocks take the ridden time at once,
// but the leg moves just when that sequence is the current one; for another, the skip values wait
// until initCurSeq enters it.
void TRideClock::continueRouteAt(int sequence, int point) {
  TRideState& s = p.state;
  if (!s.exercise || sequence < 0 || sequence >= s.sequenceCount()) {
    mlog::error("Continue GPXWorkout: no sequence " + QString::number(sequence) + " in " +
                (s.exercise ? s.exercise->name : QStringLiteral("no workout")));
    return;
  }
  const TExercise& e = *s.exercise;
  double before = 0;
  for (int i = 0; i < sequence; ++i) before += e.sequenceList[size_t(i)]->getDuration();
  TSequence& seq = *e.sequenceList[size_t(sequence)];
  // The time into the sequence and the distance of the points ridden.
  double into = 0, distance = 0;
  if (seq.gpxList)
    for (int i = 0; i < point && i < seq.gpxList->count(); ++i) {
      into += (*seq.gpxList)[size_t(i)]->sec;
      distance += (*seq.gpxList)[size_t(i)]->dist;
    }
  s.skipCurSeqNr = sequence;
  skipCurGPXZoom = std::max(point, 0);
  skipCurGPXTime = into;
  s.exerciseDurationGonePlanned += before + into;
  s.exerciseDurationRest -= before + into;
  if (sequence == s.curSeqNr && !seq.legList.empty()) {
    // The route's end is measured from the start of the route: the
    // distance ridden before counts.
    s.skipDistance = distance;
    // The last leg is the fallback when the time reaches past all legs.
    int leg = seq.legCount() - 1;
    double legStart = 0;
    for (int i = 0; i < seq.legCount(); ++i) {
      const double duration = seq.legList[size_t(i)]->duration;
      if (legStart + duration > into) {
        leg = i;
        break;
      }
      // The last leg's duration is not added, so legStart stays the start of the leg chosen. Legs
      // of 60 and 120 with a time of 200 end at leg 1 and legStart 60; the 140 gone are then cut
      // to 120, leaving a rest of 0.
      if (i < seq.legCount() - 1) legStart += duration;
    }
    s.curLegNr = leg;
    s.curLeg = seq.legList[size_t(leg)].get();
    s.legDuration = s.curLeg->duration;
    s.legDurationGone = s.legDurationGoneReal = std::min(into - legStart, s.legDuration);
    s.legDurationRest = s.legDuration - s.legDurationGone;
    s.diffLegGone = s.legDurationGone;
    inSkipSeq = true;
    nextSkipSeq = false;
    seq.gpxOffset = TIntegerUtils::roundEven(into);
    // Follows the change of curLegNr, from which the next leg is derived.
    initNextNr();
  }
  // The done part starts at the ridden time (once: Play starts the riders'
  // done parts from the same point).
  s.exerciseDoneStart = s.exerciseDurationGonePlanned;
  if (p.startDoneLine) p.startDoneLine();
  if (p.displayExerciseProgress) p.displayExerciseProgress();
  if (p.displayLegInfo) p.displayLegInfo();
}

// ---- the ride clock -----------------------------------------------------------------------------

namespace {

constexpr double kNextInfoSeconds = 5.0;
constexpr double kNextInfoMetres = 10.0;

QString dateText(TDateTime value) {
  return TStringUtils::myDatetimeToStr(value, TAppFormats::myFormatSettings());
}

}  // namespace

bool TRideClock::riding(const TRideRider& rider) const {
  return rider.trainingSet && rider.training && !rider.training->isPause;
}

// Sets both marks to now, so the first tick does not count the time before the start as ridden.
void TRideClock::startClock() {
  lastStepMono = p.monotonicMs ? p.monotonicMs() : 0;
  p.state.lastStepTimer = rideDateTime(p.nowMs ? p.nowMs() : 0);
}

void TRideClock::timerTimer() {
  TRideState& s = p.state;
  const qint64 mono = p.monotonicMs();
  const TDateTime now = rideDateTime(p.nowMs());
  if (p.route) p.route->applyDistanceLineGPXPos();
  // The step comes from the monotonic clock, so setting the computer's time does not move the
  // workout; the wall clock serves the log and the state's time stamps. 1000 ms make a step of
  // 1.0.
  double step = std::llabs(mono - lastStepMono) / 1000.0;
  if (step > kMaxStep) {
    // The computer slept: the workout does not jump ahead.
    mlog::info("very big timer step: " + dateText(s.lastStepTimer) + " vs " + dateText(now) +
               " -> " + QString::number(step) + " reduced to +1");
    step = 1.0;
  }
  timerStep(false, false, true, step);
  renewal(now);
  if (p.trainingTabRefresh) p.trainingTabRefresh();
  s.lastStepTimer = now;
  // The mark taken at the start of the tick is stored, so the time spent in the tick itself counts
  // towards the next step.
  lastStepMono = mono;
}

// Sends the riders' targets to their trainers again when a newer value combination has been noted
// and the refresh interval has passed.
void TRideClock::renewal(TDateTime now) {
  TRideState& s = p.state;
  if (!s.rider1().trainingSet && !s.rider2().trainingSet) return;
  if (s.lastTrainingValueCombinationX <= s.lastTrainingValueCombination) return;
  // Times are kept in days, so the difference is scaled to milliseconds before it is compared.
  if ((now - s.lastTrainingValueCombination) * TDateTimeUtils::kMsecsPerDay <= s.trainingRefresh) return;
  s.lastTrainingValueCombination = now;
  for (int r = 0; r < 2; ++r) {
    TRideRider& rider = s.riders[size_t(r)];
    if (!rider.trainingSet || !rider.session) continue;
    ITrainingTrainer* trainer = rider.session->trainer;
    bool sent = false;
    if ((p.settings && p.settings->renewWatt) || (trainer && trainer->useLevelResistanceERG()))
      sent = rider.session->renewWatt();
    if (rider.session->checkTargetCurrentDiffInWattForWrongGear() && p.showWrongGear)
      p.showWrongGear((rider.rider ? rider.rider->name : QString()) + ": " +
                      translation::get(2337, "If the resistance of your indoor training is too high "
                                             "in ERG-Modus permanently,|you should shift in an "
                                             "easier gear."));
    // The keep-alive is a fallback for a rider whose target was not just renewed.
    IRideKeepAlive* keep = p.devices ? p.devices->keepAlivePort(r) : nullptr;
    if (!sent && keep) keepAlive(rider, *keep, now);
  }
}

// The last command again once a minute passed without one; a WAHOO trainer
// that is more than 5 % off gets 1 W more, so it takes the command at all.
void TRideClock::keepAlive(TRideRider& rider, IRideKeepAlive& trainer, TDateTime now) {
  if (!trainer.finishedInitialisation()) return;
  const int watt = trainer.currentWatt();
  const int resistance = trainer.currentResistance();
  // There is no command to repeat when no watt value is set and the resistance is -990 or lower.
  if (watt <= 0 && resistance <= -990) return;
  if ((now - trainer.lastKeepAlive()) * TDateTimeUtils::kMsecsPerDay <= 60000) return;
  // In forced SIM mode, or after a forced value, the watts are repeated unchanged. Otherwise 200 W
  // become 201 W on a deviation above 5 %.
  const bool plusOne = !rider.forceSIMMode && trainer.wahoo() && !trainer.lastWasForceValue() &&
                       std::abs(rider.session->getDiffInPercent()) > 5;
  trainer.keepAlive(*rider.training, plusOne ? watt + 1 : watt, resistance, plusOne,
                    rider.forceSIMMode);
}

// Moves the ride by step seconds, which may be negative. jump marks a change of position on
// request; lapGPX has an effect just together with manual.
void TRideClock::timerStep(bool manual, bool jump, bool lapGPX, double step) {
  TRideState& s = p.state;
  // A callback run within the step may call back into this method; the nested call does nothing,
  // so the position is not moved twice.
  if (s.inTimerStep) return;
  // Released also when a routine of the step throws, so later steps apply.
  struct TStepGuard {
    TRideState& s;
    ~TStepGuard() {
      s.inTimerStep = false;
      s.inTimerStepDistanceChange = false;
    }
  } guard{s};
  s.inTimerStep = true;
  s.inTimerStepDistanceChange = jump;
  if (!s.exercise || !s.curSeq || !s.curLeg) return;
  if (jump) {
    // The riders' finished stretch is booked before advanceClocks moves exerciseDoneStart to the
    // target of the jump.
    for (TRideRider& r : s.riders)
      if (riding(r)) r.training->addExerciseDoneSeconds(r.exerciseDoneStart, s.exerciseDurationGonePlanned);
    if (p.route) p.route->jumped(step);
    s.curGpxDiff2 += step;
  }
  if (manual && lapGPX && p.route) p.route->manualStepLap();
  routeHeld = false;
  // The progress is redrawn when the whole second changes: from 12.4 to 12.9 nothing happens, from
  // 12.9 to 13.1 it does.
  const qint64 wholeSecondsBefore = qint64(s.legDurationGone);
  advanceClocks(manual, jump, step);
  s.legDurationGone += step;
  bool legChanged = false;
  if (s.legDurationGone < 0) {
    legChanged = stepBackwards();
  } else {
    legRest();
    nextLegHints();
    int zeroLegs = 0;
    // One step can end several legs; each pass ends at most one and carries the surplus into the
    // next.
    while (endLegs(zeroLegs, legChanged)) {
    }
    // The route's end stepped the clock back itself.
    if (routeHeld) return;
  }
  // A step back into an earlier leg starts that leg as a step forward
  // starts the next one: its laps and targets.
  if (legEnteredBackwards) startLegTargets();
  if (p.route) p.route->stepEnded();
  if (legChanged && p.displayLegInfo) p.displayLegInfo();
  if (qint64(s.legDurationGone) != wholeSecondsBefore && p.displayExerciseProgress)
    p.displayExerciseProgress();
}

// A manual step leaves the real riding times alone. On a tick these run while a rider rides, when
// no rider has a training set, or when the port demands it, so a pause of all riders stops them.
void TRideClock::advanceClocks(bool manual, bool jump, double step) {
  TRideState& s = p.state;
  if (manual) {
    s.exerciseDurationReal -= step;
    if (jump && s.curGpxDiff > -1.0) s.curGpxDiff += step;
  } else {
    const bool run = (p.realClocksAlwaysRun && p.realClocksAlwaysRun()) || riding(s.rider1()) ||
                     riding(s.rider2()) || (!s.rider1().trainingSet && !s.rider2().trainingSet);
    if (run) {
      s.exerciseDurationGoneReal += step;
      s.legDurationGoneReal += step;
    }
  }
  // In a distance leg the planned times stand still; endLegs books the leg's planned time in one
  // go.
  if (!s.isTargetDistance) {
    s.exerciseDurationGonePlanned += step;
    s.exerciseDurationRest -= step;
  }
  if (jump && !s.simpleExercise) {
    // The done part starts anew at the target, so the stretch jumped over does not count as
    // ridden.
    s.exerciseDoneStart = s.exerciseDurationGonePlanned;
    for (TRideRider& r : s.riders)
      if (riding(r)) r.exerciseDoneStart = s.exerciseDurationGonePlanned;
    if (p.startDoneLine) p.startDoneLine();
  }
}

// A step back over the leg's start: as many legs back as it reaches, never
// before the workout's first leg.
bool TRideClock::stepBackwards() {
  // Example: 20 s before the leg's start, with earlier legs of 15 s and 60 s. The first leg back
  // gives -5, the next 55; the ride stands there with 55 s gone and 5 s left.
  TRideState& s = p.state;
  double t = s.legDurationGone;
  for (;;) {
    const std::array before{s.curSeqNr, s.curLoopNr, s.curLegNr};
    initLastNr(false);
    // initLastNr leaves the position unchanged at the workout's first leg, which ends the loop
    // there at 0 s.
    if (before == std::array{s.curSeqNr, s.curLoopNr, s.curLegNr}) {
      s.legDurationGone = 0;
      s.legDurationRest = s.legDuration;
      return true;
    }
    t += s.legDuration;
    // A shortfall of up to half a second is accepted instead of going back another leg.
    if (t >= -0.5) break;
  }
  s.legDurationGone = t;
  s.legDurationRest = s.legDuration - t;
  return true;
}

void TRideClock::legRest() {
  TRideState& s = p.state;
  if (!s.isTargetDistance) {
    s.legDurationRest = s.legDuration - s.legDurationGone;
    return;
  }
  // The rider who is furthest ahead decides. With a target of 500 and riders at 480 and 495 the
  // rest is 5; when nobody rides, gone stays -1 and the rest is 501, so the leg cannot end.
  double gone = -1.0;
  for (const TRideRider& r : s.riders) {
    if (!riding(r)) continue;
    TTrainingGuard lock(r.training->mutex());
    gone = std::max(gone, r.training->distance - r.distanceAtStart);
  }
  s.legDistanceGone = gone;
  s.legDistanceRest = s.legDistanceTarget - gone;
}

void TRideClock::nextLegHints() {
  TRideState& s = p.state;
  const bool timeLeg = !s.isTargetDistance;
  const bool nearEnd = timeLeg ? s.legDurationRest < kNextInfoSeconds
                               : s.legDistanceRest < kNextInfoMetres;
  // A hint still showing blocks a new one, and after the last leg nextSeqNr is past the list and
  // there is nothing to announce.
  if (nearEnd && p.timer && p.timer->showNextInfoTTL <= 0 && s.nextSeqNr < s.sequenceCount()) {
    const TSequence& next = *s.exercise->sequenceList[size_t(s.nextSeqNr)];
    if (s.nextLegNr < next.legCount() && (!next.gpxList || next.gpxList->empty())) {
      p.timer->showNextInfoTTL = p.nowMs() + kNextInfoMs;
      if (p.displayLegDescription) p.displayLegDescription(s.nextSeqNr, s.nextLegNr, s.nextLoopNr);
    }
  }
  // A timed leg sounds between 5 and 3 s before its end, and not on a route; a distance leg sounds
  // within its last 10 m. playedAlarm limits it to once until endLegs clears it.
  const bool alarmDue = timeLeg ? s.legDurationRest < 5.0 && s.legDurationRest > 3.0 && s.curGpxData == -1
                                : s.legDistanceRest < kNextInfoMetres;
  if (s.alarmOn && !s.playedAlarm && !s.simpleExercise && alarmDue) {
    mlog::info("Play Alarm");
    s.playedAlarm = true;
    if (p.playAlarm) p.playAlarm();
  }
}

// One pass of the leg-end loop; true when it is to run again.
bool TRideClock::endLegs(int& zeroLegs, bool& legChanged) {
  TRideState& s = p.state;
  if (!s.simpleExercise && s.exerciseDurationRest <= 0) {
    if (p.route && p.route->isNotGpxEnd(s.exerciseDurationRest)) {
      // Tells timerStep to leave at once, without the work that follows a finished step.
      routeHeld = true;
      return false;
    }
    if (p.finishExercise) p.finishExercise();
    return false;
  }
  const bool distanceLeg = s.isTargetDistance;
  const bool ended = distanceLeg ? s.legDistanceRest <= 0 : s.legDurationRest <= 0;
  if (!ended) return false;
  double overshoot = 0;
  if (distanceLeg) {
    // The leg's planned time counts at once.
    mlog::info("Start legDistanceRest<=0");
    // The planned clocks stood still during the leg, so its whole remaining time moves from rest
    // to gone.
    s.exerciseDurationGonePlanned += s.legDurationRest;
    s.exerciseDurationRest -= s.legDurationRest;
  } else {
    if (s.curSeqNr != s.nextSeqNr && p.route && p.route->isNotGpxEnd(s.legDurationRest)) {
      routeHeld = true;
      return false;
    }
    // A rest of -1.5 s means the next leg starts with 1.5 s already ridden.
    overshoot = -s.legDurationRest;
  }
  s.curSeqNr = s.nextSeqNr;
  s.curLoopNr = s.nextLoopNr;
  s.curLegNr = s.nextLegNr;
  mlog::info("set CurLegNr: " + QString::number(s.curLegNr));
  s.diffLegGone = 0;
  s.legDurationStart = s.exerciseDurationGoneReal;
  s.playedAlarm = false;
  if (s.curSeqNr >= s.sequenceCount()) {
    // The end position is written to the crash file before the exercise is finished.
    journalPosition();
    if (p.finishExercise) p.finishExercise();
    return false;
  }
  startNextLeg(overshoot);
  legChanged = true;
  // A distance leg has no surplus time to pass on, and without a surplus no further leg can be
  // due.
  if (distanceLeg || overshoot <= 0) return false;
  // Legs of 0 s in a row, more than the workout has: the step ends.
  zeroLegs = s.curLeg->duration <= 0 ? zeroLegs + 1 : 0;
  // Legs of 0 s use up none of the surplus, so in an endless sequence the loop would otherwise not
  // come to an end.
  if (zeroLegs > s.exercise->getLegCount()) {
    mlog::info("Timer step ended after " + QString::number(zeroLegs) + " legs of 0 s");
    return false;
  }
  return true;
}

void TRideClock::startNextLeg(double overshoot) {
  TRideState& s = p.state;
  if (s.curSeq != s.exercise->sequenceList[size_t(s.curSeqNr)].get() &&
      (s.useOfGPXData == 1 || s.useOfGPXData == 2) && s.curSeq->gpxList) {
    // useOfGPXData is the number of the route's rider, 1 or 2, hence the index one lower. His
    // distance is added before initCurSeq replaces the sequence.
    const TTraining* t = s.riders[size_t(s.useOfGPXData - 1)].training.get();
    if (t) {
      TTrainingGuard guard(t->mutex());
      s.finishedDistanceInSeq += t->distanceInSeq;
    }
    if (p.route) p.route->leavingRouteSequence();
  }
  initCurSeq(false);
  // initCurSeq may have moved the leg number to a resume point, and the clamp keeps it inside the
  // sequence before it serves as an index.
  s.curLegNr = std::clamp(s.curLegNr, 0, std::max(0, s.curSeq->legCount() - 1));
  s.curLeg = s.curSeq->legList[size_t(s.curLegNr)].get();
  initNextNr();
  journalPosition();
  const double duration = s.curLeg->duration;
  // isTargetDistance still describes the leg just left; startLegTargets sets it for the new one.
  s.legDurationGone = s.isTargetDistance ? 0 : overshoot;
  s.legDurationRest = duration - s.legDurationGone;
  s.legDurationGoneReal = s.legDurationGone;
  s.legDuration = duration;
  startLegTargets();
}

// What starts every leg the position enters, forwards or backwards: a
// distance leg measures from here, a ramp steps from now on and the riders
// get the leg's targets.
void TRideClock::startLegTargets() {
  TRideState& s = p.state;
  legEnteredBackwards = false;
  checkForTargetMeter(0);
  if (s.isTargetDistance) {
    // A distance leg starts from 0, so surplus time carried over from a timed leg is dropped here.
    s.legDurationGone = s.legDurationGoneReal = 0;
    s.legDurationRest = s.legDuration;
  }
  if (s.curLeg->levelRatio != s.curLeg->levelRatioEnd)
    s.lastChangeWattForRamp = rideDateTime(p.nowMs());
  if (p.setLegTargets) p.setLegTargets();
}

void TRideClock::journalPosition() {
  TRideState& s = p.state;
  if (!s.doWriteCrashFile) return;
  // One snapshot serves both riders and is owned here; they get a plain pointer to it.
  const std::unique_ptr<TWorkoutInfo> info = s.getWorkoutInfo();
  for (TRideRider& r : s.riders)
    if (r.trainingSet && r.training) r.training->appendToCrashFile(info.get());
}

// Moves the position one leg back and sets its times to the leg's end or start. The targets are
// not set here: the flag legEnteredBackwards makes timerStep do that once, after the last leg of a
// longer step back.
void TRideClock::initLastNr(bool atLegEnd) {
  TRideState& s = p.state;
  if (!s.exercise || !s.curSeq || s.sequenceCount() == 0) return;
  // The leg being left becomes the next one.
  s.nextSeqNr = s.curSeqNr;
  s.nextLoopNr = s.curLoopNr;
  s.nextLegNr = s.curLegNr;
  const TSequence& seq = *s.curSeq;
  // The first leg of a first round that skipFirstLeg leaves out is passed
  // over backwards as it is forwards.
  const bool firstOfRound =
      s.curLegNr == 0 || (s.curLoopNr == 0 && s.curLegNr == 1 && seq.skipFirstLeg && seq.legCount() > 1);
  if (!firstOfRound) {
    s.curLegNr -= 1;
  } else if (s.curLoopNr > 0) {
    s.curLoopNr -= 1;
    // An earlier round always ran to its real last leg, since skipLastLeg concerns the last round
    // alone.
    s.curLegNr = seq.legCount() - 1;
  } else {
    int previous = s.curSeqNr - 1;
    while (previous >= 0 && !hasLegs(*s.exercise, previous)) previous -= 1;
    if (previous < 0) return;  // the workout's first leg
    s.curSeqNr = previous;
    // Has to come before the round and leg are chosen, because it makes the earlier sequence the
    // current one.
    initCurSeq(false);
    const TSequence& prev = *s.curSeq;
    // Entered from behind, the sequence is in its last round: 3 loops give round 2, and with 5
    // legs and skipLastLeg the leg is 3. An endless sequence has negative loops and gets round 0.
    s.curLoopNr = std::max(0, prev.loops - 1);
    s.curLegNr = prev.skipLastLeg && prev.legCount() > 1 ? prev.legCount() - 2 : prev.legCount() - 1;
  }
  mlog::info("(XXX) initLastNr: " + QString::number(s.curLegNr));
  s.curLeg = s.curSeq->legList[size_t(s.curLegNr)].get();
  legEnteredBackwards = true;
  if (p.displayLegInfo) p.displayLegInfo();
  s.legDuration = s.curLeg->duration;
  s.legDurationGone = s.legDurationGoneReal = atLegEnd ? s.legDuration : 0;
  s.legDurationRest = atLegEnd ? 0 : s.legDuration;
}
