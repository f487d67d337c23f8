#pragma once
// Changing the two playlists of a workout: new entries from the play files
// (with the length each plays), pauses, start and play time, shuffling and
// the lists' content flags. Widget-free; the player page shows the result.
// Main thread only.

#include "media/play_list.h"
#include "model/workout/leg.h"

#include <QString>

#include <functional>
#include <memory>
#include <random>

class TExercise;

struct TNewEntryPorts {
  // Seconds the play files know for a file (folder lists first); -1 unknown.
  std::function<int(const QString& file)> knownDuration;
  // Measures a file; throws std::exception with the reason when it cannot.
  std::function<double(const QString& file)> measure;
  // A freshly measured duration (for the known-media file and the grid).
  std::function<void(const QString& file, int seconds)> measured;
};

struct TNewEntry {
  std::unique_ptr<TPlayEntry> entry;
  QString error;  // why the duration could not be measured; empty: fine
};

// The answer to a changed start or play time.
struct TTimeCheck {
  bool ok = false;
  QString error;
  double correctedStart = -1;  // >= 0: the start edit shows this instead
};

class TPlayListEdit {
public:
  static constexpr double kPauseMax = 86400;
  static constexpr double kPictureSeconds = 60;
  static constexpr double kUnknownSeconds = 10;
  static constexpr double kDefaultPause = 180;

  // An entry for a file, a picture or "Pause.p|<seconds>". targetCount: the
  // entries the target list holds; an unmeasurable video plays as long as
  // the workout's sequence of that index.
  static TNewEntry newEntry(const QString& text, int targetCount,
                            const TExercise* exercise, const TNewEntryPorts& ports);
  // The list a double click on the player page adds a file to (1 or 2).
  static int playerListFor(const QString& file, bool imageChosen);
  // The list a double click adds a file to while the editor holds the
  // lists: 1 or 2, or askRider for a video of the rider's own (outside the
  // free media), which the rider sorts into one of them.
  static constexpr int askRider = 0;
  static int editorListFor(const QString& file);
  // Whether list 1 already holds the file (compared without extension).
  static bool addedTwice(const TPlayList& list1, const QString& file);
  static bool isFreeMedia(const QString& path);
  static bool isRouteVideo(const QString& path);

  // A start and a play time against the file's length max (seconds).
  static TTimeCheck checkTimes(double start, double duration, double max);
  // The length of a new pause: the leg, else the other list's entry, that
  // starts within 4 s of where the list ends; else the edited leg; else 180 s.
  static double pauseDuration(const TPlayList& list, const TPlayList* other,
                              const TLegRefs& legs, int editLegDuration);
  static std::unique_ptr<TPlayEntry> pauseEntry(double seconds);
  static void shuffle(TPlayList& list, std::mt19937& random);
  // The lists' and the workout's containsAudio/containsVideo from the entries.
  static void setContains(TPlayList& list1, TPlayList* list2, TExercise* exercise);
};
