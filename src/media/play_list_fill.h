#pragma once
// Playlists made without the rider picking files: songs from the play
// files that cover a workout's legs (matched to the legs' cadence by their
// BPM), the metronome list (one beat file per leg's cadence) and one random
// video as long as the workout. Random picks take the caller's generator.
// Widget-free, main thread only.

#include "media/play_list.h"
#include "model/workout/leg.h"

#include <QString>

#include <memory>
#include <random>
#include <utility>
#include <vector>

struct TAutoFillArgs {
  // 0 audio; 1 video (no route or climb videos); 2 audio without "\gn\";
  // 3 audio without "\freeMedia\".
  int contentType = 0;
  bool atBegin = false;         // new entries go to the front, in order made
  QString sportType;            // "Swim", "Rower", "Ski", "Run", others
  bool importedWorkout = false; // no pause entries
  bool longWorkout = false;     // the workout lasts more than 7,200 s
};

class TPlayListFill {
public:
  static constexpr int kMetronomeEntrySeconds = 300;

  // Fills list so that it covers legs, from where it ends now. False when a
  // leg found no song left; the entries made so far stay.
  static bool autoFillPlaylist(TPlayList& list, const TPlayList& playfileList,
                               const TLegRefs& legs, const TAutoFillArgs& args,
                               std::mt19937& random);
  // Whether a song of bpm fits a leg's cadence for the sport.
  static bool bpmFits(int cadence, int bpm, const QString& sportType);

  // A cadence rounded to the metronome files' steps of 5 between 50 and 110.
  static int roundCadence(int rpm);
  static QString metronomeFile(const QString& dataRoot, int cadence);
  // Rounds the legs' cadences (the legs keep them) and appends one beat
  // entry per 300 s of each leg with cadence, a pause for a leg without.
  static void createMetronomeEntries(TPlayList& list, const TLegRefs& legs,
                                     const QString& dataRoot);

  // One of the videos (file, known seconds; 0 unknown) at least as long as
  // the workout, played from its start for the workout's length; null when
  // none is long enough.
  static std::unique_ptr<TPlayEntry> pickAutoVideo(
      const std::vector<std::pair<QString, int>>& videos, int workoutSeconds,
      std::mt19937& random);
};
