/*
 * Adapts a QWidget to IScaleWindow without owning it: the QPointer turns null when the widget is
 * destroyed, so the window may go first.
 */
#pragma once
// The main window as the window scale sizes it.

#include "app/layout/window_scale.h"

#include <QPointer>
#include <QWidget>

class TWidgetScaleWindow : public IScaleWindow {
public:
  explicit TWidgetScaleWindow(QWidget* window) : window(window) {}
  QSize clientSize() const override;
  QRect bounds() const override;
  TWindowState windowState() const override;
  void setWindowState(TWindowState state) override;
  void setBounds(const QRect& bounds) override;

private:
  QPointer<QWidget> window;
};
