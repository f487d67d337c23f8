// The module's factory: the one function the tethering looks up after
// loading "spindora-tether-bt.so" (tethering_bt_module.h).

#include "online/group/tether/tethering_bt_module.h"

extern "C" __attribute__((visibility("default"))) TBtRadio* spindoraTetherBluetoothModule(int version) {
  if (version != kTetherBluetoothModuleVersion) return nullptr;
  return CreateQtBtRadio().release();
}
