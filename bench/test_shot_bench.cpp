// The tests' screenshot writer (tests/support/test_shot.h) against Qt's PNG
// writer at the quality the window tests used, on real window pictures:
// the PNG files given on the command line (the window tests' screens/
// folders hold them). CPU time per picture, and each file's size.
#include "test_shot.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void qtWriter(benchmark::State& state, const QImage& picture, int quality) {
  QByteArray bytes;
  for (auto _ : state) {
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG", quality);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = double(bytes.size());
}

void testShot(benchmark::State& state, const QImage& picture) {
  QByteArray bytes;
  for (auto _ : state) {
    bytes = sptest::TTestShot::encode(picture);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = double(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "test_shot_bench: give the PNG pictures to write (a window test's screens/ folder)\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    // As a window's grab gives it.
    const QImage picture = QImage(QString::fromLocal8Bit(argv[i])).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) {
      std::fprintf(stderr, "test_shot_bench: %s is no picture\n", argv[i]);
      return 2;
    }
    const std::string name = QFileInfo(QString::fromLocal8Bit(argv[i])).completeBaseName().toStdString();
    benchmark::RegisterBenchmark(("qt_png_60/" + name).c_str(), qtWriter, picture, 60)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("qt_png_default/" + name).c_str(), qtWriter, picture, -1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("test_shot/" + name).c_str(), testShot, picture)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
