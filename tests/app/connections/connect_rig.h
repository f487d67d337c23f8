#pragma once
// The slots rig with the connection thread: check boxes, the sensors'
// processing and the connector over the rig's manager and clock.

#include "app/connections/sensor_notifications.h"
#include "app/connections/slot_connector.h"
#include "app/connections/slot_worker_rows.h"
#include "slots_rig.h"

#include <gtest/gtest.h>

struct TConnectRig : TSlotsRig {
  TEnableCheckBoxList checkBoxes;
  TSlotRequests requests;
  TSensorNotifications sensors{processor, deviceSlots, labels, requests};
  TDeviceList deviceList;
  TSlotConnector connector{deviceSlots, labels, checkBoxes, *manager, *searchState,
                           processor,   sensors, clock};
  int saves = 0;

  TConnectRig() {
    TMainThread::adopt();
    processor.deviceList = &deviceList;
    connector.hooks.saveConnections = [this] { ++saves; };
  }
  ~TConnectRig() { connector.close(); }

  // The slot waits for identifier: its label names it, its boxes are ticked.
  void wants(int rider, TSlotKind kind, const QString& identifier) {
    const TSlotControls c = TDeviceSlots::controls(rider, kind);
    labels.addNewElement(c.nameLabel, identifier);
    checkBoxes.addNewElement("cbConnectionsRider" + QString::number(rider));
    checkBoxes.addNewElement(c.checkBox);
  }
  // Hands the device over and waits for the connection thread's run.
  void connect(const QString& identifier, const QString& name, bool firstContact = false) {
    connector.handOver(identifier, name, firstContact);
    ASSERT_TRUE(connector.processBLEInitialisation());
    ASSERT_TRUE(TMainThread::waitFor([this] { return !connector.inProcessBLEInitialisation; },
                                     std::chrono::seconds(60)));
  }
  bool filled(int rider, TSlotKind kind) {
    const auto lock = deviceSlots.readLock();
    return deviceSlots.device(rider, kind) != nullptr;
  }
};

