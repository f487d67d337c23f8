/*
 * Edits the legs, sequences and rounds of the loaded workout while a ride may be under way on the
 * same objects. A structural edit takes the ride lock, notes the ridden leg, changes the lists,
 * puts the ride back in place, and only then calls settleDurations, which works from that
 * position. The edit position follows by index instead: follow() clamps the indices and reloads
 * the pointers. addLeg, moveLeg and deleteLeg do not ask the live-edit checks themselves, so a
 * caller has to do so first.
 */
#include "app/editor/leg_operations.h"

#include "app/editor/editor_grid.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "model/workout/exercise.h"

#include <algorithm>
#include <cmath>

namespace {

// A playlist longer than the workout by more than this fills a new leg.
constexpr double kPlaylistRestMin = 10;
constexpr int kDefaultLegSeconds = 180;

}  // namespace

// ---- position -------------------------------------------------------------------------------

bool TLegOperations::select(int seqNr, int loopNr, int legNr) {
  TExercise* e = workout();
  if (e == nullptr || !sequenceIndex(seqNr)) return false;
  TSequence& seq = *e->sequenceList[size_t(seqNr)];
  if (legNr < 0 || legNr >= seq.legCount()) return false;
  edit = {seqNr, std::max(0, loopNr), legNr, &seq, seq.legList[size_t(legNr)].get()};
  return true;
}

// Needed after a removal, when edit.seq and edit.leg may point at deleted objects, so only the
// indices are trusted to start from. An index past the end goes to the last item; a sequence
// without legs gives -1 for leg and round.
void TLegOperations::follow() {
  TExercise* e = workout();
  if (e == nullptr || e->sequenceList.empty()) {
    edit = {};
    return;
  }
  edit.seqNr = std::clamp(edit.seqNr, 0, int(e->sequenceList.size()) - 1);
  edit.seq = e->sequenceList[size_t(edit.seqNr)].get();
  if (edit.seq->legCount() == 0) {
    edit.legNr = edit.loopNr = -1;
    edit.leg = nullptr;
    return;
  }
  edit.legNr = std::clamp(edit.legNr, 0, edit.seq->legCount() - 1);
  edit.loopNr = std::clamp(edit.loopNr, 0, std::max(0, edit.seq->loops - 1));
  edit.leg = edit.seq->legList[size_t(edit.legNr)].get();
}

bool TLegOperations::hasLegs() const {
  const TExercise* e = workout();
  return e != nullptr && e->getLegCount() > 0;
}

bool TLegOperations::sequenceIndex(int seqNr) const {
  const TExercise* e = workout();
  return e != nullptr && seqNr >= 0 && seqNr < int(e->sequenceList.size());
}

// ---- live-edit rules ------------------------------------------------------------------------

bool TLegOperations::canMoveLegDown() const {
  const TRideState& s = ride.state();
  return !ride.running() || edit.seqNr != s.curSeqNr || s.curLegNr < edit.legNr;
}

bool TLegOperations::canMoveLegUp() const {
  const TRideState& s = ride.state();
  // The leg's new place, legNr - 1, must still lie behind the ridden leg: with leg 2 ridden, leg 4
  // may move up but leg 3 may not.
  return !ride.running() || edit.seqNr != s.curSeqNr || s.curLegNr < edit.legNr - 1;
}

bool TLegOperations::canAddLeg() const {
  const TRideState& s = ride.state();
  // The new leg goes in behind the edited one, so adding at the ridden leg itself is allowed.
  return !ride.running() ||
         !(edit.seqNr < s.curSeqNr || (edit.seqNr == s.curSeqNr && edit.legNr < s.curLegNr));
}

bool TLegOperations::canDeleteLegAt(int seqNr, int legNr) const {
  const TRideState& s = ride.state();
  return !ride.running() || !(seqNr < s.curSeqNr || (seqNr == s.curSeqNr && s.curLegNr >= legNr));
}

bool TLegOperations::canDecreaseLoops() const {
  const TRideState& s = ride.state();
  if (!ride.running() || edit.seqNr != s.curSeqNr) return true;
  // curLoopNr counts from 0: with 3 rounds, 2 is the last one, and taking a round away would
  // remove the one being ridden.
  return s.curSeq == nullptr || s.curSeq->loops != s.curLoopNr + 1;
}

// ---- durations ------------------------------------------------------------------------------

int TLegOperations::riddenDuration(const TSequence& seq) {
  const int loops = std::min(seq.loops, TSequence::kMaxLoops);
  // Summed in 64 bits and capped on return, so a long workout cannot overflow the int.
  qint64 sum = 0;
  for (int r = 0; r < loops; ++r)
    for (int l = 0; l < seq.legCount(); ++l)
      if (TEditorGrid::ridden(loops, seq.legCount(), seq.skipFirstLeg, seq.skipLastLeg, r, l))
        sum += seq.legList[size_t(l)]->duration;
  return int(std::min<qint64>(sum, std::numeric_limits<int>::max()));
}

int TLegOperations::riddenDuration(const TExercise& exercise) {
  qint64 sum = 0;
  for (const auto& seq : exercise.sequenceList) sum += riddenDuration(*seq);
  return int(std::min<qint64>(sum, std::numeric_limits<int>::max()));
}

// Adds the ridden legs behind the ride's position to the rest of the current leg: 40 s left with
// legs of 120 and 60 s to come gives 220. The position and legDurationRest must be up to date
// before the call. Without a current leg the result is 0.
double TLegOperations::remainingTime() const {
  const TExercise* e = workout();
  const TRideState& s = ride.state();
  if (e == nullptr || s.curLeg == nullptr) return 0;
  double rest = s.legDurationRest;
  bool after = false;
  const auto& sequences = e->sequenceList;
  for (int seqNr = std::max(0, s.curSeqNr); seqNr < int(sequences.size()); ++seqNr) {
    const TSequence& seq = *sequences[size_t(seqNr)];
    const int loops = std::min(seq.loops, TSequence::kMaxLoops);
    for (int r = 0; r < loops; ++r)
      for (int l = 0; l < seq.legCount(); ++l) {
        if (!TEditorGrid::ridden(loops, seq.legCount(), seq.skipFirstLeg, seq.skipLastLeg, r, l)) continue;
        if (after) rest += seq.legList[size_t(l)]->duration;
        else if (seqNr == s.curSeqNr && r == s.curLoopNr && l == s.curLegNr) after = true;
      }
  }
  return rest;
}

// The change in remaining time goes to all three totals alike. If 600 s were left and a 180 s leg
// is added ahead, remainingTime() is 780 and each total grows by 180. Edits behind the ride change
// nothing.
void TLegOperations::settleDurations() {
  ride.adjustDurations(remainingTime() - ride.state().exerciseDurationRest);
}

// False only when the ridden leg was lost and the ride restarted at fallbackSeq. The next leg is
// worked out in either case, because an edit can change what follows a leg that stayed.
bool TLegOperations::keepRide(const TRideAnchor& noted, int fallbackSeq) {
  TExercise* e = workout();
  if (e == nullptr) return true;
  bool kept = true;
  if (!ride.refind(*e, noted) && noted.leg != nullptr) {
    ride.moveToSequenceStart(*e, fallbackSeq);
    kept = false;
  }
  ride.initNextNr();
  return kept;
}


// ---- legs -----------------------------------------------------------------------------------

std::unique_ptr<TLeg> TLegOperations::newLeg(const TNewLeg& r, double workoutSeconds) const {
  // A negative duration asks for the playlist's rest: a 1900 s playlist over an 1800 s workout
  // gives a 100 s leg. With a rest of 10 s or less, a copied leg keeps its duration and a fresh
  // one gets 180 s.
  const double playlistRest = r.playlistSeconds - workoutSeconds;
  std::unique_ptr<TLeg> leg;
  if (edit.leg != nullptr) {
    leg = edit.leg->copyLeg();
    leg->bpmDefault = true;
    if (r.duration > 0) leg->duration = r.duration;
    else if (r.duration < 0 && playlistRest > kPlaylistRestMin)
      leg->duration = TIntegerUtils::roundEven(playlistRest);
  } else {
    leg = std::make_unique<TLeg>();
    leg->legLevel = TLegLevel::S;
    leg->rpm = 80;
    leg->bpmMin = leg->bpmMax = 60;
    leg->bpmDefault = true;
    leg->levelRatio = r.defaultTarget;
    leg->levelRatio5s = leg->levelRatio1m = -1;
    leg->levelResistance = r.run ? 0 : -99;
    if (r.duration < 0)
      leg->duration = playlistRest > kPlaylistRestMin ? TIntegerUtils::roundEven(playlistRest)
                                                      : kDefaultLegSeconds;
    else leg->duration = r.duration;
  }
  if (r.rpm > 0) leg->rpm = r.rpm;
  leg->duration = std::clamp(leg->duration, 0, TLeg::kMaxDuration);
  return leg;
}

// The new sequence is empty, so a leg must follow under the same lock; legNr -1 makes addLeg
// append it. The raw pointer stays valid after the move, as only ownership passes to the list.
TSequence* TLegOperations::insertSequence(TExercise& e) {
  auto seq = std::make_unique<TSequence>();
  seq->name = "Seq " + QString::number(e.sequenceList.size() + 1);
  const bool append = edit.seqNr < 0 || edit.seqNr >= int(e.sequenceList.size()) - 1;
  const int at = append ? int(e.sequenceList.size()) : edit.seqNr + 1;
  TSequence* made = seq.get();
  e.sequenceList.insert(e.sequenceList.begin() + at, std::move(seq));
  edit = {at, 0, -1, made, nullptr};
  return made;
}

TLeg* TLegOperations::addLeg(const TNewLeg& request) {
  TExercise* e = workout();
  if (e == nullptr) return nullptr;
  auto guard = ride.lock();
  const TRideAnchor noted = ride.anchor();
  // Built before insertSequence, which clears edit.leg and with it the leg to copy.
  std::unique_ptr<TLeg> leg = newLeg(request, riddenDuration(*e));
  if (edit.seq == nullptr || request.newSequence || !sequenceIndex(edit.seqNr)) insertSequence(*e);
  TSequence& seq = *edit.seq;
  const bool append = edit.legNr < 0 || edit.legNr >= seq.legCount() - 1;
  const int at = append ? seq.legCount() : edit.legNr + 1;
  TLeg* made = leg.get();
  seq.legList.insert(seq.legList.begin() + at, std::move(leg));
  edit.legNr = at;
  edit.leg = made;
  edit.loopNr = std::max(0, edit.loopNr);
  TRideState& s = ride.state();
  if ((s.curLegNr == -1 && s.curSeqNr == -1) || noted.leg == nullptr) {
    // The workout had no ride position: the ride stands at its first leg.
    ride.moveToSequenceStart(*e, 0);
    ride.initNextNr();
  } else {
    keepRide(noted, s.curSeqNr);
  }
  settleDurations();
  ride.displayExerciseProgress();
  ride.setPlayEnabled(true, "btLegNewClick");
  ride.logDurationLine();
  return made;
}

bool TLegOperations::deleteLeg() {
  TExercise* e = workout();
  if (e == nullptr || !sequenceIndex(edit.seqNr) || edit.seq == nullptr || edit.legNr < 0 ||
      edit.legNr >= edit.seq->legCount()) {
    mlog::info(QString("Strange editLeg-Infos: %1 %2 %3").arg(edit.seqNr).arg(edit.legNr).arg(edit.loopNr));
    return false;
  }
  auto guard = ride.lock();
  const TRideAnchor noted = ride.anchor();
  // Compared before the erase, while the leg still exists.
  const bool ridden = edit.seq->legList[size_t(edit.legNr)].get() == noted.leg;
  TSequence* seq = edit.seq;
  seq->legList.erase(seq->legList.begin() + edit.legNr);
  bool sequenceGone = false;
  if (seq->legList.empty()) {
    const bool wasRidden = seq == noted.seq;
    e->sequenceList.erase(e->sequenceList.begin() + edit.seqNr);
    // When the last sequence went, the index steps back; otherwise it now names the one that
    // followed.
    if (edit.seqNr == int(e->sequenceList.size())) --edit.seqNr;
    edit.loopNr = edit.legNr = 0;
    sequenceGone = wasRidden;
  }
  if (e->sequenceList.empty()) {
    ride.clearPosition();
    edit = {};
  } else {
    // The ridden leg gone, the ride goes on at its sequence's start.
    afterRemoval(noted, ridden || sequenceGone);
  }
  finishRemoval("btLegDeleteClick");
  return true;
}

// seqNr is read after the erase, so a ride that lost its leg restarts at what now stands there:
// with sequence 1 of 0 to 2 deleted, that is the former sequence 2. The noted pointer is then
// stale and is not looked up.
void TLegOperations::afterRemoval(const TRideAnchor& noted, bool riddenGone) {
  TExercise* e = workout();
  const int seqNr = std::max(0, edit.seqNr);
  if (riddenGone) {
    ride.moveToSequenceStart(*e, seqNr);
    ride.initNextNr();
  } else {
    keepRide(noted, seqNr);
  }
  settleDurations();
}

void TLegOperations::finishRemoval(const char* by) {
  // Comes first, because edit.leg may still point at the deleted leg.
  follow();
  if (!hasLegs()) ride.setPlayEnabled(false, by);
  ride.displayExerciseProgress();
  ride.logDurationLine();
}

// The edited leg keeps its own targets and takes over the duration of the next leg in its
// sequence, which is removed. During a ride that next leg must lie behind the ridden one.
bool TLegOperations::mergeLeg() {
  TExercise* e = workout();
  if (e == nullptr || edit.seq == nullptr || edit.leg == nullptr) return false;
  const int next = edit.legNr + 1;
  if (next >= edit.seq->legCount() || !canDeleteLegAt(edit.seqNr, next)) return false;
  auto guard = ride.lock();
  const TRideAnchor noted = ride.anchor();
  const int added = edit.seq->legList[size_t(next)]->duration;
  edit.leg->duration = std::min(edit.leg->duration + added, TLeg::kMaxDuration);
  edit.seq->legList.erase(edit.seq->legList.begin() + next);
  TRideState& s = ride.state();
  // The ridden leg's clock has to grow before settleDurations(), which starts from
  // legDurationRest.
  if (edit.leg == noted.leg) {
    s.legDuration += added;
    s.legDurationRest += added;
  }
  // Unchanged, unless the merged leg is now the one a skip flag leaves out.
  keepRide(noted, edit.seqNr);
  settleDurations();
  ride.displayExerciseProgress();
  ride.logDurationLine();
  return true;
}

void TLegOperations::clearAll() {
  TExercise* e = workout();
  if (e == nullptr) return;
  auto guard = ride.lock();
  while (!e->sequenceList.empty()) {
    TSequence& last = *e->sequenceList.back();
    while (!last.legList.empty()) last.legList.pop_back();
    e->sequenceList.pop_back();
  }
  // Done under the same lock as the deletion, so no other holder of it finds pointers to deleted
  // legs.
  ride.clearPosition();
  edit = {};
  ride.setPlayEnabled(false, "btLegClearClick");
  ride.displayExerciseProgress();
  ride.logDurationLine();
}

// toLeg is the index after the leg was taken out: moving leg 0 of A B C D to 2 gives B C A D. The
// object itself moves, so a ridden leg is found again by its address.
bool TLegOperations::moveLeg(int fromSeq, int fromLeg, int toLeg, int toSeq) {
  TExercise* e = workout();
  if (e == nullptr || !sequenceIndex(fromSeq) || !sequenceIndex(toSeq)) return false;
  TSequence& from = *e->sequenceList[size_t(fromSeq)];
  TSequence& to = *e->sequenceList[size_t(toSeq)];
  if (fromLeg < 0 || fromLeg >= from.legCount()) return false;
  auto guard = ride.lock();
  const TRideAnchor noted = ride.anchor();
  const TLeg* moved = from.legList[size_t(fromLeg)].get();
  std::unique_ptr<TLeg> leg = std::move(from.legList[size_t(fromLeg)]);
  from.legList.erase(from.legList.begin() + fromLeg);
  toLeg = std::clamp(toLeg, 0, to.legCount());
  to.legList.insert(to.legList.begin() + toLeg, std::move(leg));
  // An emptied source sequence is removed; if it lay before the target, the target's index drops
  // by one.
  if (fromSeq != toSeq && from.legList.empty()) {
    e->sequenceList.erase(e->sequenceList.begin() + fromSeq);
    if (fromSeq < toSeq) --toSeq;
  }
  edit.seqNr = toSeq;
  edit.legNr = toLeg;
  edit.loopNr = 0;
  follow();
  keepRide(noted, std::max(0, toSeq));
  // The ridden leg starts over only when it was the one moved.
  if (moved == noted.leg) ride.restartCurrentLeg();
  settleDurations();
  ride.displayExerciseProgress();
  ride.logDurationLine();
  return true;
}

bool TLegOperations::moveLegToNewSequence(int fromSeq, int fromLeg, int at) {
  TExercise* e = workout();
  if (e == nullptr || !sequenceIndex(fromSeq)) return false;
  if (fromLeg < 0 || fromLeg >= e->sequenceList[size_t(fromSeq)]->legCount()) return false;
  at = std::clamp(at, 0, int(e->sequenceList.size()));
  // One lock over both steps: the ride never sees the empty sequence.
  auto guard = ride.lock();
  auto seq = std::make_unique<TSequence>();
  seq->name = "Seq " + QString::number(e->sequenceList.size() + 1);
  e->sequenceList.insert(e->sequenceList.begin() + at, std::move(seq));
  // The new sequence pushed the source back: with at 1, source 2 is now 3. moveLeg locks again,
  // which the recursive mutex allows.
  if (fromSeq >= at) ++fromSeq;
  return moveLeg(fromSeq, fromLeg, 0, at);
}

// Adds behind the sequence's last leg, whichever is selected, and leaves the edit position alone.
// Unlike addLeg it gives the ride no position when there was none.
TLeg* TLegOperations::appendLeg(std::unique_ptr<TLeg> leg) {
  TExercise* e = workout();
  if (e == nullptr || leg == nullptr || edit.seq == nullptr || !sequenceIndex(edit.seqNr)) return nullptr;
  auto guard = ride.lock();
  const TRideAnchor noted = ride.anchor();
  TLeg* made = leg.get();
  edit.seq->legList.push_back(std::move(leg));
  if (noted.leg != nullptr) keepRide(noted, ride.state().curSeqNr);
  settleDurations();
  ride.displayExerciseProgress();
  return made;
}

bool TLegOperations::canDragRows() const {
  const TExercise* e = workout();
  // dropRow counts one row per leg, which holds only while no sequence repeats.
  return e != nullptr && !e->containsLoops();
}

bool TLegOperations::dropRow(int fromRow, int toRow) {
  TExercise* e = workout();
  if (!canDragRows() || e->sequenceList.empty()) return false;
  if (toRow <= 0) toRow = 1;
  int fromSeq = -1, fromLeg = -1, toSeq = -1, toLeg = -1;
  int row = 0;
  for (int s = 0; s < int(e->sequenceList.size()); ++s)
    for (int l = 0; l < e->sequenceList[size_t(s)]->legCount(); ++l) {
      ++row;
      if (row == fromRow) fromSeq = s, fromLeg = l;
      if (row == toRow) toSeq = s, toLeg = l;
    }
  // Below the last leg: the last sequence, behind its last leg.
  if (toSeq < 0) toSeq = int(e->sequenceList.size()) - 1;
  if (toLeg < 0) toLeg = std::max(0, e->sequenceList[size_t(toSeq)]->legCount() - 1);
  if (fromSeq < 0 || fromLeg < 0 || (fromSeq == toSeq && fromLeg == toLeg)) return false;
  const int legs = e->sequenceList[size_t(toSeq)]->legCount();
  // Between sequences the target row picks only the sequence: moving down lands behind its first
  // leg, moving up before its last. With 2 and 3 legs, row 1 dropped on row 4 or 5 becomes leg 1
  // of the second sequence.
  if (toSeq > fromSeq) toLeg = legs > 0 ? 1 : 0;
  else if (toSeq < fromSeq) toLeg = legs > 0 ? legs - 1 : 0;
  return moveLeg(fromSeq, fromLeg, toLeg, toSeq);
}

bool TLegOperations::setLegDuration(int seconds) {
  if (edit.leg == nullptr || edit.seq == nullptr) return false;
  seconds = std::clamp(seconds, 0, TLeg::kMaxDuration);
  if (seconds == edit.leg->duration) return false;
  const int old = edit.leg->duration;
  TRideState& s = ride.state();
  // A ridden leg of 300 s with 100 s left, set to 360 s, has 160 s left.
  if (edit.leg == s.curLeg) {
    s.legDurationRest += seconds - old;
    s.legDuration = seconds;
  }
  edit.leg->duration = seconds;
  settleDurations();
  ride.displayExerciseProgress();
  ride.logDurationLine();
  return true;
}

// Finds where the workout ends in the playlist and adds a leg for each entry from there on. With a
// 500 s workout and three entries of 200 s, the sums 200, 400, 600 pass it in the third, whose leg
// gets the missing 100 s. A playlist that does not outlast the workout adds nothing.
int TLegOperations::fillToPlaylist(const std::vector<TPlaylistPart>& entries) {
  TExercise* e = workout();
  if (e == nullptr) return 0;
  const qint64 workoutSeconds = riddenDuration(*e);
  qint64 sum = 0;
  int start = -1;
  qint64 partial = 0;
  for (int i = 0; i < int(entries.size()); ++i) {
    sum = qint64(std::trunc(double(sum) + entries[size_t(i)].seconds));
    if (sum == workoutSeconds) {
      start = i + 1;
      break;
    }
    if (sum > workoutSeconds) {
      start = i;
      partial = sum - workoutSeconds;
      break;
    }
  }
  if (start < 0 || start >= int(entries.size())) return 0;
  // New legs go behind the workout's last leg.
  if (!e->sequenceList.empty()) {
    edit.seqNr = int(e->sequenceList.size()) - 1;
    edit.seq = e->sequenceList.back().get();
    edit.legNr = edit.seq->legCount() - 1;
    edit.loopNr = 0;
    edit.leg = edit.legNr >= 0 ? edit.seq->legList.back().get() : nullptr;
  }
  int added = 0;
  for (int i = start; i < int(entries.size()); ++i) {
    TNewLeg request;
    request.duration = int(i == start && partial > 0 ? partial : qint64(std::trunc(entries[size_t(i)].seconds)));
    request.rpm = entries[size_t(i)].bpm;
    // addLeg would read 0 as "keep the copied duration" and a negative value as the playlist's
    // rest.
    if (request.duration <= 0) continue;
    if (addLeg(request)) ++added;
  }
  return added;
}

// ---- rounds ---------------------------------------------------------------------------------

void TLegOperations::changeSequence(TSequence& seq, int loops, bool skipFirst, bool skipLast) {
  auto guard = ride.lock();
  const TRideAnchor noted = ride.anchor();
  // The durations before and after serve the log only; the ride's totals come from
  // settleDurations(). keepRide also brings curLoopNr back within the new number of rounds.
  const int before = riddenDuration(seq);
  mlog::info("oldSeqDur " + QString::number(before) + " " + QString::number(seq.loops));
  seq.loops = std::clamp(loops, 1, TSequence::kMaxLoops);
  seq.skipFirstLeg = skipFirst;
  seq.skipLastLeg = skipLast;
  const int after = riddenDuration(seq);
  mlog::info("nwSeqDur->diffDur " + QString::number(after) + "->" + QString::number(after - before));
  keepRide(noted, std::max(0, ride.state().curSeqNr));
  settleDurations();
  follow();
  ride.displayExerciseProgress();
  ride.logDurationLine();
}

bool TLegOperations::changeLoops(int delta, bool skipFirstBox, bool skipLastBox) {
  if (edit.seq == nullptr || delta == 0) return false;
  TSequence& seq = *edit.seq;
  if (delta < 0 && (seq.loops <= 1 || !canDecreaseLoops())) return false;
  const int loops = std::clamp(seq.loops + delta, 1, TSequence::kMaxLoops);
  if (loops == seq.loops) return false;
  bool first = seq.skipFirstLeg, last = seq.skipLastLeg;
  // The boxes count only on the step from 1 round to 2. Beyond that the sequence keeps its flags,
  // and back at 1 round both are cleared.
  if (delta > 0 && loops == 2) first = skipFirstBox, last = skipLastBox;
  if (loops <= 1) first = last = false;
  changeSequence(seq, loops, first, last);
  return true;
}

bool TLegOperations::setSkipFirstLeg(bool skip) {
  if (edit.seq == nullptr || edit.seq->skipFirstLeg == skip) return false;
  changeSequence(*edit.seq, edit.seq->loops, skip, edit.seq->skipLastLeg);
  return true;
}

bool TLegOperations::setSkipLastLeg(bool skip) {
  if (edit.seq == nullptr || edit.seq->skipLastLeg == skip) return false;
  changeSequence(*edit.seq, edit.seq->loops, edit.seq->skipFirstLeg, skip);
  return true;
}

QStringList TLegOperations::loopItems() {
  return {"Loops", "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",   "9",   "10",  "15",  "20",
          "1",     "2-", "3-", "4-", "5-", "6-", "7-", "8-", "9-", "10-", "15-", "20-"};
}

// 3 rounds with both flags give "-3-", a form applyLoopItem can read back.
QString TLegOperations::loopItemOf(const TSequence& seq) {
  QString text = QString::number(seq.loops);
  if (seq.skipFirstLeg) text.prepend('-');
  if (seq.skipLastLeg) text.append('-');
  return text;
}

bool TLegOperations::applyLoopItem(const QString& item) {
  if (edit.seq == nullptr) return false;
  const bool first = item.startsWith('-');
  const bool last = item.size() > 1 && item.endsWith('-');
  bool ok = false;
  const int loops = QString(item).remove('-').toInt(&ok);
  if (!ok || loops < 1) return false;
  TSequence& seq = *edit.seq;
  const bool skipFirst = loops > 1 && first;
  const bool skipLast = loops > 1 && last;
  if (loops == seq.loops && skipFirst == seq.skipFirstLeg && skipLast == seq.skipLastLeg) return false;
  const TRideState& s = ride.state();
  // Of 5 rounds with the ride in the third (curLoopNr 2), a cut to 4 is accepted and a cut to 3
  // refused.
  if (ride.running() && &seq == s.curSeq && loops < seq.loops && loops <= s.curLoopNr + 1) {
    mlog::info(QString("Loops %1 refused: the ride is in round %2 of this sequence")
                   .arg(loops)
                   .arg(s.curLoopNr + 1));
    return false;
  }
  changeSequence(seq, loops, skipFirst, skipLast);
  return true;
}

// ---- sequences ------------------------------------------------------------------------------

bool TLegOperations::stepSequence(int delta) {
  TExercise* e = workout();
  if (e == nullptr || e->sequenceList.empty()) return false;
  // Stops at the first and last sequence; the result is true even if nothing moved.
  edit.seqNr = std::clamp(edit.seqNr + delta, 0, int(e->sequenceList.size()) - 1);
  edit.legNr = 0;
  edit.loopNr = 0;
  follow();
  return true;
}

bool TLegOperations::deleteSequence() {
  TExercise* e = workout();
  if (e == nullptr || !sequenceIndex(edit.seqNr)) {
    mlog::info(QString("Strange editSeq-Infos: %1 %2 %3 %4")
                   .arg(edit.seqNr)
                   .arg(edit.legNr)
                   .arg(edit.loopNr)
                   .arg(e ? int(e->sequenceList.size()) : 0));
    return false;
  }
  auto guard = ride.lock();
  const TRideAnchor noted = ride.anchor();
  const bool wasRidden = e->sequenceList[size_t(edit.seqNr)].get() == noted.seq;
  e->sequenceList.erase(e->sequenceList.begin() + edit.seqNr);
  if (edit.seqNr == int(e->sequenceList.size())) --edit.seqNr;
  edit.loopNr = edit.legNr = 0;
  if (e->sequenceList.empty()) {
    ride.clearPosition();
    edit = {};
  } else {
    afterRemoval(noted, wasRidden);
  }
  finishRemoval("btEditorSeqDeleteClick");
  return true;
}

// Writes the rounds out as single legs: A B with 3 rounds and skipLastLeg becomes A B A B A in 1
// round. The ridden time stays the same, so settleDurations() is not called.
bool TLegOperations::unrollSequence() {
  if (edit.seq == nullptr || edit.seq->legCount() == 0) return false;
  TSequence& seq = *edit.seq;
  const int loops = std::min(seq.loops, TSequence::kMaxLoops);
  if (loops <= 1 && !seq.skipFirstLeg && !seq.skipLastLeg) return false;
  auto guard = ride.lock();
  const TRideAnchor noted = ride.anchor();
  TRideState& s = ride.state();
  // The ridden leg's place in the unrolled list: the rows before it.
  int riddenIndex = -1;
  if (noted.seq == &seq) {
    // In that example a ride at curLoopNr 1, leg 0 has two rows before it and gets index 2.
    riddenIndex = 0;
    for (int r = 0; r < loops; ++r)
      for (int l = 0; l < seq.legCount(); ++l) {
        if (r == s.curLoopNr && l == s.curLegNr) r = loops, l = seq.legCount();
        else if (TEditorGrid::ridden(loops, seq.legCount(), seq.skipFirstLeg, seq.skipLastLeg, r, l))
          ++riddenIndex;
      }
  }
  // Fixed before copying, as legCount() grows with each push_back.
  const int pattern = seq.legCount();
  for (int r = 1; r < loops; ++r)
    for (int l = 0; l < pattern; ++l) {
      if (r == loops - 1 && seq.skipLastLeg && l == pattern - 1) continue;
      seq.legList.push_back(seq.legList[size_t(l)]->copyLeg());
    }
  // Removed last, because the copies above are read by their original indices.
  if (loops > 1 && seq.skipFirstLeg) seq.legList.erase(seq.legList.begin());
  seq.loops = 1;
  seq.skipFirstLeg = seq.skipLastLeg = false;
  edit.loopNr = 0;
  // The ride may now belong on a copy made for a later round, so its place is set by index; refind
  // would send it back to the first round's leg. The time ridden in the leg is kept.
  if (riddenIndex >= 0 && riddenIndex < seq.legCount()) {
    s.curLegNr = riddenIndex;
    s.curLoopNr = 0;
    s.curLeg = seq.legList[size_t(riddenIndex)].get();
    ride.initNextNr();
  } else {
    keepRide(noted, std::max(0, s.curSeqNr));
  }
  follow();
  ride.logDurationLine();
  return true;
}
