// Reading the workout library at start: every workout file of the library
// folders is read and filtered, and the bike workouts get their NP and TSS
// estimates. A library holds about a thousand files. The library keeps what
// its grid shows and leaves the legs in the files until a workout is opened
// (TLegReading::deferred), as the reads here do unless they say otherwise.

#include "foundation/block_recycler.h"
#include "model/workout/exercise_list.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <malloc.h>
#include <sys/resource.h>

#include <ctime>
#include <functional>
#include <thread>
#include <vector>

// Every allocation of the program counted per thread: malloc and its kin
// are taken here and handed to the C library's own.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace {
thread_local long long allocations = 0;
}  // namespace

extern "C" {
void* malloc(size_t size) {
  ++allocations;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  ++allocations;
  return __libc_realloc(pointer, size);
}
}

namespace {

std::unique_ptr<TExercise> typicalWorkout(const QString& filename) {
  auto exercise = std::make_unique<TExercise>();
  exercise->filename = filename;
  exercise->name = "Sweet Spot 3x12";
  exercise->sportType = "Road";
  exercise->ratioExercise = true;
  exercise->description = "Three blocks just below threshold with easy spinning between.";
  TSequence* warm = exercise->addSequence();
  warm->addLeg()->duration = 600;
  TSequence* main = exercise->addSequence();
  main->loops = 3;
  main->skipLastLeg = true;
  for (int ratio : {88, 55}) {
    TLeg* leg = main->addLeg();
    leg->levelRatio = ratio;
    leg->levelRatioEnd = ratio == 88 ? 92 : -1;
    leg->duration = ratio == 88 ? 720 : 300;
    leg->comment = "Stay smooth|keep cadence";
  }
  exercise->addSequence()->addLeg()->duration = 600;
  return exercise;
}

void BM_ReadLibrary(benchmark::State& state) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  const int files = static_cast<int>(state.range(0));
  for (int i = 0; i < files; ++i)
    typicalWorkout(folder + QString("w%1.sptx").arg(i))->saveAs(folder, folder, {}, {});
  for (auto _ : state) {
    TExerciseList list;
    for (int i = 0; i < files; ++i)
      list.read(folder + QString("w%1.sptx").arg(i), "EN", folder, folder, {}, {}, "Road",
                    TLegReading::deferred);
    benchmark::DoNotOptimize(list.count());
  }
}
BENCHMARK(BM_ReadLibrary)->Arg(1000)->Unit(benchmark::kMillisecond);

// The library read at start with its files shared among workers, each
// filling its own list as the library's loader does. Files per second is
// the figure that counts.
constexpr int kLibraryFiles = 2000;

// The library folder, written once for every run of the benchmark (saving
// syncs each file, which would otherwise dwarf the reading).
const QString& libraryFolder() {
  static QTemporaryDir dir;
  static const QString folder = [] {
    const QString path = dir.path() + "/";
    for (int i = 0; i < kLibraryFiles; ++i)
      typicalWorkout(path + QString("w%1.sptx").arg(i))->saveAs(path, path, {}, {});
    return path;
  }();
  return folder;
}

void BM_ReadLibraryWorkers(benchmark::State& state) {
  const QString& folder = libraryFolder();
  const int files = kLibraryFiles;
  const int workers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int worker = 0; worker < workers; ++worker) {
      threads.emplace_back([&, worker] {
        TExerciseList list;
        for (int i = worker; i < files; i += workers)
          list.read(folder + QString("w%1.sptx").arg(i), "EN", folder, folder, {}, {}, "Road",
                    TLegReading::deferred);
        benchmark::DoNotOptimize(list.count());
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_ReadLibraryWorkers)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The thread's CPU time spent in the kernel (system calls, page faults).
double threadSystemSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

long threadPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

struct TPass {
  double wall = 0;    // seconds until the last worker was done
  double cpu = 0;     // seconds of CPU over all workers
  double system = 0;  // of which in the kernel
  long faults = 0;    // page faults over all workers

  TPass& operator+=(const TPass& other) {
    wall += other.wall;
    cpu += other.cpu;
    system += other.system;
    faults += other.faults;
    return *this;
  }
};

// The files shared among workers as above, each worker running one pass.
TPass runWorkers(int workers, const std::function<void(int worker)>& pass) {
  QElapsedTimer clock;
  clock.start();
  std::vector<TPass> spent(static_cast<size_t>(workers));
  std::vector<std::thread> threads;
  for (int worker = 0; worker < workers; ++worker)
    threads.emplace_back([&, worker] {
      const double start = threadCpuSeconds();
      const double system = threadSystemSeconds();
      const long faults = threadPageFaults();
      pass(worker);
      TPass& own = spent[size_t(worker)];
      own.cpu = threadCpuSeconds() - start;
      own.system = threadSystemSeconds() - system;
      own.faults = threadPageFaults() - faults;
    });
  for (std::thread& thread : threads) thread.join();
  TPass result;
  for (const TPass& own : spent) result += own;
  result.wall = double(clock.nsecsElapsed()) / 1e9;
  return result;
}

// The library read against the reference: pugixml loading the same files on
// the same threads, nothing made of them. The second argument 1 reads the
// legs into the list as well (what opening every workout would cost). Both run in each iteration, one
// after the other. The time shown is the library's wall time; "vs_pugixml" is
// pugixml's CPU time over the library's (1 would be as fast as the bare
// parse): CPU time, as the machine these run on is shared and its load
// stretches wall time unevenly; "wall_vs_pugixml" the same of wall time.
void BM_ReadLibraryVsPugixml(benchmark::State& state) {
  const QString& folder = libraryFolder();
  const int workers = static_cast<int>(state.range(0));
  const TLegReading legs = state.range(1) ? TLegReading::full : TLegReading::deferred;
  std::vector<QString> names;
  std::vector<std::string> paths;
  for (int i = 0; i < kLibraryFiles; ++i) {
    names.push_back(folder + QString("w%1.sptx").arg(i));
    paths.push_back(names.back().toStdString());
  }
  TPass library, pugixml;
  for (auto _ : state) {
    const TPass read = runWorkers(workers, [&](int worker) {
      TExerciseList list;
      for (int i = worker; i < kLibraryFiles; i += workers)
        list.read(names[size_t(i)], "EN", folder, folder, {}, {}, "Road", legs);
      benchmark::DoNotOptimize(list.count());
    });
    const TPass parsed = runWorkers(workers, [&](int worker) {
      for (int i = worker; i < kLibraryFiles; i += workers) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(paths[size_t(i)].c_str()).status);
      }
    });
    library += read;
    pugixml += parsed;
    state.SetIterationTime(read.wall);
  }
  state.SetItemsProcessed(state.iterations() * kLibraryFiles);
  state.counters["vs_pugixml"] = library.cpu > 0 ? pugixml.cpu / library.cpu : 0;
  state.counters["wall_vs_pugixml"] = library.wall > 0 ? pugixml.wall / library.wall : 0;
  // Where the CPU time of a file goes, in microseconds: in the program
  // (user) and in the kernel (system calls, page faults), for either pass.
  const double files = double(state.iterations()) * kLibraryFiles;
  const auto perFile = [files](double seconds) { return files > 0 ? seconds * 1e6 / files : 0; };
  state.counters["us_user"] = perFile(library.cpu - library.system);
  state.counters["us_sys"] = perFile(library.system);
  state.counters["pugi_us_user"] = perFile(pugixml.cpu - pugixml.system);
  state.counters["pugi_us_sys"] = perFile(pugixml.system);
  state.counters["faults_per_file"] = files > 0 ? double(library.faults) / files : 0;
}
BENCHMARK(BM_ReadLibraryVsPugixml)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({1, 1})
    ->Args({4, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What reading costs the heap per workout: the bytes the list keeps
// (in use after the read, recycled blocks taken included), the
// allocations made while reading, kept or not, and the page faults taken
// (each a fresh page of memory the kernel hands over). The kept bytes are
// what a library of a thousand workouts costs a rider in memory, and what
// the reader has to grow the heap by: the C library gives freed memory at
// the top of the heap back, so every read after the first faults in again
// the pages of what is not recycled.
void BM_LibraryMemory(benchmark::State& state) {
  const QString& folder = libraryFolder();
  std::vector<QString> names;
  for (int i = 0; i < kLibraryFiles; ++i) names.push_back(folder + QString("w%1.sptx").arg(i));
  double bytes = 0;
  double made = 0;
  double faults = 0;
  double reads = 0;
  // Workouts and their deferred legs' records take blocks freed before
  // (TBlockRecycler), which the C library counts in use all along.
  const auto recycledBytes = [] {
    return double(TBlockRecycler<sizeof(TExercise)>::keptBlocks() * sizeof(TExercise) +
                  TBlockRecycler<sizeof(TDeferredLegs)>::keptBlocks() * sizeof(TDeferredLegs));
  };
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    const double recycledBefore = recycledBytes();
    const long long allocatedBefore = allocations;
    const long faultsBefore = threadPageFaults();
    TExerciseList list;
    for (const QString& name : names)
      list.read(name, "EN", folder, folder, {}, {}, "Road", TLegReading::deferred);
    made += double(allocations - allocatedBefore);
    faults += double(threadPageFaults() - faultsBefore);
    bytes += double(mallinfo2().uordblks - before) + recycledBefore - recycledBytes();
    reads += list.count();
  }
  state.counters["bytes_per_workout"] = reads > 0 ? bytes / reads : 0;
  state.counters["allocations_per_workout"] = reads > 0 ? made / reads : 0;
  state.counters["page_faults_per_workout"] = reads > 0 ? faults / reads : 0;
}
BENCHMARK(BM_LibraryMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_EstimateLibrary(benchmark::State& state) {
  std::vector<std::unique_ptr<TExercise>> workouts;
  for (int i = 0; i < 1000; ++i) {
    workouts.push_back(typicalWorkout(QString()));
    workouts.back()->setWorkoutStruct();
  }
  for (auto _ : state) {
    for (const auto& workout : workouts) {
      workout->calcNP(250);
      benchmark::DoNotOptimize(workout->calcTSS(250));
    }
  }
}
BENCHMARK(BM_EstimateLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
