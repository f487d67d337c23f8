#pragma once
// Makes one workout the current workout for the ride: a library entry named
// by its grid code, a workout file named by path, or an imported workout.
// It decides whether loading is allowed now, prepares the free training,
// marks the built-in test workouts, re-saves old file versions and asks the
// follow-up questions. It also owns the rule for freeing the current
// workout: library entries and workouts of the day are never freed here,
// workouts read from a file, imported ones and ones without a file are.
// Main thread only.
//
// The ride start's small API: loadFile(path) and exercise().

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TExercise;
class TExerciseLibrary;
class TMySpeedCalculator;

// What loading needs of the window; empty hooks are skipped.
struct TLoaderHooks {
  // The ride's stop button is enabled (a ride runs).
  std::function<bool()> rideRunning;
  // The loaded workout this loader owned is about to be deleted: whoever
  // holds it lets go.
  std::function<void(const TExercise* freed)> exerciseFreed;
  // A rider's training was restored from a crash journal (loading is then
  // allowed during the "ride").
  std::function<bool()> crashedTrainingLoaded;
  // Posts an information (error type) and a question with its follow-up codes.
  std::function<void(const QString& text)> showError;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  std::function<void(bool busy)> busy;
  // The workout label of the ride screen.
  std::function<void(const QString& text)> setWorkoutLabel;
  // The ride display prepares its screens for the new workout.
  std::function<void(bool interactive, bool keepTrainings)> displayInitExercise;
  // The workout's playlists are opened (before the metronome question, which
  // looks at playlist 1).
  std::function<void(TExercise& exercise)> openPlayLists;
  // The library grid selects a row (1 = first data row).
  std::function<void(int row)> selectGridRow;
  // Whether the workout is a rider's workout of the day.
  std::function<bool(const TExercise* exercise)> isWorkoutOfTheDay;
  std::function<bool()> finishedFormActivated;
  // Metronome question conditions.
  std::function<bool()> hasMetronomeFiles;
  std::function<bool()> playlist1HasEntries;
  // Group sessions: an invitation is pending.
  std::function<bool()> inviteForGroupSession;
  // The speed model that gives a route's points without time their times
  // (the ride's first rider); empty or null: none.
  std::function<std::unique_ptr<TMySpeedCalculator>()> createSpeedCalculator;
  // A workout file replaces a race's workout: the race scene and its logo
  // are taken down first, so that later rides keep no race positions.
  std::function<void()> hideRaceBackground;
};

// How a load was asked for.
struct TLoadFlags {
  bool interactive = true;
  bool keepTrainings = false;
  bool askGroupSession = true;
  bool askWarmUp = true;
  bool resetResume = true;
};

class TExerciseLoader {
public:
  // Question codes of the follow-ups.
  static constexpr int kGroupSessionQuestion = 46;
  static constexpr int kWarmUpQuestion = 55;
  static constexpr int kMetronomeQuestion = 95;

  TExerciseLoader(TExerciseLibrary& library, TLoaderHooks hooks = {});
  ~TExerciseLoader();

  TExercise* exercise() const { return current; }
  // The grid that shows the library arrives after the loader.
  void setSelectGridRow(std::function<void(int row)> select) { hooks.selectGridRow = std::move(select); }
  // The library answers which workouts are the riders' workouts of the day.
  // The ride's speed model for routes, made after the loader.
  void setSpeedCalculatorFactory(std::function<std::unique_ptr<TMySpeedCalculator>()> make) {
    hooks.createSpeedCalculator = std::move(make);
  }
  void setWorkoutOfTheDayCheck(std::function<bool(const TExercise* exercise)> check) {
    hooks.isWorkoutOfTheDay = std::move(check);
  }

  // Loads the library entry (or variant) a grid code names.
  void readExercise(const QString& code, const TLoadFlags& flags = {});
  // Loads a workout file ("{programData}\" and "{appPath}\" are replaced);
  // unless fileOnly, a file the library holds opens its entry.
  void readExerciseFromFilename(const QString& filename, const QString& sportFilter,
                                bool fileOnly, const TLoadFlags& flags = {});
  // The ride start's call: a workout file, not interactive.
  void loadFile(const QString& filename);
  // An imported workout becomes current through the same loading; a failed
  // import (null) keeps the current workout.
  void loadImported(std::unique_ptr<TExercise> imported, const TLoadFlags& flags = {});
  void freeExercise();
  // A workout made in the editor becomes current as it is (no loading, no
  // questions); the loader owns it until it is freed.
  void adoptNew(std::unique_ptr<TExercise> made);
  // A ride runs (and no rider's training was restored from a crash): the
  // rider is told to stop it first, true.
  bool refusedDuringRide() const;

  // The route info lines in the user's units.
  static QStringList getGPXCourseInfoLines(const QStringList& lines, bool metricSystem);
  static QString getGPXCourseInfoText(const QString& line, bool metricSystem);
  // Whether the file name is one of the built-in test workouts.
  static bool isTestExercise(const QString& filename);

  bool simpleExercise = false;
  bool testExercise = false;
  bool testXExercise = false;
  bool containsGPXParts = false;
  bool gpxUsePace = false;
  bool metricSystem = true;
  int skipCurSeqNr = -1;
  int skipCurGPXZoom = -1;
  int skipCurGPXSmooth = -1;
  // A route map is there: the routes are read with their map frames.
  bool routeMaps = false;
  double skipCurGPXTime = 0;
  int sgExercisesRow = 0;
  QString sportType = QStringLiteral("All");

private:
  // Whether the routes could be read, and why not.
  struct TRouteResult {
    bool error = false;
    QString detail;
  };
  bool resolve(const QString& code);
  bool prepareFreeTraining();
  bool prepareWorkout(const QString& code, const TLoadFlags& flags);
  TRouteResult readRoutes();
  void resetResume();
  bool loadingAllowed() const;
  void resaveOldVersion();
  bool mayResave(const QString& filename) const;
  void askFollowUps(const TLoadFlags& flags, bool routeError, const QString& routeErrorDetail,
                    bool invite);
  void selectLoadedRow();
  void setBusy(bool busy) const;

  TExerciseLibrary& library;
  TLoaderHooks hooks;
  TExercise* current = nullptr;
  // The current workout when this loader owns it (read from a file or
  // imported); empty for library entries.
  std::unique_ptr<TExercise> owned;
};
