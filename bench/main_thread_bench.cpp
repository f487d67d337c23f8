// Cost of handing work from a worker to the main thread.
#include "foundation/main_thread.h"

#include <benchmark/benchmark.h>

// Times two ways of running empty jobs on the main thread: 100 synchronize calls from a new worker
// per iteration, and 1,000 queued jobs drained at once. The item counts turn both into rates per
// job.
static void BM_SynchronizeFromWorker(benchmark::State& state) {
  for (auto _ : state) {
    TWorkerThread worker([] {
      for (int i = 0; i < 100; ++i) TMainThread::synchronize([] {});
    });
    worker.waitFor();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SynchronizeFromWorker);

static void BM_QueueAndDrain(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) TMainThread::queue([] {});
    TMainThread::checkSynchronize();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_QueueAndDrain);
