/*
 * Switches the data folder in use and later brings the old folder's remaining files over. The
 * click handler repeats its dialog until it has an existing folder and hands that to
 * changeProgramDataDirectory, which has the configuration moved before it changes the folder in
 * use and then asks about the rest. copyOrMoveProgramData is the second half: it takes its source
 * from modalResultString and its destination from programDataDirectory, both set by the switch, so
 * it has to run after one. The folder fields are references to state held elsewhere, so an
 * assignment takes effect there at once. A port that isn't set is skipped.
 */
#include "app/settings/storage/data_folder_change.h"

#include "app/settings/storage/storage_locations.h"
#include "app/settings/storage/volume_provider.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The ending "/" makes a prefix test compare whole folder names: "/a/data/" is no prefix of
// "/a/data2/", while "/a/data" would be. The root already ends in "/" and gets no second one.
// Links are not resolved.
QString dataFolderClean(const QString& folder) {
  QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  return clean.endsWith('/') ? clean : clean + '/';
}

// Works in both directions, "/data" with "/data/sub" and the reverse. Equal folders don't count as
// nested.
bool dataFolderNested(const QString& a, const QString& b) {
  const QString x = dataFolderClean(a), y = dataFolderClean(b);
  return x != y && (x.startsWith(y) || y.startsWith(x));
}

}  // namespace

TDataFolderChange::TDataFolderChange(TDataFolderFields fields, IVolumeProvider& volumes,
                                     TSafeFileOps& ops, TDataFolderChangePorts ports)
    : f(fields), volumes(volumes), ops(ops), ports(std::move(ports)) {}

QString TDataFolderChange::normalise(const QString& chosen, bool firstStart) const {
  if (chosen.trimmed().isEmpty()) return {};
  const QString folder = TFileUtils::adjustDir(chosen);
  const bool driveRoot = volumes.driveRoots().contains(dataFolderClean(folder));
  // The whole path is searched, not just its last folder, and without regard to case. At the first
  // start "/home/u/Music/" becomes "/home/u/Music/Spindora/", while "/mnt/spindora/data/" stays as
  // it is.
  if ((firstStart && !folder.toLower().contains("spindora")) || (!firstStart && driveRoot)) {
    const QString below = folder + "Spindora/";
    // The result isn't looked at here; the click handler tests for itself whether the folder
    // exists.
    QDir().mkpath(below);
    return below;
  }
  return folder;
}

void TDataFolderChange::btConfigProgramDataDirectoryClick(bool byUser) {
  // Kept apart because the loop overwrites programDataDirectory with every attempt.
  const QString proposed = f.programDataDirectory;
  QString folder;
  for (;;) {
    const QString answer = ports.selectFolder
                               ? ports.selectFolder(translation::get(4005, "Choose a folder for the program to store all information"),
                                                    f.programDataDirectory)
                               : QString();
    if (answer.trimmed().isEmpty()) {
      // Cancelled: the page keeps its folder; the first start takes the
      // folder it proposed.
      if (byUser || proposed.isEmpty()) return;
      folder = TFileUtils::adjustDir(proposed);
      QDir().mkpath(folder);
    } else {
      folder = normalise(answer, !byUser);
    }
    // Stored before the folder is known to exist, so after a failure the next dialog starts at the
    // folder just tried.
    f.programDataDirectory = folder;
    // mkdir makes the last level only; with a missing parent it fails and the user is told.
    if (!QFileInfo(folder).isDir()) QDir().mkdir(folder);
    if (QFileInfo(folder).isDir()) break;
    if (ports.showError)
      ports.showError(translation::get(2342, "Can´t write the configuration file in the following "
                                             "directory, please choose an alternative:") +
                      "|" + folder);
    // A cancelled dialog would lead to the same proposed folder again, so going round once more
    // could repeat the error without end.
    if (!byUser && answer.trimmed().isEmpty()) return;  // the proposed folder itself failed
  }
  if (ports.questionVisible && ports.questionVisible() && ports.answerQuestionOK)
    ports.answerQuestionOK();
  if (!QFileInfo(f.appPathRefInit).isDir()) {
    f.appPathRefInit = folder;
    if (ports.writeIniPath) ports.writeIniPath(folder);
  }
  changeProgramDataDirectory(folder);
}

// Gives a path only and moves nothing. With old folder "/old/" and new folder "/new/",
// "/old/myExercises/" becomes "/new/myExercises/", and an existing "/media/w/" is kept. An empty
// or vanished folder gets the new default too. programDataDirectory must already name the new
// folder.
QString TDataFolderChange::fixFolder(const QString& current, const QString& oldFolder,
                                     const QString& name) const {
  if (!current.isEmpty() && !current.startsWith(oldFolder) && QFileInfo(current).isDir())
    return current;
  return TFileUtils::adjustDir(TFileUtils::adjustDir(f.programDataDirectory) + name);
}

bool TDataFolderChange::changeProgramDataDirectory(const QString& folder) {
  const QString target = TFileUtils::adjustDir(folder);
  // The edit names the folder in use; an empty one means the data folder.
  const QString old = f.shownFolder.isEmpty() ? f.appPathRef : f.shownFolder;
  if (target == old) {
    // The shown folder can equal the target while appPathRef still differs, so it is brought into
    // line even though nothing counts as changed.
    f.appPathRef = target;
    return false;
  }
  if (dataFolderNested(old, target)) {
    const QString text = "The data folder " + target + " can't lie inside " + old +
                         " or contain it; please choose another folder.";
    mlog::error(text);
    if (ports.showError) ports.showError(text);
    return false;
  }
  mlog::info("changeProgramDataDirectory from " + old + " to " + target + ".");
  // The configuration goes first; the start file names the new folder only
  // once it is there, so a failure leaves the old folder in use.
  if (ports.moveConfiguration && !ports.moveConfiguration(old, target)) {
    const QString text = "The configuration could not be moved to " + target +
                         "; the data folder stays " + old + ".";
    mlog::error(text);
    if (ports.showError) ports.showError(text);
    return false;
  }
  f.appPathRef = target;
  // The other fields name the new folder from here on; this is the one place that still tells
  // copyOrMoveProgramData where the files lie.
  modalResultString = old;
  f.shownFolder = target;
  // Has to come before the two fixFolder calls, which build their default below it.
  f.programDataDirectory = target;
  if (ports.exerciseDirectory && ports.setExerciseDirectory)
    ports.setExerciseDirectory(fixFolder(ports.exerciseDirectory(), old, "myExercises"));
  if (ports.trainingsDirectory && ports.setTrainingsDirectory)
    ports.setTrainingsDirectory(fixFolder(ports.trainingsDirectory(), old, "myTrainings"));
  if (ports.saveConfiguration) ports.saveConfiguration();
  const int files = TFileUtils::getFileCount(target);
  mlog::info("Number of files in new path): " + QString::number(files));
  // Copying is offered only when the configuration list wasn't empty at the start. Otherwise a
  // target with four or more files leads to the restart question, and one with three or fewer to
  // no question.
  if (!f.emptyCfgListAtStart) {
    if (ports.showQuestion)
      ports.showQuestion(translation::get(3042, "Copy/Move all existing files in the new directory?"),
                         39, 39);
  } else if (files > 3) {
    modalFollowUpYes = 118;
    if (ports.showQuestion)
      ports.showQuestion(translation::get(2646, "To read this changed directory once, we need to "
                                                "restart the app once."),
                         118, 0);
  }
  return true;
}

TFileOpResult TDataFolderChange::copyOrMoveProgramData(bool copy) {
  const QString from = TFileUtils::adjustDir(modalResultString);
  modalResultString = from;
  const QString to = TFileUtils::adjustDir(f.programDataDirectory);
  if (from.isEmpty() || to.isEmpty() || from == to) return TFileOpResult::success();
  if (ports.busy) ports.busy(true);
  TFileInfoList files;
  TFileUtils::getFileList(files, from, QStringLiteral("*.*"), true);
  for (const char* sub : {"logs", "myExercises", "myTrainings", "downloads"})
    TFileUtils::getFileList(files, from + sub, QStringLiteral("*.*"), false);
  // moveFile refuses a path outside these roots, so both ends are needed. They replace the roots
  // set before and stay set after the run.
  ops.setAllowedRoots({from, to});
  // A file that fails stays in the old folder; the others still go, and
  // every failure is reported at the end.
  TFileOpResult result = TFileOpResult::success();
  QStringList failures;
  const int n = int(files.size());
  QString lastFolder;
  for (int i = 0; i < n; ++i) {
    const QString source = files[size_t(i)]->getFilename();
    if (source.contains("Spindora.cfg")) continue;
    // Keeps the place below the folder: "/old/logs/a.txt" with "/old/" and "/new/" gives
    // "/new/logs/a.txt".
    const QString target = to + source.mid(from.size());
    const QString folder = TFileUtils::getPath(target);
    // Files of one folder that follow each other make it only once.
    if (folder != lastFolder) {
      TSafeFileOps::makeFolders(folder);
      lastFolder = folder;
    }
    // A file already in the new folder is no failure; in a move its source stays behind.
    if (!QFileInfo::exists(target)) {
      const TFileOpResult r = copy ? ops.copyFile(source, target) : ops.moveFile(source, target);
      if (!r.ok) {
        mlog::error(QString(copy ? "Error while copy: " : "Error while move: ") + r.message);
        failures << (copy ? translation::get(2044, "Can´t copy file ")
                          : translation::get(2045, "Can´t move file ")) +
                        source + " -> " + target + ": " + r.message;
        // The caller gets the first failure only, the message at the end lists them all.
        if (result.ok) result = r;
      }
    }
    // Reports on the first file and on every tenth after it, and lets waiting events run in
    // between.
    if (i % 10 == 0 && ports.showProgress) {
      ports.showProgress(storageCount(i) + "-" + storageCount(n));
      if (ports.processMessages) ports.processMessages();
    }
  }
  if (!failures.isEmpty() && ports.showError) ports.showError(failures.join("|"));
  if (ports.showProgress) ports.showProgress({});
  if (ports.busy) ports.busy(false);
  return result;
}
