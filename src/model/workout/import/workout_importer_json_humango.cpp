// Humango workouts (a "workout" object with a "summary" and nested
// "blocks", targets by zone unit), Xert workouts (a "workout" array of
// intervals with start and end power in watts) and TrainerDay workouts (a
// "segments" array of arrays: minutes, start and end target, cadence, text,
// resistance).

#include "model/workout/import/platform_json_readers.h"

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

// Without a rider the FTP counts as 0, so the watt readers can go on; newestFtp in the
// TrainingPeaks reader throws in the same case.
int ftpOf(const TRider* rider) { return rider ? rider->getFTP(0) : 0; }

// The level of a leg in watts as these three readers give it.
void setWattLevel(TLeg& leg, const TRider* rider) {
  setLegLevelFromWatts(leg, ftpOf(rider), isRunner(rider), 10000.0);
}

// ---- Humango ----------------------------------------------------------------------------

struct THumangoRun {
  TExercise& exercise;
  const TRider* rider;
  const TImportSteps& steps;
  QString path;
  int mode;
  // HEARTRATE is the one value told apart. Another unit, or the empty text used when the summary
  // names none, leaves the target figures as they stand.
  QString zoneUnit;
  // Divisor for the percent figures, so it has to stay above 0; importHumangoJSON puts 180 here
  // when the rider gives no value of at least 1.
  int maxHeartRate;
  // Highest starting levelRatio so far, handed to finishWattReader once the blocks are read.
  int peak = 0;
};

// A range with both bounds is ridden at its middle, one with a single bound at that bound. The leg
// must arrive with levelRatioEnd at -1, because the heart-rate branch does not set it.
void readHumangoTarget(THumangoRun& run, TLeg& leg, const QJsonObject& range) {
  const std::optional<double> low = numberOf(range, "low");
  const std::optional<double> high = numberOf(range, "high");
  // A block without a target_range arrives here as an empty object and keeps the target its leg
  // already has.
  if (!low && !high) return;
  if (run.zoneUnit != "HEARTRATE") {
    // Bounds of 200 and 250 give 225; the end level of -1 marks a flat leg.
    leg.levelRatio = roundEven(low && high ? (*low + *high) / 2.0 : low ? *low : *high);
    leg.levelRatioEnd = -1;
    return;
  }
  // Heart rates come in beats per minute; legs hold percent of the maximum.
  const auto percent = [&](double bpm) { return roundEven(bpm / run.maxHeartRate * 100.0); };
  if (low && high) {
    // With a maximum of 180, a range of 126 to 144 bpm becomes 70 and 80 percent, and
    // heartRateLevelRatio is given their middle, 75.
    leg.bpmMin = percent(*low);
    leg.bpmMax = percent(*high);
    leg.levelRatio = heartRateLevelRatio(roundEven((leg.bpmMin + leg.bpmMax) / 2.0));
  } else {
    leg.bpmMin = percent(low ? *low : *high);
    // -1 says that there is no second bound, whichever of the two the range gave.
    leg.bpmMax = -1;
    leg.levelRatio = heartRateLevelRatio(leg.bpmMin);
  }
}

// One block as a leg; nullptr for a block whose measure cannot be ridden
// (posted, and the reader goes on).
std::unique_ptr<TLeg> importHumangoStep(THumangoRun& run, const QJsonObject& block) {
  // The leg is built outside the sequence, so a refused block leaves nothing behind in it.
  auto leg = std::make_unique<TLeg>();
  leg->levelRatioEnd = leg->levelRatio5s = leg->levelRatio1m = -1;
  if (const std::optional<QString> unit = textOf(block, "measurement_unit")) {
    if (*unit == "open") {
      // An open block gets half an hour, in seconds, unless it also carries a duration, which
      // replaces this value below.
      leg->duration = 1800;
    } else if (*unit != "second" && *unit != "distance") {
      const QString message =
          translation::get(2689, "For this Humango-Training-File we can´t convert the following "
                                 "type into a Zuduzi-Cycling-compatible info:") +
          " durationType:" + *unit + " in " + run.path;
      mlog::info(message);
      run.steps.postError(run.mode, message);
      return nullptr;
    }
  }
  if (const std::optional<double> duration = numberOf(block, "duration"))
    leg->duration = roundEven(*duration);
  if (const std::optional<QString> description = textOf(block, "description"))
    leg->comment = *description;
  if (const std::optional<QString> zone = textOf(block.value("zone_target").toObject(), "zone"))
    leg->position = *zone;
  // Zone "Z2" with type "warmup" gives "Z2: warmup". A type equal to the zone is not repeated, and
  // without a zone the type stands alone.
  if (const std::optional<QString> type = textOf(block, "type"); type && *type != leg->position)
    leg->position = leg->position.isEmpty() ? *type : leg->position + ": " + *type;
  const std::optional<double> cadenceMin = numberOf(block, "cadence_min");
  const std::optional<double> cadenceMax = numberOf(block, "cadence_max");
  // 80 and 90 give 85 rpm; a single bound is taken as it is, and with neither the leg keeps its
  // own default.
  if (cadenceMin && cadenceMax) leg->rpm = roundEven((*cadenceMin + *cadenceMax) / 2.0);
  else if (cadenceMin || cadenceMax) leg->rpm = roundEven(cadenceMin ? *cadenceMin : *cadenceMax);
  readHumangoTarget(run, *leg, block.value("target_range").toObject());
  // The target has to be in the leg by now: both the peak and the watt level are taken after
  // readHumangoTarget has set levelRatio.
  run.peak = std::max(run.peak, leg->levelRatio);
  setWattLevel(*leg, run.rider);
  return leg;
}

void addHumangoStep(THumangoRun& run, TSequence& sequence, const QJsonValue& block) {
  // A refused block comes back as nullptr and is left out; otherwise ownership of the leg passes
  // to the sequence.
  if (auto leg = importHumangoStep(run, block.toObject())) sequence.addLeg(std::move(leg));
}

// Recognised by its member (or, for a text that does not parse, its quoted
// name); nullopt with root unset when the text is not this format.
bool recognisedBy(const QString& text, const QString& key, std::optional<QJsonObject>& root,
                  bool anywhere) {
  // The parsed document is handed back through root so that an importer need not parse twice. An
  // unset root with a true result means broken text that mentions the key; the importer then
  // parses again to raise the parser's error while reading.
  root = tryParseObject(text);
  if (!root) return text.contains('"' + key + '"');
  // With anywhere set, the key may sit in a nested object; without it, only a member at the top
  // level counts.
  return anywhere ? findObjectWithKey(*root, key).has_value() : root->contains(key);
}

// Other platforms' documents hold a "workout" too (Xert); only one with a
// summary or blocks is taken for Humango's, so the trial of the formats goes
// on without a message.
bool humangoDocument(const QString& text, std::optional<QJsonObject>& root) {
  if (!recognisedBy(text, "workout", root, false)) return false;
  if (!root) return true;
  // A "workout" that is an array turns into an empty object here, so it has neither member and is
  // turned down. That is how a Xert document with its intervals at the top gets past this test.
  const QJsonObject workout = root->value("workout").toObject();
  return workout.contains("summary") || workout.contains("blocks");
}

}  // namespace

// Shares its test with importHumangoJSON, so a text accepted here is not turned away at the start
// of the import.
bool TPlatformJsonReaders::looksLikeHumango(const QString& text) {
  std::optional<QJsonObject> root;
  return humangoDocument(text, root);
}

// Looser than the Humango test: a "workout" at any depth and of any kind will do. Humango
// documents hold one as well, so this answer alone does not tell the two apart, and the order of
// the trials matters.
bool TPlatformJsonReaders::looksLikeXert(const QString& text) {
  std::optional<QJsonObject> root;
  return recognisedBy(text, "workout", root, true);
}

bool TPlatformJsonReaders::looksLikeTrainerDay(const QString& text) {
  std::optional<QJsonObject> root;
  return recognisedBy(text, "segments", root, true);
}

int TPlatformJsonReaders::importHumangoJSON(TExercise& exercise, const QString& path, int mode,
                                            const TRider* rider, const QString& text) {
  std::optional<QJsonObject> root;
  // A text of another format ends here, before runWattReader is entered and without a message of
  // its own.
  if (!humangoDocument(text, root)) return kImportFailed;
  mlog::info("Import-Humango: " + text);
  return runWattReader(exercise, path, mode, [&]() {
    if (!root) root = parseObject(text);
    const QJsonObject workout = requiredObject(*root, "workout");
    // Recognition is content with blocks alone, but reading needs the summary and, inside it, the
    // description object.
    const QJsonObject summary = requiredObject(workout, "summary");
    if (auto name = textOf(summary, "name")) exercise.name = *name;
    const QJsonObject description = requiredObject(summary, "description");
    if (auto general = textOf(description, "general")) exercise.description = *general;
    const int maxBPM = rider ? rider->getMaxBPM(0) : 0;
    THumangoRun run{exercise, rider, steps_, path, mode, textOf(summary, "zone_unit").value_or(QString()),
                    maxBPM < 1 ? 180 : maxBPM};
    // A missing list is an error with its own message; an empty one passes and simply adds no
    // legs.
    if (!workout.value("blocks").isArray())
      throw EJsonImport(translation::get(2673, "Humango-Workout has no structure to import"));

    // Relies on the exercise already holding a sequence, as back() on an empty list is undefined.
    TSequence* current = exercise.sequenceList.back().get();
    for (const QJsonValue& element : workout.value("blocks").toArray()) {
      const QJsonObject block = element.toObject();
      if (!block.value("blocks").isArray()) {
        addHumangoStep(run, *current, block);
        continue;
      }
      // Loops belong to a whole sequence, so a group needs one to itself; a current sequence that
      // is still empty is taken over. Step A, a group of B and C with repeat 3, then step D give
      // three sequences: A, B and C three times, D.
      if (!current->legList.empty()) current = exercise.addSequence();
      if (const std::optional<double> repeat = numberOf(block, "repeat"))
        current->loops = loopsOf(*repeat);
      for (const QJsonValue& inner : block.value("blocks").toArray())
        addHumangoStep(run, *current, inner);
      // Closes the group, so that a following plain step is not repeated with it.
      current = exercise.addSequence();
    }
    return finishWattReader(exercise, path, mode, run.peak);
  });
}

// ---- Xert ------------------------------------------------------------------------------

int TPlatformJsonReaders::importXertJSON(TExercise& exercise, const QString& path, int mode,
                                         const TRider* rider, const QString& text) {
  std::optional<QJsonObject> root;
  if (!recognisedBy(text, "workout", root, true)) return kImportFailed;
  return runWattReader(exercise, path, mode, [&]() {
    if (!root) root = parseObject(text);
    // The intervals sit in a "workout" array, at the top or inside the
    // workout object of a download.
    const std::optional<QJsonObject> holder = findObjectWithArray(*root, "workout");
    // If no object holds a "workout" array, the root stands in; the loop below then finds no
    // intervals, and finishWattReader is called with a peak of 0 and the texts for a failed file.
    const QJsonObject meta = holder.value_or(*root);
    if (auto name = textOf(meta, "name")) exercise.name = *name;
    if (auto description = textOf(meta, "description")) exercise.description = *description;
    if (auto rating = textOf(meta, "rating")) exercise.comment = *rating;
    // Rating "Hard" and focus "Climber" give "Hard-Climber"; either one alone is used without the
    // dash.
    if (auto focus = textOf(meta, "focus"))
      exercise.comment = exercise.comment.isEmpty() ? *focus : exercise.comment + "-" + *focus;
    int peak = 0;
    // The format is read as one flat list, so the intervals all go into this sequence and no loops
    // are set.
    TSequence& first = *exercise.sequenceList.front();
    for (const QJsonValue& element : meta.value("workout").toArray()) {
      const QJsonObject interval = element.toObject();
      TLeg& leg = *first.addLeg();
      if (auto name = textOf(interval, "name")) leg.comment = *name;
      leg.levelRatio = roundEven(requiredNumber(interval, "power_start"));
      leg.levelRatioEnd = roundEven(requiredNumber(interval, "power_end"));
      // Compared after rounding, so 199.8 to 200.2 watts counts as a flat leg at 200 and not as a
      // ramp.
      if (leg.levelRatioEnd == leg.levelRatio) leg.levelRatioEnd = -1;
      leg.duration = roundEven(requiredNumber(interval, "duration"));
      // The end counts too: a ramp from 150 to 250 has its peak at 250. The -1 of a flat leg
      // cannot win, since peak starts at 0.
      peak = std::max({peak, leg.levelRatio, leg.levelRatioEnd});
      setWattLevel(leg, rider);
    }
    return finishWattReader(exercise, path, mode, peak, "Error in file " + path,
                            translation::get(2094, "Error in file") + " " + path + ": " +
                                translation::get(2687, "No Xert-Json found."));
  });
}

// ---- TrainerDay --------------------------------------------------------------------------

namespace {

// A field of a segment as a number; nullopt for null, for a missing field
// and for the tag list standing in its place.
std::optional<double> fieldNumber(const QJsonArray& segment, int index) {
  if (index >= segment.size()) return std::nullopt;
  const QJsonValue value = segment.at(index);
  if (value.isArray()) return std::nullopt;
  // The value is wrapped in an object so that numberOf can be used, which keeps the reading of
  // numbers the same as for named members.
  QJsonObject holder;
  holder.insert("field", value);
  return numberOf(holder, "field");
}

double requiredField(const QJsonArray& segment, int index) {
  const std::optional<double> value = fieldNumber(segment, index);
  if (!value) throw EJsonImport(QString("segment field %1 is missing").arg(index));
  return *value;
}

// The first text inside the segment's tag list.
std::optional<QString> tagText(const QJsonValue& value) {
  // Searches depth first: [null, ["sprint"]] gives "sprint", while numbers and null are passed
  // over.
  if (value.isString()) return value.toString();
  if (!value.isArray()) return std::nullopt;
  for (const QJsonValue& element : value.toArray())
    if (auto text = tagText(element)) return text;
  return std::nullopt;
}

struct TTrainerDayRun {
  TExercise& exercise;
  const TRider* rider;
  int peak = 0;
};

// bpmErg and ratioExercise decide how the targets are read, so the importer must set both before
// the first segment.
void importTrainerDayStep(TTrainerDayRun& run, TSequence& sequence, const QJsonArray& segment) {
  TLeg& leg = *sequence.addLeg();
  // Minutes become seconds: 1.5 gives 90.
  leg.duration = roundEven(requiredField(segment, 0) * 60.0);
  const double start = requiredField(segment, 1);
  const std::optional<double> end = fieldNumber(segment, 2);
  // A missing end, or one equal to the start, means a steady segment.
  const bool differs = end && *end != start;
  if (run.exercise.bpmErg) {
    leg.bpmMin = roundEven(start);
    leg.bpmMax = differs ? roundEven(*end) : leg.bpmMin;
    leg.levelRatio = heartRateLevelRatio(leg.bpmMin);
  } else {
    leg.levelRatio = roundEven(start);
    leg.levelRatioEnd = differs ? roundEven(*end) : -1;
  }
  leg.levelRatio5s = leg.levelRatio1m = -1;
  if (const std::optional<double> rpm = fieldNumber(segment, 3)) leg.rpm = roundEven(*rpm);
  // A number in the text field is kept as its digits; a list here is left to the tag search below.
  if (segment.size() > 5 && !segment.at(5).isNull() && !segment.at(5).isArray()) {
    const QJsonValue text = segment.at(5);
    leg.comment = text.isString() ? text.toString() : QString::number(text.toDouble());
  }
  if (const std::optional<double> resistance = fieldNumber(segment, 7))
    leg.levelResistance = roundEven(*resistance);
  // The tag list has no fixed place, so the first field that is a list is used. The search stops
  // there even if that list holds no text.
  for (const QJsonValue& field : segment) {
    if (!field.isArray()) continue;
    if (auto tag = tagText(field))
      leg.comment = leg.comment.isEmpty() ? *tag : leg.comment + ": " + *tag;
    break;
  }
  run.peak = std::max(run.peak, leg.levelRatio);
  // A percent target is a level already; otherwise the figure is handled as watts and set against
  // the rider's FTP.
  if (run.exercise.ratioExercise) TImportSteps::setLegLevelFromPercent(leg, leg.levelRatio);
  else setWattLevel(leg, run.rider);
}

}  // namespace

int TPlatformJsonReaders::importTrainerDayJSON(TExercise& exercise, const QString& path,
                                               int mode, const TRider* rider,
                                               const QString& text) {
  std::optional<QJsonObject> root;
  if (!recognisedBy(text, "segments", root, true)) return kImportFailed;
  return runWattReader(exercise, path, mode, [&]() {
    if (!root) root = parseObject(text);
    const QJsonObject meta = findObjectWithKey(*root, "segments").value_or(*root);
    bool namedByWorkoutName = false;
    if (auto title = textOf(meta, "title")) {
      exercise.name = *title;
    } else if (auto workoutName = textOf(meta, "workoutName")) {
      exercise.name = *workoutName;
      // A document named by workoutName instead of title is read in percent of FTP even if it
      // states no metric.
      namedByWorkoutName = true;
    }
    if (auto zone = textOf(meta, "dominantZone")) exercise.comment = *zone;
    if (auto description = textOf(meta, "description")) exercise.description = *description;
    if (auto author = textOf(meta, "author")) exercise.author = *author;
    // Searched from the root because the metric need not sit in the object that holds the
    // segments.
    const std::optional<QJsonObject> metricHolder = findObjectWithKey(*root, "intensityMetric");
    const QString metric =
        metricHolder ? textOf(*metricHolder, "intensityMetric").value_or(QString()) : QString();
    if (metric == "percentOfHr") exercise.bpmErg = true;
    else exercise.ratioExercise = metric == "percentOfFtp" || namedByWorkoutName;

    TTrainerDayRun run{exercise, rider};
    TSequence& first = *exercise.sequenceList.front();
    for (const QJsonValue& segment : meta.value("segments").toArray()) {
      // One entry that is no list ends the whole import instead of being skipped.
      if (!segment.isArray()) throw EJsonImport("a segment is no list");
      importTrainerDayStep(run, first, segment.toArray());
    }
    return finishWattReader(exercise, path, mode, run.peak);
  });
}
