#pragma once
// A video route: a filmed ride whose description ties video frames to route
// distances and gives the positions and altitudes along the route.

#include "model/workout/gpx_list.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

class TRLVAltitude {
public:
  qint32 distance = 0;  // metres from the start
  double height = 0;
  QString heightStr;
};

class TRLVMapping {
public:
  qint32 distance = 0;  // metres from the start
  qint32 frame = 0;     // video frame at that distance
};

class TRLVPosition {
public:
  qint32 distance = 0;
  double lat = 0;
  double lon = 0;
  QString latStr;
  QString lonStr;
};

using TRLVAltitudeList = std::vector<std::unique_ptr<TRLVAltitude>>;
using TRLVMappingList = std::vector<std::unique_ptr<TRLVMapping>>;
using TRLVPositionList = std::vector<std::unique_ptr<TRLVPosition>>;

class TRLVContent {
public:
  double frameRate = 0;
  double minLat = 90;
  double maxLat = -90;
  double minLon = 180;
  double maxLon = -180;
  qint32 startFrame = 0;
  qint32 endFrame = 0;
  QString videoFilePath;  // relative to the folder of the description
  QString title;          // in the chosen language
  QString description;
  TRLVAltitudeList altitudeList;
  TRLVMappingList mappingList;
  TRLVPositionList positionList;

  // Parses the description lines (one element a line; line 2 must be
  // "<kwt>", else the content stays empty) and appends the route points
  // that have an altitude and a time to gpxRawDataList. language picks the
  // title and description ("en", then "de" as fallback). A malformed number,
  // a frame rate or frame count of 0 or less, mapping distances that do not
  // increase, a negative mapping value and frames beyond a day of video raise
  // EConvertError; a mapping frame beyond the end frame is held at it (with
  // a log line), so that times never go back.
  static std::unique_ptr<TRLVContent> create(const QStringList& xml, const QString& language,
                                             TGPXRawList& gpxRawDataList);

private:
  void parseLine(const QString& line, const QString& language);
  void checkTiming() const;
  void appendPoints(TGPXRawList& target) const;
};
