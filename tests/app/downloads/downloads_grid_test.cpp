// The downloads grid without widgets: its column layout at three window
// widths, the hidden A/V and status columns, the filter drop-downs and their
// conditions, and the downloaded-files record.

#include "app/downloads/downloads_grid.h"
#include "ui/grid_model.h"
#include "qt_print.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace TDownloadsGrid;

// Name, status, date, MB, group, A/V, author, level, type, duration, comment;
// then diagram, info, download, code, index.
TLayoutInput contentList(int gridWidth) {
  TLayoutInput in;
  in.tag = "DW";
  in.gridWidth = gridWidth;
  in.content = {300, 80, 90, 50, 120, 40, 100, 80, 80, 70, 300, 0, 0, 0, 0, 0};
  in.allFunctionalities = true;
  in.authors = {"Bob", "Spindora"};
  in.avTexts = {"A+V", "A"};
  in.statuses = {"New", "Update"};
  return in;
}

TEST(DownloadsGridLayout, TheDeficitRulesAtThreeWindowWidths) {
  struct TCase {
    int width;
    std::vector<int> expected;
    bool wrapName, wrapComment;
  } cases[] = {
      // Room to spare: the visible columns before the last five grow by 20.
      {2000, {320, 100, 110, 70, 140, 60, 120, 100, 100, 90, 320, 200, 70, 70, 0, 0}, false, false},
      // 115 short: author, then date go; the 75 left over is shared out.
      {1550, {320, 100, 0, 70, 135, 40, 0, 80, 80, 70, 300, 180, 70, 70, 0, 0}, false, false},
      // 565 short: the name wraps at 55 %, the comment shrinks below 70 and
      // takes the info column's width.
      {1100, {165, 80, 0, 50, 120, 40, 0, 80, 80, 70, 130, 180, 0, 70, 0, 0}, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.width);
    const TLayout layout = layoutColumns(contentList(c.width));
    EXPECT_EQ(layout.widths, c.expected);
    EXPECT_EQ(layout.wrapName, c.wrapName);
    EXPECT_EQ(layout.wrapComment, c.wrapComment);
  }
}

TEST(DownloadsGridLayout, OneRowHidesAVAndAListWithoutUpdatesHidesTheStatus) {
  TLayoutInput one = contentList(3000);
  one.avTexts = {"A+V"};
  one.statuses = {"Update"};
  one.authors = {"Bob"};
  TLayout layout = layoutColumns(one);
  EXPECT_EQ(layout.widths[kAVColumn], 0);
  EXPECT_GT(layout.widths[1], 0);

  TLayoutInput noUpdates = contentList(3000);
  noUpdates.statuses = {"New", "Downloaded", "New"};
  layout = layoutColumns(noUpdates);
  EXPECT_EQ(layout.widths[1], 0);
  EXPECT_GT(layout.widths[kAVColumn], 0);

  // Without "all functionalities" the info column never shows.
  TLayoutInput simple = contentList(3000);
  simple.allFunctionalities = false;
  EXPECT_EQ(layoutColumns(simple).widths[12], 0);
  // Only the maker's own authors: a short grid drops the author first.
  TLayoutInput own = contentList(1600);
  own.authors = {"", "Spindora"};
  layout = layoutColumns(own);
  EXPECT_EQ(layout.widths[kAuthorColumn], 0);
  EXPECT_GT(layout.widths[2], 0);
}

TEST(DownloadsGridFilters, DurationsFallIntoBucketsAndTheirConditionsMatchThem) {
  EXPECT_EQ(durationBucket(2 * 3600 + 58 * 60), "<=180 min");
  const QString condition = filterCondition(kDurationColumn, "\"<=180 min\"");
  EXPECT_EQ(condition, ">2:30:00&<=3:00:00");
  EXPECT_TRUE(cellMatches(kDurationColumn, condition, "2:58:00"));
  EXPECT_FALSE(cellMatches(kDurationColumn, condition, "2:30:00"));
  EXPECT_FALSE(cellMatches(kDurationColumn, condition, "3:00:01"));
  EXPECT_EQ(filterCondition(kDurationColumn, "\">180 min\""), ">3:00:00");
  EXPECT_EQ(filterCondition(kDurationColumn, "\"-\""), "=");
  EXPECT_TRUE(cellMatches(kDurationColumn, "=", "0:00:00"));
  EXPECT_FALSE(cellMatches(kDurationColumn, "=", "0:00:01"));
  EXPECT_EQ(filterCondition(kDurationColumn, "\"*\""), QString());
  EXPECT_EQ(dropDownValues(kDurationColumn, {"0:00:00", "3:10:00", "0:29:00", "2:58:00", "0:25:00"}),
            (QStringList{"(All)", "-", "<=030 min", "<=180 min", ">180 min"}));
  EXPECT_TRUE(dropDownValues(12, {"x"}).isEmpty());
}

TEST(DownloadsGridFilters, GroupsOfferTheirPrefixesOnceAndMatchTheirSubgroups) {
  EXPECT_EQ(dropDownValues(kGroupColumn, {"freeVideo\\Road\\Hills", "freeVideo\\MTB", "freeVideo\\MTB"}),
            (QStringList{"(All)", "freeVideo", "freeVideo\\MTB", "freeVideo\\Road", "freeVideo\\Road\\Hills"}));
  EXPECT_TRUE(cellMatches(kGroupColumn, "freeVideo\\Road", "freeVideo\\Road\\Hills"));
  EXPECT_FALSE(cellMatches(kGroupColumn, "freeVideo\\Road", "freeVideo\\RoadX"));
  EXPECT_EQ(filterCondition(kAuthorColumn, "Bo"), "Bo*");
  EXPECT_TRUE(cellMatches(kAuthorColumn, "Bo*", "Bob"));
  EXPECT_EQ(filterCondition(kGroupColumn, "(All)"), QString());
}

TEST(DownloadsGridLook, RowsAlternateAndACodeListMarksItsPairs) {
  TGridModel grid;
  grid.reset(8, 16);
  const TLook look{QColor(Qt::white), QColor(Qt::gray), QColor(Qt::black)};
  const auto colours = [&grid] {
    QString marks;
    for (int row = 0; row < grid.rowCount(); ++row)
      marks += grid.data(grid.index(row, 0), Qt::BackgroundRole).value<QColor>() == QColor(Qt::gray) ? "A" : "s";
    return marks;
  };
  applyLook(grid, "DW", true, look);
  EXPECT_EQ(colours(), "sAsAsAsA");
  applyLook(grid, "CODE", false, look);
  EXPECT_EQ(colours(), "ssAAssAA");
  EXPECT_EQ(cellFontSize(1199), 12);
  EXPECT_EQ(cellFontSize(1920), 14);
}

TEST(DownloadsGridRecord, TheFirstLineOfANameWinsAndLinesWithoutBarAreSkipped) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/Spindora.dwlt";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{programData}\\a&amp;b.mp4|2024-01-01 10:00\r\nbroken line\r\n"
          "{programData}\\a&amp;b.mp4|2025-01-01 10:00\r\nc|d|e\r\n");
  f.close();
  const QMap<QString, QString> record = readDownloadedFiles(file);
  EXPECT_EQ(record.size(), 2);
  EXPECT_EQ(record.value("{programData}\\a&b.mp4"), "2024-01-01 10:00");
  EXPECT_EQ(record.value("c"), "d|e");
  EXPECT_TRUE(readDownloadedFiles(dir.path() + "/missing").isEmpty());
}

}  // namespace
