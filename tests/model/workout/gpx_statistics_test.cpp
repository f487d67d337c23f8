// Route statistics, colours, texts, trimming to the legs and the GPX writer.

#include "foundation/format_settings.h"
#include "model/workout/exercise.h"
#include "route_fixtures.h"
#include "workout_fixtures.h"

#include "test_paths.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Steps with absolute heights (minHeight 0) and the given seconds and metres.
TGPXList stepsOf(const std::vector<double>& heights, double sec = 15, double dist = 100) {
  // Fills the steps only. The totals of the list come from the recalc methods or are set by the
  // test itself.
  TGPXList list;
  for (double h : heights) {
    auto step = std::make_unique<TGPXData>();
    step->height = h;
    step->sec = sec;
    step->dist = dist;
    // Metres per second; the check keeps a step of 0 s from dividing by zero.
    step->pace = sec > 0 ? dist / sec : 0;
    list.push_back(std::move(step));
  }
  return list;
}

TGPXData withGradient(double gradient) {
  TGPXData step;
  step.gradient = gradient;
  return step;
}

// Needs the xmllint program in the search path. If it cannot start or takes longer than 30 s,
// waitForFinished returns false and the file counts as invalid, so a missing tool fails the test
// instead of skipping it. The messages of xmllint end up in errors.
bool validGpx11(const QString& path, QString* errors) {
  QProcess xmllint;
  xmllint.start("xmllint", {"--noout", "--schema", validationFile("schemas/gpx-1.1.xsd"), path});
  const bool done = xmllint.waitForFinished(30000);
  *errors = QString::fromUtf8(xmllint.readAllStandardError());
  return done && xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0;
}

}  // namespace

TEST(RouteStatistics, SmoothedAscentAndDescent) {
  // Ascent is 100 to 104 plus 99 to 103, 4 + 4 = 8. The way down from 104 by way of 101 to 99
  // counts as one descent of 5. Heights are then stored relative to the lowest, 99.
  TGPXList list = stepsOf({100, 104, 101, 99, 103});
  list.recalcAscDesc();
  EXPECT_DOUBLE_EQ(list.hmAsc, 8);
  EXPECT_DOUBLE_EQ(list.hmDesc, 5);
  EXPECT_DOUBLE_EQ(list.minHeight, 99);
  EXPECT_DOUBLE_EQ(list.diffHeight, 5);
  EXPECT_DOUBLE_EQ(list[3]->height, 0);
  EXPECT_DOUBLE_EQ(list[1]->height, 5);
  // Running it again gives the same.
  list.recalcAscDesc();
  EXPECT_DOUBLE_EQ(list.hmAsc, 8);
  // The steps now hold relative heights, so minHeight must be added back before the lowest is
  // sought again; otherwise it would come out as 0 here.
  EXPECT_DOUBLE_EQ(list.minHeight, 99);
  EXPECT_DOUBLE_EQ(list[1]->height, 5);
}

TEST(RouteStatistics, DescentOfExactlyThreeMetresCountsOnlyWithoutStrictRule) {
  TGPXList properties = stepsOf({100, 97, 100});
  properties.recalcProperties(0);
  EXPECT_DOUBLE_EQ(properties.hmDesc, 3);
  TGPXList strict = stepsOf({100, 97, 100});
  strict.recalcAscDesc();
  // The strict rule drops the descent of exactly 3 m, yet the climb of 3 m from the same low point
  // still counts.
  EXPECT_DOUBLE_EQ(strict.hmDesc, 0);
  EXPECT_DOUBLE_EQ(strict.hmAsc, 3);
}

TEST(RouteStatistics, PropertiesFromAStartStep) {
  TGPXList list = stepsOf({500, 5, 50, 20, 30, 40, 30, 20, 25, 35}, 10, 100);
  // Seven steps remain from index 3 on: 7 * 10 s and 7 * 100 m. The climbs 20 to 40 and 20 to 35
  // give 35, the descent 40 to 20 gives 20. The lowest height still comes from all steps, as every
  // stored height is relative to it.
  list.recalcProperties(3);
  EXPECT_DOUBLE_EQ(list.duration, 70);
  EXPECT_DOUBLE_EQ(list.dist, 700);
  EXPECT_DOUBLE_EQ(list.minHeight, 5);     // over all ten
  EXPECT_DOUBLE_EQ(list.diffHeight, 35);   // highest from step 3 on is 40
  EXPECT_DOUBLE_EQ(list.hmAsc, 35);
  EXPECT_DOUBLE_EQ(list.hmDesc, 20);
  EXPECT_DOUBLE_EQ(list[0]->height, 495);
  // All steps have the pace 10, so diffPace is not the gap between the fastest and the slowest,
  // which would be 0.
  EXPECT_DOUBLE_EQ(list.diffPace, 10);
  // A start beyond the steps counts nothing and keeps the heights whole.
  list.recalcProperties(50);
  EXPECT_EQ(list.duration, 0);
  EXPECT_DOUBLE_EQ(list.minHeight, 5);
  EXPECT_DOUBLE_EQ(list[0]->height, 495);
}

TEST(RouteStatistics, SpeedOfAStep) {
  TGPXData step;
  step.sec = 10;
  step.dist = 100;
  // 100 m in 10 s are 10 m/s, times 3.6. A step without time yields 0 instead of a division by
  // zero.
  EXPECT_DOUBLE_EQ(step.calcKmH(), 36);
  step.sec = 0;
  EXPECT_EQ(step.calcKmH(), 0);
}

TEST(RouteColours, GradientBands) {
  struct Case {
    double gradient;
    quint32 color, trans, done, line;
  };
  // Pairs such as 0.9 and 1, 4.9 and 5 or 14.9 and 15 show that a bound belongs to the steeper
  // band. The done colour lies halfway between the band's colour and white, rounded down: 0x21
  // becomes (33 + 255) / 2 = 144 = 0x90. The line colour changes once, at 5.
  const Case cases[] = {
      {-20, 0xFF21C8ED, 0xAF21C8ED, 0xFF90E3F6, 0xFFFED702}, {-15, 0xFF3A9EE7, 0xAF3A9EE7, 0xFF9CCEF3, 0xFFFED702},
      {-10, 0xFF5374E0, 0xAF5374E0, 0xFFA9B9EF, 0xFFFED702}, {-5, 0xFF6C4ADA, 0xAF6C4ADA, 0xFFB5A4EC, 0xFFFED702},
      {-2, 0xFF8520D3, 0xAF8520D3, 0xFFC28FE9, 0xFFFED702},  {-1, 0xFF9C23C2, 0xAF9C23C2, 0xFFCD91E0, 0xFFFED702},
      {0.9, 0xFF9C23C2, 0xAF9C23C2, 0xFFCD91E0, 0xFFFED702}, {1, 0xFFC92AA0, 0xAFC92AA0, 0xFFE494CF, 0xFFFED702},
      {2, 0xFFE54D73, 0xAFE54D73, 0xFFF2A6B9, 0xFFFED702},   {4.9, 0xFFE54D73, 0xAFE54D73, 0xFFF2A6B9, 0xFFFED702},
      {5, 0xFFEB7057, 0xAFEB7057, 0xFFF5B7AB, 0xFF8520D3},   {10, 0xFFF8B41F, 0xAFF8B41F, 0xFFFBD98F, 0xFF8520D3},
      {14.9, 0xFFF8B41F, 0xAFF8B41F, 0xFFFBD98F, 0xFF8520D3}, {15, 0xFFFED702, 0xAFFED702, 0xFFFEEB80, 0xFF8520D3},
      {40, 0xFFFED702, 0xAFFED702, 0xFFFEEB80, 0xFF8520D3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gradient);
    const TGPXData step = withGradient(c.gradient);
    EXPECT_EQ(step.getGradientColor(), c.color);
    EXPECT_EQ(step.getGradientColorTrans(), c.trans);
    EXPECT_EQ(step.getGradientColorDone(), c.done);
    EXPECT_EQ(step.getGradientLineColor(), c.line);
  }
}

TEST(RouteColours, PaceBands) {
  struct Case {
    double pace;
    float max;
    quint32 color;
  };
  // The band follows the pace as a share of max: 8 of 10 gets the same colour as 80 of 100. A max
  // of 0 has no share and gets the colour of a negative pace.
  const Case cases[] = {{-1, 100, 0x0F21C8ED}, {0, 100, 0xFF3A9EE7},  {19.4, 100, 0xFF3A9EE7},
                        {20, 100, 0xFF5374E0}, {49, 100, 0xFF6C4ADA}, {59, 100, 0xFF8520D3},
                        {66, 100, 0xFF9C23C2}, {73, 100, 0xFFC92AA0}, {74, 100, 0xFFE54D73},
                        {80, 100, 0xFFE54D73}, {81, 100, 0xFFEB7057}, {94, 100, 0xFFF8B41F},
                        {95, 100, 0xFFFED702}, {8, 10, 0xFFE54D73},   {5, 0, 0x0F21C8ED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pace);
    TGPXData step;
    step.pace = c.pace;
    EXPECT_EQ(step.getPaceColor(c.max), c.color);
  }
}

TEST(RouteTexts, InfoLinesAndTexts) {
  TGPXList list = stepsOf({12.6, 0});
  list.minHeight = 200;
  list.diffHeight = 150.2;
  list.dist = 42368;
  list.duration = 3725;
  list.hmAsc = 340;
  list.hmDesc = 120.5;
  const TFormatSettings& settings = TAppFormats::myFormatSettings();
  // The start is the first step's height plus minHeight, 12.6 + 200, rounded to 213. The
  // kilometres are cut, not rounded: 42.368 shows as 42.3. The maximum is minHeight + diffHeight.
  EXPECT_EQ(list.info(settings),
            QStringList({"Starts on 213m for 42.3 km in 1:02:05 min",
                         "Altitidue difference (asc): 340.0 m, (desc): 120.5 m, min height: 200.0 m, max: 350.2 m"}));
  EXPECT_EQ(list.infoStr(settings, "EN"),
            "Starts on 213m for 42.3 km in 1:02:05 min|Altitude difference (asc): 340.0 m, (desc): 120.5 m, "
            "min height: 200.0 m, max: 350.2 m");
  EXPECT_EQ(list.infoStr(settings, "DE"),
            QString::fromUtf8("Startet auf 213m für 42.3 km in 1:02:05 min|Höhenmeter (asc): 340.0 m, (desc): "
                              "120.5 m, min Höhe: 200.0 m, max: 350.2 m"));
  EXPECT_EQ(list.infoStr(settings, "de"), list.infoStr(settings, "EN"));  // only "DE" exactly is German
  TGPXList empty;
  EXPECT_TRUE(empty.info(settings).isEmpty());
  EXPECT_TRUE(empty.infoStr(settings, "EN").isEmpty());
}

TEST(RouteTexts, WorkoutTextOverItsRoutes) {
  TExercise exercise;
  TSequence* warm = addSequence(exercise, {300});
  TSequence* route = addSequence(exercise, {600}, 3);
  route->gpxList = std::make_unique<TGPXList>(stepsOf({30, 0, 10}));
  route->gpxList->minHeight = 400;
  route->gpxList->diffHeight = 30;
  route->gpxList->dist = 10500;
  route->gpxList->duration = 600;
  route->gpxList->hmAsc = 50;
  route->gpxList->hmDesc = 40;
  Q_UNUSED(warm);
  const TFormatSettings& settings = TAppFormats::myFormatSettings();
  // The route is ridden three times: 3 * 10.5 km and 3 * 600 s. The warm-up has no route, so its
  // 300 s are left out.
  EXPECT_EQ(exercise.getGPXInfoStr(settings, "EN", -1, -1, false), "31.5 km in 30:00");
  // Sequence 1 is the route itself, so step 2 gives the start, 400 + 10. Distance, time and climbs
  // still cover all three rounds, while the lowest and highest points are not multiplied.
  EXPECT_EQ(exercise.getGPXInfoStr(settings, "EN", 1, 2, true),
            "Starts on 410m for 31.5 km in 30:00 min|Altitude difference (asc): 150.0 m, (desc): 120.0 m, "
            "min height: 400.0 m, max: 430.0 m");
  // From a later sequence the route's first step is the start.
  EXPECT_TRUE(exercise.getGPXInfoStr(settings, "EN", 0, 2, true).startsWith("Starts on 430m"));
  TExercise plain;
  addSequence(plain, {300});
  EXPECT_TRUE(plain.getGPXInfoStr(settings, "EN", 0, 0, true).isEmpty());
}

TEST(RouteWriter, WrittenTrackIsValidGpx11AndReadsBack) {
  TRouteFolder folder;
  TGPXRawList raw = rawRoute({{0, 100, 0}, {5.25, 101.5, 20}, {10, 103, 40}});
  raw[1]->heightStr = "101.5";
  raw[0]->heightStr = "100";
  raw[2]->heightStr = "103";
  auto noHeight = std::make_unique<TGPXRawData>();
  noHeight->lat = 0.5;
  noHeight->lon = 1e-7;
  noHeight->height = -9999;
  noHeight->heightStr = QString::number(-9999.0, 'f', 15);
  raw.push_back(std::move(noHeight));  // neither elevation nor time: both left out
  const QString file = folder.path("Ride & Back.gpx");
  raw.writeFile(file);
  QString errors;
  EXPECT_TRUE(validGpx11(file, &errors)) << errors.toStdString();
  const QString text = QString::fromUtf8(folder.read("Ride & Back.gpx"));
  EXPECT_TRUE(text.startsWith(QString::fromUtf8("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")));
  // The track name is the file name without its extension. A bare & would break the XML; either
  // way of escaping it is accepted.
  EXPECT_TRUE(text.contains("    <name>Ride &#38; Back</name>") || text.contains("    <name>Ride &amp; Back</name>"));
  EXPECT_FALSE(text.contains("Velodrom"));
  EXPECT_TRUE(text.contains("      <trkpt lat=\"0\" lon=\"" + QString::number(raw[1]->lon, 'g', 15) +
                            "\">\r\n        <ele>101.5</ele>\r\n"
                            "        <time>2026-01-10T10:00:05.250Z</time>\r\n      </trkpt>"))
      << text.toStdString();
  // The schema takes coordinates as decimals, which have no exponent, so 1e-7 must be written out.
  EXPECT_TRUE(text.contains("<trkpt lat=\"0.5\" lon=\"0.0000001\">"));  // never in exponent form
  EXPECT_EQ(text.count("<ele>"), 3);
  EXPECT_EQ(text.count("<time>"), 3);

  TSequence sequence;
  sequence.gpxFilename = file;
  ASSERT_TRUE(sequence.readGPX(false, nullptr, "Road", false, -1));
  // Leaves open whether the point without height and time survives reading.
  ASSERT_GE(sequence.gpxRawList->size(), 3u);
  EXPECT_DOUBLE_EQ(sequence.gpxRawList->front()->time, raw[0]->time);
}

// Steps of 15 s: a route of points every 5 s for 300 s.
class RouteTrimTest : public testing::Test {
protected:
  // 61 points, 20 m and 5 s apart, make 1200 m in 300 s.
  void SetUp() override { file = folder.write("trim.gpx", gpxText(gpxLine(61, 20, 5))); }
  // With legSeconds 0 the sequence has a leg without duration; a negative value adds no leg at
  // all.
  TSequence* route(TExercise& exercise, int legSeconds, int offset = 0) {
    TSequence* sequence = exercise.addSequence();
    sequence->gpxFilename = file;
    sequence->gpxOffset = offset;
    if (legSeconds >= 0) sequence->addLeg()->duration = legSeconds;
    return sequence;
  }
  TRouteFolder folder;
  QString file;
};

TEST_F(RouteTrimTest, OffsetDropsTheStepsItSkips) {
  TExercise exercise;
  TSequence* sequence = route(exercise, 0, 60);
  // The 300 s make 20 steps and the end marker. An offset of 60 s drops four steps of 60 m each,
  // so 17 entries are left, starting at 240 m.
  ASSERT_TRUE(exercise.readGPXData(false, nullptr, false, -1));
  // 20 entries (19 steps and the end marker); the first four are skipped.
  ASSERT_EQ(sequence->gpxList->size(), 17u);
  EXPECT_DOUBLE_EQ(sequence->gpxList->duration, 240);
  EXPECT_NEAR(sequence->gpxList->front()->lon, lonForMetres(240), 1e-9);
}

TEST_F(RouteTrimTest, LegsCutTheStepsAndTheLastEndsExactlyAtTheirEnd) {
  struct Case {
    int legs;
    std::vector<double> secs;
  };
  // For 100 s the last step is stretched to 25 s, as 5 * 15 + 25 = 100, instead of a short one of
  // 10 s being added. Legs shorter than one step shrink it to their length. No end marker is left
  // after the cut.
  for (const Case& c : {Case{100, {15, 15, 15, 15, 15, 25}}, Case{90, {15, 15, 15, 15, 15, 15}},
                        Case{10, {10}}, Case{15, {15}}}) {
    SCOPED_TRACE(c.legs);
    TExercise exercise;
    TSequence* sequence = route(exercise, c.legs);
    ASSERT_TRUE(exercise.readGPXData(false, nullptr, false, 15));
    EXPECT_EQ(exercise.smoothFactor, 15);
    ASSERT_EQ(sequence->gpxList->size(), c.secs.size());
    for (std::size_t i = 0; i < c.secs.size(); ++i) EXPECT_DOUBLE_EQ((*sequence->gpxList)[i]->sec, c.secs[i]);
    EXPECT_DOUBLE_EQ(sequence->gpxList->duration, c.legs);
  }
}

TEST_F(RouteTrimTest, SequenceWithoutDurationTakesTheRoutesTime) {
  TExercise exercise;
  TSequence* sequence = route(exercise, 0);
  // Has to exist before the reading starts, or the message would be missed.
  TLogCapture log;
  ASSERT_TRUE(exercise.readGPXData(false, nullptr, false, -1));
  EXPECT_EQ(sequence->legList.front()->duration, 300);
  EXPECT_TRUE(log.contains("has gpx-data for 1.2 km"));
}

TEST_F(RouteTrimTest, MissingRouteMakesTheResultFalseButReadsTheOthers) {
  TExercise exercise;
  // The missing route comes first, which shows that reading goes on after a failure.
  TSequence* missing = route(exercise, 0);
  missing->gpxFilename = folder.path("gone.gpx");
  TSequence* present = route(exercise, 0);
  EXPECT_FALSE(exercise.readGPXData(false, nullptr, false, -1));
  EXPECT_FALSE(missing->gpxList);
  ASSERT_TRUE(present->gpxList);
  EXPECT_FALSE(present->gpxList->empty());
}
