/*
 * Builds either a stick receiver with the configured network key or a simulated one with a single
 * live monitor. An unusable key does not stop the construction: it travels on as an empty
 * optional, and the stick receiver's initANTplus then returns false.
 */
#include "platform/ant/ant_receiver_factory.h"

#include "foundation/config_list.h"
#include "foundation/mlog.h"
#include "platform/ant/ant_stick_receiver.h"
#include "platform/ant/sim_ant_receiver.h"
#include "platform/modules/device_modules.h"

#include <QDateTime>

std::optional<TAntNetworkKey> antNetworkKeyOf(const TConfigList& config) {
  const QString text = config.getStringValue(kAntNetworkKeyConfig, QString(), false);
  // An absent key is not logged here; initANTplus reports it when a start is tried.
  if (text.isEmpty()) return std::nullopt;
  auto key = parseAntNetworkKey(text);
  if (!key) mlog::connectionsError("ANT+: " + kAntNetworkKeyConfig + " is not 16 hexadecimal digits");
  return key;
}

std::unique_ptr<TAntHrReceiver> createAntReceiver(const TConfigList& config) {
  return std::make_unique<TAntStickReceiver>(std::make_unique<TModuleAntTransport>(),
                                             antNetworkKeyOf(config));
}

std::unique_ptr<TAntHrReceiver> createSimulatedAntReceiver() {
  // The simulated stick joins any network: its key is never sent anywhere.
  auto sim = std::make_unique<TSimAntReceiver>(TAntNetworkKey{});
  // The clock is passed as a function, so the time is read at each call.
  sim->addLiveMonitor(kSimulatedMonitor, 128, [] { return QDateTime::currentMSecsSinceEpoch(); });
  return sim;
}
