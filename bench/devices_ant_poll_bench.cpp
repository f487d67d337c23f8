// One poll round of the ANT+ heart-rate connector with eight beating
// monitors and two riders to match: the round runs once a second on its own
// thread and should stay far below a millisecond.
#include "devices/ant_plus_connector.h"
#include "platform/ant/sim_ant_receiver.h"

#include <benchmark/benchmark.h>

namespace {

void BM_AntPollRound(benchmark::State& state) {
  // A made-up key: the simulated receiver only needs one to start.
  TSimAntReceiver sim(TAntNetworkKey{1, 2, 3, 4, 5, 6, 7, 8});
  for (int i = 0; i < 8; ++i) sim.addMonitor(quint16(1000 + i));
  TManualBleClock clock;
  TAntPlusConnector connector(sim, clock);
  connector.initAntPlusConnector();
  // Unmatched riders make every round do the matching and its log lines.
  const bool matching = state.range(0) != 0;
  connector.setHRMRider1ID(matching ? "HRM 99999" : "HRM 1003");
  connector.setHRMRider2ID(matching ? "HRM 88888" : "HRM 1006");
  int beat = 0;
  for (auto _ : state) {
    sim.beat(beat++ % 8, 120);
    clock.advance(1000);
    connector.pollRound();
  }
  connector.closeAntPlusConnector();
}
BENCHMARK(BM_AntPollRound)->Arg(0)->Arg(1);

}  // namespace
