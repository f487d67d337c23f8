/*
 * Tests the copying of heights from one GPX track onto another, first on lists of lines, then on
 * files. heightsTrack builds the tracks with each height on a line of its own, which lets the
 * first test compare whole lines. The last test hands the written file to the gpsbabel tool, which
 * must be installed for it to pass.
 */
#include "media/gpx_elevation_tools.h"

#include "foundation/file_utils.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A GPX 1.1 track of n points at heights base, base + 1, ...
QStringList heightsTrack(int n, int base) {
  QStringList lines{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">",
                    "<trk><name>t</name><trkseg>"};
  for (int i = 0; i < n; ++i) {
    // The fraction is padded to three digits, so i = 7 gives latitude 47.007.
    lines << QString("<trkpt lat=\"47.%1\" lon=\"8.0\">").arg(i, 3, 10, QChar('0'))
          << QString("<ele>%1</ele>").arg(base + i) << "</trkpt>";
  }
  lines << "</trkseg></trk>" << "</gpx>";
  return lines;
}

TEST(GpxElevationTools, HeightsCopiedInOrderAndTheRestKept) {
  // Ten points meet eight heights: points 0 to 7 take 500 to 507, and points 8 and 9 keep 108 and
  // 109.
  const QStringList out = TGpxElevationTools::copyHeights(heightsTrack(10, 100), heightsTrack(8, 500));
  QStringList heights;
  for (const QString& line : out)
    if (line.contains("<ele>")) heights << line;
  ASSERT_EQ(heights.size(), 10);
  EXPECT_EQ(heights[0], "<ele>500</ele>");
  EXPECT_EQ(heights[7], "<ele>507</ele>");
  EXPECT_EQ(heights[8], "<ele>108</ele>");
  EXPECT_EQ(heights[9], "<ele>109</ele>");
  EXPECT_EQ(out.size(), heightsTrack(10, 100).size());
}

TEST(GpxElevationTools, RecalcNames) {
  // The suffix goes before the first ".gpx" and a final ".zip" is dropped, while text after that
  // first ".gpx" stays.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"/d/ride.gpx", "/d/ride_recalc.gpx"},
               {"/d/ride.gpx.zip", "/d/ride_recalc.gpx"},
               {"/d/a.gpx.b.gpx", "/d/a_recalc.gpx.b.gpx"}};
  for (const auto& c : cases) EXPECT_EQ(TGpxElevationTools::recalcName(c.in), c.out) << c.in;
}

TEST(GpxElevationTools, WrittenFileIsReadByGpsbabel) {
  QTemporaryDir dir;
  const QString first = dir.path() + "/old.gpx", second = dir.path() + "/new.gpx";
  TFileUtils::writeFile2(first, heightsTrack(10, 100));
  TFileUtils::writeFile2(second, heightsTrack(8, 500));
  const QString written = TGpxElevationTools::copyHeightsFile(first, second);
  EXPECT_EQ(written, dir.path() + "/old_recalc.gpx");
  QProcess babel;
  babel.start("gpsbabel", {"-t", "-i", "gpx", "-f", written, "-o", "unicsv", "-F", "-"});
  // Also false if the tool could not be started, so the test stops before reading an exit code.
  ASSERT_TRUE(babel.waitForFinished(60000));
  EXPECT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
  const QString csv = QString::fromUtf8(babel.readAllStandardOutput());
  // 500.0 comes from the second file and 109.0 from the first.
  EXPECT_TRUE(csv.contains(",500.0")) << csv.toStdString();
  EXPECT_TRUE(csv.contains(",109.0")) << csv.toStdString();
  EXPECT_THROW(TGpxElevationTools::copyHeightsFile(dir.path() + "/missing.gpx.zip", second), std::exception);
}

}  // namespace
