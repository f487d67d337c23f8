#pragma once
// The crash journal of a ride (".sptt.tmp" beside the trainings): a text
// file appended with everything recorded so far, from which a ride that
// ended without being saved is rebuilt. The writers are methods of
// TTraining; this header holds the workout position snapshot and the file
// helpers they share.

#include "foundation/date_time.h"
#include "foundation/format_settings.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>

// A snapshot of the ride's position in the workout, made by the ride engine.
class TWorkoutInfo {
public:
  qint32 curLegNr = -1, curSeqNr = -1, curLoopNr = -1, nextLegNr = -1, nextSeqNr = -1,
         nextLoopNr = -1;
  double legDurationGone = 0, legDurationGoneReal = 0, legDurationRest = 0, legDuration = 0,
         exerciseDurationGonePlanned = 0, exerciseDurationReal = 0,
         exerciseDurationGoneReal = 0, exerciseDurationRest = 0;

  // The "I" record of the snapshot.
  QString getWorkoutInfoLine(const TFormatSettings& settings) const;
  // Reads an "I" record (both layouts); false when a field is missing or
  // not a number, leaving the snapshot as it was.
  bool parseWorkoutInfoLine(const QString& line, const TFormatSettings& settings);
};

class TCrashJournal {
public:
  TCrashJournal() = delete;

  static inline const QString kSuffix = QStringLiteral(".sptt.tmp");
  static inline const QString kLineEnd = QStringLiteral("\r\n");

  // The journal of a rider in the trainings folder: the rider ID reduced to
  // letters, digits, "_" and "-" (anything else becomes "_").
  static QString journalFilename(const QString& trainingsDir, const QString& riderID);
  // A text field made safe for a record: "|", CR and LF become blanks.
  static QString field(const QString& text);
  static QString real(double value);
  static QString dateTime(TDateTime value, const TFormatSettings& settings);
  // Tagged or untagged field readers of the recovery; they throw
  // EConvertError on text that is not a number.
  static qint32 intAt(const QStringList& fields, int index, bool tagged);
  static qint64 int64At(const QStringList& fields, int index, bool tagged);
  static double realAt(const QStringList& fields, int index, bool tagged);
  // The same over a line's fields as views into the line (the recovery
  // splits thousands of lines: no text is made per field).
  using TFields = QList<QStringView>;
  static qint32 intAt(const TFields& fields, int index, bool tagged);
  static qint64 int64At(const TFields& fields, int index, bool tagged);
  static double realAt(const TFields& fields, int index, bool tagged);

  // The lines of a journal for the recovery; a last line without its line
  // end was cut by the crash and is left out (with a log line).
  static QStringList readLines(const QString& filename);
  // Writes the first lines (UTF-8 with byte-order mark), replacing the file.
  static bool writeHead(const QString& filename, const QString& text, QString& error);
  // Appends text in one write (open, append, close) and, with sync, waits
  // until it is on the disk, so that a power cut loses nothing journaled;
  // false on any failure (short writes included), with the reason in error.
  // A record the crash cut (left out by readLines) is cut off first; a last
  // carriage return alone ends a line there as it does for readLines.
  static bool append(const QString& filename, const QString& text, QString& error,
                     bool sync = true);
  // Appends that reached the disk since the program started.
  static inline std::atomic<int> syncedAppends{0};
};
