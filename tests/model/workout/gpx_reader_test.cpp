// Reading GPX route files: the per-point rules, repairs, files and archives,
// waypoints, the map frame, and real recorded tracks.

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/xml_utils.h"
#include "model/workout/sequence.h"
#include "route_fixtures.h"
#include "workout_fixtures.h"

#include "test_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

class GpxReaderTest : public testing::Test {
protected:
  // Reads file into a fresh sequence (or into sequence when given).
  bool read(TSequence& sequence, const QString& file, TMySpeedCalculator* speed = nullptr,
            const QString& sport = "Road", bool osMap = false, int smoothFactor = -1) {
    sequence.gpxFilename = file;
    return sequence.readGPX(osMap, speed, sport, false, smoothFactor);
  }
  std::unique_ptr<TSequence> readText(const QString& text, TMySpeedCalculator* speed = nullptr,
                                      const QString& sport = "Road", bool osMap = false) {
    auto sequence = std::make_unique<TSequence>();
    EXPECT_TRUE(read(*sequence, folder.write("route.gpx", text), speed, sport, osMap));
    return sequence;
  }
  static std::vector<double> secondsOfPoints(const TGPXRawList& raw) {
    std::vector<double> seconds;
    for (const auto& p : raw) seconds.push_back(secondsOf(p->time));
    return seconds;
  }
  static double horizontalSum(const TGPXRawList& raw) {
    double sum = 0;
    for (const auto& p : raw) sum += p->horzDist;
    return sum;
  }

  TRouteFolder folder;
};

// Great-circle sum over every track or route point of a file, in document
// order: an independent measure of the route's length.
double haversineLength(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return -1;
  QXmlStreamReader xml(&in);
  double sum = 0, lastLat = 0, lastLon = 0;
  bool first = true;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() != QLatin1String("trkpt") && xml.name() != QLatin1String("rtept")) continue;
    const double lat = xml.attributes().value("lat").toDouble();
    const double lon = xml.attributes().value("lon").toDouble();
    if (!first) {
      constexpr double kRad = M_PI / 180, kEarth = 6371008.8;
      const double dLat = (lat - lastLat) * kRad, dLon = (lon - lastLon) * kRad;
      const double a = std::pow(std::sin(dLat / 2), 2) +
                       std::cos(lastLat * kRad) * std::cos(lat * kRad) * std::pow(std::sin(dLon / 2), 2);
      sum += 2 * kEarth * std::asin(std::sqrt(a));
    }
    first = false;
    lastLat = lat;
    lastLon = lon;
  }
  return sum;
}

}  // namespace

TEST_F(GpxReaderTest, LongSegmentIsDensifiedIntoEqualParts) {
  const auto sequence = readText(gpxText({{0, 0, 100, 0}, {0, lonForMetres(100), 106, 20}}));
  const TGPXRawList& raw = *sequence->gpxRawList;
  ASSERT_EQ(raw.size(), 7u);  // Round(100 / 20) + 1 parts: 5 inserted
  const double end = raw.back()->lon;  // as written in the file
  const double horizontal = TIntegerUtils::Distance(0, 0, 0, end);
  const double total = std::hypot(horizontal, 6);
  double sum = 0;
  for (int i = 1; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(raw[i]->dist, total / 6, 1e-9);
    EXPECT_NEAR(raw[i]->height, 100 + i, 1e-9);
    EXPECT_NEAR(raw[i]->lon, end * i / 6, 1e-15);
    EXPECT_NEAR(raw[i]->horzDist, horizontal / 6, 1e-6);
    sum += raw[i]->dist;
  }
  EXPECT_NEAR(sum, total, 1e-9);
  EXPECT_EQ(secondsOfPoints(raw), (std::vector<double>{0, 3.333, 6.667, 10, 13.333, 16.667, 20}));
  // Shares rounded up never carry a part past the point: 4 ms for 6 parts.
  const auto quick = readText(gpxText({{0, 0, 100, 0}, {0, lonForMetres(100), 106, 0.004}}));
  const std::vector<double> seconds = secondsOfPoints(*quick->gpxRawList);
  EXPECT_TRUE(std::is_sorted(seconds.begin(), seconds.end()));
  EXPECT_EQ(seconds.back(), 0.004);
  EXPECT_FALSE(raw[1]->lonStr.isEmpty());
  EXPECT_EQ(raw[6]->heightStr, "106");
  EXPECT_EQ(raw[1]->heightStr, "101");
  EXPECT_DOUBLE_EQ(raw.minHeight, 100);
  EXPECT_DOUBLE_EQ(raw.maxHeight, 106);
}

TEST_F(GpxReaderTest, DuplicatePositionsAndInstantsAreDropped) {
  const auto sequence = readText(gpxText({{0, 0, 100, 0},
                                          {0, 0, 100, 5},                   // same place
                                          {0, lonForMetres(20), 100, 0},    // same instant
                                          {0, lonForMetres(40), 100, 10}}));
  const TGPXRawList& raw = *sequence->gpxRawList;
  // The step runs from the last kept point (40 m, so it is densified into
  // three parts), not from the dropped point 20 m before it: the route's
  // length and grades are those of its own points.
  EXPECT_EQ(secondsOfPoints(raw), (std::vector<double>{0, 3.333, 6.667, 10}));
  double horizontal = 0;
  for (std::size_t i = 1; i < raw.size(); ++i) horizontal += raw[i]->horzDist;
  EXPECT_NEAR(horizontal, TIntegerUtils::Distance(0, 0, 0, lonForMetres(40)), 1e-4);
}

TEST_F(GpxReaderTest, BackwardTimeIsTakenByTheEarlierPoint) {
  const auto sequence = readText(gpxText({{0, 0, 100, 0}, {0, lonForMetres(20), 100, 10},
                                          {0, lonForMetres(40), 100, 5}, {0, lonForMetres(60), 100, 20}}));
  // The point going back is dropped at the instant it gave the one before;
  // the next step is measured from that kept point (40 m: densified).
  EXPECT_EQ(secondsOfPoints(*sequence->gpxRawList), (std::vector<double>{0, 5, 10, 15, 20}));
}

// A time reaching back to or before the point ahead of the last would make
// the route's time run backwards: that point alone is dropped, the last one
// keeps its time.
TEST_F(GpxReaderTest, TimeGoingBackBeyondTheLastStepDropsOnlyThatPoint) {
  struct TCase {
    double backTo;
    std::vector<double> seconds;
  };
  for (const TCase& c : {TCase{2, {0, 2, 20}}, TCase{0, {0, 10, 20}}, TCase{-600, {0, 10, 20}}}) {
    SCOPED_TRACE(c.backTo);
    const auto sequence =
        readText(gpxText({{0, 0, 100, 1000}, {0, lonForMetres(20), 100, 1010},
                          {0, lonForMetres(22), 100, 1000 + c.backTo}, {0, lonForMetres(40), 100, 1020}}));
    std::vector<double> seconds = secondsOfPoints(*sequence->gpxRawList);
    const double start = seconds.front();
    for (double& s : seconds) s -= start;
    EXPECT_EQ(seconds, c.seconds);
  }
}

// What the program writes from a route it read must read back as written:
// otherwise every save and read of a route changes it again.
TEST_F(GpxReaderTest, TrackWrittenFromARouteWithDroppedPointsReadsBackAsWritten) {
  const auto first = readText(gpxText({{0, 0, 100, 0}, {0, lonForMetres(15), 101, 5},
                                       {0, lonForMetres(30), 102, 5},     // same instant
                                       {0, lonForMetres(45), 103, 12},
                                       {0, lonForMetres(52), 103, 11},    // a second back
                                       {0, lonForMetres(60), 104, -1400}, // minutes back
                                       {0, lonForMetres(75), 105, 20}}));
  // Both files carry the same name, which the writer puts into the track.
  QDir(folder.path(QString())).mkpath("again");
  const QString once = folder.path("route.gpx"), twice = folder.path("again/route.gpx");
  first->gpxRawList->writeFile(once);
  TSequence again;
  ASSERT_TRUE(read(again, once));
  again.gpxRawList->writeFile(twice);
  EXPECT_EQ(TFileUtils::readFileUTF8(once), TFileUtils::readFileUTF8(twice));
  const std::vector<double> seconds = secondsOfPoints(*again.gpxRawList);
  EXPECT_TRUE(std::is_sorted(seconds.begin(), seconds.end()));
}

TEST_F(GpxReaderTest, FileWithoutTimesGetsThemFromTheSpeedModel) {
  std::vector<TGpxPoint> points = gpxLine(3, 100, 0);
  for (auto& p : points) p.seconds.reset();
  TLogCapture log;
  TMySpeedCalculator speed = roadSpeedModel();
  const TDateTime before = TDateTimeUtils::now();
  const auto sequence = readText(gpxText(points), &speed);
  const TDateTime after = TDateTimeUtils::now();
  const TGPXRawList& raw = *sequence->gpxRawList;
  ASSERT_EQ(raw.size(), 13u);
  EXPECT_GE(raw.front()->time, before);
  EXPECT_LE(raw.front()->time, after);
  const double ms = static_cast<double>(msBetween(raw.front()->time, raw.back()->time));
  // 200 m on the flat at 100 m, ridden with the flat power; each of the 12
  // steps is rounded to whole milliseconds.
  const double flat = metresPerSecond(speed, 0, 100, speed.defaultWattFlat);
  EXPECT_NEAR(ms, 200 / flat * 1000, 6);
  for (std::size_t i = 1; i < raw.size(); ++i) EXPECT_GT(raw[i]->time, raw[i - 1]->time);
  EXPECT_EQ(log.text().count("start to recalc time "), 1);
  EXPECT_TRUE(log.contains("start to recalc time 1"));
  EXPECT_FALSE(log.contains("Recalc because"));
  EXPECT_FALSE(log.contains("Reduce because of pause"));

  // Without a speed model the points keep no time.
  const auto untimed = readText(gpxText(points));
  for (const auto& p : *untimed->gpxRawList) EXPECT_EQ(p->time, -1);
  EXPECT_EQ(untimed->gpxList->duration, 0);
}

// A time before 1899-12-30 is not positive, which the writer takes for "no
// time": the point is read untimed, and the written track reads back with
// the times it was written with.
TEST_F(GpxReaderTest, TimeBeforeTheEpochCountsAsMissing) {
  QString text = gpxText(gpxLine(3, 20, 5));
  const QString middle = isoUtcText(routeTime(5), true);
  ASSERT_TRUE(text.contains(middle));
  text.replace(middle, "1006-07-06T17:26:57Z");
  TLogCapture log;
  const auto untimed = readText(text);
  EXPECT_EQ(secondsOfPoints(*untimed->gpxRawList).front(), 0);
  EXPECT_EQ((*untimed->gpxRawList)[1]->time, -1);
  EXPECT_TRUE(log.contains("Time before 1899-12-30 ignored: 1006-07-06T17:26:57Z"));

  TMySpeedCalculator speed = roadSpeedModel();
  const auto timed = readText(text, &speed);
  const TGPXRawList& raw = *timed->gpxRawList;
  EXPECT_EQ(secondsOfPoints(raw).front(), 0);
  for (std::size_t i = 1; i < raw.size(); ++i) EXPECT_GT(raw[i]->time, raw[i - 1]->time);
  const QString written = folder.path("written.gpx");
  raw.writeFile(written);
  TSequence again;
  ASSERT_TRUE(read(again, written, &speed));
  EXPECT_EQ(secondsOfPoints(*again.gpxRawList), secondsOfPoints(raw));
}

TEST_F(GpxReaderTest, SpeedModelPowerFollowsTheGrade) {
  std::vector<TGpxPoint> points = {{0, 0, 100, {}}, {0, lonForMetres(20), 101, {}},
                                   {0, lonForMetres(40), 100.2, {}}, {0, lonForMetres(60), 100, {}}};
  TMySpeedCalculator speed = roadSpeedModel();
  const auto sequence = readText(gpxText(points), &speed);
  const TGPXRawList& raw = *sequence->gpxRawList;
  ASSERT_EQ(raw.size(), 4u);
  // +5 %: the ascent power, -4 %: the descent power, -1 %: the flat power,
  // each at the altitude the step reaches.
  const struct {
    double grade;
    double height;
    int watts;
  } steps[] = {{5, 101, speed.defaultWattAscent},
               {-4, 100.2, speed.defaultWattDescent},
               {-1, 100, speed.defaultWattFlat}};
  for (std::size_t i = 1; i < raw.size(); ++i) {
    const auto& step = steps[i - 1];
    const double expected = raw[i]->dist / metresPerSecond(speed, step.grade, step.height, step.watts);
    EXPECT_NEAR(static_cast<double>(msBetween(raw[i - 1]->time, raw[i]->time)), expected * 1000, 1)
        << i;
  }
}

TEST_F(GpxReaderTest, UnrealisticSpeedIsRecomputed) {
  const std::vector<TGpxPoint> points = gpxLine(5, 20, 0.5);  // 144 km/h
  TLogCapture log;
  TMySpeedCalculator speed = roadSpeedModel();
  const auto fixed = readText(gpxText(points), &speed);
  const TGPXRawList& raw = *fixed->gpxRawList;
  EXPECT_TRUE(log.contains("Recalc because of unrealistic speed: "));
  EXPECT_DOUBLE_EQ(secondsOf(raw.front()->time), 0);
  const double flat = metresPerSecond(speed, 0, 100, speed.defaultWattFlat);
  EXPECT_NEAR(secondsOf(raw.back()->time), 4 * raw[1]->dist / flat, 0.002);
  // Without a speed model the times stay as written.
  const auto kept = readText(gpxText(points));
  EXPECT_DOUBLE_EQ(secondsOf(kept->gpxRawList->back()->time), 2);
}

TEST_F(GpxReaderTest, PointsSharingOneTimeAreTimedByTheSpeedModel) {
  std::vector<TGpxPoint> points = gpxLine(4, 20, 0);
  for (auto& p : points) p.seconds = 30;
  TMySpeedCalculator speed = roadSpeedModel();
  const auto timed = readText(gpxText(points), &speed);
  ASSERT_EQ(timed->gpxRawList->size(), 4u);
  const double flat = metresPerSecond(speed, 0, 100, speed.defaultWattFlat);
  EXPECT_NEAR(static_cast<double>(msBetween(timed->gpxRawList->front()->time, timed->gpxRawList->back()->time)),
              3 * timed->gpxRawList->back()->dist / flat * 1000, 3);
  // Without one the route keeps its points, untimed, and has no duration.
  const auto untimed = readText(gpxText(points));
  ASSERT_EQ(untimed->gpxRawList->size(), 4u);
  EXPECT_EQ(untimed->gpxRawList->back()->time, -1);
  EXPECT_EQ(untimed->gpxList->duration, 0);
}

TEST_F(GpxReaderTest, PausesAreCutToOneSecond) {
  std::vector<TGpxPoint> points = gpxLine(5, 20, 5);  // 0..20 s
  for (double s : {60.0, 65.0, 70.0}) points.push_back({0, lonForMetres(20 * points.size()), 100, s});
  TLogCapture log;
  const auto sequence = readText(gpxText(points));
  EXPECT_EQ(secondsOfPoints(*sequence->gpxRawList), (std::vector<double>{0, 5, 10, 15, 20, 21, 26, 31}));
  EXPECT_TRUE(log.contains("Reduce because of pause 2026-01-10 10:00:20.000 40000"));
  // Legs with a duration do not stop the cut when the route has a pause.
  TSequence withLegs;
  withLegs.addLeg()->duration = 600;
  ASSERT_TRUE(read(withLegs, folder.path("route.gpx")));
  EXPECT_DOUBLE_EQ(secondsOf(withLegs.gpxRawList->back()->time), 31);
}

// Points 20 m apart, one second apart but with stops between them: once the
// stops are cut the route is ridden at 72 km/h, so its times are made-up and
// come from the speed model, as they would on reading the written track.
TEST_F(GpxReaderTest, RouteTooFastOnceItsPausesAreCutTakesTheModelsTimes) {
  std::vector<TGpxPoint> points;
  for (int i = 0; i < 6; ++i) points.push_back({0, lonForMetres(20 * i), 100, i * 60.0});
  TMySpeedCalculator speed = roadSpeedModel();
  TLogCapture log;
  const auto sequence = readText(gpxText(points), &speed);
  EXPECT_TRUE(log.contains("Reduce because of pause"));
  EXPECT_TRUE(log.contains("Recalc because of unrealistic speed"));
  const QString written = folder.path("written.gpx");
  sequence->gpxRawList->writeFile(written);
  TSequence again;
  ASSERT_TRUE(read(again, written, &speed));
  EXPECT_EQ(secondsOfPoints(*again.gpxRawList), secondsOfPoints(*sequence->gpxRawList));
}

// A timed route far too fast down a steep step: the step is densified into
// parts whose heights lie between millimetres (written to the millimetre),
// and the speed model times them all. The written track is still faster
// than a rider and is timed again on its next read, from the heights as
// written; both reads must give the same times, also where the grade of a
// part rounds to another tenth of a percent with the written height (a
// drop of 2.7366 m over 14.4429 m is 18.9 %, of 2.737 m 19.0 %).
TEST_F(GpxReaderTest, TimedRouteTooFastDownDensifiedStepsReadsBackWithTheModelsTimes) {
  struct Case {
    const char* what;
    std::vector<TGpxPoint> points;
  };
  std::vector<TGpxPoint> steps;
  for (int i = 0; i < 4; ++i) steps.push_back({0, lonForMetres(i * 50.0), 900 - i * 9.7771, i * 0.5});
  const Case cases[] = {
      {"a grade on the rounding's edge",
       {{45.964068946, 14.395430963, 965.544, 0}, {45.963524671, 14.394922223, 951.861, 0.969}}},
      {"steps of three parts", steps}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMySpeedCalculator speed = roadSpeedModel();
    TLogCapture log;
    const auto sequence = readText(gpxText(c.points), &speed);
    EXPECT_TRUE(log.contains("Recalc because of unrealistic speed"));
    const TGPXRawList& raw = *sequence->gpxRawList;
    const QString written = folder.path("written.gpx");
    raw.writeFile(written);
    TSequence again;
    ASSERT_TRUE(read(again, written, &speed));
    ASSERT_EQ(again.gpxRawList->size(), raw.size());
    for (std::size_t i = 1; i < raw.size(); ++i)
      EXPECT_EQ(msBetween((*again.gpxRawList)[0]->time, (*again.gpxRawList)[i]->time),
                msBetween(raw[0]->time, raw[i]->time))
          << "point " << i;
  }
}

TEST_F(GpxReaderTest, KayakAndRowerRideOnTheFirstElevation) {
  const std::vector<TGpxPoint> points = {{0, 0, 5, 0}, {0, lonForMetres(20), 10, 5}, {0, lonForMetres(40), 15, 10}};
  struct Case {
    QString sport;
    std::vector<double> heights;
  };
  for (const Case& c : {Case{"Kayak", {5, 5, 5}}, Case{"Rower", {5, 5, 5}}, Case{"Road", {5, 10, 15}}}) {
    SCOPED_TRACE(c.sport.toStdString());
    const auto sequence = readText(gpxText(points), nullptr, c.sport);
    std::vector<double> heights;
    for (const auto& p : *sequence->gpxRawList) heights.push_back(p->height);
    EXPECT_EQ(heights, c.heights);
  }
}

TEST_F(GpxReaderTest, AllLineLayoutsReadTheSamePointsAndTheFileStaysAsItWas) {
  const std::vector<TGpxPoint> points = gpxLine(6, 20, 5);
  for (TGpxLayout layout : {TGpxLayout::ElementPerLine, TGpxLayout::PointPerLine, TGpxLayout::SingleLine}) {
    SCOPED_TRACE(static_cast<int>(layout));
    const QByteArray bytes = gpxText(points, QString(), layout).toUtf8();
    TSequence sequence;
    ASSERT_TRUE(read(sequence, folder.write("layout.gpx", bytes)));
    EXPECT_EQ(sequence.gpxRawList->size(), 6u);
    EXPECT_EQ(secondsOfPoints(*sequence.gpxRawList), (std::vector<double>{0, 5, 10, 15, 20, 25}));
    EXPECT_DOUBLE_EQ(sequence.gpxRawList->back()->height, 100);
    EXPECT_EQ(folder.read("layout.gpx"), bytes);  // never rewritten
  }
}

TEST_F(GpxReaderTest, ZippedRouteReadsLikeThePlainFile) {
  const QByteArray bytes = gpxText(gpxLine(6, 40, 5)).toUtf8();
  TSequence plain, zipped;
  ASSERT_TRUE(read(plain, folder.write("plain.gpx", bytes)));
  ASSERT_TRUE(read(zipped, folder.zip("zipped.gpx.zip", "zipped.gpx", bytes)));
  ASSERT_EQ(zipped.gpxRawList->size(), plain.gpxRawList->size());
  EXPECT_EQ(zipped.gpxRawList->size(), 16u);
  for (std::size_t i = 0; i < plain.gpxRawList->size(); ++i) {
    EXPECT_EQ((*zipped.gpxRawList)[i]->lonStr, (*plain.gpxRawList)[i]->lonStr);
    EXPECT_EQ((*zipped.gpxRawList)[i]->time, (*plain.gpxRawList)[i]->time);
  }
  EXPECT_DOUBLE_EQ(zipped.gpxList->dist, plain.gpxList->dist);
}

TEST_F(GpxReaderTest, UnreadableArchiveKeepsTheRouteAndDropsABrokenDownload) {
  TSequence sequence;
  ASSERT_TRUE(read(sequence, folder.write("good.gpx", gpxText(gpxLine(4, 20, 5)))));
  const TGPXRawList* before = sequence.gpxRawList.get();
  TLogCapture log;
  const QString broken = folder.write("broken.gpx.zip", QByteArray("not an archive"));
  EXPECT_FALSE(read(sequence, broken));
  EXPECT_EQ(sequence.gpxRawList.get(), before);
  EXPECT_TRUE(QFile::exists(broken));  // the user's own file stays
  EXPECT_TRUE(log.contains("Can´t read info from "));

  QDir().mkpath(folder.path("downloads/media/freeMedia/gpx"));
  const QString download = folder.write("downloads/media/freeMedia/gpx/route.gpx.zip", QByteArray("broken"));
  EXPECT_FALSE(read(sequence, download));
  EXPECT_FALSE(QFile::exists(download));
  EXPECT_TRUE(log.contains("Delete the file for force new download"));
  EXPECT_EQ(sequence.gpxRawList.get(), before);
  // A name that only passes through the downloads is no download.
  const QString mine = folder.write("mine.gpx.zip", QByteArray("broken"));
  for (const QString& through : {folder.path("downloads/media/freeMedia/gpx/../../../../mine.gpx.zip"),
                                 folder.path("downloads\\media\\freeMedia\\gpx\\..\\..\\..\\..\\mine.gpx.zip")}) {
    EXPECT_FALSE(read(sequence, through));
    EXPECT_TRUE(QFile::exists(mine)) << through.toStdString();
  }
}

TEST_F(GpxReaderTest, MissingAndMalformedFilesKeepTheRoute) {
  TSequence sequence;
  ASSERT_TRUE(read(sequence, folder.write("good.gpx", gpxText(gpxLine(4, 20, 5)))));
  const TGPXList* steps = sequence.gpxList.get();
  TLogCapture log;
  EXPECT_FALSE(read(sequence, folder.path("missing.gpx")));
  EXPECT_TRUE(log.contains("Can´t find " + folder.path("missing.gpx")));
  const QString good = gpxText(gpxLine(3, 20, 5));
  QString badTime = good;
  badTime.replace("2026-01-10T10:00:05.000Z", "yesterday");
  QString badNumber = good;
  badNumber.replace("lat=\"0.000000000\"", "lat=\"north\"");
  const QString cut = good.left(good.size() / 2);
  for (const QString& text : {badTime, badNumber}) {
    sequence.gpxFilename = folder.write("bad.gpx", text);
    EXPECT_THROW(sequence.readGPX(false, nullptr, "Road", false, -1), EConvertError);
  }
  sequence.gpxFilename = folder.write("cut.gpx", cut);
  EXPECT_THROW(sequence.readGPX(false, nullptr, "Road", false, -1), EXMLError);
  EXPECT_EQ(sequence.gpxList.get(), steps);
  EXPECT_EQ(sequence.gpxRawList->size(), 4u);
}

TEST_F(GpxReaderTest, FilesWithoutPointsGiveAnEmptyRoute) {
  TLogCapture log;
  // Blanks alone, with or without a byte-order mark in front, are no document.
  for (const QString& text : {QString(), QString(" \r\n\t "), QChar(0xFEFF) + QString("\n  "),
                              QString(QChar(0xFEFF)), gpxText({}),
                              QString("<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>")}) {
    TSequence sequence;
    EXPECT_TRUE(read(sequence, folder.write("empty.gpx", text), nullptr, "Road", true));
    ASSERT_TRUE(sequence.gpxList);
    EXPECT_TRUE(sequence.gpxList->empty());
    EXPECT_TRUE(sequence.gpxRawList->empty());
  }
  EXPECT_TRUE(log.contains("No trkpt found"));
}

TEST_F(GpxReaderTest, StepDurationRules) {
  struct Case {
    int smoothFactor;
    int sequenceStep;
    QString extensions;
    int expected;
    int storedMax;
  };
  const QString min30 = "<extensions><gpxminstepdur>30</gpxminstepdur></extensions>";
  const QString max12 = "<extensions><gpxmaxstepdur>12</gpxmaxstepdur></extensions>";
  const Case cases[] = {{-1, 0, "", 15, -1},   {10, 20, min30, 10, -1}, {-1, 20, min30, 20, -1},
                        {-1, 0, min30, 30, -1}, {20, 0, max12, 12, 12},  {5, 0, max12, 5, 12},
                        {-1, 0, "<extensions><gpxminstepdur>x</gpxminstepdur></extensions>", 15, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TLogCapture log;
    TSequence sequence;
    sequence.minGpxStepDur = c.sequenceStep;
    sequence.gpxFilename = folder.write("steps.gpx", gpxText(gpxLine(30, 20, 5), "<metadata>" + c.extensions + "</metadata>"));
    ASSERT_TRUE(sequence.readGPX(false, nullptr, "Road", false, c.smoothFactor));
    EXPECT_TRUE(log.contains("GPX-GroupSec " + QString::number(c.expected) + " for 2:25")) << log.text().toStdString();
    EXPECT_EQ(sequence.maxGpxStepDur, c.storedMax);
  }
}

TEST_F(GpxReaderTest, WaypointsByCoordinatesAndByDistance) {
  const QString waypoints =
      "<wpt lat=\"0.001\" lon=\"0.002\"><name>Food Stop</name><type>aid</type></wpt>"
      "<wpt lat=\"0.001\" lon=\"0.003\"><name>WC</name><type>WC</type></wpt>"
      "<wpt lat=\"0\" lon=\"0\"><name>Turn</name><type>TURN</type><cmt>1000</cmt></wpt>"
      "<wpt lat=\"0\" lon=\"0\"><name>Top</name><type>point</type><cmt>2000</cmt></wpt>"
      "<wpt lat=\"0\" lon=\"0\"><name>Both</name><type>AIDWC</type><cmt>50000</cmt></wpt>"
      "<wpt lat=\"0.004\" lon=\"0.005\"><name>Seen</name><cmt>05-AUG-10 16:58:37</cmt></wpt>";
  const auto sequence = readText(gpxText(gpxLine(1601, 20, 4), waypoints), nullptr, "Road", true);
  ASSERT_TRUE(sequence->gpxBounds);
  std::vector<std::tuple<QString, int, double>> got;
  for (const auto& w : sequence->gpxBounds->gpxWaypointList) got.emplace_back(w->name, w->wpType, w->lon);
  // 32 km with three placed waypoints keeps the untyped one; the one
  // beyond the route's end is never placed.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], std::make_tuple(QString("food stop"), 1, 0.002));
  EXPECT_EQ(got[1], std::make_tuple(QString("wc"), 2, 0.003));
  EXPECT_EQ(got[2], std::make_tuple(QString("seen"), 0, 0.005));
  EXPECT_EQ(std::get<0>(got[3]), "turn");
  EXPECT_EQ(std::get<1>(got[3]), 3);
  EXPECT_NEAR(std::get<2>(got[3]), lonForMetres(1000), lonForMetres(21));
  EXPECT_EQ(std::get<1>(got[4]), 4);
  EXPECT_NEAR(std::get<2>(got[4]), lonForMetres(2000), lonForMetres(21));
}

TEST_F(GpxReaderTest, CrowdedUntypedWaypointsAreRemoved) {
  QString waypoints;
  for (int i = 0; i < 12; ++i) waypoints += QString("<wpt lat=\"0.001\" lon=\"%1\"><name>w%2</name></wpt>").arg(0.001 * i).arg(i);
  waypoints += "<wpt lat=\"0.001\" lon=\"0.02\"><name>aid</name><type>AID</type></wpt>";
  const auto sequence = readText(gpxText(gpxLine(501, 20, 4), waypoints), nullptr, "Road", true);
  ASSERT_EQ(sequence->gpxBounds->gpxWaypointList.size(), 1u);
  EXPECT_EQ(sequence->gpxBounds->gpxWaypointList[0]->name, "aid");
}

TEST_F(GpxReaderTest, MapFrameOfALongRoute) {
  // 121 km: the first kilometre with a point every 2 m, then every 20 m.
  std::vector<TGpxPoint> points;
  double metres = 0, seconds = 0;
  while (metres <= 121000) {
    points.push_back({0, lonForMetres(metres), 100, seconds});
    const double step = metres < 1000 ? 2 : 20;
    metres += step;
    seconds += step / 5;
  }
  TLogCapture log;
  const auto sequence = readText(gpxText(points), nullptr, "Road", true);
  const TGPXBounds& frame = *sequence->gpxBounds;
  QStringList circles;
  for (const auto& c : frame.gpxCircleList) circles << c->text;
  EXPECT_EQ(circles, QStringList({"0", "20", "40", "60", "80", "100", "120"}));
  EXPECT_NEAR(frame.gpxCircleList[1]->lon, lonForMetres(20000), lonForMetres(20.1));
  EXPECT_TRUE(log.contains("minDist for Display: 6"));
  ASSERT_GT(frame.gpxLineList.size(), 400u);
  for (std::size_t i = 1; i + 1 < frame.gpxLineList.size(); ++i) {
    const double gap = TIntegerUtils::Distance(0, 0, frame.gpxLineList[i - 1]->lon, frame.gpxLineList[i]->lon);
    ASSERT_GE(gap, 6 - 1e-3) << i;
    // Dense points are thinned to every third or fourth (sums of 2 m may
    // fall a hair short of 6 m).
    if (frame.gpxLineList[i]->lon < lonForMetres(990)) {
      ASSERT_LE(gap, 8 + 1e-3) << i;
    }
  }
  EXPECT_DOUBLE_EQ(frame.gpxLineList.back()->lon, sequence->gpxRawList->back()->lon);
  const double span = sequence->maxLon - sequence->minLon;
  EXPECT_NEAR(frame.neBound.longitude, sequence->maxLon + 0.05 * span, 1e-12);
  EXPECT_NEAR(frame.swBound.longitude, sequence->minLon - 0.05 * span, 1e-12);
  EXPECT_NEAR(frame.lonMiddle, (sequence->minLon + sequence->maxLon) / 2, 1e-12);
  EXPECT_NEAR(frame.widthDist, 121000 * 1.1, 200);
  EXPECT_EQ(frame.heightDist, 0);
  EXPECT_FALSE(frame.displayed);
}

TEST_F(GpxReaderTest, MapFrameShowsOnlyTheRiddenPart) {
  TSequence sequence;
  sequence.gpxOffset = 60;
  sequence.addLeg()->duration = 60;
  ASSERT_TRUE(read(sequence, folder.write("part.gpx", gpxText(gpxLine(61, 20, 5))), nullptr, "Road", true));
  const TGPXBounds& frame = *sequence.gpxBounds;
  EXPECT_TRUE(frame.gpxCircleList.empty());
  ASSERT_EQ(frame.gpxLineList.size(), 13u);  // the points from 60 s to 120 s
  EXPECT_NEAR(frame.gpxLineList.front()->lon, lonForMetres(240), 1e-9);
  sequence.gpxDisplayAllPoints = true;
  ASSERT_TRUE(read(sequence, folder.path("part.gpx"), nullptr, "Road", true));
  EXPECT_EQ(sequence.gpxBounds->gpxLineList.size(), 61u);
  EXPECT_EQ(sequence.gpxBounds->gpxCircleList.size(), 2u);  // 0 and 1 km
}

TEST_F(GpxReaderTest, RealTracksReadToTheirLength) {
  for (const QString name : {"Mojstrovka.gpx", "cerknicko-jezero.gpx", "cerknicko-without-times.gpx",
                             "korita-zbevnica.gpx", "track-with-empty-segment.gpx"}) {
    SCOPED_TRACE(name.toStdString());
    const QString file = validationFile("tracks/" + name);
    const double expected = haversineLength(file);
    ASSERT_GT(expected, 50);
    TMySpeedCalculator speed = roadSpeedModel();
    TSequence sequence;
    ASSERT_TRUE(read(sequence, file, &speed, "Road", true));
    const TGPXRawList& raw = *sequence.gpxRawList;
    EXPECT_NEAR(horizontalSum(raw), expected, expected * 0.005);
    ASSERT_GT(sequence.gpxList->size(), 2u);
    EXPECT_GT(sequence.gpxList->duration, 0);
    EXPECT_NEAR(stepSum(*sequence.gpxList), sequence.gpxList->duration, 1e-6);
    for (std::size_t i = 1; i < raw.size(); ++i) ASSERT_LE(raw[i]->dist, 24.0 + 1e-9) << i;
    EXPECT_GT(sequence.maxLat, sequence.minLat);
    EXPECT_FALSE(sequence.gpxBounds->gpxLineList.empty());
    EXPECT_FALSE(sequence.gpxBounds->gpxCircleList.empty());
  }
}

// The tracks written from real routes, byte for byte: their numbers (the
// densified points' coordinates), times and layout. Read without a speed
// model, which would time the points from now. A faster writer must give
// the same files.
TEST_F(GpxReaderTest, TracksWrittenFromRealRoutesKeepTheirBytes) {
  const std::vector<std::pair<QString, std::string>> expected = {
      {"Mojstrovka.gpx",
       "a4b5c5e669f1ccc973df7c54b5828ea8b1bf031668a67649496358c465f1b65b"},
      {"cerknicko-jezero.gpx",
       "710333eca56517cb950d786276b2073310019c14cce6762beaf3505ec77af6b8"},
      {"cerknicko-without-times.gpx",
       "f839405058c3a4a59bffb19bd3e0f606c17d08027f91f08ece38ea6fba7c1b59"},
      {"korita-zbevnica.gpx",
       "7d87822e26277f7df3d53df4e2dbcd5ddd63246566c97c53a23f2fcbdebe68a8"},
      {"track-with-empty-segment.gpx",
       "e52c1526a83127cdc792ce83b4364abef61dfd85f7904380a68920c75795365e"},
  };
  for (const auto& [name, sha256] : expected) {
    SCOPED_TRACE(name.toStdString());
    TSequence sequence;
    ASSERT_TRUE(read(sequence, validationFile("tracks/" + name)));
    const QString written = folder.path("written.gpx");
    sequence.gpxRawList->writeFile(written);
    const QByteArray bytes = folder.read("written.gpx");
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_EQ(sequence.gpxRawList->trackBytes(written), bytes);
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(), sha256);
  }
}

// Route numbers are read as Qt reads them, to the last bit: the plain
// decimals the reader takes itself (also those halfway between two doubles
// and those of 40 digits) and whatever it leaves to Qt.
TEST_F(GpxReaderTest, NumbersReadAsQtReadsThem) {
  QStringList texts = {"46.0512", "-0", "0", "-3", "302.5", "14.000200000000001", "0.1",
                       "9007199254740993", "-9007199254740993.000000000000000000001",
                       "123456789012345678901234567890.12345678", "0.12345678901234567890123456789012345678",
                       "179769313486231570000000000000000000000", "0.000000000000000000000000000000000001",
                       "1e3", "+5", " 5", "5 ", "5.", ".5", "-.5", "1,5", "--1", "1.2.3", "abc", "", "-",
                       "inf", "nan", "0x10", "\u0661\u0662", "1\u00a0", "0.123456789012345678901234567890123456789"};
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
  };
  for (int i = 0; i < 20000; ++i) {
    const double value = (static_cast<double>(next()) / 9007199254740992.0 - 0.5) * std::pow(10.0, i % 12 - 4);
    texts << QString::number(value, 'f', i % 18) << QString::number(value, 'g', 17);
  }
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    bool qtOk = false;
    const double byQt = text.toDouble(&qtOk);
    double ours = 0;
    ASSERT_EQ(routeNumberOf(text, ours), qtOk);
    if (qtOk) ASSERT_EQ(std::bit_cast<quint64>(ours), std::bit_cast<quint64>(byQt));
  }
}

// Point times are read as Qt reads them, to the last bit: the texts a
// track writes (read from their digits) and everything else (left to Qt):
// days that do not exist, hour 24, leap years, other fractions and zones.
TEST_F(GpxReaderTest, TimesReadAsQtReadsThem) {
  const auto byQt = [](const QString& text) -> std::optional<TDateTime> {
    QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!dt.isValid()) return std::nullopt;
    if (dt.timeSpec() == Qt::LocalTime) dt.setTimeSpec(Qt::UTC);
    return TDateTimeUtils::fromQDateTime(dt.toUTC());
  };
  QStringList texts = {"2024-02-29T23:59:59.999Z", "2023-02-29T10:00:00Z", "1900-02-29T00:00:00Z",
                       "2000-02-29T00:00:00Z", "1899-12-30T00:00:00.001Z", "1899-12-29T23:59:59Z",
                       "0001-01-01T00:00:00Z", "0000-01-01T00:00:00Z", "9999-12-31T23:59:59.999Z",
                       "2024-05-01T24:00:00Z", "2024-05-01T23:60:00Z", "2024-05-01T23:59:60Z",
                       "2024-13-01T10:00:00Z", "2024-00-10T10:00:00Z", "2024-04-31T10:00:00Z",
                       "2024-04-00T10:00:00Z", "2024-05-01T10:00:00.5Z", "2024-05-01T10:00:00.5000Z",
                       "2024-05-01T10:00:00", "2024-05-01T10:00:00+02:00", "2024-05-01 10:00:00Z",
                       "2024-05-01t10:00:00z", " 2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z ",
                       "2024-05-01T1a:00:00Z", "+024-05-01T10:00:00Z", "2024-05-01T10:00:00.-12Z",
                       "1582-10-10T12:00:00Z", "1600-02-29T00:00:00Z", "1700-02-29T00:00:00Z"};
  std::uint64_t state = 4242;
  const auto next = [&state](int below) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((state >> 33) % std::uint64_t(below));
  };
  for (int i = 0; i < 20000; ++i) {
    const bool odd = i % 8 == 0;  // some fields out of their range
    QString text = QString("%1-%2-%3T%4:%5:%6")
                       .arg(1 + next(9999), 4, 10, QChar('0'))
                       .arg(odd ? next(14) : 1 + next(12), 2, 10, QChar('0'))
                       .arg(odd ? next(33) : 1 + next(31), 2, 10, QChar('0'))
                       .arg(odd ? next(26) : next(24), 2, 10, QChar('0'))
                       .arg(next(odd ? 61 : 60), 2, 10, QChar('0'))
                       .arg(next(odd ? 61 : 60), 2, 10, QChar('0'));
    if (i % 2) text += QString(".%1").arg(next(1000), 3, 10, QChar('0'));
    texts << text + "Z";
  }
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    const std::optional<TDateTime> expected = byQt(text);
    std::optional<TDateTime> ours;
    try {
      ours = parseIsoUtc(text);
    } catch (const EConvertError&) {
    }
    ASSERT_EQ(ours.has_value(), expected.has_value());
    if (ours) ASSERT_EQ(std::bit_cast<quint64>(*ours), std::bit_cast<quint64>(*expected));
  }
}

// Every value a read gives a route's points and steps, to the last bit,
// as text: what a faster reader must give unchanged. Times count from the
// first point (a route without times is timed from now).
QByteArray routeValues(const TSequence& sequence) {
  QByteArray out;
  const auto bits = [&out](double value) {
    out += QByteArray::number(std::bit_cast<quint64>(value), 16) + ' ';
  };
  const TGPXRawList& raw = *sequence.gpxRawList;
  for (const auto& p : raw) {
    for (const double value : {p->lat, p->lon, p->height, p->horzDist, p->dist}) bits(value);
    out += QByteArray::number(msBetween(raw.front()->time, p->time)) + ' ';
    out += (p->latStr.toString() + ' ' + p->lonStr.toString() + ' ' + p->heightStr.toString()).toUtf8() + '\n';
  }
  for (const auto& step : *sequence.gpxList)
    for (const double value : {step->height, step->horzDist, step->vertDist, step->dist, step->gradient,
                               step->lat, step->lon, step->sec, step->pace})
      bits(value);
  return out;
}

// Real tracks and routes with jumps of up to a degree (densified into
// thousands of points, timed by the speed model where the file has no times
// or too fast ones), read with the speed model, and the tracks written from
// them read again: every value of their points and steps, pinned by hash.
TEST_F(GpxReaderTest, RoutesReadKeepEveryValueOfTheirPointsAndSteps) {
  const auto jump = [](std::optional<double> a, std::optional<double> b, std::optional<double> c,
                       double toLat, double toEle) {
    return gpxText({{46.0, 14.0, 300, a},
                    {46.0001, 14.0002, 302, b},
                    {toLat, 14.0002, toEle, c},
                    {toLat + 0.0001, 14.0003, toEle - 1, c ? std::optional<double>(*c + 10) : std::nullopt},
                    {toLat + 0.0002, 14.0004, toEle - 5, c ? std::optional<double>(*c + 20) : std::nullopt}});
  };
  struct TCase {
    QString name;
    QByteArray bytes;
    std::string sha256;
  };
  const std::vector<TCase> cases = {
      {"Mojstrovka.gpx", {},
       "3af9881b4e2b40ea9e748b45c7afb190afddb54e9c11d085ddae42e2527fb1d4"},
      {"cerknicko-jezero.gpx", {},
       "e434e6dd1adec3824689ee5cfa8353f3cc033f4a2a37c9c58696a1d577ea9982"},
      {"cerknicko-without-times.gpx", {},
       "7542f78d6ae89f88a66bd09f8f65e1ebcc82556be15f426396e3fd03ae596e68"},
      {"korita-zbevnica.gpx", {},
       "38ed5522b2795f929d87365dde06f1b97a299db5ddd8130d8b334569de0f5010"},
      {"track-with-empty-segment.gpx", {},
       "5f566e4b3427caef824468fe566d512c8db7d8b40439e18a4c700846e23d6bb9"},
      {"untimed-degree-jump.gpx", jump({}, {}, {}, 47.0001, 350).toUtf8(),
       "a75730ed1d5f1d9d6204cd9d6662e6d1da2bfdf8a60636c234e6e3bfd1526cdd"},
      {"timed-degree-jump.gpx", jump(0, 10, 3 * 3600, 47.0001, 350).toUtf8(),
       "4e29b92d04274a3c0024c81fcfe9b9996c610b0cb9efd77b47bc509ebc0dd9f9"},
      {"too-fast-degree-jump.gpx", jump(0, 10, 300, 47.0001, 350).toUtf8(),
       "a75730ed1d5f1d9d6204cd9d6662e6d1da2bfdf8a60636c234e6e3bfd1526cdd"},
      {"untimed-descent-jump.gpx", jump({}, {}, {}, 46.18, 500).toUtf8(),
       "3cb8a5237b3de16ff575b43c97f659e63416d6d29f7b5b5bc1652bfe247b53a1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString file = c.bytes.isEmpty() ? validationFile("tracks/" + c.name) : folder.write(c.name, c.bytes);
    TMySpeedCalculator speed = roadSpeedModel();
    TSequence sequence;
    ASSERT_TRUE(read(sequence, file, &speed, "Road", true));
    ASSERT_GT(sequence.gpxRawList->size(), 1u);
    QByteArray values = routeValues(sequence);
    sequence.gpxRawList->writeFile(folder.path("written.gpx"));
    TMySpeedCalculator again = roadSpeedModel();
    TSequence written;
    ASSERT_TRUE(read(written, folder.path("written.gpx"), &again, "Road", true));
    values += routeValues(written);
    EXPECT_EQ(QCryptographicHash::hash(values, QCryptographicHash::Sha256).toHex().toStdString(), c.sha256);
  }
}

// Coordinates as QString::number(value, 'g', 15) writes them, also where
// rounding them is a tie (16 digits ending in 5: away from zero), for -0
// and for the values with an exponent (written out in full).
TEST_F(GpxReaderTest, CoordinatesAreWrittenWithFifteenDigits) {
  struct TCase {
    double lat, lon;
    const char* text;
  };
  for (const TCase& c : std::vector<TCase>{
           {45.00006103515625, -0.0, "lat=\"45.0000610351563\" lon=\"0\""},
           {-45.00006103515625, 14.5, "lat=\"-45.0000610351563\" lon=\"14.5\""},
           {46.123456789012345, 1e-7, "lat=\"46.1234567890123\" lon=\"0.0000001\""},
           {0.1, -179.99999999999997, "lat=\"0.1\" lon=\"-180\""},
           {1e-5, 123456789012345680.0, "lat=\"0.00001\" lon=\"123456789012345680\""}}) {
    SCOPED_TRACE(c.text);
    TGPXRawList raw;
    raw.push_back(std::make_unique<TGPXRawData>());
    raw.back()->lat = c.lat;
    raw.back()->lon = c.lon;
    raw.writeFile(folder.path("one.gpx"));
    EXPECT_TRUE(folder.read("one.gpx").contains(QByteArray("<trkpt ") + c.text + ">"))
        << folder.read("one.gpx").toStdString();
  }
}

// Coordinates over a wide table as QString::number(value, 'g', 15) writes
// them: globe positions, the steps of densified parts (sums of a start and
// a fraction, 16 and 17 digits), decades from 1e-4 to 1e14 and their edges,
// roundings that carry into the next decade, texts of 16 digits ending in 5.
TEST_F(GpxReaderTest, CoordinatesAreWrittenAsQtWritesThem) {
  std::uint64_t state = 4711;
  const auto unit = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  std::vector<double> values = {9.99999999999999e-5, 9.999999999999995e-5, 1e-4, 0.00099999999999999995,
                                99999.999999999995, 99999.99999999999, 999999999999999.4, 999999999999999.5,
                                99999999999999.95, 1e14, 0.30000000000000004, 46.00000000000005,
                                -0.1234567890123455, 14.999999999999995, 1.0000000000000002, -5e-324};
  for (int i = 0; i < 6000; ++i) {
    values.push_back(unit() * 360 - 180);
    values.push_back((unit() - 0.5) * std::pow(10.0, i % 19 - 4));
  }
  double lat = 46.0512, step = (47.0001 - 46.0512) / 4745;
  for (int i = 0; i < 4000; ++i, lat += step) values.push_back(lat);
  for (int i = 0; i < 2000; ++i) values.push_back(QString::number(unit() * 180 - 90, 'f', 14).append('5').toDouble());
  TGPXRawList raw;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    raw.push_back(std::make_unique<TGPXRawData>());
    raw.back()->lat = values[i];
    raw.back()->lon = values[i + 1];
  }
  const QList<QByteArray> lines = raw.trackBytes(folder.path("many.gpx")).split('\n');
  qsizetype at = 0;
  for (const auto& point : raw) {
    while (at < lines.size() && !lines[at].contains("<trkpt ")) ++at;
    ASSERT_LT(at, lines.size());
    const QString lat = QString::number(point->lat, 'g', 15), lon = QString::number(point->lon, 'g', 15);
    if (!lat.contains('e') && !lon.contains('e'))
      ASSERT_EQ(lines[at].trimmed().toStdString(), ("<trkpt lat=\"" + lat + "\" lon=\"" + lon + "\">").toStdString());
    ++at;
  }
}

// Times as QDateTime writes them in UTC, from the first millisecond a point
// can be timed at to beyond the four-digit years (whose texts are built from
// their digits).
TEST_F(GpxReaderTest, TimesAreWrittenAsQDateTimeWritesThem) {
  const QDate epoch(1899, 12, 30);
  for (const QDateTime& time :
       {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), QTimeZone::utc()),
        QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0, 1), QTimeZone::utc()),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()),
        QDateTime(QDate(10000, 1, 1), QTime(0, 0, 0, 1), QTimeZone::utc()),
        QDateTime(QDate(1900, 1, 1), QTime(12, 30, 15, 250), QTimeZone::utc())}) {
    const QString text = time.toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
    SCOPED_TRACE(text.toStdString());
    TGPXRawList raw;
    raw.push_back(std::make_unique<TGPXRawData>());
    raw.back()->time = double(epoch.daysTo(time.date())) + time.time().msecsSinceStartOfDay() / 86400000.0;
    EXPECT_TRUE(raw.trackBytes(folder.path("one.gpx")).contains("<time>" + text.toUtf8() + "</time>"));
  }
}

TEST_F(GpxReaderTest, TrackWithByteOrderMarkAndOnlyAWaypoint) {
  TSequence sequence;
  ASSERT_TRUE(read(sequence, validationFile("tracks/unicode_with_bom.gpx"), nullptr, "Road", true));
  EXPECT_TRUE(sequence.gpxList->empty());
}

// A jump longer than the densifying can close (thousands of parts) is a
// receiver glitch, not road: it stays one step, so the track written from the
// route reads back with the same points instead of growing on every read.
TEST_F(GpxReaderTest, GlitchJumpTooLongToDensifyIsLeftAsItIs) {
  TLogCapture log;
  // A fix far away (5,500 km east) and back, between two ordinary points.
  const auto sequence = readText(gpxText({{45, 14, 300, 0}, {0, 0, 300, 1}, {45, 14.0002, 300, 2}}));
  EXPECT_EQ(sequence->gpxRawList->size(), 3u);
  EXPECT_TRUE(log.contains("Jump of "));
  const QString written = folder.path("written.gpx");
  sequence->gpxRawList->writeFile(written);
  TSequence again;
  ASSERT_TRUE(read(again, written));
  EXPECT_EQ(again.gpxRawList->size(), 3u);
  // Without times the jump takes the speed model's time, which is no pause
  // to cut when the written track is read again.
  std::vector<TGpxPoint> untimed = {{45, 14, 300, 0}, {45, 7, 300, 1}, {45, 14.0002, 300, 2}};
  for (auto& p : untimed) p.seconds.reset();
  TMySpeedCalculator speed = roadSpeedModel();
  const auto invented = readText(gpxText(untimed), &speed);
  invented->gpxRawList->writeFile(written);
  TSequence reread;
  ASSERT_TRUE(read(reread, written, &speed));
  ASSERT_EQ(reread.gpxRawList->size(), 3u);
  EXPECT_EQ(secondsOfPoints(*reread.gpxRawList), secondsOfPoints(*invented->gpxRawList));
  // A jump that 10,000 parts of 20 m just close is still densified.
  const auto near = readText(gpxText({{45, 14, 300, 0}, {45, 14.5, 300, 4000}}));
  EXPECT_GT(near->gpxRawList->size(), 1000u);
  for (std::size_t i = 1; i < near->gpxRawList->size(); ++i)
    ASSERT_LE((*near->gpxRawList)[i]->dist, 24.0 + 1e-9) << i;
}

// A glitch is no road: its jump there and back does not make a timed route
// too fast to be real, so the route keeps its own times; and one whose last
// point got the model's time reads back with the same times from the track
// written from it (which then has a time at every point).
TEST_F(GpxReaderTest, GlitchJumpsDoNotMakeARouteTooFast) {
  struct Case {
    const char* what;
    std::optional<double> last;
  };
  for (const Case& c : {Case{"timed", 22.0}, Case{"last point untimed", std::nullopt}}) {
    SCOPED_TRACE(c.what);
    const std::vector<TGpxPoint> points = {
        {45, 14, 300, 0}, {45, 14.0002, 300, 4}, {0, 0, 300, 9}, {45, 14.0004, 300, 18}, {45, 14.0006, 300, c.last}};
    TMySpeedCalculator speed = roadSpeedModel();
    TLogCapture log;
    const auto sequence = readText(gpxText(points), &speed);
    ASSERT_EQ(sequence->gpxRawList->size(), 5u);
    EXPECT_FALSE(log.contains("Recalc because of unrealistic speed"));
    const std::vector<double> seconds = secondsOfPoints(*sequence->gpxRawList);
    EXPECT_EQ(std::vector<double>(seconds.begin(), seconds.begin() + 4), (std::vector<double>{0, 4, 9, 18}));
    const QString written = folder.path("written.gpx");
    sequence->gpxRawList->writeFile(written);
    TSequence again;
    ASSERT_TRUE(read(again, written, &speed));
    EXPECT_EQ(secondsOfPoints(*again.gpxRawList), seconds);
  }
}

// A route whose own times make it far too fast (4 km in 5 s, densified) gets
// the model's times also when its last point has none and the reader timed
// that one itself: the track written from it has a time at every point and
// must read back with the times it was written with.
TEST_F(GpxReaderTest, PartlyTimedRouteTooFastTakesTheModelsTimes) {
  struct Case {
    const char* what;
    std::optional<double> last;
  };
  for (const Case& c : {Case{"timed", 12.0}, Case{"last point untimed", std::nullopt}}) {
    SCOPED_TRACE(c.what);
    const std::vector<TGpxPoint> points = {
        {0, 0, 100, 0}, {0, lonForMetres(20), 100, 4}, {0, lonForMetres(4020), 100, 9}, {0, lonForMetres(4040), 100, c.last}};
    TMySpeedCalculator speed = roadSpeedModel();
    TLogCapture log;
    const auto sequence = readText(gpxText(points), &speed);
    const TGPXRawList& raw = *sequence->gpxRawList;
    ASSERT_GT(raw.size(), 200u);
    EXPECT_TRUE(log.contains("Recalc because of unrealistic speed"));
    // Ridden on the flat: 4,040 m at the flat power's speed.
    const double flat = metresPerSecond(speed, 0, 100, speed.defaultWattFlat);
    EXPECT_NEAR(secondsOf(raw.back()->time), 4040 / flat, 0.5);
    const QString written = folder.path("written.gpx");
    raw.writeFile(written);
    TSequence again;
    ASSERT_TRUE(read(again, written, &speed));
    EXPECT_EQ(secondsOfPoints(*again.gpxRawList), secondsOfPoints(raw));
  }
  // Timed by the model from its second point, a route has no times of its
  // own to check: the model's stand.
  TLogCapture log;
  TMySpeedCalculator speed = roadSpeedModel();
  const auto modelTimed = readText(gpxText({{0, 0, 100, 0}, {0, lonForMetres(4000), 100, {}}}), &speed);
  EXPECT_GT(modelTimed->gpxRawList->size(), 100u);
  EXPECT_FALSE(log.contains("Recalc because"));
  EXPECT_TRUE(log.contains("start to recalc time 1"));
}

// A route without times down a descent the model rides above 50 km/h: the
// track written from it has a time at every point, is found too fast on its
// next read and timed again by the model, point by point. The first read
// times the densified parts the same way, so both reads give the same times.
TEST_F(GpxReaderTest, UntimedSteepDescentReadsBackWithTheModelsTimes) {
  struct Case {
    const char* what;
    double metres;  // between the file's points
    double drop;    // height lost between them
  };
  const Case cases[] = {{"parts of a long step", 150, 30}, {"short steps", 20, 4}, {"gentle", 150, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TGpxPoint> points;
    for (int i = 0; i < 6; ++i) points.push_back({0, lonForMetres(i * c.metres), 800 - i * c.drop, {}});
    TMySpeedCalculator speed = roadSpeedModel();
    const auto sequence = readText(gpxText(points), &speed);
    const TGPXRawList& raw = *sequence->gpxRawList;
    const QString written = folder.path("written.gpx");
    raw.writeFile(written);
    TLogCapture log;
    TSequence again;
    ASSERT_TRUE(read(again, written, &speed));
    // The steep cases are the ones timed again.
    EXPECT_EQ(log.contains("Recalc because of unrealistic speed"), c.drop / c.metres > 0.1);
    ASSERT_EQ(again.gpxRawList->size(), raw.size());
    for (std::size_t i = 1; i < raw.size(); ++i)
      EXPECT_EQ(msBetween((*again.gpxRawList)[0]->time, (*again.gpxRawList)[i]->time),
                msBetween(raw[0]->time, raw[i]->time))
          << "point " << i;
  }
}

// A jump of 111 km in 4 s (or 0.1 s) is faster than its densified parts could be timed
// (less than a millisecond each): parts sharing an instant would be dropped
// on reading the written track and the gaps densified again, moving its
// points. Such a jump is a glitch left as it is; when the road is too fast
// and gets the model's times, the glitch keeps the time it took.
TEST_F(GpxReaderTest, JumpFasterThanItsPartsCanBeTimedIsAGlitch) {
  struct Case {
    const char* what;
    double road;    // seconds per 16-m step of road
    double glitch;  // seconds per jump
    bool recalc;
  };
  for (const Case& c : {Case{"ridden", 4, 4, false}, Case{"road too fast", 0.5, 0.1, true}}) {
    SCOPED_TRACE(c.what);
    const double r = c.road, g = c.glitch;
    const std::vector<TGpxPoint> points = {{45, 14, 300, 0},
                                           {45, 14.0002, 300, r},
                                           {46, 14.0002, 300, r + g},
                                           {45, 14.0004, 300, r + 2 * g},
                                           {45, 14.0006, 300, 2 * r + 2 * g}};
    TMySpeedCalculator speed = roadSpeedModel();
    TLogCapture log;
    const auto sequence = readText(gpxText(points), &speed);
    const TGPXRawList& raw = *sequence->gpxRawList;
    ASSERT_EQ(raw.size(), 5u);
    EXPECT_EQ(log.text().count(" m left as it is"), 2);
    EXPECT_EQ(log.contains("Recalc because of unrealistic speed"), c.recalc);
    const std::vector<double> seconds = secondsOfPoints(raw);
    EXPECT_NEAR(seconds[2] - seconds[1], g, 1e-6);
    EXPECT_NEAR(seconds[3] - seconds[2], g, 1e-6);
    const QString written = folder.path("written.gpx");
    raw.writeFile(written);
    TSequence again;
    ASSERT_TRUE(read(again, written, &speed));
    EXPECT_EQ(secondsOfPoints(*again.gpxRawList), seconds);
  }
}

// A point at an elevation no road reaches counts as one without elevation,
// so the route is not split into thousands of parts, neither on the first
// read nor on reading the track written from it.
TEST_F(GpxReaderTest, ImplausibleElevationCountsAsMissing) {
  for (const double glitch : {1690880.0, -9999.0, 9100.0}) {
    SCOPED_TRACE(glitch);
    TLogCapture log;
    std::vector<TGpxPoint> points = gpxLine(4, 20, 5, 300);
    points[1].ele = glitch;
    points[3].ele = 301;
    const auto sequence = readText(gpxText(points));
    const TGPXRawList& raw = *sequence->gpxRawList;
    std::vector<double> heights;
    for (const auto& p : raw) heights.push_back(p->height);
    EXPECT_EQ(heights, (std::vector<double>{300, 300, 300, 301}));
    EXPECT_DOUBLE_EQ(raw.maxHeight, 301);
    EXPECT_TRUE(log.contains("Implausible elevation ignored: "));
    const QString written = folder.path("written.gpx");
    raw.writeFile(written);
    TSequence again;
    ASSERT_TRUE(read(again, written));
    EXPECT_EQ(again.gpxRawList->size(), raw.size());
  }
  // The first point's glitch takes the first plausible elevation after it.
  std::vector<TGpxPoint> leading = gpxLine(3, 20, 5, 250);
  leading[0].ele = 1690880;
  EXPECT_EQ((*readText(gpxText(leading))->gpxRawList)[0]->height, 250);
}

// ---- layouts real files come in ----------------------------------------------------------

TEST_F(GpxReaderTest, DeeplyNestedElementsDoNotExhaustTheStack) {
  constexpr int kDepth = 15000;
  QString nested;
  nested.reserve(kDepth * 8);
  for (int i = 0; i < kDepth; ++i) nested += "<x>";
  for (int i = 0; i < kDepth; ++i) nested += "</x>";
  const auto sequence = readText(gpxText(gpxLine(4, 20, 5), "<extensions>" + nested + "</extensions>\n"));
  ASSERT_TRUE(sequence->gpxRawList);
  EXPECT_EQ(sequence->gpxRawList->size(), 4u);
  // Points themselves deep down are still found.
  QString deep = gpxText(gpxLine(3, 20, 5));
  deep.replace("<trk>", QString("<extensions>").repeated(1) + QString("<y>").repeated(kDepth) + "<trk>");
  deep.replace("</trk>", "</trk>" + QString("</y>").repeated(kDepth) + "</extensions>");
  EXPECT_EQ(readText(deep)->gpxRawList->size(), 3u);
}

TEST_F(GpxReaderTest, LeadingPointsWithoutElevationTakeTheFirstThatFollows) {
  std::vector<TGpxPoint> points = gpxLine(5, 20, 5);
  points[0].ele.reset();
  points[1].ele.reset();
  points[2].ele = 590;
  points[3].ele.reset();  // later gaps keep the height before them
  points[4].ele = 600;
  const auto sequence = readText(gpxText(points));
  std::vector<double> heights;
  for (const auto& p : *sequence->gpxRawList) heights.push_back(p->height);
  EXPECT_EQ(heights, (std::vector<double>{590, 590, 590, 590, 600}));
  EXPECT_DOUBLE_EQ(sequence->gpxRawList->minHeight, 590);
  EXPECT_EQ((*sequence->gpxRawList)[0]->heightStr, "590");
  for (const auto& step : *sequence->gpxList) EXPECT_LT(std::abs(step->gradient), 100);
  // Without any elevation the route stays flat at the unset height.
  std::vector<TGpxPoint> flat = gpxLine(3, 20, 5);
  for (auto& p : flat) p.ele.reset();
  const auto flatRoute = readText(gpxText(flat));
  for (const auto& p : *flatRoute->gpxRawList) EXPECT_EQ(p->height, -9999);
}

TEST_F(GpxReaderTest, PrefixedElementsAreMatchedByTheirLocalName) {
  QString text = gpxText(gpxLine(3, 20, 5, 250));
  text.replace("<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">",
               "<g:gpx version=\"1.1\" creator=\"test\" xmlns:g=\"http://www.topografix.com/GPX/1/1\">");
  for (const char* name : {"gpx", "trk", "trkseg", "trkpt", "ele", "time"}) {
    text.replace(QString("<%1>").arg(name), QString("<g:%1>").arg(name));
    text.replace(QString("<%1 ").arg(name), QString("<g:%1 ").arg(name));
    text.replace(QString("</%1>").arg(name), QString("</g:%1>").arg(name));
  }
  ASSERT_TRUE(text.contains("<g:ele>250</g:ele>"));
  const auto sequence = readText(text);
  ASSERT_EQ(sequence->gpxRawList->size(), 3u);
  EXPECT_EQ(secondsOfPoints(*sequence->gpxRawList), (std::vector<double>{0, 5, 10}));
  for (const auto& p : *sequence->gpxRawList) EXPECT_EQ(p->height, 250);
}

TEST_F(GpxReaderTest, PositionsOffTheGlobeAreSkipped) {
  std::vector<TGpxPoint> points = gpxLine(4, 20, 5);
  points[1].lat = 91;
  points[2].lon = -180.5;
  const QString waypoints =
      "<wpt lat=\"95\" lon=\"10\"><name>off</name><type>AID</type></wpt><wpt lat=\"0\" lon=\"0\"><name>on</name><type>AID</type></wpt>\n";
  const auto sequence = readText(gpxText(points, waypoints), nullptr, "Road", true);
  // Points 0 and 3 remain; the 60 m between them are densified into 4 parts.
  ASSERT_EQ(sequence->gpxRawList->size(), 5u);
  for (const auto& p : *sequence->gpxRawList) {
    EXPECT_LE(std::abs(p->lat), 90);
    EXPECT_LE(std::abs(p->lon), 180);
  }
  EXPECT_LE(sequence->maxLat, 90);
  ASSERT_TRUE(sequence->gpxBounds);
  ASSERT_EQ(sequence->gpxBounds->gpxWaypointList.size(), 1u);
  EXPECT_EQ(sequence->gpxBounds->gpxWaypointList[0]->name, "on");
}

// A first point off the globe holds the file's first elevation: the point
// after it, without one, is the route's first and takes the elevation that
// follows, as it does on reading the track written from the route (where
// the skipped point is gone). Two written tracks give the same bytes.
TEST_F(GpxReaderTest, FirstPointOffTheGlobeLeavesItsElevationToNone) {
  std::vector<TGpxPoint> points = gpxLine(4, 20, 5);
  points[0].lat = 91;
  points[1].ele.reset();
  points[2].ele = 120;
  points[3].ele = 121;
  TSequence sequence;
  ASSERT_TRUE(read(sequence, folder.write("route.gpx", gpxText(points))));
  ASSERT_EQ(sequence.gpxRawList->size(), 3u);
  EXPECT_EQ((*sequence.gpxRawList)[0]->height, 120);
  const QByteArray written = sequence.gpxRawList->trackBytes(folder.path("written.gpx"));
  TSequence again;
  ASSERT_TRUE(read(again, folder.write("written.gpx", written)));
  EXPECT_EQ(again.gpxRawList->trackBytes(folder.path("written.gpx")), written);
}

// What a read of text gives: every value of its points and steps, its
// waypoints and step durations, or the error that refused it.
QByteArray readOutcome(TRouteFolder& folder, const QString& text) {
  TSequence sequence;
  sequence.gpxFilename = folder.write("markup.gpx", text.toUtf8());
  try {
    if (!sequence.readGPX(true, nullptr, "Road", false, -1)) return "not read";
  } catch (const std::exception& e) {
    return QByteArray("refused: ") + e.what();
  }
  QByteArray out = routeValues(sequence) + QByteArray::number(sequence.maxGpxStepDur) + '\n';
  if (!sequence.gpxBounds) return out;
  for (const auto& w : sequence.gpxBounds->gpxWaypointList)
    out += w->name.toUtf8() + ' ' + QByteArray::number(w->wpType) + ' ' + QByteArray::number(w->meters) + ' ' +
           QByteArray::number(w->lat, 'g', 17) + ' ' + QByteArray::number(w->lon, 'g', 17) + '\n';
  return out;
}

// Markup real files rarely hold, read as it always was: names in any case
// and with prefixes (the plain name first), texts in pieces, entities,
// blanks beyond ASCII, a mark inside a number, elements inside a number,
// points nested in points and in unknown elements, names beyond ASCII,
// waypoints and step durations. Every outcome pinned by hash.
TEST_F(GpxReaderTest, UnusualMarkupReadsAsItAlwaysDid) {
  const auto doc = [](const QString& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\"><trk><trkseg>" + body +
           "</trkseg></trk></gpx>";
  };
  const auto pt = [](const QString& lat, const QString& inner, const QString& tag = "trkpt") {
    return "<" + tag + " lat=\"" + lat + "\" lon=\"14.0\">" + inner + "</" + tag.section(' ', 0, 0) + ">";
  };
  struct TCase {
    const char* name;
    QString text;
    std::string sha256;
  };
  const std::vector<TCase> cases = {
      {"names in any case",
       doc(pt("46.0", "<ELE>300</ELE><Time>2024-05-01t10:00:00z</Time>", "TRKPT") +
           pt("46.0002", "<eLe>301</eLe><TIME>2024-05-01T10:00:05Z</TIME>", "TrkPt") +
           pt("46.0004", "<Ele>302</Ele><time>2024-05-01T10:00:09.5Z</time>", "RTEPT")),
       "d29d2bc2591fefe599da256fcaaa477ae4f64f6e4c9d6a58ce511f2033559372"},
      {"prefixes",
       doc(pt("46.0", "<b:ele>300</b:ele><c:time>2024-05-01T10:00:00Z</c:time>", "a:trkpt") +
           pt("46.0002", "<x:ele>5</x:ele><ele>7</ele><c:d:time>2024-05-01T10:00:05Z</c:d:time>") +
           pt("46.0004", "<x:ele>5</x:ele><y:ELE>7</y:ELE><time>2024-05-01T10:00:10Z</time>", "A:TrkPt")),
       "5e356989cb5aafbe50a4f83c5ff369288bae0c4d28d86aa0c9682896aa800db0"},
      {"texts in pieces and entities",
       doc(pt("46.0", "<ele> 3<!--c-->0<![CDATA[0]]> </ele><time><![CDATA[2024-05-01T10:00:00Z]]></time>") +
           pt("&#52;6.0002", "<ele>&#51;01</ele><time>2024-05-01T10:00:0<!-- -->5Z</time>") +
           pt(" 46.0004\t", "<ele>\r\n\t302\t\r\n</ele><time>\n2024-05-01T10:00:10Z </time>")),
       "b12f1418614cfb9430ded72249cdd9057e85e04dc4e3afe72d3ed35a4455f04a"},
      {"blanks beyond ASCII",
       doc(pt("46.0", "<ele>\u00a0300\u2003</ele><time>\u20092024-05-01T10:00:00Z</time>") +
           pt("\u200946.0002\u00a0", "<ele>301</ele><time>2024-05-01T10:00:05Z\u3000</time>")),
       "578d7241fecd77a74163e7b0988b4452a1ad65e1c237f0276827b32f8051af2d"},
      {"a mark inside a number", doc(pt("46.0", "<ele>\ufeff300</ele>") + pt("46.0002", "<ele>301</ele>")), "6d38c980a129bf20b9a707c545e553b611d6a8391be094443b7a16be0e65b634"},
      {"an element inside a number", doc(pt("46.0", "<ele><b>3</b></ele>") + pt("46.0002", "<ele>301</ele>")), "789210c46b4294ed46bcf237e24a60298b9c18990f1d92824baf2502780d3673"},
      {"points nested and without coordinates",
       doc(pt("46.0", "<ele>300</ele>" + pt("47.0", "<ele>1</ele>")) + "<trkpt lat=\"46.0001\"><ele>5</ele></trkpt>" +
           "<extensions><x:other>" + pt("46.0002", "<ele>301</ele>") + "</x:other></extensions>" +
           "<wpt lat=\"46.0003\" lon=\"14.0\">" + pt("48.0", "") + "<name>inside</name></wpt>" +
           pt("46.0004", "<ele/>")),
       "d8051340973868da942fba1c139cab195953f2419b7b72816f758fc981e97efe"},
      {"an empty coordinate", doc(pt("46.0", "<ele>300</ele>") + pt("", "<ele>301</ele>")), "fd8524fc9eef070f73d4e973a14c5ecdfc833fd456d18d7d214a37176bee0ece"},
      {"names beyond ASCII",
       doc(pt("46.0", "<ele>300</ele><t\u0130me>2024-05-01T10:00:00Z</t\u0130me>") +
           pt("46.0002", "<\u00e9le>900</\u00e9le><ele>301</ele>", "tr\u212apt") +
           pt("46.0004", "<ele>302</ele>", "x\u00e9:trkpt")),
       "cab68e3e28347c3c81eadcedf16e664f52a95a65a3c4ae7b9d9ab5a9510f243e"},
      {"waypoints and step durations",
       doc("<WPT lat=\"46.0001\" lon=\"14.0\"><CMT> 100 </CMT><Name>Caf\u00c9 <![CDATA[\u00c4<b>]]></Name>"
           "<type> aidwc</type></WPT><g:wpt lat=\" 46.0003\" lon=\"14.0\"><g:name>Top</g:name><g:type>Turn</g:type>"
           "<cmt>05-AUG-10</cmt></g:wpt><wpt lat=\"46.0\" lon=\"14.0\"><cmt>-5</cmt><cmt>9</cmt></wpt>"
           "<gpxMinStepDur> 7 </gpxMinStepDur><x:GPXMAXSTEPDUR>9</x:GPXMAXSTEPDUR>" +
           pt("46.0", "<ele>300</ele>") + pt("46.002", "<ele>310</ele>")),
       "f84f61ddcbaf1e65c183af853c3482c1c2a5e177cfab4e4dc040767feff9c538"},
      {"an element inside a waypoint's name",
       doc("<wpt lat=\"46.0001\" lon=\"14.0\"><name>a<i>b</i></name></wpt>" + pt("46.0", "") + pt("46.0002", "")),
       "5970ce616be9b93a0d3c6bd1b4d0c3582efa7c0841a9f4a18bacf0178c4d877d"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray outcome = readOutcome(folder, c.text);
    EXPECT_EQ(QCryptographicHash::hash(outcome, QCryptographicHash::Sha256).toHex().toStdString(), c.sha256)
        << outcome.toStdString();
  }
}

// The texts of a point's numbers as a file gives them, of every length and
// shape: kept as written (the written track carries the height's text), read
// as Qt reads them, refused where Qt refuses them; the points without
// elevation and the inserted parts, read with and without the speed model,
// and the track written from them read again. Every outcome and the written
// bytes pinned by hash.
TEST_F(GpxReaderTest, NumberTextsOfEveryShapeReadAndWriteAsTheyAlwaysDid) {
  const auto doc = [](const QString& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\"><trk><trkseg>" + body +
           "</trkseg></trk></gpx>";
  };
  const auto pt = [](const QString& lat, const QString& lon, const QString& inner) {
    return "<trkpt lat=\"" + lat + "\" lon=\"" + lon + "\">" + inner + "</trkpt>";
  };
  // "46.000...0<last>" of exactly length characters.
  const auto digits = [](const QString& head, int length, const QString& last) {
    return head + QString(length - head.size() - last.size(), QLatin1Char('0')) + last;
  };
  struct TCase {
    const char* name;
    QString text;
    std::string sha256;
  };
  const std::vector<TCase> cases = {
      {"texts around thirty characters",
       doc(pt(digits("46.", 29, "1"), digits("14.", 30, "1"), "<ele>" + digits("300.", 31, "5") + "</ele>") +
           pt(digits("46.0", 30, "2"), digits("14.0", 31, "2"), "<ele>" + digits("301.", 30, "5") + "</ele>") +
           pt(digits("46.0", 31, "4"), digits("14.0", 29, "4"), "<ele>" + digits("302.", 29, "5") + "</ele>")),
       "ad03f00ccaf98e5d69e511edbccdcc677f22cb55ff111e4fdea7ddb4c697735c"},
      {"texts beyond forty characters",
       doc(pt(digits("46.", 41, "1"), digits("14.", 60, "1"), "<ele>" + digits("300.", 45, "5") + "</ele>") +
           pt(digits("46.0", 80, "2"), "14.0", "<ele>" + digits("-0.", 42, "1") + "</ele>")),
       "293a06c3475e7b10e9c312d44a9bf9773bdde67868e5c33581e596351265bf61"},
      {"heights kept as written",
       doc(pt("46.0", "14.0", "<ele>0300.50</ele>") + pt("46.0002", "14.0", "<ele>+301</ele>") +
           pt("46.0004", "14.0", "<ele>3.02e2</ele>") + pt("46.0006", "14.0", "<ele>-0</ele>") +
           pt("46.0008", "14.0", "<ele>.5</ele>") + pt("46.0010", "14.0", "<ele>7.</ele>")),
       "fec8aa2ed2aa8e574c43ef930629acab1286263d19917a4e261418fdbdd3795a"},
      {"times of every length",
       doc(pt("46.0", "14.0", "<ele>300</ele><time>2024-05-01T10:00:00.123456789Z</time>") +
           pt("46.0002", "14.0", "<ele>301</ele><time>2024-05-01t10:00:05.250000000000000z</time>") +
           pt("46.0004", "14.0", "<ele>302</ele><time>2024-05-01T12:00:10.500000000000+02:00</time>") +
           pt("46.0006", "14.0", "<ele>303</ele><time>2024-05-01T10:00:15</time>") +
           pt("46.0008", "14.0", "<ele>304</ele><time>2024-05-01T10:00:20.2Z</time>")),
       "9cf37a6d321809c2d61f45e7f69a3d25dfd6f02262b06f757d2f016f8a52a879"},
      {"digits beyond ASCII", doc(pt("46.0", "14.0", "<ele>\uff13\uff10\uff10</ele>") + pt("46.0002", "14.0", "<ele>301</ele>")),
       "fc61717ef77941c7d86aa256854afca3b3c98fa0c35d9f647e1b3de0d43847de"},
      {"coordinates beyond ASCII",
       doc(pt("46.0", "14.0", "<ele>300</ele>") + pt("\u0664\u0666.0002", "14.0", "<ele>301</ele>")),
       "af916af4bbf38f8716f654aa8414af77824e2bb81b3dbd35f6239520fe9d2860"},
      {"points without elevation between and after densified steps",
       doc(pt("46.0", "14.0", "<ele>300.25</ele><time>2024-05-01T10:00:00Z</time>") +
           pt("46.0", "14.001", "<time>2024-05-01T10:01:00Z</time>") +
           pt("46.0005", "14.001", "<ele>" + digits("310.", 36, "7") + "</ele><time>2024-05-01T10:02:00Z</time>") +
           pt("46.001", "14.002", "")),
       "0f9411100b034efd944295c125f4d15255ef1538bbbeed5cbcb905f0947a5ffb"},
      {"untimed jump from a point without elevation",
       doc(pt("46.0", "14.0", "<ele>300</ele>") + pt("46.0002", "14.0", "") +
           pt("46.01", "14.0", "<ele>" + digits("420.", 33, "3") + "</ele>") + pt("46.0102", "14.0", "<ele>419</ele>")),
       "e7e49fe4a50cc9fa572e9d306b83e25de1f0f21338cc4787c0d28afc27a9cfe4"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray outcome = readOutcome(folder, c.text);
    TSequence plain;
    plain.gpxFilename = folder.path("markup.gpx");
    bool read = false;
    try {
      read = plain.readGPX(false, nullptr, "Road", false, -1);
    } catch (const std::exception&) {
    }
    if (read) outcome += plain.gpxRawList->trackBytes(folder.path("written.gpx"));
    TMySpeedCalculator speed = roadSpeedModel();
    TSequence timed;
    timed.gpxFilename = folder.path("markup.gpx");
    try {
      read = timed.readGPX(false, &speed, "Road", false, -1);
    } catch (const std::exception& e) {
      read = false;
      outcome += QByteArray("model refused: ") + e.what();
    }
    if (read) {
      outcome += routeValues(timed);
      timed.gpxRawList->writeFile(folder.path("written.gpx"));
      TMySpeedCalculator again = roadSpeedModel();
      TSequence written;
      ASSERT_TRUE(this->read(written, folder.path("written.gpx"), &again));
      outcome += routeValues(written);
    }
    EXPECT_EQ(QCryptographicHash::hash(outcome, QCryptographicHash::Sha256).toHex().toStdString(), c.sha256)
        << outcome.left(3000).toStdString();
  }
}

// A GPX text read from memory gives what the read of its file gives: the
// real tracks and a timed jump with the speed model and the map frame, and
// a broken text refused with the file's error, the old route kept.
TEST_F(GpxReaderTest, TextReadFromMemoryReadsAsItsFile) {
  const QString jump = gpxText({{46.0, 14.0, 300, 0}, {46.0001, 14.0002, 302, 10}, {46.5, 14.0002, 350, 300}});
  const std::vector<std::pair<QString, QByteArray>> cases = {
      {"Mojstrovka.gpx", {}}, {"cerknicko-without-times.gpx", {}}, {"track-with-empty-segment.gpx", {}},
      {"jump.gpx", jump.toUtf8()}, {"empty.gpx", "\xEF\xBB\xBF \n"}};
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name.toStdString());
    const QString file = text.isEmpty() ? validationFile("tracks/" + name) : folder.write(name, text);
    TMySpeedCalculator speed = roadSpeedModel();
    TSequence fromFile;
    ASSERT_TRUE(read(fromFile, file, &speed, "Road", true));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    TMySpeedCalculator again = roadSpeedModel();
    TSequence fromBytes;
    fromBytes.gpxFilename = file;
    fromBytes.readGPXBytes(in.readAll(), true, &again, "Road", false, -1);
    ASSERT_TRUE(fromBytes.gpxRawList && fromBytes.gpxList);
    EXPECT_EQ(routeValues(fromBytes), routeValues(fromFile));
    EXPECT_EQ(fromBytes.gpxBounds != nullptr, fromFile.gpxBounds != nullptr);
    if (fromFile.gpxBounds)
      EXPECT_EQ(fromBytes.gpxBounds->gpxLineList.size(), fromFile.gpxBounds->gpxLineList.size());
  }
  TSequence kept;
  ASSERT_TRUE(read(kept, folder.write("good.gpx", jump)));
  const QByteArray before = routeValues(kept);
  const QString broken = folder.write("broken.gpx", QByteArray("<gpx><trk><trkpt lat=\"1\" lon=\"2\"></trk>"));
  QString fileError, bytesError;
  try {
    read(kept, broken);
  } catch (const std::exception& e) {
    fileError = e.what();
  }
  try {
    kept.gpxFilename = broken;
    kept.readGPXBytes("<gpx><trk><trkpt lat=\"1\" lon=\"2\"></trk>", false, nullptr, "Road", false, -1);
  } catch (const std::exception& e) {
    bytesError = e.what();
  }
  EXPECT_FALSE(fileError.isEmpty());
  EXPECT_EQ(bytesError, fileError);
  EXPECT_EQ(routeValues(kept), before);
}
