/*
 * Builds the connections page together with its slot panels, save and rider profiles in one
 * window, and puts hooks in place of everything around them. The constructor makes the save before
 * the page, which takes a reference to it, and the profiles after the page for the same reason. A
 * test sets the plain fields, which the hooks read at each call, works on controls found by name,
 * calls apply to bring pending label and box changes to the widgets, and then reads what the hooks
 * noted.
 */
#pragma once
// The Rider tab with its Extra tab on plain pages: the page, the profile
// edits and the save over a rider list and a device list, the pending lists
// applied on demand, the neighbours recorded.

#include "app/connections/connections_page.h"
#include "app/connections/rider_profiles.h"
#include "app/connections/slot_panel.h"
#include "app/shell/answer_router.h"
#include "devices/device_list.h"
#include "devices/manufacturer_list.h"
#include "foundation/config_list.h"
#include "foundation/main_thread.h"
#include "model/rider/rider_list.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <any>
#include <memory>

struct TPageRig {
  QTemporaryDir dir;
  QWidget window;
  // A child of window, as is extra, so Qt deletes both with it; window must stay declared before
  // them.
  QWidget* page = new QWidget(&window);
  QWidget* extra = new QWidget(&window);
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  TConfigList config;
  TRiderList riders;
  TDeviceList devices;
  TManufacturerList makers;
  TUpdateLabelList labels;
  TEnableCheckBoxList boxes;
  TConnectionsPageValues values;
  TRecordingConnectionsCloud cloud;
  std::unique_ptr<TSlotPanel> slots1, slots2;
  std::unique_ptr<TConnectionsSave> save;
  std::unique_ptr<TConnectionsPage> connections;
  std::unique_ptr<TRiderProfiles> profiles;
  TAnswerRouter router;
  // What the neighbours were asked.
  QStringList questions;  // "<yes>/<no> <text>"
  QStringList errors;
  QStringList disconnected;
  std::vector<int> profileSyncPanels;  // the cloud buttons clicked
  QString lastQuestionRider;
  bool phone = false;
  bool metric = true;
  int action = 0;
  // The last state set for a rider and its second flag; an absent key means that the hook was not
  // called for that pair.
  std::map<std::pair<int, bool>, bool> switchGear;

  TPageRig() {
    page->setObjectName("tiConnections");
    extra->setObjectName("tiConnections2");
    slots1 = std::make_unique<TSlotPanel>(1, page);
    slots2 = std::make_unique<TSlotPanel>(2, page);
    TConnectionsSaveHooks saveHooks;
    saveHooks.fileName = [this] { return dir.filePath("Spindora.spcc"); };
    // Runs the effect at once instead of queueing it, so a test sees the outcome as soon as the
    // save's call returns.
    saveHooks.post = [](std::function<void()> effect) { effect(); };
    saveHooks.setSaveEnabled = [this](bool enabled) {
      if (QWidget* b = control("btConnectionsSave")) b->setEnabled(enabled);
    };
    saveHooks.metricSystem = [this] { return metric; };
    save = std::make_unique<TConnectionsSave>(
        TConnectionsSaveParts{config, riders, devices, makers, labels, boxes, values, cloud}, saveHooks);
    TConnectionsPageHooks hooks;
    hooks.phoneMode = [this] { return phone; };
    hooks.metricSystem = [this] { return metric; };
    hooks.connectionAction = [this] { return action; };
    hooks.showProfileSync = [this](int panel) { profileSyncPanels.push_back(panel); };
    hooks.disconnectUncheckedDevices = [this](const QString& sender) { disconnected << sender; };
    hooks.setSwitchGear = [this](int rider, bool second, bool on) { switchGear[{rider, second}] = on; };
    hooks.showQuestion = [this](const QString& text, int yes, int no) {
      questions << QString::number(yes) + "/" + QString::number(no) + " " + text;
    };
    hooks.riderNumbers = [this](int panel, int ftp, int maxBPM, int, int) {
      // The page is built before the profiles, so a call in between finds none yet and is dropped.
      // panel serves as the index into the profiles' arrays.
      if (!profiles) return;
      profiles->ftp[size_t(panel)] = ftp;
      profiles->maxBPM[size_t(panel)] = maxBPM;
    };
    connections = std::make_unique<TConnectionsPage>(
        TConnectionsPageParts{page, extra, store, adapter, riders, devices, nullptr, labels, boxes,
                              values, *save},
        hooks);
    TRiderProfilesHooks profileHooks;
    profileHooks.phoneMode = [this] { return phone; };
    profileHooks.showError = [this](const QString& text) { errors << text; };
    profileHooks.showQuestion = [this](const QString& text, int yes, int no, const QString& id) {
      questions << QString::number(yes) + "/" + QString::number(no) + " " + text;
      lastQuestionRider = id;
    };
    profiles = std::make_unique<TRiderProfiles>(*connections, cloud, profileHooks);
    const TControlLookup lookup = [this](const TControlId& id) { return window.findChild<QWidget*>(id); };
    labels.setLookup(lookup);
    boxes.setLookup(lookup);
    connections->place();
    profiles->place();
    for (int r : {1, 2}) {
      // devicesArea counts the riders from 0 and the slot panels from 1, hence r - 1.
      const TLogicalRect area = TConnectionsPage::devicesArea(r - 1);
      (r == 1 ? slots1 : slots2)->place(store, adapter, area.x, area.y);
    }
    store.setRect("pConnections", {0, 0, 1000, 720});
    profiles->registerAnswers(router);
    connections->registerAnswers(router);
    save->finishedFormActivated = true;
  }
  // The profiles were built on the page, so they go first; both are gone before the save, the
  // lists and the store they were given.
  ~TPageRig() {
    profiles.reset();
    connections.reset();
  }

  // The id is the name in braces, so riders need different names to get different ids. The list
  // becomes the owner and the caller borrows the pointer.
  TRider* addRider(const QString& name, const QString& type = "Road") {
    auto rider = std::make_unique<TRider>();
    rider->riderID = "{" + name + "}";
    rider->name = name;
    rider->typeStr = type;
    return riders.add(std::move(rider));
  }
  // The pending lists as the worker applies them.
  void apply() {
    boxes.applyEnableCheckBoxList();
    labels.applyUpdateLabelList(false);
  }
  QWidget* control(const QString& name) const { return window.findChild<QWidget*>(name); }
  template <class T>
  T* as(const QString& name) const {
    // Null when the name is unknown and also when the widget is of another type than T.
    return window.findChild<T*>(name);
  }
  QLineEdit* edit(const QString& name) const { return as<QLineEdit>(name); }
  QCheckBox* box(const QString& name) const { return as<QCheckBox>(name); }
  QComboBox* combo(const QString& name) const { return as<QComboBox>(name); }
  // A Yes or No answer to a question of that code carrying object.
  void answer(bool yes, int code, std::any object = {}) {
    QString string;
    TAnswer a{code, code, object, string, {}, "btQuestionYes"};
    const TAnswerRouter::THandler* row = yes ? router.yesRow(code) : router.noRow(code, code);
    // Keeps a code without a handler from being called through null. The ASSERT leaves this helper
    // alone, not the calling test, which runs on after the failure.
    ASSERT_NE(row, nullptr) << code;
    (*row)(a);
  }
};
