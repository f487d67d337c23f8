// Garmin training-interface workouts (also delivered by two other platforms)
// and FinalSurge workouts: a "steps" array of "WorkoutStep" objects
// (FinalSurge also "WorkoutRampStep") and "WorkoutRepeatStep" objects that
// hold their own "steps"; each step with a duration type and value and a
// target type with a value or a low/high range. Targets end in watts (a
// run's in seconds per kilometre).

#include "model/workout/import/platform_json_readers.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/workout/exercise.h"
#include "model/workout/import/json_import_support.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <exception>
#include <functional>

using namespace json_import;

namespace {

// Legs one import may create, nested repeats unrolled; a document asking for
// more is refused rather than filling memory.
constexpr size_t kMaxLegs = 20000;

// The state of one reading run.
struct TWattRun {
  TWattRun(TExercise& exercise, const TRider* rider,
           const QString& path, int messageId, const char* messageText)
      : exercise(exercise), rider(rider), speed(rider), path(path),
        messageId(messageId), messageText(messageText) {
    ftp = rider ? rider->getFTP(0) : 0;
    const int max = rider ? rider->getMaxBPM(0) : 0;
    maxHeartRate = max < 1 ? 180 : max;
    riderHasMax = max > 0;
    riderRuns = isRunner(rider);
    riderBikes = !rider || rider->isBike();
  }
  TExercise& exercise;
  const TRider* rider;
  TRunSpeedModel speed;
  QString path;
  int messageId;
  const char* messageText;
  int ftp = 0;
  int maxHeartRate = 180;
  bool riderHasMax = false;
  bool riderRuns = false;
  bool riderBikes = true;
  int peak = 0;
  size_t legsCreated = 0;

  [[noreturn]] void refuse(const QString& what, const QString& type) const {
    throw ERefusedType(translation::get(messageId, messageText) + " " + what + ":" + type +
                       " in " + path);
  }
};

constexpr double kMileKm = 1.60973;

// Kilometres of a distance in unit (metres when no unit is given).
double kilometresOf(const QString& unit, double value) {
  if (unit == "MILE") return value * kMileKm;
  if (unit == "YARD") return value / 1093.61;
  if (unit == "KILOMETER") return value;
  return value / 1000.0;
}

// km/h of a speed in unit per second (metres when no unit is given);
// nullopt for a unit that is no speed.
std::optional<double> kmhOf(const QString& unit, double value) {
  if (unit.isEmpty() || unit == "METER") return value * 3.6;
  if (unit == "MILE") return value * kMileKm;  // miles per hour into km/h
  if (unit == "YARD") return value / 1.09361 * 3.6;
  if (unit == "KILOMETER") return value;
  return std::nullopt;
}

// Duration type, unit and value, shared by both step readers. Returns the
// distance in km for a distance step, else nullopt.
std::optional<double> readDuration(const TWattRun& run, TLeg& leg, const QJsonObject& step) {
  const std::optional<QString> type = textOf(step, "durationType");
  if (type && *type == "OPEN") leg.duration = 1800;
  else if (type && *type != "TIME" && *type != "DISTANCE") run.refuse("durationType", *type);
  const std::optional<double> value = numberOf(step, "durationValue");
  if (!type || !value) return std::nullopt;
  if (*type == "TIME") leg.duration = roundEven(*value);
  if (*type != "DISTANCE") return std::nullopt;
  return kilometresOf(textOf(step, "durationValueType").value_or(QString()), *value);
}

// The target of an "OPEN" target type before anything else sets it.
int openTarget(const TWattRun& run) { return run.ftp > 0 ? roundEven(run.ftp * 0.55) : 100; }

void checkTargetType(const TWattRun& run, TLeg& leg, const QString& type) {
  if (type == "OPEN") leg.levelRatio = openTarget(run);
  else if (type == "HEART_RATE") run.exercise.bpmErg = true;
  else if (type != "SPEED" && type != "POWER") run.refuse("targetType", type);
}

// The single value of a target: its value, else the middle of its range,
// else the one end given.
std::optional<double> singleValue(std::optional<double> value, std::optional<double> low,
                                  std::optional<double> high) {
  if (value) return value;
  if (low && high) return (*low + *high) / 2.0;
  return low ? low : high;
}

int percentOfMax(const TWattRun& run, double bpm) {
  return roundEven(bpm / run.maxHeartRate * 100.0);
}

// The watts a speed target needs; nullopt for a unit that is no speed.
std::optional<int> wattsForSpeed(TWattRun& run, const QString& unit, double value) {
  const std::optional<double> kmh = kmhOf(unit, value);
  if (!kmh) return std::nullopt;
  return run.speed.wattsFor(*kmh);
}

// ---- Garmin ----------------------------------------------------------------------------

std::optional<int> garminConversion(TWattRun& run, const QString& targetType,
                                    const QString& valueType, double stepSpeed, double value) {
  if (targetType == "POWER") {
    if (!run.riderBikes && stepSpeed > 0) return roundEven(1000.0 / stepSpeed);
    if (valueType == "PERCENT") return roundEven(value / 100.0 * run.ftp);
    return roundEven(value);
  }
  // SPEED
  if (run.riderBikes || stepSpeed < 0) return wattsForSpeed(run, valueType, value);
  if (stepSpeed > 0) return roundEven(1000.0 / stepSpeed);
  return std::nullopt;
}

std::unique_ptr<TLeg> importGarminStep(TWattRun& run, const QJsonObject& step) {
  auto leg = std::make_unique<TLeg>();
  leg->levelRatioEnd = leg->levelRatio5s = leg->levelRatio1m = -1;
  const std::optional<double> km = readDuration(run, *leg, step);
  if (const std::optional<QString> intensity = textOf(step, "intensity")) leg->position = *intensity;
  if (const std::optional<QString> description = textOf(step, "description"))
    leg->comment = *description;
  if (const std::optional<double> cadence = numberOf(step, "extraValueCadence"))
    leg->rpm = roundEven(*cadence);  // a decimal cadence is rounded, not refused
  if (const std::optional<double> bpm = numberOf(step, "extraValueHeartrate"))
    leg->bpmMin = leg->bpmMax = run.riderHasMax ? percentOfMax(run, *bpm) : roundEven(*bpm);
  const double stepSpeed = numberOf(step, "extraValueSpeed").value_or(-1);

  const QString targetType = textOf(step, "targetType").value_or(QString());
  if (!targetType.isEmpty()) checkTargetType(run, *leg, targetType);
  const QString progression =
      textOf(step, "targetProgressionType").value_or(leg->position).toLower();
  const std::optional<double> value = numberOf(step, "targetValue");
  const QString valueType = textOf(step, "targetValueType").value_or(QString());
  const std::optional<double> low = numberOf(step, "targetValueLow");
  const std::optional<double> high = numberOf(step, "targetValueHigh");
  const bool powerOrSpeed = targetType == "POWER" || targetType == "SPEED";
  const bool ramp = (progression == "ramp" || progression == "warmup") && low && high && powerOrSpeed;

  if (ramp) {
    if (auto start = garminConversion(run, targetType, valueType, stepSpeed, *low))
      leg->levelRatio = *start;
    if (auto end = garminConversion(run, targetType, valueType, stepSpeed, *high))
      leg->levelRatioEnd = *end;
  } else if (const std::optional<double> single = singleValue(value, low, high)) {
    if (powerOrSpeed) {
      if (auto watts = garminConversion(run, targetType, valueType, stepSpeed, *single))
        leg->levelRatio = *watts;
    } else if (targetType == "HEART_RATE") {
      run.exercise.ratioExercise = true;
      leg->bpmMin = leg->bpmMax = percentOfMax(run, *single);
      leg->levelRatio = heartRateLevelRatio(leg->bpmMin);
    }
  }
  if (!ramp && targetType == "OPEN" && run.riderRuns && stepSpeed > 0)
    leg->levelRatio = roundEven(1000.0 / stepSpeed);

  // A ramp measured by distance keeps no duration and is left out.
  if (km && !ramp) {
    leg->duration = run.exercise.isBike()
                        ? secondsForKm(*km, run.speed.speedFor(leg->levelRatio))
                        : roundEven(*km * leg->levelRatio);
  }
  run.peak = std::max(run.peak, leg->levelRatio);
  setLegLevelFromWatts(*leg, run.ftp, run.riderRuns, 100.0 * run.ftp);
  return leg;
}

// ---- shared walking of the steps -------------------------------------------------------

using TStepReader = std::function<std::unique_ptr<TLeg>(const QJsonObject& step)>;

void addLeg(TWattRun& run, TLegList& legs, std::unique_ptr<TLeg> leg) {
  if (!leg || leg->duration <= 0) return;
  if (++run.legsCreated > kMaxLegs) throw EJsonImport("too many steps");
  legs.push_back(std::move(leg));
}

bool isRepeat(const QJsonObject& step) {
  return textOf(step, "type") == QString("WorkoutRepeatStep");
}

// Reads the steps of a repeat into legs; a repeat nested in it adds copies
// of its legs as often as it loops.
void readRepeatSteps(TWattRun& run, const QJsonArray& steps, TLegList& legs,
                     const TStepReader& read) {
  for (const QJsonValue& element : steps) {
    const QJsonObject step = element.toObject();
    if (!isRepeat(step)) {
      addLeg(run, legs, read(step));
      continue;
    }
    TLegList inner;
    readRepeatSteps(run, step.value("steps").toArray(), inner, read);
    const int loops = loopsOf(numberOf(step, "repeatValue").value_or(1));
    for (int round = 0; round < loops && !inner.empty(); ++round)
      for (const auto& leg : inner) addLeg(run, legs, leg->copyLeg());
  }
}

void appendLegs(TSequence& sequence, TLegList& legs) {
  for (auto& leg : legs) sequence.addLeg(std::move(leg));
  legs.clear();
}

// The sequence a repeat goes into: the current one while it has no legs.
TSequence& repeatSequence(TExercise& exercise, TSequence* current) {
  if (current && current->legList.empty()) return *current;
  return *exercise.addSequence();
}

// The object that holds the top-level "steps" array.
std::optional<QJsonObject> stepsHolder(const QJsonObject& root) {
  return findObjectWithArray(root, "steps");
}

// Whether some step, repeats searched too, has one of the types.
bool holdsStepType(const QJsonArray& steps, const QStringList& types, int depth = 0) {
  if (depth > 64) return false;
  for (const QJsonValue& element : steps) {
    const QJsonObject step = element.toObject();
    if (types.contains(textOf(step, "type").value_or(QString()))) return true;
    if (holdsStepType(step.value("steps").toArray(), types, depth + 1)) return true;
  }
  return false;
}

// Whether some step names its target with the key (depth first).
bool stepsUseKey(const QJsonArray& steps, const QString& key, int depth = 0) {
  if (depth > 64) return false;
  for (const QJsonValue& element : steps) {
    const QJsonObject step = element.toObject();
    if (step.contains(key) || stepsUseKey(step.value("steps").toArray(), key, depth + 1))
      return true;
  }
  return false;
}

// The first text description in the document: the workout's, else that of
// the first step that has one.
std::optional<QString> firstDescription(const QJsonObject& holder, const QJsonArray& steps) {
  if (auto description = textOf(holder, "description")) return description;
  for (const QJsonValue& element : steps) {
    const QJsonObject step = element.toObject();
    if (auto description = textOf(step, "description")) return description;
    if (auto inner = firstDescription(QJsonObject(), step.value("steps").toArray())) return inner;
  }
  return std::nullopt;
}

// Names and describes the workout; returns its top-level steps.
QJsonArray nameAndDescribe(TExercise& exercise, const QJsonObject& root) {
  const QJsonObject holder = stepsHolder(root).value_or(root);
  const QJsonArray steps = holder.value("steps").toArray();
  if (auto name = textOf(root, "workoutName")) exercise.name = *name;
  else if (auto inner = textOf(holder, "workoutName")) exercise.name = *inner;
  if (auto description = textOf(root, "description")) exercise.description = *description;
  else if (auto first = firstDescription(holder, steps)) exercise.description = *first;
  return steps;
}

// Whether a document is one of these readers' workouts: the workout name or
// one of the step types, as members (or, for a document that does not
// parse, as quoted names in its text).
bool recognised(const QString& text, const QStringList& types,
                std::optional<QJsonObject>& root) {
  root = tryParseObject(text);
  if (!root) {
    if (text.contains("\"workoutName\"")) return true;
    return std::any_of(types.cbegin(), types.cend(),
                       [&](const QString& type) { return text.contains('"' + type + '"'); });
  }
  if (root->value("workoutName").isString()) return true;
  const std::optional<QJsonObject> holder = stepsHolder(*root);
  if (!holder) return false;
  return holder->value("workoutName").isString() ||
         holdsStepType(holder->value("steps").toArray(), types);
}

// FinalSurge shares the step types but names its targets "primaryTarget...":
// such a document is left to the FinalSurge reader, which the trial order
// tries after this one.
bool isFinalSurgeDocument(const QJsonObject& root) {
  const std::optional<QJsonObject> holder = stepsHolder(root);
  if (!holder) return false;
  const QJsonArray steps = holder->value("steps").toArray();
  return stepsUseKey(steps, "primaryTargetType") && !stepsUseKey(steps, "targetType");
}

}  // namespace

namespace {

const QStringList kGarminStepTypes = {"WorkoutStep", "WorkoutRepeatStep"};
const QStringList kFinalSurgeStepTypes = {"WorkoutStep", "WorkoutRepeatStep", "WorkoutRampStep"};

bool garminDocument(const QString& text, std::optional<QJsonObject>& root) {
  return recognised(text, kGarminStepTypes, root) && !(root && isFinalSurgeDocument(*root));
}

}  // namespace

bool TPlatformJsonReaders::looksLikeGarmin(const QString& text) {
  std::optional<QJsonObject> root;
  return garminDocument(text, root);
}

bool TPlatformJsonReaders::looksLikeFinalSurge(const QString& text) {
  std::optional<QJsonObject> root;
  return recognised(text, kFinalSurgeStepTypes, root);
}

int TPlatformJsonReaders::importGarminJSON(TExercise& exercise, const QString& path, int mode,
                                           const TRider* rider, const QString& text) {
  std::optional<QJsonObject> root;
  if (!garminDocument(text, root)) return kImportFailed;
  return runWattReader(exercise, path, mode, [&]() {
    if (!root) root = parseObject(text);  // raises with the parser's message
    const QJsonArray steps = nameAndDescribe(exercise, *root);
    TWattRun run(exercise, rider, path, 2254,
                 "For this Garmin-Training-File we can´t convert the following type into a "
                 "Zuduzi-Cycling-compatible info:");
    const TStepReader read = [&run](const QJsonObject& step) { return importGarminStep(run, step); };

    TSequence* current = exercise.sequenceList.back().get();
    TLegList legs;
    for (const QJsonValue& element : steps) {
      const QJsonObject step = element.toObject();
      const QString type = textOf(step, "type").value_or(QString());
      if (type == "WorkoutStep") {
        addLeg(run, legs, read(step));
        appendLegs(*current, legs);
      } else if (type == "WorkoutRepeatStep") {
        TSequence& repeat = repeatSequence(exercise, current);
        const std::optional<QString> repeatType = textOf(step, "repeatType");
        if (const std::optional<double> loops = numberOf(step, "repeatValue"))
          repeat.loops = loopsOf(*loops);
        if (repeatType && *repeatType != "REPEAT_UNTIL_STEPS_CMPLT")
          run.refuse("repeatType", *repeatType);
        readRepeatSteps(run, step.value("steps").toArray(), legs, read);
        appendLegs(repeat, legs);
        current = exercise.addSequence();
      }
      // Any other type is no step of a workout and is passed over.
    }
    return finishWattReader(exercise, path, mode, run.peak);
  });
}

int TPlatformJsonReaders::runWattReader(TExercise& exercise, const QString& path, int mode,
                                        const std::function<int()>& body) {
  steps_.startImport();
  steps_.markImported(exercise, false);
  exercise.filename = path;
  try {
    return body();
  } catch (const ERefusedType& e) {
    // A step that cannot be converted refuses the whole workout rather than
    // importing it cut short.
    mlog::info(e.text());
    steps_.postError(mode, e.text());
    return kImportFailed;
  } catch (const std::exception& e) {
    return steps_.reportException(path, messageOf(e), mode);
  }
}

int TPlatformJsonReaders::finishWattReader(TExercise& exercise, const QString& path, int mode,
                                           int peak, const QString& emptyLog,
                                           const QString& emptyMessage) {
  TImportSteps::checkLegDurations(exercise);
  steps_.endSteps(exercise, peak);
  if (emptyLog.isEmpty()) {
    if (!steps_.checkNotEmpty(exercise, path, mode)) return kImportFailed;
  } else if (exercise.sequenceList.empty() || exercise.sequenceList.front()->legList.empty()) {
    mlog::info(emptyLog);
    steps_.postError(mode, emptyMessage);
    return kImportFailed;
  }
  if (const std::optional<int> code =
          steps_.applyLibraryCode(exercise, "Find code in Exercise.name: "))
    return *code;
  return steps_.finishImport(exercise);
}

// ---- FinalSurge --------------------------------------------------------------------------

namespace {

// A range end: its own key, else the start or finish key; null is absent.
std::optional<double> rangeEnd(const QJsonObject& step, const char* key, const char* alternative) {
  if (auto value = numberOf(step, key)) return value;
  return numberOf(step, alternative);
}

std::optional<int> finalSurgeConversion(TWattRun& run, const QString& targetType,
                                        const QString& valueType, double value) {
  if (targetType == "POWER")
    return valueType == "PERCENT" ? roundEven(value / 100.0 * run.ftp) : roundEven(value);
  return wattsForSpeed(run, valueType, value);
}

void readSecondaryTarget(const TWattRun& run, TLeg& leg, const QJsonObject& step) {
  const std::optional<QString> type = textOf(step, "secondaryTargetType");
  if (!type) return;
  const std::optional<double> value = numberOf(step, "secondaryTargetValue");
  const std::optional<double> low = numberOf(step, "secondaryTargetValueLow");
  const std::optional<double> high = numberOf(step, "secondaryTargetValueHigh");
  const bool range = low && high && *low > 0 && *high > 0;
  if (*type == "CADENCE") {
    if (range) leg.rpm = roundEven((*low + *high) / 2.0);
    else if (value) leg.rpm = roundEven(*value);
  } else if (*type == "HEART_RATE") {
    if (range) {
      leg.bpmMin = percentOfMax(run, *low);
      leg.bpmMax = percentOfMax(run, *high);
    } else if (value) {
      leg.bpmMin = leg.bpmMax = percentOfMax(run, *value);
    }
  }
}

std::unique_ptr<TLeg> importFinalSurgeStep(TWattRun& run, const QJsonObject& step,
                                           const QString& stepType) {
  auto leg = std::make_unique<TLeg>();
  leg->levelRatioEnd = leg->levelRatio5s = leg->levelRatio1m = -1;
  const std::optional<double> km = readDuration(run, *leg, step);
  if (const std::optional<QString> intensity = textOf(step, "intensity")) leg->position = *intensity;
  if (const std::optional<QString> title = textOf(step, "title")) leg->comment = *title;
  if (const std::optional<QString> comment = textOf(step, "comment")) leg->position = *comment;

  const QString targetType = textOf(step, "primaryTargetType").value_or(QString());
  if (!targetType.isEmpty()) checkTargetType(run, *leg, targetType);
  const std::optional<double> value = numberOf(step, "primaryTargetValue");
  const QString valueType = textOf(step, "primaryTargetValueType").value_or(QString());
  const std::optional<double> low = rangeEnd(step, "primaryTargetValueLow", "primaryTargetValueStart");
  const std::optional<double> high =
      rangeEnd(step, "primaryTargetValueHigh", "primaryTargetValueFinish");
  const bool powerOrSpeed = targetType == "POWER" || targetType == "SPEED";
  const bool ramp = stepType.toLower() == "workoutrampstep" && low && high && powerOrSpeed;

  if (ramp) {
    if (auto start = finalSurgeConversion(run, targetType, valueType, *low)) leg->levelRatio = *start;
    if (auto end = finalSurgeConversion(run, targetType, valueType, *high)) leg->levelRatioEnd = *end;
  } else if (const std::optional<double> single = singleValue(value, low, high)) {
    if (powerOrSpeed) {
      if (auto watts = finalSurgeConversion(run, targetType, valueType, *single))
        leg->levelRatio = *watts;
    } else if (targetType == "HEART_RATE") {
      leg->bpmMin = leg->bpmMax = percentOfMax(run, *single);
      leg->levelRatio = heartRateLevelRatio(leg->bpmMin);
    }
  }
  if (km && !ramp) leg->duration = secondsForKm(*km, run.speed.speedFor(leg->levelRatio));
  run.peak = std::max(run.peak, leg->levelRatio);
  setLegLevelFromWatts(*leg, run.ftp, run.riderRuns, 10000.0);
  readSecondaryTarget(run, *leg, step);
  return leg;
}

}  // namespace

int TPlatformJsonReaders::importFinalSurgeJSON(TExercise& exercise, const QString& path,
                                               int mode, const TRider* rider,
                                               const QString& text) {
  std::optional<QJsonObject> root;
  if (!recognised(text, kFinalSurgeStepTypes, root)) return kImportFailed;
  return runWattReader(exercise, path, mode, [&]() {
    if (!root) root = parseObject(text);
    const QJsonArray steps = nameAndDescribe(exercise, *root);
    TWattRun run(exercise, rider, path, 2688,
                 "For this FinalSurge-Training-File we can´t convert the following type into a "
                 "Zuduzi-Cycling-compatible info:");
    const TStepReader read = [&run](const QJsonObject& step) {
      return importFinalSurgeStep(run, step, textOf(step, "type").value_or(QString()));
    };

    TSequence* current = exercise.sequenceList.back().get();
    TLegList legs;
    for (const QJsonValue& element : steps) {
      const QJsonObject step = element.toObject();
      const QString type = textOf(step, "type").value_or(QString());
      const bool ramp = type == "WorkoutRampStep";
      const bool withSteps = !step.value("steps").toArray().isEmpty();
      if (type == "WorkoutStep" || (ramp && !withSteps)) {
        addLeg(run, legs, importFinalSurgeStep(run, step, ramp ? type : QString()));
        appendLegs(*current, legs);
      } else if (ramp || type == "WorkoutRepeatStep") {
        const int loops = loopsOf(numberOf(step, "repeatValue").value_or(1));
        // A single round stays in the current sequence.
        TSequence& repeat = loops < 2 ? *current : repeatSequence(exercise, current);
        if (loops >= 2) repeat.loops = loops;
        readRepeatSteps(run, step.value("steps").toArray(), legs, read);
        // A ramp holding steps is read as a ramp itself after them.
        if (ramp) addLeg(run, legs, importFinalSurgeStep(run, step, type));
        appendLegs(repeat, legs);
        if (loops >= 2) current = exercise.addSequence();
      }
    }
    return finishWattReader(exercise, path, mode, run.peak, "Error in json " + text,
                            translation::get(2690, "Error in JSON-Structure:") + " " + text +
                                ": " + translation::get(2100, "no ERG/MRC/ZWO-Data found."));
  });
}
