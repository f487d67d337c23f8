#pragma once
// Zone tables of a training: heart-rate zones in percent of the maximum heart
// rate and power zones in percent of the FTP (pace zones for a run), each
// with the seconds the workout plans in it and the seconds actually spent.

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class TRider;

class TLevelCounter {
public:
  qint32 maxPercentage = 0;  // upper bound in percent; 999 = open top zone
  qint32 targetSeconds = 0;  // planned
  qint32 actualSeconds = 0;  // ridden (milliseconds while a recount runs)
  qint32 maxValue = 0;       // upper bound as bpm, W or pace (s/km)
  float startAngle = 0;      // segment of the zone ring
  float endAngle = 0;
  QString longName;
  QString shortName;
};

class TLevelCounterList : public std::vector<std::unique_ptr<TLevelCounter>> {
public:
  static constexpr int kOpenTop = 999;

  bool runDisplay = false;  // the zones are paces of a run

  // Appends the rider's heart-rate zones (with an open top zone when the
  // rider's last one is not already open) or the default five zones.
  void fillWithBPMDefaults(const TRider* rider);
  // Sets runDisplay (also for a rider of type "Run") and appends the rider's
  // power or pace zones or the default seven.
  void fillWithWattDefaults(const TRider* rider, bool runDisplay);
  // Adds seconds to the first zone the value (or, without value or bounds,
  // the percentage) falls into: to targetSeconds or actualSeconds. A pace
  // (isRun) falls into a zone when it is at least the zone's bound.
  void addToLevelCounter(int value, int percentage, int seconds, bool isTarget, bool isRun);
  // Adds planned seconds to the first zone whose percentage bound reaches it.
  void updateToLevelCounter(int percentage, int seconds);
  void resetActualSeconds();

  std::unique_ptr<TLevelCounterList> deepCopy() const;

private:
  TLevelCounter* addZone(int maxPercentage, int maxValue, const QString& longName,
                         const QString& shortName);
  // One zone per rider zone; false when the rider has none.
  bool addRiderZones(const TRider* rider, bool heartRate, int reference);
};
