/*
 * Runs the saving of trainings after a ride, and the opening and saving of a stored one.
 * storeTrainings() opens a save panel for the first rider worth storing and returns; from there
 * each answer (saveOk, saveCancel, answerReplace, answerFtp) opens the next panel or question or
 * ends the run with setFinish(true). What has to survive between these steps is kept in members
 * such as lastFolder, skipDisplayTraining and the resume position storeCurSeqNr. A step of the
 * riders' chain that did neither would leave the run without an end. The stored or opened training
 * becomes loadedTraining, shared with the rider whose ride it is.
 */
#include "app/history/training_store.h"

#include "app/shell/answer_router.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training.h"
#include "model/training/training_upload_list.h"
#include "model/workout/exercise.h"
#include "model/workout/workout_math.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

constexpr qint64 kLongEnough = 10000;  // ms a training must exceed to be stored

QString withDelimiter(const QString& folder) {
  return folder.endsWith('/') || folder.endsWith('\\') ? folder : folder + "/";
}

QString riderLabel(const TRider* rider, int index) {
  const QString name = rider ? rider->name : QString();
  return name.isEmpty() ? (index == 0 ? " Rider 1" : " Rider 2") : " " + name;
}

// The workout filter's word for a training's sport. The record writes
// "BIKE" for a rider-less ride and upper-case words for rowing and swimming,
// which no workout carries: such a sport filters nothing out, so the file
// the training names is always found.
QString workoutSportOf(const QString& trainingSport) {
  // "run" and "RUN" both come back as "Run", the spelling of this list; a word not in it, such as
  // "BIKE", gives "All".
  for (const char* sport : {"Road", "MTB", "Triathlon", "Run", "Rower", "Swim", "Kayak", "Ski"})
    if (trainingSport.compare(QLatin1String(sport), Qt::CaseInsensitive) == 0)
      return QLatin1String(sport);
  return QStringLiteral("All");
}


// Extra FIT file for Garmin: bit 3 of the rider's platforms.
bool garminOf(const TRider* rider) { return rider && (rider->useTrainingDataPlatform & 0x8) != 0; }

// A save that waits for the rider's answer whether to replace the training
// stored under its name: the panel's follow-up code, folder and typed name.
struct TReplaceRequest {
  int code = 0;
  QString folder, name;
};

int replaceCodeOf(int storeCode) {
  return storeCode == kStoreRider1 ? kReplaceRider1
         : storeCode == kStoreRider2 ? kReplaceRider2
                                     : kReplaceLoaded;
}

int storeCodeOf(int replaceCode) {
  return replaceCode == kReplaceRider1 ? kStoreRider1
         : replaceCode == kReplaceRider2 ? kStoreRider2
                                         : kStoreLoaded;
}

}  // namespace

TTrainingStore::TTrainingStore(ITrainingStoreWindow& window, TTrainingUploadList& uploads,
                               TClock clock)
    : window(window), uploads(uploads), clock(std::move(clock)) {
  if (!this->clock) this->clock = [] { return QDateTime::currentDateTime(); };
}

// The flag is set before the callback runs, so a listener that reads it sees the new value; the
// callback runs even when the value did not change.
void TTrainingStore::setFinish(bool finished) {
  finishStoreTrainings = finished;
  if (finishChanged) finishChanged(finished);
}

// One of the two durations above the limit is enough, and the limit itself is not: 10,000 ms is
// not worth storing, 10,001 ms is. Null counts as not worth storing.
bool TTrainingStore::worthStoring(const TTraining* training) {
  if (training == nullptr) return false;
  TTrainingGuard guard(training->mutex());
  return training->durationBrutto > kLongEnough || training->durationNetto > kLongEnough;
}

bool TTrainingStore::takesPart(int index) const {
  return riders[index].set && riders[index].training != nullptr;
}

// One rule for rider 2 everywhere (offering his panel, not sending rider 1's
// profile): his training counts when it lasted more than 10,000 ms. The
// gross duration is never shorter than the net one.
bool TTrainingStore::rider2Follows() const {
  return takesPart(1) && worthStoring(riders[1].training.get());
}

// The first 16 characters end with the minutes; dropping two "-" and one ":" and turning the space
// into "_" leaves 13 characters of the form yyyyMMdd_hhmm.
QString TTrainingStore::timeStamp(const QDateTime& now) {
  QString text = now.toString("yyyy-MM-dd hh:mm:ss.zzz").left(16);
  text.remove(':').remove('-');
  return text.replace(' ', '_');
}

QString TTrainingStore::proposedName(int riderIndex, const QString& folder) const {
  const TRider* rider = riders[riderIndex].rider;
  QString workout;
  if (const TTraining* training = riders[riderIndex].training.get()) {
    TTrainingGuard guard(training->mutex());
    workout = training->exercise;
  }
  // Joined by "_", so the panel's OK, which makes the name safe for a file
  // name (dropping any "-"), stores the name it proposed.
  QString base = TStringUtils::getStringForFilename(rider ? rider->name : QString()) + "_" +
                 timeStamp(clock()) + "_" + TStringUtils::getStringForFilename(workout) +
                 "_Training";
  base.replace(' ', '_');
  // A taken name gets "_2", "_3" …, so a second ride in the same minute
  // never overwrites the first one's files.
  const QDir dir(folder);
  QString name = base + ".sptt";
  for (int n = 2; dir.exists(name); ++n) name = base + "_" + QString::number(n) + ".sptt";
  return name;
}

// The rider must have a training; the callers check that. skipDisplayTraining stays set while the
// panel is open, until the training is stored, cancelled or has failed. lastFolder is kept for the
// FTP answer and a failed save, which go on with rider 2 there.
void TTrainingStore::openPanel(int index, const QString& folder) {
  TTraining& training = *riders[index].training;
  {
    TTrainingGuard guard(training.mutex());
    mlog::info(QString("store for trainingRider%1: %2 %3")
                   .arg(index + 1)
                   .arg(training.durationBrutto)
                   .arg(training.durationNetto));
  }
  skipDisplayTraining = true;
  lastFolder = folder;
  TSaveOpenRequest request;
  request.title = (index == 0 ? translation::get(4014, "Save Training for")
                              : translation::get(4015, "Save Training for")) +
                  riderLabel(riders[index].rider, index);
  request.folder = folder;
  request.proposedName = proposedName(index, folder);
  request.okCode = request.cancelCode = index == 0 ? kStoreRider1 : kStoreRider2;
  window.showSaveOpen(request);
}

// Prepares the run and opens the first panel. The workout is stored before the trainings because a
// new workout gets its file name there, and the riders' trainings take that name over before they
// are written. Journals of short rides are dropped and the result targets set before a panel
// opens, since the later steps start from an answer.
void TTrainingStore::storeTrainings() {
  mlog::info("store Training");
  if (currentFolders) folders = currentFolders();
  uploads.clear();
  setFinish(false);
  storeExercise();
  if (inCompressedView) {
    skipDisplayTraining = true;
    window.leaveCompressedView();
    skipDisplayTraining = false;
  }
  for (int index = 0; index < 2; ++index) {
    if (!takesPart(index) || exercise == nullptr) continue;
    TTraining& training = *riders[index].training;
    TTrainingGuard guard(training.mutex());
    // The targets are copied only to a finished GPX ride with a trainer device that lasted long
    // enough, and only if the workout names a receiver or a leaderboard. worthStoring() locks the
    // training again while the guard above holds it, so the lock must allow nesting on one thread.
    if (!training.finishedGPX || training.trainerDeviceID.isEmpty() ||
        !worthStoring(&training) ||
        (exercise->sendResultTo.isEmpty() && exercise->leaderboard.isEmpty()))
      continue;
    // -1 in both ratios counts as unchanged difficulty. If the workout sends only unchanged rides,
    // a ride with minGPXRatio 80 gets no sendResultTo; the leaderboard below is copied either way.
    const bool changedDifficulty = training.minGPXRatio != -1 || training.maxGPXRatio != -1;
    if (!(exercise->sendOnlyRatio100Results && changedDifficulty))
      training.sendResultTo = exercise->sendResultTo;
    training.leaderboard = exercise->leaderboard;
  }
  dropJournalsNotWorthStoring();
  const bool first = takesPart(0) && worthStoring(riders[0].training.get());
  const bool second = rider2Follows();
  if (!first && !second) {
    // With no training to store, the resume position has no ride to belong to; left set, it could
    // be written by writeResumeKeys() in a later run.
    storeCurSeqNr = storeCurGPXZoom = -1;
    for (int index = 0; index < 2; ++index) {
      const QString prefix = QString("nothing to store for trainingRider%1: ").arg(index + 1);
      if (!takesPart(index)) {
        mlog::info(prefix + "not active");
        continue;
      }
      const TTraining& training = *riders[index].training;
      TTrainingGuard guard(training.mutex());
      mlog::info(prefix + QString::number(training.durationBrutto) + " " +
                 QString::number(training.durationNetto));
    }
    // Nothing to store is a finished run too: the upload step must not wait.
    setFinish(true);
    return;
  }
  QDir().mkpath(folders.trainings);
  openPanel(first ? 0 : 1, folders.trainings);
}

// A stopped ride too short to store ends its recovery here: its journal
// would otherwise offer "Continue last workout" at every start.
void TTrainingStore::dropJournalsNotWorthStoring() {
  for (int index = 0; index < 2; ++index) {
    if (!takesPart(index) || worthStoring(riders[index].training.get())) continue;
    TTraining& training = *riders[index].training;
    {
      TTrainingGuard guard(training.mutex());
      if (training.crashFilename.isEmpty()) continue;
      mlog::info(QString("Journal of rider %1 removed: nothing to store").arg(index + 1));
    }
    training.deleteCrashFile();
  }
}

void TTrainingStore::storeExercise() {
  try {
    if (exercise == nullptr) {
      mlog::info("exercise not stored: nil");
      return;
    }
    const bool imported = exercise->importedExercise && !exercise->filename.isEmpty();
    // Stored are an imported workout that has a file name, and any workout that is not simple
    // while the editor allows saving. An imported one without a file name passes only through the
    // second case and gets its name below.
    if (!imported && !(!simpleExercise && editorSaveEnabled)) {
      mlog::info("exercise not stored: " + TStringUtils::BoolToStr(exercise->importedExercise) + " " +
                 exercise->filename + " playlist " + TStringUtils::BoolToStr(simpleExercise) + " " +
                 TStringUtils::BoolToStr(editorSaveEnabled));
      return;
    }
    mlog::info("storeExercise");
    if (exercise->filename.isEmpty()) {
      // A file-safe name that overwrites no other workout of the folder.
      const QString folder = withDelimiter(folders.ownWorkouts);
      const QString base = folder + TStringUtils::getStringForFilenameX(exercise->name);
      QString name = base + ".sptx";
      for (int n = 2; QFile::exists(name); ++n) name = base + "_" + QString::number(n) + ".sptx";
      exercise->filename = name;
      for (const TStoreRider& entry : riders)
        if (entry.training) {
          // writeResumeKeys() and, once the training is opened again, loadWorkoutOf() read the
          // workout's file name from the training, so the riders' trainings get it at the moment
          // it is chosen.
          TTrainingGuard guard(entry.training->mutex());
          entry.training->exerciseFilename = name;
        }
    }
    window.saveExercise(*exercise);
  } catch (const std::exception& e) {
    mlog::info(QString("storeTrainings-Error to store exercise: ") + e.what());
  }
}

// Adds one ride to the rider's totals of the current year: metres, seconds and one workout.
// 3,725,400 ms add 3725 s. Each call adds again, so a ride must be counted once, either after a
// successful save or after Cancel.
void TTrainingStore::updateRiderAchievement(TRider* rider, TTraining& training, bool sendProfile,
                                            bool skipWithoutDistance) {
  if (rider == nullptr) return;
  double distance = 0;
  qint64 netto = 0;
  {
    TTrainingGuard guard(training.mutex());
    // Only Cancel asks for this: a ride with a wattDeviceID but a distance of 0 is not counted
    // then. Without a wattDeviceID it is counted even at distance 0.
    if (skipWithoutDistance && training.distance == 0 && !training.wattDeviceID.isEmpty()) return;
    distance = training.distance;
    netto = training.durationNetto;
  }
  TRiderAchievement* entry = rider->achievementList.getRiderAchievement(clock().date().year());
  entry->meter += roundEven(distance);
  entry->duration += roundEven(netto / 1000.0);
  entry->workouts += 1;
  window.saveConnections();
  if (sendProfile) window.sendRiderXML(*rider);
}

void TTrainingStore::writeResumeKeys(const TTraining& training) {
  // A negative value means there is no position to resume. Since it is set back to -1 below, the
  // keys are written with the first training that gets here and not again with rider 2's.
  if (storeCurSeqNr < 0) return;
  QString workout = training.exerciseFilename;
  // The warm-up variant has one sequence more than the plain route workout.
  if (!training.exerciseOriginalFilename.isEmpty() &&
      training.exerciseOriginalFilename != training.exerciseFilename) {
    workout = training.exerciseOriginalFilename;
    // Position 5 in the warm-up variant is position 4 in the original file, so the number is
    // lowered together with the change of file name.
    storeCurSeqNr -= 1;
  }
  std::map<QString, QString> keys{{"GPXWorkout", workout},
                                  {"GPXWorkoutName", training.exercise},
                                  {"GPXWorkoutSeq", QString::number(storeCurSeqNr)},
                                  {"GPXWorkoutGPX", QString::number(storeCurGPXZoom)}};
  if (exercise != nullptr) keys["GPXWorkoutSmooth"] = QString::number(exercise->smoothFactor);
  storeCurSeqNr = storeCurGPXZoom = -1;
  window.saveConfigKeys(keys);
}

QString TTrainingStore::targetName(const QString& folder, const QString& typedName) const {
  if (typedName.trimmed().isEmpty()) {
    // No name typed: a free one, never a stored training's.
    const QString base = withDelimiter(folders.trainings) + "XXXX_";
    QString name;
    // Starts at a random number from 0 to 999 and counts up until no file has the name: from 417,
    // with 417 and 418 taken, it ends at "XXXX_419.sptt". The result differs from call to call, so
    // it must be taken once per save.
    for (int n = QRandomGenerator::global()->bounded(1000); name.isEmpty() || QFile::exists(name); ++n)
      name = base + QString::number(n) + ".sptt";
    return name;
  }
  QString name = withDelimiter(folder) + typedName;
  if (!name.toLower().endsWith(".sptt")) name += ".sptt";
  return name;
}

void TTrainingStore::saveOk(int code, const QString& folder, const QString& typedName) {
  if (code != kStoreRider1 && code != kStoreRider2 && code != kStoreLoaded) return;
  if (code == kStoreLoaded && !loadedTraining) return;
  // True means a question is open and nothing has been written; the save goes on in
  // answerReplace().
  if (askBeforeReplacing(code, folder, typedName)) return;
  writeOk(code, folder, typedName);
}

// A stored training is never written over without the rider's word: its
// ride would be lost.
bool TTrainingStore::askBeforeReplacing(int code, const QString& folder, const QString& typedName) {
  if (typedName.trimmed().isEmpty()) return false;
  const QString name = targetName(folder, typedName);
  if (!QFileInfo::exists(name)) return false;
  mlog::info("Save over a stored training asked: " + name);
  const QString text =
      QStringLiteral("A training named \"%1\" is stored already. Should I replace it with this one?")
          .arg(QFileInfo(name).fileName());
  const int replace = replaceCodeOf(code);
  // The request travels with the question, so the answer works on the folder and name that were
  // asked about. One code serves Yes and No; registerAnswers() gives them separate handlers.
  window.showQuestion(text, replace, replace,
                      std::make_shared<TReplaceRequest>(TReplaceRequest{code, folder, typedName}));
  return true;
}

void TTrainingStore::answerReplace(int code, bool yes, const std::any& object) {
  // any_cast on a pointer gives null instead of throwing when the object holds another type. The
  // fallback has an empty name, so even a Yes is then treated as No: without a known name nothing
  // is overwritten.
  const auto* shared = std::any_cast<std::shared_ptr<TReplaceRequest>>(&object);
  const TReplaceRequest request = shared != nullptr && *shared
                                      ? **shared
                                      : TReplaceRequest{storeCodeOf(code), folders.trainings, {}};
  if (yes && !request.name.isEmpty()) {
    mlog::info("Replace the stored training: " + targetName(request.folder, request.name));
    // Calls writeOk() and not saveOk(), which would find the file again and ask the same question
    // once more.
    writeOk(request.code, request.folder, request.name);
    return;
  }
  mlog::info("Stored training kept: " + request.name);
  offerPanelAgain(request.code, request.folder);
}

// After No the save is offered again (another name, or Cancel); the chain
// goes on from there.
void TTrainingStore::offerPanelAgain(int code, const QString& folder) {
  if (code == kStoreLoaded) {
    if (!loadedTraining) return;
    QString filename;
    {
      TTrainingGuard guard(loadedTraining->mutex());
      filename = loadedTraining->filename;
    }
    showLoadedPanel(folder.isEmpty() ? folders.trainings : folder, filename);
    return;
  }
  const int index = code == kStoreRider1 ? 0 : 1;
  if (!riders[index].training) {
    setFinish(true);
    return;
  }
  openPanel(index, folder.isEmpty() ? folders.trainings : folder);
}

void TTrainingStore::writeOk(int code, const QString& folder, const QString& typedName) {
  if (code == kStoreRider1 || code == kStoreRider2) {
    try {
      storeRiderTraining(code == kStoreRider1 ? 0 : 1, folder, typedName);
    } catch (const std::exception& e) {
      // The chain must come to its end whatever failed on the way.
      mlog::error(QString("Store Training-Results(%1): ").arg(code) + e.what());
      // storeRiderTraining() may have thrown before it reset these flags itself, so both are put
      // back before the end is reported.
      inStoreProcess = false;
      skipDisplayTraining = false;
      setFinish(true);
    }
    return;
  }
  if (code == kStoreLoaded && loadedTraining) saveLoaded(targetName(folder, typedName));
}

// Writes the training over its own file without a panel. False covers both a training without a
// file name and a failed save; no message is shown here, a failure only goes to the log.
bool TTrainingStore::saveInPlace(TTraining& training) {
  if (currentFolders) folders = currentFolders();
  TTrainingGuard guard(training.mutex());
  if (training.filename.isEmpty()) return false;
  try {
    training.save(training.filename, training.myFormatSettings, false, false, majorVersion,
                  minorVersion, -1, folders.appPath, folders.programData, folders.externalDevice1,
                  folders.externalDevice2);
  } catch (const std::exception& e) {
    mlog::error("Save training " + training.filename + ": " + e.what());
    return false;
  }
  return true;
}

void TTrainingStore::saveLoaded(const QString& name) {
  if (currentFolders) folders = currentFolders();
  TTraining& training = *loadedTraining;
  TTrainingGuard guard(training.mutex());
  TRider* rider = findRider ? findRider(training.riderID) : nullptr;
  // Read before save(), after which isStored is the sign of success in storeRiderTraining(), so
  // the old value would be lost. It decides twice: only a first storing passes true for the
  // argument btTrainingsSaveClick() calls tcx, and only a first storing hands the training to the
  // uploads.
  const bool wasStored = training.isStored;
  training.filename = name;
  try {
    training.save(name, training.myFormatSettings, !wasStored, garminOf(rider), majorVersion,
                  minorVersion, -1, folders.appPath, folders.programData, folders.externalDevice1,
                  folders.externalDevice2);
  } catch (const std::exception& e) {
    mlog::error(QString("Store Training-Results(21): ") + e.what());
    window.showError(QString::fromUtf8(e.what()));
    return;
  }
  window.loadedTrainingSaved();
  if (!wasStored && rider && rider->useTrainingDataPlatform > 0)
    uploads.addTraining(loadedTraining, *rider);
}

// Saves one rider's training and then walks through achievements, display, upload and the FTP
// question. The order matters: a save that fails leaves before anything is counted or uploaded,
// and the FTP question comes last because it pauses the chain until it is answered.
void TTrainingStore::storeRiderTraining(int index, const QString& folder, const QString& typedName) {
  // An own reference keeps the training alive to the end of this method, even if a window call
  // replaces the rider's or the loaded one.
  const std::shared_ptr<TTraining> shared = riders[index].training;
  if (!shared) {
    setFinish(true);
    return;
  }
  TTraining& training = *shared;
  TRider* rider = riders[index].rider;
  lastFolder = folder;
  inStoreProcess = true;
  const QString name = targetName(folder, typedName);
  bool saved = false;
  QString failure;
  {
    TTrainingGuard guard(training.mutex());
    training.filename = name;
    try {
      training.save(name, training.myFormatSettings, true, garminOf(rider), majorVersion,
                    minorVersion, rider ? rider->fitProductId : -1, folders.appPath,
                    folders.programData, folders.externalDevice1, folders.externalDevice2);
      // A save() that returns without isStored being set counts as failed too; the failure text is
      // then empty and storeFailed() leaves it out.
      saved = training.isStored;
    } catch (const std::exception& e) {
      // The journal stays: the ride can still be recovered at the next start.
      mlog::error(QString("Store Training-Results(%1): ").arg(index + 7) + e.what());
      failure = QString::fromUtf8(e.what());
    }
    mlog::info(QString("Stored for Rider %1: ").arg(index + 1) + name);
    inStoreProcess = false;
    writeResumeKeys(training);
    if (saved && training.gpxValueListList && !training.gpxValueListList->empty()) {
      mlog::info("Check for GPX-file");
      training.gpxValueListList->save(name, training.myFormatSettings);
    }
  }
  if (!saved) {
    storeFailed(index, training, failure);
    return;
  }
  loadedTraining = shared;
  mlog::info("Check for Rider Achievement");
  // Rider 1's profile is not sent while rider 2 is still to be stored. Unlike Cancel, a save also
  // counts a ride without distance.
  updateRiderAchievement(rider, training, index == 1 || !rider2Follows(), false);
  window.showTrainingsTab();
  skipDisplayTraining = false;
  mlog::info("Display training after save");
  // A display that throws is only logged, because the training is already stored and the upload
  // and the FTP question still have to follow.
  try {
    window.displayTraining(&training, true, index == 0 ? "R" : "S", true, true);
    window.showStoredRider(index);
  } catch (const std::exception& e) {
    mlog::info(QString("DisplayTraining.free: not possible: ") + e.what());
  }
  mlog::info(QString("Check for training-upload(%1): ").arg(index + 1) + TStringUtils::BoolToStr(riders[index].set) +
             " " + TStringUtils::BoolToStr(rider != nullptr) + " " + name + " " +
             QString::number(rider ? rider->useTrainingDataPlatform : 0) + " " + TStringUtils::BoolToStr(saved));
  bool carriesResult = false;
  {
    TTrainingGuard guard(training.mutex());
    carriesResult = !training.sendResultTo.isEmpty() || !training.leaderboard.isEmpty();
  }
  if (riders[index].set && rider && (rider->useTrainingDataPlatform > 0 || carriesResult))
    uploads.addTraining(shared, *rider);
  // The question is open now and answerFtp() goes on with rider 2; going on here as well would
  // open his panel beside it.
  if (askFtp(index, training)) return;
  if (index == 0)
    rider2OrFinish(folder);
  else
    setFinish(true);
}

// A ride whose training could not be written is not stored: nothing is
// counted, uploaded or shown as stored. The rider reads why and where the
// ride is kept; "Continue last workout" offers it again at the next start,
// and only the save that succeeds counts it.
void TTrainingStore::storeFailed(int index, TTraining& training, const QString& message) {
  QString journal;
  {
    TTrainingGuard guard(training.mutex());
    journal = training.crashFilename;
  }
  skipDisplayTraining = false;
  QString text = QString("The training of rider %1 could not be stored").arg(index + 1);
  if (!message.isEmpty()) text += ": " + message;
  // The journal is mentioned only if its file is really there; otherwise the text ends with a full
  // stop and promises nothing.
  text += journal.isEmpty() || !QFileInfo::exists(journal)
              ? QStringLiteral(".")
              : ". The ride is kept in " + QDir::toNativeSeparators(journal) +
                    "; \"Continue last workout\" offers it again at the next start.";
  mlog::error("Training not stored: " + text);
  window.showError(text);
  // One rider's failure does not cost the other his panel: rider 2 is still offered, in the folder
  // chosen for rider 1.
  if (index == 0)
    rider2OrFinish(lastFolder);
  else
    setFinish(true);
}

bool TTrainingStore::askFtp(int index, TTraining& training) {
  TFtpTestResult result;
  try {
    result = ftpEstimate(training);
  } catch (const std::exception& e) {
    // No question then: the chain goes on with rider 2.
    const QString message = QString::fromUtf8(e.what());
    mlog::error("displayTrainingLevelRect(4): " + message);
    mlog::info("ModalResultObject (27)");
    if (failureMail) failureMail("displayTrainingLevelRect (4)", message);
    return false;
  }
  if (result.estimate <= 0) return false;
  bool isRun = false;
  {
    TTrainingGuard guard(training.mutex());
    isRun = training.sportType.toLower() == "run";
  }
  mlog::info("create modalResultObject for Training as ftp is " + QString::number(result.estimate));
  const QString name = riders[index].rider ? riders[index].rider->name : QString();
  const QString value = isRun ? TStringUtils::getInMinSecs(result.estimate)
                              : QString::number(result.estimate);
  const QString text = name + ", " +
                       (isRun ? translation::get(3130, "you personal FTPa is")
                              : translation::get(3028, "you personal FTP is")) +
                       " " + value + ". " +
                       translation::get(3029, "Should I add this info in your profile?");
  // The code carries two facts, which rider is meant and whether the test has a record;
  // answerFtp() gets the rider back from it.
  const int code = result.hasRecord() ? (index == 0 ? kFtpListRider1 : kFtpListRider2)
                                      : (index == 0 ? kFtpRider1 : kFtpRider2);
  window.showQuestion(text, code, code, std::make_shared<TFtpTestResult>(result));
  return true;
}

void TTrainingStore::rider2OrFinish(const QString& folder) {
  if (rider2Follows())
    openPanel(1, folder);
  else
    setFinish(true);
}

// A cancelled ride can still count: it becomes the loaded training, goes to the achievements and
// is displayed, but no file is written and its journal is deleted, so it lives on in memory only.
// It gets the proposed name nevertheless, so showLoadedPanel() has one to offer in a later save.
void TTrainingStore::saveCancel(int code, const QString& folder, const QString& proposedName) {
  if (code != kStoreRider1 && code != kStoreRider2) return;
  const int index = code == kStoreRider1 ? 0 : 1;
  const std::shared_ptr<TTraining> shared = riders[index].training;
  if (!shared) {
    setFinish(true);
    return;
  }
  // Cleared here, so that rider 2's save does not write the resume position after rider 1
  // cancelled.
  storeCurSeqNr = storeCurGPXZoom = -1;
  loadedTraining = shared;
  {
    TTrainingGuard guard(shared->mutex());
    shared->filename = withDelimiter(folder) + proposedName;  // the file is not written
  }
  updateRiderAchievement(riders[index].rider, *shared, index == 1 || !rider2Follows(), true);
  window.showTrainingsTab();
  skipDisplayTraining = false;
  mlog::info("Display training after cancelling save");
  window.displayTraining(shared.get(), true, index == 0 ? "P" : "Q", false, false);
  shared->deleteCrashFile();
  window.showStoredRider(index);
  window.afterCancelledSave(*shared);
  if (index == 0)
    rider2OrFinish(withDelimiter(folders.trainings));
  else
    setFinish(true);
}

void TTrainingStore::takeFtp(int index, const TFtpTestResult& result) {
  TRider* rider = riders[index].rider;
  bool isRun = false;
  if (const TTraining* training = riders[index].training.get()) {
    TTrainingGuard guard(training->mutex());
    isRun = training->sportType.toLower() == "run";
  }
  // The estimate is applied in any case; the record below only adds the best values and is ignored
  // when it has fewer than six entries.
  window.applyFtp(index, result.estimate, isRun);
  const std::vector<int>& r = result.record;
  if (rider != nullptr && r.size() >= 6) {
    // r[1] tells how to read the rest. Any value but 1 takes r[2] to r[5] as 20 minutes, 5
    // minutes, 1 minute and 5 seconds; with a 1 there, the last branch finds 4 minutes and 20
    // seconds in the places of 5 minutes and 1 minute.
    if (r[1] == 1 && r[2] == 1) {  // a VO2 test: only the 20-second power
      rider->best20sec = r[3];
    } else if (r[1] != 1) {
      rider->best20min = r[2];
      rider->best5min = r[3];
      rider->best1min = r[4];
      rider->best5sec = r[5];
    } else {
      rider->best20min = r[2];
      rider->best4min = r[3];
      // Without a 5-minute value it is estimated as 92 % of the 4-minute power: 300 gives 276. The
      // same happens when the known 5-minute value is above the new 4-minute one, 310 against 300,
      // since more power cannot be held for the longer time; 290 would stay.
      if (rider->best5min < 1 || rider->best4min < rider->best5min)
        rider->best5min = roundEven(r[3] * 0.92);
      rider->best20sec = r[4];
      // The 5-second power is only ever raised.
      if (rider->best5sec < r[5]) rider->best5sec = r[5];
    }
  }
  window.saveConnections();
}

// Yes takes the result over if the answer still carries it. Yes and No both go on with the chain,
// which askFtp() had left waiting.
void TTrainingStore::answerFtp(int code, bool yes, const std::any& object) {
  const int index = code == kFtpRider1 || code == kFtpListRider1 ? 0 : 1;
  if (yes) {
    const auto* result = std::any_cast<std::shared_ptr<TFtpTestResult>>(&object);
    if (result != nullptr && *result) {
      const int number = code == kFtpRider1 ? 55 : code == kFtpRider2 ? 56 : code == kFtpListRider1 ? 57 : 58;
      takeFtp(index, **result);
      mlog::info(QString("ModalResultObject (%1)").arg(number));
    }
  } else {
    mlog::info("ModalResultObject (32)");
  }
  if (index == 0)
    rider2OrFinish(withDelimiter(lastFolder.isEmpty() ? folders.trainings : lastFolder));
  else
    setFinish(true);
}

// The handlers keep this store's address, so the router must not deliver an answer after the store
// is gone.
void TTrainingStore::registerAnswers(TAnswerRouter& router) {
  for (int code : {kFtpRider1, kFtpRider2, kFtpListRider1, kFtpListRider2}) {
    router.setYes(code, [this, code](TAnswer& answer) { answerFtp(code, true, answer.object); });
    router.setNo(code, [this, code](TAnswer& answer) { answerFtp(code, false, answer.object); });
  }
  for (int code : {kReplaceRider1, kReplaceRider2, kReplaceLoaded}) {
    router.setYes(code, [this, code](TAnswer& answer) { answerReplace(code, true, answer.object); });
    router.setNo(code, [this, code](TAnswer& answer) { answerReplace(code, false, answer.object); });
    // Dropped unanswered: nothing is replaced, the save is offered again.
    router.setRelease(code, [this, code](TAnswer& answer) {
      answerReplace(code, false, answer.object);
    });
  }
}

// Returns an empty text on success, otherwise the message from reading the training or loading its
// workout, which the page gets too. The training becomes the loaded one even when reading gave a
// message.
QString TTrainingStore::openStoredTraining(QString filename) {
  if (currentFolders) folders = currentFolders();
  // A rider's training is only shared here; it lives on with the ride.
  loadedTraining.reset();
  auto training = std::make_shared<TTraining>(filename);
  QString message =
      training->read(training->myFormatSettings, false, folders.appPath, folders.programData,
                     folders.externalDevice1, folders.externalDevice2);
  loadedTraining = training;
  const bool ridden = workouts.workoutRidden && workouts.workoutRidden();
  {
    TTrainingGuard guard(training->mutex());
    mlog::info("Loaded training: " + training->filename + " " + (ridden ? "1" : "0") + " " +
               training->exerciseFilename);
  }
  loadWorkoutOf(*training, message);
  window.showTrainingsTab();
  window.displayTrainingPage(message);
  return message;
}

// The workout the training was ridden with becomes the current one, unless
// a workout is being ridden or was ridden: then the opened training only
// shows, beside the ride's workout.
void TTrainingStore::loadWorkoutOf(const TTraining& training, QString& message) {
  if (!workouts.loadWorkout) return;
  QString file, sport;
  {
    TTrainingGuard guard(training.mutex());
    file = training.exerciseFilename;
    sport = training.sportType;
  }
  if ((workouts.workoutRidden && workouts.workoutRidden()) || file.isEmpty()) {
    if (workouts.redrawWorkout) workouts.redrawWorkout();
    return;
  }
  // The training file's reader resolved the stored path already.
  const QString native = TFileUtils::adjustFilenameToOS(file);
  // A missing workout file is only logged; message stays as it was, so this adds no error to the
  // opened training.
  if (!QFile::exists(native)) {
    mlog::info(QString::fromUtf8("Can\u00B4t find exercise for this training: ") + file);
    return;
  }
  // Set for the time of loadWorkout(), so code running inside it can tell that a training is being
  // opened; the catch below lets a std::exception reach the reset too.
  openingTraining = true;
  try {
    workouts.loadWorkout(native, workoutSportOf(sport));
  } catch (const std::exception& e) {
    // The training is shown all the same; the failure is its message.
    mlog::error("Loading the workout of " + training.filename + ": " + QString::fromUtf8(e.what()));
    if (message.isEmpty()) message = QString::fromUtf8(e.what());
  }
  openingTraining = false;
}

// Saves the loaded training in place or through the panel. The returned text is the value that was
// not a number, and only that: a failed save shows its error and still returns an empty text, as
// does a missing loaded training.
QString TTrainingStore::btTrainingsSaveClick(TSaveSender sender, const TTrainingEdits* edits,
                                             bool withTcx) {
  if (currentFolders) folders = currentFolders();
  QDir().mkpath(folders.trainings);
  if (!loadedTraining) return {};
  TTraining& training = *loadedTraining;
  bool hasFile = false, stored = false;
  QString filename;
  {
    TTrainingGuard guard(training.mutex());
    hasFile = !training.filename.isEmpty();
    stored = training.isStored;
    filename = training.filename;
  }
  if (hasFile && edits != nullptr) {
    const QString wrong = TTrainingHeader::takeEdits(training, *edits);
    if (!wrong.isEmpty()) {
      // Nothing is saved; the rider sees which value is not a number.
      const QString text = "'" + wrong + "' is not a valid number";
      mlog::error("btTrainingsSaveClick: " + text);
      window.showError(text);
      return wrong;
    }
  }
  // Only a plain Save of a training not stored yet needs the panel. The other senders write to the
  // known name at once and turn tcx on whatever withTcx says.
  if (stored || sender != TSaveSender::save) {
    const bool tcx = withTcx || sender != TSaveSender::save;
    try {
      TTrainingGuard guard(training.mutex());
      training.save(filename, training.myFormatSettings, tcx, false, majorVersion, minorVersion, -1,
                    folders.appPath, folders.programData, folders.externalDevice1,
                    folders.externalDevice2);
    } catch (const std::exception& e) {
      mlog::error(QString("btTrainingsSaveClick: ") + e.what());
      window.showError(QString::fromUtf8(e.what()));
      return {};
    }
    window.loadedTrainingSaved();
    return {};
  }
  showLoadedPanel(folders.trainings, filename);
  return {};
}

// The save panel for the loaded training (code 21), proposing its file name.
void TTrainingStore::showLoadedPanel(const QString& folder, const QString& filename) {
  TSaveOpenRequest request;
  request.title = translation::get(4017, "Save Training");
  request.folder = withDelimiter(folder);
  request.proposedName = QFileInfo(filename).fileName();
  request.okCode = kStoreLoaded;
  // The store has no step for this Cancel, as saveCancel() handles only the two riders' codes: the
  // loaded training stays as it is and no run waits for this panel.
  request.cancelCode = 0;
  window.showSaveOpen(request);
}
