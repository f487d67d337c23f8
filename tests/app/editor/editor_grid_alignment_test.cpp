// The professional editor's three grids at one scale: the filler rows
// (never under an empty grid, gone again before the next padding) and the
// legs grid leading the playlists' scrolling, only while the editor holds
// the lists.
#include "app/editor/view/editor_grid_alignment.h"

#include "ui/grid_model.h"
#include "ui/grid_view.h"

#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

class EditorGridAlignmentTest : public ::testing::Test {
protected:
  void SetUp() override {
    page.resize(900, 300);
    int x = 0;
    for (int i = 0; i < 3; ++i) {
      models[i].reset(0, 3);
      views[i] = new TGridView(&page);
      views[i]->setGridModel(&models[i]);
      views[i]->setGeometry(x, 0, 300, 300);
      x += 300;
    }
    TEditorGridAlignmentPorts p;
    p.editorOwnsLists = [this] { return owner == 1; };
    p.heightsDisabled = [this] { return disabled; };
    p.autoMusicEnabled = [this](bool enabled) { autoMusic = enabled; };
    p.legFillerAdded = [this] { ++legFillers; };
    alignment = new TEditorGridAlignment(*views[0], *views[1], *views[2], std::move(p));
    page.show();
    QApplication::processEvents();
  }
  // Rows of the given heights, named in their first cell.
  void fill(int grid, const std::vector<int>& heights) {
    models[grid].reset(int(heights.size()), 3);
    for (int row = 0; row < int(heights.size()); ++row) {
      models[grid].setCell(row, 0, QString::number(row + 1));
      models[grid].setRowHeight(row, heights[size_t(row)]);
    }
    views[grid]->applyRows();
  }
  int height(int grid) const {
    int total = 0;
    for (int row = 0; row < models[grid].rowCount(); ++row) total += views[grid]->rowHeight(row);
    return total;
  }

  // The models outlive the page and its grids.
  TGridModel models[3];
  QWidget page;
  TGridView* views[3] = {};
  TEditorGridAlignment* alignment = nullptr;
  int owner = 1;
  bool disabled = false;
  bool autoMusic = false;
  int legFillers = 0;
};

TEST_F(EditorGridAlignmentTest, ShorterGridsArePaddedToTheTallestWithOneFillerRow) {
  fill(0, {300, 250});  // legs 550
  fill(1, {240, 240});  // music 480
  fill(2, {});          // no video
  alignment->equaliseEditorGridHeights();
  EXPECT_EQ(height(1), 550);
  ASSERT_EQ(models[1].rowCount(), 3);
  EXPECT_TRUE(models[1].cell(2, 0).isEmpty());
  EXPECT_TRUE(TEditorGridAlignment::isFillerRow(*views[1], 2));
  EXPECT_FALSE(TEditorGridAlignment::isFillerRow(*views[1], 1));
  EXPECT_EQ(models[2].rowCount(), 0) << "an empty grid is never padded";
  EXPECT_EQ(models[0].rowCount(), 2);
  EXPECT_TRUE(autoMusic) << "the legs last longer than the music";
  EXPECT_EQ(legFillers, 0);

  // The music grows beyond the legs: the old filler goes, the legs get one.
  fill(1, {240, 240, 240});
  fill(2, {100});
  alignment->equaliseEditorGridHeights();
  EXPECT_EQ(height(0), 720);
  EXPECT_EQ(height(2), 720);
  EXPECT_EQ(models[0].rowCount(), 3);
  EXPECT_EQ(models[1].rowCount(), 3);
  EXPECT_FALSE(autoMusic);
  EXPECT_EQ(legFillers, 1);
  // Padding again keeps one filler per grid.
  alignment->equaliseEditorGridHeights();
  EXPECT_EQ(models[0].rowCount(), 3);
  EXPECT_EQ(models[2].rowCount(), 2);
  alignment->removeFillerRows();
  EXPECT_EQ(models[0].rowCount(), 2);
  EXPECT_EQ(models[1].rowCount(), 3);
  EXPECT_EQ(models[2].rowCount(), 1);
}

TEST_F(EditorGridAlignmentTest, NothingIsPaddedOutsideTheEditorOrWithStandardHeights) {
  fill(0, {300, 250});
  fill(1, {240});
  for (const auto& [who, off] : {std::pair{0, false}, std::pair{-1, false}, std::pair{1, true}}) {
    owner = who;
    disabled = off;
    alignment->equaliseEditorGridHeights();
    EXPECT_EQ(models[1].rowCount(), 1) << who << " " << off;
  }
}

TEST_F(EditorGridAlignmentTest, TheLegsGridLeadsThePlaylistsScrolling) {
  fill(0, {400, 400, 400});
  fill(1, {300, 300});
  fill(2, {1000});
  alignment->equaliseEditorGridHeights();
  QApplication::processEvents();
  QScrollBar* legs = views[0]->verticalScrollBar();
  QScrollBar* music = views[1]->verticalScrollBar();
  QScrollBar* video = views[2]->verticalScrollBar();
  ASSERT_GT(legs->maximum(), 0);
  ASSERT_EQ(music->maximum(), legs->maximum()) << "padded to one height, scrolled by pixels";
  legs->setValue(legs->maximum() / 2);
  EXPECT_EQ(music->value(), legs->value());
  EXPECT_EQ(video->value(), legs->value());
  // The playlists follow without leading back.
  music->setValue(0);
  EXPECT_EQ(legs->value(), legs->maximum() / 2);
  // Away from the editor the grids scroll each on its own.
  owner = 0;
  legs->setValue(legs->maximum());
  EXPECT_EQ(music->value(), 0);
}

}  // namespace
