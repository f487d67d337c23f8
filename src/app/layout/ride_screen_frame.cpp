// The ride screen frame: steps F1 to F15 of the general re-layout.
#include "app/layout/ride_screen.h"

#include "app/layout/side_menu.h"
#include "app/layout/tab_frame.h"
#include "app/layout/window_scale.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The strip is never lower than this, whatever the window's height.
constexpr float kMinStripHeight = 143;
// A full-screen switch keeps the strip unless its height moved further.
constexpr float kKeptStripRange = 100;
constexpr float kMinGridHeight = 113;
constexpr float kReconnectHeight = 34;
constexpr float kQuickHeight = 60;
// The tab control's frame around its pages, top and bottom together.
constexpr float kPageFrame = 2;


// Ring options of one view: outer thickness, inner thickness and margin,
// the pause image's height.
struct TRingSet {
  int outer, inner, innerMargin;
  float pause;
};

}  // namespace

TRideScreen::TRideScreen(TGeometryStore& store, const TWindowScale& scale, TLayoutFlags& view,
                         const ISideMenu& menu, const TTabFrame& frame)
    : store(store), scale(scale), view(view), menu(menu), frame(frame) {}

float TRideScreen::foldWidth() const { return menu.foldedWidth(); }

std::optional<TRingOptions> TRideScreen::ring(const QString& name) const {
  return hooks.ring ? hooks.ring(name) : std::nullopt;
}

void TRideScreen::setRing(const QString& name, const TRingOptions& options) {
  if (hooks.setRing && ring(name)) hooks.setRing(name, options);
}

void TRideScreen::frameStep(int step) {
  switch (step) {
    case 1: frameWidth(); break;
    case 2: if (view.inCompressedView) frameCompressed(); break;
    case 3: if (!view.inCompressedView) frameNormal(); break;
    case 4: frameCompanions(); break;
    case 5: frameRingThickness(); break;
    case 6: frameRingPropagation(); break;
    case 7: frameRingSizes(); break;
    case 8: frameRingPositions(); break;
    case 9: frameRiderPanels(); break;
    case 10: break;  // the side menu fits itself with the tab frame
    case 11: framePlayBar(); break;
    case 12: framePanelHeight(); break;
    case 13: frameReconnect(); break;
    case 14: frameQuick(); break;
    case 15: frameRootPanels(); break;
    default: break;
  }
}

// F1
void TRideScreen::frameWidth() {
  float width = scale.getXWidth() - foldWidth();
  if (view.inCompressedView) width -= 12;
  // On a tab page (training, player, browser, ...) the panel is the page's
  // width: the page is narrower than the window right of the folded menu by
  // the tab control's gap and frame, and would cut the panel's right edge.
  else if (onTabPage()) width = std::min(width, frame.getPageWidth());
  store.setWidth("pExercise", width);
}

bool TRideScreen::onTabPage() const { return store.parent("pExercise").startsWith("ti"); }

// F2
void TRideScreen::frameCompressed() {
  const float tabHeight = frame.getTabHeight();
  const float k = (tabHeight - 15) / 2;
  const float panel = store.width("pExercise");
  const bool both = store.visible("rRider1") && store.visible("rRider2");
  const float w = both ? (panel - 6) * 0.3f : (panel - 3) / 2;
  for (int rider : {1, 2}) {
    store.setY("rRider" + QString::number(rider), 0);
    store.setHeight("rRider" + QString::number(rider), k);
    store.setWidth("rRider" + QString::number(rider), w);
    store.setY("pRider" + QString::number(rider), 0);
    store.setHeight("pRider" + QString::number(rider), k);
    store.setWidth("pRider" + QString::number(rider), w);
  }
  // The quick row lies under the strip, inside the page: the strip gives it
  // its height, as it does to the reconnect row.
  rExerciseHeight = tabHeight / 2;
  if (store.visible("pQuick")) rExerciseHeight -= store.height("pQuick") + 1;
  store.setHeight("rExercise", store.visible("pReconnectSome")
                                   ? rExerciseHeight - store.height("pReconnectSome")
                                   : rExerciseHeight);
  store.setWidth("rExercise", panel);
  store.setX("rExercise", 0);
  store.setY("rExercise", store.y("rRider1") + store.height("rRider1") + 3);
  store.setRect("iExercise", store.rect("rExercise"));
  store.setVisible("iExercise", facts().trainingPicture);
  store.setY("rGPXZoom", store.y("rExercise"));
}

// F3
void TRideScreen::frameNormal() {
  // A fifth of the client height in physical pixels: the strip keeps its
  // share of the screen at every zoom. The split view makes the window as
  // low as the ride panel: a fifth of that low window would shrink the strip
  // and leave an empty band under the panel, so there the strip keeps its
  // share of the window the pages were shown in.
  int client = hooks.clientHeight ? hooks.clientHeight() : 0;
  if (!view.maximized && hooks.heightBeforeSplit && hooks.heightBeforeSplit() > 0) client = hooks.heightBeforeSplit();
  const float h = float(TIntegerUtils::roundEven(client / 5.0));
  if (rExerciseHeightOld < 1 || std::fabs(h - rExerciseHeightOld) > kKeptStripRange) {
    rExerciseHeight = std::max(h, kMinStripHeight);
    mlog::info("rExerciseHeight=" + QString::number(rExerciseHeight));
    float strip = rExerciseHeight;
    if (store.visible("btReconnectSome")) strip -= store.height("btReconnectSome");
    else if (store.visible("pReconnectSome")) strip -= store.height("pReconnectSome");
    store.setHeight("rExercise", strip);
  }
  for (const char* name : {"rExercise", "rGPXZoom", "pRider1", "pRider2", "rRider1", "rRider2"})
    store.setY(name, 2);
  mlog::info("Resize Rider " + QString::number(rExerciseHeight));
  const float width = std::min(rExerciseHeight * 1.5f, riderRoom());
  for (const char* name : {"pRider1", "pRider2", "rRider1", "rRider2"}) {
    store.setHeight(name, rExerciseHeight);
    store.setWidth(name, width);
  }
  store.setVisible("iExercise", false);
}

// The widest rider area that leaves the chart between the riders and the
// progress area a width of at least 0 (the chart's own rule gives it what
// the riders, their gaps and the progress area leave). Two riders on a
// narrow window (1024 x 600 at zoom 150) would otherwise push the chart to
// a negative width and the second rider onto the first. The progress area
// is taken at its widest, for the watt images' full side: a narrowed rider
// area shrinks the images and with them the play bar's buttons, which
// would otherwise feed back into the room from pass to pass. Even, as the
// chart's rule rounds the riders' widths to even.
float TRideScreen::riderRoom() const {
  const int riders = int(store.visible("rRider1") || store.visible("pRider1")) +
                     int(store.visible("rRider2") || store.visible("pRider2"));
  // A panel not sized yet has nothing to share.
  if (riders == 0 || store.width("pExercise") <= 0) return std::numeric_limits<float>::max();
  const float progress = progressWidth(kImageShare * rExerciseHeight);
  const float room = store.width("pExercise") - progress - 16 - float(riders);
  return std::max(0.0f, 2 * std::floor(room / float(riders) / 2));
}

// F4
void TRideScreen::frameCompanions() {
  if (hooks.rescaleDoneLines) hooks.rescaleDoneLines();
  const TLogicalRect strip = store.rect("rExercise");
  store.setY("rExerciseDescription", strip.y);
  store.setY("lRider2Diff", strip.y - 1);
  store.setHeight("rGPXZoom", rExerciseHeight / 2);
  store.setY("rGPXZoomBT", store.y("rExerciseDescription"));
  centreCountdown();
  if (hooks.layoutGpxZoom) hooks.layoutGpxZoom();
}

void TRideScreen::centreCountdown() {
  const TLogicalRect strip = store.rect("rExercise");
  store.setX("rCountdown", (strip.width - store.width("rCountdown")) / 2 + strip.x);
  store.setY("rCountdown", (strip.height - store.height("rCountdown")) / 2 + strip.y);
}

// F5: the outer ring's thickness tells which view's rings are set, so they
// switch once per change of view.
void TRideScreen::frameRingThickness() {
  const std::optional<TRingOptions> out = ring("pRider1Out");
  const std::optional<TRingOptions> in = ring("pRider1In");
  if (!out || !in) return;
  const bool phone = facts().phoneMode;
  std::optional<TRingSet> set;
  if (view.inCompressedView && out->thickness < 4)
    set = phone ? TRingSet{5, 8, 13, 50} : TRingSet{8, 14, 18, 50};
  else if (!view.inCompressedView && out->thickness > 3)
    set = phone ? TRingSet{3, 5, 10, 30} : TRingSet{3, 8, 11, 30};
  if (set) {
    TRingOptions outer = *out;
    outer.thickness = set->outer;
    setRing("pRider1Out", outer);
    TRingOptions inner = *in;
    inner.thickness = set->inner;
    inner.margin = set->innerMargin;
    setRing("pRider1In", inner);
    store.setHeight("btRider1Pause", set->pause);
  }
  if (hooks.rearrangeRiderGridLabels)
    for (int rider : {1, 2}) hooks.rearrangeRiderGridLabels(rider);
}

// F6
void TRideScreen::frameRingPropagation() {
  std::optional<TRingOptions> out1 = ring("pRider1Out");
  std::optional<TRingOptions> in1 = ring("pRider1In");
  if (out1) {
    out1->unfinishedThickness = out1->thickness;
    setRing("pRider1Out", *out1);
  }
  if (in1) {
    in1->unfinishedThickness = in1->thickness;
    setRing("pRider1In", *in1);
  }
  if (out1) {
    if (std::optional<TRingOptions> out2 = ring("pRider2Out")) {
      out2->thickness = out2->unfinishedThickness = out1->thickness;
      setRing("pRider2Out", *out2);
    }
  }
  std::optional<TRingOptions> in2 = ring("pRider2In");
  if (in1 && in2) {
    in2->thickness = in2->unfinishedThickness = in1->thickness;
    in2->margin = in1->margin;
    setRing("pRider2In", *in2);
  }
  const float pause = store.height("btRider1Pause");
  store.setWidth("btRider1Pause", pause);
  store.setHeight("btRider2Pause", pause);
  store.setWidth("btRider2Pause", pause);
  if (in1) setRing("pRider1Balance", {in1->thickness, in1->thickness, in1->margin});
  if (in1 && out1) {
    const int thickness = in1->thickness + in1->margin - out1->margin;
    const TRingOptions ftp{thickness, thickness, out1->margin};
    setRing("pRider1FTP", ftp);
    setRing("pRider2FTP", ftp);
  }
  if (in2) setRing("pRider2Balance", {in2->thickness, in2->thickness, in2->margin});
}

// F7
void TRideScreen::frameRingSizes() {
  const TLogicalRect gauge = store.rect("rRider1");
  float side = 0;
  if (view.inCompressedView) side = std::min(0.8f * gauge.height, 0.5f * gauge.width);
  else side = (facts().phoneMode ? 0.75f : 0.7f) * gauge.height;
  for (int rider : {1, 2}) {
    const QString r = "pRider" + QString::number(rider);
    float own = side;
    // While the watt buttons show (a trainer is connected), the rings end
    // above their row instead of lying under it.
    if (store.visible("rRider" + QString::number(rider) + "Watt"))
      own = std::max(0.0f, std::min(side, wattRowTop(rider) - store.y(r + "Out")));
    for (const char* part : {"Out", "In", "Balance", "FTP"}) {
      store.setWidth(r + part, own);
      store.setHeight(r + part, own);
    }
  }
}

// F8: the zone rings tagged with a gauge's name follow it on the widgets
// (TRideScreenWidgets), so only the gauges are placed here.
void TRideScreen::frameRingPositions() {
  const float inset = view.inCompressedView ? 10 : 2;
  for (int rider : {1, 2}) {
    const QString r = "pRider" + QString::number(rider);
    const float x = store.width("rRider" + QString::number(rider)) - store.width(r + "Out") - inset;
    for (const char* part : {"Out", "In", "Balance", "FTP"}) store.setX(r + part, x);
  }
}

// F9
void TRideScreen::frameRiderPanels() {
  for (int rider : {1, 2})
    store.setX("btWattPlus" + QString::number(rider),
               store.width("pRider" + QString::number(rider)) - store.width("btWattPlus" + QString::number(rider)));
  store.setHeight("lRider2Diff", store.height("rRider2") + 2);
  const float panel = store.height("pRider1");
  const float grid =
      std::max(float(TIntegerUtils::roundEven(panel * 0.65)), kMinGridHeight);
  const float buttons = panel - grid - 2;
  for (int rider : {1, 2}) {
    store.setHeight("sgRider" + QString::number(rider), grid);
    for (const QString& button : {"btWattPlus" + QString::number(rider), "btWattMinus" + QString::number(rider),
                                  "btLap" + QString::number(rider), "btRider" + QString::number(rider) + "Play"})
      store.setHeight(button, buttons);
    store.setY("sgRider" + QString::number(rider), store.height("btWattPlus" + QString::number(rider)) + 1);
  }
  for (int rider : {1, 2}) fitGridColumns(rider);
}

void TRideScreen::fitGridColumns(int rider) {
  const QString grid = "sgRider" + QString::number(rider);
  store.setWidth(grid, store.width("pRider" + QString::number(rider)));
  if (!hooks.setupRiderGrid || !hooks.setGridColumns) return;
  std::array<float, 5> c = hooks.setupRiderGrid(rider);
  c[1] = store.width(grid) - (c[0] + c[2] + c[3] + c[4]);
  // Column 1 takes from the others until it is as wide as column 3; no
  // column is made narrower than 1 (a tiny grid would give negative ones).
  while (c[1] < c[3] && c[2] > 1 && c[0] > 1 && c[3] > 1 && c[4] > 1) {
    for (int i : {0, 2, 3, 4}) c[size_t(i)] -= 1;
    c[1] += 4;
  }
  hooks.setGridColumns(rider, c);
  store.setWidth(grid, c[0] + c[1] + c[2] + c[3] + c[4]);
}

// F11
void TRideScreen::framePlayBar() {
  const TLogicalRect row = store.rect("rRider1Watt");
  store.setRect("pPlay", {0, row.y, store.width("rProgress"), row.height});
  // The buttons' rectangles fill the bar's height (the design leaves it).
  for (const char* part : {"rStepBackward", "rBackward", "rPlay", "rPause", "rStop", "rForward",
                           "rStepForward"})
    store.setHeight(part, row.height);
  const float y = store.y("btRider1DoubleUp");
  for (const char* image : {"btStepBackward", "btBackward", "btPause", "btPlay", "btStop",
                            "btForward", "btStepForward"})
    store.setY(image, y);
}

// F12
void TRideScreen::framePanelHeight() {
  // On the compressed page the panel under the riders and the chart fills
  // the page, so that the quick row below the strip lies inside it: the tab
  // height less the tab control's frame around its pages.
  if (view.inCompressedView) {
    store.setHeight("pExercise", frame.getTabHeight() - kPageFrame);
    return;
  }
  float height = store.y("rExercise") + rExerciseHeight + 4;
  if (store.visible("pQuick")) height += store.height("pQuick") + 1;
  store.setHeight("pExercise", height);
}

// F13
void TRideScreen::frameReconnect() {
  const TLogicalRect strip = store.rect("rExercise");
  store.setHeight("pReconnectSome", kReconnectHeight);
  if (facts().raceBackground) {
    const TLogicalRect grid = store.rect("sgGroupSession");
    store.setX("pReconnectSome", grid.x + grid.width);
    store.setWidth("pReconnectSome", strip.width - grid.width);
  } else {
    store.setX("pReconnectSome", strip.x);
    store.setWidth("pReconnectSome", strip.width);
  }
  // Shown: right below the strip, in the room F2 or F3 left; hidden: its
  // bottom on the strip's bottom.
  const float below = strip.y + strip.height;
  store.setY("pReconnectSome", store.visible("pReconnectSome") ? below : below - kReconnectHeight);
  if (facts().raceBackground) positionRaceLogo();
}

// F14
void TRideScreen::frameQuick() {
  // The panel's width (F1) less 6: xwidth less the folded menu less 6 in
  // the normal view; the compressed view's panel is 12 narrower and holds
  // the row all the same.
  store.setRect("pQuick", {2, store.y("rExercise") + rExerciseHeight + 3, store.width("pExercise") - 6,
                           kQuickHeight});
}

// F15
void TRideScreen::frameRootPanels() {
  const float xwidth = scale.getXWidth();
  const float xheight = scale.getXHeight();
  store.setHeight("pWizard", xheight - store.y("pWizard"));
  store.setY("pWizard", frame.getTopOffset());
  store.setX("pWizard", menu.unfoldedWidth());
  store.setWidth("pWizard", xwidth - store.x("pWizard"));
  for (const char* panel : {"tiDownload", "pDebug"}) {
    store.setY(panel, store.y("TabControl"));
    store.setHeight(panel, xheight - store.y("pWorkouts"));
    store.setWidth(panel, xwidth - foldWidth());
    store.setX(panel, foldWidth());
  }
}
