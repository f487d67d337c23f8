/*
 * Funnels library, file and import loads into readExercise, which runs fixed stages: resolve sets
 * current, prepareFreeTraining or prepareWorkout fills the label and flags, readRoutes parses the
 * routes, the display and playlists are opened, and askFollowUps shows at most one question or
 * message. File and import loads first put their workout into owned and current, then call
 * readExercise with an empty code. The stages share current, while owned backs it when the loader
 * has to delete the workout. freeExercise runs before a different workout takes its place. The
 * route text helpers at the end keep no state and turn metric lines into feet and miles.
 */
#include "app/library/exercise_loader.h"

#include "app/library/exercise_library.h"
#include "foundation/file_utils.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "model/workout/exercise_list.h"
#include "model/speed/my_speed_calculator.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <array>

namespace {

// The built-in test workouts and the tutorial, by the end of their path.
constexpr std::array<const char*, 9> kTestExercises{
    "exercises/noMedia/FTP-Test-Fast.sptx",
    "exercises/noMedia/FTP-Test-Full.sptx",
    "exercises/noMedia/Ramp-Test.sptx",
    "exercises/noMedia/FTP-Advanced.sptx",
    "exercises/noMedia/PowerDurationProfile-Level-5.sptx",
    "exercises/noMedia/PowerDurationProfile-Level-6+7.sptx",
    "exercises/noMedia/CriticalPowerKayakTest.sptx",
    "exercises/noMedia/CriticalPowerSwimTest.sptx",
    "exercises/webMedia/Spindora_Tutorial_",
};

constexpr double kFootMetres = 0.3048;
// The program's mile factor, as the ride display uses it.
constexpr double kMileKm = 1.60973;

// "0-E" is what an empty file name is turned into, and "0" is what list index 0 gives in
// loadImported. The code alone does not decide: readExercise also wants an empty file name on the
// entry.
bool isFreeTrainingCode(const QString& code) {
  return code == QLatin1String("0") || code == QLatin1String("0-E");
}

// Accepts a decimal comma as well as a point: "1 250,5" is read as 1250.5. Text that is still no
// number gives 0.
double readNumber(QString text) {
  text.remove(u' ');
  text.replace(u',', u'.');
  return text.toDouble();
}

QString feetText(double metres) {
  return TStringUtils::IntToStrFormated(TIntegerUtils::roundEven(metres / kFootMetres));
}

QString feetUnit() { return translation::get(1707, QStringLiteral("ft")); }

// Replaces the "<number> m" after each label by the value in feet.
QString altitudeInFeet(QString line) {
  for (const auto& [id, text, lead] :
       {std::tuple{6030, "Altitidue difference (asc)", ""}, std::tuple{6031, "(desc)", " "},
        std::tuple{6032, "min height", " "}, std::tuple{6033, "max", " "}}) {
    // The leading space keeps a short label such as "max" from matching the tail of a longer word;
    // the first label has none, so it also matches at the start of the line.
    const QString label = QLatin1String(lead) + translation::get(id, QLatin1String(text)) +
                          QStringLiteral(": ");
    const qsizetype at = line.indexOf(label);
    if (at < 0) continue;
    // \G ties the match to the offset behind the label, so a number further along is not taken for
    // this one. "100 m" becomes 100 / 0.3048 = 328.08, shown as 328 ft. A label without such a
    // number stays as it is.
    const QRegularExpression number("\\G(-?[0-9.,]+) m");
    const auto match = number.match(line, at + label.size());
    if (!match.hasMatch()) continue;
    line.replace(match.capturedStart(), match.capturedLength(),
                 QStringLiteral(" ") + feetText(readNumber(match.captured(1))) +
                     QStringLiteral(" ") + feetUnit() + QStringLiteral(" "));
  }
  return line;
}

}  // namespace

// The library is held by reference and has to outlive the loader.
TExerciseLoader::TExerciseLoader(TExerciseLibrary& library, TLoaderHooks hooks)
    : library(library), hooks(std::move(hooks)) {}

// Defined here because deleting owned needs the complete TExercise, which the header only
// declares.
TExerciseLoader::~TExerciseLoader() = default;

bool TExerciseLoader::isTestExercise(const QString& filename) {
  const QString path = QString(filename).replace(u'\\', u'/');
  // A search inside the path, not a comparison of its end: the install folder in front varies, and
  // the tutorial marker stops before the rest of its file name. The markers use forward slashes,
  // hence the replacement above.
  for (const char* marker : kTestExercises)
    if (path.contains(QLatin1String(marker))) return true;
  return false;
}

void TExerciseLoader::setBusy(bool busy) const {
  if (hooks.busy) hooks.busy(busy);
}

void TExerciseLoader::resetResume() {
  skipCurSeqNr = -1;
  skipCurGPXZoom = -1;
  skipCurGPXSmooth = -1;
  skipCurGPXTime = 0;
}

// Without a rideRunning hook no ride is assumed and loading is allowed; the crash hook is asked
// only while a ride runs.
bool TExerciseLoader::loadingAllowed() const {
  const bool running = hooks.rideRunning && hooks.rideRunning();
  return !running || (hooks.crashedTrainingLoaded && hooks.crashedTrainingLoaded());
}

// Leaves current null in every case; whether the workout is also deleted is decided separately, by
// its flags and by owned holding it. Callers must set current again before using it.
void TExerciseLoader::freeExercise() {
  mlog::info("freeExercise");
  TExercise* exercise = current;
  const bool wotd = exercise && hooks.isWorkoutOfTheDay && hooks.isWorkoutOfTheDay(exercise);
  const bool freeIt = exercise && !simpleExercise && !exercise->avoidFree &&
                      (exercise->importedExercise || exercise->filename.isEmpty() ||
                       exercise->freeAfter) &&
                      !wotd;
  if (freeIt) {
    mlog::info("freeExercise: " + exercise->name + " " + exercise->filename);
    // Only what this loader owns is deleted; a library entry stays with
    // the library even when its flags would allow freeing.
    if (owned.get() == exercise) {
      // Called before the delete, so that whoever holds the pointer can still look at the workout
      // while letting go.
      if (hooks.exerciseFreed) hooks.exerciseFreed(exercise);
      owned.reset();
    }
  }
  current = nullptr;
  library.suppressAudio = false;
  library.suppressVideo = false;
}

void TExerciseLoader::adoptNew(std::unique_ptr<TExercise> made) {
  if (!made) return;
  // Has to come before simpleExercise is changed, because freeExercise reads that flag to judge
  // the outgoing workout.
  freeExercise();
  simpleExercise = false;
  containsGPXParts = false;
  owned = std::move(made);
  current = owned.get();
}

// Tests and reports in one call, so a caller simply returns on true. Callers ask before they free
// or replace anything.
bool TExerciseLoader::refusedDuringRide() const {
  if (loadingAllowed()) return false;
  if (hooks.showError)
    hooks.showError(translation::get(2011, QStringLiteral("Please stop the running trainings first")));
  return true;
}

void TExerciseLoader::readExercise(const QString& code, const TLoadFlags& flags) {
  if (refusedDuringRide()) return;
  mlog::info("readExercise: start " + code);
  if (flags.interactive) setBusy(true);
  // The suppress flags belong to the code asked for now.
  library.suppressAudio = false;
  library.suppressVideo = false;
  if (flags.resetResume) resetResume();
  // Asked before loading starts, so the questions at the end go by the state the load began with,
  // whatever the hooks in between do.
  const bool invite = hooks.inviteForGroupSession && hooks.inviteForGroupSession();
  // Row 0 is the free training only in a list that has one (a folder's
  // list starts with a workout file).
  const bool ready =
      resolve(code) && (isFreeTrainingCode(code) && current->filename.isEmpty()
                            ? prepareFreeTraining()
                            : prepareWorkout(code, flags));
  // An unknown code leaves the earlier current in place, but a missing workout file is noticed
  // only after resolve has switched current to the new entry.
  if (!ready) {
    setBusy(false);
    return;
  }
  // A route error does not stop the load: the display and playlists still get the workout, and the
  // error is reported last, by askFollowUps.
  const TRouteResult routes = readRoutes();
  mlog::info("displayInitExercise");
  if (hooks.displayInitExercise) hooks.displayInitExercise(flags.interactive, flags.keepTrainings);
  if (hooks.openPlayLists) hooks.openPlayLists(*current);
  resaveOldVersion();
  mlog::info("readExercise: end");
  askFollowUps(flags, routes.error, routes.detail, invite);
}

// True guarantees a non-null current, which readExercise relies on when it reads the file name
// right after. False leaves current untouched.
bool TExerciseLoader::resolve(const QString& code) {
  // An empty code keeps the workout already made current (a file, an import).
  if (code.isEmpty()) return current != nullptr;
  TExercise* local = TDisplayExercise::asLocal(library.getDisplayExerciseByCode(code, 1));
  // A catalogue entry not yet downloaded loads nothing.
  if (!local) return false;
  // The library read the workout's head only: it is opened as its file is now.
  if (!TExerciseLibrary::readLegs(local)) return false;
  // The old workout goes only once the new one has been found and opened.
  if (current != local) freeExercise();
  current = local;
  return true;
}

bool TExerciseLoader::prepareFreeTraining() {
  simpleExercise = true;
  testExercise = false;
  testXExercise = false;
  if (hooks.setWorkoutLabel)
    hooks.setWorkoutLabel(translation::get(6000, QStringLiteral("Free Training")));
  // List index 0 is grid row 1, the same index + 1 rule as in selectLoadedRow.
  sgExercisesRow = 1;
  if (hooks.selectGridRow) hooks.selectGridRow(1);
  return true;
}

bool TExerciseLoader::prepareWorkout(const QString& code, const TLoadFlags& flags) {
  simpleExercise = false;
  testExercise = isTestExercise(current->filename);
  // An imported workout is held in memory until the rider saves it; its
  // file name is where it will be saved.
  if (!current->importedExercise && !QFileInfo::exists(current->filename)) return false;
  // With a data root of "C:/Data/", the file "C:/Data/ex/a.sptx" and code "x1", the label ends up
  // as "Code x1: .../ex/a.sptx".
  QString label = current->filename;
  const QString dataRoot = library.settings().appPathRef;
  if (!dataRoot.isEmpty() && label.startsWith(dataRoot))
    label = QStringLiteral(".../") + label.mid(dataRoot.size());
  mlog::info("Read Exercise " + code + " " + current->filename);
  if (!current->code.isEmpty()) label = "Code " + current->code + ": " + label;
  if (hooks.setWorkoutLabel) hooks.setWorkoutLabel(label);
  if (flags.interactive) selectLoadedRow();
  return true;
}

// Turns both kinds of failure, a false return and an exception, into a result, so nothing thrown
// as std::exception leaves here. Only an exception supplies a detail text.
TExerciseLoader::TRouteResult TExerciseLoader::readRoutes() {
  TRouteResult result;
  containsGPXParts = current->containsGPXParts();
  if (!containsGPXParts) return result;
  try {
    // Lives just for this read; readGPXData gets the bare pointer, which is null when there is no
    // factory.
    const std::unique_ptr<TMySpeedCalculator> speed =
        hooks.createSpeedCalculator ? hooks.createSpeedCalculator() : nullptr;
    result.error = !current->readGPXData(routeMaps, speed.get(), false, skipCurGPXSmooth);
  } catch (const std::exception& e) {
    result.error = true;
    mlog::info("Can´t read GPX-File: " + QString::fromUtf8(e.what()));
    result.detail = "|" + QString::fromUtf8(e.what());
  }
  return result;
}

void TExerciseLoader::selectLoadedRow() {
  // The row of the entry that holds the workout in any of its slots.
  const int index = library.list().indexOf(current);
  // A workout outside the library list has no row, so the selection stays where it was.
  if (index < 0) return;
  sgExercisesRow = index + 1;
  mlog::info("Select sgExerciseRow " + QString::number(sgExercisesRow));
  if (hooks.selectGridRow) hooks.selectGridRow(sgExercisesRow);
}

bool TExerciseLoader::mayResave(const QString& filename) const {
  // Only the user's own and downloaded workouts are rewritten; the
  // installation's files stay as shipped.
  QStringList folders;
  // Folders that are not set are left out; with none set, nothing may be rewritten.
  for (const QString& folder : {library.exercisePath2, library.exercisePath3,
                                library.exercisePath4, library.exercisePath5})
    if (!folder.isEmpty()) folders << folder;
  if (folders.isEmpty() || !TFileUtils::isInsideFolders(filename, folders)) return false;
  return QFileInfo(filename).isWritable();
}

void TExerciseLoader::resaveOldVersion() {
  // A file of a newer version is never written down to this one.
  if (!current || simpleExercise || current->versionNr >= 6) return;
  if (!mayResave(current->filename)) return;
  // Put back at the end, also after a failed save, so that this silent rewrite leaves the
  // library's update flag as it found it.
  const bool updateList = library.updateExerciseList;
  const int oldVersion = current->versionNr;
  // Raised before saving so that the save works with the new number. If saving throws, a version 4
  // workout goes back to 4 and is tried again at its next load.
  current->versionNr = 6;
  try {
    const TLibrarySettings& s = library.settings();
    current->saveAs(s.appPath, s.appPathRef, s.externalDevice1, s.externalDevice2);
  } catch (const std::exception& e) {
    current->versionNr = oldVersion;
    mlog::error("Can´t save " + current->filename + ": " + QString::fromUtf8(e.what()));
  }
  library.updateExerciseList = updateList;
}

// The order of the checks is the priority: group session, route error, warm-up, metronome. Each
// branch returns, so one load never shows two of them.
void TExerciseLoader::askFollowUps(const TLoadFlags& flags, bool routeError,
                                   const QString& routeErrorDetail, bool invite) {
  // An empty hook counts as yes here, unlike the other yes/no hooks, where empty means no.
  const bool activated = !hooks.finishedFormActivated || hooks.finishedFormActivated();
  if (flags.askGroupSession && !routeError && flags.interactive && !flags.keepTrainings &&
      activated && current->code.startsWith(u'q', Qt::CaseInsensitive)) {
    if (hooks.showQuestion)
      hooks.showQuestion(translation::get(3058, QStringLiteral("Would you join the running group-exercise or ride alone?|Opening for group-session takes a while.")),
                         kGroupSessionQuestion, kGroupSessionQuestion);
    return;
  }
  if (routeError) {
    if (hooks.showError)
      hooks.showError(translation::get(2382, QStringLiteral("Error while reading the GPX-file (if it's a GPX-file from Spindora you can download after the next app start again).")) +
                      routeErrorDetail);
    return;
  }
  if (!invite && flags.askWarmUp && current->containsGPXParts() &&
      !current->containsStructuredParts()) {
    if (hooks.showQuestion)
      hooks.showQuestion(translation::get(3062, QStringLiteral("Do you want to ride a warmup/cooldown before/after the GPX-Part")),
                         kWarmUpQuestion, kWarmUpQuestion);
    return;
  }
  // Any one of these terms rules the question out. An empty hasMetronomeFiles hook therefore means
  // no question, while an empty playlist1HasEntries hook counts as an empty playlist.
  const bool noMetronome = simpleExercise || invite || flags.keepTrainings ||
                           !(hooks.hasMetronomeFiles && hooks.hasMetronomeFiles()) ||
                           !current->isBike() || !current->hasRPMInfos() ||
                           (hooks.playlist1HasEntries && hooks.playlist1HasEntries());
  if (!noMetronome) {
    if (hooks.showQuestion)
      hooks.showQuestion(translation::get(3112, QStringLiteral("Should we add the cadence help with the metronome files?")),
                         kMetronomeQuestion, 0);
    return;
  }
  if (flags.interactive) setBusy(false);
}

void TExerciseLoader::readExerciseFromFilename(const QString& filenameIn,
                                               const QString& sportFilter, bool fileOnly,
                                               const TLoadFlags& flags) {
  // The current workout is freed below: not while it is ridden.
  if (refusedDuringRide()) return;
  if (hooks.hideRaceBackground) hooks.hideRaceBackground();
  const TLibrarySettings& s = library.settings();
  QString filename = filenameIn;
  // The first of each placeholder, as written.
  const qsizetype data = filename.indexOf(QLatin1String("{programData}\\"));
  // 14 is the length of the placeholder with its backslash, as 10 is below. The separator is
  // replaced too, so the inserted path has to bring its own.
  if (data >= 0) filename.replace(data, 14, s.appPathRef);
  const qsizetype app = filename.indexOf(QLatin1String("{appPath}\\"));
  if (app >= 0) filename.replace(app, 10, s.appPath);
  filename = TFileUtils::adjustFilenameToOS(filename);
  if (flags.resetResume) resetResume();
  mlog::info("Read Exercise from filename: " + filename);
  freeExercise();
  if (!fileOnly) {
    const QString code =
        filename.isEmpty() ? QStringLiteral("0-E") : library.list().searchForFilename(filename);
    if (!code.isEmpty()) {
      mlog::info("Read Exercise from filename with index " + code);
      readExercise(code, flags);
      // freeExercise cleared current above, so a non-null value means the library entry was
      // resolved. Otherwise the file itself is tried.
      if (current) return;
    }
  }
  if (!QFileInfo::exists(filename)) {
    mlog::error("Can´t find exercise-file " + filename);
    return;
  }
  try {
    TExerciseList list;
    if (!list.read(filename, s.language, s.appPath, s.appPathRef, s.externalDevice1,
                   s.externalDevice2, sportFilter)) {
      if (hooks.showError)
        hooks.showError(translation::get(2379, QStringLiteral("Workout-Datei is empty, so I couldn't open it.")));
      return;
    }
    if (list.count() == 0) {
      mlog::error("Error in exercise-file " + filename + ": no workout");
      return;
    }
    // Only the file's first workout is used; taking it out of the local list lets it outlive that
    // list.
    owned = list.take(0);
    current = owned.get();
    // The workout has a file name and is not imported, so without this flag freeExercise would not
    // delete it.
    current->freeAfter = true;
    const QString sport = current->sportType;
    gpxUsePace = sport == QLatin1String("Kayak") || sport == QLatin1String("Rower") ||
                 sport == QLatin1String("Swim");
    readExercise(QString(), flags);
  } catch (const std::exception& e) {
    // Drops a workout that was already made current when the exception came, so no half-loaded one
    // stays.
    freeExercise();
    mlog::error("Error in exercise-file " + filename + ": " + QString::fromUtf8(e.what()));
  }
}

// Turns off the group and warm-up questions; the metronome question has no flag of its own and
// depends on the workout and the hooks.
void TExerciseLoader::loadFile(const QString& filename) {
  TLoadFlags flags;
  flags.interactive = false;
  flags.askGroupSession = false;
  flags.askWarmUp = false;
  readExerciseFromFilename(filename, sportType, false, flags);
}

void TExerciseLoader::loadImported(std::unique_ptr<TExercise> imported, const TLoadFlags& flags) {
  if (!imported || refusedDuringRide()) return;
  freeExercise();
  owned = std::move(imported);
  current = owned.get();
  current->importedExercise = true;
  // A workout of the library opens its row instead of a copy.
  if (!current->code.isEmpty()) {
    for (int i = 0; i < library.list().count(); ++i) {
      if (library.list()[i]->code.compare(current->code, Qt::CaseInsensitive) != 0) continue;
      // The imported copy is dropped before the library entry is opened by its list index. current
      // is null from here on, so the loop must not go on.
      freeExercise();
      readExercise(QString::number(i), flags);
      return;
    }
  }
  readExercise(QString(), flags);
}

QString TExerciseLoader::getGPXCourseInfoText(const QString& lineIn, bool metricSystem) {
  if (metricSystem) return lineIn;
  QString line = lineIn;
  const QString starts = translation::get(6027, QStringLiteral("Starts on")) + u' ';
  const QString forWord = u' ' + translation::get(6028, QStringLiteral("for")) + u' ';
  const qsizetype at = line.indexOf(starts);
  if (at >= 0 && line.indexOf(forWord, at) >= 0) {
    // The match starts on the label's own trailing space. "Starts on 350m for 12.5 km" gives 350 /
    // 0.3048 = 1148.29, so "Starts on 1148 ft for 12.5 km". The space put back at the end keeps "
    // for " findable.
    const QRegularExpression height("\\G\\s*(-?[0-9.,]+)m\\s*");
    const auto h = height.match(line, at + starts.size() - 1);
    if (h.hasMatch())
      line.replace(h.capturedStart(), h.capturedLength(),
                   QStringLiteral(" ") + feetText(readNumber(h.captured(1))) + u' ' + feetUnit() +
                       u' ');
    // Searched again because the new height text may have shifted the rest of the line.
    const qsizetype f = line.indexOf(forWord, at);
    const QRegularExpression distance("\\G\\s*([0-9.,]+) km");
    const auto d = distance.match(line, f + forWord.size() - 1);
    if (f >= 0 && d.hasMatch()) {
      // 12.5 km / 1.60973 = 7.77, shown as "7.8 mi".
      const double miles = readNumber(d.captured(1)) / kMileKm;
      line.replace(d.capturedStart(), d.capturedLength(),
                   QStringLiteral(" ") + QString::number(miles, 'f', 1) + QStringLiteral(" mi"));
    }
  }
  return altitudeInFeet(line);
}

QStringList TExerciseLoader::getGPXCourseInfoLines(const QStringList& lines, bool metricSystem) {
  if (metricSystem) return lines;
  QStringList result;
  for (const QString& line : lines) result << getGPXCourseInfoText(line, false);
  return result;
}
