#pragma once
// Text forms of the TCX document and the platform variants of a stored TCX
// file (the writer itself is TTraining::writeTcxFile).

#include "foundation/format_settings.h"

#include <QString>
#include <QStringList>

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
};
