// The readers of the platforms' zone answers (TrainingPeaks, 2Peak, Xert,
// Athletica, Tredict, intervals.icu): zones taken over must hold usable
// numbers; an answer that does not give them fails the reader.
#include "fuzz_harness.h"
#include "model/rider/platform_zones.h"
#include "model/rider/rider.h"

#include <exception>
#include <functional>

namespace {

void checkZones(const TPlatformZoneList* list, const QString& what) {
  if (!list) return;
  for (const auto& zone : *list)
    if (zone->max < 0) fuzzFinding(QString("%1 zone %2 ends at %3").arg(what, zone->name).arg(zone->max));
}

void readWith(const std::function<void(TRider&)>& read, const QString& sport) {
  TRider rider;
  rider.typeStr = sport;
  try {
    read(rider);
  } catch (const std::exception& e) {
    fuzzFinding("a zone reader let an error escape: " + QString::fromUtf8(e.what()));
  }
  TRiderGuard guard(TRiderLock::mutex());
  const TPlatformZones* zones = rider.platformZones.get();
  if (!zones) return;
  if (zones->ftp < 0 || zones->maxBPM < 0)
    fuzzFinding(QString("%1 zones with FTP %2 and maximum heart rate %3")
                    .arg(zones->source).arg(zones->ftp).arg(zones->maxBPM));
  checkZones(zones->wattZoneList.get(), zones->source + " power");
  checkZones(zones->bpmZoneList.get(), zones->source + " heart-rate");
  zones->toStr();
}

}  // namespace

SPINDORA_FUZZ_HARNESS(platform_zones) {
  const QString text = QString::fromUtf8(input);
  // Tredict answers twice (zones, then capacity): the input's halves.
  const qsizetype cut = text.indexOf(QLatin1String("\n\n"));
  const QString zones = cut < 0 ? text : text.left(cut);
  const QString capacity = cut < 0 ? text : text.mid(cut + 2);
  for (const char* sport : {"Road", "Run"}) {
    readWith([&](TRider& r) { r.readZonesFromTrainingPeaksJSON(text); }, sport);
    readWith([&](TRider& r) { r.readZonesFrom2PeakJSON(text); }, sport);
    readWith([&](TRider& r) { r.readZonesFromXertJSON(text); }, sport);
    readWith([&](TRider& r) { r.readZonesFromAthleticaJSON(text); }, sport);
    readWith([&](TRider& r) { r.readZonesFromTredictJSON(zones, capacity); }, sport);
    readWith([&](TRider& r) { r.readZonesFromIntervalsJSON(text); }, sport);
  }
}
