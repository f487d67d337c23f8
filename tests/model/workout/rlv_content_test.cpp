// Video routes: the description file, frame times, altitudes and languages.

#include "foundation/convert_error.h"
#include "model/workout/rlv_content.h"
#include "model/workout/sequence.h"
#include "route_fixtures.h"
#include "workout_fixtures.h"

#include <gtest/gtest.h>

namespace {

// A description with 30 frames a second, frames 0 to 3000 and mappings
// (0 m, frame 0) and (100 m, frame 3000); body adds positions and more.
QStringList description(const QStringList& body, const QString& frames = "<framerate>30.0</framerate>") {
  QStringList lines = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<kwt>",
                       "  <video-file-path>ride.mp4</video-file-path>",
                       "  <title de=\"Bergfahrt\" en=\"Climb\" />", frames,
                       "  <start-frame>0</start-frame>", "  <end-frame>3000</end-frame>",
                       "  <mapping frame=\"0\" distance=\"0\" />", "  <mapping frame=\"3000\" distance=\"100\" />"};
  lines << body << "</kwt>";
  return lines;
}

QString position(int distance, double lon) {
  return QString("  <position distance=\"%1\" lat=\"47.5\" lon=\"%2\" />").arg(distance).arg(lon, 0, 'f', 6);
}
QString altitude(int distance, double height) {
  return QString("  <altitude distance=\"%1\" height=\"%2\" />").arg(distance).arg(height);
}

}  // namespace

TEST(VideoRoute, PointsNeedAnAltitudeAndGetTheirFrameTime) {
  TGPXRawList raw;
  TLogCapture log;
  const TDateTime before = TDateTimeUtils::now();
  const auto content = TRLVContent::create(
      description({altitude(0, 500), altitude(20, 502.5), altitude(50, 505), position(0, 11.0),
                   position(10, 11.0001), position(20, 11.0002), position(50, 11.0005)}),
      "en", raw);
  ASSERT_EQ(raw.size(), 3u);  // the position at 10 m has no altitude
  EXPECT_GE(raw[0]->time, before);
  EXPECT_EQ(msBetween(raw[0]->time, raw[1]->time), 20000);  // frame 600 of 3000 in 100 s
  EXPECT_EQ(msBetween(raw[0]->time, raw[2]->time), 50000);  // frame 1500
  EXPECT_DOUBLE_EQ(raw[1]->height, 502.5);
  EXPECT_EQ(raw[1]->heightStr, "502.5");
  EXPECT_EQ(raw[1]->lonStr, "11.000200");
  EXPECT_NEAR(raw[1]->horzDist, TIntegerUtils::Distance(47.5, 47.5, 11.0, 11.0002), 1e-9);
  EXPECT_NEAR(raw[1]->dist, std::hypot(raw[1]->horzDist, 2.5), 1e-9);
  EXPECT_DOUBLE_EQ(raw.minHeight, 500);
  EXPECT_DOUBLE_EQ(raw.maxHeight, 505);
  EXPECT_EQ(content->videoFilePath, "ride.mp4");
  EXPECT_DOUBLE_EQ(content->frameRate, 30);
  EXPECT_EQ(content->mappingList.size(), 2u);
  EXPECT_EQ(content->positionList.size(), 4u);
  // The box holds every position, also the one left out.
  EXPECT_DOUBLE_EQ(content->minLon, 11.0);
  EXPECT_DOUBLE_EQ(content->maxLon, 11.0005);
  EXPECT_DOUBLE_EQ(content->minLat, 47.5);
  EXPECT_TRUE(log.contains("Read RealVideo-XML"));
  EXPECT_TRUE(log.contains("Readed RealVideo-XML"));
}

TEST(VideoRoute, PositionsBeyondTheLastMappingOnlyKeepTheLastOne) {
  TGPXRawList raw;
  TRLVContent::create(description({altitude(0, 1), altitude(150, 2), altitude(200, 3), position(0, 8.0),
                                   position(150, 8.0015), position(200, 8.002)}),
                      "en", raw);
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_DOUBLE_EQ(raw[1]->lon, 8.002);
  EXPECT_EQ(msBetween(raw[0]->time, raw[1]->time), 100000);  // the whole video
}

// A film runs forward: positions that lie back along the road (lines
// repeated after a damaged end, say) would put points before those already
// ridden. Mapping starts at 60 m here, so the first point is not the film's.
TEST(VideoRoute, PositionsBackAlongTheRoadAreLeftOut) {
  QStringList lines = description({altitude(0, 500), altitude(60, 506), altitude(100, 511), position(60, 11.0005),
                                   position(100, 11.0009), position(60, 11.0005), position(100, 11.0009)});
  lines[7] = "  <mapping frame=\"1500\" distance=\"60\" />";
  TGPXRawList raw;
  TRLVContent::create(lines, "en", raw);
  ASSERT_EQ(raw.size(), 2u) << "the repeated positions at 60 m and 100 m are left out";
  for (std::size_t i = 1; i < raw.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(msBetween(raw[i - 1]->time, raw[i]->time), 0);
  }
  EXPECT_DOUBLE_EQ(raw[1]->lon, 11.0009);
}

// A position standing twice (a line repeated after a damaged end) is one
// place of the film: read once. Another place at the same distance stays.
TEST(VideoRoute, APositionStandingTwiceIsReadOnce) {
  struct Case {
    const char* what;
    QString repeat;
    std::size_t points;
  };
  const QString last = position(100, 11.0009);
  for (const Case& c : {Case{"the same line", last, 3}, Case{"after stray text", last + "m</kwt>", 3},
                        Case{"another place at the same distance", position(100, 11.001), 4}}) {
    SCOPED_TRACE(c.what);
    TGPXRawList raw;
    TRLVContent::create(description({altitude(0, 500), altitude(60, 506), altitude(100, 511), position(0, 11.0),
                                     position(60, 11.0005), last, c.repeat}),
                        "en", raw);
    ASSERT_EQ(raw.size(), c.points);
    EXPECT_DOUBLE_EQ(raw[2]->lon, 11.0009);
    EXPECT_EQ(msBetween(raw[0]->time, raw.back()->time), 100000);
  }
}

TEST(VideoRoute, TitleAndDescriptionLanguages) {
  struct Case {
    QString titleLine;
    QString language;
    QString expected;
  };
  const Case cases[] = {{"<title de=\"Bergfahrt\" en=\"Climb\" />", "EN", "Climb"},
                        {"<title de=\"Bergfahrt\" en=\"Climb\" />", "de", "Bergfahrt"},
                        {"<title de=\"Bergfahrt\" en=\"Climb\" />", "fr", "Climb"},
                        {"<title de=\"Bergfahrt\" />", "fr", "Bergfahrt"},
                        {"<title de=\"Gr\xC3\x83\xC2\xBC\xC3\x83\xC5\xB8" "e\" />", "de", QString::fromUtf8("Grüße")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language.toStdString());
    TGPXRawList raw;
    QStringList lines = description({});
    lines[3] = c.titleLine;  // UTF-8 umlauts once read as windows-1252 are repaired
    lines << "<description1 en=\"Long climb\" de=\"Lange Steigung\" />";
    const auto content = TRLVContent::create(lines, c.language, raw);
    EXPECT_EQ(content->title, c.expected);
    EXPECT_EQ(content->description, c.language.toLower() == "de" ? "Lange Steigung" : "Long climb");
  }
}

TEST(VideoRoute, DescriptionsThatWouldDivideByZeroAreRefused) {
  const QStringList body = {altitude(0, 1), altitude(50, 2), position(0, 8.0), position(50, 8.0005)};
  QStringList equalMappings = description(body);
  equalMappings[8] = "  <mapping frame=\"3000\" distance=\"0\" />";
  QStringList noFrames = description(body);
  noFrames[6] = "  <end-frame>0</end-frame>";
  QStringList badNumber = description(body);
  badNumber[5] = "  <start-frame>first</start-frame>";
  QStringList offTheGlobe = description(body);
  offTheGlobe << QString("  <position distance=\"60\" lat=\"95.0\" lon=\"8.0\" />");
  offTheGlobe.move(offTheGlobe.size() - 1, offTheGlobe.size() - 2);  // before </kwt>
  for (const QStringList& lines : {description(body, "<framerate>0</framerate>"), equalMappings, noFrames, badNumber,
                                   offTheGlobe}) {
    TGPXRawList raw;
    EXPECT_THROW(TRLVContent::create(lines, "en", raw), EConvertError);
    EXPECT_TRUE(raw.empty());
  }
}

// Mapping values at the ends of what a stored whole number holds: their
// differences do not fit one (undefined behaviour before, caught by the
// sanitizer build), and times beyond any filmed ride are refused.
TEST(VideoRoute, MappingsAtTheLimitsOfTheirNumbersAreReadOrRefused) {
  struct Case {
    const char* what;
    QStringList mappings;
    QStringList positions;
    bool refused;
  };
  const QString kMax = "2147483647";
  const QString kMin = "-2147483648";
  const auto mapping = [](const QString& frame, const QString& distance) {
    return QString("  <mapping frame=\"%1\" distance=\"%2\" />").arg(frame, distance);
  };
  const auto at = [](const QString& distance) {
    return QStringList{QString("  <altitude distance=\"%1\" height=\"1\" />").arg(distance),
                       QString("  <position distance=\"%1\" lat=\"47.5\" lon=\"8.0\" />").arg(distance)};
  };
  const QStringList start = at("0");
  for (const Case& c : {Case{"distances across the whole range", {mapping("0", kMin), mapping("3000", kMax)},
                             start + at(kMax), true},
                        Case{"frames far beyond the video", {mapping("0", "0"), mapping(kMax, "100")},
                             start + at("50"), true},
                        Case{"a negative frame", {mapping(kMin, "0"), mapping("3000", "100")}, start + at("50"), true},
                        Case{"frames that go back as the distance grows",
                             {mapping("0", "0"), mapping("1500", "60"), mapping("0", "100")},
                             start + at("80"), true},
                        Case{"a still frame over a stretch of road",
                             {mapping("0", "0"), mapping("1500", "60"), mapping("1500", "100")},
                             start + at("80"), false},
                        Case{"a distance at the end of the range", {mapping("0", "0"), mapping("3000", kMax)},
                             start + at("1") + at(kMax), false},
                        Case{"a position far before the first mapping", {mapping("0", "0"), mapping("3000", "100")},
                             start + at(kMin) + at("50"), false}}) {
    SCOPED_TRACE(c.what);
    QStringList lines = description(c.positions);
    lines.removeAt(7);
    lines.removeAt(7);
    for (qsizetype i = 0; i < c.mappings.size(); ++i) lines.insert(7 + i, c.mappings[i]);
    TGPXRawList raw;
    if (c.refused) {
      EXPECT_THROW(TRLVContent::create(lines, "en", raw), EConvertError);
      EXPECT_TRUE(raw.empty());
      continue;
    }
    TRLVContent::create(lines, "en", raw);
    ASSERT_FALSE(raw.empty());
    for (const auto& point : raw) {
      EXPECT_GE(msBetween(raw[0]->time, point->time), 0);
      EXPECT_LE(msBetween(raw[0]->time, point->time), 100000) << "within the video";
    }
  }
}

// A mapping frame beyond the film's end frame would map a point after the
// film's end, which the last position gets: times would go back there. The
// frame is held at the end frame; a film whose ride starts at a later frame
// maps times from frame 0, and its last point never comes before the one
// mapped before it either.
TEST(VideoRoute, MappingsBeyondTheEndFrameKeepTimesGoingForward) {
  struct Case {
    const char* what;
    QString startFrame;
    QString endFrame;
    QString secondMapping;
    qint64 lastMs;  // the last point's time after the first
  };
  for (const Case& c : {Case{"frame 4358 of 3000", "0", "3000", "<mapping frame=\"4358\" distance=\"60\" />", 100000},
                        Case{"ride from frame 600 to 3600", "600", "3600",
                             "<mapping frame=\"3600\" distance=\"60\" />", 120000}}) {
    SCOPED_TRACE(c.what);
    QStringList lines = description({altitude(0, 500), altitude(20, 502.5), altitude(60, 506), altitude(100, 511),
                                     position(0, 11.0), position(20, 11.0002), position(60, 11.0005),
                                     position(100, 11.0009)});
    lines[5] = "  <start-frame>" + c.startFrame + "</start-frame>";
    lines[6] = "  <end-frame>" + c.endFrame + "</end-frame>";
    lines[8] = "  " + c.secondMapping;
    TGPXRawList raw;
    TLogCapture log;
    TRLVContent::create(lines, "en", raw);
    ASSERT_EQ(raw.size(), 4u) << "the file stays usable";
    for (std::size_t i = 1; i < raw.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_GE(msBetween(raw[i - 1]->time, raw[i]->time), 0) << "times go back";
    }
    EXPECT_EQ(msBetween(raw[0]->time, raw[3]->time), c.lastMs);
    EXPECT_EQ(msBetween(raw[0]->time, raw[2]->time), c.lastMs) << "held at the end frame";
    EXPECT_EQ(log.contains("beyond the end frame"), c.startFrame == "0");
  }
}

TEST(VideoRoute, OtherFilesAreNoVideoRoute) {
  TGPXRawList raw;
  QStringList lines = description({altitude(0, 1), position(0, 8.0)});
  lines[1] = "<gpx>";
  const auto content = TRLVContent::create(lines, "en", raw);
  EXPECT_TRUE(raw.empty());
  EXPECT_TRUE(content->positionList.empty());
  EXPECT_TRUE(content->title.isEmpty());
}

TEST(VideoRoute, RouteReaderTakesPlainAndZippedDescriptions) {
  QStringList body;
  for (int d = 0; d <= 100; d += 20) body << altitude(d, 100 + d / 10.0) << position(d, 8.0 + d * 0.00001);
  const QByteArray bytes = description(body).join("\n").toUtf8();
  TRouteFolder folder;
  for (const QString& file : {folder.write("ride.xml", bytes), folder.zip("ride.xml.zip", "ride.xml", bytes)}) {
    SCOPED_TRACE(file.toStdString());
    TSequence sequence;
    sequence.gpxFilename = file;
    ASSERT_TRUE(sequence.readGPX(true, nullptr, "Road", false, -1, "DE"));
    ASSERT_TRUE(sequence.rlvContent);
    EXPECT_EQ(sequence.rlvContent->title, "Bergfahrt");
    EXPECT_EQ(sequence.gpxRawList->size(), 6u);
    EXPECT_DOUBLE_EQ(sequence.minLon, 8.0);
    EXPECT_DOUBLE_EQ(sequence.maxLon, 8.001);
    EXPECT_NEAR(sequence.gpxList->duration, 100, 1e-9);
    EXPECT_TRUE(sequence.gpxBounds);
  }
}

// Frames held over a stretch give points of one instant; cutting the pauses
// before them must keep them at that instant, not a rounding apart (the film
// would run back). Forty stretches, each a pause of 100 s to a frame that
// holds for two positions, cut to one second each.
TEST(VideoRoute, PointsOfOneFrameStayTogetherWhenPausesAreCut) {
  constexpr int kStretches = 40;
  QStringList body;
  body << altitude(0, 100) << position(0, 8.0);
  for (int k = 0; k < kStretches; ++k) {
    body << QString("  <mapping frame=\"%1\" distance=\"%2\" />").arg(3000 * k).arg(200 * k)
         << QString("  <mapping frame=\"%1\" distance=\"%2\" />").arg(3000 * (k + 1)).arg(200 * k + 100);
    for (int d : {200 * k + 100, 200 * k + 150}) body << altitude(d, 100) << position(d, 8.0 + d * 0.00001);
  }
  QStringList lines = description(body);
  lines.removeAt(8);  // the two mappings of the frame
  lines.removeAt(7);
  lines[6] = QString("  <end-frame>%1</end-frame>").arg(3000 * kStretches);
  TRouteFolder folder;
  TSequence sequence;
  sequence.gpxFilename = folder.write("held.xml", lines.join("\n").toUtf8());
  ASSERT_TRUE(sequence.readGPX(false, nullptr, "Road", false, -1, "DE"));
  const TGPXRawList& raw = *sequence.gpxRawList;
  ASSERT_EQ(raw.size(), 1u + 2 * kStretches);
  for (int k = 0; k < kStretches; ++k) {
    SCOPED_TRACE(k);
    const TGPXRawData& cut = *raw[1 + 2 * k];
    const TGPXRawData& held = *raw[2 + 2 * k];
    EXPECT_EQ(msBetween(raw[0]->time, cut.time), 1000 * (k + 1));
    EXPECT_EQ(held.time, cut.time) << "a point of the held frame moved apart from it";
  }
}

// A height no road has (5e87 m, a damaged description) makes a step far
// beyond any road: counting the parts it would be densified into must not
// overflow when a pause is looked for.
TEST(VideoRoute, AStepBeyondAnyRoadIsReadWithoutOverflow) {
  const QString huge = "  <altitude distance=\"0\" height=\"5" + QString(87, '0') + "\" />";
  const QByteArray bytes =
      description({huge, altitude(100, 511), position(0, 11.0), position(100, 11.0009)}).join("\n").toUtf8();
  TRouteFolder folder;
  TSequence sequence;
  sequence.gpxFilename = folder.write("high.xml", bytes);
  ASSERT_TRUE(sequence.readGPX(false, nullptr, "Road", false, -1, "DE"));
  EXPECT_EQ(sequence.gpxRawList->size(), 2u);
}
