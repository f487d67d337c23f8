/*
 * Moves the ride to another position: a press becomes a signed number of seconds, negative for
 * backwards, which the clock applies as one manual step. jump() is the common path: it may first
 * ask about a running route recording, then it switches the buttons off, works out the step, lets
 * the clock apply it, notes it for the crash file, syncs the group and sets the buttons from the
 * new position. followMedia() takes its step from the media's position instead and leaves out the
 * question and the buttons.
 */
#include "app/ride/ride_jumps.h"

#include "app/ride/manual_changes.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/training/gpx_track_parts.h"

#include <algorithm>

namespace {

constexpr double kPreviousLegWithin = 4.0;  // s into a leg Step Backward goes one leg back
constexpr double kJump = 60.0;
constexpr double kRouteStep = 600.0;        // Step Forward on a one-leg route
constexpr double kRouteStepFrom = 700.0;    // ... when more than this is left
constexpr double kAskFrom = 1200.0;         // a one-leg route asks with more left
constexpr qint64 kLegDescriptionMs = 10000;

}  // namespace

// Resetting the result to -1 is what lets jump() ask its question. The variants without Click
// leave the result as it stands, and with any other value there jump() skips the question.
void TRideJumps::btStepBackwardClickX(const TControlId& sender) {
  p.setModalResultGiven(-1);
  stepBackward(sender);
}

void TRideJumps::btStepForwardClickX(const TControlId& sender) {
  p.setModalResultGiven(-1);
  stepForward(sender);
}

void TRideJumps::btBackwardClickX(const TControlId& sender) {
  p.setModalResultGiven(-1);
  jumpBackward(sender);
}

void TRideJumps::btForwardClickX(const TControlId& sender) {
  p.setModalResultGiven(-1);
  jumpForward(sender);
}

void TRideJumps::stepBackward(const TControlId& sender) { jump(TJump::stepBackward, sender); }
void TRideJumps::stepForward(const TControlId& sender) { jump(TJump::stepForward, sender); }
void TRideJumps::jumpBackward(const TControlId& sender) { jump(TJump::backward, sender); }
void TRideJumps::jumpForward(const TControlId& sender) { jump(TJump::forward, sender); }

// One rider with a running route recording is enough. Each training is locked only while its own
// list is looked at.
bool TRideJumps::recordingRoute() const {
  for (const TRideRider& r : p.state.riders) {
    if (!r.trainingSet || !r.training) continue;
    TTrainingGuard guard(r.training->mutex());
    if (r.training->gpxValueListList && r.training->gpxValueListList->running) return true;
  }
  return false;
}

// True lets the jump go on at once; false means that this call moves nothing and the question goes
// out, if a handler is set. There is no question in the last leg of a sequence with several legs
// (curLegNr 2 of 3 legs) or in a one-leg sequence with at most 1200 s left.
bool TRideJumps::confirmGPXJump(const TControlId& sender, const QString& remote) {
  if (!recordingRoute()) return true;
  const TRideState& s = p.state;
  if (s.curSeq) {
    const int legs = s.curSeq->legCount();
    if (legs > 1 && s.curLegNr == legs - 1) return true;
    if (legs == 1 && s.legDurationRest <= kAskFrom) return true;
  }
  mlog::info("ModalResultObject (19)");
  const bool resistance = changesResistance(sender) || sender == "btWizardRemote";
  const QString text =
      resistance
          ? translation::get(3046, "If you change the resistance within a gpx-workout, the "
                                   "gpx-tracking will be finished (but the training is "
                                   "processed). Are you sure I should do this?")
          : translation::get(3045, "If you spring within a gpx-workout, the gpx-tracking will be "
                                   "finished (but the training is processed). Are you sure I "
                                   "should do this?");
  if (p.question) p.question(text, 40, 40, sender, remote);
  return false;
}

// The clock marks the first sequence of every start as entered at a resume
// position, though a resume only moves the position in a later sequence:
// only there do the jumps stay within the part ridden since the resume.
bool TRideJumps::resumedHere() const { return p.clock.inSkipSeq && p.state.curSeqNr > 0; }

// Goes to the start of the current leg or, within its first 4 s, to the start of the previous one.
// With 10 s ridden the step is -10. With 3 s ridden after a leg of 300 s, initLastNr puts the
// position at that leg's end, the 3 s are added, and the step is -303. The position may already
// have moved on return, so the clock's step has to follow.
double TRideJumps::stepBackwardSeconds() {
  TRideState& s = p.state;
  // With 95 s gone in the leg and diffLegGone at 60 the step is -35, back to the resume point.
  if (resumedHere()) return -(s.legDurationGone - s.diffLegGone);
  if (s.exerciseDurationGonePlanned > kPreviousLegWithin && s.legDurationGone <= kPreviousLegWithin) {
    const double gone = s.legDurationGone;
    const std::array before{s.curSeqNr, s.curLoopNr, s.curLegNr};
    p.clock.initLastNr(true);
    // At the workout's first leg there is no previous one.
    if (before != std::array{s.curSeqNr, s.curLoopNr, s.curLegNr}) s.legDurationGone += gone;
  }
  return -s.legDurationGone;
}

// On a one-leg route with 701 s left the step is 600 and 101 s remain; with 700 s left it goes to
// the leg's end.
double TRideJumps::stepForwardSeconds() const {
  const TRideState& s = p.state;
  if (s.curGpxData >= 0 && s.curSeq && s.curSeq->legCount() == 1 && s.legDurationRest > kRouteStepFrom)
    return kRouteStep;
  return s.legDurationRest;
}

double TRideJumps::jumpBackwardSeconds() const {
  const TRideState& s = p.state;
  const double back = resumedHere() ? -(s.legDurationGone - s.diffLegGone)
                                        : -s.exerciseDurationGonePlanned;
  // Both values count backwards, so the larger one is the shorter way: 25 s ridden gives max(-60,
  // -25) = -25, which stops at the start.
  return std::max(-kJump, back);
}

double TRideJumps::jumpForwardSeconds() const {
  const TRideState& s = p.state;
  // In an added warm-up the jump stays within its leg.
  const double rest = p.clock.nextSkipSeq ? s.legDurationRest : s.exerciseDurationRest;
  return rest < kJump ? rest : kJump;
}

void TRideJumps::followMedia(double position) {
  TRideState& s = p.state;
  if (!s.exercise || !s.curSeq || !s.curLeg) return;
  // Negative when the media is behind the ride: media at 100 s and 130 s planned gives -30.
  const double step = position - s.exerciseDurationGonePlanned;
  mlog::info("Jump syncMedia " + QString::number(step));
  p.clock.timerStep(true, true, true, step);
  // The step is the media's: the clock's next tick must not add the time
  // the step itself took.
  p.clock.startClock();
  p.group.syncMedia();
}

void TRideJumps::jump(TJump kind, const TControlId& sender) {
  TRideState& s = p.state;
  if (!s.exercise || !s.curSeq || !s.curLeg) return;
  if (p.modalResultGiven() == -1 && !confirmGPXJump(sender)) return;
  // Switched off only after the checks above, so an early return leaves the buttons as they were.
  enabledWardButtons(false);
  double step = 0;
  switch (kind) {
    case TJump::stepBackward: step = stepBackwardSeconds(); break;
    case TJump::stepForward: step = stepForwardSeconds(); break;
    case TJump::backward: step = jumpBackwardSeconds(); break;
    case TJump::forward: step = jumpForwardSeconds(); break;
  }
  mlog::info("Jump " + sender + " " + QString::number(step));
  p.clock.timerStep(true, true, true, step);
  if (s.doWriteCrashFile)
    for (TRideRider& r : s.riders)
      if (r.trainingSet && r.training) r.training->wardInCrashFile(step, s.useOfGPXData, s.getWorkoutInfo());
  // Only a forward jump with the playlists ended goes without this sync; an unset playlistsEnded
  // counts as not ended.
  if (kind != TJump::forward || !(p.playlistsEnded && p.playlistsEnded())) p.group.syncExercise();
  enabledWardButtons(true);
  if (s.curGPXZoomIndex >= 0 && p.recreateGpxZoom) p.recreateGpxZoom();
  // The clock's step may have changed the sequence, so curSeq is tested again and the new position
  // decides whether a description is shown.
  if (kind == TJump::stepForward && s.curSeq && (!s.curSeq->gpxList || s.curSeq->gpxList->empty())) {
    p.view.displayLegDescription(s.curSeqNr, s.curLegNr, s.curLoopNr);
    p.timer.showNextInfoTTL = p.nowMs() + kLegDescriptionMs;
  }
}

// Switching on expects the buttons to be off already, as jump() leaves them. The early returns do
// not touch them, so they stay off for a group member who is not the host and in a leg that ends
// by distance.
void TRideJumps::enabledWardButtons(bool enable) {
  TRideState& s = p.state;
  TWardButtons& w = p.controls.ward;
  if (!enable) {
    w = TWardButtons{};
    return;
  }
  if (p.timer.gs.isGroupSession && !p.timer.gs.isGroupSessionHost) return;
  if (s.curLeg && s.curLeg->targetMeter > 0) return;
  const bool pause = s.buttons.pauseEnabled;
  // With no leg to follow, a step forward is offered only inside a long one-leg route, where 600 s
  // still end within the leg.
  const bool last = s.nextSeqNr >= s.sequenceCount();
  if (last)
    w.stepForward = s.curGpxData >= 0 && s.curSeq && s.curSeq->legCount() == 1 &&
                    s.legDurationRest > kRouteStepFrom && pause;
  else if (pause)
    w.stepForward = true;
  w.stepBackward = true;
  // A target distance in the workout turns off both 60 s jumps, while the steps by leg stay
  // available.
  const bool distances = s.exercise && s.exercise->containsTargetDistance();
  w.forward = w.backward = !distances;
}
