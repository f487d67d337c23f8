#pragma once
// The route map as a web page: Leaflet (read from the system's copy on disk)
// in a web view. Commands run as script calls on the page; the page reports
// its readiness, zoom changes and tile failures through a web channel, and
// answers zoom and bounds requests the same way. Calls made before the page
// has loaded wait and run in order once it has. Main thread.

#include "foundation/map_view.h"

#include <QObject>
#include <QStringList>
#include <QWebEngineView>

class QWebChannel;

// The page's side of the channel: what the script reports.
class TLeafletBridge : public QObject {
  Q_OBJECT
public:
  explicit TLeafletBridge(TMapViewEvents& events) : events(events) {}
public slots:
  void ready();
  void zoomChanged();
  void zoomLevel(double zoom);
  void bounds(double neLat, double neLon, double swLat, double swLon);
  void tilesFailed(const QString& reason);
signals:
  void loaded();

private:
  TMapViewEvents& events;
};

class TLeafletMapView : public QWebEngineView, public IMapView {
  Q_OBJECT
public:
  // Where the system keeps Leaflet (libjs-leaflet).
  static QString defaultLeafletFolder() { return "/usr/share/javascript/leaflet"; }

  // tileUrl: a tile address template with {z}, {x} and {y}.
  TLeafletMapView(const QString& tileUrl, const QString& attribution, QWidget* parent = nullptr,
                  const QString& leafletFolder = defaultLeafletFolder());
  ~TLeafletMapView() override;

  void setEvents(TMapViewEvents events) override { events_ = std::move(events); }
  void setVisible(bool visible) override { QWebEngineView::setVisible(visible); }
  bool isVisible() const override { return QWebEngineView::isVisible(); }
  void bringToFront() override { raise(); }
  void beginUpdate() override {}
  void endUpdate() override {}
  void setDefaultPosition(TMapPoint at) override;
  void setCenter(TMapPoint at) override;
  void zoomToBounds(TMapPoint ne, TMapPoint sw) override;
  void requestZoomLevel() override;
  void requestBounds() override;
  int addMarker(TMapPoint at, const QString& title, const QString& icon) override;
  void moveMarker(int id, TMapPoint at, const QString& icon) override;
  void clearMarkers() override;
  void clearPolylines() override;
  void clearPolygons() override;
  void addPolyline(const std::vector<TMapPoint>& points, quint32 colour, int width,
                   int opacity) override;
  // The web page has no street view: the switch is kept, nothing shown.
  void setStreetView(bool, int) override {}
  void setApiKey(const QString& key) override { key_ = key; }
  QString apiKey() const override { return key_; }
  void captureScreenshot() override;
  void setControlScale(double scale) override;

  bool pageLoaded() const { return loaded_; }
  // Runs a script on the page now or, before it has loaded, once it has.
  void run(const QString& script);

private:
  QString pageHtml(const QString& leafletFolder, const QString& tileUrl,
                   const QString& attribution) const;

  TMapViewEvents events_;
  TLeafletBridge bridge_;
  QWebChannel* channel_ = nullptr;
  bool loaded_ = false;
  double controlScale_ = 1.0;
  QStringList pending_;
  int nextMarker_ = 1;
  QString key_;
};
