// ZWO documents: blocks to legs and sequences, failures, repairs, texts,
// naming of downloaded documents and the real sample files.

#include "import_test_support.h"
#include "model/workout/import/workout_importer.h"
#include "test_paths.h"

#include <QStringEncoder>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Wraps the blocks in a minimal document and cuts it into the lines importZWO takes. The header
// becomes children of workout_file, ahead of workout. The library-code test replaces the line with
// the name W, so a change to it here must be made there too.
QStringList zwoLines(const QString& blocks, const QString& header = QString()) {
  return QString("<workout_file>\n  <name>W</name>\n" + header + "  <workout>\n" + blocks +
                 "\n  </workout>\n</workout_file>")
      .split('\n');
}

// read imports with mode 0, messages on and an empty path. The importer lives as long as the test
// and its record keeps messages across reads, so tests that count errors after an earlier import
// reset the record first.
class ZwoImport : public ::testing::Test {
protected:
  // Reads blocks into a new current workout; returns the result.
  int read(const QString& blocks, const QString& header = QString(), int ftp = 300) {
    exercise = &ctx.newExercise();
    return importer.importZWO(*exercise, QString(), ftp, 0, true, zwoLines(blocks, header));
  }
  // The error texts the readers posted since the record was last cleared.
  QStringList errors() { return importErrorTexts(importer.record().messages); }
  // ctx has to be declared before importer, because members are initialised in declaration order
  // and the importer is built from ctx.
  TFakeImportContext ctx;
  TWorkoutImporter importer{ctx};
  TExercise* exercise = nullptr;
};

// A steady block with PowerLow and PowerHigh takes their mean, 0.5 and 0.7 giving 60. A warm-up
// runs upwards and a cool-down downwards whichever attribute is larger, while a Ramp runs as
// written. A ramp has the level of its start: 45>75 is XS, 75>45 is S. Repeat is capped at 1000,
// and an unknown block leaves no leg.
TEST_F(ZwoImport, EveryBlockKind) {
  // The last power of an interval block is that of its off leg, so the free ride after 150 and 45
  // runs at 45; with nothing before it, a free ride gets 50. FlatRoad sets the level and not the
  // power.
  const struct {
    const char* blocks;
    const char* structure;
  } cases[] = {
      {R"(<SteadyState Duration="600" Power="0.75"/>)", "600:75/S"},
      {R"(<SteadyState Duration="60" PowerLow="0.5" PowerHigh="0.7"/>)", "60:60/S"},
      {R"(<SteadyState Duration="60" PowerHigh="0.7"/>)", "60:70/S"},
      {R"(<SolidState Duration="59.5" Power="0.925"/>)", "60:92/L"},  // halves to even
      {R"(<Warmup Duration="300" PowerLow="0.75" PowerHigh="0.45"/>)", "300:45>75/XS"},
      {R"(<Cooldown Duration="300" PowerLow="0.45" PowerHigh="0.75"/>)", "300:75>45/S"},
      {R"(<Ramp Duration="300" PowerLow="0.45" PowerHigh="0.75"/>)", "300:45>75/XS"},
      {R"(<Ramp Duration="300" PowerLow="0.75" PowerHigh="0.45"/>)", "300:75>45/S"},
      {R"(<Warmup Duration="60" Power="0.6"/>)", "60:60>60/S"},
      {R"(<IntervalsT Repeat="5" OnDuration="60" OffDuration="120" OnPower="1.2" OffPower="0.5"/>)",
       "60:120/XL 120:50/XS x5"},
      {R"(<IntervalsT OnDuration="30" OffDuration="30" OnPower="1.0" OffPower="0.4"/>)",
       "30:100/L 30:40/XS"},
      {R"(<IntervalsT Repeat="99999999" OnDuration="1" OffDuration="1" OnPower="1" OffPower="1"/>)",
       "1:100/L 1:100/L x1000"},
      // Free ride: its target, else the last power with the level of its
      // resistance zone.
      {R"(<SteadyState Duration="60" Power="0.8"/><FreeRide Duration="600"/>)",
       "60:80/M 600:80/S"},
      {R"(<FreeRide Duration="600" FlatRoad="7"/>)", "600:50/XXL"},
      {R"(<FreeRide Duration="60" Target="1.1"/>)", "60:110/XL"},
      {R"(<IntervalsT Repeat="2" OnDuration="10" OffDuration="20" OnPower="1.5" OffPower="0.45"/>
          <FreeRide Duration="30"/>)",
       "10:150/XXL 20:45/XS x2 | 30:45/S"},
      {R"(<Unknown Duration="60" Power="0.5"/><SteadyState Duration="60" Power="0.5"/>)",
       "60:50/XS"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(read(c.blocks), kImported) << c.blocks;
    EXPECT_EQ(structureOf(*exercise), c.structure) << c.blocks;
  }
}

// Steady blocks and free rides join the sequence in progress. A ramp ends it, so the steady block
// after the warm-up opens the third sequence, and two cool-downs in a row stay two sequences. The
// free ride repeats the 70 % before it.
TEST_F(ZwoImport, SteadyBlocksShareASequenceRampsAndIntervalsStartTheirOwn) {
  ASSERT_EQ(read(R"(<SteadyState Duration="60" Power="0.5"/>
                    <SteadyState Duration="60" Power="0.6"/>
                    <Warmup Duration="60" PowerLow="0.4" PowerHigh="0.6"/>
                    <SteadyState Duration="60" Power="0.7"/>
                    <FreeRide Duration="60"/>
                    <Cooldown Duration="60" PowerLow="0.6" PowerHigh="0.4"/>
                    <Cooldown Duration="60" PowerLow="0.5" PowerHigh="0.3"/>)"),
            kImported);
  EXPECT_EQ(structureOf(*exercise),
            "60:50/XS 60:60/S | 60:40>60/XS | 60:70/S 60:70/S | 60:60>40/S | 60:50>30/XS");
  // A ramp's sequence is named after its block as written.
  EXPECT_EQ(exercise->sequenceList[1]->name, "Warmup");
  EXPECT_EQ(exercise->sequenceList[4]->name, "Cooldown");
  // A warm-up first takes the first, still empty sequence.
  ASSERT_EQ(read(R"(<Warmup Duration="60" Power="0.5"/><SteadyState Duration="60" Power="0.5"/>)"),
            kImported);
  EXPECT_EQ(structureOf(*exercise), "60:50>50/XS | 60:50/XS");
}

TEST_F(ZwoImport, PeakSetsTheChartScaleAndTheWorkoutIsMarked) {
  // The document names no sportType, so Run is expected from the rider made here.
  ctx.makeRider(1, "Run", 250);
  // The steady block's 110 % is the highest load that counts and gives a scale of 120. The 1.6 in
  // PowerLow and the free ride's 3.0 lie far above it and would show if they were counted.
  ASSERT_EQ(read(R"(<Cooldown Duration="60" PowerLow="1.6" PowerHigh="0.5"/>
                    <SteadyState Duration="60" Power="1.1"/>
                    <FreeRide Duration="60" Target="3.0"/>)"),
            kImported);
  // The cool-down's peak is its PowerHigh (0.5), free rides do not count.
  EXPECT_EQ(exercise->maxLevelRatioDisplay, 120);
  const TImportRequests& asked = importer.record().requests;
  EXPECT_EQ(asked.editorMaxRatio, 120);
  EXPECT_TRUE(exercise->ratioExercise);
  EXPECT_TRUE(exercise->importedExercise);
  EXPECT_EQ(exercise->exerciseLevel, TExerciseLevel::ALL);
  EXPECT_EQ(exercise->exerciseType, TExerciseType::MISC);
  EXPECT_EQ(exercise->sportType, "Run");
  EXPECT_EQ(asked.startPos, -1);
  EXPECT_EQ(asked.simpleExercise, false);
  EXPECT_TRUE(exercise->filename.isEmpty());  // no file, no file name
  EXPECT_TRUE(asked.prepareDisplay);
  // The media selector is the caller's to offer.
  EXPECT_FALSE(asked.offerMedia);
}

// A range gives its mean, (80 + 95) / 2 = 87.5, expected as 88; without any cadence the leg has 0.
// In interval blocks Cadence wins over OnCadence, 110 over 100, for the on leg. The off leg takes
// CadenceResting or OffCadence, and a CadenceLow and CadenceHigh pair leaves it at 0.
TEST_F(ZwoImport, CadenceRules) {
  ASSERT_EQ(read(R"(<SteadyState Duration="60" Power="0.5" Cadence="90"/>
                    <SteadyState Duration="60" Power="0.5" CadenceLow="80" CadenceHigh="95"/>
                    <SteadyState Duration="60" Power="0.5" CadenceHigh="99.6"/>
                    <SteadyState Duration="60" Power="0.5"/>
                    <IntervalsT OnDuration="1" OffDuration="1" OnPower="1" OffPower="0.5"
                                OnCadence="100" CadenceResting="85"/>
                    <IntervalsT OnDuration="1" OffDuration="1" OnPower="1" OffPower="0.5"
                                Cadence="110" OnCadence="100" OffCadence="70.4"/>
                    <IntervalsT OnDuration="1" OffDuration="1" OnPower="1" OffPower="0.5"
                                CadenceLow="90" CadenceHigh="100"/>)"),
            kImported);
  QStringList rpms;
  for (const TLeg* leg : exercise->getAllLegs()) rpms << QString::number(leg->rpm);
  EXPECT_EQ(rpms.join(' '), "90 88 100 0 100 85 110 70 95 0");
}

// One block without power rejects the whole document, even after a good block or when just the on
// power of an interval is missing; no partial workout is accepted.
TEST_F(ZwoImport, MissingPowerFailsTheWholeImport) {
  for (const char* blocks :
       {R"(<SteadyState Duration="60" Power="0.5"/><SteadyState Duration="600"/>)",
        R"(<Ramp Duration="60"/>)",
        R"(<IntervalsT Repeat="2" OnDuration="60" OffDuration="60" OffPower="0.5"/>)"}) {
    importer.record() = {};
    EXPECT_EQ(read(blocks), kImportFailed) << blocks;
    ASSERT_EQ(errors().size(), 1) << blocks;
    EXPECT_TRUE(errors()[0].startsWith("Error in file : no ERG/MRC/ZWO-Data found.|If "))
        << errors()[0];
  }
  // A free ride needs no power.
  EXPECT_EQ(read(R"(<FreeRide Duration="60"/>)"), kImported);
  // Without blocks there is no data either; a silencing mode posts nothing.
  exercise = &ctx.newExercise();
  importer.record() = {};
  // Called directly, because read fixes mode and messages. Mode 2 silences the first call although
  // messages are on, and the false flag silences the second in mode 0; either is enough.
  EXPECT_EQ(importer.importZWO(*exercise, QString(), 300, 2, true, zwoLines("")), kImportFailed);
  EXPECT_EQ(importer.importZWO(*exercise, QString(), 300, 0, false, zwoLines("")), kImportFailed);
  EXPECT_TRUE(importer.record().messages.empty());
}

TEST_F(ZwoImport, BrokenDocumentsAreReported) {
  TLogCapture log;
  EXPECT_EQ(read("<SteadyState Duration=\"60\" Power=\"0.5\">"), kImportFailed);
  ASSERT_EQ(errors().size(), 1);
  EXPECT_TRUE(errors()[0].startsWith("Unknown Import-Format in |")) << errors()[0];
  EXPECT_TRUE(errors()[0].endsWith("Thanks for your support."));
  EXPECT_TRUE(log.contains("Unknown Import-Format "));
  // A value that is no number fails while the blocks are read.
  importer.record() = {};
  EXPECT_EQ(read(R"(<SteadyState Duration="long" Power="0.5"/>)"), kImportFailed);
  EXPECT_EQ(errors().size(), 1);
  EXPECT_TRUE(log.contains("Unknown Import-Format (2) "));
}

// The first text event becomes the leg's comment and the later one is not added. A bracket of four
// numbers is cut out and spread over the level fields; the blank before it stays, hence the
// trailing blank in the comment. An interval block's text goes to its sequence, not its legs. In
// the description an empty line becomes a bar and a single line feed stays.
TEST_F(ZwoImport, DescriptionsAndTextEvents) {
  ASSERT_EQ(read(R"(<SteadyState Duration="60" Power="0.5">
                      <textevent timeoffset="0" message="Spin [150/120/3/4]"/>
                      <textevent timeoffset="30" message="second"/>
                    </SteadyState>
                    <FreeRide Duration="60"><textevent message="Free [1/2/3/4]"/></FreeRide>
                    <IntervalsT OnDuration="1" OffDuration="1" OnPower="1" OffPower="0.5">
                      <textevent message="Go hard"/></IntervalsT>)",
                 "  <author>Coach</author>\n  <description>One\n\nTwo\nthree</description>\n"),
            kImported);
  EXPECT_EQ(exercise->name, "W");
  EXPECT_EQ(exercise->author, "Coach");
  EXPECT_EQ(exercise->description, "One|Two\nthree");
  const TLeg& steady = *exercise->sequenceList[0]->legList[0];
  EXPECT_EQ(steady.comment, "Spin ");
  EXPECT_EQ(steady.levelRatio5s, 150);
  EXPECT_EQ(steady.levelRatio1m, 120);
  EXPECT_EQ(steady.levelResistanceAlt2, 4);
  const TLeg& free = *exercise->sequenceList[0]->legList[1];
  EXPECT_EQ(free.comment, "Free [1/2/3/4]");  // no bracket check for free rides
  EXPECT_EQ(free.levelRatio5s, -1);
  EXPECT_EQ(exercise->sequenceList[1]->comment, "Go hard");
  EXPECT_EQ(exercise->sequenceList[1]->legList[0]->comment, "");
}

// For such a run the ftp argument is the threshold pace in seconds per km, and a leg lasts metres
// / 1000 * pace / power. The warm-up's mean of 0.75 gives 300 / 0.75 = 400 s, the interval's 500 m
// at 1.25 give 120 s and its 100 m at 0.5 give 60 s.
TEST_F(ZwoImport, RunDistancesOfTodaysPlanBecomeDurations) {
  // Conversion needs this tag in the document and pace 2 on the block. The last block of the first
  // import lacks the one, the second import the other.
  const QString plan =
      "  <sportType>Run</sportType>\n  <tags><tag name=\"Today's Plan\"/></tags>\n";
  // 2 km at 100 % with 300 s per km: 600 s; at 80 %: 750 s. A ramp converts
  // with its mean; pace other than 2 keeps the duration.
  ASSERT_EQ(read(R"(<SteadyState Duration="2000" Power="1.0" pace="2"/>
                    <SteadyState Duration="2000" Power="0.8" pace="2"/>
                    <Warmup Duration="1000" PowerLow="0.5" PowerHigh="1.0" pace="2"/>
                    <IntervalsT OnDuration="500" OffDuration="100" OnPower="1.25" OffPower="0.5" pace="2"/>
                    <SteadyState Duration="2000" Power="1.0" pace="1"/>)",
                 plan, 300),
            kImported);
  QStringList durations;
  for (const TLeg* leg : exercise->getAllLegs()) durations << QString::number(leg->duration);
  EXPECT_EQ(durations.join(' '), "600 750 400 120 60 2000");
  // Without the plan tag the attribute stays a duration.
  ASSERT_EQ(read(R"(<SteadyState Duration="2000" Power="1.0" pace="2"/>)",
                 "  <sportType>run</sportType>\n", 300),
            kImported);
  EXPECT_EQ(exercise->getDuration(), 2000);
}

// The first ampersand decides for the whole line. With a semicolon at most five characters after
// it, as in the quot reference, the line is left alone. Otherwise each ampersand is escaped, so a
// reference further on that was already correct is escaped a second time.
TEST(ZwoRepair, AmpersandsOfALine) {
  const struct {
    const char* line;
    const char* repaired;
  } cases[] = {
      {"<name>Tom & Jerry</name>", "<name>Tom &amp; Jerry</name>"},
      {"<name>A &amp; B & C</name>", "<name>A &amp; B & C</name>"},  // first "&" decides
      {"<name>A & B &amp; C</name>", "<name>A &amp; B &amp;amp; C</name>"},
      {"<name>&quot;x&quot;</name>", "<name>&quot;x&quot;</name>"},  // ";" five after
      {"<name>&#8217;</name>", "<name>&amp;#8217;</name>"},        // ";" six after
      {"<name>no amp</name>", "<name>no amp</name>"},
  };
  for (const auto& c : cases) EXPECT_EQ(TWorkoutImporter::repairAmpersands(c.line), c.repaired);
}

// The same text goes in twice: through importWorkoutFile, which repairs the lines it reads from
// disk, and through importZWO with lines in hand, which does not. The author shows the difference:
// the literal reference from the file, the resolved character U+2019 (decimal 8217) from the given
// lines.
TEST(ZwoFile, AmpersandsAreRepairedInFilesButNotInGivenLines) {
  QTemporaryDir dir;
  const QString text =
      "<workout_file>\n<name>Over & Under</name>\n<author>It&#8217;s me</author>\n<workout>\n"
      "<SteadyState Duration=\"60\" Power=\"0.5\"/>\n</workout>\n</workout_file>\n";
  const QString path = writeText(dir, "amp.zwo", text);
  TFakeImportContext ctx;
  const TImportOutcome outcome = TWorkoutImporter(ctx).importWorkoutFile(path);
  ASSERT_NE(outcome.workout, nullptr);
  EXPECT_EQ(outcome.workout->name, "Over & Under");
  // A reference whose ";" lies six characters on counts as a bare "&".
  EXPECT_EQ(outcome.workout->author, "It&#8217;s me");
  EXPECT_EQ(outcome.workout->filename, "/workouts/amp.zwo.sptx");
  EXPECT_TRUE(importErrorTexts(outcome.messages).isEmpty());

  TExercise exercise;
  EXPECT_EQ(TWorkoutImporter(ctx).importZWO(exercise, QString(), 300, 0, true, text.split('\n')),
            kImported);
  EXPECT_EQ(exercise.author, QString::fromUtf8("It\u2019s me"));
}

// 1000 m at full power last as many seconds as the pace per km, so the total shows which pace was
// passed on. A rider who exists but is not ticked is ignored and 360 applies; ticked, the rider's
// 240 is used. The sport is accepted in lower case.
TEST(ZwoFile, DispatcherGivesTheTickedRidersFtp) {
  QTemporaryDir dir;
  const QString path = writeText(
      dir, "plan.zwo",
      "<workout_file><sportType>run</sportType><tags><tag name=\"Today's Plan\"/></tags>"
      "<workout><SteadyState Duration=\"1000\" Power=\"1\" pace=\"2\"/></workout></workout_file>");
  const struct {
    bool rider;
    bool tick;
    int seconds;
  } cases[] = {{false, false, 360}, {true, false, 360}, {true, true, 240}};
  for (const auto& c : cases) {
    TFakeImportContext ctx;
    if (c.rider) ctx.makeRider(1, "Run", 240);
    ctx.tick1 = c.tick;
    const TImportOutcome outcome = TWorkoutImporter(ctx).importWorkoutFile(path);
    ASSERT_NE(outcome.workout, nullptr);
    EXPECT_EQ(outcome.workout->getDuration(), c.seconds) << c.rider << c.tick;
  }
}

// The file's lines are decoded once, by the file reader; the declaration's
// encoding must not decode them again ("Café" became "CafÃ©").
TEST(ZwoFile, DeclaredEightBitEncodingsAreDecodedOnce) {
  QTemporaryDir dir;
  // The en dash exists in windows-1252 and UTF-8 but not in Latin-1, so the first row swaps it for
  // a hyphen before encoding; toLatin1 could not keep it.
  const QString body = QString::fromUtf8("<workout_file><name>Café – Über</name><author>Zoë</author>"
                                         "<workout><SteadyState Duration=\"60\" Power=\"0.5\"/></workout></workout_file>");
  // The declarations also vary in form: double quotes, single quotes and a blank before the end.
  // In the last row a UTF-8 byte order mark contradicts the declared encoding, and the mark has to
  // win.
  const struct {
    const char* name;
    QByteArray bytes;
    QString expected;
  } cases[] = {
      {"latin1.zwo", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" +
                         QString(body).replace(QString::fromUtf8(" – "), " - ").toLatin1(),
       QString::fromUtf8("Café - Über")},
      {"cp1252.zwo", "<?xml version='1.0' encoding='windows-1252'?>\n" +
                         QStringEncoder("windows-1252").encode(body),
       QString::fromUtf8("Café – Über")},
      {"utf8.zwo", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n" + body.toUtf8(),
       QString::fromUtf8("Café – Über")},
  };
  for (const auto& c : cases) {
    QFile file(dir.filePath(c.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    // The file must be closed before the import, so that buffered bytes are on disk when the
    // importer opens it by name.
    file.close();
    TFakeImportContext ctx;
    const TImportOutcome outcome = TWorkoutImporter(ctx).importWorkoutFile(file.fileName());
    ASSERT_NE(outcome.workout, nullptr)
        << c.name << ": " << importErrorTexts(outcome.messages).join("; ");
    EXPECT_EQ(outcome.workout->name, c.expected) << c.name;
    EXPECT_EQ(outcome.workout->author, QString::fromUtf8("Zoë")) << c.name;
  }
  // Lines handed over by a download are decoded text as well.
  TFakeImportContext ctx;
  TWorkoutImporter importer(ctx);
  TExercise& exercise = ctx.newExercise();
  ASSERT_EQ(importer.importZWO(exercise, QString(), 300, 0, true,
                               {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", body}),
            kImported);
  EXPECT_EQ(exercise.name, QString::fromUtf8("Café – Über"));
}

// Opening the library's workout is the window's (the import adapter's tests).
TEST(ZwoLibraryCode, ACodeTheLibraryHoldsTakesTheWorkoutsPlace) {
  // The second name lacks the closing bracket, and the code then runs to the end of the name. Two
  // library rows redirect just as one does; with no row the document is imported as usual.
  const struct {
    const char* name;
    const char* code;
    int rows;
    int result;
  } cases[] = {{"Tempo [CODE:abc] x", "abc", 1, kOpenedByCode},
               {"Tempo [CODE:abc", "abc", 2, kOpenedByCode},
               {"Tempo [CODE:zzz]", "zzz", 0, kImported}};
  for (const auto& c : cases) {
    TFakeImportContext ctx;
    TLogCapture log;
    ctx.libraryRowsByCode[c.code] = c.rows;
    TExercise exercise;
    const QStringList lines = zwoLines(R"(<SteadyState Duration="60" Power="0.5"/>)")
                                  .replaceInStrings("<name>W</name>",
                                                    QString("<name>%1</name>").arg(c.name));
    TWorkoutImporter importer(ctx);
    EXPECT_EQ(importer.importZWO(exercise, QString(), 300, 0, true, lines), c.result) << c.name;
    // The code is recorded whether or not the library holds it; openByCode is what marks the
    // redirect.
    EXPECT_EQ(importer.record().libraryCode, c.code) << c.name;
    EXPECT_EQ(importer.record().openByCode, c.result == kOpenedByCode) << c.name;
    EXPECT_TRUE(log.contains(QString("Found code in exercise ") + c.name));
    // The redirected workout is not shown.
    EXPECT_EQ(importer.record().requests.prepareDisplay, c.result == kImported) << c.name;
  }
}

// importZWOText names the workout after a successful read: prefix, ISO date and title, and a file
// name with a compact date and underscores. The second argument, here the word ignored, shows up
// in neither. The whole document may be a single line.
TEST(ZwoDownloads, TextIsLaidOutAndTheWorkoutNamed) {
  TFakeImportContext ctx;
  ctx.importDate = TDateTimeUtils::encodeDate(2024, 3, 7);
  TWorkoutImporter importer(ctx);
  const QString text =
      "<workout_file><name>Tempo Ride</name><workout><SteadyState Duration=\"60\" "
      "Power=\"0.5\"/></workout></workout_file>";
  TExercise& current = ctx.newExercise();
  ASSERT_EQ(importer.importZWOText(current, "ignored", 300, 0, true, text, "TP "), kImported);
  EXPECT_EQ(current.name, "TP 2024-03-07 Tempo Ride");
  EXPECT_EQ(current.filename, "/workouts/TP_20240307_Tempo_Ride.sptx");
  EXPECT_EQ(importer.record().requests.editorName, current.name);
  EXPECT_TRUE(importer.record().requests.offerMedia);
  EXPECT_TRUE(importer.record().requests.hideHourglass);

  // In bulk the name stays and no media are asked for.
  ctx.bulk = true;
  // Cleared so that offerMedia, set by the first import, cannot be taken for a request of the bulk
  // import.
  importer.record() = {};
  TExercise other;
  ASSERT_EQ(importer.importZWOText(other, "", 300, 0, true, text, "TP "), kImported);
  EXPECT_EQ(other.name, "Tempo Ride");
  EXPECT_FALSE(importer.record().requests.offerMedia);
  EXPECT_EQ(importer.record().requests.editorName, "Tempo Ride");
  // A failed document is not named.
  TExercise broken;
  EXPECT_EQ(importer.importZWOText(broken, "", 300, 0, true, "<workout_file>", "TP "),
            kImportFailed);
  EXPECT_TRUE(broken.name.isEmpty());
}

// Total seconds of a ZWO file read without the importer.
int independentDuration(const QString& path) {
  QFile file(path);
  // EXPECT and not ASSERT, since fatal assertions may be used only in functions returning void.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  int total = 0;
  // Depth 1 is workout_file, 2 is workout and 3 a block, so text events inside a block, at depth
  // 4, add nothing.
  int depth = 0;
  bool inWorkout = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      ++depth;
      if (xml.name() == QLatin1String("workout")) inWorkout = true;
      else if (inWorkout && depth == 3) {
        const auto a = xml.attributes();
        // Repeat or OnDuration marks a block as intervals, and a missing Repeat means once, as in
        // the importer. An absent duration converts to 0 and adds nothing to the total.
        if (a.hasAttribute("Repeat") || a.hasAttribute("OnDuration")) {
          const int repeat = a.hasAttribute("Repeat") ? a.value("Repeat").toInt() : 1;
          total += repeat * (int(std::lround(a.value("OnDuration").toDouble())) +
                             int(std::lround(a.value("OffDuration").toDouble())));
        } else {
          total += int(std::lround(a.value("Duration").toDouble()));
        }
      }
    } else if (xml.isEndElement()) {
      if (xml.name() == QLatin1String("workout")) inWorkout = false;
      --depth;
    }
  }
  // atEnd is also true after a parse error, so a broken file would leave the loop early with a
  // partial total; this check brings that to light.
  EXPECT_FALSE(xml.hasError()) << xml.errorString();
  return total;
}

TEST(ZwoSamples, PublicFilesImportWithTheirTotalDuration) {
  for (const char* name : {"04-thursday-interval-spike.zwo", "around-80-pct.zwo",
                           "new-century-w1-saturday.zwo", "new-century-w2-sunday.zwo",
                           "vo2-30on-20off-x16x3.zwo"}) {
    const QString path = validationFile(QString("workouts/") + name);
    TFakeImportContext ctx;
    const TImportOutcome outcome = TWorkoutImporter(ctx).importWorkoutFile(path);
    ASSERT_NE(outcome.workout, nullptr) << name;
    EXPECT_TRUE(importErrorTexts(outcome.messages).isEmpty()) << name;
    const int expected = independentDuration(path);
    // Two zeros would compare equal below, so a file in which no block was found must fail here.
    EXPECT_GT(expected, 0) << name;
    EXPECT_EQ(outcome.workout->getDuration(), expected) << name;
  }
  TFakeImportContext ctx;
  const TImportOutcome outcome =
      TWorkoutImporter(ctx).importWorkoutFile(validationFile("workouts/vo2-30on-20off-x16x3.zwo"));
  ASSERT_NE(outcome.workout, nullptr);
  // The layout adds up to one hour: 3 * 16 * (30 + 20) = 2400 s of intervals, 3 * 360 = 1080 s
  // around them and 120 s of cool-down.
  EXPECT_EQ(structureOf(*outcome.workout),
            "360:50>70/XS | 30:130/XXL 20:40/XS x16 | 360:50/XS | 30:130/XXL 20:40/XS x16 | "
            "360:50/XS | 30:130/XXL 20:40/XS x16 | 120:60>40/S");
  EXPECT_EQ(outcome.workout->name, "VO2 Max Intervals - 30on/20off x 16 x 3");
  // The highest load, 130 %, gives a scale of 150, where 110 % gave 120 in the peak test.
  EXPECT_EQ(outcome.workout->maxLevelRatioDisplay, 150);
}

}  // namespace
