/*
 * Checks how TWindowScale turns a window's client size and a zoom in percent into a logical size,
 * and how it takes over a display's scale and work area. A fake window and fake screens stand in
 * for the desktop, and hooks count the re-layouts, settings changes and frame updates it asks for.
 * The tests load a zoom, apply it or send a button or track bar event, and compare sizes and
 * counts.
 */
#include "app/layout/window_scale.h"
#include "foundation/config_list.h"
#include "layout_fakes.h"

#include <gtest/gtest.h>

namespace {

struct TWindowScaleTest : ::testing::Test {
  TFakeWindow window;
  TFakeScreens screens;
  TWindowScale scale{window, screens};
  int resizes = 0;
  int configChanges = 0;
  int frames = 0;
  std::vector<double> zooms;

  void SetUp() override {
    TWindowScaleHooks hooks;
    hooks.myResize = [this](TZoomSender) { ++resizes; };
    hooks.markConfigChanged = [this] { ++configChanges; };
    hooks.setTabControlHeight = [this] { ++frames; };
    hooks.zoomApplied = [this](double zoom) { zooms.push_back(zoom); };
    scale.setHooks(hooks);
  }
  void zoomTo(int percent) {
    scale.loadTrackBarValue(percent);
    scale.SetScaleValue();
  }
};

TEST(SnapOsScale, QuarterStepsWithinOpenWindows) {
  struct TCase {
    double measured, expected;
  };
  // 1.05 and 1.3 lie 0.05 from a quarter step and stay as measured; 1.96 and 0.96 lie 0.04 away
  // and go to 2 and 1.
  for (const TCase& c : {TCase{1.1, 1.1}, TCase{1.9, 1.9}, TCase{1.05, 1.05}, TCase{1.26, 1.25},
                         TCase{1.96, 2}, TCase{0.96, 1}, TCase{2.97, 3}, TCase{3.2, 3.2},
                         TCase{1.3, 1.3}}) {
    EXPECT_DOUBLE_EQ(snapOsScale(c.measured), c.expected) << c.measured;
  }
}

TEST_F(TWindowScaleTest, LogicalSizeIsClientSizeOverZoomNarrowedByWidthFix) {
  zoomTo(125);
  EXPECT_FLOAT_EQ(scale.getXWidth(), 1200);
  EXPECT_FLOAT_EQ(scale.getXHeight(), 720);
  // 1500 px at zoom 1.25 make 1200 logical; the fix takes 60 of them, 5 percent, while
  // unreducedWidth still gives 1200.
  scale.cbConfigWidthFixChange(5, false);
  scale.InitDisplayValues();
  EXPECT_FLOAT_EQ(scale.getXWidth(), 1140);
  EXPECT_FLOAT_EQ(scale.unreducedWidth(), 1200);
  EXPECT_EQ(configChanges, 0);  // set by code, not by the user
}

TEST_F(TWindowScaleTest, ZoomButtonsStayWithinTheTrackBar) {
  struct TCase {
    int value;
    TZoomSender sender;
    int expected;
  };
  // A step is 10 percent, held between 50 and 150: 145 plus 10 would be 155 and stops at 150, 55
  // less 10 would be 45 and stops at 50.
  for (const TCase& c : {TCase{50, TZoomSender::minus, 50}, TCase{145, TZoomSender::plus, 150},
                         TCase{55, TZoomSender::minus, 50}, TCase{100, TZoomSender::plus, 110},
                         TCase{150, TZoomSender::plus, 150}}) {
    scale.loadTrackBarValue(c.value);
    scale.btConfigScaleMinusClick(c.sender);
    EXPECT_EQ(scale.trackBarValue(), c.expected) << c.value;
  }
}

TEST_F(TWindowScaleTest, ButtonAtItsLimitChangesNothing) {
  zoomTo(50);
  const int before = resizes;
  scale.btConfigScaleMinusClick(TZoomSender::minus);
  EXPECT_EQ(resizes, before);
  EXPECT_EQ(configChanges, 0);
}

TEST_F(TWindowScaleTest, TrackBarEventsFromTheButtonsAreIgnored) {
  zoomTo(100);
  TWindowScaleHooks hooks;
  int trackBarEvents = 0;
  // The widget reports the value the button set, as a slider does.
  hooks.showTrackBarValue = [&](int value) {
    ++trackBarEvents;
    scale.tbConfigScaleValueChanged(value);
  };
  hooks.myResize = [this](TZoomSender) { ++resizes; };
  scale.setHooks(hooks);
  scale.btConfigScaleMinusClick(TZoomSender::plus);
  EXPECT_EQ(trackBarEvents, 1);
  EXPECT_EQ(resizes, 1);  // one re-layout, not a second one from the track bar
  EXPECT_DOUBLE_EQ(scale.zoom(), 1.1);
}

TEST_F(TWindowScaleTest, UnchangedZoomKeepsLogicalSizeButStillLaysOut) {
  zoomTo(100);
  scale.InitDisplayValues();
  window.geometry = QRect(0, 0, 1000, 700);  // resized, not yet noticed
  // The value is the one already applied, so the width stays 1500 rather than the window's new
  // 1000; the event still counts as a settings change.
  scale.tbConfigScaleValueChanged(100);
  EXPECT_FLOAT_EQ(scale.getXWidth(), 1500);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(configChanges, 1);
}

TEST_F(TWindowScaleTest, SizeWindowTakesTheWorkAreaUndivided) {
  // Displays count from 0, so index 1 is the second one. Its 1.26 becomes 1.25, yet the width
  // stays 2560 instead of 2560 / 1.25 = 2048.
  screens.displays = {{1, QRect(0, 0, 1920, 1040)}, {1.26, QRect(1920, 0, 2560, 1400)}};
  scale.setCurrentDisplay(1);
  scale.SizeWindow(true);
  EXPECT_DOUBLE_EQ(scale.osScale(), 1.25);
  EXPECT_EQ(window.geometry, QRect(1920, 0, 2560, 1400));
  EXPECT_EQ(window.state, TWindowState::maximised);
  EXPECT_FLOAT_EQ(scale.getXWidth(), 2560);
}

TEST_F(TWindowScaleTest, PrimaryDisplayScaleIsNotSnapped) {
  screens.displays = {{1.1, QRect(0, 0, 1920, 1040)}};
  scale.initScale();
  EXPECT_DOUBLE_EQ(scale.osScale(), 1.1);
}

TEST_F(TWindowScaleTest, MissingDisplayKeepsSizeButStillMaximisesAndComputes) {
  // No display has this index: the scale stays 1 and the window keeps its 1500x900, but it is
  // still maximised and the frame hook runs once.
  scale.setCurrentDisplay(3);
  scale.SizeWindow(true);
  EXPECT_DOUBLE_EQ(scale.osScale(), 1);
  EXPECT_EQ(window.geometry, QRect(0, 0, 1500, 900));
  EXPECT_EQ(window.state, TWindowState::maximised);
  EXPECT_FLOAT_EQ(scale.getXWidth(), 1500);
  EXPECT_EQ(frames, 1);
}

TEST_F(TWindowScaleTest, SettingsAreStoredUnderTheirKeys) {
  scale.loadTrackBarValue(120);
  scale.loadWidthFixIndex(3);
  TConfigList config;
  scale.storeSettings(config);
  // The fallback 0 differs from both stored values, so a missing key fails the check.
  EXPECT_EQ(config.getIntValue("DisplayScale", 0), 120);
  EXPECT_EQ(config.getIntValue("DisplayWidth", 0), 3);
}

}  // namespace
