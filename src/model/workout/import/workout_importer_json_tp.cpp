// TrainingPeaks workout structure (a "Structure" array of steps and
// repetitions, targets in percent of FTP, of threshold speed or of heart
// rate, lengths in time or distance) and the intervals.icu workout document
// (a "steps" array with power, cadence and heart-rate targets and "reps"
// blocks).

#include "model/workout/import/platform_json_readers.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/workout/exercise.h"
#include "model/workout/import/json_import_support.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <exception>

using namespace json_import;

namespace {

// What the element before was; readStructureElement decides by it whether a plain step joins the
// open sequence. None holds until the first element is read.
enum class TStepKind { None, Single, WarmCool, Repetition };

// The state of one TrainingPeaks reading run.
struct TTpRun {
  TTpRun(TExercise& exercise, const TRider* rider)
      : exercise(exercise), rider(rider), speed(rider) {}
  TExercise& exercise;
  const TRider* rider;
  TRunSpeedModel speed;
  // Chooses the unit readTarget accepts: percent of threshold speed for a run, percent of FTP
  // otherwise.
  bool isRun = false;
  int peak = 0;
  TStepKind previous = TStepKind::None;
};

// Called for distance steps alone, whose time cannot be worked out without the rider; steps in
// time need none.
int newestFtp(const TRider* rider) {
  if (!rider) throw EJsonImport("no rider for a distance step");
  return rider->getFTP(0);
}

// Metres of a distance length; nullopt for a length in time.
std::optional<double> metresOf(const QString& unit, double value) {
  // Expects the unit in lower case, as readStep passes it. A unit not listed here also gives
  // nullopt, and its value is then taken as seconds.
  if (unit == "meter") return value;
  if (unit == "mile") return value * 1609.73;
  if (unit == "yard") return value / 1.09361;
  if (unit == "kilometer") return value * 1000;
  return std::nullopt;
}

// The leg's duration from the step's length; a distance is ridden at the
// leg's target (speed model for a bike, threshold pace for a run).
int importTrainingPeaksLength(TTpRun& run, const TLeg& leg, const QString& unit, double value) {
  // The leg's target must be set before this call, because a distance turns into time through
  // levelRatio.
  const std::optional<double> metres = metresOf(unit, value);
  if (!metres) return roundEven(value);
  if (run.exercise.isBike()) {
    // At an FTP of 250 and a level of 80 the speed model is asked for 200 watts. A ramp counts
    // with its starting level.
    const int watts = roundEven(newestFtp(run.rider) * leg.levelRatio / 100.0);
    return secondsForKm(*metres / 1000.0, run.speed.speedFor(watts));
  }
  if (run.exercise.sportType.toLower() == "run") {
    // The FTP of a runner is the threshold time per kilometre.
    const double percent =
        leg.levelRatioEnd == -1 ? leg.levelRatio : (leg.levelRatio + leg.levelRatioEnd) / 2.0;
    // Guards the division below: a level of 0 would mean an endless pace.
    if (!(percent > 0)) throw EJsonImport("no pace for a distance step");
    // A threshold of 240 seconds per kilometre at 80 percent gives 300, so 5000 metres last 1500
    // seconds. A higher percent means a shorter time.
    const int pace = roundEven(newestFtp(run.rider) / (percent / 100.0));
    return roundEven(*metres / 1000.0 * pace);
  }
  return roundEven(*metres * leg.levelRatio / 1000.0);
}

void readTarget(TTpRun& run, TLeg& leg, const QJsonObject& step, const QString& intensityClass) {
  const QJsonObject target = requiredObject(step, "IntensityTarget");
  const QString unit = textOf(target, "Unit").value_or(QString());
  const bool heartRate = unit == "PercentOfThresholdHr" || unit == "PercentOfMaxHr";
  const QString power = run.isRun ? "PercentOfThresholdSpeed" : "PercentOfFtp";
  // The one refusal with its own exception type, so that the importer can name the unit in its
  // message. A run with targets in percent of FTP ends here too.
  if (!heartRate && unit != power) throw ERefusedType(unit);

  if (heartRate) {
    // Heart-rate targets are read from the single Value, even if the step has a range as well.
    leg.bpmMin = leg.bpmMax = roundEven(requiredNumber(target, "Value"));
    leg.levelRatio = heartRateLevelRatio(leg.bpmMin);
    // One heart-rate step is enough to mark the whole exercise.
    run.exercise.bpmErg = true;
    return;
  }
  const std::optional<double> min = numberOf(target, "MinValue");
  const std::optional<double> max = numberOf(target, "MaxValue");
  // A warm-up climbs from the low to the high bound and a cool-down goes the other way: 50 to 75
  // is ridden as 75 down to 50. Other classes use Value, even if they carry a range.
  if (min && max && intensityClass == "WarmUp") {
    leg.levelRatio = TImportSteps::levelPercent(*min);
    leg.levelRatioEnd = TImportSteps::levelPercent(*max);
  } else if (min && max && intensityClass == "CoolDown") {
    leg.levelRatio = TImportSteps::levelPercent(*max);
    leg.levelRatioEnd = TImportSteps::levelPercent(*min);
  } else {
    leg.levelRatio = TImportSteps::levelPercent(requiredNumber(target, "Value"));
  }
}

// The middle of a range comes first, then the single value; 0 is returned when the step has no
// cadence target.
int cadenceOf(const QJsonObject& step) {
  const QJsonObject cadence = step.value("CadenceTarget").toObject();
  const std::optional<double> min = numberOf(cadence, "MinValue");
  const std::optional<double> max = numberOf(cadence, "MaxValue");
  if (min && max) return roundEven((*min + *max) / 2.0);
  if (const std::optional<double> value = numberOf(cadence, "Value")) return roundEven(*value);
  return 0;
}

// A warm-up named "Easy spin" is called just that on its own, but "WarmUp Easy spin" inside a
// repetition. Without a name the class stands alone, and notes follow after a colon.
QString commentOf(const QJsonObject& step, const QString& intensityClass, bool inRepetition) {
  const std::optional<QString> name = textOf(step, "Name");
  QString comment = intensityClass;
  if (name) {
    const bool warmCool = intensityClass == "WarmUp" || intensityClass == "CoolDown";
    comment = !inRepetition && warmCool ? *name : intensityClass + " " + *name;
  }
  if (const std::optional<QString> notes = textOf(step, "Notes")) {
    QString text = *notes;
    // The notes carry line breaks as a backslash and an n, two characters, which become real ones
    // here.
    comment += ": " + text.replace("\\n", "\r\n");
  }
  return comment;
}

// The order matters: the target is read before the length, which needs it for distances, and the
// leg joins the sequence last, so a step that throws leaves no half-filled leg.
void readStep(TTpRun& run, TSequence& sequence, const QJsonObject& step, bool inRepetition) {
  const QString intensityClass = textOf(step, "IntensityClass").value_or(QString());
  auto leg = std::make_unique<TLeg>();
  readTarget(run, *leg, step, intensityClass);
  leg->levelRatio5s = leg->levelRatio1m = -1;
  leg->rpm = cadenceOf(step);
  const QJsonObject length = requiredObject(step, "Length");
  leg->duration = importTrainingPeaksLength(
      run, *leg, textOf(length, "Unit").value_or(QString()).toLower(),
      requiredNumber(length, "Value"));
  TImportSteps::setLegLevelFromPercent(*leg, leg->levelRatio);
  run.peak = std::max(run.peak, leg->levelRatio);
  leg->comment = commentOf(step, intensityClass, inRepetition);
  sequence.addLeg(std::move(leg));
}

void readStructureElement(TTpRun& run, const QJsonObject& element) {
  const QJsonObject length = requiredObject(element, "Length");
  const QString unit = textOf(length, "Unit").value_or(QString());
  if (unit == "Repetition") {
    // Recorded so that a plain step after the repetition opens a sequence of its own and is not
    // looped with it.
    run.previous = TStepKind::Repetition;
    TSequence& sequence = TImportSteps::freshSequence(run.exercise);
    sequence.loops = loopsOf(requiredNumber(length, "Value"));
    for (const QJsonValue& step : requiredArray(element, "Steps"))
      readStep(run, sequence, step.toObject(), true);
    return;
  }
  // A top-level element with another unit is passed over without a message, and the kind of the
  // element before it stays in force.
  if (unit != "Second" && unit != "Meter" && unit != "Mile") return;
  const QString intensityClass = textOf(element, "IntensityClass").value_or(QString());
  const bool warmCool = intensityClass == "WarmUp" || intensityClass == "CoolDown";
  // Plain steps in a row share a sequence, while a warm-up or cool-down stands alone, also against
  // the step after it. WarmUp, two plain steps, a repetition and a plain step give four sequences.
  const bool continues =
      !warmCool && (run.previous == TStepKind::None || run.previous == TStepKind::Single);
  TSequence& sequence =
      continues ? *run.exercise.sequenceList.back() : TImportSteps::freshSequence(run.exercise);
  if (warmCool) sequence.name = intensityClass;
  run.previous = warmCool ? TStepKind::WarmCool : TStepKind::Single;
  sequence.loops = 1;
  readStep(run, sequence, element, false);
}

// A flat first leg named as a warm-up rises, a flat last leg named as a
// cool-down falls, by 20 % around its target. True when a leg changed.
bool shapeWarmUpCoolDown(TExercise& exercise) {
  bool changed = false;
  if (exercise.sequenceList.empty()) return false;
  TSequence& first = *exercise.sequenceList.front();
  if (!first.legList.empty()) {
    TLeg& leg = *first.legList.front();
    // The space is needed for a match: a step named "Warm up" is shaped, one that carries just the
    // class WarmUp is not. A leg that already has an end level keeps its ramp.
    if (leg.comment.toLower().contains("warm up") && leg.levelRatioEnd == -1) {
      // 60 becomes a rise from 50 to 70. The floor of 10 moves the whole ramp: 15 gives 10 to 30.
      leg.levelRatio = std::max(leg.levelRatio - 10, 10);
      leg.levelRatioEnd = leg.levelRatio + 20;
      changed = true;
    }
  }
  TSequence& last = *exercise.sequenceList.back();
  if (!last.legList.empty()) {
    TLeg& leg = *last.legList.back();
    // If one leg is both first and last and was shaped above, its end level is no longer -1 and it
    // is not shaped twice.
    if (leg.comment.toLower().contains("cool down") && leg.levelRatioEnd == -1) {
      // 60 becomes a fall from 70 to 50; here the floor of 10 holds the end alone.
      leg.levelRatio += 10;
      leg.levelRatioEnd = std::max(leg.levelRatio - 20, 10);
      changed = true;
    }
  }
  return changed;
}

// Lines that are given win over the file, which is read when there are none and a path is known.
// The lines are joined without a separator.
QString joinedText(const QString& path, const QStringList& lines) {
  if (lines.isEmpty() && !path.isEmpty()) return TFileUtils::readFileUTF8(path).join(QString());
  return lines.join(QString());
}

}  // namespace

bool TPlatformJsonReaders::looksLikeTrainingPeaks(const QString& text) {
  // A text that does not parse is reported by the reader with the parser's
  // message.
  const std::optional<QJsonObject> root = tryParseObject(text);
  // Says yes to broken text of any kind, so a format tried after this one would not get to see it.
  return !root || root->contains("Structure");
}

int TPlatformJsonReaders::importTrainingPeaksJSON(TExercise& exercise, const QString& path,
                                                  const TRider* rider, int mode,
                                                  bool showMessages, bool keepWarmUpCoolDown,
                                                  const QStringList& lines,
                                                  const QString& prefix) {
  // Silences the posted messages, not the log; a mode of 2 or more and the mode -2 stay quiet
  // whatever the caller asks for.
  const bool messages = showMessages && mode < 2 && mode != -2;
  int result = kImported;
  steps_.startImport();
  try {
    const QJsonObject root = parseObject(joinedText(path, lines));
    // Checked before the exercise is touched. Failures further down leave it with whatever was
    // read up to then.
    if (!root.contains("Structure")) {
      mlog::info("no structure to import");
      return kImportFailed;
    }
    markKeepingSimple(exercise, true, true);
    steps_.setSportTypeFromRider(exercise);
    TTpRun run(exercise, rider);
    if (const std::optional<QString> title = textOf(root, "Title")) exercise.name = *title;
    // Has to be known before the first element, as readTarget checks units by it; the sport type
    // set here also overrides the one taken from the rider.
    run.isRun = textOf(root, "Type") == QString("Run");
    if (run.isRun) exercise.sportType = "Run";
    for (const QJsonValue& element : requiredArray(root, "Structure"))
      readStructureElement(run, element.toObject());
    TImportSteps::checkLegDurations(exercise);
    // Shaping waits until the legs are complete, since it looks at the first and the last. Only a
    // caller with mode -2 learns from the result that a leg changed.
    if (!keepWarmUpCoolDown && shapeWarmUpCoolDown(exercise) && mode == -2) result = kKeptShaping;
    steps_.setMaxLevelRatioDisplay(exercise, run.peak);
    exercise.autoSetExerciseType();
  } catch (const ERefusedType& e) {
    mlog::info("json-parsing not possible because of unknown Unit-type: " + e.text());
    if (messages)
      steps_.postError(mode, translation::get(2190, "TrainingPeaks-Workout has no structure to "
                                                    "import") +
                                 ": Unit-Type " + e.text());
    return kImportFailed;
  } catch (const std::exception& e) {
    mlog::info("json-parsing not possible: " + messageOf(e));
    if (messages)
      steps_.postError(mode, translation::get(2099, "Unknown Import-Format in") + " " + path +
                                 "|" + messageOf(e) + "|" + steps_.supportRequestText());
    return kImportFailed;
  }
  // The document's own text is not read into the description, so an empty one is filled from the
  // planned workout when an import ID is known.
  if (mode < 2 && exercise.description.isEmpty() && !ctx_.lastWorkoutImportID().isEmpty())
    exercise.description = ctx_.plannedWorkoutDescription(ctx_.lastWorkoutImportID());
  // Mode -2 ends with the filled exercise: no display is requested and no name is given.
  if (mode == -2) return result;
  steps_.requests().prepareDisplay = true;
  steps_.nameImported(exercise, prefix, true);
  return result;
}

// ---- intervals.icu ----------------------------------------------------------------

namespace {

struct TIntervalsRun {
  TExercise& exercise;
  // The first FTP is used when it is above 0, otherwise the second; they serve to turn watts into
  // percent.
  int ftp1;
  int ftp2;
  int peak = 0;
};

void readIntervalsPower(TIntervalsRun& run, TLeg& leg, const QJsonObject& power, bool ramp) {
  const QString units = textOf(power, "units").value_or(QString());
  const std::optional<double> value = numberOf(power, "value");
  const std::optional<double> start = numberOf(power, "start");
  const std::optional<double> end = numberOf(power, "end");
  // A ramp needs both ends; one that lacks an end falls back to the single value and stays flat.
  if (ramp && start && end) {
    leg.levelRatio = roundEven(*start);
    leg.levelRatioEnd = roundEven(*end);
  } else if (value) {
    leg.levelRatio = roundEven(*value);
  } else if (start && end) {
    // A range on a flat step ("88-94%") is ridden at its middle.
    leg.levelRatio = roundEven((*start + *end) / 2.0);
  }
  // The flag belongs to the exercise, so with mixed units the last step read decides it. Unknown
  // units leave both the flag and the leg's level alone.
  if (units == "%ftp") {
    run.exercise.ratioExercise = true;
    TImportSteps::setLegLevelFromPercent(leg, leg.levelRatio);
  } else if (units == "w") {
    run.exercise.ratioExercise = false;
    // 200 watts at an FTP of 250 give a level of 80, while levelRatio keeps the 200. The check for
    // a positive FTP also keeps the division from meeting 0.
    const int ftp = run.ftp1 > 0 ? run.ftp1 : run.ftp2;
    TImportSteps::setLegLevelFromPercent(
        leg, ftp > 0 ? roundEven(leg.levelRatio * 100.0 / ftp) : leg.levelRatio);
  }
  run.peak = std::max(run.peak, leg.levelRatio);
}

void readIntervalsHeartRate(TIntervalsRun& run, TLeg& leg, const QJsonObject& hr) {
  const std::optional<double> start = numberOf(hr, "start");
  const std::optional<double> end = numberOf(hr, "end");
  if (start && end) {
    // When heart rate steers the exercise, 130 to 150 becomes a single target of 140; otherwise
    // both bounds are kept as a band.
    if (run.exercise.bpmErg) {
      leg.bpmMin = leg.bpmMax = roundEven((*start + *end) / 2.0);
    } else {
      leg.bpmMin = roundEven(*start);
      leg.bpmMax = roundEven(*end);
    }
  } else if (const std::optional<double> value = numberOf(hr, "value")) {
    leg.bpmMin = leg.bpmMax = roundEven(*value);
  }
}

bool isTrue(const QJsonValue& value) {
  // Accepts the boolean and the text "true"; a missing member counts as false.
  return value.toBool() || value.toString() == "true";
}

void importIntervalsStep(TIntervalsRun& run, TSequence& sequence, const QJsonObject& step) {
  TLeg& leg = *sequence.addLeg();
  leg.duration = roundEven(requiredNumber(step, "duration"));
  if (const std::optional<QString> text = textOf(step, "text")) leg.comment = *text;
  const bool ramp = isTrue(step.value("ramp"));
  // Noted because power takes precedence: heart rate sets the level below only if the step has no
  // power target.
  const bool hasPower = step.value("power").isObject();
  if (hasPower) readIntervalsPower(run, leg, step.value("power").toObject(), ramp);
  const QJsonObject cadence = step.value("cadence").toObject();
  const std::optional<double> start = numberOf(cadence, "start");
  const std::optional<double> end = numberOf(cadence, "end");
  if (start && end) leg.rpm = roundEven((*start + *end) / 2.0);
  else if (const std::optional<double> value = numberOf(cadence, "value")) leg.rpm = roundEven(*value);
  if (step.value("hr").isObject()) {
    readIntervalsHeartRate(run, leg, step.value("hr").toObject());
    if (run.exercise.bpmErg && !hasPower) {
      leg.levelRatio = heartRateLevelRatio(leg.bpmMin);
      TImportSteps::setLegLevelFromPercent(leg, leg.levelRatio);
      run.peak = std::max(run.peak, leg.levelRatio);
    }
  }
}

}  // namespace

bool TPlatformJsonReaders::looksLikeIntervals(const QString& text) {
  // The reader fails without a word, so only a document it can start on
  // counts.
  const std::optional<QJsonObject> root = tryParseObject(text);
  return root && root->value("steps").isArray() && root->value("sportSettings").isObject();
}

int TPlatformJsonReaders::importIntervalsJSON(TExercise& exercise, const QString& path,
                                              const QString& text, const QString& prefix) {
  steps_.startImport();
  try {
    // A text that is passed in wins; the file is read when it is empty and a path is given.
    const QJsonObject root =
        parseObject(text.isEmpty() && !path.isEmpty() ? joinedText(path, {}) : text);
    markKeepingSimple(exercise, true, false);
    steps_.setSportTypeFromRider(exercise);
    if (const std::optional<QString> description = textOf(root, "description"))
      exercise.comment = *description;
    const QJsonValue id = requiredObject(root, "sportSettings").value("id");
    if (id.isUndefined() || id.isNull()) throw EJsonImport("'id' is missing");
    // Written with 17 digits because the default of six would turn 1234567 into 1.23457e+06.
    exercise.name = id.isDouble() ? QString::number(id.toDouble(), 'g', 17) : id.toString();
    // Must be set before the steps are read, since it decides how their heart-rate targets are
    // used.
    exercise.bpmErg = textOf(root, "target") == QString("HR");
    TIntervalsRun run{exercise, ctx_.ftp1(), ctx_.ftp2()};
    // Null means that no sequence is open for plain steps; one is added when such a step turns up,
    // so none is left empty between two blocks.
    TSequence* current = nullptr;
    for (const QJsonValue& element : requiredArray(root, "steps")) {
      const QJsonObject step = element.toObject();
      if (step.contains("reps")) {
        TSequence& block = *exercise.addSequence();
        // A plain step, a block with 3 reps and another plain step give three sequences, of which
        // the middle one loops three times.
        block.loops = loopsOf(requiredNumber(step, "reps"));
        for (const QJsonValue& inner : requiredArray(step, "steps"))
          importIntervalsStep(run, block, inner.toObject());
        current = nullptr;  // the next plain step starts a new sequence
        continue;
      }
      if (!current) current = exercise.addSequence();
      importIntervalsStep(run, *current, step);
    }
    TImportSteps::checkLegDurations(exercise);
    steps_.setMaxLevelRatioDisplay(exercise, run.peak);
  } catch (const std::exception& e) {
    // A failure goes to the log and the return value alone; no message is posted, unlike in the
    // TrainingPeaks reader.
    mlog::info("json-parsing not possible: " + messageOf(e));
    return kImportFailed;
  }
  steps_.requests().prepareDisplay = true;
  steps_.nameImported(exercise, prefix, false);
  return kImported;
}
