/*
 * Holds the rules for editing a workout's two playlists: which list a file belongs to, how a new
 * entry gets its length, whether its times fit, how long a pause should be, and shuffling. The
 * functions keep no state; they work on the lists passed in and reach the duration sources through
 * the given ports. newEntry and pauseEntry only build entries, and adding them is left to the
 * caller. setContains recomputes the audio and video flags from the entries, so it has to run
 * again after a list changes.
 */
#include "media/play_list_edit.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/workout/exercise.h"

#include <cmath>
#include <exception>

namespace {

QString playListLowerPath(const QString& path) { return QString(path).replace(u'\\', u'/').toLower(); }

QString withoutExtension(const QString& file) {
  const int dot = file.lastIndexOf(u'.');
  const int slash = std::max(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\'));
  // The dot counts only after the last slash: "a.b/song" stays whole. Unlike
  // TPlayList::similarName, the folder is kept.
  return dot > slash ? file.left(dot) : file;
}

}  // namespace

bool TPlayListEdit::isFreeMedia(const QString& path) {
  return playListLowerPath(path).contains("media/freemedia");
}

bool TPlayListEdit::isRouteVideo(const QString& path) {
  // Needs a slash on both sides, so only a folder named exactly "gpx", in any case, matches.
  return playListLowerPath(path).contains("/gpx/");
}

int TPlayListEdit::playerListFor(const QString& file, bool imageChosen) {
  if (TFileUtils::isAudio(file)) return 1;
  if (TFileUtils::isImage(file)) return 2;
  if (isFreeMedia(file)) return isRouteVideo(file) ? 2 : 1;
  // A video outside the free media follows the rider's choice of a picture list; editorListFor
  // returns askRider for the same file.
  return imageChosen ? 2 : 1;
}

int TPlayListEdit::editorListFor(const QString& file) {
  if (TFileUtils::isAudio(file)) return 1;
  if (TFileUtils::isImage(file)) return 2;
  if (isFreeMedia(file)) return isRouteVideo(file) ? 2 : 1;
  return askRider;
}

bool TPlayListEdit::addedTwice(const TPlayList& list1, const QString& file) {
  // Compares folder and name without the extension, so "x/song.mp3" and "x/song.mp4" count as the
  // same.
  const QString bare = withoutExtension(file);
  for (int i = 0; i < list1.count(); ++i)
    if (withoutExtension(list1[i]->filename) == bare) return true;
  return false;
}

TNewEntry TPlayListEdit::newEntry(const QString& text, int targetCount,
                                  const TExercise* exercise, const TNewEntryPorts& ports) {
  TNewEntry made;
  auto entry = std::make_unique<TPlayEntry>();
  double duration = 0;
  double maxDuration = 0;
  const QString pausePrefix = TPlayEntry::kPause + "|";
  if (text.startsWith(pausePrefix)) {
    entry->filename = TPlayEntry::kPause;
    // "Pause.p|90" gives 90 seconds. Text that is no number gives 0, which the fallback below
    // leaves alone for pauses.
    duration = text.mid(pausePrefix.size()).toInt();
    maxDuration = kPauseMax;
  } else if (TFileUtils::isImage(text)) {
    entry->filename = text;
    duration = kPictureSeconds;
    maxDuration = kPauseMax;
  } else {
    entry->filename = text;
    const int known = ports.knownDuration ? ports.knownDuration(text) : -1;
    if (known > 0) {
      duration = known;
    } else {
      try {
        // Thrown inside the try, so a missing port is handled like a failed measurement: the
        // reason goes into error and an entry is still made.
        if (!ports.measure) throw std::runtime_error("no duration getter");
        // Cut to whole seconds, 212.8 to 212. Only a positive result is reported back through
        // measured.
        duration = std::trunc(ports.measure(text));
        if (duration > 0 && ports.measured) ports.measured(text, int(duration));
      } catch (const std::exception& e) {
        made.error = QString::fromUtf8(e.what());
        mlog::info("Can´t get duration: " + made.error);
        duration = 0;
      }
    }
    // Taken before the fallback below, so a substitute length changes duration only.
    maxDuration = duration;
  }
  if (duration <= 0 && entry->filename != TPlayEntry::kPause) {
    if (TFileUtils::isVideo(text)) {
      // A route video without a length plays as long as its sequence.
      if (exercise && targetCount >= 0 && targetCount < int(exercise->sequenceList.size()))
        duration = exercise->sequenceList[size_t(targetCount)]->getDuration();
    } else {
      duration = kUnknownSeconds;
    }
  }
  entry->startPos = 0;
  entry->duration = duration;
  entry->maxDuration = maxDuration;
  made.entry = std::move(entry);
  return made;
}

TTimeCheck TPlayListEdit::checkTimes(double start, double duration, double max) {
  TTimeCheck check;
  const QString maxText = " (" + TStringUtils::getDurationStr(max, true, false, false) + ")";
  if (start > max) {
    check.error = "StartPos later as max duration" + maxText;
    return check;
  }
  if (start + duration > max) {
    const QString longer = " longer as max duration" + maxText;
    if (start > 0) {
      // Keeps the duration and moves the start back: start 100, duration 50, max 120 suggests 70.
      // Nothing is suggested when the duration alone fills or exceeds max.
      if (max - duration > 0) check.correctedStart = max - duration;
      check.error = "StartPos+Duration " +
                    TStringUtils::getDurationStr(start + duration, true, true, false) + longer;
    } else {
      check.error = "Duration " + TStringUtils::getDurationStr(duration, true, true, false) + longer;
    }
    return check;
  }
  check.ok = true;
  return check;
}

// Finds the leg that begins where the list ends, within 4 seconds, and returns its length. With
// legs of 300, 60 and 240 and songs of 298 seconds, the second leg starts at 300 and the pause
// gets 60. An empty list matches the first leg.
double TPlayListEdit::pauseDuration(const TPlayList& list, const TPlayList* other,
                                    const TLegRefs& legs, int editLegDuration) {
  long long covered = 0;
  for (int i = 0; i < list.count(); ++i) covered += std::llround(list[i]->duration);
  long long start = 0;
  for (const TLeg* leg : legs) {
    if (std::llabs(start - covered) <= 4) return leg->duration;
    start += leg->duration;
  }
  // Without a matching leg, the same search runs over the entries of the other list, which may be
  // null.
  start = 0;
  for (int i = 0; other && i < other->count(); ++i) {
    if (std::llabs(start - covered) <= 4) return (*other)[i]->duration;
    start += std::llround((*other)[i]->duration);
  }
  return editLegDuration > 0 ? editLegDuration : kDefaultPause;
}

std::unique_ptr<TPlayEntry> TPlayListEdit::pauseEntry(double seconds) {
  auto pause = std::make_unique<TPlayEntry>();
  pause->filename = TPlayEntry::kPause;
  pause->duration = seconds;
  pause->maxDuration = kPauseMax;
  return pause;
}

void TPlayListEdit::shuffle(TPlayList& list, std::mt19937& random) {
  // Fisher-Yates: every order equally likely, the last entry included.
  for (int i = list.count() - 1; i > 0; --i) {
    // The range includes i itself; leaving it out would force every entry to move and rule out
    // some orders.
    std::uniform_int_distribution<int> pick(0, i);
    list.swap(i, pick(random));
  }
}

void TPlayListEdit::setContains(TPlayList& list1, TPlayList* list2, TExercise* exercise) {
  if (exercise) exercise->containsAudio = exercise->containsVideo = false;
  for (TPlayList* list : {&list1, list2}) {
    if (!list) continue;
    list->containsAudio = list->containsVideo = false;
    // Stops once both kinds are found. The exercise loses nothing by this, as its flags are set
    // together with the list's and add up over both lists.
    for (int i = 0; i < list->count() && !(list->containsAudio && list->containsVideo); ++i) {
      const QString& file = (*list)[i]->filename;
      if (TFileUtils::isVideo(file)) {
        list->containsVideo = true;
        if (exercise) exercise->containsVideo = true;
      } else if (TFileUtils::isAudio(file)) {
        list->containsAudio = true;
        if (exercise) exercise->containsAudio = true;
      }
    }
  }
}
