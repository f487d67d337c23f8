#pragma once
// Imports a foreign workout file into a new current workout: the dispatcher
// that tells the formats apart by name and content, the ERG/MRC reader and
// the ZWO reader. The readers of the platforms' workout JSON are plugged in
// per format (setJsonReader; the platform readers are installed at
// construction); the dispatcher decides which one runs.

#include "model/workout/import/import_outcome.h"
#include "model/workout/import/import_steps.h"
#include "model/workout/import/workout_import_context.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class TExercise;
class TRider;

enum class TJsonFormat : int { TrainingPeaks, Intervals, Garmin, Humango, FinalSurge, TrainerDay, Xert };
constexpr int kJsonFormatCount = 7;

// What the dispatcher hands a JSON reader; each reader takes the fields its
// format needs.
struct TJsonImportArgs {
  QString path;        // the workout file to save to; the imported file itself
                       // when TrainingPeaks is tried without a word in the path
  const TRider* rider = nullptr;
  int mode = 0;
  bool showMessages = true;
  bool keepWarmUpCoolDown = false;
  QStringList lines;   // TrainingPeaks by word: the file's lines
  QString text;        // the file's lines joined without separator
  QString prefix;      // name prefix ("TP", "TP_", "IT"); empty for the others
};
using TJsonReader = std::function<int(TExercise& exercise, const TJsonImportArgs& args)>;
// Whether a text may be a document of the reader's format (no side effects).
using TJsonRecogniser = std::function<bool(const QString& text)>;

class TWorkoutImporter {
public:
  explicit TWorkoutImporter(IWorkoutImportContext& context);
  // The installed readers keep what they post in this importer's record.
  TWorkoutImporter(const TWorkoutImporter&) = delete;
  TWorkoutImporter& operator=(const TWorkoutImporter&) = delete;

  TImportSteps& steps() { return steps_; }
  // Plugs in the reader of one platform JSON format; a format without a
  // reader fails like a reader that does not recognise the file. A file
  // named for the format that the recogniser refuses is reported as not
  // recognised and the current workout stays.
  void setJsonReader(TJsonFormat format, TJsonReader reader, TJsonRecogniser recogniser = {});

  // Imports one file into a new workout handed back in the outcome with the
  // messages and requests; showing them, making the workout current, offering
  // media and laying the quick panel out are the window's
  // (TWorkoutImportAdapter).
  TImportOutcome importWorkoutFile(const QString& path);

  // What the readers called on their own posted and asked for since the
  // record was last cleared (a file import clears it before and after).
  TImportRecord& record() { return steps_.record(); }

  // Reads the lines of an ERG file (targets in watts) or an MRC file
  // (isPercent: targets in percent of FTP) into exercise (created empty by
  // the caller).
  int importERGMRC(TExercise& exercise, const QString& path, const QStringList& lines,
                   bool isPercent);

  // Reads a ZWO document into exercise (created empty by the caller): from
  // the file at path, or without a path from lines. ftp converts run
  // distances. Failures are reported here; the workout keeps what was built.
  int importZWO(TExercise& exercise, const QString& path, int ftp, int mode, bool showMessages,
                const QStringList& lines);
  // importZWO without a path; names a workout read successfully with prefix.
  int importZWOLines(TExercise& exercise, const QString& path, int ftp, int mode,
                     bool showMessages, const QStringList& lines, const QString& prefix);
  // importZWOLines of a document given as one string.
  int importZWOText(TExercise& exercise, const QString& path, int ftp, int mode,
                    bool showMessages, const QString& text, const QString& prefix);

  // The ZWO repair of bare ampersands in one line (see the .cpp).
  static QString repairAmpersands(const QString& line);
  // Whether the lines of a "[COURSE HEADER]" file carry the units line of an
  // ERG file ("MINUTES WATTS") or an MRC file ("MINUTES PERCENT").
  static bool hasUnitsLine(const QStringList& lines, const QString& unit);

private:
  struct TJsonSlot {
    TJsonReader reader;
    TJsonRecogniser recognises;
    QString word;      // in the lower-cased path
    QString tryName;   // "Try <tryName>-JSON"
    QString riderName; // "need Rider for <riderName>-JSON"
    bool needsRider;
  };

  // The file's lines; false (reported) when it cannot be read.
  bool readImportFile(const QString& path, QStringList& lines);
  void importJsonFile(const QString& path, TImportOutcome& outcome);
  // The format a word of the path names; nullopt when none does.
  std::optional<TJsonFormat> formatByWord(const QString& path) const;
  // Whether the reader a word names can take the file; else the reason is
  // posted and nothing else happens.
  bool canReadByWord(TJsonFormat format, const QString& path, const QString& text,
                     const TRider* rider);
  int runJsonByWord(TJsonFormat format, const QString& workoutFile, const QStringList& lines,
                    const QString& text, const TRider* rider);
  // Whether one of the readers the trial would run may take text.
  bool anyReaderRecognises(const QString& text, const TRider* rider) const;
  void postNoKnownJson(const QString& path);
  int tryJsonReaders(const QString& path, const QString& workoutFile, const QString& text,
                     const TRider* rider);
  void importTextFile(const QString& path, TImportOutcome& outcome);
  // A new empty workout for the next reader; the one before is let go.
  TExercise& freshWorkout();

  IWorkoutImportContext& ctx_;
  TImportSteps steps_;
  std::unique_ptr<TExercise> workout_;
  std::array<TJsonSlot, kJsonFormatCount> json_;
};
