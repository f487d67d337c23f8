#pragma once
// The device connections of the running program: the Bluetooth service
// thread and manager over the program's backend, the slot table, the
// notification processing, Search New, the reconnect of stored devices with
// its discovery periods, lost connections, ANT+ heart rate and their rows of
// the deferred-action worker. At the first activation the active riders'
// stored slots are shown, and the worker's pre-search (row 6) reconnects
// the stored devices.
//
// close() joins every thread it started; the owner calls it when the window
// closes, before the window's controls go.

#include "app/connections/ant_heart_rate.h"
#include "app/connections/connect_first.h"
#include "app/connections/device_choice.h"
#include "app/connections/device_connections.h"
#include "app/connections/discovery_periods.h"
#include "app/connections/listed_device_offer.h"
#include "app/connections/lost_connections.h"
#include "app/connections/reconnect.h"
#include "app/connections/device_slots.h"
#include "app/connections/ble_search_state.h"
#include "app/connections/notification_processor.h"
#include "app/connections/sensor_notifications.h"
#include "app/connections/search_new.h"
#include "app/connections/slot_connector.h"
#include "app/connections/slot_worker_rows.h"
#include "devices/bluetooth_le_service.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/main_thread.h"

#include <atomic>
#include <memory>

class TAntHrReceiver;
class TAntPlusConnector;
class TBleBackend;
class TConfigList;
class TRiderList;

class TConnectionsController {
public:
  struct TParts {
    TBleBackend& backend;
    TUpdateLabelList& labels;
    TEnableCheckBoxList& checkBoxes;
    TRiderGrid& grid1;
    TRiderGrid& grid2;
    TDeviceList* deviceList = nullptr;
    // The ANT+ heart-rate receiver (null: none).
    TAntHrReceiver* antReceiver = nullptr;
  };
  // clock: the Bluetooth layer's clock (the system's when null).
  explicit TConnectionsController(TParts parts, TBleClock* clock = nullptr);
  ~TConnectionsController();
  TConnectionsController(const TConnectionsController&) = delete;
  TConnectionsController& operator=(const TConnectionsController&) = delete;

  TDeviceSlots& deviceSlots() { return slots_; }
  TNotificationProcessor& processor() { return processor_; }
  // The Bluetooth layer's way in (its hook after each call).
  TDeviceConnections& deviceConnections() { return connections_; }
  TMyBluetoothManager& manager() { return *manager_; }
  TBluetoothLEService& service() { return service_; }
  TSlotRequests& requests() { return requests_; }
  TSlotWorkerRows& rows() { return rows_; }
  TSensorNotifications& sensors() { return sensors_; }
  TSlotConnector& connector() { return *connector_; }
  TBleSearchState& searchState() { return *searchState_; }
  // Search New; null without a device list.
  TSearchNew* search() { return search_.get(); }
  // The reconnect parts; null without a device list.
  TReconnectCore* core() { return core_.get(); }
  TReconnect* reconnect() { return reconnect_.get(); }
  TDiscoveryPeriods* periods() { return periods_.get(); }
  TLostConnections* lost() { return lost_.get(); }
  TAntHeartRate* antHeartRate() { return antHeartRate_.get(); }
  // Connecting before the start; null without a device list.
  TConnectFirst* connectFirst() { return connectFirst_.get(); }
  // Choosing a known device for a slot; null without a device list.
  TDeviceChoice* choice() { return choice_.get(); }
  // The answers to the offer of listed devices; null without a device list.
  TListedDeviceOffer* offer() { return offer_.get(); }
  TAntPlusConnector* antConnector() { return antConnector_.get(); }
  // Registers the reconnect rows (6, 18, 19, 20, 23, 38, 42, 47) beside rows().
  void registerRows(TRiderDisplayWorker& worker);

  // A device the discovery reports, on the main thread: a stored device a
  // reconnect waits for is handed to the connection thread; any other is
  // remembered (lastDeviceIdentifier). Other found devices go to onFound.
  void processNewDevice(const QString& identifier, const QString& deviceName, int deviceIndex);
  std::function<void(const QString& identifier, const QString& deviceName, int deviceIndex)> onFound;

  // The riders taking part ("RiderOne"/"Rider1", "RiderTwo"/"Rider2") with
  // their stored identifiers and FTP into the slots' labels and boxes; the
  // pre-search is requested (row 6). Main thread.
  void displayStoredSlots(const TRiderList& riders, const TConfigList& connections);
  // True once no connect run is going on.
  bool connectFinished() const { return !connector_->inProcessBLEInitialisation; }
  // Joins the connection thread, stops the service thread and the ANT+
  // poll, and frees the slots.
  void close();

  // The Di2 gear overlay, run on the main thread (the worker waits for it);
  // empty: the gears are logged.
  std::function<void(const TIntegerList& gears)> gearOverlay;

private:

  TBleClock& clock_;
  TUpdateLabelList& labels_;
  TEnableCheckBoxList& checkBoxes_;
  TDeviceSlots slots_;
  TNotificationProcessor processor_;
  TDeviceConnections connections_;
  TBluetoothLEService service_;
  std::unique_ptr<TMyBluetoothManager> manager_;
  std::unique_ptr<TBleSearchState> searchState_;
  std::unique_ptr<TSlotConnector> connector_;
  std::unique_ptr<TSearchNew> search_;
  std::unique_ptr<TAntPlusConnector> antConnector_;
  std::unique_ptr<TReconnectCore> core_;
  std::unique_ptr<TReconnect> reconnect_;
  std::unique_ptr<TDiscoveryPeriods> periods_;
  std::unique_ptr<TLostConnections> lost_;
  std::unique_ptr<TAntHeartRate> antHeartRate_;
  std::unique_ptr<TConnectFirst> connectFirst_;
  std::unique_ptr<TDeviceChoice> choice_;
  std::unique_ptr<TListedDeviceOffer> offer_;
  TSlotRequests requests_;
  TSensorNotifications sensors_;
  TSlotWorkerRows rows_;
  std::atomic<bool> closing_{false};
};
