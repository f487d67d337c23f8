// Workout exports for other training software: ERG courses in watts and
// ZWO workouts in % of FTP, checked line by line, by xmllint and by reading
// them back with our own importers.

#include "app/library/exercise_export.h"
#include "fake_import_context.h"
#include "foundation/file_utils.h"
#include "model/workout/exercise.h"
#include "model/workout/import/workout_importer.h"
#include "model/workout/leg.h"
#include "model/workout/sequence.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds small workouts from tables of leg specs and checks the text TExerciseExport makes of
// them. workout() packs the specs into one sequence, and its ratio flag goes with the format: ERG
// lines when false, ZWO lines when true. The first tests compare the lines themselves, by whole
// list or by index. The last one writes both formats to a temporary directory, reads them back
// with TWorkoutImporter and compares the legs through factsOf().
struct TLegSpec {
  int duration;
  int ratio;
  // -1 means no end value, a steady leg; {300, 200, 300} by contrast climbs from 200 to 300 in 300
  // seconds.
  int ratioEnd = -1;
  int rpm = 0;
  QString comment = {};
};

// Levels are watts when ratio is false and percent of FTP when it is true. Ownership moves from
// leg to sequence to exercise, so a test reaches a leg later through sequenceList.
std::unique_ptr<TExercise> workout(bool ratio, const std::vector<TLegSpec>& legs) {
  auto e = std::make_unique<TExercise>();
  e->ratioExercise = ratio;
  e->name = "Intervals";
  e->author = "Coach";
  e->sportType = "Road";
  e->filename = "/data/myExercises/Intervals.sptx";
  auto seq = std::make_unique<TSequence>();
  for (const TLegSpec& l : legs) {
    auto leg = std::make_unique<TLeg>();
    leg->duration = l.duration;
    leg->levelRatio = l.ratio;
    leg->levelRatioEnd = l.ratioEnd;
    leg->rpm = l.rpm;
    leg->comment = l.comment;
    seq->legList.push_back(std::move(leg));
  }
  e->sequenceList.push_back(std::move(seq));
  return e;
}

// xmllint exits with 0 for a well-formed document. No schema is given, so element and attribute
// names are not judged; --noout suppresses the parsed tree.
int xmllint(const QString& file) {
  QProcess p;
  p.start("xmllint", {"--noout", file});
  p.waitForFinished(30000);
  return p.exitCode();
}

// The part of a leg compared after a round trip; a difference in cadence or comment does not show
// here.
struct TLegFacts {
  int duration, ratio, ratioEnd;
  bool operator==(const TLegFacts&) const = default;
};

std::vector<TLegFacts> factsOf(const TExercise& e) {
  std::vector<TLegFacts> facts;
  for (const TLeg* leg : e.getAllLegs()) facts.push_back({leg->duration, leg->levelRatio, leg->levelRatioEnd});
  return facts;
}

}  // namespace

TEST(ExerciseExport, ErgGoldenLines) {
  auto e = workout(false, {{600, 200}, {300, 200, 300}});
  e->code = "ab12";
  const QStringList lines = TExerciseExport::exerciseExportLines(*e);
  // Each leg writes a start and an end point in minutes: 600 s at 200 W gives 0.00 and 10.00, then
  // 300 s rising to 300 W gives 10.00 and 15.00. The repeated time lets the watts jump between
  // legs.
  EXPECT_EQ(lines, QStringList({"[COURSE HEADER]", "VERSION = 2", "UNITS = ENGLISH",
                                "DESCRIPTION = Intervals", "FILE NAME = Intervals [CODE:ab12].sptx",
                                "MINUTES WATTS", "[END COURSE HEADER]", "[COURSE DATA]", "0.00\t200",
                                "10.00\t200", "10.00\t200", "15.00\t300", "[END COURSE DATA]"}));
  EXPECT_TRUE(TExerciseExport::isErg(lines));
  // The code stands in the FILE NAME header but not in the name of the exported file.
  EXPECT_EQ(TExerciseExport::exportName(*e, true), "Intervals.erg");
  // Comment and description join the name; no thousands separator in long courses.
  auto longRide = workout(false, {{100000, 150}});
  longRide->comment = "Base|week";
  longRide->description = "Easy & long";
  const QStringList longLines = TExerciseExport::ergLines(*longRide);
  EXPECT_EQ(longLines[3], "DESCRIPTION = Intervals, Base,week, Easy & long");
  // Eight header lines come first, so index 9 is the end point of the only leg: 100000 / 60 =
  // 1666.67.
  EXPECT_EQ(longLines[9], "1666.67\t150");
}

TEST(ExerciseExport, ZwoElementsAndEscaping) {
  // The rising first leg becomes Warmup, the falling last one Cooldown, the falling one between
  // them Ramp, and the steady leg SteadyState. Levels are divided by 100, so 110 becomes 1.1.
  auto e = workout(true, {{600, 50, 75, 85}, {300, 100}, {120, 110, 60}, {60, 40, 30, 0, "Cool [easy]"}});
  e->name = "Berg & Tal über";
  e->description = "Hills|and valleys";
  const QStringList lines = TExerciseExport::exerciseExportLines(*e);
  EXPECT_FALSE(TExerciseExport::isErg(lines));
  EXPECT_EQ(lines, QStringList({
                       "<workout_file>",
                       "  <author>Coach via Spindora</author>",
                       "  <name>Berg &#38; Tal &#252;ber</name>",
                       "  <description>Hills,and valleys</description>",
                       "  <sportType>bike</sportType>",
                       "  <tags/>",
                       "  <workout>",
                       "    <Warmup PowerLow=\"0.5\" PowerHigh=\"0.75\" Duration=\"600\" Cadence=\"85\"/>",
                       "    <SteadyState Power=\"1\" Duration=\"300\"/>",
                       "    <Ramp PowerLow=\"1.1\" PowerHigh=\"0.6\" Duration=\"120\"/>",
                       "    <Cooldown PowerLow=\"0.4\" PowerHigh=\"0.3\" Duration=\"60\">",
                       "      <textevent timeoffset=\"0\" message=\"Cool (easy)\"/>",
                       "    </Cooldown>",
                       "  </workout>",
                       "</workout_file>",
                   }));
  // ERG writes text plain.
  e->ratioExercise = false;
  EXPECT_EQ(TExerciseExport::ergLines(*e)[3], "DESCRIPTION = Berg & Tal über, Hills,and valleys");
}

TEST(ExerciseExport, ZwoWithoutCommentHasNoDescriptionAndKeepsCodeAndTargets) {
  auto e = workout(true, {{60, 55}});
  e->code = "x9z1";
  e->sportType = "Run";
  (*e->sequenceList[0]->legList[0]).levelRatio5s = 120;
  auto slope = std::make_unique<TLeg>();
  slope->duration = 90;
  slope->levelResistance = 4;
  e->sequenceList[0]->legList.push_back(std::move(slope));
  const QStringList lines = TExerciseExport::zwoLines(*e);
  EXPECT_EQ(lines[2], "  <name>Intervals [CODE:x9z1]</name>");
  EXPECT_FALSE(lines.join('\n').contains("<description>"));
  EXPECT_EQ(lines[3], "  <sportType>run</sportType>");
  EXPECT_EQ(lines[6], "    <SteadyState Power=\"0.55\" Duration=\"60\">");
  // levelRatio5s is the first of the four targets; the other three are not set here and come out
  // as -1, -99 and -99.
  EXPECT_EQ(lines[7], "      <textevent timeoffset=\"0\" message=\"[120/-1/-99/-99]\"/>");
  EXPECT_EQ(lines[9], "    <FreeRide FlatRoad=\"4\" Duration=\"90\"/>");
}

TEST(ExerciseExport, FilesPassXmllintAndReadBackToTheSameLegs) {
  QTemporaryDir dir;
  const std::vector<TLegSpec> legs{{600, 50, 75, 85}, {300, 95}, {120, 110, 60}, {60, 40, 30}};
  auto zwo = workout(true, legs);
  zwo->name = "Berg & Tal über <hart>";
  zwo->comment = "\"Quoted\" & more";
  const QString zwoFile = dir.path() + "/" + TExerciseExport::exportName(*zwo, false);
  TFileUtils::writeFile2(zwoFile, TExerciseExport::exerciseExportLines(*zwo));
  EXPECT_EQ(xmllint(zwoFile), 0);
  TFakeImportContext context;
  TWorkoutImporter importer(context);
  TExercise zwoBack;
  importer.importZWO(zwoBack, zwoFile, 250, 0, false, {});
  // ZWO has its own element for steady legs, so they must come back with ratioEnd -1; the ERG
  // comparison below is looser.
  EXPECT_EQ(factsOf(zwoBack), factsOf(*zwo));
  EXPECT_TRUE(zwoBack.name.startsWith("Berg & Tal über <hart>")) << zwoBack.name.toStdString();

  // 600, 300 and 90 s are 10, 5 and 1.5 minutes, so two decimals lose nothing. At 15.00 the watts
  // fall from 300 to 150; the two points there must not come back as a leg of their own.
  auto erg = workout(false, {{600, 200}, {300, 200, 300}, {90, 150}});
  const QString ergFile = dir.path() + "/" + TExerciseExport::exportName(*erg, true);
  const QStringList ergLines = TExerciseExport::exerciseExportLines(*erg);
  TFileUtils::writeFile2(ergFile, ergLines);
  TExercise ergBack;
  importer.importERGMRC(ergBack, ergFile, ergLines, false);
  std::vector<TLegFacts> expected = factsOf(*erg);
  std::vector<TLegFacts> read = factsOf(ergBack);
  // A different count must stop the test here, since the loop indexes both vectors with the same
  // i.
  ASSERT_EQ(read.size(), expected.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].duration, expected[i].duration) << i;
    EXPECT_EQ(read[i].ratio, expected[i].ratio) << i;
    // A steady leg may come back as a "ramp" to the same watts.
    const int end = read[i].ratioEnd == -1 ? read[i].ratio : read[i].ratioEnd;
    const int want = expected[i].ratioEnd == -1 ? expected[i].ratio : expected[i].ratioEnd;
    EXPECT_EQ(end, want) << i;
  }
}
