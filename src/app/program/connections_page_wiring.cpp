/*
 * Builds the Rider and Extra tabs' objects on the first activation and joins them by hooks to the
 * device connections, the ride display, the layout and the questions. The save object comes first,
 * the page works on it, the profiles work on the page, and the window's layout takes over last.
 * Edits and device events mark the page changed or save through one shared routine, and the saved
 * numbers then flow back to the gauges and the trainer. Until that activation the members are
 * null, so the entry points test them. Riders count from 1 in the device code and in control
 * names, but panels count from 0, and many hooks convert between the two.
 */
#include "app/program/connections_page_wiring.h"

#include "app/connections/device_slots.h"
#include "app/connections/slot_connector.h"
#include "app/layout/main_layout.h"
#include "app/program/app_context.h"
#include "app/program/help_wiring.h"
#include "app/shell/page_controller.h"
#include "app/program/ride_values_wiring.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/tab_switch.h"
#include "devices/bluetooth_le_rpm.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"

#include <QAbstractButton>
#include <QTabWidget>
#include <QWidget>

// Only keeps the parts; no control is touched before firstActivation().
TConnectionsPageWiring::TConnectionsPageWiring(TConnectionsPageWiringParts parts)
    : parts_(parts) {}

// Takes back what build() and firstActivation() handed out. The hooks cleared here capture this
// object, and the controller that holds them belongs to the context, so a later device event would
// otherwise call into a destroyed page.
TConnectionsPageWiring::~TConnectionsPageWiring() {
  // If the tab's signal was never connected, this is an empty connection and the call does
  // nothing.
  QObject::disconnect(extraOpened_);
  parts_.pagePorts.riderPage = nullptr;
  if (TConnectionsController* c = parts_.context.connectionsController.get()) {
    c->sensors().hooks.saveConnections = {};
    c->connector().hooks.saveConnections = {};
    c->connector().hooks.setupDetails = {};
    if (TReconnectCore* core = c->core()) core->hooks.enableConnectionsSave = {};
    if (TDeviceChoice* choice = c->choice()) {
      choice->hooks = {};
      choice->view.layoutDeviceSlots = {};
      choice->view.showSecondCadenceRow = {};
      choice->view.moreSensorsVisible = {};
      choice->view.openMoreSensors = {};
    }
  }
}

// Does nothing before build(). The hooks that save on behalf of the devices pass an empty sender.
void TConnectionsPageWiring::saveConnections(const QString& sender) {
  if (save_) save_->btConnectionsSaveClick(sender);
}

// ---- the first activation ----------------------------------------------------------------

void TConnectionsPageWiring::firstActivation() {
  TAppContext& c = parts_.context;
  // Without both lists nothing is built and the page port stays unset.
  if (!c.riderList || !c.connectionList) return;
  // A save runs on the thread that asks for it, so the hooks read these copies through load() and
  // not the shell or the configuration.
  metric_ = c.shell.metricSystem;
  storeTokens_ = c.configList.getBooleanValue("StoreTokens", false);
  // Joined without a separator: appPathRef has to end with its own.
  fileName_ = c.folders.appPathRef + "Spindora.spcc";
  build();
  const TConfigList& file = *c.connectionList;
  // Needs the page that build() has just made. Missing keys fall back to false for both riders'
  // boxes and to empty rider entries.
  page_->firstActivation(file.getBooleanValue("RiderOne", false), file.getStringValue("Rider1", "", false),
                         file.getBooleanValue("RiderTwo", false), file.getStringValue("Rider2", "", false),
                         {c.connections.renewWatt, c.connections.secondPowerDevice,
                          c.connections.overwriteDeviceType});
  profiles_->displayProfileGrid();
  parts_.layout.commit();
  // Taken over only after the page has been filled, so the save object does not see the flag while
  // the stored riders are being shown.
  save_->finishedFormActivated = c.shell.finishedFormActivated;
  // Published last, so whoever finds the port set finds a finished page behind it.
  parts_.pagePorts.riderPage = this;
}

// Needs the connections controller and both lists. The order matters: the page takes a reference
// to the save object and the profiles take one to the page. Hooks handed over early can fire
// before later members exist, which is why they test their pointers when called.
void TConnectionsPageWiring::build() {
  TAppContext& c = parts_.context;
  TConnectionsController& connections = *c.connectionsController;
  save_ = std::make_unique<TConnectionsSave>(
      TConnectionsSaveParts{*c.connectionList, *c.riderList, c.deviceList,
                            connections.manager().manufacturerList, c.updateLabelList,
                            c.enableCheckBoxList, values_, cloud_},
      saveHooks());
  QWidget* page = parts_.window.findChild<QWidget*>("tiConnections");
  QWidget* extra = parts_.window.findChild<QWidget*>("tiConnections2");
  page_ = std::make_unique<TConnectionsPage>(
      TConnectionsPageParts{page, extra, parts_.layout.store(), parts_.layout.adapter(), *c.riderList,
                            c.deviceList, &connections.manager(), c.updateLabelList,
                            c.enableCheckBoxList, values_, *save_},
      pageHooks());
  profiles_ = std::make_unique<TRiderProfiles>(*page_, cloud_, profileHooks());
  // The Extra tab lists the profiles as they stand whenever it opens (a
  // name or kind typed since the list was last filled).
  if (auto* tabs = parts_.window.findChild<QTabWidget*>(QStringLiteral("TabControl")); tabs && extra)
    extraOpened_ = QObject::connect(tabs, &QTabWidget::currentChanged, extra, [this, tabs, extra] {
      // The signal comes for each change of tab; only the Extra tab refills the grid. With extra
      // as the context object, the connection also ends when that widget goes.
      if (tabs->currentWidget() == extra && profiles_) profiles_->displayProfileGrid();
    });
  page_->place();
  profiles_->place();
  placeSlots();
  // Comes after the placing above, because the layout's constructor files the page's controls into
  // their blocks and gives them their design places there.
  makeLayout();
  page_->registerAnswers(c.questions.router());
  profiles_->registerAnswers(c.questions.router());
  profiles_->registerRows(parts_.toolTimer.worker());
  // Every save of the connections is this one, on the thread that asks.
  connections.sensors().hooks.saveConnections = [this] { saveConnections(QString()); };
  connections.connector().hooks.saveConnections = [this] { saveConnections(QString()); };
  // A connected trainer or power meter may bring the rider's set-up icon;
  // the page then lays its icons out again (two panels keep them hidden).
  connections.connector().hooks.setupDetails = [this](int rider) {
    // The connector may call from another thread, while the layout belongs to the main thread. The
    // pointers are tested inside, at the time the work really runs. Rider 2 is panel 1 here, and
    // the page is laid out again only when showSetupDetails() returns true.
    TMainThread::synchronize([this, rider] {
      if (page_ && page_->showSetupDetails(rider - 1) && layout_) layout_->layoutPage();
    });
  };
  // Releasing, deleting and searching devices mark the page changed, so
  // leaving the tab or closing the window saves what they did.
  if (TReconnectCore* core = connections.core()) core->hooks.enableConnectionsSave = [this] { page_->markChanged(); };
  wireDeviceChoice();
  parts_.formTexts.add(connectionsPageRows());
  parts_.formTexts.addStep([this] { page_->translateItems(); });
}

// The slot controls and the search row in the panels' device areas; rider
// 1's gauge stands at the right until the ride screen has its place.
void TConnectionsPageWiring::placeSlots() {
  TGeometryStore& store = parts_.layout.store();
  TGeometryAdapter& adapter = parts_.layout.adapter();
  // The slot panels count riders from 1, devicesArea() from 0.
  for (int r : {1, 2}) {
    const TLogicalRect area = TConnectionsPage::devicesArea(r - 1);
    parts_.rideValues.slotPanel(r).place(store, adapter, area.x, area.y);
  }
  // The single search row shares the left edge of rider 1's device area but has its own top.
  if (TSearchRowPanel* row = parts_.rideValues.searchRow())
    row->place(store, adapter, TConnectionsPage::devicesArea(0).x, TConnectionsPage::searchRowTop());
  for (const char* name : {"pRider1", "rRider1"}) store.setX(name, 1010);
  // A starting rectangle in logical units; the layout made next takes the area over.
  store.setRect("pConnections", {0, 0, 1300, 720});
  page_->layoutConnectionsButtons();
  for (int r : {1, 2}) page_->displayConnectionsMore(r, false);
}

// The window's layout takes the page over: the area, the panels and their
// blocks, on every resize, zoom and opening of the tab.
void TConnectionsPageWiring::makeLayout() {
  TAppContext& c = parts_.context;
  TConnectionsLayoutLinks links;
  links.activePanel = [this] { return parts_.pages.getActivePanel(); };
  links.setExerciseParent = [this](const QString& parent) { parts_.pages.pExerciseParent = parent; };
  links.riderCount = [this] { return riderCount(); };
  // Here c is a reference to the context itself, so capturing it stays valid after this function
  // returns, for as long as the context lives.
  links.phoneMode = [&c] { return c.view.phoneMode; };
  links.setShowReconnectInfo = [&c](bool show) {
    if (c.connectionsController) c.connectionsController->requests().setShowReconnectInfo(show);
  };
  // Looks the page's hook up at each call, so one that is set later still counts; pageHooks()
  // leaves it empty.
  links.updateSearchNewVisibility = [this] {
    if (page_ && page_->hooks().updateSearchNewVisibility) page_->hooks().updateSearchNewVisibility();
  };
  layout_ = std::make_unique<TConnectionsLayoutWiring>(parts_.layout, *page_, std::move(links));
}

// Lays the page out if that was asked for while it was away, otherwise only places the progress
// bar. The result is false in both cases.
bool TConnectionsPageWiring::layoutPageIfNeeded(const QString& panel) {
  if (panel == "tiConnections" && layout_) layout_->openPage();
  return false;
}

// ---- hooks -----------------------------------------------------------------------------------

TConnectionsSaveHooks TConnectionsPageWiring::saveHooks() {
  // Made before the page exists, so the hooks that use page_ test it on each call.
  TAppContext& c = parts_.context;
  TConnectionsSaveHooks h;
  h.fileName = [this] { return fileName_; };
  h.metricSystem = [this] { return metric_.load(); };
  h.storeTokens = [this] { return storeTokens_.load(); };
  h.showQuestion = [&c](const QString& text, int yes, int no) { c.questions.showQuestion(text, yes, no); };
  h.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  // Passes on to a member hook that is read when called, so it may be set after the build.
  h.setBPMTabTitles = [this] {
    if (setBPMTabTitlesHook) setBPMTabTitlesHook();
  };
  h.setSaveEnabled = [this](bool enabled) {
    if (page_)
      if (QWidget* b = page_->control("btConnectionsSave")) b->setEnabled(enabled);
  };
  h.redisplayRider = [this](int panel) {
    if (page_) page_->displayRider(page_->rider(panel), panel);
  };
  h.ridersSaved = [this] {
    // The saved FTP and maximum heart rate reach the ride's gauges: a first
    // profile or a changed FTP shows its mark and zones without a new start.
    if (page_)
      for (int panel : {0, 1}) page_->noteRiderNumbers(panel);
    // Follows the loop so that the gauges are redrawn from the numbers just noted, not from those
    // before the save.
    parts_.rideValues.riderPanels().followRiders();
  };
  h.showRiderName = [this](int panel, const QString& name) { showRiderName(panel, name); };
  // Both tests are needed: the active panel can still be tiConnections while the tab control is
  // hidden. The layout's pageShown() applies the same rule.
  h.pageInView = [this] {
    const TGeometryStore& s = parts_.layout.store();
    return parts_.pages.getActivePanel() == "tiConnections" && s.visible("TabControl");
  };
  h.panelVisible = [this](int panel) {
    return parts_.layout.store().visible("pConnections" + QString::number(panel + 1));
  };
  return h;
}

// Serves both the save's and the page's hook. The panel counts from 0, so panel 1 without a name
// shows "User 2".
void TConnectionsPageWiring::showRiderName(int panel, const QString& name) {
  const int r = panel + 1;
  // Only the name: the power and speed headers may show the ride's own
  // texts (a special power value, miles).
  TRiderGrid& grid = parts_.rideValues.display().view(r).model();
  // setHeaders() takes all three headers at once, so the present power and speed texts are read
  // and handed back.
  grid.setHeaders(name.isEmpty() ? "User " + QString::number(r) : name, grid.wattHeader(), grid.speedHeader());
}

TConnectionsPageHooks TConnectionsPageWiring::pageHooks() {
  TAppContext& c = parts_.context;
  TConnectionsController& connections = *c.connectionsController;
  TConnectionsPageHooks h;
  // Empty until the owner sets the member hook; the click then does nothing.
  h.showProfileSync = [this](int panel) {
    if (showProfileSync) showProfileSync(panel);
  };
  h.connectionAction = [this] { return parts_.pages.connectionAction; };
  h.backgroundVisible = [this] { return parts_.layout.store().visible("rBackground"); };
  h.activeAllFunctionalities = [&c] { return c.configList.getBooleanValue("ActiveAllFunctionalities2", false); };
  h.metricSystem = [this] { return metric_.load(); };
  h.phoneMode = [&c] { return c.view.phoneMode; };
  h.showRiderName = [this](int panel, const QString& name) { showRiderName(panel, name); };
  // Spreads a rider's numbers to everything that computes with them. Negative values become 0 for
  // the devices and the display: an FTP of -1 reaches them as 0.
  h.riderNumbers = [this, &connections](int panel, int ftp, int maxBPM, int, int) {
    const int r = panel + 1;
    connections.processor().rider(r).ftp = std::max(ftp, 0);
    connections.sensors().rider(r).maxBPM = std::max(maxBPM, 0);
    parts_.rideValues.display().view(r).ftp = std::max(ftp, 0);
    if (profiles_) {
      // The profiles keep the values as given, without the lower limit of 0.
      profiles_->ftp[size_t(panel)] = ftp;
      profiles_->maxBPM[size_t(panel)] = maxBPM;
    }
    // The page calls this under the riders' lock, for a shown rider and after
    // every save: the trainer rides with the saved weight.
    const TRider* shown = page_ ? page_->rider(panel) : nullptr;
    // A panel without a rider passes a default TTrainerRider, so the connector does not keep the
    // weight of the rider shown before.
    connections.connector().setTrainerRider(
        r, shown ? TTrainerRider{shown->getWeight(0), shown->typeStr} : TTrainerRider{});
  };
  // reconnect() may be null; this hook and the three other reconnect hooks below then do nothing.
  h.enableReconnectRemoveButtons = [&connections] {
    if (TReconnect* reconnect = connections.reconnect()) reconnect->enableReconnectRemoveButtons();
  };
  h.restartPreBLESearch = [&connections](const QString& reason) {
    if (TReconnect* reconnect = connections.reconnect()) reconnect->restartPreBLESearch(reason);
  };
  h.stopReconnectAll = [&connections] {
    if (TReconnect* reconnect = connections.reconnect()) reconnect->stopReconnectAll();
  };
  h.disconnectUncheckedDevices = [&connections](const QString&) {
    if (TReconnect* reconnect = connections.reconnect()) reconnect->disconnectUncheckedDevices();
  };
  h.waitForProcessNewDevice = [&connections](const QString& reason) {
    connections.connector().waitForProcessNewDevice(reason);
  };
  h.setSwitchGear = [&connections](int rider, bool second, bool switchGear) {
    TDeviceSlots& table = connections.deviceSlots();
    // Held until the hook returns, so the slot table stays as it is while the device pointer is in
    // use. An empty slot or a device of another type gives null and is skipped.
    const auto lock = table.readLock();
    if (auto* rpm = table.deviceAs<TBluetoothLERPM>(rider, second ? TSlotKind::rpmII : TSlotKind::rpm))
      rpm->switchGear = switchGear;
  };
  h.setOverwriteDeviceType = [&connections](bool on) { connections.manager().overwriteDeviceType = on; };
  h.setLogMoreInfos = [&connections](bool on) { connections.manager().logMoreInfos = on; };
  h.showQuestion = [&c](const QString& text, int yes, int no) { c.questions.showQuestion(text, yes, no); };
  h.showConfirmation = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::confirmation); };
  h.showStartPage = [&c] {
    if (c.ports.showStartPage) c.ports.showStartPage();
  };
  // The layout's routine commits by itself; before the layout exists only the pending changes are
  // committed.
  h.positionConnectionsProgress = [this] {
    if (layout_) layout_->positionConnectionsProgress();
    else parts_.layout.commit();
  };
  // With a layout, a hidden page is merely marked and laid out at its next opening. Before that,
  // only the buttons are arranged.
  h.rearrangeConnections = [this] {
    if (layout_) {
      layout_->layoutPage();
      return;
    }
    if (page_) page_->layoutConnectionsButtons();
    parts_.layout.commit();
  };
  h.configureRiderDisplay = [this] { parts_.rideValues.riderPanels().configureRiderDisplay(); };
  h.checkDeviceUsage = [&connections](int rider, bool warn) {
    if (TDeviceChoice* choice = connections.choice()) choice->checkDeviceUsage(rider, warn);
  };
  h.fillConnectionsCombos = [this] {
    if (TSearchRowPanel* row = parts_.rideValues.searchRow()) row->fillConnectionsCombos();
  };
  return h;
}

TRiderProfilesHooks TConnectionsPageWiring::profileHooks() {
  TAppContext& c = parts_.context;
  TRiderProfilesHooks h;
  h.phoneMode = [&c] { return c.view.phoneMode; };
  // Read from the configuration on each call, unlike the copied metric setting, so a changed
  // address counts at once.
  h.toolEmailAddress = [&c] { return c.configList.getStringValue("EmailAddress", "", false); };
  h.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  h.showQuestion = [&c](const QString& text, int yes, int no, const QString& riderID) {
    c.questions.showQuestion(text, yes, no, riderID);
  };
  h.fillConnectionsCombos = [this] {
    if (TSearchRowPanel* row = parts_.rideValues.searchRow()) row->fillConnectionsCombos();
  };
  // Picks one of the tab switch's four flags by number and rider: rider 2 with ftp false sets
  // bpm2Changed. A rider other than 1 counts as rider 2.
  h.pendingExit = [this](int rider, bool ftp, bool pending) {
    TTabSwitch& t = parts_.tabSwitch;
    (ftp ? (rider == 1 ? t.ftp1Changed : t.ftp2Changed) : (rider == 1 ? t.bpm1Changed : t.bpm2Changed)) =
        pending;
  };
  h.inputFirstUserProfile = [this](int) { parts_.layout.commit(); };
  return h;
}

// Choosing a device: the page's slot rows, rider boxes and save.
void TConnectionsPageWiring::wireDeviceChoice() {
  TDeviceChoice* choice = parts_.context.connectionsController->choice();
  // Without a device choice there is nothing to wire; the destructor makes the same test.
  if (!choice) return;
  TDeviceChoiceHooks& h = choice->hooks;
  h.saveConnections = [this] { saveConnections(QString()); };
  h.enableConnectionsSave = [this] { page_->markChanged(); };
  h.riderBoxChanged = [this](const QString& sender) { page_->cbConnectionsRider1Change(sender); };
  h.rider = [this](int rider) -> const TRider* { return page_->rider(rider - 1); };
  TDeviceChoiceView& v = choice->view;
  TGeometryStore& store = parts_.layout.store();
  v.layoutDeviceSlots = [this, &store] {
    // The button's visibility stands for the state of the rows: a hidden button gives true, so
    // each rider is laid out again as it stands and not folded or opened.
    for (int r : {1, 2}) page_->displayConnectionsMore(r, !store.visible("btConnectionsMore" + QString::number(r)));
    parts_.layout.commit();
  };
  // Shows the six controls of the row in the store first, then fits the status labels, and commits
  // once so that the widgets get both changes together.
  v.showSecondCadenceRow = [this, &store](int rider) {
    const TSlotControls c = TDeviceSlots::controls(rider, TSlotKind::rpmII);
    for (const QString& name : {c.checkBox, c.combo, c.removeButton, c.reconnectButton, c.nameLabel, c.statusLabel})
      store.setVisible(name, true);
    page_->fitStatusLabels(rider);
    parts_.layout.commit();
  };
  // Answers for the button, not the rows: true means that there is still something to open.
  v.moreSensorsVisible = [&store](int rider) { return store.visible("btConnectionsMore" + QString::number(rider)); };
  // The 1 in the handler's name does not fix the rider, who comes as the argument.
  v.openMoreSensors = [this](int rider) { page_->btConnectionsMore1Click(rider); };
}

// ---- IPagePorts ------------------------------------------------------------------------------

bool TConnectionsPageWiring::connectionsInfoVisible() const {
  return parts_.layout.store().visible("lConnectionsInfo");
}

// Zero while there is no rider list.
int TConnectionsPageWiring::riderCount() const {
  return parts_.context.riderList ? int(parts_.context.riderList->size()) : 0;
}

// Counts riders from 0, unlike the page's method of the same name: 0 becomes rider 1. The commit
// runs even before the page is built.
void TConnectionsPageWiring::displayConnectionsMore(int rider) {
  if (page_) page_->displayConnectionsMore(rider + 1, false);
  parts_.layout.commit();
}

// Only brings the tab to the front; the profile itself is made by createFirstRider().
void TConnectionsPageWiring::inputFirstUserProfile() {
  parts_.pages.showTabControl("connections", "connections", true);
}

void TConnectionsPageWiring::commitRiderEdit(const QString& handler) {
  if (profiles_) profiles_->commitRiderEdit(handler);
}

// False before the build, when there is nothing to save.
bool TConnectionsPageWiring::connectionsSaveEnabled() const { return save_ && save_->changed(); }

// Takes the same way as a click on the new profile button, with the first rider's panel as the
// sender, then commits so that the widgets show the result.
void TConnectionsPageWiring::createFirstRider() {
  if (profiles_) profiles_->btConnectionsNewRiderClick("pConnections1");
  parts_.layout.commit();
}
