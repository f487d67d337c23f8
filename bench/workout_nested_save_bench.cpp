// Saving one workout of a file whose other workout nests its elements n
// levels deep (a crafted or damaged file; old-version files are saved again
// as they are loaded). The save reads the workouts it keeps and writes them
// back; its time must grow with n, not with its square. Beyond the depth of
// any workout the save is refused and the file kept.

#include "model/workout/exercise_list.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QByteArray nestedFile(int depth) {
  QByteArray text = "\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n"
                    "  <SpindoraExercise><name>Mine</name><sequence><leg/></sequence></SpindoraExercise>\r\n"
                    "  <SpindoraExercise><name>Shared</name><sequence><leg/></sequence>";
  text += QByteArray("<x>").repeated(depth) + "deep" + QByteArray("</x>").repeated(depth);
  text += "</SpindoraExercise>\r\n</Spindora>\r\n";
  return text;
}

// state.range(1): the workout saved, 0 (the nested one is kept) or 1 (the
// nested one is written anew).
void BM_SaveBesideNestedWorkout(benchmark::State& state) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  const QString file = folder + "nested.sptx";
  const QByteArray bytes = nestedFile(static_cast<int>(state.range(0)));
  const int saved = static_cast<int>(state.range(1));
  int refused = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      QFile out(file);
      if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) state.SkipWithError("write");
    }
    TExerciseList list;
    list.read(file, "EN", folder, folder, {}, {}, "All");
    state.ResumeTiming();
    try {
      list[saved]->saveAs(folder, folder, {}, {});
    } catch (const std::exception&) {
      ++refused;
    }
  }
  state.counters["refused"] = refused;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_SaveBesideNestedWorkout)
    ->ArgsProduct({{10000, 30000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
