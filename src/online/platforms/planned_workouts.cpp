/*
 * Turns a training platform's JSON answer into a list of planned workouts and picks the one that
 * suits a rider on a given day. The list constructor cuts the answer into one text per workout,
 * and TTrainingPeaksExercise::read parses each text and hands it to the reader for its platform.
 * The readers share TPlannedRecord for lookups and report unusable data by throwing; the list
 * catches that, logs the entry, sets hasError and goes on with the next. Xert records have no day,
 * so they take their own path and are ordered by selection and score instead of by date. Once the
 * list is built, find and getWorkoutOfTheDay search it and return pointers into it.
 */
#include "online/platforms/planned_workouts.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>

namespace {

// A record's values: a key is looked for in the record itself first, then
// in its nested objects, level by level (platforms nest some of their
// fields), skipping the subtrees named in skip.
class TPlannedRecord {
public:
  TPlannedRecord(const QJsonObject& object, QStringList skip) : object(object), skip(std::move(skip)) {}

  // Breadth-first search, so the shallowest match wins: in {"a":{"id":1},"id":2} the key "id"
  // gives 2. A key that is there with a null value ends the search too; Undefined means that no
  // level visited has the key.
  QJsonValue value(const QString& key) const {
    std::deque<QJsonValue> level{QJsonValue(object)};
    while (!level.empty()) {
      const QJsonValue node = level.front();
      level.pop_front();
      if (node.isObject()) {
        const QJsonObject o = node.toObject();
        const auto it = o.constFind(key);
        if (it != o.constEnd()) return *it;
        // The skip list stops the descent into a subtree, but the skipped key itself can still be
        // looked up by name.
        for (auto c = o.constBegin(); c != o.constEnd(); ++c)
          if ((c->isObject() || c->isArray()) && !skip.contains(c.key())) level.push_back(*c);
      } else if (node.isArray()) {
        // Arrays have no keys of their own; they are passed through to reach the objects inside
        // them.
        for (const QJsonValue& c : node.toArray())
          if (c.isObject() || c.isArray()) level.push_back(c);
      }
    }
    return QJsonValue(QJsonValue::Undefined);
  }
  // A null value counts as present, so callers that need a usable value also ask isNull.
  bool has(const QString& key) const { return !value(key).isUndefined(); }
  // Ids and names may arrive as numbers, so these become text. A missing key, null, boolean,
  // object or array gives an empty text.
  QString text(const QString& key) const {
    const QJsonValue v = value(key);
    if (v.isString()) return v.toString();
    if (v.isDouble()) return numberText(v.toDouble());
    return {};
  }
  // The word "null" in a string counts as null in whatever case it is written. A missing key does
  // not: it is Undefined, which lets readers treat "missing" and "null" differently.
  bool isNull(const QString& key) const {
    const QJsonValue v = value(key);
    return v.isNull() || (v.isString() && v.toString().compare("null", Qt::CaseInsensitive) == 0);
  }
  // A number that must be there; a text holding a number counts.
  double number(const QString& key) const {
    const QJsonValue v = value(key);
    if (v.isDouble()) return v.toDouble();
    bool ok = false;
    // ok stays false for a missing key, null or a boolean, so these throw just like a text that
    // holds no number.
    const double d = v.isString() ? v.toString().toDouble(&ok) : 0;
    if (!ok) throw std::runtime_error(("\"" + key + "\" is not a number").toStdString());
    return d;
  }
  // The fallback covers a missing or null value. A value that is there but unreadable still
  // throws, and the whole record is then rejected.
  double numberOr(const QString& key, double fallback) const {
    return has(key) && !isNull(key) ? number(key) : fallback;
  }
  bool flag(const QString& key) const {
    const QJsonValue v = value(key);
    if (v.isBool()) return v.toBool();
    return v.isString() && v.toString().compare("true", Qt::CaseInsensitive) == 0;
  }

  // Whole numbers are written without an exponent, which matters for ids: 12345678 gives
  // "12345678". From 1e15 on, and for fractions, up to 15 significant digits are used, so 7.5
  // gives "7.5".
  static QString numberText(double d) {
    return d == std::floor(d) && std::abs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
  }

private:
  QJsonObject object;
  QStringList skip;
};

// Key and offending text go into the message because the list logs it with the entry.
[[noreturn]] void plannedDateFailed(const QString& key, const QString& text) {
  throw std::runtime_error(("\"" + key + "\": '" + text + "' is not a date").toStdString());
}

// An ISO 8601 date-time as UTC wall-clock fields; a text without offset is UTC.
TDateTime plannedIso(const TPlannedRecord& r, const QString& key) {
  const QString text = r.text(key);
  QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!dt.isValid()) {
    // Second try for a text that does not parse as a date-time: a plain date becomes midnight UTC.
    // A missing key gives an empty text, fails here as well and throws.
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid()) plannedDateFailed(key, text);
    dt = QDateTime(d, QTime(0, 0), Qt::UTC);
  }
  // Qt reads a text without offset as local time. Setting the spec keeps the clock fields and
  // merely relabels them, whereas a conversion would shift them by the computer's time zone. A
  // text with an offset is converted in the next step: 10:00+02:00 becomes 08:00.
  if (dt.timeSpec() == Qt::LocalTime) dt.setTimeSpec(Qt::UTC);
  return TDateTimeUtils::fromQDateTime(dt.toUTC());
}

// "YYYY-MM-DD" with an optional time "hh:mm:ss" (blank or "T" before it).
TDateTime plannedDay(const TPlannedRecord& r, const QString& key) {
  const QString text = r.text(key);
  // The day is taken as written, with no time zone conversion, so it cannot slip to a neighbouring
  // date.
  const QDate d = QDate::fromString(text.left(10), "yyyy-MM-dd");
  if (!d.isValid()) plannedDateFailed(key, text);
  QTime t(0, 0);
  // 19 is the length of "2026-12-13 06:30:00"; the time starts at index 11, after the separator. A
  // shorter text such as "2026-12-13 06:30" counts as a day alone and gets midnight.
  if (text.size() >= 19) {
    t = QTime::fromString(text.mid(11, 8), "hh:mm:ss");
    if (!t.isValid()) plannedDateFailed(key, text);
  }
  return TDateTimeUtils::fromQDateTime(QDateTime(d, t));
}

// Milliseconds are cut to whole seconds, so 1999 gives second 1. The result holds UTC fields.
TDateTime plannedEpochMs(double ms) {
  const QDateTime dt = QDateTime::fromSecsSinceEpoch(qint64(ms / 1000), Qt::UTC);
  return TDateTimeUtils::fromQDateTime(dt);
}

QString withoutParagraphs(QString text) { return text.remove("<p>").remove("</p>"); }
// The bar stands for a line break in descriptions. Platforms differ in their breaks, so the caller
// passes "\n" or "\r\n".
QString withBars(QString text, const QString& lineBreak) { return text.replace(lineBreak, "|"); }

// "x" then "|" + "y" when both are there.
QString joinedDescription(const QString& first, const QString& second, bool hasSecond) {
  if (!hasSecond) return first;
  return first.isEmpty() ? second : first + "|" + second;
}

// Maps English and German names to a common one. The comparison is case-sensitive, and an unlisted
// name passes through unchanged.
QString sportName(const QString& type) {
  if (type == "bike" || type == "Rad") return "Bike";
  if (type == "run" || type == "Laufen") return "Run";
  return type;
}

void readTrainingPeaks(const TPlannedRecord& r, TTrainingPeaksExercise& e) {
  // -1 marks values this platform does not state. The day's selection relies on it: hasSteps 0
  // rules a workout out, while -1 does not.
  e.userType = e.indoor = e.hasSteps = e.score = -1;
  e.lastModifiedDate = plannedIso(r, "LastModifiedDate");
  e.id = r.text("Id");
  if (e.id.isEmpty()) throw std::runtime_error("\"Id\" is missing");
  e.title = r.text("Title");
  e.description = r.text("Description");
  e.workoutDay = plannedIso(r, "WorkoutDay");
  e.workoutType = r.text("WorkoutType");
  e.completed = r.flag("Completed");
  // The plan is in hours, the duration in seconds: 1.5 gives 5400. A null plan gives -1, a missing
  // one 0.
  e.duration = r.isNull("TotalTimePlanned") ? -1 : r.numberOr("TotalTimePlanned", 0) * 3600;
}

void readTodaysPlan(const TPlannedRecord& r, TTrainingPeaksExercise& e) {
  e.indoor = e.hasSteps = e.score = -1;
  e.id = TPlannedRecord::numberText(r.number("workoutId"));
  e.title = r.text("name");
  e.workoutDay = plannedEpochMs(r.number("startTs"));
  if (r.has("createdTime")) e.lastModifiedDate = plannedEpochMs(r.number("createdTime"));
  e.workoutType = r.text("type");
  e.duration = r.numberOr("durationSecs", 0);
  // A non-zero "training" value replaces the planned seconds. The has and isNull checks must come
  // first because number throws on a missing or null value.
  if (r.has("training") && !r.isNull("training") && r.number("training") != 0) e.duration = r.number("training");
  e.description = joinedDescription(withoutParagraphs(r.text("preDescr")),
                                    withoutParagraphs(r.text("notes")), r.value("notes").isString());
  // Presence of the key decides here, not its value; the same holds for isPremium below.
  e.completed = r.has("fileId");
  e.userType = r.has("isPremium") ? 1 : 0;
}

void readTredict(const TPlannedRecord& r, TTrainingPeaksExercise& e) {
  e.userType = e.indoor = e.hasSteps = e.score = -1;
  e.lastModifiedDate = plannedIso(r, "updatedAt");
  e.id = r.text("id");
  e.title = r.text("title");
  // Fractions of a second are dropped, not rounded.
  e.duration = std::trunc(r.numberOr("duration", 0));
  e.description = r.text("notes");
  e.workoutDay = plannedIso(r, "date");
  e.workoutType = r.text("sportType");
}

void readIntervals(const TPlannedRecord& r, TTrainingPeaksExercise& e, const QString& recordText) {
  mlog::info("Intervals-Workout: " + recordText);
  e.userType = e.score = -1;
  e.lastModifiedDate = plannedIso(r, "updated");
  // The id must be numeric here; anything else rejects the record.
  e.id = TPlannedRecord::numberText(r.number("id"));
  e.title = r.text("name");
  e.duration = std::trunc(r.numberOr("moving_time", 0));
  e.description = r.text("description");
  e.workoutDay = plannedIso(r, "start_date_local");
  e.indoor = r.flag("indoor") ? 1 : 0;
  const QJsonValue steps = r.value("steps");
  // Only an empty array says "no steps". A record without the key counts as having steps, the
  // reverse of readTwoPeak.
  e.hasSteps = steps.isArray() && steps.toArray().isEmpty() ? 0 : 1;
  e.workoutType = r.text("type") == "EBikeRide" ? QString("Bike") : r.text("type");
  // The id also carries the download path: 123 becomes "123/download.json" for a heart rate
  // target, otherwise "123/download.zwo". Callers of find must pass this extended form.
  e.id += r.text("target") == "HR" ? "/download.json" : "/download.zwo";
  // A workout is open only when the key is there and null. A paired activity, or no such key,
  // counts as completed.
  e.completed = !(r.has("paired_activity_id") && r.isNull("paired_activity_id"));
}

void readSpeedVille(const TPlannedRecord& r, TTrainingPeaksExercise& e) {
  e.indoor = e.hasSteps = e.score = -1;
  e.id = r.text("trainingsessionId");
  e.title = r.text("workoutName");
  e.workoutDay = plannedIso(r, "date");
  e.level = r.text("level") + "/" + r.text("prio");
  e.workoutType = "Bike";
  e.duration = r.numberOr("plannedDuration", 0);
  // The time actually ridden, when present and not zero, takes the place of the planned one.
  if (r.has("actualDuration") && !r.isNull("actualDuration") && r.number("actualDuration") != 0)
    e.duration = r.number("actualDuration");
  e.description = joinedDescription(withoutParagraphs(r.text("infoText")),
                                    withoutParagraphs(r.text("nutritionText")),
                                    r.value("nutritionText").isString());
  e.completed = r.flag("isDone");
}

void readPushingLimits(const TPlannedRecord& r, TTrainingPeaksExercise& e) {
  e.indoor = e.hasSteps = e.score = -1;
  e.title = r.text("name");
  // The platform's day is UTC; the rider plans on his own clock.
  const QDateTime utc = TDateTimeUtils::toQDateTime(plannedIso(r, "date"));
  // The fields are labelled UTC again before converting, so the local shift starts from the right
  // zone. It can change the day: 23:00 UTC on 13 December is 00:00 on 14 December at UTC+1. No id
  // is read; the list assigns one.
  e.workoutDay = TDateTimeUtils::fromQDateTime(
      QDateTime(utc.date(), utc.time(), Qt::UTC).toLocalTime());
  e.workoutType = r.text("sport");
  e.duration = std::round(r.numberOr("duration", 0));
  e.description = withBars(r.text("description"), "\n");
  e.completed = r.flag("workoutFinished");
  e.zwo = r.text("zwo");
}

void readTwoPeak(const TPlannedRecord& r, TTrainingPeaksExercise& e, const QString& recordText) {
  mlog::info("2PEAK: " + recordText);
  e.indoor = e.score = -1;
  e.id = r.text("date");
  e.workoutDay = plannedDay(r, "date");
  e.title = r.text("workoutName");
  e.description = withBars(r.text("description"), "\n");
  e.workoutType = r.text("sport");
  e.duration = r.numberOr("estimatedDurationInSecs", 0);
  const QJsonValue steps = r.value("steps");
  // Steps count only when there is a non-empty array; a missing key gives 0.
  e.hasSteps = steps.isArray() && !steps.toArray().isEmpty() ? 1 : 0;
  e.completed = r.flag("log");
  // The complete record text is kept as the workout's content, since the steps are in it.
  e.zwo = recordText;
}

void readFinalSurge(const TPlannedRecord& r, TTrainingPeaksExercise& e, const QString& recordText) {
  mlog::info("Final Surge: " + recordText);
  e.indoor = e.score = -1;
  // "null" is a marker for "no id of this kind". It also catches a record that holds that word as
  // text, and the workout key then takes over below.
  e.id = r.value("json_fs_v1").isString() ? r.text("json_fs_v1") : QString("null");
  e.workoutDay = plannedDay(r, "WorkoutDate");
  e.workoutKey = r.text("WorkoutKey");
  if (e.id == "null") e.id = e.workoutKey;
  e.title = r.text("WorkoutTitle");
  e.description = withBars(r.text("WorkoutDescription"), "\r\n");
  e.workoutType = sportName(r.text("WorkoutTypeName"));
  e.duration = r.numberOr("PlannedTime", 0);
  e.hasSteps = r.flag("HasStructuredWorkout") ? 1 : 0;
  e.completed = r.flag("WorkoutCompleted");
}

QString plannedDayText(TDateTime day) {
  return TDateTimeUtils::toQDateTime(day).toString("yyyy-MM-dd");
}

void readTrainerDay(const TPlannedRecord& r, TTrainingPeaksExercise& e, const QString& recordText) {
  mlog::info("TrainerDay: " + recordText);
  e.indoor = e.score = -1;
  e.workoutDay = plannedDay(r, "date");
  e.title = r.text("title");
  // Day and title together form the id, such as "2026-12-13 Tempo", so workoutDay and title must
  // be set before this line.
  e.id = plannedDayText(e.workoutDay) + " " + e.title;
  e.description = withBars(r.text("description"), "\r\n");
  e.workoutType = sportName(r.text("workoutType"));
  // Minutes become whole seconds: 45.5 gives 2730.
  e.duration = std::round(r.numberOr("durationMinutes", 0) * 60);
  e.hasSteps = r.has("segments") ? 1 : 0;
  if (e.hasSteps) e.zwo = recordText;
}

void readAthletica(const TPlannedRecord& r, TTrainingPeaksExercise& e, const QString& recordText) {
  mlog::info("Athletica: " + recordText);
  e.indoor = e.score = -1;
  e.workoutDay = plannedDay(r, "workout_date");
  e.title = r.text("workout_name");
  e.id = plannedDayText(e.workoutDay) + " " + e.title;
  e.description = withBars(r.text("workout_description"), "\r\n");
  // Default sport, replaced below when the embedded file names one.
  e.workoutType = "Bike";
  e.duration = r.numberOr("planned_duration", 0);
  if (r.value("workout_file_base64").isString()) {
    // The workout file arrives as Base64 and is decoded to its XML text. Line breaks are removed,
    // leaving it on one line.
    e.zwo = QString::fromUtf8(QByteArray::fromBase64(r.text("workout_file_base64").toLatin1()));
    e.zwo.remove('\r').remove('\n');
    e.hasSteps = 1;
    const qsizetype from = e.zwo.indexOf("<sportType>");
    if (from >= 0) {
      // 11 is the length of "<sportType>", so start is the first character of the sport's name.
      const qsizetype start = from + 11;
      e.workoutType = sportName(e.zwo.mid(start, e.zwo.indexOf("</sportType>", start) - start));
    }
  }
  e.completed = r.flag("workout_completed");
}

void readXertRecord(const TPlannedRecord& r, TTrainingPeaksExercise& e, const QString& recordText) {
  mlog::info("Xert: " + recordText);
  e.userType = e.indoor = e.hasSteps = -1;
  e.lastModifiedDate = plannedIso(r, "updated_at");
  e.id = r.text("path");
  e.title = r.text("name");
  e.description = r.text("description");
  e.workoutType = r.text("focus");
  e.selected = r.flag("selected");
  e.score = r.has("advisorScore") ? int(std::round(r.number("advisorScore"))) : -1;
  // The two texts are joined with a hyphen, or the second stands alone when there is no focus.
  if (r.value("workout").isString())
    e.workoutType = e.workoutType.isEmpty() ? r.text("workout") : e.workoutType + "-" + r.text("workout");
  e.level = r.text("rating");
  // Marks a workout without a day. The method before relies on this value to switch from dates to
  // scores.
  e.workoutDay = -1;
  // Null is accepted as "unknown", but a missing key makes number throw and the entry is left out.
  e.duration = r.isNull("adu") ? -1 : std::round(r.number("adu"));
}

void readHumango(const TPlannedRecord& r, TTrainingPeaksExercise& e, const QString& recordText) {
  e.userType = e.indoor = e.hasSteps = -1;
  e.score = 0;
  // "Sun, 13 Dec 2026 00:00:00 GMT": day, month and year.
  const QString dayText = r.text("date").mid(5, 11);
  e.zwo = recordText;
  mlog::info("Humango for " + dayText + ": " + recordText);
  // The C locale makes the English month names readable whatever language the computer is set to.
  const QDate day = QLocale::c().toDate(dayText, "dd MMM yyyy");
  if (!day.isValid()) plannedDateFailed("date", r.text("date"));
  e.workoutDay = TDateTimeUtils::encodeDate(day.year(), day.month(), day.day());
  e.id = TPlannedRecord::numberText(r.number("workout_id"));
  e.title = r.text("name");
  e.workoutType = r.text("sport");
  e.description = r.text("general");
  e.duration = r.isNull("duration") ? -1 : std::round(r.number("duration"));
  e.completed = r.flag("completed");
}

// The whole part of a TDateTime is the day and the fraction the time, so 45000.75 gives 45000.
// floor also rounds negative values down, which keeps -1 at -1.
qint64 plannedWholeDays(TDateTime t) { return qint64(std::floor(t)); }

}  // namespace

TTrainingPeaksExercise TTrainingPeaksExercise::read(const QString& recordText, TPlannedKind kind) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(recordText.toUtf8(), &error);
  // Rejects both broken JSON and valid JSON that is not an object, such as an array. The parser's
  // message is used when there is one.
  if (!doc.isObject())
    throw std::runtime_error(error.error != QJsonParseError::NoError ? error.errorString().toStdString()
                                                                     : std::string("not an object"));
  // Humango's blocks repeat the workout's keys for every step.
  const TPlannedRecord r(doc.object(), kind == TPlannedKind::humango ? QStringList{"blocks"} : QStringList{});
  TTrainingPeaksExercise e;
  switch (kind) {
    case TPlannedKind::trainingPeaks: readTrainingPeaks(r, e); break;
    case TPlannedKind::todaysPlan: readTodaysPlan(r, e); break;
    case TPlannedKind::tredict: readTredict(r, e); break;
    case TPlannedKind::intervals: readIntervals(r, e, recordText); break;
    case TPlannedKind::speedVille: readSpeedVille(r, e); break;
    case TPlannedKind::pushingLimits: readPushingLimits(r, e); break;
    case TPlannedKind::twoPeak: readTwoPeak(r, e, recordText); break;
    case TPlannedKind::finalSurge: readFinalSurge(r, e, recordText); break;
    case TPlannedKind::trainerDay: readTrainerDay(r, e, recordText); break;
    case TPlannedKind::athletica: readAthletica(r, e, recordText); break;
    case TPlannedKind::xert: readXertRecord(r, e, recordText); break;
    case TPlannedKind::humango: readHumango(r, e, recordText); break;
  }
  return e;
}

// Splits the array by counting braces instead of parsing it as a whole, so one malformed entry
// need not cost the others and each record keeps its original text. [{"a":"}"},{"b":1}] gives
// {"a":"}"} and {"b":1}. An answer that is not an array gives no texts.
std::vector<QString> plannedWorkoutRecordTexts(const QString& answer) {
  std::vector<QString> texts;
  const QString a = answer.trimmed();
  if (!a.startsWith('[')) return texts;
  qsizetype i = 1;
  while (i < a.size()) {
    // Commas and blanks between the records are jumped over here.
    const qsizetype start = a.indexOf('{', i);
    if (start < 0) break;
    int depth = 0;
    bool inString = false;
    qsizetype j = start;
    for (; j < a.size(); ++j) {
      const QChar c = a[j];
      if (inString) {
        // The character after a backslash is skipped, so an escaped quote does not end the string.
        // Braces inside strings are not counted.
        if (c == '\\') ++j;
        else if (c == '"') inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        break;
      }
    }
    // j is at the closing brace. If the text ends early, the remainder is still added, and reading
    // it later reports the error.
    texts.push_back(a.mid(start, j - start + 1));
    i = j + 1;
  }
  return texts;
}

TTrainingPeaksExerciseList::TTrainingPeaksExerciseList(const QString& answer, TDateTime lastDate,
                                                       TPlannedKind kind) {
  const QString trimmed = answer.trimmed();
  // An empty answer is let through and simply gives an empty list, without a log entry.
  if (!trimmed.isEmpty() && !trimmed.startsWith('[')) {
    // An error object or page: no planned workouts, the answer is in the log.
    mlog::info("No list of workouts: " + trimmed.left(500));
    return;
  }
  const std::vector<QString> texts = plannedWorkoutRecordTexts(trimmed);
  if (kind == TPlannedKind::xert) {
    readXert(texts);
    sort();
    return;
  }
  // Just these four kinds are cut off after lastDate.
  const bool byDay = kind == TPlannedKind::pushingLimits || kind == TPlannedKind::twoPeak ||
                     kind == TPlannedKind::finalSurge || kind == TPlannedKind::humango;
  for (const QString& text : texts) {
    try {
      auto record = std::make_unique<TTrainingPeaksExercise>(TTrainingPeaksExercise::read(text, kind));
      // Whole days are compared, so a workout at 18:00 on lastDate itself stays. A lastDate of 0
      // means no limit.
      if (byDay && lastDate != 0 && plannedWholeDays(record->workoutDay) > plannedWholeDays(lastDate)) continue;
      // The running number of kept workouts serves as the id: "0", "1" and so on. Skipped entries
      // use up no number.
      if (kind == TPlannedKind::pushingLimits) record->id = QString::number(records.size());
      // Inserting at the front reverses the order of the answer.
      if (kind == TPlannedKind::tredict) records.insert(records.begin(), std::move(record));
      else records.push_back(std::move(record));
    } catch (const std::exception& error) {
      mlog::info("Can`t read this entry: " + QString::fromStdString(error.what()) + " " + text);
      hasError = true;
    }
  }
  // The other kinds handled here keep the order built up in the loop.
  if (kind == TPlannedKind::trainerDay || kind == TPlannedKind::athletica) sort();
}

void TTrainingPeaksExerciseList::readXert(const std::vector<QString>& texts) {
  // The advisor lists many recommendations; the 50 with the lowest scores are kept.
  std::vector<std::pair<int, QString>> scored;
  for (const QString& text : texts) {
    // Entries without a numeric score at the top level get -1 and therefore sort before those with
    // a score of 0 or more. Broken JSON ends up here too and fails later in read.
    int score = -1;
    const QJsonValue v = QJsonDocument::fromJson(text.toUtf8()).object().value("advisorScore");
    if (v.isDouble()) score = int(std::round(v.toDouble()));
    scored.emplace_back(score, text);
  }
  mlog::info("List " + QString::number(scored.size()) + " XERT-Workouts");
  // Pairs are compared by score first and by text on a tie, so the choice does not depend on the
  // order of the answer.
  std::sort(scored.begin(), scored.end());
  // The cut comes before the full reading, so an entry that fails below is not replaced by the
  // next one.
  if (scored.size() > 50) scored.resize(50);
  for (const auto& [score, text] : scored) {
    try {
      records.push_back(std::make_unique<TTrainingPeaksExercise>(TTrainingPeaksExercise::read(text, TPlannedKind::xert)));
    } catch (const std::exception& error) {
      mlog::info("Can`t read this entry: " + QString::fromStdString(error.what()) + " " + text);
      hasError = true;
    }
  }
}

// Gives the first exact match, or null. The list keeps ownership, so the pointer is valid only as
// long as the list holds the record.
const TTrainingPeaksExercise* TTrainingPeaksExerciseList::find(const QString& id) const {
  for (const auto& r : records)
    if (r->id == id) return r.get();
  return nullptr;
}

bool TTrainingPeaksExerciseList::before(const TTrainingPeaksExercise& a, const TTrainingPeaksExercise& b) {
  // One real day is enough to compare by date; an undated record then sorts first, as -1. Times
  // are ignored, so two workouts on the same day count as equal.
  if (a.workoutDay != -1 || b.workoutDay != -1)
    return plannedWholeDays(a.workoutDay) < plannedWholeDays(b.workoutDay);
  // With no days at all, selected workouts come first, then the lower score.
  if (a.selected != b.selected) return a.selected;
  return a.score < b.score;
}

void TTrainingPeaksExerciseList::sort() {
  // The stable sort keeps workouts of the same day in the order they had before.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return before(*a, *b); });
}

// Upper and lower case are ignored, but the whole name must match: a "Road" rider gets "Ride" or
// "Cycling", not a longer name that contains one of them. An unlisted rider type matches only
// itself.
bool TTrainingPeaksExerciseList::sameType(const QString& riderType, const QString& workoutType) {
  const QString rider = riderType.toLower();
  const QString type = workoutType.toLower();
  QStringList matching;
  if (rider == "road" || rider == "mtb" || rider == "triathlon") matching = {"bike", "ride", "cycling"};
  else if (rider == "kayak" || rider == "rower") matching = {"rower", "rowing"};
  else if (rider == "ski") matching = {"ski", "xc-ski"};
  else if (rider == "swim") matching = {"swim"};
  else if (rider == "run") matching = {"run", "running"};
  else matching = {rider};
  return matching.contains(type);
}

const TTrainingPeaksExercise* TTrainingPeaksExerciseList::getWorkoutOfTheDay(const QString& riderType,
                                                                           TDateTime day) const {
  if (records.empty()) return nullptr;
  // The first and last planned day limit the search below. The records need not be sorted for
  // this.
  qint64 earliest = plannedWholeDays(records.front()->workoutDay);
  qint64 latest = earliest;
  for (const auto& r : records) {
    earliest = std::min(earliest, plannedWholeDays(r->workoutDay));
    latest = std::max(latest, plannedWholeDays(r->workoutDay));
  }
  const qint64 today = plannedWholeDays(day);
  // With today 100, earliest 97 and latest 102, the search goes back from 100 to 96 and then ahead
  // to 101 and 102. abs keeps the counts positive when the plan lies wholly before or after today.
  const qint64 daysBack = std::abs(today - earliest) + 1;
  const qint64 daysAhead = std::abs(latest - today);
  // Finds an open workout of the rider's sport on day d. One marked as indoor wins at once;
  // otherwise the first suitable one in list order is taken.
  const auto pick = [&](qint64 d) -> const TTrainingPeaksExercise* {
    const TTrainingPeaksExercise* first = nullptr;
    for (const auto& r : records) {
      if (r->completed || r->hasSteps == 0 || !sameType(riderType, r->workoutType) ||
          plannedWholeDays(r->workoutDay) != d)
        continue;
      if (r->indoor == 1) return r.get();
      if (!first) first = r.get();
    }
    return first;
  };
  // Today comes first, then earlier days from the nearest back, and future days last. A missed
  // workout from yesterday is therefore preferred to tomorrow's.
  for (qint64 i = 0; i <= daysBack; ++i)
    if (const auto* found = pick(today - i)) return found;
  for (qint64 i = 1; i <= daysAhead; ++i)
    if (const auto* found = pick(today + i)) return found;
  return nullptr;
}
