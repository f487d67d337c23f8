#pragma once
// Planned workouts of the training platforms in one common form. Every
// platform answers the request for a rider's planned workouts with a JSON
// array of its own shape; TTrainingPeaksExerciseList cuts it into records of
// the platform's kind, and finds the workout of the day among them. The
// names carry the first platform's name but serve all twelve kinds.
//
// Each record is read on its own: a record that cannot be read (broken
// JSON, a date or number that is not one) is left out with a log line and
// sets hasError; the others are kept. Numbers are JSON numbers,
// never read with the locale's decimal separator.

#include "foundation/date_time.h"

#include <QString>

#include <memory>
#include <vector>

// The record kinds, as the download routines pass them.
enum class TPlannedKind : int {
  trainingPeaks = 1,
  todaysPlan = 2,
  tredict = 3,
  intervals = 4,
  speedVille = 5,
  pushingLimits = 6,
  twoPeak = 7,
  finalSurge = 8,
  trainerDay = 9,
  athletica = 10,
  xert = 11,
  humango = 12,
};

struct TTrainingPeaksExercise {
  QString id;           // what the download routine needs to fetch the workout
  QString title;
  QString workoutType;  // the platform's sport ("Bike", "Run", "Ride", ...)
  QString description;  // "|" stands for a line break
  QString level;
  QString zwo;          // workout text carried along for the import
  QString workoutKey;
  TDateTime workoutDay = 0;        // -1: the platform gives no day
  TDateTime lastModifiedDate = 0;  // 0: not given
  double duration = 0;             // seconds; -1: the platform said "null"
  bool completed = false;
  bool selected = false;
  int userType = 0;
  int indoor = 0;    // 1 indoor, 0 not, -1 not told
  int hasSteps = 0;  // 1 a structure to ride, 0 none, -1 not told
  int score = 0;     // Xert's advisor score

  // One record from the JSON text of one object; throws std::runtime_error
  // when a value that must be a date or number cannot be read.
  static TTrainingPeaksExercise read(const QString& recordText, TPlannedKind kind);
};

class TTrainingPeaksExerciseList {
public:
  TTrainingPeaksExerciseList() = default;
  // The records of answer; lastDate (0 for none) drops records of later days
  // in the kinds whose routines pass the last day of the range.
  TTrainingPeaksExerciseList(const QString& answer, TDateTime lastDate, TPlannedKind kind);

  int count() const { return int(records.size()); }
  const TTrainingPeaksExercise& at(int i) const { return *records[size_t(i)]; }
  const TTrainingPeaksExercise* find(const QString& id) const;
  bool hasError = false;

  // The sort order: by planned day; records without day (Xert) the
  // platform's selected one first, then by score.
  static bool before(const TTrainingPeaksExercise& a, const TTrainingPeaksExercise& b);
  void sort();

  static bool sameType(const QString& riderType, const QString& workoutType);
  // Today's open workout of the rider's sport; else the latest earlier day's;
  // else the nearest later day's. Among several of a day the first indoor
  // one, else the first. Null when none; the record belongs to the list.
  const TTrainingPeaksExercise* getWorkoutOfTheDay(const QString& riderType, TDateTime day) const;

private:
  void add(const QString& recordText, TPlannedKind kind, TDateTime lastDate, bool atFront);
  void readXert(const std::vector<QString>& texts);
  std::vector<std::unique_ptr<TTrainingPeaksExercise>> records;
};

// The objects of a top-level JSON array as texts, cut by their braces
// outside strings; a last object that never closes is handed back as it
// stands, so its reading fails where the answer broke.
std::vector<QString> plannedWorkoutRecordTexts(const QString& answer);
