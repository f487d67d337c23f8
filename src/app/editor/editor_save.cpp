/*
 * Gives a workout from elsewhere a free file name in the given folder; this changes the workout
 * object and creates the folder, but does not write the workout itself.
 */
#include "app/editor/editor_save.h"

#include "foundation/file_utils.h"
#include "model/workout/exercise.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString TEditorSave::ownFilename(const QString& folder, const TExercise& exercise) {
  QString base = exercise.name;
  // Each run of other characters becomes one underscore: "My Ride #1" gives "My_Ride_1".
  base.replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_");
  if (base.isEmpty()) base = "Workout";
  const QString stem = QDir(folder).filePath(base);
  QString file = stem + ".sptx";
  for (int n = 2; QFileInfo::exists(file); ++n) file = stem + "_" + QString::number(n) + ".sptx";
  return file;
}

bool TEditorSave::toOwnFolder(TExercise& exercise, const QString& folder) {
  if (!exercise.filename.isEmpty() && TFileUtils::isInsideFolders(exercise.filename, {folder})) return false;
  QDir().mkpath(folder);
  exercise.filename = ownFilename(folder, exercise);
  exercise.nrInFile = 0;
  // The library joins workouts of one code into one entry.
  exercise.code.clear();
  exercise.plan.clear();
  exercise.planTrans.clear();
  return true;
}
