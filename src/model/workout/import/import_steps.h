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
#include <vector>

class TExercise;
class TSequence;

constexpr int kImportFailed = -1;
constexpr int kImported = 0;
constexpr int kOpenedByCode = 1;
constexpr int kCodeNotOpened = 2;

// One text a reader posts for the window to show.
struct TImportMessage {
  QString text;
  TImportInfoType type = TImportInfoType::Information;
  bool operator==(const TImportMessage&) const = default;
};
// The texts of messages, of all or of the errors only.
QStringList importTexts(const std::vector<TImportMessage>& messages);
QStringList importErrorTexts(const std::vector<TImportMessage>& messages);

// What the window is asked to do around the workout a reader builds. The
// readers only note it; the window's import adapter does it from the
// outcome, so a reader never touches the window's current workout.
struct TImportRequests {
  // S1: the ride engine's skip state and the group-session flags reset.
  bool resetSkipState = false;
  // The window's simple (quick) workout mark.
  std::optional<bool> simpleExercise;
  // The start position within a route.
  std::optional<double> startPos;
  // The chart scale to select in the editor's box.
  std::optional<int> editorMaxRatio;
  // The name to show in the editor.
  std::optional<QString> editorName;
  // The media player reset and the ride screens prepared for the workout.
  bool prepareDisplay = false;
  // The short pause, then the media selector offered.
  bool offerMedia = false;
  bool hideHourglass = false;
  bool operator==(const TImportRequests&) const = default;
};

// What the steps posted, found and asked for: one file import's (the
// dispatcher starts a new record per file) or, for readers called on their
// own, everything since the record was last cleared.
struct TImportRecord {
  std::vector<TImportMessage> messages;
  QString libraryCode;
  // The name gave a library code the library holds: its workout takes the
  // imported one's place.
  bool openByCode = false;
  TImportRequests requests;
};

class TImportSteps {
public:
  explicit TImportSteps(IWorkoutImportContext& context) : ctx_(context) {}
  TImportSteps(const TImportSteps&) = delete;
  TImportSteps& operator=(const TImportSteps&) = delete;

  IWorkoutImportContext& context() const { return ctx_; }
  // The record the steps keep what they post, find and ask for in: their
  // own, or one they share with the dispatcher.
  TImportRecord& record() const { return *record_; }
  void recordInto(TImportRecord& record) { record_ = &record; }
  TImportRequests& requests() const { return record_->requests; }
  // Posts an information: its text and kind go into the record.
  void post(const QString& text, TImportInfoType type) const;
  // Posts an error information while mode is below 2.
  void postError(int mode, const QString& text) const;

  // The chart scales of the editor, smallest first.
  static const int kMaxRatioScales[13];
  // The first scale greater than peak; nullopt from 2000 on (nothing
  // changes then).
  static std::optional<int> maxRatioScaleFor(int peak);
  // Sets the workout's chart scale for its highest target and asks the
  // editor to select it.
  void setMaxLevelRatioDisplay(TExercise& exercise, int peak) const;

  // The seconds of a leg as a file gives them, rounded; raises EConvertError
  // for a negative or absurd duration (beyond TLeg::kMaxDuration), which no
  // workout file could store and no ride could hold.
  static int legDuration(double seconds);
  // The target of a leg as a file gives it in percent of the FTP, rounded;
  // raises EConvertError for a negative or absurd one (above the top of the
  // editor's chart scales, 20 times the FTP), which no workout has and whose
  // sums would not fit an int.
  static int levelPercent(double percent);
  // Raises EConvertError when a leg of the workout has such a duration.
  static void checkLegDurations(const TExercise& exercise);

  // The last sequence of the workout while it has no legs, else a new one.
  static TSequence& freshSequence(TExercise& exercise);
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
  // S2: a first sequence and the import marks; the window's simple mark off.
  void markImported(TExercise& exercise, bool ratioExercise) const;
  // S3: a trailing sequence without legs removed, chart scale from peak.
  void endSteps(TExercise& exercise, int peak) const;
  // S4: true when the first sequence has legs; else the log line and
  // (mode below 2) the error message.
  bool checkNotEmpty(const TExercise& exercise, const QString& path, int mode) const;
  // S5: nullopt without a "[CODE:" in the name or without a library match;
  // else kOpenedByCode: the library's workout is to be opened in place of
  // the imported one (the window's adapter opens it and gives
  // kCodeNotOpened when it cannot). logText starts the log line, the name
  // follows it.
  std::optional<int> applyLibraryCode(TExercise& exercise, const QString& logText) const;
  // The code of a name holding "[CODE:"; nullopt without one.
  static std::optional<QString> libraryCodeOf(const QString& name);
  // S6: the ride screens are to be prepared and media offered.
  int finishImport(const TExercise& exercise) const;
  // S7: prefix and download date put before the name (unless in bulk when
  // consultBulk), the file name made from the name, the name shown in the
  // editor, media offered (not in bulk).
  void nameImported(TExercise& exercise, const QString& prefix, bool consultBulk) const;
  // S8: a reader's failure logged and (mode below 2) posted.
  int reportException(const QString& path, const QString& message, int mode) const;

private:
  IWorkoutImportContext& ctx_;
  TImportRecord own_;
  TImportRecord* record_ = &own_;
};
