#include "fit_export_support.h"
#include "journal_ride_support.h"
#include "model/training/tcx_export.h"
#include "foundation/file_utils.h"
#include "model/training/training_file.h"
#include "run_program.h"
#include "test_paths.h"
#include "time_zone_scope.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <vector>

namespace {

QString writeTcx(TTraining& t, const QDir& dir, bool noPower = false) {
  const QString name = dir.filePath("ride.tcx");
  t.writeTcxFile(name, formatSettings(), noPower, TTrainingFile::gpxEle(t, noPower), 1, 5);
  return name;
}

// The sample pattern of a lap: 'a' active with 8 m, 'p' pause; 1 s each.
std::unique_ptr<TTraining> patternRide(const QString& pattern, bool bike = true) {
  auto t = startedTraining();
  if (!bike) {
    t->sportType = "Run";
    t->isRun = true;
    t->setIsBike();
  }
  TLap& lap = appendLap(*t, 0, pattern.size() * 1000);
  for (int i = 0; i < pattern.size(); ++i) {
    const bool pause = pattern[i] == 'p';
    ride(*t, lap, i * 1000, (i + 1) * 1000, pause ? -1 : 200, pause ? -1 : 8, 90, 130, pause);
  }
  finish(*t);
  return t;
}

QByteArray readBytesOf(const QString& name) {
  QFile in(name);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A recording converts its samples' times through a memo of the last
// quarter hour on its thread, which other tests may have filled in another
// zone: a conversion in another quarter makes the next one ask the zone.
void askTheZoneAgain() {
  startedTraining()->utcOf(TDateTimeUtils::encodeDateTime(2000, 1, 1, 0, 0, 0));
}

QByteArray exported(TTraining& t, const QDir& dir, bool noPower = false) {
  return readBytesOf(writeTcx(t, dir, noPower));
}

}  // namespace

TEST(TcxExport, RunsFollowThePauseState) {
  struct Case {
    const char* pattern;
    QStringList intensities;
  } cases[] = {
      {"aaaa", {"Active"}},
      {"aappaapp", {"Active", "Resting", "Active", "Resting"}},
      {"ppaapp", {"Resting", "Active", "Resting"}},
      // A lone active sample between pauses joins them.
      {"aapapaa", {"Active", "Resting", "Active"}},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto t = patternRide(c.pattern);
    const QString text = readText(writeTcx(*t, dir.path()));
    EXPECT_EQ(matches(text, "<Intensity>(\\w+)</Intensity>"), c.intensities);
  }
}

TEST(TcxExport, LapValuesAndCalories) {
  QTemporaryDir dir;
  auto t = startedTraining();
  TLap& lap = appendLap(*t, 0, 600000);
  ride(*t, lap, 0, 300000, 200, 1000, 90);
  ride(*t, lap, 300000, 600000, 200, 1000, 90);
  finish(*t);
  QString text = readText(writeTcx(*t, dir.path()));
  EXPECT_TRUE(text.contains("<TotalTimeSeconds>600</TotalTimeSeconds>"));
  EXPECT_TRUE(text.contains("<Calories>115</Calories>"));  // 200 W for 600 s
  EXPECT_TRUE(text.contains("          <DistanceMeters>2000</DistanceMeters>"));

  // Power without distance: no distance, no calories.
  auto noDistance = startedTraining();
  TLap& lap2 = appendLap(*noDistance, 0, 600000);
  ride(*noDistance, lap2, 0, 300000, 200, -1, 90);
  ride(*noDistance, lap2, 300000, 600000, 200, -1, 90);
  finish(*noDistance);
  text = readText(writeTcx(*noDistance, dir.path()));
  EXPECT_TRUE(text.contains("          <DistanceMeters>0</DistanceMeters>\r\n"
                            "          <Calories>0</Calories>"));
}

// A run's power fields hold its pace: the TCX has no Watts for it, and its
// lap calories come from the run formula.
TEST(TcxExport, RunHasNoWattsAndRunCalories) {
  QTemporaryDir dir;
  auto t = startedTraining();
  t->sportType = "Run";
  t->isRun = true;
  t->setIsBike();
  TLap& lap = appendLap(*t, 0, 3600000);
  ride(*t, lap, 0, 1800000, 300, 5000, 90);  // 300 s/km
  ride(*t, lap, 1800000, 3600000, 300, 5000, 90);
  finish(*t);
  const QString text = readText(writeTcx(*t, dir.path()));
  EXPECT_FALSE(text.contains("Watts"));
  EXPECT_TRUE(text.contains("<ns3:Speed>")) << text.toStdString();
  EXPECT_TRUE(text.contains("<Calories>885</Calories>"));  // 1 h at 300 s/km, 75 kg
}

TEST(TcxExport, DocumentFrameAndStartTrackpoint) {
  QTemporaryDir dir;
  auto t = patternRide("aaa");
  t->riderName = "Anna & <Bob>";
  t->lapList[0]->trainingValueList->front()->milliseconds = 0;
  const QString name = writeTcx(*t, dir.path());
  QFile raw(name);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_TRUE(raw.readAll().startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                       "standalone=\"no\" ?>\r\n<TrainingCenterDatabase \r\n"));
  const QString text = readText(name);
  EXPECT_TRUE(text.contains("    <Activity Sport=\"Biking\">"));
  const QString startZ = TStringUtils::getZuluTime(rideStart(), false);
  EXPECT_TRUE(text.contains("      <Id>" + startZ + "</Id>"));
  // The first trackpoint lies at the start, before the first sample's end.
  const QStringList times = matches(text, "<Time>([^<]+)</Time>");
  ASSERT_EQ(times.size(), 4);
  EXPECT_EQ(times[0], TStringUtils::getZuluTime(rideStart(), true));
  EXPECT_EQ(times[1], TStringUtils::getZuluTime(at(1000), true));
  EXPECT_TRUE(text.contains("<ns3:Speed>8.000</ns3:Speed>"));
  EXPECT_TRUE(text.contains("<Name>Anna &#38; &#60;Bob&#62;</Name>") ||
              text.contains("<Name>Anna &amp; &lt;Bob&gt;</Name>"));
}

TEST(TcxExport, SportNamesAndSpeedText) {
  struct Case {
    const char* type;
    const char* sport;
  } cases[] = {{"Run", "Running"}, {"Road", "Biking"}, {"MTB", "Biking"}, {"Ski", "Biking"},
               {"SWIM", "Other"},  {"rower", "Other"}, {"KAYAK", "Other"}, {"BIKE", "Biking"}};
  for (const Case& c : cases) EXPECT_EQ(TTcxExport::sportName(c.type), c.sport) << c.type;
  EXPECT_EQ(TTcxExport::speedText(8.33333333), "8.333");
  EXPECT_EQ(TTcxExport::speedText(123.456789), "123.460");
  EXPECT_EQ(TTcxExport::speedText(0), "0.000");
}

TEST(TcxExport, BikeSpeedFilterLeavesOutGlitchesOnlyForBikes) {
  QTemporaryDir dir;
  for (const bool bike : {true, false}) {
    SCOPED_TRACE(bike);
    auto t = startedTraining();
    if (!bike) {
      t->sportType = "Run";
      t->isRun = true;
      t->setIsBike();
    }
    TLap& lap = appendLap(*t, 0, 2300);
    ride(*t, lap, 0, 1000, 200, 8);
    ride(*t, lap, 1000, 2000, 200, 8);
    ride(*t, lap, 2000, 2300, 200, 8);  // 26 m/s within 300 ms
    finish(*t);
    const QString text = readText(writeTcx(*t, dir.path()));
    EXPECT_EQ(text.count("<Trackpoint>"), bike ? 3 : 4);
  }
}

TEST(TcxExport, UtcFollowsTheZoneRulesOfEachDate) {
  TimeZoneScope zone("Europe/Berlin");
  QTemporaryDir dir;
  struct Case {
    TDateTime start;
    const char* id;
  } cases[] = {{TDateTimeUtils::encodeDateTime(2024, 3, 30, 18, 0, 0), "2024-03-30T17:00:00Z"},
               {TDateTimeUtils::encodeDateTime(2024, 4, 1, 18, 0, 0), "2024-04-01T16:00:00Z"},
               {TDateTimeUtils::encodeDateTime(2024, 10, 28, 18, 0, 0), "2024-10-28T17:00:00Z"}};
  for (const Case& c : cases) {
    auto t = patternRide("aa");
    t->started = c.start;
    const QString text = readText(writeTcx(*t, dir.path()));
    EXPECT_TRUE(text.contains(QString("<Id>") + c.id + "</Id>")) << c.id;
    // The FIT time stamps use the same rules.
    EXPECT_EQ(TFITTool::ConvertDatetime(c.start),
              quint32(QDateTime::fromString(c.id, Qt::ISODate).toSecsSinceEpoch() - 631065600));
  }
  // A ride through the change to summer time: the wall clock skips from
  // 02:00 to 03:00, the entries carry the time ridden; in UTC the
  // trackpoints stay one second apart.
  auto t = startedTraining();
  t->started = TDateTimeUtils::encodeDateTime(2024, 3, 31, 1, 59, 58);
  TLap& lap = appendLap(*t, 0, 3000);
  ride(*t, lap, 0, 1000, 200, 8);
  ride(*t, lap, 1000, 2000, 200, 8);
  ride(*t, lap, 2000, 3000, 200, 8);
  finish(*t);
  const QString text = readText(writeTcx(*t, dir.path()));
  EXPECT_EQ(matches(text, "<Time>([^<]+)</Time>"),
            (QStringList{"2024-03-31T00:59:58.000Z", "2024-03-31T00:59:59.000Z",
                         "2024-03-31T01:00:00.000Z", "2024-03-31T01:00:01.000Z"}));
}

// Route points carry the wall-clock time they were reached at: through the
// hour the autumn change shows twice and the one the spring change skips,
// each is placed by the instant nearest the lap it belongs to.
TEST(TcxExport, RoutePointsThroughTheChangesOfSummerTime) {
  TimeZoneScope zone("Europe/Berlin");
  QTemporaryDir dir;
  struct Case {
    TDateTime start;
    QStringList times;
  } cases[] = {
      // Three points before the clock goes back; the rest an hour on.
      {TDateTimeUtils::encodeDateTime(2024, 10, 27, 2, 59, 57),
       {"2024-10-27T00:59:57.000Z", "2024-10-27T00:59:58.000Z", "2024-10-27T00:59:59.000Z"}},
      {TDateTimeUtils::encodeDateTime(2024, 10, 27, 1, 59, 58),
       {"2024-10-26T23:59:58.000Z", "2024-10-26T23:59:59.000Z", "2024-10-27T00:00:00.000Z",
        "2024-10-27T00:00:01.000Z", "2024-10-27T00:00:02.000Z", "2024-10-27T00:00:03.000Z",
        "2024-10-27T00:00:04.000Z"}},
      {TDateTimeUtils::encodeDateTime(2024, 3, 31, 1, 59, 58),
       {"2024-03-31T00:59:58.000Z", "2024-03-31T00:59:59.000Z", "2024-03-31T01:00:00.000Z",
        "2024-03-31T01:00:01.000Z", "2024-03-31T01:00:02.000Z", "2024-03-31T01:00:03.000Z",
        "2024-03-31T01:00:04.000Z"}},
      // Started in the skipped hour: taken an hour on.
      {TDateTimeUtils::encodeDateTime(2024, 3, 31, 2, 30, 0),
       {"2024-03-31T01:30:00.000Z", "2024-03-31T01:30:01.000Z", "2024-03-31T01:30:02.000Z",
        "2024-03-31T01:30:03.000Z", "2024-03-31T01:30:04.000Z", "2024-03-31T01:30:05.000Z",
        "2024-03-31T01:30:06.000Z"}},
  };
  for (const Case& c : cases) {
    auto t = startedTraining();
    t->started = c.start;
    TLap& lap = appendLap(*t, 0, 6000);
    ride(*t, lap, 0, 3000, 210, 16, 85, 130);
    ride(*t, lap, 3000, 6000, 210, 16, 85, 130);
    finish(*t);
    TTrainingGPXValueList& part = addRoutePart(*t, 0, 7);
    for (size_t i = 0; i < part.size(); ++i) part[i]->time = TTrainingTime::addMs(c.start, qint64(i) * 1000);
    const QString text = readText(writeTcx(*t, dir.path()));
    SCOPED_TRACE(c.times.first().toStdString());
    EXPECT_EQ(matches(text, "<Time>([^<]+)</Time>"), c.times);
    EXPECT_EQ(text.count("<Position>"), c.times.size());
  }
}

TEST(TcxExport, RouteLapsTakeTheGpsPointsOnceEachUnlessThereIsNoPower) {
  QTemporaryDir dir;
  auto t = startedTraining();
  TLap& lap = appendLap(*t, 0, 4000);
  ride(*t, lap, 0, 2000, 210, 16, 85, 130);
  ride(*t, lap, 2000, 4000, 210, 16, 85, 130);
  finish(*t);
  TTrainingGPXValueList& part = addRoutePart(*t, 0, 5);
  auto twin = std::make_unique<TTrainingGPXValue>(*part[2]);  // the same instant again
  part.insert(part.begin() + 3, std::move(twin));

  QString text = readText(writeTcx(*t, dir.path()));
  EXPECT_EQ(text.count("<Trackpoint>"), 5);  // the start and four points
  EXPECT_EQ(text.count("<Position>"), 5);
  EXPECT_EQ(matches(text, "<LongitudeDegrees>([^<]+)<").last(), "8.000400");
  EXPECT_TRUE(text.contains("<AltitudeMeters>402</AltitudeMeters>"));
  EXPECT_TRUE(text.contains("<ns3:Watts>210</ns3:Watts>"));

  // Without power the samples make the trackpoints, at altitude 0.
  text = readText(writeTcx(*t, dir.path(), true));
  EXPECT_EQ(text.count("<Trackpoint>"), 3);
  EXPECT_EQ(text.count("<Position>"), 0);
  EXPECT_EQ(text.count("<AltitudeMeters>0</AltitudeMeters>"), 2);
}

TEST(TcxExport, SchemaAndGpsbabelAcceptSimulatedAndRouteRides) {
  const QString schema = validationFile("schemas/TrainingCenterDatabasev2.xsd");
  ASSERT_TRUE(QFile::exists(schema)) << schema.toStdString();
  for (const bool route : {false, true}) {
    SCOPED_TRACE(route);
    QTemporaryDir dir;
    auto t = startedTraining();
    TLap& first = appendLap(*t, 0, 30000, 25000);
    TLap& second = appendLap(*t, 30000, 30000);
    for (int i = 0; i < 20; ++i) {
      const bool pause = i >= 15 && i < 18;
      ride(*t, first, i * 1500, (i + 1) * 1500, pause ? -1 : 200, pause ? -1 : 12, 88, 130,
           pause);
    }
    for (int i = 20; i < 40; ++i) ride(*t, second, i * 1500, (i + 1) * 1500, 220, 12, 90, 140);
    finish(*t);
    if (route) addRoutePart(*t, 0, 61);
    const QString name = writeTcx(*t, dir.path());
    const TRun lint = run("xmllint", {"--noout", "--schema", schema, name});
    EXPECT_EQ(lint.exitCode, 0) << lint.out.toStdString();
    const int points = readText(name).count("<Trackpoint>");
    EXPECT_GT(points, 30);
    const TRun babel =
        run("gpsbabel", {"-t", "-i", "gtrnctr", "-f", name, "-o", "unicsv", "-F", "-"});
    ASSERT_EQ(babel.exitCode, 0) << babel.out.toStdString();
    // gpsbabel keeps only trackpoints with a position: all of a route ride's.
    const int rows = babel.out.split('\n', Qt::SkipEmptyParts).size() - 1;  // header line
    EXPECT_EQ(rows, route ? points : 0) << babel.out.left(400).toStdString();
  }
}

// The exact bytes of the export over unusual rides: laps with a pause
// between route points and samples, two riders (a runner without power
// whose name needs escaping and holds text beyond ASCII and a lone
// surrogate half, a cyclist with odd route texts, distances and cadences),
// no laps at all, a start outside the four-digit years, and a ride recorded
// with its journal, rebuilt from it and gone on with (in UTC).
TEST(TcxExport, OddRidesKeepTheirBytes) {
  TimeZoneScope zone("Europe/Berlin");
  const auto twoLaps = [](bool route) {
    auto t = startedTraining();
    TLap& first = appendLap(*t, 0, 30000, 25000);
    TLap& second = appendLap(*t, 30000, 30000);
    for (int i = 0; i < 20; ++i) {
      const bool pause = i >= 15 && i < 18;
      ride(*t, first, i * 1500, (i + 1) * 1500, pause ? -1 : 200, pause ? -1 : 12, 88, 130, pause);
    }
    for (int i = 20; i < 40; ++i) ride(*t, second, i * 1500, (i + 1) * 1500, 220, 12, 90, 140);
    finish(*t);
    if (route) addRoutePart(*t, 0, 61);
    return t;
  };
  struct Case {
    const char* name;
    std::function<QByteArray(const QDir&)> bytes;
    const char* sha;
  };
  const std::vector<Case> cases = {
      {"laps and a pause", [&](const QDir& dir) { return exported(*twoLaps(false), dir); },
       "9425adacc29807f6442786e9d0f082c848a1d5499cec02b323e90b7b7e7938fc"},
      {"laps and a pause on a route",
       [&](const QDir& dir) { return exported(*twoLaps(true), dir); },
       "07d6dfcffb1a94d8b20b21fd3e3c27c1601c8f347971329e00cd7bd8c540b99d"},
      {"a runner without power",
       [](const QDir& dir) {
         auto t = patternRide("aappaaap", false);
         t->riderName = QString::fromUtf8("Žiri & <Bob> ✓ ") + QChar(0xD83D);
         t->weight = 71;
         return exported(*t, dir, true);
       },
       "17cda27aa3efdd73fa2a7f7ca5b0683390ce3c11d2dddfabfd4a6778e93fba2f"},
      {"a cyclist with odd route texts",
       [](const QDir& dir) {
         auto t = startedTraining();
         t->riderName = "Ann";
         TLap& lap = appendLap(*t, 0, 6000);
         ride(*t, lap, 0, 1000, 250, 1234567.891, 300, 200);
         ride(*t, lap, 1000, 2000, 250, 0.1 + 0.2, 90, -1);
         ride(*t, lap, 2000, 3000, -1, -1, -1, 120, true);
         ride(*t, lap, 3000, 6000, 180, 9, 80, 110);
         finish(*t);
         TTrainingGPXValueList& part = addRoutePart(*t, 0, 7, 0.125);
         part[1]->lat = QString::fromUtf8("47,5°");
         part[2]->eleStr = "4.5e2";
         part[3]->cadence = 400;
         part[3]->heartrate = -1;
         part[4]->distance = -3.25;
         part[5]->power = -7;
         return exported(*t, dir);
       },
       "cf738d422bcc26d6afe71828092ab8242feda89cca50b646ab298b17c8d8fea5"},
      {"no laps",
       [](const QDir& dir) {
         auto t = startedTraining();
         finish(*t);
         return exported(*t, dir);
       },
       "ae47dae5dc11d3e08231ca9efd11e321e610cc8b3e2dad1bfc1b58e9332c9bcd"},
      {"a start in the year 900",
       [](const QDir& dir) {
         auto t = patternRide("aapa");
         t->started = TDateTimeUtils::encodeDateTime(900, 5, 1, 18, 4, 7);
         return exported(*t, dir);
       },
       "174298ce7fa331b5a18af0659fa8760e3573cb32e2d85d661c17c92bcad3cfba"},
      {"a recorded ride",
       [](const QDir& dir) {
         TimeZoneScope utc("UTC");
         askTheZoneAgain();
         TSimulatedRide live(dir.path());
         return exported(live.rideAndStop(240), dir);
       },
       "569cdc158390540ec3f1d76a234a2fc373eff222accbc8c7858a687b51dbb23a"},
      {"a rebuilt ride gone on with",
       [](const QDir& dir) {
         TimeZoneScope utc("UTC");
         askTheZoneAgain();
         QString journal;
         {
           TSimulatedRide live(dir.path());
           for (int s = 0; s < 250; ++s) live.step();
           journal = live.ride.training->crashFilename;
         }
         auto route = straightRoute(400);
         TRecovered recovered(journal, route.get(), 300000);
         TTraining& r = *recovered.ride.training;
         recovered.ride.session->resume(nullptr, true);
         for (int s = 301; s <= 330; ++s) {
           recovered.ride.ms = s * 1000;
           r.addWatt(210, 50, at(s * 1000));
           r.addBPM(135, at(s * 1000));
           if (s % 5 == 0) r.combineValues(false, 5);
         }
         r.combineValues(true, 10);
         recovered.ride.session->stop(positionAt(330));
         return exported(r, dir);
       },
       "e34ff59e128a49aea21accaba49c683ece9f46d01b368a0dde6e836a4ea61f08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QByteArray bytes = c.bytes(QDir(dir.path()));
    EXPECT_GT(bytes.size(), 500);
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(),
              c.sha);
  }
}

TEST(TcxRework, TrainingPeaksVariantDropsTimeOnlyRestingTrackpoints) {
  const QStringList in = {
      "          <Intensity>Resting</Intensity>",
      "            <Trackpoint>",
      "              <Time>2024-05-01T16:04:08.000Z</Time>",
      "            </Trackpoint>",
      "            <Trackpoint>",
      "              <Time>2024-05-01T16:04:09.000Z</Time>",
      "              <HeartRateBpm>",
      "                <Value>120</Value>",
      "              </HeartRateBpm>",
      "            </Trackpoint>",
      "          <Intensity>Active</Intensity>",
      "            <Trackpoint>",
      "              <Time>2024-05-01T16:04:10.000Z</Time>",
      "            </Trackpoint>",
      "            <Trackpoint>",  // cut file: the look-ahead stays inside
  };
  const QStringList out = TTcxExport::trainingPeaksLines(in);
  EXPECT_EQ(out.size(), in.size() - 3);
  EXPECT_FALSE(out.contains("              <Time>2024-05-01T16:04:08.000Z</Time>"));
  EXPECT_TRUE(out.contains("              <Time>2024-05-01T16:04:10.000Z</Time>"));

  QTemporaryDir dir;
  const QString name = dir.filePath("a.tcx");
  TFileUtils::writeFile2(name, in);
  EXPECT_EQ(TTraining::reworkTcxFile(name, "", formatSettings(), TTcxExport::kTrainingPeaks),
            dir.filePath("a_tp.tcx"));
  EXPECT_EQ(TFileUtils::readFileUTF8(dir.filePath("a_tp.tcx")), out);
}

TEST(TcxRework, TimeGapsAreFilled) {
  const QStringList in = {
      "          <Intensity>Active</Intensity>",
      "            <Trackpoint>",
      "              <Time>2024-05-01T16:04:08.000Z</Time>",
      "              <DistanceMeters>100</DistanceMeters>",
      "              <Cadence>90</Cadence>",
      "            </Trackpoint>",
      "            <Trackpoint>",
      "              <Time>2024-05-01T16:04:13.400Z</Time>",
      "              <DistanceMeters>154</DistanceMeters>",
      "              <Cadence>91</Cadence>",
      "            </Trackpoint>",
  };
  bool filled = false;
  const QStringList out = TTcxExport::fillTimeGaps(in, formatSettings(), filled);
  EXPECT_TRUE(filled);
  const QStringList times = matches(out.join('\n'), "<Time>([^<]+)</Time>");
  EXPECT_EQ(times, (QStringList{"2024-05-01T16:04:08.000Z", "2024-05-01T16:04:09.080Z",
                                "2024-05-01T16:04:10.160Z", "2024-05-01T16:04:11.240Z",
                                "2024-05-01T16:04:12.320Z", "2024-05-01T16:04:13.400Z"}));
  const QStringList distances = matches(out.join('\n'), "<DistanceMeters>([^<]+)<");
  EXPECT_EQ(distances, (QStringList{"100", "110.8", "121.6", "132.4", "143.2", "154"}));
  EXPECT_EQ(out.count("              <Cadence>90</Cadence>"), 5);  // copied into each gap

  QTemporaryDir dir;
  const QString name = dir.filePath("b.tcx");
  TFileUtils::writeFile2(name, in);
  EXPECT_EQ(TTraining::reworkTcxFile(name, "", formatSettings(), 1), dir.filePath("b_td.tcx"));
  const QString full = dir.filePath("c.tcx");
  TFileUtils::writeFile2(full, {in[0], in[1], in[2], in[3], in[5]});
  TMemoLogCapture log;
  EXPECT_EQ(TTraining::reworkTcxFile(full, "", formatSettings(), 1), full);  // nothing to fill
  EXPECT_TRUE(log.has("Can´t find one"));
  EXPECT_FALSE(QFile::exists(dir.filePath("c_td.tcx")));
}

// Files found by fuzzing: two points ten days apart, and one time stamp a
// month early among points a second apart. Only short gaps are filled; a
// long gap and a bad stamp stay as they are and shift nothing.
TEST(TcxRework, LongGapsAndBadStampsAreLeftAlone) {
  QTemporaryDir dir;
  const QString tenDays = dir.filePath("gap.tcx");
  QFile::copy(validationFile("bad-inputs/06-tcx-10-day-gap.tcx"), tenDays);
  TMemoLogCapture log;
  EXPECT_EQ(TTraining::reworkTcxFile(tenDays, "", formatSettings(), 1), tenDays);
  EXPECT_TRUE(log.has("Can´t find one"));
  EXPECT_FALSE(QFile::exists(dir.filePath("gap_td.tcx")));

  const QString early = dir.filePath("early.tcx");
  QFile::copy(validationFile("bad-inputs/06-tcx-one-earlier-timestamp.tcx"), early);
  bool filled = false;
  const QStringList in = TFileUtils::readFileUTF8(early);
  const QStringList out = TTcxExport::fillTimeGaps(in, formatSettings(), filled);
  EXPECT_LT(out.size(), in.size() + 20);
  const QStringList times = matches(out.join('\n'), "<Time>([^<]+)</Time>");
  EXPECT_TRUE(times.contains("2024-04-01T18:04:09Z"));  // the bad stamp as it was
  EXPECT_EQ(times.last(), "2024-05-01T18:04:10.000Z");  // later points not shifted
  for (const QString& time : times) EXPECT_FALSE(time.startsWith("2024-05-3")) << time.toStdString();
}

// Both reworks of a real recording (times every one to three seconds, with
// zone offsets), byte for byte: the filled times and distances, the copied
// lines and the layout. A faster rework must give the same files.
TEST(TcxRework, ReworksOfARealRecordingKeepTheirBytes) {
  QTemporaryDir dir;
  const QString file = dir.filePath("rowing.tcx");
  ASSERT_TRUE(QFile::copy(validationFile("tracks/rowing-3x250m.tcx"), file));
  const auto sha256 = [](const QString& name) {
    QFile in(name);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray bytes = in.readAll();
    EXPECT_GT(bytes.size(), 1000);
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
  };
  const QString peaks = TTraining::reworkTcxFile(file, "", formatSettings(), TTcxExport::kTrainingPeaks);
  EXPECT_EQ(peaks, dir.filePath("rowing_tp.tcx"));
  EXPECT_EQ(sha256(peaks), "dcab8f0394d0f87f370d63e152cc72b72e7308c56eae9f365de9e89513472a78");
  const QString filled = TTraining::reworkTcxFile(file, "", formatSettings(), 1);
  EXPECT_EQ(filled, dir.filePath("rowing_td.tcx"));
  EXPECT_EQ(sha256(filled), "b56b6a694fc759ac5e10109e98319e06404bd653fdccc7798113b1349823c6db");

  // The reworks of the bytes held in memory are the files' bytes.
  const QStringList lines = TFileUtils::linesOfBytes(readBytesOf(file));
  for (const auto& [destination, written] : {std::pair{TTcxExport::kTrainingPeaks, peaks}, std::pair{1, filled}}) {
    const std::optional<QStringList> out = TTcxExport::reworkedLines(lines, formatSettings(), destination);
    ASSERT_TRUE(out) << destination;
    EXPECT_EQ(TFileUtils::bytesOfLines(*out), readBytesOf(written)) << destination;
  }
}

// The bytes of a variant, built as the gap is filled, are the bytes of its
// lines: blank lines before a declaration of another encoding, text beyond
// ASCII (a surrogate half on its own too), characters XML cannot hold, a
// time a little early that moves a lap's start, a resting lap, a gap filled
// with distances and the closing lines of its trackpoint, the last seconds
// of the four-digit years, gaps of minutes and a line of a hundred kilobytes
// (a file of many pieces); and no variant where nothing is filled.
TEST(TcxRework, VariantBytesAreTheBytesOfItsLines) {
  const QStringList head = {"", "  ", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
                            QString::fromUtf8("<TrainingCenterDatabase><Notes>Žiri ✓ 😀 ") + QChar(0xD83D) +
                                "</Notes><Activities><Activity><Lap><Track>"};
  const QStringList point = {"<Trackpoint>", "<Time>2024-05-01T16:04:08.000Z</Time>",
                             "<DistanceMeters>100</DistanceMeters>", "<Cadence>90</Cadence>", "</Trackpoint>"};
  const auto at = [](const char* time, const char* metres) {
    return QStringList{"<Trackpoint>", QString("<Time>%1</Time>").arg(time),
                       QString("<DistanceMeters>%1</DistanceMeters>").arg(metres), "</Trackpoint>"};
  };
  const QStringList tail = {"</Track></Lap></Activity></Activities></TrainingCenterDatabase>"};
  const QStringList cases[] = {
      head + point + at("2024-05-01T16:04:13.400Z", "154") + tail,
      head + point + at("2024-05-01T16:04:07.500Z", "101") +
          QStringList{"</Track></Lap><Lap StartTime=\"2024-05-01T16:04:09Z\"><Intensity>Resting</Intensity><Track>"} +
          at("2024-05-01T16:04:12Z", "1e3") + tail,
      QStringList{QString("<?xml version='1.0' encoding='UTF-7'?>") + QChar(0) + QChar(0xFFFF)} + point +
          at("2024-05-01T16:14:08Z", "") + tail,
      head + at("9999-12-31T23:59:55Z", "5") + at("9999-12-31T23:59:59.999Z", "9") + tail,
      head + QStringList{"<Notes>" + QString(70000, QChar(0xE9)) + "</Notes>"} + point +
          at("2024-05-01T16:13:08Z", "900") + point + at("2024-05-01T16:14:08Z", "990") + tail,
      head + point + at("2024-05-01T16:04:09Z", "120") + tail,
      // Distances that stand still (the next one is behind) or move by less
      // than their last digit, and distances of hundreds of digits.
      head + point + at("2024-05-01T16:04:20Z", "50") + at("2024-05-01T16:04:30Z", "1e300") +
          at("2024-05-01T16:04:40Z", "3e300") + at("2024-05-01T16:04:50Z", "3.0000000000000001e300") + tail,
  };
  // One buffer for all of them, used again as a caller reworking one file
  // after another does: large variants before small ones and after.
  QByteArray reused;
  for (int round = 0; round < 2; ++round) {
    for (const QStringList& lines : cases) {
      SCOPED_TRACE(lines.join('|').left(200).toStdString());
      for (int destination : {TTcxExport::kTrainingPeaks, 1}) {
        const std::optional<QStringList> out = TTcxExport::reworkedLines(lines, formatSettings(), destination);
        const std::optional<QByteArray> bytes = TTcxExport::reworkedBytes(lines, formatSettings(), destination);
        ASSERT_EQ(bool(out), bool(bytes)) << destination;
        if (out) EXPECT_EQ(*bytes, TFileUtils::bytesOfLines(*out)) << destination;
        EXPECT_EQ(TTcxExport::reworkedBytesInto(lines, formatSettings(), destination, reused), bool(out));
        EXPECT_EQ(reused, out ? TFileUtils::bytesOfLines(*out) : QByteArray()) << destination;
      }
    }
  }
  EXPECT_FALSE(TTcxExport::reworkedBytes(cases[5], formatSettings(), 1));
  EXPECT_GT(TTcxExport::reworkedBytes(cases[4], formatSettings(), 1)->size(), 180000);
  const std::optional<QByteArray> filled = TTcxExport::reworkedBytes(cases[0], formatSettings(), 1);
  ASSERT_TRUE(filled);
  EXPECT_TRUE(filled->contains("encoding=\"UTF-8\""));
  EXPECT_TRUE(filled->contains("<Time>2024-05-01T16:04:12.320Z</Time>\r\n"));
}

TEST(TcxRework, DiagnosticsReadAWrittenFileAndSurviveABrokenOne) {
  QTemporaryDir dir;
  TMemoLogCapture log;
  auto t = patternRide("aaaa");
  TTraining::readTCXFile(writeTcx(*t, dir.path()), formatSettings());
  EXPECT_TRUE(log.has("avg 8m/s 0%   min: 8ms/s 0%   max m/s: 8m/s 0%"));
  const QString broken = dir.filePath("broken.tcx");
  TFileUtils::writeFile2(broken, {"<TrainingCenterDatabase>"});
  TTraining::readTCXFile(broken, formatSettings());
  EXPECT_TRUE(log.has("can´t read tcx-file: "));
}

// The diagnostics only log: a trackpoint distance they cannot read counts
// as none, as the gap filling takes it, and never stops the caller.
TEST(TcxRework, DiagnosticsPassOverADistanceTheyCannotRead) {
  for (const char* distance : {"*100", "abc", ""}) {
    SCOPED_TRACE(distance);
    const QByteArray bytes =
        QByteArray("<TrainingCenterDatabase><Activities><Activity Sport=\"Biking\"><Lap><Track>"
                   "<Trackpoint><Time>2024-05-01T16:04:08Z</Time><DistanceMeters>") +
        distance +
        "</DistanceMeters></Trackpoint>"
        "<Trackpoint><Time>2024-05-01T16:04:13Z</Time><DistanceMeters>154</DistanceMeters></Trackpoint>"
        "</Track></Lap></Activity></Activities></TrainingCenterDatabase>";
    TMemoLogCapture log;
    EXPECT_NO_THROW(TTraining::readTCXBytes(bytes, formatSettings()));
    EXPECT_TRUE(log.has("Lap 0"));
  }
}

// A variant is written in UTF-8 with a byte-order mark, so it declares
// UTF-8 whatever the file declared (found by fuzzing: the XML reader
// refused a variant still declaring UTF-7).
TEST(TcxRework, VariantsDeclareTheEncodingTheyAreWrittenIn) {
  const QStringList in = {
      "<?xml version=\"1.0\" encoding='ISO-8859-1'?>", "<TrainingCenterDatabase><Activities><Activity><Lap><Track>",
      "<Trackpoint>", "<Time>2024-05-01T16:04:08.000Z</Time>", "</Trackpoint>", "<Trackpoint>",
      "<Time>2024-05-01T16:04:11.000Z</Time>", "</Trackpoint>",
      "</Track></Lap></Activity></Activities></TrainingCenterDatabase>"};
  for (int destination : {TTcxExport::kTrainingPeaks, 1}) {
    const std::optional<QStringList> out = TTcxExport::reworkedLines(in, formatSettings(), destination);
    ASSERT_TRUE(out) << destination;
    EXPECT_EQ(out->first(), "<?xml version=\"1.0\" encoding='UTF-8'?>") << destination;
    QXmlStreamReader xml(TFileUtils::bytesOfLines(*out));
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError()) << destination << " " << xml.errorString().toStdString();
  }
}

// A stored file with characters XML cannot hold (a run of NULs inside an
// attribute, as a crash leaves where it cut a block, another control
// character, U+FFFF) in a file declaring UTF-7: both variants leave them
// out, so the file written in UTF-8 is one xmllint takes, and the lap keeps
// its start time.
TEST(TcxRework, VariantsLeaveOutCharactersXmlCannotHold) {
  const QByteArray stored =
      QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n"
                 "<TrainingCenterDatabase><Activities><Activity Sport=\"Biking\">\n"
                 "<Lap StartTime=\"2024-05-01T18:0") +
      QByteArray(40, '\0') +
      "4:07Z\"><Track>\n"
      "<Trackpoint>\n<Time>2024-05-01T18:04:07Z</Time>\n<DistanceMeters>1\x01" "0</DistanceMeters>\n</Trackpoint>\n"
      "<Trackpoint>\n<Time>2024-05-01T18:04:10Z</Time>\n<Cadence>9\xEF\xBF\xBF" "0</Cadence>\n</Trackpoint>\n"
      "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n";
  QTemporaryDir dir;
  const QString file = dir.filePath("ride.tcx");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(stored);
  }
  for (int destination : {TTcxExport::kTrainingPeaks, 1}) {
    SCOPED_TRACE(destination);
    TMemoLogCapture log;
    const QString written = TTraining::reworkTcxFile(file, "", formatSettings(), destination);
    ASSERT_NE(written, file);
    EXPECT_TRUE(log.has("Characters XML cannot hold left out of the TCX variant: 42"));
    const QByteArray bytes = readBytesOf(written);
    EXPECT_FALSE(bytes.contains('\0'));
    EXPECT_FALSE(bytes.contains('\x01'));
    EXPECT_FALSE(bytes.contains("\xEF\xBF\xBF"));
    EXPECT_TRUE(bytes.contains("<Lap StartTime=\"2024-05-01T18:04:07Z\">"));
    EXPECT_TRUE(bytes.contains("<Cadence>90</Cadence>"));
    const TRun lint = run("xmllint", {"--noout", written});
    EXPECT_EQ(lint.exitCode, 0) << lint.out.toStdString();
  }
}

// A document held in memory gives the log lines its file gives (the
// message of a broken one names the file, so only its start is compared).
TEST(TcxRework, DiagnosticsOfBytesAreThoseOfTheirFile) {
  QTemporaryDir dir;
  const QString file = writeTcx(*patternRide("abba"), dir.path());
  const auto messages = [] {
    QStringList lines = mlog::takeMemoLines();
    for (QString& line : lines) line = line.mid(line.indexOf(" INFO ") + 6).section(": /", 0, 0);
    return lines;
  };
  TMemoLogCapture log;
  for (const QByteArray& bytes : {readBytesOf(file), QByteArray("<TrainingCenterDatabase>"), QByteArray()}) {
    const QString copy = dir.filePath("copy.tcx");
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();
    messages();
    TTraining::readTCXFile(copy, formatSettings());
    const QStringList fromFile = messages();
    TTraining::readTCXBytes(bytes, formatSettings());
    const QStringList fromBytes = messages();
    EXPECT_FALSE(fromFile.isEmpty());
    EXPECT_EQ(fromBytes.size(), fromFile.size()) << bytes.left(40).toStdString();
    for (qsizetype i = 0; i < std::min(fromFile.size(), fromBytes.size()); ++i)
      EXPECT_TRUE(fromBytes[i].startsWith(fromFile[i].section(' ', 0, 3))) << fromBytes[i].toStdString();
    if (bytes.size() > 100) EXPECT_EQ(fromBytes, fromFile);
  }
}

// Both variants and the diagnostics' log lines of damaged and real files,
// byte for byte (the digests of what each writes): files the fuzzer kept
// (a trackpoint opened once a control character goes, distances of 300
// digits, NUL characters, another encoding, short gaps filled a hundred
// times over, an unreadable distance), small cuts of real recordings and
// the validation's bad inputs. A faster rework or reader must give the
// same bytes and lines.
TEST(TcxRework, VariantsAndDiagnosticsOfDamagedFilesKeepTheirBytes) {
  struct TCase {
    QString file;
    const char* peaks;
    const char* filled;  // "" when nothing is filled
    const char* diagnostics;
  };
  const QString fuzz = sourceDir() + "/fuzz/";
  const TCase cases[] = {
      {fuzz + "findings/tcx/rework-growing-past-the-filled-seconds-bound.tcx",
       "66d03df3ce46120a", "abe6f6f3e9a8b5c9", "f31f2b0021da2dd2"},
      {fuzz + "findings/tcx/filled-distances-of-three-hundred-digits.tcx",
       "24c3e66f925146ef", "1b77e98e307bae58", "e3b0c44298fc1c14"},
      {fuzz + "findings/tcx/nul-characters-in-a-file-declaring-utf-7.tcx",
       "5c3f1d4d161e6ba9", "", "8ca2002d18aba058"},
      {fuzz + "findings/tcx/rework-of-a-file-declaring-another-encoding.tcx",
       "5c3f1d4d161e6ba9", "", "1d4861b16a857dec"},
      {fuzz + "findings/tcx/short-gaps-fill-100-times-the-file.tcx",
       "6e14556e909405a0", "165452a71ee73235", "ee7a5d3e8c50ce36"},
      {fuzz + "findings/tcx/diagnostics-of-an-unreadable-trackpoint-distance.tcx",
       "2933d56b2d5b6261", "", "1d4861b16a857dec"},
      {fuzz + "seeds/tcx/gaps.tcx",
       "501bde9908b503f8", "84fbbe8ef8e35348", "d88990da8fcc5d2b"},
      {fuzz + "seeds/tcx/rowing-first-points.tcx",
       "db0b2d9c125af60a", "fcd1c9cba4e6aa8a", "7cd2a6f3442095f4"},
      {validationFile("tracks/rowing-3x250m.tcx"),
       "dcab8f0394d0f87f", "b56b6a694fc759ac", "bbff042846264e68"},
      {validationFile("bad-inputs/06-tcx-10-day-gap.tcx"),
       "5c3f1d4d161e6ba9", "", "1d4861b16a857dec"},
      {validationFile("bad-inputs/06-tcx-one-earlier-timestamp.tcx"),
       "dee5544f4d5c085b", "192151443cb01b9f", "9d6c5357bbe9d2f4"},
  };
  const auto digest = [](const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16).toStdString();
  };
  TMemoLogCapture log;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const QByteArray bytes = readBytesOf(c.file);
    ASSERT_FALSE(bytes.isEmpty());
    const QStringList lines = TFileUtils::linesOfBytes(bytes);
    const std::optional<QByteArray> peaks =
        TTcxExport::reworkedBytes(lines, formatSettings(), TTcxExport::kTrainingPeaks);
    ASSERT_TRUE(peaks);
    const std::optional<QByteArray> filled = TTcxExport::reworkedBytes(lines, formatSettings(), 1);
    mlog::takeMemoLines();
    TTraining::readTCXBytes(bytes, formatSettings());
    if (filled) TTraining::readTCXBytes(*filled, formatSettings());
    QByteArray logged;
    for (const QString& line : mlog::takeMemoLines())
      logged += line.mid(line.indexOf(" INFO ") + 6).toUtf8() + '\n';
    EXPECT_EQ(digest(*peaks), c.peaks);
    EXPECT_EQ(filled ? digest(*filled) : "", c.filled);
    EXPECT_EQ(digest(logged), c.diagnostics);
  }
}
