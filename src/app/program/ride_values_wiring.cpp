/*
 * Connects the device connections, the riders' displays and the reconnect logic through hooks, and
 * ties them to the tool timer that shows their results. The constructor does most of this and ends
 * in wireReconnect, which relies on the search row and the stored geometry pointers being there
 * already. A value from a device raises a flag and wakes the timer, whose worker then runs the
 * rows registered here. firstActivation fills slots and headers once riders and connection list
 * are loaded. close shuts the controller before it drops the panels built on it.
 */
#include "app/program/ride_values_wiring.h"

#include "app/connections/ble_search_state.h"
#include "app/connections/connections_controller.h"
#include "app/program/app_context.h"
#include "app/connections/slot_connector.h"
#include "devices/ant_plus_connector.h"
#include "app/shell/shell_tool_timer.h"
#include "foundation/format_settings.h"
#include "model/rider/rider_list.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPointer>

// The window's pages must exist before this runs: tiConnections is looked up by name here and the
// result is handed to the panels as it is, null when no such widget is found.
TRideValuesWiring::TRideValuesWiring(TAppContext& context, TShellToolTimer& toolTimer,
                                     QWidget& window, TGeometryStore& store,
                                     TGeometryAdapter& adapter)
    : context_(context),
      display_(window, context.riderGrid1, context.riderGrid2),
      slotPanels_{TSlotPanel(1, window.findChild<QWidget*>("tiConnections")),
                  TSlotPanel(2, window.findChild<QWidget*>("tiConnections"))} {
  // A controller that is already in the context is kept, and the hooks below are set on whichever
  // one is present. The Bluetooth backend is dereferenced, so it must be set by now; the ANT+
  // receiver goes in as a plain pointer and stays owned by the context.
  if (!context.connectionsController)
    context.connectionsController = std::make_unique<TConnectionsController>(
        TConnectionsController::TParts{*context.bleBackend, context.updateLabelList,
                                       context.enableCheckBoxList, context.riderGrid1,
                                       context.riderGrid2, &context.deviceList,
                                       context.antReceiver.get()},
        context.bleClock);
  TConnectionsController& connections = *context.connectionsController;
  connections.registerRows(toolTimer.worker());
  // Values arrive on the devices' threads: the resting clock wakes to show
  // them.
  connections.processor().enableRiderDisplay = [&context, &toolTimer] {
    // The flag goes up before the wake, so a tick started by the wake already finds it set.
    context.toolTimer.riderDisplayEnabled = true;
    toolTimer.wake();
  };
  // So do lost links, shifter buttons and found devices, and what they leave
  // for the worker's rows shows only on a running clock.
  connections.deviceConnections().handedIn = [&toolTimer] { toolTimer.wake(); };
  // A reconnect or a pre-search counts down and animates on the clock, a
  // held trainer is kept alive on it and the ANT+ stick is read on it.
  toolTimer.keepAwakeWhile([&connections] {
    // One true condition is enough to keep the clock running. A missing ANT+ connector counts as
    // not running.
    const TBleSearchState& search = connections.searchState();
    const TAntPlusConnector* ant = connections.antConnector();
    return search.inReconnectAll || search.inPreBLESearch || search.preBLESearch ||
           search.processNewDeviceRunning || connections.connector().needsClock() ||
           (ant && ant->isRunning());
  });
  // The press is only posted for later, not carried out inside the processor's call, which may
  // come from a device's thread.
  connections.processor().ride.pressPlay = [&context] { context.deferredActions.post(6, "btPlay"); };
  display_.place(store, adapter);
  // The panels are given a pointer to display_. They are declared after it in the class and so are
  // destroyed before it.
  riderPanels_ = std::make_unique<TRiderPanels>(store, &display_);
  // The tick is found by its control name, for example "cbConnectionsRider1" for rider 1.
  riderPanels_->hooks.active = [&context](int rider) {
    return context.enableCheckBoxList.getCurrentState("cbConnectionsRider" + QString::number(rider));
  };
  riderPanels_->hooks.hasAnyDevice = [&context](int rider) {
    if (!context.riderList || !context.connectionList) return false;
    // A save on the connection thread writes the riders' devices.
    TRiderGuard guard(TRiderLock::mutex());
    // Two steps: the connection list's entry "Rider1" or "Rider2" says who rides in that place,
    // and the rider list turns it into the rider. An entry that matches nobody gives null and
    // counts as having no device.
    const TRider* r =
        context.riderList->getRider(context.connectionList->getStringValue("Rider" + QString::number(rider), "", false));
    return r && r->hasAnyDevice();
  };
  // Design values: right of rider 1's gauge, rider 2's column beside.
  slotPanels_[0].place(store, adapter, 320, 20);
  slotPanels_[1].place(store, adapter, 760, 20);
  // Without a search there is neither a search row nor a choice panel, which is why later code
  // tests searchRow_ before using it.
  if (TSearchNew* search = connections.search()) {
    search->allKindsWhenNoneChosen = true;
    searchRow_ = std::make_unique<TSearchRowPanel>(window.findChild<QWidget*>("tiConnections"),
                                                   *search, context.deviceList);
    searchRow_->place(store, adapter, 320, 300);
    // The choice panel is built on the search row by reference, so the row must be made first and
    // dropped last.
    if (TDeviceChoice* choice = connections.choice())
      choicePanel_ = std::make_unique<TDeviceChoicePanel>(window.findChild<QWidget*>("tiConnections"), *choice,
                                                          *search, *searchRow_);
    // The offer carries the asking control's id and the first listed name.
    search->view.postQuestion = [&context](const QString& text, int code, const TControlId& sender,
                                           const QString& firstListed) {
      // One code serves both answers, since the router keeps separate Yes and No handlers for the
      // same number.
      context.questions.showQuestion(text, code, code, sender, firstListed);
    };
    search->view.showError = [&context](const QString& text) {
      context.questions.showInfo(text, TInfoType::error);
    };
  }
  display_.registerRows(toolTimer.worker());
  // The lists outlive the window in the context: a device released after
  // the window is gone (the controller's close in the context's end) finds
  // no control.
  const TControlLookup control = [window = QPointer<QWidget>(&window)](const TControlId& id) {
    return window ? window->findChild<QWidget*>(id) : nullptr;
  };
  context.updateLabelList.setLookup(control);
  context.enableCheckBoxList.setLookup(control);
  // isVisible is also false while a parent is hidden, so a control on a tab that is not showing
  // counts as not visible.
  connections.rows().controlVisible = [control](const TControlId& id) {
    const QWidget* w = control(id);
    return w && w->isVisible();
  };
  // wireReconnect places its panel through these two, so they must be set before the call.
  store_ = &store;
  adapter_ = &adapter;
  wireReconnect(toolTimer, window);
}

// Gives the reconnect core its access to questions, settings and clock, makes the reconnect panel
// and registers the answers. Without a core it returns at once and reconnectPanel_ stays null.
void TRideValuesWiring::wireReconnect(TShellToolTimer& toolTimer, QWidget& window) {
  TConnectionsController& connections = *context_.connectionsController;
  TReconnectCore* core = connections.core();
  if (!core) return;
  // The hooks capture the context itself through this reference, so they stay valid after the
  // method has returned.
  TAppContext& context = context_;
  QWidget* page = window.findChild<QWidget*>("tiConnections");
  reconnectPanel_ = std::make_unique<TReconnectPanel>(page, connections);
  // Design values: beside Search New's row.
  reconnectPanel_->place(*store_, *adapter_, 1020, 300);
  for (TSlotPanel& panel : slotPanels_)
    panel.onReconnect = [&connections](const TControlId& button) {
      connections.reconnect()->btConnectionsBPM1ReconnectClick(button);
    };
  TReconnectHooks& hooks = core->hooks;
  hooks.showQuestion = [&context](const QString& text, int yes, int no) {
    context.questions.showQuestion(text, yes, no);
  };
  hooks.showInfo = [&context](const QString& text, TReconnectInfo type, int number) {
    // The kind is converted by its number, so TReconnectInfo and TInfoType must agree value for
    // value.
    context.questions.showInfo2(text, TInfoType(int(type)), number);
  };
  hooks.closeInfo = [&context](int number) { context.questions.closeInfo(number); };
  hooks.connectionsPageActive = [page] { return page && page->isVisible(); };
  // Read from the configuration at each call, so a Yes to question 113 counts without any
  // rewiring.
  hooks.hideReconnectInfo = [&context] { return context.configList.getBooleanValue("HideReconnectInfo", false); };
  hooks.disablePreBLESearch = [&context] {
    return context.configList.getBooleanValue("DisablePreBLESearch", false);
  };
  hooks.controlKeyPressed = [] { return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier); };
  // After close the search row is gone and this does nothing.
  hooks.fillConnectionsCombos = [this] {
    if (searchRow_) searchRow_->fillConnectionsCombos();
  };
  // The discovery periods are the tool timer's Bluetooth job.
  hooks.setBleTimerEnabled = [&context, &toolTimer](bool enabled) {
    // Only switching on needs a wake; after switching off the clock may rest.
    context.toolTimer.bleTimerEnabled = enabled;
    if (enabled) toolTimer.wake();
  };
  hooks.periodStarted = [&toolTimer] { toolTimer.dispatcher().blePeriodStarted(); };
  TDiscoveryPeriods* periods = connections.periods();
  // The job keeps a plain pointer into the controller, which must therefore live as long as the
  // dispatcher may run the job.
  toolTimer.dispatcher().setJob(TToolTimerJob::ble, [periods] { periods->bleTimerTimer(); });
  TMyBluetoothManager* manager = &connections.manager();
  TToolTimerPeriodSources sources;
  // The period is the search time plus the wait, so 4000 and 1000 give 5000 ms. It is computed at
  // each asking, so changed times are followed.
  sources.discoveryPeriodMs = [manager] { return manager->discoveryMs + manager->discoveryMsWait; };
  toolTimer.dispatcher().setPeriodSources(std::move(sources));
  if (searchRow_) {
    connections.search()->view.setChoice = [page](int choice) {
      if (auto* box = page ? page->findChild<QComboBox*>("cbConnectionsSearchFor") : nullptr)
        box->setCurrentIndex(choice);
    };
  }
  // The answers of the reconnect's questions.
  TAnswerRouter& router = context.questions.router();
  // Both questions share these answers: Yes goes on without the missing devices, No continues the
  // search. Question 94 also has an OK, set below, which takes the other identifier.
  for (int code : {2, 94}) {
    router.setYes(code, [periods](TAnswer&) { periods->skipMissingDevices(); });
    router.setNo(code, [periods](TAnswer&) { periods->continueSearchAfterQuestion(); });
  }
  router.setOK(94, [periods](TAnswer&) { periods->useOtherIdentifier(); });
  // The offer of listed devices: questions 26 and 51.
  if (TListedDeviceOffer* offer = connections.offer()) offer->registerAnswers(router);
  // Connecting before the start: questions 1 and 110.
  if (TConnectFirst* first = connections.connectFirst()) {
    first->registerAnswers(router);
    first->hooks.phoneMode = [&context] { return context.view.phoneMode; };
  }
  // The change is marked in configSaveBits before saving. saveConfiguration is a public member
  // that can be set after construction, so it is tested when the answer comes.
  router.setYes(113, [this, &context](TAnswer&) {
    context.configList.storeBooleanValue("HideReconnectInfo", true);
    context.shell.configSaveBits |= 1;
    if (saveConfiguration) saveConfiguration();
  });
  periods->saveConnections = [&context] {
    if (!context.connectionList || !context.riderList) return;
    // The folder and the file name are joined without a separator, so appPathRef has to end with
    // one.
    saveConnectionsFile(*context.connectionList, context.folders.appPathRef + "Spindora.spcc",
                        &context.deviceList, *context.riderList, TAppFormats::myFormatSettings());
  };
  // Every rider's stored identifiers follow the renamed device (the first
  // occurrence of the whole old identifier).
  periods->renameRiderDevices = [&context](const QString& oldId, const QString& newId) {
    if (!context.riderList) return;
    // Only the parsed identifier is compared, but the replacement is made inside the whole stored
    // text. An old identifier of 5 characters found at position 0 is replaced there, and the text
    // from position 5 on stays.
    for (const auto& rider : *context.riderList)
      for (QString* id : {&rider->trainerDeviceID, &rider->powerDeviceID, &rider->power2ndDeviceID,
                          &rider->rpmDeviceID, &rider->rpm2ndDeviceID, &rider->bpmDeviceID})
        if (TDeviceList::parseDeviceIdentifier(*id) == oldId) id->replace(id->indexOf(oldId), oldId.size(), newId);
  };
}

// Does nothing without a chart or a reconnect panel; the latter is missing when there is no
// reconnect core and after close.
void TRideValuesWiring::attachUnderChart(QWidget* chartPanel, TGeometryStore& store, TGeometryAdapter& adapter,
                                         std::function<void()> relayout) {
  if (reconnectPanel_ && chartPanel)
    reconnectPanel_->attachUnderChart(chartPanel, "rExercise", store, adapter, std::move(relayout));
}

void TRideValuesWiring::firstActivation() {
  if (!context_.riderList || !context_.connectionList) return;
  TConnectionsController& connections = *context_.connectionsController;
  connections.displayStoredSlots(*context_.riderList, *context_.connectionList);
  for (int rider : {1, 2}) {
    // The view gets a copy of the processor's value, so a later change there is not followed by
    // this line.
    display_.view(rider).ftp = connections.processor().rider(rider).ftp.load();
    // The header names the rider ("User 2" without a name).
    const QString n = QString::number(rider);
    const TRider* r = context_.riderList->getRider(
        context_.connectionList->getStringValue("Rider" + n, "", false));
    display_.view(rider).model().setHeaders(r && !r->name.isEmpty() ? r->name : "User " + n,
                                            "Watt", "km/h");
  }
}

// The controller is closed first, while the panels its hooks reach still exist. The choice panel
// goes before the search row it was built on. The controller object itself stays in the context.
void TRideValuesWiring::close() {
  if (context_.connectionsController) context_.connectionsController->close();
  reconnectPanel_.reset();
  choicePanel_.reset();
  searchRow_.reset();
}
