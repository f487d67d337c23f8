/*
 * Works on two levels that share the button flags in the ride state. The whole-ride pause stops
 * the exercise timer, then pauses the riders' sessions and, if it follows the ride, the player; a
 * group host also posts the new state. A rider's toggle pauses or resumes just his session when a
 * second panel or a group session is there, and otherwise goes through the whole-ride pause and
 * the injected resume. The auto-pause checks change no training: they test the latest power
 * against the current lap and leave a request flag behind.
 */
#include "app/ride/ride_pause.h"
#include "app/ride/ride_timing.h"

#include "foundation/mlog.h"
#include "model/training/training.h"

#include <cmath>

namespace {

using ride_timing::kAutoPauseCheckMs;
using ride_timing::kMsPerDay;

constexpr int kAutoPauseMinTarget = 10;  // W: a lap target up to this never auto-pauses

// Started and not stopped, read under the training's lock.
bool started(const TTraining& t) {
  // The lock is released on return, so the answer is a snapshot that may be outdated by the time
  // the caller acts on it.
  TTrainingGuard guard(t.mutex());
  return t.isStarted && !t.isStopped;
}

bool paused(const TTraining& t) {
  TTrainingGuard guard(t.mutex());
  return t.isPause;
}

// A session row; a table that refuses it is logged, the pause goes on.
void postRow(IRideGroup& group, int rider, int sessionStatus, int userStatus, double duration) {
  // Declared before the try block, so inUpdate is cleared whether postState returns or throws.
  TGroupRowsUpdate update(group);
  try {
    group.postState(rider, sessionStatus, userStatus, duration);
  } catch (const std::exception& e) {
    mlog::error("GroupSession update failed: " + QString::fromUtf8(e.what()));
  }
}

}  // namespace

TDateTime TRidePause::now() const { return rideDateTime(p.nowMs()); }

bool TRidePause::groupMember() const {
  return p.timer.gs.isGroupSession && !p.timer.gs.isGroupSessionHost;
}

// A second rider's panel is shown, or a group session runs: the rider's
// button is his alone.
bool TRidePause::twoRiderMode(int rider) const {
  // Looks at the other rider's panel: rider 0 tests riderPanelShown[1], rider 1 tests
  // riderPanelShown[0].
  return p.timer.gs.isGroupSession || p.settings.riderPanelShown[size_t(1 - rider)];
}

// Guards the callers that go on to use the rider's training and session without testing the
// pointers again.
bool TRidePause::riding(int rider) const {
  const TRideRider& r = p.state.riders[size_t(rider)];
  return r.trainingSet && r.training && r.session && started(*r.training);
}

// ---- the whole ride ------------------------------------------------------------------------

void TRidePause::btPauseClickX(const TControlId& sender) {
  TRideState& s = p.state;
  TRideButtons& b = s.buttons;
  // A pause sent by the session itself (sgGroupSession) skips this branch and stops the member's
  // timer like anyone else's.
  if (groupMember() && sender != "sgGroupSession") {
    // A member pauses his own riders; the session's clock goes on.
    for (int r = 0; r < 2; ++r)
      if (riding(r) && !paused(*s.riders[size_t(r)].training)) toggleRiderPause(r);
    b.playEnabled = b.playShown = true;
    b.pauseShown = false;
    b.stopEnabled = true;
    b.pauseEnabled = false;
    p.view.renderButtons(b);
    mlog::info("enabledPlay (btPauseClickX)");
    return;
  }
  b.pauseEnabled = false;
  b.riderPlayEnabled = {false, false};
  p.view.renderButtons(b);
  mlog::info("Start Pause");
  p.timer.exerciseTimerEnabled = false;
  s.lastTrainingValueCombinationX = now();
  if (p.restartCombination) p.restartCombination(s.lastTrainingValueCombinationX);
  // A rider who paused himself stays as he is.
  for (int r = 0; r < 2; ++r)
    if (riding(r) && !b.riderSelfPaused[size_t(r)] && !paused(*s.riders[size_t(r)].training))
      s.riders[size_t(r)].session->pause(s.getWorkoutInfo());
  // The player paused itself already when it asked.
  if (p.media.syncWithRide() && (sender == "btPause" || p.timer.gs.isGroupSession) &&
      sender != "btPlayerPause")
    p.media.pausePlayer(sender);
  b.stopEnabled = true;
  // A member paused by the session gets neither Play nor the riders' buttons enabled here.
  if (!groupMember()) {
    b.playEnabled = b.playShown = true;
    b.pauseShown = false;
    b.riderPlayEnabled = {true, true};
    mlog::info("enabledPlay (btPauseClickX-2)");
  }
  p.view.renderButtons(b);
  if (p.timer.gs.isGroupSession && p.timer.gs.isGroupSessionHost) {
    mlog::info("begin: Stop for waiting to GroupSession");
    postRow(p.group, -1, 4, 4, s.exerciseDurationGonePlanned);
  }
  mlog::info("Finish Start Pause");
}

// ---- one rider ------------------------------------------------------------------------------

void TRidePause::pauseTraining(int rider) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  r.session->pause(s.getWorkoutInfo());
  // Closes the open stretch of ridden time: begun at 120 and paused at 300, it adds 120 to 300.
  // The -1 set afterwards marks that none is open, so a second pause adds nothing.
  if (r.exerciseDoneStart >= 0)
    r.training->addExerciseDoneSeconds(r.exerciseDoneStart, s.exerciseDurationGonePlanned);
  r.exerciseDoneStart = -1;
  if (!p.timer.gs.isGroupSession) return;
  const TRideRider& other = s.riders[size_t(1 - rider)];
  // The done line is shared by both riders, so it ends only when the other one has no training or
  // is paused too.
  if (!other.trainingSet || !other.training || paused(*other.training)) {
    s.doneLine = false;
    p.view.clearDoneLines();
  }
  mlog::info("begin: pause training");
  postRow(p.group, rider, -1, 4, s.exerciseDurationGonePlanned);
  mlog::info("end: pause training");
}

void TRidePause::resumeTraining(int rider) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  if (p.beforeRiderResume) p.beforeRiderResume(rider);
  r.session->resume(s.getWorkoutInfo(), false);
  r.exerciseDoneStart = s.exerciseDurationGonePlanned;
  if (!p.timer.gs.isGroupSession) return;
  // If the other rider kept the line going, this rider joins it and its start stays where it was.
  if (!s.doneLine) {
    s.exerciseDoneStart = s.exerciseDurationGonePlanned;
    if (rider == 0) mlog::info("Create new done line");
    s.doneLine = true;
    p.view.startDoneLine();
  }
  mlog::info("begin: resume training");
  postRow(p.group, rider, -1, 3, s.exerciseDurationGonePlanned);
  mlog::info("end: resume training");
}

void TRidePause::toggleRiderPause(int rider) {
  TRideButtons& b = p.state.buttons;
  const size_t i = size_t(rider);
  b.riderPlayEnabled[i] = false;
  p.view.renderButtons(b);
  if (twoRiderMode(rider)) {
    // The caption changes even when no training follows it.
    b.riderSelfPaused[i] = !b.riderSelfPaused[i];
    b.riderPlayShown[i] = true;
    // A member's own pause leaves pauseEnabled false, so without the groupMember test he could not
    // resume from his button. The direction comes from the training's real pause state, not from
    // the flag just flipped.
    if (riding(rider) && (b.pauseEnabled || groupMember())) {
      if (paused(*p.state.riders[i].training)) resumeTraining(rider);
      else pauseTraining(rider);
    }
  } else if (!b.riderSelfPaused[i]) {
    if (b.pauseEnabled) {
      // The flag must be set after this call: btPauseClickX skips self-paused riders, so setting
      // it first would stop the clock but leave his session running.
      btPauseClickX("btPause");
      b.riderSelfPaused[i] = true;
    }
  } else if (b.playEnabled) {
    b.riderSelfPaused[i] = false;
    if (p.resume) p.resume("btPlay");
  }
  b.riderPlayEnabled[i] = true;
  p.view.renderButtons(b);
}

// ---- auto-pause ------------------------------------------------------------------------------

bool TRidePause::checkAutoPauseEnter(bool forRider1, TDateTime time) {
  TRideState& s = p.state;
  if (s.useOfGPXData > 0) return false;
  // One check every 4 s for both riders: the first caller takes the slot.
  TDateTime due = s.nextAutoPauseCheck.load();
  do {
    // Times are in days, so the difference is scaled to milliseconds and rounded. With due at
    // second 100, a call at 101 moves it to 105, and one at 103 gets -2000 and leaves. If another
    // thread wins the exchange, due is reloaded and tested again.
    if (std::llround((time - due) * kMsPerDay) < 0) return false;
  } while (!s.nextAutoPauseCheck.compare_exchange_weak(due, time + kAutoPauseCheckMs / kMsPerDay));
  const size_t i = forRider1 ? 0 : 1;
  if (!s.riders[i].autoPauseCheck || s.autoPauseRider[i] || s.autoPauseEnterRider[i]) return false;
  // The shared pointer keeps the training alive on this thread even if the ride lets go of it
  // meanwhile.
  const std::shared_ptr<TTraining> training = p.devices.recording(int(i));
  if (!training) return false;
  int target = 0;
  {
    // The lap is read under the lock and only its target is carried out of the block.
    TTrainingGuard guard(training->mutex());
    if (!training->isStarted || training->isStopped || training->isPause || !training->currentLap)
      return false;
    target = training->currentLap->targetWatt;
  }
  const int power = p.devices.lastWatt(int(i)).value_or(s.lastWatt[i].load());
  // A target of 10 is refused, while 11 with a power of 0 raises the request.
  if (target <= kAutoPauseMinTarget || power > 0) return false;
  s.autoPauseEnterRider[i] = true;
  return true;
}

bool TRidePause::checkAutoPauseLeave(bool forRider1) {
  TRideState& s = p.state;
  if (s.useOfGPXData > 0) return false;
  const size_t i = forRider1 ? 0 : 1;
  // Once a continue is requested, further power values are ignored until that flag is cleared.
  if (!s.riders[i].autoPauseCheck || !s.autoPauseRider[i] || s.autoPauseContinuedRider[i])
    return false;
  const int power = p.devices.lastWatt(int(i)).value_or(s.lastWatt[i].load());
  if (power <= 0) return false;
  s.autoPauseContinuedRider[i] = true;
  return true;
}

// ---- laps ------------------------------------------------------------------------------------

void TRidePause::btLapClick(int rider) {
  TRideState& s = p.state;
  if (!riding(rider)) return;
  // The combining is timed again only when the session reports a lap; the history view is
  // refreshed either way.
  if (s.riders[size_t(rider)].session->lap(true, s.getWorkoutInfo())) {
    s.lastTrainingValueCombinationX = now();
    if (p.restartCombination) p.restartCombination(s.lastTrainingValueCombinationX);
  }
  p.history.refreshTraining(rider);
}

void TRidePause::btTrainingLapClick() {
  btLapClick(0);
  btLapClick(1);
}
