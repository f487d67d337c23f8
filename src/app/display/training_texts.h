#pragma once
// The texts a training's values are shown with: in the training view and on
// the ride display (with their share of the maximum heart rate or FTP), in
// the CSV export (with a formula for the share), and the one-line date and
// duration summary and the line naming the devices used. The training keeps
// the numbers; these read them.

#include "foundation/format_settings.h"
#include "model/training/training_ports.h"

#include <QString>

class TTraining;

class TTrainingTexts {
public:
  TTrainingTexts() = delete;

  static QString getBPMDisplay(const TTraining& training, int bpmValue);
  static QString getWattDisplay(const TTraining& training, int wattValue);
  static QString getWattDisplayX(const TTraining& training, int wattValue);
  static QString getRPMDisplay(const TTraining& training, int rpmValue);
  static QString getBalanceDisplay(const TTraining& training, int balanceValue);
  static QString getCoreDisplay(const TTraining& training, int coreValue, int coreHSIValue,
                                const TFormatSettings& settings);
  static QString getCoreDisplayShort(const TTraining& training, int coreValue, int coreHSIValue,
                                     const TFormatSettings& settings);
  static QString getSmo2Display(const TTraining& training, int smo2Value,
                                const TFormatSettings& settings);
  static QString getClimbDisplay(const TTraining& training, int climbValue,
                                 const TFormatSettings& settings);
  static QString getBPMDisplayCSV(const TTraining& training, int bpmValue, int lineNr,
                                  const QString& col, const QString& bpmCell);
  static QString getWattDisplayCSV(const TTraining& training, int wattValue, int lineNr,
                                   const QString& col, const QString& ftpCell);
  static QString getDateInfo(const TTraining& training, const TFormatSettings& settings);
  static QString getDeviceInfo(const TTraining& training, const ITrainingDeviceList* deviceList);
};
