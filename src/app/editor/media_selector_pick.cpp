/*
 * Turns a row picked in the media selector into a play list entry and, for a video still to be
 * downloaded, into the files to fetch. downloadVideos writes cells that are read back later:
 * entryOf takes the file cell apart at its "|", and downloadFor uses the index cell to look the
 * file up again. That index counts positions in the download entry's necessaryFileList, so both
 * calls need the same list in the same order. choose then puts the entry into the workout's second
 * play list.
 */
#include "app/editor/media_selector_pick.h"

#include "foundation/file_utils.h"
#include "foundation/string_utils.h"
#include "media/media_selector.h"
#include "model/workout/exercise.h"
#include "online/cloud/content/download_exercise.h"
#include "online/cloud/content/download_list.h"

#include <algorithm>

std::unique_ptr<TPlayEntry> TMediaSelectorPick::entryOf(const QString& fileCell,
                                                        int exerciseSeconds) {
  auto entry = std::make_unique<TPlayEntry>();
  const qsizetype bar = fileCell.indexOf(QLatin1Char('|'));
  entry->filename = bar < 0 ? fileCell : fileCell.left(bar);
  bool ok = false;
  const double seconds = bar < 0 ? 0 : fileCell.mid(bar + 1).trimmed().toDouble(&ok);
  // A missing "|", text that is no number, zero and negative seconds all fall back to the
  // workout's length. For a 900 s workout, "a.mp4|1250" gives maxDuration 1250 and duration 900,
  // while "a.mp4" gives 900 for both.
  entry->maxDuration = ok && seconds > 0 ? seconds : exerciseSeconds;
  entry->duration = exerciseSeconds;
  entry->startPos = 0;
  return entry;
}

void TMediaSelectorPick::choose(TExercise& exercise, TPlayList& list2,
                                std::unique_ptr<TPlayEntry> entry) {
  list2.clear();
  list2.add(std::move(entry));
  list2.containsVideo = true;
  exercise.containsVideo = true;
  // A playlist name already set is kept, and an unsaved workout without a file name gets none.
  // "hill.sptx" leads to "hill.sptp"; a name with another ending keeps it, so "hill.xml" leads to
  // "hill.xml.sptp".
  if (exercise.playlist.isEmpty() && !exercise.filename.isEmpty()) {
    QString name = exercise.filename;
    if (name.endsWith(QLatin1String(".sptx"), Qt::CaseInsensitive)) name.chop(5);
    exercise.playlist = name + QStringLiteral(".sptp");
  }
}

std::optional<TNecessaryFileList> TMediaSelectorPick::downloadFor(
    const TDownloadExercise* videoEntry, const QString& kindCell, QString& error) {
  // A local row returns without touching error, so callers must pass an empty error to tell this
  // case from a failure.
  if (kindCell == QLatin1String("P")) return std::nullopt;
  if (!videoEntry) {
    error = QStringLiteral("No download entry for the videos");
    return std::nullopt;
  }
  bool ok = false;
  const int index = kindCell.toInt(&ok);
  const TNecessaryFileList& files = videoEntry->necessaryFileList;
  if (!ok || index < 0 || index >= files.count()) {
    error = QStringLiteral("The video is not in the download list: ") + kindCell;
    return std::nullopt;
  }
  TNecessaryFileList fetch;
  for (const TNecessaryFile& file : files) {
    // Either name may carry the list's file name. The first match is enough; without a match only
    // the video is fetched.
    if (file.filename.contains(QLatin1String("freeMedia.sptf")) ||
        file.originalFilename.contains(QLatin1String("freeMedia.sptf"))) {
      fetch.add(std::make_unique<TNecessaryFile>(file));
      break;
    }
  }
  // The range check above makes the cast valid. Both files are added as copies, so the download
  // entry keeps its own.
  fetch.add(std::make_unique<TNecessaryFile>(files[static_cast<size_t>(index)]));
  return fetch;
}

std::vector<QStringList> TMediaSelectorPick::downloadVideos(
    const TDownloadExercise* videoEntry, int workoutSeconds,
    const std::function<QString(const QString& file)>& infoOf) {
  std::vector<TMediaSelectorRows::TKeyedRow> videos;
  if (!videoEntry) return {};
  const TNecessaryFileList& files = videoEntry->necessaryFileList;
  for (int i = 0; i < files.count(); ++i) {
    const TNecessaryFile& f = files[size_t(i)];
    // Skipped files still advance i: if files 0 and 1 are left out, the first row carries index 2,
    // its true place in the list.
    if (!TFileUtils::isVideo(f.filename) || f.duration < 0 || f.duration < workoutSeconds) continue;
    QString name = infoOf ? infoOf(f.filename) : QString();
    if (name.isEmpty()) name = f.info;
    if (name.isEmpty()) {
      // The display name of the bare file name, up to its last ".".
      QString bare = TFileUtils::removePath(f.filename);
      const qsizetype dot = bare.lastIndexOf(QLatin1Char('.'));
      // Only a dot behind the first character cuts: "alps.part1.mp4" becomes "alps.part1", but
      // ".mp4" stays whole.
      if (dot > 0) bare.truncate(dot);
      name = TPlayListUtils::formatName(bare, QString()).name;
    }
    const QString group =
        f.group.isEmpty() ? TDownloadList::workGroupString(TFileUtils::getPath(f.filename)) : f.group;
    const QString size = f.filesize < 0 ? QString() : TStringUtils::getFileSizeStringExt(f.filesize, 1);
    TMediaSelectorRows::TKeyedRow row;
    row.key = name;
    row.cells = QStringList{name, group, TStringUtils::getDurationStr(double(f.duration), true, false, false),
                            size, QStringLiteral("Download"), QString::number(i),
                            f.filename + "|" + QString::number(f.duration)};
    videos.push_back(std::move(row));
  }
  return TMediaSelectorRows::sortedCells(std::move(videos));
}
