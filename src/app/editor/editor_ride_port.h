#pragma once
// The editor's view of the ride: the ride's position and durations in
// TRideState that an edit of the loaded workout must keep right, and the
// ride engine's steps it asks for afterwards (the next leg, the distance
// target, the progress display, the current leg's targets).
//
// The ride position is kept by identity: before a structural edit the
// ridden sequence and leg are noted (TRideAnchor), and afterwards their new
// indices are looked up, so an edit elsewhere in the workout never moves the
// ride to another leg. Structural edits hold the ride state's routeMutex
// (lock()) as the ride's own jumps do, so the route follower never reads a
// half-changed workout. Main thread only.

#include "app/ride/ride_state.h"

#include <functional>
#include <mutex>

struct TEditorRideHooks {
  // TRideClock::initNextNr: the next leg after a change.
  std::function<void()> initNextNr;
  // TRideClock::checkForTargetMeter(0): the current leg's distance target.
  std::function<void()> checkForTargetMeter;
  // The exercise panel's elapsed and remaining times and duration line.
  std::function<void()> displayExerciseProgress;
  // The current leg's targets changed while the ride runs: the riders'
  // trainers get them at once.
  std::function<void()> legTargetsChanged;
  // The ride's buttons changed (play enabled or not).
  std::function<void()> buttonsChanged;
};

// The ridden leg and sequence as objects, noted before an edit.
struct TRideAnchor {
  const TSequence* seq = nullptr;
  const TLeg* leg = nullptr;
};

class TEditorRidePort {
public:
  TEditorRidePort(TRideState& state, TEditorRideHooks hooks) : s(state), hooks(std::move(hooks)) {}

  TRideState& state() { return s; }
  const TRideState& state() const { return s; }
  // The ride runs while its pause button is enabled.
  bool running() const { return s.buttons.pauseEnabled; }
  std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(s.routeMutex); }

  TRideAnchor anchor() const { return {s.curSeq, s.curLeg}; }
  // Finds the noted leg again in exercise: curSeqNr, curLegNr and the
  // pointers follow it (the round stays, within the sequence's rounds).
  // False when the leg is gone.
  bool refind(const TExercise& exercise, const TRideAnchor& noted);
  // The ride moves to leg 0, round 0 of sequence seqNr (when it exists) and
  // that leg starts over.
  void moveToSequenceStart(const TExercise& exercise, int seqNr);
  // The current leg starts over with its own duration.
  void restartCurrentLeg();
  // The workout grew (or shrank) by seconds: planned, real and remaining.
  void adjustDurations(double seconds);
  // Every duration 0 and no position: the workout lost its last sequence.
  void clearPosition();
  // Play enabled (its picture shown instead of Pause) or disabled; a
  // running ride keeps its pause button.
  void setPlayEnabled(bool enabled, const char* by);

  void initNextNr() { call(hooks.initNextNr); }
  void checkForTargetMeter() { call(hooks.checkForTargetMeter); }
  void displayExerciseProgress() { call(hooks.displayExerciseProgress); }
  // The edited leg's targets changed: the trainers follow when it is ridden.
  void legTargetsChanged(const TLeg* leg);
  // "Duration Line after change: gone/planned".
  void logDurationLine() const;

private:
  static void call(const std::function<void()>& fn) {
    if (fn) fn();
  }
  TRideState& s;
  TEditorRideHooks hooks;
};
