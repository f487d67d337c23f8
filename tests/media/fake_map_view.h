/*
 * Implements the map interface with plain public fields, so a test reads back the last centre,
 * zoom, markers or lines without a web page. Requests get no answer by themselves:
 * requestZoomLevel and requestBounds only count, and the test sends the reply by calling a member
 * of events, which setEvents has to fill first. Markers and lines pile up until the matching clear
 * call.
 */
#pragma once
// A map view that keeps what it was asked to draw and lets the test fire its
// events, as the web map would after loading, zooming or panning.

#include "foundation/map_view.h"

#include <QStringList>

#include <map>
#include <optional>
#include <stdexcept>

class TFakeMapView : public IMapView {
public:
  struct TMarker {
    TMapPoint at;
    QString title, icon;
  };
  TMapViewEvents events;
  bool visible = false;
  // Back at 0 after a drawing call, this shows that beginUpdate and endUpdate were paired.
  int updateDepth = 0;
  TMapPoint defaultAt, center;
  int centerCalls = 0;
  // Empty until the first zoomToBounds; then the north-east corner comes first.
  std::optional<std::pair<TMapPoint, TMapPoint>> zoomedTo;
  int zoomRequests = 0, boundsRequests = 0;
  std::map<int, TMarker> markers;
  std::vector<std::vector<TMapPoint>> lines;
  bool streetView = false;
  int streetViewHeading = 0;
  QString key;
  int screenshots = 0;
  double controlScale = 1.0;
  bool failPolyline = false;
  // clearMarkers does not reset this, so an id from before a clear cannot match a later marker.
  int nextId = 1;

  void setEvents(TMapViewEvents e) override { events = std::move(e); }
  void setVisible(bool v) override { visible = v; }
  bool isVisible() const override { return visible; }
  void bringToFront() override {}
  void beginUpdate() override { ++updateDepth; }
  void endUpdate() override { --updateDepth; }
  void setDefaultPosition(TMapPoint at) override { defaultAt = at; }
  void setCenter(TMapPoint at) override {
    center = at;
    ++centerCalls;
  }
  void zoomToBounds(TMapPoint ne, TMapPoint sw) override { zoomedTo = {ne, sw}; }
  void requestZoomLevel() override { ++zoomRequests; }
  void requestBounds() override { ++boundsRequests; }
  int addMarker(TMapPoint at, const QString& title, const QString& icon) override {
    markers[nextId] = {at, title, icon};
    return nextId++;
  }
  void moveMarker(int id, TMapPoint at, const QString& icon) override {
    // An unknown id throws here and creates no marker; the title is carried over because the
    // caller does not pass one.
    markers.at(id) = {at, markers.at(id).title, icon};
  }
  void clearMarkers() override { markers.clear(); }
  void clearPolylines() override { lines.clear(); }
  void clearPolygons() override {}
  void addPolyline(const std::vector<TMapPoint>& points, quint32, int, int) override {
    if (failPolyline) throw std::runtime_error("polyline refused");
    lines.push_back(points);
  }
  void setStreetView(bool enabled, int heading) override {
    streetView = enabled;
    streetViewHeading = heading;
  }
  void setApiKey(const QString& k) override { key = k; }
  QString apiKey() const override { return key; }
  void captureScreenshot() override { ++screenshots; }
  void setControlScale(double scale) override { controlScale = scale; }

  QStringList icons() const {
    QStringList out;
    // The map iterates by rising id, which is the order of adding, and "a/b/food.png" is cut to
    // "food.png".
    for (const auto& [id, marker] : markers) out << marker.icon.section('/', -1);
    return out;
  }
};
