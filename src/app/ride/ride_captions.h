#pragma once
// The captions and hints of the riders' watt buttons and of the eight quick
// buttons, by mode and sport. They are ride state the view shows, and the
// manual-change handler reads the step back out of a caption (its digits
// and sign), so the tables below are behaviour.

#include "app/ride/ride_state.h"

#include <QString>

#include <array>

// What decides a rider's captions.
struct TCaptionMode {
  bool route = false;       // a route sequence is ridden (useOfGPXData >= 0)
  bool forcedSim = false;   // the rider's trainer is held in SIM mode
  bool run = false;         // the running display
  bool inPercent = false;   // the rider adjusts in percent (absent riders: watts)
};

TWattButtonCaptions wattButtonCaptions(const TCaptionMode& mode);
// btQuickMinus1, btQuickPlus1, btQuickMinus10, btQuickPlus10, btQuickMinus25,
// btQuickPlus25, btQuickMinus50, btQuickPlus50.
std::array<QString, 8> quickButtonCaptions(const TCaptionMode& mode);
// The text numbers of the quick buttons' hints, in the same order.
std::array<int, 8> quickButtonHints(const TCaptionMode& mode);

// The step a caption stands for: the integer of its digits and signs
// ("+10 W" 10, "-0.1km/h" -1 tenth, "-3% Ʌ" -3).
int stepFromCaption(const QString& caption);

// The rider's (0 or 1) mode in the ride.
TCaptionMode captionMode(const TRideState& state, int rider);
// Fills the captions of both riders' watt buttons, then the quick buttons'.
void updateWattButtons(TRideState& state);
// The quick buttons' captions for the quick rider; runs on the main thread
// (handed over and waited for from any other).
void updateQuickButtons(TRideState& state);
