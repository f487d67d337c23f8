/*
 * Rewrites locally stored workouts below version 6 in the new format. migrateExercisesToVersion6
 * walks the library, picks each entry's local variants, filters them by version and by
 * isRewritable, and hands the rest to migrateExerciseToVersion6, which saves them and reports
 * success.
 */
#include "app/shell/exercise_migration.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "model/workout/exercise.h"
#include "online/cloud/display_exercise.h"

#include <QFileInfo>

#include <vector>

bool TExerciseMigration::isRewritable(const QString& filename,
                                      const TExerciseMigrationFolders& folders) {
  QStringList writable = {folders.myExerciseDirectory};
  for (const QString& root : {folders.appPathRef, folders.externalDevice1, folders.externalDevice2})
    if (!root.isEmpty()) writable << root + "/downloads";
  // A file that does not exist is not writable either, so it is refused here as well.
  return QFileInfo(filename).isWritable() && TFileUtils::isInsideFolders(filename, writable);
}

bool TExerciseMigration::migrateExerciseToVersion6(TExercise& exercise,
                                                   const TExerciseMigrationFolders& folders) {
  const qint32 oldVersion = exercise.versionNr;
  try {
    // Set before the save so that the file carries the new number. The handler below puts the old
    // one back, and the workout stays a candidate for a later run.
    exercise.versionNr = 6;
    exercise.setWorkoutStruct();
    exercise.saveAs(folders.appPath, folders.appPathRef, folders.externalDevice1,
                    folders.externalDevice2);
    return true;
  } catch (const std::exception& e) {
    exercise.versionNr = oldVersion;
    mlog::error(QString("migrateExerciseToVersion6: ignore error: ") + e.what());
    return false;
  }
}

int TExerciseMigration::migrateExercisesToVersion6(TDisplayExerciseList& list,
                                                   const TExerciseMigrationFolders& folders,
                                                   const std::function<void(int, int)>& progress) {
  // Taken before the loop, which raises the versions as it goes.
  const int candidates = list.getVersionLower6Count(false);
  int migrated = 0;
  for (int i = 0; i < list.count(); ++i) {
    TDisplayExercise* entry = list[i];
    // Starts anew with each entry and compares addresses, so a workout whose save failed is not
    // tried again from another slot.
    std::vector<TExercise*> seen;
    // Audio and video first; a variant that sits in several slots once.
    for (TDisplayExerciseBase* variant : {entry->audioVideoExercise, entry->audioExercise,
                                          entry->videoExercise, entry->exerciseOnly}) {
      TExercise* exercise = TDisplayExercise::asLocal(variant);
      if (!exercise || std::find(seen.begin(), seen.end(), exercise) != seen.end()) continue;
      seen.push_back(exercise);
      if (exercise->versionNr >= 6 || !isRewritable(exercise->filename, folders)) continue;
      if (migrateExerciseToVersion6(*exercise, folders)) ++migrated;
    }
    if (progress) progress(migrated, candidates);
  }
  return migrated;
}
