#include "platform/ble/ble_backend_factory.h"

#include "foundation/mlog.h"

#include "platform/ble/sim_ble_backend.h"
#include "platform/modules/device_modules.h"

#include <QFile>

namespace {
// The simulated peripherals send once a second; a tenth of that keeps their
// models smooth.
constexpr int kSimTickMs = 100;
}  // namespace

std::unique_ptr<TBleBackend> createBleBackend(bool simulate, TBleClock& clock) {
  if (!simulate) return std::make_unique<TModuleBleBackend>();
  auto sim = std::make_unique<TSimBleBackend>(clock);
  sim->addDefaultPeripherals();
  // A scenario of link drops, named by the environment, counts from now.
  if (const QString file = qEnvironmentVariable(kSimScenarioVariable); !file.isEmpty()) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
      mlog::error("Simulated devices: can´t read the scenario " + file);
    } else {
      const QStringList refused =
          sim->applyScenario(QString::fromUtf8(f.readAll()), clock.nowMs());
      for (const QString& line : refused) mlog::error("Simulated devices: scenario line not used: " + line);
      mlog::info("Simulated devices: scenario " + file);
    }
  }
  sim->startTicking(kSimTickMs);
  return sim;
}
