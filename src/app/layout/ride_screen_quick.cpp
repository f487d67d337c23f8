// The quick panel under the chart, the race logo and the window's
// background picture.
#include "app/layout/ride_screen.h"

#include "app/layout/window_scale.h"
#include "foundation/mlog.h"
#include "ui/logical_geometry.h"
#include "foundation/string_utils.h"

#include <cmath>

namespace {

constexpr float kCompactButton = 50;  // narrower buttons make the row compact
constexpr float kRadio = 20;
constexpr float kAspect = 16.0f / 9.0f;

// lower is taken off a button's height, so its top drops while its bottom stays level with its
// neighbours.
struct TQuickButton {
  const char* name;
  float lower;  // how much lower than the ±50 buttons
  bool compactHidden;
};
// Listed from left to right: rearrangeQuickButtons() places the buttons by adding up widths and
// counts on btQuickPlus50 being the last.
constexpr TQuickButton kQuickRow[] = {
    {"btQuickMinus50", 0, false}, {"btQuickMinus25", 3, true}, {"btQuickMinus10", 6, false},
    {"btQuickMinus1", 9, false},  {"btQuickPlus1", 9, false},   {"btQuickPlus10", 6, false},
    {"btQuickPlus25", 3, true},   {"btQuickPlus50", 0, false}};


}  // namespace

void TRideScreen::rearrangeQuickPanel() {
  const TRideFacts ride = facts();
  const float bare = store.y("rExercise") + rExerciseHeight + 4;
  const bool shown = !ride.phoneMode && (ride.freeTraining || (ride.ftpTest && ride.quickEnabled));
  // The store's visible flag is the memory of the last call; the heights and the tab control below
  // are touched only when the panel appears or disappears.
  if (shown == store.visible("pQuick")) return;
  store.setVisible("pQuick", shown);
  // With rExercise ending at 100, bare is 104; a pQuick 40 high then makes pExercise 40 - 2 + 104
  // + 3 = 145 high.
  store.setHeight("pExercise", shown ? store.height("pQuick") - 2 + bare + 3 : bare);
  if (hooks.compressedTabActive && hooks.compressedTabActive()) return;
  if (!store.visible("pWorkouts") && hooks.configTabActive && hooks.configTabActive()) return;
  const float xheight = scale.getXHeight();
  store.setY("TabControl", 0);
  store.setHeight("TabControl", xheight - 2);
  if (hooks.myResizeTabControl) hooks.myResizeTabControl();
  if (!store.visible("pWorkouts")) return;
  // The workouts start right under pExercise, or at the window's top while it is hidden, and take
  // the height that is left.
  const float top = store.visible("pExercise") ? store.y("pExercise") + store.height("pExercise") : 0;
  store.setY("pWorkouts", top);
  store.setHeight("pWorkouts", xheight - top);
  store.setHeight("sgExercises", store.height("pWorkouts") - store.y("sgExercises") - 3);
}

void TRideScreen::rearrangeQuickButtons() {
  const float width = store.width("pQuick");
  const float height = store.height("pQuick");
  const bool radio = store.visible("rbQuick1");
  // Without radio images the 24 is seven gaps of 2 and a margin of 5 at both ends. With them, 60
  // stays free on the left and 70 on the right.
  float button = radio ? (width - 144) / 8 : (width - 24) / 8;
  const float first = radio ? 60 : 5;
  const bool compact = button < kCompactButton;
  // Six buttons share the row once the ±25 ones are gone. A width of 384 without radio images
  // gives 45, which is under 50, so the buttons become 362 / 6 = 60.3 wide.
  if (compact) button = radio ? (width - 142) / 6 : (width - 22) / 6;
  mlog::info("rearrangeQuickButtons " + QString::number(scale.getXWidth()) + " " +
             QString::number(width) + " " + QString::number(button) + " " + TStringUtils::BoolToStr(compact) +
             " " + TStringUtils::BoolToStr(radio) + " " + TStringUtils::BoolToStr(store.visible("rbQuick2")));
  store.setRect("rbQuick1", {20, (height - kRadio) / 2, kRadio, kRadio});
  float x = first;
  const float tallest = height - 2;
  for (const TQuickButton& b : kQuickRow) {
    const bool hidden = compact && b.compactHidden;
    if (b.compactHidden) store.setVisible(b.name, !compact);
    // Skipping before x moves on closes the gap a hidden button would leave.
    if (hidden) continue;
    const float h = tallest - b.lower;
    // For a panel 40 high, the ±50 buttons run from 1 to 39 and the ±1 buttons, 9 lower, from 10
    // to 39.
    store.setRect(b.name, {x, height - h - 1, button, h});
    x += button + 2;
  }
  // Read after the loop, since the second radio image follows the row's new right end.
  const TLogicalRect last = store.rect("btQuickPlus50");
  store.setRect("rbQuick2", {last.x + last.width + 2 + 18, store.y("rbQuick1"), kRadio, kRadio});
}

void TRideScreen::positionRaceLogo() { placeRaceLogo(store); }

void TRideScreen::placeRaceLogo(TGeometryStore& store) {
  // Only a race scene made its logo.
  if (!store.contains("raceLogo")) return;
  const TLogicalRect row = store.rect("pReconnectSome");
  store.setRect("raceLogo", {row.x, 0, row.width - store.width("rGroupSessionTime"),
                             store.height("rExercise")});
}

void TRideScreen::displayBackground() {
  const float xwidth = scale.getXWidth();
  const float xheight = scale.getXHeight();
  store.setRect("rBackground", {0, 0, xwidth, xheight});
  // Covers the window at 16:9; the overhang is cut by the window.
  float width = xwidth, height = xwidth / 16 * 9;
  // The height test also keeps the division from a zero height. A window of 1600 x 1000 has the
  // ratio 1.6, so the picture becomes 1777.8 x 1000 and starts at x = -88.9.
  if (xheight > 0 && xwidth / xheight < kAspect) {
    height = xheight;
    width = xheight / 9 * 16;
  }
  store.setRect("iBackground", {(xwidth - width) / 2, (xheight - height) / 2, width, height});
  store.setVisible("rBackground", true);
  store.bringToFront("rBackground");
  const TLogicalRect label = store.rect("btQuestionNoLabel");
  store.setX("btQuestionNoLabel", width - label.width - 100);
  store.setY("btQuestionNoLabel", height - label.height - 40);
  mlog::info("displayBackground: " + QString::number(xwidth) + "*" + QString::number(xheight) +
             " " + QString::number(store.x("rBackground")) + "*" +
             QString::number(store.y("rBackground")));
}
