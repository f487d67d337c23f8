/*
 * Carries out the user's answers to questions about files: deleting trainings, workouts and
 * downloads, choosing folders, and adding route videos. registerAnswers ties each question code to
 * a handler; the handlers reach the rest of the program through the callbacks in p. Deletions of
 * listed or loaded files go through deleteInsideRoots. Some answers lead to another question:
 * deleting a workout may ask about unused files (code 63), and route videos may lead on to the
 * warm-up question (code 55). File lists travel from question to answer in the answer's object.
 */
#include "app/shell/file_answers.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace {

using TFileList = std::shared_ptr<QStringList>;

// The same name with its ".sptt" replaced (any case).
QString sibling(const QString& file, const QString& extension) {
  // "Tour.SPTT" with ".gpx" gives "Tour.gpx". A name without ".sptt" comes back unchanged.
  QString name = file;
  return name.replace(QRegularExpression("\\.sptt", QRegularExpression::CaseInsensitiveOption),
                      extension);
}

}  // namespace

// True only when a file was really removed. A file that is already missing gives false without a
// log entry, so callers can try names that may not exist.
bool TFileAnswers::deleteInsideRoots(const QString& file) const {
  const QStringList roots = p.roots ? p.roots() : QStringList();
  if (!TFileUtils::isInsideFolders(file, roots)) {
    mlog::error("Not deleted, outside the data folders: " + file);
    return false;
  }
  if (!QFileInfo::exists(file)) return false;
  if (!QFile::remove(file)) {
    mlog::error("Can´t delete " + file);
    return false;
  }
  return true;
}

void TFileAnswers::registerAnswers(TAnswerRouter& router) {
  // The handlers keep this reference or the this pointer, so this object must outlive its entries
  // in the router.
  TFileAnswerOps& f = p.files;
  router.setYes(5, [this](TAnswer&) { deleteLoadedTraining(); });
  router.setYes(8, [this](TAnswer& answer) { deleteWorkout(answer.string); });
  router.setYes(63, [this](TAnswer& answer) { deleteUnusedFiles(answer); });
  router.setNo(63, [](TAnswer& answer) {
    // Drops the list of unused files that the question carried; nothing is deleted.
    answer.object.reset();
    mlog::info("ModalResultObject (42)");
  });
  router.setYes(10, [this](TAnswer&) { openSaveWorkout(true); });
  router.setNo(10, [this](TAnswer&) { openSaveWorkout(false); });
  // Yes opens the dialog in the user's own media folder, No in "downloads/media/" below the first
  // root. Both use the same dialog code 6.
  const auto mediaFolder = [this, &f](bool create) {
    QString folder = f.myMediaDirectory ? f.myMediaDirectory() : QString();
    if (create && !folder.isEmpty()) TFileUtils::checkDirSequence(folder);
    if (!create) {
      const QStringList roots = p.roots ? p.roots() : QStringList();
      folder = roots.value(0) + "downloads/media/";
    }
    runAnswerOp("showSaveOpen", f.showSaveOpen, TPanelMode::selectDir,
                translation::get(4000, "Choose a folder to read all media files"), folder,
                QString(), QStringLiteral("*.*"), 6, 0);
  };
  router.setYes(12, [mediaFolder](TAnswer&) { mediaFolder(true); });
  router.setNo(12, [mediaFolder](TAnswer&) { mediaFolder(false); });
  router.setYes(13, [&f](TAnswer&) {
    const QString folder = f.myTrainingsDirectory ? f.myTrainingsDirectory() : QString();
    if (!folder.isEmpty()) TFileUtils::checkDirSequence(folder);
    runAnswerOp("showSaveOpen", f.showSaveOpen, TPanelMode::openFile,
                translation::get(4001, "Open Training"), TFileUtils::adjustDir(folder), QString(),
                QStringLiteral("*.sptt"), 11, 0);
  });
  router.setNo(13, [&f](TAnswer&) { runAnswerOp("showConfigPage", f.showConfigPage); });
  router.setYes(61, [this](TAnswer& answer) { routeVideos(answer, false); });
  router.setOK(61, [this](TAnswer& answer) { routeVideos(answer, true); });
  router.setNo(61, [this](TAnswer& answer) {
    answer.object.reset();
    mlog::info("ModalResultObject (41)");
    askWarmUp();
  });
  router.setYes(77, [&f](TAnswer& answer) { runAnswerOp("shareResult", f.shareResult, answer.input); });
  router.setNo(77, [&f](TAnswer&) { runAnswerOp("dropShareScreenshot", f.dropShareScreenshot); });
  router.setYes(106, [this](TAnswer&) { deleteH265Downloads(); });
  // Little smoothing (Yes), the file's own (OK), smoothed out (No).
  for (const auto& [kind, smoothing] : {std::pair{0, 5}, std::pair{1, -1}, std::pair{2, 30}}) {
    // Takes its own copy of the number: the loop variable is gone when the answer comes, and C++17
    // does not allow a structured binding to be captured directly.
    const auto reload = [&f, smoothing = smoothing](TAnswer&) {
      runAnswerOp("reloadRoutes", f.reloadRoutes, smoothing);
    };
    if (kind == 0) router.setYes(133, reload);
    if (kind == 1) router.setOK(133, reload);
    if (kind == 2) router.setNo(133, reload);
  }
}

void TFileAnswers::deleteLoadedTraining() {
  TFileAnswerOps& f = p.files;
  const QString file = f.loadedTrainingFile ? f.loadedTrainingFile() : QString();
  if (!file.isEmpty()) {
    // The exports beside the training share its name and go with it. They often do not exist,
    // which deleteInsideRoots passes over.
    for (const QString& name : {file, sibling(file, ".tcx"), sibling(file, ".gpx")})
      if (deleteInsideRoots(name)) mlog::info("Deleted File: " + name);
  }
  // Runs even when no file was deleted, so the training is released in any case.
  runAnswerOp("releaseLoadedTraining", f.releaseLoadedTraining);
}

// Deletes the workout's file, has the library read again and then looks for files that are no
// longer used. These are not deleted here but offered in question 63.
void TFileAnswers::deleteWorkout(const QString& code) {
  TFileAnswerOps& f = p.files;
  const QString file = f.workoutFileOfCode ? f.workoutFileOfCode(code) : QString();
  if (f.busy) f.busy(true);
  if (f.closeExerciseDetailRows) f.closeExerciseDetailRows();
  mlog::info("Delete File: " + file);
  if (!file.isEmpty() && deleteInsideRoots(file)) mlog::info("Deleted File: " + file);
  // The library is read again before the scan, so that files used only by the deleted workout can
  // show up as unused.
  runAnswerOp("readAllExercises", p.ops.library.readAllExercises);
  // The storage scan knows one sport's files only.
  if (f.ridersOfDifferentSports && f.ridersOfDifferentSports()) {
    // Each way out of this method has to switch the busy state off again.
    if (f.busy) f.busy(false);
    return;
  }
  mlog::info("Check for removable files");
  // Shared, because the same list goes into the question and comes back with the answer. Without
  // the callback it is empty and the method ends at "nothing to delete".
  auto unused = std::make_shared<QStringList>(f.collectFileUsage ? f.collectFileUsage()
                                                                 : QStringList());
  if (!f.collectFileUsage) mlog::info("collectFileUsage: not available yet");
  if (f.busy) f.busy(false);
  if (unused->isEmpty()) {
    mlog::info("Check for removable files: nothing to delete");
    return;
  }
  mlog::info("Check for removable files: " + QString::number(unused->size()));
  mlog::info("ModalResultObject (54)");
  QString text = translation::get(3077, "The following files are not used anymore.|Should I "
                                        "delete them to make place for new ones?");
  for (const QString& name : *unused) text += "|" + name;
  // The type stored here must match the any_cast in deleteUnusedFiles exactly; with another type
  // the cast gives null and Yes would delete nothing.
  if (p.showQuestion) p.showQuestion(text, 63, 63, TFileList(unused));
}

void TFileAnswers::deleteUnusedFiles(TAnswer& answer) {
  // The pointer form of any_cast gives null instead of throwing when the answer carries no such
  // list.
  if (const auto* list = std::any_cast<TFileList>(&answer.object); list && *list)
    for (const QString& file : **list) deleteInsideRoots(file);
  answer.object.reset();
  mlog::info("ModalResultObject (68)");
}

void TFileAnswers::deleteH265Downloads() {
  const QStringList roots = p.roots ? p.roots() : QStringList();
  if (roots.isEmpty()) return;
  // The name is appended directly, so the first root needs its trailing delimiter.
  const QString list = roots.front() + "download.h265";
  if (!QFileInfo::exists(list)) return;
  for (const QString& line : TFileUtils::readFileUTF8(list)) {
    // Each line is the path of one file; blank lines are skipped.
    const QString file = line.trimmed();
    if (!file.isEmpty()) deleteInsideRoots(file);
  }
  QFile::remove(list);
}

// Opens the save dialog for the workout in the editor. Yes and No of question 10 differ only in
// whether the folder is prepared first.
void TFileAnswers::openSaveWorkout(bool createFolder) {
  TFileAnswerOps& f = p.files;
  const QString folder = f.myExerciseDirectory ? f.myExerciseDirectory() : QString();
  if (createFolder && !folder.isEmpty()) TFileUtils::checkDirSequence(folder);
  // A name of nothing but spaces counts as empty and leads to the default file name.
  const QString name = f.editorWorkoutName ? f.editorWorkoutName().trimmed() : QString();
  const QString file =
      name.isEmpty() ? QStringLiteral("NewExercise.sptx") : TStringUtils::getStringForFilename(name) + ".sptx";
  runAnswerOp("showSaveOpen", f.showSaveOpen, TPanelMode::saveFile,
              translation::get(4003, "Save Workout"), folder, file, QStringLiteral("*.sptx"), 10,
              10);
}

void TFileAnswers::routeVideos(TAnswer& answer, bool withSound) {
  QStringList files;
  // The object may hold the shared list or a plain one; with anything else files stays empty and
  // the callback still runs.
  if (const auto* list = std::any_cast<TFileList>(&answer.object); list && *list) files = **list;
  else if (const auto* plain = std::any_cast<QStringList>(&answer.object)) files = *plain;
  runAnswerOp("addRouteVideos", p.files.addRouteVideos, files, withSound);
  mlog::info(withSound ? "ModalResultObject (51)" : "ModalResultObject (67)");
  // Released only after the files were copied out and passed on, and before the next question is
  // put.
  answer.object.reset();
  askWarmUp();
}

// The last step of each answer to question 61, No included. It asks only when the callback reports
// a route-only workout.
void TFileAnswers::askWarmUp() {
  if (!p.files.routeOnlyWorkout || !p.files.routeOnlyWorkout() || !p.showQuestion) return;
  p.showQuestion(translation::get(3062, "Do you want to ride a warmup/cooldown before/after the "
                                        "GPX-Part"),
                 55, 55, {});
}
