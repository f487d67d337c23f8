/*
 * Decides whether riders 1 and 2 are shown and writes the result to the geometry store and, if
 * there is one, the rider display. configureRiderDisplay() runs the whole chain and settles shown_
 * for both riders first, because the items between them, the quick buttons and the later hooks
 * build on it. followRiders() starts that chain only when the result would differ. Separately,
 * rearrangeRiderSetupPanels() computes the set-up overlays, rider 1 before rider 2, since the
 * second pass reuses sizes from the first.
 */
#include "app/display/rider_panels.h"

#include "app/display/rider_display.h"
#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

#include <QWidget>

namespace {

// The toggles are laid out from top to bottom in this order, and the gap formula in
// rearrangeRiderSetupPanels() counts on three of them.
const char* const kToggles[] = {"SetupChangeMode", "SetupScopeMode", "ERGSIM"};

QString n(int rider) { return QString::number(rider); }

// The rings, dots and labels of one toggle ("cRider1SetupChangeMode_L" …;
// the ERG/SIM toggle names its dots "x" and "y").
struct TToggleNames {
  // toggleNames() fills these by position, so this order and its return list have to match.
  QString button, leftRing, leftDot, rightRing, rightDot, leftLabel, rightLabel;
};

TToggleNames toggleNames(int rider, const QString& toggle) {
  const QString r = n(rider);
  const bool ergSim = toggle == "ERGSIM";
  return {"btRider" + r + toggle,
          "cRider" + r + toggle + "_L",
          "cRider" + r + toggle + (ergSim ? "x" : "X"),
          "cRider" + r + toggle + "_R",
          "cRider" + r + toggle + (ergSim ? "y" : "Y"),
          "lRider" + r + toggle + "_L",
          "lRider" + r + toggle + "_R"};
}

}  // namespace

void TRiderPanels::showRider(int rider, bool shown) {
  // rider must be 1 or 2, as it indexes the two entries. The store below is written even without a
  // display, and getVisibleRiderCount() counts from the store alone.
  shown_[size_t(rider - 1)] = shown;
  // A rider shown again starts in the gauge view.
  if (display) {
    TRiderGridView& view = display->view(rider);
    view.tablePanel()->hide();
    view.gauge()->setVisible(shown);
    view.model().visible = shown;
    view.model().tableVisible = false;
  }
  store.setVisible("pRider" + n(rider), false);
  store.setVisible("rRider" + n(rider), shown);
  store.setVisible("sgRider" + n(rider), shown);
}

bool TRiderPanels::riderToShow(int rider) const {
  // A hook that is not set counts as a no.
  return hooks.active && hooks.active(rider) && hooks.hasAnyDevice && hooks.hasAnyDevice(rider);
}

void TRiderPanels::configureRiderDisplay() {
  for (int rider : {1, 2}) showRider(rider, riderToShow(rider));
  if (hooks.shownDecided) hooks.shownDecided(shown_);
  showBetweenRiders();
  chooseQuick();
  if (hooks.relayout) hooks.relayout();
  const int count = getVisibleRiderCount();
  // With 1 remembered and 2 riders now shown, the workout is prepared again and 2 is remembered;
  // without a loaded workout the old number stays. displayExercise follows so that it draws the
  // workout as newly prepared.
  if (lastRiderCount >= 0 && lastRiderCount != count && hooks.workoutLoaded && hooks.workoutLoaded()) {
    mlog::info("Riders shown " + QString::number(lastRiderCount) + " -> " + QString::number(count) +
               ": the workout is prepared again");
    if (hooks.prepareWorkout) hooks.prepareWorkout();
    lastRiderCount = count;
  }
  if (hooks.displayExercise) hooks.displayExercise();
}

void TRiderPanels::followRiders() {
  if (riderToShow(1) == shown_[0] && riderToShow(2) == shown_[1]) return;
  mlog::info("The riders to show changed");
  configureRiderDisplay();
}

// What only two riders need: the line between their displays, the radio
// images that choose the quick buttons' rider and each rider's own pause
// (not in a race, whose pauses the race decides).
void TRiderPanels::showBetweenRiders() {
  const bool both = shown_[0] && shown_[1];
  store.setVisible("lRider2Diff", both);
  for (const char* radio : {"rbQuick1", "rbQuick2"}) store.setVisible(radio, both);
  const bool ownPause = both && !(hooks.raceEventOpen && hooks.raceEventOpen());
  for (int rider : {1, 2}) {
    store.setVisible("btRider" + n(rider) + "Play", ownPause);
    store.setVisible("btRider" + n(rider) + "Pause", ownPause);
  }
}

// The quick buttons act on the one rider shown; with both, the choice made
// stays (rider 1 when none was made).
void TRiderPanels::chooseQuick() {
  const bool one = shown_[0], two = shown_[1];
  int rider = 1;
  if (one && two) {
    // A choice already made returns here without calling the hook. Otherwise the hook runs even if
    // the rider is the same as before, and with neither rider shown it gets rider 1.
    if (rbQuick2Checked && !rbQuick1Checked) return;
    if (rbQuick1Checked) return;
  } else if (two) {
    rider = 2;
  }
  rbQuick1Checked = rider == 1;
  rbQuick2Checked = rider == 2;
  if (hooks.chooseQuickRider) hooks.chooseQuickRider(rider);
}

int TRiderPanels::getVisibleRiderCount() const {
  int count = 0;
  for (int rider : {1, 2})
    if (store.visible("pRider" + n(rider)) || store.visible("rRider" + n(rider))) ++count;
  return count;
}

float TRiderPanels::toggleFontSize(float toggleWidth) {
  // A width exactly on a limit takes the smaller size: 200 gives 16, 201 gives 18.
  if (toggleWidth > 400) return 24;
  if (toggleWidth > 300) return 22;
  if (toggleWidth > 200) return 18;
  if (toggleWidth > 180) return 16;
  if (toggleWidth > 160) return 14;
  return 12;
}

void TRiderPanels::rearrangeRiderSetupPanels(bool rider1) {
  const int rider = rider1 ? 1 : 2;
  const QString overlay = "rRider" + n(rider) + "Setup";
  const QString exitArea = overlay + "Exit";
  store.setRect(overlay, store.rect("rRider" + n(rider)));
  const float w = store.width(overlay), h = store.height(overlay);
  // The exit square: small overlays give it what they can spare.
  const float side = h < 140 ? 128 - h : 30;
  const float inset = h < 140 ? 2 : 4;
  store.setRect(exitArea, {w - side - inset, inset, side, side});
  store.setRect("btRider" + n(rider) + "SetupExit", {1, 1, side - 2, side - 2});
  const bool big = h > 300;
  // Only the rider 1 pass measures these. Rider 2's pass has to come after it, and then has the
  // same toggle height and font even if its overlay differs in size.
  if (rider1) {
    toggleHeight = big ? 66 : 33;
    toggleFont = toggleFontSize(w - 20);
  }
  const float t = toggleHeight;
  const bool bigToggles = t > 33;
  // The numbers keep the parts centred. In a toggle 66 high the ring is 50 with 8 above and below,
  // and the dot is 22 with 14 on each side inside the ring; at 33 these are 25 with 4 and 11 with
  // 7. Dots are placed relative to their ring, rings and labels relative to the button.
  const float ring = t - (bigToggles ? 16 : 8);
  const float dot = t - (bigToggles ? 44 : 22);
  const float ringX = bigToggles ? 16 : 8, ringY = bigToggles ? 8 : 4;
  const float dotOffset = bigToggles ? 14 : 7;
  const float labelX = bigToggles ? 80 : 44;
  // Three toggles leave four equal gaps below the exit square. With h = 199 and t = 33 the gap is
  // (199 - 99 - 34) / 4 = 16.5, so the toggles start at 50.5, 100 and 149.5 and the last gap ends
  // at 199.
  const float gap = (h - 3 * t - (side + inset)) / 4;
  const float toggleWidth = w - 20;
  float y = side + inset;
  if (rider1) mlog::info("btRider1ERGSIM.width: " + QString::number(toggleWidth) + " " + QString::number(h));
  const float font = toggleFont;
  const float labelWidth = (toggleWidth - 45) / 2;
  for (const char* toggle : kToggles) {
    const TToggleNames names = toggleNames(rider, toggle);
    y += gap;
    store.setRect(names.button, {10, y, toggleWidth, t});
    y += t;
    // Measured from the button's right edge: a width of 250 with a ring of 25 gives 217, and the
    // right label ends 8 before that.
    const float rightX = toggleWidth - ring - ringX;
    store.setRect(names.leftRing, {ringX, ringY, ring, ring});
    store.setRect(names.rightRing, {rightX, ringY, ring, ring});
    store.setRect(names.leftDot, {dotOffset, dotOffset, dot, dot});
    store.setRect(names.rightDot, {dotOffset, dotOffset, dot, dot});
    store.setRect(names.leftLabel, {labelX, 0, labelWidth, t});
    store.setRect(names.rightLabel, {rightX - labelWidth - 8, 0, labelWidth, t});
    store.setFontSize(names.leftLabel, font);
    store.setFontSize(names.rightLabel, font);
  }
}
