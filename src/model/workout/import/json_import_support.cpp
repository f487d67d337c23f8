/*
 * Turns platform workout JSON into what a leg can hold: numbers, texts, levels and durations. A
 * text becomes one root object, from which the look-ups take typed members; a value that is needed
 * but does not fit raises, and messageOf words the failure for the reader. Distances go through
 * TRunSpeedModel, which gives the speed for a power or the power for a speed, and then through
 * secondsForKm. Apart from the speed model, which is kept once built, no state is held.
 */
#include "model/workout/import/json_import_support.h"

#include "foundation/convert_error.h"
#include "foundation/format_settings.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"
#include "model/workout/import/import_steps.h"
#include "model/workout/exercise.h"
#include "model/workout/workout_math.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace json_import {

// The two exception types with a message() of their own give it directly; what() is the fallback.
// An ERefusedType would yield just "refused type" here, so its text() has to be read separately.
QString messageOf(const std::exception& e) {
  if (const auto* json = dynamic_cast<const EJsonImport*>(&e)) return json->message();
  if (const auto* convert = dynamic_cast<const EConvertError*>(&e)) return convert->message();
  return QString::fromUtf8(e.what());
}

QJsonObject parseObject(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  // The offset counts bytes of the UTF-8 form, not characters, so it runs ahead after an umlaut.
  if (error.error != QJsonParseError::NoError)
    throw EJsonImport(QString("%1 at offset %2").arg(error.errorString()).arg(error.offset));
  if (!document.isObject()) throw EJsonImport("the document is no JSON object");
  return document.object();
}

std::optional<QJsonObject> tryParseObject(const QString& text) {
  try {
    return parseObject(text);
  } catch (const EJsonImport&) {
    return std::nullopt;
  }
}

std::optional<double> numberOf(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
      return std::nullopt;
    case QJsonValue::Double:
      return value.toDouble();
    case QJsonValue::String:
      // Texts are read with "." whatever the locale of the machine.
      return TStringUtils::strToFloat(value.toString().trimmed(), TAppFormats::myFormatSettings());
    default:
      throw EJsonImport("'" + key + "' is not a number");
  }
}

double requiredNumber(const QJsonObject& object, const QString& key) {
  const std::optional<double> value = numberOf(object, key);
  if (!value) throw EJsonImport("'" + key + "' is missing");
  return *value;
}

std::optional<QString> textOf(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

// A member of another kind, null included, raises the same message as an absent one.
QJsonObject requiredObject(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  if (!value.isObject()) throw EJsonImport("'" + key + "' is missing");
  return value.toObject();
}

QJsonArray requiredArray(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  if (!value.isArray()) throw EJsonImport("'" + key + "' is missing");
  return value.toArray();
}

namespace {

// Depth first through objects and arrays; the parser bounds the depth.
std::optional<QJsonObject> findIn(const QJsonValue& value, const QString& key, bool arrayOnly) {
  if (value.isArray()) {
    for (const QJsonValue& element : value.toArray())
      if (auto found = findIn(element, key, arrayOnly)) return found;
    return std::nullopt;
  }
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  const QJsonValue member = object.value(key);
  // The object is tested before its members, so an outer match wins over a nested one. With
  // arrayOnly a key of another kind does not end the search; without it even a null member counts.
  if (arrayOnly ? member.isArray() : !member.isUndefined()) return object;
  // QJsonObject iterates in key order, so among siblings the first match is by key, not by place
  // in the document.
  for (auto it = object.begin(); it != object.end(); ++it)
    if (auto found = findIn(it.value(), key, arrayOnly)) return found;
  return std::nullopt;
}

}  // namespace

std::optional<QJsonObject> findObjectWithArray(const QJsonObject& object, const QString& key) {
  return findIn(object, key, true);
}

std::optional<QJsonObject> findObjectWithKey(const QJsonObject& object, const QString& key) {
  return findIn(object, key, false);
}

int loopsOf(double value) { return std::clamp(roundEven(value), 1, TSequence::kMaxLoops); }

int heartRateLevelRatio(int b) {
  if (b >= 90) return 80;
  if (b >= 80) return 75;
  if (b >= 70) return 70;
  return 65;
}

// On entry levelRatio holds the target as the file gave it: 200 W with an FTP of 250 gives 200 /
// 250 * 100 = 80 percent. A runner's 300 s/km with a runnerScale of 30000 gives 100. The FTP check
// comes first and so stops runners too, though their formula does not use ftp.
void setLegLevelFromWatts(TLeg& leg, int ftp, bool runner, double runnerScale) {
  if (ftp <= 0) return;
  if (!runner) {
    TImportSteps::setLegLevelFromPercent(leg, roundEven(double(leg.levelRatio) / ftp * 100.0));
  } else if (leg.levelRatio > 0) {
    // Faster (fewer seconds per kilometre) is harder.
    TImportSteps::setLegLevelFromPercent(leg, roundEven(runnerScale / leg.levelRatio));
  }
}

bool isRunner(const TRider* rider) { return rider && rider->typeStr.toLower() == "run"; }

void markKeepingSimple(TExercise& exercise, bool ratioExercise, bool addFirstSequence) {
  if (addFirstSequence) exercise.addSequence();
  exercise.ratioExercise = ratioExercise;
  exercise.exerciseLevel = TExerciseLevel::ALL;
  exercise.exerciseType = TExerciseType::MISC;
  exercise.importedExercise = true;
}

// Built on first need, so a workout without distance steps needs no rider. A typeStr that is
// neither exactly "MTB" nor "Triathlon" counts as road, so one bike kind is set.
TMySpeedCalculator& TRunSpeedModel::model() {
  if (model_) return *model_;
  if (!rider_) throw EJsonImport("no rider to convert distances");
  TSpeedRider values;
  values.weight = rider_->getWeight(0);
  values.height = rider_->getHeight(0);
  values.ftp = rider_->getFTP(0);
  values.mtb = rider_->typeStr == "MTB";
  values.tri = rider_->typeStr == "Triathlon";
  values.road = !values.mtb && !values.tri;
  model_ = speedCalculatorFor(values);
  return *model_;
}

double TRunSpeedModel::speedFor(int watts) { return model().getSpeedForWattRPM(watts, 80); }

int TRunSpeedModel::wattsFor(double kmh) {
  // Beyond any rider: a speed not reached below this gets this power.
  constexpr int kMaxWatts = 5000;
  if (!(kmh > 0)) return 0;
  TMySpeedCalculator& speed = model();
  int low = 0;
  int high = kMaxWatts;
  // Binary search: high drops to a power that reaches kmh, low rises past one that does not. From
  // 0 and 5000 the first try is 2500; if that is too slow, the search goes on from 2501.
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (speed.getSpeedForWattRPM(middle, 80) >= kmh) high = middle;
    else low = middle + 1;
  }
  return low;
}

int secondsForKm(double km, double kmh) {
  // A target of 0 W or 0 km/h has no time for a distance: the import fails
  // instead of storing an endless leg.
  if (!(kmh > 0)) throw EJsonImport("no speed for a distance step");
  // At 30 km/h, 0.5 km gives 0.5 / (30 / 3600) = 60 seconds.
  return roundEven(km / (kmh / 3600.0));
}

}  // namespace json_import
