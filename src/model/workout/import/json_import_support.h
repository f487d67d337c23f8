#pragma once
// Reading helpers shared by the readers of the platforms' workout JSON: the
// document parsed with a real JSON parser, typed look-ups that tell an absent
// member from one that does not convert, the heart-rate table, the level of a
// leg in watts and the speed model that turns distances into times.

#include "model/workout/import/workout_import_context.h"
#include "model/speed/my_speed_calculator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class TExercise;
class TLeg;
class TRider;

namespace json_import {

// A document or value that the reader cannot use; its message goes into the
// reader's log line and error message.
class EJsonImport : public std::runtime_error {
public:
  explicit EJsonImport(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

private:
  QString message_;
};

// A duration, target or repeat type a reader cannot convert: the import stops
// with the reader's own message (what: the message, or the type when the
// reader words the message itself).
class ERefusedType : public std::exception {
public:
  explicit ERefusedType(QString what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return "refused type"; }
  const QString& text() const { return what_; }

private:
  QString what_;
};

// The message of any failure caught by a reader.
QString messageOf(const std::exception& e);

// Parses text as one JSON object; EJsonImport when it is not JSON or not an
// object. Nesting is bounded by the parser, so hostile documents fail fast.
QJsonObject parseObject(const QString& text);

// parseObject, nullopt when the text does not parse.
std::optional<QJsonObject> tryParseObject(const QString& text);

// A number member: nullopt when absent or null; a number, or a text that
// reads as a number with "." as decimal separator; anything else raises.
std::optional<double> numberOf(const QJsonObject& object, const QString& key);
// numberOf, but an absent member raises too.
double requiredNumber(const QJsonObject& object, const QString& key);
// A text member: nullopt when absent, null or not a text.
std::optional<QString> textOf(const QJsonObject& object, const QString& key);
QJsonObject requiredObject(const QJsonObject& object, const QString& key);
QJsonArray requiredArray(const QJsonObject& object, const QString& key);
// The first object, depth first from object itself, holding key as an
// array; nullopt when there is none.
std::optional<QJsonObject> findObjectWithArray(const QJsonObject& object, const QString& key);

// The first object, depth first from object itself, holding key with any
// value; nullopt when there is none.
std::optional<QJsonObject> findObjectWithKey(const QJsonObject& object, const QString& key);

// The loops of a repeat, at least 1 and at most what a workout can ride.
int loopsOf(double value);

// Level ratio of a heart-rate target b: 80 from 90 up, 75 from 80, 70 from
// 70, 65 below.
int heartRateLevelRatio(int b);

// The level of a leg whose target is in watts, from its percent of ftp; a
// runner's target is seconds per kilometre, whose percent is runnerScale
// divided by it. Without an FTP (or a runner's target) the level stays.
void setLegLevelFromWatts(TLeg& leg, int ftp, bool runner, double runnerScale);
// Whether the rider runs (targets in seconds per kilometre).
bool isRunner(const TRider* rider);

// Marks of a new imported workout without touching the window's simple
// workout flag (the readers whose download callers keep it).
void markKeepingSimple(TExercise& exercise, bool ratioExercise, bool addFirstSequence);

// A speed model for the rider of one reading run, made on first need with
// the rider's newest weight, height and FTP and bike kind, on the flat at
// sea level.
class TRunSpeedModel {
public:
  explicit TRunSpeedModel(const TRider* rider) : rider_(rider) {}
  // Speed in km/h for watts at 80 rpm.
  double speedFor(int watts);
  // The least whole watts that reach kmh (the model's speeds rise with
  // power), 0 for no speed.
  int wattsFor(double kmh);

private:
  TMySpeedCalculator& model();

  const TRider* rider_;
  std::optional<TMySpeedCalculator> model_;
};

// Seconds to ride km at speed (km/h); raises on a speed of 0 or less.
int secondsForKm(double km, double kmh);

}  // namespace json_import
