#pragma once
// Zones a training platform reports, offered to the rider: the question
// (asked once per change of the platform's zones) with a summary of what
// would be taken over, and the taking over itself (FTP or threshold pace,
// maximum heart rate, the power or pace zones and the heart-rate zones as
// the rider's own, in percent of the reference with the absolute bounds).
// Main thread; the rider's platform zones are read under TRiderLock.

#include <QString>

#include <optional>

class TPlatformZones;
class TRider;

// What the connections page takes over (nothing: left as it is).
struct TAppliedPlatformValues {
  std::optional<int> ftp;
  QString pace;  // a runner's threshold pace as "m:ss"
  std::optional<int> maxBPM;
};

class TPlatformZonesImport {
public:
  TPlatformZonesImport() = delete;

  // The question for the rider's platform zones, empty when there is
  // nothing to ask (no zones, nothing in them, or these zones were asked
  // before); a question marks the zones as asked (platformZonesStr).
  static QString question(TRider& rider, const QString& platform);
  // The lines after the question's head ("|FTP : ...", "|BPM (max.) : ...").
  static QString summary(const TPlatformZones& zones, bool runner);
  // type 0 everything, 1 FTP and power zones, 2 maximum heart rate and
  // heart-rate zones.
  static TAppliedPlatformValues apply(TRider& rider, int type);

  static bool isRunner(const TRider& rider);
};
