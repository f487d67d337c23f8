/*
 * Connects the device connections with the riders' displays and the window's controls. The
 * constructor takes or makes the context's connections controller, registers its rows and the
 * display's with the timer's worker and installs the callbacks; firstActivation then connects the
 * stored devices and fills each rider's view, and close ends the connections. The callbacks hold
 * references to the context and the window, so both must outlive them.
 */
#include "app/shell/ride_values_wiring.h"

#include "app/shell/app_context.h"
#include "app/shell/shell_tool_timer.h"
#include "model/rider/rider_list.h"

TRideValuesWiring::TRideValuesWiring(TAppContext& context, TShellToolTimer& toolTimer,
                                     QWidget& window, TGeometryStore& store,
                                     TGeometryAdapter& adapter)
    : context_(context),
      display_(window, context.riderGrid1, context.riderGrid2),
      slotPanels_{TSlotPanel(1, window.findChild<QWidget*>("tiConnections")),
                  TSlotPanel(2, window.findChild<QWidget*>("tiConnections"))} {
  if (!context.connectionsController)
    context.connectionsController = std::make_unique<TConnectionsController>(
        TConnectionsController::TParts{*context.bleBackend, context.updateLabelList,
                                       context.enableCheckBoxList, context.riderGrid1,
                                       context.riderGrid2, &context.deviceList});
  TConnectionsController& connections = *context.connectionsController;
  connections.rows().registerRows(toolTimer.worker());
  connections.processor().enableRiderDisplay = [&context] {
    context.toolTimer.riderDisplayEnabled = true;
  };
  // Posted as a deferred action instead of being called here, so Play is not pressed inside the
  // processor's own call.
  connections.processor().ride.pressPlay = [&context] { context.deferredActions.post(6, "btPlay"); };
  display_.place(store, adapter);
  // Design values: right of rider 1's gauge, rider 2's column beside.
  slotPanels_[0].place(store, adapter, 320, 20);
  slotPanels_[1].place(store, adapter, 760, 20);
  display_.registerRows(toolTimer.worker());
  // Looks the control up by name on each call, so one created later is found too; an unknown name
  // gives null, which the callbacks below check.
  const TControlLookup control = [&window](const TControlId& id) {
    return window.findChild<QWidget*>(id);
  };
  context.updateLabelList.setLookup(control);
  context.enableCheckBoxList.setLookup(control);
  connections.rows().controlVisible = [control](const TControlId& id) {
    const QWidget* w = control(id);
    return w && w->isVisible();
  };
  connections.rows().showReconnectSomeButton = [control](bool show) {
    if (QWidget* w = control("btReconnectSome"); w && w->isVisible() != show) w->setVisible(show);
  };
}

void TRideValuesWiring::firstActivation() {
  // Without both lists nothing is connected and the headers stay as they were.
  if (!context_.riderList || !context_.connectionList) return;
  TConnectionsController& connections = *context_.connectionsController;
  connections.connectStoredSlots(*context_.riderList, *context_.connectionList);
  for (int rider : {1, 2}) {
    display_.view(rider).ftp = connections.processor().rider(rider).ftp.load();
    // The header names the rider ("User 2" without a name).
    const QString n = QString::number(rider);
    // With rider 1 the key is "Rider1". No rider found, or one with an empty name, gives the
    // header "User 1".
    const TRider* r = context_.riderList->getRider(
        context_.connectionList->getStringValue("Rider" + n, "", false));
    display_.view(rider).model().setHeaders(r && !r->name.isEmpty() ? r->name : "User " + n,
                                            "Watt", "km/h");
  }
}

void TRideValuesWiring::close() {
  // The controller belongs to the context, so it may be gone already and is closed here, not
  // freed.
  if (context_.connectionsController) context_.connectionsController->close();
}
