#pragma once
// The controls that must not be used while a ride runs (rider choice and
// creation, the riders' trainer and power slots, the workout's new and clear
// buttons, the play files' "Play", ...). The ride's start puts them in and
// disables them; its stop or the workout's end enables them again. The list
// owns none of them: it names them by id and finds them through the
// window's lookup, so a control that is gone (or not built yet) is simply
// passed over.
//
// Main thread only.

#include "app/shell/update_label_list.h"

#include <QStringList>

class QObject;

// Finds a control (a widget) or a menu entry (an action) by its id; null
// when the window has none.
using TEnabledLookup = std::function<QObject*(const TControlId& id)>;

class TDisableDuringTraining {
public:
  // The controls the ride's start disables, the "Play" entry of the play
  // files' context menu last.
  static const QStringList& rideControls();

  void setLookup(TEnabledLookup lookup) { lookup_ = std::move(lookup); }
  void add(const TControlId& control) { controls_ << control; }
  bool isEmpty() const { return controls_.isEmpty(); }
  const QStringList& controls() const { return controls_; }

  // Last to first: an enabled control is disabled and stays listed; one
  // already disabled (or not there) leaves the list, so that the ride's end
  // does not enable what was disabled before.
  void disableAll();
  // Last to first every listed control is enabled; then the list is empty.
  void enableAllAndClear();

private:
  QObject* control(const TControlId& id) const { return lookup_ ? lookup_(id) : nullptr; }

  TEnabledLookup lookup_;
  QStringList controls_;
};
