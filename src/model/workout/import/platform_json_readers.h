#pragma once
// Readers of the structured-workout JSON that training platforms deliver:
// TrainingPeaks and intervals.icu, Garmin and FinalSurge, Humango, Xert and
// TrainerDay. Each fills a workout created by the caller (the dispatcher or
// a platform download) and answers with the readers' result codes
// (import_steps.h); TrainingPeaks also gives kKeptShaping in mode -2.
//
// Documents are parsed with a JSON parser and their members read by name, so
// a key written inside a description never counts. Distances become times
// through the speed model the window makes (IWorkoutImportContext).

#include "model/workout/import/import_steps.h"
#include "model/workout/import/workout_import_context.h"

#include <QString>
#include <QStringList>

#include <functional>

class TExercise;
class TRider;
class TWorkoutImporter;

// TrainingPeaks in mode -2: imported, and a warm-up or cool-down leg was
// turned into a ramp.
constexpr int kKeptShaping = -2;

class TPlatformJsonReaders {
public:
  explicit TPlatformJsonReaders(IWorkoutImportContext& context);

  // What the readers posted and asked for: their own record, or the
  // dispatcher's once installed.
  TImportRecord& record() { return steps_.record(); }

  // Plugs the seven readers into the dispatcher's JSON chain.
  static void install(TWorkoutImporter& importer, IWorkoutImportContext& context);

  // lines: the file's lines; without lines and with a path the file is read.
  int importTrainingPeaksJSON(TExercise& exercise, const QString& path, const TRider* rider,
                              int mode, bool showMessages, bool keepWarmUpCoolDown,
                              const QStringList& lines, const QString& prefix);
  // text: the document; empty with a path, the file is read.
  int importIntervalsJSON(TExercise& exercise, const QString& path, const QString& text,
                          const QString& prefix);
  int importGarminJSON(TExercise& exercise, const QString& path, int mode, const TRider* rider,
                       const QString& text);
  int importFinalSurgeJSON(TExercise& exercise, const QString& path, int mode,
                           const TRider* rider, const QString& text);
  int importHumangoJSON(TExercise& exercise, const QString& path, int mode, const TRider* rider,
                        const QString& text);
  int importXertJSON(TExercise& exercise, const QString& path, int mode, const TRider* rider,
                     const QString& text);
  int importTrainerDayJSON(TExercise& exercise, const QString& path, int mode,
                           const TRider* rider, const QString& text);

  // Whether text may be a document of the platform, as each reader judges
  // before it starts (a text that does not parse may still be, when the
  // reader reports its parse error itself); no side effects. The dispatcher
  // asks before it gives up the current workout.
  static bool looksLikeTrainingPeaks(const QString& text);
  static bool looksLikeIntervals(const QString& text);
  static bool looksLikeGarmin(const QString& text);
  static bool looksLikeFinalSurge(const QString& text);
  static bool looksLikeHumango(const QString& text);
  static bool looksLikeXert(const QString& text);
  static bool looksLikeTrainerDay(const QString& text);

private:
  // Start, marks and file name of a watt reader, then body; a refused type
  // posts its message, any other failure is reported as an exception
  // (result -1 either way).
  int runWattReader(TExercise& exercise, const QString& path, int mode,
                    const std::function<int()>& body);
  // S3 to S6 of the watt readers: trailing sequence and chart scale, empty
  // check (with a reader's own log line and message when given), library
  // code, finish.
  int finishWattReader(TExercise& exercise, const QString& path, int mode, int peak,
                       const QString& emptyLog = {}, const QString& emptyMessage = {});

  IWorkoutImportContext& ctx_;
  TImportSteps steps_;
};
