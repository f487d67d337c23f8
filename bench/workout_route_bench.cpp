// Reading route files: a long recorded track of 100,000 points and a planned
// 200 km route without times, each read into points, steps and map frame.

#include "model/speed/my_speed_calculator.h"
#include "model/workout/sequence.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A track along a slow curve with rolling heights; points `metres` apart,
// with a time every `seconds` when that is above 0.
QString writeTrack(const QTemporaryDir& dir, int points, double metres, double seconds) {
  QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
                    "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
  const double degrees = metres / 111319.49;
  for (int i = 0; i < points; ++i) {
    const double lat = 45 + std::sin(i / 5000.0) * 0.2;
    const double lon = 10 + i * degrees;
    text += QString("<trkpt lat=\"%1\" lon=\"%2\">\n  <ele>%3</ele>\n")
                .arg(lat, 0, 'f', 7).arg(lon, 0, 'f', 7).arg(400 + 80 * std::sin(i / 700.0), 0, 'f', 1)
                .toUtf8();
    if (seconds > 0) {
      const qint64 ms = static_cast<qint64>(i * seconds * 1000);
      text += ("  <time>" + QDateTime::fromMSecsSinceEpoch(1767225600000 + ms, Qt::UTC).toString(Qt::ISODateWithMs) +
               "</time>\n").toUtf8();
    }
    text += "</trkpt>\n";
  }
  text += "</trkseg></trk></gpx>\n";
  const QString file = dir.filePath(QString("track_%1.gpx").arg(points));
  QFile out(file);
  out.open(QIODevice::WriteOnly);
  out.write(text);
  return file;
}

void readRoute(benchmark::State& state, int points, double metres, double seconds) {
  QTemporaryDir dir;
  const QString file = writeTrack(dir, points, metres, seconds);
  TMySpeedCalculator speed;
  speed.setRider(750, 1800, true, false, false, 250);
  for (auto _ : state) {
    TSequence sequence;
    sequence.gpxFilename = file;
    sequence.readGPX(true, &speed, "Road", false, -1);
    benchmark::DoNotOptimize(sequence.gpxList->dist);
  }
  state.SetItemsProcessed(state.iterations() * points);
}

void BM_RecordedTrack100kPoints(benchmark::State& state) { readRoute(state, 100000, 5, 1); }
void BM_PlannedRoute200km(benchmark::State& state) { readRoute(state, 10000, 20, 0); }

}  // namespace

BENCHMARK(BM_RecordedTrack100kPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlannedRoute200km)->Unit(benchmark::kMillisecond);
