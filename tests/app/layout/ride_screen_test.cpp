// The ride screen's rules on the logical store, with the widget side faked:
// the frame, the rider panels, the exercise panel, the font sizes, the
// quick row, the background and the icon sizes.
#include "app/layout/ride_screen.h"
#include "app/layout/side_menu.h"
#include "app/layout/tab_frame.h"
#include "app/shell/shell_state.h"
#include "layout_fakes.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "qt_print.h"
#include "ui/logical_geometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTemporaryDir>

#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace {

// The log of one test: lines counted whole or by their beginning.
class TTestLog {
public:
  TTestLog() {
    mlog::init(TAppFormats::myFormatSettings(), file(), "1010", false);
  }
  ~TTestLog() { mlog::prepareFree(); }
  int count(const QString& line, bool prefix = false) const {
    int n = 0;
    for (const QString& message : logMessages(file()))
      n += (prefix ? message.trimmed().startsWith(line) : message.trimmed() == line) ? 1 : 0;
    return n;
  }

private:
  QString file() const { return dir.path() + "/20240115_0930_Spindora.log"; }
  QTemporaryDir dir;
};

// The ride screen on a fake window and an empty store, with its neighbours.
struct TRideScreenParts {
  TFakeWindow window;
  TFakeScreens screens;
  TWindowScale scale{window, screens};
  TGeometryStore store;
  TShellFlags shell;
  TLayoutFlags view;
  TFixedSideMenu menu{61};
  TTabFrame frame{store, scale, shell, view, menu};
  TRideScreen screen{store, scale, view, menu, frame};
};

class TRideScreenTest : public ::testing::Test, protected TRideScreenParts {
protected:
  void SetUp() override {
    shell.finishedFormActivated = true;
    TRideScreen::loadDesign(store);
    setWindow(1366, 768);
    rings["pRider1Out"] = {3, 3, 5};
    rings["pRider1In"] = {8, 8, 11};
    rings["pRider2Out"] = {3, 3, 5};
    rings["pRider2In"] = {8, 8, 11};
    rings["pRider1FTP"] = rings["pRider2FTP"] = rings["pRider1Balance"] = {1, 1, 1};
    rings["pRider2Balance"] = rings["pOut"] = {1, 1, 1};
    hooks.facts = [this] { return facts; };
    hooks.clientHeight = [this] { return clientHeight; };
    hooks.ring = [this](const QString& name) -> std::optional<TRingOptions> {
      const auto found = rings.find(name);
      if (found == rings.end()) return std::nullopt;
      return found->second;
    };
    hooks.setRing = [this](const QString& name, const TRingOptions& options) { rings[name] = options; };
    hooks.setGridRows = [this](int rider, const std::array<float, 5>& heights) { rows[rider] = heights; };
    hooks.setupRiderGrid = [](int) { return std::array<float, 5>{50, 0, 37, 68, 43}; };
    hooks.setGridColumns = [this](int rider, const std::array<float, 5>& widths) {
      columns[rider] = widths;
    };
    // About as wide as the window's font: 0.55 of the size per character.
    hooks.textWidth = [](const QString& text, float size, bool) {
      return float(text.size()) * size * 0.55f;
    };
    hooks.textHeight = [](float size, bool) { return size * 1.2f; };
    hooks.caption = [this](const QString& name) -> std::optional<QString> {
      const auto found = captions.find(name);
      if (found == captions.end()) return std::nullopt;
      return found->second;
    };
    hooks.setCaption = [this](const QString& name, const QString& text) { captions[name] = text; };
    hooks.nextInfoLines = [this] { return nextInfo; };
    hooks.clearNextInfoTTL = [this] { ++ttlCleared; };
    hooks.monitorCount = [this] { return monitors; };
    hooks.showSwitch = [this](bool shown) { switchShown = shown; };
    hooks.resetCurrentDisplay = [this] { currentDisplay = 0; };
    hooks.myResizeTabControl = [this] { ++pagesLaidOut; };
    hooks.positionExerciseChart = [this] {
      if (chartWidth <= 0) return;
      store.setX("rExercise", chartX);
      store.setWidth("rExercise", chartWidth);
    };
    screen.setHooks(hooks);
  }
  // The hooks the screen was given; a test changes one and gives them again.
  TRideScreenHooks hooks;
  void setWindow(int width, int height) {
    window.geometry = QRect(0, 0, width, height);
    clientHeight = height;
    scale.InitDisplayValues();
  }
  // The frame's steps and the routines in the re-layout's order.
  void relayout() {
    for (int step = 1; step <= 8; ++step) screen.frameStep(step);
    screen.bringRiderControlsToFront(1);
    screen.bringRiderControlsToFront(2);
    screen.frameStep(9);
    screen.rearrangeExercisePanel("LAYOUT");
    screen.setAutoFontSizes();
    screen.setRiderGridRowHeight(1, true);
    screen.setRiderGridRowHeight(2, true);
    screen.resizeIconButtons();
    screen.rearrangeExercisePanel("LAYOUT");
    screen.frameStep(11);
    screen.rearrangeRideLabels();
    for (int step = 12; step <= 14; ++step) screen.frameStep(step);
    screen.rearrangeQuickButtons();
    screen.rearrangeQuickPanel();
    screen.frameStep(15);
    screen.rearrangeQuickButtons();
  }
  std::map<QString, TLogicalRect> rects() const {
    std::map<QString, TLogicalRect> all;
    for (const QString& name : store.names()) all[name] = store.rect(name);
    return all;
  }

  TRideFacts facts;
  int clientHeight = 768;
  std::map<QString, TRingOptions> rings;
  std::map<int, std::array<float, 5>> rows, columns;
  std::map<QString, QString> captions;
  QStringList nextInfo;
  int ttlCleared = 0;
  int monitors = 1;
  bool switchShown = true;
  int currentDisplay = 1;
  int pagesLaidOut = 0;
  // The chart's place as the main layout gives it (0: left alone).
  float chartX = 0, chartWidth = 0;
};

// ---- frame ------------------------------------------------------------------------

TEST_F(TRideScreenTest, StripIsAFifthOfTheClientHeightAtLeast143AtAnyZoom) {
  struct TCase {
    int height;
    int zoom;
    float strip;
  };
  for (const TCase& c : {TCase{600, 100, 143}, TCase{900, 100, 180}, TCase{900, 150, 180}}) {
    SCOPED_TRACE(c.height);
    setWindow(1366, c.height);
    scale.loadTrackBarValue(c.zoom);
    scale.SetScaleValue();
    screen.rExerciseHeightOld = 0;
    screen.frameStep(3);
    EXPECT_FLOAT_EQ(screen.rExerciseHeight, c.strip);
    EXPECT_FLOAT_EQ(store.height("pRider1"), c.strip);
    EXPECT_FLOAT_EQ(store.width("rRider2"), c.strip * 1.5f);
  }
}

TEST_F(TRideScreenTest, TheStripIsLoggedAndKeptThroughTheSwitchToFullScreen) {
  TTestLog log;
  setWindow(1366, 900);
  screen.frameStep(3);
  EXPECT_EQ(log.count("rExerciseHeight=180"), 1);
  // Full screen remembers the strip: a new fifth within 100 keeps it.
  screen.rExerciseHeightOld = 180;
  setWindow(1366, 1000);
  screen.frameStep(3);
  EXPECT_FLOAT_EQ(screen.rExerciseHeight, 180);
  EXPECT_EQ(log.count("rExerciseHeight=", true), 1);
  // More than 100 away, it takes the new fifth.
  setWindow(1366, 1600);
  screen.frameStep(3);
  EXPECT_FLOAT_EQ(screen.rExerciseHeight, 320);
  EXPECT_EQ(log.count("rExerciseHeight=320"), 1);
}

TEST_F(TRideScreenTest, TheSplitWindowKeepsTheStripItsPanelWasLaidOutWithBeforeTheSplit) {
  int beforeSplit = 0;
  hooks.heightBeforeSplit = [&beforeSplit] { return beforeSplit; };
  screen.setHooks(hooks);
  setWindow(1600, 900);
  facts.freeTraining = true;  // the quick row shows
  relayout();
  ASSERT_TRUE(store.visible("pQuick"));
  ASSERT_FLOAT_EQ(screen.rExerciseHeight, 180);
  const float panel = store.height("pExercise");
  // The split view makes the window as low as the panel (its quick row
  // inside) and lays it out again: the strip and the panel keep their
  // heights, so the window still ends right under the panel.
  view.maximized = false;
  beforeSplit = 900;
  setWindow(1600, int(panel) + 2);
  relayout();
  EXPECT_FLOAT_EQ(screen.rExerciseHeight, 180);
  EXPECT_FLOAT_EQ(store.height("pExercise"), panel);
  EXPECT_FLOAT_EQ(store.y("pQuick") + store.height("pQuick"), store.height("pExercise") - 2);
  // With the pages back the strip is a fifth of the window again.
  view.maximized = true;
  setWindow(1600, 1200);
  relayout();
  EXPECT_FLOAT_EQ(screen.rExerciseHeight, 240);
  // Split from the compressed view, whose strip is half the tab's height:
  // leaving it lays the panel out for the window the pages showed in.
  view.inCompressedView = true;
  relayout();
  ASSERT_NE(screen.rExerciseHeight, 240);
  view.maximized = false;
  view.inCompressedView = false;
  beforeSplit = 1200;
  relayout();
  EXPECT_FLOAT_EQ(screen.rExerciseHeight, 240);
  EXPECT_FLOAT_EQ(store.height("pExercise"), 2 + 240 + 4 + 60 + 1);
}

TEST_F(TRideScreenTest, AReconnectRowLowersTheChartAndSitsBelowIt) {
  setWindow(1366, 900);
  store.setVisible("pReconnectSome", true);
  relayout();
  EXPECT_FLOAT_EQ(store.height("rExercise"), 180 - 34);
  EXPECT_FLOAT_EQ(store.y("pReconnectSome"), 2 + 146);
  EXPECT_FLOAT_EQ(store.height("pReconnectSome"), 34);
  store.setVisible("pReconnectSome", false);
  screen.frameStep(13);
  // Hidden, its bottom stays on the strip's bottom.
  EXPECT_FLOAT_EQ(store.y("pReconnectSome") + 34, store.y("rExercise") + store.height("rExercise"));
}

TEST_F(TRideScreenTest, RiderPanelSplitsIntoGridAndButtons) {
  struct TCase {
    float panel, grid, buttons;
  };
  for (const TCase& c : {TCase{180, 117, 61}, TCase{150, 113, 35}}) {
    SCOPED_TRACE(c.panel);
    store.setHeight("pRider1", c.panel);
    screen.frameStep(9);
    EXPECT_FLOAT_EQ(store.height("sgRider1"), c.grid);
    EXPECT_FLOAT_EQ(store.height("sgRider2"), c.grid);
    for (const char* button : {"btWattPlus1", "btLap2", "btRider1Play", "btWattMinus2"})
      EXPECT_FLOAT_EQ(store.height(button), c.buttons) << button;
    EXPECT_FLOAT_EQ(store.y("sgRider1"), c.buttons + 1);
  }
}

TEST_F(TRideScreenTest, GridColumnsFitTheGridAndNeverFallBelowOne) {
  store.setWidth("pRider1", 270);
  store.setWidth("pRider2", 120);
  screen.frameStep(9);
  // 270: column 1 takes the rest (72) and is wider than column 3 at once.
  EXPECT_EQ(columns[1], (std::array<float, 5>{50, 72, 37, 68, 43}));
  EXPECT_FLOAT_EQ(store.width("sgRider1"), 270);
  // 120 would need negative columns: the fitting stops with each at 1 or more.
  for (float width : columns[2]) EXPECT_GE(width, 1);
  float sum = 0;
  for (float width : columns[2]) sum += width;
  EXPECT_FLOAT_EQ(store.width("sgRider2"), sum);
}

TEST_F(TRideScreenTest, CompressedRidersShareTheWidth) {
  view.inCompressedView = true;
  store.setRect("TabControl", {61, 0, 1297, 700});
  screen.frameStep(1);
  const float panel = store.width("pExercise");
  EXPECT_FLOAT_EQ(panel, 1366 - 61 - 12);
  store.setVisible("rRider1", true);
  store.setVisible("rRider2", false);
  screen.frameStep(2);
  EXPECT_FLOAT_EQ(store.width("rRider1"), (panel - 3) / 2);
  store.setVisible("rRider2", true);
  screen.frameStep(2);
  EXPECT_FLOAT_EQ(store.width("rRider1"), (panel - 6) * 0.3f);
  EXPECT_FLOAT_EQ(store.width("pRider2"), (panel - 6) * 0.3f);
}

TEST_F(TRideScreenTest, RingsSwitchWithTheViewNotOnASecondPass) {
  facts.phoneMode = true;
  view.inCompressedView = true;
  screen.frameStep(5);
  screen.frameStep(6);
  EXPECT_EQ(rings["pRider1Out"].thickness, 5);
  EXPECT_EQ(rings["pRider1In"].thickness, 8);
  EXPECT_EQ(rings["pRider1In"].margin, 13);
  EXPECT_EQ(rings["pRider2In"], (TRingOptions{8, 8, 13}));
  // FTP ring: inner thickness + inner margin - outer margin.
  EXPECT_EQ(rings["pRider1FTP"], (TRingOptions{16, 16, 5}));
  view.inCompressedView = false;
  screen.frameStep(5);
  screen.frameStep(6);
  EXPECT_EQ(rings["pRider1Out"].thickness, 3);
  EXPECT_EQ(rings["pRider1In"], (TRingOptions{5, 5, 10}));
  EXPECT_FLOAT_EQ(store.height("btRider1Pause"), 30);
  // A second pass in the same view leaves a ring changed by hand alone.
  rings["pRider1In"].margin = 12;
  screen.frameStep(5);
  EXPECT_EQ(rings["pRider1In"].margin, 12);
}

// The countdown box stands in the middle of the chart as the pass leaves
// it: the chart takes its width only after the strip's companions are
// placed, and a chart narrower than in the pass before (two riders on a
// small window, whose panels grow with their fonts) must not leave the box
// where the old chart had its middle until the next re-layout.
TEST_F(TRideScreenTest, CountdownBoxIsCentredOnTheChartTheRelayoutLeaves) {
  chartX = 217.5f;
  chartWidth = 127.33f;
  relayout();
  chartWidth = 117.66f;
  relayout();
  const TLogicalRect chart = store.rect("rExercise");
  const TLogicalRect box = store.rect("rCountdown");
  EXPECT_FLOAT_EQ(box.x, chart.x + (chart.width - box.width) / 2);
  EXPECT_FLOAT_EQ(box.y, chart.y + (chart.height - box.height) / 2);
  // Laid out again, the box stays.
  relayout();
  EXPECT_FLOAT_EQ(store.x("rCountdown"), box.x);
}

// ---- rider panels -------------------------------------------------------------------

TEST_F(TRideScreenTest, GridRowsGrowTheHeaderBySpare) {
  struct TCase {
    float height;  // spare = height - 5 x 22
    float header;
  };
  for (const TCase& c : {TCase{160, 26}, TCase{121, 22}, TCase{121.5f, 23}, TCase{122, 24},
                         TCase{128, 25}, TCase{134, 26}}) {
    SCOPED_TRACE(c.height);
    store.setHeight("sgRider1", c.height);
    screen.setRiderGridRowHeight(1, true);
    const std::array<float, 5>& r = rows[1];
    EXPECT_FLOAT_EQ(r[0], c.header);
    EXPECT_FLOAT_EQ(r[2], c.header);
    EXPECT_FLOAT_EQ(r[4], c.header);
    EXPECT_FLOAT_EQ(r[1], c.height - 4 * c.header);
  }
  EXPECT_EQ((std::array<float, 5>{26, 56, 26, 26, 26}),
            (store.setHeight("sgRider1", 160), screen.setRiderGridRowHeight(1, true), rows[1]));
}

TEST_F(TRideScreenTest, WattButtonsStayInsideTheirRowInEveryCase) {
  struct TCase {
    bool up, doubleUp, setup;
  };
  store.setWidth("rRider1", 270);
  store.setWidth("btRider1Down", 40);
  for (int pass = 0; pass < 2; ++pass)
    for (const TCase& c : {TCase{true, true, true}, TCase{true, true, false},
                           TCase{false, true, true}, TCase{true, false, false},
                           TCase{false, false, false}}) {
      SCOPED_TRACE(std::to_string(pass) + " " + std::to_string(c.up) + std::to_string(c.doubleUp) +
                   std::to_string(c.setup));
      store.setVisible("rRider1Up", c.up);
      store.setVisible("rRider1DoubleUp", c.doubleUp);
      store.setVisible("rRider1SetupBt", c.setup);
      screen.rearrangeWattButtons(true);
      float right = 0;
      for (const char* part : {"DoubleUp", "Up", "Down", "DoubleDown", "SetupBt"}) {
        const QString rect = QString("rRider1") + part;
        if (!store.visible(rect)) continue;
        EXPECT_GE(store.x(rect), 0);
        right = std::max(right, store.x(rect) + store.width(rect));
        // The image inside its rectangle.
        EXPECT_LE(store.x(QString("btRider1") + part) + 40, store.width(rect) + 0.01f) << part;
      }
      // The set-up rectangle too ends with the row.
      EXPECT_LE(right, 270.01f);
    }
}

// A connected trainer shows the watt buttons under the gauge: at every
// window size and zoom the rings end above their row, the name ends where
// the rings begin, and the set-up button's rectangle stays in the row.
TEST_F(TRideScreenTest, GaugeRingsNameAndWattButtonsKeepApart) {
  struct TCase {
    int width, height, zoom;
    bool compressed;
  };
  for (const TCase& c : {TCase{1024, 600, 100, false}, TCase{1024, 600, 150, false},
                         TCase{1600, 900, 150, false}, TCase{3440, 1440, 100, false},
                         TCase{1600, 900, 100, true}}) {
    SCOPED_TRACE(QString("%1x%2 %3 %4").arg(c.width).arg(c.height).arg(c.zoom).arg(c.compressed).toStdString());
    view.inCompressedView = c.compressed;
    store.setRect("TabControl", {61, 0, float(c.width) - 61, float(c.height)});
    setWindow(c.width, c.height);
    scale.loadTrackBarValue(c.zoom);
    scale.SetScaleValue();
    screen.rExerciseHeightOld = 0;
    for (const char* rider : {"1", "2"}) {
      store.setVisible(QString("rRider") + rider, true);
      store.setVisible(QString("rRider") + rider + "Watt", true);
    }
    relayout();
    relayout();
    for (const QString r : {"1", "2"}) {
      SCOPED_TRACE(r.toStdString());
      const TLogicalRect row = store.rect("rRider" + r + "Watt");
      const TLogicalRect gauge = store.rect("rRider" + r);
      EXPECT_GE(row.y, 0);
      EXPECT_LE(row.y + row.height, gauge.height + 0.01f);
      for (const char* part : {"Out", "In", "FTP", "Balance"}) {
        const TLogicalRect ring = store.rect("pRider" + r + part);
        EXPECT_GT(ring.height, 0) << part;
        EXPECT_LE(ring.y + ring.height, row.y + 0.01f) << part;
        EXPECT_LE(ring.x + ring.width, gauge.width + 0.01f) << part;
      }
      const TLogicalRect name = store.rect("lRider" + r + "Name");
      EXPECT_LE(name.x + name.width, store.x("pRider" + r + "Out") + 0.01f);
      const TLogicalRect setup = store.rect("rRider" + r + "SetupBt");
      EXPECT_LE(setup.x + setup.width, row.width + 0.01f);
    }
  }
}

// Without the watt buttons the rings keep their share of the gauge.
TEST_F(TRideScreenTest, RingsKeepTheirShareWithoutWattButtons) {
  store.setVisible("rRider1Watt", false);
  relayout();
  EXPECT_FLOAT_EQ(store.height("pRider1Out"), 0.7f * store.height("rRider1"));
}

TEST_F(TRideScreenTest, SetUpRowNeverReadsAHiddenRectangle) {
  // Up hidden, set-up shown: double down b + g, set-up b + 2g, whatever an
  // earlier case left in rRider1Down.
  store.setWidth("rRider1", 270);
  store.setWidth("btRider1Down", 40);
  store.setWidth("rRider1Down", 999);
  store.setVisible("rRider1Up", false);
  for (int pass = 0; pass < 3; ++pass) screen.rearrangeWattButtons(true);
  const float g = (270 - 3 * 40) / 4.0f;
  EXPECT_FLOAT_EQ(store.width("rRider1DoubleDown"), 40 + g);
  EXPECT_FLOAT_EQ(store.width("rRider1SetupBt"), 40 + 2 * g);
  EXPECT_FLOAT_EQ(store.x("rRider1SetupBt") + store.width("rRider1SetupBt"), 270);
}

TEST_F(TRideScreenTest, GearLabelFillsTheGapBetweenUpAndDown) {
  store.setWidth("rRider1", 270);
  store.setWidth("btRider1Down", 40);
  store.setVisible("rRider1DoubleUp", false);
  store.setVisible("rRider1SetupBt", false);
  screen.rearrangeWattButtons(true);
  EXPECT_FLOAT_EQ(store.x("lRider1Gear"), store.x("rRider1Up") + store.width("rRider1Up"));
  EXPECT_FLOAT_EQ(store.x("lRider1Gear") + store.width("lRider1Gear"), store.x("rRider1Down"));
  EXPECT_TRUE(store.visible("lRider1Gear"));
  store.setVisible("rRider1Up", false);
  screen.rearrangeWattButtons(true);
  EXPECT_FALSE(store.visible("lRider1Gear"));
}

TEST_F(TRideScreenTest, ValueColumnsByTheRidersSport) {
  store.setX("pRider1Out", 200);
  store.setX("pRider2Out", 200);
  facts.riders[0] = {true, true, 250, 0};    // a cyclist
  facts.riders[1] = {true, false, 250, 0};  // a runner without the running display
  TTestLog log;
  screen.rearrangeRiderValues();
  EXPECT_FLOAT_EQ(store.x("lRider1Name"), 6);
  EXPECT_FLOAT_EQ(store.x("lRider1Value3"), 66);
  EXPECT_FLOAT_EQ(store.x("lRider1Value4Lap"), 144);
  EXPECT_FLOAT_EQ(store.x("lRider2Name"), 2);
  EXPECT_FLOAT_EQ(store.x("lRider2Value2"), 66);
  EXPECT_FLOAT_EQ(store.x("lRider2Value2Lap"), 160);
  EXPECT_FLOAT_EQ(store.x("lRider2Type4"), 2);
  EXPECT_EQ(log.count("Rearrange Rider-Values: 200 200 270 false"), 2);
  // With the running display the runner's columns are the cyclist's.
  facts.runDisplay = true;
  screen.rearrangeRiderValues();
  EXPECT_FLOAT_EQ(store.x("lRider2Name"), 6);
  EXPECT_FLOAT_EQ(store.x("lRider2Value2"), 66);
  EXPECT_FLOAT_EQ(store.x("lRider2Value4Lap"), 144);
}

// A rider area narrowed beside the chart (two riders on a small window)
// still gives the unit column room for "km/h" in its font.
TEST_F(TRideScreenTest, TheUnitColumnHoldsTheSpeedUnitInANarrowRiderArea) {
  for (const float room : {90.0f, 130.0f, 200.0f}) {
    SCOPED_TRACE(room);
    store.setX("pRider2Out", room);
    facts.riders[1] = {true, true, 250, 0};
    const auto unitFont = [this](float size) {
      for (const char* row : {"2", "3", "4"}) store.setFontSize(QString("lRider2Type") + row, size);
      screen.rearrangeRiderValues();
    };
    unitFont(1);  // units that fit in their share
    const float valueWidth = store.width("lRider2Value3");
    unitFont(14);
    // The values keep their width; the lap column gives up the room.
    EXPECT_FLOAT_EQ(store.width("lRider2Value3"), valueWidth);
    const float unit = 4 * 14 * 0.55f;  // "km/h" as the fixture measures it
    for (const char* row : {"2", "3", "4"}) {
      const QString type = QString("lRider2Type") + row;
      EXPECT_GE(store.width(type), unit) << row;
      EXPECT_FLOAT_EQ(store.x(type) + store.width(type), store.x(QString("lRider2Value") + row)) << row;
    }
  }
}

// ---- exercise panel -----------------------------------------------------------------

// On a tab page the ride panel is the page's width, narrower than the window
// right of the folded menu by the tab control's gap and frame, and the
// progress area keeps its distance from the panel's right edge.
TEST_F(TRideScreenTest, OnATabPageThePanelIsThePagesWidth) {
  setWindow(1600, 900);
  const float beside = 1600 - 61;
  struct TCase {
    const char* parent;
    float width;
  };
  for (const TCase& c : {TCase{"layout", beside}, TCase{"tiTrainings", beside - 8 - 2},
                         TCase{"tiPlayer", beside - 8 - 2}, TCase{"tiBrowser", beside - 8 - 2}}) {
    SCOPED_TRACE(c.parent);
    store.setParent("pExercise", c.parent);
    relayout();
    EXPECT_FLOAT_EQ(store.width("pExercise"), c.width);
    EXPECT_FLOAT_EQ(store.x("rProgress") + store.width("rProgress"), c.width - 8);
    EXPECT_FLOAT_EQ(store.width("pQuick"), c.width - 6);
  }
  // The compressed view keeps its own rule.
  view.inCompressedView = true;
  screen.frameStep(1);
  EXPECT_FLOAT_EQ(store.width("pExercise"), beside - 12);
}

TEST_F(TRideScreenTest, RideButtonRowsByWorkout) {
  struct TCase {
    const char* name;
    bool free, all, distance;
    QStringList shown;
  };
  const TCase cases[] = {
      {"free", true, true, false, {"rPlay", "rStop"}},
      {"six", false, true, false,
       {"rStepBackward", "rBackward", "rPlay", "rStop", "rForward", "rStepForward"}},
      {"four", false, false, false, {"rStepBackward", "rPlay", "rStop", "rStepForward"}},
      {"distance", false, true, true, {"rStepBackward", "rPlay", "rStop", "rStepForward"}}};
  store.setWidth("rProgress", 320);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    facts.freeTraining = c.free;
    facts.workoutLoaded = true;
    facts.targetDistance = c.distance;
    screen.rearrangeRideButtons(c.all);
    float x = 0;
    for (const QString& rect : c.shown) {
      EXPECT_TRUE(store.visible(rect)) << rect.toStdString();
      EXPECT_FLOAT_EQ(store.x(rect), x) << rect.toStdString();
      x += store.width(rect);
    }
    EXPECT_FLOAT_EQ(x, 320);  // the row fills the progress area
    // Pause lies on play.
    EXPECT_EQ(store.x("rPause"), store.x("rPlay"));
    EXPECT_EQ(store.width("rPause"), store.width("rPlay"));
  }
}

TEST_F(TRideScreenTest, LegLabelsKeepTheirDistanceFromTheCentre) {
  for (float side : {100.0f, 160.0f}) {
    SCOPED_TRACE(side);
    store.setRect("pRider1Out", {0, 0, side, side});
    store.setY("rRider1Watt", side + 20);  // the play bar below the whole circle
    rings["pRider1Out"] = {3, 3, 5};
    rings["pRider1In"] = {8, 8, 11};
    screen.rearrangeExercisePanel("");
    // Ring of the circle: 8 + 11 - 5 = 14 thick, margin 5.
    const float unit = (side - 2 * 5 - 2 * 14) / 16;
    const float centre = store.y("pOut") + side / 2;
    EXPECT_FLOAT_EQ(store.y("lLegInfo") + store.height("lLegInfo"), centre - 3 * unit);
    EXPECT_FLOAT_EQ(store.y("lTimeLeg"), centre + 3 * unit);
    EXPECT_FLOAT_EQ(store.y("lWattLeg") + store.height("lWattLeg") / 2, centre);
  }
}

// The leg's gone and remaining times share the left half of the progress
// area under the circle: side by side, never one over the other, and the
// circle ends above the play bar at every window size and zoom.
TEST_F(TRideScreenTest, LegTimesAndCircleKeepApartFromEachOtherAndThePlayBar) {
  struct TCase {
    int width, height, zoom;
  };
  for (const TCase& c : {TCase{1024, 600, 100}, TCase{1024, 600, 150}, TCase{1600, 900, 100},
                         TCase{1600, 900, 150}, TCase{3440, 1440, 100}, TCase{3440, 1440, 150}}) {
    SCOPED_TRACE(QString("%1x%2 %3").arg(c.width).arg(c.height).arg(c.zoom).toStdString());
    setWindow(c.width, c.height);
    scale.loadTrackBarValue(c.zoom);
    scale.SetScaleValue();
    screen.rExerciseHeightOld = 0;
    relayout();
    relayout();
    const TLogicalRect gone = store.rect("lGoneTimeLeg");
    const TLogicalRect rest = store.rect("lResTimeLeg");
    const float progress = store.width("rProgress");
    EXPECT_GT(gone.width, 0);
    EXPECT_FLOAT_EQ(gone.x, 2);
    EXPECT_LT(gone.x + gone.width, rest.x);  // a gap, whatever the rounding
    EXPECT_FLOAT_EQ(rest.x + rest.width, progress / 2 - 2);
    const TLogicalRect circle = store.rect("pOut");
    EXPECT_LE(circle.y + circle.height, store.y("pPlay"));
    EXPECT_FLOAT_EQ(circle.width, circle.height);
    EXPECT_GE(circle.x, 0);
  }
}

// The next leg's column: its heading ("upcoming segment") on top, the leg's
// type and info on the circle's first line below it. On a wide window the
// compressed view's circle is tall and so are the value rows; the heading
// keeps to its own line above the first row, at every size and zoom.
TEST_F(TRideScreenTest, NextLegHeadingEndsAboveTheLegsTypeInEveryView) {
  struct TCase {
    int width, height, zoom;
  };
  for (bool compressed : {false, true})
    for (const TCase& c : {TCase{1024, 600, 100}, TCase{1024, 600, 150}, TCase{1600, 900, 100},
                           TCase{1600, 900, 150}, TCase{3440, 1440, 100}, TCase{3440, 1440, 150}}) {
      SCOPED_TRACE(QString("%1x%2 %3 %4").arg(c.width).arg(c.height).arg(c.zoom)
                       .arg(compressed ? "compressed" : "normal").toStdString());
      view.inCompressedView = compressed;
      setWindow(c.width, c.height);
      scale.loadTrackBarValue(c.zoom);
      scale.SetScaleValue();
      store.setRect("TabControl", {61, 0, float(c.width - 61), float(c.height - 30)});
      screen.rExerciseHeightOld = 0;
      relayout();
      relayout();
      const TLogicalRect heading = store.rect("lNextInfo");
      EXPECT_LT(heading.y + heading.height, store.y("lNextLegType"));
      EXPECT_LT(heading.y + heading.height, store.y("lNextLegInfo"));
      // Its own line (the fake's 1.2 of the size) fits, to a rounding.
      EXPECT_GE(heading.height + 0.01f, 1.2f * store.control("lNextInfo").fontSize);
      EXPECT_GE(store.control("lNextInfo").fontSize, 5);
    }
}

// With two riders the chart narrows and the gauges grow with the window:
// the workout's gone and remaining times stay apart inside the chart, and
// the main value's info stands under its lap value inside the gauge.
TEST_F(TRideScreenTest, WorkoutTimesAndGaugeInfoKeepApartWithTwoRiders) {
  struct TCase {
    int width, height, zoom;
  };
  const auto overlapping = [](const TLogicalRect& a, const TLogicalRect& b) {
    constexpr float e = 1e-3f;
    return a.x < b.x + b.width - e && b.x < a.x + a.width - e && a.y < b.y + b.height - e &&
           b.y < a.y + a.height - e;
  };
  store.setVisible("rRider2", true);
  for (const TCase& c : {TCase{1024, 600, 100}, TCase{1024, 600, 150}, TCase{1600, 900, 150},
                         TCase{3440, 1440, 100}, TCase{3440, 1440, 150}}) {
    SCOPED_TRACE(QString("%1x%2 %3").arg(c.width).arg(c.height).arg(c.zoom).toStdString());
    setWindow(c.width, c.height);
    scale.loadTrackBarValue(c.zoom);
    scale.SetScaleValue();
    screen.rExerciseHeightOld = 0;
    relayout();
    relayout();
    // The chart's width is the display's (what the riders and the
    // progress area leave): wide, as narrow as two riders leave it on a
    // small window, and narrower still at zoom 150 there, too narrow for
    // both times on one line even in the smallest font.
    for (float chart : {600.0f, 114.0f, 36.0f}) {
      store.setWidth("rExercise", chart);
      screen.rearrangeExerciseTimeLabels();
      const TLogicalRect strip = store.rect("rExercise");
      const TLogicalRect gone = store.rect("lGoneTimeExercise");
      const TLogicalRect rest = store.rect("lResTimeExercise");
      EXPECT_FALSE(overlapping(gone, rest)) << chart;
      for (const TLogicalRect& time : {gone, rest}) {
        EXPECT_GE(time.x, strip.x) << chart;
        EXPECT_LE(time.x + time.width, strip.x + strip.width) << chart;
        EXPECT_LE(time.y + time.height, strip.y + strip.height) << chart;
      }
      if (chart > 300) EXPECT_FLOAT_EQ(gone.y, rest.y);
    }
    for (const QString r : {"1", "2"}) {
      const TLogicalRect lap = store.rect("lRider" + r + "Value1Lap");
      const TLogicalRect info = store.rect("lRider" + r + "Info1");
      EXPECT_FALSE(overlapping(lap, info)) << r.toStdString();
      EXPECT_LE(info.y + info.height, store.height("rRider" + r)) << r.toStdString();
    }
  }
}

// On a chart just wide enough for both times on one line (one rider on a
// small window at zoom 150) the gone and remaining texts stay at least a
// digit apart: closer, "00:20 -22:40" reads as one span of time.
TEST_F(TRideScreenTest, WorkoutTimesOnOneLineStandADigitApart) {
  captions["lGoneTimeExercise"] = "00:20";
  captions["lResTimeExercise"] = "-22:40";
  setWindow(1024, 600);
  relayout();
  for (float chart = 100; chart <= 160; chart += 0.5f) {
    store.setWidth("rExercise", chart);
    screen.rearrangeExerciseTimeLabels();
    const TLogicalRect gone = store.rect("lGoneTimeExercise");
    const TLogicalRect rest = store.rect("lResTimeExercise");
    if (gone.y != rest.y) continue;  // one under the other
    const float font = store.control("lGoneTimeExercise").fontSize;
    // Whichever way the labels align their texts, the labels apart is
    // the least the texts are.
    EXPECT_GE(rest.x - (gone.x + gone.width) + 1e-3f, hooks.textWidth("0", font, false))
        << "chart " << chart << ", font " << font;
    for (const char* time : {"lGoneTimeExercise", "lResTimeExercise"})
      EXPECT_GE(store.width(time) + 1e-3f, hooks.textWidth(captions[time], font, false)) << chart << " " << time;
  }
}

// A workout's description badge before anything is ridden, on the strip's
// top-left corner (the display puts it at the chart's x): on charts as
// narrow as two riders leave them on a small window it stays inside the
// chart, left of the chart's middle, where a route's slope profile stands
// until the ride has passed a third, and above the workout's times, which
// the shown description moves to the strip's middle.
TEST_F(TRideScreenTest, DescriptionBadgeKeepsClearOfTheSlopeProfileAndTheTimes) {
  struct TCase {
    int width, height, zoom;
  };
  store.setVisible("rRider2", true);
  store.setVisible("rExerciseDescription", true);
  for (const TCase& c : {TCase{1024, 600, 150}, TCase{1024, 600, 100}, TCase{1600, 900, 150}}) {
    SCOPED_TRACE(QString("%1x%2 %3").arg(c.width).arg(c.height).arg(c.zoom).toStdString());
    setWindow(c.width, c.height);
    scale.loadTrackBarValue(c.zoom);
    scale.SetScaleValue();
    screen.rExerciseHeightOld = 0;
    relayout();
    relayout();
    // The width the display gives the chart: wide, one rider on the
    // small window at 150 % (177 pixels), two riders there.
    for (float chart : {600.0f, 118.0f, 114.0f}) {
      store.setWidth("rExercise", chart);
      store.setX("rExerciseDescription", store.x("rExercise"));
      screen.rearrangeExerciseTimeLabels();
      const TLogicalRect strip = store.rect("rExercise");
      const TLogicalRect badge = store.rect("rExerciseDescription");
      EXPECT_GT(badge.width, 0) << chart;
      EXPECT_GE(badge.y, strip.y) << chart;
      EXPECT_LE(badge.x + badge.width, strip.x + strip.width / 2) << chart;
      for (const char* time : {"lGoneTimeExercise", "lResTimeExercise"})
        EXPECT_LE(badge.y + badge.height, store.y(time)) << chart << " " << time;
    }
  }
}

TEST_F(TRideScreenTest, NextInfoBoxFitsItsTextOverTheChart) {
  store.setRect("rExercise", {234, 2, 700, 150});
  store.setVisible("pExercise", true);
  // One short line: W + px + 40 wide, centred.
  nextInfo = {"Ride easy"};
  screen.resizeNextInfo();
  const float px = 2 * store.x("mNextInfoT");
  EXPECT_FLOAT_EQ(store.width("mNextInfo"), 9 * 16 * 0.5f + px + 40);
  EXPECT_FLOAT_EQ(store.x("mNextInfo") + store.width("mNextInfo") / 2, 234 + 350);
  EXPECT_EQ(screen.resizeInfoMemo(), 1);  // one more pass at the next tick
  // A long line: 80 % of the chart, its wraps counted in the height.
  nextInfo = {QString(120, 'x')};
  screen.resizeNextInfo();
  EXPECT_FLOAT_EQ(store.width("mNextInfo"), 560);
  const float maxW = 560 - px - 40;
  const int lines = 1 + int(120 * 8 / maxW);
  EXPECT_FLOAT_EQ(store.height("mNextInfo"),
                  std::min(lines * 1.6f * 16 + 5 + 2 * store.y("mNextInfoT"), 0.8f * 150));
  // Nothing to say: hidden and its time to go cleared.
  nextInfo.clear();
  screen.resizeNextInfo();
  EXPECT_FALSE(store.visible("mNextInfo"));
  EXPECT_EQ(ttlCleared, 1);
  // A chart without a size: no division by a width of 0, no box.
  nextInfo = {"Ride easy"};
  store.setRect("rExercise", {0, 0, 0, 0});
  screen.resizeNextInfo();
  EXPECT_FALSE(store.visible("mNextInfo"));
  store.setRect("rExercise", {0, 0, 40, 40});  // a room of 0 or less
  store.setVisible("mNextInfo", true);
  screen.resizeNextInfo();
  EXPECT_FLOAT_EQ(store.width("mNextInfo"), 32);
}

// A leg's description over the chart of a small window (1024 x 600 at zoom
// 150 leaves it 117 wide): the box may not pass 80 % of the chart, so its
// font shrinks until the words, broken at spaces in the box's width as the
// label breaks them, fit its height; a roomy chart keeps the font.
TEST_F(TRideScreenTest, NextInfoTextFitsItsBoxOnANarrowChart) {
  // The window's own font, as the label draws it.
  const auto font = [](float size) {
    QFont f;
    f.setPixelSize(std::max(1, int(std::lround(size))));
    return f;
  };
  hooks.textWidth = [&font](const QString& text, float size, bool) {
    return float(QFontMetricsF(font(size)).horizontalAdvance(text));
  };
  hooks.textHeight = [&font](float size, bool) { return float(QFontMetricsF(font(size)).height()); };
  screen.setHooks(hooks);
  store.setVisible("pExercise", true);
  nextInfo = {"2.1 Climb:  Intensity Tempo for 08:00", " 4 % climb", " \u0245" "4%"};
  struct TCase {
    TLogicalRect chart;
    bool fontKept;
  };
  for (const TCase& c : {TCase{{234, 2, 117, 143}, false}, TCase{{234, 2, 700, 150}, true}}) {
    SCOPED_TRACE(c.chart.width);
    store.setRect("rExercise", c.chart);
    screen.resizeNextInfo();
    const TLogicalRect box = store.rect("mNextInfo");
    const TLogicalRect memo = store.rect("mNextInfoT");
    EXPECT_LE(box.width, 0.8f * c.chart.width + 0.01f);
    EXPECT_LE(box.height, 0.8f * c.chart.height + 0.01f);
    const float size = store.control("mNextInfo").fontSize;
    EXPECT_GE(size, 8);
    if (c.fontKept) EXPECT_FLOAT_EQ(size, 16);
    const QRectF text = QFontMetricsF(font(size)).boundingRect(
        QRectF(0, 0, memo.width, 10000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, nextInfo.join('\n'));
    EXPECT_LE(text.width(), memo.width) << "font " << size;
    EXPECT_LE(text.height(), memo.height) << "font " << size;
  }
}

// ---- fonts --------------------------------------------------------------------------

TEST_F(TRideScreenTest, WidthClassesHaveTheirUpperBoundsBelow) {
  struct TCase {
    float width, base;
  };
  for (const TCase& c : {TCase{899, 10}, TCase{900, 11}, TCase{999, 11}, TCase{1000, 12},
                         TCase{1099, 12}, TCase{1100, 13}, TCase{1200, 14}, TCase{1300, 15},
                         TCase{1399, 15}, TCase{1400, 16}, TCase{1500, 17}, TCase{1599, 17},
                         TCase{1600, 18}})
    EXPECT_FLOAT_EQ(TRideScreen::baseFontSize(c.width), c.base) << c.width;
}

TEST_F(TRideScreenTest, ASecondCallInTheSameClassChangesNoFont) {
  captions["btQuickPlus10"] = "+ 10 W";
  relayout();
  screen.setAutoFontSizes();
  std::map<QString, float> before;
  for (const QString& name : store.names()) before[name] = store.control(name).fontSize;
  setWindow(1380, 768);  // the same classes
  screen.setAutoFontSizes();
  for (const QString& name : store.names())
    EXPECT_EQ(store.control(name).fontSize, before[name]) << name.toStdString();
}

TEST_F(TRideScreenTest, OneMonitorHidesTheSwitchAndTakesDisplayZero) {
  screen.setAutoFontSizes();
  EXPECT_FALSE(switchShown);
  EXPECT_EQ(currentDisplay, 0);
  monitors = 2;
  currentDisplay = 1;
  screen.setAutoFontSizes();
  EXPECT_TRUE(switchShown);
  EXPECT_EQ(currentDisplay, 1);
}

TEST_F(TRideScreenTest, ATinyCircleTakesTheFallbackSizeOnce) {
  TTestLog log;
  store.setWidth("lLegInfo", 30);
  rings["pOut"] = {12, 12, 5};  // 6 wide inside: nothing fits
  screen.setAutoFontSizes();
  EXPECT_EQ(log.count("Break Auto-Size-Font: ", true), 1);
  EXPECT_FLOAT_EQ(store.control("lLegInfo").fontSize, 5);  // never below 5
  // No room at all: no loop, the floor size.
  rings["pOut"] = {20, 20, 5};
  screen.setAutoFontSizes();
  EXPECT_EQ(log.count("Break Auto-Size-Font: ", true), 1);
  EXPECT_FLOAT_EQ(store.control("lLegInfo").fontSize, 5);
  EXPECT_EQ(log.count("Base-Font-Size: ", true), 2);
}

TEST_F(TRideScreenTest, ARunShowsItsValuesSmallerAndPlain) {
  store.setWidth("lLegInfo", 126);
  screen.setAutoFontSizes();
  const float size = store.control("lLegInfo").fontSize;
  EXPECT_FLOAT_EQ(store.control("lRider1Value1").fontSize, 1.5f * size);
  EXPECT_FLOAT_EQ(store.control("lNextWattLeg").fontSize, size);
  facts.run = true;
  screen.setAutoFontSizes();
  EXPECT_FLOAT_EQ(store.control("lRider2Value1").fontSize, 1.2f * size);
  EXPECT_FLOAT_EQ(store.control("lNextWattLeg").fontSize, 0.8f * size);
  EXPECT_FLOAT_EQ(store.control("lRider1Info1").fontSize, 0.9f * size);
}

TEST_F(TRideScreenTest, ARunIsTheSportRunInAnyCaseElseTheRunningDisplay) {
  struct TCase {
    const char* sport;
    bool runDisplay, run;
  };
  for (const TCase& c : {TCase{"RUN", false, true}, TCase{"Run", false, true}, TCase{"run", false, true},
                         TCase{"Road", true, false}, TCase{"Running", false, false},
                         TCase{"", true, true}, TCase{"", false, false}})
    EXPECT_EQ(TRideScreen::countsAsRun(c.sport, c.runDisplay), c.run) << c.sport << " " << c.runDisplay;
}

TEST_F(TRideScreenTest, QuickCaptionsLoseTheirUnitOnceBelow1400AndGetItBack) {
  captions = {{"btQuickPlus10", "+ 10 W"}, {"btQuickMinus50", "-50 W"}, {"btQuickPlus1", "+1 W"},
              {"btQuickPlus25", "+25"}};
  setWindow(1300, 768);
  screen.setAutoFontSizes();
  screen.setAutoFontSizes();
  EXPECT_EQ(captions["btQuickPlus10"], "+ 10");
  EXPECT_EQ(captions["btQuickMinus50"], "-50");
  EXPECT_EQ(captions["btQuickPlus1"], "+1 W");  // keeps its caption
  EXPECT_FLOAT_EQ(store.control("btQuickPlus1").fontSize, 12);
  setWindow(1400, 768);
  screen.setAutoFontSizes();
  EXPECT_EQ(captions["btQuickPlus10"], "+ 10 W");
  EXPECT_EQ(captions["btQuickPlus25"], "+25 W");
  EXPECT_FLOAT_EQ(store.control("btQuickPlus1").fontSize, 14);
  screen.setAutoFontSizes();
  EXPECT_EQ(captions["btQuickPlus10"], "+ 10 W");
}

// ---- quick panel and background --------------------------------------------------------

TEST_F(TRideScreenTest, QuickButtonsByPanelWidth) {
  store.setVisible("rbQuick1", true);
  store.setRect("pQuick", {2, 150, 600, 60});
  screen.rearrangeQuickButtons();
  EXPECT_FLOAT_EQ(store.width("btQuickMinus50"), 57);
  EXPECT_TRUE(store.visible("btQuickPlus25"));
  store.setWidth("pQuick", 500);
  screen.rearrangeQuickButtons();
  EXPECT_NEAR(store.width("btQuickPlus1"), 59.67, 0.01);
  EXPECT_FALSE(store.visible("btQuickMinus25"));
  EXPECT_FALSE(store.visible("btQuickPlus25"));
  // Stepped heights on one base line.
  const float base = store.y("btQuickMinus50") + store.height("btQuickMinus50");
  EXPECT_FLOAT_EQ(store.height("btQuickMinus50"), 58);
  EXPECT_FLOAT_EQ(store.height("btQuickMinus10"), 52);
  EXPECT_FLOAT_EQ(store.height("btQuickPlus1"), 49);
  for (const char* b : {"btQuickMinus10", "btQuickMinus1", "btQuickPlus1", "btQuickPlus10", "btQuickPlus50"})
    EXPECT_FLOAT_EQ(store.y(b) + store.height(b), base) << b;
  EXPECT_FLOAT_EQ(store.x("rbQuick2"),
                  store.x("btQuickPlus50") + store.width("btQuickPlus50") + 20);
}

TEST_F(TRideScreenTest, QuickPanelShowsForTheFreeTrainingOnlyOffThePhone) {
  store.setVisible("pWorkouts", true);
  store.setVisible("pExercise", true);
  screen.frameStep(3);
  screen.frameStep(14);
  facts.freeTraining = true;
  screen.rearrangeQuickPanel();
  EXPECT_TRUE(store.visible("pQuick"));
  const float shown = 2 + screen.rExerciseHeight + 4 + 60 - 2 + 3;
  EXPECT_FLOAT_EQ(store.height("pExercise"), shown);
  EXPECT_FLOAT_EQ(store.y("pWorkouts"), shown);
  EXPECT_EQ(pagesLaidOut, 1);
  // Showing it again changes nothing.
  store.setHeight("pExercise", 1);
  screen.rearrangeQuickPanel();
  EXPECT_FLOAT_EQ(store.height("pExercise"), 1);
  EXPECT_EQ(pagesLaidOut, 1);
  facts.phoneMode = true;
  screen.rearrangeQuickPanel();
  EXPECT_FALSE(store.visible("pQuick"));
  EXPECT_FLOAT_EQ(store.height("pExercise"), 2 + screen.rExerciseHeight + 4);
}

TEST_F(TRideScreenTest, BackgroundCoversTheWindowAt16To9) {
  store.setRect("btQuestionNoLabel", {0, 0, 80, 20});
  setWindow(1600, 900);
  screen.displayBackground();
  EXPECT_EQ(store.rect("iBackground"), (TLogicalRect{0, 0, 1600, 900}));
  EXPECT_EQ(store.rect("rBackground"), (TLogicalRect{0, 0, 1600, 900}));
  EXPECT_FLOAT_EQ(store.x("btQuestionNoLabel"), 1600 - 80 - 100);
  setWindow(1200, 900);
  screen.displayBackground();
  const TLogicalRect picture = store.rect("iBackground");
  EXPECT_FLOAT_EQ(picture.height, 900);
  EXPECT_FLOAT_EQ(picture.width, 1600);
  EXPECT_FLOAT_EQ(picture.x, -200);  // equal overhang on both sides
  EXPECT_TRUE(store.visible("rBackground"));
}

// ---- icons --------------------------------------------------------------------------

TEST_F(TRideScreenTest, IconsFollowTheDoubleDownImage) {
  struct TCase {
    float a, background, fold, spacing;
  };
  for (const TCase& c : {TCase{40, 50, 40, 0}, TCase{46, 50, 44, 16}, TCase{60, 60, 44, 20}}) {
    SCOPED_TRACE(c.a);
    store.setRect("btRider1DoubleDown", {0, 15, c.a, c.a});
    screen.resizeIconButtons();
    EXPECT_FLOAT_EQ(store.width("btPlay"), c.a);
    EXPECT_FLOAT_EQ(store.width("bBrowserStop"), c.background);
    EXPECT_FLOAT_EQ(store.height("btPlayerPlay"), c.background);
    EXPECT_FLOAT_EQ(store.width("btTrainingsShare"), c.background);
    EXPECT_FLOAT_EQ(store.width("iEditorFoldSimple"), c.fold);
    EXPECT_FLOAT_EQ(store.x("btPlayerStepBackward"), 5 + c.background + c.spacing);
  }
}

// ---- the whole ride screen ----------------------------------------------------------

// The player's, the trainings' and the group session's controls are not
// built yet, and a window may lack any of the ride screen's: every routine
// runs on an empty store without its widget hooks.
TEST(TRideScreenAlone, RoutinesRunWithoutTheirControls) {
  TRideScreenParts parts;
  parts.window.geometry = QRect(0, 0, 1366, 768);
  parts.scale.InitDisplayValues();
  TRideScreen& screen = parts.screen;
  TLayoutFlags& view = parts.view;
  const TGeometryStore& store = parts.store;
  for (bool compressed : {false, true}) {
    view.inCompressedView = compressed;
    for (int step = 1; step <= 15; ++step) screen.frameStep(step);
    for (int rider : {1, 2}) {
      screen.bringRiderControlsToFront(rider);
      screen.setRiderGridRowHeight(rider, true);
    }
    screen.rearrangeExercisePanel("LAYOUT");
    screen.setAutoFontSizes();
    screen.resizeIconButtons();
    screen.rearrangeRideLabels();
    screen.resizeNextInfo();
    screen.rearrangeQuickButtons();
    screen.rearrangeQuickPanel();
    screen.positionRaceLogo();
    screen.displayBackground();
  }
  // No division by a missing control's size of 0 (the leg times' height
  // may come out below 0 without a play bar: the widgets take 0).
  for (const QString& name : store.names()) {
    const TLogicalRect r = store.rect(name);
    for (float value : {r.x, r.y, r.width, r.height}) EXPECT_TRUE(std::isfinite(value)) << name.toStdString();
  }
}

TEST_F(TRideScreenTest, AThirdPassEqualsTheSecond) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    view.inCompressedView = compressed;
    store.setRect("TabControl", {61, 0, 1297, 700});
    relayout();
    relayout();
    const auto second = rects();
    relayout();
    EXPECT_EQ(rects(), second);
  }
}

}  // namespace
