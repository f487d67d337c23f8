#include "app/ride/ride_clock.h"

#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

namespace {

QString position(int seq, int loop, int leg) {
  return QString::number(seq) + "/" + QString::number(loop) + "/" + QString::number(leg);
}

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
    // A free training grows by a new leg once it runs (not built yet).
    log();
    return;
  }
  if (!s.curSeq || !s.exercise) return;
  s.nextSeqNr = s.curSeqNr;
  s.nextLoopNr = s.curLoopNr;
  s.nextLegNr = s.curLegNr;
  const TSequence& seq = *s.curSeq;
  const int legs = seq.legCount();
  const bool lastOfRound = s.nextLegNr == legs - 1 ||
                           (seq.skipLastLeg && s.nextLoopNr == seq.loops - 1 && s.nextLegNr == legs - 2);
  if (!lastOfRound) {
    s.nextLegNr += 1;
  } else if (seq.loops < 0 || s.nextLoopNr + 1 != seq.loops) {
    s.nextLoopNr += 1;
    s.nextLegNr = 0;
  } else {
    const TExercise& e = *s.exercise;
    s.nextSeqNr += 1;
    while (s.nextSeqNr < int(e.sequenceList.size()) && !hasLegs(e, s.nextSeqNr)) s.nextSeqNr += 1;
    s.nextLoopNr = 0;
    s.nextLegNr = 0;
    if (s.nextSeqNr < int(e.sequenceList.size())) {
      const TSequence& next = *e.sequenceList[size_t(s.nextSeqNr)];
      if (next.skipFirstLeg && next.legCount() > 1) s.nextLegNr = 1;
    }
  }
  log();
}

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
        rider.distanceAtStart = rider.training->distance;
      }
    }
  } else {
    s.isTargetDistance = false;
  }
  mlog::info("checkForTargetMeter done");
}

void TRideClock::initCurSeq(bool force) {
  TRideState& s = p.state;
  if (!s.exercise || s.curSeqNr < 0 || s.curSeqNr >= s.sequenceCount()) return;
  if (s.curSeqNr == 1 && s.skipCurSeqNr > s.curSeqNr) s.curSeqNr = s.skipCurSeqNr;
  TSequence* seq = s.exercise->sequenceList[size_t(s.curSeqNr)].get();
  if (!force && seq == s.curSeq && !(s.curSeq->gpxList && s.curLoopNr > 0)) return;
  s.curSeq = seq;
  s.curGpxDiff2 = 0;
  inSkipSeq = false;
  nextSkipSeq = false;
  mlog::info("initCurSeq " + QString::number(s.curSeqNr) + " " + QString::number(s.skipCurSeqNr) +
             " " + QString::number(skipCurGPXZoom));
  if (s.curSeqNr == s.skipCurSeqNr) {
    resumeInSequence();
  } else {
    s.skipDistance = 0;
  }
  if (seq->gpxList) {
    // Route sequences are followed by the route follower (not built yet):
    // only the bookkeeping that tells the clock a route runs.
    mlog::info("InitCurSeq with GpxList " + QString::number(s.skipDistance));
    s.curGpxData = 0;
    for (int i = 0; i < s.curSeqNr; ++i) s.curGpxData += s.exercise->sequenceList[size_t(i)]->getDuration();
    if (s.curLoopNr > 0) s.curGpxData += seq->getDurationWithoutLoop() * s.curLoopNr;
    s.curGpxData2 = s.exerciseDurationGoneReal + skipCurGPXTime;
    s.curGpxDiff = 0;
  } else {
    mlog::info("InitCurSeq without GpxList");
    s.startWithResistance = false;
    s.distanceLineDisplay = false;
    s.dynamicDurationDisplay = false;
    s.autoPause = s.autoPauseEnter = s.autoPauseContinued = false;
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
    s.curGpxData = -1;
    s.curGpxData2 = -1.0;
    s.curGpxDiff = -1.0;
  }
  if (p.resetWattButtons) p.resetWattButtons();
}

// The ride enters the sequence a crash recovery or a group session left
// off in: the ridden part counts as done and the position moves to the leg
// that was being ridden.
void TRideClock::resumeInSequence() {
  TRideState& s = p.state;
  const TSequence& seq = *s.curSeq;
  double distance = 0;
  if (seq.gpxList)
    for (int i = 0; i < skipCurGPXZoom && i < seq.gpxList->count(); ++i)
      distance += (*seq.gpxList)[size_t(i)]->dist;
  s.skipDistance = distance;
  mlog::info("Skip distance " + QString::number(distance));
  s.exerciseDoneStart = s.exerciseDurationGonePlanned + skipCurGPXTime;
  inSkipSeq = true;
  for (TRideRider& rider : s.riders)
    if (rider.trainingSet && s.curSeqNr > 0) rider.exerciseDoneStart = s.exerciseDoneStart;
  if (p.startDoneLine) p.startDoneLine();
  if (s.curSeqNr <= 0) return;
  double sum = 0;
  for (int i = 0; i < seq.legCount(); ++i) {
    const double duration = seq.legList[size_t(i)]->duration;
    sum += duration;
    if (sum <= skipCurGPXTime) continue;
    s.curLegNr = i;
    mlog::info("(XXX) initCurSeq.curLegNr " + QString::number(i));
    const double remainder = sum - skipCurGPXTime;
    s.diffLegGone = duration - remainder;
    s.legDurationRest = -s.diffLegGone;
    break;
  }
  initNextNr();
  s.exerciseDurationGonePlanned += skipCurGPXTime;
  s.curGpxDiff2 = skipCurGPXTime;
  s.curSeq->gpxOffset = TIntegerUtils::roundEven(skipCurGPXTime);
  if (p.syncExercise) p.syncExercise();
}
