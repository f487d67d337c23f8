#pragma once
// The riders' live values as the program wires them: the device
// connections (made over the context's Bluetooth backend and ANT+ receiver)
// post into the context's pending lists and grid models, the riders'
// displays paint them, and both register their rows with the deferred-action
// worker of the tool timer; the discovery periods are the tool timer's
// Bluetooth job, and the reconnect answers 2, 94 and 113 are registered. At
// the first activation the active riders' stored slots are shown and the
// pre-search reconnects their devices; the answers of connecting before
// the start (1, 110) are registered; closing the window joins every thread
// the connections started.

#include "app/connections/device_choice_panel.h"
#include "app/connections/reconnect_panel.h"
#include "app/connections/search_row_panel.h"
#include "app/connections/slot_panel.h"
#include "app/display/rider_display.h"
#include "app/display/rider_panels.h"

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
  // Which riders the ride screen shows (configureRiderDisplay).
  TRiderPanels& riderPanels() { return *riderPanels_; }
  TSlotPanel& slotPanel(int rider) { return slotPanels_[rider == 1 ? 0 : 1]; }
  TSearchRowPanel* searchRow() { return searchRow_.get(); }
  // After the first activation read the riders and the connections file.
  void firstActivation();
  void close();
  // The "Reconnect Some" button and panel under the workout chart.
  void attachUnderChart(QWidget* chartPanel, TGeometryStore& store, TGeometryAdapter& adapter,
                        std::function<void()> relayout);
  // Saves the main configuration (answer 113).
  std::function<void()> saveConfiguration;

private:
  TAppContext& context_;
  TRiderDisplay display_;
  std::unique_ptr<TRiderPanels> riderPanels_;
  // The slot controls of both riders on the Rider tab.
  std::array<TSlotPanel, 2> slotPanels_;
  // Search New's row below them.
  std::unique_ptr<TSearchRowPanel> searchRow_;
  // The found list and the slot combos of choosing a device.
  std::unique_ptr<TDeviceChoicePanel> choicePanel_;
  std::unique_ptr<TReconnectPanel> reconnectPanel_;
  TGeometryStore* store_ = nullptr;
  TGeometryAdapter* adapter_ = nullptr;
  void wireReconnect(TShellToolTimer& toolTimer, QWidget& window);
};
