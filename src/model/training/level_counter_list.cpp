/*
 * Builds the zone tables for heart rate and for power or pace, and books seconds into them. Each
 * fill method appends the rider's own zones if there are some and otherwise a default set, with
 * bounds stored both as a percentage and as an absolute value. The booking methods take the first
 * zone that matches, so the order in which zones are appended decides the result. Filling does not
 * clear the list, so a second fill would add a second set behind the first.
 */
#include "model/training/level_counter_list.h"

#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/workout/workout_math.h"

#include <algorithm>

namespace {

struct TDefaultZone {
  int longId;
  const char* longName;
  int shortId;
  const char* shortName;
  int maxPercentage;
};

// Bounds are inclusive and a zone begins just above the one before: 59 percent is still the first
// zone, 60 percent the second.
constexpr TDefaultZone kBPMZones[] = {
    {5007, "Health zone", 5028, "Health", 59},
    {5008, "Fatburning/BE1", 5029, "Fatb/BE1", 70},
    {5009, "Aerobic zone/BE2", 5030, "Aerobic/BE2", 80},
    {5010, "Anaerobic zone/DZ", 5031, "Anaerobic/DZ", 90},
    {5011, "Danger zone", 5032, "Danger", TLevelCounterList::kOpenTop},
};

// Zone 6 (index 5) takes its bound from the rider's 1-minute best.
constexpr TDefaultZone kWattZones[] = {
    {5000, "Active Recovery", 5018, "Act.Recover", 55},
    {5001, "Endurance", 5019, "Endur", 74},
    {5002, "Tempo", 5020, "Tempo", 89},
    {5003, "Lactate threshold", 5021, "Lactate", 104},
    {5004, "VO\u00B2max", 5022, "VO\u00B2max", 119},
    {5005, "Anaerobic capacity", 5023, "Anaerobic", 149},
    {5006, "Neuromuscular power", 5024, "Neurom.Power", TLevelCounterList::kOpenTop},
};

// Matched by index with kRunZoneNames, so both need the same length and order, from slow to fast.
constexpr int kRunZonePercent[] = {78, 88, 95, 101, 120, 150, TLevelCounterList::kOpenTop};
constexpr const char* kRunZoneNames[] = {"Zone 1",  "Zone 2",  "Zone 3", "Zone 4",
                                         "Zone 5a", "Zone 5b", "Zone 5c"};

QString longText(const TDefaultZone& zone) {
  return translation::get(zone.longId, QString::fromUtf8(zone.longName));
}
QString shortText(const TDefaultZone& zone) {
  return translation::get(zone.shortId, QString::fromUtf8(zone.shortName));
}

// The rider's 1-minute best in percent of the present FTP; -1 without one.
int best1MinPercent(const TRider* rider) {
  // Both guards return -1, which the callers read as "keep the default bound". A best of 450 W
  // with an FTP of 300 W gives 150.
  if (rider == nullptr || rider->best1min <= 0) return -1;
  const int ftp = rider->getFTP(0);
  if (ftp <= 0) return -1;
  return roundEven(double(rider->best1min) * 100.0 / ftp);
}

}  // namespace

TLevelCounter* TLevelCounterList::addZone(int maxPercentage, int maxValue,
                                          const QString& longName, const QString& shortName) {
  auto zone = std::make_unique<TLevelCounter>();
  zone->maxPercentage = maxPercentage;
  zone->maxValue = maxValue;
  zone->longName = longName;
  zone->shortName = shortName;
  push_back(std::move(zone));
  // The list owns the zone; the returned pointer stays valid while the zone remains in the list,
  // even if the vector grows.
  return back().get();
}

bool TLevelCounterList::addRiderZones(const TRider* rider, bool heartRate, int reference) {
  const TRiderZoneList* zones =
      rider == nullptr ? nullptr : (heartRate ? rider->bpmZones.get() : rider->pwrZones.get());
  if (zones == nullptr || zones->isEmpty()) return false;
  for (const TRiderZone* zone : *zones) {
    // An absolute bound takes precedence and its percentage is derived: 150 with a reference of
    // 200 gives 75. A negative maxAbs means the bound is a percentage: 80 with a reference of 190
    // gives 152.
    if (zone->maxAbs >= 0) {
      // Without a reference the percentage has no value: -1 marks it.
      const int percentage =
          reference > 0 ? roundEven(double(zone->maxAbs) / reference * 100.0) : -1;
      addZone(percentage, zone->maxAbs, zone->name, zone->name);
    } else {
      addZone(zone->max, roundEven(zone->max / 100.0 * reference), zone->name, zone->name);
    }
  }
  return true;
}

void TLevelCounterList::fillWithBPMDefaults(const TRider* rider) {
  // Without a rider the reference is 0, so all absolute bounds become 0 and addToLevelCounter
  // falls back to comparing percentages.
  const int maxBPM = rider != nullptr ? rider->getMaxBPM(0) : 0;
  if (addRiderZones(rider, true, maxBPM)) {
    // Indexing the last zone is valid because addRiderZones returns true only for a list that
    // exists and is not empty.
    const TRiderZone* last = (*rider->bpmZones)[rider->bpmZones->count() - 1];
    // A last zone reaching 100 percent or 250 bpm already counts as open at the top, so the extra
    // zone is added only when it stays below both limits.
    if (last->max < 100 && last->maxAbs < 250) {
      const TDefaultZone& danger = kBPMZones[4];
      addZone(kOpenTop, roundEven(9.99 * maxBPM), longText(danger), shortText(danger));
    }
    return;
  }
  for (const TDefaultZone& zone : kBPMZones)
    addZone(zone.maxPercentage, roundEven(zone.maxPercentage / 100.0 * maxBPM), longText(zone),
            shortText(zone));
}

void TLevelCounterList::fillWithWattDefaults(const TRider* rider, bool pRunDisplay) {
  // Must be set before the zones are built, since the choice of top zone and of default table
  // depends on it.
  runDisplay = pRunDisplay || (rider != nullptr && rider->typeStr == QLatin1String("Run"));
  const int ftp = rider != nullptr ? rider->getFTP(0) : 0;
  const TDefaultZone& top = kWattZones[6];
  if (addRiderZones(rider, false, ftp)) {
    const TRiderZone* last = (*rider->pwrZones)[rider->pwrZones->count() - 1];
    if (!runDisplay && last->max < 300 && last->maxAbs < 800)
      addZone(kOpenTop, roundEven(9.99 * ftp), longText(top), shortText(top));
    else if (runDisplay && last->max > 0 && last->maxAbs > 0)
      addZone(0, 0, longText(top), shortText(top));
    return;
  }
  const int best = best1MinPercent(rider);
  if (runDisplay) {
    for (int i = 0; i < 7; ++i) {
      // The rider's 1-minute best replaces the 120... percent series' sixth bound when known. With
      // a threshold pace of 300 s/km, 78 percent becomes 385 s/km and 120 percent 250 s/km.
      const int percentage = i == 5 && best > 0 ? best : kRunZonePercent[i];
      // A pace bound: the larger the percentage, the faster (smaller) the pace.
      const int maxValue = percentage > 0 ? roundEven(100.0 / percentage * ftp) : 0;
      addZone(percentage, maxValue, kRunZoneNames[i], kRunZoneNames[i]);
    }
    return;
  }
  for (int i = 0; i < 7; ++i) {
    const TDefaultZone& zone = kWattZones[i];
    // The best can only raise the bound: 170 is used as it is, while 130 or a missing best (-1)
    // leaves 149.
    const int percentage = i == 5 ? std::max(best, zone.maxPercentage) : zone.maxPercentage;
    addZone(percentage, roundEven(percentage / 100.0 * ftp), longText(zone), shortText(zone));
  }
}

void TLevelCounterList::addToLevelCounter(int value, int percentage, int seconds, bool isTarget,
                                          bool isRun) {
  for (const auto& zone : *this) {
    bool matches;
    // Absolute values are compared only when both sides have one. Pace bounds fall from zone to
    // zone, so the test is reversed for a run: with bounds of 385 and 341, a pace of 350 misses
    // the first and lands in the second.
    if (value > 0 && zone->maxValue > 0)
      matches = isRun ? value >= zone->maxValue : value <= zone->maxValue;
    else
      matches = percentage <= zone->maxPercentage;
    if (!matches) continue;
    (isTarget ? zone->targetSeconds : zone->actualSeconds) += seconds;
    // Stopping here books the seconds once, although later zones would match too. If no zone
    // matches, the seconds are not booked.
    return;
  }
}

void TLevelCounterList::updateToLevelCounter(int percentage, int seconds) {
  for (const auto& zone : *this) {
    // Compares percentages only: with the default power zones, 75 is above Endurance's 74 and goes
    // to Tempo.
    if (zone->maxPercentage < percentage) continue;
    zone->targetSeconds += seconds;
    return;
  }
}

void TLevelCounterList::resetActualSeconds() {
  // Planned seconds are kept, so the time spent can be counted again against the same plan.
  for (const auto& zone : *this) zone->actualSeconds = 0;
}

std::unique_ptr<TLevelCounterList> TLevelCounterList::deepCopy() const {
  auto copy = std::make_unique<TLevelCounterList>();
  copy->runDisplay = runDisplay;
  // The list holds unique_ptrs and cannot be copied as a whole, so each counter is cloned,
  // including its seconds. The copy then changes independently.
  for (const auto& zone : *this) copy->push_back(std::make_unique<TLevelCounter>(*zone));
  return copy;
}
