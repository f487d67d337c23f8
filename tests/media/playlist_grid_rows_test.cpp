// The playlist grids' rows: texts, colours, running totals, editor heights,
// column widths and the reordering by a dragged row.

#include "media/play_list.h"
#include "media/playlist_grid_rows.h"

#include <gtest/gtest.h>

namespace {

// Appends entries with just a name and a duration to the caller's list. The list is passed in and
// returned by reference, so it stays with the caller.
TPlayList& gridList(TPlayList& list, std::initializer_list<std::pair<const char*, double>> entries) {
  for (const auto& [file, seconds] : entries) {
    auto entry = std::make_unique<TPlayEntry>();
    entry->filename = file;
    entry->duration = seconds;
    list.add(std::move(entry));
  }
  return list;
}

TPlayListGridContext allFilesExist() {
  TPlayListGridContext c;
  // Replaces the disk check: a name containing "gone" counts as missing, which lets the tests use
  // invented paths.
  c.fileExists = [](const QString& file) { return !file.contains("gone"); };
  return c;
}

}  // namespace

// The total column adds up the durations including the row itself: 60, 300, 480 and 3725 seconds.
// The last is 1:02:05, as hours appear only once they are reached. Pauses and missing files count
// as well.
TEST(PlayListGridRowsTest, PauseRowsTotalsAndColours) {
  TPlayList list;
  gridList(list, {{"Pause.p", 60}, {"/m/Song.mp3", 240}, {"/m/Clip.mp4", 180},
                  {"/m/gone.mp3", 3245}});
  const auto rows = TPlayListGridRows::rows(list, allFilesExist());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].colour, 0xFF838383u);
  EXPECT_EQ(rows[0].fontColour, 0xFFFFFFFFu);
  EXPECT_EQ(rows[0].cells[TPlayListGridRows::bpm], "");
  EXPECT_EQ(rows[0].cells[TPlayListGridRows::type], "p");
  EXPECT_EQ(rows[0].cells[TPlayListGridRows::start], "00:00");
  EXPECT_EQ(rows[0].cells[TPlayListGridRows::total], "01:00");
  EXPECT_EQ(rows[1].cells[TPlayListGridRows::total], "05:00");
  EXPECT_EQ(rows[2].cells[TPlayListGridRows::total], "08:00");
  EXPECT_EQ(rows[3].cells[TPlayListGridRows::total], "1:02:05");
  EXPECT_EQ(rows[1].colour, TPlayListUtils::getAudioColor());
  EXPECT_EQ(rows[2].colour, TPlayListUtils::getVideoColor());
  // The missing colour takes precedence over the audio colour that an .mp3 would otherwise get.
  EXPECT_EQ(rows[3].colour, TPlayListGridRows::kMissingColour);
  EXPECT_EQ(rows[1].cells[TPlayListGridRows::name], "Song");
  EXPECT_EQ(rows[3].cells[TPlayListGridRows::filename], "/m/gone.mp3");

  TPlayList songs;
  gridList(songs, {{"/m/Song.mp3", 240}, {"/m/Clip.mp4", 180}, {"Pause.p", 60}});
  const auto totals = TPlayListGridRows::rows(songs, allFilesExist());
  EXPECT_EQ(totals[0].cells[TPlayListGridRows::total], "04:00");
  EXPECT_EQ(totals[1].cells[TPlayListGridRows::total], "07:00");
  EXPECT_EQ(totals[2].cells[TPlayListGridRows::total], "08:00");
}

TEST(PlayListGridRowsTest, EditorHeightsFollowTheShortestPositiveDuration) {
  TPlayList list;
  gridList(list, {{"/m/a.mp3", 240}, {"/m/b.mp3", 120}});
  TPlayListGridContext c = allFilesExist();
  c.editor = true;
  // The shortest of 240, 120, 30 and 600 seconds gets the 25 pixel base height, so a pixel size of
  // 25 / 30 per second results. The 240 s row is 8 times as high, the 120 s row 4 times.
  c.heightSize = TPlayListGridRows::heightSize(25, {&list}, {30, 600});
  auto rows = TPlayListGridRows::rows(list, c);
  EXPECT_EQ(rows[0].height, 8 * 25);
  EXPECT_EQ(rows[1].height, 4 * 25);

  c.disableEditorHeight = true;
  rows = TPlayListGridRows::rows(list, c);
  EXPECT_EQ(rows[0].height, 0);
  EXPECT_EQ(rows[1].height, 0);

  // A 0 s entry and a 0 s leg: the shortest positive duration counts.
  TPlayList zero;
  gridList(zero, {{"/m/a.mp3", 0}, {"/m/b.mp3", 60}});
  // A null list is skipped. Zero durations must be ignored too, since dividing by the shortest
  // would otherwise mean dividing by 0; 60 s remains.
  const double size = TPlayListGridRows::heightSize(25, {&zero, nullptr}, {0});
  EXPECT_DOUBLE_EQ(size, 25.0 / 60);
  c.disableEditorHeight = false;
  c.heightSize = size;
  rows = TPlayListGridRows::rows(zero, c);
  // Zero seconds would work out to no height at all, so the row gets at least one pixel and stays
  // visible.
  EXPECT_GE(rows[0].height, 1);
  EXPECT_EQ(rows[1].height, 25);
  // Nothing at all: at most 300 s.
  EXPECT_DOUBLE_EQ(TPlayListGridRows::heightSize(25, {}, {}), 25.0 / 300);
}

// Row numbers count from 1 because row 0 is the header. An empty name or a row beyond the last
// entry moves nothing, and the list must then keep its order.
TEST(PlayListGridRowsTest, DraggedRowsMoveTheirEntries) {
  struct TCase {
    int from, to;
    QString name;
    QStringList order;
    bool moved;
  };
  const TCase cases[] = {
      {3, 1, "c", {"c", "a", "b"}, true},
      {3, 0, "c", {"c", "a", "b"}, true},  // dropped on the header
      {1, 3, "a", {"b", "c", "a"}, true},
      {2, 3, "", {"a", "b", "c"}, false},  // a filler row
      {4, 1, "x", {"a", "b", "c"}, false},
  };
  for (const TCase& c : cases) {
    TPlayList list;
    gridList(list, {{"a", 1}, {"b", 1}, {"c", 1}});
    EXPECT_EQ(TPlayListGridRows::moveEntry(list, c.from, c.to, c.name), c.moved);
    QStringList order;
    for (int i = 0; i < list.count(); ++i) order.append(list[i]->filename);
    EXPECT_EQ(order, c.order) << c.from << "->" << c.to;
  }
}

TEST(PlayListGridRowsTest, ColumnWidthsAndPlacement) {
  auto w = TPlayListGridRows::columnWidths(false, false, false, 400);
  EXPECT_EQ(w[TPlayListGridRows::bpm], 27);
  EXPECT_EQ(w[TPlayListGridRows::start], 0);
  // The name column takes what the others and the 30 pixels for the scroll bar leave: 400 - 27 -
  // 35 - 50 - 30 = 258.
  EXPECT_EQ(w[TPlayListGridRows::name], 400 - 27 - 35 - 50 - 30);
  w = TPlayListGridRows::columnWidths(true, true, false, 100);
  EXPECT_EQ(w[TPlayListGridRows::bpm], 0);
  EXPECT_EQ(w[TPlayListGridRows::duration], 53);
  // A grid only 100 wide leaves nothing over, so the name column falls back to its minimum of 100.
  EXPECT_EQ(w[TPlayListGridRows::name], 100);
  EXPECT_DOUBLE_EQ(TPlayListGridRows::gridWidth(1600, 600, 40, true, false, true), 400);
  EXPECT_DOUBLE_EQ(TPlayListGridRows::gridWidth(1200, 600, 50, true, false, false), 300);
  // Here the list gets the width left beside a 16:9 picture of the tab's full height, less 2
  // pixels. The 10 passed in plays no part in this result.
  EXPECT_DOUBLE_EQ(TPlayListGridRows::gridWidth(1600, 600, 10, false, false, true),
                   1600 - 600.0 / 9 * 16 - 2);
}

// A narrow page (1024x600, or zoomed to 150) keeps both lists' columns in
// view: the grids are at least as wide as the columns and the scroll bar's
// room, whichever rule sets their width.
TEST(PlayListGridRowsTest, NarrowPageKeepsEveryColumn) {
  struct TCase {
    double tabWidth, tabHeight;
    bool displayLeft, allFunctionalities;
  };
  const TCase cases[] = {{984, 380, true, true},  {656, 250, true, true},   {984, 380, true, false},
                         {984, 380, false, true}, {656, 250, false, true}, {1040, 420, true, true}};
  for (const TCase& c : cases) {
    const double grid =
        TPlayListGridRows::gridWidth(c.tabWidth, c.tabHeight, 50, c.displayLeft, false, c.allFunctionalities);
    // Each list has its own set of columns, so both must fit into the same grid width.
    for (bool list2 : {false, true}) {
      const auto w = TPlayListGridRows::columnWidths(list2, false, c.allFunctionalities, grid);
      // Starts with the scroll bar's 30 pixels and then adds each column.
      int columns = 30;
      for (int width : w) columns += width;
      EXPECT_LE(columns, grid) << c.tabWidth << "x" << c.tabHeight << " list " << (list2 ? 2 : 1)
                               << (c.displayLeft ? " beside the play files" : "");
    }
  }
}

// The room the page leaves the lists bounds their growth to the columns,
// never the rule's own width.
TEST(PlayListGridRowsTest, RoomBoundsTheGrowthToTheColumns) {
  // The rule alone gives 300 and the columns need 342. A room of 320 stops the growth there, a
  // room of 200 does not push the width below 300, and 500 allows the full 342.
  EXPECT_DOUBLE_EQ(TPlayListGridRows::gridWidth(640, 250, 50, true, false, true, 320), 320);
  EXPECT_DOUBLE_EQ(TPlayListGridRows::gridWidth(640, 250, 50, true, false, true, 200), 300);
  EXPECT_DOUBLE_EQ(TPlayListGridRows::gridWidth(640, 250, 50, true, false, true, 500), 342);
}

TEST(PlayListGridRowsTest, MissingFileSkipsPauses) {
  TPlayList list;
  gridList(list, {{"PAUSE.P", 5}, {"/m/here.mp3", 5}, {"/m/gone.mp4", 5}});
  // The result is the entry's index counted from 0 with pauses included, not a grid row; -1 means
  // that no file is missing.
  EXPECT_EQ(TPlayListGridRows::findMissing(list, allFilesExist().fileExists), 2);
  TPlayList fine;
  gridList(fine, {{"/m/here.mp3", 5}});
  EXPECT_EQ(TPlayListGridRows::findMissing(fine, allFilesExist().fileExists), -1);
}
