#include "ui/logical_geometry.h"

#include "foundation/integer_utils.h"

#include <algorithm>

QRect physicalRect(const TLogicalRect& rect, double zoom) {
  const int x0 = TIntegerUtils::roundEven(rect.x * zoom);
  const int y0 = TIntegerUtils::roundEven(rect.y * zoom);
  // The far edges summed in the store's precision: a neighbour placed at
  // x + width got exactly this float, and a sum kept in double may lie a
  // hair past a half pixel that the neighbour's edge rounds down from.
  const float right = rect.x + rect.width;
  const float bottom = rect.y + rect.height;
  const int x1 = TIntegerUtils::roundEven(double(right) * zoom);
  const int y1 = TIntegerUtils::roundEven(double(bottom) * zoom);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

TGeometryStore::TEntry& TGeometryStore::control(const QString& name) {
  const auto [it, made] = entries.try_emplace(name);
  if (made) sortedNames.insert(std::lower_bound(sortedNames.begin(), sortedNames.end(), name), name);
  return it->second;
}

const TGeometryStore::TEntry* TGeometryStore::find(const QString& name) const {
  const auto it = entries.find(name);
  return it == entries.end() ? nullptr : &it->second;
}

TLogicalRect TGeometryStore::rect(const QString& name) const {
  const TEntry* entry = find(name);
  return entry ? entry->rect : TLogicalRect{};
}

bool TGeometryStore::visible(const QString& name) const {
  const TEntry* entry = find(name);
  return entry && entry->visible;
}

QString TGeometryStore::parent(const QString& name) const {
  const TEntry* entry = find(name);
  return entry ? entry->parent : QString();
}

void TGeometryStore::bringToFront(const QString& name) {
  // Kept per parent: controls of different parents never stack against each
  // other, so raising one page's control and then another's (the question
  // panel over the window) must not count as a change on the next pass.
  const QString parent = this->parent(name);
  if (front[parent] == name) return;
  front[parent] = name;
  if (back[parent] == name) back[parent].clear();
  control(name).order = ++orderCounter;
}

void TGeometryStore::sendToBack(const QString& name) {
  const QString parent = this->parent(name);
  if (back[parent] == name) return;
  back[parent] = name;
  if (front[parent] == name) front[parent].clear();
  control(name).order = -(++orderCounter);
}

void TGeometryStore::raiseInOrder(const std::vector<QString>& names) {
  if (names.empty()) return;
  bool inOrder = true;
  int previous = 0;
  for (const QString& name : names) {
    const TEntry* entry = find(name);
    const int order = entry ? entry->order : 0;
    if (order <= previous) inOrder = false;
    previous = order;
  }
  if (inOrder) {
    // Nothing else of their parents may have come in front meanwhile.
    const QString parent = this->parent(names.front());
    const int lowest = find(names.front())->order;
    for (const auto& [name, entry] : entries) {
      if (entry.parent != parent || entry.order < lowest) continue;
      if (std::find(names.begin(), names.end(), name) == names.end()) inOrder = false;
    }
  }
  if (inOrder) return;
  for (const QString& name : names) {
    front[this->parent(name)].clear();
    bringToFront(name);
  }
}
