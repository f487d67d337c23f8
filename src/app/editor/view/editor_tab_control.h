#pragma once
// A control of the Editor tab: made on the page, named, bound to the
// window's geometry and placed on the tab at its design rectangle, so the
// layout finds it by its name like every other control of the tab.

#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>

template <class T>
T* addEditorTabControl(std::map<QString, QPointer<QWidget>>& controls, TGeometryStore& store,
                       TGeometryAdapter& adapter, QWidget* page, const QString& name, float x,
                       float y, float w, float h) {
  auto* widget = new T(page);
  widget->setObjectName(name);
  controls[name] = widget;
  adapter.bind(name, widget);
  store.setParent(name, "tiEditor");
  store.setRect(name, {x, y, w, h});
  store.setVisible(name, true);
  return widget;
}
