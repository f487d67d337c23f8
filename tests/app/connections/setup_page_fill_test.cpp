// The device set-up page covers the Rider tab in the colour under it, also
// when the tab lies on a scroll area and its panel is see-through: the fill
// is the one of whatever paints below, never black.

#include "app/connections/connections_setup_page.h"
#include "devices/device_list.h"
#include "model/rider/rider.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct TFillCase {
  const char* look;
  const char* fill;        // what paints under the scroll panel
  bool viewportPaints;     // the viewport paints, else the tab under the area
};

class SetupPageFill : public ::testing::TestWithParam<TFillCase> {};

TEST_P(SetupPageFill, PageTakesTheColourPaintedUnderIt) {
  const TFillCase c = GetParam();
  QWidget window;
  window.resize(640, 400);
  auto* tab = new QWidget(&window);
  tab->setObjectName("tiConnections");
  tab->setGeometry(0, 0, 640, 400);
  auto* scroll = new QScrollArea(tab);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setGeometry(0, 0, 640, 400);
  auto* host = new QWidget;
  host->setObjectName("host");
  host->setMinimumSize(900, 700);  // larger than the view: the tab scrolls
  scroll->setWidget(host);
  host->setAutoFillBackground(false);  // see-through: what is under it shows
  if (c.viewportPaints) {
    scroll->viewport()->setStyleSheet(QString("QWidget#qt_scrollarea_viewport { background-color: %1; }").arg(c.fill));
  } else {
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet("QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#host { background: transparent; }");
    tab->setAttribute(Qt::WA_StyledBackground);
    tab->setStyleSheet(QString("QWidget#tiConnections { background-color: %1; }").arg(c.fill));
  }
  window.show();

  TGeometryStore store;
  TGeometryAdapter adapter{store};
  TDeviceList devices;
  TRider rider;
  rider.typeStr = "Road";
  TSetupPageHooks hooks;
  hooks.rider = [&](int panel) { return panel == 0 ? &rider : nullptr; };
  TConnectionsSetupPage page(host, store, adapter, devices, hooks);
  page.btConnections1DevicesSetupClick(1);

  QWidget* panel = page.widget();
  panel->setGeometry(0, 0, 200, 120);
  // The page's own fill, without the controls on it.
  QPixmap pixel(1, 1);
  pixel.fill(Qt::transparent);
  panel->render(&pixel, QPoint(), QRegion(2, 2, 1, 1), QWidget::RenderFlags());
  const QColor shown = pixel.toImage().pixelColor(0, 0);
  EXPECT_EQ(shown.name(), QColor(c.fill).name()) << c.look;
  EXPECT_NE(shown.name(), QString("#000000")) << c.look;
}

INSTANTIATE_TEST_SUITE_P(Looks, SetupPageFill,
                         ::testing::Values(TFillCase{"Dark", "#2d2d30", true}, TFillCase{"Light", "#f0f0f0", true},
                                           TFillCase{"Dark", "#2d2d30", false},
                                           TFillCase{"Light", "#f0f0f0", false}));

}  // namespace
