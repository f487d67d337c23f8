/*
 * Computes new durations and start positions that line legs, videos and songs up in time, and runs
 * the automatic music fill. The alignments turn a list into running end times and look for the
 * first end beyond a given moment. For playlist 2 the checks only compute, and the apply functions
 * call them and write the result, so both follow one rule. The music fill reaches the window only
 * through its ports and changes playlist 1 and the exercise.
 */
#include "app/editor/editor_playlists.h"

#include "foundation/mlog.h"
#include "media/playlist_grid_rows.h"
#include "model/workout/exercise.h"

#include <algorithm>
#include <cmath>

namespace {

// The sequence that owns leg, null when none does.
const TSequence* owningSequenceOfLeg(const TExercise& exercise, const TLeg* leg) {
  // Compares addresses, not contents, so two legs with equal values stay distinct and a copy of a
  // leg finds no owner.
  for (const auto& sequence : exercise.sequenceList)
    for (const auto& own : sequence->legList)
      if (own.get() == leg) return sequence.get();
  return nullptr;
}

// The first end time beyond s, nullopt when none lies beyond it.
std::optional<double> firstEndAfter(const std::vector<double>& ends, double s) {
  // Strictly beyond: something that already stops at an end is moved on to the next one. The first
  // hit is the nearest because running sums do not fall as long as no duration is negative.
  for (double e : ends)
    if (e > s) return e;
  return std::nullopt;
}

double startOfEntry(const TPlayList& list, int entry) {
  double sum = 0;
  for (int k = 0; k < entry; ++k) sum += list[k]->duration;
  return sum;
}

}  // namespace

std::vector<double> TEditorPlaylists::endTimes(const TPlayList& list) {
  std::vector<double> ends;
  double sum = 0;
  for (int k = 0; k < list.count(); ++k) {
    sum += list[k]->duration;
    ends.push_back(sum);
  }
  return ends;
}

int TEditorPlaylists::entryOf(int selected, int count) {
  if (count <= 0) return -1;
  if (selected < 0 || selected >= count) return count - 1;
  return selected;
}

std::optional<int> TEditorPlaylists::legToNextEnd(const TExercise& exercise,
                                                  const TPlayList& list1,
                                                  const TPlayList& list2, int legIndex,
                                                  bool fromStart) {
  const TPlayList& reference = list1.count() > 0 ? list1 : list2;
  if (reference.count() == 0) return std::nullopt;
  const TLegRefs legs = exercise.getAllLegs();
  if (legs.empty()) return std::nullopt;
  // The check for an empty list must come first: without legs the upper bound would be -1, below
  // the lower one, which std::clamp does not allow.
  legIndex = std::clamp(legIndex, 0, static_cast<int>(legs.size()) - 1);
  const TLeg* leg = legs[static_cast<size_t>(legIndex)];
  const TSequence* sequence = owningSequenceOfLeg(exercise, leg);
  if (!sequence || sequence->loops >= 2) return std::nullopt;

  double s = 0;
  for (int k = 0; k < legIndex; ++k) s += legs[static_cast<size_t>(k)]->duration;
  if (!fromStart) s += leg->duration;
  const std::optional<double> e = firstEndAfter(endTimes(reference), s);
  if (!e) return std::nullopt;
  // With songs ending at 200 and 420 s and legs of 120 and 150 s, the second leg runs from 120 to
  // 270. From its start the next end is 200, which cuts it to 80 s; from its end it is 420, which
  // stretches it to 300 s.
  const double d = *e - s;
  // Durations are whole seconds; a change that cuts to nothing is none.
  const int wanted = fromStart ? static_cast<int>(d) : leg->duration + static_cast<int>(d);
  // Fractions of a second were dropped above, so an end only 0.4 s away leaves the duration as it
  // is and counts as no change.
  if (wanted < 1 || wanted == leg->duration || wanted > TLeg::kMaxDuration) return std::nullopt;
  return wanted;
}

std::optional<double> TEditorPlaylists::playlistToNextEnd(const TPlayList& list1,
                                                          const TPlayList& list2, int entry,
                                                          bool fromStart) {
  if (list1.count() == 0 || list2.count() == 0) return std::nullopt;
  entry = entryOf(entry, list2.count());
  const TPlayEntry& e = *list2[entry];
  double s = startOfEntry(list2, entry);
  if (!fromStart) s += e.duration;
  const std::optional<double> end = firstEndAfter(endTimes(list1), s);
  if (!end) return std::nullopt;
  const double d = *end - s;
  double wanted = 0;
  if (fromStart) {
    // The file must hold d seconds from startPos on, as the entry will last exactly d.
    if (d == e.duration || e.maxDuration - e.startPos < d) return std::nullopt;
    wanted = d;
  } else {
    // Here d comes on top of the present duration. A file of 300 s played from 20 for 200 s has 80
    // s left, so a gap of 90 s is refused.
    if (e.maxDuration - e.duration - e.startPos < d) return std::nullopt;
    wanted = e.duration + d;
  }
  if (wanted < 0) wanted = e.maxDuration - e.startPos;
  return wanted;
}

bool TEditorPlaylists::applyPlaylistToNextEnd(const TPlayList& list1, TPlayList& list2, int entry,
                                              bool fromStart) {
  const std::optional<double> wanted = playlistToNextEnd(list1, list2, entry, fromStart);
  if (!wanted) return false;
  // The row must be resolved as in the check: a selection of -1 means the last entry and is no
  // index by itself.
  list2[entryOf(entry, list2.count())]->duration = *wanted;
  return true;
}

std::optional<TStartAdjustment> TEditorPlaylists::adjustStart(const TPlayList& list2, int entry) {
  if (list2.count() == 0) return std::nullopt;
  entry = entryOf(entry, list2.count());
  const TPlayEntry& e = *list2[entry];
  if (e.isPause()) return std::nullopt;
  // Searches backwards, so the nearest earlier entry of the file decides alone, even if an older
  // one stopped later.
  for (int k = entry - 1; k >= 0; --k) {
    const TPlayEntry& f = *list2[k];
    if (f.filename != e.filename) continue;
    const double stopped = f.startPos + f.duration;
    // An entry that already starts at or after that point is left as it is.
    if (e.startPos >= stopped) return std::nullopt;
    TStartAdjustment a;
    a.startPos = stopped;
    // If the earlier entry stopped at 130 and this one lasts 120 s of a 200 s file, 70 s remain
    // and become its duration. With an unknown length the old duration stands in for the file's
    // end; 120 - 130 is negative and is raised to 0.
    const double rest = e.maxDuration > 0 ? e.maxDuration - stopped : e.duration - stopped;
    a.duration = std::max(0.0, std::min(e.duration, rest));
    return a;
  }
  return std::nullopt;
}

bool TEditorPlaylists::applyAdjustStart(TPlayList& list2, int entry) {
  const std::optional<TStartAdjustment> a = adjustStart(list2, entry);
  if (!a) return false;
  TPlayEntry& e = *list2[entryOf(entry, list2.count())];
  e.startPos = a->startPos;
  e.duration = a->duration;
  return true;
}

TAutoMusicOutcome TEditorAutoMusic::run(bool fromAutoMusicButton, TExercise& exercise,
                                        TPlayList& list1, const TPlayList* list2,
                                        const TPlayList& playFiles, std::mt19937& random) {
  const bool list2Empty = !list2 || list2->count() == 0;
  // The selector comes up instead of a fill, and nothing is changed then. A held Ctrl key, an
  // entry in playlist 2 or an unset port for the videos or the selector leads straight to the
  // fill.
  if (fromAutoMusicButton && !(ports.ctrlHeld && ports.ctrlHeld()) && ports.showVideosChecked &&
      ports.showVideosChecked() && list2Empty && ports.showMediaSelector) {
    ports.showMediaSelector();
    return TAutoMusicOutcome::selectorShown;
  }
  // From here to the end there is no early return, so the hourglass is switched off on success and
  // failure alike. A new return in between would have to do the same.
  if (ports.hourglass) ports.hourglass(true);
  TAutoFillArgs args;
  args.longWorkout = exercise.getDuration() > kLongWorkoutSeconds;
  args.importedWorkout = exercise.importedExercise;
  args.sportType = exercise.sportType;
  args.atBegin = false;
  args.contentType = 0;
  const TLegRefs legs = exercise.getAllLegs();
  auto fill = ports.fill;
  if (!fill) fill = TPlayListFill::autoFillPlaylist;
  bool filled = fill(list1, playFiles, legs, args, random);
  // Only a fill that began with the normal rules gets a second try; a long workout has already
  // used the long-workout rules.
  if (!filled && !args.longWorkout) {
    args.longWorkout = true;
    filled = fill(list1, playFiles, legs, args, random);
  }
  if (filled) {
    mlog::info("autoFillPlaylist: successful");
    exercise.containsAudio = true;
    // A playlist name that is already set is kept. Otherwise "tour.sptx" gives "tour.sptp", the 5
    // being the length of the ending, while a name with another ending keeps it and gets ".sptp"
    // added.
    if (exercise.playlist.isEmpty() && !exercise.filename.isEmpty()) {
      QString name = exercise.filename;
      if (name.endsWith(QLatin1String(".sptx"), Qt::CaseInsensitive)) name.chop(5);
      exercise.playlist = name + QStringLiteral(".sptp");
    }
  } else {
    mlog::info("Not enough songs for " + exercise.name + " " + exercise.filename);
    if (ports.showError)
      ports.showError(2191, QStringLiteral(
                                "There aren´t enough songs to auto-fill this exercise.|You can "
                                "download our song library with code ´music´ on startpage (~300 "
                                "songs, 2GB)."));
  }
  if (ports.hourglass) ports.hourglass(false);
  return filled ? TAutoMusicOutcome::filled : TAutoMusicOutcome::notEnoughSongs;
}

double TEditorPlaylists::rowHeightSize(const TExercise* exercise, const TPlayList* list1, const TPlayList* list2,
                                       int standardRowHeight) {
  // Stays empty without an exercise; the size then comes from the playlists alone.
  std::vector<double> legs;
  if (exercise)
    for (const TLeg* leg : exercise->getAllLegs()) legs.push_back(leg->duration);
  return TPlayListGridRows::heightSize(standardRowHeight, {list1, list2}, legs);
}
