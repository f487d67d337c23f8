#pragma once
// The ride rig for the sensor drivers: decoders get a driver without a
// device (their clock is the queue's), discovery and rides a driver on a
// simulated peripheral.

#include "devices/ble_bytes.h"
#include "trainer_ride_rig.h"
#include "trainer_test_support.h"  // hex()

#include <memory>

struct TSensorRig : TRideRig {
  // A driver whose decoders are called directly.
  template <class T>
  std::unique_ptr<T> bare() {
    return std::make_unique<T>(manager.get(), "000000000000", nullptr, QString(), nullptr,
                               TProvider::STANDARD);
  }
  // A driver connected to peripheral p (not yet set up).
  template <class T>
  std::unique_ptr<T> on(TSimPeripheral* p, const QString& label = QString(), TFakeLabels* labels = nullptr) {
    return std::make_unique<T>(manager.get(), p->identifier(), label, labels ? labels->window() : nullptr,
                               TProvider::STANDARD);
  }
  TDateTime now() const { return TDriverClock::dateOf(clock.nowMs()); }
};
