#pragma once
// What the route map asks of a web map: a view that draws markers and lines
// on tiles, centres and zooms, and reports its zoom level, its visible
// bounds and its readiness through events. The platform's web view
// implements it; the map logic above it knows no widget.
// Main thread: every call and every event.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

struct TMapPoint {
  double lat = 0;
  double lon = 0;
};

// The map kinds: the OpenStreetMap view (the default) and the Google map
// with its bicycle layer and street view.
enum class TMapKind { OpenStreetMap, Google };

struct TMapViewEvents {
  std::function<void()> zoomChanged;
  std::function<void(double zoom)> zoomLevel;                 // after requestZoomLevel
  std::function<void(TMapPoint ne, TMapPoint sw)> bounds;    // after requestBounds
  std::function<void()> initialised;                          // the map finished loading
  std::function<void(const QByteArray& png)> screenshot;      // after captureScreenshot
  std::function<void(bool enabled)> streetViewChanged;        // Google only
  // The tiles cannot be fetched (offline, service down): a notice is due.
  std::function<void(const QString& reason)> tilesFailed;
};

class IMapView {
public:
  virtual ~IMapView() = default;
  virtual void setEvents(TMapViewEvents events) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual bool isVisible() const = 0;
  virtual void bringToFront() = 0;
  // Calls between these two are drawn together.
  virtual void beginUpdate() = 0;
  virtual void endUpdate() = 0;
  virtual void setDefaultPosition(TMapPoint at) = 0;
  virtual void setCenter(TMapPoint at) = 0;
  virtual void zoomToBounds(TMapPoint ne, TMapPoint sw) = 0;
  virtual void requestZoomLevel() = 0;
  virtual void requestBounds() = 0;
  // A marker's id, for moving it later; the icon is an address.
  virtual int addMarker(TMapPoint at, const QString& title, const QString& icon) = 0;
  virtual void moveMarker(int id, TMapPoint at, const QString& icon) = 0;
  virtual void clearMarkers() = 0;
  virtual void clearPolylines() = 0;
  virtual void clearPolygons() = 0;
  // colour as ARGB, width in pixels, opacity 0..255.
  virtual void addPolyline(const std::vector<TMapPoint>& points, quint32 colour, int width,
                           int opacity) = 0;
  virtual void setStreetView(bool enabled, int heading) = 0;
  virtual void setApiKey(const QString& key) = 0;
  virtual QString apiKey() const = 0;
  virtual void captureScreenshot() = 0;
  // The map's own controls (its zoom buttons) drawn at this multiple of
  // their size, so they grow with the window's zoom as the rest does.
  virtual void setControlScale(double scale) = 0;
};

// Makes the view of a kind; throws std::exception when that fails.
using TMapViewFactory = std::function<std::unique_ptr<IMapView>(TMapKind kind)>;
