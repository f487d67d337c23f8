/*
 * Connects the route map on the GPX page to the ride. The constructor gives the map callbacks that
 * read the ride state when called, hooks itself into the tab switch, the page ports and the
 * exercise panel, and builds the slope profile when a geometry store and a widget adapter were
 * passed. Both showMap and the panel's routeMarkers hook run feedDuties, which reports a changed
 * route to the map, copies moved markers into the duty state and then updates the profile. The
 * hooks capture this object, so the destructor clears them before the map goes.
 */
#include "app/program/gpx_map_wiring.h"

#include "app/display/exercise_panel.h"
#include "app/ride/route_follower.h"
#include "app/ride/view/ride_program.h"
#include "app/shell/shell_page_ports.h"
#include "app/shell/tab_switch.h"
#include "foundation/mlog.h"
#include "model/workout/exercise.h"
#include "platform/modules/web_module.h"
#include "ui/logical_geometry.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

// Height of the band above the map. The notice label is this high, and the map's height is the
// page's height less this value.
constexpr int kMapTop = 30;

// Keeps the map filling its page and answers the label's click.
class TGpxPageWatch : public QObject {
public:
  TGpxPageWatch(std::function<void()> resized, std::function<void()> noticeClicked)
      : resized(std::move(resized)), noticeClicked(std::move(noticeClicked)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // One filter sits on the page, the notice and the map widget. The notice's own resize is left
    // out, and a click counts only when it lands on the notice.
    if (event->type() == QEvent::Resize && watched->objectName() != "lMapError") resized();
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == "lMapError")
      noticeClicked();
    // The filter only listens: false lets the event go on to its widget.
    return false;
  }

private:
  std::function<void()> resized, noticeClicked;
};

}  // namespace

TGpxMapWiring::TGpxMapWiring(TGpxMapWiringParts parts) : p(std::move(parts)) {
  // Without a page there is no notice and showNotice returns at once. The map logic is still made,
  // but makeView then throws.
  if (p.gpxPage) {
    notice = new QLabel(p.gpxPage);
    notice->setObjectName("lMapError");
    notice->setGeometry(10, 0, 900, kMapTop);
    notice->hide();
  }
  TGpxMapPorts ports;
  ports.makeView = [this](TMapKind kind) { return makeView(kind); };
  ports.exercise = [this]() -> const TExercise* { return p.ride.state().exercise; };
  ports.curSeqNr = [this] { return p.ride.state().curSeqNr; };
  ports.currentPosition = [this] {
    const TRouteMarker rider = p.ride.route().snapshot().rider;
    return TMapPoint{rider.lat, rider.lon};
  };
  ports.nowMs = p.nowMs;
  ports.showNotice = [this](const QString& text) {
    // The label is a child of the page, so this pointer turns null by itself if the page deletes
    // it first.
    if (!notice) return;
    // Without the web module a retry cannot help: the notice says why.
    notice->setText(webMissing && !text.isEmpty() ? webModuleError() : text);
    // The page's layout places the notice in its band above the map.
    if (p.store) p.store->setVisible("lMapError", !text.isEmpty());
    notice->setVisible(!text.isEmpty());
    notice->raise();
    if (p.commitLayout) p.commitLayout();
  };
  map_ = std::make_unique<TGpxMap>(std::move(ports));
  // A first reading of the key; showMap reads it again as long as no view exists.
  if (p.mapKey) map_->setMapKey(p.mapKey());
  resizeWatch = std::make_unique<TGpxPageWatch>([this] { placeView(); },
                                                [this] { map_->lMapErrorClick(); });
  if (p.gpxPage) p.gpxPage->installEventFilter(resizeWatch.get());
  if (notice) notice->installEventFilter(resizeWatch.get());
  p.tabSwitch.gpxOpened = [this] { showMap(); };
  p.pagePorts.hideMap = [this] { map_->hideGPXMap(); };
  p.pagePorts.showMap = [this] { showMap(); };
  p.pagePorts.mapVisible = [this] { return map_->isMapVisible(); };
  p.panel.duties().routeMarkers = [this](TRideDutyState& state) { feedDuties(state); };
  p.panel.attachMap(this);
  if (p.store && p.widgets) {
    TGpxZoomPanel::TSource source;
    source.steps = [this]() -> const TGPXList* {
      const TSequence* seq = p.ride.state().curSeq;
      return seq ? seq->gpxList.get() : nullptr;
    };
    source.maxStepDur = [this] {
      const TSequence* seq = p.ride.state().curSeq;
      // -1 stands for no current sequence.
      return seq ? int(seq->maxGpxStepDur) : -1;
    };
    source.windowWidth = [this] {
      const QWidget* panel = p.panel.display().panel();
      return panel && panel->window() ? double(panel->window()->width()) : 0.0;
    };
    source.boxX = [this](double x, double width) { return p.panel.display().progress().zoomBoxX(x, width); };
    zoom_ = std::make_unique<TGpxZoomPanel>(*p.store, *p.widgets, p.panel.display().panel(),
                                            std::move(source));
    p.panel.display().attachZoomBox(zoom_.get());
  }
}

// The profile is detached from the display before it is destroyed, and the callbacks that use map_
// are cleared before map_ is reset. Otherwise the panel, the page ports or the tab switch could
// still call into deleted objects.
TGpxMapWiring::~TGpxMapWiring() {
  p.panel.display().attachZoomBox(nullptr);
  zoom_.reset();
  p.panel.attachMap(nullptr);
  p.panel.duties().routeMarkers = nullptr;
  p.pagePorts.hideMap = nullptr;
  p.pagePorts.showMap = nullptr;
  p.pagePorts.mapVisible = nullptr;
  p.tabSwitch.gpxOpened = nullptr;
  if (p.gpxPage) p.gpxPage->removeEventFilter(resizeWatch.get());
  map_.reset();
  // Harmless when the page has already deleted the label, because the pointer is null then.
  delete notice.data();
}

void TGpxMapWiring::showMap() {
  // A changed key takes effect with the next map made.
  if (p.mapKey && !map_->view()) map_->setMapKey(p.mapKey());
  // Runs before the map is shown, so a new workout or route is reported to the map first.
  feedDuties(p.panel.duties().state);
  map_->showGPXMap();
  placeView();
}

std::unique_ptr<IMapView> TGpxMapWiring::makeView(TMapKind kind) {
  if (!p.gpxPage) throw std::runtime_error("no GPX page");
  // Kept because feedDuties passes on the host this map was made with, not one configured since.
  shownIconHost = p.iconHost ? p.iconHost() : QString();
  map_->setIconHost(shownIconHost);
  const QString configured = p.tileUrl ? p.tileUrl() : QString();
  const QString tiles = configured.isEmpty() ? defaultTileUrl() : configured;
  const QString attribution =
      kind == TMapKind::Google ? QString() : QStringLiteral("&copy; OpenStreetMap contributors");
  IWebModule* web = webModule();
  // Set before the throw below, so that showNotice can put the module's own error in place of the
  // map's text.
  webMissing = web == nullptr;
  if (!web) throw std::runtime_error(webModuleError().toStdString());
  auto view = web->createMapView(tiles, attribution, p.gpxPage);
  // Placing the view needs a QWidget. If the cast fails, the exception leaves the function and the
  // unique_ptr destroys the view.
  auto* widget = dynamic_cast<QWidget*>(view.get());
  if (!widget) throw std::runtime_error("the map view is no widget");
  widget->setObjectName("osMapX");
  // A page 400 pixels high gives a map of 370; a page lower than the band gives 0 instead of a
  // negative height.
  widget->setGeometry(0, kMapTop, p.gpxPage->width(), std::max(0, p.gpxPage->height() - kMapTop));
  if (p.zoom) view->setControlScale(p.zoom());
  // A new zoom gives the map a new size (the ride panel above it grows or
  // shrinks): its buttons follow then.
  widget->installEventFilter(resizeWatch.get());
  return view;
}

void TGpxMapWiring::scaleControls() {
  if (IMapView* view = map_->view(); view && p.zoom) view->setControlScale(p.zoom());
}

void TGpxMapWiring::placeView() {
  scaleControls();
  // Once the page has its layout area, the page's layout places the map.
  if (p.gpxPage && p.gpxPage->findChild<QWidget*>("rGPX", Qt::FindDirectChildrenOnly)) return;
  if (auto* view = dynamic_cast<QWidget*>(map_->view()); view && p.gpxPage)
    view->setGeometry(0, kMapTop, p.gpxPage->width(), std::max(0, p.gpxPage->height() - kMapTop));
}

QString TGpxMapWiring::stateFlags() const {
  const auto text = [](bool b) { return QString(b ? "true" : "false"); };
  // Six words in a fixed order, separated by single blanks; the last one tells whether a view
  // exists.
  return text(map_->newMap) + " " + text(map_->centerMap) + " " + text(map_->centerBike) + " " +
         text(map_->downloadMapFinished) + " " + text(map_->inStreetView) + " " +
         text(map_->view() != nullptr);
}

void TGpxMapWiring::feedDuties(TRideDutyState& state) {
  const TRideState& ride = p.ride.state();
  // A new workout or a new route sequence: the next show draws it, at once
  // when the tab is open.
  const TSequence* seq = ride.curSeq;
  // A sequence without route bounds counts as -1, which alone does not trigger a redraw. Going
  // from route sequence 3 to a plain sequence 4 and back to 3 keeps the drawn map, while a route
  // in sequence 5 replaces it.
  const int seqNr = seq && seq->gpxBounds ? ride.curSeqNr : -1;
  if (ride.exercise != shownExercise || (seqNr >= 0 && seqNr != shownSeq)) {
    shownExercise = ride.exercise;
    shownSeq = seqNr;
    map_->routeChanged();
    if (map_->isMapVisible()) map_->showGPXMap();
  }
  // Only a marker that changed is copied. For the other rider the state keeps its last position,
  // and a changed flag already set there is not cleared here.
  const std::array<TRouteMarker, 2> markers = p.ride.route().takeMarkers();
  if (markers[0].changed) {
    state.curGpxLat = markers[0].lat;
    state.curGpxLon = markers[0].lon;
    state.gpxDir = markers[0].dir;
    state.curGPXChanged = true;
  }
  if (markers[1].changed) {
    state.curGpx2Lat = markers[1].lat;
    state.curGpx2Lon = markers[1].lon;
    state.gpxDir2 = markers[1].dir;
    state.curGPX2Changed = true;
  }
  state.curGpxHeading = map_->curGpxHeading;
  state.centerBike = map_->centerBike;
  state.googleMap = map_->allowGMap;
  state.contentHost = shownIconHost;
  if (ride.exercise) state.sportType = ride.exercise->sportType;
  followProfile();
}

void TGpxMapWiring::followProfile() {
  if (!zoom_) return;
  const TRideState& ride = p.ride.state();
  const bool route = ride.exercise && ride.curSeq && ride.curSeq->gpxList && ride.curSeqNr >= 0;
  const int seq = route ? ride.curSeqNr : -1;
  // zoomSeq starts at -2, which seq never takes, so the first call with a profile counts as a
  // change and either starts it or hides it.
  if (seq != zoomSeq) {
    zoomSeq = seq;
    if (route) zoom_->routeSequenceStarted(std::max(0, int(ride.curGPXZoomIndex)), ride.buttons.pauseEnabled);
    else zoom_->hideAll();
    if (p.commitLayout) p.commitLayout();
    return;
  }
  // Within the same sequence the profile is redrawn only when the step index differs from the one
  // it was drawn from.
  if (route && ride.curGPXZoomIndex != zoom_->drawnFrom()) zoom_->recreateRGPXZoom(ride.curGPXZoomIndex, false);
}
