#include "app/layout/connections_layout.h"

#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using CD = TConnectionsDesign;

// The Rider tab with both riders' controls at their design places; the tab
// control is width + 8 wide so that pConnections gets `width`.
struct TConnectionsRig {
  TGeometryStore store;
  bool active = true, shown = true, background = false, phone = false, rider2Checked = false;
  int riders = 1;
  TConnectionsRiderFacts one{true, true, "Road", "a@example.org", true};
  TConnectionsRiderFacts two{false, true, "Road", "", false};
  // The room the slot check boxes' captions ask for.
  float slotCaption = CD::slotCheckWidth;
  // The screen's pixels per logical pixel; 0: no zoom port.
  double zoom = 0;
  // The breadth of the scroll area's bars.
  float scrollBar = 0;
  // The rooms labels' captions ask for.
  std::map<QString, float> captions;
  QStringList calls;
  QString exerciseParent;
  TConnectionsLayout layout{store, ports()};

  explicit TConnectionsRig(float width = 1040, float height = 900) {
    store.setRect("TabControl", {60, 0, width, height});
    store.setRect("pExercise", {0, 0, width, 250});
    store.setVisible("pExercise", false);
    store.setRect("pReconnectSome", {0, 0, 400, 30});
    store.setRect("rBackground", {0, 0, width, height});
    store.setVisible("rBackground", false);
    store.setVisible("cbConnectionsSearchFor", false);
    CD::seed(store);
    for (int r : {1, 2}) store.setVisible("cbConnectionsAutoLap" + QString::number(r), false);
  }
  TConnectionsLayoutPorts ports() {
    TConnectionsLayoutPorts p;
    p.pageActive = [this] { return active; };
    p.tabShown = [this] { return shown; };
    p.onBackground = [this] { return background; };
    p.tabHeight = [this] { return store.height("TabControl") - 30; };
    p.hideExercise = [this] { store.setVisible("pExercise", false); calls << "hideExercise"; };
    p.setExerciseParent = [this](const QString& parent) { exerciseParent = parent; };
    p.riderCount = [this] { return riders; };
    p.rider = [this](int r) { return r == 1 ? one : two; };
    p.phoneMode = [this] { return phone; };
    p.rider2Checked = [this] { return rider2Checked; };
    p.displayConnectionsMore = [this](int r) { calls << "more" + QString::number(r); };
    p.showConnectionsLog = [this] { calls << "log"; };
    p.updateSearchNewVisibility = [this] { calls << "search"; };
    p.layoutDeviceSlots = [this] { calls << "slots"; };
    p.layoutConnectionsButtons = [this] { calls << "buttons"; };
    p.setShowReconnectInfo = [this](bool show) { calls << (show ? "info on" : "info off"); };
    p.slotCaptionWidth = [this](int) { return slotCaption; };
    p.zoom = [this] { return zoom; };
    p.scrollBarExtent = [this] { return scrollBar; };
    p.labelCaptionWidth = [this](const QString& label) {
      const auto it = captions.find(label);
      return it == captions.end() ? 0.0f : it->second;
    };
    return p;
  }
  // The page on the tab's scroll area, as on a tab too small for it, the
  // area's bars `bar` wide.
  void onScrollArea(float bar = 12) {
    store.setRect(CD::scrollArea, {0, 0, 0, 0});
    store.setParent(CD::scrollArea, "tiConnections");
    scrollBar = bar;
  }
  void twoRiders() {
    riders = 2;
    two = {true, true, "MTB", "", false};
  }
  std::map<QString, TLogicalRect> snapshot() const {
    std::map<QString, TLogicalRect> all;
    for (const QString& name : store.names()) all[name] = store.rect(name);
    return all;
  }
};

// Lays the page out twice (the second pass settles the overlay's rows) and
// once more, which must change nothing.
void expectSettled(const TConnectionsRig& rig, TConnectionsLayout& layout) {
  layout.rearrangeConnections({});
  layout.rearrangeConnections({});
  const auto second = rig.snapshot();
  layout.rearrangeConnections({});
  for (const auto& [name, rect] : rig.snapshot()) EXPECT_EQ(rect, second.at(name)) << name.toStdString();
}

TEST(ConnectionsLayout, SinglePanelSharesItsSpareByTheDevicesWidth) {
  struct TCase { float panel, profile, values, devices, gap; };
  const TCase cases[] = {{1000, 300 + 60 / 7.0f, 160 + 60 / 7.0f, 420 + 480 / 7.0f, 120 / 7.0f},
                         {2000, 300 + 620 / 6.0f, 160 + 620 / 6.0f, 920, 2 * 620 / 6.0f},
                         // 450 to 500: devices grow by two units.
                         {1100, 300 + 170 / 6.0f, 160 + 170 / 6.0f, 470 + 340 / 6.0f, 170 / 6.0f},
                         // 500 to 700: gaps of one and a half units.
                         {1400, 300 + 320 / 6.0f, 160 + 320 / 6.0f, 620 + 320 / 6.0f, 480 / 6.0f}};
  for (const TCase& c : cases) {
    TConnectionsRig rig(c.panel + 40);
    rig.layout.rearrangeConnections({});
    SCOPED_TRACE(c.panel);
    const TGeometryStore& s = rig.store;
    ASSERT_FLOAT_EQ(s.width("pConnections1"), c.panel);
    EXPECT_NEAR(s.width("pConnections1General"), c.profile, 1e-3);
    EXPECT_NEAR(s.width("pConnections1Values"), c.values, 1e-3);
    EXPECT_NEAR(s.width("pConnections1Devices"), c.devices, 1e-3);
    EXPECT_NEAR(s.x("pConnections1Values") - c.profile, c.gap, 1e-3);
    EXPECT_NEAR(s.x("pConnections1Devices") + c.devices, c.panel, 1e-2);
    EXPECT_FALSE(s.visible("pConnections2"));
    EXPECT_FLOAT_EQ(s.y("eConnectionsWeight1"), 81);
    EXPECT_TRUE(s.visible("lConnectionsBMI1"));
  }
  // The two worked examples of the page, rounded as the rider sees them.
  TConnectionsRig rig(1040);
  rig.layout.rearrangeConnections({});
  EXPECT_NEAR(rig.layout.widths(1).profile, 308.6, 0.05);
  EXPECT_NEAR(rig.layout.widths(1).values, 168.6, 0.05);
  EXPECT_NEAR(rig.layout.widths(1).devices, 488.6, 0.05);
  EXPECT_NEAR(rig.layout.widths(1).gap, 17.1, 0.05);
}

TEST(ConnectionsLayout, TwoPanelsStackProfileAndValuesLeftOfTheDevices) {
  // Panels 600 wide: (P - 4) / 2 - 5 = 600.
  TConnectionsRig rig(1214);
  rig.twoRiders();
  rig.layout.rearrangeConnections({});
  const TGeometryStore& s = rig.store;
  for (int r : {1, 2}) {
    const QString n = QString::number(r);
    EXPECT_TRUE(s.visible("pConnections" + n));
    EXPECT_FLOAT_EQ(s.width("pConnections" + n), 600);
    EXPECT_FLOAT_EQ(s.width("pConnections" + n + "General"), 300);
    EXPECT_EQ(s.rect("pConnections" + n + "Values"), (TLogicalRect{0, 271, 300, 72}));
    EXPECT_EQ(s.rect("pConnections" + n + "Devices"), (TLogicalRect{300, 0, 300, 271}));
    EXPECT_FLOAT_EQ(s.height("pConnections" + n), 343);
    EXPECT_FALSE(s.visible("lConnectionsBMI" + n));
    EXPECT_FALSE(s.visible("btConnections" + n + "DevicesSetup"));
    EXPECT_FLOAT_EQ(s.y("cbConnectionsRiderDist" + n), 240);
  }
  EXPECT_FLOAT_EQ(s.x("pConnections2"), 2 + 600 + 5);
}

TEST(ConnectionsLayout, WhichRiderShows) {
  struct TCase {
    const char* label;
    bool bikeAndRunner, rider2Checked, phone;
    QString sender;
    bool panel1, panel2;
  };
  const TCase cases[] = {
      {"two bike riders", false, false, false, {}, true, true},
      {"bike and runner, rider 2 ticked", true, true, false, {}, false, true},
      {"bike and runner, rider 2 not ticked", true, false, false, {}, true, false},
      {"phone mode", false, false, true, {}, true, false},
      {"rider 2's button", false, false, false, "btWizardConfigureRider2", false, true},
      {"profile sync window", false, false, false, "profileSync", true, false},
  };
  for (const TCase& c : cases) {
    TConnectionsRig rig(1400);
    rig.twoRiders();
    if (c.bikeAndRunner) rig.two = {true, false, "Runner", "", false};
    rig.rider2Checked = c.rider2Checked;
    rig.phone = c.phone;
    rig.layout.rearrangeConnections(c.sender);
    SCOPED_TRACE(c.label);
    EXPECT_EQ(rig.store.visible("pConnections1"), c.panel1);
    EXPECT_EQ(rig.store.visible("pConnections2"), c.panel2);
    if (c.panel1 != c.panel2) {
      const QString shown = c.panel1 ? "pConnections1" : "pConnections2";
      EXPECT_FLOAT_EQ(rig.store.x(shown), 20);
      EXPECT_FLOAT_EQ(rig.store.width(shown), 1400 - 40);
    }
  }
  // The panel itself as sender opens its more-sensors view.
  TConnectionsRig rig;
  rig.layout.rearrangeConnections("pConnections1");
  EXPECT_TRUE(rig.calls.contains("more1"));
}

TEST(ConnectionsLayout, AreaBelowTheExercisePanelOrOnTheBackground) {
  TConnectionsRig rig;
  rig.layout.rearrangeConnections({});
  EXPECT_EQ(rig.store.rect("pConnections"), (TLogicalRect{0, 0, 1040, 870}));
  EXPECT_EQ(rig.store.parent("pConnections"), "tiConnections");
  rig.store.setVisible("pExercise", true);
  rig.layout.rearrangeConnections({});
  EXPECT_FLOAT_EQ(rig.store.y("pConnections"), 250);
  EXPECT_FLOAT_EQ(rig.store.height("pConnections"), 870 - 250);
  EXPECT_EQ(rig.store.parent("pExercise"), "tiConnections");
  EXPECT_EQ(rig.exerciseParent, "CONNECTIONS");
  // The first profile: centred on the background, the ride panel hidden.
  rig.background = true;
  rig.store.setVisible("rBackground", true);
  rig.layout.rearrangeConnections({});
  EXPECT_EQ(rig.store.parent("pConnections"), "rBackground");
  EXPECT_EQ(rig.store.rect("pConnections"), (TLogicalRect{104, 30, 832, 840}));
  EXPECT_FALSE(rig.store.visible("pExercise"));
  EXPECT_EQ(rig.store.rect("pConnectionsSetup"), rig.store.rect("pConnections"));
}

TEST(ConnectionsLayout, ProgressBarOnThePageOrInTheReconnectRow) {
  TConnectionsRig rig;
  rig.layout.rearrangeConnections({});
  const TGeometryStore& s = rig.store;
  EXPECT_EQ(s.parent("pbConnections"), "pConnections");
  const float barY = s.y("pConnections1") + s.height("pConnections1") + 60;
  EXPECT_FLOAT_EQ(s.y("pbConnections"), barY);
  EXPECT_FLOAT_EQ(s.x("btConnectionsTip") + s.width("btConnectionsTip"), 1040 - 2);
  EXPECT_FLOAT_EQ(s.x("pbConnections") + s.width("pbConnections"), s.x("btConnectionsTip") - 5);
  EXPECT_FLOAT_EQ(s.y("btConnectionsTip") + s.height("btConnectionsTip"), barY + 27);
  EXPECT_FLOAT_EQ(s.y("mConnections"), barY + 32);
  EXPECT_TRUE(rig.calls.contains("info off"));
  // The search row shows: the bar moves down under it.
  rig.store.setVisible("cbConnectionsSearchFor", true);
  rig.layout.positionConnectionsProgress();
  EXPECT_FLOAT_EQ(s.y("pbConnections"), barY + 30);
  // The page away: the bar fills the reconnect row.
  rig.shown = false;
  rig.layout.positionConnectionsProgress();
  EXPECT_EQ(s.parent("pbConnections"), "pReconnectSome");
  EXPECT_EQ(s.rect("pbConnections"), (TLogicalRect{0, 0, 400, 30}));
}

TEST(ConnectionsLayout, ProgressBarAndTipEndAtTheFootOfALowArea) {
  // An area 375 high (600 at 150 %) under one rider's panel, wide enough
  // for the page's buttons in one row.
  TConnectionsRig rig(1040, 405);
  rig.layout.rearrangeConnections({});
  const TGeometryStore& s = rig.store;
  ASSERT_FLOAT_EQ(s.height("pConnections"), 375);
  for (const char* name : {"pbConnections", "btConnectionsTip"}) {
    EXPECT_LE(s.y(name) + s.height(name), s.height("pConnections")) << name;
    EXPECT_GE(s.y(name), s.y("pConnections1") + s.height("pConnections1")) << name;
  }
  EXPECT_FLOAT_EQ(s.y("btConnectionsTip") + s.height("btConnectionsTip"),
                  s.y("pbConnections") + s.height("pbConnections"));
  // With the search row under the buttons there is no room: the bar stays
  // below that row.
  rig.store.setVisible("cbConnectionsSearchFor", true);
  rig.layout.rearrangeConnections({});
  EXPECT_GE(s.y("pbConnections"), s.y("pConnections1") + s.height("pConnections1") + 13 + 28 + 6 + 24);
  // A page with room keeps the bar 60 below the panel.
  TConnectionsRig tall(1040, 900);
  tall.layout.rearrangeConnections({});
  EXPECT_FLOAT_EQ(tall.store.y("pbConnections"),
                  tall.store.y("pConnections1") + tall.store.height("pConnections1") + 60);
}

// The device set-up page over the Rider tab: its sections spread down the
// page by its unit, and its Back button, under the last section, stays on
// the page, also where the progress bar below the rows would spread them
// past its foot (1024x600 at 150 %, the search row and the log shown).
TEST(ConnectionsLayout, TheSetUpPagesBackButtonStaysOnThePage) {
  struct TCase {
    const char* name;
    float width, height;
    bool scrolled, log;
  };
  const TCase cases[] = {{"1024x600 at 150, log shown", 640, 405, true, true},
                         {"1024x600 at 150, log hidden", 640, 405, true, false},
                         {"a tall tab", 1040, 900, false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TConnectionsRig rig(c.width, c.height);
    TGeometryStore& s = rig.store;
    if (c.scrolled) rig.onScrollArea();
    s.setVisible("cbConnectionsSearchFor", true);
    s.setVisible("mConnections", c.log);
    rig.layout.rearrangeConnections({});
    rig.layout.rearrangeConnections({});
    const float page = s.height("pConnectionsSetup");
    const TLogicalRect back = s.rect("btConnectionsSetupBack");
    const TLogicalRect last = s.rect("rbConnectionsSetupPowerFTMS");
    EXPECT_LE(back.y + back.height, page) << "Back at " << back.y << " + " << back.height;
    EXPECT_GT(back.y, last.y + last.height) << "Back under the last section's choices";
    EXPECT_GT(last.y, s.y("lConnectionsSetupPower")) << "the choices under their label";
  }
}

// 1024x600 at 150 %: the tab is 640 x 375 and one rider's panel shows with
// the button and search rows under it. On the tab's scroll area the area is
// as high as its rows, the progress bar and the log need, and as wide as
// the devices block needs for "Trainer (Bike)" beside its combo and
// buttons; a bar of the scroll area takes its breadth from the view.
TEST(ConnectionsLayout, ScrolledAreaHoldsItsRowsAndTheSlotCaptions) {
  struct TCase {
    const char* name;
    bool log;
    float caption;
  };
  const TCase cases[] = {{"log hidden, caption", false, 110}, {"log shown, caption", true, 110},
                         {"log hidden, bare tick", false, CD::slotCheckWidth}};
  constexpr float kBar = 12;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TConnectionsRig rig(640, 405);
    TGeometryStore& s = rig.store;
    rig.onScrollArea(kBar);
    s.setVisible("cbConnectionsSearchFor", true);
    s.setVisible("mConnections", c.log);
    rig.slotCaption = c.caption;
    expectSettled(rig, rig.layout);
    EXPECT_EQ(s.rect(CD::scrollArea), (TLogicalRect{0, 0, 640, 375}));
    EXPECT_EQ(s.parent("pConnections"), CD::scrollPanel);
    EXPECT_EQ(s.parent("pConnectionsSetup"), CD::scrollPanel);
    const TLogicalRect area = s.rect("pConnections");
    EXPECT_EQ(area.x, 0);
    EXPECT_EQ(area.y, 0);
    // Below the panel: the buttons, the search row, then the bar and its tip.
    const float rows = s.y("pConnections1") + s.height("pConnections1") + 13 + 28 + 6 + 24;
    for (const char* name : {"pbConnections", "btConnectionsTip"}) {
      EXPECT_GE(s.y(name), rows) << name;
      EXPECT_LE(s.y(name) + s.height(name), area.height) << name;
    }
    if (c.log) {
      EXPECT_GE(s.height("mConnections"), 100);
      EXPECT_LE(s.y("mConnections") + s.height("mConnections"), area.height);
    }
    EXPECT_GT(area.height, 375 - kBar);
    if (c.caption > CD::slotCheckWidth) {
      // The devices block under the other two holds the slots' row in the
      // view's width: no bar across.
      EXPECT_FLOAT_EQ(area.width, 640 - kBar);
      EXPECT_FLOAT_EQ(s.width("cbConnectionsTrainer1"), c.caption);
      EXPECT_GE(s.width("eConnectionsTrainer1"), CD::slotComboMinWidth - 1e-3);
      const float end = s.x("btConnectionsTrainer1Reconnect") + s.width("btConnectionsTrainer1Reconnect");
      EXPECT_LE(end, s.width("pConnections1Devices") + 1e-3);
    } else {
      // As wide as the view less the vertical bar: no bar across.
      EXPECT_FLOAT_EQ(area.width, 640 - kBar);
    }
  }
  // A tall tab needs no scrolling: the area is the view.
  TConnectionsRig tall(1040, 900);
  tall.store.setRect(CD::scrollArea, {0, 0, 0, 0});
  tall.layout.rearrangeConnections({});
  EXPECT_EQ(tall.store.rect("pConnections"), (TLogicalRect{0, 0, 1040, 870}));
  EXPECT_EQ(tall.store.rect(CD::scrollArea), (TLogicalRect{0, 0, 1040, 870}));
}

// The search row under the page's buttons puts its status line on a line
// of its own where the row is too narrow for it (one rider at 1024x600,
// zoom 150): on the scrolled tab the progress bar and its tip stand under
// that line, and the area holds them; a wide row keeps the bar where it was.
TEST(ConnectionsLayout, TheBarStandsUnderTheSearchsStatusLineOnANarrowScrolledTab) {
  struct TCase {
    float width;
    float searchRows;  // the search row and the status line's line
  } cases[] = {{640, 2}, {1040, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.width);
    TConnectionsRig rig(c.width, 405);
    TGeometryStore& s = rig.store;
    s.setRect(CD::scrollArea, {0, 0, 0, 0});
    s.setParent(CD::scrollArea, "tiConnections");
    s.setVisible("cbConnectionsSearchFor", true);
    s.setVisible("mConnections", false);
    expectSettled(rig, rig.layout);
    const float row = s.width("pConnections") - 2 * (s.x("cbConnectionsRider1") + 5);
    const float buttons = CD::buttonRows(row) * (CD::buttonsHeight + CD::buttonsRowGap) - CD::buttonsRowGap;
    const float statusFoot = s.y("pConnections1") + s.height("pConnections1") + CD::buttonsGap + buttons +
                             c.searchRows * (CD::searchGap + CD::searchHeight);
    for (const char* name : {"pbConnections", "btConnectionsTip"}) {
      EXPECT_GE(s.y(name), statusFoot) << name;
      EXPECT_LE(s.y(name) + s.height(name), s.height("pConnections")) << name;
    }
  }
}

// On the screen every edge rounds to a pixel in its parent: a block that
// ends on its panel's edge must end on the panel's last pixel, not one past
// it, at any zoom and any width of the tab (a whole number of pixels).
TEST(ConnectionsLayout, BlocksEndOnTheirPanelsLastPixelAtEveryZoom) {
  for (double zoom : {1.1, 1.25, 1.5, 1.75})
    for (int pixels = 1000; pixels <= 3440; pixels += 122)
      for (int riders : {1, 2}) {
        SCOPED_TRACE(testing::Message() << pixels << " px zoom " << zoom << " riders " << riders);
        TConnectionsRig rig(float(pixels / zoom), float(1400 / zoom));
        rig.zoom = zoom;
        if (riders == 2) rig.twoRiders();
        rig.layout.rearrangeConnections({});
        rig.layout.rearrangeConnections({});
        const TGeometryStore& s = rig.store;
        const QRect area = physicalRect(s.rect("pConnections"), zoom);
        for (int r = 1; r <= riders; ++r) {
          const QString p = "pConnections" + QString::number(r);
          const QRect panel = physicalRect(s.rect(p), zoom);
          EXPECT_LE(panel.x() + panel.width(), area.width()) << p.toStdString();
          for (const QString& block : {p + "General", p + "Values", p + "Devices"}) {
            const QRect b = physicalRect(s.rect(block), zoom);
            EXPECT_LE(b.x() + b.width(), panel.width()) << block.toStdString();
            EXPECT_LE(b.y() + b.height(), panel.height()) << block.toStdString();
          }
        }
        if (riders == 2) {
          EXPECT_FALSE(physicalRect(s.rect("pConnections1"), zoom)
                           .intersects(physicalRect(s.rect("pConnections2"), zoom)));
        }
      }
}

// Two panels: the weight and height captions keep their room between the
// max-BPM edit and the weight edit; the edits under the name edit move
// left as far as that needs and their own captions allow, and where the
// captions have room the rules' places stand.
TEST(ConnectionsLayout, TwoPanelsGiveTheValuesCaptionsTheirRoom) {
  struct TCase {
    const char* name;
    float left, right;  // the captions' rooms: max BPM/FTP, weight/height
    float editX;        // where the max-BPM edit ends up
    bool fits;          // the weight caption gets its room
  };
  // Panels 600 wide: values 300, name edit at 130, weight edit at 235.
  const TCase cases[] = {{"room enough", 60, 30, 130, true},
                         {"weight cut by the rules", 62, 80, 85, true},
                         {"left captions stop the move", 100, 120, 105, false},
                         {"unknown captions", 0, 0, 130, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TConnectionsRig rig(1214);
    rig.twoRiders();
    for (int r : {1, 2}) {
      const QString n = QString::number(r);
      if (c.left > 0) rig.captions["lConnectionsMaxBPM" + n] = rig.captions["lConnectionsFTP" + n] = c.left;
      if (c.right > 0) rig.captions["lConnectionsWeight" + n] = rig.captions["lConnectionsHeight" + n] = c.right;
    }
    rig.layout.rearrangeConnections({});
    rig.layout.rearrangeConnections({});
    const TGeometryStore& s = rig.store;
    for (int r : {1, 2}) {
      const QString n = QString::number(r);
      EXPECT_FLOAT_EQ(s.x("eConnectionsMaxBPM" + n), c.editX);
      EXPECT_FLOAT_EQ(s.x("eConnectionsFTP" + n), c.editX);
      EXPECT_FLOAT_EQ(s.x("eConnectionsWeight" + n), 235);
      EXPECT_FLOAT_EQ(s.x("lConnectionsWeight" + n), c.editX + 70);
      EXPECT_FLOAT_EQ(s.width("lConnectionsHeight" + n), s.width("lConnectionsWeight" + n));
      EXPECT_FLOAT_EQ(s.width("lConnectionsMaxBPM" + n), c.editX - 5);
      EXPECT_GE(s.width("lConnectionsMaxBPM" + n), c.left);
      if (c.fits) {
        EXPECT_GE(s.width("lConnectionsWeight" + n), c.right);
      }
    }
  }
  // A block too narrow for both captions: in a scrolled area the panels
  // stand one under the other, each values block beside its profile
  // holding both captions, and the area keeps the view's width.
  TConnectionsRig rig(700, 900);
  rig.twoRiders();
  rig.store.setRect(CD::scrollArea, {0, 0, 0, 0});
  for (int r : {1, 2}) {
    const QString n = QString::number(r);
    rig.captions["lConnectionsMaxBPM" + n] = 62;
    rig.captions["lConnectionsWeight" + n] = 80;
  }
  rig.layout.rearrangeConnections({});
  rig.layout.rearrangeConnections({});
  for (const char* label : {"lConnectionsWeight1", "lConnectionsWeight2"})
    EXPECT_GE(rig.store.width(label), 80 - 1e-3) << label;
  for (const char* label : {"lConnectionsMaxBPM1", "lConnectionsMaxBPM2"})
    EXPECT_GE(rig.store.width(label), 62 - 1e-3) << label;
  EXPECT_LE(rig.store.width("pConnections"), 700);
  EXPECT_GE(rig.store.y("pConnections2"), rig.store.y("pConnections1") + rig.store.height("pConnections1"));
}

// One panel across: the values block beside the profile is as wide as its
// BMI line and its captions before the edits need, never narrower than
// 160; the devices block shares what is left as for 160, and a scrolled
// area is wide enough for both.
TEST(ConnectionsLayout, SinglePanelValuesBlockHoldsItsBMILineAndCaptions) {
  struct TCase {
    const char* name;
    float panel;
    float bmi, caption;  // 0: no text
    float values;        // the block's width before the spare is shared
  };
  const TCase cases[] = {{"normal weight", 1000, 200, 75, 205},
                         {"a long category", 1000, 360, 75, 365},
                         {"long captions", 1000, 120, 130, 5 + 130 + 60 + 5},
                         {"short texts keep 160", 1000, 120, 60, 160},
                         {"a narrow panel", 560, 200, 75, 205}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TConnectionsRig rig(c.panel + 40);
    if (c.bmi > 0) rig.captions["lConnectionsBMI1"] = c.bmi;
    for (const char* label : {"lConnectionsMaxBPM1", "lConnectionsFTP1", "lConnectionsWeight1", "lConnectionsHeight1"})
      rig.captions[label] = c.caption;
    rig.layout.rearrangeConnections({});
    rig.layout.rearrangeConnections({});
    const TGeometryStore& s = rig.store;
    const float devices = (c.panel - c.values) / 2;
    const float spare = c.panel - std::min(devices, 300.0f) - c.values - devices;
    // The spare is shared by the devices width's class (below 450 here: a
    // seventh, half a unit to the values block), as for 160.
    const float share = spare > 0 ? (devices < 450 ? 0.5f * spare / 7 : spare / 6) : 0;
    EXPECT_NEAR(s.width("pConnections1Values"), c.values + share, 1e-3);
    EXPECT_GE(s.width("lConnectionsBMI1"), c.bmi - 1e-3);
    EXPECT_LE(s.x("lConnectionsBMI1") + s.width("lConnectionsBMI1"), s.width("pConnections1Values") + 1e-3);
    for (const char* label : {"lConnectionsMaxBPM1", "lConnectionsFTP1", "lConnectionsWeight1", "lConnectionsHeight1"})
      EXPECT_GE(s.width(label), c.caption - 1e-3) << label;
    EXPECT_LE(s.x("eConnectionsWeight1") + s.width("eConnectionsWeight1"), s.width("pConnections1Values"));
    // The three blocks side by side inside the panel.
    EXPECT_LE(s.x("pConnections1General") + s.width("pConnections1General"), s.x("pConnections1Values") + 1e-3);
    EXPECT_LE(s.x("pConnections1Values") + s.width("pConnections1Values"), s.x("pConnections1Devices") + 1e-3);
    EXPECT_NEAR(s.x("pConnections1Devices") + s.width("pConnections1Devices"), c.panel, 1e-2);
  }
  // A tab too narrow for the slots' row beside a wide values block: the
  // scrolled area is as wide as both need.
  TConnectionsRig rig(640, 900);
  rig.store.setRect(CD::scrollArea, {0, 0, 0, 0});
  rig.slotCaption = 110;
  rig.captions["lConnectionsBMI1"] = 360;
  rig.layout.rearrangeConnections({});
  rig.layout.rearrangeConnections({});
  const TGeometryStore& s = rig.store;
  EXPECT_GE(s.width("lConnectionsBMI1"), 360 - 1e-3);
  EXPECT_GE(s.width("eConnectionsTrainer1"), CD::slotComboMinWidth - 1e-3);
  const float end = s.x("btConnectionsTrainer1Reconnect") + s.width("btConnectionsTrainer1Reconnect");
  EXPECT_LE(end, s.width("pConnections1Devices") + 1e-3);
}

TEST(ConnectionsLayout, LogNeverShorterThan100) {
  for (float height : {500.0f, 900.0f}) {
    TConnectionsRig rig(1040, height);
    rig.layout.rearrangeConnections({});
    const TGeometryStore& s = rig.store;
    const float free = s.height("pConnections") - s.y("mConnections") - 3;
    EXPECT_FLOAT_EQ(s.height("mConnections"), std::max(free, 100.0f)) << height;
  }
}

// The Extra tab at the sizes of a small, a middle and a large window: the
// grids stood at fixed places before (the profiles' one below a low page).
// The boxes come with the width a layout in a wider window or at a smaller
// zoom left them (the Rider tab's, laid out before the zoom): they end 10
// before the page's edge, and so they stay inside the window.
TEST(ConnectionsLayout, ExtraTabGridsShareThePageUnderItsBoxes) {
  const char* const boxes[] = {"cbConnectionsRenewWatt", "cbConnectionsSecondPowerDevice", "cbConnectionsOverwriteDT",
                               "cbConnectionsMoreLogs"};
  for (const QSizeF page : {QSizeF(680, 330), QSizeF(1000, 520), QSizeF(1580, 800)}) {
    TGeometryStore s;
    s.setRect("sgDevices", {10, 130, 700, 250});
    s.setRect("sgProfiles", {10, 440, 700, 250});
    float y = 10;
    for (const char* box : boxes) {
      s.setRect(box, {10, y, 1514, 24});
      y += 28;
    }
    TConnectionsLayout::placeExtraTab(s, page);
    for (const char* box : boxes) {
      EXPECT_EQ(s.x(box), 10) << box;
      EXPECT_FLOAT_EQ(s.x(box) + s.width(box), float(page.width()) - 10) << box << " " << page.width();
    }
    const float foot = s.y("sgDevices") + s.height("sgDevices");
    EXPECT_EQ(s.x("sgDevices"), 10) << page.width();
    EXPECT_EQ(s.y("sgDevices"), 130) << page.width();
    EXPECT_FLOAT_EQ(s.width("sgDevices"), float(page.width()) - 20) << page.width();
    EXPECT_FLOAT_EQ(s.height("sgDevices"), (float(page.height()) - 130 - 10) / 2) << page.width();
    EXPECT_EQ(s.x("sgProfiles"), 10) << page.width();
    EXPECT_FLOAT_EQ(s.y("sgProfiles"), foot + 10) << page.width();
    EXPECT_EQ(s.width("sgProfiles"), s.width("sgDevices")) << page.width();
    EXPECT_EQ(s.height("sgProfiles"), s.height("sgDevices")) << page.width();
    EXPECT_FLOAT_EQ(s.y("sgProfiles") + s.height("sgProfiles"), float(page.height())) << page.width();
  }
}

TEST(ConnectionsLayout, NarrowProfileSettlesAtOnce) {
  // Two panels of 500: profile blocks 250 wide. The profile block is the
  // same from the first pass on; the values and slot labels read places
  // the profile and slot steps set later, so the page settles on pass 2.
  TConnectionsRig rig(1014);
  rig.twoRiders();
  rig.layout.rearrangeConnections({});
  ASSERT_FLOAT_EQ(rig.store.width("pConnections1General"), 250);
  EXPECT_FLOAT_EQ(rig.store.x("eConnectionsRider1"), 250 - 135 - 5);
  EXPECT_FLOAT_EQ(rig.store.width("eConnectionsRider1"), 250 - 110 - 5);
  const auto first = rig.snapshot();
  rig.layout.rearrangeConnections({});
  const auto second = rig.snapshot();
  rig.layout.rearrangeConnections({});
  for (int r : {1, 2})
    for (const QString& name : CD::profileControls(r))
      EXPECT_EQ(rig.store.rect(name), first.at(name)) << name.toStdString();
  for (const auto& [name, rect] : rig.snapshot())
    EXPECT_EQ(rect, second.at(name)) << name.toStdString();
}

TEST(ConnectionsLayout, HiddenPageOnlyNotesItsLayout) {
  TConnectionsRig rig;
  rig.active = false;
  rig.layout.myResizeConnections({});
  EXPECT_TRUE(rig.layout.needResizeConnections);
  EXPECT_TRUE(rig.calls.isEmpty());
  rig.active = true;
  rig.layout.myResizeConnections({});
  EXPECT_FALSE(rig.layout.needResizeConnections);
  // The owners' routines run after the blocks are placed, in this order.
  EXPECT_EQ(rig.calls, (QStringList{"log", "search", "slots", "info off", "buttons"}));
}

TEST(ConnectionsLayout, SetupAndCloudIconsOfASinglePanel) {
  struct TCase { bool setup; QString email; bool setupShown, cloudShown; };
  const TCase cases[] = {{true, "a@example.org", true, true}, {false, "a@example.org", false, true},
                         {true, "", true, false}};
  for (const TCase& c : cases) {
    TConnectionsRig rig;
    rig.one.hasSetupDetails = c.setup;
    rig.one.email = c.email;
    rig.layout.rearrangeConnections({});
    const TGeometryStore& s = rig.store;
    EXPECT_EQ(s.visible("btConnections1DevicesSetup"), c.setupShown);
    EXPECT_EQ(s.visible("btConnections1Cloud"), c.cloudShown);
    const float setupX = s.x("btConnections1DevicesSetup");
    EXPECT_FLOAT_EQ(setupX + CD::iconSize, s.width("pConnections1Devices") - 1);
    EXPECT_FLOAT_EQ(s.x("btConnections1Cloud"), c.setupShown ? setupX - CD::iconSize - 15 : setupX);
  }
}

}  // namespace

namespace {

bool insideOf(const TLogicalRect& inner, const TLogicalRect& outer) {
  constexpr float e = 1e-3f;
  return inner.x >= -e && inner.y >= -e && inner.x + inner.width <= outer.width + e &&
         inner.y + inner.height <= outer.height + e;
}

bool overlapping(const TLogicalRect& a, const TLogicalRect& b) {
  constexpr float e = 1e-3f;
  return a.x < b.x + b.width - e && b.x < a.x + a.width - e && a.y < b.y + b.height - e &&
         b.y < a.y + a.height - e;
}

}  // namespace

// A slot's check box keeps room for its caption ("Trainer (Bike)") and the
// combo starts after it, down to a combo of its least width; a block too
// narrow for that keeps the bare tick. The status takes the slot's second
// line from under the combo to the block's edge.
TEST(ConnectionsLayout, SlotRowsGiveTheCaptionRoomAndTheStatusItsLine) {
  struct TCase {
    const char* name;
    float width;
    bool both;
    float caption, box;
  };
  const TCase cases[] = {
      {"one panel 1000", 1040, false, 130, 130},
      {"one panel, design tick", 1040, false, CD::slotCheckWidth, CD::slotCheckWidth},
      // Devices 300 wide: the combo keeps its least width, the caption the rest.
      {"two panels 600", 1214, true, 130,
       300 - (CD::slotRemoveWidth + CD::slotSearchWidth + 13 + CD::slotComboMinWidth) - 3 - 5},
      // Devices 250 wide: no room left for a caption.
      {"two panels 500", 1014, true, 130, CD::slotCheckWidth}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TConnectionsRig rig(c.width);
    if (c.both) rig.twoRiders();
    rig.slotCaption = c.caption;
    // The device names show only on the page's request.
    for (const char* slot : {"BPM1", "RPM1", "RPM1II", "Power1", "Power1II", "Trainer1"})
      rig.store.setVisible("lConnections" + QString::fromLatin1(slot), false);
    rig.layout.rearrangeConnections({});
    rig.layout.rearrangeConnections({});
    TGeometryStore& s = rig.store;
    const float devices = s.width("pConnections1Devices");
    const float comboX = CD::slotCheckX + c.box + 3;
    for (const char* slot : {"BPM1", "RPM1", "RPM1II", "Power1", "Trainer1"}) {
      const QString n = QString::fromLatin1(slot);
      SCOPED_TRACE(slot);
      EXPECT_FLOAT_EQ(s.width("cbConnections" + n), c.box);
      EXPECT_FLOAT_EQ(s.x("eConnections" + n), comboX);
      // The row's controls apart and inside the block.
      const TLogicalRect row[] = {s.rect("cbConnections" + n), s.rect("eConnections" + n),
                                  s.rect("btConnections" + n + "Remove"),
                                  s.rect("btConnections" + n + "Reconnect")};
      for (const TLogicalRect& control : row) {
        EXPECT_GE(control.width, 0);
        EXPECT_LE(control.x + control.width, devices + 1e-3);
      }
      for (size_t i = 0; i < std::size(row); ++i)
        for (size_t j = i + 1; j < std::size(row); ++j)
          EXPECT_FALSE(overlapping(row[i], row[j])) << i << " " << j;
      if (c.box > CD::slotCheckWidth) {
        EXPECT_GE(s.width("eConnections" + n), CD::slotComboMinWidth - 1e-3);
      }
    }
    for (const char* slot : {"BPM1", "RPM1", "RPM1II", "Power1", "Power1II", "Trainer1"}) {
      const QString status = "lConnections" + QString::fromLatin1(slot) + "Status";
      EXPECT_FLOAT_EQ(s.x(status), comboX) << slot;
      EXPECT_FLOAT_EQ(s.x(status) + s.width(status), devices - 10) << slot;
    }
    // A shown device name keeps the start of the line.
    s.setVisible("lConnectionsBPM1", true);
    rig.layout.rearrangeConnections({});
    EXPECT_FALSE(overlapping(s.rect("lConnectionsBPM1"), s.rect("lConnectionsBPM1Status")));
    EXPECT_FLOAT_EQ(s.x("lConnectionsBPM1Status") + s.width("lConnectionsBPM1Status"), devices - 10);
  }
}

// Windows from 1024x600 to 3440x1440 at zoom 100 and 150, in phone mode and
// with one or two riders: the blocks stay inside their panels and apart, the
// panels inside the area, no size below 0, and the second pass is the last
// that changes anything.
TEST(ConnectionsLayout, InvariantsOverTheWindowMatrix) {
  const QSize windows[] = {{1024, 600}, {1280, 800}, {1920, 1080}, {2560, 1440}, {3440, 1440}};
  for (const QSize window : windows)
    for (float zoom : {1.0f, 1.5f})
      for (int riders : {1, 2})
        for (bool phone : {false, true}) {
          const float xwidth = float(window.width()) / zoom;
          const float xheight = float(window.height()) / zoom;
          TConnectionsRig rig(xwidth - 61 - 8, xheight);
          if (riders == 2) rig.twoRiders();
          rig.phone = phone;
          rig.layout.rearrangeConnections({});
          rig.layout.rearrangeConnections({});
          const auto second = rig.snapshot();
          rig.layout.rearrangeConnections({});
          SCOPED_TRACE(QString("%1x%2 zoom %3 riders %4 phone %5")
                           .arg(window.width()).arg(window.height()).arg(double(zoom))
                           .arg(riders).arg(phone).toStdString());
          const TGeometryStore& s = rig.store;
          for (const auto& [name, rect] : rig.snapshot()) {
            EXPECT_EQ(rect, second.at(name)) << name.toStdString();
            if (!s.visible(name)) continue;
            if (name.startsWith("pConnections") || name == "mConnections" ||
                name == "pbConnections") {
              EXPECT_GE(rect.width, 0) << name.toStdString();
              EXPECT_GE(rect.height, 0) << name.toStdString();
            }
          }
          const bool both = riders == 2 && !phone;
          EXPECT_EQ(s.visible("pConnections2"), both);
          for (int r = 1; r <= (both ? 2 : 1); ++r) {
            const QString p = "pConnections" + QString::number(r);
            EXPECT_TRUE(insideOf(s.rect(p), s.rect("pConnections"))) << p.toStdString();
            const QString blocks[] = {p + "General", p + "Values", p + "Devices"};
            for (const QString& block : blocks) {
              EXPECT_TRUE(insideOf(s.rect(block), s.rect(p))) << block.toStdString();
              for (const QString& other : blocks)
                if (block < other) {
                  EXPECT_FALSE(overlapping(s.rect(block), s.rect(other)))
                      << block.toStdString() << " " << other.toStdString();
                }
            }
            // The profile rows stay inside their block.
            for (const QString& control : CD::profileControls(r))
              if (s.visible(control)) {
                EXPECT_TRUE(insideOf(s.rect(control), s.rect(p + "General"))) << control.toStdString();
              }
          }
          if (both) {
            EXPECT_FALSE(overlapping(s.rect("pConnections1"), s.rect("pConnections2")));
          }
          EXPECT_GE(s.height("mConnections"), 100);
        }
}

// One rider on the tab of a 1024x600 window at zoom 150 (about 630 wide):
// the three blocks side by side would leave the devices block too narrow
// for its slots' row, so the tab scrolled sideways. The devices block
// stands under the profile and values blocks across the panel instead:
// the tab scrolls down only, the captions stay whole, each combo keeps its
// least width, and no block covers another. A wide tab keeps them side by
// side.
TEST(ConnectionsLayout, ANarrowSinglePanelStandsItsDevicesUnderTheOtherBlocks) {
  constexpr float kBar = 12;
  for (const float width : {630.0f, 1300.0f}) {
    SCOPED_TRACE(width);
    TConnectionsRig rig(width, 400);
    TGeometryStore& s = rig.store;
    rig.onScrollArea(kBar);
    s.setVisible("cbConnectionsSearchFor", true);
    rig.slotCaption = 130;  // "Heartbeat (BPM)" with its tick at zoom 150
    rig.captions["lConnectionsBMI1"] = 215;  // "22.4 (normal weight, WHO [2008])"
    rig.layout.rearrangeConnections({});
    rig.layout.rearrangeConnections({});
    const TLogicalRect area = s.rect("pConnections");
    EXPECT_LE(area.width, width) << "the tab scrolls sideways";
    const TLogicalRect panel = s.rect("pConnections1");
    const TLogicalRect general = s.rect("pConnections1General");
    const TLogicalRect values = s.rect("pConnections1Values");
    const TLogicalRect devices = s.rect("pConnections1Devices");
    for (const TLogicalRect& block : {general, values, devices}) {
      EXPECT_GE(block.x, 0);
      EXPECT_LE(block.x + block.width, panel.width + 1e-3);
      EXPECT_LE(block.y + block.height, panel.height + 1e-3);
    }
    EXPECT_FALSE(overlapping(general, values));
    EXPECT_FALSE(overlapping(general, devices));
    EXPECT_FALSE(overlapping(values, devices));
    EXPECT_FLOAT_EQ(s.width("cbConnectionsTrainer1"), 130);
    EXPECT_GE(s.width("eConnectionsTrainer1"), CD::slotComboMinWidth - 1e-3);
    EXPECT_LE(s.x("btConnectionsTrainer1Reconnect") + s.width("btConnectionsTrainer1Reconnect"), devices.width + 1e-3);
    EXPECT_GE(values.width, 5 + 215);
    // The page's rows (on the narrow tab its buttons in two), the bar and
    // its tip under the panel, inside the area.
    const float rows = panel.y + panel.height + 13 + 28 + (width < 1000 ? 6 + 28 : 0) + 6 + 24;
    EXPECT_GE(s.y("pbConnections"), rows);
    EXPECT_LE(s.y("pbConnections") + s.height("pbConnections"), area.height);
    if (width < 1000) {
      EXPECT_GE(devices.y, general.y + general.height);
    } else {
      EXPECT_FLOAT_EQ(devices.y, general.y);
    }
  }
}

// Two riders on the same narrow tab: side by side their devices blocks
// were too narrow (the combos cut to their least width, the tab scrolling
// sideways). Rider 2's panel stands under rider 1's, each laid out as a
// single panel across; the page's rows and the progress bar follow the
// lower panel. A wide tab keeps them side by side.
TEST(ConnectionsLayout, TwoRidersOnANarrowTabStandOneUnderTheOther) {
  constexpr float kBar = 12;
  for (const float width : {630.0f, 2000.0f}) {
    SCOPED_TRACE(width);
    TConnectionsRig rig(width, 400);
    rig.twoRiders();
    TGeometryStore& s = rig.store;
    rig.onScrollArea(kBar);
    rig.slotCaption = 130;
    expectSettled(rig, rig.layout);
    const TLogicalRect area = s.rect("pConnections");
    EXPECT_LE(area.width, width) << "the tab scrolls sideways";
    const TLogicalRect one = s.rect("pConnections1"), two = s.rect("pConnections2");
    EXPECT_TRUE(s.visible("pConnections1") && s.visible("pConnections2"));
    EXPECT_FALSE(overlapping(one, two));
    for (const TLogicalRect& panel : {one, two}) EXPECT_TRUE(insideOf(panel, {0, 0, area.width, area.height}));
    for (int r : {1, 2}) {
      const QString n = QString::number(r);
      const TLogicalRect devices = s.rect("pConnections" + n + "Devices");
      EXPECT_FLOAT_EQ(s.width("cbConnectionsTrainer" + n), 130);
      EXPECT_GE(s.width("eConnectionsBPM" + n), CD::slotComboMinWidth - 1e-3);
      EXPECT_LE(s.x("btConnectionsBPM" + n + "Reconnect") + s.width("btConnectionsBPM" + n + "Reconnect"),
                devices.width + 1e-3);
    }
    const float foot = std::max(one.y + one.height, two.y + two.height);
    EXPECT_GE(s.y("pbConnections"), foot + 13 + 28);
    EXPECT_LE(s.y("pbConnections") + s.height("pbConnections"), area.height);
    if (width < 1000) {
      EXPECT_GE(two.y, one.y + one.height);
      // The combos have the room of a single panel's slots, not their least.
      EXPECT_GT(s.width("eConnectionsBPM1"), 2 * CD::slotComboMinWidth);
    } else {
      EXPECT_FLOAT_EQ(two.y, one.y);
    }
  }
}

// The device set-up over a narrow tab (1024x600, zoom 150): four choices
// a line would leave each less than its caption needs; the four-choice
// rows take two lines of two, every choice keeps that room, none lies
// over another, and Back stays under the last section inside the overlay.
TEST(ConnectionsLayout, TheSetUpChoicesKeepTheirCaptionsRoomOnANarrowTab) {
  for (const float width : {630.0f, 1300.0f}) {
    SCOPED_TRACE(width);
    TConnectionsRig rig(width, 400);
    TGeometryStore& s = rig.store;
    rig.onScrollArea();
    rig.slotCaption = 130;
    rig.layout.rearrangeConnections({});
    rig.layout.rearrangeConnections({});
    const QStringList choices{"rbConnectionsSetupTrainerVirtShiftOff", "rbConnectionsSetupTrainerVirtShiftEasy",
                              "rbConnectionsSetupTrainerVirtShiftMedium", "rbConnectionsSetupTrainerVirtShiftHard",
                              "rbConnectionsSetupShifterPaging", "rbConnectionsSetupShifterShift",
                              "cbConnectionsSetupTrainerLevelERG", "cbConnectionsSetupTrainerLevelERGmax",
                              "cbConnectionsSetupTrainerLevelSIM", "cbConnectionsSetupTrainerLevelSIMmax",
                              "rbConnectionsSetupTrainerFTMS", "rbConnectionsSetupTrainerProvider",
                              "rbConnectionsSetupPowerCP", "rbConnectionsSetupPowerFTMS"};
    const TLogicalRect overlay{0, 0, s.width("pConnectionsSetup"), s.height("pConnectionsSetup")};
    for (const QString& a : choices) {
      // " ERG-Mode-Emulation" with its box in the page's font: about 175.
      EXPECT_GE(s.width(a), 175) << a.toStdString();
      EXPECT_TRUE(insideOf(s.rect(a), overlay)) << a.toStdString();
      for (const QString& b : choices)
        if (a < b) {
          EXPECT_FALSE(overlapping(s.rect(a), s.rect(b))) << a.toStdString() << " " << b.toStdString();
        }
    }
    const TLogicalRect back = s.rect("btConnectionsSetupBack");
    EXPECT_GE(back.y, s.y("rbConnectionsSetupPowerFTMS") + s.height("rbConnectionsSetupPowerFTMS"));
    EXPECT_LE(back.y + back.height, overlay.height);
  }
}
