// GPS track parts: route heights along the display steps, the route offset,
// advancing by samples, the 3 m ascent rule and the GPX files.

#include "model/training/gpx_track_parts.h"
#include "model/training/training_value_list.h"
#include "model/workout/gpx_list.h"
#include "test_paths.h"
#include "training_test_support.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The function-local static is built on the first call. Later calls return the same object, so
// writing and reading back in a test use identical settings.
const TFormatSettings& fs() {
  static const TFormatSettings settings = TAppFormats::myFormatSettings();
  return settings;
}

// Route points `spacing` m apart with the given heights, 10 s apart in time.
std::unique_ptr<TGPXRawList> route(const std::vector<double>& heights, double spacing = 25) {
  auto list = std::make_unique<TGPXRawList>();
  for (size_t i = 0; i < heights.size(); ++i) {
    auto p = std::make_unique<TGPXRawData>();
    // Points lie 0.0002 degrees of latitude apart, roughly 22 m, whatever `spacing` says. The
    // tests' distances come from dist and horzDist, not from the coordinates.
    p->latStr = QString::number(47.0 + i * 0.0002, 'f', 6);
    p->lonStr = QStringLiteral("8.5");
    p->height = heights[i];
    p->heightStr = QString::number(heights[i]);
    // Distances are per leg, not running totals: the first point has 0 and each later one the way
    // from its predecessor.
    p->dist = p->horzDist = i == 0 ? 0 : spacing;
    p->time = TTrainingTime::addMs(rideStart(), qint64(i) * 10000);
    list->push_back(std::move(p));
  }
  return list;
}

TTrainingValue sample(int watt, int bpm, double distance) {
  TTrainingValue v;
  v.watt = watt;
  v.bpm = bpm;
  v.rpm = 90;
  v.distance = distance;
  return v;
}

class GpsPartTest : public ::testing::Test {
protected:
  // Opens a part at the start of the route with its initial point.
  TTrainingGPXValueList& open(TGPXRawList& points, double offset = 0, bool initial = true) {
    // The 100 is the route ratio, the condition for getting a part at all. `parts` holds the new
    // part, so the returned reference is good only while the fixture keeps it.
    TTrainingGPXValueList* part = parts.addNewPartX(47, 48, 8, 9, 100, offset, nullptr, &points, 0,
                                                    rideStart(), fs(), initial);
    EXPECT_NE(part, nullptr);
    return *part;
  }
  // GoogleTest builds a new fixture for each test, so every test starts with no parts and can
  // check absolute counts.
  TTrainingGPXValueListList parts{"Hill"};
};

TEST_F(GpsPartTest, HeightsFollowTheDisplayStepsOrTheRoutePoints) {
  auto points = route({400, 405, 409});
  // Without display steps the calculated height is the route point's own and no point is marked as
  // a step point.
  TTrainingGPXValueListList::calcHeights(nullptr, *points, fs());
  EXPECT_DOUBLE_EQ((*points)[1]->heightCalc, 405);
  EXPECT_EQ((*points)[1]->heightCalcStr, "405");
  EXPECT_FALSE((*points)[1]->calcPoint);

  TGPXList steps;
  // Step heights are relative to minHeight: the two steps below stand for 400 + 0 = 400 m and 400
  // + 10 = 410 m.
  steps.minHeight = 400;
  for (double h : {0.0, 10.0}) {
    auto step = std::make_unique<TGPXData>();
    step->height = h;
    step->horzDist = step->dist = 100;
    steps.push_back(std::move(step));
  }
  // The points lie at 0, 100 and 200 m. Their own heights 401 and 402 must not show up in the
  // results, which come from the steps alone.
  auto along = route({400, 401, 402}, 100);
  TTrainingGPXValueListList::calcHeights(&steps, *along, fs());
  EXPECT_DOUBLE_EQ((*along)[0]->heightCalc, 400);
  EXPECT_TRUE((*along)[0]->calcPoint);
  EXPECT_DOUBLE_EQ((*along)[1]->heightCalc, 400);  // between the steps: not a step point
  EXPECT_FALSE((*along)[1]->calcPoint);
  EXPECT_DOUBLE_EQ((*along)[2]->heightCalc, 410);  // the next step's height
  EXPECT_TRUE((*along)[2]->calcPoint);
}

TEST_F(GpsPartTest, OffsetSkipsRoutePointsAndStopsAtTheLast) {
  auto points = route({400, 401, 402, 403});
  TTrainingGPXValueList& part = open(*points, 15);
  // The part starts on a route point, never between two. curPos is the index of the next point to
  // reach, hence one more than firstPos once the initial point exists.
  EXPECT_EQ(part.firstPos, 2);
  ASSERT_EQ(part.size(), 1u);
  EXPECT_EQ(part.front()->lat, (*points)[2]->latStr);
  // The initial point has no sample behind it, so its power is -1. A pause point gets 0 instead.
  EXPECT_EQ(part.front()->power, -1);
  EXPECT_EQ(part.curPos, 3);

  // The route is only 75 m long, so an offset of 1000 is held at the last index, 3.
  TTrainingGPXValueList& beyond = open(*points, 1000);
  EXPECT_EQ(beyond.firstPos, 3);
  EXPECT_EQ(parts.size(), 2u);

  const TTrainingGPXValueList* none = parts.addNewPartX(47, 48, 8, 9, 90, 0, nullptr, points.get(),
                                                        0, rideStart(), fs(), true);
  EXPECT_EQ(none, nullptr);  // a route ratio other than 100 records no track
}

TEST_F(GpsPartTest, SampleShortOfTheNextPointOnlyWeighsTheValues) {
  auto points = route({400, 401, 402});
  TTrainingGPXValueList& part = open(*points);
  // Both samples together cover 20 m of the 25 m leg. No point is due yet, so time and distance
  // stay in doneMillis and doneMeters and the values are averaged by duration.
  part.addValues(sample(100, 120, 10), 1000, fs());
  part.addValues(sample(200, 130, 10), 3000, fs());
  EXPECT_EQ(part.size(), 1u);
  EXPECT_EQ(part.doneMillis, 4000);
  EXPECT_DOUBLE_EQ(part.doneMeters, 20);
  EXPECT_EQ(part.lastWatt, 175);  // 1/4 × 100 + 3/4 × 200
  EXPECT_EQ(part.lastBPM, 128);   // 127.5 to the even neighbour
}

TEST_F(GpsPartTest, SamplePassingSeveralPointsSpreadsItsTime) {
  auto points = route({400, 401, 402, 403, 404});
  TTrainingGPXValueList& part = open(*points);
  // 60 m in 6000 ms is 10 m/s, so each 25 m leg takes 2500 ms. The points fall at 2500 and 5000
  // ms, and the remaining 10 m carry 1000 ms into the next sample.
  part.addValues(sample(200, 130, 60), 6000, fs());  // 60 m: points 1 and 2, 10 m left over
  ASSERT_EQ(part.size(), 3u);
  EXPECT_NEAR(part[1]->time, TTrainingTime::addMs(rideStart(), 2500), 1e-9);
  EXPECT_NEAR(part[2]->time, TTrainingTime::addMs(rideStart(), 5000), 1e-9);
  EXPECT_EQ(part[1]->power, 200);
  // dist counts only the legs completed, 2 × 25 m. The 10 m beyond them are in doneMeters until
  // the next point is reached.
  EXPECT_DOUBLE_EQ(part.dist, 50);
  EXPECT_EQ(part.curPos, 3);
  EXPECT_EQ(part.doneMillis, 1000);
  EXPECT_DOUBLE_EQ(part.doneMeters, 10);
}

// Point times are clock readings: ridden through the autumn change they go
// on in UTC one sample after the other, and the GPX file shows them so.
TEST_F(GpsPartTest, PointTimesGoOnThroughTheAutumnChange) {
  // The conversions between clock readings and UTC depend on the local time zone, so the test
  // fixes one that has the autumn change.
  TimeZoneScope berlin("Europe/Berlin");
  auto points = route({400, 401, 402, 403, 404, 405});
  // One minute after this moment, at 01:00 UTC, the clock goes back from 03:00 to 02:00. The
  // readings then run 02:59, 02:00, 02:01 and so on.
  const qint64 utc0 = QDateTime(QDate(2024, 10, 27), QTime(0, 59, 0), Qt::UTC).toMSecsSinceEpoch();
  TTrainingGPXValueList* part =
      parts.addNewPartX(47, 48, 8, 9, 100, 0, nullptr, points.get(), 0,
                        TTrainingTime::localDateTime(utc0), fs(), true);  // 02:59 summer time
  ASSERT_NE(part, nullptr);
  // Each sample covers exactly one 25 m leg, so it adds one point at its end with nothing left
  // over. With the initial point that makes five.
  for (int i = 0; i < 4; ++i) part->addValues(sample(200, 130, 25), 60000, fs());  // a minute each
  ASSERT_EQ(part->size(), 5u);
  qint64 previous = utc0;
  for (size_t i = 1; i < part->size(); ++i) {
    // A reading such as 02:00 stands for two UTC moments that night. The previous point's UTC time
    // settles which one is meant, so it must be carried along from point to point.
    const qint64 utc = TTrainingTime::utcMs((*part)[i]->time, previous);
    EXPECT_EQ(utc - previous, 60000) << i;
    previous = utc;
  }
  QTemporaryDir dir;
  // save takes the name of the training file and derives the track's name from it. With a single
  // part that is Ride.gpx, without a part number.
  ASSERT_TRUE(parts.save(dir.path() + "/Ride.sptt", fs()));
  QFile file(dir.path() + "/Ride.gpx");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  for (const char* time : {"2024-10-27T00:59:00.000Z", "2024-10-27T01:00:00.000Z",
                           "2024-10-27T01:01:00.000Z", "2024-10-27T01:02:00.000Z",
                           "2024-10-27T01:03:00.000Z"})
    EXPECT_TRUE(text.contains(QString("<time>") + time + "</time>")) << time;
}

TEST_F(GpsPartTest, SampleEndingOnAPointLeavesNothingOver) {
  auto points = route({400, 401, 402, 403});
  TTrainingGPXValueList& part = open(*points);
  part.addValues(sample(150, 120, 10), 1000, fs());
  // The first leg needs 15 m of this sample, 1500 ms, on top of the 1000 ms held over: 0.6 × 250 +
  // 0.4 × 150 = 210 W. The second leg takes the other 25 m and 2500 ms, which uses the sample up.
  part.addValues(sample(250, 140, 40), 4000, fs());  // 10 + 40 = two points exactly
  ASSERT_EQ(part.size(), 3u);
  EXPECT_EQ(part.doneMillis, 0);
  EXPECT_DOUBLE_EQ(part.doneMeters, 0);
  // The first point blends the time ridden before this sample.
  // h = 4000 × (25 - 10) / 40 + 1000 = 2500 ms for the first point.
  EXPECT_EQ(part[1]->power, roundEven(1500 / 2500.0 * 250 + 1000 / 2500.0 * 150));
  // The part stands at 50 m and the last point is at 75 m. The sample adds that one point, and
  // further samples add none.
  part.addValues(sample(250, 140, 100), 9000, fs());  // past the route's end
  EXPECT_EQ(part.size(), 4u);
  part.addValues(sample(250, 140, 100), 9000, fs());
  EXPECT_EQ(part.size(), 4u);
}

TEST_F(GpsPartTest, PauseSampleAtTheStartAddsAPointAtRoutePointZero) {
  auto points = route({400, 401});
  // Opened without the initial point, the part is empty, so the point checked below can only come
  // from the pause sample.
  TTrainingGPXValueList& part = open(*points, 0, false);
  // The helper sets a cadence of 90, yet the pause point must show 0. The power of -1 also becomes
  // 0, while the heart rate is kept.
  TTrainingValue pause = sample(-1, 110, -1);
  pause.isPause = true;
  part.addValues(pause, 2000, fs());
  ASSERT_EQ(part.size(), 1u);
  EXPECT_EQ(part[0]->lat, (*points)[0]->latStr);
  EXPECT_EQ(part[0]->power, 0);
  EXPECT_EQ(part[0]->cadence, 0);
  EXPECT_EQ(part[0]->heartrate, 110);
  // A pause covers no distance, so the position on the route does not advance.
  EXPECT_EQ(part.curPos, 0);
}

// One climb: the height of the middle point between two points at 400 m, the metres expected up
// and down, and whether updateAscDsc is expected to be set.
struct TClimbCase {
  double middle;
  double ascent;
  double descent;
  bool updated;
};

class AscentRule : public GpsPartTest, public ::testing::WithParamInterface<TClimbCase> {};

TEST_P(AscentRule, CountsChangesOfThreeMetres) {
  const TClimbCase& c = GetParam();
  auto points = route({400, c.middle, 400});
  TTrainingGPXValueList& part = open(*points);
  // 50 m reaches both remaining points in one call, so the change to the middle height and the
  // change back are both judged.
  part.addValues(sample(200, 130, 50), 5000, fs());
  ASSERT_EQ(part.size(), 3u);
  EXPECT_DOUBLE_EQ(part.doneAsc, c.ascent);
  EXPECT_DOUBLE_EQ(part.doneDsc, c.descent);
  EXPECT_EQ(part.updateAscDsc, c.updated);
}

// 402 and 403 enclose the limit: a change of 2 m counts for nothing, one of exactly 3 m counts in
// full. 396 goes down first, so ascent and descent are also checked in the other order.
INSTANTIATE_TEST_SUITE_P(Climbs, AscentRule,
                         ::testing::Values(TClimbCase{402, 0, 0, false},
                                           TClimbCase{403, 3, 3, true},
                                           TClimbCase{396, 4, 4, true}));

TEST_F(GpsPartTest, StateLineRoundTripsThroughTheJournalForm) {
  auto points = route({400, 401, 402});
  TTrainingGPXValueList& part = open(*points);
  // 30 m passes one point and leaves 5 m and 500 ms, so the state to be copied has remainders
  // other than zero.
  part.addValues(sample(180, 125, 30), 3000, fs());
  // Any value but -1 will do, since -1 is what a line without this field must give.
  part.lastCoreHsi = 7;
  const QString line = part.getValuesString(true, fs());
  TTrainingGPXValueList copy;
  EXPECT_TRUE(copy.setValuesFromString(line, fs()));
  EXPECT_EQ(copy.curPos, part.curPos);
  EXPECT_EQ(copy.doneMillis, part.doneMillis);
  EXPECT_DOUBLE_EQ(copy.doneMeters, part.doneMeters);
  EXPECT_EQ(copy.lastCoreHsi, 7);
  // The older layout without the heat strain index.
  QStringList old = line.split('|');
  // Taking out field 9 moves the fields behind it forward by one. The lastSmo2 check shows that
  // its value still lands in the right place.
  old.removeAt(9);
  TTrainingGPXValueList older;
  EXPECT_TRUE(older.setValuesFromString(old.join('|'), fs()));
  EXPECT_EQ(older.lastCoreHsi, -1);
  EXPECT_EQ(older.lastSmo2, part.lastSmo2);
  EXPECT_FALSE(older.setValuesFromString("H|1|2", fs()));  // too short: nothing read
}

TEST(GpxFilesTest, PartsAreNamedAndWrittenAsValidGpx) {
  // The extension is replaced whatever its case, and a single part gets no number. Otherwise the
  // number is padded with zeros to the digits of the part count: 12 parts give 01, 100 parts give
  // 007.
  EXPECT_EQ(TTrainingGPXValueListList::partFilename("/t/Ride.SPTT", 1, 1), "/t/Ride.gpx");
  EXPECT_EQ(TTrainingGPXValueListList::partFilename("/t/Ride.sptt", 2, 2), "/t/Ride_Part_2.gpx");
  EXPECT_EQ(TTrainingGPXValueListList::partFilename("/t/Ride.sptt", 1, 12),
            "/t/Ride_Part_01.gpx");
  EXPECT_EQ(TTrainingGPXValueListList::partFilename("/t/Ride.sptt", 7, 100),
            "/t/Ride_Part_007.gpx");

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto points = route({400, 401, 402, 403});
  TTrainingGPXValueListList parts("Hill & Dale");
  for (int i = 0; i < 3; ++i)
    parts.addNewPartX(47, 48, 8, 9, 100, 0, nullptr, points.get(), 0, rideStart(), fs(), i != 1);
  // 50 m adds two points with measured values to the first part's initial point. The middle part
  // was opened without an initial point and gets no samples, so it stays empty.
  parts[0]->addValues(sample(200, 130, 50), 5000, fs());
  ASSERT_TRUE(parts.save(dir.path() + "/Ride.sptt", fs()));
  EXPECT_EQ(parts.size(), 2u);  // the empty part is dropped before counting
  // Numbers are given after the empty part is gone, so the third part opened becomes Part_2 and no
  // gap is left.
  ASSERT_TRUE(QFile::exists(dir.path() + "/Ride_Part_1.gpx"));
  ASSERT_TRUE(QFile::exists(dir.path() + "/Ride_Part_2.gpx"));

  QFile file(dir.path() + "/Ride_Part_1.gpx");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(file.readAll());
  // The ampersand in the name has to be escaped, or the file would not be well-formed XML.
  EXPECT_TRUE(text.contains("<name>Hill &#38; Dale_Part_1</name>"));
  EXPECT_TRUE(text.contains("<sp:power>200</sp:power>"));
  EXPECT_EQ(text.count("<extensions>"), 2);  // not on the initial point
  // The file as written, extensions included, against the schema.
  const QString gpx = dir.path() + "/Ride_Part_1.gpx";
  QProcess xmllint;
  xmllint.start("xmllint", {"--noout", "--schema", validationFile("schemas/gpx-1.1.xsd"), gpx});
  // waitForFinished also returns false when the program could not be started, so the test needs
  // xmllint installed, and likewise gpsbabel below.
  ASSERT_TRUE(xmllint.waitForFinished(60000));
  QProcess babel;
  // gpsbabel reads the tracks (-t) and writes them as CSV to standard output, an independent count
  // of the points in the file.
  babel.start("gpsbabel", {"-t", "-i", "gpx", "-f", gpx, "-o", "unicsv", "-F", "-"});
  ASSERT_TRUE(babel.waitForFinished(60000));
  EXPECT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
  // A header line and one line per track point.
  EXPECT_EQ(QString::fromUtf8(babel.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size(),
            text.count("<trkpt ") + 1);
  EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

}  // namespace
