// Which rider panels show and how the set-up overlays are laid out, on the
// geometry store: only rider 2 active with devices, an active rider without
// a device, the quick buttons' rider, a new rider count with a workout, the
// exit square and toggles by the overlay's height, the labels' font by the
// toggle's width.

#include "app/display/rider_panels.h"
#include "ui/logical_geometry.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

struct TPanelsRig {
  TGeometryStore store;
  TRiderPanels panels{store, nullptr};
  std::array<bool, 2> active{false, false}, devices{false, false};
  QList<int> quick;
  int prepared = 0, relayouts = 0;
  bool workout = true;

  TPanelsRig() {
    TRiderPanelHooks& h = panels.hooks;
    h.active = [this](int r) { return active[size_t(r - 1)]; };
    h.hasAnyDevice = [this](int r) { return devices[size_t(r - 1)]; };
    h.chooseQuickRider = [this](int r) { quick << r; };
    h.relayout = [this] { ++relayouts; };
    h.workoutLoaded = [this] { return workout; };
    h.prepareWorkout = [this] { ++prepared; };
  }
};

}  // namespace

TEST(RiderPanels, OnlyRiderTwoWithDevicesShowsHisGaugeAndTakesTheQuickButtons) {
  TPanelsRig rig;
  rig.active = {true, true};
  rig.devices = {false, true};
  rig.panels.configureRiderDisplay();
  EXPECT_EQ(rig.panels.shown(), (std::array<bool, 2>{false, true}));
  EXPECT_FALSE(rig.store.visible("rRider1"));
  EXPECT_TRUE(rig.store.visible("rRider2"));
  EXPECT_FALSE(rig.store.visible("pRider2"));  // the gauge view first
  EXPECT_EQ(rig.quick, QList<int>{2});
  EXPECT_EQ(rig.panels.getVisibleRiderCount(), 1);
  EXPECT_EQ(rig.relayouts, 1);
  // Inactive with devices: not shown either.
  rig.active = {false, false};
  rig.devices = {true, true};
  rig.panels.configureRiderDisplay();
  EXPECT_EQ(rig.panels.getVisibleRiderCount(), 0);
  EXPECT_EQ(rig.quick.last(), 1);
}

// A rider who gets his first device on the Rider tab shows at the next
// save; saves that change nothing lay nothing out again.
TEST(RiderPanels, FollowingTheRidersShowsOnlyWhatChanged) {
  TPanelsRig rig;
  rig.active = {true, false};
  rig.panels.configureRiderDisplay();
  ASSERT_EQ(rig.panels.getVisibleRiderCount(), 0);
  const int relayouts = rig.relayouts;
  rig.panels.followRiders();
  EXPECT_EQ(rig.relayouts, relayouts);

  rig.devices = {true, true};
  rig.panels.followRiders();
  EXPECT_TRUE(rig.store.visible("rRider1"));
  EXPECT_FALSE(rig.store.visible("rRider2"));  // not active
  EXPECT_EQ(rig.relayouts, relayouts + 1);
  rig.panels.followRiders();
  EXPECT_EQ(rig.relayouts, relayouts + 1);

  // The last device removed: the rider goes.
  rig.devices = {false, true};
  rig.panels.followRiders();
  EXPECT_EQ(rig.panels.getVisibleRiderCount(), 0);
}

TEST(RiderPanels, WithBothRidersTheQuickChoiceStays) {
  TPanelsRig rig;
  rig.active = rig.devices = {true, true};
  rig.panels.configureRiderDisplay();
  EXPECT_EQ(rig.quick, QList<int>{1});
  rig.panels.rbQuick1Checked = false;
  rig.panels.rbQuick2Checked = true;
  rig.panels.configureRiderDisplay();
  EXPECT_EQ(rig.quick, QList<int>{1});
  EXPECT_TRUE(rig.panels.rbQuick2Checked);
}

// The line between the riders, the quick buttons' radio images and each
// rider's own pause show only with both riders; in a race the pause is
// the race's.
TEST(RiderPanels, WhatOnlyTwoRidersNeedShowsWithBothAndOwnPausesNotInARace) {
  struct Row {
    const char* what;
    std::array<bool, 2> riders;
    bool race;
    bool between, pauses;
  };
  const Row rows[] = {
      {"both riders", {true, true}, false, true, true},
      {"both riders in a race", {true, true}, true, true, false},
      {"rider 1 only", {true, false}, false, false, false},
      {"rider 2 only", {false, true}, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TPanelsRig rig;
    rig.panels.hooks.raceEventOpen = [&row] { return row.race; };
    // Shown before: a rider who goes takes them along.
    rig.active = rig.devices = {true, true};
    rig.panels.configureRiderDisplay();
    rig.active = rig.devices = row.riders;
    rig.panels.configureRiderDisplay();
    EXPECT_EQ(rig.store.visible("lRider2Diff"), row.between);
    EXPECT_EQ(rig.store.visible("rbQuick1"), row.between);
    EXPECT_EQ(rig.store.visible("rbQuick2"), row.between);
    for (const char* pause : {"btRider1Play", "btRider1Pause", "btRider2Play", "btRider2Pause"})
      EXPECT_EQ(rig.store.visible(pause), row.pauses) << pause;
  }
}

TEST(RiderPanels, ANewRiderCountPreparesTheLoadedWorkoutAgain) {
  TPanelsRig rig;
  rig.active = rig.devices = {true, false};
  rig.panels.configureRiderDisplay();
  EXPECT_EQ(rig.prepared, 0);  // never prepared yet (-1)
  rig.panels.lastRiderCount = 1;
  rig.active = rig.devices = {true, true};
  rig.panels.configureRiderDisplay();
  EXPECT_EQ(rig.prepared, 1);
  EXPECT_EQ(rig.panels.lastRiderCount, 2);
  rig.panels.configureRiderDisplay();
  EXPECT_EQ(rig.prepared, 1);
  rig.workout = false;
  rig.active = {true, false};
  rig.panels.configureRiderDisplay();
  EXPECT_EQ(rig.prepared, 1);
}

TEST(RiderPanels, TheSetUpOverlayByItsHeight) {
  struct Row {
    float height;
    TLogicalRect exit;
    float toggle;
  };
  const Row rows[] = {{100, {300 - 30, 2, 28, 28}, 33}, {150, {300 - 34, 4, 30, 30}, 33}, {301, {300 - 34, 4, 30, 30}, 66}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.height);
    TPanelsRig rig;
    rig.store.setRect("rRider1", {5, 10, 300, row.height});
    rig.store.setRect("rRider2", {400, 10, 300, row.height});
    rig.panels.rearrangeRiderSetupPanels(true);
    rig.panels.rearrangeRiderSetupPanels(false);
    EXPECT_EQ(rig.store.rect("rRider1Setup"), (TLogicalRect{5, 10, 300, row.height}));
    EXPECT_EQ(rig.store.rect("rRider1SetupExit"), row.exit);
    EXPECT_EQ(rig.store.rect("rRider2SetupExit"), row.exit);
    for (const char* toggle : {"btRider1SetupChangeMode", "btRider2ERGSIM"}) {
      EXPECT_EQ(rig.store.height(toggle), row.toggle);
      EXPECT_EQ(rig.store.width(toggle), 280);
    }
    // Three toggles and four equal gaps under the exit area.
    const float exitBottom = row.exit.y + row.exit.height;
    const float gap = (row.height - 3 * row.toggle - exitBottom) / 4;
    EXPECT_FLOAT_EQ(rig.store.y("btRider1SetupChangeMode"), exitBottom + gap);
    EXPECT_FLOAT_EQ(rig.store.y("btRider1ERGSIM"), exitBottom + 3 * gap + 2 * row.toggle);
    // The right ring mirrors the left one.
    const TLogicalRect left = rig.store.rect("cRider1ERGSIM_L"), right = rig.store.rect("cRider1ERGSIM_R");
    EXPECT_FLOAT_EQ(right.x, 280 - right.width - left.x);
  }
}

TEST(RiderPanels, TheTogglesLabelFontFollowsTheirWidth) {
  const std::pair<float, float> rows[] = {{170, 14}, {401, 24}, {301, 22}, {201, 18}, {181, 16}, {160, 12}};
  for (const auto& [width, font] : rows) EXPECT_EQ(TRiderPanels::toggleFontSize(width), font) << width;
}
