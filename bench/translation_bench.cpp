// Look-ups of user-visible texts: one pass of the form texts does some 880
// look-ups in a table of a few thousand lines.

#include "foundation/file_utils.h"
#include "foundation/translation.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Writes a table of 3,000 texts into folder and returns its file name.
static QString writeTable(const QTemporaryDir& folder) {
  QStringList lines;
  for (int id = 1000; id < 4000; ++id) lines << QString::number(id) + "=Text number " + QString::number(id);
  const QString file = folder.path() + "/Spindora.lang.DE";
  TFileUtils::writeFile2(file, lines);
  return file;
}

static void BM_TranslationPass(benchmark::State& state) {
  QTemporaryDir tmp;
  translation::init(writeTable(tmp));
  for (auto _ : state) {
    for (int i = 0; i < 880; ++i)
      benchmark::DoNotOptimize(translation::get(1000 + (i * 37) % 3000, "default"));
  }
}
BENCHMARK(BM_TranslationPass);

static void BM_TranslationInit(benchmark::State& state) {
  QTemporaryDir tmp;
  const QString file = writeTable(tmp);
  for (auto _ : state) translation::init(file);
}
BENCHMARK(BM_TranslationInit);
