// Closing the stops of a recorded track's time line.

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "model/workout/gpx_time_repair.h"
#include "model/workout/sequence.h"
#include "route_fixtures.h"
#include "workout_fixtures.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A recorded track, one element a line, with points at the given seconds
// after 2026-01-10 10:00:00 UTC; the metadata time lies an hour earlier.
QString recordedTrack(const std::vector<double>& seconds, bool withMs = false) {
  QString text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\">\n"
                 "  <metadata>\n    <time>2026-01-10T09:00:00Z</time>\n  </metadata>\n  <trk>\n    <trkseg>\n";
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    text += QString("      <trkpt lat=\"47.0\" lon=\"%1\">\n").arg(8.0 + i * 0.0001, 0, 'f', 4);
    text += "        <ele>500.0</ele>\n";
    text += "        <time>" + isoUtcText(routeTime(seconds[i]), withMs) + "</time>\n";
    text += "      </trkpt>\n";
  }
  return text + "    </trkseg>\n  </trk>\n</gpx>\n";
}

// The seconds of the track point times of a written file.
std::vector<double> pointSeconds(const QString& file) {
  std::vector<double> seconds;
  bool inTrack = false;
  for (const QString& line : TFileUtils::readFileUTF8(file)) {
    if (line.contains("<trkpt ")) inTrack = true;
    if (!inTrack || !line.contains("<time>")) continue;
    const QString text = line.trimmed().mid(6, line.trimmed().indexOf("</time>") - 6);
    seconds.push_back(secondsOf(parseIsoUtc(text)));
  }
  return seconds;
}

}  // namespace

TEST(GpxTimeRepair, StopOfFiveMinutesIsClosed) {
  TRouteFolder folder;
  std::vector<double> seconds;
  for (int i = 0; i <= 10; ++i) seconds.push_back(i);
  for (int i = 0; i <= 10; ++i) seconds.push_back(310 + i);  // five minutes standing
  const QString file = folder.write("ride.gpx", recordedTrack(seconds));
  TLogCapture log;
  const QString output = TGPXTimeRepair::addElevationsToGPXFile(file);
  EXPECT_EQ(output, folder.path("ride_01.gpx"));
  std::vector<double> expected;
  for (int i = 0; i <= 21; ++i) expected.push_back(i);
  EXPECT_EQ(pointSeconds(output), expected);
  const QString written = QString::fromUtf8(folder.read("ride_01.gpx"));
  EXPECT_TRUE(written.contains("    <time>2026-01-10T09:00:00Z</time>"));  // the metadata time stays
  EXPECT_TRUE(written.contains("        <time>2026-01-10T10:00:11Z</time>\r\n"));
  EXPECT_TRUE(log.contains("Read elevation for 22 Trk-PT"));
  EXPECT_TRUE(log.contains("Write new gpx-file: " + output));
  // The original is untouched.
  EXPECT_EQ(QString::fromUtf8(folder.read("ride.gpx")), recordedTrack(seconds));
}

TEST(GpxTimeRepair, WideGapsBecomeOneSecondStepsAndShortOnesStay) {
  struct Case {
    std::vector<double> seconds;
    std::vector<double> expected;
    bool withMs;
  };
  const Case cases[] = {
      {{0, 40, 80, 120}, {0, 1, 2, 3}, false},
      {{0, 30, 60}, {0, 30, 60}, false},
      {{0.5, 1.5, 45.25, 46.25}, {0.5, 1.5, 2, 3}, true},  // repaired times lose their milliseconds
      {{100, 20, 21}, {100, 101, 102}, false},             // backward counts as well
      // Gaps are measured on the original times: after a stop the points keep
      // their spacing, shifted by the stop.
      {{0, 5, 10, 100, 105, 110, 200, 205}, {0, 5, 10, 11, 16, 21, 22, 27}, false},
      {{0.5, 60.75, 61.25}, {0.5, 1, 1.5}, true},
  };
  for (const Case& c : cases) {
    TRouteFolder folder;
    const QString output = TGPXTimeRepair::addElevationsToGPXFile(folder.write("t.gpx", recordedTrack(c.seconds, c.withMs)));
    EXPECT_EQ(pointSeconds(output), c.expected);
  }
}

TEST(GpxTimeRepair, PointsOnOneLineAreCopiedUnchanged) {
  TRouteFolder folder;
  const QString text = gpxText(gpxLine(3, 20, 100), QString(), TGpxLayout::PointPerLine);
  const QString output = TGPXTimeRepair::addElevationsToGPXFile(folder.write("line.gpx", text));
  QStringList expected = text.split("\n");
  expected.removeLast();  // the writer ends every line itself
  EXPECT_EQ(TFileUtils::readFileUTF8(output), expected);
}

TEST(GpxTimeRepair, OutputNames) {
  TRouteFolder folder;
  QDir().mkpath(folder.path("my_tracks"));
  struct Case {
    QString input;
    QString output;
  };
  const Case cases[] = {{"track.gpx", "track_01.gpx"},       {"track_07.gpx", "track_08.gpx"},
                        {"track_9.gpx", "track_10.gpx"},     {"track_99.gpx", "track_100.gpx"},
                        {"my_tracks/ride.gpx", "my_tracks/ride_01.gpx"},
                        {"tour_de_x.gpx", "tour_de_x_01.gpx"}, {"new.gpx.zip", "new.gpx"}};
  for (const Case& c : cases) EXPECT_EQ(TGPXTimeRepair::outputName(folder.path(c.input)), folder.path(c.output));
  // An unpacked name that exists is the user's own track: numbered instead.
  folder.write("own.gpx", QString("<gpx/>"));
  EXPECT_EQ(TGPXTimeRepair::outputName(folder.path("own.gpx.zip")), folder.path("own_01.gpx"));
  // Numbers already taken are passed over, so no earlier result is replaced.
  folder.write("own_01.gpx", QString("<gpx/>"));
  folder.write("own_02.gpx", QString("<gpx/>"));
  EXPECT_EQ(TGPXTimeRepair::outputName(folder.path("own.gpx.zip")), folder.path("own_03.gpx"));
  folder.write("track_08.gpx", QString("<gpx/>"));
  EXPECT_EQ(TGPXTimeRepair::outputName(folder.path("track_07.gpx")), folder.path("track_09.gpx"));
}

TEST(GpxTimeRepair, RepairedLinesKeepWhatFollowsTheTimeAndTheFileStaysWellFormed) {
  TRouteFolder folder;
  QString text = recordedTrack({0, 1, 100, 101});
  // Time and end of point on one line, as some exporters write it.
  text.replace("</time>\n      </trkpt>", "</time></trkpt>");
  ASSERT_TRUE(text.contains("</time></trkpt>"));
  const QString output = TGPXTimeRepair::addElevationsToGPXFile(folder.write("joined.gpx", text));
  EXPECT_EQ(pointSeconds(output), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_TRUE(QString::fromUtf8(folder.read("joined_01.gpx")).contains("<time>2026-01-10T10:00:02Z</time></trkpt>"));
  QProcess xmllint;
  xmllint.start("xmllint", {"--noout", output});
  ASSERT_TRUE(xmllint.waitForFinished(30000));
  EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

TEST(GpxTimeRepair, ZippedTrackIsRepairedBesideTheArchive) {
  TRouteFolder folder;
  const QString zip = folder.zip("ride.gpx.zip", "ride.gpx", recordedTrack({0, 1, 100, 101}).toUtf8());
  const QString output = TGPXTimeRepair::addElevationsToGPXFile(zip);
  EXPECT_EQ(output, folder.path("ride.gpx"));
  EXPECT_EQ(pointSeconds(output), (std::vector<double>{0, 1, 2, 3}));
}

TEST(GpxTimeRepair, UnreadableInputWritesNothing) {
  TRouteFolder folder;
  QString bad = recordedTrack({0, 1, 2});
  bad.replace("2026-01-10T10:00:01Z", "soon");
  EXPECT_THROW(TGPXTimeRepair::addElevationsToGPXFile(folder.write("bad.gpx", bad)), EConvertError);
  EXPECT_FALSE(QFile::exists(folder.path("bad_01.gpx")));
  EXPECT_THROW(TGPXTimeRepair::addElevationsToGPXFile(folder.write("broken.gpx.zip", QByteArray("x"))), EFileError);
  EXPECT_FALSE(QFile::exists(folder.path("broken.gpx")));
}

// A time whose text runs on past its line (line breaks inside the element)
// cannot be rewritten within its line: the rest of its text would stay in the
// element and the copy would not read. Such a track is refused before
// anything is written; a time whose line break only precedes the closing tag
// is repaired as usual.
TEST(GpxTimeRepair, ATimeRunningOverLinesIsRefusedAndNothingIsWritten) {
  TRouteFolder folder;
  QString text = recordedTrack({0, 1, 100, 101}, true);
  text.replace("<time>2026-01-10T10:01:40.000Z</time>", "<time>2026-01-10T10:01:40.000\r\r437Z</time>");
  EXPECT_THROW(TGPXTimeRepair::addElevationsToGPXFile(folder.write("broken.gpx", text)), EConvertError);
  EXPECT_FALSE(QFile::exists(folder.path("broken_01.gpx")));

  QString closingApart = recordedTrack({0, 1, 100, 101});
  closingApart.replace("10:01:40Z</time>", "10:01:40Z\n          </time>");
  const QString output = TGPXTimeRepair::addElevationsToGPXFile(folder.write("apart.gpx", closingApart));
  EXPECT_TRUE(QString::fromUtf8(folder.read("apart_01.gpx")).contains("<time>2026-01-10T10:00:02Z\r\n          </time>"));
  TSequence repaired;
  repaired.gpxFilename = output;
  EXPECT_TRUE(repaired.readGPX(false, nullptr, "Road", false, -1));
}

// A time on the line of its point or elevation is copied as it stands, but it
// must read like a separate one: the copy's repaired times make the reader
// read every time of it, so a copy holding one that does not read would not
// read at all. Such a track is refused before anything is written; readable
// shared times are copied unchanged, and header times before the first point
// are never looked at.
TEST(GpxTimeRepair, ASharedTimeThatDoesNotReadIsRefusedAndNothingIsWritten) {
  const QString later = "        <time>2026-01-10T10:00:02Z</time>\n";
  const QString point = "      <trkpt lat=\"47.0\" lon=\"8.0002\">\n";
  const QString ele = "        <ele>500.0</ele>\n";
  struct Case {
    const char* what;
    QString from;
    QString to;
    bool refused;
  };
  const Case cases[] = {
      {"on the point's line", point + ele + later,
       "      <trkpt lat=\"47.0\" lon=\"8.0002\">  <time>2026-01-10T10:00:82Z</time>\n" + ele, true},
      {"on the elevation's line", ele + later, "        <ele>500.0</ele> <time>2026-01-10T10:00:82Z</time>\n", true},
      {"running over lines on the elevation's line", ele + later,
       "        <ele>500.0</ele> <time>2026-01-10T10:00:02\r\r437Z</time>\n", true},
      {"readable, on the point's line", point + ele + later,
       "      <trkpt lat=\"47.0\" lon=\"8.0002\"><time>2026-01-10T10:00:02Z</time>\n" + ele, false},
      {"unreadable, in a header on the first point's line", "    <trkseg>\n      <trkpt lat=\"47.0\" lon=\"8.0000\">\n",
       "    <trkseg><time>soon</time><trkpt lat=\"47.0\" lon=\"8.0000\">\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRouteFolder folder;
    QString text = recordedTrack({0, 1, 2, 3});
    ASSERT_TRUE(text.contains(c.from));
    text.replace(c.from, c.to);
    const QString file = folder.write("shared.gpx", text);
    if (c.refused) {
      EXPECT_THROW(TGPXTimeRepair::addElevationsToGPXFile(file), EConvertError);
      EXPECT_FALSE(QFile::exists(folder.path("shared_01.gpx")));
      continue;
    }
    const QString output = TGPXTimeRepair::addElevationsToGPXFile(file);
    QStringList expected = text.split("\n");
    expected.removeLast();
    EXPECT_EQ(TFileUtils::readFileUTF8(output), expected);
  }
}

// The track that showed it: a separate time the reader gives up on (the year
// 786: the rest of the route is timed by the speed model), then a point whose
// time on its own line is no time. The route reads; the repair mends the
// year, and its copy would have been refused by the reader.
TEST(GpxTimeRepair, ARouteThatReadsGetsACopyThatReadsOrNone) {
  TRouteFolder folder;
  QString text = recordedTrack({0, 1, 2, 3});
  text.replace("<time>2026-01-10T10:00:01Z</time>", "<time>0786-01-10T10:00:01Z</time>");
  text.replace("      <trkpt lat=\"47.0\" lon=\"8.0003\">\n", "      <trkpt lat=\"47.0\" lon=\"8.0003\"> <time>2026-01-10T10:00:82Z</time>\n");
  const QString file = folder.write("route.gpx", text);
  TSequence original;
  original.gpxFilename = file;
  TMySpeedCalculator speed = roadSpeedModel();
  ASSERT_TRUE(original.readGPX(false, &speed, "Road", false, -1));
  EXPECT_THROW(TGPXTimeRepair::addElevationsToGPXFile(file), EConvertError);
  EXPECT_FALSE(QFile::exists(folder.path("route_01.gpx")));
}
