#pragma once
// Where the editor writes a workout. One that lies in the rider's own
// workouts folder is written in place; any other (installed, downloaded,
// new) becomes a new own workout under a free file name, without the code
// and plan of the workout it came from, so the library lists it as the
// rider's own beside that one instead of taking it for the same workout.

#include <QString>

class TExercise;

class TEditorSave {
public:
  // A free file name in folder from the workout's name ("Workout" when it
  // has none), "_2", "_3" ... added while the name is taken.
  static QString ownFilename(const QString& folder, const TExercise& exercise);
  // Points the workout at its own file; true when it became a new workout.
  static bool toOwnFolder(TExercise& exercise, const QString& folder);
};
