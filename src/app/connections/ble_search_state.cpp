/*
 * Tracks how many devices a search still waits for and which lost slots still need reviving. The
 * search side goes through searchCounters, so reset, sum and clamping work on the same atomics.
 * The lost side pairs a list of label texts with a counter per kind, and tryToReconnect takes a
 * slot out of both. Each counter is atomic by itself, but a sum or text built from several is no
 * common snapshot while other threads change them.
 */
#include "app/connections/ble_search_state.h"

#include "app/connections/connection_buttons.h"
#include "app/connections/device_slots.h"
#include "app/shell/update_label_list.h"
#include "devices/ble_log.h"

#include <QStringList>

namespace {
// Decrements counter when it is above 0, also against other threads.
void countDown(std::atomic<int>& counter) {
  // A failed exchange reloads value, so the test for above 0 is repeated. With the counter at 1
  // and two threads here, one sets 0 and the other then sees 0 and stops.
  int value = counter.load();
  while (value > 0 && !counter.compare_exchange_weak(value, value - 1)) {
  }
}
}  // namespace

void TBleSearchState::resetSearchNumbers() {
  reconnectAllRetries = 0;
  for (std::atomic<int>* c : searchCounters()) *c = 0;
  bleReconnectList.clear();
  manager_.bluetoothLEDeviceTypeList.clear();
}

void TBleSearchState::resetSearchNumbers(bool clearSkipped) {
  resetSearchNumbers();
  resetUpdateNumbers();
  if (!clearSkipped) return;
  manager_.skippedInThisSearch.clear();
  TMyBluetoothLE::clearDiscoveredServicesList();
}

std::array<std::atomic<int>*, 14> TBleSearchState::searchCounters() {
  return {&searchTrainerDevicesStandard, &searchTrainerDevicesTacx, &searchTrainerDevicesWahoo,
          &searchTrainerDevicesCycleOps, &searchTrainerDevicesBkool, &searchPowerDevices,
          &searchPowerDevicesFTMS, &searchBPMDevices, &searchRPMDevices, &searchCoreDevices,
          &searchShimanoDevices, &searchZwiftClickDevices, &searchTrainRedDevices,
          &searchMoxyDevices};
}

int TBleSearchState::remainSearchNumber() const {
  int sum = 0;
  // The cast is needed because searchCounters hands out writable pointers; here they are only
  // read. Negative counts lower the sum: 2 and -1 give 1.
  for (std::atomic<int>* c : const_cast<TBleSearchState*>(this)->searchCounters()) sum += *c;
  return sum;
}

QString TBleSearchState::getSearchNumbersAsString(bool sumOnly) {
  for (std::atomic<int>* c : searchCounters()) {
    int v = *c;
    // Exchanges only the negative value it has seen, so a count raised by another thread meanwhile
    // is not overwritten with 0.
    while (v < 0 && !c->compare_exchange_weak(v, 0)) {
    }
  }
  if (sumOnly) return QString::number(remainSearchNumber());
  const int trainer = searchTrainerDevicesStandard + searchTrainerDevicesTacx +
                      searchTrainerDevicesWahoo + searchTrainerDevicesCycleOps +
                      searchTrainerDevicesBkool;
  const int power = searchPowerDevices + searchPowerDevicesFTMS;
  QStringList parts;
  // One trainer and two heart-rate monitors still awaited give "1/0/2/0/0/0/0/0/0".
  for (int n : {trainer, power, searchBPMDevices.load(), searchRPMDevices.load(),
                searchCoreDevices.load(), searchShimanoDevices.load(), searchZwiftClickDevices.load(),
                searchTrainRedDevices.load(), searchMoxyDevices.load()})
    parts << QString::number(n);
  return parts.join('/');
}

void TBleSearchState::removeDiscoverDeviceType(const QUuid& bluetoothLEDeviceType) {
  manager_.bluetoothLEDeviceTypeList.removeOne(bluetoothLEDeviceType);
  reconnectAllRetries = 0;
}

// ---------------------------------------------------------------- lost slots

void TBleSearchState::resetUpdateNumbers() {
  updateConnectTrainerDevices = 0;
  updateConnectPowerDevices = 0;
  updateConnectBPMDevices = 0;
  updateConnectRPMDevices = 0;
  bleUpdateConnectList.clear();
}

int TBleSearchState::isReconnectSome() const {
  return updateConnectTrainerDevices + updateConnectPowerDevices + updateConnectBPMDevices +
         updateConnectRPMDevices;
}

QString TBleSearchState::getUpdateNumbersAsString() const {
  return QString::number(updateConnectTrainerDevices) + "/" + QString::number(updateConnectPowerDevices) +
         "/" + QString::number(updateConnectBPMDevices) + "/" + QString::number(updateConnectRPMDevices);
}

std::atomic<int>& TBleSearchState::updateConnectCounter(TSlotKind kind) {
  switch (kind) {
    case TSlotKind::trainer: return updateConnectTrainerDevices;
    case TSlotKind::bpm: return updateConnectBPMDevices;
    case TSlotKind::rpm:
    case TSlotKind::rpmII: return updateConnectRPMDevices;
    // Power leaves the switch for the return below, which also gives the function a result for a
    // value outside the enum.
    case TSlotKind::power:
    case TSlotKind::powerII: break;
  }
  return updateConnectPowerDevices;
}

bool TBleSearchState::tryToReconnect(TMyBluetoothLE& device, TUpdateLabelList& labels,
                                     const QString& labelText, const QString& statusElement,
                                     bool checkbox1, bool checkbox2, const QString& labelStr,
                                     bool force, std::atomic<int>& counter) {
  TBleLog::connectionsInfo("try to reconnect");
  tryToReconnectRunning = true;
  // The destructor clears the flag on each way out, including the early return and an exception
  // from the driver.
  struct TClearRunning {
    std::atomic<bool>& flag;
    ~TClearRunning() { flag = false; }
  } clearRunning{tryToReconnectRunning};

  const int b = bleUpdateConnectList.indexOfSame(labelText);
  TBleLog::connectionsInfo("try to reconnect (" + QString::number(b) + ")");
  // The early return leaves list, counter and button text as they are.
  if (!((b >= 0 && counter > 0) || force)) return true;

  // An unticked box gives the slot up: it is no longer waited for.
  const bool r = checkbox1 && checkbox2 && device.reconnectLink(statusElement, labelStr);
  // When both boxes are ticked but the link does not come back, the slot keeps its list entry and
  // count, so a later call can try again. countDown stops at 0, so a forced slot that was not
  // counted cannot make the counter negative.
  if (r || !(checkbox1 && checkbox2)) {
    countDown(counter);
    if (b >= 0) bleUpdateConnectList.removeSame(labelText);
  }
  // Built after the count-down, so the button shows the new numbers.
  labels.addNewElement(TConnectionButtons::kReconnectSome, "Reconnect Some (" + getUpdateNumbersAsString() + ")");
  return r;
}
