#pragma once
// The exercise panel wired onto the ride as the program has it: the link
// reads the ride's state for the panel and the worker's duties, the ride's
// view calls and the new leg's laps reach it, and the tool timer hides the
// next-information box once its time has passed. main() and the program
// tests build it the same way; it lets go of the ride and the panel first.

#include "app/program/ride_display_link.h"

class QWidget;
class TExercisePanel;
class TRideProgram;
class TToolTimerDispatcher;
struct TToolTimerState;

class TRideDisplayWiring {
public:
  // controls: the window's controls and menu entries by id (the ones a
  // ride disables).
  TRideDisplayWiring(TExercisePanel& panel, TRideProgram& ride, TToolTimerDispatcher& dispatcher,
                     TToolTimerState& timer, std::function<qint64()> nowMs,
                     TEnabledLookup controls = {});
  ~TRideDisplayWiring();
  // The lookup of a window's controls: its widgets and the entries of its
  // context menus, by object name.
  static TEnabledLookup windowControls(QWidget& window);
  TRideDisplayWiring(const TRideDisplayWiring&) = delete;
  TRideDisplayWiring& operator=(const TRideDisplayWiring&) = delete;

  TRideDisplayLink& link() { return link_; }

private:
  TExercisePanel& panel;
  TRideProgram& ride;
  TToolTimerDispatcher& dispatcher;
  TRideDisplayLink link_;
};
