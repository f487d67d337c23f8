#pragma once
// The device connections of the running program: the Bluetooth service
// thread and manager over the program's backend, the slot table, the
// notification processing and the device connections' rows of the
// deferred-action worker. At the first activation it connects each active
// rider's ticked stored trainer into its slot, on a worker thread, with the
// Power slot served by the trainer's own power data.
//
// close() joins every thread it started; the owner calls it when the window
// closes, before the window's controls go.

#include "app/connections/device_connections.h"
#include "app/connections/device_slots.h"
#include "app/connections/ble_search_state.h"
#include "app/connections/notification_processor.h"
#include "app/connections/slot_worker_rows.h"
#include "devices/bluetooth_le_service.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/main_thread.h"

#include <atomic>
#include <memory>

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
  };
  // clock: the Bluetooth layer's clock (the system's when null).
  explicit TConnectionsController(TParts parts, TBleClock* clock = nullptr);
  ~TConnectionsController();
  TConnectionsController(const TConnectionsController&) = delete;
  TConnectionsController& operator=(const TConnectionsController&) = delete;

  TDeviceSlots& deviceSlots() { return slots_; }
  TNotificationProcessor& processor() { return processor_; }
  TMyBluetoothManager& manager() { return *manager_; }
  TBluetoothLEService& service() { return service_; }
  TSlotRequests& requests() { return requests_; }
  TSlotWorkerRows& rows() { return rows_; }

  // The riders taking part ("RiderOne"/"Rider1", "RiderTwo"/"Rider2") with
  // their stored identifiers and FTP; then the stored trainers connect on a
  // worker thread. Main thread.
  void connectStoredSlots(const TRiderList& riders, const TConfigList& connections);
  // True once the connect thread has finished (or none was started).
  bool connectFinished() const { return !connecting_; }
  // Joins the connect thread, stops the service thread and frees the slots.
  void close();

  // The longest wait for a stored device to be found, in ms.
  std::atomic<int> findTimeoutMs{15000};

private:
  struct TStoredTrainer {
    int rider;
    QString identifier;
  };
  void connectTrainer(const TStoredTrainer& stored);
  bool waitForDevice(const QString& identifier);

  TBleClock& clock_;
  TUpdateLabelList& labels_;
  TEnableCheckBoxList& checkBoxes_;
  TDeviceSlots slots_;
  TNotificationProcessor processor_;
  TDeviceConnections connections_;
  TBluetoothLEService service_;
  std::unique_ptr<TMyBluetoothManager> manager_;
  std::unique_ptr<TBleSearchState> searchState_;
  TSlotRequests requests_;
  TSlotWorkerRows rows_;
  std::atomic<bool> closing_{false};
  std::atomic<bool> connecting_{false};
  std::unique_ptr<TWorkerThread> connectThread_;
};
