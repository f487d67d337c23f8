#pragma once
// Chooses the Bluetooth LE backend for a program start.
//
// The program's entry calls createBleBackend(QCoreApplication::arguments())
// once and hands the result to whoever owns the Bluetooth manager for the
// run. With the argument "simulate" (any case) the backend is the simulated
// one with an FTMS trainer, a power meter, a heart-rate belt and a CSC sensor
// ticking on the system clock, so a rider without Bluetooth hardware can
// connect devices and ride; otherwise it is the QtBluetooth backend.

#include "platform/ble/ble_backend.h"

#include <QStringList>
#include <memory>

bool bleSimulateRequested(const QStringList& arguments);
std::unique_ptr<TBleBackend> createBleBackend(bool simulate);
std::unique_ptr<TBleBackend> createBleBackend(const QStringList& arguments);
