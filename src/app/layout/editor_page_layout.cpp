#include "app/layout/editor_page_layout.h"

#include "foundation/mlog.h"
#include "media/playlist_grid_rows.h"
#include "ui/logical_geometry.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {


const QString kEdPage = QStringLiteral("rEditor");
const QString kEdExercise = QStringLiteral("pExercise");
const QString kEdGrid = QStringLiteral("sgExercise");
const QString kEdFiles = QStringLiteral("sgPlayFiles");
const QString kEdList1 = QStringLiteral("sgPlayList");
const QString kEdList2 = QStringLiteral("sgPlayList2");
const QString kEdMusic = QStringLiteral("pEditorMusic");
const QString kEdSequence = QStringLiteral("pEditorSequence");
const QString kEdSimple = QStringLiteral("pEditorSimple");
const QString kEdFold = QStringLiteral("rEditorFoldSimple");
// Narrower than this, the compact simple page leaves the comment out.
constexpr float kSimpleCommentMinWidth = 100;
// The simple panel's widest value caption ("+10s") per unit of font size,
// and the smallest size a narrow cell gets.
constexpr float kSimpleCaptionPerFont = 2.65f, kSimpleMinFont = 8;
static_assert(TEditorPageDesign::simplePanelLeastWidth == 8 * (4 + kSimpleCaptionPerFont * kSimpleMinFont) + 30);
// The simple panel's duration edit is at least this wide: its time shows whole.
constexpr float kSimpleDurationWidth = 80;
// The widest of the rows' labels ("Duration") per unit of font size.
constexpr float kSimpleLabelPerFont = 3.4f;
// The least font size a caption takes to fit its control.
constexpr float kEdLeastCaptionFont = 8;
// The font size of the compact captions.
constexpr float kEdCompactFont = 12;
// Narrower than this, the workout's name leaves the row beside the file buttons.
constexpr float kSimpleNameMinWidth = 100;
// The least font the simple editor's name, level and type take on a row
// too narrow for their texts.
constexpr float kSimpleRowLeastFont = 10;

// The header chain after the author edit, each at the right of the previous.
const char* const kEdHeaderRow[] = {"lEditorAuthor", "eEditorAuthor", "cbEditorMaxRatio", "cbLegSequence",
                                  "eEditorSeqName", "cbEditorSeqLoops", "btEditorSeqNew",
                                  "btEditorSeqDelete", "btEditorSeqUnloop", "btLegClear", "btEditorSeqGPX"};
const char* const kEdLegRow[] = {"cbLegLevel", "cbLegRatio", "cbLegRPM", "cbLegBPMMin", "cbLegBPMmax",
                               "teLegDuration", "btLegNew", "btLegDelete", "btLegMerge",
                               "btLegDownToNextEnd", "btLegToNextEnd", "btLegFillToPlaylist",
                               "teEditorPlaylist1Start", "teEditorPlaylist1Duration"};
const char* const kEdOtherControls[] = {"btEditorPrevSeq",      "btEditorNextSeq",     "btEditorLoopMinus",
                                      "btEditorLoopPlus",     "cbEditorSkipFirstLeg", "cbEditorSkipLastLeg",
                                      "cbEditorLevel",        "cbEditorType",        "lEditorComment",
                                      "eEditorComment",       "lEditorStartImange",  "eEditorStartImage",
                                      "btEditorStartImage",   "lEditorSeqLeg",       "lEditorLoop"};
const char* const kEdFileButtons[] = {"btEditorOpen",   "btEditorSave",         "btEditorSaveAs",
                                      "btEditorUpload", "btEditorGroupSession", "btEditorAutoMusic2"};
const char* const kEdPlaylist1Tools[] = {"btEditorPlaylist1Delete", "btEditorPlaylist1Clear",
                                       "btLegFillToPlaylist", "btLegToNextEnd", "btLegDownToNextEnd"};
const char* const kEdPlaylistTimeRow[] = {"teEditorPlaylist2Start", "teEditorPlaylist2Duration",
                                         "btEditorPlaylist2DownToNextEnd", "btEditorPlaylist2ToNextEnd"};
const char* const kEdPlaylistButtonRow[] = {
    "btEditorPlaylist1AddPause", "btEditorAutoMusic",       "btEditorPlaylist1Delete",     "btEditorPlaylist1Clear",
    "btEditorPlaylist2AddPause", "btEditorPlaylist2Delete", "btEditorPlaylist2Clear", "btEditorPlaylist2AdjustStart"};

// The simple panel's rows: label (empty: none) and buttons left to right.
const char* const kEdSimpleLevel[] = {"btSEXS", "btSES", "btSEM", "btSEL", "btSEXL", "btSEXXL", "btSEXXXL"};
const char* const kEdSimplePower[] = {"btSEWatt55", "btSEWatt60", "btSEWatt65", "btSEWatt70",
                                    "btSEWatt75", "btSEWatt80", "btSEWatt85", "btSEWatt90"};
const char* const kEdSimpleSteps[] = {"btSEWattMinus25", "btSEWattMinus10", "btSEWattMinus5", "btSEWattMinus1",
                                    "btSEWattPlus1",   "btSEWattPlus5",   "btSEWattPlus10", "btSEWattPlus25"};
const char* const kEdSimpleRpm[] = {"btSERPM60", "btSERPM70", "btSERPM80", "btSERPM90",
                                  "btSERPM100", "btSERPM110", "btSERPMMinus5", "btSERPMPlus5"};
const char* const kEdSimpleBpm[] = {"btSEBPM50", "btSEBPM60", "btSEBPM70", "btSEBPM80",
                                  "btSEBPM90", "btSEBPM100", "btSEBPMMinus5", "btSEBPMPlus5"};
const char* const kEdSimpleMinutes[] = {"btSEMinMinus300", "btSEMinMinus60", "btSEMinMinus10", "btSEMinMinus1",
                                      "btSEMinPlus1",    "btSEMinPlus10",  "btSEMinPlus60",  "btSEMinPlus300"};
const char* const kEdSimpleActions[] = {"btSEAdd", "btSEDelete", "btSEUp", "btSEDown"};
// The sequence panel's templates: workouts, then sequences in two rows.
const char* const kEdWorkoutTemplates[] = {"iEditorW1", "iEditorW2", "iEditorW3"};
const char* const kEdSequenceTemplates[] = {"iEditorS1", "iEditorS2", "iEditorS3",
                                            "iEditorS4", "iEditorS5", "iEditorS6"};
constexpr float kEdTemplateHeight = 110, kEdTemplateLabelHeight = 24;
// The sequence's name and delete button on the simple editor's stepper.
constexpr float kSequenceStepperHeight = 40;
// The room the stepper's buttons leave the sequence's name at the least.
constexpr float kSequenceNameMinWidth = 100;
// Above, between and below the three template rows: the headings' lines
// (32 and 34) and the gap of 3 between the sequence rows.
constexpr float kEdTemplatesFixed = 32 + 34 + 3;
// Hidden in the low-height variant, where label and edit take their cells.
const char* const kEdSimpleLowHidden[] = {"btSEWatt55", "btSEWatt90", "btSEWattMinus25", "btSERPM60",
                                        "btSERPM110", "btSEBPM50",  "btSEBPM100"};

template <size_t N>
void placeEditorButtonRow(TGeometryStore& s, const char* const (&names)[N], float y, float w, float a) {
  float x = 3;
  for (const char* name : names) {
    if (s.contains(name)) s.setRect(name, {x, y, w, a});
    x += w + 3;
  }
}

}  // namespace

void TEditorPageDesign::layoutRows(TGeometryStore& store) {
  const auto row = [&store](const char* name, float y) {
    if (store.contains(name)) store.setY(name, y);
  };
  for (const char* name : {"lEditorName", "eEditorName", "eEditorSeqComment"}) row(name, nameRowY);
  for (const char* name : kEdHeaderRow) row(name, headerRowY);
  for (const char* name : kEdLegRow)
    if (QString(name) != "teLegDuration" || store.parent(name) != kEdSimple) row(name, legRowY);
  // Back on the page from the simple panel, the duration edit leaves the
  // panel's cell width there.
  if (store.contains("teLegDuration") && store.parent("teLegDuration") != kEdSimple)
    store.setWidth("teLegDuration", legDurationWidth);
  for (const char* name : {"eLegPosition", "eLegComment", "lEditorLegComment"}) row(name, commentRowY);
  // The playlists' tool rows above their grids: the times and the video's
  // alignment on the leg row, the lists' buttons on the comment row.
  for (const char* name : kEdPlaylistTimeRow) row(name, legRowY);
  for (const char* name : kEdPlaylistButtonRow) row(name, commentRowY);
}

TEditorPageLayout::TEditorPageLayout(TGeometryStore& store, TEditorPageLayoutPorts ports)
    : store(store), ports(std::move(ports)) {}

bool TEditorPageLayout::pro() const { return ports.editorMode && ports.editorMode() == proMode; }

bool TEditorPageLayout::has(const QString& name) const { return store.contains(name); }

// The player's playlist grids count only while they stand on this page;
// the editor's own are always its.
bool TEditorPageLayout::grid(const QString& name) const {
  if (name == ownList1 || name == ownList2) return has(name);
  if (name == kEdFiles && has(name) && store.parent(name) == kEdMusic) return true;
  return has(name) && ports.playListsOnPage && ports.playListsOnPage();
}

QString TEditorPageLayout::list(int number) const {
  const QString& player = number == 2 ? kEdList2 : kEdList1;
  const QString& own = number == 2 ? ownList2 : ownList1;
  return has(own) && !grid(player) ? own : player;
}

bool TEditorPageLayout::legDetailsShown() const { return pro() || playlistsHaveEntries(); }

bool TEditorPageLayout::playlistsHaveEntries() const {
  if (!ports.gridRows) return false;
  return (grid(list(1)) && ports.gridRows(1) > 1) || (grid(list(2)) && ports.gridRows(2) > 1);
}

// The page's own rectangles are kept also where no widget shows them; any
// other control the page has not made is left out, never made up.
bool TEditorPageLayout::placed(const QString& name) const {
  return has(name) || name == kEdPage || name == kEdMusic || name == kEdSequence;
}

void TEditorPageLayout::putX(const QString& name, float v) {
  if (placed(name)) store.setX(name, v);
}
void TEditorPageLayout::putY(const QString& name, float v) {
  if (placed(name)) store.setY(name, v);
}
void TEditorPageLayout::putWidth(const QString& name, float v) {
  if (placed(name)) store.setWidth(name, v);
}
void TEditorPageLayout::putHeight(const QString& name, float v) {
  if (placed(name)) store.setHeight(name, v);
}
void TEditorPageLayout::putRect(const QString& name, const TLogicalRect& r) {
  if (placed(name)) store.setRect(name, r);
}

void TEditorPageLayout::putFont(const QString& name, float size) {
  if (has(name)) store.setFontSize(name, size);
}

float TEditorPageLayout::right(const QString& name) const { return store.x(name) + store.width(name); }

float TEditorPageLayout::bottom(const QString& name) const { return store.y(name) + store.height(name); }

void TEditorPageLayout::setVisible(const QString& name, bool shown) {
  if (has(name)) store.setVisible(name, shown);
}

// ---- A. the page ---------------------------------------------------------------------------

void TEditorPageLayout::myResizeEditor() {
  if (!ports.editorTabOffered || !ports.editorTabOffered()) return;
  if (ports.needResizePlayer && ports.needResizePlayer() && ports.myResizePlayer) ports.myResizePlayer();
  mlog::info("MyResize.TiEditor");
  pageExtra = 0;
  layOutSettled();
  // A page with a scroll area grows by what its rows lack and scrolls; the
  // grown page may stack its rows differently, so it is measured again.
  if (has(QString::fromLatin1(TEditorPageDesign::scrollArea))) {
    for (int pass = 0; pass < 3; ++pass) {
      const float lack = shortfall();
      if (lack <= 0.5f) break;
      pageExtra += std::ceil(lack);
      layOutSettled();
    }
  }
  mlog::info("MyResize.TiEditor finished");
}

float TEditorPageLayout::shortfall() const {
  const TGeometryStore& s = store;
  float lack = 0;
  if (s.visible(kEdGrid) && s.parent(kEdGrid) == kEdPage)
    lack = std::max(lack, TEditorPageDesign::leastGridHeight - s.height(kEdGrid));
  if (!pro() && has(kEdSimple) && s.visible(kEdSimple)) {
    // The panel's seven button rows each lack what a row under the least has.
    const float row = has("btSEXS") ? s.height("btSEXS") : TEditorPageDesign::leastButtonRow;
    lack = std::max(lack, 7 * (TEditorPageDesign::leastButtonRow - row));
  }
  return lack;
}

void TEditorPageLayout::layOutSettled() {
  constexpr int kMostPasses = 3;
  for (int pass = 0; pass < kMostPasses; ++pass) {
    const auto before = placesNow();
    layOut();
    if (placesNow() == before) return;
  }
}

std::vector<std::pair<TLogicalRect, bool>> TEditorPageLayout::placesNow() const {
  std::vector<std::pair<TLogicalRect, bool>> places;
  const std::vector<QString> names = store.names();
  places.reserve(names.size());
  for (const QString& name : names) places.emplace_back(store.rect(name), store.visible(name));
  return places;
}

void TEditorPageLayout::layOut() {
  restoreNaturalWidths();
  placePage();
  placeColumn();
  placeHeaderChain();
  placeLegChain();
  placeLegComment();
  rearrangeEditorButtons();
  if (ports.layoutEditorControls) ports.layoutEditorControls();
  fitGridWidth();
  if (store.x("btEditorOpen") < right("btEditorSeqGPX")) narrowHeader();
  else fitLegComment();
  placeLegToPlaylist(4);
  // Without the leg-to-playlist buttons the merge button keeps its place.
  if (has("btLegFillToPlaylist")) putX("btLegMerge", right("btLegFillToPlaylist") + 3);
  placePlaylist1Tools();
  rearrangeEditorPlaylist2();
  if (store.x("teEditorPlaylist1Start") < right("btLegFillToPlaylist")) narrowLegRow();
  placeOtherControls();
  if (!pro()) {
    placeSimpleTopRow();
  } else {
    setVisible("lEditorComment", true);
    setVisible("eEditorComment", true);
  }
  // The design rows overlap on a page narrower than about 2,000: there the
  // professional rows follow each other above the grids instead. The simple
  // editor's leg details (shown once a playlist has entries) do the same
  // left of its panel.
  rowsWrapped = legDetailsShown() && !designRowsFit();
  if (rowsWrapped) pro() ? wrapProRows() : wrapSimpleLegRows();
  // The rows above placed the header chain's sequence controls; those the
  // sequence panel holds go back to it, the page's get their row height.
  if (sequenceControlsInPanel()) {
    placeSequencePanelControls();
  } else {
    putHeight("eEditorSeqName", TEditorPageDesign::rowHeight);
    putHeight("btEditorSeqDelete", TEditorPageDesign::rowHeight);
  }
}

void TEditorPageLayout::placePage() {
  TGeometryStore& s = store;
  const float T = ports.tabControlWidth ? ports.tabControlWidth() : 0;
  putRect(kEdPage, {0, 0, T, 0});
  if (ports.fullscreen && ports.fullscreen()) {
    putY(kEdPage, 0);
  } else {
    if (ports.takeExercisePanel) ports.takeExercisePanel();
    const bool here = !ports.exerciseOnPage || ports.exerciseOnPage();
    if (here) mlog::info("pExercise.parent=tiEditor (" + QString::number(double(s.x(kEdExercise))) + ")");
    putY(kEdPage, here && s.visible(kEdExercise) ? bottom(kEdExercise) : 0);
  }
  putHeight(kEdPage, (ports.tabHeight ? ports.tabHeight() : 0) - s.y(kEdPage));
  // With a scroll area the area takes the page's place on the tab and the
  // page lies on its panel, pageExtra higher (narrower by the bar then).
  const QString area = QString::fromLatin1(TEditorPageDesign::scrollArea);
  if (has(area)) {
    putRect(area, s.rect(kEdPage));
    const float bar = pageExtra > 0 && ports.scrollBarExtent ? ports.scrollBarExtent() : 0;
    putRect(kEdPage, {0, 0, std::max(0.0f, T - bar), s.height(area) + pageExtra});
  }
  putWidth("eLegPosition", TEditorPageDesign::legPositionWidth);
  putWidth("eLegComment", TEditorPageDesign::legCommentWidth);
  putWidth("eEditorAuthor", TEditorPageDesign::authorWidth);
}

void TEditorPageLayout::placeColumn() {
  TGeometryStore& s = store;
  const bool files = grid(kEdFiles);
  // The list's top is the player's (under its fold buttons) also while the
  // player holds it; the column is measured from there.
  float filesY = TEditorPageDesign::playFilesY;
  if (files && ports.setPlayFilesPosY) ports.setPlayFilesPosY();
  if (has(kEdFiles)) filesY = s.y(kEdFiles);
  const float filesHeight = s.height(kEdPage) - filesY - 3;
  // The professional editor's column is as wide as the player makes the
  // list; the simple editor starts from its design column for the sequence
  // panel.
  float filesDesign = TEditorPageDesign::playFilesWidth;
  if (files && !ports.playFilesWidth) {
    // The width the list came with, not the one a narrow page gave it.
    if (!naturalWidths.count(kEdFiles)) naturalWidths[kEdFiles] = s.width(kEdFiles);
    filesDesign = naturalWidths[kEdFiles];
  } else if (files && pro()) filesDesign = ports.playFilesWidth();
  const float filesWidth = columnWidth(filesDesign);
  if (files) putHeight(kEdFiles, filesHeight);
  mlog::info("myResizeEditor " + QString::number(double(filesHeight)));
  // The window's room decides the variant: a page grown to scroll stays compact.
  editorLowHeight = filesHeight - pageExtra < TEditorPageDesign::lowHeightLimit;
  // The simple editor's compact page has no room for the music button and
  // the skip boxes; the page's height decides on every layout, not only
  // when the mode is switched. The pro-mode button stays: it is the
  // rider's only way from the sequence panel to the pro editor.
  if (!pro())
    for (const char* name : {"btEditorMusicMode", "cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"})
      setVisible(name, !editorLowHeight);
  putRect(kEdMusic, {0, TEditorPageDesign::musicY, filesWidth, filesHeight - 27});
  const float lift = editorLowHeight ? 30 : 0;
  putRect(kEdSequence, {0, s.y(kEdMusic) - lift, filesWidth, s.height(kEdMusic) + lift});
  const float modeWidth = (s.width(kEdMusic) - 11) / 2;
  const float modeY = s.height(kEdMusic) - s.height("btEditorProMode") - 5;
  for (const char* name : {"btEditorSequenceMode", "btEditorMusicMode"})
    putRect(name, {3, modeY, modeWidth, s.height(name)});
  for (const char* name : {"btEditorProMode", "btEditorProMode2"})
    putRect(name, {s.width(kEdMusic) - modeWidth - 3, modeY, modeWidth, s.height(name)});
  placeSequencePanel();
  if (files) putRect(kEdFiles, {0, 0, filesWidth, s.height(kEdMusic) - modeButtonHeight() - 6});
  const float T = s.width(kEdPage);
  const float listY = s.y(kEdMusic) + TEditorPageDesign::playlistOffset;
  const float listHeight = s.height(kEdMusic) - TEditorPageDesign::playlistOffset;
  placePlaylistColumn(listY, listHeight);
  if (editorLowHeight) {
    putY(kEdGrid, s.y(kEdSequence));
    putHeight(kEdGrid, s.height(kEdSequence));
    setVisible("lEditorLegComment", false);
  } else {
    putY(kEdGrid, listY);
    putHeight(kEdGrid, listHeight);
    setVisible("lEditorLegComment", !s.visible("btLegFillToPlaylist"));
  }
  putX(kEdGrid, right(kEdMusic) + 5);
  putX("eEditorAuthor", right("lEditorAuthor") + 3);
  // The file buttons' row is the page's top (the simple editor's buttons take their y).
  for (const char* name : {"btEditorOpen", "btEditorSave", "btEditorSaveAs"})
    putY(name, TEditorPageDesign::nameRowY);
  putX("btEditorSaveAs", T - s.width("btEditorSaveAs") - 5);
  putX("btEditorSave", s.x("btEditorSaveAs") - s.width("btEditorSave") - 5);
  putX("btEditorOpen", s.x("btEditorSave") - s.width("btEditorOpen") - 5);
}

// The sequence panel's templates: a row of three workout templates under
// their heading, then two rows of three sequence templates under theirs,
// as high as the panel leaves above its mode button (at most the design's
// 110), as wide as a third of the panel. While the simple editor holds the
// sequence controls, they stack up from the panel's foot and the templates
// take the room between the heading and the stepper.
void TEditorPageLayout::placeSequencePanel() {
  if (sequenceControlsInPanel()) {
    placeSequencePanelControls();
    return;
  }
  TGeometryStore& s = store;
  const float W = s.width(kEdSequence);
  const bool modeShown = has("btEditorProMode2") && s.visible("btEditorProMode2");
  const float foot = (modeShown ? s.y("btEditorProMode2") : s.height(kEdSequence)) - 3;
  const float h = std::clamp((foot - kEdTemplatesFixed) / 3, 0.0f, kEdTemplateHeight);
  const float w = std::max(0.0f, (W - 20) / 3);
  const auto row = [&](const char* const* names, float y) {
    for (int i = 0; i < 3; ++i) putRect(names[i], {5 + i * (w + 5), y, w, h});
  };
  putRect("lEditorExample", {3, 5, std::max(0.0f, W - 6), kEdTemplateLabelHeight});
  row(&kEdWorkoutTemplates[0], 32);
  putRect("lEditorSeqExample", {3, 32 + h + 8, std::max(0.0f, W - 6), kEdTemplateLabelHeight});
  row(&kEdSequenceTemplates[0], 32 + h + 34);
  row(&kEdSequenceTemplates[3], 32 + 2 * h + 37);
}

// The mode buttons' height (all four alike): the play-files list ends above
// them, also where the editor makes only some of them.
float TEditorPageLayout::modeButtonHeight() const {
  for (const char* name : {"btEditorMusicMode", "btEditorSequenceMode", "btEditorProMode"})
    if (has(name)) return store.height(name);
  return 0;
}

bool TEditorPageLayout::sequenceControlsInPanel() const {
  return has("btEditorPrevSeq") && store.parent("btEditorPrevSeq") == kEdSequence;
}

void TEditorPageLayout::placeSequencePanelControls() {
  TGeometryStore& s = store;
  const float W = s.width(kEdSequence);
  const auto bottomAt = [&](const char* name, float foot) { putY(name, foot - s.height(name)); };
  const auto rightAligned = [&](const char* name) { putX(name, W - 3 - s.width(name)); };
  // The top line: the heading across the panel, "Help" at its right end
  // (the heading stops short of it).
  rightAligned("lEditorSeqLeg");
  putY("lEditorSeqLeg", 5);
  putHeight("lEditorSeqLeg", kEdTemplateLabelHeight);
  const float headingEnd = has("lEditorSeqLeg") && s.visible("lEditorSeqLeg") ? s.x("lEditorSeqLeg") - 3 : W - 3;
  putRect("lEditorExample", {3, 5, std::max(0.0f, headingEnd - 3), kEdTemplateLabelHeight});
  fitCaptionFont("lEditorExample", naturalFont("lEditorExample"));
  // The loop row between its two buttons; the skip boxes below it take the
  // label's column.
  putX("btEditorLoopPlus", 3);
  rightAligned("btEditorLoopMinus");
  putX("lEditorLoop", right("btEditorLoopPlus") + 3);
  putWidth("lEditorLoop", std::max(0.0f, s.x("btEditorLoopMinus") - 3 - s.x("lEditorLoop")));
  fitCaptionFont("lEditorLoop", naturalFont("lEditorLoop"));
  float loopFoot = s.height(kEdSequence);
  const bool onProMode = editorLowHeight && has("btEditorProMode2") && s.visible("btEditorProMode2");
  float stepperGap = editorLowHeight ? 10 : 15, stepperHeight = kSequenceStepperHeight;
  // The mode buttons' row as the left column places it.
  const float modeY = s.height(kEdMusic) - s.height("btEditorProMode") - 5;
  if (onProMode) {
    // The compact page: the loop row stands on the pro-mode button.
    putY("btEditorProMode2", modeY);
    loopFoot = modeY - 5;
  } else if (!editorLowHeight) {
    // The mode buttons share their row; without them, the panel's foot.
    const float modeTop = has("btEditorMusicMode")  ? s.y("btEditorMusicMode")
                          : has("btEditorProMode2") ? s.y("btEditorProMode2")
                                                    : s.height(kEdSequence);
    for (const char* name : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"}) {
      putX(name, s.x("lEditorLoop"));
      putWidth(name, s.width("lEditorLoop"));
    }
    bottomAt("cbEditorSkipLastLeg", modeTop - 9);
    bottomAt("cbEditorSkipFirstLeg", s.y("cbEditorSkipLastLeg") - 6);
    loopFoot = s.y("cbEditorSkipFirstLeg") - 5;
  }
  float loopHeight = 0;
  for (const char* name : {"btEditorLoopPlus", "lEditorLoop", "btEditorLoopMinus"})
    if (has(name)) loopHeight = std::max(loopHeight, s.height(name));
  // A compact panel too low for its stack under the heading's line (a
  // ride panel above a small window) packs it: the pro-mode button at the
  // panel's foot (not in the music panel's row, 30 above it), 3 between
  // the rows and the stepper as high as its arrow buttons, so that nothing
  // climbs onto the heading or above the panel's top.
  const float headingFoot = 5 + kEdTemplateLabelHeight;
  if (editorLowHeight && loopFoot - loopHeight - stepperGap - stepperHeight < headingFoot + 3) {
    if (onProMode) {
      putY("btEditorProMode2", s.height(kEdSequence) - s.height("btEditorProMode2") - 5);
      loopFoot = s.y("btEditorProMode2") - 3;
    }
    stepperGap = 3;
    stepperHeight = has("btEditorPrevSeq") ? s.height("btEditorPrevSeq") : TEditorPageDesign::rowHeight;
    // Lower still, the heading's line gives its room: the heading takes no
    // height and "Help" stands left of the pro-mode button on its row (the
    // music button, which shares that row on a taller page, is not on the
    // compact page).
    if (onProMode && loopFoot - loopHeight - stepperGap - stepperHeight < headingFoot + 3) {
      putHeight("lEditorExample", 0);
      if (has("lEditorSeqLeg") && !naturalWidths.count("lEditorSeqLeg"))
        naturalWidths["lEditorSeqLeg"] = s.width("lEditorSeqLeg");
      const TLogicalRect mode = s.rect("btEditorProMode2");
      putRect("lEditorSeqLeg", {3, mode.y, std::clamp(s.width("lEditorSeqLeg"), 0.0f, std::max(0.0f, mode.x - 6)),
                                mode.height});
    }
  }
  float loopTop = loopFoot;
  for (const char* name : {"btEditorLoopPlus", "lEditorLoop", "btEditorLoopMinus"}) {
    bottomAt(name, loopFoot);
    loopTop = std::min(loopTop, s.y(name));
  }
  // The stepper: previous, the sequence's name, next and delete.
  const float stepperFoot = loopTop - stepperGap;
  putHeight("eEditorSeqName", stepperHeight);
  putHeight("btEditorSeqDelete", stepperHeight);
  fitStepperButtons(W);
  putX("btEditorPrevSeq", 3);
  rightAligned("btEditorSeqDelete");
  putX("btEditorNextSeq", s.x("btEditorSeqDelete") - 3 - s.width("btEditorNextSeq"));
  putX("eEditorSeqName", right("btEditorPrevSeq") + 3);
  putWidth("eEditorSeqName", std::max(0.0f, s.x("btEditorNextSeq") - 3 - s.x("eEditorSeqName")));
  for (const char* name : {"btEditorPrevSeq", "eEditorSeqName", "btEditorNextSeq", "btEditorSeqDelete"})
    bottomAt(name, stepperFoot);
  // The nine templates in three rows between the heading and the stepper;
  // never lower than the stepper's top (its name edit is the tallest).
  const float label = s.height("lEditorExample");
  float stepperTop = s.y("btEditorPrevSeq");
  for (const char* name : {"eEditorSeqName", "btEditorNextSeq", "btEditorSeqDelete"})
    if (has(name)) stepperTop = std::min(stepperTop, s.y(name));
  const float free = s.y("btEditorPrevSeq") - label - 3 - kEdTemplateLabelHeight -
                     (editorLowHeight ? (has("btEditorMusicMode") ? s.height("btEditorMusicMode") : 0) : 40);
  const float fit = stepperTop - 3 - (label + 8 + 10 + kEdTemplateLabelHeight + 3);
  const float h = std::clamp(std::min(free, fit) / 3, 0.0f, kEdTemplateHeight);
  const float w = std::max(0.0f, (W - 20) / 3);
  const auto row = [&](const char* const* names, float y) {
    for (int i = 0; i < 3; ++i) putRect(names[i], {5 + i * (w + 5), y, w, h});
  };
  row(&kEdWorkoutTemplates[0], label + 8);
  // A panel too low for the templates keeps the stepper and the loop row:
  // the sequence templates' heading then takes no room above them.
  const float seqLabelTop = label + 8 + h + 10;
  const bool headingFits = seqLabelTop + kEdTemplateLabelHeight + 3 <= stepperTop;
  putRect("lEditorSeqExample",
          {3, seqLabelTop, std::max(0.0f, W - 6), headingFits ? kEdTemplateLabelHeight : 0.0f});
  row(&kEdSequenceTemplates[0], bottom("lEditorSeqExample"));
  row(&kEdSequenceTemplates[3], bottom("lEditorSeqExample") + h + 3);
}

// A narrow sequence panel leaves the sequence's name little room between
// the arrows at the buttons' design widths: the arrows and the delete
// button give up what the name lacks of its least width, each by its share
// of the room beyond what its caption needs (a caption that is not
// measured keeps its button's width); the next layout gives the widths back.
void TEditorPageLayout::fitStepperButtons(float panelWidth) {
  const char* const buttons[] = {"btEditorPrevSeq", "btEditorNextSeq", "btEditorSeqDelete"};
  float widths = 0, slack = 0;
  const auto spare = [&](const char* name) {
    const float need = std::ceil(captionWidth(name));
    return need > 0 ? std::max(0.0f, store.width(name) - need) : 0.0f;
  };
  for (const char* name : buttons) {
    if (!has(name)) continue;
    widths += store.width(name);
    slack += spare(name);
  }
  // Three apart from each other and from the panel's edges.
  const float lacks = kSequenceNameMinWidth - (panelWidth - 5 * 3 - widths);
  if (lacks <= 0 || slack <= 0) return;
  const float share = std::min(1.0f, lacks / slack);
  for (const char* name : buttons) {
    if (!has(name) || spare(name) <= 0) continue;
    if (!naturalWidths.count(name)) naturalWidths[name] = store.width(name);
    putWidth(name, store.width(name) - share * spare(name));
  }
}

void TEditorPageLayout::placePlaylistColumn(float listY, float listHeight) {
  TGeometryStore& s = store;
  const QString list1 = list(1), list2 = list(2);
  const float T = s.width(kEdPage);
  if (list1 == ownList1 && grid(list1)) putWidth(list1, listWidth(list1));
  if (grid(list1)) putRect(list1, {T - 2 * s.width(list1), listY, s.width(list1), listHeight});
  if (!grid(list2)) return;
  putY(list2, listY);
  putHeight(list2, listHeight);
  // The player's second grid keeps the player's x; the editor's own stands
  // right of the first, to the page's edge.
  if (list2 != ownList2) return;
  const float x = grid(list1) ? right(list1) : T - s.width(list2);
  putX(list2, x);
  putWidth(list2, T - x);
}

void TEditorPageLayout::placeHeaderChain() {
  TGeometryStore& s = store;
  putX("cbEditorMaxRatio", right("eEditorAuthor") + 3);
  putX("cbLegSequence", right("cbEditorMaxRatio") + 8);
  // The sequence's name fills the room the chain leaves after the number.
  const float nameRoom = std::max(0.0f, s.width("eEditorAuthor") - 16);
  putRect("eEditorSeqName", {right("cbLegSequence") + 3, s.y("eEditorSeqName"), nameRoom,
                               s.height("eEditorSeqName")});
  putX("cbEditorSeqLoops", right("cbLegSequence") + 3 + nameRoom + 3);
  putX("btEditorSeqNew", right("cbEditorSeqLoops") + 3);
  putX("btEditorSeqDelete", right("btEditorSeqNew") + 3);
  putX("btEditorSeqUnloop", right("btEditorSeqNew") + 3 + s.width("btEditorSeqDelete") + 3);
  putX("btLegClear", right("btEditorSeqUnloop") + 3);
  putX("btEditorSeqGPX", right("btLegClear") + 3);
  putX("eEditorSeqComment", s.x("cbLegSequence"));
  putWidth("eEditorSeqComment", right("btEditorSeqGPX") - s.x("eEditorSeqComment"));
  // The workout's name stands left of the sequence comment, over the author.
  putX("lEditorName", s.x("lEditorAuthor"));
  putWidth("lEditorName", s.width("lEditorAuthor"));
  putX("eEditorName", s.x("eEditorAuthor"));
  putWidth("eEditorName", s.x("eEditorSeqComment") - 3 - s.x("eEditorName"));
}

void TEditorPageLayout::placeLegChain() {
  TGeometryStore& s = store;
  putX("cbLegLevel", s.x(kEdGrid));
  const char* const chain[] = {"cbLegLevel", "cbLegRatio", "cbLegRPM", "cbLegBPMMin", "cbLegBPMmax"};
  for (size_t i = 1; i < std::size(chain); ++i) putX(chain[i], right(chain[i - 1]) + 3);
  // The duration edit keeps its room in the chain (the simple panel may hold it).
  if (pro() || s.parent("teLegDuration") != kEdSimple) putX("teLegDuration", right("cbLegBPMmax") + 3);
  putX("btLegNew", right("cbLegBPMmax") + 3 + s.width("teLegDuration") + 3);
  putX("btLegDelete", right("btLegNew") + 3);
  putX("btLegMerge", right("btLegDelete") + 3);
}

void TEditorPageLayout::placeLegComment() {
  TGeometryStore& s = store;
  putX("eLegPosition", s.x(kEdGrid));
  if (s.visible("eLegPosition")) {
    putX("eLegComment", right("eLegPosition") + 3);
    putY("eLegComment", s.y("eLegPosition"));
  } else {
    putX("eLegComment", s.x("eEditorComment"));
    putY("eLegComment", bottom("eEditorComment") + 2);
  }
}

void TEditorPageLayout::fitLegComment() {
  TGeometryStore& s = store;
  if (s.visible("eLegPosition"))
    putWidth("eLegComment", right("cbLegBPMmax") + 3 - s.x("eLegComment") - 3);
  else
    putWidth("eLegComment", s.width("eEditorComment"));
}

void TEditorPageLayout::fitGridWidth() {
  TGeometryStore& s = store;
  const bool list1Shown = grid(list(1)) && s.visible(list(1));
  float width;
  if (s.visible(kEdSimple) && !list1Shown)
    width = s.width(kEdPage) - s.width(kEdSimple) - s.x(kEdGrid);
  else
    width = (grid(list(1)) ? s.x(list(1)) : s.width(kEdPage)) - s.x(kEdGrid);
  putWidth(kEdGrid, width);
  if (editorLowHeight) keepGridBelowFileButtons();
  const double zoom = ports.zoom ? ports.zoom() : 0;
  if (std::fabs(width - gridColumnsWidth) > TEditorPageDesign::gridColumnSlack || zoom != gridColumnsZoom) {
    gridColumnsWidth = width;
    gridColumnsZoom = zoom;
    if (ports.setEditorGridColumnWidths) ports.setEditorGridColumnWidths();
  }
}

// The low-height grid starts as high as the sequence panel; on a page so
// narrow that the file buttons stand over the grid it starts below them.
void TEditorPageLayout::keepGridBelowFileButtons() {
  const float left = store.x(kEdGrid), gridRight = right(kEdGrid);
  float top = store.y(kEdSequence);
  for (const char* name : kEdFileButtons)
    if (has(name) && store.visible(name) && right(name) > left && store.x(name) < gridRight)
      top = std::max(top, bottom(name) + 3);
  putY(kEdGrid, top);
  putHeight(kEdGrid, bottom(kEdSequence) - top);
}

void TEditorPageLayout::narrowHeader() {
  const float d = (right("btEditorSeqGPX") - store.x("btEditorOpen") + 6) / 2;
  // A page too narrow for the whole chain leaves the author edit empty, not
  // negative (the chain would run back over itself).
  putWidth("eEditorAuthor", std::max(0.0f, store.width("eEditorAuthor") - d));
  placeHeaderChain();
  rearrangeEditorButtons();
  if (ports.layoutEditorControls) ports.layoutEditorControls();
  fitLegComment();
  putWidth("btEditorPlaylist1AddPause", TEditorPageDesign::compactButtonWidth);
  putFont("btEditorPlaylist1AddPause", 12);
  for (const char* name : {"btEditorPlaylist2AddPause", "btEditorPlaylist2AdjustStart"}) {
    putWidth(name, TEditorPageDesign::compactButtonWidth);
    putFont(name, 12);
  }
  for (const char* name :
       {"teLegDuration", "teEditorPlaylist1Start", "teEditorPlaylist1Duration", "teEditorPlaylist2Duration",
        "teEditorPlaylist2Start"})
    putFont(name, 14);
  for (const char* name : {"btPlayer_DisplayAudioInfo", "btPlayer_DisplayVideoInfo", "btPlayer_DisplayLyrics"})
    if (has(name)) putFont(name, 10);
  compact = true;
  if (ports.compactCaptions) ports.compactCaptions();
}

// The buttons that fit the leg to the playlist follow the leg's own buttons
// (which stand right of the duration edit), not the heart rate: there they
// would lie over the duration, "+ Leg" and "- Leg".
void TEditorPageLayout::placeLegToPlaylist(float gap) {
  putX("btLegDownToNextEnd", (has("btLegDelete") ? right("btLegDelete") : right("cbLegBPMmax")) + gap);
  putX("btLegToNextEnd", right("btLegDownToNextEnd") + 3);
  putX("btLegFillToPlaylist", right("btLegToNextEnd") + 3);
}

void TEditorPageLayout::placePlaylist1Tools() {
  TGeometryStore& s = store;
  const float listRight = grid(list(1)) ? right(list(1)) : s.width(kEdPage);
  putX("btEditorPlaylist1Clear", listRight - s.width("btEditorPlaylist1Clear") - 10);
  putX("btEditorPlaylist1Delete", s.x("btEditorPlaylist1Clear") - s.width("btEditorPlaylist1Delete") - 3);
  if (pro()) {
    putX("btEditorAutoMusic", s.x("btEditorPlaylist1Delete") - s.width("btEditorAutoMusic") - 3);
    placeAddPause1();
  }
  const auto placeTimes = [&] {
    putX("teEditorPlaylist1Duration", listRight - s.width("teEditorPlaylist1Duration") - 10);
    putX("teEditorPlaylist1Start", s.x("teEditorPlaylist1Duration") - s.width("teEditorPlaylist1Start") - 3);
  };
  placeTimes();
  if (s.x("teEditorPlaylist1Start") < right("btLegMerge")) {
    putWidth("teEditorPlaylist1Start", TEditorPageDesign::shortTimeEditWidth);
    putWidth("teEditorPlaylist1Duration", TEditorPageDesign::shortTimeEditWidth);
    placeTimes();
  }
}

// Left of the music button; where the editor has none, left of Delete.
void TEditorPageLayout::placeAddPause1() {
  const char* before = has("btEditorAutoMusic") ? "btEditorAutoMusic" : "btEditorPlaylist1Delete";
  putX("btEditorPlaylist1AddPause", store.x(before) - store.width("btEditorPlaylist1AddPause") - 3);
}

void TEditorPageLayout::narrowLegRow() {
  TGeometryStore& s = store;
  const float e = (right("btLegFillToPlaylist") - s.x("teEditorPlaylist1Start") + 6) / 2;
  putWidth("eLegPosition", s.width("eLegPosition") - e);
  if (s.visible("eLegPosition")) {
    putX("eLegComment", right("eLegPosition") + 3);
    putY("eLegComment", s.y("eLegPosition"));
    putWidth("eLegComment", right("cbLegBPMmax") + 3 - s.x("eLegComment") - 3 - e);
  } else {
    putX("eLegComment", s.x("eEditorComment"));
    putY("eLegComment", bottom("eEditorComment") + 2);
    putWidth("eLegComment", s.width("eEditorComment"));
  }
  placeLegToPlaylist(9);
}

// The editor's controls no rule above names follow the leg comment on its row.
void TEditorPageLayout::placeOtherControls() {
  TGeometryStore& s = store;
  float x = right("eLegComment") + 3;
  for (const char* name : kEdOtherControls) {
    // The simple editor's sequence panel holds its own.
    if (!has(name) || store.parent(name) == kEdSequence) continue;
    putX(name, x);
    putY(name, TEditorPageDesign::commentRowY);
    if (s.visible(name)) x = right(name) + 3;
  }
}

void TEditorPageLayout::placeSimpleTopRow() {
  TGeometryStore& s = store;
  // The comment gets what the top row leaves (nothing on a narrow compact
  // page); the professional editor, which places it on a row of its own,
  // starts again from the width the editor made it with.
  if (has("eEditorComment") && !naturalWidths.count("eEditorComment"))
    naturalWidths["eEditorComment"] = s.width("eEditorComment");
  const float x0 = s.x("eEditorAuthor");
  const float nameY = TEditorPageDesign::nameRowY;
  // The comment runs to 19 before the point two button widths left of the
  // open button's place (where the simple editor's file buttons begin).
  const TLogicalRect open = openPlace();
  const float limit = open.x - 2 * open.width - 19;
  const float typesWidth = 3 + s.width("cbEditorLevel") + 2 + s.width("cbEditorType");
  // Left of the file buttons the row has no room for a name: it takes the
  // row below them.
  if (limit - x0 - typesWidth < kSimpleNameMinWidth) {
    placeSimpleRowsUnderFileButtons(typesWidth);
    return;
  }
  const auto placeName = [&](float width) {
    putRect("lEditorName", {s.x("lEditorAuthor"), nameY, s.width("lEditorAuthor"), s.height("lEditorName")});
    putRect("eEditorName", {x0, nameY, std::clamp(width, 0.0f, std::max(0.0f, limit - x0 - typesWidth)),
                            s.height("eEditorName")});
    putRect("cbEditorLevel", {right("eEditorName") + 3, nameY, s.width("cbEditorLevel"), s.height("cbEditorLevel")});
    putRect("cbEditorType", {right("cbEditorLevel") + 2, nameY, s.width("cbEditorType"), s.height("cbEditorType")});
  };
  if (editorLowHeight) {
    // The compact page's grid and sequence panel take the author's row: the
    // comment follows the type on the name row while it has room there.
    placeName(220);
    placeSimpleComment(right("cbEditorType") + 8, nameY, limit);
    return;
  }
  // The comment takes the author's place; a long one gives 30 % to the name.
  float commentWidth = std::max(0.0f, limit - x0);
  const float shift = commentWidth > 250 ? commentWidth * 0.3f : 0;
  commentWidth -= shift;
  placeName(220 + shift);
  putRect("lEditorComment", {s.x("lEditorAuthor") + shift, s.y("eEditorAuthor"), s.width("lEditorAuthor"),
                             s.height("lEditorComment")});
  putRect("eEditorComment", {x0 + shift, s.y("eEditorAuthor"), commentWidth, s.height("eEditorComment")});
  setVisible("lEditorComment", true);
  setVisible("eEditorComment", true);
}

// The name, level and type on the row under the file buttons: from the
// page's left edge where the row lies above the left column, else right of
// it; lower than the file buttons where those reaching into the row leave
// it too little room. The left column gives up the low-height variant's
// lift into that row, and the grids start below it. The comment follows
// the type where it has room, else (on a page that is not low) it stands
// on the next row beside the column, left of the simple panel, or is left out.
bool TEditorPageLayout::placeSimpleComment(float labelX, float y, float end) {
  const TGeometryStore& s = store;
  const float editX = labelX + s.width("lEditorComment") + 3;
  const bool room = end - editX >= kSimpleCommentMinWidth;
  putRect("lEditorComment", {labelX, y, s.width("lEditorComment"), s.height("lEditorComment")});
  putRect("eEditorComment", {editX, y, std::max(0.0f, end - editX), s.height("eEditorComment")});
  setVisible("lEditorComment", room);
  setVisible("eEditorComment", room);
  return room;
}

void TEditorPageLayout::placeSimpleRowsUnderFileButtons(float typesWidth) {
  TGeometryStore& s = store;
  if (editorLowHeight) {
    putRect(kEdSequence, s.rect(kEdMusic));
    placeSequencePanel();
  }
  const float rowHeight = TEditorPageDesign::rowHeight;
  const auto start = [&](float y) { return y + rowHeight + 3 > s.y(kEdMusic) ? right(kEdMusic) + 5 : 3.0f; };
  // A row ends before the file buttons, the fold button and the simple
  // panel that reach into it.
  const auto rowEnd = [&](float y, float x0) {
    float end = s.width(kEdPage) - 3;
    const auto block = [&](const QString& name) {
      if (has(name) && s.visible(name) && s.y(name) < y + rowHeight + 3 && bottom(name) + 3 > y && right(name) > x0)
        end = std::min(end, s.x(name) - 3);
    };
    for (const char* name : kEdFileButtons) block(name);
    block(kEdFold);
    block(kEdSimple);
    // The playlist column's tools stand above its lists once they show.
    if (legDetailsShown() && has(kEdSimple) && simpleColumnX() > x0) end = std::min(end, simpleColumnX() - 3);
    return end;
  };
  // The name's label takes no more than its caption needs (its design
  // width is the professional editor's author label's).
  if (has("lEditorName") && !naturalWidths.count("lEditorName"))
    naturalWidths["lEditorName"] = s.width("lEditorName");
  const float labelNeed = captionWidth("lEditorName");
  if (labelNeed > 0 && labelNeed < s.width("lEditorName")) putWidth("lEditorName", std::ceil(labelNeed));
  const float labelWidth = s.width("lEditorName") + 3;
  const auto nameRoom = [&](float y) { return rowEnd(y, start(y)) - start(y) - labelWidth - typesWidth; };
  float y = TEditorPageDesign::headerRowY;
  float below = y;
  for (const char* name : kEdFileButtons)
    if (has(name) && s.visible(name)) below = std::max(below, bottom(name) + 3);
  // Where neither row has room for a name the roomier one takes the row.
  if (nameRoom(y) < kSimpleNameMinWidth && nameRoom(below) > nameRoom(y)) y = below;
  const float x0 = start(y), end = rowEnd(y, x0);
  const float nameX = x0 + labelWidth;
  float nameWidth = std::clamp(end - nameX - typesWidth, 0.0f, 220.0f);
  // Where the level and type leave the name too little room, the three
  // share the row: the name keeps up to its least width, the choices narrow.
  if (nameWidth < kSimpleNameMinWidth) nameWidth = std::clamp((end - nameX) / 2, 0.0f, kSimpleNameMinWidth);
  float level = s.width("cbEditorLevel"), type = s.width("cbEditorType");
  const float room = std::max(0.0f, end - nameX - 5);
  const bool measured = textWidth("cbEditorLevel") > 0 && textWidth("cbEditorType") > 0 && textWidth("eEditorName") > 0;
  if (measured && (room - nameWidth < level + type || std::ceil(textWidth("eEditorName")) > nameWidth)) {
    // The choices give the name what it lacks down to what their current
    // items need; where the three texts need more than the row, the three
    // take a smaller font (down to kSimpleRowLeastFont) until they fit.
    // Room left goes to the choices up to their design widths, then to the
    // name (up to its 220).
    const char* const texts[] = {"eEditorName", "cbEditorLevel", "cbEditorType"};
    const float levelDesign = level, typeDesign = type;
    const auto need = [&](const char* name, float most) { return std::min(most, std::ceil(textWidth(name))); };
    const auto wanted = [&] {
      return need("eEditorName", 220.0f) + need("cbEditorLevel", levelDesign) + need("cbEditorType", typeDesign);
    };
    // Their fonts come back with the next layout.
    for (const char* name : texts) naturalFont(name);
    float size = naturalFont("eEditorName");
    while (size > kSimpleRowLeastFont && wanted() > room) {
      size = std::max(kSimpleRowLeastFont, size - 0.5f);
      for (const char* name : texts) putFont(name, size);
    }
    const float levelNeed = need("cbEditorLevel", levelDesign), typeNeed = need("cbEditorType", typeDesign);
    const float spare = room - wanted();
    if (spare >= 0) {
      const float slack = (levelDesign - levelNeed) + (typeDesign - typeNeed);
      const float toChoices = std::min(spare, slack);
      level = levelNeed + (slack > 0 ? toChoices * (levelDesign - levelNeed) / slack : 0);
      type = typeNeed + (slack > 0 ? toChoices * (typeDesign - typeNeed) / slack : 0);
      nameWidth = std::min(220.0f, room - level - type);
    } else {
      // Not even the least font holds them: the name keeps its least
      // width, the choices narrow alike by their needs.
      nameWidth = std::min(nameWidth, std::max(0.0f, room));
      const float scale = std::max(0.0f, room - nameWidth) / std::max(1.0f, levelNeed + typeNeed);
      level = levelNeed * std::min(1.0f, scale);
      type = typeNeed * std::min(1.0f, scale);
    }
  } else if (room - nameWidth < level + type) {
    // A row narrower than the two choices narrows them alike.
    const float scale = std::max(0.0f, room - nameWidth) / (level + type);
    level *= scale;
    type *= scale;
  }
  // Narrowed, they get their width back on the next layout.
  for (const char* name : {"cbEditorLevel", "cbEditorType"})
    if (has(name) && !naturalWidths.count(name)) naturalWidths[name] = s.width(name);
  putRect("lEditorName", {x0, y, s.width("lEditorName"), s.height("lEditorName")});
  putRect("eEditorName", {nameX, y, nameWidth, s.height("eEditorName")});
  putRect("cbEditorLevel", {right("eEditorName") + 3, y, level, s.height("cbEditorLevel")});
  putRect("cbEditorType", {right("cbEditorLevel") + 2, y, type, s.height("cbEditorType")});
  float rowBottom = y + rowHeight;
  float labelX = right("cbEditorType") + 8, commentY = y, commentEnd = end;
  // The leg's details, once shown, take the next row themselves.
  if (commentEnd - (labelX + s.width("lEditorComment") + 3) < kSimpleCommentMinWidth && !editorLowHeight &&
      !legDetailsShown()) {
    commentY = y + TEditorPageDesign::rowPitch;
    labelX = start(commentY);
    commentEnd = rowEnd(commentY, labelX);
  }
  if (placeSimpleComment(labelX, commentY, commentEnd)) rowBottom = std::max(rowBottom, commentY + rowHeight);
  // The legs grid starts below the rows and keeps its foot.
  if (s.y(kEdGrid) < rowBottom + 3) {
    const float foot = bottom(kEdGrid);
    putY(kEdGrid, rowBottom + 3);
    putHeight(kEdGrid, std::max(0.0f, foot - s.y(kEdGrid)));
  }
}

// ---- B. file buttons -----------------------------------------------------------------------

TLogicalRect TEditorPageLayout::openPlace() const {
  const TGeometryStore& s = store;
  // An editor without an open button: the place it would have left of Save.
  return has("btEditorOpen") ? s.rect("btEditorOpen")
                             : TLogicalRect{s.x("btEditorSave") - s.width("btEditorSave") - 5, s.y("btEditorSave"),
                                            s.width("btEditorSave"), s.height("btEditorSave")};
}

void TEditorPageLayout::rearrangeEditorButtons() {
  TGeometryStore& s = store;
  updateEditorPlaylistButtons();
  if (!pro()) {
    // The simple editor's buttons take the open button's place; an editor
    // without one gives them the place it would have left of Save (else
    // they shrink to nothing at the page's left edge).
    const TLogicalRect open = openPlace();
    for (const char* name : {"btEditorUpload", "btEditorAutoMusic2", "btEditorGroupSession"})
      putRect(name, {s.x(name), open.y, open.width, open.height});
    putX("btEditorUpload", open.x);
    putX("btEditorAutoMusic2", s.x("btEditorUpload") - s.width("btEditorAutoMusic2") - 3);
    putX("btEditorGroupSession", s.x("btEditorAutoMusic2") - s.width("btEditorGroupSession") - 3);
  } else {
    const float T = s.width(kEdPage);
    putRect("btEditorUpload", {T - 40 - 5, s.y("btEditorUpload"), 40, 30});
    putRect("btEditorGroupSession", {s.x("btEditorUpload") - 40 - 5, s.y("btEditorProMode") - 15, 40, 30});
    putY("btEditorUpload", s.y("btEditorGroupSession"));
    putRect("btEditorAutoMusic", {s.x("btEditorPlaylist1Delete") - 40 - 3, s.y("btEditorPlaylist1AddPause"), 40,
                                    s.height("btEditorPlaylist1AddPause")});
    placeAddPause1();
  }
  rearrangeSimpleEditorPanel();
}

// ---- C. the first playlist -----------------------------------------------------------------

void TEditorPageLayout::updateEditorPlaylistButtons() {
  const bool shown = legDetailsShown();
  if (grid(list(1))) store.setVisible(list(1), shown);
  for (const char* name : kEdPlaylist1Tools) setVisible(name, shown);
  if (ports.showLegEditDetails) ports.showLegEditDetails(shown);
}

// ---- D. the second playlist's tools --------------------------------------------------------

void TEditorPageLayout::rearrangeEditorPlaylist2() {
  TGeometryStore& s = store;
  const QString duration = QStringLiteral("teEditorPlaylist2Duration");
  const bool durationEnabled =
      has(duration) && (ports.enabled ? ports.enabled(duration) : s.visible(duration));
  setVisible("teEditorPlaylist2Start", pro() || durationEnabled);
  setVisible("teEditorPlaylist2Duration", pro() || durationEnabled);
  setVisible("btEditorPlaylist2DownToNextEnd", pro());
  setVisible("btEditorPlaylist2ToNextEnd", pro());
  setVisible("btEditorPlaylist2Delete", !s.visible(kEdSimple));
  setVisible("btEditorPlaylist2Clear", !s.visible(kEdSimple));
  const float x0 = grid(list(2)) ? s.x(list(2)) : s.x(list(1));
  // The rows end at the page's edge, or before the fold button standing there.
  const float rowEnd = has(kEdFold) && s.visible(kEdFold) ? s.x(kEdFold) - 3 : s.width(kEdPage);
  const auto chain = [&](std::initializer_list<const char*> names) {
    // A list narrower than its row of tools: the row starts further left,
    // so that it ends on the page.
    float total = 0;
    for (const char* name : names)
      if (has(name) && s.visible(name)) total += s.width(name) + 3;
    float x = std::max(0.0f, std::min(x0, rowEnd - (total - 3)));
    // A tool the editor has not made leaves no gap in its row.
    for (const char* name : names) {
      if (!has(name)) continue;
      putX(name, x);
      x = right(name) + 3;
    }
  };
  chain({"teEditorPlaylist2Start", "teEditorPlaylist2Duration", "btEditorPlaylist2DownToNextEnd",
         "btEditorPlaylist2ToNextEnd"});
  // The alignment buttons share the list's width with its two times: their
  // captions take the compact size, as the narrow header's "+P".
  for (const char* name : {"btEditorPlaylist2DownToNextEnd", "btEditorPlaylist2ToNextEnd"})
    putFont(name, kEdCompactFont);
  chain({"btEditorPlaylist2AddPause", "btEditorPlaylist2Delete", "btEditorPlaylist2Clear",
         "btEditorPlaylist2AdjustStart"});
}

// ---- the simple editor's panel -------------------------------------------------------------

void TEditorPageLayout::rearrangeSimpleEditorPanel() {
  placeSimplePanel();
  // The panel lies over the playlist column: its buttons stay on top.
  if (store.visible(kEdSimple)) store.bringToFront(kEdSimple);
  const float W = store.width(kEdSimple), H = store.height(kEdSimple);
  const float w7 = (W - 27) / 7;
  const float w8 = (W - 30) / 8;
  float a = editorLowHeight ? (H + 2 - 88) / 7 : (H - 69 - 28 - 110) / 7;
  placeSimpleRows(w7, w8, a);
  // The rule's row height leaves the labels' own heights out: where the
  // last row would run past the panel's foot, the seven button rows give
  // up the overflow between them.
  const QString last = has("btSEAdd") ? QStringLiteral("btSEAdd") : QStringLiteral("btSEMinMinus300");
  const float overflow = has(last) ? bottom(last) - (H - 3) : 0;
  if (overflow > 0) {
    a = std::max(0.0f, a - overflow / 7);
    placeSimpleRows(w7, w8, a);
  }
  placeSimpleEdits(w8);
  setSimpleFonts(w8);
  fitSimpleLabels(w8);
}

// A row's label that its cell cannot hold at the least font reaches into
// the gap before the next cell; the duration's label, whose edit follows
// it, takes the second cell as well, and the edit moves one cell on.
void TEditorPageLayout::fitSimpleLabels(float w8) {
  if (!ports.captionFits) return;
  TGeometryStore& s = store;
  const auto fits = [&](const char* name) { return ports.captionFits(name, s.width(name), s.height(name)); };
  for (const char* name : {"lSEFTPWatt", "lSERPM", "lSEBPM", "lSEMin"})
    if (has(name) && !fits(name)) putWidth(name, w8 + 2);
  if (!has("lSEMin") || fits("lSEMin") || !has("teLegDuration") || s.parent("teLegDuration") != kEdSimple ||
      !has("btSEWattMinus5"))
    return;
  putWidth("lSEMin", 2 * w8 + 3);
  putX("teLegDuration", s.x("btSEWattMinus5"));
}

float TEditorPageLayout::simpleColumnX() const {
  if (!simpleOverBothLists) return store.x(kEdSimple);
  // The video list's column, where its tools stand above the panel.
  float x = store.x(list(2));
  for (const char* const* row : {&kEdPlaylistTimeRow[0], &kEdPlaylistButtonRow[4]})
    for (size_t i = 0; i < 4; ++i)
      if (has(row[i]) && store.visible(row[i]) && store.parent(row[i]) == kEdPage) x = std::min(x, store.x(row[i]));
  return x;
}

void TEditorPageLayout::placeSimplePanel() {
  TGeometryStore& s = store;
  simpleOverBothLists = false;
  const float R = s.width(kEdPage);
  // The playlist's width is read also while the player holds the grid.
  const float list1 = has(list(1)) ? s.width(list(1)) : TEditorPageDesign::playListWidth;
  // Every layout starts from the width the editor made the panel with: a
  // width an earlier, narrower page or a filled playlist gave it is not
  // kept on a page that has room for the whole panel.
  if (has(kEdSimple) && !naturalWidths.count(kEdSimple)) naturalWidths[kEdSimple] = s.width(kEdSimple);
  if (playlistsHaveEntries() && grid(list(2))) {
    putWidth(kEdSimple, s.width(list(2)));
    // A video list too narrow for the panel's cells (a narrow page) gives
    // the panel the first list's column as well: it lies over both lists,
    // which show when it is folded away.
    const float least = TEditorPageDesign::simplePanelLeastWidth;
    const bool videos = ports.playList2HasEntries && ports.playList2HasEntries();
    simpleOverBothLists =
        videos && s.width(list(2)) < least && grid(list(1)) && s.visible(list(1)) && s.x(list(1)) < s.x(list(2));
    if (simpleOverBothLists) putWidth(kEdSimple, R - s.x(list(1)));
  } else if (has(kEdSimple)) {
    putWidth(kEdSimple, R - 3 * list1 < 400 ? std::max(list1, R - list1 - 400) : naturalWidths[kEdSimple]);
    // Beside the empty lists the legs grid keeps its columns' least width
    // where the panel's cells can give way (down to their least font); the
    // video list under the panel keeps to it.
    const float least = TEditorPageDesign::simplePanelLeastWidth;
    const float forGrid = R - s.x(kEdGrid) - TEditorPageDesign::legsGridLeastWidth;
    if (!pro() && s.width(kEdSimple) > forGrid && s.width(kEdSimple) > least) {
      putWidth(kEdSimple, std::max(least, forGrid));
      if (list(2) == ownList2 && grid(list(2))) {
        putX(list(2), R - s.width(kEdSimple));
        putWidth(list(2), s.width(kEdSimple));
      }
    }
  }
  putX(kEdSimple, R - s.width(kEdSimple));
  const bool entries = ports.playList2HasEntries && ports.playList2HasEntries() && grid(list(2));
  if (entries) {
    putHeight(kEdSimple, s.height(list(2)) + 2);
    putY(kEdSimple, s.y(list(2)) - 1);
    putX(kEdFold, s.width(kEdPage) - s.width(kEdFold) - 5);
    putY(kEdFold, s.y(kEdMusic) - 10);
    setVisible(kEdFold, !pro());
    if (ports.setFoldImage) ports.setFoldImage(s.visible(kEdSimple) ? "BrowserForwardA" : "BrowserBackwardA");
  } else {
    putHeight(kEdSimple, s.height(kEdMusic));
    putY(kEdSimple, s.y(kEdMusic));
    setVisible(kEdFold, false);
  }
}

void TEditorPageLayout::placeSimpleRows(float w7, float w8, float a) {
  TGeometryStore& s = store;
  const bool low = editorLowHeight;
  putRect("lSELevel", {3, 3, s.width(kEdSimple) - 6, s.height("lSELevel")});
  setVisible("lSELevel", !low);
  placeEditorButtonRow(s, kEdSimpleLevel, low ? 3 : bottom("lSELevel") + 3, w7, a);
  // The labels take the first cell; the edits stand in the second.
  for (const char* name : {"lSEFTPWatt", "lSERPM", "lSEBPM", "lSEMin"}) putWidth(name, w8);
  // The normal variant's label heights, set before the rows measure from
  // them (the edits' step sets them again): a second pass moves nothing.
  if (!low) {
    putHeight("lSEFTPWatt", TEditorPageDesign::simpleLabelHeight);
    putHeight("lSERPM", 30);
    putHeight("lSEBPM", 30);
  }
  putX("lSEFTPWatt", 3);
  putY("lSEFTPWatt", bottom("btSEXS") + 12);
  placeEditorButtonRow(s, kEdSimplePower, low ? s.y("lSEFTPWatt") : bottom("lSEFTPWatt") + 6, w8, a);
  placeEditorButtonRow(s, kEdSimpleSteps, bottom("btSEWatt55") + 3, w8, a);
  putX("lSERPM", 3);
  putY("lSERPM", bottom("btSEWattPlus25") + 10);
  placeEditorButtonRow(s, kEdSimpleRpm, low ? s.y("lSERPM") : bottom("lSERPM") + 3, w8, a);
  putX("lSEBPM", 3);
  putY("lSEBPM", bottom("btSERPM60") + 10);
  placeEditorButtonRow(s, kEdSimpleBpm, low ? s.y("lSEBPM") : bottom("lSEBPM") + 3, w8, a);
  putX("lSEMin", 3);
  putY("lSEMin", bottom("btSEBPM50") + 10);
  placeEditorButtonRow(s, kEdSimpleMinutes, bottom("lSEMin") + 3, w8, a);
  placeEditorButtonRow(s, kEdSimpleActions, bottom("btSEMinMinus300") + 3, 2 * w8 + 3, a);
  for (const char* name : kEdSimpleLowHidden) setVisible(name, !low);
  if (!low) return;
  const float skip = 2 * (w8 + 3);
  putX("btSEWatt60", s.x("btSEWatt55") + skip);
  putX("btSERPM70", s.x("btSERPM60") + skip);
  putX("btSEBPM60", s.x("btSEBPM50") + skip);
  // The rest of each row follows its moved second button.
  const auto follow = [&](const char* const* names, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) putX(names[i], right(names[i - 1]) + 3);
  };
  follow(kEdSimplePower, 2, 8);
  follow(kEdSimpleRpm, 2, 6);
  follow(kEdSimpleBpm, 2, 6);
  putX("btSERPMMinus5", right("btSERPM100") + 3);
  putX("btSERPMPlus5", right("btSERPMMinus5") + 3);
  putX("btSEBPMMinus5", right("btSEBPM90") + 3);
  putX("btSEBPMPlus5", right("btSEBPMMinus5") + 3);
}

void TEditorPageLayout::placeSimpleEdits(float w8) {
  TGeometryStore& s = store;
  if (!editorLowHeight) {
    const float y = s.y("lSEFTPWatt") - 3;
    putRect("eSEFTPWatt", {s.x("btSEWatt60"), y, w8, 30});
    putRect("btSEFTP2Watt",
              {s.x("btSEWatt85"), y, s.width("btSEWatt85") + 3 + s.width("btSEWatt90"), 30});
    putY("btEditorERGSIM", y);
    putHeight("btEditorERGSIM", 30);
    // Back from the low-height variant the label has its own height again.
    putHeight("lSEFTPWatt", TEditorPageDesign::simpleLabelHeight);
    putRect("eSERPM", {s.x("btSEWatt60"), s.y("lSERPM"), w8, 30});
    putY("btSERPM60", bottom("lSERPM") + 3);
    putHeight("lSERPM", 30);
    putRect("eSEBPM", {s.x("btSEWatt60"), s.y("lSEBPM"), w8, 30});
    putHeight("lSEBPM", 30);
  } else {
    putRect("eSEFTPWatt", {s.x("btSEWattMinus10"), s.y("btSEWatt60"), w8, s.height("btSEWattMinus25")});
    putHeight("lSEFTPWatt", s.height("btSEWattMinus25"));
    putRect("eSERPM", {s.x("btSEWattMinus10"), s.y("btSERPMMinus5"), w8, s.height("btSERPMMinus5")});
    putHeight("lSERPM", s.height("btSERPMMinus5"));
    putRect("eSEBPM", {s.x("btSEWattMinus10"), s.y("btSEBPMMinus5"), w8, s.height("btSERPMMinus5")});
    putHeight("lSEBPM", s.height("btSERPMMinus5"));
    setVisible("btSEFTP2Watt", false);
    setVisible("btEditorERGSIM", false);
  }
  setVisible("eSEBPM", ports.singleHeartRate && ports.singleHeartRate());
  putWidth("btEditorERGSIM", s.height("btEditorERGSIM") * 155 / 40);
  putX("btEditorERGSIM", s.x("btSEWatt65") > right("eSEFTPWatt") ? s.x("btSEWatt65") : s.x("btSEWatt70"));
  putY("btEditorERGSIM", s.y("btSEFTP2Watt"));
  putY("lSETargetMeter", s.y("lSEMin"));
  putY("eSETargetMeter", s.y("lSEMin"));
  putX("eSETargetMeter", s.x("btSEBPMPlus5"));
  putWidth("eSETargetMeter", s.width("btSEBPMPlus5"));
  putX("lSETargetMeter", s.x("eSETargetMeter") - s.width("lSETargetMeter") - 5);
  if (!pro()) putY("teLegDuration", s.y("lSEMin"));
  // In the panel the duration edit stands under the heart-rate edit on the
  // duration line, as high as its label: one cell wide where a cell holds
  // its time (80), else two cells and their gap, never narrower than 80.
  if (s.parent("teLegDuration") == kEdSimple) {
    const float cell = s.width("btSEMinMinus60");
    const float width = cell >= kSimpleDurationWidth ? cell : std::max(kSimpleDurationWidth, 2 * cell + 5);
    putRect("teLegDuration", {s.x("eSEBPM"), s.y("lSEMin"), width, s.height("lSEMin")});
  }
}

void TEditorPageLayout::setSimpleFonts(float w8) {
  float size = (ports.xwidth ? ports.xwidth() : 0) < 1200 ? 12 : 14;
  // A narrow cell (a wide window with a narrow panel) takes a size whose
  // widest caption, "+10s", still fits it: about 2.65 times the size.
  size = std::max(kSimpleMinFont, std::min(size, std::floor((w8 - 4) / kSimpleCaptionPerFont)));
  // The rows' labels stand in a cell each: the longest ("Duration") is
  // about 3.4 times its size wide; a narrow cell takes a smaller size.
  const float labelSize = std::max(kSimpleMinFont, std::min(size, std::floor((w8 - 4) / kSimpleLabelPerFont)));
  // The measured caption decides where the estimate is short of it.
  for (const char* name : {"lSEFTPWatt", "lSERPM", "lSEBPM", "lSEMin"}) fitCaptionFont(name, labelSize);
  const TGeometryStore::TEntry* marker = store.find("btSEWatt60");
  if (marker && marker->fontSize == size) return;
  for (const auto* row : {&kEdSimpleLevel[0], &kEdSimplePower[0], &kEdSimpleSteps[0], &kEdSimpleRpm[0], &kEdSimpleBpm[0],
                          &kEdSimpleMinutes[0]})
    for (size_t i = 0; i < (row == &kEdSimpleLevel[0] ? 7u : 8u); ++i) putFont(row[i], size);
  for (const char* name : kEdSimpleActions) putFont(name, size);
  for (const char* name : {"eSERPM", "eSEFTPWatt", "eSEBPM"}) putFont(name, size);
}

// ---- the professional rows on a narrow page ------------------------------------------------

// The left column gives up width on a page narrower than 1,200, down to a
// floor: the legs grid shares the rest of the page with the leg's details
// and the lists, or, in the simple editor with empty lists, with the simple
// panel, which keeps at least a list's width.
float TEditorPageLayout::columnWidth(float designWidth) const {
  const float quarter = std::floor(store.width(kEdPage) / 4);
  return std::min(designWidth, std::max(TEditorPageDesign::narrowColumnWidth, quarter));
}

// Beside the leg details each of the editor's own lists takes a quarter of
// the page, and at least the width that holds all its columns (the name
// grows with the list); but at most a third of the room right of the left
// column, so the legs grid keeps the other third. On a page that narrow
// the list scrolls across to its last columns; in the professional editor
// the lists give way further (down to their narrow width) so that the legs
// grid keeps its columns' least width.
float TEditorPageLayout::listWidth(const QString& grid) {
  if (!naturalWidths.count(grid)) naturalWidths[grid] = store.width(grid);
  if (!legDetailsShown()) return naturalWidths[grid];
  const float page = store.width(kEdPage);
  const float columns = float(TPlayListGridRows::leastGridWidth(grid == ownList2, true, false));
  const float wanted = std::max(std::floor(page / 4), columns);
  const float room = page - right(kEdMusic) - 5;
  float share = std::floor(room / 3);
  if (pro()) share = std::min(share, std::floor((room - TEditorPageDesign::legsGridLeastWidth) / 2));
  return std::min(wanted, std::max(TEditorPageDesign::narrowListWidth, share));
}

void TEditorPageLayout::restoreNaturalWidths() {
  for (const auto& [name, width] : naturalWidths)
    if (has(name)) store.setWidth(name, width);
  for (const auto& [name, size] : naturalFonts) putFont(name, size);
}

namespace {

// The professional rows in the order a narrow page stacks them; each group
// begins a row of its own except where noted.
const char* const kEdWrapName[] = {"lEditorName", "eEditorName", "eEditorSeqComment"};
const char* const kEdWrapLeg[] = {"cbLegLevel", "cbLegRatio", "cbLegRPM", "cbLegBPMMin", "cbLegBPMmax",
                                  "teLegDuration", "btLegNew", "btLegDelete", "btLegDownToNextEnd",
                                  "btLegToNextEnd", "btLegFillToPlaylist", "btLegMerge"};
const char* const kEdWrapComment[] = {"eLegPosition", "eLegComment", "lEditorLegComment"};
const char* const kEdWrapList1[] = {"teEditorPlaylist1Start", "teEditorPlaylist1Duration", "btEditorPlaylist1AddPause",
                                    "btEditorAutoMusic", "btEditorPlaylist1Delete", "btEditorPlaylist1Clear"};
const char* const kEdWrapList2[] = {"teEditorPlaylist2Start", "teEditorPlaylist2Duration",
                                    "btEditorPlaylist2DownToNextEnd", "btEditorPlaylist2ToNextEnd",
                                    "btEditorPlaylist2AddPause", "btEditorPlaylist2Delete",
                                    "btEditorPlaylist2Clear", "btEditorPlaylist2AdjustStart"};

// The long edits and the loop's text, which give up width on a narrow row.
bool edStretches(const char* name) {
  static const QStringList names = {"eEditorSeqComment", "eEditorComment", "eEditorStartImage", "eLegComment",
                                    "lEditorLoop"};
  return names.contains(QLatin1String(name));
}

struct TEdWrapGroup {
  std::vector<const char*> names;
  bool newRow;
};

template <size_t N>
std::vector<const char*> edNames(const char* const (&names)[N]) {
  return {std::begin(names), std::end(names)};
}

}  // namespace

// The rows fit when no two of the page's shown controls lie over each other
// or past the page, and the author edit keeps a usable width. The simple
// panel counts (it lies over the video list only).
bool TEditorPageLayout::designRowsFit() const {
  const TGeometryStore& s = store;
  const float T = s.width(kEdPage);
  if (s.contains("eEditorAuthor") && s.visible("eEditorAuthor") && s.width("eEditorAuthor") < 60) return false;
  std::vector<std::pair<QString, TLogicalRect>> shown;
  for (const QString& name : s.names()) {
    if (s.parent(name) != kEdPage || !s.visible(name) || name == kEdFold) continue;
    const TLogicalRect r{s.x(name), s.y(name), s.width(name), s.height(name)};
    if (r.width <= 0 || r.height <= 0) continue;
    if (r.x < 0 || r.x + r.width > T + 0.5f) return false;
    for (const auto& [other, o] : shown) {
      if ((name == kEdSimple && other == list(2)) || (other == kEdSimple && name == list(2))) continue;
      if (r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height && o.y < r.y + r.height) return false;
    }
    shown.emplace_back(name, r);
  }
  return true;
}

// Beside the file buttons a row ends left of them; in the simple editor
// every row ends left of its panel's column (the panel, or the video list
// and its tools while the panel is folded away).
float TEditorPageLayout::rowLimit(float y) const {
  float limit = store.width(kEdPage);
  if (!pro()) limit = std::min(limit, simpleColumnX() - 3);
  for (const char* name : kEdFileButtons)
    if (has(name) && store.visible(name) && store.parent(name) == kEdPage && y < bottom(name) + 3)
      limit = std::min(limit, store.x(name) - 3);
  return limit;
}

float TEditorPageLayout::captionWidth(const QString& name) const {
  return ports.captionWidth && has(name) ? std::max(0.0f, ports.captionWidth(name)) : 0.0f;
}

float TEditorPageLayout::textWidth(const QString& name) const {
  return ports.textWidth && has(name) ? std::max(0.0f, ports.textWidth(name)) : 0.0f;
}

void TEditorPageLayout::widenToCaption(const QString& name) {
  const float need = std::ceil(captionWidth(name));
  if (need <= store.width(name)) return;
  if (!naturalWidths.count(name)) naturalWidths[name] = store.width(name);
  store.setWidth(name, need);
}

void TEditorPageLayout::fitCaptionFont(const QString& name, float size) {
  if (!has(name) || size <= 0) return;
  putFont(name, size);
  if (!ports.captionFits) return;
  const auto fits = [&] { return ports.captionFits(name, store.width(name), store.height(name)); };
  // Half a size at a time: the font is set in whole pixels at the zoom.
  while (size > kEdLeastCaptionFont && !fits()) {
    size = std::max(kEdLeastCaptionFont, size - 0.5f);
    putFont(name, size);
  }
}

float TEditorPageLayout::naturalFont(const QString& name) {
  if (!has(name)) return 0;
  if (const auto found = naturalFonts.find(name); found != naturalFonts.end()) return found->second;
  const TGeometryStore::TEntry* entry = store.find(name);
  const float size = entry && entry->fontSize > 0 ? entry->fontSize : ports.fontSize ? ports.fontSize(name) : 0.0f;
  if (size > 0) naturalFonts[name] = size;
  return size;
}

void TEditorPageLayout::wrapProRows() {
  putWidth("eEditorName", TEditorPageDesign::authorWidth);
  putWidth("eEditorAuthor", TEditorPageDesign::authorWidth);
  putWidth("eEditorSeqName", TEditorPageDesign::authorWidth - 16);
  putWidth("eEditorSeqComment", 2 * TEditorPageDesign::authorWidth);
  putWidth("eLegPosition", TEditorPageDesign::legPositionWidth);
  putWidth("eLegComment", TEditorPageDesign::legCommentWidth);
  const float top = stackProRows(right(kEdMusic) + 5);
  if (bottom(kEdMusic) - top >= TEditorPageDesign::leastGridHeight) {
    placeGridsFrom(top);
    return;
  }
  // A compact page: beside the left column the rows leave the grids (almost)
  // no room. The rows take the page's whole width instead, and the left
  // column starts with the grids below them.
  const float wideTop = stackProRows(3);
  placeColumnFrom(wideTop);
  placeGridsFrom(wideTop);
}

namespace {

// The professional rows in their groups, in the order they stack.
std::vector<std::pair<std::vector<const char*>, bool>> edProRowGroups() {
  std::vector<const char*> comment = edNames(kEdWrapComment);
  comment.insert(comment.end(), std::begin(kEdOtherControls), std::end(kEdOtherControls));
  return {{edNames(kEdWrapName), true},   {edNames(kEdHeaderRow), false},
          {edNames(kEdWrapLeg), true},    {comment, true},
          {edNames(kEdWrapList1), true},  {edNames(kEdWrapList2), false}};
}

}  // namespace

float TEditorPageLayout::stackProRows(float x0) {
  const auto groups = edProRowGroups();
  // A control an earlier stacking narrowed starts again from its own width.
  for (const auto& group : groups)
    for (const char* name : group.first)
      if (const auto natural = naturalWidths.find(name); natural != naturalWidths.end() && has(name))
        store.setWidth(name, natural->second);
  float x = x0, y = TEditorPageDesign::nameRowY;
  for (const auto& [names, newRow] : groups) {
    if (newRow && x > x0) {
      x = x0;
      y += TEditorPageDesign::rowPitch;
    }
    placeRowGroup(names, x0, x, y);
  }
  return (x > x0 ? y + TEditorPageDesign::rowPitch : y) + 1;
}

// The left column from top to its usual foot: the panel, its list and its
// mode buttons keep their arrangement inside it.
void TEditorPageLayout::placeColumnFrom(float top) {
  TGeometryStore& s = store;
  const float foot = bottom(kEdMusic);
  putY(kEdMusic, top);
  putHeight(kEdMusic, std::max(0.0f, foot - top));
  putRect(kEdSequence, s.rect(kEdMusic));
  const float modeY = s.height(kEdMusic) - s.height("btEditorProMode") - 5;
  for (const char* name : {"btEditorSequenceMode", "btEditorMusicMode", "btEditorProMode", "btEditorProMode2"})
    putY(name, modeY);
  if (grid(kEdFiles)) putHeight(kEdFiles, std::max(0.0f, s.height(kEdMusic) - modeButtonHeight() - 6));
}

// The group's shown controls one after the other from (x, y), a control
// that would pass the row's end on the next row; x and y end after the last.
void TEditorPageLayout::placeRowGroup(const std::vector<const char*>& names, float x0, float& x, float& y) {
  TGeometryStore& s = store;
  for (const char* name : names) {
    if (!has(name) || !s.visible(name) || s.parent(name) != kEdPage) continue;
    widenToCaption(name);
    if (x > x0 && x + s.width(name) > rowLimit(y)) {
      // A long text edit takes the rest of the row where that still holds
      // a line of text; anything else starts the next row.
      const float rest = rowLimit(y) - x;
      if (edStretches(name) && rest >= TEditorPageDesign::leastTextWidth) {
        if (!naturalWidths.count(name)) naturalWidths[name] = s.width(name);
        s.setWidth(name, rest);
      } else {
        x = x0;
        y += TEditorPageDesign::rowPitch;
      }
    }
    // A control wider than a whole row is narrowed to it (and gets its
    // width back on a wider page).
    const float room = rowLimit(y) - x0;
    if (s.width(name) > room) {
      if (!naturalWidths.count(name)) naturalWidths[name] = s.width(name);
      s.setWidth(name, std::max(0.0f, room));
    }
    s.setX(name, x);
    s.setY(name, y);
    x += s.width(name) + 3;
  }
}

// The simple editor's leg details left of its panel: the leg's values and
// buttons, its position and comment, then the first list's tools; the top
// row and the panel keep their places, the grids start below the rows.
void TEditorPageLayout::wrapSimpleLegRows() {
  TGeometryStore& s = store;
  putWidth("eLegPosition", TEditorPageDesign::legPositionWidth);
  putWidth("eLegComment", TEditorPageDesign::legCommentWidth);
  const TEdWrapGroup groups[] = {
      {edNames(kEdWrapLeg), true}, {edNames(kEdWrapComment), true}, {edNames(kEdWrapList1), false}};
  const float x0 = s.x(kEdGrid);
  // Below the top row where a narrow page put it under the file buttons.
  float y = TEditorPageDesign::legRowY;
  for (const char* name : {"lEditorName", "eEditorName", "cbEditorLevel", "cbEditorType", "eEditorComment"})
    if (has(name) && s.visible(name) && s.parent(name) == kEdPage && right(name) > x0 && s.y(name) < y + 30)
      y = std::max(y, bottom(name) + TEditorPageDesign::rowPitch - TEditorPageDesign::rowHeight);
  float x = x0;
  for (const TEdWrapGroup& group : groups) {
    if (group.newRow && x > x0) {
      x = x0;
      y += TEditorPageDesign::rowPitch;
    }
    placeRowGroup(group.names, x0, x, y);
  }
  placeGridsFrom((x > x0 ? y + TEditorPageDesign::rowPitch : y) + 1);
  // The panel covers the video list again where that moved down.
  rearrangeSimpleEditorPanel();
}

// The legs grid and the lists start below the rows and end with the left column.
void TEditorPageLayout::placeGridsFrom(float top) {
  const float end = bottom(kEdMusic);
  for (const QString& name : {kEdGrid, list(1), list(2)}) {
    if (name != kEdGrid && !grid(name)) continue;
    putY(name, top);
    putHeight(name, std::max(0.0f, end - top));
  }
}
