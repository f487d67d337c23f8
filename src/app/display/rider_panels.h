#pragma once
// Which rider panels the ride screen shows: a rider appears (in his gauge
// view) when he is active on the Rider tab and has a device; the quick
// buttons act on the one rider shown, or keep the rider chosen while both
// are; a change of the number of riders shown prepares the loaded workout
// again. The form layout reads the decision (shown()) and places the
// panels; this class only decides. The riders' set-up overlays are laid out
// here too (rearrangeRiderSetupPanels), on the geometry store.
//
// Main thread only.

#include <QString>

#include <array>
#include <functional>

class TGeometryStore;
class TRiderDisplay;

struct TRiderPanelHooks {
  // The rider's box on the Rider tab as it is about to show.
  std::function<bool(int rider)> active;
  // The rider's profile names a device.
  std::function<bool(int rider)> hasAnyDevice;
  // The quick buttons act on rider (the radio image's click).
  std::function<void(int rider)> chooseQuickRider;
  // The ride screen is laid out again (quick rows, progress bar, chart
  // and rider 2's place).
  std::function<void()> relayout;
  std::function<bool()> workoutLoaded;
  // The race-event form is open (the race decides who pauses).
  std::function<bool()> raceEventOpen;
  // The loaded workout prepared again for riding, and drawn again.
  std::function<void()> prepareWorkout;
  std::function<void()> displayExercise;
  // The riders shown were decided (rider 1, rider 2).
  std::function<void(std::array<bool, 2> shown)> shownDecided;
};

class TRiderPanels {
public:
  TRiderPanels(TGeometryStore& store, TRiderDisplay* display) : store(store), display(display) {}

  void configureRiderDisplay();
  // The riders' activity or devices may have changed (the Rider tab was
  // saved): a rider who got his first device, or lost his last one, shows or
  // goes; with the same riders to show nothing is laid out again.
  void followRiders();
  // The riders shown, as configureRiderDisplay decided.
  std::array<bool, 2> shown() const { return shown_; }
  int getVisibleRiderCount() const;

  // The set-up overlay of rider 1 with the sizes both riders share, or of
  // rider 2 with those sizes.
  void rearrangeRiderSetupPanels(bool rider1);
  // The toggles' label font size for a toggle width.
  static float toggleFontSize(float toggleWidth);

  TRiderPanelHooks hooks;
  // The riders shown when the workout was last prepared (-1: never); the
  // loader sets it when it prepares a workout.
  int lastRiderCount = -1;
  bool rbQuick1Checked = false, rbQuick2Checked = false;

private:
  bool riderToShow(int rider) const;
  void showRider(int rider, bool shown);
  void chooseQuick();
  void showBetweenRiders();

  TGeometryStore& store;
  TRiderDisplay* display;
  std::array<bool, 2> shown_{false, false};
  // What the rider 1 pass measured for rider 2's.
  float toggleHeight = 33;
  float toggleFont = 12;
};
