/*
 * Saves workouts to files, reads them back and compares the result with expected bytes, field
 * values, log lines and the files left on disk. The fixture gives a test its own temporary folder
 * tree, and small helpers write raw files, read them into a TExerciseList and save a TExercise
 * again. Most checks go round in that order: bytes or an object in memory, then a save or a read,
 * then a second read to show that nothing was lost. The rest feed in damaged, foreign or hostile
 * files and check what is refused, what is deleted and what must stay untouched.
 */
#include "model/workout/exercise_list.h"
#include "model/workout/my_code_list.h"
#include "test_paths.h"
#include "workout_fixtures.h"

#include "foundation/string_utils.h"
#include "foundation/xml_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so a comparison
// with non-empty expected bytes also shows that the file still exists.
QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, so tests can name files in subfolders that do not exist yet.
// WriteOnly truncates, which lets a loop reuse one file name. The bytes reach the disk when the
// local QFile is destroyed, before the caller reads the file. A failed ASSERT_TRUE leaves only
// this helper, which is why it has to return void; the calling test runs on, marked as failed.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A well-formed workout file of the given <SpindoraExercise> bodies.
QByteArray workoutFile(const QStringList& exercises) {
  // Line ends are CRLF and a UTF-8 byte-order mark goes in front, the same form the golden output
  // has. The bodies are inserted unescaped, so a test can pass in character references, comments
  // or broken markup as they are.
  QString text = "<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n";
  for (const QString& body : exercises)
    text += "  <SpindoraExercise>" + body + "</SpindoraExercise>\r\n";
  text += "</Spindora>\r\n";
  return "\xEF\xBB\xBF" + text.toUtf8();
}

// Checked by a parser we did not write.
bool wellFormed(const QString& path) {
  // Needs xmllint on the search path. If it cannot be started, waitForFinished returns false and
  // the file counts as not well-formed, so the expectation fails instead of being skipped. With
  // --noout only the exit code matters; the exit status is checked first because a crashed process
  // has no meaningful code.
  QProcess xmllint;
  xmllint.start("xmllint", {"--noout", path});
  return xmllint.waitForFinished(30000) && xmllint.exitStatus() == QProcess::NormalExit &&
         xmllint.exitCode() == 0;
}

// GoogleTest builds a new fixture object for each test, so tests share no files, and the
// QTemporaryDir removes the tree when the fixture is destroyed. Workouts live in data/myWorkouts
// below that root, two levels down; the tests on names with ".." count on exactly this depth.
class WorkoutFileTest : public testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so nothing is written to paths built
    // from an invalid root.
    ASSERT_TRUE(root.isValid());
    // The folder strings end in a slash because the tests join them to file names by plain
    // concatenation.
    appPath = root.filePath("app") + "/";
    programData = root.filePath("data") + "/";
    folder = programData + "myWorkouts/";
    QDir().mkpath(appPath);
    QDir().mkpath(folder);
  }

  // Reads a file into list with the test's folders.
  bool read(TExerciseList& list, const QString& file, const QString& language = "EN",
            const QString& sport = "All") {
    // The list is passed in by the caller so that several files can be read into one list and so
    // that a test can see what a failed read leaves in it. The sport "All" lets workouts of any
    // sport through.
    return list.read(file, language, appPath, programData, QString(), QString(), sport);
  }
  // Uses EXPECT instead of ASSERT because a function that returns a value cannot use the fatal
  // form. take(0) moves the workout out before the local list is destroyed, so the caller owns it.
  // An empty list gives nullptr; tests that go on to use the pointer often assert it first.
  std::unique_ptr<TExercise> readOne(const QString& file, const QString& language = "EN") {
    TExerciseList list;
    EXPECT_TRUE(read(list, file, language));
    EXPECT_EQ(list.count(), 1);
    return list.count() > 0 ? list.take(0) : nullptr;
  }
  // Gives the lines the workout would be written as, without touching the disk. Comparing two such
  // lists compares whatever the writer puts out, including fields a test does not name.
  QStringList linesOf(const TExercise& exercise) const {
    return exercise.exerciseLines(appPath, programData, QString(), QString());
  }
  void save(TExercise& exercise) { exercise.saveAs(appPath, programData, QString(), QString()); }
  QString route(const QString& path, int size = 400) {
    writeBytes(path, QByteArray(size, 'x'));
    return path;
  }

  QTemporaryDir root;
  QString appPath;
  QString programData;
  QString folder;
};

// A workout that touches every rule of the writer.
std::unique_ptr<TExercise> goldenWorkout(const QString& folder, const QString& programData) {
  // The sequences keep a fixed order that tests rely on by index: 0 is "Warm", 1 is "Main" and 2
  // is "Route". The sequences that are left out of the file come later than these, so the indexes
  // are the same after reading back.
  auto e = std::make_unique<TExercise>();
  e->filename = folder + "Golden.sptx";
  e->name = "Ride & Climb";
  // The empty language code holds the main text. With a second variant for DE, the writer puts out
  // both <name> and <name.DE>.
  e->nameTrans.setText("Ride & Climb", "");
  e->nameTrans.setText("Fahrt", "DE");
  e->plan = "Base";
  // Upper case on purpose: the file is expected to hold both codes in lower case, "ab12" and
  // "xy9".
  e->code = "AB12";
  e->originalCode = "XY9";
  e->plannedDate = "2024-05-01";
  e->sportType = "Road";
  e->exerciseLevel = TExerciseLevel::ADVANCED;
  e->exerciseType = TExerciseType::RECOM;
  e->comment = "Short";
  // The playlist lies beside the workout file and is stored under its bare name, list.sptp. The
  // start image lies elsewhere under the program data and is stored with the {programData}
  // placeholder and backslashes.
  e->playlist = folder + "list.sptp";
  e->startImage = programData + "images/start.png";
  e->maxLevelRatioDisplay = 150;
  e->ratioExercise = true;
  e->bpmErg = true;
  // The angle brackets must come out as the numeric references &#60; and &#62;, just as the
  // ampersand in the name becomes &#38;.
  e->author = "Me <x>";
  e->image = "img.png";
  e->sendResultTo = "a@b.c";
  e->sendOnlyRatio100Results = true;
  e->containsVideo = true;
  e->addWarmUpCoolDownToGPX = true;

  TSequence* warm = e->addSequence();
  warm->name = "Warm";
  TLeg* w = warm->addLeg();
  w->levelRatio = 50;
  // An hour or more is written with an hour part, here 1:00:00. The shorter legs below show the
  // two-part form: 59 gives 00:59 and 300 gives 05:00.
  w->duration = 3600;
  w->rpm = 85;
  w->bpmMin = 70;
  w->bpmMax = 80;
  w->bpmDefault = true;
  w->position = "Seated";
  w->comment = "Easy|spin";

  TSequence* main = e->addSequence();
  main->name = "Main";
  main->comment = "Intervals";
  main->loops = 3;
  // With three rounds of legs a and b, the first round skips a and the last skips b, so the ride
  // is b, a, b, a. The workoutStruct line shows this as 300-0;59-70-90;300-0;59-70-90.
  main->skipFirstLeg = main->skipLastLeg = true;
  TLeg* a = main->addLeg();
  a->legLevel = TLegLevel::L;
  a->levelRatio = 70;
  a->levelRatioEnd = 90;
  // The 5s and 1m targets stand next to a levelRatioEnd, so the read-back can show that a leg with
  // a ramp does not lose them.
  a->levelRatio5s = 150;
  a->levelRatio1m = 120;
  a->levelResistance = 3;
  a->levelResistanceAlt1 = 4;
  a->levelResistanceAlt2 = 5;
  a->displayChange = "x&y";
  a->duration = 59;
  a->targetMeter = 500;
  // A lower limit of -1 gives the text "-1-90", where the first minus is a sign and the second a
  // separator. The reader has to tell them apart.
  a->bpmMin = -1;
  a->bpmMax = 90;
  a->comment = "Go";
  a->commentTrans.setText("Go", "");
  a->commentTrans.setText("Los", "DE");
  TLeg* b = main->addLeg();
  b->legLevel = TLegLevel::XXXL;
  // Setting the end ratio to 0 is different from leaving it unset: this leg gets a
  // <levelRatioEnd>0</levelRatioEnd> element, while the warm-up leg, which never sets it, gets
  // none.
  b->levelRatioEnd = 0;
  b->duration = 300;
  // Equal limits are written as the single number 80, different ones as a range such as 70-80.
  b->bpmMin = b->bpmMax = 80;

  TSequence* routed = e->addSequence();
  routed->name = "Route";
  // The route lies beside the workout file, so only route.gpx is stored. A test that reads this
  // workout back with its route must create that file first, or the workout is dropped on reading.
  routed->gpxFilename = folder + "route.gpx";
  routed->gpxOffset = 30;
  routed->gpxDisplayAllPoints = true;
  routed->minGpxStepDur = 10;
  routed->maxGpxStepDur = 20;
  TLeg* r = routed->addLeg();
  r->legLevel = TLegLevel::S;
  r->levelRatio = 60;
  r->duration = 600;

  e->addSequence();  // no legs: left out
  TSequence* never = e->addSequence();  // its only leg is never ridden: left out
  never->skipFirstLeg = true;
  TLeg* n = never->addLeg();
  n->levelRatio = 40;
  n->duration = 120;

  TSequence* once = e->addSequence();  // one leg in the middle round: kept
  once->loops = 3;
  once->skipFirstLeg = once->skipLastLeg = true;
  TLeg* o = once->addLeg();
  o->legLevel = TLegLevel::M;
  o->levelRatio = 100;
  o->duration = 30;
  return e;
}

// One entry per line, without line ends; the test adds CRLF. The "@" in lastUpdate stands for the
// save time. The workoutStruct line is built from the sequences in order with repeats written out,
// and its 120-40 entry belongs to the sequence that has no <sequence> element of its own further
// down. Spaces and the one tab before <playlist> count, since the comparison is byte for byte.
const char* const kGoldenLines[] = {
    "<?xml version=\"1.0\" ?>",
    "<Spindora>",
    "  <SpindoraExercise>",
    "    <name>Ride &#38; Climb</name>",
    "    <name.DE>Fahrt</name.DE>",
    "    <plan>Base</plan>",
    "    <code>ab12</code>",
    "    <originalCode>xy9</originalCode>",
    "    <plannedDate>2024-05-01</plannedDate>",
    "    <version>6</version>",
    "    <sportType>Road</sportType>",
    "    <exerciseLevel>ADVANCED</exerciseLevel>",
    "    <exerciseType>RECOM</exerciseType>",
    "    <workoutStruct>bpm-ratio;3600-50;300-0;59-70-90;300-0;59-70-90;600-60;120-40;30-100</workoutStruct>",
    "    <comment>Short</comment>",
    "   \t<playlist>list.sptp</playlist>",
    "    <lastUpdate>@</lastUpdate>",
    "    <startImage>{programData}\\images\\start.png</startImage>",
    "    <maxLevelRatioDisplay>150</maxLevelRatioDisplay>",
    "    <ratioExercise>true</ratioExercise>",
    "    <bpmErg>true</bpmErg>",
    "    <author>Me &#60;x&#62;</author>",
    "    <image>img.png</image>",
    "    <sendResultTo>a@b.c</sendResultTo>",
    "    <sendOnlyRatio100Results>true</sendOnlyRatio100Results>",
    "    <leaderboard></leaderboard>",
    "    <containsVideo>true</containsVideo>",
    "    <containsAudio>false</containsAudio>",
    "    <addWarmUpCoolDownToGPX>true</addWarmUpCoolDownToGPX>",
    "    <sequence>",
    "      <name>Warm</name>",
    "      <loops>1</loops>",
    "      <leg>",
    "        <level>XS</level>",
    "        <levelRatio>50</levelRatio>",
    "        <duration>1:00:00</duration>",
    "        <targetMeter>-1</targetMeter>",
    "        <rpm>85</rpm>",
    "        <bpm>70-80</bpm>",
    "        <bpmDefault>true</bpmDefault>",
    "        <position>Seated</position>",
    "        <comment>Easy|spin</comment>",
    "      </leg>",
    "    </sequence>",
    "    <sequence>",
    "      <name>Main</name>",
    "      <comment>Intervals</comment>",
    "      <loops>3</loops>",
    "      <skipFirstLeg>true</skipFirstLeg>",
    "      <skipLastLeg>true</skipLastLeg>",
    "      <leg>",
    "        <level>L</level>",
    "        <levelRatio>70</levelRatio>",
    "        <levelRatioEnd>90</levelRatioEnd>",
    "        <levelRatio5s>150</levelRatio5s>",
    "        <levelRatio1m>120</levelRatio1m>",
    "        <levelResistance>3</levelResistance>",
    "        <levelResistanceAlt1>4</levelResistanceAlt1>",
    "        <levelResistanceAlt2>5</levelResistanceAlt2>",
    "        <displayChange>x&#38;y</displayChange>",
    "        <duration>00:59</duration>",
    "        <targetMeter>500</targetMeter>",
    "        <rpm>0</rpm>",
    "        <bpm>-1-90</bpm>",
    "        <bpmDefault>false</bpmDefault>",
    "        <comment>Go</comment>",
    "        <comment.DE>Los</comment.DE>",
    "      </leg>",
    "      <leg>",
    "        <level>XXXL</level>",
    "        <levelRatio>0</levelRatio>",
    "        <levelRatioEnd>0</levelRatioEnd>",
    "        <duration>05:00</duration>",
    "        <targetMeter>-1</targetMeter>",
    "        <rpm>0</rpm>",
    "        <bpm>80</bpm>",
    "        <bpmDefault>false</bpmDefault>",
    "      </leg>",
    "    </sequence>",
    "    <sequence>",
    "      <name>Route</name>",
    "      <loops>1</loops>",
    "      <gpxData>route.gpx</gpxData>",
    "      <gpxOffset>30</gpxOffset>",
    "      <gpxDisplayAllPoints>true</gpxDisplayAllPoints>",
    "      <gpxMinStepDur>10</gpxMinStepDur>",
    "      <gpxMaxStepDur>20</gpxMaxStepDur>",
    "      <leg>",
    "        <level>S</level>",
    "        <levelRatio>60</levelRatio>",
    "        <duration>10:00</duration>",
    "        <targetMeter>-1</targetMeter>",
    "        <rpm>0</rpm>",
    "        <bpm>0</bpm>",
    "        <bpmDefault>false</bpmDefault>",
    "      </leg>",
    "    </sequence>",
    "    <sequence>",
    "      <loops>3</loops>",
    "      <skipFirstLeg>true</skipFirstLeg>",
    "      <skipLastLeg>true</skipLastLeg>",
    "      <leg>",
    "        <level>M</level>",
    "        <levelRatio>100</levelRatio>",
    "        <duration>00:30</duration>",
    "        <targetMeter>-1</targetMeter>",
    "        <rpm>0</rpm>",
    "        <bpm>0</bpm>",
    "        <bpmDefault>false</bpmDefault>",
    "      </leg>",
    "    </sequence>",
    "  </SpindoraExercise>",
    "</Spindora>",
};

// Checks the writer against fixed bytes first and only then reads back, so a matching mistake in
// writer and reader cannot hide. The route, playlist and image are created before the save because
// the read-back has to find them.
TEST_F(WorkoutFileTest, GoldenOutputAndReadBack) {
  auto golden = goldenWorkout(folder, programData);
  route(folder + "route.gpx");
  writeBytes(folder + "list.sptp", "<x/>");
  writeBytes(programData + "images/start.png", "png");
  // Declared before the save so that it is already listening when the two log lines are written.
  TLogCapture log;
  save(*golden);
  EXPECT_TRUE(log.contains("saveExercise " + golden->filename));
  EXPECT_TRUE(log.contains("Save exercise to " + golden->filename));

  // The save time is the one thing that changes from run to run.
  QByteArray bytes = readBytes(golden->filename);
  // The save time is taken from the file itself and put into the expected text. The pattern still
  // fixes its form: date, blank, hours and minutes, without seconds.
  const QRegularExpression stamp("<lastUpdate>(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d)</lastUpdate>");
  const QRegularExpressionMatch match = stamp.match(QString::fromUtf8(bytes));
  ASSERT_TRUE(match.hasMatch());
  QByteArray expected("\xEF\xBB\xBF");
  for (const char* line : kGoldenLines)
    expected += QByteArray(line).replace("<lastUpdate>@", "<lastUpdate>" + match.captured(1).toUtf8()) + "\r\n";
  // Compared as std::string so that a failure prints readable text and the lengths count as well.
  EXPECT_EQ(bytes.toStdString(), expected.toStdString());
  EXPECT_TRUE(wellFormed(golden->filename));

  auto back = readOne(golden->filename);
  ASSERT_TRUE(back);
  // Taken after the save on purpose: the workout in memory then carries the new save time, and the
  // lastUpdate lines of both can agree.
  EXPECT_EQ(linesOf(*back), linesOf(*golden));
  // The fields behind the lines, where reading resolves or repairs them.
  EXPECT_EQ(back->name, "Ride & Climb");
  EXPECT_EQ(back->author, "Me <x>");
  EXPECT_EQ(back->code, "ab12");
  // The file holds only list.sptp and a placeholder path, so equality with the original full paths
  // shows that the reader resolved them to the right folders.
  EXPECT_EQ(back->playlist, golden->playlist);
  EXPECT_EQ(back->startImage, golden->startImage);
  EXPECT_EQ(back->sequenceList[2]->gpxFilename, golden->sequenceList[2]->gpxFilename);
  const TLeg& a = *back->sequenceList[1]->legList[0];
  EXPECT_EQ(a.bpmMin, -1);  // "-1-90" reads back
  EXPECT_EQ(a.bpmMax, 90);
  EXPECT_EQ(a.levelRatioEnd, 90);  // a ramp keeps every target
  EXPECT_EQ(a.levelRatio5s, 150);
  EXPECT_EQ(a.levelRatio1m, 120);
  EXPECT_EQ(a.displayChange, "x&y");
  // The workout read back lacks the sequences that are never ridden, yet the total must not
  // change, so such sequences may not count towards the duration.
  EXPECT_EQ(back->getDuration(), golden->getDuration());
  EXPECT_EQ(back->lastUpdate, TStringUtils::myStrToDatetime(match.captured(1),
                                                            TAppFormats::myShortFormatSettings()));
}

// A text element may have variants with a language suffix. Reading in DE takes name.DE, and where
// there is no variant, as for the comment, the element without a suffix is used. The plain name
// and the DE one make up the count of 2, with FR skipped. Reading in EN still keeps the DE text,
// so that saving does not lose it.
TEST_F(WorkoutFileTest, LanguageElements) {
  const QString file = folder + "lang.sptx";
  writeBytes(file, workoutFile({"<name>Ride</name><name.DE>Fahrt</name.DE><name.FR>Tour</name.FR>"
                                "<comment>Only English</comment>"}));
  auto german = readOne(file, "DE");
  EXPECT_EQ(german->name, "Fahrt");
  EXPECT_EQ(german->comment, "Only English");
  EXPECT_EQ(german->nameTrans.count(), 2);  // no other language is read
  auto english = readOne(file, "EN");
  EXPECT_EQ(english->name, "Ride");
  EXPECT_EQ(english->nameTrans.getText("DE"), "Fahrt");
  // With one variant only the current text is written; nothing when empty.
  TTranslationList single;
  // The list holds "x" but the text passed in is "Current", and it is the latter that is written.
  // An edit to the plain field therefore takes effect even when the old text is still in the list.
  single.setText("x", "");
  QStringList lines;
  single.writeText(lines, "  ", "name", "Current");
  TTranslationList().writeText(lines, "  ", "plan", "");
  EXPECT_EQ(lines, QStringList{"  <name>Current</name>"});
}

// Texts that look like character references, or hold characters XML cannot
// carry, read back as saved: escaped texts are decoded once more on
// reading, and what the writer drops the reader drops too.
TEST_F(WorkoutFileTest, TextsReadBackAsSaved) {
  // The pairs are the text set in memory and the text expected back. In the fourth, dropping
  // character 0x14 joins "&" and "amp;" into something that looks like a reference. Guarding has
  // to come after the dropping, or the text would read back as "A & B" instead of "A &amp; B".
  const struct {
    QString text;
    QString back;
  } kCases[] = {
      {"Ride &#38; Climb", "Ride &#38; Climb"},
      {"A &amp; B &lt;x&gt; &quot;&apos;", "A &amp; B &lt;x&gt; &quot;&apos;"},
      {"&#0; &#99999999; &#x41; &# &", "&#0; &#99999999; &#x41; &# &"},
      {QString("A &") + QChar(0x14) + "amp; B", "A &amp; B"},  // dropped before it is guarded
      {QString(QChar(8)), ""},
      {QString("Tab\tand ") + QChar(0xFFFF) + "end", "Tab\tand end"},
  };
  route(folder + "route.gpx");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.toStdString());
    auto e = goldenWorkout(folder, programData);
    e->filename = folder + "texts.sptx";
    e->name = c.text;
    // goldenWorkout stores two name variants. With them cleared, the changed name is the only one
    // left to write.
    e->nameTrans.clear();
    e->author = c.text;
    e->sendResultTo = c.text;
    e->sequenceList[0]->legList[0]->comment = c.text;
    e->sportType = c.text.isEmpty() ? "Road" : "Road" + c.text;
    save(*e);
    EXPECT_TRUE(wellFormed(e->filename));
    const auto back = readOne(e->filename);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, c.back);
    EXPECT_EQ(back->author, c.back);
    EXPECT_EQ(back->sendResultTo, c.back);
    EXPECT_EQ(back->sequenceList[0]->legList[0]->comment, c.back);
    // Saved again, the workout is written as it was read.
    save(*back);
    // The lines are collected after the save and before the file is read again, so both sides
    // carry the same save time. This shows that a second round changes nothing: the guarding does
    // not pile up from save to save.
    const QStringList lines = linesOf(*back);
    EXPECT_EQ(linesOf(*readOne(back->filename)), lines);
  }
  // A file naming a workout by a character XML cannot carry reads as
  // without that character, in escaped and in plain texts.
  const QString file = folder + "control.sptx";
  // Character 8 is not allowed in XML 1.0 even as a reference, so a strict parser would reject
  // this file. The reader drops it instead: "A&#8;B" gives "AB", and a name made of nothing else
  // gives an empty one.
  writeBytes(file, workoutFile({"<name>&#8;</name><author>A&#8;B</author><sportType>Ro&#8;ad</sportType>"}));
  const auto control = readOne(file);
  EXPECT_EQ(control->name, "");
  EXPECT_EQ(control->author, "AB");
  EXPECT_EQ(control->sportType, "Road");
  save(*control);
  const QStringList lines = linesOf(*control);
  EXPECT_EQ(linesOf(*readOne(file)), lines);
}

// A carriage return in a text is written as a reference: written as it is,
// the parser would hand it back as a line feed.
TEST_F(WorkoutFileTest, CarriageReturnsReadBackAsSaved) {
  // XML parsers turn both CR LF and a lone CR into LF, so only a reference brings a carriage
  // return back. The three texts cover a lone one between words, a CR LF pair with a trailing LF,
  // and a text that is nothing else.
  route(folder + "route.gpx");
  for (const QString& text : {QString("Ride \r Climb"), QString("Line\r\nbreak\n"), QString("\r")}) {
    SCOPED_TRACE(text.toStdString());
    auto e = goldenWorkout(folder, programData);
    e->filename = folder + "returns.sptx";
    e->name = text;
    e->nameTrans.clear();
    e->author = text;
    e->sequenceList[0]->legList[0]->comment = text;
    e->sportType = "Road" + text;
    save(*e);
    EXPECT_TRUE(wellFormed(e->filename));
    const auto back = readOne(e->filename);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, text);
    EXPECT_EQ(back->author, text);
    EXPECT_EQ(back->sequenceList[0]->legList[0]->comment, text);
    EXPECT_EQ(back->sportType, "Road" + text);
    EXPECT_EQ(linesOf(*back), linesOf(*e));
  }
}

// Reads one file with seven sports under different filters. nrInFile counts from 0 over the
// workouts in the file, including those filtered out: under "Run" the second and third bodies are
// kept and still numbered 1 and 2. Saving relies on this number to replace the right workout.
TEST_F(WorkoutFileTest, SportFilter) {
  QStringList bodies;
  for (const char* sport : {"Road", "Run", "All", "MTB", "", "Triathlon", "Ski"})
    bodies << QString("<name>%1</name><sportType>%1</sportType>").arg(sport);
  const QString file = folder + "sports.sptx";
  writeBytes(file, workoutFile(bodies));
  // Joins name and nrInFile for each workout kept; the workout with an empty sport has an empty
  // name too and shows up as ":4".
  const auto names = [&](const QString& filter) {
    TExerciseList list;
    read(list, file, "EN", filter);
    QStringList result;
    for (int i = 0; i < list.count(); ++i)
      result << QString("%1:%2").arg(list[i]->name).arg(list[i]->nrInFile);
    return result.join(",");
  };
  // Workouts marked "All" pass each filter used here. Run and Ski select only their own sport
  // besides, while MTB and the empty filter also let in Road, Triathlon and workouts without a
  // sport.
  EXPECT_EQ(names("Run"), "Run:1,All:2");
  EXPECT_EQ(names("MTB"), "Road:0,All:2,MTB:3,:4,Triathlon:5");
  EXPECT_EQ(names(""), "Road:0,All:2,MTB:3,:4,Triathlon:5");
  EXPECT_EQ(names("Ski"), "All:2,Ski:6");
  EXPECT_EQ(names("All"), "Road:0,Run:1,All:2,MTB:3,:4,Triathlon:5,Ski:6");
}

// Fixes the values that a missing element gives. They matter for old or hand-written files, and
// changing one would silently alter how such workouts are ridden. The defaults are those of the
// reader: ratioExercise is true here, and an empty <Leg/> still makes a leg of 300 seconds at 55
// percent ratio.
TEST_F(WorkoutFileTest, MissingElementsTakeTheirDefaults) {
  const QString file = folder + "bare.sptx";
  // Structure elements are found in any case.
  writeBytes(file, "<Spindora><spindoraexercise><SEQUENCE><Leg/></SEQUENCE></spindoraexercise></Spindora>");
  auto e = readOne(file);
  EXPECT_EQ(e->versionNr, 1);
  EXPECT_EQ(e->sportType, "Road");
  EXPECT_TRUE(e->ratioExercise);
  EXPECT_EQ(e->maxLevelRatioDisplay, 100);
  EXPECT_EQ(e->exerciseLevel, TExerciseLevel::ALL);
  EXPECT_EQ(e->exerciseType, TExerciseType::ENDURANCE);
  EXPECT_EQ(e->lastUpdate, 0);
  ASSERT_EQ(e->sequenceList.size(), 1u);
  EXPECT_EQ(e->sequenceList[0]->loops, 1);
  ASSERT_EQ(e->sequenceList[0]->legCount(), 1);
  const TLeg& leg = *e->sequenceList[0]->legList[0];
  EXPECT_EQ(leg.legLevel, TLegLevel::S);
  EXPECT_EQ(leg.levelRatio, 55);
  EXPECT_EQ(leg.duration, 300);
  EXPECT_EQ(leg.rpm, 80);
  EXPECT_EQ(leg.bpmMin, 80);
  EXPECT_EQ(leg.bpmMax, 80);
  EXPECT_EQ(leg.levelResistance, -99);
  EXPECT_EQ(leg.targetMeter, -1);
}

// Covers stored values that are not taken literally. "pro" and "recom" show that level and type
// are found in any case, while the leg level "xl" is not recognised and falls back to S. An
// unknown level such as EXPERT becomes ALL instead of raising. The duration 1:05:00 gives 3600 +
// 300 = 3900 seconds, and a plain 7 gives 7 * 60 = 420.
TEST_F(WorkoutFileTest, StoredValuesWithSpecialReadings) {
  const QString file = folder + "values.sptx";
  writeBytes(file, workoutFile(
      {"<exerciseLevel>pro</exerciseLevel><exerciseType>recom</exerciseType>"
       "<lastUpdate>2024-05-01 10:30</lastUpdate><containsAudio>false</containsAudio>"
       "<sequence><leg><level>xl</level><levelRatio5s>0</levelRatio5s><levelRatio1m>0</levelRatio1m>"
       "<levelResistanceAlt1>-1</levelResistanceAlt1><bpm>-1</bpm><duration>1:05:00</duration></leg>"
       "<leg><level>XXL</level><bpm>70-80</bpm><duration>7</duration></leg></sequence>",
       "<lastUpdate>2024-05-01</lastUpdate><exerciseLevel>EXPERT</exerciseLevel>"}));
  TExerciseList list;
  ASSERT_TRUE(read(list, file));
  ASSERT_EQ(list.count(), 2);
  const TExercise& e = *list[0];
  EXPECT_EQ(e.exerciseLevel, TExerciseLevel::PRO);
  EXPECT_EQ(e.exerciseType, TExerciseType::RECOM);
  EXPECT_EQ(e.lastUpdate, TDateTimeUtils::encodeDateTime(2024, 5, 1, 10, 30, 0));
  const TLeg& first = *e.sequenceList[0]->legList[0];
  EXPECT_EQ(first.legLevel, TLegLevel::S);  // level codes are case-sensitive
  EXPECT_EQ(first.levelRatio5s, -1);        // a stored 0 means unset
  EXPECT_EQ(first.levelRatio1m, -1);
  EXPECT_EQ(first.levelResistanceAlt1, -99);
  EXPECT_EQ(first.bpmMin, -1);
  EXPECT_EQ(first.bpmMax, -1);
  EXPECT_EQ(first.duration, 3900);
  const TLeg& second = *e.sequenceList[0]->legList[1];
  EXPECT_EQ(second.legLevel, TLegLevel::XXL);
  EXPECT_EQ(second.bpmMin, 70);
  EXPECT_EQ(second.bpmMax, 80);
  EXPECT_EQ(second.duration, 420);  // a bare number is minutes
  EXPECT_EQ(list[1]->lastUpdate, 0);  // a date alone is not a save time
  EXPECT_EQ(list[1]->exerciseLevel, TExerciseLevel::ALL);
}

// Properties are looked up in one walk over a node's children; the readings
// stay those of the strict getters: the first of two elements wins, numbers
// take blanks and a sign, a number split by a comment or in CDATA still
// reads, and text that is no number raises.
TEST_F(WorkoutFileTest, PropertyReadingsOfTheIndexedLookUp) {
  // 2147483647 is the largest int and has to pass; one more is in the list of values that raise.
  // The number split by a comment reads as 75 because the pieces of text on both sides are joined.
  // RPM in upper case is not found, so the default of 80 applies.
  const struct {
    const char* leg;
    int rpm;
  } cases[] = {
      {"<rpm>90</rpm><rpm>70</rpm>", 90},
      {"<rpm>  +75</rpm>", 75},
      {"<rpm>-5</rpm>", -5},
      {"<rpm>7<!-- c -->5</rpm>", 75},
      {"<rpm><![CDATA[64]]></rpm>", 64},
      {"<rpm>2147483647</rpm>", 2147483647},
      {"<RPM>60</RPM>", 80},  // property names are exact
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leg);
    const QString file = folder + "values.sptx";
    writeBytes(file, workoutFile({QString("<name>A</name><name>B</name><sequence><leg>") + c.leg +
                                  "</leg></sequence>"}));
    auto e = readOne(file);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "A");
    EXPECT_EQ(e->sequenceList[0]->legList[0]->rpm, c.rpm);
  }
  // Blanks and a plus sign are accepted in composed values too. " 5" is minutes and gives 300
  // seconds, "+1:30" gives 90, and in "-1-95" the leading minus belongs to the lower limit.
  const struct {
    const char* leg;
    int duration;
    int bpmMin;
    int bpmMax;
  } stored[] = {
      {"<duration> 5</duration><bpm>+90</bpm>", 300, 90, 90},
      {"<duration>+1:30</duration><bpm>-1-95</bpm>", 90, -1, 95},
      {"<duration>0:0:07</duration><bpm> 60-70</bpm>", 7, 60, 70},
  };
  for (const auto& c : stored) {
    SCOPED_TRACE(c.leg);
    const QString file = folder + "stored.sptx";
    writeBytes(file, workoutFile({QString("<sequence><leg>") + c.leg + "</leg></sequence>"}));
    auto e = readOne(file);
    ASSERT_TRUE(e);
    const TLeg& leg = *e->sequenceList[0]->legList[0];
    EXPECT_EQ(leg.duration, c.duration);
    EXPECT_EQ(leg.bpmMin, c.bpmMin);
    EXPECT_EQ(leg.bpmMax, c.bpmMax);
  }
  // Nothing here may fall back to a default, or a damaged file would be ridden with values nobody
  // stored. A leading tab raises although leading blanks are accepted, and an empty <rpm> raises
  // although a missing one gives 80.
  for (const char* bad : {"<rpm>2147483648</rpm>", "<rpm>8 0</rpm>", "<rpm></rpm>", "<rpm>+</rpm>",
                          "<rpm><b>1</b></rpm>", "<rpm>\t80</rpm>", "<bpm>70-</bpm>",
                          "<bpm>--5</bpm>", "<duration>1:x</duration>", "<duration>-</duration>"}) {
    SCOPED_TRACE(bad);
    const QString file = folder + "bad.sptx";
    writeBytes(file, workoutFile({QString("<sequence><leg>") + bad + "</leg></sequence>"}));
    TExerciseList list;
    EXPECT_THROW(read(list, file), std::exception);
  }
  // A text property that holds elements reads as absent.
  const QString file = folder + "nested.sptx";
  // Unlike a number, a text that holds child elements does not raise: the inner "Run" is ignored
  // and the default sport applies.
  writeBytes(file, workoutFile({"<sportType><b>Run</b></sportType>"}));
  auto e = readOne(file);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->sportType, "Road");
}

// Files that are not plain UTF-8 text take the careful way and read the same.
TEST_F(WorkoutFileTest, EncodingsAndAnHtmlPageWithOtherLineEnds) {
  const QString text = "<?xml version=\"1.0\" ?><Spindora><SpindoraExercise><name>Caf\u00e9"
                       "</name></SpindoraExercise></Spindora>";
  const QString utf16 = folder + "utf16.sptx";
  // FF FE is the little-endian byte-order mark. The text is appended as it lies in memory, two
  // bytes per code unit, so the bytes match the mark on a little-endian machine.
  QByteArray bytes("\xFF\xFE");
  bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  writeBytes(utf16, bytes);
  auto e = readOne(utf16);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name, QString("Caf\u00e9"));
  const QString ansi = folder + "ansi.sptx";
  writeBytes(ansi, "<?xml version=\"1.0\" encoding=\"windows-1252\"?><Spindora><SpindoraExercise>"
                   "<name>Caf\xE9</name></SpindoraExercise></Spindora>");
  e = readOne(ansi);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name, QString("Caf\u00e9"));
  const QString html = folder + "page.sptx";
  // A byte-order mark in front and a lone carriage return as line end must not keep an HTML page
  // from being recognised. It is refused and deleted like one with ordinary line ends.
  writeBytes(html, "\xEF\xBB\xBF<!DOCTYPE html>\r<html></html>");
  TExerciseList list;
  EXPECT_FALSE(read(list, html));
  EXPECT_FALSE(QFile::exists(html));
}

// Every form of a file reads the same, whether its bytes are parsed where
// they lie (UTF-8 behind a byte-order mark, ASCII declaring no encoding) or
// decoded first; whitespace and comments inside a text stay as they were.
TEST_F(WorkoutFileTest, EveryFormOfAFileReadsTheSame) {
  // The comment in the name is removed, but the blanks on either side of it stay, which gives two
  // blanks before "au lait". The author of two blanks must not be trimmed or taken as empty.
  const QByteArray body = "<Spindora><SpindoraExercise><name> Caf\xC3\xA9 <!-- c --> au lait </name>"
                          "<author>  </author><sequence><leg><rpm>85</rpm></leg></sequence>"
                          "</SpindoraExercise></Spindora>";
  const QByteArray ascii = "<Spindora><SpindoraExercise><name> Cafe <!-- c --> au lait </name>"
                           "<author>  </author><sequence><leg><rpm>85</rpm></leg></sequence>"
                           "</SpindoraExercise></Spindora>";
  // The same body in a single-byte encoding: é is the byte E9 in both ISO-8859-1 and windows-1252,
  // so one array serves both declarations.
  QByteArray latin1 = body;
  latin1.replace("\xC3\xA9", "\xE9");
  const struct {
    const char* form;
    QByteArray bytes;
    QString name;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n" + body, " Café  au lait "},
      {"UTF-8 without a mark", "<?xml version=\"1.0\" ?>\n" + body, " Café  au lait "},
      {"ASCII without a declaration", ascii, " Cafe  au lait "},
      {"ASCII declaring UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ascii, " Cafe  au lait "},
      {"blanks before a declared encoding",
       "\r\n <?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + latin1, " Café  au lait "},
      {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + latin1, " Café  au lait "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const QString file = folder + "form.sptx";
    writeBytes(file, c.bytes);
    auto e = readOne(file);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, c.name);
    EXPECT_EQ(e->author, "  ");
    EXPECT_EQ(e->sequenceList[0]->legList[0]->rpm, 85);
  }
}

// A file the reader cannot take raises the XML reader's error, naming the
// file and the line, whichever way its bytes went; the file stays.
TEST_F(WorkoutFileTest, AFileThatIsNotWellFormedRaisesTheSameErrorEveryWay) {
  // The three files take different ways to the parser: behind a byte-order mark, as plain ASCII,
  // and decoded from windows-1252. In each the mismatched end tag is on the second line, so
  // decoding may neither shift the line count nor count CR LF as two lines.
  for (const QByteArray& bytes :
       {QByteArray("\xEF\xBB\xBF<Spindora>\r\n<SpindoraExercise><name>x</nam>\r\n</Spindora>"),
        QByteArray("<Spindora>\r\n<SpindoraExercise><name>x</nam>\r\n</Spindora>"),
        QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><Spindora>\r\n<x>\xE9</y>")}) {
    SCOPED_TRACE(bytes.toStdString());
    const QString file = folder + "broken.sptx";
    writeBytes(file, bytes);
    TExerciseList list;
    // The message has to be checked and not just the type, so the exception is caught by hand.
    // ADD_FAILURE reports a read that raises nothing.
    try {
      read(list, file);
      ADD_FAILURE() << "no error";
    } catch (const EXMLError& e) {
      EXPECT_TRUE(e.message().startsWith(file + " is not well-formed XML: ")) << e.what();
      EXPECT_TRUE(e.message().endsWith("(line 2)")) << e.what();
    }
    EXPECT_EQ(readBytes(file), bytes);
  }
  // Text that is not UTF-8 and declares nothing is refused, not guessed.
  const QString file = folder + "latin.sptx";
  writeBytes(file, "<Spindora><SpindoraExercise><name>Caf\xE9</name></SpindoraExercise></Spindora>");
  TExerciseList list;
  EXPECT_THROW(read(list, file), EXMLError);
}

// When a file stores no media flags, they come from the name of the folder it lies in. A stored
// element overrides only its own flag: with containsVideo stored as false in freeMedia,
// containsAudio still comes from the folder.
TEST_F(WorkoutFileTest, MediaFlagsFollowTheFolder) {
  struct {
    const char* sub;
    bool video, audio;
  } const cases[] = {{"freeMedia/", true, true}, {"freeAudio/", false, true},
                     {"freeVideo/", true, false}, {"noMedia/", false, false}};
  for (const auto& c : cases) {
    const QString file = folder + c.sub + "w.sptx";
    writeBytes(file, workoutFile({"<name>x</name>"}));
    auto e = readOne(file);
    EXPECT_EQ(e->containsVideo, c.video) << c.sub;
    EXPECT_EQ(e->containsAudio, c.audio) << c.sub;
  }
  const QString file = folder + "freeMedia/stored.sptx";
  writeBytes(file, workoutFile({"<containsVideo>false</containsVideo>"}));
  auto e = readOne(file);
  EXPECT_FALSE(e->containsVideo);  // the stored element wins
  EXPECT_TRUE(e->containsAudio);
}

TEST_F(WorkoutFileTest, SequencesThatAreNeverRidden) {
  auto e = std::make_unique<TExercise>();
  e->filename = folder + "skips.sptx";
  // Names the sequence after its settings, with the flags as 0 or 1, so (2, true, false) becomes
  // "210". The names that survive then tell which combinations were kept.
  const auto oneLeg = [&](int loops, bool first, bool last) {
    TSequence* s = e->addSequence();
    s->name = QString("%1%2%3").arg(loops).arg(first).arg(last);
    s->loops = loops;
    s->skipFirstLeg = first;
    s->skipLastLeg = last;
    s->addLeg()->duration = 60;
  };
  // With a single leg, each skip flag removes one round. Two rounds with one skip leave one ride,
  // and three rounds with both skips leave the middle one. Two rounds with both skips, or one
  // round with one skip, leave nothing.
  oneLeg(2, true, false);  // kept
  oneLeg(2, true, true);   // left out
  oneLeg(1, false, true);  // left out
  oneLeg(3, true, true);   // kept
  save(*e);
  auto back = readOne(e->filename);
  QStringList names;
  for (const auto& s : back->sequenceList) names << s->name;
  EXPECT_EQ(names.join(","), "210,311");
  // The reader drops such sequences from files written elsewhere, too.
  const QString foreign = folder + "foreign.sptx";
  writeBytes(foreign, workoutFile({"<sequence><name>a</name><loops>2</loops><skipFirstLeg>true</skipFirstLeg>"
                                   "<skipLastLeg>true</skipLastLeg><leg/></sequence>"
                                   "<sequence><name>b</name><leg/></sequence>"}));
  auto dropped = readOne(foreign);
  ASSERT_EQ(dropped->sequenceList.size(), 1u);
  EXPECT_EQ(dropped->sequenceList[0]->name, "b");
}

// Shows three places where a route is found: beside the workout file, under a placeholder folder,
// and as a file with the workout's own base name. The last is the fallback: c.sptx names a route
// that does not exist and gets c.gpx. The other two workouts have no route of their own name, so
// they cannot pass through the fallback.
TEST_F(WorkoutFileTest, RouteSearch) {
  const QString stored = "<sequence><gpxData>%1</gpxData><leg/></sequence>";
  // Beside the workout file under its bare name.
  route(folder + "beside.gpx");
  writeBytes(folder + "a.sptx", workoutFile({stored.arg("beside.gpx")}));
  EXPECT_EQ(readOne(folder + "a.sptx")->sequenceList[0]->gpxFilename, folder + "beside.gpx");
  // In the data folders through a placeholder.
  route(programData + "routes/far.gpx");
  writeBytes(folder + "b.sptx", workoutFile({stored.arg("{programData}\\routes\\far.gpx")}));
  EXPECT_EQ(readOne(folder + "b.sptx")->sequenceList[0]->gpxFilename, programData + "routes/far.gpx");
  // Named like the workout file.
  route(folder + "c.gpx");
  writeBytes(folder + "c.sptx", workoutFile({stored.arg("{programData}\\gone\\x.gpx")}));
  EXPECT_EQ(readOne(folder + "c.sptx")->sequenceList[0]->gpxFilename, folder + "c.gpx");
}

// A route in downloads/routes that is too short counts as a failed download. It is deleted, and
// the workout that needs it is left out while the rest of the file still loads. The workout kept
// is at index 0 of the list but has nrInFile 1, its place in the file, so a later save does not
// overwrite the dropped one.
TEST_F(WorkoutFileTest, BrokenRouteDownloadIsDeletedAndTheWorkoutDropped) {
  TLogCapture log;
  const QString small = route(programData + "downloads/routes/small.gpx", 199);
  const QString file = folder + "d.sptx";
  writeBytes(file, workoutFile({"<name>gone</name><sequence><gpxData>{programData}\\downloads\\routes\\small.gpx</gpxData><leg/></sequence>",
                                "<name>kept</name><sequence><leg/></sequence>"}));
  TExerciseList list;
  EXPECT_TRUE(read(list, file));
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list[0]->name, "kept");
  EXPECT_EQ(list[0]->nrInFile, 1);
  EXPECT_FALSE(QFile::exists(small));
  EXPECT_TRUE(log.contains("Delete as the file was downloaded wrong: " + small));
  EXPECT_TRUE(log.contains("Searched {programData}/downloads/routes/small.gpx in " + folder + " and " + file));
  EXPECT_TRUE(QFile::exists(file));  // an ordinary workout file stays
}

// A missing route normally drops only the workout. A file whose name starts with GP_q is deleted
// as well, while GP_x with the same content stays, so the letter after the underscore decides.
TEST_F(WorkoutFileTest, GroupSessionFileWithoutItsRouteIsDeleted) {
  const QString body = "<sequence><gpxData>missing.gpx</gpxData><leg/></sequence>";
  const QString session = folder + "GP_q1a2b.sptx";
  writeBytes(session, workoutFile({body}));
  TExerciseList list;
  EXPECT_TRUE(read(list, session));
  EXPECT_EQ(list.count(), 0);
  EXPECT_FALSE(QFile::exists(session));
  const QString other = folder + "GP_x1a2b.sptx";
  writeBytes(other, workoutFile({body}));
  EXPECT_TRUE(read(list, other));
  EXPECT_EQ(list.count(), 0);
  EXPECT_TRUE(QFile::exists(other));
}

// An empty file or an HTML page, such as a server sends instead of a download, is removed and the
// read gives false. It is not an exception, unlike a file that is meant as XML but broken.
TEST_F(WorkoutFileTest, EmptyAndHtmlFilesAreDeleted) {
  TLogCapture log;
  const QString empty = folder + "empty.sptx";
  const QString html = folder + "html.sptx";
  writeBytes(empty, "");
  writeBytes(html, "<!DOCTYPE html>\n<html><body>Not found</body></html>\n");
  for (const QString& file : {empty, html}) {
    TExerciseList list;
    list.add(std::make_unique<TExercise>());
    EXPECT_FALSE(read(list, file));
    EXPECT_EQ(list.count(), 1);  // what the list held stays
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(log.contains("Exercise-File " + file + " invalid, no xml, delete the file"));
  }
}

// The list holds one workout before the read, so the count shows that a failed read neither clears
// it nor leaves half a workout behind. The second file is well-formed but has a word where a
// number belongs, and raises as well.
TEST_F(WorkoutFileTest, MalformedFileRaisesAndKeepsTheList) {
  const QString file = folder + "broken.sptx";
  writeBytes(file, "<Spindora><SpindoraExercise><name>x</name>");
  TExerciseList list;
  list.add(std::make_unique<TExercise>());
  EXPECT_THROW(read(list, file), std::exception);
  EXPECT_EQ(list.count(), 1);
  EXPECT_TRUE(QFile::exists(file));
  writeBytes(file, workoutFile({"<sequence><loops>two</loops></sequence>"}));
  EXPECT_THROW(read(list, file), std::exception);
}

// The damaged sequence "&|#13," is removed only from files in myExercises, and the repaired text
// is written back to disk. The same bytes in myWorkouts are read as they stand, with the sequence
// in the name, and the file is not changed.
TEST_F(WorkoutFileTest, OwnWorkoutFilesAreRepairedBeforeParsing) {
  const QByteArray broken = workoutFile({"<name>&|#13,Repaired</name>"});
  const QString own = programData + "myExercises/old.sptx";
  writeBytes(own, broken);
  auto e = readOne(own);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name, "Repaired");
  EXPECT_FALSE(readBytes(own).contains("&|#13,"));  // written back
  EXPECT_TRUE(wellFormed(own));
  const QString elsewhere = folder + "old.sptx";
  writeBytes(elsewhere, broken);
  auto unchanged = readOne(elsewhere);
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->name, "&|#13,Repaired");
  EXPECT_EQ(readBytes(elsewhere), broken);
}

// Saving replaces the workout at nrInFile and takes the others from the file, not from memory. The
// <custom> element shows why: no field of TExercise is known to hold it, and it has to survive.
// The author "A & B" checks that a kept text is not escaped a second time.
TEST_F(WorkoutFileTest, SavingOneWorkoutOfSeveralKeepsTheOthers) {
  const QString file = folder + "multi.sptx";
  writeBytes(file, workoutFile({"<name>One</name><author>A &amp; B</author><sequence><leg><duration>1:00</duration></leg></sequence>",
                                "<name>Two</name><sequence><leg/></sequence>",
                                "<name>Three</name><custom><deep>kept</deep></custom>"}));
  TExerciseList list;
  ASSERT_TRUE(read(list, file));
  ASSERT_EQ(list.count(), 3);
  TExercise& two = *list[1];
  EXPECT_EQ(two.nrInFile, 1);
  two.name = "Two changed";
  two.nameTrans.clear();
  save(two);
  EXPECT_TRUE(wellFormed(file));
  TExerciseList back;
  ASSERT_TRUE(read(back, file));
  ASSERT_EQ(back.count(), 3);
  EXPECT_EQ(back[0]->name, "One");
  EXPECT_EQ(back[0]->author, "A & B");
  EXPECT_EQ(back[0]->sequenceList[0]->legList[0]->duration, 60);
  EXPECT_EQ(back[1]->name, "Two changed");
  EXPECT_EQ(back[2]->name, "Three");
  EXPECT_TRUE(QString::fromUtf8(readBytes(file)).contains("<deep>kept</deep>"));
}

// A kept workout is written from the parsed file: a carriage return its
// text holds as a character reference must stay one (written bare, the
// reader would take it for a line end).
TEST_F(WorkoutFileTest, SavingOneWorkoutKeepsTheOthersCharacterReferences) {
  const QString file = folder + "references.sptx";
  // The second name has a CR LF pair given as references, which a parser would fold into one LF if
  // it were written bare.
  for (const QString& name : {QString("Ride &#13; Climb"), QString("Ride &#13;&#10; Climb"), QString("Tab&#9;Climb")}) {
    SCOPED_TRACE(name.toStdString());
    writeBytes(file, workoutFile({"<name>One</name><sequence><leg/></sequence>",
                                  "<name>" + name + "</name><sequence><leg/></sequence>"}));
    TExerciseList list;
    ASSERT_TRUE(read(list, file));
    ASSERT_EQ(list.count(), 2);
    // The expected name is what the first read gave, not a literal, so the check is about the save
    // changing nothing in the neighbouring workout.
    const QString kept = list[1]->name;
    save(*list[0]);
    TExerciseList back;
    ASSERT_TRUE(read(back, file));
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back[1]->name, kept);
  }
}

// A workout without a code gets one of four characters, which goes into the object, into the saved
// workout file and into the code list under the workout's file name. All three have to agree, or
// the code could not lead back to the file.
TEST_F(WorkoutFileTest, CodeOfAWorkout) {
  const QString codes = root.filePath("codes.txt");
  route(folder + "route.gpx");
  auto e = goldenWorkout(folder, programData);
  e->code.clear();
  const QString code = e->checkForCode(codes, appPath, programData, QString(), QString());
  EXPECT_EQ(code.size(), 4);
  EXPECT_EQ(e->code, code);
  EXPECT_EQ(readOne(e->filename)->code, code);  // the workout was saved with it
  TMyCodeList list;
  list.readList(codes);
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list[0]->name, e->filename);
  EXPECT_EQ(list[0]->code, code);
  // A workout with a code keeps it and writes nothing.
  QFile::remove(codes);
  EXPECT_EQ(e->checkForCode(codes, appPath, programData, QString(), QString()), code);
  EXPECT_FALSE(QFile::exists(codes));
}

// The folder for the code list does not exist. The error is logged and not raised, and the empty
// return value tells the caller that it failed, although the object already holds its
// four-character code.
TEST_F(WorkoutFileTest, CodeFailureIsLoggedAndKeptInMemory) {
  TLogCapture log;
  auto e = goldenWorkout(folder, programData);
  e->code.clear();
  const QString codes = root.filePath("no such folder/codes.txt");
  EXPECT_EQ(e->checkForCode(codes, appPath, programData, QString(), QString()), "");
  EXPECT_EQ(e->code.size(), 4);
  EXPECT_TRUE(log.contains("Error in TExercise.checkForCode: "));
}

TEST_F(WorkoutFileTest, CodeMarkingAWorkoutOfSeveralKeepsTheOthers) {
  const QString file = folder + "multi.sptx";
  writeBytes(file, workoutFile({"<name>One</name>", "<name>Two</name>"}));
  TExerciseList list;
  ASSERT_TRUE(read(list, file));
  const QString code = list[0]->checkForCode(root.filePath("codes.txt"), appPath, programData,
                                             QString(), QString());
  TExerciseList back;
  ASSERT_TRUE(read(back, file));
  ASSERT_EQ(back.count(), 2);
  EXPECT_EQ(back[0]->code, code);
  EXPECT_EQ(back[1]->name, "Two");
}

// Files below the application folder are stored with {appPath}. The two elements differ in form:
// in the playlist only the separator after the placeholder is a backslash, while in the start
// image all of them are. The reader has to resolve both.
TEST_F(WorkoutFileTest, StoredFileNames) {
  auto e = std::make_unique<TExercise>();
  e->filename = folder + "names.sptx";
  e->playlist = appPath + "lists/p.sptp";
  e->startImage = appPath + "img/s.png";
  writeBytes(e->playlist, "<x/>");
  writeBytes(e->startImage, "png");
  e->addSequence()->addLeg();
  save(*e);
  const QString text = QString::fromUtf8(readBytes(e->filename));
  EXPECT_TRUE(text.contains("<playlist>{appPath}\\lists/p.sptp</playlist>"));
  EXPECT_TRUE(text.contains("<startImage>{appPath}\\img\\s.png</startImage>"));
  auto back = readOne(e->filename);
  EXPECT_EQ(back->playlist, e->playlist);
  EXPECT_EQ(back->startImage, e->startImage);
}

// Reading adds to the list instead of replacing its content, so three files read one after another
// give three workouts.
TEST_F(WorkoutFileTest, AFolderOfWorkoutFilesLoadsIntoOneList) {
  for (int i = 0; i < 3; ++i) {
    auto e = goldenWorkout(folder, programData);
    e->filename = folder + QString("w%1.sptx").arg(i);
    e->name = QString("W%1").arg(i);
    e->nameTrans.clear();
    // Index 2 is the "Route" sequence. Without it the workouts load although no route.gpx was
    // created in this test.
    e->sequenceList.erase(e->sequenceList.begin() + 2);  // no route needed
    save(*e);
    EXPECT_TRUE(wellFormed(e->filename));
  }
  TExerciseList list;
  for (const QFileInfo& info : QDir(folder).entryInfoList({"*.sptx"}, QDir::Files, QDir::Name))
    EXPECT_TRUE(read(list, info.filePath()));
  ASSERT_EQ(list.count(), 3);
  list.sort();
  EXPECT_EQ(list[0]->name, "W0");
  EXPECT_EQ(list[2]->name, "W2");
}

}  // namespace

// ---- durations the file cannot hold, and saving over files of other encodings ----

TEST_F(WorkoutFileTest, NegativeAndOverflowingDurationsAreRefusedOnReading) {
  for (const char* bad : {"01-sptx-negative-duration.sptx", "02-sptx-duration-overflow.sptx"}) {
    const QString file = folder + bad;
    QFile::copy(validationFile(QString("bad-inputs/") + bad), file);
    TExerciseList list;
    EXPECT_THROW(read(list, file), std::exception) << bad;
  }
  for (const char* stored : {"-5:00", "5:-1", "999999:00:00", "2147483647", "Unlimited", "1:2:3:4"}) {
    const QString file = folder + "stored.sptx";
    writeBytes(file, workoutFile({QString("<sequence><leg><duration>%1</duration></leg></sequence>").arg(stored)}));
    TExerciseList list;
    EXPECT_THROW(read(list, file), std::exception) << stored;
  }
  writeBytes(folder + "day.sptx", workoutFile({"<sequence><leg><duration>24:00:00</duration></leg></sequence>"}));
  EXPECT_EQ(readOne(folder + "day.sptx")->sequenceList[0]->legList[0]->duration, 24 * 3600);
}

// The writer applies the same limits as the reader, since a file with such a duration could not be
// opened again and the other workout in it would be lost too. The check has to come before the
// file is opened for writing: after each failed save the bytes are the same as before.
TEST_F(WorkoutFileTest, AWorkoutWithADurationTheReaderRefusesIsNotSaved) {
  const QString file = folder + "pair.sptx";
  const QByteArray before = workoutFile({"<name>One</name><sequence><leg/></sequence>",
                                         "<name>Two</name><sequence><leg/></sequence>"});
  writeBytes(file, before);
  TExerciseList list;
  ASSERT_TRUE(read(list, file));
  ASSERT_EQ(list.count(), 2);
  for (int duration : {-1, -300, TLeg::kMaxDuration + 1}) {
    list[1]->sequenceList[0]->legList[0]->duration = duration;
    EXPECT_THROW(save(*list[1]), std::exception) << duration;
    EXPECT_EQ(readBytes(file), before) << duration;
  }
}

TEST_F(WorkoutFileTest, SavingOneWorkoutOfAWindows1252FileKeepsTheOthersReadable) {
  const QString file = folder + "w1252.sptx";
  ASSERT_TRUE(QFile::copy(validationFile("bad-inputs/12-sptx-two-workouts-windows-1252.sptx"), file));
  // QFile::copy takes over the permissions of the source, which may be read-only in a source tree.
  // The save below needs a writable file.
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  TExerciseList list;
  ASSERT_TRUE(read(list, file));
  ASSERT_EQ(list.count(), 2);
  // The euro sign tells windows-1252 from ISO-8859-1, which has no such character, so this name
  // also shows that the declared encoding was applied. After the save it must read the same from
  // the rewritten file.
  EXPECT_EQ(list[1]->name, QString::fromUtf8("Über € Tempo"));
  list[0]->name = "First changed";
  list[0]->nameTrans.clear();
  save(*list[0]);
  EXPECT_TRUE(wellFormed(file));
  TExerciseList back;
  ASSERT_TRUE(read(back, file));
  ASSERT_EQ(back.count(), 2);
  EXPECT_EQ(back[0]->name, "First changed");
  EXPECT_EQ(back[1]->name, QString::fromUtf8("Über € Tempo"));
  EXPECT_EQ(back[1]->sequenceList[0]->legList[0]->duration, 360);
}

// To keep the other workouts, a save first has to parse the file already there. If that fails, it
// must raise and leave the file as it is, because writing the one workout from memory would
// destroy whatever else the file held. An empty file is the exception: it has nothing to lose and
// is simply overwritten.
TEST_F(WorkoutFileTest, AFileThatCannotBeReadIsNotReplacedByOneWorkout) {
  const QString file = folder + "unreadable.sptx";
  TExercise exercise;
  exercise.filename = file;
  exercise.name = "Mine";
  exercise.addSequence()->addLeg()->setStandardLeg();
  // Not well-formed, and bytes that are no UTF-8 in a file declaring none.
  for (const QByteArray& bytes : {QByteArray("<Spindora><SpindoraExercise><name>x</name>"),
                                  QByteArray("<?xml version=\"1.0\"?><Spindora><SpindoraExercise><name>\xDC</name></SpindoraExercise></Spindora>")}) {
    writeBytes(file, bytes);
    EXPECT_THROW(save(exercise), std::exception);
    EXPECT_EQ(readBytes(file), bytes);
  }
  // An empty file holds nothing to keep.
  writeBytes(file, "");
  save(exercise);
  EXPECT_EQ(readOne(file)->name, "Mine");
}

// Elements nested depth levels deep, as a crafted workout may hold them.
QString nested(int depth) {
  return QString("<x>").repeated(depth) + "deep" + QString("</x>").repeated(depth);
}

// Reading copes with any of these depths, because the nested elements are not part of what a
// workout stores. Saving is different: a workout to keep is written again from the parsed file,
// and too deep a nesting is refused there. 70 levels are refused and 40 are not, so the limit lies
// between them.
TEST_F(WorkoutFileTest, AWorkoutToKeepThatNestsDeeperThanAnyWorkoutIsNotSavedOver) {
  const QString file = folder + "nested.sptx";
  struct Case {
    int depth;
    int saved;     // the workout saved; the other one is kept
    bool refused;
  };
  // The last case turns the roles round: the nested workout is the one being saved. It is written
  // from its fields, so its depth does not matter and the save goes through.
  for (const Case& c : {Case{100000, 0, true}, Case{10000, 0, true}, Case{70, 0, true},
                        Case{40, 0, false}, Case{100000, 1, false}}) {
    const QByteArray bytes = workoutFile({"<name>Mine</name><sequence><leg/></sequence>",
                                          "<name>Shared</name><sequence><leg/></sequence>" + nested(c.depth)});
    writeBytes(file, bytes);
    TExerciseList list;
    ASSERT_TRUE(read(list, file));
    ASSERT_EQ(list.count(), 2);
    TExercise& saved = *list[c.saved];
    saved.name = "Changed";
    saved.nameTrans.clear();
    const std::string what = "depth " + std::to_string(c.depth) + ", saving " + std::to_string(c.saved);
    if (c.refused) {
      try {
        save(saved);
        ADD_FAILURE() << what << ": saved";
      } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("deeper than any workout: not saved over")) << e.what();
      }
      // A refusal has to come before anything is written, so the file must still hold the same
      // bytes.
      EXPECT_EQ(readBytes(file), bytes) << what;
      continue;
    }
    save(saved);
    TExerciseList back;
    ASSERT_TRUE(read(back, file));
    ASSERT_EQ(back.count(), 2) << what;
    EXPECT_EQ(back[c.saved]->name, "Changed") << what;
    EXPECT_EQ(back[1 - c.saved]->name, c.saved == 0 ? "Shared" : "Mine") << what;
    // The workout saved is written from memory: what it nested is gone.
    EXPECT_EQ(readBytes(file).contains("deep</x>"), c.saved == 0) << what;
  }
}

// ---- names from the file cannot lead out of the data folders -----------------------------

TEST_F(WorkoutFileTest, RouteNamesLeadingOutOfTheDataFoldersAreRefusedAndNothingThereIsDeleted) {
  TLogCapture log;
  // The workout file two levels below the temporary folder, the victim beside it.
  const QString victim = root.filePath("victim.txt");
  writeBytes(victim, "keep me");
  const QString file = folder + "shared.sptx";
  ASSERT_TRUE(QFile::copy(validationFile("bad-inputs/11-sptx-route-deletes-outside.sptx"), file));
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  for (const QString& stored : {QString("..\\..\\victim.txt"), QString("{programData}\\..\\victim.txt"),
                                QString("{programDataPath}\\..\\victim.txt"), QString("../../victim.txt"),
                                root.path() + "/data/../victim.txt"}) {
    // In the first round the file copied from the validation data is read as it is; the later
    // rounds overwrite it with the name under test.
    if (stored != "..\\..\\victim.txt")
      writeBytes(file, workoutFile({"<name>Shared ride</name><sequence><gpxData>" + stored +
                                    "</gpxData><leg/></sequence>"}));
    TExerciseList list;
    EXPECT_TRUE(read(list, file)) << stored.toStdString();
    EXPECT_EQ(list.count(), 0) << stored.toStdString();  // the route is missing for this workout
    EXPECT_EQ(readBytes(victim), "keep me") << stored.toStdString();
  }
  EXPECT_TRUE(log.contains("lies outside the data folders"));
  // A large file out there is not taken as the route either.
  writeBytes(victim, QByteArray(400, 'x'));
  writeBytes(file, workoutFile({"<sequence><gpxData>..\\..\\victim.txt</gpxData><leg/></sequence>"}));
  TExerciseList list;
  EXPECT_TRUE(read(list, file));
  EXPECT_EQ(list.count(), 0);
}

// Files opened from a folder outside the application and program data still find routes in their
// own folder and below it. The check against leaving the data folders therefore may not refuse a
// workout merely for where it lies. The backslash in "tracks\r.gpx" has to work as a separator
// here as well.
TEST_F(WorkoutFileTest, AWorkoutOutsideTheDataFoldersFindsTheRouteBesideIt) {
  QTemporaryDir elsewhere;
  const QString beside = route(elsewhere.filePath("tracks/r.gpx"));
  writeBytes(elsewhere.filePath("w.sptx"), workoutFile({"<sequence><gpxData>r.gpx</gpxData><leg/></sequence>"
                                                       "<sequence><gpxData>tracks\\r.gpx</gpxData><leg/></sequence>"}));
  QFile::copy(beside, elsewhere.filePath("r.gpx"));
  auto exercise = readOne(elsewhere.filePath("w.sptx"));
  ASSERT_TRUE(exercise);
  EXPECT_EQ(exercise->sequenceList[0]->gpxFilename, elsewhere.filePath("r.gpx"));
  EXPECT_EQ(exercise->sequenceList[1]->gpxFilename, elsewhere.filePath("tracks/r.gpx"));
}

// Deleting is tied to the place of a file and not just to its state. A 50-byte route outside the
// downloads still causes the workout to be dropped, as its route is unusable, but the file belongs
// to the user and stays. The same goes for empty and group-session files outside the data folders,
// which would be deleted inside them.
TEST_F(WorkoutFileTest, OnlyDownloadedRoutesAndWorkoutFilesInTheDataFoldersAreDeleted) {
  // A short route the user keeps outside the downloads is not deleted.
  const QString own = route(programData + "routes/tiny.gpx", 50);
  writeBytes(folder + "t.sptx", workoutFile({"<sequence><gpxData>{programData}\\routes\\tiny.gpx</gpxData><leg/></sequence>"}));
  TExerciseList list;
  EXPECT_TRUE(read(list, folder + "t.sptx"));
  EXPECT_EQ(list.count(), 0);
  EXPECT_TRUE(QFile::exists(own));
  // Empty, HTML and group-session files outside the data folders stay.
  QTemporaryDir elsewhere;
  const QString empty = elsewhere.filePath("empty.sptx");
  writeBytes(empty, "");
  EXPECT_FALSE(read(list, empty));
  EXPECT_TRUE(QFile::exists(empty));
  const QString session = elsewhere.filePath("GP_q1a2b.sptx");
  writeBytes(session, workoutFile({"<sequence><gpxData>missing.gpx</gpxData><leg/></sequence>"}));
  EXPECT_TRUE(read(list, session));
  EXPECT_TRUE(QFile::exists(session));
}

// Here a name that leads outside does not drop the workout: both are loaded, and only the two
// fields must not point to the existing outside file. The second workout shows that a placeholder
// path inside the data folders still resolves.
TEST_F(WorkoutFileTest, PlaylistAndStartImageNamesStayInsideTheDataFolders) {
  writeBytes(root.filePath("outside.sptp"), "x");
  writeBytes(programData + "lists/inside.sptp", "x");
  writeBytes(folder + "pics.sptx",
             workoutFile({"<playlist>..\\..\\outside.sptp</playlist><startImage>{programData}\\..\\outside.sptp</startImage><sequence><leg/></sequence>",
                          "<playlist>{programData}\\lists\\inside.sptp</playlist><sequence><leg/></sequence>"}));
  TExerciseList list;
  ASSERT_TRUE(read(list, folder + "pics.sptx"));
  ASSERT_EQ(list.count(), 2);
  EXPECT_FALSE(QFileInfo::exists(list[0]->playlist));
  EXPECT_FALSE(QFileInfo::exists(list[0]->startImage));
  EXPECT_EQ(list[1]->playlist, programData + "lists/inside.sptp");
}
