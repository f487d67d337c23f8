// The library's read that leaves the legs in the file: it shows and reports
// what the full read shows and reports, and the legs read later are the
// file's as it is then.

#include "model/workout/exercise_list.h"
#include "test_paths.h"
#include "workout_fixtures.h"

#include "foundation/xml_utils.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

QByteArray fileBytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QByteArray workoutsFile(const QStringList& exercises) {
  QString text = "<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n";
  for (const QString& body : exercises)
    text += "  <SpindoraExercise>" + body + "</SpindoraExercise>\r\n";
  text += "</Spindora>\r\n";
  return "\xEF\xBB\xBF" + text.toUtf8();
}

QString flagText(bool value) { return value ? "1" : "0"; }

// The rest of what the list keeps of a workout's head (the info panel, the
// results' destination, the language variants written back on saving).
QString headOf(const TExercise& e) {
  return QStringList{e.plan, e.comment, e.description, e.author, e.image, e.playlist, e.startImage,
                     e.originalCode, e.plannedDate, e.sendResultTo, e.leaderboard,
                     QString::number(e.lastUpdate, 'f', 6), QString::number(e.versionNr),
                     QString::number(e.maxLevelRatioDisplay),
                     flagText(e.sendOnlyRatio100Results) + flagText(e.addWarmUpCoolDownToGPX),
                     e.nameTrans.getText("DE"), e.commentTrans.getText("DE"),
                     e.descriptionTrans.getText("DE"), e.planTrans.getText("DE")}
      .join(" | ");
}

// What the library's grid, filters, info panel and clean-up ask of a workout.
QString shownOf(const TExercise& e) {
  return QStringList{e.name,
                     QString::number(e.nrInFile),
                     e.code,
                     e.sportType,
                     e.getExerciseLevelStr(),
                     e.getExerciseTypeStr(),
                     e.workoutStruct,
                     QString::number(e.getDuration()),
                     flagText(e.containsGPXParts()),
                     flagText(e.containsStructuredParts()),
                     flagText(e.hasRPMInfos()),
                     flagText(e.containsTargetDistance()),
                     flagText(e.isEmpty()),
                     flagText(e.isRatioExercise()),
                     flagText(e.bpmErg),
                     flagText(e.containsVideo) + flagText(e.containsAudio),
                     e.routeFiles().join(","),
                     QString::number(e.containsExternalGPXParts()),
                     e.getExternalGPXPart(),
                     headOf(e)}
      .join(" | ");
}

class DeferredLegsTest : public testing::Test {
public:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    appPath = root.filePath("app") + "/";
    programData = root.filePath("data") + "/";
    folder = programData + "myWorkouts/";
  }

  bool read(TExerciseList& list, const QString& file, TLegReading legs,
            const QString& sport = "All") {
    return list.read(file, "EN", appPath, programData, QString(), QString(), sport, legs);
  }
  QStringList linesOf(const TExercise& e) const {
    return e.exerciseLines(appPath, programData, QString(), QString());
  }
  // The workout's route: large enough to count as downloaded whole.
  void route(const QString& path, int size = 400) { putFile(path, QByteArray(size, 'x')); }

  QTemporaryDir root;
  QString appPath;
  QString programData;
  QString folder;
};

// One file of the table, set up afresh before each read (a read may delete
// a broken download or the file itself).
struct TDeferredCase {
  std::string what;
  QByteArray bytes;
  std::function<void(DeferredLegsTest&)> routes;
  const char* sport = "All";
};

// What one read gave: its answer or error, the rows shown, and for each
// workout what opening it gives (its lines as a save would write them).
struct TDeferredOutcome {
  QString answer;
  QStringList rows;
  QStringList opened;
  bool fileKept = false;
};

}  // namespace

// A table of workout files as they come: the shipped ones, the fuzzers'
// seeds and findings, the shared bad inputs, and small files for each rule
// of the reader (routes found, missing and refused, rounds with skipped
// legs, sequences never ridden, sport filters, values that do not convert).
// The read that leaves the legs in the file shows the same rows, reports the
// same errors and deletes the same files as the full read; opening each
// workout then gives what the full read gave.
TEST_F(DeferredLegsTest, ShowsAndReportsWhatTheFullReadDoes) {
  std::vector<TDeferredCase> cases;
  const auto fromFile = [](const QString& path) { return fileBytesOf(path); };
  for (const QString& dir : {sourceDir() + "/share/exercises/noMedia", sourceDir() + "/fuzz/seeds/sptx",
                             sourceDir() + "/fuzz/findings/sptx"}) {
    for (const QFileInfo& info : QDir(dir).entryInfoList({"*.sptx"}, QDir::Files, QDir::Name)) {
      cases.push_back({info.fileName().toStdString(), fromFile(info.filePath()), {}});
    }
  }
  ASSERT_GE(cases.size(), 8u);
  for (const char* bad : {"01-sptx-negative-duration.sptx", "02-sptx-duration-overflow.sptx",
                          "11-sptx-route-deletes-outside.sptx",
                          "12-sptx-two-workouts-windows-1252.sptx"})
    cases.push_back({bad, fileBytesOf(validationFile(QString("bad-inputs/") + bad)), {}});
  const QString leg = "<leg><duration>%1</duration><rpm>%2</rpm>%3</leg>";
  const QString routeSequence = "<sequence><gpxData>%1</gpxData><leg/></sequence>";
  cases.push_back({"rounds with skipped legs and a ride that is never ridden",
                   workoutsFile({"<name>Skips</name><ratioExercise>true</ratioExercise>"
                                "<sequence><loops>3</loops><skipFirstLeg>true</skipFirstLeg>"
                                "<skipLastLeg>true</skipLastLeg>" +
                                leg.arg("1:00", "0", "") + leg.arg("0:30", "0", "") +
                                leg.arg("2:00", "0", "") +
                                "</sequence><sequence><loops>2</loops><skipFirstLeg>true</skipFirstLeg>"
                                "<skipLastLeg>true</skipLastLeg>" +
                                leg.arg("9:00", "90", "<targetMeter>500</targetMeter>") +
                                "</sequence><sequence><loops>1</loops><skipFirstLeg>true</skipFirstLeg>" +
                                leg.arg("1:00:00", "0", "") + leg.arg("10", "0", "") + "</sequence>"}),
                   {}});
  cases.push_back({"rpm and a distance target",
                   workoutsFile({"<name>Targets</name><sequence>" + leg.arg("5:00", "95", "") +
                                leg.arg("5:00", "0", "<targetMeter>2000</targetMeter>") +
                                "</sequence>"}),
                   {}});
  cases.push_back({"more rounds than any ride holds",
                   workoutsFile({"<name>Long</name><sequence><name>Many</name><loops>5000</loops>" +
                                 leg.arg("0:30", "0", "") + leg.arg("0:30", "0", "") + "</sequence>"}),
                   {}});
  cases.push_back({"no sequences, no legs", workoutsFile({"<name>Bare</name>", "<name>Shell</name><sequence/>"}), {}});
  cases.push_back({"routes beside, in the data folders and named like the file",
                   workoutsFile({"<name>Route</name><ratioExercise>true</ratioExercise>" +
                                    routeSequence.arg("beside.gpx") + routeSequence.arg("beside.gpx") +
                                    "<sequence>" + leg.arg("10:00", "0", "") + "</sequence>",
                                "<name>Far</name>" + routeSequence.arg("{programData}\\routes\\far.gpx"),
                                "<name>Own</name>" + routeSequence.arg("{programData}\\gone\\x.gpx")}),
                   [](DeferredLegsTest& t) {
                     t.route(t.folder + "beside.gpx");
                     t.route(t.programData + "routes/far.gpx");
                     t.route(t.folder + "case.gpx");
                   }});
  cases.push_back({"a broken route download and a missing route drop their workouts",
                   workoutsFile({"<name>Small</name>" + routeSequence.arg("{programData}\\downloads\\routes\\small.gpx"),
                                "<name>Missing</name>" + routeSequence.arg("nowhere.gpx"),
                                "<name>Kept</name><sequence>" + leg.arg("3:00", "80", "") + "</sequence>"}),
                   [](DeferredLegsTest& t) { t.route(t.programData + "downloads/routes/small.gpx", 199); }});
  cases.push_back({"sport filter: the run is left out, the places count it",
                   workoutsFile({"<name>Run</name><sportType>Run</sportType><sequence>" + leg.arg("20:00", "0", "") + "</sequence>",
                                "<name>Bike</name><sportType>MTB</sportType><sequence>" + leg.arg("40:00", "0", "") + "</sequence>"}),
                   {},
                   "Road"});
  cases.push_back({"a duration that does not convert", workoutsFile({"<name>x</name><sequence>" + leg.arg("ten", "0", "") + "</sequence>"}), {}});
  cases.push_back({"a cadence that does not convert", workoutsFile({"<name>x</name><sequence>" + leg.arg("1:00", "fast", "") + "</sequence>"}), {}});
  cases.push_back({"a heart rate that does not convert",
                   workoutsFile({"<name>x</name><sequence>" + leg.arg("1:00", "80", "<bpm>a-b</bpm>") + "</sequence>"}), {}});
  cases.push_back({"an element inside a leg's comment",
                   workoutsFile({"<name>x</name><sequence>" + leg.arg("1:00", "80", "<comment>a<b/>c</comment>") + "</sequence>"}), {}});
  cases.push_back({"rounds that do not convert", workoutsFile({"<name>x</name><sequence><loops>two</loops><leg/></sequence>"}), {}});
  // Durations and heart rates in the plain forms the writer puts down and
  // just beside them: what reads, what is refused and the message.
  cases.push_back({"plain durations and heart rates",
                   workoutsFile({"<name>Plain</name><sequence>" + leg.arg("7", "0", "<bpm>120</bpm>") +
                                 leg.arg("0:07", "0", "<bpm>000000120</bpm>") + leg.arg("1:02:03", "0", "<bpm>0</bpm>") +
                                 leg.arg("000000009:59", "0", "<bpm>70-80</bpm>") + leg.arg("24:00:00", "0", "") +
                                 leg.arg("1440", "0", "<bpm></bpm>") + leg.arg("00:00", "0", "<bpm>-1</bpm>") +
                                 "</sequence>"}),
                   {}});
  for (const char* duration : {"24:00:01", "1441", "1:2:3:4", "1:", ":30", "1::2", "1234567890", "", "1:60x"})
    cases.push_back({std::string("the duration '") + duration + "'",
                     workoutsFile({"<name>x</name><sequence>" + leg.arg(duration, "0", "") + "</sequence>"}), {}});
  for (const char* bpm : {"1234567890", "1-2-3", "+5", " 5"})
    cases.push_back({std::string("the heart rate '") + bpm + "'",
                     workoutsFile({"<name>x</name><sequence>" + leg.arg("1:00", "0", QString("<bpm>%1</bpm>").arg(bpm)) +
                                   "</sequence>"}), {}});
  cases.push_back({"a broken second workout", workoutsFile({"<name>fine</name><sequence><leg/></sequence>",
                                                           "<name>x</name><sequence>" + leg.arg("-1:00", "0", "") + "</sequence>"}), {}});
  // Comments, CDATA sections and instructions split a text or stand beside
  // a text of blanks alone; indentation stands between elements.
  cases.push_back({"texts of blanks alone and indented elements",
                   workoutsFile({"\r\n    <name>   </name>\r\n    <code> </code>\r\n"
                                 "    <workoutStruct>\t</workoutStruct>\r\n    <sequence>\r\n      " +
                                 leg.arg(" 2:00 ", " ", "\r\n        <bpm> </bpm>\r\n      ") +
                                 "\r\n    </sequence>\r\n  "}),
                   {}});
  cases.push_back({"comments beside texts of blanks",
                   workoutsFile({"<name> <!-- a note --> </name><code>A<!-- -->B</code>"
                                 "<sportType> <!-- x -->MTB</sportType><sequence><!-- first -->" +
                                 leg.arg(" <!-- d -->3:00", "<!-- r --> 90 ", "") + "</sequence>"}),
                   {}});
  cases.push_back({"CDATA beside texts of blanks",
                   workoutsFile({"<name> <![CDATA[Hill]]></name><code><![CDATA[ ]]> </code>"
                                 "<sequence>" + leg.arg("<![CDATA[4:00]]> ", "80", "") + "</sequence>"}),
                   {}});
  cases.push_back({"an instruction beside a text of blanks",
                   workoutsFile({"<name> <?note x?></name><code>C<?note?>D</code>"
                                 "<sequence>" + leg.arg("1:00", "80", "") + "</sequence>"}),
                   {}});
  // What other writers put in a file, taken apart where the bytes lie or
  // left to the XML reader: references, attributes in both quotes, names
  // with prefixes, empty elements, line ends, texts of any size, elements
  // where a text belongs, names in other cases.
  cases.push_back({"references, attributes, prefixed names and empty elements",
                   workoutsFile({"<name>R&amp;D &#228;&#x1F6B4; &lt;1&gt; &quot;q&quot; &apos;s&apos; &am &#; &#X41;</name>"
                                 "<name.DE>Berg &amp; Tal</name.DE><plan lang='en' kind=\"a\">P</plan>"
                                 "<description>a&#13;b\r\nc\rd</description><description.DE>&amp;amp;</description.DE>"
                                 "<author x=\"1\" y='say \"hi\"'>Me &amp; you</author><sp:extra xmlns:sp=\"urn:x\"/><image/>"
                                 "<comment></comment><code>AB&#67;</code><originalCode>X</originalCode>"
                                 "<plannedDate>2026-12-16</plannedDate><sendResultTo>a&amp;b@c</sendResultTo>"
                                 "<sendOnlyRatio100Results>TrUe</sendOnlyRatio100Results><leaderboard>L</leaderboard>"
                                 "<lastUpdate>16.12.2026 07:30</lastUpdate><version> 7</version>"
                                 "<maxLevelRatioDisplay>+150</maxLevelRatioDisplay><bpmErg>1</bpmErg>"
                                 "<exerciseLevel>pro</exerciseLevel><exerciseType >Misc</exerciseType >"
                                 "<addWarmUpCoolDownToGPX>true</addWarmUpCoolDownToGPX><ratioExercise>0</ratioExercise>"
                                 "<sequence kind='main'><name>S &amp; T</name><loops>&#50;</loops>"
                                 "<leg n=\"1\"><duration>1:&#51;0</duration><rpm/><bpm>70-&#56;0</bpm><comment>c&amp;d</comment></leg>"
                                 "<leg/></sequence>"}),
                   {}});
  cases.push_back({"elements where a text belongs",
                   workoutsFile({"<name>N<b/></name><sportType><x/></sportType><sequence>" +
                                     leg.arg("1:00", "80", "<comment>c<i>d</i></comment>") + "</sequence>",
                                 "<name>F</name><ratioExercise> <x/> </ratioExercise>"}),
                   {}});
  cases.push_back({"an element where the version belongs", workoutsFile({"<name>V</name><version><x/>3</version>"}), {}});
  cases.push_back({"element names in other cases",
                   workoutsFile({"<Name>not the name</Name><name>n</name><NAME>N</NAME><Sequence>" +
                                 leg.arg("2:00", "90", "") + "<LEG><Duration>9:00</Duration><duration>3:00</duration></LEG>"
                                 "</Sequence><SEQUENCE><loops>2</loops><Leg/></SEQUENCE>"}) +
                       QByteArray("\n") ,
                   {}});
  cases.push_back({"a huge text and a long number",
                   workoutsFile({"<name>Big</name><description>" + QString(300000, 'w') + "</description>"
                                 "<sequence>" + leg.arg("0:" + QString(4000, '0') + "1", "80", "") + "</sequence>"}),
                   {}});
  cases.push_back({"a name outside ASCII and a reference to nothing",
                   workoutsFile({"<name>A</name><gr\u00F6\u00DFe>1</gr\u00F6\u00DFe><sequence>" + leg.arg("1:00", "80", "") + "</sequence>",
                                 "<name>B</name><comment>&#0;</comment>"}),
                   {}});
  cases.push_back({"the same as UTF-16 and as ASCII without a byte-order mark",
                   [&] {
                     const QString text = QString::fromUtf8(workoutsFile({"<name>Gr\u00FC\u00DFe</name><sequence>" +
                                                                          leg.arg("4:00", "85", "") + "</sequence>"}).mid(3));
                     QByteArray utf16("\xFF\xFE");
                     utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
                     return utf16;
                   }(),
                   {}});
  cases.push_back({"ASCII without a byte-order mark",
                   "<Spindora><SpindoraExercise><name>Plain</name><sequence><leg><duration>6:00</duration></leg>"
                   "</sequence></SpindoraExercise></Spindora>",
                   {}});
  cases.push_back({"text after the root, a second root",
                   "<Spindora><SpindoraExercise><name>One</name></SpindoraExercise></Spindora>x"
                   "<Spindora><SpindoraExercise><name>Two</name></SpindoraExercise></Spindora>",
                   {}});
  cases.push_back({"not well-formed", "<Spindora><SpindoraExercise><name>cut", {}});
  cases.push_back({"empty", "", {}});
  cases.push_back({"an HTML page", "<!DOCTYPE html>\n<html><body>Not found</body></html>\n", {}});

  for (const TDeferredCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = folder + "case.sptx";
    TDeferredOutcome outcomes[2];
    for (TLegReading legs : {TLegReading::full, TLegReading::deferred}) {
      TDeferredOutcome& outcome = outcomes[legs == TLegReading::full ? 0 : 1];
      ASSERT_TRUE(QDir(programData).removeRecursively() || !QFileInfo::exists(programData));
      putFile(file, c.bytes);
      if (c.routes) c.routes(*this);
      TExerciseList list;
      try {
        outcome.answer = read(list, file, legs, c.sport) ? "read" : "not a workout file";
      } catch (const std::exception& e) {
        outcome.answer = QString::fromUtf8(e.what());
      }
      outcome.fileKept = QFileInfo::exists(file);
      for (int i = 0; i < list.count(); ++i) {
        TExercise& e = *list[i];
        // The workout a read fails in is kept as far as it was read, legs
        // and all; every other one of a deferred read is deferred.
        const bool failedIn = outcome.answer != "read" && i == list.count() - 1;
        EXPECT_EQ(e.legsDeferred(), legs == TLegReading::deferred && !failedIn);
        if (e.legsDeferred()) EXPECT_TRUE(e.sequenceList.empty());
        outcome.rows << shownOf(e);
        try {
          e.readDeferredLegs(TDeferredRead::wholeWorkout);
          EXPECT_FALSE(e.legsDeferred());
          outcome.opened << linesOf(e).join("\n") + "\n" + shownOf(e);
        } catch (const std::exception& error) {
          outcome.opened << "cannot open: " + QString::fromUtf8(error.what());
        }
      }
    }
    EXPECT_EQ(outcomes[1].answer, outcomes[0].answer);
    EXPECT_EQ(outcomes[1].fileKept, outcomes[0].fileKept);
    EXPECT_EQ(outcomes[1].rows, outcomes[0].rows);
    EXPECT_EQ(outcomes[1].opened, outcomes[0].opened);
  }
}

// Opening reads the file as it is then: legs, name and all, for the
// workout at its place in the file.
// A library read file after file on one thread, larger and smaller files
// in turn, files whose size is a power of two (a buffer grown to the size
// and one byte more), a name beyond ASCII and a file that is gone: each
// file gives the rows it gives read alone on a thread of its own, with
// nothing of the file read before it.
TEST_F(DeferredLegsTest, EachFileOfALibraryReadsAsItDoesAlone) {
  const auto workout = [](const QString& name, int description, const QString& duration) {
    return "<name>" + name + "</name><description>" + QString(description, u'd') +
           "</description><sequence><leg><duration>" + duration + "</duration></leg></sequence>";
  };
  // Padded with blanks after the root to exactly size bytes.
  const auto ofSize = [&](const QString& name, int size) {
    QByteArray bytes = workoutsFile({workout(name, 10, "1:00")});
    return bytes + QByteArray(size - bytes.size(), ' ');
  };
  const std::vector<std::pair<QString, QByteArray>> files{
      {"large.sptx", workoutsFile({workout("Large", 300000, "5:00"), workout("Large 2", 10, "6:00")})},
      {"small.sptx", workoutsFile({workout("Small", 0, "1:00")})},
      {"pow2.sptx", ofSize("Four K", 4096)},
      {"Straße über.sptx", workoutsFile({workout("Umlaut", 40, "2:00")})},
      {"middle.sptx", workoutsFile({workout("Middle", 3000, "3:00")})},
      {"pow2b.sptx", ofSize("Eight K", 8192)},
  };
  QStringList order;
  for (const auto& [name, bytes] : files) {
    putFile(folder + name, bytes);
    order << name;
  }
  order << "gone.sptx" << "small.sptx" << "large.sptx" << "small.sptx";

  const auto rowsOf = [this](const QString& name) {
    TExerciseList list;
    const bool answer = read(list, folder + name, TLegReading::deferred);
    QStringList rows{answer ? "read" : "not read"};
    for (int i = 0; i < list.count(); ++i) rows << shownOf(*list[i]);
    return rows;
  };
  const QHash<QString, QString> firstWorkout{
      {"large.sptx", "Large"}, {"small.sptx", "Small"}, {"pow2.sptx", "Four K"},
      {"Straße über.sptx", "Umlaut"}, {"middle.sptx", "Middle"}, {"pow2b.sptx", "Eight K"}};
  for (const QString& name : order) {
    QStringList alone;
    std::thread([&] { alone = rowsOf(name); }).join();
    const QStringList rows = rowsOf(name);
    EXPECT_EQ(rows, alone) << name.toStdString();
    if (name == "gone.sptx") continue;
    ASSERT_GE(rows.size(), 2) << name.toStdString();
    EXPECT_EQ(rows[0], "read");
    EXPECT_TRUE(rows[1].startsWith(firstWorkout[name] + " | 0 | ")) << rows[1].left(80).toStdString();
  }
  EXPECT_EQ(rowsOf("large.sptx").size(), 3);
}

TEST_F(DeferredLegsTest, OpeningReadsTheFileAsItIsNow) {
  const QString file = folder + "two.sptx";
  const QString first = "<name>First</name><sequence><leg><duration>1:00</duration></leg></sequence>";
  putFile(file, workoutsFile({first, "<name>Second</name><sequence><leg><duration>2:00</duration></leg>"
                                       "<leg><duration>3:00</duration></leg></sequence>"}));
  TExerciseList list;
  ASSERT_TRUE(read(list, file, TLegReading::deferred));
  ASSERT_EQ(list.count(), 2);
  TExercise& second = *list[1];
  EXPECT_EQ(second.getDuration(), 300);
  second.group = "Mine";

  putFile(file, workoutsFile({first, "<name>Second again</name><sequence><leg><duration>4:00</duration></leg>"
                                       "<leg><comment>up</comment><duration>1:00</duration></leg></sequence>"}));
  second.readDeferredLegs(TDeferredRead::wholeWorkout);
  EXPECT_FALSE(second.legsDeferred());
  EXPECT_EQ(second.name, "Second again");
  EXPECT_EQ(second.group, "Mine");  // the list's own values stay
  ASSERT_EQ(second.sequenceList.size(), 1u);
  ASSERT_EQ(second.sequenceList[0]->legList.size(), 2u);
  EXPECT_EQ(second.sequenceList[0]->legList[1]->comment, "up");
  EXPECT_EQ(second.getDuration(), 300);
  second.readDeferredLegs();  // read already: nothing changes
  EXPECT_EQ(second.sequenceList[0]->legList.size(), 2u);

  // Legs only: what the list changed in memory stays.
  TExercise& firstWorkout = *list[0];
  firstWorkout.name = "Renamed";
  firstWorkout.readDeferredLegs();
  EXPECT_EQ(firstWorkout.name, "Renamed");
  EXPECT_EQ(firstWorkout.getDuration(), 60);
}

// A file that no longer holds the workout, or can no longer be read, raises
// when the workout is opened; the workout stays as the list showed it.
TEST_F(DeferredLegsTest, AWorkoutGoneFromItsFileCannotBeOpened) {
  const QString file = folder + "gone.sptx";
  putFile(file, workoutsFile({"<name>A</name><sequence><leg/></sequence>", "<name>B</name><sequence><leg/></sequence>"}));
  TExerciseList list;
  ASSERT_TRUE(read(list, file, TLegReading::deferred));
  ASSERT_EQ(list.count(), 2);
  putFile(file, workoutsFile({"<name>A</name><sequence><leg/></sequence>"}));
  EXPECT_THROW(list[1]->readDeferredLegs(TDeferredRead::wholeWorkout), EXMLError);
  EXPECT_TRUE(list[1]->legsDeferred());
  EXPECT_EQ(list[1]->name, "B");
  EXPECT_EQ(list[1]->getDuration(), 300);
  putFile(file, workoutsFile({"<name>A</name><sequence><leg><duration>x</duration></leg></sequence>"}));
  EXPECT_ANY_THROW(list[0]->readDeferredLegs());
  EXPECT_TRUE(list[0]->legsDeferred());
  QFile::remove(file);
  EXPECT_ANY_THROW(list[0]->readDeferredLegs());
}

// A workout whose legs are still in its file is never written without them:
// saving reads them first (as marking it with a new code does), and its
// lines alone refuse.
TEST_F(DeferredLegsTest, SavingWritesTheLegsLeftInTheFile) {
  const QString file = folder + "save.sptx";
  putFile(file, workoutsFile({"<name>Keep</name><sequence><loops>2</loops><leg><duration>1:00</duration>"
                                "<comment>hold</comment></leg></sequence>"}));
  TExerciseList list;
  ASSERT_TRUE(read(list, file, TLegReading::deferred));
  ASSERT_EQ(list.count(), 1);
  EXPECT_THROW(linesOf(*list[0]), EXMLError);
  list[0]->code = "ab12";
  list[0]->saveAs(appPath, programData, QString(), QString());
  EXPECT_FALSE(list[0]->legsDeferred());

  TExerciseList back;
  ASSERT_TRUE(read(back, file, TLegReading::full));
  ASSERT_EQ(back.count(), 1);
  EXPECT_EQ(back[0]->code, "ab12");
  ASSERT_EQ(back[0]->sequenceList.size(), 1u);
  EXPECT_EQ(back[0]->sequenceList[0]->loops, 2);
  EXPECT_EQ(back[0]->sequenceList[0]->legList[0]->comment, "hold");
  EXPECT_EQ(back[0]->getDuration(), 120);
}
