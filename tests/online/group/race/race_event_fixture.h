/*
 * Builds the common ground for the race event tests: raceFixtureJson makes the import text,
 * TRaceStoreRig writes it to a SQLite file in its own temporary directory, and helper() gives the
 * code under test a cloud helper whose backend opens that same file. Importing and exporting open
 * an engine of their own per call, so a test can read the stored rows apart from the helper.
 * Results come back through TRecordingRaceDialog, and serve() waits until a condition on the
 * recorded state holds.
 */
#pragma once
// An event imported into an embedded store file, a helper on that file and
// a dialog that records what the event tables hand it.

#include "foundation/main_thread.h"
#include "online/cloud/embedded_table_backend.h"
#include "online/group/race/race_event_tables.h"
#include "online/service/race_event_import.h"
#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_schema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>

// Two categories, three runs (the third of both categories), six athletes.
inline QByteArray raceFixtureJson(const QString& password = "Tour 24!", bool withAthletes = true) {
  // Run r3 names no category, which the export gives back as categoryID 0; its two athletes carry
  // w and m themselves.
  QJsonObject event{{"password", password},
                    {"eventName", "Winter Cup"},
                    {"eventDate", "2024-12-01"},
                    {"maxLanes", 2},
                    {"categories", QJsonArray{QJsonObject{{"key", "w"}, {"categoryName", "Women"}},
                                              QJsonObject{{"key", "m"}, {"categoryName", "Men"}}}},
                    {"runs", QJsonArray{QJsonObject{{"key", "r1"}, {"raceID", "Heat 1"}, {"raceCode", "q1234"},
                                                    {"startTime", "10:00"}, {"category", "w"}},
                                        QJsonObject{{"key", "r2"}, {"raceID", "Heat 2"}, {"raceCode", "k2345"},
                                                    {"startTime", "10:30"}, {"category", "m"}},
                                        QJsonObject{{"key", "r3"}, {"raceID", "Final"}, {"raceCode", "q3456"},
                                                    {"startTime", "11:00"}}}}};
  QJsonArray athletes;
  const char* names[6][4] = {{"r1", "w", "Anna", "1"}, {"r1", "w", "Berta", "2"}, {"r2", "m", "Carl", "1"},
                             {"r2", "m", "Dirk", "2"}, {"r3", "w", "Eva", "1"},   {"r3", "m", "Finn", "2"}};
  // The columns are run key, category key, first name and bib. The bib also gives the lane, so bib
  // "2" means lane 2 and both athletes of a run fit within maxLanes 2.
  for (const auto& a : names)
    athletes.append(QJsonObject{{"run", a[0]},     {"category", a[1]}, {"firstName", a[2]}, {"lastName", "Rider"},
                                {"club", "RC"},    {"gender", "x"},    {"bib", a[3]},       {"weight", "70"},
                                {"lane", QString(a[3]).toInt()}});
  // Without athletes the key is missing altogether, not an empty array.
  if (withAthletes) event.insert("athletes", athletes);
  return QJsonDocument(event).toJson();
}

// The answering methods store their value and raise answers, so a test can wait for the counter to
// move and then read the field.
class TRecordingRaceDialog : public IRaceEventDialog {
public:
  void displayEventQueryResult(const std::optional<QStringList>& l) override {
    lines = l;
    ++answers;
  }
  void errorOpenEventStep2(const QString& detail) override {
    errorDetail = detail;
    ++answers;
  }
  void openEventStep2() override {
    opened = true;
    ++answers;
  }
  void processNextRunIDResponse(const QString& answer) override {
    nextRun = answer;
    ++answers;
  }
  void prepareRace(bool success) override {
    prepared = success;
    ++answers;
  }
  // Counted apart from answers, so showing the form never ends a wait for an answer.
  void showEventForm() override { ++shown; }
  // The dialog keeps ownership; the pointer is null until a test has put an event in.
  TRaceEvent* raceEvent() override { return event.get(); }
  qint64 eventID() const override { return id; }
  qint64 myRunID() const override { return runID; }

  // Empty until a search has answered; a search without a match sets it to an empty list.
  std::optional<QStringList> lines;
  QString errorDetail, nextRun;
  // An optional, so that a failed preparation differs from no answer yet.
  std::optional<bool> prepared;
  bool opened = false;
  int answers = 0, shown = 0;
  std::unique_ptr<TRaceEvent> event;
  qint64 id = 0, runID = 0;
};

class TRaceStoreRig {
public:
  TRaceStoreRig() : file_(dir_.path() + "/SpindoraCloud.sqlite") {}

  // The imported event's id; 0 on failure (error in lastError).
  qint64 import(const QByteArray& json) {
    auto engine = TSqlEngine::openSqlite(file_, TTableSchema::cloud());
    return TRaceEventImport::importJson(*engine, json, &lastError);
  }
  QJsonObject exported(qint64 id = 0) {
    auto engine = TSqlEngine::openSqlite(file_, TTableSchema::cloud());
    return QJsonDocument::fromJson(TRaceEventImport::exportEvents(*engine, id)).object();
  }
  // The factory copies the path, but the file lives in the rig's directory, so the rig must
  // outlive the helper.
  std::unique_ptr<TMyCloudHelper> helper() const {
    return std::make_unique<TMyCloudHelper>([f = file_] { return std::make_unique<TEmbeddedTableBackend>(f); },
                                            TCloudSettings{}, TCloudHelperPorts{});
  }
  static bool serve(const std::function<bool()>& done) {
    return TMainThread::waitFor(done, std::chrono::seconds(60));
  }

  QString lastError;

private:
  // Must stay declared before file_, whose initializer reads dir_.path().
  QTemporaryDir dir_;
  QString file_;
};
