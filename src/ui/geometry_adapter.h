#pragma once
// Carries the logical geometry store onto the widgets at a zoom: positions
// and sizes times the zoom with rounded edges, font pixel sizes times the
// zoom, the visibility, the parent and the stacking order. Only what differs
// from the widget is set, and each kind of change is counted, so an
// unchanged re-layout touches no widget (and tests can prove it).

#include "ui/logical_geometry.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

struct TAdapterCounts {
  int geometry = 0;
  int visibility = 0;
  int parent = 0;
  int font = 0;
  int order = 0;
  // How often the store was carried over (every pass, whatever it changed).
  int passes = 0;
  int total() const { return geometry + visibility + parent + font + order; }
};

class TGeometryAdapter {
public:
  explicit TGeometryAdapter(TGeometryStore& store) : store(store) {}

  // The widget that shows the control; a destroyed widget is skipped.
  void bind(const QString& name, QWidget* widget);
  QWidget* widget(const QString& name) const;
  // A widget that only holds others (the window's root layout): controls
  // name it as their parent; it is never placed itself.
  void bindHost(const QString& name, QWidget* widget) {
    hosts[name] = widget;
    ++generation;
  }
  // Binds every named child of root that the store knows.
  void bindChildren(QWidget* root);
  // A page that stands beside the tab control (the start page, the workout
  // library): placed as a control, and, as with a tab's page, the controls
  // on it keep their places while it is hidden.
  void bindPage(const QString& name, QWidget* page);
  // A tab's page, or a page bound as one.
  bool isPage(const QWidget* widget) const;

  void apply(double zoom);
  // Places one control's rectangle now, ahead of the next pass (which then
  // finds it in place): the tab control, whose pages' routines read the
  // size it gives them.
  void placeAhead(const QString& name, double zoom);
  // A logical length the layout hands to a widget outside the rectangles (a
  // drop-down list's height, a grid column's width) in physical pixels at
  // the zoom. A small page can make the layout's length negative: the
  // widget gets 0, while the store and the routine keep their numbers, so
  // the next pass at a larger size starts from the same values.
  static int physicalExtent(float logical, double zoom);
  int extent(float logical) const { return physicalExtent(logical, appliedZoom); }
  // Sets the font's pixel size when it differs; true when it did.
  static bool applyPixelSize(QWidget* widget, int pixels);
  double zoom() const { return appliedZoom; }
  const TAdapterCounts& counts() const { return changes; }
  void resetCounts() { changes = {}; }

private:
  struct TBinding {
    QPointer<QWidget> widget;
    int appliedOrder = 0;
    // The store's entry (the store never drops one, so it stays valid):
    // a pass over every control looks none up by name.
    const TGeometryStore::TEntry* entry = nullptr;
    // The parent's name as last resolved, and the widget it named then,
    // valid while no binding changes and the widget lives.
    QString parentName;
    QPointer<QWidget> parent;
    quint64 parentGeneration = 0;
  };
  void applyParent(TBinding& binding, QWidget* widget);
  // The widget the binding's parent name stands for now (none: not built).
  QWidget* resolvedParent(TBinding& binding) const;
  static std::vector<int> drawingPlace(const QWidget* widget);
  bool onHiddenPage(const QWidget* widget) const;
  QWidget* parentNamed(const QString& name) const;
  void applyFont(const TGeometryStore::TEntry& entry, QWidget* widget, double zoom);

  TGeometryStore& store;
  std::map<QString, TBinding> bindings;
  std::map<QString, QPointer<QWidget>> hosts;
  // The pages beside the tab control (a handful).
  std::vector<QPointer<QWidget>> pages;
  // Counts the changes of bindings and hosts: a parent resolved earlier is
  // looked up again after one.
  quint64 generation = 1;
  double appliedZoom = 1.0;
  TAdapterCounts changes;
};

// Creates a named child of parent at its design place, filed under the
// parent's name, and binds it: from the next apply the adapter shows it.
template <typename T>
T* makePlacedControl(TGeometryStore& store, TGeometryAdapter& adapter, QWidget* parent,
                     const QString& name, const TLogicalRect& rect) {
  auto* widget = new T(parent);
  widget->setObjectName(name);
  store.setRect(name, rect);
  store.setParent(name, parent->objectName());
  adapter.bind(name, widget);
  return widget;
}
