// Speed of the periodic work of a ride: one folding pass over the entries
// of the last seconds, and one journal append of what is new, in a ride
// that has already run for an hour. The append waits until the journal is
// on the disk; the same append without that wait shows what the sync costs.

#include "model/training/crash_journal.h"
#include "model/training/training.h"
#include "model/training/training_fold.h"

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

}  // namespace
