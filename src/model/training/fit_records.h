#pragma once
// The record messages of a FIT export: one per whole second of the ride on a
// grid from the training's start. A sample's distance is spread over the
// seconds it covers; a second shared by two inputs mixes their values by
// time; implausible speeds are corrected. Laps ridden along a route take
// their records from the GPS points instead, with positions and altitudes
// interpolated second by second.
//
// The builder keeps the working state of one export across laps and collects
// what the lap and session messages need (distance, top speeds, climbs, the
// route points used, the switch to a virtual ride).

#include "model/training/fit_encoder.h"
#include "model/training/training_time.h"

#include <QString>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace fit_numbers {
// Nearest integer, halves to the even neighbour (the default rounding mode).
inline qint64 rnd(double value) { return std::llrint(value); }
}  // namespace fit_numbers

class TTraining;
class TLap;
class TTrainingValue;
class TTrainingGPXValue;
class TTrainingGPXValueListList;

// The instants of a training's route points as ms from its start, looked
// up once per export: the lap windows and the records ask for them many
// times. A reading the autumn change shows twice is taken nearest to the
// point before it, so the route goes on through the doubled hour.
class TRoutePointTimes {
public:
  TRoutePointTimes(const TTrainingGPXValueListList* parts, qint64 startedUtcMs,
                   TLocalInstants& instants);
  qint64 at(int part, int index) const { return times_[size_t(part)][size_t(index)]; }
  const std::vector<qint64>& of(int part) const { return times_[size_t(part)]; }
  // Whether a point of some part lies strictly inside (from, to).
  bool anyInside(qint64 from, qint64 to) const;

private:
  std::vector<std::vector<qint64>> times_;
};

class TFitRecordBuilder {
public:
  // gpxEle: the elevation (m) to start from. Takes the training's lock from
  // the caller (the export holds it).
  // pointTimes: the times of the training's route points.
  // The records are made in store and listed in out.
  TFitRecordBuilder(const TTraining& training, TFITMessageList& out, TFITRecordStore& store,
                    double gpxEle,
                    quint8 sport, quint8 subSport, const TRoutePointTimes& pointTimes);

  // A point of a route part, by part and index.
  struct TPointRef {
    int part = -1;
    int index = -1;
    bool valid() const { return part >= 0; }
  };

  // Appends the records of lap lapIndex; routeLap takes them from the GPS points.
  void addLap(int lapIndex, bool routeLap);
  // After the last lap: the distance ridden after the last whole second has
  // no record of its own, so the last record takes it. The last record also
  // takes at least lapsDistance (m), which the session holds: readers chart
  // and total a ride by its records, and samples the records leave out (a
  // dropped glitch) still count in the laps.
  void finish(double lapsDistance);

  // Results for the lap and session messages.
  double totalDistance = 0;   // m
  double topSpeed = 0;        // m/ms, training
  double lapTopSpeed = 0;     // m/ms, current lap
  double climbTotal = 0;      // m, running trainings
  double lapClimb = 0;
  TPointRef lapFirstPoint, lapLastPoint;
  quint8 sport, subSport;  // the sub sport becomes 58 once a route point is used

private:
  // Source values of a second; below 1 = not present.
  struct TValues {
    int power = -1, climb = -1, cadence = -1, heartRate = -1, balance = -1, core = -1,
        coreHsi = -1, smo2 = -1;
  };
  enum class TRules { samples, route };

  void addSample(int lapIndex, int sampleIndex, bool routeLap);
  void addSampleBySamples(const TTrainingValue& sample, qint64 end);
  void addSampleByRoute(const TTrainingValue& sample, qint64 start, qint64 end);
  void usePoint(const TTrainingValue& sample, int part, int index);
  // The index of the first point after the part's first one at or after
  // start (ms from the start), as a binary search over the part finds it.
  int firstPointFrom(int partIndex, qint64 start);
  void fillRecord(const TValues& source, double x, bool isPause, TRules rules);
  void makeFirstRecord(TRules rules);
  void carry(const TValues& values, qint64 R, double d, double L, bool keepClimb);
  double correctSpeed(double m, bool shared, TRules rules, bool isPause, double x);
  qint64 sampleEnd(int lapIndex, int sampleIndex) const;
  static TValues valuesOf(const TTrainingValue& sample);
  static TValues valuesOf(const TTrainingGPXValue& point);

  const TTraining& training_;
  TFITMessageList& out_;
  TFITRecordStore& store_;
  TFITRecordMesg* lastRecordMsg_ = nullptr;  // owned by store_
  bool isRun_, isBike_;
  qint64 startedUtcMs_;  // the instant of the start, ms since 1970 UTC

  qint64 lastRecord_ = 0;  // ms from the start
  bool firstRecord_ = true;
  qint64 carriedTime_ = 0;
  double carriedDistance_ = 0;
  TValues carried_;
  double prevSpeed_ = 0;
  std::optional<qint64> prevSampleEnd_, testEnd_, lastRouteTime_;
  bool hasRoutePos_ = false;
  double routeLat_ = 0, routeLon_ = 0, routeEle_ = 0;
  double ele_ = 0;  // m, as the files keep it: to the millimetre
  const TRoutePointTimes& pointTimes_;
  std::vector<qsizetype> routeCursors_;  // per part: where the last window began
};
