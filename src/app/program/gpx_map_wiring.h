#pragma once
// The GPX tab's route map in the program: the Leaflet view on the tab, the
// notice label over it, the map logic on the ride's workout and route
// position, the tab's opening and covering, and the ride duties' map port
// (the riders' markers and following). It lets go of the panel and the tab
// before it goes.

#include "app/display/gpx_zoom_panel.h"
#include "app/display/ride_duty_ports.h"
#include "media/gpx_map.h"

#include <QPointer>

#include <memory>

class QLabel;
class TGeometryAdapter;
class TGeometryStore;
class QWidget;
class TExercisePanel;
class TRideProgram;
class TShellPagePorts;
class TTabSwitch;
struct TRideDutyState;

struct TGpxMapWiringParts {
  QWidget* gpxPage = nullptr;  // the tab's page; the map fills it below the top 30 pixels
  TRideProgram& ride;
  TExercisePanel& panel;
  TTabSwitch& tabSwitch;
  TShellPagePorts& pagePorts;
  std::function<QString()> mapKey;  // the configured map key, read at each opening
  // Read when a map is made (the configuration is read after the wiring):
  std::function<QString()> tileUrl;   // tile address template; empty: the OpenStreetMap tiles
  std::function<QString()> iconHost;  // host of the marker icons
  std::function<qint64()> nowMs;
  // The ride panel's controls: the slope profile's box and button.
  TGeometryStore* store = nullptr;
  TGeometryAdapter* widgets = nullptr;
  std::function<void()> commitLayout;
  // The window's zoom: the map's own buttons grow with it.
  std::function<double()> zoom;
};

class TGpxMapWiring : public IMapPort {
public:
  static QString defaultTileUrl() { return "https://tile.openstreetmap.org/{z}/{x}/{y}.png"; }

  explicit TGpxMapWiring(TGpxMapWiringParts parts);
  ~TGpxMapWiring() override;
  TGpxMapWiring(const TGpxMapWiring&) = delete;
  TGpxMapWiring& operator=(const TGpxMapWiring&) = delete;

  TGpxMap& map() { return *map_; }
  TGpxZoomPanel* zoomPanel() { return zoom_.get(); }

  // IMapPort: the ride duties' markers and following.
  bool isMapVisible() const override { return map_->isMapVisible(); }
  QString stateFlags() const override;
  void captureScreenshot() override { map_->captureScreenshot(); }
  bool hasMarker(int rider) const override { return map_->hasMarker(rider); }
  QString markerIcon(int rider) const override { return map_->markerIcon(rider); }
  void placeMarker(int rider, const QString& icon, double lat, double lon) override {
    map_->placeMarker(rider, icon, lat, lon);
  }
  void centreOn(double lat, double lon) override { map_->centreOn(lat, lon); }
  void setStreetViewHeading(double heading) override { map_->setStreetViewHeading(heading); }

private:
  // The tab opened, or a panel over it closed: the map made when needed and shown.
  void showMap();
  std::unique_ptr<IMapView> makeView(TMapKind kind);
  void placeView();
  void scaleControls();
  // The route positions for the duties' marker row; a new route redraws.
  void feedDuties(TRideDutyState& state);
  // The slope profile follows the route sequence and the step ridden.
  void followProfile();

  TGpxMapWiringParts p;
  QPointer<QLabel> notice;
  bool webMissing = false;  // the last map could not be made: no web module
  std::unique_ptr<QObject> resizeWatch;
  std::unique_ptr<TGpxMap> map_;
  std::unique_ptr<TGpxZoomPanel> zoom_;
  const void* shownExercise = nullptr;
  int shownSeq = -2;
  // The icon host of the map made last.
  QString shownIconHost;
  int zoomSeq = -2;  // the route sequence the profile shows; -1 none
};
