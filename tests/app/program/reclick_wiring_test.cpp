// The general re-layout opens the visible page again: which opening runs
// for which page, and that the window's re-layout runs it once.
#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/program/reclick_wiring.h"
#include "app/shell/my_menu_item_list.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "app/shell/tab_switch.h"
#include "fake_tab_view.h"

#include <QApplication>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

TEST(ReclickActivePanel, EachVisiblePageRunsItsOwnOpening) {
  const std::pair<const char*, const char*> rows[] = {
      {"tiCompressedView", "compressed"}, {"pWorkouts", "exercises"}, {"tiVideoChat", "videochat"},
      {"tiBrowser", "browser"},           {"tiTrainings", "trainings"}, {"tiBPM", "bpm"},
      {"tiBPM2", "bpm2"},                 {"tiBeat", "beat"},           {"tiGPX", "gpx"},
      {"tiConfig", "config"},             {"tiStorage", "storage"},     {"tiConnections", "connections"}};
  for (const auto& [page, key] : rows) {
    // The table wins over the editor's tab standing behind the page.
    EXPECT_EQ(reclickPageKey(page, "tiEditor"), key) << page;
    EXPECT_EQ(reclickPageKey(page, {}), key) << page;
  }
  EXPECT_EQ(reclickPageKey("tiEditor", "tiEditor"), "editor");
  // Pages without a row, and no editor behind them: nothing runs.
  for (const char* page : {"tiPlayer", "tiZones", "pWizard", "tiDownload", "tiPreferences", ""})
    EXPECT_TRUE(reclickPageKey(page, "tiPlayer").isEmpty()) << page;
}

class TReclickWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    context.shell.finishedFormActivated = true;
    for (const char* key : {"connections", "editor", "player"})
      pages.setTabHandler(key, [this, key] { opened << key; });
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
  }
  void relayout() {
    nowMs += 2000;
    layout.chain().checkFormResize(nullptr, true);
  }

  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  IMenuHost menuHost;
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
  TFakeTabView tabs;
  TPageController pages{layout.store(), tabs, false};
  TReclickWiring reclick{layout.chain(), pages};
  QStringList opened;
};

TEST_F(TReclickWindowTest, TheWindowsReLayoutOpensTheShownTabAgainOnce) {
  layout.store().setVisible("TabControl", true);
  tabs.index = tabPageIndex("tiConnections");
  relayout();
  EXPECT_EQ(opened, QStringList{"connections"});

  opened.clear();
  tabs.index = tabPageIndex("tiEditor");
  relayout();
  EXPECT_EQ(opened, QStringList{"editor"});

  // A tab without a row keeps what it shows.
  opened.clear();
  tabs.index = tabPageIndex("tiPlayer");
  relayout();
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(TReclickWindowTest, AnEditorTabBehindAHiddenTabControlIsNotOpened) {
  layout.store().setVisible("TabControl", false);
  tabs.index = tabPageIndex("tiEditor");
  relayout();
  EXPECT_TRUE(opened.isEmpty());
}

// The compressed view keeps its page: nothing is opened again.
TEST_F(TReclickWindowTest, TheCompressedViewOpensNothing) {
  layout.store().setVisible("TabControl", true);
  tabs.index = tabPageIndex("tiConnections");
  layout.flags().inCompressedView = true;
  relayout();
  EXPECT_TRUE(opened.isEmpty());
}

// The workouts page opened again by a resize: a chosen workout that has not
// started keeps the ride panel with its Play button (a click on the page
// would hide it to give the grid room), and a panel the rider had closed
// stays closed.
TEST_F(TReclickWindowTest, AResizeKeepsTheRidePanelOnTheWorkoutsPageAsItIs) {
  layout.createSideMenu(menuHost, {}, false, false);
  pages.setMenu(layout.menu());
  TTabSwitch tabSwitch(pages, context.shell, [this] { return nowMs; }, false);
  tabSwitch.install();
  bool chosen = true;
  pages.setHasWorkout([&chosen] { return chosen; });
  TGeometryStore& store = layout.store();
  store.setVisible("TabControl", false);
  store.setVisible("pWorkouts", true);
  layout.menu()->activePanel = "pWorkouts";

  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "ride panel shown" : "ride panel closed");
    store.setVisible("pExercise", shown);
    relayout();
    EXPECT_EQ(store.visible("pExercise"), shown);
  }
  // Nothing chosen: the resize brings no empty ride panel either.
  chosen = false;
  relayout();
  EXPECT_FALSE(store.visible("pExercise"));

  // The rider's own click on the page still gives the grid the room.
  chosen = true;
  store.setVisible("pExercise", true);
  tabSwitch.tiExercisesClick();
  EXPECT_FALSE(store.visible("pExercise"));
}

// The zoom buttons (and the side menu's zoom items, which click them) open
// the workouts page as a zoom: a chosen workout keeps its ride panel, so a
// panel that was closed comes back with its Play button. The track bar's
// own moves and a resize of the window leave the panel as it is.
TEST_F(TReclickWindowTest, AZoomButtonReachesTheWorkoutsPageAsAZoom) {
  layout.createSideMenu(menuHost, {}, false, false);
  pages.setMenu(layout.menu());
  TTabSwitch tabSwitch(pages, context.shell, [this] { return nowMs; }, false);
  tabSwitch.install();
  pages.setHasWorkout([] { return true; });
  TGeometryStore& store = layout.store();
  store.setVisible("TabControl", false);
  store.setVisible("pWorkouts", true);
  layout.menu()->activePanel = "pWorkouts";
  auto* plus = window.findChild<QPushButton*>("btConfigScalePlus");
  auto* minus = window.findChild<QPushButton*>("btConfigScaleMinus");
  auto* trackBar = window.findChild<QSlider*>("tbConfigScale");
  ASSERT_TRUE(plus && minus && trackBar);
  relayout();

  const std::pair<const char*, std::function<void()>> rows[] = {
      {"plus", [plus] { plus->click(); }},
      {"minus", [minus] { minus->click(); }},
      {"track bar", [trackBar] { trackBar->setValue(trackBar->value() + 1); }},
      {"resize", [this] { layout.chain().checkFormResize(nullptr, true); }}};
  for (const auto& [by, change] : rows) {
    SCOPED_TRACE(by);
    const bool zoomButton = QString(by) == "plus" || QString(by) == "minus";
    // Between the limits, so that every click changes the zoom.
    ASSERT_GT(layout.scale().trackBarValue(), TWindowScale::kMinimum);
    store.setVisible("pExercise", false);
    nowMs += 2000;
    change();
    EXPECT_EQ(store.visible("pExercise"), zoomButton);
  }
}

}  // namespace
