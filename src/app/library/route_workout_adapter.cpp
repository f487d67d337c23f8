/*
 * Carries the outcome of building a route workout to the main window in a fixed order.
 * readExerciseFromGPX runs the builder and passes its outcome to present, which hands the workout
 * over through makeCurrent and then sets up either the ride or the map for a picture. The outcome
 * travels by reference, so its workout pointer is empty once the window has taken the workout,
 * while messages and question stay readable for the caller.
 */
#include "app/library/route_workout_adapter.h"

#include "foundation/mlog.h"
#include "model/workout/exercise.h"

TRouteOutcome TRouteWorkoutAdapter::readExerciseFromGPX(const QString& files, bool askQuestions,
                                                        bool forPicture) {
  // forPicture is tested first, so for a picture the device check, which may ask or connect, does
  // not run at all.
  if (!forPicture && window_.checkDevicesToConnectFirst(true)) window_.startPreBLESearch();
  window_.showHourglass();
  TRouteOutcome outcome = builder_.readExerciseFromGPX(files, askQuestions, forPicture);
  present(outcome);
  return outcome;
}

void TRouteWorkoutAdapter::present(TRouteOutcome& outcome) {
  if (!outcome.built || !outcome.workout) {
    // Nothing was built: the workout the window holds stays.
    window_.hideHourglass();
    postMessages(outcome);
    return;
  }
  // Bound before makeCurrent moves the pointer out. It stays valid because makeCurrent returns
  // true only when the window holds this same object.
  const TExercise& exercise = *outcome.workout;
  if (!makeCurrent(outcome)) {
    window_.hideHourglass();
    return;
  }
  window_.startRouteMap(*exercise.sequenceList[0]->gpxList);
  window_.setSimpleExercise(false);
  window_.rearrangeQuickPanel();
  if (!outcome.forPicture) prepareRide(exercise, outcome);
  window_.hideHourglass();
  if (outcome.forPicture) {
    window_.showMapForPicture();
    return;
  }
  window_.showRideTabs(outcome.mapsAllowed);
  if (outcome.noElevation) window_.showNextInfo();
  postMessages(outcome);
  ask(outcome);
}

bool TRouteWorkoutAdapter::makeCurrent(TRouteOutcome& outcome) {
  const TExercise* built = outcome.workout.get();
  window_.freeExercise();
  window_.resetSkipAndGroupState();
  window_.adoptExercise(std::move(outcome.workout));
  if (window_.exercise() != built) return false;
  // This also clears the editor's workout fields, so name and comment must be set after it.
  window_.emptyPlaylists();
  window_.setContainsGPXParts(true);
  window_.setEditorName(outcome.editorName);
  window_.setEditorComment(outcome.editorComment);
  window_.initSpeedCalculators();
  return true;
}

void TRouteWorkoutAdapter::prepareRide(const TExercise& exercise, const TRouteOutcome& outcome) {
  window_.initExercise();
  window_.setGpxOnlyExercise(true);
  window_.displayExercise(exercise, true);
  window_.displayExerciseProgress();
  window_.initPlayListGrid(0, false);
  window_.initPlayListGrid(1, false);
  window_.resetMediaPlayer();
  // Hidden first, so that a workout without a start image does not show the previous one.
  window_.hideStartImage();
  for (const QString& video : outcome.media.playlistFiles) window_.addFileToPlayList(video);
  if (!outcome.media.startImage.isEmpty()) showStartImage(outcome.media.startImage);
  window_.showRouteFacts(outcome.routeFacts);
}

void TRouteWorkoutAdapter::showStartImage(const QString& file) {
  const QString error = window_.showStartImage(file);
  if (!error.isEmpty()) mlog::info("Can´t open the image: " + file + " " + error);
  window_.setEditorStartImage(file);
}

void TRouteWorkoutAdapter::postMessages(const TRouteOutcome& outcome) {
  for (const TImportMessage& message : outcome.messages)
    window_.showInfo(message.text, message.type);
}

void TRouteWorkoutAdapter::ask(TRouteOutcome& outcome) {
  TRouteQuestion& question = outcome.question;
  if (question.code == 0) return;
  std::any object;
  if (question.code == 61) {
    mlog::info("ModalResultObject (23)");
    object = question.object;
  }
  // Both answers run the same code; for codes other than 61 the object is empty.
  window_.showQuestion(question.text, question.code, question.code, std::move(object));
}
