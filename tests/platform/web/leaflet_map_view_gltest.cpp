// The route map's page in a real web view: it loads Leaflet from disk,
// fetches its tiles from a tile server on 127.0.0.1, receives the route
// line, answers zoom and bounds through the channel, and reports tiles it
// cannot fetch.

#include "web_serve.h"
#include "platform/web/leaflet_map_view.h"
#include "../../support/tile_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRectF>
#include <QTcpServer>
#include <QVariantList>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

int pageLineCount(TLeafletMapView& view) {
  int count = -1;
  view.page()->runJavaScript("spindora.lineCount()", [&](const QVariant& v) { count = v.toInt(); });
  serveWebUntil([&] { return count >= 0; });
  return count;
}

TEST(LeafletMapView, DrawsTheRouteAndReportsZoomAndBounds) {
  TTileServer tiles;
  ASSERT_TRUE(tiles.server.isListening());
  TLeafletMapView view(tiles.tileUrl(), "test tiles");
  bool ready = false, failed = false;
  std::optional<double> zoom;
  std::optional<std::pair<TMapPoint, TMapPoint>> bounds;
  TMapViewEvents events;
  events.initialised = [&] { ready = true; };
  events.zoomLevel = [&](double z) { zoom = z; };
  events.bounds = [&](TMapPoint ne, TMapPoint sw) { bounds = {ne, sw}; };
  events.tilesFailed = [&](const QString&) { failed = true; };
  view.setEvents(events);
  view.resize(640, 480);
  view.show();
  // Asked before the page has loaded: done in order once it has.
  view.zoomToBounds({47.1, 8.1}, {46.9, 7.9});
  view.addPolyline({{46.9, 7.9}, {47.0, 8.0}, {47.1, 8.1}}, 0xFFFF00FF, 2, 255);
  ASSERT_TRUE(serveWebUntil([&] { return ready; }));
  EXPECT_EQ(pageLineCount(view), 1);
  view.requestZoomLevel();
  ASSERT_TRUE(serveWebUntil([&] { return zoom.has_value(); }));
  EXPECT_GE(*zoom, 8);
  view.requestBounds();
  ASSERT_TRUE(serveWebUntil([&] { return bounds.has_value(); }));
  EXPECT_GE(bounds->first.lat, 47.0);
  EXPECT_LE(bounds->second.lat, 47.0);
  ASSERT_TRUE(serveWebUntil([&] { return !tiles.paths.isEmpty(); }));
  EXPECT_TRUE(tiles.paths.first().endsWith(".png")) << tiles.paths.first().toStdString();
  EXPECT_FALSE(failed);
  view.clearPolylines();
  EXPECT_EQ(pageLineCount(view), 0);
}

TEST(LeafletMapView, TilesThatCannotBeFetchedAreReported) {
  quint16 port = 0;
  {
    QTcpServer closed;  // a free port nobody listens on afterwards
    closed.listen(QHostAddress::LocalHost, 0);
    port = closed.serverPort();
  }
  TLeafletMapView view(QString("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(port), "");
  QString reason;
  TMapViewEvents events;
  events.tilesFailed = [&](const QString& r) { reason = r; };
  view.setEvents(events);
  view.resize(320, 240);
  view.show();
  view.zoomToBounds({47.1, 8.1}, {46.9, 7.9});
  ASSERT_TRUE(serveWebUntil([&] { return !reason.isEmpty(); }));
}

// A marker whose icon cannot be fetched (its host out of reach: nothing
// listens on its port, or its name does not resolve) still shows, as a dot
// drawn by the page, at the window's zoom of 100 and 150 and also when the
// page loaded while the view was hidden, as the program makes it; one whose
// icon loads keeps it.
TEST(LeafletMapView, AMarkerWhoseIconCannotBeFetchedStillShows) {
  TTileServer tiles;
  quint16 closedPort = 0;
  {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    closedPort = closed.serverPort();
  }
  struct TCase {
    double zoom;
    QString iconHost;
    bool hiddenWhileLoading;
  };
  const TCase cases[] = {
      {1.0, QString("http://127.0.0.1:%1").arg(closedPort), false},
      {1.5, QString("http://127.0.0.1:%1").arg(closedPort), false},
      {1.5, "http://icons.invalid", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.zoom);
    SCOPED_TRACE(c.iconHost.toStdString());
    TLeafletMapView view(tiles.tileUrl(), "");
    bool ready = false;
    TMapViewEvents events;
    events.initialised = [&] { ready = true; };
    view.setEvents(events);
    view.resize(320, 240);
    if (!c.hiddenWhileLoading) view.show();
    view.setControlScale(c.zoom);
    view.zoomToBounds({47.1, 8.1}, {46.9, 7.9});
    const QString bike = c.iconHost + "/downloads/bike.png";
    const int rider = view.addMarker({47.0, 8.0}, "rider", bike);
    view.addMarker({46.95, 7.95}, "5", c.iconHost + "/downloads/km_marker_5.png");
    view.addMarker({47.05, 8.05}, "food", QString("http://127.0.0.1:%1/food.png").arg(tiles.server.serverPort()));
    ASSERT_TRUE(serveWebUntil([&] { return ready; }));
    view.show();
    const auto count = [&](const char* script) {
      int n = -1;
      view.page()->runJavaScript(script, [&](const QVariant& v) { n = v.toInt(); });
      serveWebUntil([&] { return n >= 0; });
      return n;
    };
    ASSERT_TRUE(serveWebUntil([&] { return count("document.querySelectorAll('.spindora-dot').length") == 2; }));
    EXPECT_EQ(count("document.querySelectorAll('img.leaflet-marker-icon').length"), 1);
    // No picture left as a broken image.
    EXPECT_EQ(count("Array.prototype.filter.call(document.querySelectorAll('img.leaflet-marker-icon'),"
                    "function(i){return i.complete&&i.naturalWidth===0;}).length"),
              0);
    // Moving it keeps the dot: the icon is not fetched again.
    view.moveMarker(rider, {47.01, 8.01}, bike);
    EXPECT_EQ(count("document.querySelectorAll('.spindora-dot').length"), 2);
  }
}

// The map's zoom buttons grow with the window's zoom: at 1.5 the "+" is half
// as large again as at 1, asked before the page loaded or after, and stays
// in the map's top-left corner.
TEST(LeafletMapView, TheZoomButtonsGrowWithTheWindowsZoom) {
  TTileServer tiles;
  TLeafletMapView view(tiles.tileUrl(), "");
  bool ready = false;
  TMapViewEvents events;
  events.initialised = [&] { ready = true; };
  view.setEvents(events);
  view.resize(640, 480);
  view.show();
  view.setControlScale(1.5);
  ASSERT_TRUE(serveWebUntil([&] { return ready; }));
  const auto plus = [&view] {
    QVariantList box;
    bool done = false;
    view.page()->runJavaScript(
        "(function(){var r=document.querySelector('.leaflet-control-zoom-in').getBoundingClientRect();"
        "return [r.left,r.top,r.width,r.height];})()",
        [&](const QVariant& v) {
          box = v.toList();
          done = true;
        });
    serveWebUntil([&] { return done; });
    return box.size() == 4 ? QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble())
                           : QRectF();
  };
  const QRectF grown = plus();
  view.setControlScale(1.0);
  const QRectF plain = plus();
  ASSERT_GT(plain.width(), 0);
  EXPECT_NEAR(grown.width(), 1.5 * plain.width(), 1.0);
  EXPECT_NEAR(grown.height(), 1.5 * plain.height(), 1.0);
  EXPECT_NEAR(grown.left(), plain.left(), 1.0);
  EXPECT_NEAR(grown.top(), plain.top(), 1.0);
  view.setControlScale(2.0);
  EXPECT_NEAR(plus().width(), 2.0 * plain.width(), 1.0);
}

TEST(LeafletMapView, AMissingMapLibraryFailsTheCreation) {
  EXPECT_THROW(TLeafletMapView("http://127.0.0.1:1/{z}/{x}/{y}.png", "", nullptr, "/nonexistent"),
               std::runtime_error);
}

}  // namespace
