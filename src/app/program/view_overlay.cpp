/*
 * Each call asks the getter afresh, so a missing view counts as hidden and covers nothing.
 */
#include "app/program/view_overlay.h"

#include "foundation/mlog.h"

#include <QWidget>

bool TViewOverlay::isVisible() const {
  const QWidget* widget = view ? view() : nullptr;
  return widget && widget->isVisible();
}

bool TViewOverlay::coversPanel(int panelBottom) const {
  const QWidget* widget = view ? view() : nullptr;
  if (!widget) return false;
  // With the view's bottom edge at 600 in window coordinates, a panelBottom of 601 gives true and
  // 600 false.
  return panelBottom > widget->mapTo(widget->window(), QPoint(0, widget->height())).y();
}

void TViewOverlay::hideOverlay() {
  if (!isVisible()) return;
  mlog::debug("Hide " + name);
  view()->hide();
  mlog::debug("Hided " + name);
}

void TViewOverlay::showOverlay() {
  if (QWidget* widget = view ? view() : nullptr) widget->show();
}
