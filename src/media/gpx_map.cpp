/*
 * Runs a route map on top of a view that answers through events. Showing creates the view if there
 * is none, draws the route of the first sequence that has one at or after the current, and reveals
 * the view; panning and fitting wait until the view reports itself initialised. After that, zoom
 * reports lead to a bounds request, and the bounds decide whether the map follows rider 1. mapSeg
 * names the drawn sequence, mapZoomChanged the stage of that exchange, and the stored middle of
 * the route's bounds is shared by drawing, centring and panning.
 */
#include "media/gpx_map.h"

#include "foundation/mlog.h"
#include "model/workout/exercise.h"
#include "model/workout/gpx_list.h"

#include <QLocale>

#include <cmath>
#include <numbers>

namespace {

const QString kRetryText =
    QStringLiteral("Error while loading the GPX-Map - please click here to try again.");
const QString kLoadingText =
    QStringLiteral("Try to load GPX-Map (Internet connection necessary) - please click here to try again.");
const QString kOfflineText = QStringLiteral(
    "The GPX-Map cannot load its tiles (no Internet connection?) - the ride goes on.");
constexpr TMapPoint kDefaultPosition{40.689247, -74.044502};

QString waypointIcon(int wpType) {
  switch (wpType) {
    case 1: return "food.png";
    case 2: return "toilet.png";
    case 3: return "turn.png";
    case 5: return "foodwc.png";
    default: return "point.png";
  }
}

QString boolText(bool value) { return value ? "true" : "false"; }

// Extent across the date line or the equator as the map reports it.
double gpxMapSpan(double low, double high) {
  // Both branches give the distance between the two values: -0.5 and 0.7 make 1.2, 7.1 and 7.4
  // make 0.3.
  return low < 0 && high > 0 ? std::abs(low) + high : std::abs(high - low);
}

}  // namespace

TGpxMap::TGpxMap(TGpxMapPorts ports) : p(std::move(ports)) {}

TGpxMap::~TGpxMap() = default;

// Leaves exactly one of the two map kinds allowed. An existing view is not exchanged, because both
// create methods return at once while mapY is set; the choice counts when the next view is made.
void TGpxMap::setMapKey(const QString& key) {
  const QString k = key.trimmed();
  // No key ships with the program: "googlemaps" alone keeps the OpenStreetMap view.
  const bool google = !k.isEmpty() && k.compare("osm", Qt::CaseInsensitive) != 0 &&
                      k.compare("googlemaps", Qt::CaseInsensitive) != 0;
  allowOSMap = !google;
  allowGMap = google;
  googleKey = google ? k : QString();
}

bool TGpxMap::isMapVisible() const { return mapY && mapY->isVisible(); }

void TGpxMap::hideGPXMap() {
  if (isMapVisible()) mapY->setVisible(false);
}

void TGpxMap::showGPXMap() {
  // Sampled before anything else, since createView clears downloadMapFinished and the drawing
  // below clears newMap. True means that a view already initialised gets a new route, for which no
  // further initialised event can be counted on to do the panning.
  const bool panLater = newMap && downloadMapFinished;
  try {
    if (allowOSMap) createOSMap();
    else if (allowGMap) createGoogleMap();
    else return;
    if (newMap) {
      mlog::info("start redisplay Map");
      displayGPXOnMap();
      newMap = false;
    } else if (centerBike) {
      mlog::info("doCenterMap because of mapZoomChanged (" + QString::number(mapZoomChanged) + ")");
      doCenterMap(true);
    }
    mapY->setVisible(true);
    mapY->bringToFront();
    mlog::info("osmapX visible=true");
    if (panLater) {
      centerMap = true;
      panMapToSequence();
    }
  } catch (const std::exception& e) {
    mlog::error(QString("Error during create map: ") + e.what());
    // Without a view the next show creates one from scratch. If the failure came before newMap was
    // cleared, that show also draws the route.
    mapY.reset();
    if (p.showNotice) p.showNotice(kRetryText);
  }
}

void TGpxMap::lMapErrorClick() {
  // A view that exists is redrawn; after a failed creation there is none, and newMap keeps
  // whatever the failed attempt left.
  if (mapY) newMap = true;
  showGPXMap();
}

void TGpxMap::routeChanged() {
  newMap = true;
  // -2 means the next zoom report is only the starting value, -1 that it has arrived; other values
  // are the rounded zoom level of a later change.
  mapZoomChanged = -2;
  centerBike = false;
}

void TGpxMap::attachEvents(bool withStreetView) {
  TMapViewEvents events;
  events.zoomChanged = [this] { zoomChanged(); };
  events.zoomLevel = [this](double z) { zoomLevel(z); };
  events.bounds = [this](TMapPoint ne, TMapPoint sw) { mapGetBounds(ne, sw); };
  events.initialised = [this] { mapInitialised(); };
  events.screenshot = [this](const QByteArray& png) {
    // The listener is looked up when the picture arrives, so it may be set through extraEvents()
    // after the view was created.
    if (extra.screenshot) extra.screenshot(png);
  };
  events.tilesFailed = [this](const QString& reason) { tilesFailed(reason); };
  if (withStreetView) events.streetViewChanged = [this](bool on) { streetViewEnabledChange(on); };
  mapY->setEvents(std::move(events));
}

TMapPoint TGpxMap::defaultPosition() const {
  // mapSeg is -1 until a route has been found, and boundsOf then returns null, which leads to the
  // fixed position.
  if (const TGPXBounds* bounds = boundsOf(mapSeg)) return {bounds->latMiddle, bounds->lonMiddle};
  return kDefaultPosition;
}

void TGpxMap::createView(TMapKind wanted) {
  kind = wanted;
  mapY = p.makeView ? p.makeView(wanted) : nullptr;
  // A missing factory and a factory that returns null end the same way: showGPXMap catches the
  // exception and puts up the retry text.
  if (!mapY) throw std::runtime_error("no map view");
  mapY->setVisible(false);
  downloadMapFinished = false;
  // Marker ids belong to the view that issued them. Back at -1, placeMarker adds the riders to the
  // new view instead of moving ids it does not know.
  for (TRiderMarker& marker : markers) marker = {};
}

void TGpxMap::createOSMap() {
  if (mapY) return;
  mlog::info("Create osMapX");
  createView(TMapKind::OpenStreetMap);
  mlog::info("Init osMapX");
  // The handlers are attached before the first position is set, so that reports the view makes
  // from then on already reach this object.
  attachEvents(false);
  if (p.showNotice) p.showNotice(kLoadingText);
  mapY->setDefaultPosition(defaultPosition());
  mlog::info("Finished init osMapX");
}

void TGpxMap::createGoogleMap() {
  if (mapY) return;
  mlog::info("Create GMapY");
  createView(TMapKind::Google);
  mlog::info("Init GMapY");
  mapY->setStreetView(false, curGpxHeading);
  inStreetView = false;
  attachEvents(true);
  if (p.showNotice) p.showNotice(kLoadingText);
  mlog::info("Init GMapY (2)");
  mapY->setDefaultPosition(defaultPosition());
  mlog::info("Init GMapY (3)");
  if (mapY->apiKey() != googleKey) {
    mapY->beginUpdate();
    mapY->setApiKey(googleKey);
    mapY->endUpdate();
    mlog::info("Use private GoogleMaps-API-Key");  // the key itself stays out of the log
  }
  mlog::info("Finished init GMapY");
}

// The pointer stays owned by the sequence. It is null for an index out of range and for a sequence
// without a route. Although the exercise is const, the bounds it points to are not, and the
// centring methods write into them.
TGPXBounds* TGpxMap::boundsOf(int seq) const {
  const TExercise* exercise = p.exercise ? p.exercise() : nullptr;
  if (!exercise || seq < 0 || seq >= int(exercise->sequenceList.size())) return nullptr;
  return exercise->sequenceList[size_t(seq)]->gpxBounds.get();
}

TGPXBounds* TGpxMap::findMapSequence() {
  const TExercise* exercise = p.exercise ? p.exercise() : nullptr;
  if (!exercise) return nullptr;
  // The search only goes forward: with routes in sequences 0 and 4 and sequence 2 current, mapSeg
  // becomes 4. If nothing is found, mapSeg keeps its former value. A negative current number
  // starts at 0.
  const int from = std::max(0, p.curSeqNr ? p.curSeqNr() : 0);
  for (int i = from; i < int(exercise->sequenceList.size()); ++i) {
    if (TGPXBounds* bounds = exercise->sequenceList[size_t(i)]->gpxBounds.get()) {
      mapSeg = i;
      mlog::info("set MapSeg to " + QString::number(i));
      return bounds;
    }
  }
  return nullptr;
}

QString TGpxMap::icon(const QString& file) const { return iconHost + "/downloads/" + file; }

void TGpxMap::clearForDrawing(TGPXBounds& bounds) {
  // Each clearing step has its own try, so one that fails is logged and the others still run.
  const auto step = [](const char* what, const std::function<void()>& run) {
    try {
      run();
      return true;
    } catch (const std::exception& e) {
      mlog::error(QString("Error during painting GPX: ") + what + ": " + e.what());
      return false;
    }
  };
  // The ids are dropped only when the markers were really cleared; otherwise they still name
  // markers on the map, which placeMarker can go on moving.
  if (step("deleteAllMapMarker", [this] { mapY->clearMarkers(); }))
    for (TRiderMarker& marker : markers) marker = {};
  step("deleteAllMapPolyline", [this] { mapY->clearPolylines(); });
  step("deleteAllMapPolygon", [this] { mapY->clearPolygons(); });
  step("defaultLatitude/Longitude",
       [this, &bounds] { mapY->setDefaultPosition({bounds.latMiddle, bounds.lonMiddle}); });
}

void TGpxMap::drawMarkers(const TGPXBounds& bounds) {
  for (const auto& circle : bounds.gpxCircleList) {
    // The try sits inside the loop, so a kilometre marker that cannot be added costs only itself.
    try {
      mapY->addMarker({circle->lat, circle->lon}, circle->text, icon("km_marker_" + circle->text + ".png"));
    } catch (const std::exception& e) {
      mlog::error(QString("Error during painting GPX: createMapPolygon: ") + e.what());
    }
  }
  for (const auto& point : bounds.gpxWaypointList)
    mapY->addMarker({point->lat, point->lon}, point->name, icon(waypointIcon(point->wpType)));
  if (!bounds.gpxLineList.empty()) {
    const TGPXLine& last = *bounds.gpxLineList.back();
    mapY->addMarker({last.lat, last.lon}, QString(), icon("end.png"));
  }
}

void TGpxMap::drawLine(const TGPXBounds& bounds) {
  const int count = int(bounds.gpxLineList.size());
  // 10,000 points are all drawn. With 10,001 the step is 2, and the indices 0, 2 up to 10,000 give
  // 5,001 points, exactly the number reserved.
  const int step = count > kMaxLinePoints ? 2 : 1;
  std::vector<TMapPoint> points;
  points.reserve(size_t(count / step + 1));
  for (int i = 0; i < count; i += step)
    points.push_back({bounds.gpxLineList[size_t(i)]->lat, bounds.gpxLineList[size_t(i)]->lon});
  mlog::info("Create Polylines: " + QLocale::system().toString(count) + " " +
             QString::number(points.size()));
  try {
    mapY->addPolyline(points, kRouteColour, 2, 255);
  } catch (const std::exception& e) {
    mlog::error(QString("Error during painting GPX: createMapPolyline: ") + e.what());
  }
}

void TGpxMap::displayGPXOnMap() {
  if (!mapY || !p.exercise || !p.exercise()) return;
  mlog::info("zoomGMap");
  TGPXBounds* bounds = findMapSequence();
  if (!bounds) {
    mlog::info("gpxBounds is nil (" + QString::number(p.curSeqNr ? p.curSeqNr() : -1) + ")");
    return;
  }
  const TMapPoint at = p.currentPosition ? p.currentPosition() : TMapPoint{};
  // (0, 0) stands for no position and must not become the centre. Otherwise the rider's place
  // overwrites the stored middle, which clearForDrawing then hands to the view as its default
  // position.
  if (centerBike && at.lat != 0 && at.lon != 0) {
    bounds->latMiddle = at.lat;
    bounds->lonMiddle = at.lon;
  }
  mlog::info("zoom and display GPX: start");
  mapY->beginUpdate();
  clearForDrawing(*bounds);
  // An initialised view is centred now, on the first route point if there is one. Otherwise
  // centerMap stays set as a request that mapInitialised fulfils through panMapToSequence.
  if (downloadMapFinished) {
    if (!bounds->gpxLineList.empty())
      doCenterMapTo(bounds->gpxLineList.front()->lat, bounds->gpxLineList.front()->lon);
    else {
      centerMap = true;
      panMapToSequence();
    }
  } else {
    centerMap = true;
  }
  drawMarkers(*bounds);
  drawLine(*bounds);
  mapY->endUpdate();
  mlog::info("zoom and display GPX: finished");
}

void TGpxMap::doCenterMap(bool useCurrentPosition) {
  mlog::info("doCenterMap");
  TGPXBounds* bounds = findMapSequence();
  if (!bounds) {
    mlog::info("gpxBounds is nil (" + QString::number(p.curSeqNr ? p.curSeqNr() : -1) + ")");
    return;
  }
  const TMapPoint at = p.currentPosition ? p.currentPosition() : TMapPoint{};
  // The rider's position is written into the route's bounds, not just sent to the view, so a later
  // panMapToSequence goes there as well. Without a position the stored middle is used.
  if ((useCurrentPosition || centerBike) && at.lat != 0 && at.lon != 0) {
    bounds->latMiddle = at.lat;
    bounds->lonMiddle = at.lon;
  }
  if (mapY) mapY->setCenter({bounds->latMiddle, bounds->lonMiddle});
}

void TGpxMap::doCenterMapTo(double lat, double lon) {
  mlog::info("doCenterMapTo");
  TGPXBounds* bounds = findMapSequence();
  if (!bounds) return;
  bounds->latMiddle = lat;
  bounds->lonMiddle = lon;
  if (mapY) mapY->setCenter({lat, lon});
}

void TGpxMap::panMapToSequence() {
  // centerMap is a request for one pan and is taken back before it is carried out; the zoom below
  // happens with or without it.
  if (centerMap) {
    centerMap = false;
    if (const TGPXBounds* bounds = boundsOf(mapSeg); bounds && mapY) {
      mlog::info("MapPanTo Lat " + QString::number(bounds->latMiddle) + " Lon " +
                 QString::number(bounds->lonMiddle));
      try {
        mapY->setCenter({bounds->latMiddle, bounds->lonMiddle});
      } catch (const std::exception& e) {
        mlog::error(QString("Error during painting GPX: mapPanTo: ") + e.what());
      }
    }
  }
  zoomMapToSequence();
}

void TGpxMap::zoomMapToSequence() {
  if (!mapY) return;
  mlog::info("Zoom GPX");
  // Must come before zoomToBounds: the zoom report that the fitting causes is then taken as the
  // starting value and does not switch on following.
  mapZoomChanged = -2;
  centerBike = false;
  const TGPXBounds* bounds = boundsOf(mapSeg);
  if (!bounds) return;
  try {
    mapY->zoomToBounds({bounds->neBound.latitude, bounds->neBound.longitude},
                       {bounds->swBound.latitude, bounds->swBound.longitude});
    // Before the view is initialised the zoom is asked for explicitly, unless zoomToBounds has
    // already delivered a report and moved the value on from -2.
    if (!downloadMapFinished && mapZoomChanged == -2) mapY->requestZoomLevel();
  } catch (const std::exception& e) {
    mlog::error(QString("Error during painting GPX: zoomMap: ") + e.what());
  }
}

void TGpxMap::zoomChanged() {
  if (mapY) mapY->requestZoomLevel();
}

void TGpxMap::zoomLevel(double z) {
  // The first report after a fit only records the starting zoom. Later ones ask for the visible
  // bounds, whose answer arrives in mapGetBounds; a level of 13.6 is kept as 14 in mapZoomChanged
  // and unrounded in mapZoomLevel.
  if (mapZoomChanged == -2) {
    mlog::info("MapZoomChanged: initial zoom (" + QString::number(z) + ")");
    initialMapZoom = z;
    mapZoomChanged = -1;
    return;
  }
  mlog::info("MapZoomChanged " + QString::number(z));
  mapZoomChanged = int(std::lround(z));
  mapZoomLevel = z;
  if (mapY) mapY->requestBounds();
}

void TGpxMap::mapGetBounds(TMapPoint ne, TMapPoint sw) {
  mlog::info("mapGetBounds");
  // The corners are sorted first, so the spans do not depend on which one is the larger.
  const double maxLat = std::max(ne.lat, sw.lat), minLat = std::min(ne.lat, sw.lat);
  const double maxLon = std::max(ne.lon, sw.lon), minLon = std::min(ne.lon, sw.lon);
  mlog::info("check for overlap");
  const double visibleWidth = gpxMapSpan(minLon, maxLon);
  const double visibleHeight = gpxMapSpan(minLat, maxLat);
  const TExercise* exercise = p.exercise ? p.exercise() : nullptr;
  if (!exercise || mapSeg < 0 || mapSeg >= int(exercise->sequenceList.size())) {
    mlog::info("mapSeg has the wrong value, have to exit");
    return;
  }
  const TGPXBounds* bounds = boundsOf(mapSeg);
  if (!bounds) return;
  const double routeWidth = gpxMapSpan(bounds->swBound.longitude, bounds->neBound.longitude);
  const double routeHeight = gpxMapSpan(bounds->swBound.latitude, bounds->neBound.latitude);
  // One dimension is enough: a route 0.30 degrees wide in a view showing 0.10 is followed even if
  // its height fits. Following begins at once when rider 1 already has a marker.
  centerBike = routeWidth > visibleWidth || routeHeight > visibleHeight;
  if (centerBike && mapY && markers[1].id >= 0) mapY->setCenter(markers[1].at);
}

void TGpxMap::streetViewEnabledChange(bool enabled) {
  if (!downloadMapFinished || !mapY) return;
  if (now() - lastInStreetViewChange <= 999) return;
  // Stamped before the view is switched, so an event raised by the switch itself within the next
  // 999 ms is dropped by the check above. Without a nowMs port the clock reads 0 and changes are
  // ignored.
  lastInStreetViewChange = now();
  const auto flags = [&] {
    return "(" + boolText(enabled) + "/" + boolText(centerBike) + "/" + boolText(inStreetView) + ")";
  };
  if (enabled && !inStreetView) {
    mapY->setStreetView(true, curGpxHeading);
    // Street view forces following on; the former setting is kept and put back on leaving.
    lastCenterBike = centerBike;
    centerBike = true;
    inStreetView = true;
    mapY->beginUpdate();
    const TMapPoint at = p.currentPosition ? p.currentPosition() : TMapPoint{};
    mapY->setCenter(at);
    mapY->endUpdate();
    mlog::info("StreetViewEnabledChange: switch to StreetView " + flags());
  } else if (!enabled && inStreetView) {
    mapY->setStreetView(false, curGpxHeading);
    inStreetView = false;
    centerBike = lastCenterBike;
    mlog::info("StreetViewEnabledChange: deactivate StreetView " + flags());
  }
}

void TGpxMap::mapInitialised() {
  // Set before the pan, because zoomMapToSequence asks for an extra zoom report while this is
  // still false.
  downloadMapFinished = true;
  if (p.showNotice) p.showNotice(QString());
  panMapToSequence();
  if (extra.initialised) extra.initialised();
}

void TGpxMap::tilesFailed(const QString& reason) {
  mlog::error("GPX-Map: tiles not loaded: " + reason);
  if (p.showNotice) p.showNotice(kOfflineText);
}

void TGpxMap::tiGPXDblClick() {
  mlog::info("tiGPX-DblClick");
  doCenterMap(true);
}

void TGpxMap::tiGPXGesture(int gesture, const QString& name) {
  // Gestures less than 500 ms after the last accepted one are dropped, so one movement reported
  // several times acts once.
  if (now() - lastGesture < 500) return;
  lastGesture = now();
  if (gesture == kPanGesture) {
    if (p.tabPanGesture) p.tabPanGesture();
    return;
  }
  if (!name.isEmpty()) mlog::info("tiGPX-Gesture: " + name);
  doCenterMap(true);
}

bool TGpxMap::hasMarker(int rider) const {
  // Riders are numbered from 1 and index markers directly, which is why the array has three slots.
  return rider >= 1 && rider <= 2 && markers[rider].id >= 0;
}

QString TGpxMap::markerIcon(int rider) const { return hasMarker(rider) ? markers[rider].icon : QString(); }

void TGpxMap::placeMarker(int rider, const QString& iconUrl, double lat, double lon) {
  if (!mapY || rider < 1 || rider > 2) return;
  TRiderMarker& marker = markers[rider];
  marker.at = {lat, lon};
  marker.icon = iconUrl;
  // The first placement adds the marker and keeps its id, later ones move it. The position is
  // remembered too, as mapGetBounds centres on rider 1 from it.
  if (marker.id < 0) marker.id = mapY->addMarker(marker.at, QString(), iconUrl);
  else mapY->moveMarker(marker.id, marker.at, iconUrl);
}

void TGpxMap::centreOn(double lat, double lon) {
  if (mapY) mapY->setCenter({lat, lon});
}

void TGpxMap::setStreetViewHeading(double heading) {
  if (mapY && inStreetView) mapY->setStreetView(true, int(std::lround(heading)));
}

void TGpxMap::captureScreenshot() {
  if (mapY) mapY->captureScreenshot();
}

// Turns the mathematical angle into a compass heading: (1, 1) gives 90 - 45 = 45, (-1, 1) gives 90
// + 45 = 135 and (1, -1) gives 270 + 45 = 315. A dLon of 0 is handled apart because it would be a
// divisor. Just west of north, rounding can yield 360.
std::optional<int> TGpxMap::headingTo(double dLat, double dLon) {
  constexpr double pi = std::numbers::pi;
  if (dLon > 0) return int(std::lround((pi / 2 - std::atan(dLat / dLon)) * 180 / pi));
  if (dLon < 0) return int(std::lround((3 * pi / 2 - std::atan(dLat / dLon)) * 180 / pi));
  if (dLat > 0) return 0;
  if (dLat < 0) return 180;
  return std::nullopt;
}

void TGpxMap::calcGPXHeading(const TGPXList& list, int index) {
  // An index of -1 is accepted and aims at the first point; the last point has no successor and
  // leaves the heading alone.
  if (index + 1 < 0 || index + 1 >= list.count()) return;
  const TMapPoint at = p.currentPosition ? p.currentPosition() : TMapPoint{};
  const TGPXData& next = *list[size_t(index + 1)];
  if (const auto heading = headingTo(next.lat - at.lat, next.lon - at.lon)) curGpxHeading = *heading;
}

void TGpxMap::calcGPXRawHeading(const TGPXRawList& list, int index) {
  if (index + 1 < 0 || index + 1 >= list.count()) return;
  const TMapPoint at = p.currentPosition ? p.currentPosition() : TMapPoint{};
  const TGPXRawData& next = *list[size_t(index + 1)];
  if (const auto heading = headingTo(next.lat - at.lat, next.lon - at.lon)) curGpxHeading = *heading;
}
