/*
 * Drives the GPX map over a fake view and checks what it draws, when it follows the rider and how
 * it answers the map's events. The fixture passes the map its surroundings as callbacks that read
 * fixture fields, so a test changes the clock, the position or failCreate and the map sees the
 * change at its next call. Events can be fired only after showGPXMap, because that call creates
 * the view behind fake.
 */
#include "media/gpx_map.h"

#include "fake_map_view.h"
#include "log_capture.h"
#include "model/workout/exercise.h"
#include "model/workout/sequence.h"

#include <gtest/gtest.h>

namespace {

// A workout of one route sequence whose frame spans 0.1 degrees each way
// around (47, 8), with n route points along a line.
class GpxMapTest : public ::testing::Test {
protected:
  GpxMapTest() {
    auto seq = std::make_unique<TSequence>();
    auto bounds = std::make_unique<TGPXBounds>();
    bounds->neBound = {47.1, 8.1};
    bounds->swBound = {46.9, 7.9};
    bounds->latMiddle = 47;
    bounds->lonMiddle = 8;
    seq->gpxBounds = std::move(bounds);
    exercise.sequenceList.push_back(std::move(seq));
    TGpxMapPorts ports;
    ports.makeView = [this](TMapKind kind) -> std::unique_ptr<IMapView> {
      // Recorded before the possible throw, so madeKinds also holds failed attempts.
      madeKinds.push_back(kind);
      if (failCreate) throw std::runtime_error("no web engine");
      auto view = std::make_unique<TFakeMapView>();
      // Ownership goes to the map; fake is a borrowed pointer, null until the first view is made.
      fake = view.get();
      return view;
    };
    ports.exercise = [this] { return &exercise; };
    ports.curSeqNr = [] { return 0; };
    ports.currentPosition = [this] { return position; };
    ports.nowMs = [this] { return clock; };
    ports.showNotice = [this](const QString& text) { notice = text; };
    ports.tabPanGesture = [this] { ++pans; };
    map = std::make_unique<TGpxMap>(std::move(ports));
    map->setIconHost("https://host");
  }
  TGPXBounds& bounds() { return *exercise.sequenceList[0]->gpxBounds; }
  void addPoints(int n) {
    for (int i = 0; i < n; ++i) {
      auto line = std::make_unique<TGPXLine>();
      // Starts on the south-west corner and ends one step short of the north-east one: with n = 10
      // the last latitude is 46.9 + 0.18 = 47.08.
      line->lat = 46.9 + 0.2 * i / n;
      line->lon = 7.9 + 0.2 * i / n;
      bounds().gpxLineList.push_back(std::move(line));
    }
  }
  // The map is shown and has loaded, the initial zoom known.
  void showLoaded() {
    map->routeChanged();
    map->showGPXMap();
    fake->events.initialised();
    // The first level reported after loading counts as the initial zoom, so a level that a test
    // sends later, after zoomChanged, is taken as a change.
    fake->events.zoomLevel(12);
  }

  LogCapture log;
  TExercise exercise;
  TMapPoint position;
  qint64 clock = 1'000'000;
  QString notice;
  int pans = 0;
  bool failCreate = false;
  std::vector<TMapKind> madeKinds;
  TFakeMapView* fake = nullptr;
  // Declared last and therefore destroyed first, since its callbacks refer to the members above.
  std::unique_ptr<TGpxMap> map;
};

TEST_F(GpxMapTest, LongRoutesDrawEverySecondPoint) {
  // Thinning starts above 10,000 points: 10,001 points leave the indices 0, 2, ... 10,000, which
  // are 5,001, while 10,000 points are drawn in full.
  const struct {
    int points, drawn;
  } cases[] = {{10001, 5001}, {10000, 10000}, {3, 3}};
  for (const auto& c : cases) {
    bounds().gpxLineList.clear();
    addPoints(c.points);
    map->routeChanged();
    map->showGPXMap();
    // Exactly one line also shows that the line of the previous case is gone.
    ASSERT_EQ(fake->lines.size(), 1u) << c.points;
    EXPECT_EQ(int(fake->lines[0].size()), c.drawn) << c.points;
    // Finds the source of the last point drawn: (5,001 - 1) * 2 = 10,000 is the final route point,
    // so thinning does not cut the end off.
    EXPECT_EQ(fake->lines[0].back().lat, bounds().gpxLineList[size_t((c.drawn - 1) * (c.points > 10000 ? 2 : 1))]->lat);
  }
  EXPECT_TRUE(map->isMapVisible());
  EXPECT_TRUE(log.text().contains("Create Polylines: "));
}

TEST_F(GpxMapTest, MarkersCarryTheirIconsByWaypointType) {
  addPoints(4);
  auto circle = std::make_unique<TGPXCircle>();
  circle->text = "1";
  bounds().gpxCircleList.push_back(std::move(circle));
  // Types 1 to 5 have a fixed icon each; 0 and 9 stand for unknown types and fall back to
  // point.png, which is also the icon of type 4.
  for (int type : {1, 2, 3, 4, 5, 0, 9}) {
    auto wp = std::make_unique<TGPXWaypoint>();
    wp->wpType = type;
    wp->name = QString("wp%1").arg(type);
    bounds().gpxWaypointList.push_back(std::move(wp));
  }
  map->routeChanged();
  map->showGPXMap();
  // Icons come in the order of adding: the circle, whose text "1" ends up in the file name, then
  // the waypoints as listed, then the end of the route.
  EXPECT_EQ(fake->icons(), QStringList({"km_marker_1.png", "food.png", "toilet.png", "turn.png",
                                        "point.png", "foodwc.png", "point.png", "point.png",
                                        "end.png"}));
  EXPECT_TRUE(fake->markers.begin()->second.icon.startsWith("https://host/downloads/"));
  // The end marker stands on the last route point, without a title.
  const auto& end = fake->markers.rbegin()->second;
  EXPECT_EQ(end.at.lat, bounds().gpxLineList.back()->lat);
  EXPECT_TRUE(end.title.isEmpty());
  EXPECT_EQ(fake->updateDepth, 0);
}

TEST_F(GpxMapTest, FollowsRiderWhileZoomedInsideTheRoute) {
  addPoints(10);
  showLoaded();
  map->placeMarker(1, "bikeR.png", 47.01, 8.02);
  // Zoomed in: the visible area (0.05 degrees) is narrower than the route (0.2).
  fake->events.zoomChanged();
  // The level is kept as a whole number, 15, and the change makes the map ask for its bounds, on
  // which the decision to follow depends.
  fake->events.zoomLevel(15.4);
  EXPECT_EQ(map->mapZoomChanged, 15);
  EXPECT_EQ(fake->boundsRequests, 1);
  // Centring done while loading must not be counted below.
  fake->centerCalls = 0;
  fake->events.bounds({47.03, 8.03}, {46.98, 7.98});
  EXPECT_TRUE(map->centerBike);
  EXPECT_EQ(fake->centerCalls, 1);
  // The centre is the place given to placeMarker; the fixture's position is not set in this test.
  EXPECT_EQ(fake->center.lat, 47.01);
  map->placeMarker(1, "bikeR.png", 47.02, 8.03);
  fake->events.bounds({47.04, 8.04}, {46.99, 7.99});
  EXPECT_EQ(fake->center.lat, 47.02);
  // Zoomed out so that the route fits: no more following.
  fake->events.bounds({47.5, 8.5}, {46.5, 7.5});
  EXPECT_FALSE(map->centerBike);
  // One call for each of the two narrow views and none for the wide one.
  EXPECT_EQ(fake->centerCalls, 2);
}

TEST_F(GpxMapTest, SpansAcrossZeroAddTheirSides) {
  // With corners on both sides of zero the span is the sum of their distances from it: 0.1 + 0.1 =
  // 0.2 for the route, against 0.3 and then 0.1 visible.
  bounds().neBound = {0.1, 0.1};
  bounds().swBound = {-0.1, -0.1};
  showLoaded();
  // Visible 0.3 across the zero meridian and equator: the route (0.2) fits.
  fake->events.bounds({0.15, 0.15}, {-0.15, -0.15});
  EXPECT_FALSE(map->centerBike);
  fake->events.bounds({0.05, 0.05}, {-0.05, -0.05});
  EXPECT_TRUE(map->centerBike);
}

TEST_F(GpxMapTest, BoundsWithoutValidSequenceAreIgnored) {
  showLoaded();
  // The fixture has a single sequence, so 5 lies past the end of the list.
  map->mapSeg = 5;
  map->centerBike = true;
  fake->events.bounds({47.01, 8.01}, {46.99, 7.99});
  EXPECT_TRUE(map->centerBike);
  EXPECT_TRUE(log.text().contains("mapSeg has the wrong value, have to exit"));
}

TEST_F(GpxMapTest, ZoomingToTheRouteClearsFollowingAndWaitsForTheInitialZoom) {
  addPoints(10);
  map->routeChanged();
  map->showGPXMap();
  // Not loaded yet: the pan waits for the map's report.
  EXPECT_TRUE(map->centerMap);
  EXPECT_FALSE(fake->zoomedTo);
  // Set by hand, so that its clearing can be seen when loading carries out the waiting zoom.
  map->centerBike = true;
  fake->events.initialised();
  EXPECT_FALSE(map->centerBike);
  ASSERT_TRUE(fake->zoomedTo);
  EXPECT_EQ(fake->zoomedTo->first.lat, 47.1);
  EXPECT_EQ(fake->zoomedTo->second.lon, 7.9);
  EXPECT_TRUE(notice.isEmpty());
  fake->events.zoomLevel(11);
  // The first level is stored as the initial zoom and not as a change, so no bounds are requested.
  EXPECT_EQ(map->mapZoomChanged, -1);
  EXPECT_EQ(map->initialMapZoom, 11);
  EXPECT_EQ(fake->boundsRequests, 0);
}

TEST_F(GpxMapTest, StreetViewSwitchesWithinASecondAreIgnored) {
  // Set before the map is shown, because the key decides which kind of view is made.
  map->setMapKey("my-own-key");
  showLoaded();
  ASSERT_EQ(madeKinds.back(), TMapKind::Google);
  EXPECT_EQ(fake->key, "my-own-key");
  // Starts from false, so that both switching on in street view and restoring afterwards are
  // visible.
  map->centerBike = false;
  fake->events.streetViewChanged(true);
  EXPECT_TRUE(map->inStreetView);
  EXPECT_TRUE(map->centerBike);
  // At 999 ms the switch is ignored and at 1,000 ms it is accepted. The ignored event does not
  // restart the second, or the one that follows 1 ms later would be ignored too.
  clock += 999;
  fake->events.streetViewChanged(false);
  EXPECT_TRUE(map->inStreetView);
  clock += 1;
  fake->events.streetViewChanged(false);
  EXPECT_FALSE(map->inStreetView);
  EXPECT_FALSE(map->centerBike);  // as before street view
  EXPECT_FALSE(log.text().contains("my-own-key"));
}

TEST_F(GpxMapTest, GesturesCloserThanHalfASecondAreHandledOnce) {
  showLoaded();
  fake->centerCalls = 0;
  map->tiGPXGesture(1, "zoom");
  clock += 300;
  map->tiGPXGesture(1, "zoom");
  EXPECT_EQ(fake->centerCalls, 1);
  // The pan comes 500 ms after the handled gesture but only 200 ms after the dropped one, so a
  // dropped gesture does not restart the waiting time.
  clock += 200;
  map->tiGPXGesture(TGpxMap::kPanGesture, "pan");
  // A pan goes to the tab's callback and does not centre the map.
  EXPECT_EQ(pans, 1);
  EXPECT_EQ(fake->centerCalls, 1);
}

TEST_F(GpxMapTest, HeadingByDirection) {
  // Degrees run clockwise from north: one step north and one west gives 315.
  const struct {
    double dLat, dLon;
    int heading;
  } cases[] = {{0, 1, 90}, {1, 0, 0}, {-1, 0, 180}, {0, -1, 270}, {1, -1, 315}, {-1, 1, 135}};
  for (const auto& c : cases) EXPECT_EQ(TGpxMap::headingTo(c.dLat, c.dLon), c.heading) << c.dLat << " " << c.dLon;
  EXPECT_FALSE(TGpxMap::headingTo(0, 0));
  // From the list: the next point decides; the last point keeps the heading.
  TGPXRawList raw;
  for (double lon : {8.0, 8.1}) {
    auto point = std::make_unique<TGPXRawData>();
    point->lat = 47;
    point->lon = lon;
    raw.push_back(std::move(point));
  }
  position = {47, 8};
  map->curGpxHeading = 33;
  // Index 1 has no next point, so the 33 set above stays; index 0 looks from longitude 8.0 to 8.1,
  // due east.
  map->calcGPXRawHeading(raw, 1);
  EXPECT_EQ(map->curGpxHeading, 33);
  map->calcGPXRawHeading(raw, 0);
  EXPECT_EQ(map->curGpxHeading, 90);
}

TEST_F(GpxMapTest, MapKindFollowsTheKeyAndNoneAllowedShowsNothing) {
  // Case and surrounding spaces do not matter, so " OSM " counts as osm. An empty key and
  // "googlemaps" also lead to OSM, while "abc" is taken as a Google key.
  const struct {
    const char* key;
    bool osm;
  } cases[] = {{"osm", true}, {"", true}, {"googlemaps", true}, {" OSM ", true}, {"abc", false}};
  for (const auto& c : cases) {
    map->setMapKey(c.key);
    EXPECT_EQ(map->allowOSMap, c.osm) << c.key;
    EXPECT_EQ(map->allowGMap, !c.osm) << c.key;
  }
  map->allowOSMap = map->allowGMap = false;
  map->showGPXMap();
  EXPECT_TRUE(madeKinds.empty());
  EXPECT_FALSE(map->isMapVisible());
}

TEST_F(GpxMapTest, FailedCreationShowsTheRetryLabelAndTheLabelRetries) {
  failCreate = true;
  map->showGPXMap();
  EXPECT_EQ(map->view(), nullptr);
  EXPECT_EQ(notice, "Error while loading the GPX-Map - please click here to try again.");
  EXPECT_TRUE(log.text().contains("Error during create map: no web engine"));
  failCreate = false;
  map->lMapErrorClick();
  EXPECT_TRUE(map->isMapVisible());
}

TEST_F(GpxMapTest, AFailedLineIsLoggedAndTheMapStillShows) {
  addPoints(5);
  // A first show without failure is needed to have a fake to set the flag on; routeChanged then
  // makes the next show draw again.
  map->showGPXMap();
  fake->failPolyline = true;
  map->routeChanged();
  map->showGPXMap();
  EXPECT_TRUE(map->isMapVisible());
  EXPECT_TRUE(log.text().contains("Error during painting GPX: createMapPolyline: polyline refused"));
  // The update bracket must be closed even though drawing threw inside it.
  EXPECT_EQ(fake->updateDepth, 0);
}

TEST_F(GpxMapTest, RiderMarkersAreMovedAndForgottenWithTheRoute) {
  addPoints(3);
  showLoaded();
  map->placeMarker(1, "a/BikeR.png", 47, 8);
  // Counted with the rider's marker already there, so an equal count means it was moved and not
  // added again.
  const size_t count = fake->markers.size();
  map->placeMarker(1, "a/BikeL.png", 47.01, 8);
  EXPECT_EQ(fake->markers.size(), count);
  EXPECT_EQ(map->markerIcon(1), "a/BikeL.png");
  EXPECT_FALSE(map->hasMarker(2));
  map->routeChanged();
  map->showGPXMap();
  EXPECT_FALSE(map->hasMarker(1));
}

TEST_F(GpxMapTest, OfflineTilesShowTheNotice) {
  showLoaded();
  fake->events.tilesFailed("connection refused");
  EXPECT_TRUE(notice.contains("the ride goes on"));
  EXPECT_TRUE(map->isMapVisible());
}

}  // namespace
