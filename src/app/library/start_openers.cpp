#include "app/library/start_openers.h"

#include "app/library/exercise_loader.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"

QString TStartOpeners::config(const QString& key, const QString& defaultValue) const {
  return hooks.config ? hooks.config(key, defaultValue) : defaultValue;
}

void TStartOpeners::btWizardOpenLastClick() {
  if (hooks.rideRuns && hooks.rideRuns()) {
    if (hooks.showActionView) hooks.showActionView();
    return;
  }
  if (hooks.busy) hooks.busy(true);
  mlog::info("WizardOpen");
  const QString route = hooks.resolve ? hooks.resolve(config("GPXWorkout")) : QString();
  const QString workout = config("ExerciseFile");
  if (route.isEmpty() && !workout.isEmpty()) {
    openLastWorkout(false);
  } else if (!route.isEmpty() && workout.isEmpty()) {
    openLastWorkout(true);
  } else if (!route.isEmpty()) {
    const QString routeName = config("GPXWorkoutName");
    const QString workoutName = config("ExerciseName");
    QString text = translation::get(3120, "Do you want to continue the \"Real Route (GPX)\"-Workout") +
                   "\n\n" + routeName + "\n\n" +
                   translation::get(3121, "or do you want to open the workout");
    text += routeName != workoutName ? "\n\n" + workoutName + "\n\n" : QStringLiteral(" ");
    text += translation::get(3122, "from the start?");
    if (hooks.showQuestion) hooks.showQuestion(text, kLastWorkoutQuestion, kLastWorkoutQuestion);
  }
  if (hooks.busy) hooks.busy(false);
}

void TStartOpeners::openLastWorkout(bool continueLast) {
  QString stored;
  int sequence = -1, point = -1, smoothing = -1;
  if (continueLast) {
    stored = config("GPXWorkout");
    sequence = config("GPXWorkoutSeq", "-1").toInt();
    point = config("GPXWorkoutGPX", "-1").toInt();
    smoothing = config("GPXWorkoutSmooth", "-1").toInt();
    mlog::info(QString("WizardOpen: Last true %1 %2").arg(sequence).arg(point));
  } else {
    stored = config("ExerciseFile");
    mlog::info("WizardOpen: Last false");
  }
  if (hooks.setResume) hooks.setResume(sequence, point, smoothing);
  const QString file = hooks.resolve ? hooks.resolve(stored) : stored;
  TLoadFlags flags;
  flags.resetResume = !continueLast;
  flags.askWarmUp = continueLast;
  flags.askGroupSession = false;
  flags.interactive = true;
  const bool loaded = !file.isEmpty() && hooks.load && hooks.load(file, flags);
  if (!loaded) {
    if (hooks.showError)
      hooks.showError(translation::get(2321, "Last exercise not available with the following filename:") +
                      "|" + stored);
    return;
  }
  if (continueLast) mlog::info(QString("GPXWorkout %1 %2").arg(sequence).arg(point));
  if (hooks.showRide) hooks.showRide();
}

QString TStartOpeners::tutorialFile(const QString& appPath, const QString& language) {
  const QString folder = appPath + "exercises/webMedia/";
  return folder + (language == "DE" ? "Spindora_Tutorial_DE.sptx" : "Spindora_Tutorial_EN.sptx");
}

void TStartOpeners::btWizardTutorialClick() {
  if (hooks.busy) hooks.busy(true);
  const QString file = tutorialFile(hooks.appPath ? hooks.appPath() : QString(),
                                    hooks.language ? hooks.language() : QString());
  TLoadFlags flags;
  flags.askGroupSession = flags.askWarmUp = false;
  const bool loaded = hooks.load && hooks.load(file, flags);
  if (loaded) {
    if (hooks.showRide) hooks.showRide();
    if (hooks.openPlayerTab) hooks.openPlayerTab();
    if (hooks.startRide) hooks.startRide();
  } else {
    mlog::error("Tutorial not available: " + file);
  }
  if (hooks.busy) hooks.busy(false);
}
