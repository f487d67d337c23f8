/*
 * Turns the zones a platform reported into a question for the rider and, on request, into the
 * rider's own zone lists. question builds its text through summary and remembers which zones it
 * asked about; apply reads the same platform zones again and converts them through riderZones.
 * Both hold TRiderLock from start to end, because the helpers work on references into the rider's
 * data and take no lock themselves.
 */
#include "online/platforms/platform_zones_import.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/platform_zones.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"

#include <cmath>

namespace {

// The readers write a zone without upper bound this way (some platforms
// give -1 instead).
constexpr int kOpenPowerZone = 9999;
// Compared with >=, so a reported maximum of 250 or more counts as open, just as a negative one
// does.
constexpr int kOpenHeartRateZone = 250;
// A rider's zone without upper bound, as the zones window writes it: the
// zone tables then add no zone above it.
constexpr int kRiderOpenPowerZone = 9999;
constexpr int kRiderOpenHeartRateZone = 999;

QString zonePace(int seconds) { return TStringUtils::getDurationStr(seconds, true, false, false); }

bool zonesHaveEntries(const TPlatformZoneList* list) { return list && !list->empty(); }

// "name<=max, ..., last>=previous+1"; one zone shows its name alone.
QString zonesText(const TPlatformZoneList& list, bool pace) {
  QStringList parts;
  const int n = int(list.size());
  for (int i = 0; i < n; ++i) {
    const TPlatformZone& zone = *list[size_t(i)];
    if (n == 1) {
      parts << zone.name;
    } else if (i == n - 1) {
      // The last zone is described by the bound before it, not by its own max. Power maxima 150
      // and 200 followed by an open zone end in ">=201"; for pace, 300 seconds before it give "<="
      // and the time for 299.
      const int before = list[size_t(i - 1)]->max;
      parts << zone.name + (pace ? "<=" + zonePace(before - 1) : ">=" + QString::number(before + 1));
    } else if (pace) {
      parts << zone.name + (i == 0 ? "<=" : ">=") + zonePace(zone.max);
    } else {
      parts << zone.name + "<=" + QString::number(zone.max);
    }
  }
  return parts.join(", ");
}

int halfToEven(double value) { return int(std::nearbyint(value)); }

// Each zone keeps its absolute bound and a percentage of reference, which must be above zero
// because it divides. Power 150 at a reference of 200 gives 75. Pace is turned round, since fewer
// seconds are faster: 400 seconds at a threshold of 300 also give 75.
std::unique_ptr<TRiderZoneList> riderZones(const TPlatformZones& zones, const TPlatformZoneList& list,
                                           bool pace, int reference, int openBound, int riderOpen) {
  auto own = std::make_unique<TRiderZoneList>();
  own->isRunDisplay = pace;
  own->source = zones.source + " (" + list.source + ")";
  for (const auto& zone : list) {
    if (pace && zone->max <= 0) continue;  // no pace to take a percentage of
    auto z = std::make_unique<TRiderZone>();
    z->name = zone->name;
    // The open bound gets a percentage too: a heart rate of 250 at a reference of 180 is stored as
    // 999 and 555 percent.
    if (!pace && (zone->max < 0 || zone->max >= openBound)) {
      // No upper bound: the rider's open zone.
      z->maxAbs = riderOpen;
      z->max = halfToEven(100.0 * riderOpen / reference);
    } else {
      z->maxAbs = zone->max;
      z->max = halfToEven(pace ? 100.0 * reference / zone->max : 100.0 * zone->max / reference);
    }
    own->add(std::move(z));
  }
  own->setMinValue();
  return own;
}

}  // namespace

bool TPlatformZonesImport::isRunner(const TRider& rider) { return rider.typeStr.toLower() == "run"; }

QString TPlatformZonesImport::summary(const TPlatformZones& zones, bool runner) {
  QString text;
  // With FTP 200 and two zones the line reads "|FTP : 200 (Z1<=150, Z2>=151)"; without an FTP the
  // zones stand alone in their brackets.
  if (zonesHaveEntries(zones.wattZoneList.get())) {
    const QString head = runner ? "|FTPa : " + zonePace(zones.ftp) + " (" : "|FTP : " + QString::number(zones.ftp) + " (";
    text += (zones.ftp > 0 ? head : QString("|(")) + zonesText(*zones.wattZoneList, runner) + ")";
  } else if (zones.ftp > 0) {
    text += runner ? "|FTPa : " + zonePace(zones.ftp) : "|FTP : " + QString::number(zones.ftp);
  }
  if (zonesHaveEntries(zones.bpmZoneList.get())) {
    text += (zones.maxBPM > 0 ? "|BPM (max.) : " + QString::number(zones.maxBPM) + " (" : QString("|(")) +
            zonesText(*zones.bpmZoneList, false) + ")";
  } else if (zones.maxBPM > 0) {
    text += "|BPM (max.) : " + QString::number(zones.maxBPM);
  }
  return text;
}

QString TPlatformZonesImport::question(TRider& rider, const QString& platform) {
  TRiderGuard guard(TRiderLock::mutex());
  const TPlatformZones* zones = rider.platformZones.get();
  if (!zones) return {};
  const QString text = zones->toStr();
  if (text == rider.platformZonesStr) return {};
  // Returns before the text is stored, so zones with nothing to offer do not count as asked.
  if (!zonesHaveEntries(zones->wattZoneList.get()) && !zonesHaveEntries(zones->bpmZoneList.get()) &&
      zones->ftp <= 0 && zones->maxBPM <= 0)
    return {};
  const QString head =
      rider.name + " " + platform + ": " +
      (rider.platformZonesStr.isEmpty()
           ? translation::get(3145, "Should we import your Power-/Heartrate-Zones?")
           : translation::get(3144, "Your Power-/Heartrate-Zones has changed. Should we import them?"));
  // Stored before the rider answers, so a refusal also keeps the same zones from being offered
  // again.
  rider.platformZonesStr = text;
  return head + summary(*zones, isRunner(rider));
}

// Only the zone lists are written to the rider here; FTP, pace and maximum heart rate are returned
// for the caller to take over.
TAppliedPlatformValues TPlatformZonesImport::apply(TRider& rider, int type) {
  TAppliedPlatformValues applied;
  TRiderGuard guard(TRiderLock::mutex());
  const TPlatformZones* zones = rider.platformZones.get();
  if (!zones) return applied;
  const bool runner = isRunner(rider);
  const bool power = type == 0 || type == 1;
  const bool heart = type == 0 || type == 2;
  if (power && zones->ftp > 0) {
    applied.ftp = zones->ftp;
    if (runner) applied.pace = zonePace(zones->ftp);
  }
  if (heart && zones->maxBPM > 0) applied.maxBPM = zones->maxBPM;
  if (power && zones->wattZoneList) {
    // The platform's value comes first, then the rider's own, then a fixed one, so riderZones
    // never divides by zero. A runner's 300 is in seconds.
    int reference = zones->ftp > 0 ? zones->ftp : rider.getFTP(0);
    if (reference <= 0) reference = runner ? 300 : 100;
    rider.pwrZones =
        riderZones(*zones, *zones->wattZoneList, runner, reference, kOpenPowerZone, kRiderOpenPowerZone);
  }
  if (heart && zones->bpmZoneList) {
    int reference = zones->maxBPM > 0 ? zones->maxBPM : rider.getMaxBPM(0);
    if (reference <= 0) reference = 180;
    rider.bpmZones =
        riderZones(*zones, *zones->bpmZoneList, false, reference, kOpenHeartRateZone, kRiderOpenHeartRateZone);
  }
  mlog::info("applyPlatformZones " + rider.riderID + " " + QString::number(type));
  return applied;
}
