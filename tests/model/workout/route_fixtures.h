#pragma once
// Builders for route tests: points, GPX texts, the road rider's speed model,
// and route files in a temporary folder.

#include "foundation/date_time.h"
#include "foundation/integer_utils.h"
#include "model/workout/gpx_list.h"
#include "model/workout/route_math.h"
#include "model/speed/my_speed_calculator.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

// The road rider's speed model (75 kg, 1.80 m, FTP 150), as the route
// readers get it.
inline TMySpeedCalculator roadSpeedModel() {
  TMySpeedCalculator model;
  model.setRider(750, 1800, true, false, false, 150);
  model.setGradeHeight(0, 0);
  return model;
}

// Metres per second the model rides with watts on grade (%) at height (m).
inline double metresPerSecond(TMySpeedCalculator model, double grade, double height, int watts) {
  model.setGradeHeight(grade, height);
  return model.getSpeedForWattRPM(watts, 80) / 3.6;
}

// 2026-01-10 10:00:00 UTC plus seconds.
inline TDateTime routeTime(double seconds) {
  return addMs(TDateTimeUtils::encodeDateTime(2026, 1, 10, 10, 0, 0), seconds * 1000.0);
}

inline double secondsOf(TDateTime t) {
  return static_cast<double>(msBetween(routeTime(0), t)) / 1000.0;
}

// Route points at given seconds, heights and metres east of the equator
// origin, chained like the reader chains them.
struct TRoutePoint {
  double seconds;
  double height;
  double metresEast;
};

inline double lonForMetres(double metres) { return metres / 111319.49079327357; }

inline TGPXRawList rawRoute(const std::vector<TRoutePoint>& points) {
  TGPXRawList raw;
  for (const TRoutePoint& p : points) {
    auto point = std::make_unique<TGPXRawData>();
    point->lat = 0;
    point->lon = lonForMetres(p.metresEast);
    point->height = p.height;
    point->time = routeTime(p.seconds);
    if (const TGPXRawData* last = raw.last()) {
      point->horzDist = TIntegerUtils::Distance(last->lat, point->lat, last->lon, point->lon);
      point->dist = std::hypot(point->horzDist, point->height - last->height);
    }
    raw.minHeight = std::min(raw.minHeight, p.height);
    raw.maxHeight = std::max(raw.maxHeight, p.height);
    raw.push_back(std::move(point));
  }
  return raw;
}

// Points every `every` seconds and `metres` metres apart on the flat.
inline TGPXRawList evenRoute(int count, double every, double metres, double height = 100) {
  std::vector<TRoutePoint> points;
  for (int i = 0; i < count; ++i) points.push_back({i * every, height, i * metres});
  return rawRoute(points);
}

inline double stepSum(const TGPXList& list) {
  double sum = 0;
  for (const auto& step : list) sum += step->sec;
  return sum;
}

// One track point of a GPX text.
struct TGpxPoint {
  double lat;
  double lon;
  std::optional<double> ele;
  std::optional<double> seconds;  // after routeTime(0)
};

// How a GPX text is laid out in lines.
enum class TGpxLayout { ElementPerLine, PointPerLine, SingleLine };

inline QString gpxPointText(const TGpxPoint& p, TGpxLayout layout) {
  const bool split = layout == TGpxLayout::ElementPerLine;
  const QString sep = split ? QStringLiteral("\n    ") : QString();
  QString text = QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\">")
                     .arg(QString::number(p.lat, 'f', 9), QString::number(p.lon, 'f', 9));
  if (p.ele) text += sep + QStringLiteral("<ele>%1</ele>").arg(*p.ele);
  if (p.seconds) text += sep + QStringLiteral("<time>%1</time>").arg(isoUtcText(routeTime(*p.seconds), true));
  return text + (split ? QStringLiteral("\n  ") : QString()) + QStringLiteral("</trkpt>");
}

// A GPX 1.1 track; extra goes before the track (waypoints, extensions).
inline QString gpxText(const std::vector<TGpxPoint>& points, const QString& extra = QString(),
                       TGpxLayout layout = TGpxLayout::ElementPerLine) {
  const QString nl = layout == TGpxLayout::SingleLine ? QString() : QStringLiteral("\n");
  QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + nl +
                 QStringLiteral("<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">") +
                 nl + extra + QStringLiteral("<trk><trkseg>") + nl;
  for (const TGpxPoint& p : points) text += gpxPointText(p, layout) + nl;
  return text + QStringLiteral("</trkseg></trk>") + nl + QStringLiteral("</gpx>") + nl;
}

// Points along the equator, `metres` apart and `every` seconds apart.
inline std::vector<TGpxPoint> gpxLine(int count, double metres, double every, double ele = 100) {
  std::vector<TGpxPoint> points;
  for (int i = 0; i < count; ++i) points.push_back({0, lonForMetres(i * metres), ele, i * every});
  return points;
}

// A temporary folder for route files.
class TRouteFolder {
public:
  QString path(const QString& name) const { return dir_.filePath(name); }
  QString write(const QString& name, const QByteArray& bytes) const {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path(name);
  }
  QString write(const QString& name, const QString& text) const { return write(name, text.toUtf8()); }
  QString zip(const QString& name, const QString& entry, const QByteArray& bytes) const {
    QuaZip archive(path(name));
    EXPECT_TRUE(archive.open(QuaZip::mdCreate));
    QuaZipFile file(&archive);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry)));
    file.write(bytes);
    file.close();
    archive.close();
    return path(name);
  }
  QByteArray read(const QString& name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  const QTemporaryDir& dir() const { return dir_; }

private:
  QTemporaryDir dir_;
};

// A video route of 100 m in 100 s whose video is "ride.mp4" beside it.
inline QByteArray videoRouteBytes() {
  QStringList lines = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<kwt>",
                       "  <video-file-path>ride.mp4</video-file-path>",
                       "  <title de=\"Bergfahrt\" en=\"Climb\" />",
                       "  <framerate>30.0</framerate>", "  <start-frame>0</start-frame>",
                       "  <end-frame>3000</end-frame>",
                       "  <mapping frame=\"0\" distance=\"0\" />",
                       "  <mapping frame=\"3000\" distance=\"100\" />"};
  for (int metres = 0; metres <= 100; metres += 10) {
    lines << QString("  <altitude distance=\"%1\" height=\"%2\" />").arg(metres).arg(500 + metres / 10)
          << QString("  <position distance=\"%1\" lat=\"47.5\" lon=\"%2\" />")
                 .arg(metres)
                 .arg(11.0 + metres * 0.00001, 0, 'f', 6);
  }
  lines << "</kwt>";
  return lines.join('\n').toUtf8();
}
