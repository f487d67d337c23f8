#pragma once
// What the controls that change a running ride show: the four jump
// buttons, each rider's watt controls and set-up overlay, the captions of
// the hidden heart-rate buttons, and the text button pressed last. The
// handlers write these fields on the main thread; the view paints them and
// the keyboard reads them (never a widget's enabled state or visibility).

#include "app/shell/answer_router.h"

#include <QString>

#include <array>

// Step Backward, Step Forward, Backward and Forward.
struct TWardButtons {
  bool stepBackward = false;
  bool stepForward = false;
  bool backward = false;
  bool forward = false;
  bool operator==(const TWardButtons&) const = default;
};

// The four images beside a rider's values, in this order.
enum class TWattImage { doubleUp = 0, up = 1, down = 2, doubleDown = 3 };

struct TRiderChangeControls {
  // The rider's watt controls act (his training runs).
  bool enabled = false;
  // Which of the four images show (virtual gears show only up and down;
  // otherwise up and down show with "show all controls").
  std::array<bool, 4> imageShown{true, true, true, true};
  // The set-up image shows (no route, no virtual gears) and its overlay is open.
  bool setupButtonShown = true;
  bool setupOpen = false;
  // The hidden heart-rate ERG button's caption ("3" or "-3"): its step.
  QString bpmErgCaption;
  // The image can be pressed (shown and enabled): what the keys use.
  bool usable(TWattImage image) const { return enabled && imageShown[size_t(image)]; }
};

struct TRideChangeState {
  TWardButtons ward;
  std::array<TRiderChangeControls, 2> riders;
  // The text button pressed last keeps its pressed colour until then (ms).
  TControlId pressed;
  qint64 pressedUntil = 0;
};
