#pragma once
// The system's Bluetooth radio comes from the module "spindora-tether-bt.so"
// (BlueZ through Qt Bluetooth, tethering_bt_qt_radio.cpp), loaded the first
// time the transport asks the radio anything: a start that never tethers over
// Bluetooth maps neither Qt Bluetooth nor D-Bus for it. Without the module
// the radio has no adapter, says why once in the log, and the other
// transports run on.

#include "online/group/tether/tethering_bt_radio.h"

#include <QStringList>

inline constexpr const char* kTetherBluetoothModuleEntry = "spindoraTetherBluetoothModule";
inline constexpr int kTetherBluetoothModuleVersion = 1;
// The module's entry: a new radio the caller owns, or null for another version.
using TTetherBluetoothModuleEntry = TBtRadio* (*)(int version);

// The radio that loads the module from folders at its first use.
std::unique_ptr<TBtRadio> CreateModuleBtRadio(QStringList folders);
