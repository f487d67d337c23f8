#pragma once
// Chooses the Bluetooth LE backend for a program start.
//
// The program's entry calls createBleBackend once (its argument table reads
// the word "simulate") and keeps the result for the whole run. Simulated: an
// FTMS trainer, a power meter, a heart-rate belt and a CSC sensor ticking on
// clock (the system's unless a test rides on a clock of its own), for riders
// without Bluetooth hardware, with the link drops of the scenario file
// SPINDORA_SIM_SCENARIO names; otherwise the QtBluetooth backend of the
// Bluetooth module, loaded when the adapter is first needed.

#include "platform/ble/ble_backend.h"
#include "platform/ble/ble_clock.h"

#include <memory>

// The environment variable naming a scenario file of the simulated devices
// (see TSimBleBackend::applyScenario).
inline constexpr const char* kSimScenarioVariable = "SPINDORA_SIM_SCENARIO";

std::unique_ptr<TBleBackend> createBleBackend(bool simulate, TBleClock& clock = TSystemBleClock::instance());
