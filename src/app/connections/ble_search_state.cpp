#include "app/connections/ble_search_state.h"

#include <QStringList>

void TBleSearchState::resetSearchNumbers() {
  reconnectAllRetries = 0;
  for (std::atomic<int>* c : searchCounters()) *c = 0;
  bleReconnectList.clear();
  manager_.bluetoothLEDeviceTypeList.clear();
}

void TBleSearchState::resetSearchNumbers(bool clearSkipped) {
  resetSearchNumbers();
  manager_.resetUpdateNumbers();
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
  for (std::atomic<int>* c : const_cast<TBleSearchState*>(this)->searchCounters()) sum += *c;
  return sum;
}

QString TBleSearchState::getSearchNumbersAsString(bool sumOnly) {
  for (std::atomic<int>* c : searchCounters()) {
    int v = *c;
    while (v < 0 && !c->compare_exchange_weak(v, 0)) {
    }
  }
  if (sumOnly) return QString::number(remainSearchNumber());
  const int trainer = searchTrainerDevicesStandard + searchTrainerDevicesTacx +
                      searchTrainerDevicesWahoo + searchTrainerDevicesCycleOps +
                      searchTrainerDevicesBkool;
  const int power = searchPowerDevices + searchPowerDevicesFTMS;
  QStringList parts;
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
