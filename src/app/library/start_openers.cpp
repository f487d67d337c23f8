/*
 * Turns the start page's clicks into calls on the hooks, which do the loading, filtering, asking
 * and showing. An unset hook is skipped or replaced by a neutral answer, so the openers also work
 * with a partly filled hook set. Where the work can be decided at once it is done here; where the
 * rider must choose, the opener shows a question and returns. An opener that raises the busy state
 * lowers it again on each of its ways out, and a new early return must do the same.
 */
#include "app/library/start_openers.h"

#include "app/library/exercise_loader.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <QDir>
#include <QFileInfo>

// The default goes to the hook as well; it is returned directly only when there is no hook.
QString TStartOpeners::config(const QString& key, const QString& defaultValue) const {
  return hooks.config ? hooks.config(key, defaultValue) : defaultValue;
}

// The route counts only if its file can still be resolved, so a route that has vanished falls back
// to the last workout. The workout's name is only tested for being stored; openLastWorkout
// resolves it. With neither present nothing opens.
void TStartOpeners::btWizardOpenLastClick() {
  if (hooks.rideRuns && hooks.rideRuns()) {
    if (hooks.showActionView) hooks.showActionView();
    return;
  }
  // Raised after the check for a running ride, whose early return would otherwise leave it on.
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
    // The workout's name is added only if it differs from the route's, so the same name does not
    // stand twice in one question.
    text += routeName != workoutName ? "\n\n" + workoutName + "\n\n" : QStringLiteral(" ");
    text += translation::get(3122, "from the start?");
    if (hooks.showQuestion) hooks.showQuestion(text, kLastWorkoutQuestion, kLastWorkoutQuestion);
  }
  if (hooks.busy) hooks.busy(false);
}

// Both ways share the loading and differ in the keys read and the flags. Opening from the start
// passes -1 for sequence, point and smoothing, which also clears what an earlier continued ride
// had set.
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
  // Set before the load, and resetResume is false for a continued ride so that the load keeps
  // these values.
  if (hooks.setResume) hooks.setResume(sequence, point, smoothing);
  const QString file = hooks.resolve ? hooks.resolve(stored) : stored;
  TLoadFlags flags;
  flags.resetResume = !continueLast;
  flags.askWarmUp = continueLast;
  flags.askGroupSession = false;
  flags.interactive = true;
  // An empty name fails here without a call to load.
  const bool loaded = !file.isEmpty() && hooks.load && hooks.load(file, flags);
  if (!loaded) {
    // Names the stored text, because the resolved name is empty when the file was not found.
    if (hooks.showError)
      hooks.showError(translation::get(2321, "Last exercise not available with the following filename:") +
                      "|" + stored);
    return;
  }
  // Needs the loaded workout, since the position is a point within it, and comes before the ride
  // is shown.
  if (continueLast) {
    mlog::info(QString("GPXWorkout %1 %2").arg(sequence).arg(point));
    if (hooks.continueRide) hooks.continueRide(sequence, point);
  }
  if (hooks.showRide) hooks.showRide();
}

// The folder is joined without adding a separator, so appPath must end with one: "/opt/app/" gives
// "/opt/app/exercises/webMedia/". Only the exact text "DE" selects the German file; "de" or an
// empty language gives the English one.
QString TStartOpeners::tutorialFile(const QString& appPath, const QString& language) {
  const QString folder = appPath + "exercises/webMedia/";
  return folder + (language == "DE" ? "Spindora_Tutorial_DE.sptx" : "Spindora_Tutorial_EN.sptx");
}

// The ride is shown, its player tab opened and the ride started only after a successful load. A
// failure is written to the log without a message to the rider.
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

// The filter's answer decides how far this goes: with no fitting row the workouts page is not
// shown. Free training takes a shorter way that opens a row at once.
void TStartOpeners::btWizardOpenKindClick(TWizardKind kind) {
  if (hooks.eventTakesClick && hooks.eventTakesClick()) return;
  if (hooks.busy) hooks.busy(true);
  mlog::info("WizardOpen");
  if (hooks.prepareLibrary) hooks.prepareLibrary();
  // Indexed by the kind's number, so the texts must keep the order of TWizardKind and a new kind
  // needs its own line here.
  static const char* const logLines[] = {"WizardOpen: OpenFreeTraining", "WizardOpen: OpenFTPTest",
                                         "WizardOpen: OpenMy", "WizardOpen: StructuredExercises",
                                         "WizardOpen: GPXExercises"};
  mlog::info(logLines[int(kind)]);
  if (kind == TWizardKind::freeTraining) {
    // Replaced before filtering, so that the row opened afterwards comes from a list that already
    // holds the fresh training. The filter's result is not looked at on this way.
    if (hooks.replaceStaleFreeTraining) hooks.replaceStaleFreeTraining();
    if (hooks.filterLibrary) hooks.filterLibrary(kind);
    if (hooks.openLastRow) hooks.openLastRow();
    if (hooks.showTrainings) hooks.showTrainings();
    if (hooks.busy) hooks.busy(false);
    return;
  }
  // Without a filter hook the kind counts as matched and the page is still shown.
  const bool matched = !hooks.filterLibrary || hooks.filterLibrary(kind);
  // Marked before the result is checked, so the change is noted even when no row fitted; own
  // workouts are marked only further down, once they matched.
  if (kind != TWizardKind::own && hooks.markConfigChanged) hooks.markConfigChanged();
  // Advice only: after it the test still opens, provided the filter matched.
  if (kind == TWizardKind::ftpTest && hooks.ridersReadyForTest && !hooks.ridersReadyForTest() &&
      hooks.showInfo)
    hooks.showInfo(translation::get(2064, "If you have a smart trainer and/or a powermeter, you should activate it in the rider configuration before starting the test"));
  if (!matched) {
    if (hooks.busy) hooks.busy(false);
    return;
  }
  mlog::info("WizardOpen: activeTab");
  if (hooks.showWorkoutsPage) hooks.showWorkoutsPage();
  if (kind == TWizardKind::ftpTest) {
    if (hooks.openFtpTest) hooks.openFtpTest();
  } else if (hooks.updateDownloadHint) {
    hooks.updateDownloadHint();
  }
  if (hooks.markConfigChanged) hooks.markConfigChanged();
  if (hooks.busy) hooks.busy(false);
}

// A click asks for the type when the GPX buttons are not shown, or when that hook is unset. The
// answer comes back with fromButton false and so goes straight to the library instead of asking
// again.
void TStartOpeners::btWizardStructuredExercisesClick(bool fromButton) {
  if (!fromButton || (hooks.gpxButtonsShown && hooks.gpxButtonsShown())) {
    btWizardOpenKindClick(TWizardKind::structured);
    return;
  }
  if (hooks.showQuestion)
    hooks.showQuestion(translation::get(3132, "Choose the type of workout:"), kOpenKindQuestion,
                       kOpenKindQuestion);
}

void TStartOpeners::btWizardGPXReadClick() {
  if (hooks.refusedDuringRide && hooks.refusedDuringRide()) return;
  // The empty name is tested first because QDir takes an empty path as the current directory,
  // which would pass as an existing route folder.
  const QString routes = hooks.routeFolder ? hooks.routeFolder() : QString();
  const QString folder = !routes.isEmpty() && QDir(routes).exists()
                             ? routes
                             : (hooks.ownFolder ? hooks.ownFolder() : QString());
  const QString file =
      hooks.openFileDialog
          ? hooks.openFileDialog(translation::get(4018, "Choose a gpx-file"), folder,
                                 "GPX-Files (*.gpx;*.gpx.zip)/Real-Video-XML (*.xml)|*.gpx;*.gpx.zip;*.xml",
                                 false)
          : QString();
  if (file.isEmpty()) return;
  mlog::info("WizardOpen: GPX " + file);
  if (hooks.readRoute) hooks.readRoute(file);
}

// Unlike the structured button, an unset gpxButtonsShown hook leads on to the file dialog here and
// not to the question.
void TStartOpeners::btWizardImportERGClick(bool fromStartButton) {
  if (hooks.refusedDuringRide && hooks.refusedDuringRide()) return;
  if (fromStartButton && hooks.gpxButtonsShown && !hooks.gpxButtonsShown()) {
    if (hooks.showQuestion)
      hooks.showQuestion(translation::get(3131, "Would you to import a real course (GPX) or|a structured workout (ZWO/ERG/MRC)?"),
                         kImportKindQuestion, kImportKindQuestion);
    return;
  }
  const QString chosen =
      hooks.openFileDialog
          ? hooks.openFileDialog(translation::get(4019, "Choose a erg/mrc/zwo/json-file"),
                                 hooks.ownFolder ? hooks.ownFolder() : QString(),
                                 "ERG-Files (*.txt;*.erg;*.mrc;*.zwo;*.json)|*.txt;*.erg;*.mrc;*.zwo;*.json",
                                 true)
          : QString();
  if (chosen.isEmpty()) return;
  // "a.zwo|b.erg" becomes two files and goes to importFiles; a single file goes to importFile,
  // which carries on by itself without the summary.
  const QStringList files = chosen.split(u'|', Qt::SkipEmptyParts);
  if (files.size() == 1) {
    if (hooks.importFile) hooks.importFile(files.front());
    return;
  }
  importFiles(files);
}

// A file that fails is skipped and the rest go on. Each success adds a note such as "Hills
// (hills.zwo)", the saved name followed by the source file; if there are none, neither the refresh
// nor the information follows.
void TStartOpeners::importFiles(const QStringList& files) {
  QStringList notes;
  for (const QString& file : files) {
    const QString name = hooks.importAndSave ? hooks.importAndSave(file) : QString();
    // A file that could not be imported was reported by the import itself.
    if (name.isEmpty()) continue;
    notes << name + " (" + QFileInfo(file).fileName() + ")";
  }
  if (notes.isEmpty()) return;
  // Each import showed the library page before its workout was saved: the
  // page already shown would list none of them until shown again.
  if (hooks.refreshLibrary) hooks.refreshLibrary();
  if (!hooks.showInfo) return;
  hooks.showInfo(translation::get(2335, "Following workouts was imported:") + "|" + notes.join(u'|'));
}
