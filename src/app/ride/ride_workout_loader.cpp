/*
 * Turns a workout file into the ride's workout, either by reading the .sptx format directly or
 * through the importer, which calls back into this object to swap the workout. load() refuses
 * while either rider's training is under way and catches what the readers throw, so its caller
 * sees only true or false. After a successful load the workout goes on to initExercise.
 */
#include "app/ride/ride_workout_loader.h"

#include "foundation/mlog.h"
#include "model/workout/exercise_list.h"
#include "model/workout/import/workout_importer.h"

#include <QFileInfo>

// Whatever is neither an error nor a confirmation ends up as information.
TInfoType rideInfoType(TImportInfoType type) {
  switch (type) {
    case TImportInfoType::Error: return TInfoType::error;
    case TImportInfoType::Confirmation: return TInfoType::confirmation;
    case TImportInfoType::Information: break;
  }
  return TInfoType::information;
}

bool TRideWorkoutLoader::load(const QString& filename) {
  // Cleared before the first early return, so that a refused load cannot hand out the media offer
  // of an earlier one.
  mediaOffered_ = false;
  for (int r = 0; r < 2; ++r) {
    const TTraining* t = p.state.trainingOf(r);
    if (t && t->isStarted && !t->isStopped) {
      // The trainings of a running ride point into its workout.
      mlog::info("Workout not loaded during a ride: " + filename);
      return false;
    }
  }
  if (!QFileInfo::exists(filename)) {
    mlog::error("Workout file not found: " + filename);
    return false;
  }
  try {
    if (filename.endsWith(".sptx", Qt::CaseInsensitive)) {
      TExerciseList list;
      const TRideSettings& s = p.settings;
      if (!list.read(filename, p.language, s.appPath, s.appPathRef, s.externalDevice1,
                     s.externalDevice2, QString()) ||
          list.count() == 0) {
        mlog::error("Workout file holds no workout: " + filename);
        return false;
      }
      // Reached only once the list was read and is not empty, so a bad file leaves the previous
      // workout in place.
      freeExercise();
      p.state.ownExercise(list.take(0));
      p.state.exercise->filename = filename;
    } else {
      TWorkoutImporter importer(*this);
      const TImportOutcome outcome =
          TWorkoutImportAdapter(importer, *this).importWorkoutFile(filename);
      if (!outcome.fileRead || !p.state.exercise) {
        mlog::error("Workout could not be imported: " + filename);
        return false;
      }
    }
  } catch (const std::exception& e) {
    mlog::error("Workout could not be read: " + filename + " " + QString::fromUtf8(e.what()));
    return false;
  }
  mlog::info("Workout loaded: " + filename);
  if (p.initExercise) p.initExercise();
  return true;
}

void TRideWorkoutLoader::showInfo(const QString& info, TImportInfoType infoType) {
  p.posts.info(info, rideInfoType(infoType));
}

// The current sequence and leg point into the workout, so they are cleared before it is let go.
void TRideWorkoutLoader::freeExercise() {
  p.state.curSeq = nullptr;
  p.state.curLeg = nullptr;
  p.state.takeOwnedExercise();
  p.state.exercise = nullptr;
}

void TRideWorkoutLoader::adoptExercise(std::unique_ptr<TExercise> exercise) {
  freeExercise();
  p.state.ownExercise(std::move(exercise));
}

// The importer counts riders from 1, the port from 0; without a port nobody counts as ticked.
bool TRideWorkoutLoader::riderTicked(int riderNr) const {
  return p.riderTicked && p.riderTicked(riderNr - 1);
}
