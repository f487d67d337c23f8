#include "app/layout/editor_page_widgets.h"
#include "app/layout/main_layout.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "media/playlist_grid_rows.h"
#include "ui/geometry_adapter.h"
#include "ui/tab_control.h"
#include "window_driving.h"
#include "window_invariants.h"
#include "test_shot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace {

struct TStandIn {
  const char* name;
  float width, height;
  bool proOnly;
};

// The editor's controls as the editor makes them (plain widgets under its
// names on the tab, the simple panel's buttons in their panel).
const TStandIn kEditorStandIns[] = {
    {"lEditorName", 80, 30, false},      {"eEditorName", 177, 30, false},
    {"lEditorAuthor", 80, 30, true},     {"eEditorAuthor", 177, 30, true},
    {"cbEditorMaxRatio", 120, 30, true}, {"cbLegSequence", 60, 30, true},
    {"eEditorSeqName", 161, 30, true},   {"cbEditorSeqLoops", 90, 30, true},
    {"btEditorSeqNew", 100, 30, true},   {"btEditorSeqDelete", 100, 30, true},
    {"btEditorSeqUnloop", 95, 30, true}, {"btLegClear", 100, 30, true},
    {"btEditorSeqGPX", 50, 30, true},    {"eEditorSeqComment", 100, 30, true},
    {"cbLegLevel", 80, 30, false},       {"cbLegRatio", 110, 30, false},
    {"cbLegRPM", 80, 30, false},         {"cbLegBPMMin", 80, 30, false},
    {"cbLegBPMmax", 80, 30, false},      {"teLegDuration", 95, 30, false},
    {"btLegNew", 100, 30, false},        {"btLegDelete", 100, 30, false},
    {"btLegMerge", 100, 30, false},      {"eLegPosition", 113, 30, false},
    {"eLegComment", 129, 30, false},     {"btEditorOpen", 50, 50, true},
    {"btEditorSave", 50, 50, false},     {"btEditorSaveAs", 50, 50, false},
    {"sgExercise", 430, 600, false},     {"btEditorProMode", 150, 30, false}};

const char* const kSimpleStandIns[] = {
    "btSEXS", "btSES", "btSEM", "btSEL", "btSEXL", "btSEXXL", "btSEXXXL", "btSEWatt55", "btSEWatt60", "btSEWatt65",
    "btSEWatt70", "btSEWatt75", "btSEWatt80", "btSEWatt85", "btSEWatt90", "btSEWattMinus25", "btSEWattMinus10",
    "btSEWattMinus5", "btSEWattMinus1", "btSEWattPlus1", "btSEWattPlus5", "btSEWattPlus10", "btSEWattPlus25",
    "btSERPM60", "btSERPM70", "btSERPM80", "btSERPM90", "btSERPM100", "btSERPM110", "btSERPMMinus5", "btSERPMPlus5",
    "btSEBPM50", "btSEBPM60", "btSEBPM70", "btSEBPM80", "btSEBPM90", "btSEBPM100", "btSEBPMMinus5", "btSEBPMPlus5",
    "btSEMinMinus300", "btSEMinMinus60", "btSEMinMinus10", "btSEMinMinus1", "btSEMinPlus1", "btSEMinPlus10",
    "btSEMinPlus60", "btSEMinPlus300", "btSEAdd", "btSEDelete", "btSEUp", "btSEDown"};

class TEditorPageWindowTest : public ::testing::TestWithParam<int>, protected TWindowDriving {
protected:
  void SetUp() override {
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    context.shell.finishedFormActivated = true;
    for (const char* rider : {"rRider1", "rRider2"}) layout.store().setVisible(rider, false);
    QWidget* tab = window.page("tiEditor");
    TTabControl* tabs = window.tabControl();
    tabs->setTabVisible(tabs->indexOf(tab), true);
    tabs->setCurrentWidget(tab);
    makeStandIns(tab);
    QApplication::processEvents();
  }
  void makeStandIns(QWidget* tab) {
    TGeometryStore& store = layout.store();
    const bool pro = mode == TEditorPageLayout::proMode;
    float y = 0;
    for (const TStandIn& c : kEditorStandIns) {
      // The heart-rate choices are drop-downs; without a leg neither shows an item.
      if (QString(c.name).startsWith("cbLegBPM"))
        makePlacedControl<QComboBox>(store, layout.adapter(), tab, c.name, {0, y, c.width, c.height});
      else
        makePlacedControl<QPushButton>(store, layout.adapter(), tab, c.name, {0, y, c.width, c.height});
      store.setVisible(c.name, !c.proOnly || pro);
      y += 2;
    }
    for (const char* name : {"btEditorUpload", "btEditorGroupSession", "btEditorAutoMusic2"}) {
      makePlacedControl<QPushButton>(store, layout.adapter(), tab, name, {0, 0, 50, 50});
      store.setVisible(name, !pro);
    }
    auto* sequence = makePlacedControl<QWidget>(store, layout.adapter(), tab, "pEditorSequence", {0, 0, 270, 540});
    store.setVisible("pEditorSequence", !pro);
    makePlacedControl<QPushButton>(store, layout.adapter(), sequence, "btEditorProMode2", {3, 500, 150, 34});
    auto* simple = makePlacedControl<QWidget>(store, layout.adapter(), tab, "pEditorSimple", {0, 0, 725, 430});
    store.setVisible("pEditorSimple", !pro);
    for (const char* name : kSimpleStandIns) makePlacedControl<QPushButton>(store, layout.adapter(), simple, name, {0, 0, 65, 34});
    for (const char* name : {"lSELevel", "lSEFTPWatt", "lSERPM", "lSEBPM", "lSEMin"})
      makePlacedControl<QPushButton>(store, layout.adapter(), simple, name, {0, 0, 80, 20});
    for (const char* name : {"eSEFTPWatt", "eSERPM", "eSEBPM"})
      makePlacedControl<QPushButton>(store, layout.adapter(), simple, name, {0, 0, 70, 30});
    // Shown by the editor for a distance leg or a SIM workout only.
    for (const char* name : {"lSETargetMeter", "eSETargetMeter", "btSEFTP2Watt", "btEditorERGSIM"}) {
      makePlacedControl<QPushButton>(store, layout.adapter(), simple, name, {0, 0, 80, 30});
      store.setVisible(name, false);
    }
  }
  TMainLayout& drivenLayout() override { return layout; }
  // The mode switch as the editor makes it: the mode's controls shown, the
  // other mode's hidden (extra: further stand-ins of the test).
  template <size_t N>
  void showMode(int next, const TStandIn (&extra)[N]) {
    mode = next;
    const bool pro = mode == TEditorPageLayout::proMode;
    TGeometryStore& store = layout.store();
    for (const TStandIn& c : kEditorStandIns) store.setVisible(c.name, !c.proOnly || pro);
    for (const TStandIn& c : extra) store.setVisible(c.name, !c.proOnly || pro);
    for (const char* name : {"btEditorUpload", "btEditorGroupSession", "btEditorAutoMusic2"})
      store.setVisible(name, !pro);
    for (const char* name : {"pEditorSequence", "pEditorSimple"}) store.setVisible(name, !pro);
  }
  // The offscreen window as the rider would see it, in screens/.
  void saveScreenshot(const QString& name) {
    const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(sptest::TTestShot::save(window.grab(), folder + "/editor_page_" + name + ".png"));
  }

  int mode = GetParam();
  bool list2Entries = false;  // the video list holds entries
  bool singleHeartRate = false;  // the editor's answer: no leg edited
  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
  TEditorPageWidgets editor{layout, window,
                            {[] { return QString("tiEditor"); },
                             [this] { return mode; }, [this] { return list2Entries; }, {}, {}, {},
                             [this] { return singleHeartRate; }}};
};

// Every size and zoom: the page fills its tab, nothing leaves its parent
// or overlaps a sibling, and a second pass moves nothing.
TEST_P(TEditorPageWindowTest, ResizedPageKeepsItsArrangement) {
  for (const QSize size : {QSize(1024, 600), QSize(1600, 900), QSize(3440, 1440)}) {
    for (const int zoom : {100, 150}) {
      settleAt(window, size, zoom);
      layout.adapter().resetCounts();
      relayout();
      EXPECT_EQ(layout.adapter().counts().total(), 0) << size.width() << " " << zoom;

      SCOPED_TRACE(std::to_string(size.width()) + " at " + std::to_string(zoom));
      // The professional editor's rows need a page about 400 high (1024x600
      // at 150 % leaves 372): below, the rider keeps the simple editor.
      if (mode == TEditorPageLayout::simpleMode || layout.store().height("rEditor") >= 400)
        expectWindowInvariants(layout, false);
      QWidget* area = layout.adapter().widget("rEditor");
      ASSERT_NE(area, nullptr);
      // The page lies on the panel of the tab's scroll area, which ends
      // with the tab; the page is at least as high as the area shows.
      QWidget* scroll = layout.adapter().widget(TEditorPageDesign::scrollArea);
      ASSERT_NE(scroll, nullptr);
      EXPECT_EQ(scroll->parentWidget(), window.page("tiEditor"));
      EXPECT_TRUE(scroll->isAncestorOf(area));
      EXPECT_NEAR(scroll->width(), window.page("tiEditor")->width(), 1);
      EXPECT_NEAR(scroll->geometry().bottom(), window.page("tiEditor")->rect().bottom(), 2);
      EXPECT_GE(area->height() + 2, scroll->height());
      QWidget* grid = layout.adapter().widget("sgExercise");
      EXPECT_EQ(grid->parentWidget(), area);
      EXPECT_GT(grid->width(), 0) << size.width() << " " << zoom;
    }
  }
}

// The editor's playlist panel as the editor makes it, at its design places
// below the leg editor: grids 305 wide, times 75, the video's alignment 72,
// "+Pause" 60.
const TStandIn kPlaylistStandIns[] = {
    {"sgEditorPlayList", 305, 170, false},          {"sgEditorPlayList2", 305, 170, false},
    {"teEditorPlaylist1Start", 75, 30, true},       {"teEditorPlaylist1Duration", 75, 30, true},
    {"btEditorPlaylist1Delete", 65, 30, false},     {"btEditorPlaylist1Clear", 65, 30, false},
    {"teEditorPlaylist2Start", 75, 30, false},      {"teEditorPlaylist2Duration", 75, 30, false},
    {"btEditorPlaylist2Delete", 65, 30, true},      {"btEditorPlaylist2Clear", 65, 30, true},
    {"btEditorPlaylist2DownToNextEnd", 72, 30, false}, {"btEditorPlaylist2ToNextEnd", 72, 30, false},
    {"btEditorPlaylist2AdjustStart", 95, 30, true}, {"btEditorPlaylist1AddPause", 60, 30, true},
    {"btEditorPlaylist2AddPause", 60, 30, true}};

// The panel's grids move from their design places into the playlist column
// at the page's right edge, its tools onto the rows above them, at every
// size and zoom; a second pass moves nothing.
TEST_P(TEditorPageWindowTest, PlaylistPanelStandsInThePlaylistColumn) {
  TGeometryStore& store = layout.store();
  const bool pro = mode == TEditorPageLayout::proMode;
  for (const TStandIn& c : kPlaylistStandIns) {
    makePlacedControl<QPushButton>(store, layout.adapter(), window.page("tiEditor"), c.name,
                                   {455, 440, c.width, c.height});
    store.setVisible(c.name, !c.proOnly || pro);
  }
  // Empty lists: the video list's times are reset and take no input.
  for (const char* name : {"teEditorPlaylist2Start", "teEditorPlaylist2Duration"})
    layout.adapter().widget(name)->setEnabled(false);
  const auto right = [&store](const char* name) { return store.x(name) + store.width(name); };
  const auto bottom = [&store](const char* name) { return store.y(name) + store.height(name); };
  for (const QSize size : {QSize(1024, 600), QSize(1600, 900), QSize(3440, 1440)}) {
    for (const int zoom : {100, 150}) {
      settleAt(window, size, zoom);

      SCOPED_TRACE(std::to_string(size.width()) + " at " + std::to_string(zoom));
      const float T = store.width("rEditor");
      const float top = store.y("pEditorMusic") + 67;
      // The professional editor on a narrow page narrows the lists and
      // stacks its rows above the grids.
      const bool wrapped = editor.rules().rowsWrapped;
      if (pro && store.height("rEditor") < 400) continue;  // the simple editor's page
      EXPECT_EQ(wrapped, pro && T < 2000);
      const float listWidth = store.width("sgEditorPlayList");
      if (pro) {
        // As wide as its columns need (a quarter of a wide page), unless a
        // third of the room beside the left column is less, or what the legs
        // grid's columns leave of it (down to the lists' narrow width).
        const float columns = float(TPlayListGridRows::leastGridWidth(false, true, false));
        const float room = T - right("pEditorMusic") - 5;
        const float third = std::floor(room / 3);
        const float besideGrid = std::max(TEditorPageDesign::narrowListWidth,
                                          std::floor((room - TEditorPageDesign::legsGridLeastWidth) / 2));
        EXPECT_GE(listWidth, std::min({columns, third, besideGrid}));
        EXPECT_LE(listWidth, std::max(columns, std::floor(T / 4)));
      } else {
        EXPECT_FLOAT_EQ(listWidth, 305);
      }
      EXPECT_FLOAT_EQ(store.x("sgEditorPlayList"), T - 2 * listWidth);
      // The simple editor's video list lies under the panel, which may
      // give way to the legs grid.
      EXPECT_FLOAT_EQ(store.x("sgEditorPlayList2"), pro ? T - listWidth : std::max(T - listWidth, store.x("pEditorSimple")));
      EXPECT_FLOAT_EQ(right("sgEditorPlayList2"), T);
      for (const char* grid : {"sgEditorPlayList", "sgEditorPlayList2"}) {
        EXPECT_FLOAT_EQ(store.y(grid), wrapped ? store.y("sgExercise") : top) << grid;
        EXPECT_FLOAT_EQ(bottom(grid), bottom("pEditorMusic")) << grid;
        EXPECT_EQ(layout.adapter().widget(grid)->parentWidget(), layout.adapter().widget("rEditor")) << grid;
      }
      EXPECT_EQ(store.visible("sgEditorPlayList"), pro);
      if (pro) {
        EXPECT_FLOAT_EQ(right("sgExercise"), store.x("sgEditorPlayList"));
        for (const char* tool : {"teEditorPlaylist1Duration", "btEditorPlaylist1Clear", "teEditorPlaylist2Duration",
                                 "btEditorPlaylist2ToNextEnd", "btEditorPlaylist2AdjustStart"})
          EXPECT_LE(bottom(tool), store.y("sgEditorPlayList")) << tool;
      }
      if (pro && !wrapped) {
        EXPECT_FLOAT_EQ(right("btEditorPlaylist1Clear"), right("sgEditorPlayList") - 10);
        EXPECT_FLOAT_EQ(store.x("teEditorPlaylist2Start"), store.x("sgEditorPlayList2"));
        EXPECT_LE(right("btEditorPlaylist2ToNextEnd"), T);
        EXPECT_LE(right("btEditorPlaylist2AdjustStart"), T);
        // No music button on this tool row: "+Pause" stands left of Delete.
        EXPECT_FLOAT_EQ(right("btEditorPlaylist1AddPause") + 3, store.x("btEditorPlaylist1Delete"));
        EXPECT_FLOAT_EQ(store.x("btEditorPlaylist2AddPause"), store.x("sgEditorPlayList2"));
      } else if (!pro) {
        EXPECT_FLOAT_EQ(right("sgExercise"), store.x("pEditorSimple"));
        for (const char* tool : {"teEditorPlaylist2Start", "btEditorPlaylist2Clear", "btEditorPlaylist1Clear"})
          EXPECT_FALSE(store.visible(tool)) << tool;
      }
      // The simple panel lies over the video list (its fold shows the list).
      expectWindowInvariants(layout, false, {{"pEditorSimple", "sgEditorPlayList2"}, {"pEditorSimple", "sgEditorPlayList"}});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TEditorPageWindowTest,
                         ::testing::Values(TEditorPageLayout::simpleMode, TEditorPageLayout::proMode));

// The professional editor with every tool it shows: the leg row's buttons
// that fit a leg to the playlist and the music button over the first list,
// at the editor's own sizes.
const TStandIn kProToolStandIns[] = {{"btLegDownToNextEnd", 95, 30, true},
                                     {"btLegToNextEnd", 95, 30, true},
                                     {"btLegFillToPlaylist", 195, 30, true},
                                     {"btEditorAutoMusic", 40, 30, true}};

// The workout's level, type, comment and start image, as the editor makes them.
const TStandIn kWorkoutRowStandIns[] = {
    {"cbEditorLevel", 120, 30, false},    {"cbEditorType", 130, 30, false},
    {"lEditorComment", 80, 30, false},    {"eEditorComment", 530, 30, false},
    {"lEditorStartImange", 80, 30, true}, {"eEditorStartImage", 530, 30, true}};

// The sequence's stepper, loops and skip boxes and the start image's
// button, which the professional editor shows on the page.
const TStandIn kSequenceRowStandIns[] = {
    {"btEditorStartImage", 30, 30, true},    {"btEditorPrevSeq", 40, 30, true},
    {"btEditorNextSeq", 40, 30, true},       {"btEditorLoopMinus", 40, 30, true},
    {"btEditorLoopPlus", 40, 30, true},      {"lEditorLoop", 340, 30, true},
    {"cbEditorSkipFirstLeg", 150, 30, true}, {"cbEditorSkipLastLeg", 150, 30, true},
    {"lEditorSeqLeg", 100, 30, true}};

class TProEditorWindowTest : public TEditorPageWindowTest {};

// At the desktop sizes a rider uses, at 100 and 150 %, the professional
// editor's rows keep apart: the leg row's values, duration and buttons,
// the playlist tools over the lists and the header chain beside the file
// buttons; nothing leaves the page and a second pass moves nothing.
TEST_P(TProEditorWindowTest, RowsKeepApartAtDesktopSizes) {
  TGeometryStore& store = layout.store();
  const auto make = [&](const TStandIn& c) {
    makePlacedControl<QPushButton>(store, layout.adapter(), window.page("tiEditor"), c.name,
                                   {455, 440, c.width, c.height});
    store.setVisible(c.name, true);
  };
  for (const TStandIn& c : kPlaylistStandIns) make(c);
  for (const TStandIn& c : kProToolStandIns) make(c);
  const auto right = [&store](const char* name) { return store.x(name) + store.width(name); };
  for (const QSize size : {QSize(1200, 800), QSize(1366, 768), QSize(1600, 1200), QSize(1920, 1080)}) {
    for (const int zoom : {100, 150}) {
      SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at " +
                   std::to_string(zoom));
      settleAt(window, size, zoom);
      expectWholeWindowInvariants(layout, false);
      // The leg row reads in its order: the values, the duration, the leg's
      // buttons, then those that fit it to the playlist.
      const char* const order[] = {"cbLegBPMmax", "teLegDuration", "btLegNew", "btLegDelete", "btLegDownToNextEnd",
                                   "btLegToNextEnd", "btLegFillToPlaylist", "btLegMerge"};
      for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_TRUE(store.y(order[i]) > store.y(order[i - 1]) ||
                    (store.y(order[i]) == store.y(order[i - 1]) && store.x(order[i]) >= right(order[i - 1])))
            << order[i - 1] << " then " << order[i];
      // The grids start below every row.
      for (const char* grid : {"sgExercise", "sgEditorPlayList", "sgEditorPlayList2"})
        EXPECT_GE(store.y(grid), store.y("btLegMerge") + store.height("btLegMerge")) << grid;
    }
  }
}

// Every start is in the simple editor, whose top row gives the workout's
// comment what room it leaves (none on a compact page). Switched to the
// professional editor at each of its sizes, the comment and the start image
// get room for a line of text on the page again.
TEST_P(TProEditorWindowTest, CommentAndStartImageKeepTheirWidthAfterTheSimpleEditor) {
  TGeometryStore& store = layout.store();
  for (const TStandIn& c : kWorkoutRowStandIns)
    makePlacedControl<QPushButton>(store, layout.adapter(), window.page("tiEditor"), c.name,
                                   {455, 440, c.width, c.height});
  for (const QSize size : {QSize(1200, 800), QSize(1366, 768), QSize(1600, 1200), QSize(1920, 1080)}) {
    for (const int zoom : {100, 150}) {
      SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at " +
                   std::to_string(zoom));
      showMode(TEditorPageLayout::simpleMode, kWorkoutRowStandIns);
      settleAt(window, size, zoom);
      showMode(TEditorPageLayout::proMode, kWorkoutRowStandIns);
      settleAt(window, size, zoom);
      if (size == QSize(1600, 1200) && zoom == 100) saveScreenshot("pro_1600");
      for (const char* edit : {"eEditorComment", "eEditorStartImage"}) {
        EXPECT_TRUE(store.visible(edit)) << edit;
        EXPECT_GE(store.width(edit), 200) << edit;
        EXPECT_GE(store.x(edit), 0) << edit;
        EXPECT_LE(store.x(edit) + store.width(edit), store.width("rEditor")) << edit;
      }
    }
  }
}

// A compact window (the 1024x600 of a netbook or a tablet, and the laptop
// sizes above it): the professional editor's rows take the page's whole
// width, and the legs grid and the lists below them keep room for a
// header and several legs inside the page; nothing overlaps or leaves the
// page, a second pass moves nothing. Saved at three sizes for a reviewer.
TEST_P(TProEditorWindowTest, CompactPageKeepsTheLegsGridOnThePage) {
  TGeometryStore& store = layout.store();
  const auto make = [&](const TStandIn& c) {
    makePlacedControl<QPushButton>(store, layout.adapter(), window.page("tiEditor"), c.name,
                                   {455, 440, c.width, c.height});
    store.setVisible(c.name, true);
  };
  for (const TStandIn& c : kPlaylistStandIns) make(c);
  for (const TStandIn& c : kProToolStandIns) make(c);
  for (const TStandIn& c : kWorkoutRowStandIns) make(c);
  for (const TStandIn& c : kSequenceRowStandIns) make(c);
  const auto bottom = [&store](const char* name) { return store.y(name) + store.height(name); };
  // The legs grid shows its header and at least four legs; at 1366x768 and
  // 150 % (a page of about 910 by 470 units) the rows take more room, and
  // the grid keeps its header and two legs.
  constexpr float fourLegs = 5 * 26, twoLegs = 3 * 26;
  const struct {
    QSize size;
    int zoom;
    float leastGridHeight;
    const char* shot;
  } cells[] = {{{1024, 600}, 100, fourLegs, "pro_1024x600"},
               {{1280, 720}, 100, fourLegs, nullptr},
               {{1366, 768}, 100, fourLegs, "pro_1366x768"},
               {{1366, 768}, 150, twoLegs, "pro_1366x768_150"},
               {{1920, 1080}, 150, fourLegs, "pro_1920x1080_150"}};
  for (const auto& cell : cells) {
    SCOPED_TRACE(std::to_string(cell.size.width()) + "x" + std::to_string(cell.size.height()) + " at " +
                 std::to_string(cell.zoom));
    settleAt(window, cell.size, cell.zoom);
    if (cell.shot) saveScreenshot(cell.shot);
    expectWholeWindowInvariants(layout, false);
    layout.adapter().resetCounts();
    relayout();
    EXPECT_EQ(layout.adapter().counts().total(), 0);
    const float pageHeight = store.height("rEditor");
    for (const char* grid : {"sgExercise", "sgEditorPlayList", "sgEditorPlayList2"}) {
      EXPECT_GE(store.height(grid), cell.leastGridHeight) << grid;
      EXPECT_LE(bottom(grid), pageHeight + 0.5f) << grid;
      EXPECT_GE(store.y(grid), bottom("btLegMerge")) << grid;
    }
    // The left column stands beside the grids, not over the rows.
    EXPECT_LE(bottom("pEditorMusic"), pageHeight + 0.5f);
    EXPECT_GE(store.height("pEditorMusic"), cell.leastGridHeight);
  }
}

INSTANTIATE_TEST_SUITE_P(Pro, TProEditorWindowTest, ::testing::Values(TEditorPageLayout::proMode));

class TSimpleEditorWindowTest : public TEditorPageWindowTest {};

// The simple editor at the sizes and zooms a rider uses: its top row (name,
// level, type, the comment in the author's place, or after the type on the
// compact page) stays on the page left of the file buttons, and the video
// list the panel lies over never covers the panel's buttons.
TEST_P(TSimpleEditorWindowTest, TopRowAndPanelStayInFrontAndOnThePage) {
  TGeometryStore& store = layout.store();
  QWidget* tab = window.page("tiEditor");
  for (const char* grid : {"sgEditorPlayList", "sgEditorPlayList2"})
    makePlacedControl<QTableWidget>(store, layout.adapter(), tab, grid, {455, 440, 305, 170});
  // The workout's level, type and comment as the editor makes them.
  for (const TStandIn& c : {TStandIn{"cbEditorLevel", 120, 30, false}, TStandIn{"cbEditorType", 130, 30, false},
                            TStandIn{"lEditorComment", 80, 30, false}, TStandIn{"eEditorComment", 530, 30, false}})
    makePlacedControl<QPushButton>(store, layout.adapter(), tab, c.name, {0, 0, c.width, c.height});
  const auto right = [&store](const char* name) { return store.x(name) + store.width(name); };
  for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1920, 1080), QSize(3440, 1440)}) {
    for (const int zoom : {100, 150}) {
      SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at " +
                   std::to_string(zoom));
      settleAt(window, size, zoom);
      expectWindowInvariants(layout, false, {{"pEditorSimple", "sgEditorPlayList2"}, {"pEditorSimple", "sgEditorPlayList"}});
      // The level and type share the name's row and leave it an edit.
      EXPECT_GT(store.width("eEditorName"), 0);
      EXPECT_FLOAT_EQ(store.y("eEditorName"), store.y("cbEditorType"));
      // Beside the file buttons the row ends left of them; a narrow page
      // puts it under them.
      if (store.y("cbEditorType") < store.y("btEditorGroupSession") + store.height("btEditorGroupSession")) {
        EXPECT_LE(right("cbEditorType"), store.x("btEditorGroupSession"));
      }
      if (store.visible("eEditorComment")) {
        EXPECT_LT(right("eEditorComment"), store.x("btEditorGroupSession"));
      }
      // A click on a panel button reaches that button: no grid lies over it.
      QWidget* area = layout.adapter().widget("rEditor");
      QWidget* panel = layout.adapter().widget("pEditorSimple");
      ASSERT_TRUE(panel->isVisible());
      for (QPushButton* button : panel->findChildren<QPushButton*>()) {
        if (!button->isVisible() || button->width() <= 0 || button->height() <= 0) continue;
        QWidget* hit = area->childAt(button->mapTo(area, button->rect().center()));
        EXPECT_TRUE(hit == button || button->isAncestorOf(hit))
            << button->objectName().toStdString() << " lies under "
            << (hit ? hit->objectName().toStdString() : std::string("nothing"));
      }
    }
  }
}

// The simple editor's sequence controls (stepper, loops, skip boxes, "Help")
// stand on its sequence panel, inside it and apart, at every size; pro mode
// puts them back on the page.
TEST_P(TSimpleEditorWindowTest, SequenceControlsStandOnTheSequencePanel) {
  TGeometryStore& store = layout.store();
  QWidget* tab = window.page("tiEditor");
  const TStandIn sequence[] = {{"btEditorPrevSeq", 40, 30, false},      {"btEditorNextSeq", 40, 30, false},
                               {"btEditorLoopMinus", 40, 30, false},    {"btEditorLoopPlus", 40, 30, false},
                               {"lEditorLoop", 340, 30, false},         {"cbEditorSkipFirstLeg", 150, 30, false},
                               {"cbEditorSkipLastLeg", 150, 30, false}, {"lEditorSeqLeg", 100, 30, false}};
  for (const TStandIn& c : sequence)
    makePlacedControl<QPushButton>(store, layout.adapter(), tab, c.name, {0, 0, c.width, c.height});
  for (const char* name : {"eEditorSeqName", "btEditorSeqDelete"}) store.setVisible(name, true);
  QWidget* panel = layout.adapter().widget("pEditorSequence");
  for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1920, 1080)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    // The compact page's panel hides the skip boxes (as the editor does).
    for (const char* name : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"})
      store.setVisible(name, size != QSize(1024, 600));
    settleAt(window, size, 100);
    expectWindowInvariants(layout, false, {{"pEditorSimple", "sgEditorPlayList2"}, {"pEditorSimple", "sgEditorPlayList"}});
    for (const char* name : {"btEditorPrevSeq", "eEditorSeqName", "btEditorNextSeq", "btEditorSeqDelete",
                             "btEditorLoopPlus", "lEditorLoop", "btEditorLoopMinus", "lEditorSeqLeg"}) {
      EXPECT_EQ(store.parent(name), "pEditorSequence") << name;
      QWidget* w = layout.adapter().widget(name);
      EXPECT_EQ(w->parentWidget(), panel) << name;
      EXPECT_TRUE(w->isVisible()) << name;
    }
    // The stepper above the loop row.
    EXPECT_LT(store.y("btEditorPrevSeq") + store.height("btEditorPrevSeq"), store.y("btEditorLoopPlus"));
  }
  showMode(TEditorPageLayout::proMode, sequence);
  settleAt(window, QSize(1920, 1080), 100);
  for (const char* name : {"btEditorPrevSeq", "eEditorSeqName", "btEditorSeqDelete", "lEditorLoop"}) {
    EXPECT_EQ(store.parent(name), "rEditor") << name;
    EXPECT_TRUE(layout.adapter().widget(name)->isVisible()) << name;
  }
}

// The leg's detail controls the simple editor shows once a playlist holds
// entries (besides the panel's buttons the rider then also edits the leg by
// its values and fits it to the songs).
const char* const kLegDetails[] = {"cbLegLevel",         "cbLegRatio",     "cbLegRPM",           "cbLegBPMMin",
                                   "cbLegBPMmax",        "btLegNew",       "btLegDelete",        "btLegMerge",
                                   "eLegPosition",       "eLegComment",    "btLegDownToNextEnd", "btLegToNextEnd",
                                   "btLegFillToPlaylist"};

// Songs in the first playlist (and then a video in the second as well): the
// simple editor shows the leg's details beside its panel. At every size and
// zoom they keep clear of the panel, keep their width and stay on the page,
// and the lists and the legs grid below them keep theirs.
// The fold of the simple panel over the video list: every layout of the
// page asks for its picture, which is drawn from its vector source again
// only when another picture took its place (the panel's own click), or its
// name or size changed.
TEST_P(TSimpleEditorWindowTest, TheFoldsPictureIsDrawnOnlyWhenItChanges) {
  TGeometryStore& store = layout.store();
  QWidget* tab = window.page("tiEditor");
  makePlacedControl<QTableWidget>(store, layout.adapter(), tab, "sgEditorPlayList", {455, 440, 305, 170})->setRowCount(3);
  makePlacedControl<QTableWidget>(store, layout.adapter(), tab, "sgEditorPlayList2", {455, 440, 305, 170})->setRowCount(1);
  auto* fold = makePlacedControl<QWidget>(store, layout.adapter(), tab, "rEditorFoldSimple", {0, 0, 50, 50});
  auto* image = makePlacedControl<QPushButton>(store, layout.adapter(), fold, "iEditorFoldSimple", {3, 3, 44, 44});
  list2Entries = true;
  settleAt(window, QSize(1366, 768), 100);
  ASSERT_TRUE(layout.store().visible("rEditorFoldSimple"));
  ASSERT_FALSE(image->icon().isNull());
  const qint64 drawn = image->icon().cacheKey();
  relayout();
  relayout();
  EXPECT_EQ(image->icon().cacheKey(), drawn);
  image->setIcon(QIcon());
  relayout();
  EXPECT_FALSE(image->icon().isNull());
  EXPECT_NE(image->icon().cacheKey(), drawn);
}

TEST_P(TSimpleEditorWindowTest, LegDetailsKeepClearOfThePanelWithSongs) {
  TGeometryStore& store = layout.store();
  QWidget* tab = window.page("tiEditor");
  auto* songs = makePlacedControl<QTableWidget>(store, layout.adapter(), tab, "sgEditorPlayList", {455, 440, 305, 170});
  songs->setRowCount(3);
  auto* videos = makePlacedControl<QTableWidget>(store, layout.adapter(), tab, "sgEditorPlayList2", {455, 440, 305, 170});
  for (const TStandIn& c : kPlaylistStandIns) {
    if (QString(c.name).startsWith("sg")) continue;
    makePlacedControl<QPushButton>(store, layout.adapter(), tab, c.name, {455, 440, c.width, c.height});
    store.setVisible(c.name, !c.proOnly);
  }
  for (const TStandIn& c : kProToolStandIns) {
    makePlacedControl<QPushButton>(store, layout.adapter(), tab, c.name, {455, 440, c.width, c.height});
    store.setVisible(c.name, QString(c.name) != "btEditorAutoMusic");
  }
  for (const TStandIn& c : {TStandIn{"cbEditorLevel", 120, 30, false}, TStandIn{"cbEditorType", 130, 30, false},
                            TStandIn{"lEditorComment", 80, 30, false}, TStandIn{"eEditorComment", 530, 30, false}})
    makePlacedControl<QPushButton>(store, layout.adapter(), tab, c.name, {0, 0, c.width, c.height});
  std::map<QString, float> designWidths;
  for (const char* name : kLegDetails) designWidths[name] = store.width(name);
  const auto rect = [&store](const char* name) { return store.rect(name); };
  const auto intersects = [](const TLogicalRect& a, const TLogicalRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (const bool video : {false, true}) {
    list2Entries = video;
    videos->setRowCount(video ? 1 : 0);
    // Without a video the video list's times are reset and take no input.
    for (const char* name : {"teEditorPlaylist2Start", "teEditorPlaylist2Duration"})
      layout.adapter().widget(name)->setEnabled(video);
    for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1920, 1080), QSize(3440, 1440)}) {
      for (const int zoom : {100, 150}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at " +
                     std::to_string(zoom) + (video ? " with a video" : ""));
        settleAt(window, size, zoom);
        if (size == QSize(1366, 768) && zoom == 100) saveScreenshot(video ? "simple_songs_video" : "simple_songs");
        ASSERT_TRUE(store.visible("pEditorSimple"));
        const TLogicalRect panel = rect("pEditorSimple");
        for (const char* name : kLegDetails) {
          ASSERT_TRUE(store.visible(name)) << name;
          EXPECT_FALSE(intersects(rect(name), panel))
              << name << " at " << store.x(name) << "," << store.y(name) << " " << store.width(name)
              << " wide lies over the panel at " << panel.x << "," << panel.y;
          EXPECT_GE(store.x(name), store.x("sgExercise")) << name;
          // The position and comment edits give up width on a narrow page, the
          // choices and buttons keep theirs.
          if (QString(name).startsWith("eLeg"))
            EXPECT_GE(store.width(name), 40) << name;
          else
            EXPECT_FLOAT_EQ(store.width(name), designWidths[name]) << name;
        }
        for (const char* grid : {"sgExercise", "sgEditorPlayList"})
          EXPECT_GE(store.y(grid), store.y("eLegComment") + store.height("eLegComment")) << grid;
        // The leg's rows, the three grids and the panel need a page about 400
        // high (1024x600 at 150 % leaves 372): there only the rows' own rules hold.
        if (store.height("rEditor") < 400) continue;
        for (const char* grid : {"sgExercise", "sgEditorPlayList"}) {
          EXPECT_GT(store.width(grid), 100) << grid;
          EXPECT_GT(store.height(grid), 100) << grid;
        }
        expectWindowInvariants(layout, false, {{"pEditorSimple", "sgEditorPlayList2"}, {"pEditorSimple", "sgEditorPlayList"}});
      }
    }
  }
}

// The heart-rate box follows the editor's answer alone: with no leg edited
// (both heart-rate choices empty, so alike) it stays hidden through any
// number of layouts, and shows once a leg of one heart rate is edited.
TEST_P(TSimpleEditorWindowTest, HeartRateBoxFollowsTheEditedLegOnly) {
  TGeometryStore& store = layout.store();
  store.setVisible("eSEBPM", false);
  for (const bool single : {false, true}) {
    singleHeartRate = single;
    for (const QSize size : {QSize(1024, 600), QSize(1600, 900)}) {
      settleAt(window, size, 100);
      relayout();
      EXPECT_EQ(store.visible("eSEBPM"), single) << size.width();
      layout.adapter().resetCounts();
      relayout();
      EXPECT_EQ(layout.adapter().counts().total(), 0) << size.width();
      EXPECT_EQ(store.visible("eSEBPM"), single) << size.width();
    }
  }
}

// A page too low for its rows scrolls. The rider clicks the sequence
// panel's pro-mode button, which the professional editor hides: the focus
// passes to the next control, and the scroll area would follow it down the
// page, leaving the header rows above the view under the ride panel. The
// switched page shows from its top.
TEST_P(TSimpleEditorWindowTest, SwitchedToTheProEditorThePageShowsFromItsTop) {
  TGeometryStore& store = layout.store();
  for (const TStandIn& c : kWorkoutRowStandIns)
    makePlacedControl<QPushButton>(store, layout.adapter(), window.page("tiEditor"), c.name,
                                   {455, 440, c.width, c.height});
  for (const TStandIn& c : kSequenceRowStandIns)
    makePlacedControl<QPushButton>(store, layout.adapter(), window.page("tiEditor"), c.name,
                                   {455, 440, c.width, c.height});
  for (const char* grid : {"sgEditorPlayList", "sgEditorPlayList2"})
    makePlacedControl<QTableWidget>(store, layout.adapter(), window.page("tiEditor"), grid, {455, 440, 305, 170});
  // A window as low as the room the ride panel leaves the page on a netbook.
  settleAt(window, QSize(1024, 480), 150);
  auto* scroll = qobject_cast<QScrollArea*>(layout.adapter().widget("sbEditor"));
  ASSERT_NE(scroll, nullptr);
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();
  auto* proMode = qobject_cast<QPushButton*>(layout.adapter().widget("btEditorProMode2"));
  ASSERT_TRUE(proMode && proMode->isVisible());
  // In the program the focus chain leads on to the video list, low on the page.
  QWidget::setTabOrder(proMode, layout.adapter().widget("sgEditorPlayList2"));
  proMode->setFocus();
  ASSERT_TRUE(proMode->hasFocus());
  // The editor's switch carries its controls' new visibility onto the
  // widgets, then lays the page out.
  showMode(TEditorPageLayout::proMode, kSequenceRowStandIns);
  layout.commit();
  editor.myResizeEditor();
  QApplication::processEvents();
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the pro page does not scroll at this size";
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0)
      << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-");
  // The name row, the page's first, stands in the view.
  QWidget* name = layout.adapter().widget("eEditorName");
  ASSERT_TRUE(name && name->isVisible());
  EXPECT_GE(name->mapTo(scroll->viewport(), QPoint(0, 0)).y(), 0);
}

INSTANTIATE_TEST_SUITE_P(Simple, TSimpleEditorWindowTest, ::testing::Values(TEditorPageLayout::simpleMode));

}  // namespace
