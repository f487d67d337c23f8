/*
 * Moves the ride's position and clocks in TRideState after a workout edit and tells the ride
 * engine through hooks, which may be left empty. An edit notes the anchor, changes the workout,
 * then calls refind, or moveToSequenceStart when the ridden leg is gone. adjustDurations comes
 * last, because the time left depends on the position.
 */
#include "app/editor/editor_ride_port.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <algorithm>

// The noted pointer is only compared, not dereferenced, so it may name a leg already deleted. On
// false the ride state is untouched.
bool TEditorRidePort::refind(const TExercise& exercise, const TRideAnchor& noted) {
  if (noted.leg == nullptr) return false;
  const auto& sequences = exercise.sequenceList;
  for (int seqNr = 0; seqNr < int(sequences.size()); ++seqNr) {
    TSequence& seq = *sequences[size_t(seqNr)];
    for (int legNr = 0; legNr < seq.legCount(); ++legNr) {
      if (seq.legList[size_t(legNr)].get() != noted.leg) continue;
      s.curSeqNr = seqNr;
      s.curLegNr = legNr;
      s.curSeq = &seq;
      s.curLeg = seq.legList[size_t(legNr)].get();
      // Rounds count from 0: a curLoopNr of 4 in a sequence cut to 3 rounds becomes 2.
      s.curLoopNr = std::clamp(s.curLoopNr, 0, std::max(0, seq.loops - 1));
      return true;
    }
  }
  return false;
}

void TEditorRidePort::moveToSequenceStart(const TExercise& exercise, int seqNr) {
  s.curSeqNr = seqNr;
  s.curLoopNr = 0;
  s.curLegNr = 0;
  // An index out of range or a sequence without legs sets the numbers but leaves both pointers
  // null.
  if (seqNr >= 0 && seqNr < int(exercise.sequenceList.size()) &&
      exercise.sequenceList[size_t(seqNr)]->legCount() > 0) {
    s.curSeq = exercise.sequenceList[size_t(seqNr)].get();
    s.curLeg = s.curSeq->legList.front().get();
    restartCurrentLeg();
  } else {
    s.curSeq = nullptr;
    s.curLeg = nullptr;
  }
  checkForTargetMeter();
}

void TEditorRidePort::restartCurrentLeg() {
  s.legDurationGone = 0;
  s.legDurationGoneReal = 0;
  const double duration = s.curLeg ? s.curLeg->duration : 0;
  s.legDurationRest = duration;
  s.legDuration = duration;
}

void TEditorRidePort::adjustDurations(double seconds) {
  s.exerciseDurationRest += seconds;
  s.exerciseDurationPlanned += seconds;
  s.exerciseDurationReal += seconds;
}

void TEditorRidePort::clearPosition() {
  s.exerciseDurationRest = s.exerciseDurationPlanned = s.exerciseDurationReal = 0;
  s.legDurationGone = s.legDurationGoneReal = s.legDurationRest = s.legDuration = 0;
  s.isTargetDistance = false;
  s.curSeq = nullptr;
  s.curLeg = nullptr;
  s.curSeqNr = -1;
  s.curLegNr = -1;
}

void TEditorRidePort::setPlayEnabled(bool enabled, const char* by) {
  // A running ride keeps its pause button: a leg added meanwhile must not
  // put Play in its place.
  if (enabled && running()) return;
  if (s.buttons.playEnabled == enabled) return;
  s.buttons.playEnabled = enabled;
  // Only enabling swaps the pictures; disabling leaves the shown one alone.
  if (enabled) {
    s.buttons.playShown = true;
    s.buttons.pauseShown = false;
    mlog::info(QString("enabledPlay (%1)").arg(by));
  } else {
    mlog::info(QString("disaabledPlay (%1)").arg(by));
  }
  call(hooks.buttonsChanged);
}

void TEditorRidePort::legTargetsChanged(const TLeg* leg) {
  if (leg != nullptr && leg == s.curLeg && running()) call(hooks.legTargetsChanged);
}

void TEditorRidePort::logDurationLine() const {
  mlog::info("Duration Line after change: " +
             TStringUtils::getDurationStr(s.exerciseDurationGonePlanned, true, false, false) + "/" +
             TStringUtils::getDurationStr(s.exerciseDurationPlanned, true, false, false));
}
