/*
 * Joins the connections controller, the sensor selector, the set-up page and the device removal
 * through hooks that the constructor and firstActivation fill. The constructor installs what has
 * to work before the Rider tab is opened: the trainer's settings and, when there is a reconnect
 * core, the selector on its dark background. firstActivation adds what needs the built page: the
 * set-up page, the removal object and the buttons, labels and grid that call it. The parts meet in
 * the slot table, the core's slot labels and the geometry store, which shows and hides widgets by
 * name.
 */
#include "app/program/device_setup_wiring.h"

#include "app/connections/connections_controller.h"
#include "app/connections/virtual_gears.h"
#include "app/layout/main_layout.h"
#include "app/program/app_context.h"
#include "app/program/connections_page_wiring.h"
#include "app/shell/shell_services.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "devices/bluetooth_le_rpm.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_view.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Runs a function when the watched label is clicked.
class TClickWatch : public QObject {
public:
  // The parent owns the watch. firstActivation passes the watched label itself as parent, so the
  // filter goes with its label and nobody has to remove it.
  TClickWatch(QObject* parent, std::function<void()> clicked) : QObject(parent), clicked(std::move(clicked)) {}

protected:
  // The release of whichever mouse button counts. The base filter returns false, so the label
  // still gets its event afterwards.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) clicked();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> clicked;
};

// The dark rectangle over the window that selectors and some questions
// lie on; made here when no one made it before.
QWidget* backgroundOf(TSpindoraF& window, TGeometryAdapter& adapter, TGeometryStore& store) {
  // The adapter's binding is asked first, then the widget tree by object name; a new widget is
  // made only when both know none, so callers share one rectangle instead of stacking several.
  QWidget* background = adapter.widget("rBackground");
  if (!background) background = window.rootLayout()->findChild<QWidget*>("rBackground");
  if (!background) {
    background = new QWidget(window.rootLayout());
    background->setObjectName("rBackground");
    // The first pair of digits is the alpha: E6 is 230 of 255, so about 90 percent opaque. The
    // selector names the object, which keeps the colour off the widgets laid on the rectangle.
    background->setStyleSheet("QWidget#rBackground { background-color: #E6202020; }");
    background->setAttribute(Qt::WA_StyledBackground);
    adapter.bind("rBackground", background);
    // Hidden from the start, as it would otherwise lie over the window at once; this comes after
    // the bind because the store addresses the widget by name.
    store.setVisible("rBackground", false);
  }
  return background;
}

}  // namespace

// The parts are mostly references, so the context, window and layout must outlive this object. The
// connections controller has to exist already, as it is dereferenced right away.
TDeviceSetupWiring::TDeviceSetupWiring(TDeviceSetupWiringParts parts) : parts_(parts) {
  TAppContext& c = parts_.context;
  TConnectionsController& connections = *c.connectionsController;
  // Every trainer that finished its set-up takes its stored settings.
  connections.connector().hooks.trainerReady = [this, &connections, &c](int rider, const QString& id) {
    // This can run on the connection thread; the callback handed over therefore goes through
    // allowRemoteControl, which moves to the main thread by itself.
    TVirtualGears::applyToSlot(connections.deviceSlots(), c.deviceList, rider, id, [this] { allowRemoteControl(); });
  };
  TReconnectCore* core = connections.core();
  // Without a core there is neither background nor selector, and selector() stays null; the
  // trainer hook above is installed all the same.
  if (!core) return;
  TGeometryStore& store = parts_.layout.store();
  core->hooks.riderPanelVisible = [&store](int rider) { return store.visible("pRider" + QString::number(rider)); };
  background_ = backgroundOf(parts_.window, parts_.layout.adapter(), store);
  TSensorSelectorHooks h;
  h.showBackground = [this] {
    parts_.layout.rideScreen().displayBackground();
  };
  h.hideBackground = [&store] { store.setVisible("rBackground", false); };
  h.backgroundVisible = [&store] { return store.visible("rBackground"); };
  h.showConnectionsPanel = [&store](bool visible) { store.setVisible("pConnections", visible); };
  h.logicalSize = [this] {
    const TWindowScale& s = parts_.layout.scale();
    return QSizeF(s.getXWidth(), s.getXHeight());
  };
  // The page is looked up at each call because it does not exist before the tab's first
  // activation. Rider 2 reads cbConnectionsRiderType2; without the page or the box the answer is
  // index 1.
  h.sportIndex = [this](int rider) {
    TConnectionsPage* page = parts_.connectionsPage.page();
    auto* type = page ? qobject_cast<QComboBox*>(page->control("cbConnectionsRiderType" + QString::number(rider)))
                      : nullptr;
    return type ? type->currentIndex() : 1;
  };
  h.openMoreSensors = [this](int rider) {
    if (TConnectionsPage* page = parts_.connectionsPage.page()) page->btConnectionsMore1Click(rider);
  };
  h.relayout = [this] { parts_.layout.commit(); };
  // Has to come before the hooks are moved into the selector, since h.sportIndex is copied here. A
  // function that is already set is kept.
  if (!connections.reconnect()->sportIndex) connections.reconnect()->sportIndex = h.sportIndex;
  selector_ = std::make_unique<TfSensorSelector>(background_, store, parts_.layout.adapter(), *core, std::move(h));
  // Installed after selector_ is made, because the lambda uses it unchecked. The two flags of the
  // hook are not used.
  core->hooks.showSensorSelector = [this](int kind, int rider, bool, bool) {
    return selector_->showForSlot(kind, rider);
  };
}

// Empties hooks whose lambdas hold this object or the store, so that a controller living longer
// does not call into something destroyed. The controller may be gone already, hence the test.
TDeviceSetupWiring::~TDeviceSetupWiring() {
  TAppContext& c = parts_.context;
  if (!c.connectionsController) return;
  c.connectionsController->connector().hooks.trainerReady = {};
  if (TReconnectCore* core = c.connectionsController->core()) {
    core->hooks.showSensorSelector = {};
    core->hooks.riderPanelVisible = {};
  }
  parts_.connectionsPage.closeRiderPanelsHook = {};
}

// Shifting from the remote needs the remote control allowed (not in phone
// mode, which has its own remote switch).
void TDeviceSetupWiring::allowRemoteControl() {
  // Test and change both run inside the synchronized call, so the configuration is touched on the
  // main thread only, whichever thread asked.
  TMainThread::synchronize([this] {
    TAppContext& c = parts_.context;
    if (c.view.phoneMode || c.configList.getBooleanValue("AllowRemote", true)) return;
    c.configList.storeBooleanValue("AllowRemote", true);
    // Sets the lowest bit and leaves other pending save bits as they are.
    c.shell.configSaveBits |= 1;
    mlog::info("Virtual gears: Allow Remote Control ticked");
  });
}

// Riders count from 1 here and from 0 in the page's list, so rider 2 is page->rider(1). The core's
// trainer label, when not empty, goes before the rider's stored trainerDeviceID; with neither, the
// id is empty.
void TDeviceSetupWiring::applyTrainerSettings(int rider) {
  TAppContext& c = parts_.context;
  TConnectionsController& connections = *c.connectionsController;
  TConnectionsPage* page = parts_.connectionsPage.page();
  const TRider* shown = page ? page->rider(rider - 1) : nullptr;
  QString id = shown ? shown->trainerDeviceID : QString();
  if (TReconnectCore* core = connections.core(); core && !core->label(rider, TSlotKind::trainer).isEmpty())
    id = core->label(rider, TSlotKind::trainer);
  TVirtualGears::applyToSlot(connections.deviceSlots(), c.deviceList, rider, id, [this] { allowRemoteControl(); });
}

// Before the first activation there is no set-up page and nothing happens.
void TDeviceSetupWiring::leaveSetupPage() {
  if (setup_) setup_->leave();
}

// ---- the first activation -----------------------------------------------------------------

void TDeviceSetupWiring::firstActivation() {
  // Meant to run once: a second run would connect the clicks again and add another grid. If the
  // page, the core or the rider list is missing, nothing is built, and setup_ and release_ stay
  // null.
  TAppContext& c = parts_.context;
  TConnectionsPage* page = parts_.connectionsPage.page();
  TConnectionsController& connections = *c.connectionsController;
  TReconnectCore* core = connections.core();
  if (!page || !core || !c.riderList) return;
  TGeometryStore& store = parts_.layout.store();
  TGeometryAdapter& adapter = parts_.layout.adapter();

  TSetupPageHooks s;
  s.rider = [page](int panel) { return page->rider(panel); };
  s.applyTrainerSettings = [this](int rider) { applyTrainerSettings(rider); };
  s.shifterUsage = [&connections](int rider, bool second, bool shiftGear) {
    TDeviceSlots& table = connections.deviceSlots();
    // The lock is held over both the lookup and the write, so the device pointer is not used
    // outside it. A slot without a TBluetoothLERPM is left alone.
    const auto lock = table.readLock();
    if (auto* rpm = table.deviceAs<TBluetoothLERPM>(rider, second ? TSlotKind::rpmII : TSlotKind::rpm))
      rpm->virtShifterUsage = shiftGear;
  };
  s.saveConnections = [this] {
    if (TConnectionsSave* save = parts_.connectionsPage.save()) {
      save->enableConnectionsSave();
      save->btConnectionsSaveClick("btConnectionsSetupBack");
    }
  };
  s.relayout = [this] { parts_.layout.commit(); };
  setup_ = std::make_unique<TConnectionsSetupPage>(page->page(), store, adapter, c.deviceList, std::move(s));
  // The lambda finds setup_ through this object at the click, and the icon as context ends the
  // connection when the icon is destroyed.
  for (int rider : {1, 2})
    if (auto* icon = qobject_cast<QPushButton*>(page->control("btConnections" + QString::number(rider) + "DevicesSetup")))
      QObject::connect(icon, &QPushButton::clicked, icon, [this, rider] { setup_->btConnections1DevicesSetupClick(rider); });
  parts_.connectionsPage.closeRiderPanelsHook = [this] { setup_->leave(); };

  TDeviceReleaseHooks r;
  r.showQuestion = [&c](const QString& text, int yes, int no, std::any object) {
    c.questions.showQuestion(text, yes, no, std::move(object));
  };
  r.saveConnections = [this] { parts_.connectionsPage.saveConnections("btConnectionsSave"); };
  // The set-up icon goes with the rider's last trainer or power device.
  r.riderDevicesChanged = [core, &store](int rider) {
    const QString n = QString::number(rider);
    if (core->label(rider, TSlotKind::trainer).isEmpty() && core->label(rider, TSlotKind::power).isEmpty())
      store.setVisible("btConnections" + n + "DevicesSetup", false);
  };
  r.emptySearchFounds = [page] {
    if (auto* founds = qobject_cast<QComboBox*>(page->control("cbConnectionsSearchFounds"))) founds->clear();
  };
  r.hourglass = [this](bool busy) {
    if (!parts_.services) return;
    busy ? parts_.services->showHourglass() : parts_.services->hideHourglass();
  };
  r.openUrl = parts_.openWebPage;
  // The removal object has to exist before the clicks below are connected and before
  // buildPageButtons and buildDeviceGrid, which all reach it through release_ without a test.
  release_ = std::make_unique<TDeviceRelease>(*core, *c.riderList, std::move(r));
  release_->registerAnswers(c.questions.router());
  release_->registerRows(parts_.toolTimer.worker());
  // Finds the remove buttons by name: each push button is compared with the names of two riders
  // times five slot kinds, ten in all, and a button matching none gets no handler. The cast holds
  // because the search returns push buttons only.
  for (QWidget* w : page->page()->findChildren<QPushButton*>()) {
    for (int rider : {1, 2})
      for (TSlotKind kind : {TSlotKind::trainer, TSlotKind::power, TSlotKind::rpm, TSlotKind::rpmII, TSlotKind::bpm})
        if (w->objectName() == TDeviceSlots::controls(rider, kind).removeButton)
          QObject::connect(static_cast<QPushButton*>(w), &QPushButton::clicked, w,
                           [this, rider, kind] { release_->removeClick(rider, kind, true); });
  }
  buildPageButtons(page->page());
  buildDeviceGrid();
  // The four labels share one handler. A label the page lacks is skipped.
  for (const char* name : {"lConnectionsFTP1", "lConnectionsMaxBPM1", "lConnectionsFTP2", "lConnectionsMaxBPM2"})
    if (QWidget* label = page->control(name)) {
      label->setCursor(Qt::PointingHandCursor);
      label->installEventFilter(new TClickWatch(label, [this] { release_->lConnectionsFTP1Click(); }));
    }
  // Comes after the two page buttons and the grid are made and bound, so that this layout pass
  // includes them.
  page->layoutConnectionsButtons();
  parts_.layout.commit();
}

// Takes a button of that name if the page already has one and makes it otherwise; the text, the
// binding and the click are set either way.
void TDeviceSetupWiring::buildPageButtons(QWidget* page) {
  TGeometryAdapter& adapter = parts_.layout.adapter();
  const auto button = [&](const QString& name, const QString& text, std::function<void()> click) {
    auto* b = page->findChild<QPushButton*>(name);
    if (!b) {
      b = new QPushButton(page);
      b->setObjectName(name);
    }
    b->setText(text);
    adapter.bind(name, b);
    QObject::connect(b, &QPushButton::clicked, b, std::move(click));
  };
  button(TConnectionButtons::kClearAll, translation::get(1837, "Delete All Devices"),
         [this] { release_->btConnectionsClearAllClick(); });
  button(TConnectionButtons::kBatteryStatus, translation::get(1836, "Battery State"),
         [this] { release_->btConnectionsBatteryStatusXClick(); });
}

// The known devices above the profiles on the Extra tab, under its boxes;
// filled whenever the tab is opened.
void TDeviceSetupWiring::buildDeviceGrid() {
  // Without the Extra page there is no grid. Otherwise the page becomes the parent and owner of
  // the view.
  QWidget* extra = parts_.window.page("tiConnections2");
  if (!extra) return;
  auto* view = new TGridView(extra);
  view->setObjectName("sgDevices");
  // The view is handed over before the first displayDeviceGrid, which fills it, and bound before
  // the store places it by name.
  release_->setView(view);
  TGeometryStore& store = parts_.layout.store();
  parts_.layout.adapter().bind("sgDevices", view);
  store.setRect("sgDevices", {10, 130, 700, 250});
  store.setVisible("sgDevices", true);
  release_->displayDeviceGrid();
  QTabWidget* tabs = parts_.window.tabControl();
  QObject::connect(tabs, &QTabWidget::currentChanged, view, [this, tabs, extra] {
    // Compares the page and not the tab's index, so moving the tabs about does no harm.
    if (tabs->currentWidget() == extra) release_->displayDeviceGrid();
  });
}
