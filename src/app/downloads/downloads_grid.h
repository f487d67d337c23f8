#pragma once
// The downloads grid's content without widgets: the catalogue's 16 columns
// on a TGridModel, the column layout for a window width, the filter
// drop-downs of the group and duration columns with their conditions, and
// the downloaded-files record the list is compared with.

#include "online/cloud/content/download_list.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

class TGridModel;

namespace TDownloadsGrid {

constexpr int kColumns = 16;
constexpr int kGroupColumn = 4;
constexpr int kAVColumn = 5;
constexpr int kAuthorColumn = 6;
constexpr int kDurationColumn = 9;
constexpr int kCommentColumn = 10;
// The entry's code: the second to last column (the last holds the list index).
constexpr int kCodeColumn = kColumns - 2;

// Header and rows of the catalogue (initDownloadsGrid, fillDownloadsGrid).
void fill(TGridModel& grid, const TDownloadExerciseList& list);
QString statusText(const TDownloadExercise& entry);
QString avText(const TDownloadExercise& entry);
// h:mm:ss.
QString durationText(int seconds);
int durationSeconds(const QString& text);

// What the column layout measures and knows.
struct TLayoutInput {
  QString tag;                 // the grid's tag: "DW", "INFO", "CODE", a platform's
  int gridWidth = 0;
  std::vector<int> content;    // each column's content width
  bool allFunctionalities = false;
  QStringList authors, avTexts, statuses;  // per row
  int defaultWidth = 64;
};
struct TLayout {
  std::vector<int> widths;
  bool wrapName = false;
  bool wrapComment = false;
};
// The maker's own author names (no foreign author to show).
bool isOwnAuthor(const QString& author);
TLayout layoutColumns(const TLayoutInput& in);
bool isPlatformTag(const QString& tag);

// The rows' colours (sgDownloadsGetCellLayout): standard on the designer's
// odd rows, alternate on the even ones; a "CODE" list without drop-downs
// marks its rows 3, 4, 7 and 8 instead.
struct TLook {
  QColor standard, alternate, font;
};
void applyLook(TGridModel& grid, const QString& tag, bool dropDownsOn, const TLook& look);
// The cells' font size for the window width.
int cellFontSize(int windowWidth);

// The drop-down values of a column (none for 11, 12 and 13).
QStringList dropDownValues(int column, const QStringList& cells);
QString durationBucket(int seconds);
// A chosen value as the filter condition ("*": no filter).
QString filterCondition(int column, QString value);
// Whether a cell passes a column's condition.
bool cellMatches(int column, const QString& condition, const QString& cell);

// The record "Spindora.dwlt": the unescaped name before the first "|" is
// the key, the rest its value; the first line of a key wins.
QMap<QString, QString> readDownloadedFiles(const QString& filename);

}  // namespace TDownloadsGrid
