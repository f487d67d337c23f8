#pragma once
// The GPX tab's route map: creates the map view of the allowed kind, draws
// the route of the map sequence (line, kilometre markers, waypoints, end),
// pans and zooms to it, decides from each bounds report whether the map
// follows rider 1 (the visible area is smaller than the route), switches
// street view, places the riders' markers and computes the heading.
// Main thread: the view reports through events on it.

#include "foundation/map_view.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TExercise;
class TGPXList;
class TGPXRawList;
class TGPXBounds;

struct TGpxMapPorts {
  TMapViewFactory makeView;
  std::function<const TExercise*()> exercise;
  std::function<int()> curSeqNr;
  // Where rider 1 stands on the route now; (0, 0) while nowhere.
  std::function<TMapPoint()> currentPosition;
  std::function<qint64()> nowMs;  // epoch ms
  // The label over the map: a text shows it, an empty text hides it.
  std::function<void(const QString& text)> showNotice;
  // A pan gesture on the GPX tab: the tab control's page swipe.
  std::function<void()> tabPanGesture;
};

class TGpxMap {
public:
  // More route points than this: every second one is drawn.
  static constexpr int kMaxLinePoints = 10000;
  static constexpr int kPanGesture = 260;
  static constexpr quint32 kRouteColour = 0xFFFF00FF;

  explicit TGpxMap(TGpxMapPorts ports);
  ~TGpxMap();

  // The configured map key: "osm" (or nothing) the OpenStreetMap view; any
  // other text the Google map, "googlemaps" with the built-in key.
  void setMapKey(const QString& key);
  // Host of the marker icons ("https://host"); they live under "downloads/".
  void setIconHost(const QString& host) { iconHost = host; }

  void showGPXMap();
  void hideGPXMap();
  bool isMapVisible() const;
  void createOSMap();
  void createGoogleMap();
  void displayGPXOnMap();
  void doCenterMap(bool useCurrentPosition);
  void doCenterMapTo(double lat, double lon);
  void panMapToSequence();
  void zoomMapToSequence();
  // A new route sequence or a route import: the next show draws anew.
  void routeChanged();

  // The view's events.
  void zoomChanged();
  void zoomLevel(double z);
  void mapGetBounds(TMapPoint ne, TMapPoint sw);
  void streetViewEnabledChange(bool enabled);
  void mapInitialised();
  void tilesFailed(const QString& reason);
  // The GPX tab and its label.
  void lMapErrorClick();
  void tiGPXDblClick();
  void tiGPXGesture(int gesture, const QString& name);

  // The riders' markers (1 and 2), placed by the ride display.
  bool hasMarker(int rider) const;
  QString markerIcon(int rider) const;
  void placeMarker(int rider, const QString& icon, double lat, double lon);
  void centreOn(double lat, double lon);
  void setStreetViewHeading(double heading);
  void captureScreenshot();

  // Heading from the current position to point index + 1, in whole degrees
  // (0 north, 90 east); unchanged without a next point or without a move.
  void calcGPXHeading(const TGPXList& list, int index);
  void calcGPXRawHeading(const TGPXRawList& list, int index);
  static std::optional<int> headingTo(double dLat, double dLon);

  IMapView* view() const { return mapY.get(); }
  TMapViewEvents& extraEvents() { return extra; }

  // State, read by the ride display and the tests.
  bool allowOSMap = true, allowGMap = false;
  bool newMap = false, centerMap = false, centerBike = false, lastCenterBike = false;
  bool downloadMapFinished = false;
  int mapSeg = -1;
  int mapZoomChanged = -2;
  double initialMapZoom = 0, mapZoomLevel = 0;
  bool inStreetView = false;
  qint64 lastInStreetViewChange = 0, lastGesture = 0;
  int curGpxHeading = 0;
  QString googleKey;  // the key the Google map uses; empty: none configured

private:
  struct TRiderMarker {
    int id = -1;
    QString icon;
    TMapPoint at;
  };
  TGPXBounds* findMapSequence();
  TGPXBounds* boundsOf(int seq) const;
  TMapPoint defaultPosition() const;
  void attachEvents(bool withStreetView);
  void createView(TMapKind kind);
  void clearForDrawing(TGPXBounds& bounds);
  void drawMarkers(const TGPXBounds& bounds);
  void drawLine(const TGPXBounds& bounds);
  QString icon(const QString& file) const;
  qint64 now() const { return p.nowMs ? p.nowMs() : 0; }

  TGpxMapPorts p;
  std::unique_ptr<IMapView> mapY;
  TMapKind kind = TMapKind::OpenStreetMap;
  TRiderMarker markers[3];
  QString iconHost;
  TMapViewEvents extra;  // the share picture's listeners
};
