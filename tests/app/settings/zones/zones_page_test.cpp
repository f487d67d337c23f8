// The zones editor's widgets on a page of the size the tab hands over: with
// one rider or two, on small and large pages at zoom 100 and 150, every
// shown control lies inside its parent, and shown siblings stay apart.

#include "app/settings/zones/zones_form.h"
#include "app/settings/zones/zones_page.h"

#include "../../layout/window_invariants.h"
#include "model/rider/rider.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

namespace zn = zonesnames;

std::unique_ptr<TRider> pageRider(const QString& id) {
  auto rider = std::make_unique<TRider>();
  rider->riderID = id;
  rider->name = "Rider " + id;
  rider->typeStr = "Road";
  rider->checkForNewRiderDetails(185, 240, 700, 1800);
  return rider;
}

// The named children a rider sees (not hidden) of a widget.
QList<QWidget*> shownChildren(const QWidget* parent) {
  QList<QWidget*> out;
  for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!child->objectName().isEmpty() && !child->isHidden()) out << child;
  return out;
}

// Every shown control inside its parent (a pixel of rounding allowed) and no
// two shown siblings over each other but the window's declared ones (a
// list's header and images over the top of its boxes).
void collectFaults(const QWidget* parent, QStringList& faults) {
  const QList<QWidget*> children = shownChildren(parent);
  const QRect room = parent->rect().adjusted(0, 0, 1, 1);
  // A scroll area's panel reaches past its view: the rider scrolls there.
  const auto* area = qobject_cast<const QScrollArea*>(parent->parentWidget());
  for (QWidget* child : children) {
    const QRect r = child->geometry();
    const bool scrolled = area && area->widget() == child;
    if (r.width() < 0 || r.height() < 0 || (!scrolled && !room.contains(r)))
      faults << QString("%1 %2,%3 %4x%5 leaves %6 %7x%8")
                    .arg(child->objectName())
                    .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                    .arg(parent->objectName())
                    .arg(parent->width()).arg(parent->height());
    for (QWidget* other : children)
      if (child < other && !r.isEmpty() && !other->geometry().isEmpty() &&
          r.intersects(other->geometry()) && !declaredOverlay(child, other))
        faults << child->objectName() + " overlaps " + other->objectName();
    collectFaults(child, faults);
  }
}

struct TZonesPageRig {
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  QWidget page;
  std::unique_ptr<TfZones> form;
  std::unique_ptr<TZonesPage> view;
  double zoom = 1;
  std::unique_ptr<TRider> one = pageRider("1"), two = pageRider("2");

  TZonesPageRig() {
    page.setObjectName("tiZones");
    adapter.bindHost("tiZones", &page);
    TZonesPorts ports;
    ports.changed = [this] {
      if (view) view->render();
    };
    form = std::make_unique<TfZones>(store, ports);
    form->layout().setDesign("tiZones");
    form->init(true);
    view = std::make_unique<TZonesPage>(&page, *form, store, adapter, [this] { adapter.apply(zoom); });
  }
  // The tab opened on a page of width x height logical units.
  // Without namesWiden the arrangement does not know the names' widths (as
  // for a name the rider makes longer than its box).
  QStringList open(float width, float height, double atZoom, bool twoRiders, bool namesWiden = true) {
    zoom = atZoom;
    page.resize(int(width * zoom), int(height * zoom));
    form->layout().scrollBarExtent = view->scrollBarExtent(zoom);
    if (namesWiden) form->layout().nameWidth = view->nameWidth(zoom);
    form->tiZonesClick(one.get(), twoRiders ? two.get() : nullptr, width, height);
    view->render();
    QStringList faults;
    collectFaults(&page, faults);
    return faults;
  }
};

TEST(ZonesPage, EveryControlInsideItsParentAndApartFromItsNeighbours) {
  struct TCase {
    float width, height;
    bool twoFit;  // high enough for both riders' two lists one above the other
  };
  // The pages of windows from 1024x600 at zoom 150 to 3440x1440 at 100.
  const TCase pages[] = {{623, 330, false}, {964, 530, false}, {1007, 600, true},
                         {1540, 800, true}, {2233, 890, true}, {3380, 1340, true}};
  for (const TCase& c : pages)
    for (double zoom : {1.0, 1.5})
      for (bool twoRiders : {false, true}) {
        TZonesPageRig rig;
        const QStringList faults = rig.open(c.width, c.height, zoom, twoRiders);
        SCOPED_TRACE(QString("%1x%2 zoom %3 riders %4").arg(double(c.width)).arg(double(c.height))
                         .arg(zoom).arg(twoRiders ? 2 : 1).toStdString());
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        // The scroll area is the page; its panel reaches the foot of the
        // lowest list, down past a page too low for both riders' lists, and
        // never across: the columns end before the bar.
        rig.page.show();
        QApplication::processEvents();
        auto* area = rig.page.findChild<QScrollArea*>(zn::scrollArea());
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->pos(), QPoint(0, 0));
        EXPECT_LE(std::abs(area->width() - rig.page.width()), 1);
        EXPECT_LE(std::abs(area->height() - rig.page.height()), 1);
        const QWidget* panel = area->widget();
        for (int r = 1; r <= (twoRiders ? 2 : 1); ++r) {
          const auto* column = rig.page.findChild<QWidget*>(zn::column(r));
          const auto* bpm = rig.page.findChild<QWidget*>(zn::namesBox(r, "BPM"));
          ASSERT_TRUE(column && bpm);
          EXPECT_EQ(column->parentWidget(), panel);
          EXPECT_LE(column->y() + bpm->y() + bpm->height(), panel->height() + 1) << r;  // rounding
        }
        // Never across: a page too narrow for the zone names side by side
        // puts the lists one under the other, and they run past its foot.
        const bool stacked = c.width < 700;
        EXPECT_EQ(rig.form->layout().stacked(), stacked);
        EXPECT_EQ(area->verticalScrollBar()->isVisible(), (twoRiders && !c.twoFit) || stacked);
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
      }
}

// Every zone name shows whole: on a page narrower than the names need side
// by side (the small window at zoom 150) the lists stand one under the
// other; on a wide page nothing moves.
TEST(ZonesPage, EveryZoneNameShowsWhole) {
  const QSizeF pages[] = {{623, 330}, {964, 530}, {1007, 600}, {1540, 800}};
  for (const QSizeF& size : pages)
    for (double zoom : {1.0, 1.5})
      for (bool twoRiders : {false, true}) {
        SCOPED_TRACE(QString("%1x%2 zoom %3 riders %4").arg(size.width()).arg(size.height()).arg(zoom)
                         .arg(twoRiders ? 2 : 1).toStdString());
        TZonesPageRig rig;
        rig.open(float(size.width()), float(size.height()), zoom, twoRiders);
        rig.page.show();
        QApplication::processEvents();
        int shown = 0;
        for (int r = 1; r <= (twoRiders ? 2 : 1); ++r)
          for (const QString list : {"Watt", "BPM"})
            for (int row = 1; row <= 7; ++row) {
              auto* edit = rig.page.findChild<QLineEdit*>(zn::name(r, list, row));
              ASSERT_NE(edit, nullptr);
              if (!edit->isVisible() || edit->text().isEmpty()) continue;
              ++shown;
              expectWholeEditText(edit);
            }
        EXPECT_GT(shown, 0);
      }
  // A wide page keeps the arrangement of its own width: one rider's
  // heart-rate names stand 100 right of the power values at 1540.
  TZonesPageRig wide;
  wide.open(1540, 800, 1.0, false);
  EXPECT_FLOAT_EQ(wide.store.width(zn::namesBox(1, "Watt")), 400);
  EXPECT_FLOAT_EQ(wide.store.x(zn::namesBox(1, "BPM")), 400 + 230 + 100);
}

// The small window (1024x600) at zoom 130 and 150: the page fits its
// width. Where the lists side by side would cut a zone's name, one rider's
// heart-rate list stands under his power list and two riders' columns one
// under the other, the page scrolling down to them: no bar across, and
// every image (delete, add, reset) whole inside the view's width and within
// the reach of the page's scrolling. Only a page too narrow even for one
// list's names scrolls across.
TEST(ZonesPage, TheSmallWindowsPageFitsItsWidthAtAZoom) {
  struct TCase {
    float width, height;
    double zoom;
    bool across;
  };
  const TCase pages[] = {{745, 430, 1.3, false}, {640, 370, 1.5, false}, {300, 370, 1.5, true}};
  for (const TCase& c : pages)
    for (bool twoRiders : {false, true}) {
      SCOPED_TRACE(QString("%1x%2 zoom %3 riders %4").arg(double(c.width)).arg(double(c.height)).arg(c.zoom)
                       .arg(twoRiders ? 2 : 1).toStdString());
      TZonesPageRig rig;
      const QStringList faults = rig.open(c.width, c.height, c.zoom, twoRiders);
      EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
      rig.page.show();
      QApplication::processEvents();
      auto* area = rig.page.findChild<QScrollArea*>(zn::scrollArea());
      ASSERT_NE(area, nullptr);
      EXPECT_EQ(area->horizontalScrollBar()->isVisible(), c.across);
      const QWidget* view = area->viewport();
      const QWidget* panel = area->widget();
      int images = 0;
      for (const QPushButton* button : panel->findChildren<QPushButton*>()) {
        if (!button->isVisible()) continue;
        ++images;
        const QRect inPanel(button->mapTo(panel, QPoint(0, 0)), button->size());
        EXPECT_LE(inPanel.bottom(), panel->height()) << button->objectName().toStdString();
        if (c.across) continue;
        const QRect inView(button->mapTo(view, QPoint(0, 0)), button->size());
        EXPECT_GE(inView.left(), 0) << button->objectName().toStdString();
        EXPECT_LE(inView.right(), view->width() - 1)
            << button->objectName().toStdString() << " ends at " << inView.right() << " in a view "
            << view->width() << " wide";
      }
      EXPECT_GE(images, twoRiders ? 2 * 12 : 12);
      for (const QLineEdit* edit : panel->findChildren<QLineEdit*>())
        if (edit->objectName().startsWith("lZones")) expectWholeEditText(edit);
    }
}

// A zone's name longer than its box (the small window at zoom 150) reads
// from its first letter, as the rider reads it, not from its last.
TEST(ZonesPage, ANameLongerThanItsBoxShowsItsBeginning) {
  TZonesPageRig rig;
  rig.open(623, 330, 1.5, false, false);
  rig.page.show();
  QApplication::processEvents();
  int longer = 0;
  for (const QString list : {"Watt", "BPM"})
    for (int row = 1; row <= 7; ++row) {
      auto* edit = rig.page.findChild<QLineEdit*>(zn::name(1, list, row));
      if (!edit || edit->isHidden() || edit->text().isEmpty()) continue;
      if (QFontMetrics(edit->font()).horizontalAdvance(edit->text()) > edit->contentsRect().width() - 4) ++longer;
      EXPECT_EQ(edit->cursorPosition(), 0) << edit->text().toStdString();
    }
  EXPECT_GT(longer, 0) << "no name is longer than its box on this page";
}

}  // namespace
