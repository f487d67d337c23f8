/*
 * Works out the totals of a catalogue entry from its needed files and gives a list of entries its
 * order. The sums skip sizes and durations that are zero or negative, so a value such as -1 does
 * not lower a total. An entry without needed files therefore has a size of 0.
 */
#include "online/cloud/content/download_exercise.h"

#include "foundation/file_utils.h"

#include <algorithm>

TDownloadExercise::TDownloadExercise() {
  np = -1;
  tss = -1;
  durationNP = -1;
  platformSource = -1;
}

bool TDownloadExercise::isMediaCode(const QString& code) {
  return code == "video" || code == "music" || code == "metro";
}

int TDownloadExercise::getDuration() const {
  if (!isMediaCode(code)) return duration;
  int sum = 0;
  for (const TNecessaryFile& file : necessaryFileList)
    if (file.duration > 0) sum += file.duration;
  return sum;
}

qint64 TDownloadExercise::getFileSize() const {
  qint64 sum = 0;
  for (const TNecessaryFile& file : necessaryFileList)
    if (file.filesize > 0) sum += file.filesize;
  return sum;
}

TDateTime TDownloadExercise::getLastUpdate() const {
  if (uploaded > 0) return uploaded;
  TDateTime latest = 0;
  for (const TNecessaryFile& file : necessaryFileList) latest = std::max(latest, file.lastUpdate);
  return latest;
}

bool TDownloadExerciseList::Comparer(const TDownloadExercise& a, const TDownloadExercise& b) {
  const QString folderA = TFileUtils::getPath(a.filename), folderB = TFileUtils::getPath(b.filename);
  if (folderA != folderB) return folderA < folderB;
  if (a.name != b.name) return a.name < b.name;
  if (a.duration != b.duration) return a.duration < b.duration;
  return a.group < b.group;
}

// Entries equal in all four keys keep their earlier order. Only the owning pointers move, so
// pointers to entries stay valid.
void TDownloadExerciseList::sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const auto& a, const auto& b) { return Comparer(*a, *b); });
}
