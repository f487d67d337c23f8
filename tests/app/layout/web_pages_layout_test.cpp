#include "app/layout/web_pages_layout.h"

#include "log_capture.h"
#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A 1200 wide tab control with pages 700 high; the ride panel 150 high.
struct TWebPagesFixture {
  TWebPagesFixture() {
    TWebPagesDesign::seed(store);
    store.setRect("TabControl", {61, 0, 1200, 740});
    store.setRect("pExercise", {61, 0, 1200, 150});
    ports.activePanel = [this] { return active; };
    ports.tabControlVisible = [] { return true; };
    ports.tabControlWidth = [this] { return store.width("TabControl"); };
    ports.tabHeight = [] { return 700.0f; };
    ports.fullscreen = [this] { return fullscreen; };
    ports.takeExercisePanel = [this](const QString& tab, const QString& parentName) {
      store.setParent("pExercise", tab);
      store.setX("pExercise", 0);
      store.setY("pExercise", 0);
      exerciseParent = parentName;
    };
    ports.waitingForPlatformLogin = [this] { return signInWaits; };
    ports.browserHistoryCount = [this] { return history; };
    ports.browserViews = [] { return QStringList{"browser"}; };
    ports.videoChatExists = [] { return true; };
    ports.mapExists = [] { return true; };
    ports.routeLoaded = [this] { return route; };
    ports.panMapToSequence = [this] { ++pans; };
  }
  TWebPagesLayout layout() { return TWebPagesLayout(store, ports); }

  TGeometryStore store;
  TWebPagesLayoutPorts ports;
  QString active = "tiBrowser";
  QString exerciseParent = "LAYOUT";
  bool fullscreen = false;
  bool signInWaits = false;
  int history = 0;
  bool route = false;
  int pans = 0;
};

TEST(WebPagesLayout, AHiddenPageIsLeftAlone) {
  TWebPagesFixture f;
  f.active = "tiPlayer";
  f.store.setRect("rBrowser", {1, 2, 3, 4});
  TWebPagesLayout layout = f.layout();
  EXPECT_FALSE(layout.myResizeBrowser());
  EXPECT_FALSE(layout.myResizeVideoChat());
  EXPECT_FALSE(layout.myResizeGPX());
  EXPECT_EQ(f.store.rect("rBrowser"), (TLogicalRect{1, 2, 3, 4}));
  EXPECT_EQ(f.exerciseParent, "LAYOUT");
}

// Each page takes the ride panel onto its top and fills the rest; in full
// screen the panel stays and the page starts at the top.
TEST(WebPagesLayout, PageFrameUnderTheRidePanel) {
  struct TCase {
    const char* tab;
    const char* rect;
    const char* parent;
  };
  for (const TCase c : {TCase{"tiBrowser", "rBrowser", "BROWSER"},
                        TCase{"tiVideoChat", "pVideoChat", "VIDEOCHAT"},
                        TCase{"tiGPX", "rGPX", "GPX"}}) {
    for (const bool full : {false, true}) {
      for (const bool panelShown : {true, false}) {
        TWebPagesFixture f;
        f.active = c.tab;
        f.fullscreen = full;
        f.store.setVisible("pExercise", panelShown);
        TWebPagesLayout layout = f.layout();
        c.rect == QString("rBrowser") ? layout.myResizeBrowser()
        : c.rect == QString("rGPX")   ? layout.myResizeGPX()
                                      : layout.myResizeVideoChat();
        const float top = !full && panelShown ? 150 : 0;
        EXPECT_EQ(f.store.rect(c.rect), (TLogicalRect{0, top, 1200, 700 - top}))
            << c.tab << " " << full << " " << panelShown;
        EXPECT_EQ(f.exerciseParent, full ? "LAYOUT" : c.parent) << c.tab;
        EXPECT_EQ(f.store.parent("pExercise"), full ? QString() : QString(c.tab));
      }
    }
  }
}

TEST(WebPagesLayout, MovingTheRidePanelIsLogged) {
  TWebPagesFixture f;
  f.active = "tiVideoChat";
  LogCapture log;
  f.layout().myResizeVideoChat();
  EXPECT_EQ(log.messages().count("pExercise.parent=tiVideoChat (0)"), 1);
}

TEST(WebPagesLayout, NavigationButtonsFromTheLeftWithoutStepButtons) {
  TWebPagesFixture f;
  f.layout().myResizeBrowser();
  float x = 5;
  for (const char* button : {"bBrowserBackward", "bBrowserReload", "bBrowserStop", "bBrowserForward"}) {
    EXPECT_EQ(f.store.x(button), x) << button;
    x += TWebPagesDesign::kBarButton + 10;
  }
  EXPECT_EQ(f.store.x("eBrowserUrl"), x);
}

TEST(WebPagesLayout, NavigationButtonsUnderTheFirstRiderShowingAllSteps) {
  TWebPagesFixture f;
  // Rider 1 lacks one step: rider 2's buttons decide.
  for (const char* rider : {"Rider1", "Rider2"}) {
    f.store.setVisible(QString("r") + rider, true);
    float x = rider[5] == '1' ? 100.0f : 600.0f;
    for (const char* part : {"DoubleUp", "Up", "Down", "DoubleDown"}) {
      f.store.setRect(QString("r") + rider + part, {x, 0, 50, 40});
      f.store.setRect(QString("bt") + rider + part, {7, 0, 30, 30});
      x += 100;
    }
  }
  f.store.setVisible("rRider1Down", false);
  f.store.setRect("rExercise", {1044, 0, 10, 10});
  f.layout().myResizeBrowser();
  EXPECT_EQ(f.store.x("bBrowserBackward"), 607);
  EXPECT_EQ(f.store.x("bBrowserReload"), 707);
  EXPECT_EQ(f.store.x("eBrowserUrl"), 1044);
}

// Step buttons closer together than the navigation buttons are wide (two
// riders' panels at 1024x600, zoom 150: 41 apart, the buttons 50 wide) would
// lay the buttons on one another: they keep their width and stand in their
// row from the left, as without step buttons. Wide enough apart, they line
// up under the steps; either way they never overlap.
TEST(WebPagesLayout, NavigationButtonsNeverLieOnOneAnother) {
  for (const float pitch : {41.0f, 62.0f}) {
    SCOPED_TRACE(pitch);
    TWebPagesFixture f;
    f.store.setVisible("rRider1", true);
    const char* parts[] = {"DoubleUp", "Up", "Down", "DoubleDown"};
    for (int i = 0; i < 4; ++i) {
      f.store.setRect(QString("rRider1") + parts[i], {20 + i * pitch, 120, pitch - 2, 40});
      f.store.setRect(QString("btRider1") + parts[i], {4, 0, 32, 32});
    }
    f.store.setRect("rExercise", {260, 0, 500, 100});
    for (const char* button : {"bBrowserBackward", "bBrowserReload", "bBrowserStop", "bBrowserForward"})
      f.store.setWidth(button, 50);
    f.layout().myResizeBrowser();
    const char* buttons[] = {"bBrowserBackward", "bBrowserReload", "bBrowserStop", "bBrowserForward"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.store.width(buttons[i]), 50) << buttons[i];
    for (int i = 0; i + 1 < 4; ++i)
      EXPECT_GE(f.store.x(buttons[i + 1]), f.store.x(buttons[i]) + 50) << buttons[i] << " overlaps the next";
    EXPECT_GE(f.store.x("eBrowserUrl"), f.store.x("bBrowserForward") + 50);
    if (pitch > 50) {
      EXPECT_EQ(f.store.x("bBrowserBackward"), 24);
      EXPECT_EQ(f.store.x("eBrowserUrl"), 260);
    } else {
      EXPECT_EQ(f.store.x("bBrowserBackward"), 5);
      EXPECT_EQ(f.store.x("bBrowserReload"), 65);
    }
  }
}

TEST(WebPagesLayout, AddressEditSharesItsRoomOnlyWithAHistory) {
  TWebPagesFixture f;
  TWebPagesLayout layout = f.layout();
  layout.myResizeBrowser();
  const float x = f.store.x("eBrowserUrl");
  // Empty history: the combo is hidden and the edit takes the whole room.
  EXPECT_FALSE(f.store.visible("cbBrowserURL"));
  EXPECT_EQ(f.store.width("eBrowserUrl"), 1200 - x - 30 - 40 - 32);
  EXPECT_EQ(f.store.x("bBrowserSetup"), f.store.x("bBrowserAddFavorit") + 32 + 10);
  EXPECT_EQ(f.store.x("bBrowserSetup") + 40, 1200 - 10);

  f.history = 3;
  layout.myResizeBrowser();
  const float half = (1200 - x - 40 - 32 - 40) / 2;
  EXPECT_EQ(f.store.width("eBrowserUrl"), half);
  EXPECT_TRUE(f.store.visible("cbBrowserURL"));
  EXPECT_EQ(f.store.width("cbBrowserURL"), half);
  EXPECT_EQ(f.store.x("cbBrowserURL"), f.store.x("bBrowserAddFavorit") + 32 + 5);
  EXPECT_EQ(f.store.x("bBrowserSetup"), f.store.x("cbBrowserURL") + half + 10);
}

TEST(WebPagesLayout, BrowserTopFollowsTheSignInAndTheAddressBar) {
  struct TCase {
    bool signIn;
    bool bar;
    float top;
  };
  for (const TCase c : {TCase{false, true, 4 + 32 + 3}, TCase{false, false, 0},
                        TCase{true, false, 100}, TCase{true, true, 100}}) {
    TWebPagesFixture f;
    f.signInWaits = c.signIn;
    f.store.setVisible("eBrowserUrl", c.bar);
    f.layout().myResizeBrowser();
    EXPECT_EQ(f.store.rect("browser"), (TLogicalRect{0, c.top, 1200, 550 - c.top}))
        << c.signIn << " " << c.bar;
  }
}

TEST(WebPagesLayout, AnUnchangedLayoutMovesNoWebView) {
  for (const char* tab : {"tiBrowser", "tiVideoChat", "tiGPX"}) {
    TWebPagesFixture f;
    f.active = tab;
    TWebPagesLayout layout = f.layout();
    const auto run = [&] {
      QString(tab) == "tiBrowser"   ? layout.myResizeBrowser()
      : QString(tab) == "tiGPX"     ? layout.myResizeGPX()
                                    : layout.myResizeVideoChat();
    };
    run();
    EXPECT_EQ(layout.movedViews().size(), 1) << tab;
    run();
    EXPECT_TRUE(layout.movedViews().isEmpty()) << tab;
    f.store.setWidth("TabControl", 1000);
    run();
    EXPECT_EQ(layout.movedViews().size(), 1) << tab;
  }
}

TEST(WebPagesLayout, GroupGridStaysBesideTheBrowserOnlyRightOfTheEdge) {
  for (const float browserX : {0.0f, 250.0f}) {
    TWebPagesFixture f;
    f.store.setVisible("sgGroupSession", true);
    f.store.setRect("sgGroupSession", {0, 0, 250, 100});
    f.store.setRect("cbGroupSessionDisplay", {0, 0, 200, 30});
    f.store.setRect("browser", {browserX, 39, 10, 10});
    f.layout().myResizeBrowser();
    if (browserX == 0) {
      EXPECT_EQ(f.store.rect("browser"), (TLogicalRect{0, 39, 1200, 511}));
      EXPECT_EQ(f.store.height("sgGroupSession"), 100);
    } else {
      EXPECT_EQ(f.store.rect("browser"), (TLogicalRect{250, 39, 950, 511}));
      EXPECT_EQ(f.store.y("cbGroupSessionDisplay"), 39);
      EXPECT_EQ(f.store.y("sgGroupSession"), 39 + 30 + 5);
      EXPECT_EQ(f.store.height("sgGroupSession"), 550 - 39 - 30 - 5);
    }
  }
}

TEST(WebPagesLayout, VideoChatKeepsItsTopAndMakesRoomForTheGroupGrid) {
  TWebPagesFixture f;
  f.active = "tiVideoChat";
  f.store.setRect("videoChat", {0, 20, 5, 5});
  f.store.setVisible("sgGroupSession", true);
  f.store.setRect("sgGroupSession", {0, 0, 300, 100});
  f.store.setRect("cbGroupSessionDisplay", {0, 0, 200, 30});
  f.store.setRect("lGroupSessionTime", {0, 0, 90, 30});
  f.layout().myResizeVideoChat();
  EXPECT_EQ(f.store.rect("videoChat"), (TLogicalRect{300, 20, 900, 550 - 20}));
  // The choice and the clock on one line under the reload button, the table
  // below them down to 5 above the page's bottom (the page starts under the
  // ride panel, so the table must not reach the tab's full height).
  EXPECT_EQ(f.store.rect("cbGroupSessionDisplay"), (TLogicalRect{0, 3 + 32 + 3, 300 - 90, 30}));
  EXPECT_EQ(f.store.x("rGroupSessionTime"), 300 - 90);
  EXPECT_EQ(f.store.y("rGroupSessionTime"), 3 + 32 + 3);
  EXPECT_EQ(f.store.rect("sgGroupSession"), (TLogicalRect{0, 38 + 30 + 5, 300, 550 - 73 - 5}));
  EXPECT_LE(f.store.y("sgGroupSession") + f.store.height("sgGroupSession"), f.store.height("pVideoChat"));
}

// While the video-chat page shows, the session's table, its choice and its
// clock stand on it (they leave the player page); without a table nothing
// moves, and over a race the choice stays hidden.
TEST(WebPagesLayout, TheSessionTableMovesOntoTheVideoChatPage) {
  struct TCase {
    const char* what;
    bool table, race, chatView;
  } cases[] = {
      {"a session", true, false, true},
      {"before the chat's view exists", true, false, false},
      {"a race's session", true, true, true},
      {"no session", false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TWebPagesFixture f;
    f.active = "tiVideoChat";
    f.ports.videoChatExists = [&c] { return c.chatView; };
    f.ports.raceScene = [&c] { return c.race; };
    f.store.setRect("videoChat", {0, 0, 5, 5});
    // Bound on the player page, not yet sized there.
    for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"}) {
      f.store.setParent(name, "rPlayer");
      f.store.setVisible(name, c.table);
    }
    f.store.setRect("cbGroupSessionDisplay", {0, 0, 0, 26});
    f.store.setRect("lGroupSessionTime", {0, 0, 80, 26});
    f.layout().myResizeVideoChat();
    for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"})
      EXPECT_EQ(f.store.parent(name), c.table ? "pVideoChat" : "rPlayer") << name;
    if (!c.table) {
      EXPECT_EQ(f.store.x("videoChat"), 0);
      continue;
    }
    EXPECT_EQ(f.store.width("sgGroupSession"), 380);
    EXPECT_EQ(f.store.visible("cbGroupSessionDisplay"), !c.race);
    EXPECT_EQ(f.store.x("rGroupSessionTime"), 380 - 80);
    if (c.chatView) {
      EXPECT_EQ(f.store.rect("videoChat"), (TLogicalRect{380, 0, 1200 - 380, 550}));
    }
  }
}

// The table's width comes from its rule each time the page is laid out: a
// window made smaller while the chat shows gives it the smaller width, not
// the one the player page gave it at the size of before.
TEST(WebPagesLayout, TheSessionTableIsSizedForTheWindowOnTheVideoChatPage) {
  TWebPagesFixture f;
  f.active = "tiVideoChat";
  f.store.setRect("videoChat", {0, 0, 5, 5});
  for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"}) {
    f.store.setParent(name, "rPlayer");
    f.store.setVisible(name, true);
  }
  f.store.setRect("cbGroupSessionDisplay", {0, 0, 0, 26});
  f.store.setRect("lGroupSessionTime", {0, 0, 80, 26});
  // Sized on the player page of a 2400 wide tab control.
  f.store.setRect("sgGroupSession", {0, 87, 600, 400});
  int sized = 0;
  f.ports.sizeGroupSessionGrid = [&f, &sized] {
    ++sized;
    f.store.setWidth("sgGroupSession", std::max(f.store.width("TabControl") / 4, 380.0f));
  };
  for (const float tab : {1200.0f, 1800.0f}) {
    SCOPED_TRACE(tab);
    f.store.setWidth("TabControl", tab);
    const float table = std::max(tab / 4, 380.0f);
    f.layout().myResizeVideoChat();
    EXPECT_EQ(f.store.width("sgGroupSession"), table);
    EXPECT_EQ(f.store.parent("sgGroupSession"), "pVideoChat");
    EXPECT_EQ(f.store.width("cbGroupSessionDisplay"), table - 80);
    EXPECT_EQ(f.store.rect("videoChat"), (TLogicalRect{table, 0, tab - table, 550}));
  }
  EXPECT_EQ(sized, 2);
}

// With music in the first playlist the player's sound control comes onto
// the video-chat page: one bar right of the reload button, over the session
// table's room, and its owner places its parts for there. Without a table
// (it would cover the chat) or without music it stays where it is.
TEST(WebPagesLayout, TheSoundBarStandsOverTheSessionTable) {
  struct TCase {
    bool table, music;
  } cases[] = {{true, true}, {true, false}, {false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "table " << c.table << " music " << c.music);
    TWebPagesFixture f;
    f.active = "tiVideoChat";
    int moved = 0;
    f.ports.playListHasEntries = [&c] { return c.music; };
    f.ports.soundMovedToVideoChat = [&f, &moved] {
      ++moved;
      EXPECT_EQ(f.store.parent("rSound"), "pVideoChat");
    };
    f.store.setRect("videoChat", {0, 0, 5, 5});
    f.store.setParent("rSound", "rPlayer");
    f.store.setRect("rSound", {900, 0, 293, 56});
    for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"}) {
      f.store.setParent(name, "rPlayer");
      f.store.setVisible(name, c.table);
    }
    f.store.setRect("sgGroupSession", {0, 87, 300, 400});
    f.store.setRect("cbGroupSessionDisplay", {0, 0, 0, 26});
    f.store.setRect("lGroupSessionTime", {0, 0, 80, 26});
    f.layout().myResizeVideoChat();
    if (!c.table || !c.music) {
      EXPECT_EQ(moved, 0);
      EXPECT_EQ(f.store.parent("rSound"), "rPlayer");
      EXPECT_EQ(f.store.rect("rSound"), (TLogicalRect{900, 0, 293, 56}));
      continue;
    }
    EXPECT_EQ(moved, 1);
    // The reload button stands at 5, 3 and is 40 x 32.
    EXPECT_EQ(f.store.rect("rSound"), (TLogicalRect{45, 0, 300 - 45, 32}));
    EXPECT_LT(f.store.y("rSound") + f.store.height("rSound"), f.store.y("cbGroupSessionDisplay"));
    EXPECT_LE(f.store.x("rSound") + f.store.width("rSound"), f.store.x("videoChat"));
  }
}

TEST(WebPagesLayout, MapFillsTheRoutePageAndCentresOnARoute) {
  TWebPagesFixture f;
  f.active = "tiGPX";
  TWebPagesLayout layout = f.layout();
  layout.myResizeGPX();
  EXPECT_EQ(f.store.rect("lMapError"), (TLogicalRect{0, 3, 1200, TWebPagesDesign::kMapTop - 6}));
  EXPECT_EQ(f.store.rect("mapY"),
            (TLogicalRect{0, TWebPagesDesign::kMapTop, 1200, 550 - TWebPagesDesign::kMapTop}));
  EXPECT_EQ(f.pans, 0);  // no route loaded
  f.route = true;
  f.store.setVisible("mapY", false);
  layout.myResizeGPX();
  EXPECT_EQ(f.pans, 0);  // a hidden map is not centred
  f.store.setVisible("mapY", true);
  layout.myResizeGPX();
  EXPECT_EQ(f.pans, 1);
}

TEST(WebPagesLayout, MissingViewsStillLayTheFrameOut) {
  TWebPagesFixture f;
  f.ports.browserViews = [] { return QStringList(); };
  f.ports.videoChatExists = {};
  f.ports.mapExists = [] { return false; };
  for (const char* tab : {"tiBrowser", "tiVideoChat", "tiGPX"}) {
    f.active = tab;
    TWebPagesLayout layout = f.layout();
    EXPECT_TRUE(layout.myResizeBrowser() || layout.myResizeVideoChat() || layout.myResizeGPX());
    EXPECT_TRUE(layout.movedViews().isEmpty()) << tab;
  }
  EXPECT_EQ(f.store.rect("rGPX"), (TLogicalRect{0, 150, 1200, 550}));
  EXPECT_EQ(f.store.rect("mapY"), (TLogicalRect{0, TWebPagesDesign::kMapTop, 0, 0}));
}

}  // namespace
