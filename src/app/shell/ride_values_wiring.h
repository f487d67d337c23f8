#pragma once
// The riders' live values as the program wires them: the device
// connections (made over the context's Bluetooth backend) post into the
// context's pending lists and grid models, the riders' displays paint them,
// and both register their rows with the deferred-action worker of the tool
// timer. At the first activation the active riders' stored trainers connect;
// closing the window joins every thread the connections started.

#include "app/connections/search_row_panel.h"
#include "app/connections/slot_panel.h"
#include "app/display/rider_display.h"

#include <array>

class TAppContext;
class TGeometryAdapter;
class TGeometryStore;
class TShellToolTimer;
class QWidget;

class TRideValuesWiring {
public:
  // Makes context.connectionsController when the context has none yet.
  TRideValuesWiring(TAppContext& context, TShellToolTimer& toolTimer, QWidget& window,
                    TGeometryStore& store, TGeometryAdapter& adapter);

  TRiderDisplay& display() { return display_; }
  TSlotPanel& slotPanel(int rider) { return slotPanels_[rider == 1 ? 0 : 1]; }
  TSearchRowPanel* searchRow() { return searchRow_.get(); }
  // After the first activation read the riders and the connections file.
  void firstActivation();
  void close();

private:
  TAppContext& context_;
  TRiderDisplay display_;
  // The slot controls of both riders on the Rider tab.
  std::array<TSlotPanel, 2> slotPanels_;
  // Search New's row below them.
  std::unique_ptr<TSearchRowPanel> searchRow_;
};
