#pragma once
// What the two playlist grids show, without widgets: one row per entry
// (name, BPM, type, start, play time, running total, file), its colour and
// height, the column widths, the grids' width on the player tab, and the
// reordering of a list by a dragged row. The view copies the rows into its
// grid model.

#include <QString>
#include <QStringList>

#include <array>
#include <limits>
#include <functional>
#include <vector>

class TPlayEntry;
class TPlayList;

struct TPlayListGridRow {
  QStringList cells;  // the seven columns
  quint32 colour = 0;
  quint32 fontColour = 0xFFFFFFFF;
  int height = 0;  // 0: the grid's default row height
};

struct TPlayListGridContext {
  QString externalDevice1, externalDevice2;
  // The editor shows the grids (rows as high as their play time), unless
  // "disable Editor Height-Adjustment" is ticked.
  bool editor = false;
  bool disableEditorHeight = false;
  double heightSize = 0;  // pixels per second in the editor
  int defaultRowHeight = 25;
  std::function<bool(const QString& file)> fileExists;
};

class TPlayListGridRows {
public:
  enum TColumn { name = 0, bpm, type, start, duration, total, filename, columnCount };
  static constexpr quint32 kPauseColour = 0xFF838383;
  static constexpr quint32 kMissingColour = 0xFFA95DE4;

  static QStringList headers();
  // Every row of the list, the running total ("G") summed on the way.
  static std::vector<TPlayListGridRow> rows(const TPlayList& list, const TPlayListGridContext& c);
  static QString nameOf(const QString& file, const TPlayListGridContext& c);
  static quint32 colourOf(const TPlayEntry& entry, const TPlayListGridContext& c);

  // Pixels per second in the editor: the default row height over the
  // shortest positive duration of the entries and legs (at most 300 s), so
  // a 0 s entry or leg never divides by zero.
  static double heightSize(int defaultRowHeight, const std::vector<const TPlayList*>& lists,
                           const std::vector<double>& legDurations);

  // Column widths of a grid gridWidth wide: the name takes what the others
  // and the room kept for the vertical scroll bar leave, at least 100.
  static std::array<int, columnCount> columnWidths(bool list2, bool editor,
                                                   bool allFunctionalities, double gridWidth);
  // The least grid width that holds every column beside that room (a
  // narrower grid scrolls across to its last column).
  static int leastGridWidth(bool list2, bool editor, bool allFunctionalities);
  // The grids' width on the player tab (tab width, tab height, fold button
  // width), at least the first list's least grid width where the room the
  // page leaves the lists holds it.
  static double gridWidth(double tabWidth, double tabHeight, double foldWidth, bool displayLeft,
                          bool editor, bool allFunctionalities,
                          double room = std::numeric_limits<double>::max());

  // The grid moved a row from fromRow to toRow (grid rows, 0 the header; a
  // drop on the header lands on row 1): the entry moves the same way. False
  // when nothing of the list moved (a header or filler row took part).
  static bool moveEntry(TPlayList& list, int fromRow, int toRow, const QString& nameCell);

  // The first entry, not a pause, whose file is gone; -1 when none.
  static int findMissing(const TPlayList& list, const std::function<bool(const QString&)>& exists);
};
