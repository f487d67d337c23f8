/*
 * Gives each rider a grid view inside a page of the window and repaints both from the worker. The
 * constructor builds the views, place hands their controls to the layout, and registerRows hooks
 * the painting to row 39. Other code asks for a rebinding of labels through a flag on the grid
 * model, which the next painting run takes up.
 */
#include "app/display/rider_display.h"

#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

namespace {

// An unknown page name falls back to the window itself, so the view still gets a parent.
QWidget* pageOf(QWidget& window, const QString& name) {
  QWidget* page = window.findChild<QWidget*>(name);
  return page ? page : &window;
}

}  // namespace

TRiderDisplay::TRiderDisplay(QWidget& window, TRiderGrid& grid1, TRiderGrid& grid2,
                             const QString& page1, const QString& page2) {
  views_[0] = std::make_unique<TRiderGridView>(1, grid1, pageOf(window, page1));
  views_[1] = std::make_unique<TRiderGridView>(2, grid2, pageOf(window, page2));
  for (auto& v : views_) {
    v->setupRiderGrid(false, 1366);
    v->model().setHeaders("User " + QString::number(v->rider()), "Watt", "km/h");
  }
}

void TRiderDisplay::place(TGeometryStore& store, TGeometryAdapter& adapter) {
  for (auto& v : views_) {
    const QString n = QString::number(v->rider());
    // Design values: the right-hand column of the page.
    const TLogicalRect rect{v->rider() == 1 ? 20.0f : 20.0f, 20.0f, 270.0f, 199.0f};
    // Table and gauge share one rectangle, so one covers the other if both are shown.
    for (QWidget* w : {v->tablePanel(), v->gauge()}) {
      adapter.bind(w->objectName(), w);
      store.setRect(w->objectName(), rect);
      store.setPlacedOnly(w->objectName());
    }
  }
}

void TRiderDisplay::registerRows(TRiderDisplayWorker& worker) {
  // The lambda keeps this, so the display must outlive the worker's use of the row.
  worker.setRow(39, [this] {
    if (riderGridDisplayEnabled) displayRiderGridVal();
  });
}

void TRiderDisplay::displayRiderGridVal() {
  for (auto& v : views_) {
    // exchange clears the request before the rebinding, so one raised meanwhile survives for the
    // next run.
    if (v->model().rearrangeWanted.exchange(false)) v->rearrangeRiderGridLabels();
    v->displayRiderGridVal(true);
  }
  ++lastConCounter;
}
