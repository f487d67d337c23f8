/*
 * Covers a workout's legs with songs, beat entries or one video. For songs, a TFillRun lives for
 * one call: build copies the usable play files into a pool, run finds where the list ends within
 * the legs, and fillLeg then covers each later leg with songs matching its cadence. The flags
 * matching and refill loosen the rules when too little fits, and both stay loosened for the rest
 * of the run. The metronome and video functions stand apart from that run and share no state with
 * it.
 */
#include "media/play_list_fill.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "media/play_list_edit.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

// Pool size from which a leg that comes up short may repeat songs. With fewer candidates while BPM
// matching is on, fillLeg works with what it collected and may run out.
constexpr int kEnoughCandidates = 297;

// Brings paths to forward slashes so that the folder tests in fillContentFits work for either
// separator.
QString fillSeparatorNeutral(const QString& path) { return QString(path).replace(u'\\', u'/'); }

QString fillTruth(bool value) { return value ? "true" : "false"; }

// The folder tests are case-sensitive and look for the name between two slashes, so it must be a
// whole folder in the path. Content type 0 and unknown values end in the default, which takes any
// audio file.
bool fillContentFits(const QString& file, int contentType) {
  const QString path = fillSeparatorNeutral(file);
  switch (contentType) {
    case 1:
      return TFileUtils::isVideo(file) && !path.contains("/gpx/") && !path.contains("/Climb/");
    case 2:
      return TFileUtils::isAudio(file) && !path.contains("/gn/");
    case 3:
      return TFileUtils::isAudio(file) && !path.contains("/freeMedia/");
    default:
      return TFileUtils::isAudio(file);
  }
}

// The working state of one fill. Candidates are never freed before the end:
// the matched lists of the legs point into them.
class TFillRun {
public:
  TFillRun(TPlayList& list, const TPlayList& playfiles, const TLegRefs& legs,
           const TAutoFillArgs& args, std::mt19937& random)
      : list(list), playfiles(playfiles), legs(legs), args(args), random(random) {
    // Decides in build whether songs without BPM are worth keeping: once a single leg has a
    // cadence, they are left out while matching is on.
    cadencePresent = std::any_of(legs.begin(), legs.end(), [](const TLeg* l) { return l->rpm > 0; });
  }

  bool run() {
    build();
    // An empty pool means that no file passed the filters, so BPM matching is given up for the
    // whole run and the pool is built again, now including songs without BPM.
    if (candidates.empty()) {
      matching = false;
      build();
    }
    shuffle();
    // Finds the leg in which the list ends and how much of it is still open. With legs of 300 and
    // 600 s, a list of 400 s gives leg 1 with 500 s left; a list of exactly 300 s also gives leg
    // 1, with the full 600 s. If the list reaches the end of the last leg, startLeg stays -1 and
    // nothing is added.
    const long long covered = std::llround(list.getDuration());
    long long sum = 0;
    int startLeg = -1;
    long long left = 0;
    for (int i = 0; i < int(legs.size()); ++i) {
      sum += legs[size_t(i)]->duration;
      if (sum == covered && i < int(legs.size()) - 1) {
        startLeg = i + 1;
        left = legs[size_t(i + 1)]->duration;
        break;
      }
      if (sum > covered) {
        startLeg = i;
        left = sum - covered;
        break;
      }
    }
    if (startLeg < 0) {
      mlog::info("Add songs not necessary");
      return true;
    }
    mlog::info("Search start for " + QString::number(startLeg) + " leg and duration " +
               QString::number(left));
    for (int i = startLeg; i < int(legs.size()); ++i) {
      // A successful fillLeg covers exactly the seconds it is given, so the next leg can start
      // with its full duration.
      if (!fillLeg(*legs[size_t(i)], i, left)) return false;
      if (i + 1 < int(legs.size())) left = legs[size_t(i + 1)]->duration;
    }
    mlog::info("Found new playlist with " + QString::number(list.count()) + " entries");
    return true;
  }

private:
  void build() {
    current.clear();
    for (int i = 0; i < playfiles.count(); ++i) {
      const TPlayEntry& file = *playfiles[i];
      // Songs the list already holds are left out until refill allows repeats.
      if (!refill && list.foundSimilar(file.filename)) continue;
      if (!fillContentFits(file.filename, args.contentType)) continue;
      if (cadencePresent && matching && file.bpm <= 0) continue;
      auto copy = std::make_unique<TPlayEntry>();
      copy->filename = file.filename;
      copy->duration = file.duration;
      copy->maxDuration = file.maxDuration;
      copy->bpm = file.bpm;
      current.push_back(copy.get());
      candidates.push_back(std::move(copy));
    }
    // Without matching any pool counts as enough, so that songs may then repeat however few there
    // are.
    enough = int(current.size()) >= kEnoughCandidates || !matching;
    mlog::info("PlAdd: " + QString::number(current.size()) + " " + fillTruth(enough) + " " +
               fillTruth(matching));
  }

  void shuffle() {
    // Swaps each place from the back with a random one at or before it, which makes every order
    // equally likely.
    for (int i = int(current.size()) - 1; i > 0; --i)
      std::swap(current[size_t(i)], current[size_t(std::uniform_int_distribution<int>(0, i)(random))]);
  }

  // Decides by cadence first: a leg with cadence needs a song that passes bpmFits. A leg without
  // one takes 75 to 95 BPM while window is set, but anything in a long workout or once matching is
  // off.
  bool matches(const TLeg& leg, const TPlayEntry& song, bool window) const {
    if (leg.rpm <= 0 || !matching) {
      if (!args.longWorkout && matching && window) return song.bpm >= 75 && song.bpm <= 95;
      return true;
    }
    return TPlayListFill::bpmFits(leg.rpm, song.bpm, args.sportType);
  }

  // Appends to matched without clearing it. The list is checked again here because earlier legs
  // may have added songs since the pool was built.
  void collect(const TLeg& leg, std::vector<TPlayEntry*>& matched, bool window) const {
    for (TPlayEntry* song : current) {
      if (!refill && list.foundSimilar(song->filename)) continue;
      if (matches(leg, *song, window)) matched.push_back(song);
    }
  }

  double total(const std::vector<TPlayEntry*>& matched) const {
    double sum = 0;
    for (const TPlayEntry* e : matched) sum += e->duration;
    return sum;
  }

  // Adds a copy, as the candidate stays in the pool and may be used again after a refill. At the
  // front, insertAt moves on with each entry so that the new ones keep their order.
  void add(const TPlayEntry& song, double duration) {
    auto entry = std::make_unique<TPlayEntry>();
    entry->filename = song.filename;
    entry->duration = duration;
    entry->maxDuration = song.maxDuration;
    entry->bpm = song.bpm;
    if (args.atBegin) list.insert(insertAt++, std::move(entry));
    else list.add(std::move(entry));
  }

  // Removes every song whose path contains the base name, so that variants of a song just used do
  // not follow within the same leg.
  static void dropSimilar(std::vector<TPlayEntry*>& matched, const QString& file) {
    const QString base = TPlayList::similarName(file);
    std::erase_if(matched, [&](const TPlayEntry* e) { return e->filename.contains(base); });
  }

  bool fillLeg(const TLeg& leg, int index, long long left) {
    mlog::info("Search for RPM " + QString::number(leg.rpm) + " " + QString::number(index + 1) +
               "-" + QString::number(legs.size()));
    std::vector<TPlayEntry*> matched;
    for (int pass = 0; pass < 2; ++pass) {
      if (refill) shuffle();
      collect(leg, matched, true);
      // A leg without cadence also takes songs of unknown BPM when none
      // fits the window.
      if (matched.empty() && leg.rpm <= 0) collect(leg, matched, false);
      mlog::info("Found " + QString::number(matched.size()) + " potential song with " +
                 QString::number(total(matched)) + " duration in " + QString::number(pass) +
                 " loop for " + QString::number(left));
      // The second pass is only made when the songs found are shorter than the rest and the pool
      // is large enough. It adds the rebuilt pool to the songs already matched.
      if (pass == 1 || total(matched) >= left || !enough) break;
      mlog::info("Fill PlayList again");
      refill = true;
      build();
    }
    while (left > 0) {
      mlog::info("Search with " + QString::number(matched.size()) + " potential song");
      // Must come before the draws below, since a random range needs at least one song.
      if (matched.empty()) {
        mlog::info("No more songs");
        return false;
      }
      mlog::info("Search for legDur " + QString::number(left));
      // A short rest of a leg without cadence becomes a pause instead of a song that is cut off
      // after seconds.
      if (left < 60 && leg.rpm <= 0 && !args.importedWorkout) {
        auto pause = TPlayListEdit::pauseEntry(double(left));
        if (args.atBegin) list.insert(insertAt++, std::move(pause));
        else list.add(std::move(pause));
        return true;
      }
      if (left < 240 && closeFit(matched, left)) return true;
      int drawn = 0;
      // Looks for a song that leaves at least 60 s to fill. With 400 s left, a song of 200 s is
      // taken at once, while one of 350 s would leave 50 s and is drawn again. The fifth draw
      // stands whatever it leaves.
      for (int tries = 0; tries < 5; ++tries) {
        drawn = std::uniform_int_distribution<int>(0, int(matched.size()) - 1)(random);
        if (left - matched[size_t(drawn)]->maxDuration >= 60) break;
      }
      const TPlayEntry& song = *matched[size_t(drawn)];
      mlog::info("Found(b) " + song.filename + " " + QString::number(song.maxDuration));
      // Whole seconds keep left exact: a song of 215.7 s counts as 215, and one longer than the
      // rest is cut to it.
      const double duration = std::min(double(left), std::trunc(song.maxDuration));
      const QString file = song.filename;
      add(song, duration);
      dropSimilar(matched, file);
      left -= std::llround(duration);
    }
    return true;
  }

  // The songs just long enough for a short rest of a leg; false when none
  // is long enough (the random pick takes over).
  bool closeFit(std::vector<TPlayEntry*>& matched, long long left) {
    // The pick is made among neighbours h to end. With 200 s left and songs of 150, 210, 225 and
    // 300 s, h is the second and end the third, because 300 exceeds 230.
    int h = -1;
    for (int i = 0; i < int(matched.size()); ++i)
      if (matched[size_t(i)]->maxDuration >= double(left)) {
        h = i;
        break;
      }
    if (h < 0) return false;
    int end = h;
    // Only songs that last the whole rest: a shorter one would end early.
    while (end + 1 < int(matched.size()) && matched[size_t(end + 1)]->maxDuration >= double(left) &&
           matched[size_t(end + 1)]->maxDuration <= double(left + 30))
      ++end;
    mlog::info("Search between " + QString::number(h) + " to " + QString::number(end));
    const TPlayEntry& song = *matched[size_t(std::uniform_int_distribution<int>(h, end)(random))];
    mlog::info("Found(a) " + song.filename + " " + QString::number(song.maxDuration));
    const QString file = song.filename;
    add(song, double(left));
    dropSimilar(matched, file);
    return true;
  }

  TPlayList& list;
  const TPlayList& playfiles;
  const TLegRefs& legs;
  const TAutoFillArgs& args;
  std::mt19937& random;
  std::vector<std::unique_ptr<TPlayEntry>> candidates;
  // Points into candidates and is replaced by each build; older entries stay owned there because
  // matched may still refer to them.
  std::vector<TPlayEntry*> current;
  bool cadencePresent = false;
  bool matching = true;
  bool refill = false;
  bool enough = false;
  int insertAt = 0;
};

}  // namespace

bool TPlayListFill::autoFillPlaylist(TPlayList& list, const TPlayList& playfileList,
                                     const TLegRefs& legs, const TAutoFillArgs& args,
                                     std::mt19937& random) {
  return TFillRun(list, playfileList, legs, args, random).run();
}

// The tolerance is 4 BPM around a multiple of the cadence. Rowing at 25 fits 96 to 104, skiing at
// 45 fits 86 to 94. Running halves the cadence without rounding: 175 gives 87.5, so 84 to 91 fit.
bool TPlayListFill::bpmFits(int cadence, int bpm, const QString& sportType) {
  if (sportType == "Swim" || sportType == "Rower") return std::abs(bpm - 4 * cadence) <= 4;
  if (sportType == "Ski") return std::abs(bpm - 2 * cadence) <= 4;
  if (sportType != "Run") return std::abs(bpm - cadence) <= 4;
  return std::fabs(bpm - cadence / 2.0) <= 4;
}

// Zero and negative values pass unchanged, so a leg without cadence stays without one; others end
// between 50 and 110.
int TPlayListFill::roundCadence(int rpm) {
  if (rpm <= 0) return rpm;
  if (rpm >= 108) return 110;
  if (rpm <= 52) return 50;
  // 53..57 -> 55, 58..62 -> 60, ... 103..107 -> 105
  return ((rpm + 2) / 5) * 5;
}

QString TPlayListFill::metronomeFile(const QString& dataRoot, int cadence) {
  const QChar s = QDir::separator();
  return TFileUtils::adjustDir(dataRoot) + "downloads" + s + "media" + s + "freeMedia" + s +
         "metronome" + s + TStringUtils::IntToStr3(cadence) + "-bpm-Spindora.mp3";
}

void TPlayListFill::createMetronomeEntries(TPlayList& list, const TLegRefs& legs,
                                           const QString& dataRoot) {
  // Runs before any entry is made because the file name and the BPM both come from the rounded
  // cadence.
  for (TLeg* leg : legs)
    if (leg->rpm > 0) leg->rpm = roundCadence(leg->rpm);
  for (const TLeg* leg : legs) {
    int left = leg->duration;
    if (leg->rpm < 1) {
      list.add(TPlayListEdit::pauseEntry(left));
      continue;
    }
    const QString file = metronomeFile(dataRoot, leg->rpm);
    // A leg of 700 s becomes entries of 300, 300 and 100 s; a leg with cadence but no duration
    // adds none.
    while (left > 0) {
      auto entry = std::make_unique<TPlayEntry>();
      entry->filename = file;
      entry->duration = std::min(left, kMetronomeEntrySeconds);
      entry->maxDuration = kMetronomeEntrySeconds;
      entry->bpm = leg->rpm;
      left -= int(entry->duration);
      list.add(std::move(entry));
    }
  }
}

std::unique_ptr<TPlayEntry> TPlayListFill::pickAutoVideo(
    const std::vector<std::pair<QString, int>>& videos, int workoutSeconds, std::mt19937& random) {
  std::vector<const QString*> candidates;
  for (const auto& [file, seconds] : videos)
    if (seconds >= workoutSeconds) candidates.push_back(&file);
  // Also keeps the draw below from getting an empty range.
  if (candidates.empty()) return nullptr;
  const int chosen = std::uniform_int_distribution<int>(0, int(candidates.size()) - 1)(random);
  auto entry = std::make_unique<TPlayEntry>();
  entry->filename = *candidates[size_t(chosen)];
  entry->duration = workoutSeconds;
  // The workout's length stands here too, not the file's longer one.
  entry->maxDuration = workoutSeconds;
  return entry;
}
