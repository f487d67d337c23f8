#include "media/media_selector.h"

#include "foundation/file_utils.h"
#include "foundation/string_utils.h"

#include <algorithm>
#include <cmath>

QStringList TMediaSelectorRows::headers() { return {"Name", "Group", "Duration", "Size", "", "", ""}; }

std::vector<QStringList> TMediaSelectorRows::localVideos(const TPlayList& playfiles,
                                                         int workoutSeconds) {
  struct TSorted {
    QString key;
    QStringList cells;
  };
  std::vector<TSorted> videos;
  for (int i = 0; i < playfiles.count(); ++i) {
    const TPlayEntry& e = *playfiles[i];
    if (!TFileUtils::isVideo(e.filename)) continue;
    const long long seconds = std::llround(e.duration);
    if (seconds < workoutSeconds) continue;
    // "My" sorts with the videos without group.
    const QString group = e.group == "My" ? QString() : e.group;
    const QString name = e.info.isEmpty() ? TFileUtils::removePath(e.filename) : e.info;
    const QString length = TStringUtils::getDurationStr(double(seconds), true, false, false);
    TSorted row;
    row.key = group + "|" + name + "|" + length + "|" + e.filename + "|" + QString::number(seconds);
    row.cells = QStringList{name, group.isEmpty() ? "My" : group, length, "", "Choose", "P",
                            e.filename + "|" + QString::number(seconds)};
    videos.push_back(std::move(row));
  }
  std::stable_sort(videos.begin(), videos.end(), [](const TSorted& a, const TSorted& b) {
    return a.key.compare(b.key, Qt::CaseInsensitive) < 0;
  });
  std::vector<QStringList> rows;
  for (TSorted& v : videos) rows.push_back(std::move(v.cells));
  return rows;
}
