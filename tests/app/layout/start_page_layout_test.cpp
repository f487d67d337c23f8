/*
 * Checks where the start page's controls land by running the layout on a geometry store with fake
 * ports instead of widgets. A test builds a rig, changes its fields or store entries, runs
 * myResizeWizard() or one of the narrower rearrange calls, and reads the rectangles back from the
 * store. The ports read the rig's fields at the time of the call, so a change made after
 * construction still counts. The narrower calls take the columns from the buttons' stored places,
 * so tests that use them alone set those places first. The last test sweeps window sizes and modes
 * for overlaps and for passes that do not settle.
 */
#include "app/layout/start_page_layout.h"

#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// pWizard with every start-page control at its design place; the rider
// boxes, their charts and the row buttons visible unless a case hides them.
struct TStartPageRig {
  TGeometryStore store;
  bool phone = false, less = false, remote = false;
  float xwidth = 1280, xheight = 800;
  std::map<QString, QString> texts, styles;
  std::map<QString, float> captions;  // caption widths by control
  // Index 0 belongs to rider box 1 and index 1 to box 2; the port and addSelector() subtract 1
  // from the box number, so it has to be 1 or 2.
  std::array<QStringList, 2> selectors;
  int embedded = 0, greetings = 0;
  bool greetingRearranges = false;
  // Built before the constructor's body fills the store. The ports hold this rig's address, so a
  // rig has to stay where it was made.
  TStartPageLayout layout{store, ports()};

  // buttons: the row buttons that exist (all of them when empty).
  TStartPageRig(float width = 1200, float height = 740, const QStringList& buttons = {}) {
    // The page starts 60 right of the window's edge, and its size is independent of xwidth and
    // xheight, which the ports report for the window. A test that needs the two to agree sets
    // both, as with width xwidth - 60.
    store.setRect("pWizard", {60, 0, width, height});
    // A row button left out of the list gets no store entry, so the built port reports it as
    // missing. Controls outside the button rows are entered in any case.
    for (const QString& name : TStartPageDesign::controls()) {
      if (!buttons.isEmpty() && TStartPageDesign::buttonRows().contains(name) &&
          !buttons.contains(name))
        continue;
      store.setRect(name, TStartPageDesign::initialRect(name));
      store.setParent(name, "pWizard");
    }
    // The workout charts start hidden as well, so the names in a rider box are laid out without a
    // chart until a test shows it.
    for (const char* hidden : {"iWizardCreateFirstRider", "btWizardEvent", "btWizardEventLeave", "lWizardInfo",
                               "btWizardConfigureRider1", "btWizardConfigureRider2",
                               "btWizardCreateNewRider1", "btWizardCreateNewRider2",
                               "iWizardWorkoutRider1", "iWizardWorkoutRider2"})
      store.setVisible(hidden, false);
  }
  // Controls the program has not built (their store entries may exist).
  QStringList notBuilt;
  TStartPageLayoutPorts ports() {
    TStartPageLayoutPorts p;
    // Two ways to take a control away: no store entry, or a name in notBuilt while its rectangle
    // stays in the store. The second catches a layout that trusts a stored place without asking
    // whether the control exists.
    p.built = [this](const QString& name) { return store.contains(name) && !notBuilt.contains(name); };
    p.phoneMode = [this] { return phone; };
    p.xwidth = [this] { return xwidth; };
    p.xheight = [this] { return xheight; };
    p.lessButtons = [this] { return less; };
    p.allowRemote = [this] { return remote; };
    // Runs in the middle of a layout pass. With greetingRearranges set it calls back into the
    // layout, so the boxes' contents are placed before that pass has ended.
    p.displayRiderHello = [this] {
      ++greetings;
      // The greeting places the boxes' contents once it has filled them.
      if (greetingRearranges) {
        layout.rearrangeWizardRider1();
        layout.rearrangeWizardRider2();
      }
    };
    // A control without an entry has a caption width of 0.
    p.captionWidth = [this](const QString& c) { return captions.count(c) ? captions[c] : 0.0f; };
    p.setText = [this](const QString& c, const QString& t) { texts[c] = t; };
    p.setStyleLookup = [this](const QString& c, const QString& s) { styles[c] = s; };
    p.selectorPictures = [this](int box) { return selectors[size_t(box - 1)]; };
    p.embeddedWindows = [this] { ++embedded; };
    return p;
  }
  // The pictures start at the origin with a size of 20 x 20, so any other x after a pass was set
  // by the layout.
  void addSelector(int box, int count) {
    for (int i = 0; i < count; ++i) {
      const QString name = "sel" + QString::number(box) + "_" + QString::number(i);
      store.setRect(name, {0, 0, 20, 20});
      selectors[size_t(box - 1)] << name;
    }
  }
  TLogicalRect r(const QString& name) const { return store.rect(name); }
};

// The first rule gives a button a seventh of the free height, at most 70, and has to leave at
// least 30. Low pages take the second rule: a sixth for the button, and a seventh of what four
// buttons leave for the gap. With 168 free the first rule would give 24; the second gives 28 and a
// gap of (168 - 4 x 28) / 7 = 8.
TEST(StartPageLayout, ButtonHeightAndGapsFollowTheFreeHeight) {
  struct TCase {
    const char* what;
    float height;
    bool secondRule;
  };
  const TCase cases[] = {{"tall page", 1400, false}, {"middle page", 800, false},
                         {"low page", 420, true}, {"very low page", 300, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TStartPageRig rig(1200, c.height);
    rig.layout.myResizeWizard(true);
    const auto& rows = rig.layout.rows();
    const float first = std::min(rows.free / 7, 70.0f);
    if (c.secondRule) {
      EXPECT_FLOAT_EQ(rows.button, std::min(rows.free / 6, 70.0f));
      EXPECT_FLOAT_EQ(rows.gap, (rows.free - 4 * rows.button) / 7);
      EXPECT_FLOAT_EQ(rows.title, rows.gap);
    } else {
      EXPECT_FLOAT_EQ(rows.button, first);
      EXPECT_LE(rows.gap, 20.0f);
      EXPECT_GE(rows.button, 30.0f);
    }
    EXPECT_FLOAT_EQ(rig.r("btWizardOpenFTPTest").height, rows.button);
    EXPECT_FLOAT_EQ(rig.r("btWizardOpenMy").height, rows.button);
  }
  // The cap itself: from 490 free upwards a seventh would be 70 or more, so the button stays at
  // 70.
  TStartPageRig tall(1200, 1400);
  tall.layout.myResizeWizard(true);
  EXPECT_FLOAT_EQ(tall.layout.rows().button, 70);
}

// The box takes a share of the page's height H up to a cap. A wide window takes 0.12 H: 108 at
// 900, and 156 cut to 125 at 1300. A phone takes 0.2 H up to 140, so 1000 gives 140 and not 200.
// Otherwise it is 0.16 H: 112 at 700, and 160 cut to 125 at 1000.
TEST(StartPageLayout, RiderBoxHeightByWindowShape) {
  struct TCase {
    const char* what;
    float xwidth, xheight, H;
    bool phone;
    float box;
  };
  const TCase cases[] = {
      {"wide window", 3440, 1000, 900, false, std::min(0.12f * 900, 125.0f)},
      {"wide window, capped", 3440, 1300, 1300, false, 125},
      {"phone", 800, 600, 500, true, 100},
      {"phone, capped", 800, 1000, 1000, true, 140},
      {"normal", 1280, 800, 700, false, 112},
      {"normal, capped", 1920, 1080, 1000, false, 125},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TStartPageRig rig(c.xwidth - 60, c.H);
    rig.xwidth = c.xwidth;
    rig.xheight = c.xheight;
    rig.phone = c.phone;
    rig.layout.myResizeWizard(true);
    EXPECT_FLOAT_EQ(rig.r("rWizardRider1").height, c.box);
    EXPECT_FLOAT_EQ(rig.r("rWizardRider2").height, c.box);
  }
}

// The two heights lie on either side of the switch: 0.2 x 574 = 114.8 keeps the small check box,
// 0.2 x 575 = 115 takes the big one. The style has to change together with the rectangle, and in
// both boxes.
TEST(StartPageLayout, CheckBoxSizeClassFromBoxHeight) {
  struct TCase {
    float H;  // phone: box 0.2 H
    TLogicalRect check;
    const char* style;
  };
  const TCase cases[] = {{574, {13, 5, 20, 25}, "checkboxstyle"},
                         {575, {24, 10, 40, 50}, "checkboxstyle_big"}};
  for (const TCase& c : cases) {
    TStartPageRig rig(1000, c.H);
    rig.phone = true;
    rig.layout.myResizeWizard(true);
    for (const char* check : {"iWizardRider1Check", "iWizardRider2Check"}) {
      EXPECT_EQ(rig.r(check), c.check) << check << " " << c.H;
      EXPECT_EQ(rig.styles[check], QString(c.style));
    }
  }
}

// The margin follows the window's width, not the page's, which stays at 1000 here: 10 at 99, 15 at
// 1199 and 20 from 1200.
TEST(StartPageLayout, ColumnMarginAndThreeColumnMode) {
  struct TCase {
    float xwidth;
    bool less;
    float margin;
  };
  const TCase cases[] = {{99, false, 10}, {1199, false, 15}, {1200, false, 20}, {1200, true, 20}};
  for (const TCase& c : cases) {
    TStartPageRig rig(1000, 700);
    rig.xwidth = c.xwidth;
    rig.less = c.less;
    rig.layout.myResizeWizard(true);
    const float W = 1000, m = c.margin;
    // Four columns have five margins around them, three have four. With a margin of 20 that is
    // (1000 - 100) / 4 = 225 or (1000 - 80) / 3 = 306.67, and the third column starts at 510 or
    // 673.33.
    const float bw = c.less ? (W - 4 * m) / 3 : (W - 5 * m) / 4;
    EXPECT_FLOAT_EQ(rig.layout.rows().margin, m) << c.xwidth;
    EXPECT_FLOAT_EQ(rig.r("btWizardOpenFreeTraining").x, m);
    EXPECT_FLOAT_EQ(rig.r("btWizardStructuredExercises").x, m + 2 * (bw + m));
    EXPECT_FLOAT_EQ(rig.r("btWizardOpenNew").width, bw);
    // Three columns have no room for the two GPX buttons, so they are hidden, and the import
    // button takes its short caption.
    EXPECT_EQ(rig.store.visible("btWizardGPXRead"), !c.less);
    EXPECT_EQ(rig.store.visible("btWizardGPXExercises"), !c.less);
    EXPECT_EQ(rig.texts["btWizardImportERG"],
              c.less ? QString("Import") : QString("Import ERG/MRC/ZWO-file"));
  }
}

// A pass on a hidden page moves no button and greets nobody; it notes in needResizeWizard that a
// layout is due and still serves the embedded windows.
TEST(StartPageLayout, HiddenPageLaysOutOnlyTheEmbeddedWindows) {
  TStartPageRig rig;
  rig.store.setVisible("pWizard", false);
  const TLogicalRect before = rig.r("btWizardOpenMy");
  rig.layout.myResizeWizard(false);
  EXPECT_TRUE(rig.layout.needResizeWizard);
  EXPECT_EQ(rig.r("btWizardOpenMy"), before);
  EXPECT_EQ(rig.embedded, 1);
  EXPECT_EQ(rig.greetings, 0);
  // Opened, the page is laid out and greets once per size.
  rig.layout.myResizeWizard(true);
  // The store still has pWizard hidden here, so it is the argument true that gets the page laid
  // out. A further pass at the same size must not greet again; a new width must.
  EXPECT_FALSE(rig.layout.needResizeWizard);
  EXPECT_EQ(rig.greetings, 1);
  rig.layout.myResizeWizard(true);
  EXPECT_EQ(rig.greetings, 1);
  rig.store.setWidth("pWizard", 900);
  rig.layout.myResizeWizard(true);
  EXPECT_EQ(rig.greetings, 2);
}

// With at most one rider shown a box takes 0.7 of the page, centred: 700 wide at x 150. With two,
// both boxes have the same width and line up with the button columns.
TEST(StartPageLayout, RiderBoxWidthsAndPlaces) {
  struct TCase {
    const char* what;
    bool one, two, less;
  };
  const TCase cases[] = {{"rider 1 alone", true, false, false},
                         {"no rider", false, false, false},
                         {"rider 2 alone", false, true, false},
                         {"both, four columns", true, true, false},
                         {"both, three columns", true, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TStartPageRig rig(1000, 700);
    rig.less = c.less;
    rig.store.setVisible("rWizardRider1", c.one);
    rig.store.setVisible("rWizardRider2", c.two);
    rig.layout.myResizeWizard(true);
    const TLogicalRect b1 = rig.r("rWizardRider1"), b2 = rig.r("rWizardRider2");
    const float col1 = rig.r("btWizardOpenFreeTraining").x;
    const TLogicalRect col2 = rig.r("btWizardOpenFTPTest");
    const TLogicalRect col3 = rig.r("btWizardStructuredExercises");
    EXPECT_FLOAT_EQ(b1.width, b2.width);
    if (!c.two) {
      EXPECT_FLOAT_EQ(b1.width, 700);
      EXPECT_FLOAT_EQ(b1.x, 150);
    } else if (!c.one) {
      EXPECT_FLOAT_EQ(b2.width, 700);
      EXPECT_FLOAT_EQ(b2.x, 150);
    } else if (!c.less) {
      // Four columns of 225 with margins of 20: box 1 spans columns 1 and 2, from 20 to 490, and
      // box 2 starts with column 3 at 510.
      EXPECT_FLOAT_EQ(b1.x, col1);
      EXPECT_FLOAT_EQ(b1.x + b1.width, col2.x + col2.width);
      EXPECT_FLOAT_EQ(b2.x, col3.x);
    } else {
      // With three columns the boxes meet in the middle of column 2, at 500, with 10 free on each
      // side. Box 1 is 500 - 10 - 20 = 470 wide, and box 2 ends with column 3 at 980.
      EXPECT_FLOAT_EQ(b1.width, col2.x + col2.width / 2 - 10 - col1);
      EXPECT_FLOAT_EQ(b2.x + b2.width, col3.x + col3.width);
    }
  }
}

// Box 1 reaches from the first column at 100 to the second column's end at 500, so its centre is
// 300. Three pictures of 20 with gaps of 20 take 100 and start at 250; two take 60 and start at
// 270.
TEST(StartPageLayout, SelectorPicturesCentredUnderTheirBox) {
  struct TCase {
    int count;
    std::vector<float> xs;
  };
  const TCase cases[] = {{3, {250, 290, 330}}, {2, {270, 310}}};
  for (const TCase& c : cases) {
    TStartPageRig rig(1000, 700);
    rig.addSelector(1, c.count);
    // rearrangeWizardRiderBoxes() runs alone here, so the two buttons it takes the columns from
    // are placed by hand.
    rig.store.setX("btWizardOpenFreeTraining", 100);
    rig.store.setRect("btWizardOpenFTPTest", {300, 0, 200, 50});
    rig.layout.rearrangeWizardRiderBoxes();
    ASSERT_EQ(rig.r("rWizardRider1"), (TLogicalRect{100, 0, 400, 0}));
    for (size_t i = 0; i < c.xs.size(); ++i)
      EXPECT_FLOAT_EQ(rig.r(rig.selectors[0][int(i)]).x, c.xs[i]) << c.count << " " << i;
  }
  // No selector: the boxes are placed all the same.
  TStartPageRig rig(1000, 700);
  rig.store.setVisible("rWizardRider2", false);
  rig.layout.rearrangeWizardRiderBoxes();
  EXPECT_FLOAT_EQ(rig.r("rWizardRider1").width, 700);
}

TEST(StartPageLayout, NamesWithoutChartFollowTheCheckBox) {
  TStartPageRig rig(1000, 700);  // box 112: the small check box
  rig.layout.myResizeWizard(true);
  EXPECT_FLOAT_EQ(rig.r("lWizardRider1").y, 10.5f);
  EXPECT_FLOAT_EQ(rig.r("lWizardRider2").y, 7);
  // The info text takes its x from the chart's place even while the chart is hidden.
  EXPECT_FLOAT_EQ(rig.r("lWizardRider1Info").x, rig.r("iWizardWorkoutRider1").x);
  // With the chart shown the info sits under the name and the picture
  // 1 px inside the chart.
  rig.store.setVisible("iWizardWorkoutRider1", true);
  // Showing the chart changes how the box is filled, so its contents are arranged again; the rest
  // of the page keeps its places.
  rig.layout.rearrangeWizardRider1();
  const TLogicalRect chart = rig.r("iWizardWorkoutRider1");
  EXPECT_FLOAT_EQ(rig.r("lWizardRider1").y, rig.r("iWizardRider1Check").y);
  EXPECT_EQ(rig.r("iWizardWorkoutRider1X"),
            (TLogicalRect{chart.x + 1, chart.y + 1, chart.width - 2, chart.height - 2}));
  EXPECT_FLOAT_EQ(rig.r("lWizardRider1Info").y + rig.r("lWizardRider1Info").height, chart.y);
}

// The page's first pass, on a small window: the workout charts still stand
// where they were made on the page (box 2's far to the right), and the
// greeting has placed each box's info text at its chart.
TEST(StartPageLayout, TheFirstPassGivesBothNamesTheirWidth) {
  // The test makes one pass on purpose: a second would start from the places the first left and
  // could hide a name width taken from a chart's old place on the page.
  TStartPageRig rig(964, 600);
  rig.greetingRearranges = true;
  rig.store.setRect("iWizardWorkoutRider1", {40, 290, 320, 70});
  rig.store.setRect("iWizardWorkoutRider2", {380, 290, 320, 70});
  rig.layout.myResizeWizard(true);
  const TLogicalRect one = rig.r("lWizardRider1"), two = rig.r("lWizardRider2");
  EXPECT_GT(one.width, 200);
  EXPECT_FLOAT_EQ(two.width, one.width) << "box 2's name is cut to its first letter";
  EXPECT_FLOAT_EQ(two.x, one.x);
}

// The links share what the margins leave. Without the remote link two of them take (1000 - 30) / 2
// = 485 each; with it three take (1000 - 40) / 3 = 320. The second link then starts at 12 + 320 +
// 10 = 342.
TEST(StartPageLayout, OtherActionLinksSplitTheWidth) {
  for (bool remote : {false, true}) {
    TStartPageRig rig(1000, 700);
    rig.remote = remote;
    rig.layout.myResizeWizard(true);
    const float linkW = remote ? 960.0f / 3 : 970.0f / 2;
    EXPECT_FLOAT_EQ(rig.r("lWizardOther1").width, linkW) << remote;
    EXPECT_FLOAT_EQ(rig.r("lWizardOther2").x, 12 + linkW + 10);
    // The remote button stands at the third link's x in both cases, also while remote control is
    // not allowed.
    EXPECT_FLOAT_EQ(rig.r("btWizardRemote").x, rig.r("lWizardOther3").x);
  }
}

// The remote button shows whether the link is on in words: it is as wide
// as they are, and its help picture and address follow right of it.
TEST(StartPageLayout, TheRemoteButtonFitsItsCaption) {
  // A button is at most 70 high, so the icon is at most 49 and the caption of 70 decides the
  // width. With no caption the button stays as wide as it is high.
  for (float caption : {0.0f, 20.0f, 70.0f}) {
    TStartPageRig rig(1000, 700);
    rig.remote = true;
    rig.store.setRect("btWizardRemoteHelp", {0, 0, 32, 32});
    rig.captions["btWizardRemote"] = caption;
    rig.layout.myResizeWizard(true);
    rig.layout.myResizeWizard(true);
    const TLogicalRect remote = rig.r("btWizardRemote"), help = rig.r("btWizardRemoteHelp");
    const float icon = 0.7f * rig.layout.rows().button;
    EXPECT_FLOAT_EQ(remote.height, icon);
    EXPECT_FLOAT_EQ(remote.width, std::max(icon, caption)) << caption;
    EXPECT_FLOAT_EQ(help.x, remote.x + remote.width + 10) << caption;
    EXPECT_FLOAT_EQ(rig.r("lWizardIPInfo").x, help.x + help.width + 10) << caption;
    EXPECT_LE(remote.x + remote.width, 1000.0f);
  }
}

// With the link on, the address follows the help picture as wide as its
// text. On a narrow page the remote button, its help and the address move
// left together, clear of the invitation, so the address ends on the page;
// a wide page keeps them in the third link's column.
TEST(StartPageLayout, TheRemoteAddressStaysOnThePage) {
  // The button (70), its help (32) and the address (104) with two gaps of 10 take 226. On a page
  // 600 wide, ending 10 before the edge, the group must start at 364 or further left; a page 1000
  // wide has room for it in the third column.
  struct TCase {
    float width;
    bool moves;
  };
  for (const TCase c : {TCase{600, true}, TCase{1000, false}}) {
    SCOPED_TRACE(c.width);
    TStartPageRig rig(c.width, 700);
    rig.remote = true;
    rig.store.setRect("btWizardRemoteHelp", {0, 0, 32, 32});
    // The stored width of 220 is wrong on purpose: the address has to take its width from the
    // caption, 104.
    rig.store.setRect("lWizardIPInfo", {0, 0, 220, 24});
    rig.captions["btWizardRemote"] = 70;
    rig.captions["lWizardIPInfo"] = 104;  // "192.168.178.20"
    rig.layout.myResizeWizard(true);
    // The first pass must already give the final place; a second that moved the address would make
    // it jump at the next resize.
    const auto first = rig.r("lWizardIPInfo");
    rig.layout.myResizeWizard(true);
    EXPECT_EQ(rig.r("lWizardIPInfo"), first);
    const TLogicalRect remote = rig.r("btWizardRemote"), help = rig.r("btWizardRemoteHelp"),
                       address = rig.r("lWizardIPInfo"), invite = rig.r("btWizardInvite");
    EXPECT_FLOAT_EQ(address.width, 104);
    EXPECT_LE(address.x + address.width, c.width - 10 + 1e-3);
    EXPECT_FLOAT_EQ(help.x, remote.x + remote.width + 10);
    EXPECT_FLOAT_EQ(address.x, help.x + help.width + 10);
    EXPECT_GE(remote.x, invite.x + invite.width + 10);
    EXPECT_EQ(remote.x < rig.r("lWizardOther3").x, c.moves);
    // Laid out alone (the link switched on), the row keeps the same places.
    rig.layout.rearrangeWizardOtherActions();
    EXPECT_EQ(rig.r("btWizardRemote"), remote);
    EXPECT_EQ(rig.r("lWizardIPInfo"), address);
  }
  // The link off: the address is hidden, the remote button keeps its column.
  TStartPageRig off(600, 700);
  // A hidden address takes no room, so even the narrow page has no reason to move the button left.
  off.remote = true;
  off.store.setRect("lWizardIPInfo", {0, 0, 220, 24});
  off.store.setVisible("lWizardIPInfo", false);
  off.captions["btWizardRemote"] = 70;
  off.layout.myResizeWizard(true);
  EXPECT_FLOAT_EQ(off.r("btWizardRemote").x, off.r("lWizardOther3").x);
}

// Without the links, the remote button keeps the third link's column and
// stays clear of the social pictures in the bottom row.
TEST(StartPageLayout, TheRemoteButtonKeepsItsColumnWithoutTheLinks) {
  // This rig has the links and serves as the reference: taking them away must not change the
  // remote button's x.
  TStartPageRig withLinks(1000, 700);
  withLinks.remote = true;
  withLinks.layout.myResizeWizard(true);
  TStartPageRig rig(1000, 700);
  rig.remote = true;
  rig.notBuilt = {"lWizardOther1", "lWizardOther2", "lWizardOther3"};
  rig.layout.myResizeWizard(true);
  ASSERT_TRUE(rig.store.visible("btWizardRemote"));
  EXPECT_FLOAT_EQ(rig.r("btWizardRemote").x, withLinks.r("btWizardRemote").x);
  EXPECT_GT(rig.r("btWizardRemote").x, 1000.0f / 2);
  for (const char* social : {"btWizardYouTube", "btWizardFacebook", "btWizardStrava"}) {
    const TLogicalRect a = rig.r("btWizardRemote"), b = rig.r(social);
    // Two rectangles overlap when they cross on both axes; edges that just touch do not count.
    EXPECT_FALSE(a.x + a.width > b.x && b.x + b.width > a.x && a.y + a.height > b.y && b.y + b.height > a.y)
        << social;
  }
}

// Visible buttons close up from the left in the order my, last, load. With load and last shown,
// last takes column 1 (x 11) and load column 2 (x 22). With none shown they get columns 1, 2 and 3
// as if all were.
TEST(StartPageLayout, RowThreePacksTheVisibleButtons) {
  // Visible (load, last, my) -> X as column number of (my, last, load); 0 keeps its X.
  struct TCase {
    bool load, last, my;
    int myCol, lastCol, loadCol;
  };
  const TCase cases[] = {{true, false, false, 0, 0, 1},  {false, true, false, 0, 1, 0},
                         {false, false, true, 1, 0, 0},  {true, true, false, 0, 1, 2},
                         {true, false, true, 1, 0, 2},   {false, true, true, 1, 2, 0},
                         {true, true, true, 1, 2, 3},    {false, false, false, 1, 2, 3}};
  for (const TCase& c : cases) {
    TStartPageRig rig(1000, 700);
    // Made-up column places, each different, so a button's x tells which column it was given.
    // Index 0 is unused: column 0 stands for a button that keeps the -5 it was given below.
    const float cols[] = {0, 11, 22, 33};
    rig.store.setX("btWizardOpenFreeTraining", cols[1]);
    rig.store.setX("btWizardOpenFTPTest", cols[2]);
    rig.store.setX("btWizardStructuredExercises", cols[3]);
    for (const char* b : {"btWizardOpenMy", "btWizardOpenLast", "btWizardLoadTraining"})
      rig.store.setX(b, -5);
    rig.store.setVisible("btWizardLoadTraining", c.load);
    rig.store.setVisible("btWizardOpenLast", c.last);
    rig.store.setVisible("btWizardOpenMy", c.my);
    rig.layout.rearrangeWizardButtons();
    const auto expect = [&](const char* b, int col) {
      EXPECT_FLOAT_EQ(rig.r(b).x, col ? cols[col] : -5)
          << b << " load " << c.load << " last " << c.last << " my " << c.my;
    };
    expect("btWizardOpenMy", c.myCol);
    expect("btWizardOpenLast", c.lastCol);
    expect("btWizardLoadTraining", c.loadCol);
  }
}

// The buttons that mark the columns elsewhere do not exist here, so the columns have to come from
// the page's width. Column 2 starts at 20 + 306.67 + 20 = 346.67 with three columns and at 265
// with four.
TEST(StartPageLayout, ColumnsHoldWhereOnlySomeButtonsAreBuilt) {
  for (bool less : {true, false}) {
    TStartPageRig rig(1000, 700, {"btWizardOpenLast", "btWizardDownloadCloud"});
    rig.less = less;
    rig.store.setVisible("rWizardRider2", false);
    rig.layout.myResizeWizard(true);
    const float m = 20, bw = less ? (1000 - 4 * m) / 3 : (1000 - 5 * m) / 4;
    EXPECT_FALSE(rig.store.contains("btWizardOpenFreeTraining"));
    // Last alone in row 3 goes to column 1; the cloud button, with no GPX
    // import and no "New" in its row, to column 2.
    EXPECT_FLOAT_EQ(rig.r("btWizardOpenLast").x, m) << less;
    EXPECT_FLOAT_EQ(rig.r("btWizardDownloadCloud").x, m + bw + m);
    EXPECT_FLOAT_EQ(rig.r("btWizardDownloadCloud").width, bw);
    EXPECT_LT(rig.r("btWizardDownloadCloud").y + rig.r("btWizardDownloadCloud").height,
              rig.r("btWizardOpenLast").y);
    // With rider 2 hidden the box is centred on the page, also without the buttons it would
    // otherwise line up with.
    EXPECT_FLOAT_EQ(rig.r("rWizardRider1").x + rig.r("rWizardRider1").width / 2, 500);
  }
}

bool overlaps(const TLogicalRect& a, const TLogicalRect& b) {
  const float eps = 0.01f;
  return a.x + a.width > b.x + eps && b.x + b.width > a.x + eps && a.y + a.height > b.y + eps &&
         b.y + b.height > a.y + eps;
}

// Goes through 160 combinations: five sizes, two zooms, phone or not, four rider counts, charts or
// not. For each the layout has to settle, and visible boxes and buttons have to stay on the page
// without covering each other.
TEST(StartPageLayout, InvariantsOverSizesZoomsModesAndRiders) {
  const QSize sizes[] = {{1024, 600}, {1280, 800}, {1920, 1080}, {2560, 1440}, {3440, 1440}};
  for (const QSize& size : sizes)
    for (float zoom : {1.0f, 1.5f})
      for (bool phone : {false, true})
        for (int riders = 0; riders <= 3; ++riders)
          for (bool charts : {false, true}) {
          SCOPED_TRACE(QString("%1x%2 zoom %3 phone %4 riders %5 charts %6")
                           .arg(size.width()).arg(size.height()).arg(double(zoom))
                           .arg(phone).arg(riders).arg(charts).toStdString());
          // The layout works in logical units, so a zoom of 1.5 shrinks the page: 1024 x 600
          // becomes about 683 x 400, the tightest case here.
          const float lw = float(size.width()) / zoom, lh = float(size.height()) / zoom;
          TStartPageRig rig(lw - 60, lh);
          rig.xwidth = lw;
          rig.xheight = lh;
          rig.phone = phone;
          // A count of 3 still means two boxes, with selector pictures added below them. A phone
          // never shows the second box.
          rig.store.setVisible("rWizardRider1", riders >= 1);
          rig.store.setVisible("rWizardRider2", riders >= 2 && !phone);
          rig.store.setVisible("iWizardCreateFirstRider", riders == 0);
          // A rider's workout of the day shows its chart in the box.
          rig.store.setVisible("iWizardWorkoutRider1", charts && riders >= 1);
          rig.store.setVisible("iWizardWorkoutRider2", charts && riders >= 2 && !phone);
          if (riders == 3) {
            rig.addSelector(1, 3);
            if (!phone) rig.addSelector(2, 3);
          }
          // Some places are read from the pass before, so two passes let the layout settle. The
          // third must then leave each rectangle exactly as it was, without a tolerance.
          rig.layout.myResizeWizard(true);
          rig.layout.myResizeWizard(true);
          std::map<QString, TLogicalRect> second;
          for (const QString& name : rig.store.names()) second[name] = rig.r(name);
          rig.layout.myResizeWizard(true);
          for (const QString& name : rig.store.names())
            EXPECT_EQ(rig.r(name), second[name]) << name.toStdString();

          const float W = lw - 60, H = lh;
          // These lie directly on the page and share its coordinates, so they can be compared with
          // each other. What lies inside a rider box is measured from the box's corner and is
          // checked apart.
          std::vector<QString> placed;
          for (const QString& name : TStartPageDesign::buttonRows()) placed.push_back(name);
          for (const char* box : {"rWizardRider1", "rWizardRider2", "iWizardCreateFirstRider"})
            placed.push_back(box);
          for (const QString& name : TStartPageDesign::controls()) {
            if (!rig.store.visible(name)) continue;
            const TLogicalRect r = rig.r(name);
            EXPECT_GE(r.width, 0) << name.toStdString();
            EXPECT_GE(r.height, 0) << name.toStdString();
          }
          // Each rider box holds its check box, name, info text and icons
          // apart from each other.
          for (const char* N : {"1", "2"}) {
            const QString box = QString("rWizardRider") + N;
            if (!rig.store.visible(box)) continue;
            const TLogicalRect outer = rig.r(box);
            // Each visible control is compared with those found before it and then added, so a
            // pair is checked once.
            std::vector<QString> inside;
            for (const QString& stem : {"iWizardRider%Check", "lWizardRider%", "lWizardRider%Info",
                                        "iWizardWorkoutRider%", "iWizardWorkoutChoose%",
                                        "btWizardDownloadRider%TP", "btWizardConfigureRider%",
                                        "btWizardCreateNewRider%"}) {
              QString name = stem;
              name.replace('%', N);
              if (!rig.store.visible(name)) continue;
              // The greeting shows the choose icon only with the chart.
              if (name.startsWith("iWizardWorkoutChoose") &&
                  !rig.store.visible(QString("iWizardWorkoutRider") + N))
                continue;
              const TLogicalRect r = rig.r(name);
              EXPECT_GE(r.x, 0) << name.toStdString();
              EXPECT_GE(r.y, 0) << name.toStdString();
              // The limits are the box's width and height without its x and y, because the
              // contents are placed relative to the box.
              EXPECT_LE(r.x + r.width, outer.width + 0.01f) << name.toStdString() << " in " << outer.width;
              EXPECT_LE(r.y + r.height, outer.height + 0.01f) << name.toStdString() << " in " << outer.height;
              for (const QString& other : inside)
                EXPECT_FALSE(overlaps(r, rig.r(other))) << name.toStdString() << " / " << other.toStdString();
              inside.push_back(name);
            }
          }
          for (size_t i = 0; i < placed.size(); ++i) {
            if (!rig.store.visible(placed[i])) continue;
            const TLogicalRect a = rig.r(placed[i]);
            EXPECT_GE(a.x, 0) << placed[i].toStdString();
            EXPECT_GE(a.y, 0) << placed[i].toStdString();
            EXPECT_LE(a.x + a.width, W + 0.01f) << placed[i].toStdString();
            EXPECT_LE(a.y + a.height, H + 0.01f) << placed[i].toStdString();
            // Starting at i + 1 checks each pair once and never a control against itself.
            for (size_t j = i + 1; j < placed.size(); ++j) {
              if (!rig.store.visible(placed[j])) continue;
              EXPECT_FALSE(overlaps(a, rig.r(placed[j])))
                  << placed[i].toStdString() << " / " << placed[j].toStdString();
            }
          }
        }
}

}  // namespace
