#include "platform/ble/ble_backend_factory.h"

#include "platform/ble/qt_ble_backend.h"
#include "platform/ble/sim_ble_backend.h"

namespace {
// The simulated peripherals send once a second; a tenth of that keeps their
// models smooth.
constexpr int kSimTickMs = 100;
}  // namespace

std::unique_ptr<TBleBackend> createBleBackend(bool simulate) {
  if (!simulate) return std::make_unique<TQtBleBackend>();
  auto sim = std::make_unique<TSimBleBackend>(TSystemBleClock::instance());
  sim->addDefaultPeripherals();
  sim->startTicking(kSimTickMs);
  return sim;
}
