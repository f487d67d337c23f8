#pragma once
// One row of the workout library: the up to four variants of one workout
// code (with music and video, video, music, workout only), each a workout
// file on this computer (a TExercise) or a downloadable catalogue entry
// (any other TDisplayExerciseBase). TDisplayExerciseList is the library's
// list of them; the index of an entry is its grid code.

#include "model/workout/display_exercise_base.h"

#include <QString>

#include <memory>
#include <vector>

class TDownloadExercise;
class TExercise;
class TRiderPlan;

// The media a row is asked for (the main window's currContentType).
enum class TDisplayExerciseType : int {
  NONE_DISPLAY_EXERCISE_TYPE = 0,
  DISPLAY_EXERCISE_TYPE_AUDIO = 1,
  DISPLAY_EXERCISE_TYPE_BOTH = 2,
  DISPLAY_EXERCISE_TYPE_VIDEO = 3,
  DISPLAY_EXERCISE_TYPE_EXERCISE_ONLY = 4
};

// What a variant is chosen for (getCurrentExerciseType).
enum TForPlay : int {
  kForShow = 0,          // showing: local first, then downloadable
  kForPlay = 1,          // playing: local only, any kind as fallback
  kForDownload = 2,      // downloading: the downloadable one of the type
  kForLocalOnly = 3,     // local ones that fit, nothing else
  kForExerciseOnly = 4   // the workout-only slot, set or not
};

class TDisplayExercise {
public:
  QString code;
  QString image;
  QString plan;
  // The slots own their variants; one object may sit in several slots and is
  // freed once.
  TDisplayExerciseBase* audioExercise = nullptr;
  TDisplayExerciseBase* videoExercise = nullptr;
  TDisplayExerciseBase* audioVideoExercise = nullptr;
  TDisplayExerciseBase* exerciseOnly = nullptr;

  TDisplayExercise() = default;
  TDisplayExercise(const TDisplayExercise&) = delete;
  TDisplayExercise& operator=(const TDisplayExercise&) = delete;
  ~TDisplayExercise();

  // A local variant is a workout file read on this computer.
  static bool isLocal(const TDisplayExerciseBase* variant);
  static TExercise* asLocal(TDisplayExerciseBase* variant);

  // The slot a variant with these media belongs in.
  TDisplayExerciseBase*& slotFor(bool containsAudio, bool containsVideo);
  // Puts the variant into its slot; a different object already there is freed.
  void put(TDisplayExerciseBase* variant);

  int getCount() const;
  int getDownloadCount() const;
  bool hasVideoEntry() const { return videoExercise || audioVideoExercise; }
  bool hasAudioEntry() const { return audioExercise || audioVideoExercise; }
  // The first set slot: audio and video, video, audio, workout only.
  TDisplayExerciseBase* getHighestExerciseType() const;
  TDisplayExerciseBase* getCurrentExerciseType(TDisplayExerciseType currType, int forPlay) const;
  // Empties every slot that holds the object and frees it once.
  void removeExercise(TDisplayExerciseBase* exerciseBase);
  // Whether some slot holds the object.
  bool holds(const TDisplayExerciseBase* variant) const;
  // Deletes the files with this local name from the needed files of every
  // downloadable variant but downloadExercise.
  void removeFile(const TDownloadExercise* downloadExercise, const QString& filename);

private:
  void release(TDisplayExerciseBase* variant);
};

class TDisplayExerciseList {
public:
  TDisplayExerciseList() = default;
  TDisplayExerciseList(const TDisplayExerciseList&) = delete;
  TDisplayExerciseList& operator=(const TDisplayExerciseList&) = delete;

  int count() const { return static_cast<int>(items_.size()); }
  TDisplayExercise* operator[](int index) const { return items_[index].get(); }
  // Nothing when the index is out of range.
  TDisplayExercise* at(int index) const;
  void clear() { items_.clear(); }

  // Files a variant under the entry of its code (compared without regard to
  // case); a variant without a code gets an entry of its own. The list owns
  // the variant from now on.
  void addEntry(TDisplayExerciseBase* entry);
  // Orders by the display comparer; free training sorts first.
  void sort();
  // Negative, 0 or positive as a sorts before, with or after b.
  static int Comparer(const TDisplayExercise& a, const TDisplayExercise& b);

  // The grid code of the variant with exactly that file name, or empty.
  // A text already ending in a variant suffix comes back unchanged.
  QString searchForFilename(const QString& filename) const;
  // The entry whose slots hold the workout, or -1.
  int indexOf(const TDisplayExerciseBase* variant) const;
  int getVersionLower6Count(bool onlyRatioExercise) const;
  // After downloadExercise's files were fetched: no other downloadable
  // variant offers them again.
  void removeFiles(const TDownloadExercise* downloadExercise);
  // The next workout of a rider's plan not yet done (by name), or nothing.
  TDisplayExerciseBase* getNextPlanExercise(const TRiderPlan* riderPlan) const;

private:
  std::vector<std::unique_ptr<TDisplayExercise>> items_;
};
