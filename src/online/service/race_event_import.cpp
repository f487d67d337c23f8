/*
 * Moves whole race events between JSON and the store's tables for events, categories, runs and
 * athletes. On import the text passes from importFile through importJson to importRaceEvent, which
 * checks the event's own fields and then inserts event, categories, runs and athletes in that
 * order, since later rows carry the ids of earlier ones. Bad data raises TRaceImportError, which
 * rolls an open transaction back before importJson turns it into an error text. On export each
 * event row becomes a JSON object, and its child rows are fetched by its id.
 */
#include "online/service/race_event_import.h"

#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_schema.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kRacePassAlphabet =
    QStringLiteral(" ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!§$%&+-;:.,#*()[]");

struct TRaceImportError {
  QString text;
};

const TTableDef& raceTable(TSqlEngine& engine, const char* name) {
  const TTableDef* t = engine.schema().table(QString::fromLatin1(name));
  if (!t) throw TRaceImportError{QStringLiteral("the store has no table ") + name};
  return *t;
}

// Keys compare as text, so 7 in one place and "7" in another are the same key. A missing value
// gives an empty text, which importRaceEvent refuses as a key.
QString raceKeyText(const QJsonValue& v) {
  if (v.isDouble()) return QString::number(v.toInteger());
  return v.toString();
}

QString raceTextField(const QJsonObject& o, const char* name) {
  const QJsonValue v = o.value(QLatin1String(name));
  if (v.isDouble()) return QString::number(v.toDouble());
  return v.toString();
}

// Takes part in the transaction importRaceEvent has open, as insert starts none of its own there.
// The owner is passed empty.
qint64 insertRaceRow(TSqlEngine& engine, const TTableDef& t, const TStoreValues& values) {
  const std::vector<qint64> ids = engine.insert(t, {values}, QString());
  if (ids.size() != 1) throw TRaceImportError{"no id for a row of " + t.name};
  return ids.front();
}

// The id a key of the file stands for; 0 for an absent key when allowed.
qint64 resolveRaceKey(const QHash<QString, qint64>& ids, const QJsonObject& o, const char* field,
                      bool optional, const QString& where) {
  const QJsonValue v = o.value(QLatin1String(field));
  // JSON null counts as absent. A required key that is absent goes on to the lookup as an empty
  // text and fails there, because no empty key gets into the hashes.
  if ((v.isUndefined() || v.isNull()) && optional) return 0;
  const QString key = raceKeyText(v);
  if (!ids.contains(key)) throw TRaceImportError{where + ": unknown " + field + " \"" + key + "\""};
  return ids.value(key);
}

qint64 importRaceEvent(TSqlEngine& engine, const QJsonObject& root) {
  const QString password = root.value("password").toString();
  // The event's own fields are checked before the transaction starts, so a bad one costs no write
  // lock.
  if (!TRaceEventImport::validPassCode(password))
    throw TRaceImportError{"the password must be 1 to 20 characters of letters, digits, blanks and "
                           "!§$%&+-;:.,#*()[]"};
  const QString eventName = root.value("eventName").toString().trimmed();
  if (eventName.isEmpty()) throw TRaceImportError{"the event has no eventName"};
  // A missing or non-numeric maxLanes becomes 0 and is refused by the next check.
  const int maxLanes = root.value("maxLanes").toInt(0);
  if (maxLanes < 1) throw TRaceImportError{"maxLanes must be 1 or more"};

  qint64 eventID = 0;
  // Whatever is thrown in here, by a check or by the store, makes inTransaction roll back the rows
  // inserted so far and pass the exception on.
  engine.inTransaction([&] {
    eventID = insertRaceRow(engine, raceTable(engine, "cloudRaceEvent"),
                            {{"password", password},
                             {"eventName", eventName},
                             {"eventDate", raceTextField(root, "eventDate")},
                             {"maxLanes", maxLanes},
                             {"lastRefresh", QString()},
                             {"nextRunID", qint64(0)}});
    // Key of the file to id of the stored row. The two hashes are separate, so a category and a
    // run may share a key.
    QHash<QString, qint64> categories, runs;
    for (const QJsonValue& v : root.value("categories").toArray()) {
      const QJsonObject c = v.toObject();
      const QString key = raceKeyText(c.value("key"));
      // A second entry with the same key would replace the first one's id in the hash, and later
      // references would land on the wrong row.
      if (key.isEmpty() || categories.contains(key))
        throw TRaceImportError{"category without a key of its own: \"" + key + "\""};
      categories.insert(key, insertRaceRow(engine, raceTable(engine, "cloudRaceCategories"),
                                           {{"eventID", eventID}, {"categoryName", raceTextField(c, "categoryName")}}));
    }
    for (const QJsonValue& v : root.value("runs").toArray()) {
      const QJsonObject r = v.toObject();
      const QString key = raceKeyText(r.value("key"));
      if (key.isEmpty() || runs.contains(key)) throw TRaceImportError{"run without a key of its own: \"" + key + "\""};
      const qint64 category = resolveRaceKey(categories, r, "category", true, "run " + key);
      runs.insert(key, insertRaceRow(engine, raceTable(engine, "cloudRaceRun"),
                                     {{"eventID", eventID},
                                      {"raceID", raceTextField(r, "raceID")},
                                      {"raceCode", raceTextField(r, "raceCode")},
                                      {"startTime", raceTextField(r, "startTime")},
                                      {"categoryID", category}}));
    }
    int n = 0;
    for (const QJsonValue& v : root.value("athletes").toArray()) {
      const QJsonObject a = v.toObject();
      // Athletes have no key, so error texts name them by their place in the list, counted from 1.
      const QString where = "athlete " + QString::number(++n);
      // A lane that is missing or written as a string reads as 0 and is refused. With maxLanes 2,
      // lanes 1 and 2 pass and 3 fails.
      const int lane = a.value("lane").toInt(0);
      if (lane < 1 || lane > maxLanes) throw TRaceImportError{where + ": lane must lie in 1.." + QString::number(maxLanes)};
      // An athlete must name a run, while a missing category is stored as 0. The result time
      // starts as null.
      insertRaceRow(engine, raceTable(engine, "cloudRaceAthlete"),
                    {{"eventID", eventID},
                     {"runID", resolveRaceKey(runs, a, "run", false, where)},
                     {"categoryID", resolveRaceKey(categories, a, "category", true, where)},
                     {"firstName", raceTextField(a, "firstName")},
                     {"lastName", raceTextField(a, "lastName")},
                     {"club", raceTextField(a, "club")},
                     {"gender", raceTextField(a, "gender")},
                     {"bib", raceTextField(a, "bib")},
                     {"weight", raceTextField(a, "weight")},
                     {"lane", lane},
                     {"resultTime", QVariant()}});
    }
  });
  return eventID;
}

// Reads page by page until the engine reports no more rows. A value of 0 sets no filter and so
// gives the whole table.
std::vector<TStoredRow> allRaceRows(TSqlEngine& engine, const TTableDef& t, const QString& column, qint64 value) {
  std::vector<TStoredRow> rows;
  TStoreQuery q;
  if (value > 0) q.filters.push_back({column, value, false});
  // The offset moves on after each page. If q.limit were 100, 250 rows would come from offsets 0,
  // 100 and 200. The engine sorts by id, so pages neither overlap nor skip rows while the table
  // stays unchanged.
  for (bool more = true; more; q.offset += q.limit) {
    std::vector<TStoredRow> page = engine.query(t, q, &more);
    for (TStoredRow& r : page) rows.push_back(std::move(r));
  }
  return rows;
}

QJsonObject raceRowJson(const TTableDef& t, const TStoredRow& row) {
  QJsonObject o{{t.idColumn, row.id}};
  for (size_t i = 0; i < t.columns.size() && i < row.values.size(); ++i) {
    const TColumnDef& c = t.columns[i];
    // Skipping by name keeps i in step, as values[i] belongs to columns[i].
    if (t.isHidden(c.name)) continue;
    const QVariant& v = row.values[i];
    // Null stays in the object as JSON null. Columns that aren't text go out as whole numbers, so
    // a Boolean true becomes 1.
    if (!v.isValid() || v.isNull()) o.insert(c.name, QJsonValue::Null);
    else if (c.type == TColumnType::text) o.insert(c.name, v.toString());
    else o.insert(c.name, v.toLongLong());
  }
  return o;
}

// eventID must be above 0, since allRaceRows would take 0 as no filter and return the children of
// every event.
QJsonArray raceChildren(TSqlEngine& engine, const char* table, qint64 eventID) {
  const TTableDef& t = raceTable(engine, table);
  QJsonArray list;
  for (const TStoredRow& r : allRaceRows(engine, t, "eventID", eventID)) list.append(raceRowJson(t, r));
  return list;
}

}  // namespace

namespace TRaceEventImport {

bool validPassCode(const QString& passCode) {
  // Trimming serves only to refuse a code made of blanks alone. Outer blanks otherwise belong to
  // the code and count towards its length.
  if (passCode.trimmed().isEmpty() || passCode.size() > kMaxPassCode) return false;
  for (const QChar c : passCode)
    if (!kRacePassAlphabet.contains(c)) return false;
  return true;
}

qint64 importJson(TSqlEngine& engine, const QByteArray& json, QString* error) {
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
  // A failed parse leaves the document null, so this one test catches broken JSON as well as an
  // array at the top level.
  if (!doc.isObject()) {
    *error = "not a JSON object: " + parse.errorString();
    return 0;
  }
  try {
    return importRaceEvent(engine, doc.object());
  } catch (const TRaceImportError& e) {
    *error = e.text;
  } catch (const TStoreError& e) {
    *error = QString::fromUtf8(e.what());
  }
  return 0;
}

qint64 importFile(TSqlEngine& engine, const QString& file, QString* error) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = "can´t read " + file + ": " + f.errorString();
    return 0;
  }
  return importJson(engine, f.readAll(), error);
}

// An id that no event has gives an empty "events" list, not an error. Store errors aren't caught
// here and reach the caller.
QByteArray exportEvents(TSqlEngine& engine, qint64 eventID) {
  const TTableDef& t = raceTable(engine, "cloudRaceEvent");
  QJsonArray events;
  for (const TStoredRow& row : allRaceRows(engine, t, t.idColumn, eventID)) {
    QJsonObject e = raceRowJson(t, row);
    e.insert("categories", raceChildren(engine, "cloudRaceCategories", row.id));
    e.insert("runs", raceChildren(engine, "cloudRaceRun", row.id));
    e.insert("athletes", raceChildren(engine, "cloudRaceAthlete", row.id));
    events.append(e);
  }
  return QJsonDocument(QJsonObject{{"events", events}}).toJson(QJsonDocument::Indented);
}

}  // namespace TRaceEventImport
