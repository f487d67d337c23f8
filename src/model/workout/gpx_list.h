#pragma once
// The route model: the points of a route file as read (TGPXRawList), the
// steps as ridden (TGPXList) and the map frame (TGPXBounds).
//
// Heights in metres, distances in metres, coordinates in decimal degrees,
// point times as TDateTime in UTC (-1: none), step durations in seconds.

#include "foundation/date_time.h"
#include "foundation/format_settings.h"
#include "model/workout/route_text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

// One route step, from one route point to the start of the next step.
class TGPXData {
public:
  double height = 0;    // start height above the list's minHeight, m
  double horzDist = 0;  // horizontal distance, m
  double vertDist = 0;  // height difference end minus start, m
  double dist = 0;      // distance covered, m
  double gradient = 0;  // percent, one decimal
  double lat = 0;
  double lon = 0;
  double sec = 0;       // duration, s
  double pace = 0;      // m/s

  // Speed in km/h; 0 for a step without duration (the end marker).
  double calcKmH() const;
  // ARGB colours from the gradient: a step ahead, the same translucent, a
  // step already ridden, and the profile line.
  quint32 getGradientColor() const;
  quint32 getGradientColorTrans() const;
  quint32 getGradientColorDone() const;
  quint32 getGradientLineColor() const;
  // ARGB colour of the pace in percent of max (callers pass diffPace).
  quint32 getPaceColor(float max) const;
};

// Owning list of route steps with the route's summary values. Step heights
// and paces are stored relative to minHeight and minPace.
class TGPXList : public std::vector<std::unique_ptr<TGPXData>> {
public:
  double minHeight = 0;
  double diffHeight = 0;
  double dist = 0;
  double hmAsc = 0;
  double hmDesc = 0;
  double minPace = 0;
  double diffPace = 0;
  double addDiff = 0;
  double duration = 0;

  int count() const { return static_cast<int>(size()); }
  // Heights over all steps; duration, distance, maximum height and the
  // smoothed ascent and descent from step startPos on.
  void recalcProperties(int startPos);
  // Heights, pace range and smoothed ascent and descent over all steps;
  // duration and distance stay.
  void recalcAscDesc();
  // Two translated lines on the route; empty without steps.
  QStringList info(const TFormatSettings& myFormatSettings) const;
  // One text on the route, German for language "DE", else English.
  QString infoStr(const TFormatSettings& myFormatSettings, const QString& language) const;

  // The long route text for the given totals; shared with the workout's
  // text over several routes.
  // Whole hundreds of metres as km with one decimal ("42.3" for 42,368 m).
  static QString kmText(double distance, const TFormatSettings& settings);
  static QString routeText(const TFormatSettings& settings, const QString& language,
                           double startHeight, double distance, double duration, double ascent,
                           double descent, double minimum, double maximum);

private:
  void shiftSteps(double height, double pace);
  static void logPlainRisesAndFalls(double rises, double falls);
};

// One route point as read.
class TGPXRawData {
public:
  double height = 0;
  double heightCalc = 0;
  double horzDist = 0;  // geodesic distance from the previous point, m
  double lon = 0;
  double lat = 0;
  double dist = 0;      // distance from the previous point with the height difference
  bool calcPoint = false;
  TRouteText latStr;
  TRouteText lonStr;
  TRouteText heightStr;
  TRouteText heightCalcStr;
  TDateTime time = -1;  // UTC; -1 without time
};

// Owning list of route points with their lowest and highest height.
class TGPXRawList : public std::vector<std::unique_ptr<TGPXRawData>> {
public:
  double minHeight = 10000;
  double maxHeight = -10000;

  int count() const { return static_cast<int>(size()); }
  TGPXRawData* last() const { return empty() ? nullptr : back().get(); }
  // Groups the points into steps of diff seconds, filled up to sequenceDur
  // seconds when that is above 0. The points stay unchanged.
  std::unique_ptr<TGPXList> getGPXList(int diff, int sequenceDur) const;
  // Writes the points as a GPX 1.1 track; raises EFileError.
  void writeFile(const QString& filename) const;
  // The bytes writeFile writes to filename (the track is named after it).
  QByteArray trackBytes(const QString& filename) const;
};

// A waypoint: placed by its coordinates (meters -1) or at a route distance.
class TGPXWaypoint {
public:
  qint32 wpType = 0;  // 0 none, 1 aid, 2 toilet, 3 turn, 4 point, 5 aid with toilet
  QString name;
  double lat = 0;
  double lon = 0;
  qint32 meters = -1;
};
using TGPXWaypointList = std::vector<std::unique_ptr<TGPXWaypoint>>;

// One vertex of the route line on the map.
class TGPXLine {
public:
  double lat = 0;
  double lon = 0;
};
using TGPXLineList = std::vector<std::unique_ptr<TGPXLine>>;

// A distance marker on the map: the whole kilometres at that point.
class TGPXCircle {
public:
  double lat = 0;
  double lon = 0;
  QString text;
};
using TGPXCircleList = std::vector<std::unique_ptr<TGPXCircle>>;

struct TGPXCoordinate {
  double latitude = 0;
  double longitude = 0;
};

// The map frame of a route.
class TGPXBounds {
public:
  TGPXCoordinate neBound;
  TGPXCoordinate swBound;
  TGPXWaypointList gpxWaypointList;
  TGPXLineList gpxLineList;
  TGPXCircleList gpxCircleList;
  double latMiddle = 0;
  double lonMiddle = 0;
  double widthDist = 0;   // east-west extent, m
  double heightDist = 0;  // north-south extent, m
  bool displayed = false;
};
