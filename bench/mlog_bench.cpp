// Log writes from several threads (device notifications log at a high rate)
// and the sliding windows the sensor paths fill per notification.

#include "foundation/integer_utils.h"
#include "foundation/mlog.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
QTemporaryDir& logDir() {
  static QTemporaryDir dir;
  return dir;
}
}  // namespace

static void BM_LogInfo(benchmark::State& state) {
  if (state.thread_index() == 0)
    mlog::init(TAppFormats::myFormatSettings(), logDir().filePath("20240101_0000_Spindora.log"),
               "1010", false);
  const QString message = "Power 245 W, cadence 92 rpm, speed 34.2 km/h";
  for (auto _ : state) mlog::info(message);
}
BENCHMARK(BM_LogInfo)->Threads(1)->Threads(8)->UseRealTime();

static void BM_LogInfoSwitchedOff(benchmark::State& state) {
  mlog::setLoggingConfig("0000");
  for (auto _ : state) mlog::info("not written");
  mlog::setLoggingConfig("1010");
}
BENCHMARK(BM_LogInfoSwitchedOff);

static void BM_SlidingWindow(benchmark::State& state) {
  TIntegerList window(static_cast<int>(state.range(0)));
  qint64 v = 0;
  for (auto _ : state) {
    window.addValue(++v);
    benchmark::DoNotOptimize(window.getAverage());
  }
}
BENCHMARK(BM_SlidingWindow)->Arg(10)->Arg(1000);
