#pragma once
// The window's keys and wheel as the program wires them: full screen
// through the side menu, the tabs of the window, the workout list and the
// ride's images (usable as the ride's state says). The editor's playlist,
// the second screen and the player's volume are not built yet: their ports
// stay empty.

#include "app/shell/shortcuts.h"

#include <functional>

class TMainLayout;
class TRideProgram;
class TSpindoraF;

// moveWorkoutList: the workout list's selection one row up or down.
TShortcuts::TPorts rideShortcutPorts(TSpindoraF& window, TMainLayout& layout, TRideProgram& ride,
                                     std::function<void(bool up)> moveWorkoutList);
