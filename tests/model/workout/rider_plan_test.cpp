/*
 * Checks a rider's plan: the list of workouts done, and the XML file that holds it. Adding and
 * removing work on the list in memory, with the exercise code as the key and the file name
 * standing in when no code is given. The file tests write a plan, compare the bytes or read it
 * into a second plan, and hand some files to xmllint as an independent reader. Reading and writing
 * do not raise on the failures tried here: they log them and leave the plan as it was.
 */
#include "model/workout/rider_plan.h"
#include "workout_fixtures.h"

#include "foundation/date_time.h"
#include "foundation/string_utils.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const TFormatSettings& settings() { return TAppFormats::myFormatSettings(); }

TDateTime planAt(int day, int hour) { return TDateTimeUtils::encodeDateTime(2024, 5, day, hour, 0, 0); }

// Joins code and file name of the entries in stored order, so that one comparison checks both the
// content and the order.
QString codes(const TRiderPlan& plan) {
  QStringList result;
  for (const auto& entry : plan.doneList)
    result << entry->exerciseCode + "/" + entry->exerciseFilename;
  return result.join(",");
}

// An entry is replaced where it stands: ab12 is added again last, yet stays first in the list, now
// with the new file name, date and durations.
TEST(RiderPlanTest, AddingReplacesTheEntryOfTheSameWorkout) {
  TRiderPlan plan;
  plan.addDoneExercise("ab12", "a.sptx", 3600, 3500, planAt(1, 8));
  plan.addDoneExercise("cd34", "x.sptx", 1800, 1800, planAt(2, 8));
  plan.addDoneExercise("ab12", "a2.sptx", 3600, 3600, planAt(3, 8));
  EXPECT_EQ(codes(plan), "ab12/a2.sptx,cd34/x.sptx");
  EXPECT_EQ(plan.doneList[0]->doneAt, planAt(3, 8));
  EXPECT_EQ(plan.doneList[0]->doneDuration, 3600);
  // Without a code the file name is the key, whatever the entry's code.
  plan.addDoneExercise("", "x.sptx", 100, 90, planAt(4, 8));
  // The new entry's empty code is taken over too, so cd34 is gone from the list.
  EXPECT_EQ(codes(plan), "ab12/a2.sptx,/x.sptx");
  plan.addDoneExercise("", "new.sptx", 100, 90, planAt(4, 8));
  EXPECT_EQ(plan.doneList.size(), 3u);
  // Adding an entry also stamps the plan as updated.
  EXPECT_GT(plan.lastUpdate, 0);
}

// The search runs from the end and takes out one entry, so of the two with code ab12 the earlier
// one stays.
TEST(RiderPlanTest, RemovingTakesTheLastEntryOfTheCode) {
  TRiderPlan plan;
  plan.addDoneExercise("ab12", "a.sptx", 1, 1, planAt(1, 8));
  plan.addDoneExercise("cd34", "b.sptx", 1, 1, planAt(1, 8));
  // A second entry with the same code, as a file read from disk may hold.
  plan.doneList.push_back(std::make_unique<TRiderPlanDoneEntry>());
  plan.doneList.back()->exerciseCode = "ab12";
  plan.doneList.back()->exerciseFilename = "later.sptx";
  // A marker value: it is still 5 at the end, which shows that removing does not stamp the plan.
  plan.lastUpdate = 5;
  plan.removeDoneExercise("ab12");
  EXPECT_EQ(codes(plan), "ab12/a.sptx,cd34/b.sptx");
  // An empty code and an unknown one both leave the list as it is.
  plan.removeDoneExercise("");
  plan.removeDoneExercise("zz99");
  EXPECT_EQ(plan.doneList.size(), 2u);
  EXPECT_EQ(plan.lastUpdate, 5);
}

TEST(RiderPlanTest, FileLinesAndRoundTrip) {
  QTemporaryDir dir;
  const QString file = dir.filePath("RiderPlan_r1.sprp");
  TRiderPlan plan;
  plan.riderID = "r1";
  plan.plan = "Base & Build";
  plan.activatedAt = planAt(1, 8);
  plan.lastUpdate = planAt(2, 9);
  plan.addDoneExercise("ab12", "/w/M\u00fcller.sptx", 3600, 3500, planAt(2, 9));
  // Set again because adding the entry has just stamped the plan with another time, and the
  // expected text needs a fixed one.
  plan.lastUpdate = planAt(2, 9);
  plan.writeXML(file, settings());
  QFile raw(file);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QString stamp1 = TStringUtils::myDatetimeToStr(planAt(1, 8), settings());
  const QString stamp2 = TStringUtils::myDatetimeToStr(planAt(2, 9), settings());
  // The file starts with a byte order mark and ends its lines with CR LF. The ampersand and the
  // letters beyond ASCII are written as decimal references, so ü, which is U+00FC, becomes &#252;.
  EXPECT_EQ(QString::fromUtf8(raw.readAll()),
            "\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraRiderPlan>\r\n"
            "    <riderId>r1</riderId>\r\n    <plan>Base &#38; Build</plan>\r\n"
            "    <activatedAt>" + stamp1 + "</activatedAt>\r\n"
            "    <lastUpdate>" + stamp2 + "</lastUpdate>\r\n"
            "    <doneEntry>\r\n      <exerciseCode>ab12</exerciseCode>\r\n"
            "      <exerciseFilename>/w/M&#252;ller.sptx</exerciseFilename>\r\n"
            "      <doneAt>" + stamp2 + "</doneAt>\r\n      <planDuration>3600</planDuration>\r\n"
            "      <doneDuration>3500</doneDuration>\r\n    </doneEntry>\r\n"
            "  </SpindoraRiderPlan>\r\n</Spindora>\r\n");
  QProcess xmllint;
  xmllint.start("xmllint", {"--noout", file});
  // This also fails when xmllint could not be started, so the tool has to be installed where the
  // tests run.
  ASSERT_TRUE(xmllint.waitForFinished(30000));
  EXPECT_EQ(xmllint.exitCode(), 0);

  TRiderPlan back;
  back.readXML(file, settings());
  EXPECT_EQ(back.riderID, "r1");
  EXPECT_EQ(back.plan, "Base & Build");
  EXPECT_EQ(back.activatedAt, planAt(1, 8));
  EXPECT_EQ(back.lastUpdate, planAt(2, 9));
  ASSERT_EQ(back.doneList.size(), 1u);
  EXPECT_EQ(back.doneList[0]->exerciseFilename, "/w/M\u00fcller.sptx");
  EXPECT_EQ(back.doneList[0]->doneAt, planAt(2, 9));
  EXPECT_EQ(back.doneList[0]->planDuration, 3600);
  EXPECT_EQ(back.doneList[0]->doneDuration, 3500);
  back.readXML(file, settings());  // entries are appended to what is held
  EXPECT_EQ(back.doneList.size(), 2u);
}

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saves plan into dir, reads it back and saves that again: the texts come
// back the same and so does the file, byte for byte. Returns the first file.
QString expectSameAfterSaving(const TRiderPlan& plan, const QTemporaryDir& dir) {
  const QString first = dir.filePath("first.sprp");
  plan.writeXML(first, settings());
  TRiderPlan back;
  back.readXML(first, settings());
  EXPECT_EQ(back.riderID, plan.riderID);
  EXPECT_EQ(back.plan, plan.plan);
  EXPECT_EQ(back.doneList.size(), plan.doneList.size());
  // EXPECT_EQ does not stop at unequal sizes, so the loop runs to the shorter list and never
  // indexes past an end.
  for (std::size_t i = 0; i < std::min(back.doneList.size(), plan.doneList.size()); ++i) {
    EXPECT_EQ(back.doneList[i]->exerciseCode, plan.doneList[i]->exerciseCode);
    EXPECT_EQ(back.doneList[i]->exerciseFilename, plan.doneList[i]->exerciseFilename);
  }
  const QString again = dir.filePath("again.sprp");
  back.writeXML(again, settings());
  // Comparing the bytes also covers the dates and durations, which are not compared one by one
  // above.
  EXPECT_EQ(bytesOf(again), bytesOf(first));
  return first;
}

// Names come from file names, the cloud and the connections file, which may
// hold any character: a plan read back holds the same texts, and a plan read
// and saved unchanged is the same file, byte for byte.
TEST(RiderPlanTest, TextsWithControlCharactersAndReferencesComeBackTheSame) {
  // XML 1.0 allows neither most control characters nor U+FFFE and U+FFFF, not even as references,
  // so writing them needs an encoding of its own.
  const QString controls = QString("a\x01b\x08\x0B\x0C\x1F\x7F") + QChar(0xFFFE) + QChar(0xFFFF) + "z";
  // The other texts are those an XML reader tends to change: CR LF is read as a bare LF, text of
  // blanks only may be dropped, and a literal &#38; in a name must not come back as an ampersand.
  for (const QString& text : {controls, QString("tab\tline\nreturn\r\nend"), QString("  \t "),
                              QString("&#38; &amp; &#1; &lt; & x"), QString("\x02&#13;\r"),
                              QString::fromUtf8("M\u00fcller \U0001F6B4 \u00b4")}) {
    SCOPED_TRACE(text.toStdString());
    QTemporaryDir dir;
    TRiderPlan plan;
    plan.riderID = text;
    plan.plan = text + "plan";
    plan.activatedAt = planAt(1, 8);
    plan.addDoneExercise("ab12" + text, text + ".sptx", 3600, 3500, planAt(2, 9));
    plan.lastUpdate = planAt(2, 9);
    const QString first = expectSameAfterSaving(plan, dir);
    QProcess xmllint;
    xmllint.start("xmllint", {"--noout", first});
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << "well-formed for every reader";
  }
}

// A file another program or an older version wrote with raw control
// characters or references the second decoding takes: once saved, it stays.
TEST(RiderPlanTest, AForeignFileIsTheSameFromItsFirstSaveOn) {
  QTemporaryDir dir;
  const QString foreign = dir.filePath("foreign.sprp");
  QFile out(foreign);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // Decoding &amp;#38; once gives the text &#38;, which looks like a reference again. The first
  // save has to settle such a text so that later saves no longer alter it.
  out.write("<Spindora><SpindoraRiderPlan><riderId>r\x01&#2;</riderId><plan>&amp;#0; &amp;#38;\r\n</plan>"
            "<doneEntry><exerciseCode>c&#x1F;</exerciseCode><exerciseFilename>f\x7F</exerciseFilename>"
            "</doneEntry></SpindoraRiderPlan></Spindora>");
  // Closing writes out what is still buffered, which has to happen before the plan reads the file.
  out.close();
  TRiderPlan plan;
  plan.readXML(foreign, settings());
  ASSERT_EQ(plan.doneList.size(), 1u);
  // The raw byte and the reference both arrive as characters, although strict XML 1.0 allows
  // neither.
  EXPECT_EQ(plan.riderID, "r\x01\x02");
  expectSameAfterSaving(plan, dir);
}

// Writes neither a byte order mark nor an XML declaration, so the reader has to do without both.
void writePlanText(const QString& path, const QString& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

TEST(RiderPlanTest, ReadingSkipsWhatItCannotUse) {
  QTemporaryDir dir;
  const QString two = dir.filePath("two.sprp");
  // With two plans in one file neither is taken, and the plan in memory keeps its rider.
  writePlanText(two, "<Spindora><SpindoraRiderPlan><riderId>a</riderId></SpindoraRiderPlan>"
                 "<SpindoraRiderPlan><riderId>b</riderId></SpindoraRiderPlan></Spindora>");
  TRiderPlan plan;
  plan.riderID = "kept";
  plan.readXML(two, settings());
  EXPECT_EQ(plan.riderID, "kept");
  const QString entries = dir.filePath("entries.sprp");
  // An entry needs a code that is not empty, so only ok12 of the three is read. Dates and
  // durations that are absent come back as 0.
  writePlanText(entries, "<Spindora><SpindoraRiderPlan><riderId>r</riderId>"
                     "<doneEntry><exerciseFilename>no code</exerciseFilename></doneEntry>"
                     "<doneEntry><exerciseCode></exerciseCode></doneEntry>"
                     "<doneEntry><exerciseCode>ok12</exerciseCode></doneEntry>"
                     "</SpindoraRiderPlan></Spindora>");
  plan.readXML(entries, settings());
  EXPECT_EQ(plan.riderID, "r");
  EXPECT_EQ(plan.activatedAt, 0);
  ASSERT_EQ(plan.doneList.size(), 1u);
  EXPECT_EQ(plan.doneList[0]->exerciseCode, "ok12");
  EXPECT_EQ(plan.doneList[0]->planDuration, 0);
}

TEST(RiderPlanTest, FailuresAreLoggedAndChangeNothing) {
  TLogCapture log;
  QTemporaryDir dir;
  TRiderPlan plan;
  plan.riderID = "r1";
  plan.addDoneExercise("ab12", "a.sptx", 1, 1, planAt(1, 8));
  const QString broken = dir.filePath("broken.sprp");
  // The closing tags are missing, so the file is not well-formed.
  writePlanText(broken, "<Spindora><SpindoraRiderPlan><riderId>x</riderId>");
  plan.readXML(broken, settings());
  const QString badNumber = dir.filePath("bad.sprp");
  // This one is well-formed, but its duration is no number. The rider id x stands before the bad
  // value, so the plan may take nothing over until the whole file has been read; otherwise r1
  // would be lost.
  writePlanText(badNumber, "<Spindora><SpindoraRiderPlan><riderId>x</riderId><doneEntry>"
                       "<exerciseCode>c</exerciseCode><planDuration>long</planDuration>"
                       "</doneEntry></SpindoraRiderPlan></Spindora>");
  plan.readXML(badNumber, settings());
  EXPECT_TRUE(log.contains("Can\u00B4t read info for " + broken));
  EXPECT_TRUE(log.contains("Can\u00B4t read info for " + badNumber));
  EXPECT_EQ(plan.riderID, "r1");
  EXPECT_EQ(plan.doneList.size(), 1u);
  // The folder does not exist and writing does not create it, so the failure is logged and the
  // entries in memory stay.
  const QString unwritable = dir.filePath("missing/RiderPlan_r1.sprp");
  plan.writeXML(unwritable, settings());
  EXPECT_TRUE(log.contains("Can\u00B4t write file for Riderplan: " + unwritable + " "));
  EXPECT_EQ(plan.doneList.size(), 1u);
}

TEST(RiderPlanTest, NewPlanStartsNow) {
  TRiderPlan plan;
  const TDateTime before = TDateTimeUtils::now();
  plan.createNewRiderPlan("r7", "Base");
  EXPECT_EQ(plan.riderID, "r7");
  EXPECT_EQ(plan.plan, "Base");
  // The clock moves on during the call, so the start is compared with a time taken just before it.
  EXPECT_GE(plan.activatedAt, before);
  // Creating a plan does not count as an update: the stamp stays at 0.
  EXPECT_EQ(plan.lastUpdate, 0);
}

}  // namespace
