/*
 * Builds display and export strings from a training's numbers without changing the training. The
 * value methods take the number to show as an argument, return an empty text for 0 or less, and
 * read the training only for its reference, maxBPM or ftp. The CSV methods share csvCell, which
 * keeps the columns aligned even for missing values. The date and device lines read several fields
 * of the training that belong together, so they hold its mutex for the whole call.
 */
#include "app/display/training_texts.h"

#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/training/training.h"
#include "model/workout/workout_math.h"

namespace {

const QString kPercentSign = QString(QChar(0x066A));

// The reference must be above 0, which the callers check first. 152 of 190 gives 80.
QString share(int value, int reference) {
  return QString::number(roundEven(double(value) / reference * 100.0)) + kPercentSign;
}

// (rounded value / 10) / 10 with one decimal and the settings' separators.
QString hundredths(int value, const TFormatSettings& settings) {
  // Rounds to tenths before the text is made: 3756 becomes 376 and then 37.6.
  return TStringUtils::FloatToStrX(roundEven(value / 10.0) / 10.0, 0, settings);
}

QString csvCell(int value, int reference, int lineNr, const QString& col, const QString& cell) {
  // A single comma leaves both columns empty and keeps the later ones in place.
  if (value <= 0) return QStringLiteral(",");
  if (reference <= 0) return QString::number(value) + ",";
  return QString::number(value) + ",=(" + col + QString::number(lineNr) + "/" + cell + ")*100";
}

}  // namespace

QString TTrainingTexts::getBPMDisplay(const TTraining& training, int bpmValue) {
  if (bpmValue <= 0) return {};
  if (training.maxBPM <= 0) return QString::number(bpmValue);
  return QString::number(bpmValue) + "-" + share(bpmValue, training.maxBPM);
}

QString TTrainingTexts::getWattDisplay(const TTraining& training, int wattValue) {
  if (wattValue <= 0) return {};
  if (training.ftp <= 0) return QString::number(wattValue);
  return QString::number(wattValue) + "-" + share(wattValue, training.ftp);
}

// Gives the share alone; without an FTP there is none, so the watts stand in for it.
QString TTrainingTexts::getWattDisplayX(const TTraining& training, int wattValue) {
  if (wattValue <= 0) return {};
  if (training.ftp <= 0) return QString::number(wattValue);
  return share(wattValue, training.ftp);
}

QString TTrainingTexts::getRPMDisplay(const TTraining& /*training*/, int rpmValue) {
  return rpmValue <= 0 ? QString() : QString::number(rpmValue);
}

QString TTrainingTexts::getBalanceDisplay(const TTraining& /*training*/, int balanceValue) {
  if (balanceValue <= 0) return {};
  // The value counts in half percent: 104 gives 52:48. The right side is taken from the rounded
  // left one, so the two add up to 100.
  const int left = roundEven(balanceValue / 2.0);
  return QString::number(left) + ":" + QString::number(100 - left);
}

QString TTrainingTexts::getCoreDisplay(const TTraining& /*training*/, int coreValue, int coreHSIValue,
                                  const TFormatSettings& settings) {
  // Only the core value decides whether there is a text; the HSI value is not checked. The core
  // value is in hundredths and the HSI in tenths: 3756 and 23 give 37.6 and 2.3.
  if (coreValue <= 0) return {};
  return hundredths(coreValue, settings) + QString::fromUtf8("\u00B0C/") +
         TStringUtils::FloatToStrX(coreHSIValue / 10.0, 0, settings);
}

QString TTrainingTexts::getCoreDisplayShort(const TTraining& /*training*/, int coreValue, int coreHSIValue,
                                       const TFormatSettings& settings) {
  if (coreValue <= 0) return {};
  return hundredths(coreValue, settings) + "/" +
         TStringUtils::FloatToStrX(coreHSIValue / 10.0, 0, settings);
}

QString TTrainingTexts::getSmo2Display(const TTraining& /*training*/, int smo2Value, const TFormatSettings& settings) {
  return smo2Value <= 0 ? QString() : hundredths(smo2Value, settings) + "%";
}

QString TTrainingTexts::getClimbDisplay(const TTraining& /*training*/, int climbValue, const TFormatSettings& settings) {
  return climbValue <= 0 ? QString() : hundredths(climbValue, settings);
}

QString TTrainingTexts::getBPMDisplayCSV(const TTraining& training, int bpmValue, int lineNr, const QString& col,
                                    const QString& bpmCell) {
  return csvCell(bpmValue, training.maxBPM, lineNr, col, bpmCell);
}

QString TTrainingTexts::getWattDisplayCSV(const TTraining& training, int wattValue, int lineNr, const QString& col,
                                     const QString& ftpCell) {
  return csvCell(wattValue, training.ftp, lineNr, col, ftpCell);
}

// ---- Date and device lines ------------------------------------------------------------

QString TTrainingTexts::getDateInfo(const TTraining& training, const TFormatSettings& settings) {
  // Held to the end, so that times, durations and state flags come from the same moment.
  TTrainingGuard guard(training.mutex());
  const QString startText = training.started > 0 ? TStringUtils::myDatetimeToStr(training.started, settings) : "";
  // A training that has not ended has no end text, and the line then shows the start alone. The
  // first 11 characters are taken as the date part, so a change to the format of myDatetimeToStr
  // must be matched in the cut below.
  QString endText = training.ended > 0 ? TStringUtils::myDatetimeToStr(training.ended, settings) : "";
  // On the same day the end shows only its time.
  if (startText.size() == endText.size() && startText.left(11) == endText.left(11))
    endText = endText.mid(11);
  QString result = startText;
  if (!endText.isEmpty()) result += "-" + endText;
  const auto duration = [](qint64 ms) {
    return TStringUtils::getDurationStr(double(ms) / 1000.0, true, true, true);
  };
  result += " [" + translation::get(1024, QStringLiteral("Duration")) + ": ";
  // The net duration appears only when it is shorter than the gross one, as net/gross; otherwise
  // the gross one stands alone.
  if (training.durationNetto < training.durationBrutto) result += duration(training.durationNetto) + "/";
  result += duration(training.durationBrutto) + "]";
  // The order decides when several flags are set: stored goes before stopped, and stopped before
  // paused. The raised digit is 3, 2 or 1 for these, and the degree sign marks a training with
  // none of them.
  if (training.isStored)
    result += QString::fromUtf8("\u00B3");
  else if (training.isStopped)
    result += QString::fromUtf8("\u00B2");
  else if (training.isPause)
    result += QString::fromUtf8("\u00B9");
  else
    result += QString::fromUtf8("\u00B0");
  return result;
}

QString TTrainingTexts::getDeviceInfo(const TTraining& training, const ITrainingDeviceList* deviceList) {
  TTrainingGuard guard(training.mutex());
  if (deviceList == nullptr || deviceList->isEmpty()) return {};
  struct TEntry {
    // A reference into the training, valid here because the entries are used only inside the loop
    // while the guard is held.
    const QString& id;
    TTrainingDeviceKind kind;
    const char* label;
  };
  QString line;
  for (const TEntry& entry :
       {TEntry{training.bpmDeviceID, TTrainingDeviceKind::heartbeat, "BPM: "},
        TEntry{training.wattDeviceID, TTrainingDeviceKind::power, "Watt: "},
        TEntry{training.rpmDeviceID, TTrainingDeviceKind::rpm, "RPM: "},
        TEntry{training.trainerDeviceID, TTrainingDeviceKind::trainer, "Trainer: "}}) {
    // A kind without a device leaves no gap, and the separator is added only once something stands
    // before it.
    if (entry.id.isEmpty()) continue;
    if (!line.isEmpty()) line += " -  ";
    const QString description = deviceList->getDeviceDescription(entry.kind, entry.id);
    // A device the list has no description for is named by its ID.
    line += QLatin1String(entry.label) + (description.isEmpty() ? entry.id : description);
  }
  return line;
}

