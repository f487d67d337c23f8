// Reading the key=value texts of a profile row back into a local rider.

#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "foundation/string_utils.h"
#include "model/rider/rider_list.h"
#include "model/workout/rider_plan.h"
#include "online/cloud/rider_cloud.h"

namespace {

// Stores a value only when the trimmed text is a whole number, so a caller's default survives a
// bad one: " 12 " stores 12, while "12.5" or an empty text leaves value alone and gives false.
bool riderInfoInt(const QString& text, int& value) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (ok) value = v;
  return ok;
}

// Empty text, or text that does not fit the pattern (seconds added, for example), gives 0, which
// readRiderInfoPlan() then compares like any other time.
TDateTime riderInfoDateTime(const QString& text) {
  const QDateTime dt = QDateTime::fromString(text.trimmed(), "yyyy-MM-dd HH:mm");
  return dt.isValid() ? TDateTimeUtils::fromQDateTime(dt) : 0;
}

// Zones "<prefix>0" .. "<prefix>6" until the first missing or empty one;
// a value with a trailing "%" is relative, else absolute; one that is not
// "name\min\max" with whole numbers is skipped.
void readRiderInfoZones(std::unique_ptr<TRiderZoneList>& zones, const QHash<QString, QString>& values,
                        const QString& prefix) {
  // Without a first zone the rider keeps the present list; past this check the list is emptied and
  // refilled from the row.
  if (values.value(prefix + "0").isEmpty()) return;
  if (!zones) zones = std::make_unique<TRiderZoneList>();
  zones->clear();
  for (int i = 0; i <= 6; ++i) {
    QString value = values.value(prefix + QString::number(i));
    if (value.isEmpty()) break;
    const bool percent = value.endsWith('%');
    // The sign goes before the split, or the last number would not parse. "Z2\56\75%" sets min 56
    // and max 75, "Z2\120\150" sets minAbs 120 and maxAbs 150.
    if (percent) value.chop(1);
    const QStringList parts = value.split('\\');
    int low = 0, high = 0;
    if (parts.size() != 3 || !riderInfoInt(parts[1], low) || !riderInfoInt(parts[2], high)) continue;
    auto zone = std::make_unique<TRiderZone>();
    zone->name = parts[0];
    if (percent) {
      zone->min = low;
      zone->max = high;
    } else {
      zone->minAbs = low;
      zone->maxAbs = high;
    }
    zones->add(std::move(zone));
  }
}

// Needs the raw text besides the parsed values: maxBPM is a key=value part, but ftp, weight and
// height stand in parts such as "ftp>250", which parse() would keep whole as a key, so
// numberAfter() reads them.
void readRiderInfoBody(TRider& rider, const QString& text, const QHash<QString, QString>& values) {
  int maxBPM = -1;
  if (values.contains("maxBPM") && !riderInfoInt(values.value("maxBPM"), maxBPM)) maxBPM = -1;
  const int ftp = TRiderInfoTexts::numberAfter(text, "ftp>");
  const int weight = TRiderInfoTexts::numberAfter(text, "weight>");
  const int height = TRiderInfoTexts::numberAfter(text, "height>");
  if (maxBPM <= 0 && ftp <= 0 && weight <= 0 && height <= 0) return;
  // A new dated entry unless the values now in force are the same.
  rider.checkForNewRiderDetails(maxBPM, ftp, weight, height);
}

void readRiderInfoPlan(TRider& rider, const QString& workoutplanInfo) {
  if (workoutplanInfo.isEmpty()) return;
  const QHash<QString, QString> values = TRiderInfoTexts::parse(workoutplanInfo);
  const TDateTime lastUpdate = riderInfoDateTime(values.value("lastUpdate"));
  // A row with an equal or older stamp leaves the local plan alone. An unreadable stamp counts as
  // 0 and so loses against a plan stamped above 0; a rider without a plan takes the row's plan
  // whatever its stamp.
  if (rider.riderPlan && lastUpdate <= rider.riderPlan->lastUpdate) return;
  auto plan = std::make_unique<TRiderPlan>();
  plan->riderID = rider.riderID;
  plan->plan = values.value("workoutplan");
  plan->activatedAt = riderInfoDateTime(values.value("activatedAt"));
  plan->lastUpdate = lastUpdate;
  // Ends at the first missing number but steps over a malformed entry: with entry0, entry1 and
  // entry3 present, entry3 is not read.
  for (int n = 0; values.contains("entry" + QString::number(n)); ++n) {
    const QStringList parts = values.value("entry" + QString::number(n)).split(';');
    int planDuration = 0, doneDuration = 0;
    if (parts.size() != 5 || !riderInfoInt(parts[3], planDuration) || !riderInfoInt(parts[4], doneDuration))
      continue;
    auto done = std::make_unique<TRiderPlanDoneEntry>();
    done->exerciseCode = parts[0];
    done->exerciseFilename = parts[1];
    done->doneAt = riderInfoDateTime(parts[2]);
    done->planDuration = planDuration;
    done->doneDuration = doneDuration;
    plan->doneList.push_back(std::move(done));
  }
  rider.currentPlan = plan->plan;
  rider.riderPlan = std::move(plan);
}

}  // namespace

namespace TRiderInfoTexts {

const TFormatSettings& formatSettings() {
  static const TFormatSettings settings{'-', ':', '.', ',', "YYYY-MM-DD", "YYYY-MM-DD", "hh:nn", "hh:nn", {}, {}};
  return settings;
}

QHash<QString, QString> parse(const QString& text) {
  QHash<QString, QString> values;
  for (const QString& part : text.split('|')) {
    if (part.isEmpty()) continue;
    const int eq = int(part.indexOf('='));
    const QString key = eq < 0 ? part : part.left(eq);
    if (values.contains(key)) continue;
    // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c". Unescaping comes after
    // both splits, so a character it restores is not taken for a separator.
    values.insert(key, eq < 0 ? QString() : TStringUtils::replaceSpecialCharactersFromXML(part.mid(eq + 1)));
  }
  return values;
}

int numberAfter(const QString& text, const QString& prefix) {
  for (const QString& part : text.split('|')) {
    if (!part.startsWith(prefix)) continue;
    int value = -1;
    // The first part with the prefix decides, even when its number is unreadable: "ftp>x|ftp>200"
    // gives -1, not 200.
    return riderInfoInt(part.mid(prefix.size()), value) ? value : -1;
  }
  return -1;
}

QStringList linkedIds(const QString& syncRider) {
  QStringList ids;
  for (const QString& part : syncRider.split(','))
    if (!part.trimmed().isEmpty()) ids << part.trimmed();
  return ids;
}

// Apart from lastSync and updateDisplay, a key missing from the row leaves the rider's field as it
// is. No lock is taken here, so the caller has to hold TRiderLock around the call.
void updateFromRiderInfo(TRider& rider, const QString& riderInfo, const QString& lastSync,
                         const QString& workoutplanInfo) {
  const QHash<QString, QString> v = parse(riderInfo);
  rider.lastSync = lastSync;
  rider.updateDisplay = true;
  if (v.contains("email")) rider.email = unscrambleFromHex(v.value("email"), TRiderCloud::kCloudEmailKey);
  const auto text = [&v](const char* key, QString& field) {
    // A key that is present with an empty value does clear the field; a missing key keeps it.
    if (v.contains(key)) field = v.value(key);
  };
  text("gender", rider.gender);
  text("typeStr", rider.typeStr);
  text("levelStr", rider.levelStr);
  text("distStr", rider.distStr);
  text("displayConfig", rider.displayConfig);
  text("favorits", rider.favorits);
  // Platform bit sets are 64-bit: a bit above 31 must survive.
  const auto bits = [&v](const char* key, qint64& field) {
    bool ok = false;
    const qint64 value = v.value(key).toLongLong(&ok);
    if (ok) field = value;
  };
  bits("useTrainingDataPlatform", rider.useTrainingDataPlatform);
  bits("downloadTrainingDataPlatform", rider.downloadTrainingDataPlatform);
  const auto number = [&v](const char* key, qint32& field) {
    int value = 0;
    if (v.contains(key) && riderInfoInt(v.value(key), value)) field = value;
  };
  number("best5sec", rider.best5sec);
  number("best20sec", rider.best20sec);
  number("best1min", rider.best1min);
  number("best4min", rider.best4min);
  number("best5min", rider.best5min);
  number("best20min", rider.best20min);
  if (v.contains("autoLap")) {
    const QString lap = v.value("autoLap").toLower();
    rider.autoLap = lap == "1" || lap == "true";
  }
  const QDate birth = QDate::fromString(v.value("dateOfBirth"), "yyyy-MM-dd");
  if (birth.isValid()) rider.dateOfBirth = TDateTimeUtils::encodeDate(birth.year(), birth.month(), birth.day());
  const QStringList control = v.value("controlConfig").split('/');
  // A missing value splits into one empty part, so both flags keep their state; "true/false" sets
  // wattAdjustMode and clears wattAdjustScope.
  if (control.size() == 2) {
    rider.wattAdjustMode = control[0] == "true";
    rider.wattAdjustScope = control[1] == "true";
  }
  readRiderInfoBody(rider, riderInfo, v);
  readRiderInfoZones(rider.bpmZones, v, "bpm");
  readRiderInfoZones(rider.pwrZones, v, "pwr");
  readRiderInfoPlan(rider, workoutplanInfo);
}

// Adds on top of what earlier calls added, which sums several linked rows; a second call with the
// same row would count its years twice.
void addRiderAchievement(TRider& rider, const QString& riderInfo) {
  const QHash<QString, QString> v = parse(riderInfo);
  for (int year = TRiderAchievementList::kFirstYear; year <= TRiderClock::currentYear(); ++year) {
    const QString y = QString::number(year);
    int workouts = 0, duration = 0, meter = 0;
    riderInfoInt(v.value("workouts" + y), workouts);
    riderInfoInt(v.value("duration" + y), duration);
    riderInfoInt(v.value("meter" + y), meter);
    // A missing or unreadable value stays 0 and drops the whole year: 40 workouts with a duration
    // of 90 but no meter value add nothing.
    if (workouts <= 0 || duration <= 0 || meter <= 0) continue;
    TRiderAchievement* totals = rider.achievementList.getRiderAchievement(year);
    totals->workoutsAdd += workouts;
    totals->durationAdd += duration;
    totals->meterAdd += meter;
  }
}

}  // namespace TRiderInfoTexts
