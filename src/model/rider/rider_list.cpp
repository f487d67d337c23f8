/*
 * Adds riders to the owning list and answers queries by scanning it from the front, so the first
 * match wins. The returned pointers are borrowed: the list keeps ownership.
 */
#include "model/rider/rider_list.h"

#include <algorithm>

// The pointer stays valid when the vector grows, since only the unique_ptr moves, not the rider.
TRider* TRiderList::add(std::unique_ptr<TRider> rider) {
  push_back(std::move(rider));
  return back().get();
}

TRider* TRiderList::getRider(const QString& riderID) const {
  for (const auto& rider : *this) {
    if (rider->riderID == riderID) return rider.get();
  }
  return nullptr;
}

TRider* TRiderList::getNotContains(const QStringList& list) const {
  for (const auto& rider : *this) {
    if (!rider->isEmpty() && !list.contains(rider->riderID, Qt::CaseSensitive))
      return rider.get();
  }
  return nullptr;
}

int TRiderList::countNotEmpty() const {
  return int(std::count_if(begin(), end(), [](const auto& r) { return !r->isEmpty(); }));
}

int TRiderList::countNotEmptyDevice() const {
  return int(std::count_if(begin(), end(), [](const auto& r) { return r->hasAnyDevice(); }));
}

bool TRiderList::hasDifferentTypeOfRider() const {
  // Fewer than two riders cannot differ, and front() needs a non-empty list.
  if (size() < 2) return false;
  const QString reference = front()->typeStr;
  // An empty sport type counts as a bike, and the three bike types as one kind.
  const bool referenceIsBike = reference.isEmpty() || TRider::isExactBikeType(reference);
  // Comparing with the first rider is enough: if all match it, they match each other.
  for (size_t i = 1; i < size(); ++i) {
    const QString& type = at(i)->typeStr;
    if (referenceIsBike) {
      if (!type.isEmpty() && !TRider::isExactBikeType(type)) return true;
    } else if (type != reference) {
      return true;
    }
  }
  return false;
}
