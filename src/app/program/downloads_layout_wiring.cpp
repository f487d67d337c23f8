#include "app/program/downloads_layout_wiring.h"

#include "app/downloads/downloads_page.h"
#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/layout/window_scale.h"
#include "app/layout/workouts_page_layout.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

const QString kDownloadsPage = QStringLiteral("tiDownload");
const QString kDownloadsMiddle = QStringLiteral("pDownload2");

}  // namespace

TDownloadsLayoutWiring::TDownloadsLayoutWiring(TMainLayout& layout, TDownloadsPage& downloadsPage,
                                               QWidget* pageWidget,
                                               std::function<std::array<float, 3>()> where)
    : main(layout), page(downloadsPage), tiDownload(pageWidget), place(std::move(where)) {
  TGeometryStore& store = layout.store();
  TDownloadsPageDesign::seed(store);
  // The page's mode shows and hides the bars and their buttons: the layout
  // places them and reads what shows.
  for (QWidget* child : tiDownload->findChildren<QWidget*>()) {
    const QString name = child->objectName();
    if (name.isEmpty() || !store.contains(name)) continue;
    layout.adapter().bind(name, child);
    store.setPlacedOnly(name);
  }
  TWorkoutsPageLayoutPorts ports;
  ports.downloadsColumns = [this] { return page.model().columnCount(); };
  ports.setSingleColumnWidth = [this](float width) {
    page.view()->setColumnWidth(0, main.adapter().extent(width));
  };
  // A wrapped label's lines in the font it shows at the zoom.
  ports.wrappedTextHeight = [this](const QString& name, float width) {
    auto* label = qobject_cast<QLabel*>(main.adapter().widget(name));
    const double zoom = main.adapter().zoom();
    if (label == nullptr || zoom <= 0 || !label->wordWrap() || label->text().isEmpty()) return 0.0f;
    return float(label->heightForWidth(std::max(1, int(width * zoom))) / zoom);
  };
  routine_ = std::make_unique<TWorkoutsPageLayout>(store, std::move(ports));
  layout.chain().setPageRoutine(TLayoutPage::download,
                                {[&store] { return store.visible(kDownloadsPage); },
                                 [this] { layoutPage(); }});
}

TDownloadsLayoutWiring::~TDownloadsLayoutWiring() {
  main.chain().setPageRoutine(TLayoutPage::download, {});
}

void TDownloadsLayoutWiring::mirrorOwnersVisibility() {
  TGeometryStore& store = main.store();
  for (const QString& name : store.names()) {
    QWidget* widget = main.adapter().widget(name);
    if (widget && widget != tiDownload && tiDownload->isAncestorOf(widget))
      store.setVisible(name, !widget->isHidden());
  }
}

bool TDownloadsLayoutWiring::barsOnPage() const {
  return main.store().parent("pbDownloadAll") == kDownloadsMiddle;
}

void TDownloadsLayoutWiring::returnBars() {
  TDownloadsPageDesign::returnBars(main.store());
}

void TDownloadsLayoutWiring::layoutPage() {
  TGeometryStore& store = main.store();
  if (place) {
    const auto [left, width, height] = place();
    // The page's edges on whole screen pixels: the bars as wide as the page
    // then fill it exactly at every zoom.
    const double zoom = std::max(0.01, main.scale().zoom());
    const auto pixel = [zoom](float logical) { return float(std::round(logical * zoom) / zoom); };
    // Below the tab row, as the tab frame places it on a resize.
    const float x = pixel(left), top = pixel(store.y("TabControl"));
    store.setX(kDownloadsPage, x);
    store.setWidth(kDownloadsPage, std::max(0.f, pixel(width) - x));
    store.setY(kDownloadsPage, top);
    store.setHeight(kDownloadsPage, std::max(0.f, pixel(height) - top));
  }
  mirrorOwnersVisibility();
  TDownloadsPageDesign::alignTop(store);
  // The cloud row reads the bar widths the first pass sets: the second
  // settles it.
  routine_->myResizeDownload();
  routine_->myResizeDownload();
  main.commit();
  // The columns follow the grid's width on the screen.
  page.layoutColumns();
}
