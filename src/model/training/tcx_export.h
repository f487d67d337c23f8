#pragma once
// Text forms of the TCX document and the platform variants of a stored TCX
// file; the document itself is tcxBytesOf (TTraining::writeTcxFile tidies the
// training first and writes it).

#include "foundation/format_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TTcxExport {
public:
  TTcxExport() = delete;

  // The platform bit of TrainingPeaks.
  static constexpr int kTrainingPeaks = 4;

  // "Running" for a run; "Other" for swimming, rowing and kayaking; else "Biking".
  static QString sportName(const QString& sportType);
  // Metres per second rounded to 5 significant digits, written with 3 decimals.
  static QString speedText(double metresPerSecond);
  // The TrainingPeaks variant: resting laps lose their time-only trackpoints.
  static QStringList trainingPeaksLines(const QStringList& lines);
  // Trackpoints inserted into gaps of 2 s or more; filled tells whether any was.
  static QStringList fillTimeGaps(const QStringList& lines, const TFormatSettings& settings,
                                  bool& filled);
  // The lines of a platform's variant (destination as TTraining::reworkTcxFile
  // takes it) of a TCX document's lines; nullopt when the gap filling finds
  // no gap, so there is no variant to write.
  static std::optional<QStringList> reworkedLines(const QStringList& lines,
                                                  const TFormatSettings& settings, int destination);
  // The bytes of that variant's file (TFileUtils::bytesOfLines of its
  // lines); a filled gap is written without a text per second.
  static std::optional<QByteArray> reworkedBytes(const QStringList& lines,
                                                 const TFormatSettings& settings, int destination);
  // The same into bytes, whose room is used again (a caller reworking one
  // document after another writes the megabytes of a filled variant into
  // pages it already has); false, with bytes emptied, when there is no
  // variant.
  static bool reworkedBytesInto(const QStringList& lines, const TFormatSettings& settings,
                                int destination, QByteArray& bytes);
};

class TTraining;

// The TCX file of a tidied training (TTrainingTidy::tidyForExport): its
// bytes as TFileUtils::writeFile2 writes its lines (a byte order mark, UTF-8,
// CR LF).
QByteArray tcxBytesOf(const TTraining& training, const TFormatSettings& settings, bool noPower,
                      const QString& gpxEle, int majorVersion, int minorVersion);
