// Legs no ride can hold: negative durations (a backwards ERG time, a ZWO
// duration of -300, negative JSON durations), absurd ones ("1e12" minutes)
// and intervals repeated zero times. Each importer refuses them with its
// conversion message and leaves no such workout current.

#include "import_test_support.h"
#include "model/workout/import/workout_importer.h"
#include "test_paths.h"

#include <gtest/gtest.h>

namespace {

struct TBadLegCase {
  const char* file;     // written into the test folder, or taken from the bad inputs
  const char* content;  // nullptr: the bad input of that name
  const char* message;  // start of the one error text, after the path where it holds one
};

const TBadLegCase kBadLegs[] = {
    {"01-erg-backwards-time.erg", nullptr, "Error in file %1: can´t convert ERG/MRC/ZWO-Data: a leg of -180 s"},
    {"01-zwo-negative-duration.zwo", nullptr, "Unknown Import-Format in %1|a leg of -60 s"},
    {"01-trainerday-negative-duration.json", nullptr, "Unknown Import-Format in /workouts/01-trainerday-negative-duration.sptx|a leg of -600 s"},
    {"01-xert-negative-duration.json", nullptr, "Unknown Import-Format in /workouts/01-xert-negative-duration.sptx|a leg of -1200 s"},
    {"years.erg", "[COURSE HEADER]\nMINUTES WATTS\n[END COURSE HEADER]\n[COURSE DATA]\n0 100\n1e12 100\n[END COURSE DATA]\n",
     "Error in file %1: can´t convert ERG/MRC/ZWO-Data: a leg of 6e+13 s"},
    {"huge.zwo", "<workout_file><workout><SteadyState Duration=\"1e12\" Power=\"0.5\"/></workout></workout_file>",
     "Unknown Import-Format in %1|a leg of 2147483647 s"},
    {"negative_on.zwo", "<workout_file><workout><IntervalsT Repeat=\"3\" OnDuration=\"-30\" OffDuration=\"30\" OnPower=\"1\" OffPower=\"0.5\"/></workout></workout_file>",
     "Unknown Import-Format in %1|a leg of -30 s"},
    // Powers no workout has; the ramp's pair overflowed an int when averaged.
    {"power_overflow.zwo", "<workout_file><workout><Ramp Duration=\"60\" PowerLow=\"21474836.47\" PowerHigh=\"0.4\"/></workout></workout_file>",
     "Unknown Import-Format in %1|a target of 2147483647 % of the FTP"},
    {"power_huge.zwo", "<workout_file><workout><SteadyState Duration=\"60\" Power=\"1e300\"/></workout></workout_file>",
     "Unknown Import-Format in %1|a target of 1e+302 % of the FTP"},
    {"power_negative.zwo", "<workout_file><workout><IntervalsT Repeat=\"2\" OnDuration=\"30\" OffDuration=\"30\" OnPower=\"1\" OffPower=\"-0.5\"/></workout></workout_file>",
     "Unknown Import-Format in %1|a target of -50 % of the FTP"},
};

TEST(LegSanity, NegativeAndAbsurdLegsAreRefusedByEveryImporter) {
  QTemporaryDir dir;
  for (const TBadLegCase& c : kBadLegs) {
    TFakeImportContext ctx;
    ctx.makeRider(1, "Road", 250);
    ctx.tick1 = true;
    TWorkoutImporter importer(ctx);
    QString path = dir.filePath(c.file);
    if (c.content) path = writeText(dir, c.file, c.content);
    else ASSERT_TRUE(QFile::copy(validationFile(QString("bad-inputs/") + c.file), path)) << c.file;
    const TImportOutcome outcome = importer.importWorkoutFile(path);
    EXPECT_EQ(outcome.result, kImportFailed) << c.file;
    EXPECT_EQ(outcome.workout, nullptr) << c.file;
    const QStringList errors = importErrorTexts(outcome.messages);
    ASSERT_EQ(errors.size(), 1) << c.file << ": " << errors.join("; ");
    EXPECT_TRUE(errors[0].startsWith(QString(c.message).arg(path))) << c.file << ": " << errors[0];
    EXPECT_FALSE(outcome.requests.offerMedia) << c.file;
  }
}

TEST(LegSanity, LegsUpToADayAreTaken) {
  QTemporaryDir dir;
  TFakeImportContext ctx;
  TWorkoutImporter importer(ctx);
  const TImportOutcome outcome = importer.importWorkoutFile(writeText(
      dir, "day.erg",
      "[COURSE HEADER]\nMINUTES WATTS\n[END COURSE HEADER]\n[COURSE DATA]\n0 100\n1440 100\n[END COURSE DATA]\n"));
  ASSERT_NE(outcome.workout, nullptr);
  EXPECT_EQ(structureOf(*outcome.workout), "86400:100/XS");
  EXPECT_TRUE(outcome.messages.empty());
}

// Zero or negative rounds would keep legs in the library's duration that the
// ride skips: such intervals are ridden once.
TEST(LegSanity, IntervalsRepeatedZeroTimesAreRiddenOnce) {
  for (const char* repeat : {"0", "-4"}) {
    TFakeImportContext ctx;
    TWorkoutImporter importer(ctx);
    TExercise& exercise = ctx.newExercise();
    const QStringList lines{QString("<workout_file><workout><IntervalsT Repeat=\"%1\" OnDuration=\"30\" "
                                    "OffDuration=\"60\" OnPower=\"1.2\" OffPower=\"0.5\"/></workout></workout_file>")
                                .arg(repeat)};
    ASSERT_EQ(importer.importZWO(exercise, QString(), 300, 0, true, lines), kImported) << repeat;
    EXPECT_EQ(exercise.sequenceList.back()->loops, 1) << repeat;
    EXPECT_EQ(exercise.getDuration(), 90) << repeat;
  }
}

}  // namespace
