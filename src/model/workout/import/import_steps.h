#pragma once
// The steps every reader of foreign workouts shares: start and marking of a
// new workout, the chart scale, the empty check, the library-code redirect,
// finishing and naming, and the two tables that give a leg its level.
//
// Result codes of the readers: kImportFailed (not this format or not
// readable; a message was posted unless the mode silences it), kImported,
// kOpenedByCode (the workout named a library code and the library's workout
// was opened instead), kCodeNotOpened (as before, but nothing could be
// opened; the workouts page is shown). Messages are posted only while the
// mode is below 2; log lines are written always.

#include "model/workout/import/workout_import_context.h"
#include "model/workout/leg.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class TExercise;

constexpr int kImportFailed = -1;
constexpr int kImported = 0;
constexpr int kOpenedByCode = 1;
constexpr int kCodeNotOpened = 2;

// What the steps of one file import posted and found, for its outcome. Kept
// only while active: readers called on their own keep nothing.
struct TImportRecord {
  bool active = false;
  QStringList messages;
  QString libraryCode;
};

class TImportSteps {
public:
  explicit TImportSteps(IWorkoutImportContext& context) : ctx_(context) {}

  IWorkoutImportContext& context() const { return ctx_; }
  bool isCurrent(const TExercise& exercise) const;
  // The record the steps keep what they post and find in; nullptr for none.
  TImportRecord* record() const { return record_; }
  void recordInto(TImportRecord* record) { record_ = record; }
  // Posts an information (and keeps its text in an active record).
  void post(const QString& text, TImportInfoType type) const;
  // Posts an error information while mode is below 2.
  void postError(int mode, const QString& text) const;

  // The chart scales of the editor, smallest first.
  static const int kMaxRatioScales[13];
  // The first scale greater than peak; nullopt from 2000 on (nothing
  // changes then).
  static std::optional<int> maxRatioScaleFor(int peak);
  // Sets the workout's chart scale for its highest target and selects it in
  // the editor when the workout is the current one.
  void setMaxLevelRatioDisplay(TExercise& exercise, int peak) const;

  // The seconds of a leg as a file gives them, rounded; raises EConvertError
  // for a negative or absurd duration (beyond TLeg::kMaxDuration), which no
  // workout file could store and no ride could hold.
  static int legDuration(double seconds);
  // Raises EConvertError when a leg of the workout has such a duration.
  static void checkLegDurations(const TExercise& exercise);

  static void setLegLevelFromPercent(TLeg& leg, int percent);
  static void setLegLevelFromZone(TLeg& leg, int zone);
  // The active rider's sport type: the only rider present, or with both
  // rider 1's when it is ticked, else rider 2's; unchanged without riders.
  void setSportTypeFromRider(TExercise& exercise) const;
  // The FTP a ZWO file's distances are converted with: the newest FTP of the
  // first ticked rider present, else 360.
  int ftpOfTickedRider() const;

  // Support request appended to import errors (with the configured address).
  QString supportRequestText() const;
  // The workout folder with its trailing delimiter.
  QString workoutFolder() const;

  // S1: skip state and group-session flags reset.
  void startImport() const;
  // S2: a first sequence and the import marks; not simple when current.
  void markImported(TExercise& exercise, bool ratioExercise) const;
  // S3: a trailing sequence without legs removed, chart scale from peak.
  void endSteps(TExercise& exercise, int peak) const;
  // S4: true when the first sequence has legs; else the log line and
  // (mode below 2) the error message.
  bool checkNotEmpty(const TExercise& exercise, const QString& path, int mode) const;
  // S5: nullopt without a "[CODE:" in the name or without a library match;
  // else kOpenedByCode or kCodeNotOpened. A matched workout that is current is
  // dropped here; a caller that owns a workout that is not current drops it on
  // these results. logText starts the log line, the name follows it.
  std::optional<int> applyLibraryCode(TExercise& exercise, const QString& logText) const;
  // The code of a name holding "[CODE:"; nullopt without one.
  static std::optional<QString> libraryCodeOf(const QString& name);
  // S6: when current, the ride screens are prepared and media offered.
  int finishImport(const TExercise& exercise) const;
  // S7: prefix and download date put before the name (unless in bulk when
  // consultBulk), the file name made from the name, media offered.
  void nameImported(TExercise& exercise, const QString& prefix, bool consultBulk) const;
  // S8: a reader's failure logged and (mode below 2) posted.
  int reportException(const QString& path, const QString& message, int mode) const;

private:
  IWorkoutImportContext& ctx_;
  TImportRecord* record_ = nullptr;
};
