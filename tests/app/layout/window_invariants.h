#pragma once
// What every layout of the whole window keeps, checked on the live widgets:
// each control on the screen inside its parent with sizes of at least 0, and
// siblings overlapping only where the layout lays one over the other.

#include "app/layout/main_layout.h"

#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// fullScreen: the tab headers are pushed above the window on purpose;
// laidOver: a page's own pairs that its layout lays one over the other.
inline void expectWindowInvariants(TMainLayout& layout, bool fullScreen,
                                   const std::set<std::pair<QString, QString>>& laidOver = {}) {
  // Declared overlays: the tab control over the menu's unfolded background
  // and the question panel over the pages.
  std::set<std::pair<QString, QString>> overlays{
      {"TabControl", "pMenu"}, {"pQuestion", "TabControl"}, {"pQuestion", "pMenu"}};
  overlays.insert(laidOver.begin(), laidOver.end());
  std::vector<QWidget*> shown;
  for (const QString& name : layout.store().names()) {
    QWidget* widget = layout.adapter().widget(name);
    if (!widget || !widget->isVisible()) continue;  // on the screen, page included
    const QRect rect = widget->geometry();
    EXPECT_GE(rect.width(), 0) << name.toStdString();
    EXPECT_GE(rect.height(), 0) << name.toStdString();
    QRect parent = widget->parentWidget()->rect();
    if (name == "TabControl" && fullScreen) parent.setTop(rect.top());
    EXPECT_TRUE(parent.contains(rect))
        << name.toStdString() << " " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
        << rect.height() << " in " << parent.width() << "x" << parent.height();
    shown.push_back(widget);
  }
  for (QWidget* a : shown) {
    for (QWidget* b : shown) {
      if (a >= b || a->parentWidget() != b->parentWidget()) continue;
      if (overlays.count({a->objectName(), b->objectName()}) ||
          overlays.count({b->objectName(), a->objectName()}))
        continue;
      EXPECT_FALSE(a->geometry().intersects(b->geometry()))
          << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
    }
  }
}
