#pragma once
// The slot controls of one rider on the Rider tab: per slot the check box
// (the slot is wanted), the device combo edit, the reconnect button
// ("Reconnect" or "Search New" by its tag), the name label (the identifier,
// then the connected device's name) and the status label
// ("state/…/battery"). Nothing writes them directly: texts and check-box
// states arrive through the pending lists, which find them by name. The
// Power II slot shares the Power slot's box and combo.
//
// Main thread only; placed through the form layout's geometry store with
// design values until the Connections page lays them out.

#include "app/connections/device_slots.h"

#include <QWidget>

#include <functional>

class TGeometryAdapter;
class TGeometryStore;

class TSlotPanel {
public:
  TSlotPanel(int rider, QWidget* page);

  // The check box's caption of a slot kind.
  static QString boxCaption(TSlotKind kind);
  void place(TGeometryStore& store, TGeometryAdapter& adapter, float x, float y);

  // A click of a slot's reconnect button, by the button's name.
  std::function<void(const TControlId& button)> onReconnect;
  // A click of a slot's remove button.
  std::function<void(int rider, TSlotKind kind)> onRemove;

private:
  int rider_;
  std::vector<QWidget*> controls_;  // children of the page
};
