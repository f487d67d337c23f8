#pragma once
// The structural edits of the loaded workout: adding, deleting, merging,
// moving and clearing legs, sequences and their rounds, unrolling rounds,
// filling the workout up to the playlist, a leg's duration; and the
// live-edit rules that keep these edits away from what a running ride has
// passed. Every edit works on the editing position (editSeqNr, editLoopNr,
// editLegNr and the objects they name) and keeps the ride's position and
// durations right through TEditorRidePort: the ridden leg stays the same
// object, its numbers are looked up again, and the remaining time grows or
// shrinks by exactly what the ride will still ride. Main thread only.

#include "app/editor/editor_ride_port.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TExercise;
class TLeg;
class TSequence;

struct TEditPosition {
  int seqNr = -1, loopNr = -1, legNr = -1;
  TSequence* seq = nullptr;  // not owned
  TLeg* leg = nullptr;       // not owned
};

// What a playlist entry brings to the fill: its length and beat.
struct TPlaylistPart {
  double seconds = 0;
  int bpm = 0;
};

class TLegOperations {
public:
  TLegOperations(std::function<TExercise*()> exercise, TEditorRidePort& ride)
      : exercise(std::move(exercise)), ride(ride) {}

  TEditPosition edit;
  TExercise* workout() const { return exercise ? exercise() : nullptr; }
  TEditorRidePort& ridePort() { return ride; }

  // The editing position on a leg of a round; false (and nothing changed)
  // when the numbers name no leg.
  bool select(int seqNr, int loopNr, int legNr);
  // The edited sequence and leg follow the numbers again (after an edit
  // moved them), clamped into the workout; -1 and none without legs.
  void follow();
  // The workout has at least one leg.
  bool hasLegs() const;

  // Live-edit rules: always true while the ride does not run.
  bool canMoveLegDown() const;
  bool canMoveLegUp() const;
  bool canAddLeg() const;
  bool canDeleteLeg() const { return canDeleteLegAt(edit.seqNr, edit.legNr); }
  bool canDeleteLegAt(int seqNr, int legNr) const;
  bool canDecreaseLoops() const;

  // A new leg behind the edited one (a copy of it), or a default leg; with
  // newSequence, or without an edited sequence, in a new sequence behind
  // the edited one. duration: > 0 that length; 0 the copy's (a default
  // leg 0 s); < 0 the rest of the playlist when it is more than 10 s longer
  // than the workout, else the copy's (a default leg 180 s). rpm > 0
  // replaces the cadence.
  struct TNewLeg {
    int duration = -1;
    int rpm = -1;
    bool newSequence = false;
    double playlistSeconds = 0;  // the first playlist's length
    int defaultTarget = 60;      // the default leg's levelRatio
    bool run = false;            // a default leg of a run has resistance 0
  };
  TLeg* addLeg(const TNewLeg& request);
  bool deleteLeg();
  // The next leg's duration joins the edited leg; the next leg goes. Only
  // when the next leg may be deleted.
  bool mergeLeg();
  void clearAll();
  // Moves one leg (its object, with its translations) within or between
  // sequences; an emptied sequence goes.
  bool moveLeg(int fromSeq, int fromLeg, int toLeg, int toSeq);
  // Moves one leg into a new sequence made at place at (0 = in front of
  // the first); the leg's old sequence goes when emptied.
  bool moveLegToNewSequence(int fromSeq, int fromLeg, int at);
  // A leg of its own (not a copy) behind the last leg of the edited
  // sequence; the editing position stays where it is.
  TLeg* appendLeg(std::unique_ptr<TLeg> leg);
  // Rows are dragged only while no sequence repeats.
  bool canDragRows() const;
  // A leg row dragged from one grid row to another (1-based; beyond the
  // last row: behind the last leg): the leg moves as the drop asks, into
  // another sequence behind its first leg (later) or before its last
  // (earlier). False when refused or nothing moved.
  bool dropRow(int fromRow, int toRow);
  bool setLegDuration(int seconds);
  // Adds legs behind the last leg until the workout is as long as the
  // playlist; the number of legs added.
  int fillToPlaylist(const std::vector<TPlaylistPart>& entries);

  // Rounds of the edited sequence: plus and minus (when loops reach 2 the
  // skip flags come from the boxes; at 1 they are cleared).
  bool changeLoops(int delta, bool skipFirstBox = false, bool skipLastBox = false);
  bool setSkipFirstLeg(bool skip);
  bool setSkipLastLeg(bool skip);
  // The loop choice's items: "Loops", "1" … "20", "1", "2-" … "20-".
  static QStringList loopItems();
  // The item that shows a sequence ("3-" for 3 rounds with skipLastLeg).
  static QString loopItemOf(const TSequence& seq);
  // Applies an item; false when it changes nothing or is refused (a count
  // that would end the ridden sequence at or before the round being ridden).
  bool applyLoopItem(const QString& item);

  bool stepSequence(int delta);
  bool deleteSequence();
  // The rounds of the edited sequence become plain legs, in ride order.
  bool unrollSequence();

  // Seconds a sequence or the workout will be ridden (rounds and skips as
  // the ride order has them).
  static int riddenDuration(const TSequence& seq);
  static int riddenDuration(const TExercise& exercise);
  // What the ride will still ride from its position: the current leg's
  // rest and every leg after it in ride order.
  double remainingTime() const;

private:
  // After a structural edit: the ridden leg is found again (else the ride
  // moves to fallbackSeq's start) and the next leg follows; false when the
  // ride had to move.
  bool keepRide(const TRideAnchor& noted, int fallbackSeq);
  // After an edit the remaining time is what the ride will still ride from
  // its position; planned and real time change by as much, so the time
  // ridden stays what it was (a change in a round already passed moves
  // nothing).
  void settleDurations();
  // After a leg or sequence went (sequences remain): the ride stays on its
  // leg, or starts the edited sequence when its leg went with it.
  void afterRemoval(const TRideAnchor& noted, bool riddenGone);
  // The editing position, Play (by: the log's caller) and the progress.
  void finishRemoval(const char* by);

  bool sequenceIndex(int seqNr) const;
  void changeSequence(TSequence& seq, int loops, bool skipFirst, bool skipLast);
  TSequence* insertSequence(TExercise& exercise);
  std::unique_ptr<TLeg> newLeg(const TNewLeg& request, double workoutSeconds) const;

  std::function<TExercise*()> exercise;
  TEditorRidePort& ride;
};
