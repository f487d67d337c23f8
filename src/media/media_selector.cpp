/*
 * Turns the play files into text rows for choosing a video. localVideos filters the entries and
 * gives each row a sort key, then sortedCells orders the rows and drops the keys.
 */
#include "media/media_selector.h"

#include "foundation/file_utils.h"
#include "foundation/string_utils.h"

#include <algorithm>
#include <cmath>

QStringList TMediaSelectorRows::headers() { return {"Name", "Group", "Duration", "Size", "", "", ""}; }

std::vector<QStringList> TMediaSelectorRows::localVideos(const TPlayList& playfiles,
                                                         int workoutSeconds) {
  std::vector<TKeyedRow> videos;
  for (int i = 0; i < playfiles.count(); ++i) {
    const TPlayEntry& e = *playfiles[i];
    if (!TFileUtils::isVideo(e.filename)) continue;
    const long long seconds = std::llround(e.duration);
    // The rounded length is compared, so 1799.5 seconds is enough for an 1800-second workout while
    // 1799.4 is left out.
    if (seconds < workoutSeconds) continue;
    // "My" sorts with the videos without group.
    const QString group = e.group == "My" ? QString() : e.group;
    const QString name = e.info.isEmpty() ? TFileUtils::removePath(e.filename) : e.info;
    const QString length = TStringUtils::getDurationStr(double(seconds), true, false, false);
    TKeyedRow row;
    // The "|" compares above the ASCII letters, so a video without group, whose key starts with
    // it, comes after a group such as "Alps".
    row.key = group + "|" + name + "|" + length + "|" + e.filename + "|" + QString::number(seconds);
    row.cells = QStringList{name, group.isEmpty() ? "My" : group, length, "", "Choose", "P",
                            e.filename + "|" + QString::number(seconds)};
    videos.push_back(std::move(row));
  }
  return sortedCells(std::move(videos));
}

std::vector<QStringList> TMediaSelectorRows::sortedCells(std::vector<TKeyedRow> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const TKeyedRow& a, const TKeyedRow& b) {
    return a.key.compare(b.key, Qt::CaseInsensitive) < 0;
  });
  std::vector<QStringList> cells;
  cells.reserve(rows.size());
  for (TKeyedRow& row : rows) cells.push_back(std::move(row.cells));
  return cells;
}
