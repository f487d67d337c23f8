#pragma once
// The workout library: every workout file below the built-in, own,
// downloaded and external-device folders, joined by workout code into the
// entries of one TDisplayExerciseList, and the grid codes that name an entry
// or one of its variants. Main thread only; the grid that shows it is
// TExercisesPage.

#include "online/cloud/display_exercise.h"

#include <QString>

#include <array>
#include <functional>

class TExerciseList;
class TRider;

// Where and how the library reads; main() fills it from the configuration.
struct TLibrarySettings {
  QString appPath;             // installation folder, trailing delimiter
  QString appPathRef;          // data root, trailing delimiter
  QString myExerciseDirectory; // own workouts ("MyExerciseDirectory")
  QString externalDevice1;     // "AltDownloadPath1"; empty = none
  QString externalDevice2;     // "AltDownloadPath2"
  QString language = QStringLiteral("EN");
  QString sportType = QStringLiteral("All");
  bool isRun = false;          // the free training is a run
};

// What a rebuild needs of the rest of the window; empty hooks are skipped.
struct TLibraryHooks {
  // A download of content is running: no rebuild now.
  std::function<bool()> inDownloadFiles;
  // A ride is running: the rebuild waits for the workouts tab.
  std::function<bool()> rideRunning;
  // The current workout to load again after the rebuild ("SIMPLE" for the
  // free training, its file name, or empty), and its release before.
  std::function<QString()> rememberCurrent;
  std::function<void()> freeExercise;
  std::function<void(const QString& remembered)> reloadRemembered;
  // Reports a failure of grouping or of a folder to the support mailbox.
  std::function<void(const QString& subject, const QString& message)> sendErrorMail;
  // The catalogue's downloadable entries join the list.
  std::function<void(TDisplayExerciseList& list)> addDownloadsToExercises;
  // Rider 1 and rider 2 (null when missing): a rider whose plan is his
  // workout-of-the-day source gets the plan's next workout of the library.
  std::function<std::array<TRider*, 2>()> riders;
  // Shows a rider's workout of the day on the start page (rider 1 or 2).
  std::function<void(int riderNr, TRider& rider)> readWorkoutOfTheDay;
};

class TExerciseLibrary {
public:
  using TProgress = std::function<void(int percent, const QString& text)>;

  TExerciseLibrary(TLibrarySettings settings, TLibraryHooks hooks = {});

  // The loader is made after the library and plugs in its hooks here.
  void setHooks(TLibraryHooks hooks) { hooks_ = std::move(hooks); }

  TDisplayExerciseList& list() { return displayExerciseList; }
  const TDisplayExerciseList& list() const { return displayExerciseList; }
  TLibrarySettings& settings() { return settings_; }

  // Rebuilds the list from all folders; progress (may be empty) gets the
  // stations 10 to 90 with the step "Build Workout-List" (the status window
  // shows "NN% " before it). False when a download or a ride held it back.
  bool readAllExercises(const TProgress& progress = {});
  // Reads every workout file below one folder into the list.
  void readExercises(const QString& folder, bool addFreeTraining, bool ownExercises,
                     bool builtIn);
  // The free training of the first entry once a ride let it grow (its
  // duration is no longer 900 s); null when it is fresh or missing.
  TExercise* staleFreeTraining() const;
  // A fresh free training takes the stale one's place, which is freed: the
  // caller lets go of it first.
  void replaceFreeTraining();
  // Empties the list and reads one folder as own workouts; the current
  // workout is loaded again afterwards. False (nothing read) during a ride.
  bool readExercisesFromFolder(const QString& folder);
  // Whether the workout is rider 1's or rider 2's workout of the day (such a
  // workout is never freed as the current workout).
  bool isWorkoutOfTheDay(const TDisplayExerciseBase* exercise) const;
  // A plan rider's (1 or 2) workout of the day: the plan's next workout of
  // the list, shown through readWorkoutOfTheDay. Other riders are left alone.
  void checkWorkoutOfTheDay(int riderNr);
  // A download took the place of a library variant that is about to be
  // freed: a rider whose workout of the day it was now holds the download.
  void replaceWorkoutOfTheDay(const TDisplayExerciseBase* old, TDisplayExerciseBase* now);
  // The list's workouts keep their legs in their files until they are
  // opened or drawn: reads them, with the rest of the workout, as the file is
  // now. False (with a log line) when that file no longer holds the workout;
  // true for anything else (read already, a download, null).
  static bool readLegs(TDisplayExerciseBase* variant);
  // The workout codes rider 1 and rider 2 marked as favourites, each once.
  QStringList favouriteCodes() const;

  // The variant a grid code names ("5", "5-E2", …) or nothing; may set
  // suppressAudio and suppressVideo.
  TDisplayExerciseBase* getDisplayExerciseByCode(const QString& code, int forPlay);
  TDisplayExercise* getDisplayExerciseEntry(const QString& code) const;
  // The grid code of the entry whose workouts carry this library code (the
  // workout's own code, as a downloaded workout names it in "[CODE:…]"),
  // compared without regard to case; empty when the library has none.
  QString gridCodeOfWorkoutCode(const QString& workoutCode) const;
  int getDisplayExerciseDownloadCount(const QString& code) const;

  // "Name (12)" or, with hidden rows, "Name (12/15)"; "." groups thousands.
  static QString countHeader(int shown, int hidden);
  // The group of an own workout read from a file below folder.
  static QString ownGroup(const TExercise& exercise, const QString& folder);

  // Folders of the last read.
  QString exercisePath1, exercisePath2, exercisePath3, exercisePath4, exercisePath5;
  bool updateExerciseList = false;    // a rebuild was skipped during a ride
  bool updateExerciseDisplay = false; // the grid is to be refilled
  bool suppressAudio = false;
  bool suppressVideo = false;
  TDisplayExerciseType currContentType = TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE;

private:
  // exercisePath1 to exercisePath5 from the settings; an external device
  // counts only when its downloads folder exists.
  void setFolders();
  void addToList(TExerciseList& files, const QString& folder, bool addFreeTraining,
                 bool ownExercises, bool builtIn);
  QString nameSuffixFor(const TExercise& exercise, bool builtIn) const;
  // Empties the list; a rider's workout of the day lent by it goes first.
  void clearList();
  // Each rider whose plan chooses his workout of the day gets its next one.
  void setPlanWorkoutsOfTheDay();
  void reportError(const QString& subject, const QString& message);

  TLibrarySettings settings_;
  TLibraryHooks hooks_;
  TDisplayExerciseList displayExerciseList;
};
