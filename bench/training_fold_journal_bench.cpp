// Speed of the periodic work of a ride: one folding pass over the entries
// of the last seconds, and one journal append of what is new, in a ride
// that has already run for an hour. The append waits until the journal is
// on the disk; the same append without that wait shows what the sync costs.

#include "model/training/crash_journal.h"
#include "model/training/training.h"
#include "model/training/training_fold.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// An hour of samples in one lap, then raw entries at 20 a second.
void fillHour(TTrainingValueList& list) {
  for (int s = 0; s < 3600; s += 3)
    list.addValues(s * 1000, s * 1000 + 2000, 200, 130, 90, -1, -1, -1, -1, -1, 20, false, "Time");
  list.nextToCombineIndex = int(list.size()) - 1;
}

void BM_FoldTenSeconds(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TTrainingValueList list;
    fillHour(list);
    for (int i = 0; i < 200; ++i) list.addWattValue(3600000 + i * 50, 200 + i % 9, -1, false);
    state.ResumeTiming();
    TTrainingFold::combineValues(list, false, nullptr, TAppFormats::myFormatSettings(), 5);
    benchmark::DoNotOptimize(list.size());
  }
}
BENCHMARK(BM_FoldTenSeconds);

void BM_AppendOneMinute(benchmark::State& state) {
  QTemporaryDir dir;
  TTraining training("r1", "Rider", "", "", "", "", "Ride", 190, 250, 750, 1800, nullptr, true,
                     nullptr);
  fillHour(*training.currentLap->trainingValueList);
  TWorkoutInfo info;
  training.initCrashFile(true, true, dir.path(), -1, nullptr, "", "", "", "");
  qint32 ms = 3600000;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 20; ++i, ms += 3000)
      training.currentLap->trainingValueList->addValues(ms, ms + 2000, 210, 131, 91, -1, -1, -1,
                                                        -1, -1, 20, false, "Time");
    state.ResumeTiming();
    benchmark::DoNotOptimize(training.appendToCrashFile(&info));
  }
}
BENCHMARK(BM_AppendOneMinute);

// The text of the minute's append written without waiting for the disk.
void BM_AppendOneMinuteWithoutSync(benchmark::State& state) {
  QTemporaryDir dir;
  TTraining training("r1", "Rider", "", "", "", "", "Ride", 190, 250, 750, 1800, nullptr, true,
                     nullptr);
  training.initCrashFile(true, true, dir.path(), -1, nullptr, "", "", "", "");
  QString text;
  for (int i = 0; i < 20; ++i)
    text += "V|W210|R91|B131|L-1|C-1|H-1|S-1|C-1|D20|M3600000|E3602000|Time\r\n";
  text += TWorkoutInfo().getWorkoutInfoLine(training.myFormatSettings) + "\r\n";
  QString error;
  for (auto _ : state)
    benchmark::DoNotOptimize(TCrashJournal::append(training.crashFilename, text, error, false));
}
BENCHMARK(BM_AppendOneMinuteWithoutSync);

// One sample's append at the end of a long lap (1, 4 and 16 hours of 1-s
// samples). The journal lies on a memory disk where the sync is nearly
// free, so what grows with the lap is the append's own work.
void BM_AppendOneSampleToLongLap(benchmark::State& state) {
  const bool memoryDisk = QDir("/dev/shm").exists();
  QTemporaryDir dir(memoryDisk ? QStringLiteral("/dev/shm/journal-bench-XXXXXX")
                               : QDir::tempPath() + "/journal-bench-XXXXXX");
  TTraining training("r1", "Rider", "", "", "", "", "Ride", 190, 250, 750, 1800, nullptr, true,
                     nullptr);
  TTrainingValueList& list = *training.currentLap->trainingValueList;
  qint32 ms = 0;
  for (qint64 s = 0; s < state.range(0) * 3600; ++s, ms += 1000)
    list.addValues(ms, ms + 1000, 200, 130, 90, -1, -1, -1, -1, -1, 8, false, "Time");
  training.initCrashFile(true, true, dir.path(), -1, nullptr, "", "", "", "");
  training.appendToCrashFile(nullptr);  // the lap so far
  for (auto _ : state) {
    list.addValues(ms, ms + 1000, 210, 131, 91, -1, -1, -1, -1, -1, 8, false, "Time");
    ms += 1000;
    benchmark::DoNotOptimize(training.appendToCrashFile(nullptr));
  }
  state.SetLabel(memoryDisk ? "memory disk" : "disk");
}
// A fixed count of appends, so that the lap grows by half an hour at most.
BENCHMARK(BM_AppendOneSampleToLongLap)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
