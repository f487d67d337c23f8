/*
 * Checks the JSON import of race events: a good file must come back through the export with its
 * keys turned into ids, and a bad one must yield id 0, a fitting error text and an unchanged
 * store. Most bad files are the good fixture with one thing changed, so the error can be tied to
 * that change. The pass code rule is also tested directly, without a store.
 */
#include "race_event_fixture.h"

#include <gtest/gtest.h>

namespace {

// Parses the fixture, lets change edit the top-level object and writes it out as text again.
QByteArray raceImportVariant(const std::function<void(QJsonObject&)>& change) {
  QJsonObject o = QJsonDocument::fromJson(raceFixtureJson()).object();
  change(o);
  return QJsonDocument(o).toJson();
}

TEST(RaceEventImport, StoresEventAndExportsItBackWithoutThePassCode) {
  TRaceStoreRig rig;
  const qint64 id = rig.import(raceFixtureJson());
  ASSERT_GT(id, 0) << qPrintable(rig.lastError);
  const QJsonArray events = rig.exported()["events"].toArray();
  ASSERT_EQ(events.size(), 1);
  const QJsonObject e = events[0].toObject();
  EXPECT_EQ(e["id"].toInteger(), id);
  EXPECT_FALSE(e.contains("password"));
  // No run has been published right after an import, which reads as 0.
  EXPECT_EQ(e["nextRunID"].toInteger(), 0);
  EXPECT_EQ(e["categories"].toArray().size(), 2);
  const QJsonArray runs = e["runs"].toArray();
  ASSERT_EQ(runs.size(), 3);
  // Run r3 came without a category.
  EXPECT_EQ(runs[2]["categoryID"].toInteger(), 0);
  const QJsonArray athletes = e["athletes"].toArray();
  ASSERT_EQ(athletes.size(), 6);
  // Keys of the file became the store's ids.
  EXPECT_EQ(athletes[0]["runID"].toInteger(), runs[0]["id"].toInteger());
  // Anna is the first athlete and rides in w, the first category of the file.
  EXPECT_EQ(athletes[0]["categoryID"].toInteger(), e["categories"][0]["id"].toInteger());
}

TEST(RaceEventImport, BadFilesStoreNothing) {
  // The error is a fragment that the message must contain, not its whole text.
  struct Case {
    const char* name;
    QByteArray json;
    const char* error;
  };
  const Case cases[] = {
      {"not json", "{broken", "not a JSON object"},
      {"empty pass code", raceImportVariant([](QJsonObject& o) { o["password"] = "  "; }), "password"},
      {"pass code of 21", raceImportVariant([](QJsonObject& o) { o["password"] = QString(21, 'a'); }), "password"},
      {"pass code with é", raceImportVariant([](QJsonObject& o) { o["password"] = "café"; }), "password"},
      {"no lanes", raceImportVariant([](QJsonObject& o) { o["maxLanes"] = 0; }), "maxLanes"},
      {"unknown run", raceImportVariant([](QJsonObject& o) {
         // toArray and toObject return copies, so the edited athlete has to go back into the array
         // and the array back into the object. Without both steps the file would stay valid.
         QJsonArray a = o["athletes"].toArray();
         QJsonObject last = a.last().toObject();
         last["run"] = "r9";
         a.replace(a.size() - 1, last);
         o["athletes"] = a;
       }),
       "unknown run \"r9\""},
      {"lane past maxLanes", raceImportVariant([](QJsonObject& o) {
         QJsonArray a = o["athletes"].toArray();
         QJsonObject last = a.last().toObject();
         // One past the fixture's maxLanes of 2.
         last["lane"] = 3;
         a.replace(a.size() - 1, last);
         o["athletes"] = a;
       }),
       "lane must lie in 1..2"},
  };
  TRaceStoreRig rig;
  ASSERT_GT(rig.import(raceFixtureJson("kept")), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(rig.import(c.json), 0) << c.name;
    EXPECT_TRUE(rig.lastError.contains(c.error)) << c.name << ": " << qPrintable(rig.lastError);
    // The first event stays, and a failing one leaves no rows behind.
    const QJsonArray events = rig.exported()["events"].toArray();
    ASSERT_EQ(events.size(), 1) << c.name;
    EXPECT_EQ(events[0]["runs"].toArray().size(), 3) << c.name;
  }
}

TEST(RaceEventImport, PassCodeAlphabet) {
  // The length limit lies between 20 and 21 characters. The alphabet takes the space and even §,
  // but neither é nor the question mark, and an empty code is refused.
  const std::pair<QString, bool> cases[] = {{"Tour 24!", true},   {"a§$%&+-;:.,#*()[]", true},
                                            {QString(20, 'x'), true}, {QString(21, 'x'), false},
                                            {"é", false},         {"why?", false},
                                            {"", false}};
  for (const auto& [code, valid] : cases) EXPECT_EQ(TRaceEventImport::validPassCode(code), valid) << qPrintable(code);
}

}  // namespace
