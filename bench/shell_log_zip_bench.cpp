// Packing the logs for the support mail on the main thread: 20 logs of
// 10 MB each, written with "full logging" (log lines repeat a lot, as real
// logs do).

#include "app/shell/log_sender.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QStringList writeLogs(const QTemporaryDir& dir, int count, int megabytes) {
  QByteArray block;
  for (int i = 0; block.size() < (1 << 20); ++i)
    block += "12:00:00." + QByteArray::number(i % 1000) + " 4711-Info Notification " +
             QByteArray::number(i * 37 % 997) + " W, cadence " + QByteArray::number(i % 120) +
             " rpm\r\n";
  block.truncate(1 << 20);
  QStringList files;
  for (int n = 0; n < count; ++n) {
    const QString name = dir.filePath(QString("2024011%1_0930_Spindora.log").arg(n, 2, 10, QChar('0')));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly)) continue;
    for (int mb = 0; mb < megabytes; ++mb) file.write(block);
    files << name;
  }
  return files;
}

}  // namespace

static void BM_ZipTwentyLogsOfTenMegabytes(benchmark::State& state) {
  QTemporaryDir dir;
  const QStringList files = writeLogs(dir, 20, 10);
  for (auto _ : state) {
    if (!TLogSender::zipFiles(dir.filePath("LogFiles.zip"), files)) state.SkipWithError("zip failed");
  }
  state.SetBytesProcessed(state.iterations() * 200LL * (1 << 20));
}
BENCHMARK(BM_ZipTwentyLogsOfTenMegabytes)->Unit(benchmark::kMillisecond)->UseRealTime();
