#pragma once
// The Rider tab's connection panels make their controls by name and place
// them through the geometry layer.

#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QWidget>

#include <vector>

// A child control of parent named name, noted in controls.
template <class T>
T* makeNamedControl(QWidget* parent, const QString& name, std::vector<QWidget*>& controls) {
  auto* w = new T(parent);
  w->setObjectName(name);
  controls.push_back(w);
  return w;
}

// The named control gets its logical rectangle and is shown.
inline void placeNamedControl(TGeometryStore& store, TGeometryAdapter& adapter,
                              const std::vector<QWidget*>& controls, const QString& name,
                              const TLogicalRect& rect) {
  for (QWidget* w : controls)
    if (w->objectName() == name) adapter.bind(name, w);
  store.setRect(name, rect);
  store.setVisible(name, true);
}
