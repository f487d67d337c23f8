/*
 * Forwards size, bounds and state calls to a QWidget held through a QPointer; once that widget is
 * destroyed, reads give an empty size or rectangle or the normal state, and writes do nothing.
 */
#include "app/layout/widget_scale_window.h"

QSize TWidgetScaleWindow::clientSize() const { return window ? window->size() : QSize(); }

QRect TWidgetScaleWindow::bounds() const { return window ? window->geometry() : QRect(); }

TWindowState TWidgetScaleWindow::windowState() const {
  if (!window) return TWindowState::normal;
  if (window->isMinimized()) return TWindowState::minimised;
  if (window->isMaximized()) return TWindowState::maximised;
  return TWindowState::normal;
}

void TWidgetScaleWindow::setWindowState(TWindowState state) {
  if (!window) return;
  // Clears just these two bits, so other flags such as full screen survive; normal adds neither.
  Qt::WindowStates states = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == TWindowState::minimised) states |= Qt::WindowMinimized;
  if (state == TWindowState::maximised) states |= Qt::WindowMaximized;
  window->setWindowState(states);
}

void TWidgetScaleWindow::setBounds(const QRect& bounds) {
  if (window) window->setGeometry(bounds);
}
