// The performance counters are fed on every tool-timer tick and device write.

#include "foundation/performance_info.h"

#include <benchmark/benchmark.h>

// Times adding durations to a few counters, then writing the report over 200 counters that are
// filled before the timed loop.
static void BM_AddEntryDur(benchmark::State& state) {
  TPerformanceInfo info;
  const QString names[] = {"toolTimer-Dispatch", "BLE-Write", "RiderDisplay", "GroupSession"};
  int i = 0;
  for (auto _ : state) {
    // The masks cycle through the four names and through durations 0 to 63, so existing counters
    // are updated after the first four calls.
    info.addEntryDur(names[i & 3], i & 63);
    ++i;
  }
}
BENCHMARK(BM_AddEntryDur);

static void BM_ReportOf200Counters(benchmark::State& state) {
  TPerformanceInfo info;
  for (int i = 0; i < 200; ++i) info.addEntryDur("counter-" + QString::number(i), i);
  const TFormatSettings settings = TAppFormats::myFormatSettings();
  for (auto _ : state) benchmark::DoNotOptimize(info.getOutput(settings));
}
BENCHMARK(BM_ReportOf200Counters);
