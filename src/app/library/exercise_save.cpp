/*
 * Writes a workout to disk and keeps its route files and the library in line with it. saveExercise
 * fills the workout in steps, has copyRouteFiles bring outside routes into the own folder, writes
 * the file and finally calls keepLibraryInStep. That last step only raises flags on the library
 * for a later reading or redraw. The hooks are optional and each is tested before its call.
 */
#include "app/library/exercise_save.h"

#include "app/library/exercise_library.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "online/cloud/display_exercise.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <exception>

namespace {

// Brings folders into one comparable form for isInsideFolders; an empty setting stays empty.
QString saveCleanFolder(const QString& folder) {
  return folder.isEmpty() ? QString() : QDir::cleanPath(TFileUtils::adjustFilenameToOS(folder));
}

// Packs source as the one entry of a new archive target (deflate).
bool zipRouteFile(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = in.readAll();
  // The archive grows under a temporary name, because copyRouteFiles takes an existing target as
  // finished and would otherwise reuse a half-written one.
  const QString temporary = target + ".part";
  {
    QuaZip zip(temporary);
    if (!zip.open(QuaZip::mdCreate)) return false;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QFileInfo(source).fileName(), source),
                    nullptr, 0, Z_DEFLATED) ||
        entry.write(bytes) != bytes.size()) {
      zip.close();
      QFile::remove(temporary);
      return false;
    }
    entry.close();
    zip.close();
    // Closing writes the archive's directory, so an error there shows only now.
    if (zip.getZipError() != 0) {
      QFile::remove(temporary);
      return false;
    }
  }
  // QFile::rename does not overwrite: a target that appeared in the meantime makes it fail, and
  // the temporary file is removed.
  if (!QFile::rename(temporary, target)) {
    QFile::remove(temporary);
    return false;
  }
  return true;
}

}  // namespace

TExerciseSaver::TExerciseSaver(TExerciseLibrary& library, TExerciseSaveHooks hooks)
    : library(library), h(std::move(hooks)) {}

QString TExerciseSaver::getMyExercisesDir(const QString& folder, const QString& filename) {
  // The folder tests use the adjusted spelling, but the caller's own spelling is returned.
  if (QFileInfo(TFileUtils::adjustFilenameToOS(folder)).isDir()) return folder;
  const QString my = TFileUtils::adjustDir(folder) + "my";
  if (QFileInfo(TFileUtils::adjustFilenameToOS(my)).isDir()) return my;
  const QString own = TFileUtils::getPath(filename);
  return own.isEmpty() ? folder : own;
}

int TExerciseSaver::getDiagramMaxWidth(const TExercise& exercise) {
  return exercise.plan.isEmpty() ? 170 : 510;
}

bool TExerciseSaver::saveExercise(TExercise& exercise, const QString& filename,
                                  const QString& folder, bool markLibrary, bool saveAsNew) {
  const QString dir = TFileUtils::adjustDir(TFileUtils::adjustFilenameToOS(folder));
  QDir().mkpath(dir);
  // The workout is changed from here on, before the write, so path, editor fields, route names and
  // picture keep their new values even when false is returned.
  exercise.filename = dir + filename;
  // A workout whose code starts with q or Q is not remembered as the last one.
  if (!exercise.code.startsWith(u'q', Qt::CaseInsensitive) && h.setLastWorkout)
    h.setLastWorkout(exercise.filename, exercise.name);
  if (saveAsNew && markLibrary) {
    exercise.code.clear();
    exercise.plan.clear();
    exercise.planTrans.clear();
  }
  if (h.markConfigChanged) h.markConfigChanged();
  if (h.takeEditorFields) h.takeEditorFields(exercise);
  // Runs after the editor's fields are taken, so a sport chosen there wins over the rider's.
  if (exercise.sportType.isEmpty() && h.riderSportType) exercise.sportType = h.riderSportType();
  exercise.avoidFree = true;
  // Must come before saveAs, so that the written file names the copied routes.
  copyRouteFiles(exercise);
  if (h.diagramBase64) {
    // The width follows the plan, which a new workout has just lost: it gets 170 rather than 510.
    // An empty picture leaves the old image.
    const QString picture = h.diagramBase64(exercise, getDiagramMaxWidth(exercise));
    if (!picture.isEmpty()) exercise.image = picture;
  }
  const TLibrarySettings& s = library.settings();
  // The program's own workouts are never overwritten.
  const QString builtIn = saveCleanFolder(TFileUtils::adjustDir(s.appPath) + "exercises");
  // Without an application path there is no built-in folder to compare with, so nothing is
  // refused.
  const bool refused = !s.appPath.isEmpty() &&
                       TFileUtils::isInsideFolders(exercise.filename, {builtIn});
  try {
    // Thrown so that a refusal takes the same log, message and false result as a failed write.
    if (refused) throw std::runtime_error("the program's own workouts stay unchanged");
    exercise.saveAs(s.appPath, s.appPathRef, s.externalDevice1, s.externalDevice2);
  } catch (const std::exception& e) {
    mlog::error("Can´t save workout " + exercise.filename + ": " + QString::fromUtf8(e.what()));
    if (h.showError)
      h.showError(translation::get(2089, "Can´t save workout") + " " + exercise.filename + " " +
                  translation::get(2090, "."));
    return false;
  }
  if (h.saved) h.saved();
  keepLibraryInStep(exercise, dir, markLibrary);
  return true;
}

void TExerciseSaver::keepLibraryInStep(TExercise& exercise, const QString& folder,
                                       bool markLibrary) {
  const int index = library.list().indexOf(&exercise);
  if (index >= 0) {
    if (markLibrary) {
      library.updateExerciseList = true;
      exercise.avoidFree = true;
    }
    // A pending reading of the list redraws the grid anyway, so the display flag is raised only
    // without it.
    if (!library.updateExerciseList) library.updateExerciseDisplay = true;
    return;
  }
  const QString own = library.settings().myExerciseDirectory;
  // A file outside the own folder, or no own folder at all, needs no group and only triggers the
  // new reading.
  if (own.isEmpty() || !TFileUtils::isInsideFolders(folder, {saveCleanFolder(own)})) {
    library.updateExerciseList = true;
    return;
  }
  exercise.group = TExerciseLibrary::ownGroup(exercise, own);
  // The loaded workout is not the library's to own: the list is read again
  // and holds the saved file as its own entry.
  library.updateExerciseList = true;
}

void TExerciseSaver::copyRouteFiles(TExercise& exercise) {
  const TLibrarySettings& s = library.settings();
  QStringList stays;
  for (const QString& folder : {s.appPathRef, s.appPath, s.externalDevice1, s.externalDevice2,
                                s.myExerciseDirectory})
    if (!folder.isEmpty()) stays << saveCleanFolder(folder);
  const QString gpxFolder = TFileUtils::adjustDir(saveCleanFolder(s.myExerciseDirectory)) + "GPX";
  for (const auto& sequence : exercise.sequenceList) {
    const QString route = sequence->gpxFilename;
    if (route.isEmpty()) continue;
    mlog::info("Check for " + route);
    // Routes already below one of the known folders keep their path and are not copied.
    if (TFileUtils::isInsideFolders(route, stays)) continue;
    QDir().mkpath(gpxFolder);
    // Only the file name is kept: ride.zip becomes GPX/ride.zip, ride.gpx becomes
    // GPX/ride.gpx.zip. A target that exists is used as it is.
    QString target = TFileUtils::adjustDir(gpxFolder) + QFileInfo(route).fileName();
    if (route.endsWith(".zip", Qt::CaseInsensitive)) {
      if (!QFileInfo::exists(target)) {
        mlog::info("Copy GPX-File " + route + " to myExercises: " + target);
        if (!QFile::copy(route, target)) {
          mlog::error("Can´t copy GPX-File " + route + " to " + target);
          // After a failed copy the sequence keeps its old path; the same holds for failed zipping
          // below.
          continue;
        }
      }
    } else {
      target += ".zip";
      if (!QFileInfo::exists(target)) {
        mlog::info("Zip GPX-File " + route + " to myExercises: " + target);
        if (!zipRouteFile(route, target)) {
          mlog::error("Can´t zip GPX-File " + route + " to " + target);
          continue;
        }
      }
    }
    sequence->gpxFilename = target;
  }
}
