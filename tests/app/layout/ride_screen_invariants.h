#pragma once
// What the ride screen keeps at every size, zoom and view, checked on the
// live widgets of the ride panel: every shown control inside its parent
// with sizes of at least 0; no overlap between the buttons of the play
// bar, the quick row and the watt-button rows; the zone rings tagged with
// a gauge's name lie exactly on that gauge (the one declared overlay
// besides pause on play, which takes turns with play in its rectangle).

#include "app/display/widget_progress.h"

#include <QWidget>

#include <set>
#include <vector>

#include <gtest/gtest.h>

// The zone rings of the four gauges that lie beside them; each copies its
// gauge's place, size and ring (the inner gauge's margin too). The count
// of rings checked.
inline int expectTaggedRingsOnTheirGauges(QWidget* panel) {
  int checked = 0;
  for (const char* name : {"pRider1Out", "pRider1In", "pRider2Out", "pRider2In"}) {
    auto* gauge = panel->findChild<TWidgetProgress*>(name);
    if (!gauge || !gauge->parentWidget()) continue;
    const bool inner = QString(name).endsWith("In");
    for (auto* ring : gauge->parentWidget()->findChildren<TWidgetProgress*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (ring->tagString != QString(name) + "_Watt" && ring->tagString != QString(name) + "_BPM") continue;
      SCOPED_TRACE(ring->tagString.toStdString());
      EXPECT_EQ(ring->geometry(), gauge->geometry());
      EXPECT_EQ(ring->thickness(), gauge->thickness());
      EXPECT_EQ(ring->unfinishedThickness(), gauge->unfinishedThickness());
      if (inner) {
        EXPECT_EQ(ring->circleMargin(), gauge->circleMargin());
      }
      ++checked;
    }
  }
  return checked;
}

// The ride panel's parts side by side (or, compressed, the chart under
// them): the riders' gauge panels, the chart and the progress area do not
// overlap where the rules leave them room.
inline void expectRidePartsApart(QWidget* panel) {
  std::vector<QWidget*> parts;
  for (const char* name : {"rRider1", "rRider2", "rExercise", "rProgress"})
    if (auto* part = panel->findChild<QWidget*>(name); part && part->isVisible()) parts.push_back(part);
  for (QWidget* a : parts)
    for (QWidget* b : parts)
      if (a < b && a->parentWidget() == b->parentWidget()) {
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString() << " "
            << a->x() << "+" << a->width() << " " << b->x() << "+" << b->width();
      }
}

// beyond: controls the rules place past their parent in this case.
inline void expectRideScreenInvariants(QWidget* panel, const std::set<QString>& beyond = {}) {
  std::vector<QWidget*> shown{panel};
  for (QWidget* widget : panel->findChildren<QWidget*>())
    if (widget->isVisible() && !widget->objectName().isEmpty()) shown.push_back(widget);
  for (QWidget* widget : shown) {
    const QRect rect = widget->geometry();
    EXPECT_GE(rect.width(), 0) << widget->objectName().toStdString();
    EXPECT_GE(rect.height(), 0) << widget->objectName().toStdString();
    // The set-up image's rectangle reaches half a gap past its row (the
    // row's rule); its image stays inside.
    if (widget->objectName().endsWith("SetupBt") && widget->objectName().startsWith("rRider"))
      continue;
    if (beyond.count(widget->objectName())) continue;
    // One pixel of rounding: a child's edges are rounded from its parent's
    // logical origin, the parent's own width from the grandparent's.
    EXPECT_TRUE(widget->parentWidget()->rect().adjusted(0, 0, 1, 1).contains(rect))
        << widget->objectName().toStdString() << " " << rect.x() << "," << rect.y() << " "
        << rect.width() << "x" << rect.height() << " in "
        << widget->parentWidget()->objectName().toStdString() << " "
        << widget->parentWidget()->width() << "x" << widget->parentWidget()->height();
  }
  const std::set<QString> rows{"pPlay", "pQuick", "rRider1Watt", "rRider2Watt"};
  for (QWidget* a : shown)
    for (QWidget* b : shown) {
      if (a >= b || a->parentWidget() != b->parentWidget()) continue;
      if (!rows.count(a->parentWidget()->objectName())) continue;
      if (a->width() == 0 || b->width() == 0) continue;
      EXPECT_FALSE(a->geometry().intersects(b->geometry()))
          << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
    }
  expectTaggedRingsOnTheirGauges(panel);
}
