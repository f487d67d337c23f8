#pragma once
// Pieces of the training file's save that the exports share: number forms,
// the names of the files beside the training file, the export step.

#include "foundation/format_settings.h"

#include <QString>

class TTraining;

class TTrainingFile {
public:
  TTrainingFile() = delete;

  // General number form: up to 15 significant digits, "." separator, no
  // trailing zeros, exponent form only below 0.00001 or from 15 integer digits.
  static QString real(double value);
  // The value rounded to three decimals (halves to even), then as real.
  static QString real3(double value);
  // The TCX file beside a training file; ".tcx" is appended to a name
  // without ".sptt" so the training file is never overwritten.
  static QString tcxFilename(const QString& filename);
  // The altitude the exports start from: the first GPS point's, else "0".
  static QString gpxEle(const TTraining& training, bool noPower);
  // The same altitude as a number (m, to the millimetre), for the FIT file.
  static double gpxEleValue(const TTraining& training, bool noPower);
  // TCX, FIT and, where due, the Garmin FIT variant; true when the FIT files
  // were written. Errors propagate.
  static bool writeExports(TTraining& training, const QString& filename,
                           const TFormatSettings& settings, bool hasGarmin, int majorVersion,
                           int minorVersion, int riderFitProductId);
};
