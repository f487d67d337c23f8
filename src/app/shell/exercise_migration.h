#pragma once
// Workouts stored before format version 6 are written again in version 6
// once the library has been read. Only files in folders the program writes
// (own workouts, the downloads of the data root and of the external device
// folders) are rewritten; installed workouts stay as shipped. Main thread.

#include <QString>

#include <functional>

class TDisplayExerciseList;
class TExercise;

struct TExerciseMigrationFolders {
  QString appPath;              // installation folder
  QString appPathRef;           // data root, trailing delimiter
  QString externalDevice1;      // empty = none
  QString externalDevice2;
  QString myExerciseDirectory;  // own workouts
};

class TExerciseMigration {
public:
  // Version 6, the structure text rebuilt, saved under its file name; a
  // failure is logged and the workout keeps its version. True when saved.
  static bool migrateExerciseToVersion6(TExercise& exercise,
                                        const TExerciseMigrationFolders& folders);
  // Every local variant below version 6 in a writable folder, each object
  // once; progress(migrated, candidates) after each entry. The number
  // migrated.
  static int migrateExercisesToVersion6(TDisplayExerciseList& list,
                                        const TExerciseMigrationFolders& folders,
                                        const std::function<void(int, int)>& progress = {});
  // Whether the file lies in a folder the program may rewrite.
  static bool isRewritable(const QString& filename, const TExerciseMigrationFolders& folders);
};
