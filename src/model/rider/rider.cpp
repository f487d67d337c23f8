/*
 * Keeps a rider's dated body values, yearly totals, zone bounds and device checks in memory. The
 * body-value getters go through getRiderDetails, which picks the entry valid at a date from a list
 * that checkForNewRiderDetails extends at its end. Dates and the current year come from
 * TRiderClock, whose replaceable function has a mutex of its own, apart from TRiderLock. Zones
 * have to be sorted before setMinValue, because it derives each lower bound from the preceding
 * zone.
 */
#include "model/rider/rider.h"

#include "foundation/string_utils.h"
#include "model/rider/platform_zones.h"
#include "foundation/translation.h"
#include "model/workout/display_exercise_base.h"
#include "model/workout/rider_plan.h"

#include <algorithm>

// ---- Clock and lock -------------------------------------------------------------

namespace {

std::mutex& clockMutex() {
  static std::mutex m;
  return m;
}

std::function<TDateTime()>& clockFunction() {
  static std::function<TDateTime()> f;
  return f;
}

}  // namespace

bool TRider::isExactBikeType(const QString& typeStr) {
  return typeStr == "Road" || typeStr == "Triathlon" || typeStr == "MTB";
}

TDateTime TRiderClock::now() {
  std::function<TDateTime()> f;
  {
    std::lock_guard<std::mutex> lock(clockMutex());
    // The function is copied and then called after the mutex is released: an injected clock that
    // calls TRiderClock::set would otherwise deadlock on this non-recursive mutex.
    f = clockFunction();
  }
  return f ? f() : TDateTimeUtils::now();
}

int TRiderClock::currentYear() { return TDateTimeUtils::toQDateTime(now()).date().year(); }

void TRiderClock::set(std::function<TDateTime()> clock) {
  std::lock_guard<std::mutex> lock(clockMutex());
  clockFunction() = std::move(clock);
}

std::recursive_mutex& TRiderLock::mutex() {
  static std::recursive_mutex m;
  return m;
}

// ---- Zones --------------------------------------------------------------------------

TRiderZoneList::TRiderZoneList(bool ownObjects) : ownObjects_(ownObjects) {}

TRiderZoneList::~TRiderZoneList() { clear(); }

TRiderZone* TRiderZoneList::add(TRiderZone* zone) {
  items_.push_back(zone);
  return zone;
}

void TRiderZoneList::clear() {
  if (ownObjects_) {
    for (TRiderZone* zone : items_) delete zone;
  }
  items_.clear();
}

int TRiderZoneList::Comparer(const TRiderZone& a, const TRiderZone& b) const {
  // One missing maxAbs makes both sides use max. With maxAbs 150 and 200 the result is -1, and for
  // a run display 1, so the larger pace number comes first.
  const bool byAbs = a.maxAbs >= 0 && b.maxAbs >= 0;
  const qint32 left = byAbs ? a.maxAbs : a.max;
  const qint32 right = byAbs ? b.maxAbs : b.max;
  const int result = left < right ? -1 : (left > right ? 1 : 0);
  return isRunDisplay ? -result : result;
}

void TRiderZoneList::sort() {
  std::stable_sort(items_.begin(), items_.end(), [this](const TRiderZone* a, const TRiderZone* b) {
    return Comparer(*a, *b) < 0;
  });
}

// Needs sorted zones. Upper bounds 120 and 150 give lower bounds 0 and 121; paces 300 and 270 give
// 9999 and 299. A previous zone without an upper bound leaves the current lower bound as it was.
void TRiderZoneList::setMinValue() {
  for (size_t i = 0; i < items_.size(); ++i) {
    TRiderZone& zone = *items_[i];
    if (i == 0) {
      if (zone.maxAbs >= 0)
        zone.minAbs = isRunDisplay ? 9999 : 0;
      else if (zone.max >= 0)
        zone.min = 0;
      continue;
    }
    const TRiderZone& previous = *items_[i - 1];
    if (previous.maxAbs >= 0)
      zone.minAbs = previous.maxAbs + (isRunDisplay ? -1 : 1);
    else if (previous.max >= 0)
      zone.min = previous.max + 1;
  }
}

// ---- Yearly totals -------------------------------------------------------------------

void TRiderAchievementList::createAllRiderAchievements() {
  createAllRiderAchievements(TRiderClock::currentYear());
}

void TRiderAchievementList::createAllRiderAchievements(int currentYear) {
  // Appends without looking for existing years, so a second call would duplicate them; a current
  // year before 2022 adds nothing.
  for (int year = kFirstYear; year <= currentYear; ++year) {
    auto entry = std::make_unique<TRiderAchievement>();
    entry->year = year;
    push_back(std::move(entry));
  }
}

TRiderAchievement* TRiderAchievementList::getRiderAchievement(int year) {
  for (const auto& entry : *this) {
    if (entry->year == year) return entry.get();
  }
  auto entry = std::make_unique<TRiderAchievement>();
  entry->year = year;
  // The list holds pointers to its entries, so the returned address stays valid when later years
  // make the vector grow.
  push_back(std::move(entry));
  return back().get();
}

// ---- Rider ---------------------------------------------------------------------------

TRider::TRider() { achievementList.createAllRiderAchievements(); }

// Defined here, where TPlatformZones and TRiderPlan are complete types; the header only declares
// them, and unique_ptr needs the full type to delete.
TRider::~TRider() = default;

// With entries dated 10, 20 and 30, date 25 gives the entry of 20, while 5 and 0 give that of 30.
// The backward search relies on ascending dates.
const TRiderDetails* TRider::getRiderDetails(TDateTime date) const {
  if (riderDetailsList.empty()) return nullptr;
  if (date > 0) {
    // Oldest first: the newest entry not after the asked date holds.
    for (auto it = riderDetailsList.rbegin(); it != riderDetailsList.rend(); ++it) {
      if ((*it)->date <= date) return it->get();
    }
  }
  // Date 0, or a date before every change: the newest values.
  return riderDetailsList.back().get();
}

qint32 TRider::detailsValue(TDateTime date, qint32 TRiderDetails::*field) const {
  const TRiderDetails* details = getRiderDetails(date);
  return details ? details->*field : 0;
}

qint32 TRider::getFTP(TDateTime date) const { return detailsValue(date, &TRiderDetails::ftp); }
qint32 TRider::getMaxBPM(TDateTime date) const {
  return detailsValue(date, &TRiderDetails::maxBPM);
}
qint32 TRider::getWeight(TDateTime date) const {
  return detailsValue(date, &TRiderDetails::weight);
}
qint32 TRider::getHeight(TDateTime date) const {
  return detailsValue(date, &TRiderDetails::height);
}

void TRider::checkForNewRiderDetails(int maxBPM, int ftp, int weight, int height) {
  // Without entries the getters return 0, so four zeros add nothing to an empty list. Only the
  // newest entry is compared: going back to an older weight adds a new entry.
  if (maxBPM == getMaxBPM(0) && ftp == getFTP(0) && weight == getWeight(0) &&
      height == getHeight(0))
    return;
  auto details = std::make_unique<TRiderDetails>();
  details->date = TRiderClock::now();
  details->maxBPM = maxBPM;
  details->ftp = ftp;
  details->weight = weight;
  details->height = height;
  riderDetailsList.push_back(std::move(details));
}

bool TRider::isBike() const { return TStringUtils::isBike(typeStr); }

bool TRider::isSameSportType(const TRider* rider) const {
  if (!rider) return true;
  if (isBike() && rider->isBike()) return true;
  return typeStr == rider->typeStr;
}

QString TRider::getTypeStrInfo(const QString& typeStr) {
  struct Entry {
    const char* type;
    int id;
    const char* text;
  };
  static const Entry kTypes[] = {{"MTB", 1230, "MTB"},     {"Road", 1231, "Road"},
                                 {"Triathlon", 1232, "Triathlon"}, {"Rower", 1479, "Rower"},
                                 {"Swim", 1480, "Swim"},   {"Kayak", 1481, "Kayak"},
                                 {"Ski", 1482, "Ski"},     {"Run", 1758, "Runner"}};
  for (const Entry& entry : kTypes) {
    if (typeStr == QLatin1String(entry.type)) return translation::get(entry.id, entry.text);
  }
  return typeStr;
}

bool TRider::isReadyForTest() const {
  if (!isExactBikeType(typeStr)) return !name.isEmpty() && !powerDeviceID.isEmpty();
  return !name.isEmpty() && (!powerDeviceID.isEmpty() || !power2ndDeviceID.isEmpty()) &&
         !trainerDeviceID.isEmpty();
}

bool TRider::isEmptyDevice() const { return name.isEmpty() && !hasAnyDevice(); }

// TRiderList::save skips a rider for which this holds, and TRiderList::read drops it.
bool TRider::isEmpty() const {
  return isEmptyDevice() && riderDetailsList.empty() && !(dateOfBirth > 0);
}

bool TRider::hasAnyDevice() const {
  return !bpmDeviceID.isEmpty() || !rpmDeviceID.isEmpty() || !rpm2ndDeviceID.isEmpty() ||
         !powerDeviceID.isEmpty() || !power2ndDeviceID.isEmpty() || !trainerDeviceID.isEmpty();
}

void TRider::removeDevices() {
  bpmDeviceID.clear();
  rpmDeviceID.clear();
  rpm2ndDeviceID.clear();
  powerDeviceID.clear();
  power2ndDeviceID.clear();
  trainerDeviceID.clear();
}

bool TRider::calcSetupDetails(const TRiderDeviceLookup& deviceList) {
  // Reset first, so a result from an earlier device choice cannot survive. A trainer decides
  // without asking the device list.
  hasSetupDetails = false;
  if (isBike()) {
    if (!trainerDeviceID.isEmpty())
      hasSetupDetails = true;
    else if (!powerDeviceID.isEmpty())
      hasSetupDetails = deviceList.readsPowerThroughCPAndFTMS(powerDeviceID);
  }
  return hasSetupDetails;
}
