#pragma once
// The workout grid's filters: a list of conditions on columns and the
// expression language they are written in. Widget-free; the filter buttons,
// the column drop-downs and the search all put their conditions here.
//
// A condition is one or more terms joined by "|" (any may match), each term
// one or more factors joined by "&" (all must match). A factor is
//   "!" factor        does not match
//   "="               the cell is empty
//   "<=" v, "<" v, ">=" v, ">" v, "=" v
//                     the cell compared as a duration ("h:mm:ss", when v
//                     holds ":") or as a number; a cell that is neither
//                     never matches
//   "\"text\""        exactly that text
//   text with "*"     "*" stands for any text
//   text              exactly that text
// Separators inside double quotes belong to the text.

#include <QString>
#include <QStringList>

#include <vector>

class TGridModel;

// One condition on one column; an item joined with OR to the one before it
// forms a group with it, and the groups hold together.
struct TGridFilterItem {
  int column = 0;
  QString condition;
  bool orWithPrevious = false;
  bool caseSensitive = true;
};
using TGridFilter = std::vector<TGridFilterItem>;

class TGridFilterMatcher {
public:
  static bool matches(const QString& cell, const QString& condition, bool caseSensitive = true);
  // Whether a data row of the grid passes every item of the filter.
  static bool passes(const TGridModel& grid, int row, const TGridFilter& filter);
  // How many data rows pass the filter.
  static int passingRows(const TGridModel& grid, const TGridFilter& filter);

  // The filter's items on a column.
  static bool hasColumn(const TGridFilter& filter, int column);
  static const TGridFilterItem* itemOn(const TGridFilter& filter, int column);
  // Removes the column's items; an item after a removed one that was joined
  // to it with OR starts a group of its own.
  static void removeColumn(TGridFilter& filter, int column);
};
