/*
 * Shows a map by building one HTML page around Leaflet and steering it with script calls. Each
 * command becomes script text for run(), which queues it until the page's channel calls ready() on
 * the bridge. Zoom and bounds requests return nothing themselves: the page answers through the
 * bridge, which passes the values to the handlers in events_. Markers are known on both sides by a
 * number chosen here, so the program never waits for the page to get one.
 */
#include "platform/web/leaflet_map_view.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <unistd.h>

namespace {

// Throws instead of returning an empty text. The constructor calls this through pageHtml(), so a
// missing Leaflet file makes creating the view fail.
QString leafletFileText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(("map library missing: " + path).toStdString());
  return QString::fromUtf8(file.readAll());
}

// A text as a script literal.
QString jsText(const QString& text) {
  // QJsonDocument takes an array or object at the top, so the text is wrapped in an array and the
  // two brackets are cut off again. The text a"b becomes ["a\"b"] and then "a\"b": quotes and line
  // breaks cannot end the literal early.
  const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Ten significant digits leave seven decimals even for a longitude of 180, about a centimetre on
// the ground. arg() writes a decimal point whatever the user's locale, which the script needs.
QString jsPoint(TMapPoint at) { return QString("[%1,%2]").arg(at.lat, 0, 'g', 10).arg(at.lon, 0, 'g', 10); }

// Must run before the engine starts. A value already in the environment is left alone.
void allowMapEngineForRoot() {
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// The page's script: the map, its layers and the bridge to the program.
const char* const kMapScript = R"JS(
var bridge = null;
var map = L.map('map', {zoomControl: true, attributionControl: true});
var tiles = L.tileLayer(TILE_URL, {maxZoom: 19, attribution: ATTRIBUTION});
var markers = {};
var lines = L.layerGroup().addTo(map);
var failed = false;
tiles.on('tileerror', function(e) {
  if (failed || !bridge) return;
  failed = true;
  bridge.tilesFailed('tile not loaded');
});
tiles.on('tileload', function() { failed = false; });
tiles.addTo(map);
map.setView([0, 0], 2);
map.on('zoomend', function() { if (bridge) bridge.zoomChanged(); });
var fitOnResize = null;
map.on('resize', function() {
  if (!fitOnResize) return;
  map.fitBounds(fitOnResize);
  fitOnResize = null;
});
function iconOf(url) { return L.icon({iconUrl: url, iconAnchor: [16, 16]}); }
// An icon that cannot be fetched (no connection to its host) gives way to a
// dot drawn here, so the marker still shows.
function setIconOf(m, url) {
  m.wanted = url;
  m.setIcon(iconOf(url));
  var el = m.getElement();
  if (!el) return;
  el.addEventListener('error', function() {
    if (m.wanted !== url) return;
    m.setIcon(L.divIcon({className: 'spindora-dot', iconSize: [14, 14]}));
  }, {once: true});
}
var spindora = {
  center: function(p) { map.panTo(p); },
  defaultPosition: function(p) { map.setView(p, map.getZoom()); },
  // The view may just have taken a new size that reaches the page only
  // after this call: the fit is made again once the map has that size.
  fit: function(ne, sw) {
    map.invalidateSize(false);
    map.fitBounds([sw, ne]);
    fitOnResize = [sw, ne];
  },
  zoomLevel: function() { bridge.zoomLevel(map.getZoom()); },
  bounds: function() {
    var b = map.getBounds();
    bridge.bounds(b.getNorth(), b.getEast(), b.getSouth(), b.getWest());
  },
  marker: function(id, p, title, url) {
    var m = L.marker(p, {title: title}).addTo(map);
    markers[id] = m;
    if (url) setIconOf(m, url);
  },
  move: function(id, p, url) {
    var m = markers[id];
    if (!m) return;
    m.setLatLng(p);
    if (url && m.wanted !== url) setIconOf(m, url);
  },
  clearMarkers: function() {
    for (var id in markers) map.removeLayer(markers[id]);
    markers = {};
  },
  clearLines: function() { lines.clearLayers(); },
  line: function(points, colour, width, opacity) {
    L.polyline(points, {color: colour, weight: width, opacity: opacity}).addTo(lines);
  },
  lineCount: function() { return lines.getLayers().length; },
  controlScale: function(s) {
    document.documentElement.style.setProperty('--spindora-control-scale', s);
  }
};
new QWebChannel(qt.webChannelTransport, function(channel) {
  bridge = channel.objects.bridge;
  bridge.ready();
});
)JS";

}  // namespace

// Called by the script once its channel is up; the signal makes the view send its waiting scripts.
void TLeafletBridge::ready() { emit loaded(); }

// events refers to the view's events_, so handlers given to setEvents() later are used as well. An
// unset handler is skipped, here and in the slots below.
void TLeafletBridge::zoomChanged() {
  if (events.zoomChanged) events.zoomChanged();
}

void TLeafletBridge::zoomLevel(double zoom) {
  if (events.zoomLevel) events.zoomLevel(zoom);
}

void TLeafletBridge::bounds(double neLat, double neLon, double swLat, double swLon) {
  if (events.bounds) events.bounds({neLat, neLon}, {swLat, swLon});
}

void TLeafletBridge::tilesFailed(const QString& reason) {
  if (events.tilesFailed) events.tilesFailed(reason);
}

TLeafletMapView::TLeafletMapView(const QString& tileUrl, const QString& attribution,
                                 QWidget* parent, const QString& leafletFolder)
    : QWebEngineView((allowMapEngineForRoot(), parent)), bridge_(events_) {
  // Read first, so that a missing file throws before the channel is made.
  const QString html = pageHtml(leafletFolder, tileUrl, attribution);
  // The page has a local base address, and such a page may not fetch remote content by default;
  // tiles and remote icons need it.
  page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  channel_ = new QWebChannel(this);
  // The script looks the object up under this name in channel.objects, so both must agree.
  channel_->registerObject("bridge", &bridge_);
  page()->setWebChannel(channel_);
  connect(&bridge_, &TLeafletBridge::loaded, this, [this] {
    loaded_ = true;
    // The queue goes out in order before initialised() runs, so commands given by that handler
    // come after the earlier ones. With loaded_ already true they go straight to the page.
    const QStringList waiting = std::exchange(pending_, {});
    for (const QString& script : waiting) page()->runJavaScript(script);
    if (events_.initialised) events_.initialised();
  });
  // The base address lets relative addresses in Leaflet's stylesheet, such as its images, resolve
  // to the folder on disk.
  setHtml(html, QUrl::fromLocalFile(leafletFolder + "/"));
}

TLeafletMapView::~TLeafletMapView() = default;

QString TLeafletMapView::pageHtml(const QString& folder, const QString& tileUrl,
                                  const QString& attribution) const {
  const QString css = leafletFileText(folder + "/leaflet.css");
  const QString leaflet = leafletFileText(folder + "/leaflet.js");
  QString channel;
  QFile channelFile(":/qtwebchannel/qwebchannel.js");
  if (channelFile.open(QIODevice::ReadOnly)) channel = QString::fromUtf8(channelFile.readAll());
  // If the resource cannot be read here, the page is told to fetch it itself. Either way it stands
  // before the map script, which uses QWebChannel as soon as it runs.
  const QString channelTag = channel.isEmpty()
                                 ? QString("<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script>")
                                 : "<script>" + channel + "</script>";
  QString script = QString::fromUtf8(kMapScript);
  // The placeholders stand bare in the script because jsText() brings the quotes. The match is
  // case-sensitive, so Leaflet's own attribution options stay untouched.
  script.replace("TILE_URL", jsText(tileUrl)).replace("ATTRIBUTION", jsText(attribution));
  // The map div has to come before the script, since L.map looks it up at once.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>" + css +
         "html,body,#map{margin:0;height:100%;width:100%}"
         ".spindora-dot{background:#e6007e;border:2px solid #fff;border-radius:50%}"
         // The zoom buttons grow from their corner; nothing else shares it.
         ".leaflet-control-zoom{transform:scale(var(--spindora-control-scale,1));"
         "transform-origin:0 0}</style>" + channelTag + "<script>" +
         leaflet + "</script></head><body><div id=\"map\"></div><script>" + script +
         "</script></body></html>";
}

void TLeafletMapView::run(const QString& script) {
  if (loaded_) page()->runJavaScript(script);
  else pending_ << script;
}

void TLeafletMapView::setDefaultPosition(TMapPoint at) { run("spindora.defaultPosition(" + jsPoint(at) + ")"); }

void TLeafletMapView::setCenter(TMapPoint at) { run("spindora.center(" + jsPoint(at) + ")"); }

void TLeafletMapView::zoomToBounds(TMapPoint ne, TMapPoint sw) {
  run("spindora.fit(" + jsPoint(ne) + "," + jsPoint(sw) + ")");
}

void TLeafletMapView::requestZoomLevel() { run("spindora.zoomLevel()"); }

void TLeafletMapView::requestBounds() { run("spindora.bounds()"); }

int TLeafletMapView::addMarker(TMapPoint at, const QString& title, const QString& icon) {
  // Valid at once, even while the script still waits. The counter is not reset by clearMarkers(),
  // so an old id cannot hit a newer marker.
  const int id = nextMarker_++;
  // The three texts go in with one arg() call: a percent sign and digit inside a title or icon
  // address is then not taken for a placeholder.
  run(QString("spindora.marker(%1,%2,%3,%4)").arg(id).arg(jsPoint(at), jsText(title), jsText(icon)));
  return id;
}

// The page ignores an unknown id. An empty icon keeps the present one, and an unchanged address is
// not set again.
void TLeafletMapView::moveMarker(int id, TMapPoint at, const QString& icon) {
  run(QString("spindora.move(%1,%2,%3)").arg(id).arg(jsPoint(at), jsText(icon)));
}

void TLeafletMapView::clearMarkers() { run("spindora.clearMarkers()"); }

void TLeafletMapView::clearPolylines() { run("spindora.clearLines()"); }

// Nothing to clear, as this view draws no polygons.
void TLeafletMapView::clearPolygons() {}

void TLeafletMapView::addPolyline(const std::vector<TMapPoint>& points, quint32 colour, int width,
                                  int opacity) {
  QString list;
  // Only a size hint: a point such as [52.5200066,13.404954] with its comma takes 23 characters.
  list.reserve(int(points.size()) * 24);
  for (const TMapPoint& point : points) list += (list.isEmpty() ? "" : ",") + jsPoint(point);
  // The mask drops the top byte and the padding keeps six digits: 0xFF00A0E6 becomes #00a0e6.
  const QString css = QString("#%1").arg(colour & 0xFFFFFF, 6, 16, QChar('0'));
  // Opacity comes as 0 to 255 and Leaflet wants 0 to 1: 128 gives about 0.502.
  run(QString("spindora.line([%1],%2,%3,%4)").arg(list, jsText(css)).arg(width).arg(opacity / 255.0));
}

void TLeafletMapView::setControlScale(double scale) {
  // Written as a negation so that NaN is refused together with zero and negative values. The
  // starting value of 1.0 matches the stylesheet's fallback, so setting 1.0 first needs no script.
  if (!(scale > 0) || scale == controlScale_) return;
  controlScale_ = scale;
  run(QString("spindora.controlScale(%1)").arg(scale, 0, 'g', 6));
}

// Unlike the page's answers, the screenshot handler runs before this call returns.
void TLeafletMapView::captureScreenshot() {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  grab().save(&buffer, "PNG");
  if (events_.screenshot) events_.screenshot(png);
}
