#pragma once
// A finished workout download from the library: its row is brought up to
// date, the deferred-action worker offers to open it (question 31) and the
// answers open it or forget it.

#include <QString>

#include <functional>

class TDisplayExerciseBase;
class TDownloadExercise;
struct TLibraryAnswerOps;
struct TRideDutyState;

// The workout file a download brings: an embedded workout's own file, else
// the last workout among the entry's files, else the entry's workout file.
QString downloadedWorkoutFile(const TDownloadExercise& entry);

struct TDownloadedWorkoutPorts {
  // The library row of the download (the name becomes the row's code).
  std::function<void(TDisplayExerciseBase* entry, QString& name)> updateExerciseGrid;
  // Loads the workout file as the current workout, the library's filters cleared.
  std::function<void(const QString& file)> open;
  std::function<void()> resetDownloadCode;
  // The ride's tabs for the opened workout.
  std::function<void()> showActionArea;
  // An event's download joins the event's group session.
  std::function<void()> joinEventSession;
};

class TDownloadedWorkout {
public:
  TDownloadedWorkout(TRideDutyState& state, TDownloadedWorkoutPorts ports);

  // Row 53: the download has ended; the worker asks about opening it.
  void downloaded(TDisplayExerciseBase* entry, const QString& workoutFile);
  void openDownloadedExercise();
  // never ("Today never"): no more offers until the next start.
  void forgetDownloadedExercise(bool never);
  // Answer 31's operations.
  void fill(TLibraryAnswerOps& ops);

private:
  TRideDutyState& state;
  TDownloadedWorkoutPorts ports;
};
