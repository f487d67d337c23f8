#pragma once
// The GPS track of a ride along a route: one part per route sequence ridden,
// whose points are the route's own points stamped with the time they were
// reached and the rider's sensor values of that moment. The training's lock
// guards its parts.

#include "foundation/date_time.h"
#include "foundation/format_settings.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class TGPXList;
class TGPXRawList;
class TTrainingValue;

class TTrainingGPXValue {
public:
  // Namespace of the sensor values (power, cadence, heartrate, dist) in the
  // <extensions> of the GPX files written.
  static inline const QString kExtensionsNamespace =
      QStringLiteral("https://www.spindora.app/xmlschemas/TrackPointSensors/v1");

  QString lat, lon, eleStr;
  qint32 cadence = -1, heartrate = -1, power = -1, balance = -1, core = -1, coreHsi = -1,
         smo2 = -1;
  double distance = 0;  // metres from the previous route point
  double ele = 0;
  TDateTime time = 0;  // local time the point was reached
};

class TTrainingGPXValueList : public std::vector<std::unique_ptr<TTrainingGPXValue>> {
public:
  double maxlat = 0, maxlon = 0, minlat = 0, minlon = 0;
  TDateTime startTime = 0;
  TDateTime lastTime = 0;
  qint32 firstPos = 0;
  qint32 curPos = 0;       // next route point to reach
  qint32 doneMillis = 0;   // ms since the last route point was reached
  double doneMeters = 0;   // metres since then
  qint32 lastWatt = -1, lastBPM = -1, lastRPM = -1, lastBalance = -1, lastCore = -1,
         lastCoreHsi = -1, lastSmo2 = -1;
  double dist = 0;
  double doneAsc = 0, doneDsc = 0;
  double lastHeight = 0;
  bool updateAscDsc = false;
  const TGPXRawList* gpxRawList = nullptr;  // the route points; not owned

  // Advances the part by one finished sample lasting newMillis ms.
  void addValues(const TTrainingValue& value, qint32 newMillis, const TFormatSettings& settings);
  // Restores the running state from a journal "H" line; true when the line
  // says the part list was running.
  bool setValuesFromString(const QString& lastGpxInfo, const TFormatSettings& settings);
  // The journal "H" record of this part (without the list's running flag).
  QString getValuesString(bool running, const TFormatSettings& settings) const;
  // Writes the part as one GPX 1.1 file; false when it could not be written.
  bool save(const QString& name, const QString& filename, const TFormatSettings& settings) const;

private:
  // The clock reading ms after lastTime, which moves there; taken between
  // instants, so the points go on through a change of summer time.
  TDateTime afterLastTime(qint64 ms);
  void addReachedPoints(const TTrainingValue& value, qint32 newMillis);
  void takeLastValues(const TTrainingValue& value);
  void updateAscentDescent();
  // The instant of lastTime, with the reading it was taken for.
  qint64 lastTimeUtcMs_ = -1;
  TDateTime lastTimeUtcFor_ = -1;
};

class TTrainingGPXValueListList : public std::vector<std::unique_ptr<TTrainingGPXValueList>> {
public:
  explicit TTrainingGPXValueListList(const QString& name);

  bool running = false;
  qint64 firstTimeInMillis = 0;
  QString name;

  // Opens a part (only at a route ratio of 100); null when none was opened.
  TTrainingGPXValueList* addNewPartX(double minlat, double maxlat, double minlon, double maxlon,
                                     int gpxRatio, double offset, const TGPXList* gpxList,
                                     TGPXRawList* gpxRawList, qint64 firstTimeInMillis,
                                     TDateTime startTime, const TFormatSettings& settings,
                                     bool addInitial);
  // Writes the GPX files beside the training file (".sptt"); parts without
  // points are dropped first. False when a file could not be written.
  bool save(const QString& filename, const TFormatSettings& settings);
  // The file of part n (from 1) of count parts.
  static QString partFilename(const QString& filename, int n, int count);

  // Route point heights along the display steps.
  static void calcHeights(const TGPXList* gpxList, TGPXRawList& raw,
                          const TFormatSettings& settings);
};
