#include "ui/geometry_adapter.h"

#include "foundation/integer_utils.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

void TGeometryAdapter::bind(const QString& name, QWidget* widget) {
  TBinding& binding = bindings[name];
  binding.widget = widget;
  binding.entry = &store.control(name);
  ++generation;
}

QWidget* TGeometryAdapter::widget(const QString& name) const {
  const auto it = bindings.find(name);
  return it == bindings.end() ? nullptr : it->second.widget.data();
}

void TGeometryAdapter::bindPage(const QString& name, QWidget* page) {
  bind(name, page);
  pages.emplace_back(page);
}

bool TGeometryAdapter::isPage(const QWidget* widget) const {
  const QWidget* stack = widget->parentWidget();
  if (stack && stack->objectName() == QLatin1String("qt_tabwidget_stackedwidget")) return true;
  return std::any_of(pages.begin(), pages.end(),
                     [widget](const QPointer<QWidget>& page) { return page == widget; });
}

// A control on a page that does not show (a tab's or one beside the tab
// control) keeps its place and look until the page shows (the page's owner
// carries the store onto it then): a re-layout run while another page shows
// touches none of the hidden page's controls, whatever lies there (the ride
// panel left on the player's page, the workout grid the frame sizes). A
// control that shows is on no such page. The page need not be hidden itself:
// the tab that was current stays so while a page beside the tab control
// shows and the tab control is hidden. A page inside a window not shown yet
// is not waiting: the window's first pass places it.
bool TGeometryAdapter::onHiddenPage(const QWidget* widget) const {
  if (widget->isVisible()) return false;
  for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
    if (isPage(above)) return !above->isVisibleTo(above->window());
  }
  return false;
}

void TGeometryAdapter::bindChildren(QWidget* root) {
  for (QWidget* child : root->findChildren<QWidget*>()) {
    if (!child->objectName().isEmpty() && store.contains(child->objectName()))
      bind(child->objectName(), child);
  }
}

void TGeometryAdapter::apply(double zoom) {
  appliedZoom = zoom;
  ++changes.passes;
  std::vector<std::pair<int, QWidget*>> restack;
  std::vector<TBinding*> waiting;
  // Controls moving to another parent go in the order they are drawn in
  // now, the rearmost first: moved together (the ride panel, its chart and
  // the times on the chart, onto the compressed page and back) they stand
  // on the new parent one over the other as they were drawn before,
  // whatever their names' order.
  std::vector<std::pair<std::vector<int>, TBinding*>> moving;
  for (auto& [name, binding] : bindings) {
    QWidget* widget = binding.widget.data();
    if (!widget || !binding.entry || binding.entry->parent.isEmpty()) continue;
    QWidget* parent = resolvedParent(binding);
    if (parent && widget->parentWidget() != parent) moving.emplace_back(drawingPlace(widget), &binding);
  }
  std::stable_sort(moving.begin(), moving.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [place, binding] : moving) applyParent(*binding, binding->widget.data());
  const auto place = [&](TBinding& binding, QWidget* widget) {
    const TGeometryStore::TEntry* entry = binding.entry;
    const QRect target = physicalRect(entry->rect, zoom);
    if (widget->geometry() != target) {
      widget->setGeometry(target);
      ++changes.geometry;
    }
    applyFont(*entry, widget, zoom);
    // Hidden by the store or shown again: a control's own flag, not whether
    // its window is on the screen yet.
    if (!entry->placedOnly && widget->isHidden() == entry->visible) {
      widget->setVisible(entry->visible);
      ++changes.visibility;
    }
    if (entry->order != binding.appliedOrder) {
      binding.appliedOrder = entry->order;
      restack.emplace_back(entry->order, widget);
    }
  };
  for (auto& [name, binding] : bindings) {
    QWidget* widget = binding.widget.data();
    if (!widget || !binding.entry) continue;
    // The parent first: a control moved onto the page that shows is placed.
    applyParent(binding, widget);
    if (onHiddenPage(widget)) waiting.push_back(&binding);
    else place(binding, widget);
  }
  // A panel this pass moved from a hidden page onto the one that shows
  // takes the controls on it along, whatever their names' order.
  for (TBinding* binding : waiting) {
    QWidget* widget = binding->widget.data();
    if (widget && !onHiddenPage(widget)) place(*binding, widget);
  }
  // Raised and lowered in the order the layout asked for, whatever the names.
  std::sort(restack.begin(), restack.end(),
            [](const auto& a, const auto& b) { return std::abs(a.first) < std::abs(b.first); });
  for (const auto& [order, widget] : restack) {
    if (order > 0) widget->raise();
    if (order < 0) widget->lower();
    ++changes.order;
  }
}

void TGeometryAdapter::placeAhead(const QString& name, double zoom) {
  const auto it = bindings.find(name);
  if (it == bindings.end() || !it->second.widget || !it->second.entry) return;
  QWidget* widget = it->second.widget.data();
  const QRect target = physicalRect(it->second.entry->rect, zoom);
  if (widget->geometry() == target) return;
  widget->setGeometry(target);
  ++changes.geometry;
}

QWidget* TGeometryAdapter::parentNamed(const QString& name) const {
  QWidget* parent = widget(name);
  if (!parent) {
    const auto host = hosts.find(name);
    if (host != hosts.end()) parent = host->second.data();
  }
  return parent;
}

// Where a widget comes in its window's drawing: its place among its
// siblings, after its parent's place among theirs, and so on up (a parent
// is drawn before what lies on it, a later sibling over an earlier one).
std::vector<int> TGeometryAdapter::drawingPlace(const QWidget* widget) {
  std::vector<int> place;
  for (const QWidget* w = widget; w->parentWidget(); w = w->parentWidget())
    place.push_back(int(w->parentWidget()->children().indexOf(const_cast<QWidget*>(w))));
  std::reverse(place.begin(), place.end());
  return place;
}

QWidget* TGeometryAdapter::resolvedParent(TBinding& binding) const {
  const TGeometryStore::TEntry& entry = *binding.entry;
  // Looked up again whenever a binding changed, the name did, or the
  // widget it named is gone (or none was found).
  if (!binding.parent || binding.parentGeneration != generation || binding.parentName != entry.parent) {
    binding.parentName = entry.parent;
    binding.parent = parentNamed(entry.parent);
    binding.parentGeneration = generation;
  }
  return binding.parent.data();
}

void TGeometryAdapter::applyParent(TBinding& binding, QWidget* widget) {
  const TGeometryStore::TEntry& entry = *binding.entry;
  if (entry.parent.isEmpty()) return;
  QWidget* parent = resolvedParent(binding);
  if (!parent || widget->parentWidget() == parent) return;
  // Re-parenting hides the widget; the visibility step shows it again, or,
  // for a control its owner shows and hides, it keeps what it had.
  const bool hidden = widget->isHidden();
  // The application's style sheet polishes the moved widget and everything
  // on it again, which gives them back the palettes they had at their first
  // polish: the colours set since (the panels' fills) are put back.
  std::vector<std::pair<QPointer<QWidget>, QPalette>> ownColours;
  QList<QWidget*> moved = widget->findChildren<QWidget*>();
  moved.prepend(widget);
  for (QWidget* w : moved)
    if (w->testAttribute(Qt::WA_SetPalette)) ownColours.emplace_back(w, w->palette());
  widget->setParent(parent);
  for (const auto& [w, palette] : ownColours)
    if (w) w->setPalette(palette);
  if (entry.placedOnly) widget->setVisible(!hidden);
  ++changes.parent;
}

void TGeometryAdapter::applyFont(const TGeometryStore::TEntry& entry, QWidget* widget,
                                 double zoom) {
  if (entry.fontSize <= 0) return;
  const int pixels = std::max(1, TIntegerUtils::roundEven(entry.fontSize * zoom));
  if (applyPixelSize(widget, pixels)) ++changes.font;
}

int TGeometryAdapter::physicalExtent(float logical, double zoom) {
  return std::max(0, TIntegerUtils::roundEven(double(logical) * zoom));
}

bool TGeometryAdapter::applyPixelSize(QWidget* widget, int pixels) {
  if (widget->font().pixelSize() == pixels) return false;
  QFont font = widget->font();
  font.setPixelSize(pixels);
  widget->setFont(font);
  return true;
}
