// Reading the platforms' workout JSON: documents of about 1 MB (thousands of
// steps, repeats and long descriptions) through the TrainingPeaks, Garmin,
// FinalSurge and TrainerDay readers. Reading grows with the document only.

#include "model/rider/rider.h"
#include "model/workout/exercise.h"
#include "model/workout/import/platform_json_readers.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The inputs the readers ask for.
class TQuietWindow : public IWorkoutImportContext {
public:
  TQuietWindow() {
    rider.typeStr = "Road";
    rider.checkForNewRiderDetails(180, 250, 750, 1800);
  }
  TRider rider;
  // The pointer leads into this object, so the window must outlive whatever holds it; runReader
  // declares the window first and it is therefore destroyed last.
  const TRider* rider1() const override { return &rider; }
  // With no second rider here and -1 from ftp2(), the imports run for one rider, although
  // riderTicked() says yes for either number.
  const TRider* rider2() const override { return nullptr; }
  bool riderTicked(int) const override { return true; }
  int ftp1() const override { return 250; }
  int ftp2() const override { return -1; }
  QString myExerciseDirectory() const override { return "/workouts"; }
  QString supportAddress() const override { return {}; }
  bool inTrainingPeaksBulk() const override { return true; }
  TDateTime importExerciseDate() const override { return 0; }
  QString lastWorkoutImportID() const override { return {}; }
  QString plannedWorkoutDescription(const QString&) const override { return {}; }
  int libraryRowsWithCode(const QString&) const override { return 0; }
};

// Padding that makes each step's text long. It holds no percent sign, so putting it into a
// template cannot create a new place marker for a later arg().
const QString kNote = QString(120, 'x');

// Each block is a repetition of 3 around two steps, so 2500 blocks write out 5000 steps, which
// stand for 15000 once the repetitions are counted.
QString trainingPeaksDocument(int blocks) {
  QStringList elements;
  for (int i = 0; i < blocks; ++i) {
    elements << QString(R"({"IntensityClass": "Active", "Length": {"Unit": "Repetition", "Value": 3},
        "Steps": [{"IntensityClass": "Active", "Name": "On %1", "Notes": "%2",
                   "Length": {"Unit": "Meter", "Value": 800},
                   "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 105}},
                  {"IntensityClass": "Rest", "Length": {"Unit": "Second", "Value": 60},
                   "IntensityTarget": {"Unit": "PercentOfFtp", "Value": 50},
                   "CadenceTarget": {"MinValue": 85, "MaxValue": 95}}]})")
                    .arg(i)
                    .arg(kNote);
  }
  return R"({"Title": "Long", "Structure": [)" + elements.join(',') + "]}";
}

QString garminDocument(int blocks, bool finalSurge) {
  // The key prefix is the one difference between the two documents: "%3ValueType" becomes
  // "targetValueType" or "primaryTargetValueType".
  const QString target = finalSurge ? "primaryTarget" : "target";
  QStringList elements;
  for (int i = 0; i < blocks; ++i) {
    // arg(i) fills %1 first; the two-argument arg() then fills %2 and every %3 in a single pass,
    // so the order of the arguments must follow the marker numbers.
    elements << QString(R"({"type": "WorkoutRepeatStep", "repeatValue": 2, "steps": [
        {"type": "WorkoutStep", "intensity": "INTERVAL", "description": "%1 %2", "durationType": "TIME",
         "durationValue": 120, "%3Type": "POWER", "%3Value": 90, "%3ValueType": "PERCENT"},
        {"type": "WorkoutStep", "intensity": "RECOVERY", "durationType": "DISTANCE", "durationValue": 500,
         "%3Type": "POWER", "%3Value": 150}]})")
                    .arg(i)
                    .arg(kNote, target);
  }
  return R"({"workoutName": "Long", "steps": [)" + elements.join(',') + "]}";
}

// Rows are flat arrays read by position, without keys or repeats, so the nulls must stay to keep
// the later values in their places.
QString trainerDayDocument(int segments) {
  QStringList rows;
  for (int i = 0; i < segments; ++i)
    rows << QString(R"([1.5, 60, 80, 90, null, "%1 %2", null, 5, ["cue"]])").arg(i).arg(kNote);
  return R"({"title": "Long", "intensityMetric": "percentOfFtp", "segments": [)" + rows.join(',') + "]}";
}

// The document is built by the caller before the loop and the readers are reused, so the time
// covers the import plus making and destroying one fresh exercise per iteration.
template <class Read>
void runReader(benchmark::State& state, const QString& document, Read read) {
  TQuietWindow window;
  TPlatformJsonReaders readers(window);
  for (auto _ : state) {
    TExercise exercise;
    // A negative result ends the run with an error, since a document refused early would otherwise
    // show up as a very fast read.
    if (read(readers, exercise, window.rider1(), document) < 0) {
      state.SkipWithError("the document was not imported");
      return;
    }
    benchmark::DoNotOptimize(exercise.sequenceList.data());
  }
  // Counted in UTF-8 bytes, so that the rates of documents of different lengths can be compared.
  state.SetBytesProcessed(state.iterations() * document.toUtf8().size());
}

void BM_TrainingPeaksMegabyte(benchmark::State& state) {
  runReader(state, trainingPeaksDocument(2500), [](TPlatformJsonReaders& r, TExercise& e,
                                                    const TRider* rider, const QString& text) {
    return r.importTrainingPeaksJSON(e, "", rider, -2, false, true, {text}, "TP");
  });
}
BENCHMARK(BM_TrainingPeaksMegabyte)->Unit(benchmark::kMillisecond);

void BM_GarminMegabyte(benchmark::State& state) {
  runReader(state, garminDocument(2800, false),
            [](TPlatformJsonReaders& r, TExercise& e, const TRider* rider, const QString& text) {
              return r.importGarminJSON(e, "/w/g.sptx", 2, rider, text);
            });
}
BENCHMARK(BM_GarminMegabyte)->Unit(benchmark::kMillisecond);

void BM_FinalSurgeMegabyte(benchmark::State& state) {
  // The longer prefix occurs five times in a block and adds 35 characters, so 2600 blocks come
  // close to the length of Garmin's 2800.
  runReader(state, garminDocument(2600, true),
            [](TPlatformJsonReaders& r, TExercise& e, const TRider* rider, const QString& text) {
              return r.importFinalSurgeJSON(e, "/w/f.sptx", 2, rider, text);
            });
}
BENCHMARK(BM_FinalSurgeMegabyte)->Unit(benchmark::kMillisecond);

void BM_TrainerDayMegabyte(benchmark::State& state) {
  // A row takes about 170 characters, so 6500 of them give some 1.1 MB.
  runReader(state, trainerDayDocument(6500),
            [](TPlatformJsonReaders& r, TExercise& e, const TRider* rider, const QString& text) {
              return r.importTrainerDayJSON(e, "/w/t.sptx", 2, rider, text);
            });
}
BENCHMARK(BM_TrainerDayMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
