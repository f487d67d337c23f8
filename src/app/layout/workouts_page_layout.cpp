/*
 * Computes the rectangles of the workouts page, the downloads page and the two progress bars
 * inside a geometry store that is input and output at once. Many steps read an X or a width that
 * an earlier step or the previous pass left in the store, so the order of calls within a pass
 * matters. The seed functions fill in rectangles and parents and have to run before the first
 * pass. Each page's pass stops while its page is hidden and leaves its flag set; a completed pass
 * clears it. Ports supply measurements and carry results to the widgets, and an empty port is
 * skipped or replaced by a default.
 */
#include "app/layout/workouts_page_layout.h"

#include "ui/logical_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kWorkouts = QStringLiteral("pWorkouts");
const QString kWorkoutsGrid = QStringLiteral("sgExercises");
const QString kWorkoutsSearch = QStringLiteral("eExerciseSearch");
const QString kWorkoutsClear = QStringLiteral("btExercisesClearFilter");
const QString kWorkoutsLabel = QStringLiteral("lExercises");
const QString kWorkoutsNew = QStringLiteral("btExerciseNew");
const QString kWorkoutsGPX = QStringLiteral("btExerciseReadGPX");
const QString kWorkoutsImport = QStringLiteral("btExerciseImport");
const QString kWorkoutsWeek = QStringLiteral("btExercisesOpenWeek");
const QString kWorkoutsTypeLabel = QStringLiteral("lExercisesTypeFilter");
const QString kDownloadsPage = QStringLiteral("tiDownload");
const QString kDownloadsMiddle = QStringLiteral("pDownload2");
const QString kDownloadsGrid = QStringLiteral("sgDownloads");
const QString kBarStep = QStringLiteral("pbDownloadStep");
const QString kBarAll = QStringLiteral("pbDownloadAll");
const QString kWorkoutsPlan = QStringLiteral("btExercisesActivatePlan");
// The order is the stacking order from the top, which alignTop follows; it differs from the
// numbering of the names.
const QStringList kDownloadsTopBars{"pDownload1", "pDownload4", "pDownload3"};

// Left to right order of the category row after the "all" button. The race button has to come
// after the week button, because its X is computed relative to the week button's X of the same
// pass.
const QStringList& workoutsCategoryChain() {
  static const QStringList names{"btExercisesOpenMy",     "btExercisesOpenFTP",
                                 "btExercisesOpenSimple", "btExercisesOpenStruct",
                                 "btExercisesOpenWeek",   "btExercisesOpenGPX",
                                 "btExercisesOpenRace"};
  return names;
}

// Left to right order. The 120 minute button has to stay last: placeDurationRow takes its X as the
// end of this group when it places the media buttons.
const QStringList& workoutsDurationRow() {
  static const QStringList names{"btExercisesAllMin",  "btExercises45min",  "btExercises60min",
                                 "btExercises80min",   "btExercises100min", "btExercises120min"};
  return names;
}

}  // namespace

// Gives the page's elements their starting rectangles. A width or X of 0 is mostly a place that a
// layout pass fills in later, while the Y values and fixed heights are largely read back as they
// are.
void TWorkoutsPageDesign::seed(TGeometryStore& store) {
  using D = TWorkoutsPageDesign;
  const auto put = [&store](const QString& name, const TLogicalRect& rect,
                            const QString& parent = kWorkouts) {
    // A name the store already holds keeps its rectangle and its parent, so seeding again does not
    // reset a finished layout.
    if (store.contains(name)) return;
    store.setRect(name, rect);
    store.setParent(name, parent);
  };
  put(kWorkoutsGrid, {D::gridX, 130, 0, 0});
  put("btExercisesAll", {D::gridX, D::categoryRowY, 0, D::buttonHeight});
  for (const QString& name : workoutsCategoryChain())
    put(name, {0, D::categoryRowY, 0, D::buttonHeight});
  // The race button lies on the week button, in its coordinates.
  store.setParent("btExercisesOpenRace", kWorkoutsWeek);
  // Unlike put, these calls, like the parent above, take effect on every seeding, even when the
  // store already holds the race button. The Y of 0 is the week button's top edge, not the page's.
  store.setY("btExercisesOpenRace", 0);
  store.setHeight("btExercisesOpenRace", D::raceHeight);
  put(kWorkoutsSearch, {0, 80, 0, D::buttonHeight});
  put(kWorkoutsClear, {0, 80, D::clearWidth, D::buttonHeight});
  put(kWorkoutsLabel, {0, 8, 0, D::buttonHeight});
  for (const QString& name : {kWorkoutsNew, kWorkoutsGPX, kWorkoutsImport})
    put(name, {D::gridX, D::toolRowY, 0, D::buttonHeight});
  // The labels are 18 high and end exactly where the combos begin: 98 - 18 gives Y 80.
  for (const char* stem : {"Type", "Duration", "Media"}) {
    put(QString("lExercises%1Filter").arg(stem), {D::filterX, D::filterRowY - 18, 0, 18});
  }
  for (const char* name : {"cbExercisesType", "cbExercisesDurations", "cbExercisesMedia"})
    put(name, {D::filterX, D::filterRowY, 0, D::buttonHeight});
  for (const QString& name : workoutsDurationRow())
    put(name, {0, D::durationRowY, 0, D::buttonHeight});
  for (const char* name : {"btExercisesWithAll", "btExercisesWithMusic", "btExercisesWithVideo"})
    put(name, {0, D::durationRowY, 0, D::buttonHeight});
  put(kWorkoutsPlan, {0, D::planMargin, D::planWidth, D::planHeight});
  // The arrows are children of the grid and the images children of the arrows, so their
  // coordinates count from the grid's and the arrow's corner.
  put("sgExercisesUp", {0, 0, D::rowHeight, D::rowHeight}, kWorkoutsGrid);
  put("sgExercisesDown", {0, 0, D::rowHeight, D::rowHeight}, kWorkoutsGrid);
  put("iExercisesUp", {0, 0, D::rowHeight, D::rowHeight}, "sgExercisesUp");
  put("iExercisesDown", {0, 0, D::rowHeight, D::rowHeight}, "sgExercisesDown");
}

// Seeds the downloads page under the same rule: known names are left alone. The three top bars all
// start at Y 0 and are stacked by alignTop.
void TDownloadsPageDesign::seed(TGeometryStore& store) {
  using D = TDownloadsPageDesign;
  const auto put = [&store](const QString& name, const TLogicalRect& rect, const QString& parent) {
    if (store.contains(name)) return;
    store.setRect(name, rect);
    store.setParent(name, parent);
  };
  put("pDownload1", {0, 0, 0, D::panel1Height}, kDownloadsPage);
  put("pDownload4", {0, 0, 0, D::panel4Height}, kDownloadsPage);
  put("pDownload3", {0, 0, 0, D::panel3Height}, kDownloadsPage);
  // The starting Y of 50 fits the case that pDownload1 alone is shown; alignTop replaces it with
  // the real sum of the visible bars.
  put(kDownloadsMiddle, {0, D::panel1Height, 0, 0}, kDownloadsPage);
  put("btHelp", {D::margin, 9, 140, D::buttonHeight}, "pDownload1");
  put("btHelpChoose", {0, 9, 24, D::buttonHeight}, "pDownload1");
  put("btWebsite", {0, 9, 160, D::buttonHeight}, "pDownload1");
  put("btDownloadMediaCodecs", {0, 9, 200, D::buttonHeight}, "pDownload1");
  put("btDownloadCheckForUpdates", {D::margin, 5, 220, D::buttonHeight}, kDownloadsMiddle);
  put("btDownloadsUpdateFilter", {0, 5, 220, D::buttonHeight}, kDownloadsMiddle);
  put("btDownloadExerciseTypeList", {0, 5, 220, D::buttonHeight}, kDownloadsMiddle);
  put(kBarStep, {D::margin, D::stepBarY, 0, D::barHeight}, kDownloadsMiddle);
  put(kBarAll, {D::margin, D::allBarY, 0, D::barHeight}, kDownloadsMiddle);
  for (const QString& bar : {kBarStep, kBarAll}) put(labelOf(bar), {0, 0, 0, D::barHeight}, bar);
  put(kDownloadsGrid, {D::margin, D::gridY, 0, 0}, kDownloadsMiddle);
  put("lDownloadsCloudKey", {D::margin, 8, 90, 24}, "pDownload3");
  put("eDownloadsCloudKey", {0, 6, 0, 28}, "pDownload3");
  put("btDownloadsDownloadFromCloud", {0, 4, D::cloudButtonWidth, D::buttonHeight}, "pDownload3");
  put("lDownloadsAdminKey", {0, 8, 90, 24}, "pDownload3");
  put("eDownloadsAdminKey", {0, 6, 0, 28}, "pDownload3");
  put("btDownloadUploadToCloud", {0, 4, D::cloudButtonWidth, D::buttonHeight}, "pDownload3");
  // Wide enough for its caption "Info".
  put("btDownloadsInfo", {0, 4, 52, D::buttonHeight}, "pDownload3");
  put("lDownloadsCloudInfo", {D::margin, 40, 0, 36}, "pDownload3");
  put("lDownloadsTPInfo", {D::margin, 8, 0, 24}, "pDownload4");
}

// A hidden bar still gets a Y but does not advance it, so it shares its place with the next one.
// With pDownload3 alone visible and 80 high, all three bars get Y 0 and pDownload2 gets Y 80.
// Heights that depend on pDownload2's Y have to be recomputed afterwards.
void TDownloadsPageDesign::alignTop(TGeometryStore& store) {
  float y = 0;
  for (const QString& bar : kDownloadsTopBars) {
    store.setY(bar, y);
    if (store.visible(bar)) y += store.height(bar);
  }
  store.setY(kDownloadsMiddle, y);
}

// Restores parents and positions but not sizes. The parent set here is what lets myResizeDownload
// size the bars again, and the visibility that rearrangeDownloadProgress changed stays as it is.
void TDownloadsPageDesign::returnBars(TGeometryStore& store) {
  using D = TDownloadsPageDesign;
  store.setParent(kBarStep, kDownloadsMiddle);
  store.setParent(kBarAll, kDownloadsMiddle);
  store.setX(kBarStep, D::margin);
  store.setY(kBarStep, D::stepBarY);
  store.setX(kBarAll, D::margin);
  store.setY(kBarAll, D::allBarY);
}

// Any name other than the step bar's yields the label of the "all" bar.
QString TDownloadsPageDesign::labelOf(const QString& bar) {
  return bar == kBarStep ? QStringLiteral("lDownloadStep") : QStringLiteral("lDownloadAll");
}

// The store is kept by reference and has to outlive this object; the ports are moved into it.
TWorkoutsPageLayout::TWorkoutsPageLayout(TGeometryStore& store, TWorkoutsPageLayoutPorts ports)
    : store(store), ports(std::move(ports)) {}

void TWorkoutsPageLayout::myResizeExercises() {
  TGeometryStore& s = store;
  if (!s.visible(kWorkouts)) {
    // Nothing on the page is touched while it is hidden; the flag stays set until a pass runs
    // through to its end.
    needResizeExercises = true;
    return;
  }
  if (ports.moveExercisePanelToLayout) ports.moveExercisePanelToLayout();
  // The page begins below the exercise panel when that is shown, otherwise at the top, and takes
  // the rest of the logical height.
  const float top = s.visible("pExercise") ? s.y("pExercise") + s.height("pExercise") : 0;
  s.setY(kWorkouts, top);
  s.setHeight(kWorkouts, (ports.xheight ? ports.xheight() : 0) - top);
  // The grid's X and width are inputs: this pass sets neither, yet both button rows and the clear
  // button are derived from them. The seeded width is 0, which would make the button widths
  // negative, so the grid needs its width beforehand.
  const float G = s.width(kWorkoutsGrid);
  const float gx = s.x(kWorkoutsGrid);
  placeCategoryRow(gx, G);
  s.setX(kWorkoutsClear, gx + G - s.width(kWorkoutsClear));

  const float e = s.width("btExercisesOpenMy");
  // The week button's place against the import button's of the last pass.
  float search = 0;
  // In the first case the box starts 10 left of the week button's middle. In the other, box, gap
  // and clear button together are as wide as one category button: with e = 140 and a clear button
  // of 32 the box gets 140 - 32 - 10 = 98.
  if (s.visible(kWorkoutsNew) &&
      s.x(kWorkoutsWeek) > s.x(kWorkoutsImport) + s.width(kWorkoutsImport) / 2)
    search = s.x(kWorkoutsClear) - s.x(kWorkoutsWeek) - s.width(kWorkoutsWeek) / 2;
  else
    search = e - s.width(kWorkoutsClear) - 10;
  // With the filter labels shown the box keeps at least 160, so the 98 of the example above
  // becomes 160 and the box grows to the left. The tool buttons and filter combos share the room
  // left of it, so they must be placed after this.
  if (s.visible(kWorkoutsTypeLabel)) search = std::max(search, 160.0f);
  s.setWidth(kWorkoutsSearch, search);
  s.setX(kWorkoutsSearch, s.x(kWorkoutsClear) - search - 10);

  // Bars already standing on this page are placed again, because the search box they may cover has
  // just moved.
  if ((s.visible(kBarAll) || s.visible(kBarStep)) && s.parent(kBarAll) == kWorkouts)
    rearrangeDownloadProgress();
  placeToolButtons(gx);
  resizeExerciseFilter();
  placeDurationRow(gx, G);
  placeHeader(gx, G);
  // Needs the grid's Y from placeHeader and must precede placeScrollArrows, which centres the
  // arrows on this height. A page 700 high with the grid at 130 gives 700 - 130 - 3 = 567.
  s.setHeight(kWorkoutsGrid, s.height(kWorkouts) - s.y(kWorkoutsGrid) - 3);
  placeScrollArrows(G);
  placePlanButton();
  if (ports.applyExerciseColumns) ports.applyExerciseColumns();
  needResizeExercises = false;
}

// One button of width a, six slots of width e and six gaps of 10 fill the grid's width G. For G =
// 1000, a is 100 and e is (1000 - 100 - 60) / 6 = 140, and 100 + 6 * 140 + 60 is 1000 again. The
// width a equals that of a duration button, so the first buttons of both rows line up.
void TWorkoutsPageLayout::placeCategoryRow(float gx, float G) {
  TGeometryStore& s = store;
  const float a = (G - 100) / 9;
  s.setWidth("btExercisesAll", a);
  s.setX("btExercisesAll", gx);
  const float e = (G - a - 60) / 6;
  // Hidden buttons keep their place in the chain.
  float x = gx + a + 10;
  for (const QString& name : workoutsCategoryChain()) {
    s.setWidth(name, e);
    // The race button's parent is the week button, so the page position x is converted to that
    // button's coordinates. The week button already has its new X here, being earlier in the
    // chain.
    s.setX(name, name == "btExercisesOpenRace" ? x - s.x(kWorkoutsWeek) : x);
    x += e + 10;
  }
}

void TWorkoutsPageLayout::placeToolButtons(float gx) {
  TGeometryStore& s = store;
  // New's X of the last pass: a second pass settles the widths.
  const float w = (s.x(kWorkoutsSearch) - s.x(kWorkoutsNew) - 40) / 3;
  s.setWidth(kWorkoutsNew, w);
  s.setX(kWorkoutsNew, gx);
  const bool withNew = s.visible(kWorkoutsNew);
  s.setWidth(kWorkoutsGPX, w);
  s.setX(kWorkoutsGPX, withNew ? gx + w + 10 : gx);
  // Without New, GPX moves to the left edge and Import takes the freed slot and its gap. In the
  // same example Import runs from 220 with a width of 410 and still ends at 630.
  s.setWidth(kWorkoutsImport, withNew ? w : 2 * w + 10);
  s.setX(kWorkoutsImport, s.x(kWorkoutsGPX) + w + 10);
  // The style's frame keeps its screen pixels while the captions' font
  // shrinks with a small zoom: the row grows to hold a line of its captions,
  // never into the row below it.
  using D = TWorkoutsPageDesign;
  float height = D::buttonHeight;
  if (ports.captionHeight)
    for (const QString& name : {kWorkoutsNew, kWorkoutsGPX, kWorkoutsImport})
      height = std::max(height, ports.captionHeight(name));
  // The cap is 45 - 8 - 3 = 34, so the height stays between 27 and 34; a caption that asks for 40
  // gets 34. The three buttons share the tallest caption's height.
  height = std::min(height, D::categoryRowY - D::toolRowY - 3);
  for (const QString& name : {kWorkoutsNew, kWorkoutsGPX, kWorkoutsImport}) s.setHeight(name, height);
}

// Splits the room between the first combo and the search box into three equal columns, with the
// same allowance of 40 as the tool buttons. It reads the search box's X, so the box has to be
// placed first.
void TWorkoutsPageLayout::resizeExerciseFilter() {
  TGeometryStore& s = store;
  const float f = (s.x(kWorkoutsSearch) - s.x("cbExercisesType") - 40) / 3;
  s.setWidth(kWorkoutsTypeLabel, f);
  s.setWidth("cbExercisesType", f);
  // Works from the predecessor's X, so the calls below must run from left to right. Labels and
  // combos form two separate chains with the same step, and since both are seeded at the same X
  // each label stays above its combo.
  const auto follow = [&s, f](const QString& name, const QString& before) {
    s.setX(name, s.x(before) + f + 10);
    s.setWidth(name, f);
  };
  follow("lExercisesDurationFilter", kWorkoutsTypeLabel);
  follow("cbExercisesDurations", "cbExercisesType");
  follow("lExercisesMediaFilter", "lExercisesDurationFilter");
  follow("cbExercisesMedia", "cbExercisesDurations");
}

void TWorkoutsPageLayout::placeDurationRow(float gx, float G) {
  TGeometryStore& s = store;
  const float d = (G - 100) / 9;
  float x = gx;
  for (const QString& name : workoutsDurationRow()) {
    s.setX(name, x);
    s.setWidth(name, d);
    x += d + 10;
  }
  // The media group starts 30 after the last duration button. For G = 1000 and d = 100 the offsets
  // from gx are 680 for "all", 790 for music and 900 for video, which ends at 1000, the grid's
  // right edge.
  const float all = s.x("btExercises120min") + d + 30;
  s.setX("btExercisesWithAll", all);
  s.setWidth("btExercisesWithAll", d);
  const float music = all + d + 10;
  s.setX("btExercisesWithMusic", music);
  s.setX("btExercisesWithVideo", music + d + 10);
  s.setWidth("btExercisesWithVideo", d);
  if (ports.showVideos && ports.showVideos()) {
    s.setWidth("btExercisesWithMusic", d);
    // The video button follows the music button's visibility, so hiding the media group by its
    // music button hides this one too.
    s.setVisible("btExercisesWithVideo", s.visible("btExercisesWithMusic"));
  } else {
    // The music button covers the video button's slot and gap, 2 * 100 + 10 = 210 in the example,
    // so the row ends at the same edge either way.
    s.setWidth("btExercisesWithMusic", 2 * d + 10);
    s.setVisible("btExercisesWithVideo", false);
  }
}

void TWorkoutsPageLayout::placeHeader(float gx, float G) {
  TGeometryStore& s = store;
  // The type filter label's visibility selects the header form; there is no separate mode flag, so
  // it has to be set before the pass.
  const bool threeRows = s.visible(kWorkoutsTypeLabel);
  s.setY(kWorkoutsGrid, threeRows ? 130 : 172);
  s.setY(kWorkoutsSearch, threeRows ? 80 : 8);
  s.setY(kWorkoutsClear, s.y(kWorkoutsSearch));
  s.setY(kWorkoutsLabel, threeRows ? 8 : 45);
  // Depends on the X and width that placeToolButtons has just given the import button.
  const float importEnd = s.x(kWorkoutsImport) + s.width(kWorkoutsImport);
  if (threeRows) {
    s.setX(kWorkoutsLabel, importEnd + 5);
    s.setWidth(kWorkoutsLabel, G - s.x(kWorkoutsLabel));
  } else {
    s.setX(kWorkoutsLabel, gx);
    s.setWidth(kWorkoutsLabel, importEnd - gx);
  }
}

void TWorkoutsPageLayout::placeScrollArrows(float G) {
  TGeometryStore& s = store;
  const float r = ports.gridRowHeight ? ports.gridRowHeight() : TWorkoutsPageDesign::rowHeight;
  const float gridHeight = s.height(kWorkoutsGrid);
  for (const char* name : {"sgExercisesUp", "sgExercisesDown"}) {
    s.setWidth(name, r);
    s.setHeight(name, r);
    // X counts from the grid's left edge, which puts the arrows flush with its right side.
    s.setX(name, G - r);
  }
  for (const char* name : {"iExercisesUp", "iExercisesDown"}) {
    // The images get whole sizes while the arrows around them keep the row height as it is,
    // fraction included.
    s.setWidth(name, std::round(r));
    s.setHeight(name, std::round(r));
  }
  // The arrows leave a gap of 20 around the grid's middle. With a height of 500 and r = 25, the
  // upper one spans 215 to 240 and the lower one 260 to 285.
  s.setY("sgExercisesUp", gridHeight / 2 - 10 - r);
  s.setY("sgExercisesDown", gridHeight / 2 + 10);
}

void TWorkoutsPageLayout::placePlanButton() {
  // The page's top right corner: the caption's line, clear of the tool row
  // and the search box (the download bars take it while they show).
  TGeometryStore& s = store;
  const float margin = TWorkoutsPageDesign::planMargin;
  s.setX(kWorkoutsPlan, s.width(kWorkouts) - s.width(kWorkoutsPlan) - margin);
  s.setY(kWorkoutsPlan, margin);
}

// Writes the store first and then tells the port, position before size. A caller can therefore
// read the bar's new X and width back at once, as the placing of the second bar does.
void TWorkoutsPageLayout::setBar(const QString& bar, const TLogicalRect& rect) {
  store.setX(bar, rect.x);
  store.setY(bar, rect.y);
  if (ports.setBarPosition) ports.setBarPosition(bar, rect.x, rect.y);
  sizeBar(bar, rect.width, rect.height);
}

void TWorkoutsPageLayout::sizeBar(const QString& bar, float width, float height) {
  store.setWidth(bar, width);
  store.setHeight(bar, height);
  // The info label lies on the bar: its text reads over the value.
  store.setRect(TDownloadsPageDesign::labelOf(bar), {0, 0, width, height});
  if (ports.setBarSize) ports.setBarSize(bar, width, height);
}

// Moves both bars to the workouts page and shows them, even if one was hidden. The label and the
// plan button give up their room; returnBars does not show them again.
void TWorkoutsPageLayout::rearrangeDownloadProgress() {
  TGeometryStore& s = store;
  s.setVisible(kWorkoutsLabel, false);
  s.setVisible("btExercisesActivatePlan", false);
  for (const QString& bar : {kBarStep, kBarAll}) {
    s.setParent(bar, kWorkouts);
    s.setVisible(bar, true);
  }
  if (s.visible("cbDownloadsChoosePlatform")) s.setVisible("cbDownloadsChoosePlatform", false);
  constexpr float h = TDownloadsPageDesign::barHeight;
  if (s.visible("btExercisesOpenGPX")) {
    // Side by side, the bars share the label's width with a gap of 5: a label 365 wide gives 180
    // each. The width read here is the one placeHeader last set, since that step comes later in a
    // pass.
    const float w = (s.width(kWorkoutsLabel) - 5) / 2;
    setBar(kBarStep, {s.x(kWorkoutsGrid), 33, w, h});
    setBar(kBarAll, {s.x(kBarStep) + s.width(kBarStep) + 5, 33, w, h});
  } else {
    const float x = s.x(kWorkoutsSearch);
    const float w = s.width(kWorkoutsSearch) + s.width(kWorkoutsClear);
    // Stacked at the search box, the bars, each 27 high, span Y 6 to 33 and 36 to 63, leaving 3
    // between them.
    setBar(kBarStep, {x, 6, w, h});
    setBar(kBarAll, {x, 36, w, h});
  }
}

// An information line wraps on a narrow page or at a large zoom: it takes
// the lines its text needs at the page's width, its bar grows to hold it
// and the bars and the list below move down.
void TWorkoutsPageLayout::fitInformationLines(float pageWidth) {
  // Without a measurement the bars keep their heights, and the panel and grid heights computed by
  // the caller stand.
  if (!ports.wrappedTextHeight) return;
  TGeometryStore& s = store;
  struct TLine {
    const char* label;
    float height;
    const char* bar;
    float barHeight;
  };
  using D = TDownloadsPageDesign;
  for (const TLine& line : {TLine{"lDownloadsCloudInfo", 36, "pDownload3", D::panel3Height},
                            TLine{"lDownloadsTPInfo", 24, "pDownload4", D::panel4Height}}) {
    // The label's margin is taken off on both sides, the same width that myResizeDownload later
    // assigns to it.
    const float needed = ports.wrappedTextHeight(line.label, pageWidth - 2 * s.x(line.label));
    const float height = std::max(line.height, needed);
    s.setHeight(line.label, height);
    s.setHeight(line.bar, std::max(line.barHeight, s.y(line.label) + height + 4));
  }
  // The changed bar heights shift pDownload2, so its height and then the grid's have to follow in
  // this order.
  D::alignTop(s);
  s.setHeight(kDownloadsMiddle, s.height(kDownloadsPage) - s.y(kDownloadsMiddle) - 2);
  s.setHeight(kDownloadsGrid, s.height(kDownloadsMiddle) - s.y(kDownloadsGrid) - 5);
}

void TWorkoutsPageLayout::myResizeDownload() {
  TGeometryStore& s = store;
  // These two heights are kept up to date even while the page is hidden; the rest waits for a pass
  // with the page shown.
  s.setHeight(kDownloadsMiddle, s.height(kDownloadsPage) - s.y(kDownloadsMiddle) - 2);
  s.setHeight(kDownloadsGrid, s.height(kDownloadsMiddle) - s.y(kDownloadsGrid) - 5);
  if (!s.visible(kDownloadsPage)) {
    needResizeDownload = true;
    return;
  }
  const float D = s.width(kDownloadsPage);
  fitInformationLines(D);
  s.setFontSize("btHelpChoose", 1);
  // Places an element behind its left neighbour, whose X and width must already be final; the
  // calls therefore go from left to right.
  const auto after = [&s](const QString& name, const QString& before, float gap) {
    s.setX(name, s.x(before) + s.width(before) + gap);
  };
  after("btHelpChoose", "btHelp", 1);
  after("btWebsite", "btHelpChoose", 12);
  after("btDownloadMediaCodecs", "btWebsite", 8);
  after("btDownloadsUpdateFilter", "btDownloadCheckForUpdates", 1);
  s.setX("btDownloadExerciseTypeList", s.x("btDownloadsUpdateFilter"));

  after("eDownloadsCloudKey", "lDownloadsCloudKey", 0);
  // Both buttons start from full width because a narrow pass may have reduced them below; without
  // this they would stay narrow after the page grows.
  for (const char* name : {"btDownloadsDownloadFromCloud", "btDownloadUploadToCloud"})
    s.setWidth(name, TDownloadsPageDesign::cloudButtonWidth);
  // pDownload3 takes the page's width D below; its width from the last
  // layout may be another one.
  float k = (D - s.width("lDownloadsCloudKey") -
             s.width("lDownloadsAdminKey") - s.width("btDownloadsInfo") -
             2 * s.width("btDownloadUploadToCloud") - 70) / 2;
  // A narrow page leaves the keys no room: without the admin row the cloud
  // key takes the room of the hidden admin controls (up to a usable width);
  // with it the keys shrink to nothing rather than push the buttons apart.
  constexpr float kUsableKey = 80;
  // With the seeded widths, D = 1000 gives k = (1000 - 682) / 2 = 159 and skips this. D = 800
  // gives 59; with the admin row hidden the cloud key then gets the smaller of 80 and 428, so 80.
  if (k < kUsableKey && !s.visible("lDownloadsAdminKey"))
    k = std::min(kUsableKey, D - s.x("eDownloadsCloudKey") -
                                 s.width("btDownloadsDownloadFromCloud") - s.width("btDownloadsInfo") - 30);
  // Here k is the shortfall per key, and each button loses that much. For D = 600, k is -41 and
  // both buttons shrink from 190 to 149. This must come before k is raised to 0, which would lose
  // the amount.
  if (k < 0 && s.visible("lDownloadsAdminKey")) {
    // Still short with both keys at nothing: the two buttons give up the
    // rest, so that they stay apart and on the page.
    for (const char* name : {"btDownloadsDownloadFromCloud", "btDownloadUploadToCloud"})
      s.setWidth(name, std::max(0.0F, s.width(name) + k));
  }
  k = std::max(0.0F, k);
  s.setWidth("eDownloadsCloudKey", k);
  s.setX("btDownloadsDownloadFromCloud", s.x("eDownloadsCloudKey") + k + 10);
  // Using the upload button's width for the download button is sound because the steps above give
  // both the same width.
  s.setX("lDownloadsAdminKey",
         s.x("btDownloadsDownloadFromCloud") + s.width("btDownloadUploadToCloud") + 10);
  after("eDownloadsAdminKey", "lDownloadsAdminKey", 0);
  s.setWidth("eDownloadsAdminKey", k);
  s.setX("btDownloadUploadToCloud", s.x("eDownloadsAdminKey") + k + 10);
  s.setX("btDownloadsInfo", D - s.width("btDownloadsInfo") - 10);
  for (const char* name : {"lDownloadsCloudInfo", "lDownloadsTPInfo"})
    s.setWidth(name, D - 2 * s.x(name));

  s.setWidth(kDownloadsGrid, D - 2 * s.x(kDownloadsGrid));
  if (ports.downloadsColumns && ports.downloadsColumns() == 1 && ports.setSingleColumnWidth)
    ports.setSingleColumnWidth(s.width(kDownloadsGrid) - 30);
  if (ports.applyDownloadsLook) ports.applyDownloadsLook();
  // pDownload2 needs its new width before the bars are sized at the end, since they take it as
  // their measure: 1000 wide with a bar at X 10 gives 1000 - 10 - 9 = 981.
  for (const char* name : {"pDownload1", "pDownload2", "pDownload3", "pDownload4"})
    s.setWidth(name, D);
  if (ports.setFilterDropDownHeight) {
    const float row0 = ports.downloadsRow0Height ? ports.downloadsRow0Height() : 0;
    // The list may be as high as the grid less two heights of row 0, with the fraction dropped:
    // 500 and 25.5 give 449. Without the row port nothing is deducted.
    ports.setFilterDropDownHeight(int(std::trunc(s.height(kDownloadsGrid) - 2 * row0)));
  }
  constexpr float h = TDownloadsPageDesign::barHeight;
  // Bars that stand on the workouts page keep the places that page gave them.
  for (const QString& bar : {kBarStep, kBarAll})
    if (s.parent(bar) == kDownloadsMiddle) sizeBar(bar, s.width(kDownloadsMiddle) - s.x(bar) - 9, h);
  if (ports.formatDownloadsGrid) ports.formatDownloadsGrid();
  needResizeDownload = false;
}
