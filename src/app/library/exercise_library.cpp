/*
 * Builds one display list from the workout files of several folders and resolves grid codes to its
 * entries and their variants. A rebuild lets go of the current workout, empties the list, reads
 * folder after folder through a temporary list that is grouped and drained into the shared one,
 * then sorts, assigns plan workouts to riders and loads the remembered workout again. The list
 * owns its entries while riders hold bare pointers into it, so those pointers must be dropped or
 * replaced before an entry is freed. Grid codes are positions in the list and hold only until it
 * is sorted or rebuilt.
 */
#include "app/library/exercise_library.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "model/workout/exercise_list.h"
#include "model/rider/rider.h"
#include "model/workout/rider_plan.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace {

// Codes of media packages that the content catalogue ships as workout files.
bool isMediaPackage(const QString& code) {
  // The match is exact and respects case; addToList drops workouts with these codes.
  return code == QLatin1String("metro") || code == QLatin1String("music") ||
         code == QLatin1String("video");
}

// Own workouts named by the platform they came from.
struct TPrefixGroup {
  // Compared with the start of the bare file name, respecting case. No prefix in the table begins
  // another one, so the order of the rows does not matter.
  const char* prefix;
  // Appended directly to "My", hence the leading backslash: "TP_" gives "My\TrainingPeaks".
  const char* group;
};
constexpr std::array<TPrefixGroup, 12> kPrefixGroups{{
    {"GP_", "\\Group"},          {"FreeTraining_", "\\FreeTraining"},
    {"TP_", "\\TrainingPeaks"},  {"TD_", "\\TodaysPlan"},
    {"TR_", "\\Tredict"},        {"IT_", "\\Intervals"},
    {"SV_", "\\SpeedVille"},     {"PU_", "\\PushingLimits"},
    {"2P_", "\\2Peak"},          {"FS_", "\\FinalSurge"},
    {"TX_", "\\TrainerDay"},     {"AT_", "\\Athletica"},
}};

// A variant code's ending: which slot and which media it holds back.
struct TVariantSuffix {
  const char* suffix;
  // The member of the entry that holds the variant; it is applied to the entry found by the code's
  // number.
  TDisplayExerciseBase* TDisplayExercise::*slot;
  bool suppressAudio;
  bool suppressVideo;
};
// Longer suffixes first, so "-A1" is not taken for "-A".
constexpr std::array<TVariantSuffix, 9> kVariantSuffixes{{
    {"-A1", &TDisplayExercise::audioVideoExercise, false, true},
    {"-V1", &TDisplayExercise::audioVideoExercise, true, false},
    {"-E1", &TDisplayExercise::audioVideoExercise, true, true},
    {"-E2", &TDisplayExercise::audioExercise, true, true},
    {"-E3", &TDisplayExercise::videoExercise, true, true},
    {"-B", &TDisplayExercise::audioVideoExercise, false, false},
    {"-A", &TDisplayExercise::audioExercise, false, false},
    {"-V", &TDisplayExercise::videoExercise, false, false},
    {"-E", &TDisplayExercise::exerciseOnly, false, false},
}};

// The workout-of-the-day source that is the rider's activated plan.
constexpr qint64 kPlanSource = 256;

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// The index part of a grid code; -1 when it is not a number.
// A free training not yet ridden lasts one loop of 15 minutes.
constexpr int kFreeTrainingSeconds = 900;

// Takes the text before the first hyphen, so "5" and "5-E2" both give 5.
int codeIndex(const QString& code) {
  bool ok = false;
  const int index = code.section(u'-', 0, 0).toInt(&ok);
  return ok ? index : -1;
}

}  // namespace

// Nothing is read here; the list stays empty until one of the read methods is called.
TExerciseLibrary::TExerciseLibrary(TLibrarySettings settings, TLibraryHooks hooks)
    : settings_(std::move(settings)), hooks_(std::move(hooks)) {}

QString TExerciseLibrary::countHeader(int shown, int hidden) {
  const QString name = translation::get(1019, QStringLiteral("Name"));
  QString count = TStringUtils::IntToStrFormated(shown);
  if (hidden > 0) count += u'/' + TStringUtils::IntToStrFormated(shown + hidden);
  return name + QStringLiteral(" (") + count + u')';
}

// Subfolders win over file name prefixes. With the folder "/data/own", the file
// "/data/own/Hills/Steep/a.sptx" leaves "/Hills/Steep" and lands in "My\Hills\Steep". Only a file
// directly in the folder is grouped by its prefix, and one without a known prefix goes to plain
// "My".
QString TExerciseLibrary::ownGroup(const TExercise& exercise, const QString& folder) {
  const QString root = QDir::cleanPath(TFileUtils::adjustFilenameToOS(folder));
  const QString own = QDir::cleanPath(QFileInfo(exercise.filename).path());
  QString relative = own.startsWith(root) ? own.mid(root.size()) : QString();
  while (relative.startsWith(u'/')) relative.remove(0, 1);
  if (!relative.isEmpty()) return QStringLiteral("My\\") + relative.replace(u'/', u'\\');
  const QString name = QFileInfo(exercise.filename).fileName();
  for (const TPrefixGroup& entry : kPrefixGroups) {
    if (!name.startsWith(QLatin1String(entry.prefix))) continue;
    // A group-session file without a code is an ordinary own workout.
    if (QLatin1String(entry.prefix) == QLatin1String("GP_") && exercise.code.isEmpty()) break;
    return QStringLiteral("My") + QLatin1String(entry.group);
  }
  return QStringLiteral("My");
}

// Marks workouts that come from an external device, the first device being tested first. It relies
// on the paths of the last setFolders call, also when readExercisesFromFolder reads some other
// folder.
QString TExerciseLibrary::nameSuffixFor(const TExercise& exercise, bool builtIn) const {
  if (builtIn) return QString();
  const QString folder = exercise.getDirectory();
  // The test for an empty path is needed because a string contains the empty string: without it,
  // an unset device would mark each workout that gets this far.
  if (!exercisePath4.isEmpty() && folder.contains(exercisePath4)) return QStringLiteral("¹");
  if (!exercisePath5.isEmpty() && folder.contains(exercisePath5)) return QStringLiteral("²");
  return QString();
}

void TExerciseLibrary::reportError(const QString& subject, const QString& message) {
  if (hooks_.sendErrorMail) hooks_.sendErrorMail(subject, message);
}

// Files are read into a temporary list, sorted there and handed to addToList. A missing folder is
// only logged, and the free training is still added when asked for.
void TExerciseLibrary::readExercises(const QString& folderIn, bool addFreeTraining,
                                     bool ownExercises, bool builtIn) {
  const QString folder = TFileUtils::adjustDir(folderIn);
  try {
    mlog::info("Read Exercises from " + folder);
    TFileInfoList files;
    if (QFileInfo(folder).isDir()) TFileUtils::getFileList(files, folder, "*.sptx", false);
    else mlog::info("Directory " + folder + " doesn´t exists");
    TExerciseList exercises;
    int fileCount = 0;
    for (const auto& file : files) {
      // The tutorial is opened by its own start-page action.
      if (file->name.contains(QLatin1String("Spindora_Tutorial_"))) continue;
      // Counted before reading, so the logged number includes files that fail.
      ++fileCount;
      const QString filename = file->getFilename();
      try {
        // The list keeps what its grid shows; a workout's legs are read when
        // it is opened.
        exercises.read(filename, settings_.language, settings_.appPath, settings_.appPathRef,
                       settings_.externalDevice1, settings_.externalDevice2, settings_.sportType,
                       TLegReading::deferred);
      } catch (const std::exception& e) {
        // A broken file costs only itself; the loop goes on with the next one.
        mlog::error("Error in exercise-file " + filename + ": " + QString::fromUtf8(e.what()));
      }
    }
    mlog::info("Readed files (" + QString::number(fileCount) + ")");
    exercises.sort();
    mlog::info("Sorted files");
    addToList(exercises, folder, addFreeTraining, ownExercises, builtIn);
  } catch (const std::exception& e) {
    mlog::info("readExercises: " + QString::fromUtf8(e.what()));
    reportError("readExercises", QString::fromUtf8(e.what()));
  }
}

void TExerciseLibrary::addToList(TExerciseList& exercises, const QString& folder,
                                 bool addFreeTraining, bool ownExercises, bool builtIn) {
  // Own workouts skip workGroup because the loop below sets their group. If workGroup fails, the
  // error is reported and the workouts are still added.
  if (!ownExercises) {
    try {
      exercises.workGroup(folder);
    } catch (const std::exception& e) {
      mlog::info("downloadList.workGroup: " + QString::fromUtf8(e.what()));
      reportError("exerciseList.workGroup", QString::fromUtf8(e.what()));
    }
  }
  if (addFreeTraining) exercises.createEmptyExercise(settings_.isRun, settings_.sportType);
  mlog::info("add exercises for " + QString::number(exercises.count()) + " new exercises");
  int added = 0;
  // take(0) shortens the list on each pass, so the loop runs until the list is empty, and i counts
  // the workouts taken so far rather than a position in it.
  for (int i = 0; exercises.count() > 0; ++i) {
    std::unique_ptr<TExercise> exercise = exercises.take(0);
    // The skipped workout is freed here, as the unique_ptr still owns it.
    if (isMediaPackage(exercise->code)) continue;
    // Counts on createEmptyExercise having put the free training in front. It must be recognised
    // so that it keeps its own group, which staleFreeTraining later checks.
    const bool freeTraining = addFreeTraining && i == 0;
    if (ownExercises && !freeTraining) {
      // The name of a plan takes precedence over folder and file name prefix.
      exercise->group = exercise->plan.isEmpty() ? ownGroup(*exercise, folder) : exercise->plan;
    }
    exercise->nameSuffix = nameSuffixFor(*exercise, builtIn);
    // Ownership passes to the display list, which frees the workout when it is cleared.
    displayExerciseList.addEntry(exercise.release());
    ++added;
  }
  mlog::info("Found " + TStringUtils::IntToStrFormated(added) + " new exercises");
}

TExercise* TExerciseLibrary::staleFreeTraining() const {
  const TDisplayExercise* first = displayExerciseList.at(0);
  TExercise* freeTraining = first ? TDisplayExercise::asLocal(first->exerciseOnly) : nullptr;
  // A list without a free training has an ordinary workout in front; the group tells them apart,
  // so that one is not replaced by mistake.
  if (!freeTraining || freeTraining->group != QLatin1String("Free")) return nullptr;
  return freeTraining->getDuration() != kFreeTrainingSeconds ? freeTraining : nullptr;
}

void TExerciseLibrary::replaceFreeTraining() {
  TExercise* stale = staleFreeTraining();
  if (!stale) return;
  mlog::info("replace free training of " + QString::number(stale->getDuration()) + " s");
  std::unique_ptr<TExercise> fresh = TExerciseList::createEmptyExerciseX(settings_.isRun, settings_.sportType);
  // Copied before put, which frees the stale workout.
  fresh->nameSuffix = stale->nameSuffix;
  displayExerciseList.at(0)->put(fresh.release());
}

void TExerciseLibrary::setFolders() {
  exercisePath1 = settings_.appPath + QStringLiteral("exercises");
  exercisePath2 = settings_.appPathRef + QStringLiteral("downloads/exercises");
  // An unset own folder stays empty, which readAllExercises takes as having none.
  exercisePath3 = settings_.myExerciseDirectory.isEmpty()
                      ? QString()
                      : TFileUtils::adjustDir(settings_.myExerciseDirectory);
  const auto externalFolder = [](const QString& device) {
    if (device.isEmpty()) return QString();
    const QString folder = TFileUtils::adjustDir(device) + QStringLiteral("downloads/exercises");
    // Both the device and its downloads folder must exist at this moment. An unplugged device
    // yields an empty path, and its folder is then not read.
    return QFileInfo(device).isDir() && QFileInfo(folder).isDir() ? folder : QString();
  };
  exercisePath4 = externalFolder(settings_.externalDevice1);
  exercisePath5 = externalFolder(settings_.externalDevice2);
}

bool TExerciseLibrary::readAllExercises(const TProgress& progress) {
  if (hooks_.inDownloadFiles && hooks_.inDownloadFiles()) {
    mlog::info("Skip readAllExercises as in Download-process");
    return false;
  }
  if (hooks_.rideRunning && hooks_.rideRunning()) {
    // Only the ride leaves this note for a later rebuild; the return for a running download above
    // does not.
    updateExerciseList = true;
    mlog::info("Skip readAllExercises as an workout is running");
    return false;
  }
  mlog::info("Read All Exercises");
  // The order matters: the current workout is noted while it still exists, released next, and only
  // then is the list emptied, since the workout may be one of its entries.
  const QString remembered = hooks_.rememberCurrent ? hooks_.rememberCurrent() : QString();
  if (hooks_.freeExercise) hooks_.freeExercise();
  clearList();
  const QString stepText = translation::get(2526, QStringLiteral("Build Workout-List"));
  const auto station = [&](int percent) {
    if (progress) progress(percent, stepText);
  };
  setFolders();

  station(10);
  // An own folder that is the downloads folder would group the downloads as
  // own workouts.
  const auto same = [](const QString& a, const QString& b) {
    return TFileUtils::adjustDir(a) == TFileUtils::adjustDir(b);
  };
  // If the own folder equals the downloads folder, it is not read here but further down as
  // downloads.
  const bool readOwn = !isBlank(exercisePath3) && !same(exercisePath2, exercisePath1) &&
                       !same(exercisePath3, exercisePath2);
  // The free training is added once, with the first folder read: here if own workouts are read,
  // otherwise with the built-in ones below.
  if (readOwn) readExercises(exercisePath3, true, true, false);
  else exercisePath3.clear();
  station(20);
  readExercises(exercisePath1, !readOwn, false, true);
  station(30);
  if (!isBlank(exercisePath2) && !same(exercisePath2, exercisePath1))
    readExercises(exercisePath2, false, false, false);
  else exercisePath2.clear();
  station(40);
  if (!isBlank(exercisePath4)) readExercises(exercisePath4, false, false, false);
  if (!isBlank(exercisePath5)) readExercises(exercisePath5, false, false, false);
  station(50);
  updateExerciseList = false;
  updateExerciseDisplay = false;
  // Catalogue entries join before the sort so that they are ordered together with the workouts
  // from files.
  if (hooks_.addDownloadsToExercises) hooks_.addDownloadsToExercises(displayExerciseList);
  displayExerciseList.sort();
  station(70);
  station(90);
  // Needs the filled list, since the plan's next workout is looked up in it.
  setPlanWorkoutsOfTheDay();
  // Steers which variant a plain number such as "5" stands for in getDisplayExerciseByCode.
  currContentType = TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE;
  if (!remembered.isEmpty() && hooks_.reloadRemembered) hooks_.reloadRemembered(remembered);
  mlog::info("Readed All Exercises");
  return true;
}

void TExerciseLibrary::clearList() {
  // Only a workout found in the list is taken from a rider; one that belongs elsewhere stays with
  // him.
  if (hooks_.riders) {
    for (TRider* rider : hooks_.riders()) {
      // The list frees its entries now; a rider must not keep one of them.
      if (rider && rider->workoutOfTheDay &&
          displayExerciseList.indexOf(rider->workoutOfTheDay.get()) >= 0)
        rider->workoutOfTheDay.reset();
    }
  }
  displayExerciseList.clear();
}

void TExerciseLibrary::setPlanWorkoutsOfTheDay() {
  for (int nr = 1; nr <= 2; ++nr) checkWorkoutOfTheDay(nr);
}

void TExerciseLibrary::checkWorkoutOfTheDay(int nr) {
  if (!hooks_.riders) return;
  // The number must be 1 or 2: it becomes index 0 or 1 without a check.
  TRider* rider = hooks_.riders()[size_t(nr - 1)];
  if (!rider || rider->downloadTrainingDataPlatform != kPlanSource) return;
  const TRiderPlan* plan = rider->riderPlan.get();
  mlog::info("Check for Workout of the day for Rider " + QString::number(nr) + ": " +
             (plan ? plan->plan : QStringLiteral("not riderPlan found")));
  TDisplayExerciseBase* next = displayExerciseList.getNextPlanExercise(plan);
  // The start page draws the workout's chart.
  if (!readLegs(next)) next = nullptr;
  // The library keeps owning the workout: the rider holds it without a
  // share, and clearList takes it back before the entries are freed.
  rider->workoutOfTheDay = next ? std::shared_ptr<TDisplayExerciseBase>(
                                      std::shared_ptr<void>(), next)
                                : nullptr;
  // Without a next workout, or when its legs cannot be read, the rider is left with none and the
  // hook is not called.
  if (next && hooks_.readWorkoutOfTheDay) hooks_.readWorkoutOfTheDay(nr, *rider);
}

bool TExerciseLibrary::readLegs(TDisplayExerciseBase* variant) {
  TExercise* local = TDisplayExercise::asLocal(variant);
  // Null, a variant that is not local and a workout already read need no work and count as
  // success.
  if (!local || !local->legsDeferred()) return true;
  try {
    local->readDeferredLegs(TDeferredRead::wholeWorkout);
    return true;
  } catch (const std::exception& e) {
    mlog::error("Error in exercise-file " + local->filename + ": " + QString::fromUtf8(e.what()));
    return false;
  }
}

void TExerciseLibrary::replaceWorkoutOfTheDay(const TDisplayExerciseBase* old, TDisplayExerciseBase* now) {
  // The check for null matters: a rider without a workout of the day holds null too and would
  // otherwise be given the new one.
  if (!old || !hooks_.riders) return;
  for (TRider* rider : hooks_.riders()) {
    if (!rider || rider->workoutOfTheDay.get() != old) continue;
    // Held without a share, as checkWorkoutOfTheDay holds the library's.
    rider->workoutOfTheDay = now ? std::shared_ptr<TDisplayExerciseBase>(std::shared_ptr<void>(), now) : nullptr;
  }
}

bool TExerciseLibrary::isWorkoutOfTheDay(const TDisplayExerciseBase* exercise) const {
  // Null is turned away first, or it would match a rider who has no workout of the day.
  if (!exercise || !hooks_.riders) return false;
  for (const TRider* rider : hooks_.riders())
    if (rider && rider->workoutOfTheDay.get() == exercise) return true;
  return false;
}

// Merges both riders' comma-separated lists, rider 1 first: "A1, B2" and "B2,,C3" give A1, B2, C3.
QStringList TExerciseLibrary::favouriteCodes() const {
  QStringList codes;
  if (!hooks_.riders) return codes;
  for (const TRider* rider : hooks_.riders()) {
    if (!rider) continue;
    // Each code once, compared whole: a code inside a longer one still counts.
    for (const QString& part : rider->favorits.split(u',', Qt::SkipEmptyParts))
      if (!part.trimmed().isEmpty() && !codes.contains(part.trimmed())) codes << part.trimmed();
  }
  return codes;
}

bool TExerciseLibrary::readExercisesFromFolder(const QString& folder) {
  // The list frees the workouts it holds, the ridden one among them.
  if (hooks_.rideRunning && hooks_.rideRunning()) {
    mlog::info("Skip readExercisesFromFolder as an workout is running");
    return false;
  }
  // The current workout may be an entry of the list: it is let go before
  // the list is emptied and loaded again (from its file) afterwards.
  const QString remembered = hooks_.rememberCurrent ? hooks_.rememberCurrent() : QString();
  if (hooks_.freeExercise) hooks_.freeExercise();
  clearList();
  // Read as own workouts, so they are grouped by plan, subfolder or prefix; no free training and
  // no catalogue entries are added.
  readExercises(folder, false, true, false);
  displayExerciseList.sort();
  // A folder's list has no free training to load again.
  if (!remembered.isEmpty() && remembered != QLatin1String("SIMPLE") && hooks_.reloadRemembered)
    hooks_.reloadRemembered(remembered);
  return true;
}

TDisplayExercise* TExerciseLibrary::getDisplayExerciseEntry(const QString& code) const {
  // The variant ending plays no part here: "5-E2" finds the same entry as "5".
  return displayExerciseList.at(codeIndex(code));
}

QString TExerciseLibrary::gridCodeOfWorkoutCode(const QString& workoutCode) const {
  if (workoutCode.isEmpty()) return {};
  // The first match wins, and the code returned is its position at this moment.
  for (int i = 0; i < displayExerciseList.count(); ++i)
    if (displayExerciseList[i]->code.compare(workoutCode, Qt::CaseInsensitive) == 0) return QString::number(i);
  return {};
}

int TExerciseLibrary::getDisplayExerciseDownloadCount(const QString& code) const {
  const TDisplayExercise* entry = getDisplayExerciseEntry(code);
  return entry ? entry->getDownloadCount() : 0;
}

TDisplayExerciseBase* TExerciseLibrary::getDisplayExerciseByCode(const QString& code,
                                                                 int forPlay) {
  if (code.isEmpty()) return nullptr;
  TDisplayExercise* entry = getDisplayExerciseEntry(code);
  if (!entry) return nullptr;
  if (!code.contains(u'-')) {
    bool digits = false;
    code.toInt(&digits);
    // A plain number names no variant, so the entry chooses one from the current content type and
    // forPlay.
    return digits ? entry->getCurrentExerciseType(currContentType, forPlay) : nullptr;
  }
  for (const TVariantSuffix& variant : kVariantSuffixes) {
    if (!code.endsWith(QLatin1String(variant.suffix))) continue;
    // The flags are only raised here, never lowered: a later code such as "5-A" leaves them as
    // they were.
    if (variant.suppressAudio) suppressAudio = true;
    if (variant.suppressVideo) suppressVideo = true;
    // Reads the slot through the member pointer: "5-E2" gives audioExercise of entry 5 with both
    // flags raised. An unknown ending falls through to null.
    return (*entry).*variant.slot;
  }
  return nullptr;
}
