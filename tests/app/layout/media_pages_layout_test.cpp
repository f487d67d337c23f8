#include "app/layout/media_pages_layout.h"

#include "app/shell/my_menu_item_list.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The side menu on the store, showing its clock as "Show Time" ticked has it.
struct TClockMenu {
  IMenuHost host;
  std::unique_ptr<TMyMenuItemList> menu;
  explicit TClockMenu(TGeometryStore& store)
      : menu(std::make_unique<TMyMenuItemList>(store, host, "pMenu", 0, false, false, false)) {
    menu->addEntries({});
    menu->panelHeight = 700;
    menu->panelWidth = 170;
    menu->showTime = true;
    menu->resizeMenu();
  }
};

// A 1200 x 600 player page: play files 300 wide, playlists 250, group grid 380.
TGeometryStore videoPanelStore() {
  TGeometryStore store;
  store.setRect("rPlayer", {0, 250, 1200, 600});
  store.setRect("sgPlayFiles", {0, 56, 300, 541});
  store.setRect("sgPlayList", {950, 56, 250, 500});
  store.setRect("sgGroupSession", {0, 56, 380, 400});
  store.setRect("pVideo", {7, 7, 7, 7});
  return store;
}

TEST(VideoPanelLayout, NothingBeforeTheFirstActivationHasFinished) {
  TGeometryStore store = videoPanelStore();
  TVideoPanelState state;
  EXPECT_FALSE(TVideoPanelLayout::myResizeVideoPanel(store, state));
  EXPECT_EQ(store.rect("pVideo"), (TLogicalRect{7, 7, 7, 7}));
}

TEST(VideoPanelLayout, SecondScreenTakesItsClientSizeWhateverTheFolds) {
  for (const bool left : {false, true}) {
    TGeometryStore store = videoPanelStore();
    TVideoPanelState state;
    state.firstActivationFinished = true;
    state.videoOnSecondScreen = true;
    state.secondClientSize = QSizeF(1280, 1024);
    state.displayLeft = left;
    EXPECT_TRUE(TVideoPanelLayout::myResizeVideoPanel(store, state));
    EXPECT_EQ(store.rect("pVideo"), (TLogicalRect{7, 7, 1280, 1024}));
  }
}

TEST(VideoPanelLayout, FourFoldCombinations) {
  struct TCase { bool left; bool right; float x; float width; };
  for (const TCase c : {TCase{false, false, 0, 1200}, TCase{false, true, 0, 948},
                        TCase{true, false, 302, 898}, TCase{true, true, 302, 646}}) {
    TGeometryStore store = videoPanelStore();
    TVideoPanelState state;
    state.firstActivationFinished = true;
    state.displayLeft = c.left;
    state.displayRight = c.right;
    TVideoPanelLayout::myResizeVideoPanel(store, state);
    EXPECT_EQ(store.rect("pVideo"), (TLogicalRect{c.x, 56, c.width, 541})) << c.left << c.right;
  }
}

TEST(VideoPanelLayout, FullHeightInFullScreenOrWithoutTheSpecialFunctions) {
  struct TCase { bool fullscreen; bool all; float y; float height; };
  for (const TCase c : {TCase{true, true, 0, 600}, TCase{false, false, 0, 600},
                        TCase{false, true, 56, 541}}) {
    TGeometryStore store = videoPanelStore();
    TVideoPanelState state;
    state.firstActivationFinished = true;
    state.fullscreen = c.fullscreen;
    state.allFunctionalities = c.all;
    TVideoPanelLayout::myResizeVideoPanel(store, state);
    EXPECT_FLOAT_EQ(store.y("pVideo"), c.y);
    EXPECT_FLOAT_EQ(store.height("pVideo"), c.height);
  }
}

TEST(VideoPanelLayout, GroupGridLeftOfTheVideo) {
  // The grid's width, not the play-files list's: the video never runs under it.
  TGeometryStore store = videoPanelStore();
  TVideoPanelState state;
  state.firstActivationFinished = true;
  state.displayLeft = false;
  state.groupSession = true;
  TVideoPanelLayout::myResizeVideoPanel(store, state);
  EXPECT_FLOAT_EQ(store.x("pVideo"), 382);
  EXPECT_FLOAT_EQ(store.width("pVideo"), 1200 - 250 - 380 - 4);
}

}  // namespace

namespace {

TEST(GroupGridLayout, WidthAndFirstColumnFollowTheVideo) {
  struct TCase { bool video; bool list2; bool race; float width; float column0; };
  for (const TCase c : {TCase{false, false, false, 380, 150}, TCase{true, false, false, 300, 70},
                        TCase{false, true, false, 300, 70}, TCase{true, false, true, 380, 150}}) {
    TGeometryStore store;
    store.setRect("sgPlayFiles", {0, 56, 300, 500});
    store.setRect("lGroupSessionTime", {0, 0, 80, 24});
    store.setRect("cbGroupSessionDisplay", {0, 0, 0, 24});
    TGroupGridState state;
    state.playListContainsVideo = c.video;
    state.playList2HasEntries = c.list2;
    state.raceBackground = c.race;
    EXPECT_FLOAT_EQ(TGroupGridLayout::rearrangeGroupSessionGrid(store, state), c.width);
    EXPECT_FLOAT_EQ(TGroupGridLayout::columnWidths(c.width)[0], c.column0);
    EXPECT_FLOAT_EQ(store.width("cbGroupSessionDisplay"), c.width - 80);
    if (!c.race) {
      EXPECT_FLOAT_EQ(store.height("sgGroupSession"), 500 - 24 - 5);
      EXPECT_FLOAT_EQ(store.x("rGroupSessionTime"), c.width - 80);
    }
  }
}

// In a race the reconnect row starts right of the grid, and the race logo
// fills that row's room over the strip up to the session clock; outside a
// race the logo keeps its place.
TEST(GroupGridLayout, ARacePutsTheLogoBesideTheClock) {
  for (const bool race : {true, false}) {
    SCOPED_TRACE(race);
    TGeometryStore store;
    store.setRect("sgPlayFiles", {0, 56, 300, 500});
    store.setRect("sgGroupSession", {0, 80, 300, 400});
    store.setRect("lGroupSessionTime", {0, 0, 80, 24});
    store.setRect("rGroupSessionTime", {0, 0, 120, 24});
    store.setRect("rExercise", {61, 0, 1200, 150});
    store.setRect("pReconnectSome", {61, 150, 1200, 30});
    store.setRect("raceLogo", {1, 2, 3, 4});
    TGroupGridState state;
    state.raceBackground = race;
    TGroupGridLayout::rearrangeGroupSessionGrid(store, state);
    if (race) {
      EXPECT_EQ(store.rect("pReconnectSome"), (TLogicalRect{380, 150, 820, 30}));
      EXPECT_EQ(store.rect("raceLogo"), (TLogicalRect{380, 0, 700, 150}));
      EXPECT_FLOAT_EQ(store.x("rGroupSessionTime"), 61 + 1200 - 120);
    } else {
      EXPECT_EQ(store.rect("raceLogo"), (TLogicalRect{1, 2, 3, 4}));
    }
  }
  // No logo made yet: the race places none.
  TGeometryStore store;
  store.setRect("rExercise", {0, 0, 1000, 150});
  TGroupGridState state;
  state.raceBackground = true;
  TGroupGridLayout::rearrangeGroupSessionGrid(store, state);
  EXPECT_FALSE(store.contains("raceLogo"));
}

// On the player page the shown grid stands where the play files stood, the
// combo on the line above, its bottom at the list's bottom and the video
// right beside it; a hidden grid leaves the list alone.
TEST(GroupGridLayout, ShownGridTakesThePlayFilesPlace) {
  for (const bool shown : {false, true}) {
    TGeometryStore store = videoPanelStore();
    store.setRect("lGroupSessionTime", {0, 0, 80, 24});
    store.setRect("cbGroupSessionDisplay", {0, 0, 0, 26});
    store.setVisible("sgGroupSession", shown);
    TGroupGridLayout::takePlayFilesPlace(store);
    TGroupGridState state;
    state.playListContainsVideo = true;
    TGroupGridLayout::rearrangeGroupSessionGrid(store, state);
    EXPECT_EQ(store.visible("sgPlayFiles"), !shown);
    if (!shown) {
      EXPECT_EQ(store.rect("sgGroupSession"), (TLogicalRect{0, 56, 300, 400}));
      continue;
    }
    EXPECT_EQ(store.rect("cbGroupSessionDisplay"), (TLogicalRect{0, 56, 220, 26}));
    EXPECT_EQ(store.y("rGroupSessionTime"), 56);
    EXPECT_EQ(store.rect("sgGroupSession"), (TLogicalRect{0, 56 + 26 + 5, 300, 541 - 26 - 5}));
    TVideoPanelState video;
    video.firstActivationFinished = true;
    video.displayLeft = false;
    video.groupSession = true;
    TVideoPanelLayout::myResizeVideoPanel(store, video);
    EXPECT_EQ(store.x("pVideo"), 300 + 2);
  }
}

// A race scene covers the player page: the session's table takes the
// workout chart's place on the ride panel, the chart and its time labels
// hide and the display choice does not show; back on the player page all
// of them return, the chart only where the route profile does not stand.
TEST(GroupGridLayout, ARaceCarriesTheTableOntoTheRidePanelAndBack) {
  const char* const chartParts[] = {"rExercise", "lResTimeExercise", "lGoneTimeExercise", "lResTimeLeg"};
  for (const bool routeShown : {false, true}) {
    SCOPED_TRACE(routeShown);
    TGeometryStore store = videoPanelStore();
    store.setRect("lGroupSessionTime", {0, 0, 80, 24});
    store.setRect("rGroupSessionTime", {0, 0, 80, 24});
    store.setRect("cbGroupSessionDisplay", {0, 0, 0, 26});
    store.setRect("rExercise", {240, 2, 700, 143});
    store.setRect("pReconnectSome", {240, 145, 700, 34});
    for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"}) {
      store.setParent(name, "rPlayer");
      store.setVisible(name, true);
    }
    for (const char* name : chartParts) store.setVisible(name, true);
    store.setVisible("gpxRect", routeShown);
    if (routeShown) store.setVisible("rExercise", false);
    TClockMenu side(store);
    ASSERT_TRUE(store.visible(TMyMenuItemList::kLabelTime));

    TGroupGridLayout::showGroupSessionGrid(store, side.menu.get());
    // The race's clock stands beside the scene: the menu's clock stops.
    EXPECT_FALSE(side.menu->showTime);
    EXPECT_FALSE(store.visible(TMyMenuItemList::kLabelTime));
    TGroupGridState race;
    race.raceBackground = true;
    TGroupGridLayout::rearrangeGroupSessionGrid(store, race);
    for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"})
      EXPECT_EQ(store.parent(name), "pExercise") << name;
    for (const char* name : chartParts) EXPECT_FALSE(store.visible(name)) << name;
    EXPECT_FALSE(store.visible("cbGroupSessionDisplay"));
    EXPECT_TRUE(store.visible("sgGroupSession"));
    EXPECT_TRUE(store.visible("rGroupSessionTime"));
    EXPECT_EQ(store.rect("sgGroupSession"), (TLogicalRect{240, 2, 380, 143}));
    EXPECT_EQ(store.rect("pReconnectSome"), (TLogicalRect{240 + 380, 145, 700 - 380, 34}));
    EXPECT_EQ(store.rect("rGroupSessionTime"), (TLogicalRect{240 + 700 - 80, 2, 80, 24}));

    TGroupGridLayout::takePlayFilesPlace(store);
    for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"})
      EXPECT_EQ(store.parent(name), "rPlayer") << name;
    EXPECT_TRUE(store.visible("cbGroupSessionDisplay"));
    EXPECT_EQ(store.visible("rExercise"), !routeShown);
    for (const char* name : {"lResTimeExercise", "lGoneTimeExercise", "lResTimeLeg"})
      EXPECT_TRUE(store.visible(name)) << name;
    EXPECT_EQ(store.y("sgGroupSession"), 56 + 26 + 5);
  }
}

// Outside a race the player page's layout leaves the chart's visibility to
// the ride display; a hidden table is not carried onto the ride panel.
TEST(GroupGridLayout, WithoutARaceTheChartIsLeftAlone) {
  TGeometryStore store = videoPanelStore();
  store.setVisible("rExercise", false);
  store.setVisible("sgGroupSession", true);
  store.setParent("sgGroupSession", "pVideoChat");
  TGroupGridLayout::takePlayFilesPlace(store);
  EXPECT_EQ(store.parent("sgGroupSession"), "rPlayer");
  EXPECT_FALSE(store.visible("rExercise"));

  store.setVisible("sgGroupSession", false);
  TClockMenu side(store);
  TGroupGridLayout::showGroupSessionGrid(store, side.menu.get());
  EXPECT_EQ(store.parent("sgGroupSession"), "rPlayer");
  EXPECT_TRUE(side.menu->showTime);
  EXPECT_TRUE(store.visible(TMyMenuItemList::kLabelTime));
  // Without a side menu (before it is built) the table is carried alone.
  store.setVisible("sgGroupSession", true);
  TGroupGridLayout::showGroupSessionGrid(store, nullptr);
  EXPECT_EQ(store.parent("sgGroupSession"), "pExercise");
}

TEST(GroupGridLayout, CellFontsByWidth) {
  struct TCase { float xwidth; float value; float edge; };
  for (const TCase c : {TCase{1400, 16, 12}, TCase{1399, 14, 11}}) {
    const int rows = 4;
    EXPECT_FLOAT_EQ(TGroupGridLayout::cellFontSize(1, 2, rows, c.xwidth), c.value);
    EXPECT_FLOAT_EQ(TGroupGridLayout::cellFontSize(0, 2, rows, c.xwidth), c.edge);
    EXPECT_FLOAT_EQ(TGroupGridLayout::cellFontSize(2, 0, rows, c.xwidth), c.edge);
    EXPECT_FLOAT_EQ(TGroupGridLayout::cellFontSize(3, 2, rows, c.xwidth), c.edge);
    // A grid of one row holds only header cells.
    for (int column = 0; column < TGroupGridLayout::kColumns; ++column)
      EXPECT_FLOAT_EQ(TGroupGridLayout::cellFontSize(0, column, 1, c.xwidth), c.edge);
  }
}

// The grid draws its cells inside its frame: the names' column takes what
// that room leaves after the value columns, so all five columns stand in
// the grid's view at every zoom (no horizontal scroll bar for the frame's
// pixels), and a grid narrower than the value columns hides the names.
TEST(GroupGridLayout, TheColumnsFitInsideTheGridsFrame) {
  struct TCase {
    float width;
    double zoom;
  } cases[] = {{380, 1.0}, {380, 1.5}, {402.7f, 1.25}, {200, 1.0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " at " << c.zoom);
    TGeometryStore store;
    store.setRect("sgGroupSession", {0, 0, c.width, 300});
    TGeometryAdapter adapter(store);
    QWidget page;
    TGridView grid(&page);
    TGridModel model;
    model.reset(4, TGroupGridLayout::kColumns);
    grid.setGridModel(&model);
    // The style's least section width at a large header font.
    grid.horizontalHeader()->setMinimumSectionSize(45);
    adapter.bind("sgGroupSession", &grid);
    adapter.apply(c.zoom);
    TGroupGridLayout::applyColumnWidths(store, adapter);
    const int values = adapter.extent(75) + adapter.extent(37) + adapter.extent(75) + adapter.extent(43);
    if (c.width < 230) {
      EXPECT_TRUE(grid.isColumnHidden(0));
      continue;
    }
    EXPECT_FALSE(grid.isColumnHidden(0));
    EXPECT_EQ(grid.horizontalHeader()->length(), grid.contentsRect().width());
    EXPECT_EQ(grid.columnWidth(0), grid.contentsRect().width() - values);
    EXPECT_EQ(grid.columnWidth(1), adapter.extent(75));
    EXPECT_EQ(grid.columnWidth(2), adapter.extent(37));
  }
}

// A value column holds its widest text in the font its cells show: a watt
// reading with its share of the FTP ("100-40%") in the large value font of a
// wide window at zoom 100 and 150, the names' column giving up what it
// needs; a refill with a wider reading between two commits widens it too.
TEST(GroupGridLayout, AValueColumnHoldsItsWidestText) {
  for (const double zoom : {1.0, 1.5}) {
    SCOPED_TRACE(zoom);
    TGeometryStore store;
    store.setRect("sgGroupSession", {0, 0, 380, 300});
    TGeometryAdapter adapter(store);
    QWidget page;
    TGridView grid(&page);
    TGridModel model;
    model.reset(4, TGroupGridLayout::kColumns);
    const QStringList row{"Rider", "100-40%", "85", "120", "31.5"};
    for (int c = 0; c < TGroupGridLayout::kColumns; ++c) model.setCell(1, c, row[c]);
    model.setCell(2, 1, "95-38%");
    grid.setGridModel(&model);
    adapter.bind("sgGroupSession", &grid);
    adapter.apply(zoom);
    TGroupGridLayout::applyCellFonts(adapter, 1600);
    TGroupGridLayout::applyColumnWidths(store, adapter);
    const auto need = [&grid, &model](int r, int c) {
      const QFont font = model.index(r, c).data(Qt::FontRole).value<QFont>().resolve(grid.font());
      const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
      return QFontMetricsF(font).horizontalAdvance(model.cell(r, c)) + margin;
    };
    EXPECT_GE(grid.columnWidth(1), need(1, 1));
    // The other value columns keep their design widths; all five still
    // stand in the grid's view.
    EXPECT_EQ(grid.columnWidth(2), adapter.extent(37));
    EXPECT_EQ(grid.columnWidth(3), adapter.extent(75));
    EXPECT_EQ(grid.horizontalHeader()->length(), grid.contentsRect().width());

    model.setCell(2, 1, "1000-400%");
    EXPECT_GE(grid.columnWidth(1), need(2, 1));
    EXPECT_EQ(grid.horizontalHeader()->length(), grid.contentsRect().width());
  }
}

TEST(GroupGridLayout, BrowserRightOfTheGridOnlyWhenItStandsRightOfTheEdge) {
  for (const float browserX : {0.0f, 120.0f}) {
    TGeometryStore store;
    store.setRect("sgPlayFiles", {0, 56, 300, 500});
    store.setRect("sgGroupSession", {0, 80, 0, 0});
    store.setRect("cbGroupSessionDisplay", {0, 0, 0, 24});
    store.setRect("rBrowser", {0, 250, 1400, 600});
    store.setRect("browser", {browserX, 40, 800, 560});
    TGroupGridState state;
    state.browserExists = true;
    state.tabControlWidth = 1400;
    state.tabHeight = 850;
    TGroupGridLayout::rearrangeGroupSessionGrid(store, state);
    if (browserX > 0) {
      EXPECT_FLOAT_EQ(store.x("browser"), 380);
      EXPECT_FLOAT_EQ(store.width("browser"), 1400 - 380);
      EXPECT_FLOAT_EQ(store.height("sgGroupSession"), 850 - 40 - 29);
    } else {
      EXPECT_FLOAT_EQ(store.x("browser"), 0);
      EXPECT_FLOAT_EQ(store.width("browser"), 800);
    }
  }
}

}  // namespace
