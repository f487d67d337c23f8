// ERG and MRC files read through the dispatcher into its outcome.

#include "import_test_support.h"
#include "model/workout/import/workout_importer.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Puts the units line directly after the header, so a non-empty header must end with a line break
// or its last field would run into that line. The percent flag changes the units line alone; the
// extension is chosen by the caller's file name.
QString ergFile(const QString& header, const QStringList& data, bool percent = false) {
  return "[COURSE HEADER]\n" + header + (percent ? "MINUTES PERCENT\n" : "MINUTES WATTS\n") +
         "[END COURSE HEADER]\n[COURSE DATA]\n" + data.join('\n') + "\n[END COURSE DATA]\n";
}

class ErgMrcImport : public ::testing::Test {
protected:
  // The returned pointer is borrowed: the workout belongs to the outcome member, so the next
  // import in the same test replaces it and leaves earlier pointers dangling.
  TExercise* import(const QString& name, const QString& text) {
    path = writeText(dir, name, text);
    outcome = importer.importWorkoutFile(path);
    return outcome.workout.get();
  }
  QTemporaryDir dir;
  TFakeImportContext ctx;
  // Built from ctx, so it has to stay declared after it: members are constructed in declaration
  // order.
  TWorkoutImporter importer{ctx};
  QString path;
  TImportOutcome outcome;
};

TEST_F(ErgMrcImport, PairsGiveAbsoluteEndTimesRampsPeakAndScale) {
  const TExercise* exercise =
      import("ramp.erg", ergFile("FTP=200\n", {"0 100", "10 100", "10 200", "20 300"}));
  ASSERT_NE(exercise, nullptr);
  // Times in the file are absolute minutes, two lines to a leg: 0 to 10 gives 600 s at 100, 10 to
  // 20 gives 600 s from 200 to 300. With FTP 200 the ramp's L fits its start (100 %), not its end
  // (150 %).
  EXPECT_EQ(structureOf(*exercise), "600:100/XS 600:200>300/L");
  EXPECT_EQ(exercise->maxLevelRatioDisplay, 350);
  EXPECT_EQ(outcome.requests.editorMaxRatio, 350);
  EXPECT_FALSE(exercise->ratioExercise);
  EXPECT_EQ(exercise->filename, "/workouts/ramp.erg.sptx");
  EXPECT_TRUE(outcome.messages.empty());
  // The ride screens are to be prepared; the reader asks for no media (the
  // window offers them for a text format).
  EXPECT_TRUE(outcome.requests.prepareDisplay);
  EXPECT_FALSE(outcome.requests.offerMedia);
  EXPECT_TRUE(outcome.fileRead);
  EXPECT_FALSE(outcome.json);
  EXPECT_EQ(outcome.result, kImported);
}

TEST_F(ErgMrcImport, HeaderFieldsAndImportMarks) {
  ctx.makeRider(1, "Triathlon", 250);
  const TExercise* exercise = import(
      "hdr.mrc", ergFile("VERSION = 2\nDESCRIPTION = First line\nsecond line\n / third line\n"
                         "FILE NAME =  Over unders  \n",
                         {"0.00\t60", "3.00\t60"}, true));
  ASSERT_NE(exercise, nullptr);
  // Lines without a key continue the description until the next field. They are joined with a bar,
  // and the slash and blanks leading the third line are dropped.
  EXPECT_EQ(exercise->description, "First line|second line|third line");
  EXPECT_EQ(exercise->name, "Over unders");
  EXPECT_TRUE(exercise->ratioExercise);
  EXPECT_TRUE(exercise->importedExercise);
  EXPECT_EQ(exercise->exerciseLevel, TExerciseLevel::ALL);
  EXPECT_EQ(exercise->exerciseType, TExerciseType::MISC);
  // The sport comes from the rider set up above, as the file names none.
  EXPECT_EQ(exercise->sportType, "Triathlon");
  EXPECT_EQ(outcome.requests.simpleExercise, false);
  EXPECT_TRUE(outcome.replacesCurrent);  // the window's workout is let go
  EXPECT_TRUE(outcome.requests.resetSkipState);
}

// With no further field after the description, only the units line can end it; otherwise its text
// would be appended to the description.
TEST_F(ErgMrcImport, DescriptionEndsAtTheUnitsLineWhenItComesLast) {
  const TExercise* exercise =
      import("last.erg", ergFile("FILE NAME=x\nDESCRIPTION=Only this\n", {"0 100", "1 100"}));
  ASSERT_NE(exercise, nullptr);
  EXPECT_EQ(exercise->description, "Only this");
}

TEST_F(ErgMrcImport, LevelsFollowTheHeaderFtpOrArePlainWithoutOne) {
  const struct {
    const char* header;
    const char* watts;
    TLegLevel level;
  } cases[] = {{"FTP=200\n", "240", TLegLevel::XL},  // 120 %
               {"FTP=200\n", "242", TLegLevel::XXL}, // 121 %
               {"FTP=199.5\n", "200", TLegLevel::L}, // FTP rounds to 200
               {"", "400", TLegLevel::XS},           // no FTP line
               {"FTP=0\n", "400", TLegLevel::XS}};   // FTP 0 counts as none
  for (const auto& c : cases) {
    const TExercise* exercise =
        import("lvl.erg", ergFile(c.header, {QString("0 ") + c.watts, QString("1 ") + c.watts}));
    ASSERT_NE(exercise, nullptr) << c.header;
    // Both data lines carry the same target, which gives one flat leg; the check also guards the
    // indexing below.
    ASSERT_EQ(exercise->getLegCount(), 1);
    EXPECT_EQ(exercise->sequenceList[0]->legList[0]->legLevel, c.level) << c.header << c.watts;
  }
}

// No FTP is given here: percent targets are graded directly, with 120 still XL and 121 already
// XXL.
TEST_F(ErgMrcImport, MrcPercentLevelsAtTheirBoundaries) {
  const TExercise* exercise =
      import("b.mrc", ergFile("", {"0 120", "1 120", "1 121", "2 121"}, true));
  ASSERT_NE(exercise, nullptr);
  EXPECT_EQ(structureOf(*exercise), "60:120/XL 60:121/XXL");
}

// Four lines form two legs and "2 999" has no partner. If the text section did not end the data,
// "0 hello 5" would be taken as that partner.
TEST_F(ErgMrcImport, AnOddLastLineIsIgnoredAndCourseTextEndsTheData) {
  const TExercise* exercise =
      import("odd.erg", "[COURSE HEADER]\nMINUTES WATTS\n[END COURSE HEADER]\n[COURSE DATA]\n"
                        "0 100\n1 100\n1 150\n2 150\n2 999\n[COURSE TEXT]\n0 hello 5\n");
  ASSERT_NE(exercise, nullptr);
  EXPECT_EQ(structureOf(*exercise), "60:100/XS 60:150/XS");
}

TEST_F(ErgMrcImport, FailuresPostTheirMessageAndLeaveNoWorkoutCurrent) {
  const struct {
    const char* name;
    QString text;
    QString message;
  } cases[] = {
      {"conv.erg", ergFile("", {"0 100", "1 abc"}),
       "Error in file %1: can´t convert ERG/MRC/ZWO-Data: "},
      {"hdr.erg", ergFile("FTP=fast\n", {"0 100", "1 100"}),
       "Error in file %1: can´t convert ERG/MRC/ZWO-Data: "},
      {"empty.erg", ergFile("", {}), "Error in file %1: no ERG/MRC/ZWO-Data found.|"},
      {"nodata.erg", "[COURSE HEADER]\nMINUTES WATTS\n[END COURSE HEADER]\n",
       "Unknown Import-Format in %1"},
  };
  for (const auto& c : cases) {
    // Context, importer and outcome are local and hide the fixture's, so no case sees state left
    // by the one before.
    TFakeImportContext window;
    TWorkoutImporter importer(window);
    const QString file = writeText(dir, c.name, c.text);
    const TImportOutcome outcome = importer.importWorkoutFile(file);
    EXPECT_EQ(outcome.result, kImportFailed) << c.name;
    EXPECT_EQ(outcome.workout, nullptr) << c.name;
    // A reader ran: the window's workout goes all the same.
    EXPECT_TRUE(outcome.replacesCurrent) << c.name;
    const QStringList errors = importErrorTexts(outcome.messages);
    // Exactly one error per failure; an assertion, because the first entry is read next.
    ASSERT_EQ(errors.size(), 1) << c.name;
    // The file's path fills the placeholder, and only the beginning is compared because the
    // message may go on after it.
    EXPECT_TRUE(errors[0].startsWith(c.message.arg(file))) << errors[0];
    EXPECT_FALSE(outcome.requests.offerMedia) << c.name;
  }
  // The conversion and empty-data messages ask for the file at the support address.
  TFakeImportContext window;
  const TImportOutcome failed =
      TWorkoutImporter(window).importWorkoutFile(writeText(dir, "c.erg", cases[0].text));
  EXPECT_TRUE(importErrorTexts(failed.messages)[0].contains(
      "send us the file to support@example.org to allow"));
}

// End time (minutes) and targets of the complete pairs, read without the
// importer: total seconds and highest target.
std::pair<int, int> summaryOf(const QString& path) {
  QFile file(path);
  // Not an ASSERT, since those return without a value and cannot stand in a function that returns
  // one.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  QStringList data;
  bool inData = false;
  for (QString line : lines) {
    // Leading blanks would otherwise give an empty first field when the line is split, shifting
    // time and target.
    line = line.trimmed();
    // Tested before the general bracket case, which would match this line too and switch the data
    // off.
    if (line.startsWith("[COURSE DATA]")) inData = true;
    else if (line.startsWith("[")) inData = false;
    else if (inData && !line.isEmpty()) data << line;
  }
  int seconds = 0;
  int peak = 0;
  // Steps by pairs; the bound drops an odd last line, as the importer does.
  for (int i = 0; i + 1 < data.size(); i += 2) {
    const QStringList start = data[i].split(QRegularExpression("\\s+"));
    const QStringList end = data[i + 1].split(QRegularExpression("\\s+"));
    // Overwritten rather than summed: end times are absolute, so the last pair's end is the whole
    // duration. An end of 2.55 minutes gives 153 s.
    seconds = int(std::lround(end[0].toDouble() * 60));
    // toInt yields 0 for text with a decimal point, so only whole-number targets count towards the
    // peak.
    peak = std::max({peak, start[1].toInt(), end[1].toInt()});
  }
  return {seconds, peak};
}

TEST(ErgMrcSamples, RealFilesImportWithTheirDurationAndPeak) {
  for (const char* name : {"over-unders.erg", "over-unders.mrc", "10-minute-ramp-test.mrc",
                           "sweet-spot-and-sprints-60mns.mrc"}) {
    const QString path = validationFile(QString("workouts/") + name);
    TFakeImportContext ctx;
    const TImportOutcome outcome = TWorkoutImporter(ctx).importWorkoutFile(path);
    ASSERT_NE(outcome.workout, nullptr) << name;
    EXPECT_TRUE(outcome.messages.empty()) << name;
    const auto [seconds, peak] = summaryOf(path);
    EXPECT_EQ(outcome.workout->getDuration(), seconds) << name;
    // The expected scale comes from the importer's own helper, so this checks that the right peak
    // was used; the figure itself is pinned by the ramp test's 350 for a peak of 300.
    EXPECT_EQ(outcome.workout->maxLevelRatioDisplay, *TImportSteps::maxRatioScaleFor(peak)) << name;
  }
  // The ramp test: ten one-minute steps from 80 % to 170 %.
  TFakeImportContext ctx;
  const TImportOutcome outcome =
      TWorkoutImporter(ctx).importWorkoutFile(validationFile("workouts/10-minute-ramp-test.mrc"));
  ASSERT_NE(outcome.workout, nullptr);
  // Shows the grading across its range: 110 and 120 share XL, 130 to 150 are XXL, and XXXL is
  // reached by 160.
  EXPECT_EQ(structureOf(*outcome.workout),
            "60:80/M 60:90/M 60:100/L 60:110/XL 60:120/XL 60:130/XXL 60:140/XXL 60:150/XXL "
            "60:160/XXXL 60:170/XXXL");
  EXPECT_EQ(outcome.workout->name, "10 Minute Ramp Test - ergdb");
}

}  // namespace
