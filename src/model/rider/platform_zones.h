#pragma once
// Training zones as an outside platform reports them, kept on the rider
// (TRider::platformZones) until the user takes them over. The readers of the
// six platforms' responses are members of TRider (platform_zones.cpp).

#include <QString>

#include <memory>
#include <vector>

class TPlatformZone {
public:
  // max is converted strictly (EConvertError for a text that is not a whole
  // number); a negative bound becomes maxReplacement (open zone: 250 for heart
  // rate, 9999 for power, 0 for pace).
  TPlatformZone(const QString& name, const QString& max, int maxReplacement);

  int max = 0;  // watts, bpm, or seconds per kilometre
  QString name;
};

class TPlatformZoneList : public std::vector<std::unique_ptr<TPlatformZone>> {
public:
  QString source;  // the platform's name for this set (sport key, types, dates)
};

class TPlatformZones {
public:
  QString source;  // "TrainingPeaks", "2Peak", "Xert", "Athletica", "Tredict", "Intervals.icu"
  int ftp = 0;     // watts; for a runner seconds per kilometre
  int maxBPM = 0;
  std::unique_ptr<TPlatformZoneList> bpmZoneList;
  std::unique_ptr<TPlatformZoneList> wattZoneList;

  // source|ftp|maxBPM|<power zones>|<heart-rate zones>, each zone part being
  // the list's source followed by "/name?max" per zone. Only compared, never
  // parsed back.
  QString toStr() const;
};
