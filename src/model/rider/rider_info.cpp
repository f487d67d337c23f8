// Texts that describe a rider outside the connections file: the short info of
// the start page, the key/value texts kept in the cloud, and the log table of
// yearly totals.

#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "foundation/string_utils.h"
#include "model/rider/rider_list.h"
#include "foundation/translation.h"
#include "model/workout/rider_plan.h"

#include <cmath>

namespace {

// Key of e-mail addresses exchanged with the cloud.
constexpr int kCloudEmailKey = 6819;

// A value of a "key=value|" text. The cloud splits the text at every "|", so a
// "|" inside a value is written as its character reference; readers unescape
// the values and get it back.
QString pieceValue(const QString& value) {
  // The copy is needed because QString::replace changes the string in place. Only "|" is altered,
  // so backslashes, "=" and ";" reach the reader as they are.
  QString text = value;
  return text.replace("|", "&#124;");
}

// Only the value is escaped, so a key must not contain "|" or "=" itself. An empty value still
// gives a piece, "gender=|" for example.
void addPiece(QString& text, const QString& key, const QString& value) {
  text += key + "=" + pieceValue(value) + "|";
}

// Unlike addPiece, this leaves the key out when the id is empty. Otherwise the id and the in-use
// flag share one value, parted by a backslash, so a known sensor that is not in use is still sent.
void addDevicePiece(QString& text, const QString& key, const QString& id, bool inUse) {
  if (!id.isEmpty()) addPiece(text, key, id + "\\" + TStringUtils::BoolToStr(inUse));
}

// Writes one piece per zone, numbered from 0 in list order; a null list writes nothing. Zone 2
// with prefix "pwr", name "Tempo" and 76 to 90 percent gives "pwr2=Tempo\76\90%|"; with absolute
// limits of 190 and 225 it gives "pwr2=Tempo\190\225|". The closing "%" tells the two forms apart.
void addZonePieces(QString& text, const QString& prefix, const TRiderZoneList* zones) {
  if (!zones) return;
  for (int i = 0; i < zones->count(); ++i) {
    const TRiderZone& zone = *(*zones)[i];
    // The backslash separates the zone's parts.
    const QString name = pieceValue(QString(zone.name).replace('\\', '/'));
    const QString key = prefix + QString::number(i) + "=";
    // One limit above 0 is enough for the absolute form, so a lowest zone from 0 to 120 keeps its
    // absolute limits.
    if (zone.minAbs > 0 || zone.maxAbs > 0)
      text += key + name + "\\" + QString::number(zone.minAbs) + "\\" +
              QString::number(zone.maxAbs) + "|";
    else
      text += key + name + "\\" + QString::number(zone.min) + "\\" + QString::number(zone.max) +
              "%|";
  }
}

// Kilometres with one decimal and the separators of the settings.
QString kilometres(qint64 metres, const TFormatSettings& settings) {
  // Rounding once to whole tenths carries into the kilometres: 9960 m is 99.6, rounds to 100
  // tenths and gives 10 and 0. metres must not be negative, or the remainder would bring its own
  // minus sign.
  const qint64 tenths = qint64(std::nearbyint(double(metres) / 100.0));
  QString whole = QString::number(tenths / 10);
  // Working from the right keeps the remaining positions valid after each insert: 1234567 gets
  // separators at 4 and then at 1.
  for (int pos = int(whole.size()) - 3; pos > 0; pos -= 3) whole.insert(pos, settings.thousandSeparator);
  return whole + settings.decimalSeparator + QString::number(tenths % 10);
}

}  // namespace

QString TRider::getShortInfo(const TFormatSettings& myFormatSettings) {
  QString text = getTypeStrInfo(typeStr) + " " + levelStr + " " + distStr;
  const int year = TRiderClock::currentYear();
  const TRiderAchievement* totals = achievementList.getRiderAchievement(year);
  // Each total is the sum of two stored fields, widened first so that the addition runs in 64
  // bits.
  const qint64 workouts = qint64(totals->workouts) + totals->workoutsAdd;
  const qint64 seconds = qint64(totals->duration) + totals->durationAdd;
  const qint64 metres = qint64(totals->meter) + totals->meterAdd;
  // All three totals must be above 0; a year with workouts but no distance leaves only the line
  // with type, level and distance.
  if (workouts > 0 && seconds > 0 && metres > 0) {
    text += "\r\n" + kilometres(metres, myFormatSettings) + " " + translation::get(1615, "km in") + " " +
            TStringUtils::IntToStrFormated(workouts) + " " + translation::get(1616, "workouts") + " " +
            translation::get(1617, "(duration:") + " " +
            TStringUtils::getDurationStr(double(seconds), true, false, false) + " " +
            translation::get(1618, ")") + " in " + QString::number(year);
  }
  return text;
}

// The guard lives until the text is returned, so no other holder of the lock can change the rider
// between two pieces.
QString TRider::getRiderInfo(const TFormatSettings& myFormatSettings) const {
  // The cloud thread builds this text while the main thread may work on the
  // rider: take the rider lock like the token store does.
  TRiderGuard guard(TRiderLock::mutex());
  const TFormatSettings& fs = myFormatSettings;
  QString text;
  addPiece(text, "name", name);
  addPiece(text, "email", scrambleToHex(email, kCloudEmailKey));
  addDevicePiece(text, "bpmDevice", bpmDeviceID, bpmDevice);
  addDevicePiece(text, "rpmDevice", rpmDeviceID, rpmDevice);
  addDevicePiece(text, "rpm2Device", rpm2ndDeviceID, rpm2ndDevice);
  addDevicePiece(text, "powerDevice", powerDeviceID, powerDevice);
  // This sensor is sent without an in-use flag, so its value is the bare id with no backslash
  // part.
  if (!power2ndDeviceID.isEmpty()) addPiece(text, "power2Device", power2ndDeviceID);
  addDevicePiece(text, "trainerDevice", trainerDeviceID, trainerDevice);
  addPiece(text, "gender", gender);
  // The year is part of the key, which keeps the pieces of different years apart. The separate
  // additions that getShortInfo counts in are not included here.
  for (const auto& totals : achievementList) {
    const QString year = QString::number(totals->year);
    addPiece(text, "meter" + year, QString::number(totals->meter));
    addPiece(text, "duration" + year, QString::number(totals->duration));
    addPiece(text, "workouts" + year, QString::number(totals->workouts));
  }
  addPiece(text, "useTrainingDataPlatform", QString::number(useTrainingDataPlatform));
  addPiece(text, "downloadTrainingDataPlatform", QString::number(downloadTrainingDataPlatform));
  addPiece(text, "creationDate", TStringUtils::myDatetimeToStr(creationDate, fs));
  addPiece(text, "typeStr", typeStr);
  addPiece(text, "levelStr", levelStr);
  addPiece(text, "distStr", distStr);
  addPiece(text, "best5sec", QString::number(best5sec));
  addPiece(text, "best20sec", QString::number(best20sec));
  addPiece(text, "best1min", QString::number(best1min));
  addPiece(text, "best4min", QString::number(best4min));
  addPiece(text, "best5min", QString::number(best5min));
  addPiece(text, "best20min", QString::number(best20min));
  addPiece(text, "autoLap", TStringUtils::BoolToStr(autoLap));
  addPiece(text, "dateOfBirth", TStringUtils::formatDateTime(fs.shortDateFormat, dateOfBirth, fs));
  // Two flags share one value, the mode before the slash and the scope after it.
  addPiece(text, "controlConfig",
           TStringUtils::BoolToStr(wattAdjustMode) + "/" + TStringUtils::BoolToStr(wattAdjustScope));
  addPiece(text, "displayConfig", displayConfig);
  addPiece(text, "favorits", favorits);
  addZonePieces(text, "bpm", bpmZones.get());
  addZonePieces(text, "pwr", pwrZones.get());
  // back() needs a non-empty list. The last entry counts as the newest, so the list has to be kept
  // in date order; without entries all the details pieces are absent.
  if (!riderDetailsList.empty()) {
    const TRiderDetails& newest = *riderDetailsList.back();
    addPiece(text, "detailsDate", TStringUtils::myDatetimeToStr(newest.date, fs));
    addPiece(text, "maxBPM", QString::number(newest.maxBPM));
    // The body values travel in the key: "ftp>250|" has no "=".
    text += "ftp>" + QString::number(newest.ftp) + "|";
    text += "weight>" + QString::number(newest.weight) + "|";
    text += "height>" + QString::number(newest.height) + "|";
  }
  return text;
}

// A rider without a plan gives an empty text, while a plan with nothing done still gives its three
// head pieces.
QString TRider::getWorkoutplanInfo(const TFormatSettings& myFormatSettings) const {
  TRiderGuard guard(TRiderLock::mutex());
  if (!riderPlan) return {};
  const TFormatSettings& fs = myFormatSettings;
  QString text;
  addPiece(text, "workoutplan", riderPlan->plan);
  addPiece(text, "activatedAt", TStringUtils::myDatetimeToStr(riderPlan->activatedAt, fs));
  addPiece(text, "lastUpdate", TStringUtils::myDatetimeToStr(riderPlan->lastUpdate, fs));
  int index = 0;
  // Entries are numbered from 0 in list order. Each packs code, file name, time done, planned and
  // done duration into one value, split by ";".
  for (const auto& done : riderPlan->doneList) {
    addPiece(text, "entry" + QString::number(index++),
             done->exerciseCode + ";" + done->exerciseFilename + ";" +
                 TStringUtils::myDatetimeToStr(done->doneAt, fs) + ";" +
                 QString::number(done->planDuration) + ";" + QString::number(done->doneDuration));
  }
  return text;
}

void TRiderList::logRiderWorkouts() const {
  mlog::info("");
  mlog::info("Rider-Info:");
  mlog::info("===========");
  // The sums run over all riders and years, in 64 bits.
  qint64 sumWorkouts = 0;
  qint64 sumMetres = 0;
  qint64 sumSeconds = 0;
  for (const auto& rider : *this) {
    for (const auto& totals : rider->achievementList) {
      // A year is skipped only when none of its three totals is above 0; one positive total is
      // enough for a log line and a share in the sums.
      if (totals->workouts <= 0 && totals->meter <= 0 && totals->duration <= 0) continue;
      mlog::info("Rider " + rider->name + " " + rider->dbID + " " + rider->riderID + " " +
                 QString::number(totals->year) + " " + QString::number(totals->workouts) + " " +
                 TStringUtils::IntToStrFormated(totals->meter) + "/" +
                 TStringUtils::IntToStrFormated(totals->duration));
      sumWorkouts += totals->workouts;
      sumMetres += totals->meter;
      sumSeconds += totals->duration;
    }
  }
  mlog::info("Sum: " + QString::number(sumWorkouts) + " " + TStringUtils::IntToStrFormated(sumMetres) +
             "/" + TStringUtils::IntToStrFormated(sumSeconds));
  mlog::info("");
}
