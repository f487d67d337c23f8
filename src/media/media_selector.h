#pragma once
// The media selector's rows: the videos of the play files that last at
// least as long as the workout, sorted by group and name, with the cells of
// its seven columns (Name, Group, Duration, Size, the choose picture, the
// kind, path "|" seconds). Widget-free.

#include "media/play_list.h"

#include <QStringList>

#include <vector>

class TMediaSelectorRows {
public:
  enum TColumn { name = 0, group, duration, size, picture, kind, file, columnCount };
  static QStringList headers();
  static std::vector<QStringList> localVideos(const TPlayList& playfiles, int workoutSeconds);

  // A row with the text it sorts by (case-insensitive, equal keys keep
  // their order); sortedCells gives the rows' cells in that order.
  struct TKeyedRow {
    QString key;
    QStringList cells;
  };
  static std::vector<QStringList> sortedCells(std::vector<TKeyedRow> rows);
};
