// The platform workout JSON in the dispatcher: each platform's workout is
// recognised by the trial of the formats and by the word in its name; and
// the readers stay bounded and answer with a result on malformed, deeply
// nested, huge-number and member-missing documents.

#include "import_window_fake.h"
#include "platform_json_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <random>

namespace {

// A row ties a document to the structure and the FTP it is tested with, so text, structure and ftp
// have to be changed together. The texts are also the seeds of the generated variants further
// down.
struct TPlatformCase {
  const char* word;      // in the file name when chosen by name
  const char* tryName;   // how the trial of the formats names its reader
  const char* text;
  const char* structure;
  int ftp;
};

// The order of the rows counts. A test below picks out TrainerDay as index 5, and the variants
// draw from one random stream across all rows, so a row put in or moved shifts that index and
// changes the documents generated after it.
const TPlatformCase kPlatforms[] = {
    {"trainingpeaks", "TP", fixture::kTrainingPeaksBike, fixture::kTrainingPeaksBikeStructure, 250},
    {"intervals", "Intervals", fixture::kIntervals, fixture::kIntervalsStructure, 250},
    {"garmin", "Garmin", fixture::kGarmin, fixture::kGarminStructure, 200},
    {"humango", "Humango", fixture::kHumango, fixture::kHumangoStructure, 250},
    {"finalsurge", "FinalSurge", fixture::kFinalSurge, fixture::kFinalSurgeStructure, 200},
    {"trainerday", "TrainerDay", fixture::kTrainerDay, fixture::kTrainerDayStructure, 250},
    {"xert", "XERT", fixture::kXert, fixture::kXertStructure, 250},
};

class PlatformChain : public ::testing::Test {
protected:
  // Each window gets the same import date, whatever day the test runs, and a rider with the FTP of
  // the case. It has to run before the import, since the expected structures belong to that FTP.
  void prepare(TFakeImportWindow& window, int ftp) {
    window.importDate = TDateTimeUtils::encodeDate(2026, 3, 14);
    window.makeRider(1, "Road", ftp);
  }
  QTemporaryDir dir;
};

TEST_F(PlatformChain, TheTrialOfTheFormatsImportsEachPlatformsWorkout) {
  for (const TPlatformCase& c : kPlatforms) {
    TFakeImportWindow window;
    prepare(window, c.ftp);
    TWorkoutImporter importer(window);
    // The replacement works on the finished name: plan_TP.json becomes plan_tp.json, while names
    // without a capital TP, such as plan_Garmin.json, stay as they are.
    const QString path = writeText(dir, QString("plan_%1.json").arg(c.tryName).replace("TP", "tp"),
                                   c.text);
    importFile(importer, window, path);
    // Fatal, because the next line dereferences the workout. A failure here also ends the loop, so
    // the platforms after this one go unchecked in that run.
    ASSERT_NE(window.exercise(), nullptr) << c.tryName;
    EXPECT_EQ(structureOf(*window.exercise()), c.structure) << c.tryName;
    // Readers tried before the right one pass without a word to the rider.
    EXPECT_TRUE(window.errorTexts().isEmpty()) << c.tryName << ": " << window.errorTexts().join("; ");
    // Exactly one call: a second one would mean that the steps after an import ran twice for the
    // same file.
    EXPECT_EQ(window.calls.count("showMediaSelector"), 1) << c.tryName;
  }
}

TEST_F(PlatformChain, TheWordInTheNameChoosesTheReader) {
  for (const TPlatformCase& c : kPlatforms) {
    TFakeImportWindow window;
    prepare(window, c.ftp);
    TWorkoutImporter importer(window);
    // The word sits in the middle of the name, as in My_garmin_Plan.json, so it has to be found
    // inside the name and not just at its start.
    const QString path = writeText(dir, QString("My_%1_Plan.json").arg(c.word), c.text);
    importFile(importer, window, path);
    ASSERT_NE(window.exercise(), nullptr) << c.word;
    EXPECT_EQ(structureOf(*window.exercise()), c.structure) << c.word;
    EXPECT_TRUE(window.errorTexts().isEmpty()) << c.word;
    EXPECT_TRUE(window.called("rearrangeQuickPanel"));
    EXPECT_EQ(window.calls.count("showMediaSelector"), 1) << c.word;
  }
  // Named for one platform, another's workout (or a JSON of no platform) is
  // read by none: the not-recognised message, and the current workout stays.
  for (const TPlatformCase& c : kPlatforms) {
    // c is a reference into the table, so comparing addresses tells whether this is the TrainerDay
    // row. That row gets the Garmin text and every other row the TrainerDay text, so no row is
    // ever given its own format. With the second text this makes two refused imports for each
    // platform.
    for (const char* text : {&c == &kPlatforms[5] ? fixture::kGarmin : fixture::kTrainerDay,
                             R"({"name": "no workout", "list": [1, 2]})"}) {
      TFakeImportWindow window;
      prepare(window, 250);
      // The reference is kept so that the check after the import can compare addresses: the very
      // same object must still be current, not an equal copy.
      TExercise& previous = window.giveCurrent("previous");
      TWorkoutImporter importer(window);
      const QString path = writeText(dir, QString("%1_other.json").arg(c.word), text);
      importFile(importer, window, path);
      EXPECT_EQ(window.exercise(), &previous) << c.word << ": " << text;
      // Comparing the whole list also proves that there is just one message, with the full path in
      // it.
      EXPECT_EQ(window.errorTexts(), QStringList{"Unknown Import-Format in " + path}) << c.word << ": " << text;
      EXPECT_FALSE(window.called("showMediaSelector")) << c.word;
    }
  }
  // Without a word, a JSON that no reader recognises keeps the workout too.
  TFakeImportWindow window;
  prepare(window, 250);
  TExercise& previous = window.giveCurrent("previous");
  TWorkoutImporter importer(window);
  const QString path = writeText(dir, "plan.json", R"({"name": "no workout", "list": [1, 2]})");
  importFile(importer, window, path);
  EXPECT_EQ(window.exercise(), &previous);
  // Fatal, since the next line reads element 0.
  ASSERT_EQ(window.errorTexts().size(), 1);
  EXPECT_TRUE(window.errorTexts()[0].startsWith("Can´t find a known and importable JSON-Format")) << window.errorTexts()[0];
}

// ---- robustness ---------------------------------------------------------------------------

using TReaderCall = std::function<int(TPlatformJsonReaders&, TExercise&, const TRider*, const QString&)>;

// The readers take their arguments in different orders and numbers. These lambdas give them one
// signature, so that any document can be sent through every reader, also through those of other
// platforms.
const std::pair<const char*, TReaderCall> kReaders[] = {
    {"TrainingPeaks",
     [](TPlatformJsonReaders& r, TExercise& e, const TRider* rider, const QString& text) {
       // This reader takes a list of texts, hence the braces around the single document.
       return r.importTrainingPeaksJSON(e, "/w/f.sptx", rider, 0, true, false, {text}, "TP");
     }},
    {"Intervals",
     [](TPlatformJsonReaders& r, TExercise& e, const TRider*, const QString& text) {
       // The rider is left unnamed because this reader has no parameter for it.
       return r.importIntervalsJSON(e, "/w/f.sptx", text, "IT");
     }},
    {"Garmin", [](TPlatformJsonReaders& r, TExercise& e, const TRider* rider,
                  const QString& text) { return r.importGarminJSON(e, "/w/f.sptx", 0, rider, text); }},
    {"Humango", [](TPlatformJsonReaders& r, TExercise& e, const TRider* rider,
                   const QString& text) { return r.importHumangoJSON(e, "/w/f.sptx", 0, rider, text); }},
    {"FinalSurge",
     [](TPlatformJsonReaders& r, TExercise& e, const TRider* rider, const QString& text) {
       return r.importFinalSurgeJSON(e, "/w/f.sptx", 0, rider, text);
     }},
    {"TrainerDay",
     [](TPlatformJsonReaders& r, TExercise& e, const TRider* rider, const QString& text) {
       return r.importTrainerDayJSON(e, "/w/f.sptx", 0, rider, text);
     }},
    {"Xert", [](TPlatformJsonReaders& r, TExercise& e, const TRider* rider,
                const QString& text) { return r.importXertJSON(e, "/w/f.sptx", 0, rider, text); }},
};

// Every leg of an imported workout can be ridden and stored: no negative or
// absurd duration, rounds within what a ride order holds.
void checkLegsSane(const char* name, const TExercise& exercise, const QString& text) {
  for (const auto& sequence : exercise.sequenceList) {
    // A repeat count of zero or below in the document must therefore have been raised or refused
    // by the reader. A leg of 0 seconds, in contrast, passes the check below.
    EXPECT_GE(sequence->loops, 1) << name << ": " << text.toStdString();
    EXPECT_LE(sequence->loops, TSequence::kMaxLoops) << name;
    for (const auto& leg : sequence->legList) {
      EXPECT_GE(leg->duration, 0) << name << ": " << text.toStdString();
      EXPECT_LE(leg->duration, TLeg::kMaxDuration) << name << ": " << text.toStdString();
    }
  }
}

// Runs one reader on text and checks what any answer must keep: a result
// code, a failure that keeps no partial workout claim, an import with legs
// that can be ridden.
void checkReader(const char* name, const TReaderCall& call, const QString& text) {
  // Window, readers and workout are made anew for each call, so a message or a half-read workout
  // of one variant can't colour the next.
  TFakeImportWindow window;
  window.makeRider(1, "Road", 250);
  TPlatformJsonReaders readers(window);
  // Set before the first import, as in each test here that calls the readers directly, because the
  // window's workout is looked at after the call.
  window.watched = &readers.record();
  TExercise& exercise = window.newExercise();
  const int result = call(readers, exercise, window.rider1(), text);
  // A failed ASSERT leaves only this helper, not the test that called it. The caller has to ask
  // HasFatalFailure to stop.
  ASSERT_GE(result, -2) << name << ": " << text.toStdString();
  ASSERT_LE(result, 2) << name << ": " << text.toStdString();
  for (const auto& info : window.infos) EXPECT_FALSE(info.text.isEmpty()) << name;
  // Both codes leave a workout behind that may be ridden, so both have its legs checked. For any
  // other code the content of exercise is left out of account.
  if (result == kImported || result == kKeptShaping) checkLegsSane(name, exercise, text);
  // Wrapping name in a QString compares the characters; two char pointers would compare addresses.
  // The two readers named here are held to the result code and the leg limits, the other five must
  // also leave the window a workout with at least one leg.
  if (result == kImported && QString(name) != "TrainingPeaks" && QString(name) != "Intervals") {
    ASSERT_NE(window.exercise(), nullptr) << name;
    EXPECT_GT(window.exercise()->getLegCount(), 0) << name << ": " << text.toStdString();
  }
}

// Removes one member chosen by pick, depth first over objects and arrays.
QJsonValue withoutMember(const QJsonValue& value, int& pick) {
  // pick is a countdown shared by the whole recursion: each member visited lowers it, and the one
  // met at 0 is removed, which leaves -1 as the sign to stop. With {"a": {"b": 1}, "c": 2} and
  // pick 1, a lowers it to 0, b is removed inside a, and the result is {"a": {}, "c": 2}. If pick
  // is not below the number of members, the value comes back complete.
  if (value.isObject()) {
    QJsonObject object = value.toObject();
    // keys() returns a list of its own, so changing the object inside the loop doesn't disturb the
    // iteration.
    for (const QString& key : object.keys()) {
      if (pick-- == 0) {
        object.remove(key);
        return object;
      }
      // A QJsonValue is a copy, so the shortened child has to be written back into its parent.
      object[key] = withoutMember(object[key], pick);
      if (pick < 0) return object;
    }
    return object;
  }
  if (value.isArray()) {
    QJsonArray array = value.toArray();
    // The test of pick ends the loop after a removal, so the remaining elements are not rebuilt
    // for nothing.
    for (qsizetype i = 0; i < array.size() && pick >= 0; ++i) array[i] = withoutMember(array[i], pick);
    return array;
  }
  return value;
}

// Makes one kind of damage per call. The draws use % directly on the generator, whose sequence the
// C++ standard fixes for a given seed; the standard distributions may differ between libraries and
// would make a failure harder to repeat elsewhere.
QString mutated(const QString& text, std::mt19937& random) {
  static const QString kCharacters = QStringLiteral("{}[]\",:0123456789.-eEnulltrabc \\");
  // These are pieces of JSON text, not values: 1e999 is beyond a double, and the quoted 12 turns a
  // number into a string.
  static const char* const kNumbers[] = {"1e308", "-1e308", "1e999", "123456789012345678901234567890",
                                         "-0", "0", "0.5", "2.5", "-5", "null", "\"12\"", "true"};
  QString out = text;
  switch (random() % 4) {
    case 0:  // cut anywhere
      // The + 1 lets the cut fall anywhere from 0 to the full length, so both the empty text and
      // the undamaged one can come out.
      return out.left(int(random() % (out.size() + 1)));
    case 1:  // a few characters replaced
      // n is drawn once, from 1 to 4. Two draws may hit the same position, so fewer characters may
      // change.
      for (int i = 0, n = 1 + int(random() % 4); i < n && !out.isEmpty(); ++i)
        out[int(random() % out.size())] = kCharacters[int(random() % kCharacters.size())];
      return out;
    case 2: {  // a number replaced by a huge, odd or wrongly typed one
      QList<qsizetype> starts;
      // A start is a digit with neither a digit nor a point before it, so 12.5 counts once, at its
      // 1. The loop begins at 1 because it looks back one character. Digits inside strings count
      // as well, which also damages dates and names.
      for (qsizetype i = 1; i < out.size(); ++i)
        if (out[i].isDigit() && !out[i - 1].isDigit() && out[i - 1] != '.') starts << i;
      if (starts.isEmpty()) return out;
      qsizetype at = starts[int(random() % starts.size())];
      qsizetype end = at;
      while (end < out.size() && (out[end].isDigit() || out[end] == '.')) ++end;
      // Only digits and points are replaced. A minus in front stays, so -5 can turn into --5,
      // which is no JSON any more.
      return out.replace(at, end - at, kNumbers[random() % std::size(kNumbers)]);
    }
    default: {  // a member left out
      // If the text doesn't parse to an object, object() is empty and the variant becomes {}.
      QJsonDocument document = QJsonDocument::fromJson(out.toUtf8());
      // pick runs from 0 to 59. For a document with fewer members it can run past the end, and the
      // variant is then the same document printed compactly.
      int pick = int(random() % 60);
      const QJsonValue value = withoutMember(document.object(), pick);
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
  }
}

TEST(PlatformJsonRobustness, GeneratedVariantsOfEveryPlatformsWorkout) {
  // The fixed seed gives the same documents in every run, so a failing variant comes back until
  // its cause is gone.
  std::mt19937 random(20261212);
  for (const TPlatformCase& platform : kPlatforms) {
    // 7 platforms with 70 variants make 490 documents, and each goes through all 7 readers: 3430
    // calls.
    for (int variant = 0; variant < 70; ++variant) {
      const QString text = mutated(platform.text, random);
      for (const auto& [name, call] : kReaders) {
        checkReader(name, call, text);
        // Without this the loop would go on after a fatal failure inside checkReader and bury the
        // first report under later ones.
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// Builds the document from the inside out: one step of 60 seconds, wrapped depth times in a repeat
// of 1000. The formats differ here only in the names of the target members, chosen by whether
// stepType reads Garmin.
QString nestedGarminRepeats(int depth, const char* stepType) {
  QString nested = QString(R"({"type": "WorkoutStep", "durationType": "TIME", "durationValue": 60, "%1": "POWER", "%2": 100})")
                       .arg(stepType == QString("Garmin") ? "targetType" : "primaryTargetType",
                            stepType == QString("Garmin") ? "targetValue" : "primaryTargetValue");
  // Each round adds an object and an array. A depth of 300 gives 603 levels with the outer object,
  // its list and the innermost step; the test expects the message about too many steps, so the
  // document has to get past the parser.
  for (int i = 0; i < depth; ++i)
    nested = R"({"type": "WorkoutRepeatStep", "repeatValue": 1000, "steps": [)" + nested + "]}";
  return R"({"workoutName": "Deep", "steps": [)" + nested + "]}";
}

TEST(PlatformJsonRobustness, DeepNestingIsRefusedWithAMessage) {
  TFakeImportWindow window;
  window.makeRider(1, "Road", 250);
  TPlatformJsonReaders readers(window);
  window.watched = &readers.record();
  // Nested repeats that would unroll into millions of legs.
  for (const char* format : {"Garmin", "FinalSurge"}) {
    // Drops the message of the format before, so that the count of 1 below holds for each format
    // on its own.
    window.clearInfos();
    TExercise& exercise = window.newExercise();
    const QString doc = nestedGarminRepeats(300, format);
    const int result = format == QString("Garmin")
                           ? readers.importGarminJSON(exercise, "/w/d.sptx", 0, window.rider1(), doc)
                           : readers.importFinalSurgeJSON(exercise, "/w/d.sptx", 0, window.rider1(), doc);
    EXPECT_EQ(result, kImportFailed) << format;
    ASSERT_EQ(window.errorTexts().size(), 1) << format;
    EXPECT_EQ(window.errorTexts()[0], "Unknown Import-Format in /w/d.sptx|too many steps");
  }
  // Nesting deeper than the parser takes.
  const QString deep = R"({"workoutName": "D", "Structure": )" + QString(5000, '[') +
                       QString(5000, ']') + R"(, "workout": {}, "segments": []})";
  // The brackets alone nest 5000 deep. Only the result is compared, not the message, since the
  // same document goes to readers of all formats.
  for (const auto& [name, call] : kReaders) {
    TFakeImportWindow other;
    other.makeRider(1, "Road", 250);
    TPlatformJsonReaders own(other);
    other.watched = &own.record();
    TExercise& exercise = other.newExercise();
    EXPECT_EQ(call(own, exercise, other.rider1(), deep), kImportFailed) << name;
  }
}

TEST(PlatformJsonRobustness, HugeNumbersAreBounded) {
  TFakeImportWindow window;
  window.makeRider(1, "Road", 250);
  TPlatformJsonReaders readers(window);
  window.watched = &readers.record();
  TExercise& tp = window.newExercise();
  ASSERT_EQ(readers.importTrainingPeaksJSON(tp, "", window.rider1(), -2, false, true, {R"({"Structure": [
      {"Length": {"Unit": "Repetition", "Value": 1e300}, "Steps": [
        {"Length": {"Unit": "Second", "Value": 600}, "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 90}}]}]})"},
                                            "TP"),
            kImported);
  // A repeat count that is too large is cut to the limit and the workout still imported, whereas
  // the targets and durations below that are too large make the import fail.
  EXPECT_EQ(tp.sequenceList[0]->loops, TSequence::kMaxLoops);
  // The level stays the percentage of the document, 90, and isn't turned into the 225 W it would
  // be for an FTP of 250.
  EXPECT_EQ(tp.sequenceList[0]->legList[0]->levelRatio, 90);
  // A target of 1e300 % of the FTP is no target any trainer can hold.
  TExercise& huge = window.newExercise();
  EXPECT_EQ(readers.importTrainingPeaksJSON(huge, "/w/h.sptx", window.rider1(), 0, true, true, {R"({"Structure": [
      {"Length": {"Unit": "Second", "Value": 600}, "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 1e300}}]})"},
                                            "TP"),
            kImportFailed);
  ASSERT_EQ(window.errorTexts().size(), 1);
  EXPECT_TRUE(window.errorTexts()[0].startsWith("Unknown Import-Format in /w/h.sptx|a target of"))
      << window.errorTexts()[0];
  window.clearInfos();
  // A leg of 1e308 s (saturated to INT_MAX) is no leg any ride can hold.
  TExercise& endless = window.newExercise();
  // 1e308 still fits into a double, so the document parses and the refusal has to come from the
  // limit on a leg.
  EXPECT_EQ(readers.importTrainingPeaksJSON(endless, "/w/t.sptx", window.rider1(), 0, true, true, {R"({"Structure": [
      {"Length": {"Unit": "Second", "Value": 1e308}, "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 80}}]})"},
                                            "TP"),
            kImportFailed);
  ASSERT_EQ(window.errorTexts().size(), 1);
  EXPECT_TRUE(window.errorTexts()[0].startsWith("Unknown Import-Format in /w/t.sptx|a leg of"))
      << window.errorTexts()[0];
  window.clearInfos();
  // A number beyond any double is no JSON number at all.
  TExercise& beyond = window.newExercise();
  // The largest double is about 1.8e308, so this one fails in parsing, before any limit on legs is
  // reached.
  EXPECT_EQ(readers.importTrainingPeaksJSON(beyond, "", window.rider1(), 0, true, true,
                                            {R"({"Structure": [{"Length": {"Unit": "Second", "Value": 1e999}}]})"},
                                            "TP"),
            kImportFailed);
  EXPECT_EQ(window.errorTexts().size(), 1);
  TExercise& garmin = window.newExercise();
  ASSERT_EQ(readers.importGarminJSON(garmin, "/w/g.sptx", 0, window.rider1(), R"({"workoutName": "G", "steps": [
      {"type": "WorkoutRepeatStep", "repeatValue": -1e300, "steps": [
        {"type": "WorkoutStep", "durationType": "TIME", "durationValue": 60, "targetType": "POWER", "targetValue": 250}]}]})"),
            kImported);
  ASSERT_EQ(garmin.sequenceList.size(), 1u);
  // A negative count is raised to one round instead of failing the import, so the step is ridden
  // once.
  EXPECT_EQ(garmin.sequenceList[0]->loops, 1);
  // A distance of 1e300 km gives a leg of INT_MAX seconds: refused.
  window.clearInfos();
  TExercise& far = window.newExercise();
  EXPECT_EQ(readers.importGarminJSON(far, "/w/g.sptx", 0, window.rider1(), R"({"workoutName": "G", "steps": [
        {"type": "WorkoutStep", "durationType": "DISTANCE", "durationValue": 1e300, "targetType": "POWER", "targetValue": 250}]})"),
            kImportFailed);
  ASSERT_EQ(window.errorTexts().size(), 1);
  EXPECT_TRUE(window.errorTexts()[0].contains("a leg of")) << window.errorTexts()[0];
}

}  // namespace

// ---- power for a speed ---------------------------------------------------------------------

namespace {

// Speed targets need the power for a speed: the least whole watts at which
// the rider's model reaches it, found from the model's speed for a power.
TEST(PlatformJsonSpeedModel, SpeedTargetsGetThePowerTheModelNeeds) {
  TFakeImportWindow window;
  window.makeRider(1, "Road", 250);
  TPlatformJsonReaders readers(window);
  window.watched = &readers.record();
  // A model built apart from the readers, used to check their answer. Its values have to agree
  // with those the readers use for this rider, or the limits below would be measured on another
  // curve.
  const TMySpeedCalculator model = speedCalculatorFor({750, 1800, true, false, false, 250});
  const auto kmhAt = [&model](int watts) { return model.getSpeedForWattRPM(watts, 80); };
  // The values cover standing still, ordinary speeds and 30 m/s, which is 108 km/h.
  for (double metresPerSecond : {0.0, 4.0, 8.5, 10.0, 12.5, 15.0, 30.0}) {
    TExercise& exercise = window.newExercise();
    const QString doc = QString(R"({"workoutName": "S", "steps": [{"type": "WorkoutStep",
        "durationType": "TIME", "durationValue": 60, "targetType": "SPEED", "targetValue": %1}]})")
                            .arg(metresPerSecond);
    ASSERT_EQ(readers.importGarminJSON(exercise, "/w/s.sptx", 0, window.rider1(), doc), kImported);
    const int watts = window.exercise()->sequenceList[0]->legList[0]->levelRatio;
    const double kmh = metresPerSecond * 3.6;
    // Comparing with 0 exactly is fine, as 0.0 * 3.6 is exactly 0. The case stands apart because
    // the last check would otherwise ask the model for -1 W.
    if (kmh == 0) {
      EXPECT_EQ(watts, 0);
    } else if (kmhAt(5000) < kmh) {
      EXPECT_EQ(watts, 5000) << metresPerSecond;  // beyond any rider
    } else {
      // The two checks together pin down the least whole watts: this power reaches the speed and
      // one watt less doesn't. For 10 m/s the speed to reach is 36 km/h.
      EXPECT_GE(kmhAt(watts), kmh) << metresPerSecond;
      EXPECT_LT(kmhAt(watts - 1), kmh) << metresPerSecond;
    }
  }
}

}  // namespace
