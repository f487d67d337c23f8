#pragma once
// Chooses the ANT+ heart-rate receiver for a program start: the stick
// receiver with the network key of the configuration ("AntPlusNetworkKey",
// 16 hexadecimal digits). A missing or malformed key is logged (without the
// text itself) and leaves a receiver whose start fails cleanly.

#include "platform/ant/ant_hr_receiver.h"
#include "platform/ant/ant_message.h"

#include <memory>
#include <optional>

class TConfigList;

std::optional<TAntNetworkKey> antNetworkKeyOf(const TConfigList& config);
std::unique_ptr<TAntHrReceiver> createAntReceiver(const TConfigList& config);
// The simulated receiver of "simulate": one monitor, number
// kSimulatedMonitor, beating about 130 times a minute on the system clock.
inline constexpr quint16 kSimulatedMonitor = 4711;
std::unique_ptr<TAntHrReceiver> createSimulatedAntReceiver();
