#include "app/program/downloaded_workout.h"

#include "app/display/ride_duties.h"
#include "app/shell/answer_ports.h"
#include "foundation/mlog.h"
#include "online/cloud/content/download_exercise.h"

#include <utility>

QString downloadedWorkoutFile(const TDownloadExercise& entry) {
  if (entry.sptxContent) return entry.sptxFilename;
  const TNecessaryFileList& files = entry.necessaryFileList;
  for (size_t i = files.size(); i-- > 0;)
    if (files[i].filename.endsWith(QLatin1String(".sptx"), Qt::CaseInsensitive)) return files[i].filename;
  return entry.sptxFilename;
}

TDownloadedWorkout::TDownloadedWorkout(TRideDutyState& s, TDownloadedWorkoutPorts p)
    : state(s), ports(std::move(p)) {}

void TDownloadedWorkout::downloaded(TDisplayExerciseBase* entry, const QString& workoutFile) {
  // The row's code is the library's business: the offer keeps the file,
  // which the media packages are told apart by and the loader finds the
  // row with. A workout whose text came with its entry (a cloud workout)
  // joins the library by the re-read its writing asked for, which waits for
  // the ride's end: put in now, it would take the place of a library
  // workout of its code, the one being ridden perhaps.
  const auto* download = dynamic_cast<const TDownloadExercise*>(entry);
  QString name = workoutFile;
  if (!(download && download->sptxContent) && ports.updateExerciseGrid) ports.updateExerciseGrid(entry, name);
  state.downloadSPTXFilename = workoutFile;
  state.downloadOfferShown = false;
}

void TDownloadedWorkout::openDownloadedExercise() {
  const QString file = std::exchange(state.downloadSPTXFilename, QString());
  state.downloadOfferShown = false;
  if (file.isEmpty()) return;
  mlog::info("openDownloadedExercise " + file);
  if (ports.resetDownloadCode) ports.resetDownloadCode();
  if (ports.open) ports.open(file);
  if (std::exchange(state.inEventDownloadFiles, false) && ports.joinEventSession) ports.joinEventSession();
  if (ports.showActionArea) ports.showActionArea();
}

void TDownloadedWorkout::forgetDownloadedExercise(bool never) {
  state.downloadSPTXFilename.clear();
  state.downloadOfferShown = false;
  if (never) state.askForOpenDownload = false;
}

void TDownloadedWorkout::fill(TLibraryAnswerOps& ops) {
  ops.openDownloadedExercise = [this] { openDownloadedExercise(); };
  ops.forgetDownloadedExercise = [this](bool never) { forgetDownloadedExercise(never); };
  ops.downloadOfferDropped = [this] { state.downloadOfferShown = false; };
}
