// The searches' bookkeeping of the device connections: the counters summed
// and shown (negative ones read as none), the reset, and the end of a search
// for one kind of device in the manager's UUID list.

#include "app/connections/ble_search_state.h"
#include "devices/ble_uuids.h"
#include "platform/ble/ble_clock.h"
#include "platform/ble/sim_ble_backend.h"

#include <gtest/gtest.h>

namespace {

struct TSearchRig {
  TManualBleClock clock;
  TSimBleBackend sim{clock};
  TBluetoothLEService service{clock, {}};
  TMyBluetoothManager manager{&sim, &service, {}};
  TBleSearchState state{manager};
  ~TSearchRig() { service.stop(); }
};

TEST(BleSearchState, CountersAreSummedShownAndReset) {
  TSearchRig rig;
  TBleSearchState& state = rig.state;
  state.searchTrainerDevicesTacx = -1;
  EXPECT_EQ(state.remainSearchNumber(), -1) << "summed as they are";
  EXPECT_EQ(state.getSearchNumbersAsString(false), "0/0/0/0/0/0/0/0/0");
  EXPECT_EQ(state.searchTrainerDevicesTacx, 0);

  state.searchTrainerDevicesStandard = 1;
  state.searchTrainerDevicesBkool = 2;
  state.searchPowerDevices = 1;
  state.searchPowerDevicesFTMS = 1;
  state.searchBPMDevices = 3;
  state.searchRPMDevices = 4;
  state.searchCoreDevices = 5;
  state.searchShimanoDevices = 6;
  state.searchZwiftClickDevices = 7;
  state.searchTrainRedDevices = 8;
  state.searchMoxyDevices = 9;
  EXPECT_EQ(state.getSearchNumbersAsString(false), "3/2/3/4/5/6/7/8/9");
  EXPECT_EQ(state.getSearchNumbersAsString(true), "47");

  state.reconnectAllRetries = 4;
  state.bleReconnectList.append("x");
  rig.manager.bluetoothLEDeviceTypeList.append(HR_SERVICE);
  state.resetSearchNumbers();
  EXPECT_EQ(state.remainSearchNumber(), 0);
  EXPECT_EQ(state.reconnectAllRetries, 0);
  EXPECT_EQ(state.bleReconnectList.count(), 0);
  EXPECT_EQ(rig.manager.bluetoothLEDeviceTypeList.count(), 0);
}

TEST(BleSearchState, EndingTheSearchForOneKindStartsTheRetriesAnew) {
  TSearchRig rig;
  rig.manager.bluetoothLEDeviceTypeList.append(HR_SERVICE);
  rig.manager.bluetoothLEDeviceTypeList.append(RPM_SERVICE);
  rig.manager.bluetoothLEDeviceTypeList.append(HR_SERVICE);
  rig.state.reconnectAllRetries = 2;
  rig.state.removeDiscoverDeviceType(HR_SERVICE);
  EXPECT_EQ(rig.manager.bluetoothLEDeviceTypeList.toList(), QList<QUuid>({RPM_SERVICE, HR_SERVICE}));
  EXPECT_EQ(rig.state.reconnectAllRetries, 0);
}

}  // namespace
