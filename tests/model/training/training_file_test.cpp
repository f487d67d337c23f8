/*
 * Checks how a training is written to its XML file, read back and exported. Most tests start from
 * one fixture training, change a few fields, save into a temporary folder and read the file into a
 * fresh TTraining, so that only what the file carries can be found again. Others feed the reader
 * handwritten or damaged documents. The exports are handed to outside programs, which must be
 * installed, and the last test pins whole files by hash. A change of the fixture therefore also
 * touches the golden text and those hashes.
 */
#include "fit_check_support.h"
#include "fit_export_support.h"
#include "foundation/file_utils.h"
#include "journal_ride_support.h"
#include "model/training/training_file.h"
#include "time_zone_scope.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Sets only the times and the reason; the other members keep their defaults. An msEnd of 0 means
// the sample has no end yet, and a save then gives it its own start as end.
std::unique_ptr<TTrainingValue> value(int ms, int msEnd, const QString& reason) {
  auto v = std::make_unique<TTrainingValue>();
  v->milliseconds = ms;
  v->millisecondsEnd = msEnd;
  v->reason = reason;
  return v;
}

// A stored-looking training with every kind of element.
std::unique_ptr<TTraining> goldenTraining() {
  // kGolden below is the exact text of this training, so the two must be changed together. The end
  // lies 65 s after the start: 18:04:07 becomes 18:05:12.
  auto t = startedTraining();
  t->bpmDeviceID = "hr1";
  t->trainerDeviceID = "kickr";
  t->ended = at(65000);
  t->leaderboard = "lb";
  t->sendResultTo.clear();
  t->uploadedToPlatform = 5;
  t->distance = 1234.5678;
  t->max5SecondsWatt = 250;
  t->durationNetto = 60000;
  t->durationBrutto = 65000;
  // Sum and count, of which the file gets the rounded average. Both are ties that go to the even
  // number: 25 / 10 = 2.5 is written as 2, and 35 / 10 = 3.5 as 4.
  t->bpm = 25;
  t->bpmCount = 10;
  t->watt = 35;
  t->wattCount = 10;
  // With a count of 0 there is no average, and the element is left out altogether.
  t->rpm = t->rpmCount = 0;
  t->exerciseDoneList = std::make_unique<TDoubleList>();
  t->exerciseDoneList->addValue(0);
  t->exerciseDoneList->addValue(125.5);
  // This list exists but stays empty. It is still written, as an element without entries, and must
  // read back as an empty list and not as null.
  t->targetBPMLevelCounterList = std::make_unique<TLevelCounterList>();
  t->targetWattLevelCounterList = std::make_unique<TLevelCounterList>();
  auto zone = std::make_unique<TLevelCounter>();
  zone->longName = "Zone 1";
  zone->shortName = "Z1";
  zone->maxPercentage = 55;
  zone->maxValue = 137;
  zone->targetSeconds = 60;
  t->targetWattLevelCounterList->push_back(std::move(zone));
  TLap& lap = appendLap(*t, 0, 65000, 60000);
  lap.watt = 200;
  lap.wattCount = 1;
  auto first = value(5000, 0, "Time");
  first->watt = 200;
  first->bpm = 120;
  // Zero is a real value for coreHsi and is written, while a core of 0 counts as absent and is
  // left out.
  first->coreHsi = 0;
  first->core = 0;
  first->distance = 12.5;
  lap.trainingValueList->push_back(std::move(first));
  // No distance is set here, and the file says so with a distErr of -1. The pause sample below
  // gets neither dist nor distErr.
  lap.trainingValueList->push_back(value(6000, 7000, ""));
  auto pause = value(7000, 8000, "PauseStart");
  pause->isPause = true;
  lap.trainingValueList->push_back(std::move(pause));
  return t;
}

// Empty texts still get their element, whereas averages without values have none. The literal
// holds plain line feeds and no byte order mark; the test that compares it adds both the mark and
// the carriage returns.
const char* kGolden = R"(<?xml version="1.0" ?>
<Spindora>
  <SpindoraTraining>
    <riderID>r1</riderID>
    <bpmDeviceID>hr1</bpmDeviceID>
    <wattDeviceID></wattDeviceID>
    <rpmDeviceID></rpmDeviceID>
    <trainerDeviceID>kickr</trainerDeviceID>
    <sportType>BIKE</sportType>
    <exercise>Free ride</exercise>
    <exerciseFilename></exerciseFilename>
    <exerciseCode></exerciseCode>
    <exerciseOriginalCode></exerciseOriginalCode>
    <started>2024-05-01 18:04:07.000</started>
    <ended>2024-05-01 18:05:12.000</ended>
    <dynamicGPXIncluded>false</dynamicGPXIncluded>
    <leaderboard>lb</leaderboard>
    <uploadedToPlatform>5</uploadedToPlatform>
    <dist>1234.568</dist>
    <ftp>250</ftp>
    <maxBPM>190</maxBPM>
    <weight>750</weight>
    <height>1800</height>
    <max5SecondsWatt>250</max5SecondsWatt>
    <durationNetto>60000</durationNetto>
    <durationBrutto>65000</durationBrutto>
    <speedDuration>0</speedDuration>
    <bpm>2</bpm>
    <watt>4</watt>
    <exerciseDoneList>
      <exerciseDone>
        <value>0</value>
      </exerciseDone>
      <exerciseDone>
        <value>125.5</value>
      </exerciseDone>
    </exerciseDoneList>
    <targetBPMList>
    </targetBPMList>
    <targetWattList>
      <targetWatt>
        <targetWattName>Zone 1</targetWattName>
        <targetWattShortName>Z1</targetWattShortName>
        <targetWattMaxPercentage>55</targetWattMaxPercentage>
        <targetWattMaxValue>137</targetWattMaxValue>
        <targetWattSeconds>60</targetWattSeconds>
      </targetWatt>
    </targetWattList>
    <lap>
      <lapBegin>2024-05-01 18:04:07.000</lapBegin>
      <durationNetto>60000</durationNetto>
      <durationBrutto>65000</durationBrutto>
      <speedDuration>0</speedDuration>
      <watt>200</watt>
      <trainingValue>
        <milliseconds>5000</milliseconds>
        <millisecondsEnd>5000</millisecondsEnd>
        <bpm>120</bpm>
        <watt>200</watt>
        <coreHSI>0</coreHSI>
        <dist>12.5</dist>
        <reason>Time</reason>
      </trainingValue>
      <trainingValue>
        <milliseconds>6000</milliseconds>
        <millisecondsEnd>7000</millisecondsEnd>
        <distErr>-1</distErr>
        <reason></reason>
      </trainingValue>
      <trainingValue>
        <milliseconds>7000</milliseconds>
        <millisecondsEnd>8000</millisecondsEnd>
        <reason>PauseStart</reason>
        <pause>true</pause>
      </trainingValue>
    </lap>
  </SpindoraTraining>
</Spindora>)";

// WriteOnly truncates, so a name used again gets the new content only. The file is closed when f
// goes out of scope, before the caller opens the path. The folder must already exist.
QString writeText(const QDir& dir, const QString& name, const QByteArray& text) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  return path;
}

// Wraps elements into a minimal document. It has no byte order mark and only line feeds, unlike a
// saved file, so the tests using it also show that the reader needs neither.
QByteArray header(const QByteArray& inner) {
  return "<?xml version=\"1.0\" ?>\n<Spindora>\n  <SpindoraTraining>\n" + inner +
         "\n  </SpindoraTraining>\n</Spindora>\n";
}

// Returns the exit code and not a truth value: 0 means well-formed, so callers compare with 0.
int xmllintOk(const QString& file) {
  QProcess p;
  p.start("xmllint", {"--noout", file});
  p.waitForFinished(30000);
  return p.exitCode();
}

}  // namespace

TEST(TrainingFile, GoldenBytes) {
  auto t = goldenTraining();
  const QByteArray bytes = t->trainingFileBytes(formatSettings(), "/app", "/data", "", "");
  // A saved file starts with the UTF-8 byte order mark, ends every line with CR LF and has such an
  // ending after the last element too, which the literal lacks.
  const QByteArray golden = "\xEF\xBB\xBF" + QByteArray(kGolden).replace('\n', "\r\n") + "\r\n";
  EXPECT_EQ(bytes.toStdString(), golden.toStdString());
  // The save gave the sample without an end one in the training itself.
  EXPECT_EQ((*t->lapList[0]->trainingValueList)[0]->millisecondsEnd, 5000);
}

TEST(TrainingFile, NumberForms) {
  // real keeps the digits the number needs and turns to an exponent for very small values. real3
  // rounds to three decimals and drops trailing zeros, so 0.000001 becomes 0. The tie 0.0625 lies
  // between 0.062 and 0.063 and goes to the even last digit.
  struct Case {
    double value;
    const char* real;
    const char* real3;
  } cases[] = {{0, "0", "0"},
               {12.5, "12.5", "12.5"},
               {1234.5678, "1234.5678", "1234.568"},
               {0.0625, "0.0625", "0.062"},  // half to even
               {-1, "-1", "-1"},
               {0.000001, "1E-6", "0"},
               {123456789.125, "123456789.125", "123456789.125"}};
  for (const Case& c : cases) {
    EXPECT_EQ(TTrainingFile::real(c.value), c.real) << c.value;
    EXPECT_EQ(TTrainingFile::real3(c.value), c.real3) << c.value;
  }
}

TEST(TrainingFile, SaveIsUtf8WithBomAndCrLfAndReadsBackInFull) {
  QTemporaryDir dir;
  auto t = goldenTraining();
  // These texts hold characters that would break the document if they were written unescaped; they
  // must come back unchanged below.
  t->riderID = "r<&>1";
  t->sportType = "Road & Co";
  t->exerciseCode = "A<B";
  (*t->lapList[0]->trainingValueList)[0]->reason = "T&me";
  const QString name = dir.filePath("ride.sptt");
  // False is no failure here. The third argument asks for the exports, and without them a good
  // save returns false as well.
  EXPECT_FALSE(t->save(name, formatSettings(), false, false, 1, 5, -1, "/app", "/data", "", ""));
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n"));
  EXPECT_TRUE(bytes.endsWith("</Spindora>\r\n"));
  EXPECT_EQ(xmllintOk(name), 0) << "special characters must be escaped";

  // A fresh object, so that each value checked below can only come from the file or from a
  // default.
  TTraining back(name);
  EXPECT_EQ(back.read(formatSettings(), false, "/app", "/data", "", ""), "");
  EXPECT_EQ(back.riderID, "r<&>1");
  EXPECT_EQ(back.sportType, "Road & Co");
  EXPECT_EQ(back.exerciseCode, "A<B");
  EXPECT_EQ(back.bpmDeviceID, "hr1");
  EXPECT_EQ(back.leaderboard, "lb");
  EXPECT_EQ(back.uploadedToPlatform, 5);
  // The file holds three decimals, so 1234.5678 comes back as 1234.568.
  EXPECT_DOUBLE_EQ(back.distance, 1234.568);
  // Only the average was stored. It returns as a sum of 2 with a count of 1, and no longer as the
  // 25 over 10 that was saved.
  EXPECT_EQ(back.bpm, 2);
  EXPECT_EQ(back.bpmCount, 1);
  EXPECT_EQ(back.watt, 4);
  // No cadence was recorded: the average stays absent, not -1 counted once.
  EXPECT_EQ(back.rpm, 0);
  EXPECT_EQ(back.rpmCount, 0);
  EXPECT_EQ(back.getMaxRPM(false), 0);
  EXPECT_EQ(back.lapList[0]->coreCount, 0);
  EXPECT_EQ(back.lapList[0]->getMaxCore(), -1);
  EXPECT_EQ(back.ftp, 250);
  // Compared with what t holds after the save, not with the fixture's number. A value that is not
  // positive reads back as -1.
  EXPECT_EQ(back.max5SecondsWatt, t->max5SecondsWatt > 0 ? t->max5SecondsWatt : -1);
  EXPECT_EQ(back.max90MinWatt, t->max90MinWatt > 0 ? t->max90MinWatt : -1);
  EXPECT_EQ(back.durationBrutto, 65000);
  EXPECT_DOUBLE_EQ(back.started, t->started);
  EXPECT_DOUBLE_EQ(back.ended, t->ended);
  EXPECT_TRUE(back.isStored);
  ASSERT_TRUE(back.exerciseDoneList);
  EXPECT_EQ(back.exerciseDoneList->count(), 2);
  EXPECT_DOUBLE_EQ(back.exerciseDoneList->getValue(1), 125.5);
  ASSERT_TRUE(back.targetBPMLevelCounterList);
  EXPECT_TRUE(back.targetBPMLevelCounterList->empty());
  ASSERT_TRUE(back.targetWattLevelCounterList);
  ASSERT_EQ(back.targetWattLevelCounterList->size(), 1u);
  EXPECT_EQ((*back.targetWattLevelCounterList)[0]->maxValue, 137);
  EXPECT_EQ((*back.targetWattLevelCounterList)[0]->shortName, "Z1");
  ASSERT_EQ(back.lapList.size(), 1u);
  const TLap& lap = *back.lapList[0];
  // A lap start is kept in milliseconds since the start of the training. The file stores it as a
  // clock time, here the same as the training's start, which gives 0.
  EXPECT_EQ(lap.started, 0);
  EXPECT_EQ(lap.watt, 200);
  EXPECT_EQ(lap.wattCount, 1);
  EXPECT_EQ(lap.distance, -1);  // a lap distance of 0 is not stored
  ASSERT_EQ(lap.trainingValueList->size(), 3u);
  const TTrainingValue& s0 = *(*lap.trainingValueList)[0];
  EXPECT_EQ(s0.millisecondsEnd, 5000);
  EXPECT_EQ(s0.bpm, 120);
  // The two zeros of the fixture part ways here: the coreHsi was written and stays 0, the core was
  // not and reads as -1.
  EXPECT_EQ(s0.coreHsi, 0);
  EXPECT_EQ(s0.core, -1);
  EXPECT_DOUBLE_EQ(s0.distance, 12.5);
  EXPECT_EQ(s0.reason, "T&me");
  EXPECT_TRUE(s0.toDisplay);
  const TTrainingValue& s1 = *(*lap.trainingValueList)[1];
  EXPECT_EQ(s1.reason, "");
  EXPECT_EQ(s1.distance, -1);
  EXPECT_TRUE((*lap.trainingValueList)[2]->isPause);
}

TEST(TrainingFile, WorkoutPathIsStoredRelativeAndResolvedOnReading) {
  QTemporaryDir app, data, moved;
  QDir(app.path()).mkpath("workouts");
  const QString workout = app.filePath("workouts/hill.spwo");
  // The workout has to exist as a file, since reading resolves a stored path only when it finds
  // the file.
  writeText(app.path(), "workouts/hill.spwo", "x");
  auto t = goldenTraining();
  t->exerciseFilename = workout;
  const QString name = data.filePath("ride.sptt");
  // Folders are handed over with their trailing delimiter.
  t->save(name, formatSettings(), false, false, 1, 5, -1, app.path() + "/", data.path() + "/", "", "");
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The folder is replaced by a placeholder, and the rest is stored with backslashes whatever the
  // platform's own separator is.
  EXPECT_TRUE(f.readAll().contains("<exerciseFilename>{appPath}\\workouts\\hill.spwo<"));

  // The program moved: the stored name resolves below the new folder.
  QDir(moved.path()).mkpath("workouts");
  writeText(moved.path(), "workouts/hill.spwo", "x");
  TTraining back(name);
  EXPECT_EQ(back.read(formatSettings(), true, moved.path() + "/", data.path() + "/", "", ""), "");
  // Canonical paths make different spellings of one file equal, such as other separators or a
  // linked temporary folder. The first folder still exists with its own copy, so a match proves
  // that the new folder was used.
  EXPECT_EQ(QFileInfo(back.exerciseFilename).canonicalFilePath(),
            QFileInfo(moved.filePath("workouts/hill.spwo")).canonicalFilePath())
      << back.exerciseFilename.toStdString();
}

// A stored path that names no file on this machine is kept as stored, except
// for the doubled delimiter that joining a folder without its trailing
// delimiter once left behind the placeholder.
TEST(TrainingFile, UnresolvedWorkoutPathReadsBackAsStored) {
  struct Case {
    const char* stored;
    const char* readBack;
  };
  // Raw strings, so each backslash counts as one character. Only a run of exactly two right behind
  // a placeholder shrinks to one; runs of three or eight, a run further inside the path and the
  // start of a network path stay as they are.
  const Case cases[] = {
      {R"({programData}\\exercises\hill.spwk)", R"({programData}\exercises\hill.spwk)"},
      {R"({appPath}\\exercises\hill.spwk)", R"({appPath}\exercises\hill.spwk)"},
      {R"({programData}\workou\\\\\\ts\hill.spwk)", R"({programData}\workou\\\\\\ts\hill.spwk)"},
      // A longer run right behind the placeholder is no joined delimiter.
      {R"({programData}\\\ts\hill.spwk)", R"({programData}\\\ts\hill.spwk)"},
      {R"({appPath}\\\\\\\\ts\hill.spwk)", R"({appPath}\\\\\\\\ts\hill.spwk)"},
      {R"(\\server\share\hill.spwk)", R"(\\server\share\hill.spwk)"},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    auto t = goldenTraining();
    t->exerciseFilename = c.stored;
    const QString name = dir.filePath("ride.sptt");
    // All folders are empty, so no placeholder can lead to a file and the path takes the way for
    // unresolved names.
    t->save(name, formatSettings(), false, false, 1, 5, -1, "", "", "", "");
    TTraining back(name);
    ASSERT_EQ(back.read(formatSettings(), true, "", "", "", ""), "");
    EXPECT_EQ(back.exerciseFilename.toStdString(), c.readBack);
    // A second save and read changes nothing more.
    back.save(name, formatSettings(), false, false, 1, 5, -1, "", "", "", "");
    TTraining again(name);
    ASSERT_EQ(again.read(formatSettings(), true, "", "", "", ""), "");
    EXPECT_EQ(again.exerciseFilename.toStdString(), c.readBack);
  }
}

TEST(TrainingFile, HeaderOnlyReadLeavesLapsAndListsAlone) {
  QTemporaryDir dir;
  auto t = goldenTraining();
  const QString name = dir.filePath("ride.sptt");
  t->save(name, formatSettings(), false, false, 1, 5, -1, "", "", "", "");
  TTraining back(name);
  // The second argument limits the reading to the header. Averages belong to that and arrive; laps
  // and zone lists do not.
  EXPECT_EQ(back.read(formatSettings(), true, "", "", "", ""), "");
  EXPECT_EQ(back.bpm, 2);
  EXPECT_TRUE(back.lapList.empty());
  EXPECT_FALSE(back.targetWattLevelCounterList);
  // The list of finished exercises is there but empty, unlike the zone lists, which stay null
  // after such a read.
  EXPECT_EQ(back.exerciseDoneList->count(), 0);
}

TEST(TrainingFile, HeaderValueForms) {
  QTemporaryDir dir;
  struct Case {
    QByteArray inner;
    qint64 uploaded;
    bool isRun;
    double distance;
  } cases[] = {
      {"    <uploadedToPlatform>true</uploadedToPlatform>", 1, false, 0},
      {"    <uploadedToPlatform>false</uploadedToPlatform>", 0, false, 0},
      {"    <uploadedToPlatform>12</uploadedToPlatform>", 12, false, 0},
      {"    <sportType>Run</sportType>", 0, true, 0},
      {"    <sportType>RUN</sportType>", 0, false, 0},
      {"    <distErr>-5</distErr>", 0, false, 0},
      {"    <dist>42.5</dist>", 0, false, 42.5},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inner.toStdString());
    // Each case gets a file of its own through the running number.
    TTraining back(writeText(dir.path(), QString("h%1.sptt").arg(n++), header(c.inner)));
    EXPECT_EQ(back.read(formatSettings(), true, "", "", "", ""), "");
    EXPECT_EQ(back.uploadedToPlatform, c.uploaded);
    EXPECT_EQ(back.isRun, c.isRun);
    EXPECT_DOUBLE_EQ(back.distance, c.distance);
  }
}

// Elements a save never writes that way still read as they always did:
// element names of any case find the laps, samples and averages' presence,
// while a value is taken from the first element of exactly its name;
// properties may stand after the laps and samples, between comments and
// elements of other names.
TEST(TrainingFile, OddlyPlacedAndCasedElementsRead) {
  QTemporaryDir dir;
  // Each oddity has a check below. The repeated watt, weight and durationNetto show that the first
  // one wins. The two elements with letters beyond ASCII test the name comparison: one must not
  // pass for watt, the other must count as smo2.
  const QByteArray inner =
      "    <!-- a note -->\n"
      "    <riderID>me</riderID>\n"
      "    <BPM>150</BPM>\n"
      "    <watt>210</watt>\n"
      "    <watt>999</watt>\n"
      "    <Rpm>80</Rpm>\n"
      "    <rpm>85</rpm>\n"
      "    <w\xC3\xA4tt>7</w\xC3\xA4tt>\n"
      "    <\xC5\xBFmo2>9</\xC5\xBFmo2>\n"
      "    <started>2024-03-01 10:00:00.000</started>\n"
      "    <LAP>\n"
      "      <lapBegin>2024-03-01 10:00:00.000</lapBegin>\n"
      "      <TrainingValue><milliseconds>1000</milliseconds><Watt>5</Watt><watt>180</watt>"
      "<bpm>120</bpm><PAUSE>1</PAUSE><pause>TRUE</pause></TrainingValue>\n"
      "      <!-- between samples -->\n"
      "      <trainingvalue><milliseconds>2000</milliseconds><reason>Time</reason>"
      "<dist>12.5</dist></trainingvalue>\n"
      "      <durationNetto>61000</durationNetto>\n"
      "      <BPM>130</BPM>\n"
      "      <watt>190</watt>\n"
      "      <durationNetto>1</durationNetto>\n"
      "    </LAP>\n"
      "    <lap>\n"
      "      <lapBegin>2024-03-01 10:01:01.000</lapBegin>\n"
      "      <bpm>140</bpm>\n"
      "      <trainingValue><milliseconds>62000</milliseconds></trainingValue>\n"
      "    </lap>\n"
      "    <weight>70</weight>\n"
      "    <weight>71</weight>\n"
      "    <ftp>250</ftp>\n"
      "    <durationNetto>123000</durationNetto>\n";
  TTraining back(writeText(dir.path(), "odd.sptt", header(inner)));
  ASSERT_EQ(back.read(formatSettings(), false, "", "", "", ""), "");
  EXPECT_EQ(back.riderID, "me");
  // BPM in capitals makes the average count as present, giving a count of 1, but no element is
  // named exactly bpm, so the value is -1. For rpm, the element Rpm is passed over and 85 is
  // taken.
  EXPECT_EQ(std::pair(back.bpm, back.bpmCount), std::pair(qint64(-1), qint64(1)));
  EXPECT_EQ(std::pair(back.watt, back.wattCount), std::pair(qint64(210), qint64(1)));
  EXPECT_EQ(std::pair(back.rpm, back.rpmCount), std::pair(qint64(85), qint64(1)));
  // Here no spelling of the name occurs, so the count stays 0 and so does the value. This differs
  // from the pair of -1 and 1 above.
  EXPECT_EQ(std::pair(back.core, back.coreCount), std::pair(qint64(0), qint64(0)));
  // A long s folds to an s: the element counts as present.
  EXPECT_EQ(std::pair(back.smo2, back.smo2Count), std::pair(qint64(-1), qint64(1)));
  EXPECT_EQ(back.weight, 70);
  EXPECT_EQ(back.ftp, 250);
  EXPECT_EQ(back.durationNetto, 123000);
  ASSERT_EQ(back.lapList.size(), 2u);
  const TLap& first = *back.lapList[0];
  EXPECT_EQ(first.started, 0);
  // The lap's properties stand behind its samples and are still found; the second durationNetto of
  // 1 is ignored.
  EXPECT_EQ(first.durationNetto, 61000);
  EXPECT_EQ(std::pair(first.bpm, first.bpmCount), std::pair(qint64(-1), qint64(1)));
  EXPECT_EQ(std::pair(first.watt, first.wattCount), std::pair(qint64(190), qint64(1)));
  EXPECT_EQ(std::pair(first.rpm, first.rpmCount), std::pair(qint64(0), qint64(0)));
  ASSERT_EQ(first.trainingValueList->size(), 2u);
  const TTrainingValue& a = *(*first.trainingValueList)[0];
  EXPECT_EQ(a.milliseconds, 1000);
  EXPECT_EQ(a.watt, 180);
  EXPECT_EQ(a.bpm, 120);
  // The value comes from the lower-case element, whose text TRUE is accepted in capitals.
  EXPECT_TRUE(a.isPause);
  // Reading leaves a missing end at -1; it is the save that fills it in.
  EXPECT_EQ(a.millisecondsEnd, -1);
  const TTrainingValue& b = *(*first.trainingValueList)[1];
  EXPECT_EQ(b.milliseconds, 2000);
  EXPECT_EQ(b.reason, "Time");
  EXPECT_DOUBLE_EQ(b.distance, 12.5);
  EXPECT_FALSE(b.isPause);
  const TLap& second = *back.lapList[1];
  // 10:01:01 less the start at 10:00:00 is 61 s, or 61000 ms.
  EXPECT_EQ(second.started, 61000);
  EXPECT_EQ(std::pair(second.bpm, second.bpmCount), std::pair(qint64(140), qint64(1)));
  ASSERT_EQ(second.trainingValueList->size(), 1u);
  EXPECT_EQ((*second.trainingValueList)[0]->milliseconds, 62000);

  // A value holding an element is an error of the document, in a lap's
  // sample as in the header.
  for (const QByteArray& broken :
       {QByteArray("    <lap><trainingValue><watt><x/></watt></trainingValue></lap>\n"),
        QByteArray("    <lap><bpm><x/></bpm></lap>\n"), QByteArray("    <watt><x/></watt>\n")}) {
    SCOPED_TRACE(broken.toStdString());
    TTraining bad(writeText(dir.path(), "bad.sptt", header(broken)));
    // The message is checked by its ending only, because other text stands before it.
    EXPECT_TRUE(bad.read(formatSettings(), false, "", "", "", "").endsWith("Can´t read info for " + bad.filename));
  }
}

// Lap begins are clock readings: read under a real zone through the hour the
// autumn change shows twice, each is the instant nearest the lap before (the
// first, the start's), and one after the change counts the hour it gained.
TEST(TrainingFile, LapBeginsThroughTheDoubledHourReadAsInstants) {
  // Must live through the reading, as the clock times are turned into instants under this zone.
  const TimeZoneScope zone("Europe/Berlin");
  QTemporaryDir dir;
  QByteArray inner = "    <started>2024-10-27 01:50:00.000</started>\n";
  for (const char* begin : {"01:55:00.000", "02:10:00.000", "02:40:00.500", "02:20:00.000",
                            "03:05:00.000", "01:50:00.000"})
    inner += QByteArray("    <lap>\n      <lapBegin>2024-10-27 ") + begin + "</lapBegin>\n    </lap>\n";
  TTraining back(writeText(dir.path(), "autumn.sptt", header(inner)));
  ASSERT_EQ(back.read(formatSettings(), false, "", "", "", ""), "");
  // 01:50 CEST is 23:50 UTC the day before; 03:05 is CET.
  EXPECT_EQ(back.startedUtc(), QDateTime(QDate(2024, 10, 26), QTime(23, 50), Qt::UTC).toMSecsSinceEpoch());
  const qint64 minute = 60000;
  // Worked from 23:50 UTC: 02:10 can be 20 or 80 minutes later, and 20 is nearer to the lap before
  // at 5. The 02:20 after 02:40 can be 30 or 90, and from 50 the nearer one is 30, so a lap may
  // start before its predecessor. 03:05 occurs once, as 02:05 UTC, which is 135 minutes on. The
  // last lap is back at the start.
  const std::vector<qint64> expected = {5 * minute, 20 * minute, 50 * minute + 500, 30 * minute,
                                        135 * minute, 0};
  std::vector<qint64> starts;
  for (const auto& lap : back.lapList) starts.push_back(lap->started);
  EXPECT_EQ(starts, expected);
}

// Damaged files found by fuzzing: the reader answers with its error text,
// and a damaged start date does not overflow the exports.
TEST(TrainingFile, DamagedFilesGiveAnErrorTextOrSaneExports) {
  const QString inside = validationFile("bad-inputs/09-sptt-element-inside-ended.sptt");
  TTraining nested(inside);
  QString error;
  // The damage must come back as error text; an exception here would be a change of behaviour for
  // the callers.
  ASSERT_NO_THROW(error = nested.read(formatSettings(), false, "", "", "", ""));
  EXPECT_TRUE(error.endsWith(": Can´t read info for " + inside)) << error.toStdString();
  EXPECT_EQ(nested.riderID, "a");  // what was read before stays

  QTemporaryDir dir;
  const QString farStart = validationFile("bad-inputs/10-sptt-started-year-4048.sptt");
  // Works on a copy, so that the export is written beside it in the temporary folder and not among
  // the test data.
  QFile::copy(farStart, dir.filePath("far.sptt"));
  TTraining far(dir.filePath("far.sptt"));
  ASSERT_EQ(far.read(formatSettings(), false, "", "", "", ""), "");
  ASSERT_NO_THROW(far.writeTcxFile(dir.filePath("far.tcx"), formatSettings(), false, "0", 1, 5));
  const QString text = readText(dir.filePath("far.tcx"));
  const QStringList calories = matches(text, "<Calories>(-?\\d+)</Calories>");
  // Without this check the loop would pass on an export that has no calories at all.
  ASSERT_FALSE(calories.isEmpty());
  for (const QString& value : calories) {
    EXPECT_GE(value.toLongLong(), 0);
    EXPECT_LE(value.toLongLong(), 65535);  // the schema's unsigned short
  }
}

TEST(TrainingFile, BadFilesReadNothing) {
  QTemporaryDir dir;
  const QByteArray two =
      "<Spindora><SpindoraTraining><riderID>a</riderID></SpindoraTraining>"
      "<SpindoraTraining><riderID>b</riderID></SpindoraTraining></Spindora>";
  TTraining twice(writeText(dir.path(), "two.sptt", two));
  // Two trainings in one document give no error text, yet nothing is taken over. A caller can only
  // tell from isStored that the file was not read.
  EXPECT_EQ(twice.read(formatSettings(), false, "", "", "", ""), "");
  EXPECT_EQ(twice.riderID, "");
  EXPECT_FALSE(twice.isStored);

  const QString broken = writeText(dir.path(), "broken.sptt", "<Spindora><Spindora");
  TTraining bad(broken);
  const QString error = bad.read(formatSettings(), false, "", "", "", "");
  EXPECT_TRUE(error.endsWith(": Can´t read info for " + broken)) << error.toStdString();
  EXPECT_FALSE(bad.isStored);
  TTraining badBytes(broken);
  // Reading from memory must give the very same text, which names the training's file even though
  // the bytes did not come from it.
  EXPECT_EQ(badBytes.readBytes("<Spindora><Spindora", formatSettings(), false, "", "", "", ""), error);

  TTraining badNumber(writeText(dir.path(), "num.sptt", header("    <ftp>fast</ftp>")));
  // A header value that is no number throws, whereas a document that is not well-formed returns a
  // text. Callers have to be ready for both.
  EXPECT_THROW(badNumber.read(formatSettings(), false, "", "", "", ""), std::exception);
}

TEST(TrainingFile, FailedSaveKeepsTheJournalAndTheTrainingUnstored) {
  QTemporaryDir dir;
  auto t = goldenTraining();
  t->crashFilename = writeText(dir.path(), "r1.sptt.tmp", "journal");
  // The folder does not exist, so the file cannot be created there.
  const QString unwritable = dir.filePath("missing/ride.sptt");
  TMemoLogCapture log;
  // Without exports a good save returns false too, so a failure shows only in the log and in
  // isStored. With the third argument true the same failure throws, as checked below.
  EXPECT_FALSE(t->save(unwritable, formatSettings(), false, false, 1, 5, -1, "", "", "", ""));
  EXPECT_TRUE(log.has("Training.save-error: "));
  EXPECT_FALSE(t->isStored);
  EXPECT_TRUE(QFile::exists(dir.filePath("r1.sptt.tmp")));
  EXPECT_THROW(t->save(unwritable, formatSettings(), true, false, 1, 5, -1, "", "", "", ""), EFileError);
  EXPECT_TRUE(QFile::exists(dir.filePath("r1.sptt.tmp")));

  // A good save replaces the old file whole and only then drops the journal.
  const QString name = writeText(dir.path(), "ride.sptt", "old content");
  EXPECT_FALSE(t->save(name, formatSettings(), false, false, 1, 5, -1, "", "", "", ""));
  EXPECT_TRUE(t->isStored);
  EXPECT_FALSE(QFile::exists(dir.filePath("r1.sptt.tmp")));
  EXPECT_EQ(xmllintOk(name), 0);
  // Only the saved file itself remains: the journal is gone, and so is anything the save wrote on
  // its way.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left
}

TEST(TrainingFile, SaveWithExportsWritesTheFilesThatAreDue) {
  struct Case {
    const char* name;
    bool content;
    bool garmin;
    int productId;
    bool result;
    QStringList files;
  } cases[] = {
      {"empty", false, true, -1, false, {"a.sptt"}},
      {"plain", true, false, -1, true, {"a.fit", "a.sptt", "a.tcx"}},
      {"garmin", true, true, -1, true, {"a.fit", "a.sptt", "a.tcx", "a_garmin.fit"}},
      {"garmin 65535", true, true, 65535, true, {"a.fit", "a.sptt", "a.tcx", "a_garmin.fit"}},
      {"own product", true, true, 1, true, {"a.fit", "a.sptt", "a.tcx"}},
      {"own product high", true, true, 65534, true, {"a.fit", "a.sptt", "a.tcx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    TMemoLogCapture log;
    auto t = startedTraining();
    TLap& lap = appendLap(*t, 0, 10000);
    // Without samples the lap exists but has nothing to export. The training file is still
    // written, and the save returns false.
    if (c.content) {
      ride(*t, lap, 0, 5000, 200, 25, 90);
      ride(*t, lap, 5000, 10000, 200, 25, 90);
    }
    finish(*t);
    t->crashFilename = writeText(dir.path(), "r1.sptt.tmp", "journal");
    EXPECT_EQ(t->save(dir.filePath("a.sptt"), formatSettings(), true, c.garmin, 1, 5, c.productId, "", "",
                      "", ""),
              c.result);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), c.files);
    EXPECT_EQ(log.has("no training results found to save as TCX-file (0 0 0 0 true)"),
              !c.content);
    EXPECT_FALSE(QFile::exists(dir.filePath("r1.sptt.tmp")));  // the journal goes either way
  }
  // The ending .sptt is replaced whatever its case; a name with another ending keeps it and gets
  // .tcx added.
  EXPECT_EQ(TTrainingFile::tcxFilename("/d/x.SPTT"), "/d/x.tcx");
  EXPECT_EQ(TTrainingFile::tcxFilename("/d/x.training"), "/d/x.training.tcx");
}

TEST(TrainingFile, SavedRouteRideIsAcceptedByTheIndependentCheckers) {
  QTemporaryDir dir;
  auto t = startedTraining();
  t->riderName = "Zoë & Co";
  TLap& first = appendLap(*t, 0, 45000);
  TLap& second = appendLap(*t, 45000, 45000);
  // Runs on across both laps: 2 times 30 pieces of 1500 ms make 90 s, so the second lap's samples
  // begin at 45000, where that lap starts.
  int ms = 0;
  for (TLap* lap : {&first, &second})
    for (int i = 0; i < 30; ++i, ms += 1500)
      ride(*t, *lap, ms, ms + 1500, 190 + i, 12, 88, 135);
  finish(*t);
  addRoutePart(*t, 0, 91);
  const QString name = dir.filePath("route.sptt");
  ASSERT_TRUE(t->save(name, formatSettings(), true, true, 1, 5, -1, "", "", "", ""));

  EXPECT_EQ(xmllintOk(name), 0);
  const QString tcx = dir.filePath("route.tcx");
  QProcess lint;
  lint.start("xmllint", {"--noout", "--schema",
                         validationFile("schemas/TrainingCenterDatabasev2.xsd"), tcx});
  lint.waitForFinished(60000);
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
  QFile tcxFile(tcx);
  ASSERT_TRUE(tcxFile.open(QIODevice::ReadOnly));
  // Counted in the file itself, so that the converter's result is compared with what was really
  // written.
  const int trackpoints = QString::fromUtf8(tcxFile.readAll()).count("<Trackpoint>");
  QProcess babel;
  babel.start("gpsbabel", {"-t", "-i", "gtrnctr", "-f", tcx, "-o", "unicsv", "-F", "-"});
  babel.waitForFinished(60000);
  ASSERT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
  // One line for each track point, plus the line of column names.
  EXPECT_EQ(QString::fromUtf8(babel.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size(),
            trackpoints + 1);

  for (const char* fit : {"route.fit", "route_garmin.fit"}) {
    SCOPED_TRACE(fit);
    const TFitCheckResult check = runFitCheck(dir.filePath(fit));
    ASSERT_TRUE(intact(check)) << check.error.toStdString()
                               << QJsonDocument(check.answer).toJson().left(300).toStdString();
    // One record a second from 0 to 90, both ends included, gives 91.
    EXPECT_EQ(check.list("recordMesgs").size(), 91);
    EXPECT_EQ(check.list("lapMesgs").size(), 2);
    const QJsonObject session = check.list("sessionMesgs")[0].toObject();
    EXPECT_EQ(session["subSport"].toInt(), 58);
    // FIT stores distances in hundredths of a metre. 60 pieces of 12 m are 720 m, which is 72000,
    // the same as 90 s at 800 a second.
    EXPECT_EQ(session["totalDistance"].toInt(), 90 * 800);
  }
}

namespace {

// The bytes a save writes for training, and those of the training read back
// from them and saved again. The same done in memory (read from the bytes,
// the bytes a save would write) must give the same bytes again.
std::pair<QByteArray, QByteArray> savedAndResaved(TTraining& t, const QDir& dir) {
  // The second save has its own name, so the bytes of the first can still be read afterwards.
  const QString name = dir.filePath("pinned.sptt"), again = dir.filePath("pinned_again.sptt");
  t.save(name, formatSettings(), false, false, 1, 5, -1, "/app/", "/data/", "", "");
  TTraining back(name);
  EXPECT_EQ(back.read(formatSettings(), false, "/app/", "/data/", "", ""), "");
  back.save(again, formatSettings(), false, false, 1, 5, -1, "/app/", "/data/", "", "");
  QFile a(name), b(again);
  EXPECT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  const QByteArray saved = a.readAll(), resaved = b.readAll();
  // Goes the same way without a second file: what is read from the first bytes must produce the
  // second ones. It carries the same file name as the training read from disk.
  TTraining inMemory(name);
  EXPECT_EQ(inMemory.readBytes(saved, formatSettings(), false, "/app/", "/data/", "", ""), "");
  EXPECT_TRUE(inMemory.savedBytes(formatSettings(), "/app/", "/data/", "", "") == resaved);
  return {saved, resaved};
}

// toHex gives lower-case digits, so the hashes in the table must be written in lower case.
QString sha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace

// The exact bytes of saved trainings, and of the same trainings read back and
// saved again: texts beyond ASCII and with lone surrogate halves, characters
// XML must escape, durations beyond what reading holds, missing distances,
// targets, pauses, zones, and a ride recorded second by second as well as the
// same ride rebuilt from its journal.
TEST(TrainingFile, SavedBytesArePinned) {
  struct Case {
    const char* name;
    // Makes the training only when its case runs, in the folder handed to it, and returns the
    // bytes of the first and of the second save.
    std::function<std::pair<QByteArray, QByteArray>(const QDir&)> bytes;
    const char* saved;
    const char* resaved;
  };
  // Wraps a change to the fixture as a case. The change is captured by value, because the returned
  // function is called long after this one has ended.
  const auto golden = [](auto change) {
    return [change](const QDir& dir) {
      auto t = goldenTraining();
      change(*t);
      return savedAndResaved(*t, dir);
    };
  };
  const Case cases[] = {
      {"golden", golden([](TTraining&) {}),
       "31f088587c57404456ae7c79ed06f1c95c5cc898c4be6ee5e633dfe0e98ff3ac",
       "235be21578ff71b962db31307e668bc7827ac9927d2416458f492c1553dc799f"},
      {"texts", golden([](TTraining& t) {
         t.riderID = "r<&>\"1'";
         t.exercise = QString::fromUtf8("Höhen – Ü \xF0\x9F\x9A\xB4");
         t.exerciseFilename = "/app/workouts/hill.spwk";
         // Half of a surrogate pair without its partner has no valid form in UTF-8. The hash pins
         // what the save makes of it; the second sample's reason has both kinds of halves, each
         // alone.
         t.exerciseCode = QString("A") + QChar(0xD800) + "B";
         t.sendResultTo = "me@example.org";
         (*t.targetWattLevelCounterList)[0]->longName = QString::fromUtf8("Zoné <1>");
         auto& samples = *t.lapList[0]->trainingValueList;
         samples[0]->reason = QString::fromUtf8("Zeit ✓ & mehr");
         samples[1]->reason = QString(QChar(0xDC00)) + "x" + QChar(0xD83D);
       }),
       "3700e0aadac6ba158cfdeebde5f396fdf7ff4c5be40f7cd93e24a26a6e0b2492",
       "b3f579779e7d53e9a5568cef4b9e2091a7dc0c3e829cd6660a530cba69f1d905"},
      {"edges", golden([](TTraining& t) {
         t.distance = -3.25;
         // Beyond the largest 32-bit number, 2147483647; the lap's -3000000000 below lies under
         // the smallest one.
         t.durationBrutto = 5000000000LL;
         // Very small and very large numbers, for which the form with an exponent comes into play.
         t.exerciseDoneList->addValue(1e-7);
         t.exerciseDoneList->addValue(1e16);
         TLap& lap = *t.lapList[0];
         lap.distance = -1;
         lap.distanceTarget = 4000;
         lap.durationNetto = -3000000000LL;
         auto& samples = *lap.trainingValueList;
         samples[0]->isTarget = true;
         samples[0]->wattEnd = 250;
         samples[0]->durationPlanned = 300;
         samples[0]->rpm = 90;
         samples[0]->balance = 51;
         samples[0]->core = 37;
         samples[0]->smo2 = 60;
         samples[0]->climb = 7;
         // In binary this sum is slightly more than 0.3, so the stored text depends on the
         // rounding.
         samples[0]->distance = 0.1 + 0.2;
         samples[2]->distance = -1;
         TLap& second = appendLap(t, 70000, 80000, 75000);
         addSample(second, 71000, 0, 180, 130, 85, 1234567.891);
         addSample(second, 72000, 73000, 0, -1, -1, -1);
       }),
       "1b74c8b7032075ce7d11f9f74856cf75f69bc700dcf295a77fc9fd64f627e92b",
       "8873ec5507a0b07de9178a6b751dabf3dbf4373c9ba230154773cf43b6863dc3"},
      {"recorded ride",
       [](const QDir& dir) {
         TSimulatedRide live(dir.path());
         TTraining& t = live.rideAndStop(240);
         t.gpxValueListList.reset();  // the training file keeps no route points
         return savedAndResaved(t, dir);
       },
       "e195a09174f0744e1912cd5752a0c3a12627ebb446d82104917ec4caee60a6f1",
       "5e58ea9d2b480cf93a2b7b364e31ade5c4a4a35b5caff57628939cdb60e7bbf1"},
      {"rebuilt ride",
       [](const QDir& dir) {
         QString journal;
         {
           // The ride is not stopped, and the block ends its life before the recovery starts. The
           // journal's path is copied out first because the training that holds it goes too.
           TSimulatedRide live(dir.path());
           for (int s = 0; s < 250; ++s) live.step();
           journal = live.ride.training->crashFilename;
         }
         // Handed on as a plain pointer, so the route must stay alive as long as the recovered
         // ride.
         auto route = straightRoute(400);
         TRecovered recovered(journal, route.get(), 300000);
         return savedAndResaved(*recovered.ride.training, dir);
       },
       "8cb2879b231a8fca51f823f91d0c7e8f6ede0c7c2a2aa036db16ccf2f05d5711",
       "8cb2879b231a8fca51f823f91d0c7e8f6ede0c7c2a2aa036db16ccf2f05d5711"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, since the cases use the same file names.
    QTemporaryDir dir;
    const auto [saved, resaved] = c.bytes(QDir(dir.path()));
    // On a mismatch the whole file is printed, as two differing hashes would not show what has
    // changed.
    EXPECT_EQ(sha256(saved), c.saved) << saved.toStdString();
    EXPECT_EQ(sha256(resaved), c.resaved) << resaved.toStdString();
  }
}
