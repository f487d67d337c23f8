#pragma once
// A recorded training as a FIT activity file: identity messages, a timer
// start event, one record per second (see fit_records.h) and a lap message
// per lap, the session, a stop event and the activity.

#include "model/training/fit_encoder.h"

#include <QString>

#include <memory>

class TTraining;

// The identity of the writing device in the file.
struct TFitIdentity {
  quint16 manufacturer = 0;
  quint16 product = 0;
  quint16 softwareVersion = 0;
  quint8 hardwareVersion = 0;
  quint8 deviceType = 0;
  quint8 sourceType = 0;
  quint32 serialNumber = 0;
  QString productName;
  bool withFileCreator = false;
};

class TFitExport {
public:
  TFitExport() = delete;

  // The FIT manufacturer number the application writes as itself
  // (development).
  static constexpr quint16 kOwnManufacturer = 255;

  // The name beside the training or TCX file: ".fit" or "_garmin.fit".
  static QString fitFilename(const QString& filename, bool isGarmin);
  // FIT sport and sub sport of a sport type.
  static void sportCodes(const QString& sportType, quint8& sport, quint8& subSport);
  // The rider's own product id wins, then the Garmin variant, then our own.
  static TFitIdentity identity(bool isGarmin, int majorVersion, int minorVersion,
                               int riderFitProductId);
  // The tidy step (TTrainingTidy::tidyForExport), then fitFileOf.
  static std::unique_ptr<TFITFile> build(TTraining& training, const QString& filename,
                                         bool isGarmin, bool ignoreRoute, int majorVersion,
                                         int minorVersion, int riderFitProductId,
                                         double gpxEle);
};

// The whole file in memory, from a tidied training. Raises EConvertError on
// unreadable number texts.
std::unique_ptr<TFITFile> fitFileOf(const TTraining& training, const QString& filename,
                                    bool isGarmin, bool ignoreRoute, int majorVersion,
                                    int minorVersion, int riderFitProductId,
                                    double gpxEle);
