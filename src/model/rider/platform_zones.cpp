// Platform zones and the readers of the six platforms' zone responses.

#include "model/rider/platform_zones.h"

#include "foundation/convert_error.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"
#include "foundation/translation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <stdexcept>

// Turns the JSON answers of six training platforms into one form: a threshold, a maximum heart
// rate and lists of named zones, each with its upper end. Every readZonesFrom method passes a
// platform reader to readZones(), which drops the old zones, lets the reader fill a new object and
// installs it only if nothing threw. Within a reader, fail() rejects the whole answer, while an
// early return keeps what was read so far. For runners the threshold and the "watt" list hold
// paces in seconds per kilometre. A negative upper end means an open zone, and this constructor
// swaps in the replacement its caller chose.
TPlatformZone::TPlatformZone(const QString& name, const QString& max, int maxReplacement)
    : name(name) {
  this->max = TStringUtils::strToInt(max);
  if (this->max < 0) this->max = maxReplacement;
}

namespace {

// A missing and an empty list both give empty text, without the source. Two zones give, for
// example, "Bike/Z1?140/Z2?9999".
QString zonePart(const TPlatformZoneList* list) {
  if (!list || list->empty()) return {};
  QString text = list->source;
  for (const auto& zone : *list) text += "/" + zone->name + "?" + QString::number(zone->max);
  return text;
}

}  // namespace

// Five fields split by "|", always in this order, so a missing list leaves its field empty:
// "Xert|250|0||" has a threshold but no zones when maxBPM is 0.
QString TPlatformZones::toStr() const {
  return source + "|" + QString::number(ftp) + "|" + QString::number(maxBPM) + "|" +
         zonePart(wattZoneList.get()) + "|" + zonePart(bpmZoneList.get());
}

// ---- JSON access with the readers' rules ---------------------------------------------

namespace {

// Upper ends given to open zones, high enough to lie above real heart rates and powers.
constexpr int kOpenHeartRate = 250;
constexpr int kOpenPower = 9999;
// Paces run the other way: fewer seconds are faster, so the open fast end is 0.
constexpr int kOpenPace = 0;

// Leaves the reader at once; readZones() catches the exception and logs its text.
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// The same document with every number turned into a string of its written
// text, so that a value's text is the number as written ("4.30" stays 4.30).
QByteArray numbersAsWritten(const QByteArray& json) {
  QByteArray out;
  out.reserve(json.size() + 64);
  bool inString = false;
  for (qsizetype i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      out += c;
      // An escaped character is copied together with its backslash, so that an escaped quote does
      // not end the string.
      if (c == '\\' && i + 1 < json.size())
        out += json[++i];
      else if (c == '"')
        inString = false;
      continue;
    }
    // Outside a string, well-formed JSON has a minus or a digit only at the start of a number.
    // This relies on parseRoot() having checked the text first.
    if (c == '-' || (c >= '0' && c <= '9')) {
      qsizetype end = i;
      while (end < json.size() && QByteArrayView("+-.0123456789eE").contains(json[end])) ++end;
      out += '"' + json.mid(i, end - i) + '"';
      // The loop's own increment then moves to the first character after the number.
      i = end - 1;
      continue;
    }
    if (c == '"') inString = true;
    out += c;
  }
  return out;
}

QJsonObject parseRoot(const QString& response) {
  const QByteArray json = response.toUtf8();
  QJsonParseError error{};
  // Checking the untouched text first makes the reported offset fit the platform's answer, and it
  // guarantees numbersAsWritten() valid input.
  const QJsonDocument checked = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError)
    fail("Invalid JSON at offset " + QString::number(error.offset) + ": " + error.errorString());
  if (!checked.isObject()) fail("JSON root is not an object");
  // The document is well-formed; read it again with the numbers' texts kept.
  return QJsonDocument::fromJson(numbersAsWritten(json)).object();
}

QJsonValue required(const QJsonObject& object, const QString& key) {
  // Only absence fails here; a key whose value is null passes, and the caller has to deal with it.
  if (!object.contains(key)) fail("Key \"" + key + "\" not found");
  return object.value(key);
}

QJsonObject requiredObject(const QJsonObject& object, const QString& key) {
  const QJsonValue value = required(object, key);
  // Null fails here as well, since it is not an object.
  if (!value.isObject()) fail("\"" + key + "\" is not an object");
  return value.toObject();
}

QJsonArray requiredArray(const QJsonObject& object, const QString& key) {
  const QJsonValue value = required(object, key);
  if (!value.isArray()) fail("\"" + key + "\" is not an array");
  return value.toArray();
}

QJsonObject asObject(const QJsonValue& value) {
  if (!value.isObject()) fail("Array element is not an object");
  return value.toObject();
}

// The text form of a value: a number as written, a string without quotes,
// null as "null".
QString valueText(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    // Documents from parseRoot() have their numbers as strings and take the String case; this one
    // serves values that are still real numbers.
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // Whole values below 1e15 are printed as integers, so 250.0 gives "250" without point or
      // exponent.
      if (std::floor(d) == d && std::fabs(d) < 1e15) return QString::number(qint64(d));
      return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
      return value.toBool() ? "true" : "false";
    case QJsonValue::Null:
      return "null";
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // An undefined value, such as one read past the end of an array, gives empty text.
    default:
      return {};
  }
}

int wholeNumber(const QJsonValue& value) { return TStringUtils::strToInt(valueText(value)); }

double number(const QJsonValue& value) {
  return TStringUtils::strToFloat(valueText(value), TAppFormats::myFormatSettings());
}

// To the nearest integer, halves to the even neighbour; a value beyond the
// range of int is a bad value like any other.
int rounded(double value) {
  // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range is tested before the
  // cast, because casting a double that does not fit into int is undefined.
  const double whole = std::nearbyint(value);
  if (!std::isfinite(whole) || whole < double(std::numeric_limits<int>::min()) ||
      whole > double(std::numeric_limits<int>::max()))
    fail("Value out of range");
  return int(whole);
}

double divided(double dividend, double divisor) {
  // A floating-point division by zero would yield infinity or NaN; stopping here names the real
  // cause in the log.
  if (divisor == 0) fail("Division by zero");
  return dividend / divisor;
}

// Treats an absent key, a null and an empty string alike, so a platform may use any of them for
// "not set".
bool isMissingOrNull(const QJsonObject& object, const QString& key) {
  if (!object.contains(key)) return true;
  const QString text = valueText(object.value(key));
  return text.isEmpty() || text == "null";
}

// The first of the keys that the object has, or empty.
QString firstPresent(const QJsonObject& object, std::initializer_list<std::pair<bool, const char*>> keys) {
  // The order of the pairs is the precedence, and a pair with false is skipped. A runner's answer
  // with only "Bike" and "Default" yields "Default".
  for (const auto& [allowed, key] : keys) {
    if (allowed && object.contains(QLatin1String(key))) return QLatin1String(key);
  }
  return {};
}

// At most one flag is set, because sportOf() tests for a bike first. All three are false for any
// other type, and the readers then find fewer keys or none.
struct TSport {
  bool bike;
  bool run;
  bool rower;
};

TSport sportOf(const TRider& rider) {
  const QString type = rider.typeStr.toLower();
  const bool bike = rider.isBike();
  return {bike, !bike && type == "run", !bike && type == "rower"};
}

std::unique_ptr<TPlatformZoneList> newList(const QString& source) {
  auto list = std::make_unique<TPlatformZoneList>();
  list->source = source;
  return list;
}

void addZone(TPlatformZoneList& list, const QString& name, const QString& max, int replacement) {
  list.push_back(std::make_unique<TPlatformZone>(name, max, replacement));
}

// ---- TrainingPeaks -----------------------------------------------------------------------

std::unique_ptr<TPlatformZoneList> trainingPeaksList(const QJsonObject& member, const QString& key,
                                                    int replacement, bool pace) {
  auto list = newList(key);
  for (const QJsonValue& element : requiredArray(member, "Zones")) {
    const QJsonObject zone = asObject(element);
    const QString label = valueText(required(zone, "Label"));
    const QJsonValue maximum = required(zone, "Maximum");
    // A speed of 4 m/s becomes 1000 / 4 = 250 seconds per kilometre. A maximum of -1 becomes
    // -1000, still negative, so the zone counts as open; a maximum of 0 fails the whole answer.
    const QString max =
        pace ? QString::number(rounded(divided(1000, number(maximum)))) : valueText(maximum);
    addZone(*list, label, max, replacement);
  }
  return list;
}

void readTrainingPeaks(const TRider& rider, TPlatformZones& zones, const QString& response) {
  const TSport sport = sportOf(rider);
  const QJsonObject root = parseRoot(response);

  const QJsonObject heart = requiredObject(root, "HeartRateZones");
  // "Default" is allowed for every sport and comes last, so it serves only when the sport's own
  // entry is absent.
  const QString heartKey = firstPresent(
      heart, {{sport.bike, "Bike"}, {sport.run, "Run"}, {sport.rower, "Rower"}, {true, "Default"}});
  if (!heartKey.isEmpty()) {
    const QJsonObject member = requiredObject(heart, heartKey);
    // Without a matching entry this step is skipped and the reader goes on to the threshold zones.
    zones.maxBPM = wholeNumber(required(member, "MaximumHeartRate"));
    zones.bpmZoneList = trainingPeaksList(member, heartKey, kOpenHeartRate, false);
  }

  if (sport.bike || sport.rower) {
    const QJsonObject power = requiredObject(root, "PowerZones");
    const QString key =
        firstPresent(power, {{sport.bike, "Bike"}, {sport.rower, "Rower"}, {true, "Default"}});
    // No failure: the heart rate zones read above are still installed.
    if (key.isEmpty()) return;
    const QJsonObject member = requiredObject(power, key);
    zones.ftp = wholeNumber(required(member, "Threshold"));
    zones.wattZoneList = trainingPeaksList(member, key, kOpenPower, false);
  } else if (sport.run) {
    // Speeds in metres per second become paces in seconds per kilometre.
    const QJsonObject speed = requiredObject(root, "SpeedZones");
    const QString key = firstPresent(speed, {{true, "Run"}, {true, "Default"}});
    if (key.isEmpty()) return;
    const QJsonObject member = requiredObject(speed, key);
    // Same conversion as for the zone ends: a threshold of 3.6 m/s gives 277.8, stored as 278
    // seconds.
    zones.ftp = rounded(divided(1000, number(required(member, "Threshold"))));
    zones.wattZoneList = trainingPeaksList(member, key, kOpenPace, true);
  }
}

// ---- 2Peak ----------------------------------------------------------------------------

// "4.30" is 4 minutes 30 seconds; "5" is 5 minutes.
QString paceMinutesSeconds(const QString& text) {
  // Needs the text as written: "4.30" gives 4 * 60 + 30 = 270, whereas "4.3" gives 243. A number
  // parsed to a double would lose that difference.
  const int dot = text.indexOf('.');
  // Kept as double so that a huge minute count reaches the range check in rounded() instead of
  // overflowing int.
  const double minutes = TStringUtils::strToInt(dot < 0 ? text : text.left(dot));
  const double seconds = dot < 0 ? 0 : TStringUtils::strToInt(text.mid(dot + 1));
  return QString::number(rounded(minutes * 60 + seconds));
}

std::unique_ptr<TPlatformZoneList> twoPeakList(const QJsonObject& zonesObject, const QString& source,
                                              int replacement, bool pace) {
  auto list = newList(source);
  // Reads Z1 to Z7 and stops at the first gap, so zones behind a missing number are not read.
  for (int i = 1; i <= 7; ++i) {
    const QString key = "Z" + QString::number(i);
    if (!zonesObject.contains(key)) break;
    QString max = "-1";  // the last zone is open
    // A zone takes its own end only if a next one exists. With Z1 to Z5, the value of Z5 is
    // ignored and "-1" leads to the replacement, 250 for heart rates.
    if (zonesObject.contains("Z" + QString::number(i + 1))) {
      max = valueText(zonesObject.value(key));
      if (pace) max = paceMinutesSeconds(max);
    }
    const QString name = translation::get(1858 + i, key);
    addZone(*list, name, max, replacement);
  }
  return list;
}

void read2Peak(const TRider& rider, TPlatformZones& zones, const QString& response) {
  const TSport sport = sportOf(rider);
  const QJsonObject root = parseRoot(response);
  const QString key = firstPresent(root, {{sport.bike, "Cycling"}, {sport.run, "Running"}});
  // Riders on neither a bike nor foot end here, with zones that carry only the source name.
  if (key.isEmpty()) return;
  const QJsonObject member = requiredObject(root, key);
  zones.bpmZoneList = twoPeakList(requiredObject(member, "heart_rate"), key, kOpenHeartRate, false);
  if (sport.bike)
    zones.wattZoneList = twoPeakList(requiredObject(member, "power"), key, kOpenPower, false);
  else if (sport.run)
    zones.wattZoneList = twoPeakList(requiredObject(member, "pace"), key, kOpenPace, true);
}

// ---- Xert ------------------------------------------------------------------------------

void readXert(TRider& rider, TPlatformZones& zones, const QString& response) {
  const QJsonObject root = parseRoot(response);
  zones.ftp = rounded(number(required(requiredObject(root, "signature"), "ftp")));
  // Both required parts are fetched before the rider is touched, so an answer lacking either
  // leaves the stored workout as it was. An answer without a workout id clears it.
  const QJsonObject wotd = requiredObject(root, "wotd");
  if (wotd.contains("workoutId"))
    rider.workoutOfTheDayID = valueText(wotd.value("workoutId"));
  else
    rider.workoutOfTheDayID.clear();
}

// ---- Athletica ---------------------------------------------------------------------------

// The indoor end when present (marking the list's source on the first zone),
// else the outdoor end, which is then required.
QJsonValue athleticaEnd(const QJsonObject& zone, const char* indoorKey, const char* key, int k,
                        TPlatformZoneList& list) {
  // Presence decides, not content: an indoor key holding null is still used and means an open end.
  // The mark is added at k == 0 only, so it appears at most once per list, and each list gets it
  // independently.
  if (zone.contains(QLatin1String(indoorKey))) {
    if (k == 0) list.source += " (Indoor)";
    return zone.value(QLatin1String(indoorKey));
  }
  return required(zone, QLatin1String(key));
}

QString athleticaEndText(const QJsonValue& end) {
  // Null becomes the "-1" that TPlatformZone replaces with the open end.
  if (valueText(end) == "null") return "-1";
  return QString::number(rounded(number(end)));
}

void readAthletica(const TRider& rider, TPlatformZones& zones, const QString& response) {
  const TSport sport = sportOf(rider);
  const QJsonObject root = parseRoot(response);
  const QString key = firstPresent(root, {{sport.bike, "bike"}, {sport.run, "run"}, {sport.rower, "row"}});
  if (key.isEmpty()) return;
  const QJsonArray elements = requiredArray(root, key);
  zones.bpmZoneList = newList(key);
  zones.wattZoneList = newList(key);
  const int powerReplacement = sport.run ? kOpenPace : kOpenPower;
  bool heartOpen = true;
  bool powerOpen = true;
  // Caps the lists at seven zones: with nine elements last is 6, and the seventh zone becomes the
  // open one. An empty array gives -1, so the loop does not run and both lists stay empty.
  const int last = std::min(int(elements.size()) - 1, 6);
  for (int k = 0; k <= last; ++k) {
    const QJsonObject zone = asObject(elements.at(k));
    QString name = "Zone " + QString::number(k + 1) + "*";
    if (zone.contains("description"))
      name = valueText(zone.value("description"));
    else if (zone.contains("zone"))
      name = valueText(zone.value("zone"));
    // Both ends are fetched for each zone, even after a list has been closed, so a zone lacking a
    // required end key fails the answer.
    const QJsonValue powerEnd = athleticaEnd(zone, "endIndoor", "end", k, *zones.wattZoneList);
    const QJsonValue heartEnd =
        athleticaEnd(zone, "heartRateEndIndoor", "heartRateEnd", k, *zones.bpmZoneList);
    // The last zone is open whatever end it carries.
    const bool isLast = k == last;
    // The flags change only after the zone is added, so the zone with the null end still enters
    // its list. Ends of 120, null and 160 give a zone up to 120 and an open one; the third is left
    // out of that list.
    if (heartOpen)
      addZone(*zones.bpmZoneList, name, isLast ? "-1" : athleticaEndText(heartEnd), kOpenHeartRate);
    if (powerOpen)
      addZone(*zones.wattZoneList, name, isLast ? "-1" : athleticaEndText(powerEnd),
              powerReplacement);
    // A zone without end is the list's last one.
    if (valueText(heartEnd) == "null") heartOpen = false;
    if (valueText(powerEnd) == "null") powerOpen = false;
  }
}

// ---- Tredict -------------------------------------------------------------------------------

struct TTredictCapacity {
  // Comes from the last history entry, while the two numbers below may stem from earlier ones.
  QString dateText;
  int threshold = 0;
  int maxBPM = 0;
};

// Walks the history from its end and takes the first threshold and the first maximum heart rate it
// meets, each on its own. With {ftp 240, hrMax 188} followed by {ftp 250}, the result is 250 and
// 188. Values found nowhere stay 0.
TTredictCapacity tredictCapacity(const QJsonArray& history, const QString& thresholdKey) {
  TTredictCapacity result;
  bool haveThreshold = false;
  bool haveMaxBPM = false;
  for (int i = int(history.size()) - 1; i >= 0; --i) {
    const QJsonObject entry = asObject(history.at(i));
    if (i == int(history.size()) - 1) {
      if (entry.contains("timestamp")) {
        const QString stamp = valueText(entry.value("timestamp"));
        const int dot = stamp.indexOf('.');
        // Cuts the fraction of a second off the stamp; a stamp without a dot gives empty text, a
        // missing one "unknown".
        result.dateText = dot >= 0 ? stamp.left(dot) : QString();
      } else {
        result.dateText = "unknown";
      }
    }
    if (!haveThreshold && entry.contains(thresholdKey) &&
        !valueText(entry.value(thresholdKey)).isEmpty()) {
      result.threshold = wholeNumber(entry.value(thresholdKey));
      haveThreshold = true;
    }
    if (!haveMaxBPM && entry.contains("hrMax") && !valueText(entry.value("hrMax")).isEmpty()) {
      result.maxBPM = wholeNumber(entry.value("hrMax"));
      haveMaxBPM = true;
    }
    // Both values are known, so older entries cannot change the result.
    if (haveThreshold && haveMaxBPM) break;
  }
  return result;
}

// The newest zone set of an object keyed by date; null when it has none.
std::unique_ptr<TPlatformZoneList> tredictList(const QJsonObject& sets, const QString& dateText,
                                              int replacement) {
  // Null rather than an empty list, so that readTredict() can tell that no zones exist and leaves
  // the matching threshold unset.
  if (sets.isEmpty()) return nullptr;
  // Qt returns the keys sorted, so the last is the newest as long as the date texts sort by time.
  const QString key = sets.keys().last();
  QString keyText = key.contains('.') ? key.left(key.indexOf('.')) : key;
  // In a text like YYYY-MM-DDThh:mm:ss the first 11 characters are the day and the "T". If both
  // days agree, the day is shown once and only the time follows the slash.
  if (keyText.left(11) == dateText.left(11)) keyText = keyText.mid(11);
  auto list = newList(dateText + "/" + keyText);
  for (const QJsonValue& element : requiredArray(sets, key)) {
    const QJsonObject zone = asObject(element);
    const QString name = valueText(required(zone, "name"));
    addZone(*list, name, QString::number(rounded(number(required(zone, "to")))), replacement);
  }
  return list;
}

void readTredict(const TRider& rider, TPlatformZones& zones, const QString& responseZones,
                 const QString& responseCapacity) {
  const TSport sport = sportOf(rider);
  const QJsonObject capacityRoot = parseRoot(responseCapacity);
  const QJsonObject capacity = requiredObject(capacityRoot, "capacity");
  const QString capacityKey =
      firstPresent(capacity, {{sport.bike, "cycling"}, {sport.run, "running"}});
  // Returns before the source is set, so the installed zones then have an empty source.
  if (capacityKey.isEmpty()) return;
  // The key found above can only be cycling or running, so "ftpa" applies to runners.
  const TTredictCapacity found =
      tredictCapacity(requiredArray(capacity, capacityKey), sport.bike ? "ftp" : "ftpa");

  zones.source = "Tredict";
  const QJsonObject root = parseRoot(responseZones);
  const QJsonObject all = requiredObject(root, "zones");
  const QString key = firstPresent(all, {{sport.bike, "cycling"}, {sport.run, "running"}});
  if (key.isEmpty()) return;
  const QJsonObject member = requiredObject(all, key);

  zones.bpmZoneList = tredictList(requiredObject(member, "heartrate"), found.dateText, kOpenHeartRate);
  // The maximum heart rate is stored only along with a heart rate list, and below the threshold
  // only along with a power or pace list.
  if (zones.bpmZoneList) zones.maxBPM = found.maxBPM;
  if (sport.bike)
    zones.wattZoneList = tredictList(requiredObject(member, "power"), found.dateText, kOpenPower);
  else if (sport.run)
    zones.wattZoneList = tredictList(requiredObject(member, "pace"), found.dateText, kOpenPace);
  if (zones.wattZoneList) zones.ftp = found.threshold;
}

// ---- intervals.icu -------------------------------------------------------------------------

QStringList intervalsTypes(const TSport& sport) {
  // "gravelride", "rowing" and "virtualrow" are the activity types the
  // platform actually sends; the other spellings are kept for older data.
  if (sport.bike) return {"ride", "virtualride", "mountainbikeride", "gravelrider", "gravelride"};
  if (sport.run) return {"run", "virtualrun", "trailrun"};
  if (sport.rower) return {"rower", "virtualrower", "rowing", "virtualrow"};
  // No type is accepted for other sports, so no setting matches and nothing but the source is
  // filled.
  return {};
}

// Compares in lower case, as the accepted names are written. For a bike, "Ride", "VirtualRide" and
// "Run" give "ride/virtualride", which becomes the list's source; empty text means the setting
// belongs to another sport.
QString intervalsMatchedTypes(const QJsonObject& setting, const QStringList& accepted) {
  QStringList matched;
  for (const QJsonValue& type : requiredArray(setting, "types")) {
    const QString text = valueText(type).toLower();
    if (accepted.contains(text)) matched << text;
  }
  return matched.join('/');
}

QString nameAt(const QJsonArray& names, int index) {
  // Reading past the end of a QJsonArray yields an undefined value, which would pass as an empty
  // zone name.
  if (index >= names.size()) fail("Fewer zone names than zones");
  return valueText(names.at(index));
}

void readIntervals(const TRider& rider, TPlatformZones& zones, const QString& response) {
  const TSport sport = sportOf(rider);
  const QStringList accepted = intervalsTypes(sport);
  const QJsonObject root = parseRoot(response);
  // The loop does not stop at a match: if several settings fit the sport, values from a later one
  // replace those from an earlier one.
  for (const QJsonValue& element : requiredArray(root, "sportSettings")) {
    const QJsonObject setting = asObject(element);
    const QString matched = intervalsMatchedTypes(setting, accepted);
    if (matched.isEmpty()) continue;

    if (sport.bike || sport.rower) {
      // An indoor threshold is preferred, but one that is null or empty counts as absent.
      const QString ftpKey = isMissingOrNull(setting, "indoor_ftp") ? "ftp" : "indoor_ftp";
      const bool hasFtp = !isMissingOrNull(setting, ftpKey);
      const QJsonArray values = requiredArray(setting, "power_zones");
      const QJsonArray names = requiredArray(setting, "power_zone_names");
      if (hasFtp || !values.isEmpty()) {
        auto list = newList(matched);
        // The zone ends are percentages of the threshold. Without a threshold, 100 stands in, so
        // the percentages themselves become the ends.
        const int ftp = hasFtp ? rounded(number(setting.value(ftpKey))) : 100;
        // With a threshold of 250, an end of 55 gives 137.5, stored as 138.
        for (int r = 0; r < values.size(); ++r)
          addZone(*list, nameAt(names, r),
                  QString::number(rounded(number(values.at(r)) * ftp / 100)), kOpenPower);
        zones.ftp = ftp;
        zones.wattZoneList = std::move(list);
      }
    } else if (sport.run) {
      const bool hasPace = !isMissingOrNull(setting, "threshold_pace");
      const QJsonArray values = requiredArray(setting, "pace_zones");
      const QJsonArray names = requiredArray(setting, "pace_zone_names");
      if (hasPace || !values.isEmpty()) {
        auto list = newList(matched);
        // The threshold arrives as a speed: 4 m/s gives 250 seconds per kilometre. Without one,
        // 300 is used, both for the zones and as the stored threshold.
        const int ftp = hasPace ? rounded(divided(1000, number(setting.value("threshold_pace")))) : 300;
        // These percentages refer to speed, so they divide the pace: 250 seconds at 80 percent is
        // 25000 / 80 = 312.5, stored as 312. A percentage of 0 fails the answer.
        for (int r = 0; r < values.size(); ++r)
          addZone(*list, nameAt(names, r),
                  QString::number(rounded(divided(ftp * 100.0, number(values.at(r))))), kOpenPace);
        zones.ftp = ftp;
        zones.wattZoneList = std::move(list);
      }
    }

    const bool hasMax = !isMissingOrNull(setting, "max_hr");
    const QJsonArray values = requiredArray(setting, "hr_zones");
    const QJsonArray names = requiredArray(setting, "hr_zone_names");
    // Heart rate zones are read for each matching setting, whatever the sport. Their ends are
    // taken as written, not scaled by the maximum.
    if (hasMax || !values.isEmpty()) {
      auto list = newList(matched);
      for (int r = 0; r < values.size(); ++r)
        addZone(*list, nameAt(names, r), valueText(values.at(r)), kOpenHeartRate);
      if (hasMax) zones.maxBPM = rounded(number(setting.value("max_hr")));
      zones.bpmZoneList = std::move(list);
    }
  }
}

}  // namespace

// ---- Rider side ---------------------------------------------------------------------------

void TRider::setPlatformZones(std::unique_ptr<TPlatformZones> zones) {
  TRiderGuard guard(TRiderLock::mutex());
  // The previous zones are destroyed while the lock is held, so pointers to them must not be kept
  // beyond it.
  platformZones = std::move(zones);
}

// Runs one platform's reader and decides what becomes of its result. The lock is taken only for
// the two swaps, not during parsing.
template <typename Reader>
void TRider::readZones(const char* platformWord, const QString& source, Reader&& read) {
  // The new zones are built aside and put in place whole, so a thread that
  // saves the riders meanwhile never sees a half-read object.
  setPlatformZones(nullptr);
  auto zones = std::make_unique<TPlatformZones>();
  try {
    zones->source = source;
    read(*zones);
    // A threshold below zero is a bad value of the answer, whatever the
    // platform: zones and ride targets built from it would be nonsense.
    if (zones->ftp < 0 || zones->maxBPM < 0) fail("Negative threshold");
  } catch (const std::exception& e) {
    mlog::info(QString("Cannot read Zones from ") + platformWord + ": " + QString::fromUtf8(e.what()));
    // The old zones were dropped at the start, so after a failure the rider has none rather than
    // outdated ones.
    return;
  }
  setPlatformZones(std::move(zones));
}

void TRider::readZonesFromTrainingPeaksJSON(const QString& response) {
  readZones("TrainingPeaks", "TrainingPeaks",
            [&](TPlatformZones& zones) { readTrainingPeaks(*this, zones, response); });
}

void TRider::readZonesFrom2PeakJSON(const QString& response) {
  readZones("2Peak", "2Peak", [&](TPlatformZones& zones) { read2Peak(*this, zones, response); });
}

// Unlike the other readers, this one also changes the rider itself, by setting the workout of the
// day.
void TRider::readZonesFromXertJSON(const QString& response) {
  readZones("Xert", "Xert", [&](TPlatformZones& zones) { readXert(*this, zones, response); });
}

void TRider::readZonesFromAthleticaJSON(const QString& response) {
  readZones("Athletica", "Athletica",
            [&](TPlatformZones& zones) { readAthletica(*this, zones, response); });
}

void TRider::readZonesFromTredictJSON(const QString& responseZones,
                                      const QString& responseCapacity) {
  // Tredict names its source only once the capacity step found the sport.
  readZones("Tredict", QString(), [&](TPlatformZones& zones) {
    // Two answers feed one result: the capacity answer is parsed first, and a failure in either
    // leaves the rider without zones.
    readTredict(*this, zones, responseZones, responseCapacity);
  });
}

// The first word appears only in the log; the second becomes the zones' source and so shows up in
// toStr().
void TRider::readZonesFromIntervalsJSON(const QString& response) {
  readZones("Intervals", "Intervals.icu",
            [&](TPlatformZones& zones) { readIntervals(*this, zones, response); });
}
