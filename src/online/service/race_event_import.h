#pragma once
// Race events are prepared outside the program: `spindora-cloud race import`
// writes one event with its categories, runs and athletes from a JSON file
// in one transaction (all or nothing), `race export` reads events back with
// the athletes' result times.
//
// The file:
//   {"password": "...", "eventName": "...", "eventDate": "...", "maxLanes": 2,
//    "categories": [{"key": "w", "categoryName": "Women"}],
//    "runs": [{"key": "r1", "raceID": "Heat 1", "raceCode": "q1234",
//              "startTime": "10:00", "category": "w"}],
//    "athletes": [{"run": "r1", "category": "w", "firstName": "...",
//                  "lastName": "...", "club": "...", "gender": "...",
//                  "bib": "...", "weight": "...", "lane": 1}]}
// Keys tie the entries of the file together; the rows get the store's ids.
// A run without "category" takes athletes of several categories.

#include <QByteArray>
#include <QString>

class TSqlEngine;

namespace TRaceEventImport {

// Characters a pass code may hold; at most kMaxPassCode of them.
inline constexpr int kMaxPassCode = 20;
bool validPassCode(const QString& passCode);

// The new event's id; 0 with error set when the file is unreadable or
// inconsistent or the store refuses (nothing is stored then).
qint64 importJson(TSqlEngine& engine, const QByteArray& json, QString* error);
qint64 importFile(TSqlEngine& engine, const QString& file, QString* error);

// {"events": [...]} with every event (eventID 0) or that one, each with its
// categories, runs and athletes (with "resultTime"); pass codes left out.
QByteArray exportEvents(TSqlEngine& engine, qint64 eventID = 0);

}  // namespace TRaceEventImport
