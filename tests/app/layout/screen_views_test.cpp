// The ride's views of the window on the geometry store with recording
// ports: full screen on the browser page, the video overlay's 16:9 rule,
// the ride area's colours after an overlay, the monitor cycle, the split
// view's sizes (also moved to another display, by the switch or by the
// system), the compressed view's parents, the ride pages offered and the
// hide button under a question.

#include "app/layout/screen_views.h"
#include "ui/logical_geometry.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct TViewsRig {
  TGeometryStore store;
  TLayoutFlags flags;
  TScreenViews views{store, flags};
  bool osFull = false;
  QString active = "tiTrainings";
  int height = 900, display = -1, relayouts = 0, relayoutsAtOnce = 0;
  QStringList calls;

  TViewsRig() {
    TScreenViewPorts& p = views.ports;
    p.osFullScreen = [this] { return osFull; };
    p.setOsFullScreen = [this](bool on) {
      osFull = on;
      calls << (on ? "showFullScreen" : "showNormal");
    };
    p.useOsFullScreen = [] { return true; };
    p.activePage = [this] { return active; };
    p.relayout = [this] { ++relayouts; };
    p.relayoutAtOnce = [this] { ++relayoutsAtOnce; };
    p.windowHeight = [this] { return height; };
    p.setWindowHeight = [this](int h) { height = h; };
    p.zoom = [] { return 1.5; };
    p.moveToDisplay = [this](int d) {
      display = d;
      calls << "moveToDisplay " + QString::number(d);
    };
    p.sizeWindow = [this] { calls << "sizeWindow"; };
    p.recreateVideoView = [this] { calls << "recreateVideoView"; };
    p.displayValues = [this] { calls << "displayValues"; };
    p.storeScreenDisplay = [this](int d) { calls << "ScreenDisplay " + QString::number(d); };
    p.setRideAreaColors = [this](quint32 panel, quint32 menu, bool overlay) {
      calls << QString("colours %1 %2 %3").arg(panel, 0, 16).arg(menu, 0, 16).arg(overlay);
    };
    p.showTabControl = [this](const QString& pages, const QString& page, bool click) {
      calls << "tabs " + pages + " " + page + (click ? " click" : "");
    };
  }
};

}  // namespace

TEST(ScreenViews, FullScreenEntersTheSystemsOnlyOffTheBrowserPageAndLeavesWhatItEntered) {
  for (const QString page : {"tiBrowser", "tiTrainings"}) {
    SCOPED_TRACE(page.toStdString());
    TViewsRig rig;
    rig.active = page;
    rig.views.displayFullScreen(true);
    EXPECT_TRUE(rig.flags.inFullscreenMode);
    EXPECT_EQ(rig.osFull, page != "tiBrowser");
    rig.views.displayFullScreen(false);
    EXPECT_FALSE(rig.flags.inFullscreenMode);
    EXPECT_FALSE(rig.osFull);
    // Each switch is laid out at once, not after the spacing of re-layouts.
    EXPECT_EQ(rig.relayoutsAtOnce, 2);
    EXPECT_EQ(rig.relayouts, 0);
    // The video view is made anew after each switch of the system's full screen.
    const QStringList expected =
        page == "tiBrowser" ? QStringList()
                            : QStringList({"showFullScreen", "recreateVideoView", "showNormal",
                                           "recreateVideoView"});
    EXPECT_EQ(rig.calls, expected);
  }
  // A window already in the system's full screen stays there.
  TViewsRig rig;
  rig.osFull = true;
  rig.views.displayFullScreen(true);
  rig.views.displayFullScreen(false);
  EXPECT_TRUE(rig.osFull);
  EXPECT_TRUE(rig.calls.filter("show").isEmpty());
  EXPECT_TRUE(rig.calls.filter("recreate").isEmpty());
}

TEST(ScreenViews, TheVideoOverlayKeepsSixteenToNineShiftsNarrowAndOverflowsWideWindows) {
  // W x (H - header): 1600 x 900 is 16:9; within 0.05 nothing moves.
  const TOverlayFit exact = TScreenViews::overlayFit(1600, 940, 40, 900, 1600);
  EXPECT_EQ(exact.shift, 0);
  EXPECT_EQ(exact.overflow, 0);
  EXPECT_EQ(exact.width, 1600);
  const TOverlayFit nearly = TScreenViews::overlayFit(1640, 940, 40, 900, 1640);  // 1.822
  EXPECT_EQ(nearly.shift, 0);
  EXPECT_EQ(nearly.overflow, 0);
  const TOverlayFit wide = TScreenViews::overlayFit(1920, 940, 40, 900, 1920);
  EXPECT_FLOAT_EQ(wide.overflow, 1920 * 9 / 16.0f - 900);
  EXPECT_FLOAT_EQ(wide.height, 40 + 1080);
  const TOverlayFit narrow = TScreenViews::overlayFit(1200, 940, 40, 900, 1200);
  EXPECT_FLOAT_EQ(narrow.width, 940 * 16 / 9.0f);
  EXPECT_FLOAT_EQ(narrow.shift, (940 * 16 / 9.0f - 1200) / 2);
}

TEST(ScreenViews, LeavingAnOverlayGivesTheRideAreaItsColoursBack) {
  TViewsRig rig;
  rig.views.displayFullScreen(true);
  rig.views.videoOverlayDiff = 300;
  rig.views.displayFullScreen(false);
  EXPECT_TRUE(rig.calls.contains("colours ff272727 ff272727 0"));
  EXPECT_EQ(rig.views.videoOverlayDiff, 0);
}

TEST(ScreenViews, TheMonitorSwitchCyclesAndReturnsToFullScreen) {
  TViewsRig rig;
  rig.views.btSwitchClick(1);
  EXPECT_EQ(rig.display, -1);
  EXPECT_EQ(rig.views.currentDisplay, 0);
  QList<int> seen;
  for (int i = 0; i < 3; ++i) {
    rig.views.btSwitchClick(3);
    seen << rig.views.currentDisplay;
  }
  EXPECT_EQ(seen, (QList<int>{1, 2, 0}));
  EXPECT_EQ(rig.display, 0);
  EXPECT_TRUE(rig.calls.contains("ScreenDisplay 2"));
  // Monitors differ in size: each move sizes the window for the new one.
  EXPECT_EQ(rig.calls.filter(QRegularExpression("^(moveToDisplay|sizeWindow)")),
            (QStringList{"moveToDisplay 1", "sizeWindow", "moveToDisplay 2", "sizeWindow", "moveToDisplay 0",
                         "sizeWindow"}));
  rig.views.displayFullScreen(true);
  rig.views.btSwitchClick(2);
  EXPECT_FALSE(rig.flags.inFullscreenMode);
  EXPECT_TRUE(rig.flags.doShowFullScreen);
  EXPECT_FALSE(rig.flags.skipFormResize);
  // The worker's row 2 goes back to full screen.
  rig.views.showFullScreenRow();
  EXPECT_TRUE(rig.flags.inFullscreenMode);
  EXPECT_FALSE(rig.flags.doShowFullScreen);
  // Asked to take the display again, it leaves the full-screen window's
  // size alone.
  rig.calls.clear();
  rig.views.displayFullScreen(false);
  rig.flags.doShowFullScreen = rig.flags.doShowFullScreenInit = true;
  rig.views.showFullScreenRow();
  EXPECT_TRUE(rig.calls.contains("displayValues"));
  EXPECT_FALSE(rig.calls.contains("sizeWindow"));
}

TEST(ScreenViews, TheSplitViewKeepsTheRidePanelAndGrowsBack) {
  TViewsRig rig;
  rig.store.setRect("pExercise", {60, 0, 1300, 298});
  rig.views.btDisplayViewClick();
  EXPECT_FALSE(rig.flags.maximized);
  EXPECT_EQ(rig.height, 450);  // 1.5 x (298 + 2)
  EXPECT_EQ(rig.views.splitHeight, 450);
  rig.views.btDisplayViewClick();
  EXPECT_TRUE(rig.flags.maximized);
  EXPECT_EQ(rig.height, 900);
  EXPECT_EQ(rig.views.splitHeight, -1);
  // The quick row lies inside the panel, which is laid out as high as both:
  // the window keeps the panel alone.
  rig.store.setRect("pExercise", {60, 0, 1300, 359});
  rig.store.setParent("pQuick", "pExercise");
  rig.store.setRect("pQuick", {2, 298, 1294, 60});
  rig.store.setVisible("pQuick", true);
  rig.views.btDisplayViewClick();
  EXPECT_EQ(rig.height, 542);  // 1.5 x (359 + 2)
  EXPECT_EQ(rig.views.splitHeight, 542);
  rig.views.btDisplayViewClick();
  EXPECT_EQ(rig.height, 900);
}

TEST(ScreenViews, TheSplitViewMovedToAnotherDisplayTakesThatDisplaysHeights) {
  TViewsRig rig;
  rig.store.setRect("pExercise", {60, 0, 1300, 298});
  rig.views.btDisplayViewClick();
  ASSERT_EQ(rig.height, 450);  // 1.5 x (298 + 2)
  // The next display is larger and scaled more: the window fills it and
  // the ride panel is laid out for its scale.
  double zoom = 1.5;
  rig.views.ports.zoom = [&] { return zoom; };
  rig.views.ports.sizeWindow = [&] {
    rig.height = 1440;
    zoom = 2.0;
  };
  int panelRelayouts = 0;
  rig.views.ports.relayoutAtOnce = [&] {
    ++panelRelayouts;
    EXPECT_EQ(rig.views.heightBeforeSplit(), 1440);
    rig.store.setHeight("pExercise", 240);
  };
  rig.views.btSwitchClick(2);
  EXPECT_FALSE(rig.flags.maximized);
  EXPECT_FALSE(rig.flags.skipFormResize);
  EXPECT_EQ(panelRelayouts, 1);
  EXPECT_EQ(rig.height, 484);  // 2 x (240 + 2)
  EXPECT_EQ(rig.views.splitHeight, 484);
  // Back from the split, the window is as high as the new display lets it.
  rig.views.btDisplayViewClick();
  EXPECT_TRUE(rig.flags.maximized);
  EXPECT_EQ(rig.height, 1440);
}

TEST(ScreenViews, AWindowTheSystemMovedToAnotherDisplayTakesItWhereItStands) {
  // In the split view: sized for the new display (lower and scaled less
  // here), the panel laid out for it at once and the window as low as the
  // panel; the window is not moved again and the display is not stored.
  TViewsRig rig;
  rig.store.setRect("pExercise", {60, 0, 1300, 298});
  rig.views.btDisplayViewClick();
  ASSERT_EQ(rig.height, 450);  // 1.5 x (298 + 2)
  double zoom = 1.5;
  rig.views.ports.zoom = [&] { return zoom; };
  rig.views.ports.sizeWindow = [&] {
    rig.calls << "sizeWindow";
    rig.height = 600;
    zoom = 1.0;
  };
  rig.views.ports.relayoutAtOnce = [&] {
    EXPECT_EQ(rig.views.heightBeforeSplit(), 600);
    rig.store.setHeight("pExercise", 118);
  };
  rig.calls.clear();
  rig.views.windowMovedToDisplay(1);
  EXPECT_EQ(rig.views.currentDisplay, 1);
  EXPECT_EQ(rig.calls, QStringList{"sizeWindow"});
  EXPECT_FALSE(rig.flags.skipFormResize);
  EXPECT_FALSE(rig.flags.maximized);
  EXPECT_EQ(rig.height, 120);  // 1 x (118 + 2)
  EXPECT_EQ(rig.views.splitHeight, 120);
  // The pages come back as high as the new display lets them.
  rig.views.btDisplayViewClick();
  EXPECT_EQ(rig.height, 600);
  // With the pages shown: sized for the display and laid out again.
  const int relayouts = rig.relayouts;
  rig.views.windowMovedToDisplay(0);
  EXPECT_EQ(rig.views.currentDisplay, 0);
  EXPECT_EQ(rig.relayouts, relayouts + 1);
  // The display it already stands on (the switch moved it there), and full
  // screen (it follows its display by itself): nothing.
  rig.calls.clear();
  rig.views.windowMovedToDisplay(0);
  rig.views.displayFullScreen(true);
  rig.calls.clear();
  rig.views.windowMovedToDisplay(1);
  EXPECT_EQ(rig.views.currentDisplay, 0);
  EXPECT_TRUE(rig.calls.isEmpty()) << rig.calls.join(", ").toStdString();
}

TEST(ScreenViews, TheSplitLaysThePanelOutAtOnceForTheWindowBeforeTheSplit) {
  TViewsRig rig;
  // The re-layout that leaving the compressed view runs: the ride panel's
  // strip is a share of the window the pages showed in.
  QList<int> seen;
  rig.views.ports.relayout = [&] { seen << rig.views.heightBeforeSplit(); };
  // The re-layout at once gives the panel its height above the pages.
  rig.views.ports.relayoutAtOnce = [&] {
    seen << rig.views.heightBeforeSplit();
    rig.store.setHeight("pExercise", 186);
  };
  rig.views.tiCompressedViewClick();
  // The panel as the compressed tab holds it; the re-layout that leaving
  // it asks for waits for the spacing (the fake lays out nothing).
  rig.store.setRect("pExercise", {0, 0, 1288, 500});
  seen.clear();
  rig.views.btDisplayViewClick();
  EXPECT_FALSE(rig.flags.inCompressedView);
  EXPECT_EQ(seen, (QList<int>{900, 900}));
  EXPECT_EQ(rig.height, 282);  // 1.5 x (186 + 2)
  rig.views.btDisplayViewClick();
  EXPECT_EQ(rig.height, 900);
  // Back on the Training tab by its tab, the panel keeps the compressed
  // tab's height until the re-layout waiting for the spacing runs: the
  // split lays it out first.
  rig.store.setRect("pExercise", {60, 0, 1300, 500});
  rig.views.btDisplayViewClick();
  EXPECT_EQ(rig.height, 282);
  rig.views.btDisplayViewClick();
  EXPECT_EQ(rig.height, 900);
}

TEST(ScreenViews, TheCompressedViewMovesItsControlsAndBack) {
  TViewsRig rig;
  QString parent = "TRAININGS";
  rig.views.pExerciseParent = &parent;
  rig.views.tiCompressedViewUnclick();
  EXPECT_EQ(rig.relayouts, 0);
  EXPECT_EQ(parent, "TRAININGS");
  // On the layout the panel lies right of the side menu.
  rig.store.setRect("pExercise", {60, 2, 1300, 298});
  rig.views.tiCompressedViewClick();
  ASSERT_EQ(TScreenViews::compressedControls().size(), 17);
  for (const QString& name : TScreenViews::compressedControls()) EXPECT_EQ(rig.store.parent(name), "tiCompressedView");
  // The page is right of the menu itself: the panel starts at its corner.
  EXPECT_EQ(rig.store.x("pExercise"), 0);
  EXPECT_EQ(rig.store.y("pExercise"), 0);
  EXPECT_EQ(parent, "COMPRESSED");
  EXPECT_TRUE(rig.flags.inCompressedView);
  rig.views.tiCompressedViewUnclick();
  for (const QString& name : TScreenViews::compressedControls().mid(1)) EXPECT_EQ(rig.store.parent(name), "pExercise");
  EXPECT_EQ(parent, "LAYOUT");
  EXPECT_FALSE(rig.flags.inCompressedView);
}

TEST(ScreenViews, TheRidePagesOfferedAndTheOneActivated) {
  struct Row {
    bool compressed, route, editor, free;
    int list1, list2;
    QString call;
  };
  const Row rows[] = {
      {false, false, false, false, 0, 0, "tabs player;trainings;browser trainings click"},
      {true, false, false, false, 0, 0, "tabs compressed;player;trainings;browser compressed click"},
      {false, true, true, false, 0, 0, "tabs player;gpx;trainings;browser;editor gpx click"},
      {false, false, true, true, 3, 0, "tabs player;trainings;browser player click"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call.toStdString());
    TViewsRig rig;
    TScreenViewPorts& p = rig.views.ports;
    p.workoutLoaded = [] { return true; };
    p.offerCompressedView = [&row] { return row.compressed; };
    p.routeParts = [&row] { return row.route; };
    p.offerEditor = [&row] { return row.editor; };
    p.freeTraining = [&row] { return row.free; };
    p.playlistEntries = [&row](int list) { return list == 1 ? row.list1 : row.list2; };
    rig.views.showActionArea({});
    EXPECT_EQ(rig.calls, QStringList{row.call});
  }
  // The split view offers nothing.
  TViewsRig rig;
  rig.views.ports.workoutLoaded = [] { return true; };
  rig.flags.maximized = false;
  rig.views.showActionArea({});
  EXPECT_TRUE(rig.calls.isEmpty());
}

// The rider left the ride's pages on the browser page for the settings and
// comes back ("to training"): the ride's pages are offered again with the
// browser page active, never the browser page alone without any tab to
// reach the others. With the ride's pages shown the browser page is
// brought forward among them.
TEST(ScreenViews, BackToTheRideOnTheBrowserPageOffersEveryRidePage) {
  struct Row {
    bool playerTabShown;
    QStringList calls;
  };
  const Row rows[] = {
      {false, {"tabs compressed;player;trainings;browser browser click"}},
      {true, {"panel tiBrowser"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.calls.join("; ").toStdString());
    TViewsRig rig;
    TScreenViewPorts& p = rig.views.ports;
    rig.store.setVisible("TabControl", true);
    p.workoutLoaded = [] { return true; };
    p.offerCompressedView = [] { return true; };
    p.tabShown = [&row](const QString& tab) { return tab == "tiPlayer" && row.playerTabShown; };
    p.showPanel = [&rig](const QString& panel) { rig.calls << "panel " + panel; };
    rig.views.showActionArea("browser");
    EXPECT_EQ(rig.calls, row.calls);
  }
}

// While the race scene shows, an open event's race is watched on the
// player page alone under the event's name and date; a race without an
// event offers the ride pages with the player page called "Race". The
// caption stays until it is given back.
TEST(ScreenViews, TheRaceSceneCaptionsThePlayerPage) {
  struct Row {
    bool scene;
    QString event;
    QStringList calls;
  };
  const Row rows[] = {
      {true, "Winter Cup (2026-12-14)",
       {"caption Winter Cup (2026-12-14)", "tabs player player click", "menu done"}},
      {true, "", {"caption Race", "tabs player;trainings;browser player click", "menu done"}},
      {false, "Winter Cup (2026-12-14)", {"tabs player;trainings;browser player click", "menu done"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.calls.join("; ").toStdString());
    TViewsRig rig;
    TScreenViewPorts& p = rig.views.ports;
    p.workoutLoaded = [] { return true; };
    p.playlistEntries = [](int list) { return list == 1 ? 2 : 0; };
    p.raceSceneShown = [&row] { return row.scene; };
    p.raceEventCaption = [&row] { return row.event; };
    p.menuActionDone = [&rig] { rig.calls << "menu done"; };
    p.showPlayerCaption = [&rig](const QString& caption) { rig.calls << "caption " + caption; };
    rig.views.showActionArea({});
    EXPECT_EQ(rig.calls, row.calls);
    EXPECT_EQ(rig.views.playerCaption(), row.calls.front().startsWith("caption ")
                                             ? row.calls.front().mid(8)
                                             : QStringLiteral("MP3/Videos/..."));
    // The race is over: the page is the player's again.
    rig.calls.clear();
    rig.views.resetPlayerCaption();
    EXPECT_EQ(rig.calls, QStringList{"caption MP3/Videos/..."});
    EXPECT_EQ(rig.views.playerCaption(), "MP3/Videos/...");
  }
}

TEST(ScreenViews, TheHideButtonRestsWhileAQuestionShows) {
  TViewsRig rig;
  bool question = true;
  int toggles = 0;
  rig.views.ports.questionShown = [&question] { return question; };
  EXPECT_FALSE(rig.views.btHideExerciseClick([&toggles] { ++toggles; }));
  question = false;
  EXPECT_TRUE(rig.views.btHideExerciseClick([&toggles] { ++toggles; }));
  EXPECT_EQ(toggles, 1);
}
