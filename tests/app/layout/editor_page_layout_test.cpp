#include "app/layout/editor_page_layout.h"

#include "log_capture.h"
#include "media/playlist_grid_rows.h"
#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kSimpleButtons[] = {
    "btSEXS", "btSES", "btSEM", "btSEL", "btSEXL", "btSEXXL", "btSEXXXL",
    "btSEWatt55", "btSEWatt60", "btSEWatt65", "btSEWatt70", "btSEWatt75", "btSEWatt80", "btSEWatt85", "btSEWatt90",
    "btSEWattMinus25", "btSEWattMinus10", "btSEWattMinus5", "btSEWattMinus1", "btSEWattPlus1", "btSEWattPlus5",
    "btSEWattPlus10", "btSEWattPlus25", "btSERPM60", "btSERPM70", "btSERPM80", "btSERPM90", "btSERPM100",
    "btSERPM110", "btSERPMMinus5", "btSERPMPlus5", "btSEBPM50", "btSEBPM60", "btSEBPM70", "btSEBPM80", "btSEBPM90",
    "btSEBPM100", "btSEBPMMinus5", "btSEBPMPlus5", "btSEMinMinus300", "btSEMinMinus60", "btSEMinMinus10",
    "btSEMinMinus1", "btSEMinPlus1", "btSEMinPlus10", "btSEMinPlus60", "btSEMinPlus300", "btSEAdd", "btSEDelete",
    "btSEUp", "btSEDown"};

// The editor's controls at the widths the page makes them, with the playlist
// grids on the page (the editor holds the playlists).
struct TEditorRig {
  TGeometryStore store;
  float width = 1800, height = 700, xwidth = 1800;
  int mode = TEditorPageLayout::simpleMode;
  bool fullscreen = true;
  bool listsHere = true;
  int rows1 = 1, rows2 = 1;
  bool list2Entries = false;
  bool singleBpm = true;
  std::set<QString> disabled;
  int columnFits = 0, captions = 0, playerLayouts = 0;
  double zoom = 1.0;  // the window's
  bool details = false;
  QString fold;
  // What the controls' captions and texts need (unnamed: not known).
  std::map<QString, float> captionNeeds, textNeeds;
  TEditorPageLayout layout{store, ports()};

  // openButton false: an editor that makes no open button.
  explicit TEditorRig(bool openButton = true) {
    const auto put = [this](const char* name, float w, float h) { store.setRect(name, {0, 0, w, h}); };
    store.setRect("pExercise", {0, 0, 1800, 250});
    put("sgExercise", 430, 600);
    store.setRect("lEditorAuthor", {3, 37, 80, 30});
    put("eEditorAuthor", 177, 30);
    put("cbEditorMaxRatio", 120, 30);
    put("cbLegSequence", 60, 30);
    put("eEditorSeqName", 161, 30);
    put("cbEditorSeqLoops", 90, 30);
    for (const char* name : {"btEditorSeqNew", "btEditorSeqDelete", "btLegClear"}) put(name, 100, 30);
    put("btEditorSeqUnloop", 95, 30);
    put("btEditorSeqGPX", 50, 30);
    put("eEditorSeqComment", 100, 30);
    for (const char* name : {"cbLegLevel", "cbLegRPM", "cbLegBPMMin", "cbLegBPMmax"}) put(name, 80, 30);
    put("cbLegRatio", 110, 30);
    put("teLegDuration", 95, 30);
    for (const char* name : {"btLegNew", "btLegDelete", "btLegMerge"}) put(name, 100, 30);
    for (const char* name : {"btLegDownToNextEnd", "btLegToNextEnd"}) put(name, 95, 30);
    put("btLegFillToPlaylist", 195, 30);
    put("eLegPosition", 200, 30);
    put("eLegComment", 200, 30);
    store.setRect("eEditorComment", {86, 3, 400, 30});
    for (const char* name : {"btEditorOpen", "btEditorSave", "btEditorSaveAs", "btEditorUpload",
                             "btEditorGroupSession", "btEditorAutoMusic2"})
      if (openButton || QString(name) != "btEditorOpen") put(name, 50, 50);
    for (const char* name : {"btEditorProMode", "btEditorProMode2", "btEditorMusicMode", "btEditorSequenceMode"})
      put(name, 150, 30);
    put("sgPlayFiles", 300, 0);
    put("sgPlayList", 250, 0);
    put("sgPlayList2", 250, 0);
    put("btEditorPlaylist1AddPause", 90, 22);
    put("btEditorAutoMusic", 40, 22);
    for (const char* name : {"btEditorPlaylist1Delete", "btEditorPlaylist1Clear"}) put(name, 60, 22);
    for (const char* name : {"teEditorPlaylist1Start", "teEditorPlaylist1Duration"}) put(name, 100, 24);
    put("pEditorSimple", 725, 430);
    put("rEditorFoldSimple", 50, 50);
    for (const char* name : kSimpleButtons) put(name, 65, 34);
    for (const char* name : {"lSELevel", "lSEFTPWatt", "lSERPM", "lSEBPM", "lSEMin"}) put(name, 80, 20);
    for (const char* name : {"eSEFTPWatt", "eSERPM", "eSEBPM", "eSETargetMeter"}) put(name, 70, 30);
    put("lSETargetMeter", 120, 30);
    put("btSEFTP2Watt", 80, 34);
    put("btEditorERGSIM", 60, 38);
  }
  TEditorPageLayoutPorts ports() {
    TEditorPageLayoutPorts p;
    p.editorTabOffered = [] { return true; };
    p.tabControlWidth = [this] { return width; };
    p.tabHeight = [this] { return height; };
    p.xwidth = [this] { return xwidth; };
    p.fullscreen = [this] { return fullscreen; };
    p.needResizePlayer = [] { return false; };
    p.myResizePlayer = [this] { ++playerLayouts; };
    p.takeExercisePanel = [this] { store.setY("pExercise", 0); };
    p.setPlayFilesPosY = [this] { store.setY("sgPlayFiles", 53); };
    p.playListsOnPage = [this] { return listsHere; };
    p.gridRows = [this](int list) { return list == 1 ? rows1 : rows2; };
    p.playList2HasEntries = [this] { return list2Entries; };
    p.editorMode = [this] { return mode; };
    p.singleHeartRate = [this] { return singleBpm; };
    p.enabled = [this](const QString& name) { return !disabled.count(name); };
    p.layoutEditorControls = [this] { TEditorPageDesign::layoutRows(store); };
    p.setEditorGridColumnWidths = [this] { ++columnFits; };
    p.zoom = [this] { return zoom; };
    p.showLegEditDetails = [this](bool shown) { details = shown; };
    p.compactCaptions = [this] { ++captions; };
    p.setFoldImage = [this](const QString& bitmap) { fold = bitmap; };
    p.captionWidth = [this](const QString& name) {
      const auto found = captionNeeds.find(name);
      return found == captionNeeds.end() ? 0.0f : found->second;
    };
    // A text's need at the font the store gives its control (at 14 as named).
    p.textWidth = [this](const QString& name) {
      const auto found = textNeeds.find(name);
      if (found == textNeeds.end()) return 0.0f;
      const auto* entry = store.find(name);
      return entry && entry->fontSize > 0 ? found->second * entry->fontSize / 14 : found->second;
    };
    return p;
  }
  float right(const char* name) const { return store.x(name) + store.width(name); }
  // Every rectangle, visibility and font, to compare two passes.
  std::vector<std::tuple<QString, TLogicalRect, bool, float>> snapshot() const {
    std::vector<std::tuple<QString, TLogicalRect, bool, float>> all;
    for (const QString& name : store.names()) {
      const auto* e = store.find(name);
      all.emplace_back(name, e->rect, e->visible, e->fontSize);
    }
    return all;
  }
};

// The play-files column decides the low-height variant: 400 is not low.
TEST(EditorPageLayout, PlayFilesColumnOf400IsNotLow) {
  for (const auto& [column, low] : {std::pair{400.0f, false}, std::pair{399.9f, true}}) {
    TEditorRig rig;
    rig.height = column + 53 + 3;  // full screen: rEditor from y 0
    rig.layout.myResizeEditor();
    EXPECT_FLOAT_EQ(rig.store.height("pEditorMusic"), column - 27);
    EXPECT_EQ(rig.layout.editorLowHeight, low) << column;
    // Low: the sequence panel and the legs grid start 30 higher.
    EXPECT_FLOAT_EQ(rig.store.y("pEditorSequence"), low ? 41 : 71);
    EXPECT_FLOAT_EQ(rig.store.y("sgExercise"), low ? 41 : 138);
  }
}

// The ride panel above the page, unless the window shows the ride full screen.
TEST(EditorPageLayout, PageStartsBelowTheRidePanel) {
  LogCapture log;
  TEditorRig rig;
  rig.fullscreen = false;
  rig.layout.myResizeEditor();
  EXPECT_FLOAT_EQ(rig.store.y("rEditor"), 250);
  EXPECT_FLOAT_EQ(rig.store.height("rEditor"), 450);
  EXPECT_TRUE(log.text().contains("pExercise.parent=tiEditor (0)"));
  EXPECT_TRUE(log.text().contains("MyResize.TiEditor finished"));
}

// A narrow window: the author edit gives up half the overlap plus 3 and the
// compact captions come; widening again keeps them.
TEST(EditorPageLayout, NarrowHeaderShrinksTheAuthorAndKeepsCompactCaptions) {
  TEditorRig rig;
  rig.mode = TEditorPageLayout::proMode;
  rig.width = 1200;
  rig.layout.myResizeEditor();
  // Chain end 1171 before the shrink, open button at 1200 - 165.
  EXPECT_FLOAT_EQ(rig.store.width("eEditorAuthor"), 177 - (1171 - 1035 + 6) / 2.0f);
  EXPECT_LT(rig.right("btEditorSeqGPX"), rig.store.x("btEditorOpen"));
  EXPECT_FLOAT_EQ(rig.store.width("btEditorPlaylist1AddPause"), 22);
  EXPECT_EQ(rig.store.find("btEditorPlaylist1AddPause")->fontSize, 12);
  // Asked for by each pass over the store (a pass that moved something
  // runs again until it settles).
  EXPECT_GE(rig.captions, 1);
  EXPECT_TRUE(rig.layout.compact);
  rig.width = 1900;
  rig.layout.myResizeEditor();
  EXPECT_FLOAT_EQ(rig.store.width("eEditorAuthor"), 177);
  EXPECT_TRUE(rig.layout.compact);
  EXPECT_FLOAT_EQ(rig.store.width("btEditorPlaylist1AddPause"), 22);
}

// The playlist time edits shrink to 75 where they would reach the merge button.
TEST(EditorPageLayout, TimeEditsShrinkAtTheMergeButton) {
  for (const auto& [width, edit] : {std::pair{2100.0f, 100.0f}, std::pair{1990.0f, 75.0f}}) {
    TEditorRig rig;
    rig.mode = TEditorPageLayout::proMode;
    rig.width = width;
    rig.layout.myResizeEditor();
    EXPECT_FLOAT_EQ(rig.store.width("teEditorPlaylist1Start"), edit) << width;
    EXPECT_FLOAT_EQ(rig.right("teEditorPlaylist1Duration"), rig.right("sgPlayList") - 10);
    EXPECT_GE(rig.store.x("teEditorPlaylist1Start"), rig.right("btLegMerge"));
    // The leg-to-playlist buttons stand after the leg's own buttons (right
    // of the duration edit), the merge button after them; the rows fit.
    EXPECT_FLOAT_EQ(rig.store.x("btLegNew"), rig.right("teLegDuration") + 3);
    EXPECT_FLOAT_EQ(rig.store.x("btLegDownToNextEnd"), rig.right("btLegDelete") + 4);
    EXPECT_FALSE(rig.layout.rowsWrapped) << width;
    EXPECT_FLOAT_EQ(rig.store.x("btLegMerge"), rig.right("btLegFillToPlaylist") + 3);
  }
}

// Empty playlists in the simple editor: the first playlist and its tools
// go, the legs grid reaches the simple panel; one entry brings them back.
TEST(EditorPageLayout, SimpleEditorWithEmptyPlaylistsWidensTheLegsGrid) {
  TEditorRig rig;
  rig.layout.myResizeEditor();
  EXPECT_FALSE(rig.store.visible("sgPlayList"));
  EXPECT_FALSE(rig.store.visible("btLegFillToPlaylist"));
  EXPECT_FALSE(rig.details);
  EXPECT_FLOAT_EQ(rig.right("sgExercise"), 1800 - rig.store.width("pEditorSimple"));
  rig.rows2 = 2;
  rig.layout.myResizeEditor();
  for (const char* name : {"sgPlayList", "btEditorPlaylist1Delete", "btEditorPlaylist1Clear", "btLegFillToPlaylist",
                           "btLegToNextEnd", "btLegDownToNextEnd"})
    EXPECT_TRUE(rig.store.visible(name)) << name;
  EXPECT_TRUE(rig.details);
  EXPECT_FLOAT_EQ(rig.right("sgExercise"), rig.store.x("sgPlayList"));
  // With entries the panel is as wide as the second playlist, flush right.
  EXPECT_FLOAT_EQ(rig.store.width("pEditorSimple"), 250);
  EXPECT_FLOAT_EQ(rig.right("pEditorSimple"), 1800);
}

// A narrow page in the simple editor with empty playlists: the left column
// gives up width down to its floor, as it does beside the leg's details, so
// that the legs grid between it and the simple panel stays usable.
TEST(EditorPageLayout, NarrowSimplePageWithEmptyPlaylistsNarrowsTheColumnForTheLegsGrid) {
  struct TCase {
    float width, height, column;
  };
  // 1024 x 600 at 150 %, at 100 %, and a page wide enough for the design.
  for (const TCase& c : {TCase{683, 400, 200}, TCase{1024, 600, 256}, TCase{1800, 700, 300}}) {
    SCOPED_TRACE(c.width);
    TEditorRig rig;
    rig.width = rig.xwidth = c.width;
    rig.height = c.height;
    rig.layout.myResizeEditor();
    ASSERT_FALSE(rig.details);
    EXPECT_FLOAT_EQ(rig.store.width("pEditorMusic"), c.column);
    EXPECT_FLOAT_EQ(rig.store.width("pEditorSequence"), c.column);
    EXPECT_FLOAT_EQ(rig.store.x("sgExercise"), c.column + 5);
    EXPECT_FLOAT_EQ(rig.right("sgExercise"), rig.store.x("pEditorSimple"));
  }
}

// The panel's width is the page's alone: after a narrow page or a filled
// playlist made it narrow, a page with room for it gives it back the width
// the editor made it with, and lays it out as a fresh page of that size.
TEST(SimpleEditorPanelLayout, WidthComesBackOnAPageWithRoomForIt) {
  struct TCase {
    const char* before;
    float width;
    int rows2;
  };
  for (const TCase& c : {TCase{"a narrow page", 1000, 1}, TCase{"a very narrow page", 700, 1},
                         TCase{"a filled second list", 1800, 3}}) {
    SCOPED_TRACE(c.before);
    TEditorRig fresh;
    fresh.layout.myResizeEditor();
    ASSERT_FLOAT_EQ(fresh.store.width("pEditorSimple"), 725);
    TEditorRig rig;
    rig.width = c.width;
    rig.rows2 = c.rows2;
    rig.layout.myResizeEditor();
    ASSERT_LT(rig.store.width("pEditorSimple"), 725);
    rig.width = 1800;
    rig.rows2 = 1;
    rig.layout.myResizeEditor();
    EXPECT_FLOAT_EQ(rig.store.width("pEditorSimple"), 725);
    EXPECT_FLOAT_EQ(rig.right("pEditorSimple"), 1800);
    for (const char* name : {"btSEMinPlus10", "btSEXXXL", "btSEAdd", "sgExercise"})
      EXPECT_EQ(rig.store.rect(name), fresh.store.rect(name)) << name;
  }
}

// Simple editor: upload in the hidden open button's place, music and group
// session to its left; the professional editor puts them small at the right.
TEST(EditorPageLayout, FileButtonsByMode) {
  TEditorRig rig;
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.store.rect("btEditorUpload"), rig.store.rect("btEditorOpen"));
  EXPECT_FLOAT_EQ(rig.right("btEditorAutoMusic2") + 3, rig.store.x("btEditorUpload"));
  EXPECT_FLOAT_EQ(rig.right("btEditorGroupSession") + 3, rig.store.x("btEditorAutoMusic2"));
  rig.mode = TEditorPageLayout::proMode;
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.store.rect("btEditorUpload"), (TLogicalRect{1755, rig.store.y("btEditorGroupSession"), 40, 30}));
  EXPECT_FLOAT_EQ(rig.store.x("btEditorGroupSession"), 1755 - 45);
  EXPECT_FLOAT_EQ(rig.right("btEditorAutoMusic") + 3, rig.store.x("btEditorPlaylist1Delete"));
}

// Without an open button the simple editor's three buttons take the place it
// would have left of Save, at Save's size (not nothing at the page's edge).
TEST(EditorPageLayout, SimpleFileButtonsWithoutAnOpenButtonStandLeftOfSave) {
  TEditorRig rig(false);
  rig.layout.myResizeEditor();
  const TLogicalRect save = rig.store.rect("btEditorSave");
  ASSERT_GT(save.x, 0);
  EXPECT_EQ(rig.store.rect("btEditorUpload"), (TLogicalRect{save.x - save.width - 5, save.y, save.width, save.height}));
  EXPECT_FLOAT_EQ(rig.right("btEditorAutoMusic2") + 3, rig.store.x("btEditorUpload"));
  EXPECT_FLOAT_EQ(rig.right("btEditorGroupSession") + 3, rig.store.x("btEditorAutoMusic2"));
  EXPECT_GT(rig.store.x("btEditorGroupSession"), 0);
}

// The legs grid's columns are fitted when its width moved more than 5 from
// the width of the last fit, also after many small steps.
TEST(EditorPageLayout, GridColumnsFollowWidthChangesOverFive) {
  TEditorRig rig;
  rig.mode = TEditorPageLayout::proMode;
  rig.layout.myResizeEditor();
  ASSERT_EQ(rig.columnFits, 1);
  rig.width += 5;
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.columnFits, 1);
  rig.width += 0.1f;
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.columnFits, 2);
  for (int step = 0; step < 3; ++step) {
    rig.width += 3;
    rig.layout.myResizeEditor();
  }
  EXPECT_EQ(rig.columnFits, 3);  // 6 from the last fit after two steps
  // The columns show at the window's zoom: a new zoom fits them again at
  // the same logical width.
  rig.zoom = 1.5;
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.columnFits, 4);
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.columnFits, 4);
}

// Without the playlist grids on the page (the player holds them) the page
// leaves them alone and still lays itself out.
const char* const kEdRigHeader[] = {"lEditorAuthor", "eEditorAuthor", "cbEditorMaxRatio", "cbLegSequence",
                                    "eEditorSeqName", "cbEditorSeqLoops", "btEditorSeqNew", "btEditorSeqDelete",
                                    "btEditorSeqUnloop", "btLegClear", "btEditorSeqGPX", "eEditorSeqComment",
                                    "btEditorOpen", "btEditorSave", "btEditorSaveAs", "sgExercise", nullptr};
const char* const kEdRigLeg[] = {"cbLegLevel", "cbLegRatio", "cbLegRPM", "cbLegBPMMin", "cbLegBPMmax",
                                 "teLegDuration", "btLegNew", "btLegDelete", "btLegMerge", "btLegDownToNextEnd",
                                 "btLegToNextEnd", "btLegFillToPlaylist", "eLegPosition", "eLegComment", nullptr};

// A professional page too narrow for the design rows stacks them above the
// grids, each control after the one before it or on a later row, and gives
// the author its width back.
TEST(EditorPageLayout, NarrowProPageStacksItsRows) {
  TEditorRig rig;
  rig.mode = TEditorPageLayout::proMode;
  rig.width = 1400;
  // The rows' controls on the page (the player keeps its grids).
  for (const char* const* row : {&kEdRigHeader[0], &kEdRigLeg[0]})
    for (size_t i = 0; row[i]; ++i) rig.store.setParent(row[i], "rEditor");
  rig.layout.myResizeEditor();
  ASSERT_TRUE(rig.layout.rowsWrapped);
  EXPECT_FLOAT_EQ(rig.store.width("eEditorAuthor"), 177);
  EXPECT_FLOAT_EQ(rig.store.x("cbLegLevel"), rig.store.x("sgExercise"));
  EXPECT_GT(rig.store.y("cbLegLevel"), rig.store.y("btEditorSeqGPX"));
  EXPECT_GE(rig.store.y("sgExercise"), rig.store.y("btLegMerge") + 30);
  EXPECT_LE(rig.right("btEditorSeqGPX"), rig.store.x("btEditorOpen") - 3);
  // Wide again: the design rows.
  rig.width = 2400;
  rig.layout.myResizeEditor();
  EXPECT_FALSE(rig.layout.rowsWrapped);
  EXPECT_FLOAT_EQ(rig.store.y("cbLegLevel"), TEditorPageDesign::legRowY);
}

// While the editor holds the lists the play-files list stands in the music
// panel, above its mode buttons. The professional editor's column is as wide
// as the player makes the list, the simple editor keeps its design column;
// a column lower than 400 is the low page.
TEST(EditorPageLayout, PlayFilesFillTheMusicPanel) {
  struct TCase {
    int mode;
    float width, height, column;
    bool low;
  } cases[] = {
      {TEditorPageLayout::proMode, 1600, 700, 400, false},
      {TEditorPageLayout::proMode, 1024, 440, 256, true},
      {TEditorPageLayout::simpleMode, 1600, 700, TEditorPageDesign::playFilesWidth, false},
  };
  for (const TCase& c : cases) {
    TEditorRig rig;
    rig.listsHere = false;
    rig.mode = c.mode;
    rig.width = c.width;
    rig.height = c.height;
    rig.store.setParent("sgPlayFiles", "pEditorMusic");
    TEditorPageLayoutPorts ports = rig.ports();
    ports.playFilesWidth = [&rig] { return rig.width / 4; };
    TEditorPageLayout layout(rig.store, ports);
    layout.myResizeEditor();
    const float music = c.height - 53 - 3 - 27;
    EXPECT_EQ(rig.store.rect("pEditorMusic"), (TLogicalRect{0, 71, c.column, music})) << c.width;
    EXPECT_EQ(rig.store.rect("sgPlayFiles"), (TLogicalRect{0, 0, c.column, music - 30 - 6})) << c.width;
    EXPECT_EQ(layout.editorLowHeight, c.low) << c.width;
    EXPECT_FLOAT_EQ(rig.store.x("sgExercise"), c.column + 5) << c.width;
  }
}

TEST(EditorPageLayout, PlayerGridsAreLeftAlone) {
  TEditorRig rig;
  rig.listsHere = false;
  rig.store.setRect("sgPlayList", {7, 8, 250, 300});
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.store.rect("sgPlayList"), (TLogicalRect{7, 8, 250, 300}));
  EXPECT_TRUE(rig.store.visible("sgPlayList"));
  EXPECT_FLOAT_EQ(rig.store.width("pEditorMusic"), TEditorPageDesign::playFilesWidth);
  EXPECT_GT(rig.store.width("sgExercise"), 0);
}

// While the player keeps its grids, the editor's own playlist panel takes
// the playlist column: both grids side by side at the right edge under the
// tool rows, list 1's tools from its right edge, list 2's from its left.
TEST(EditorPageLayout, EditorsOwnGridsTakeThePlaylistColumn) {
  TEditorRig rig;
  rig.listsHere = false;
  rig.mode = TEditorPageLayout::proMode;
  rig.store.setRect("sgPlayList", {7, 8, 250, 300});
  const auto put = [&rig](const char* name, float w, float h) { rig.store.setRect(name, {455, 440, w, h}); };
  put("sgEditorPlayList", 305, 170);
  put("sgEditorPlayList2", 305, 170);
  for (const char* name : {"teEditorPlaylist2Start", "teEditorPlaylist2Duration"}) put(name, 75, 30);
  for (const char* name : {"btEditorPlaylist2DownToNextEnd", "btEditorPlaylist2ToNextEnd"}) put(name, 72, 30);
  for (const char* name : {"btEditorPlaylist2Delete", "btEditorPlaylist2Clear"}) put(name, 65, 30);
  put("btEditorPlaylist2AdjustStart", 95, 30);
  rig.layout.myResizeEditor();

  EXPECT_EQ(rig.layout.list(1), "sgEditorPlayList");
  EXPECT_EQ(rig.layout.list(2), "sgEditorPlayList2");
  EXPECT_EQ(rig.store.rect("sgPlayList"), (TLogicalRect{7, 8, 250, 300}));
  const float top = rig.store.y("pEditorMusic") + 67, height = rig.store.height("pEditorMusic") - 67;
  // A quarter of the page each.
  EXPECT_EQ(rig.store.rect("sgEditorPlayList"), (TLogicalRect{1800 - 900, top, 450, height}));
  EXPECT_EQ(rig.store.rect("sgEditorPlayList2"), (TLogicalRect{1800 - 450, top, 450, height}));
  EXPECT_FLOAT_EQ(rig.right("sgExercise"), rig.store.x("sgEditorPlayList"));
  EXPECT_FLOAT_EQ(rig.right("teEditorPlaylist1Duration"), rig.right("sgEditorPlayList") - 10);
  EXPECT_FLOAT_EQ(rig.right("btEditorPlaylist1Clear"), rig.right("sgEditorPlayList") - 10);
  EXPECT_FLOAT_EQ(rig.store.x("teEditorPlaylist2Start"), rig.store.x("sgEditorPlayList2"));
  EXPECT_FLOAT_EQ(rig.store.x("btEditorPlaylist2ToNextEnd"), rig.right("btEditorPlaylist2DownToNextEnd") + 3);
  EXPECT_LE(rig.right("btEditorPlaylist2ToNextEnd"), 1800);
  EXPECT_FLOAT_EQ(rig.store.x("btEditorPlaylist2Delete"), rig.store.x("sgEditorPlayList2"));
  EXPECT_FLOAT_EQ(rig.store.x("btEditorPlaylist2AdjustStart"), rig.right("btEditorPlaylist2Clear") + 3);
  // The times on the leg row, the buttons on the comment row, both above the grids.
  for (const char* name : {"teEditorPlaylist1Start", "teEditorPlaylist2Start", "btEditorPlaylist2ToNextEnd"})
    EXPECT_FLOAT_EQ(rig.store.y(name), TEditorPageDesign::legRowY) << name;
  for (const char* name : {"btEditorPlaylist1Clear", "btEditorAutoMusic", "btEditorPlaylist2Clear"}) {
    EXPECT_FLOAT_EQ(rig.store.y(name), TEditorPageDesign::commentRowY) << name;
    EXPECT_LE(rig.store.y(name) + rig.store.height(name), top) << name;
  }

  // The simple editor: list 1 with its tools goes while both lists are
  // empty; list 2's times show while they take input.
  rig.mode = TEditorPageLayout::simpleMode;
  rig.disabled = {"teEditorPlaylist2Duration"};
  rig.layout.myResizeEditor();
  EXPECT_FALSE(rig.store.visible("sgEditorPlayList"));
  EXPECT_FALSE(rig.store.visible("btEditorPlaylist1Clear"));
  EXPECT_FALSE(rig.store.visible("teEditorPlaylist2Duration"));
  EXPECT_FLOAT_EQ(rig.right("sgExercise"), 1800 - rig.store.width("pEditorSimple"));
  rig.rows2 = 2;
  rig.disabled.clear();
  rig.layout.myResizeEditor();
  EXPECT_TRUE(rig.store.visible("sgEditorPlayList"));
  EXPECT_TRUE(rig.store.visible("teEditorPlaylist2Duration"));
  EXPECT_TRUE(rig.store.visible("teEditorPlaylist2Start"));
  EXPECT_FLOAT_EQ(rig.store.width("pEditorSimple"), 450);
  EXPECT_FLOAT_EQ(rig.store.x("pEditorSimple"), rig.store.x("sgEditorPlayList2"));
  rig.disabled = {"teEditorPlaylist2Duration"};
  rig.layout.myResizeEditor();
  EXPECT_FALSE(rig.store.visible("teEditorPlaylist2Duration"));
}

// Beside the leg details the editor's own lists are as wide as all their
// columns need (the name keeps its 100 and the scroll bar its room), a
// quarter of a wide page, so that none scrolls across to its last column
// ("G"); only where the room beside the left column is less than three such
// lists does a list take its third of that room and scroll.
TEST(EditorPageLayout, EditorsOwnListsHoldAllTheirColumns) {
  const auto columnsWidth = [](bool list2, float gridWidth) {
    int sum = 0;
    for (int w : TPlayListGridRows::columnWidths(list2, true, false, gridWidth)) sum += w;
    return float(sum);
  };
  // Logical page widths of 1600, 2000 and 3440 pixel windows at zoom 100,
  // and of 3440 at 150.
  for (const float page : {1545.0f, 1960.0f, 2250.0f, 3400.0f}) {
    for (const int mode : {TEditorPageLayout::proMode, TEditorPageLayout::simpleMode}) {
      TEditorRig rig;
      rig.listsHere = false;
      rig.mode = mode;
      rig.width = rig.xwidth = page;
      rig.rows1 = 3;  // the simple editor shows the lists once one has entries
      for (const char* name : {"sgEditorPlayList", "sgEditorPlayList2"}) rig.store.setRect(name, {455, 440, 305, 170});
      rig.layout.myResizeEditor();
      for (const bool list2 : {false, true}) {
        const char* name = list2 ? "sgEditorPlayList2" : "sgEditorPlayList";
        const float width = rig.store.width(name);
        SCOPED_TRACE(std::string(name) + " on a page of " + std::to_string(int(page)) + " in mode " +
                     std::to_string(mode));
        EXPECT_GE(width, float(TPlayListGridRows::leastGridWidth(list2, true, false)));
        EXPECT_GE(width, std::floor(page / 4));
        EXPECT_LE(columnsWidth(list2, width) + 30, width);
      }
      EXPECT_FLOAT_EQ(rig.right("sgExercise"), rig.store.x("sgEditorPlayList"));
      EXPECT_GE(rig.store.width("sgExercise"), rig.store.width("sgEditorPlayList"));
    }
  }
  // A narrow page: the lists share what the legs grid's columns leave of
  // the room beside the left column, the name at its 100, the list
  // scrolling across.
  TEditorRig rig;
  rig.listsHere = false;
  rig.mode = TEditorPageLayout::proMode;
  rig.width = rig.xwidth = 985;
  for (const char* name : {"sgEditorPlayList", "sgEditorPlayList2"}) rig.store.setRect(name, {455, 440, 305, 170});
  rig.layout.myResizeEditor();
  const float room = 985 - rig.right("pEditorMusic") - 5;
  EXPECT_FLOAT_EQ(rig.store.width("sgEditorPlayList"), std::floor((room - TEditorPageDesign::legsGridLeastWidth) / 2));
  EXPECT_LT(rig.store.width("sgEditorPlayList"), float(TPlayListGridRows::leastGridWidth(false, true, false)));
  EXPECT_EQ(TPlayListGridRows::columnWidths(false, true, false, rig.store.width("sgEditorPlayList"))[0], 100);
}

// The legs grid keeps its seven columns at their least widths wherever the
// room beside the left column allows: in the professional editor the two
// lists give way first (down to their narrow width), in the simple editor
// with empty lists the simple panel does (down to the width its cells keep
// their captions in), and the video list under it keeps to the panel. Wide
// pages keep the lists' thirds and the panel's width. The pages of
// 1024x600, 1600x900 and 3440x1440 windows at zoom 100 and 150 (less the
// side menu).
TEST(EditorPageLayout, TheLegsGridKeepsItsColumnsWhereTheRoomAllows) {
  struct TCase {
    int window, zoom;
    float page, height;
  };
  const TCase cases[] = {{1024, 100, 974, 550}, {1024, 150, 630, 350}, {1600, 100, 1550, 850},
                         {1600, 150, 1016, 550}, {3440, 100, 3390, 1390}, {3440, 150, 2243, 910}};
  const float least = TEditorPageDesign::legsGridLeastWidth;
  const float panelLeast = TEditorPageDesign::simplePanelLeastWidth;
  for (const TCase& c : cases) {
    for (const int mode : {TEditorPageLayout::proMode, TEditorPageLayout::simpleMode}) {
      SCOPED_TRACE(std::to_string(c.window) + " at " + std::to_string(c.zoom) + " in mode " + std::to_string(mode));
      TEditorRig rig;
      rig.listsHere = false;
      rig.mode = mode;
      rig.width = rig.xwidth = c.page;
      rig.height = c.height;
      rig.zoom = c.zoom / 100.0;
      for (const char* name : {"sgEditorPlayList", "sgEditorPlayList2"}) rig.store.setRect(name, {455, 440, 305, 170});
      rig.layout.myResizeEditor();
      const float grid = rig.store.width("sgExercise");
      const float room = c.page - rig.store.x("sgExercise");
      if (mode == TEditorPageLayout::proMode) {
        const float list = rig.store.width("sgEditorPlayList");
        EXPECT_FLOAT_EQ(rig.right("sgExercise"), rig.store.x("sgEditorPlayList"));
        EXPECT_GE(list, TEditorPageDesign::narrowListWidth);
        EXPECT_GE(grid, std::min(least, room - 2 * TEditorPageDesign::narrowListWidth));
        // Lists narrower than they would be (a quarter of the page or their
        // columns, at most a third of the room) only for the grid's columns.
        const float wanted = std::max(std::floor(c.page / 4), float(TPlayListGridRows::leastGridWidth(false, true, false)));
        if (list < std::min(wanted, std::floor(room / 3)))
          EXPECT_TRUE(grid <= least + 2 || list == TEditorPageDesign::narrowListWidth);
      } else {
        ASSERT_FALSE(rig.store.visible("sgEditorPlayList"));
        const float panel = rig.store.width("pEditorSimple");
        EXPECT_FLOAT_EQ(rig.right("sgExercise"), rig.store.x("pEditorSimple"));
        EXPECT_FLOAT_EQ(rig.right("pEditorSimple"), c.page);
        EXPECT_GE(rig.store.x("sgEditorPlayList2"), rig.store.x("pEditorSimple"));
        EXPECT_GE(panel, panelLeast);
        EXPECT_GE(grid, std::min(least, room - panelLeast));
        const float list1 = rig.store.width("sgEditorPlayList");
        const float rule = c.page - 3 * list1 < 400 ? std::max(list1, c.page - list1 - 400) : 725;
        if (panel < rule) EXPECT_TRUE(std::fabs(grid - least) < 0.01f || panel == panelLeast);
        else EXPECT_FLOAT_EQ(panel, rule);
      }
    }
  }
}

// The leg's duration edit, which the simple editor holds on its panel's
// duration line at a width of its cells, is 80 wide again on the page
// of the professional editor, and the leg's buttons follow it there.
TEST(EditorPageLayout, TheDurationEditLeavesTheSimplePanelsWidthThere) {
  for (const float page : {630.0f, 1016.0f, 1800.0f}) {
    SCOPED_TRACE(page);
    TEditorRig rig;
    rig.width = rig.xwidth = page;
    rig.store.setParent("teLegDuration", "pEditorSimple");
    rig.layout.myResizeEditor();
    const float cell = rig.store.width("btSEMinMinus60");
    const float inPanel = cell >= 80 ? cell : std::max(80.0f, 2 * cell + 5);
    EXPECT_FLOAT_EQ(rig.store.width("teLegDuration"), inPanel);
    // On the narrowest page the panel's cells are narrow: 80 there too.
    if (page > 630) ASSERT_NE(inPanel, TEditorPageDesign::legDurationWidth);
    rig.mode = TEditorPageLayout::proMode;
    rig.store.setParent("teLegDuration", "rEditor");
    rig.layout.myResizeEditor();
    EXPECT_FLOAT_EQ(rig.store.width("teLegDuration"), TEditorPageDesign::legDurationWidth);
    if (!rig.layout.rowsWrapped) {
      EXPECT_FLOAT_EQ(rig.store.x("teLegDuration"), rig.right("cbLegBPMmax") + 3);
      EXPECT_FLOAT_EQ(rig.store.x("btLegNew"), rig.right("teLegDuration") + 3);
    }
  }
}

// A second pass with nothing changed sets every value the first one set.
TEST(EditorPageLayout, SecondPassChangesNothing) {
  for (const int mode : {TEditorPageLayout::simpleMode, TEditorPageLayout::proMode}) {
    for (const float width : {1024.0f, 1600.0f, 3440.0f}) {
      TEditorRig rig;
      rig.mode = mode;
      rig.width = width;
      rig.rows1 = 3;
      rig.layout.myResizeEditor();
      rig.layout.myResizeEditor();
      const auto second = rig.snapshot();
      rig.layout.myResizeEditor();
      EXPECT_EQ(rig.snapshot(), second) << mode << " " << width;
    }
  }
}

// The panel's cells: 457 x 385 gives level cells 61.4, others 53.375 and
// rows 25.4, or 42.7 in the low-height variant.
TEST(SimpleEditorPanelLayout, CellsFillThePanel) {
  for (const bool low : {false, true}) {
    TEditorRig rig;
    rig.store.setRect("rEditor", {0, 0, 1800, 600});
    rig.store.setRect("sgPlayList", {1300, 138, 250, 385});
    rig.store.setRect("sgPlayList2", {1300, 138, 457, 383});
    rig.rows2 = 3;
    rig.list2Entries = true;
    rig.layout.editorLowHeight = low;
    rig.layout.rearrangeSimpleEditorPanel();
    EXPECT_FLOAT_EQ(rig.store.width("pEditorSimple"), 457);
    EXPECT_FLOAT_EQ(rig.store.height("pEditorSimple"), 385);
    EXPECT_FLOAT_EQ(rig.store.y("pEditorSimple"), 137);
    EXPECT_FLOAT_EQ(rig.store.width("btSEXS"), (457 - 27) / 7.0f);  // about 61.4
    EXPECT_FLOAT_EQ(rig.store.width("btSEWatt60"), 53.375f);
    EXPECT_FLOAT_EQ(rig.store.width("btSEAdd"), 2 * 53.375f + 3);
    EXPECT_NEAR(rig.store.height("btSERPM70"), low ? 42.714f : 25.429f, 0.01f);
    EXPECT_FLOAT_EQ(rig.store.x("btSES"), rig.right("btSEXS") + 3);
    EXPECT_EQ(rig.store.visible("btSEWatt55"), !low);
    EXPECT_EQ(rig.store.visible("lSELevel"), !low);
    if (low) {
      EXPECT_FLOAT_EQ(rig.store.x("btSEWatt60"), 3 + 2 * (53.375f + 3));
      EXPECT_FLOAT_EQ(rig.store.x("btSERPMMinus5"), rig.right("btSERPM100") + 3);
      EXPECT_FLOAT_EQ(rig.store.x("eSERPM"), rig.store.x("btSEWattMinus10"));
      EXPECT_FALSE(rig.store.visible("btEditorERGSIM"));
    } else {
      EXPECT_FLOAT_EQ(rig.store.width("btEditorERGSIM"), 116.25f);
      EXPECT_FLOAT_EQ(rig.store.x("eSEFTPWatt"), rig.store.x("btSEWatt60"));
      EXPECT_FLOAT_EQ(rig.store.width("btSEFTP2Watt"), 2 * 53.375f + 3);
    }
    EXPECT_FLOAT_EQ(rig.store.x("eSETargetMeter"), rig.store.x("btSEBPMPlus5"));
  }
}

// The simple panel's duration edit stands under the heart-rate edit on the
// duration line: one cell wide where a cell is at least 80, else two cells
// and 5, never narrower than 80. Panels from the least width (cells of 25.2)
// to the design's 725, in both height variants; then the pages of
// 1024x600, 1600x900 and 3440x1440 windows at zoom 100 and 150, where the
// edit keeps clear of its label, the buttons below and the panel's edge.
TEST(SimpleEditorPanelLayout, DurationEditUnderTheHeartRateEdit) {
  struct TPanel {
    float width, edit;
  };
  const TPanel panels[] = {{TEditorPageDesign::simplePanelLeastWidth, 80}, {311, 80}, {457, 111.75f},
                           {600, 147.5f}, {670, 80}, {725, 86.875f}};
  for (const TPanel& p : panels) {
    for (const bool low : {false, true}) {
      SCOPED_TRACE(std::to_string(p.width) + (low ? " low" : ""));
      TEditorRig rig;
      rig.store.setRect("rEditor", {0, 0, 1800, 600});
      rig.store.setRect("sgPlayList2", {1000, 138, p.width, 383});
      rig.rows2 = 3;
      rig.list2Entries = true;
      rig.store.setParent("teLegDuration", "pEditorSimple");
      rig.layout.editorLowHeight = low;
      rig.layout.rearrangeSimpleEditorPanel();
      const float cell = (p.width - 30) / 8;
      ASSERT_FLOAT_EQ(rig.store.width("btSEMinMinus60"), cell);
      EXPECT_FLOAT_EQ(rig.store.x("teLegDuration"), 3 + cell + 3);
      EXPECT_FLOAT_EQ(rig.store.x("teLegDuration"), rig.store.x("eSEBPM"));
      EXPECT_FLOAT_EQ(rig.store.y("teLegDuration"), rig.store.y("lSEMin"));
      EXPECT_FLOAT_EQ(rig.store.width("teLegDuration"), p.edit);
    }
  }
  struct TPage {
    int window, zoom;
    float page, height;
  };
  const TPage pages[] = {{1024, 100, 974, 550}, {1024, 150, 630, 350}, {1600, 100, 1550, 850},
                         {1600, 150, 1016, 550}, {3440, 100, 3390, 1390}, {3440, 150, 2243, 910}};
  for (const TPage& c : pages) {
    SCOPED_TRACE(std::to_string(c.window) + " at " + std::to_string(c.zoom));
    TEditorRig rig;
    rig.listsHere = false;
    rig.width = rig.xwidth = c.page;
    rig.height = c.height;
    rig.zoom = c.zoom / 100.0;
    for (const char* name : {"sgEditorPlayList", "sgEditorPlayList2"}) rig.store.setRect(name, {455, 440, 305, 170});
    rig.store.setParent("teLegDuration", "pEditorSimple");
    rig.layout.myResizeEditor();
    const float cell = rig.store.width("btSEMinMinus60");
    const float edit = rig.store.width("teLegDuration");
    EXPECT_FLOAT_EQ(edit, cell >= 80 ? cell : std::max(80.0f, 2 * cell + 5)) << "cells of " << cell;
    EXPECT_FLOAT_EQ(rig.store.x("teLegDuration"), rig.store.x("eSEBPM"));
    EXPECT_FLOAT_EQ(rig.store.y("teLegDuration"), rig.store.y("lSEMin"));
    EXPECT_GE(rig.store.x("teLegDuration"), rig.right("lSEMin"));
    EXPECT_LE(rig.right("teLegDuration"), rig.store.width("pEditorSimple") - 3);
    EXPECT_LE(rig.store.y("teLegDuration") + rig.store.height("teLegDuration"), rig.store.y("btSEMinMinus300"));
  }
}

// The fold button only while playlist 2 has entries, and never in the pro
// editor; its picture tells whether the panel shows.
TEST(SimpleEditorPanelLayout, FoldButtonFollowsPlaylist2) {
  TEditorRig rig;
  rig.layout.myResizeEditor();
  EXPECT_FALSE(rig.store.visible("rEditorFoldSimple"));
  rig.list2Entries = true;
  rig.rows2 = 2;
  rig.layout.myResizeEditor();
  EXPECT_TRUE(rig.store.visible("rEditorFoldSimple"));
  EXPECT_EQ(rig.fold, "BrowserForwardA");
  EXPECT_FLOAT_EQ(rig.store.x("rEditorFoldSimple"), 1800 - 55);
  rig.store.setVisible("pEditorSimple", false);
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.fold, "BrowserBackwardA");
  rig.mode = TEditorPageLayout::proMode;
  rig.layout.myResizeEditor();
  EXPECT_FALSE(rig.store.visible("rEditorFoldSimple"));
}

TEST(SimpleEditorPanelLayout, HeartRateEditOnlyForOneValue) {
  TEditorRig rig;
  rig.layout.myResizeEditor();
  EXPECT_TRUE(rig.store.visible("eSEBPM"));
  rig.singleBpm = false;
  rig.layout.myResizeEditor();
  EXPECT_FALSE(rig.store.visible("eSEBPM"));
}

// Font 14 from exactly 1200; the fonts are set only when the width class changes.
TEST(SimpleEditorPanelLayout, FontsChangeOnlyWhenCrossing1200) {
  TEditorRig rig;
  rig.xwidth = 1200;
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.store.find("btSEWatt60")->fontSize, 14);
  EXPECT_EQ(rig.store.find("btSEDown")->fontSize, 14);
  // Another font on a button stays while the width class holds.
  rig.store.setFontSize("btSEDown", 9);
  rig.xwidth = 1500;
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.store.find("btSEDown")->fontSize, 9);
  rig.xwidth = 1199.9f;
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.store.find("btSEDown")->fontSize, 12);
  EXPECT_EQ(rig.store.find("eSEBPM")->fontSize, 12);
}

// The second list's alignment buttons share its width with its times:
// their captions take the compact size ("down to End" is about 6.25 times
// the size wide), which fits the editor's 80.
TEST(EditorPageLayout, AlignmentButtonsTakeTheCompactFont) {
  TEditorRig rig;
  rig.mode = TEditorPageLayout::proMode;
  rig.width = 3369;
  for (const char* name : {"teEditorPlaylist2Start", "teEditorPlaylist2Duration"})
    rig.store.setRect(name, {0, 0, 66, 30});
  for (const char* name : {"btEditorPlaylist2DownToNextEnd", "btEditorPlaylist2ToNextEnd"}) {
    rig.store.setRect(name, {0, 0, 80, 30});
    rig.store.setFontSize(name, 13);
  }
  rig.layout.myResizeEditor();
  for (const char* name : {"btEditorPlaylist2DownToNextEnd", "btEditorPlaylist2ToNextEnd"}) {
    const float size = rig.store.find(name)->fontSize;
    EXPECT_EQ(size, 12) << name;
    EXPECT_LE(size * 6.25f, rig.store.width(name) - 4) << name;
  }
}

// The editor makes the panel's labels as high as its rows (34): the rule's
// row height leaves them out, and the seven button rows give up what would
// run past the panel's foot, in both variants, at every height.
TEST(SimpleEditorPanelLayout, RowsEndInsideThePanelWithTheEditorsLabels) {
  // The normal variant's panel is at least about 300 high (its column 400).
  for (const bool low : {false, true}) {
    for (const float height : low ? std::vector{140.0f, 303.0f, 385.0f} : std::vector{303.0f, 385.0f, 1024.0f}) {
      TEditorRig rig;
      for (const char* name : {"lSELevel", "lSEFTPWatt", "lSERPM", "lSEBPM", "lSEMin"})
        rig.store.setRect(name, {5, 0, 80, 34});
      rig.store.setRect("rEditor", {0, 0, 1800, 1200});
      rig.store.setRect("sgPlayList2", {1300, 138, 457, height - 2});
      rig.rows2 = 3;
      rig.list2Entries = true;
      rig.layout.editorLowHeight = low;
      rig.layout.rearrangeSimpleEditorPanel();
      SCOPED_TRACE(std::string(low ? "low " : "normal ") + std::to_string(height));
      const float H = rig.store.height("pEditorSimple");
      ASSERT_FLOAT_EQ(H, height);
      const auto bottom = [&rig](const char* name) { return rig.store.y(name) + rig.store.height(name); };
      EXPECT_LE(bottom("btSEAdd"), H - 3 + 0.01f);
      EXPECT_GE(rig.store.height("btSEAdd"), 0);
      // Each row below the one before.
      EXPECT_LE(bottom("btSEMinMinus300"), rig.store.y("btSEAdd"));
      EXPECT_LE(bottom("btSEBPM50"), rig.store.y("lSEMin"));
    }
  }
}

// A narrow panel on a wide window (the panel keeps the width it had): the
// cells take a font whose widest caption, "+10s", still fits them.
TEST(SimpleEditorPanelLayout, NarrowCellsTakeASmallerFont) {
  TEditorRig rig;
  rig.xwidth = 3440;
  rig.store.setRect("rEditor", {0, 0, 3369, 1200});
  rig.store.setRect("sgPlayList2", {3058, 138, 311, 900});
  rig.rows2 = 3;
  rig.list2Entries = true;
  rig.layout.rearrangeSimpleEditorPanel();
  const float w8 = (311 - 30) / 8.0f;  // about 35
  ASSERT_FLOAT_EQ(rig.store.width("btSEMinPlus10"), w8);
  const float size = rig.store.find("btSEMinPlus10")->fontSize;
  EXPECT_LT(size, 14);
  EXPECT_LE(size * 2.65f, w8 - 4);
  // A wide panel keeps the rule's size.
  rig.store.setRect("sgPlayList2", {2800, 138, 457, 900});
  rig.layout.rearrangeSimpleEditorPanel();
  EXPECT_EQ(rig.store.find("btSEMinPlus10")->fontSize, 14);
}

// The sequence panel's nine templates (three workouts, six sequences under
// their headings) take the height the panel leaves above its mode button:
// on a low page they shrink and stay inside the panel, apart.
TEST(EditorPageLayout, SequenceTemplatesFitTheSequencePanel) {
  const char* const templates[] = {"iEditorW1", "iEditorW2", "iEditorW3", "iEditorS1", "iEditorS2",
                                   "iEditorS3", "iEditorS4", "iEditorS5", "iEditorS6"};
  for (const float height : {250.0f, 450.0f, 900.0f}) {
    TEditorRig rig;
    rig.height = height;
    // At the editor's design places: 83 x 110 in three rows.
    for (int i = 0; i < 9; ++i) {
      const float y = i < 3 ? 32 : 32 + 110 + 34 + (i < 6 ? 0 : 113);
      rig.store.setRect(templates[i], {5 + (i % 3) * 88.0f, y, 83, 110});
      rig.store.setParent(templates[i], "pEditorSequence");
    }
    for (const char* label : {"lEditorExample", "lEditorSeqExample"}) {
      rig.store.setRect(label, {3, 150, 264, 24});
      rig.store.setParent(label, "pEditorSequence");
    }
    rig.store.setParent("btEditorProMode2", "pEditorSequence");
    rig.layout.myResizeEditor();
    SCOPED_TRACE(height);
    const TLogicalRect panel = rig.store.rect("pEditorSequence");
    const float foot = rig.store.y("btEditorProMode2");
    std::vector<TLogicalRect> placed;
    for (const char* name : {"iEditorW1", "iEditorW2", "iEditorW3", "iEditorS1", "iEditorS2", "iEditorS3",
                             "iEditorS4", "iEditorS5", "iEditorS6", "lEditorExample", "lEditorSeqExample"}) {
      const TLogicalRect r = rig.store.rect(name);
      EXPECT_GE(r.x, 0) << name;
      EXPECT_LE(r.x + r.width, panel.width) << name;
      EXPECT_LE(r.y + r.height, foot) << name;
      EXPECT_GE(r.height, 0) << name;
      for (const TLogicalRect& o : placed)
        EXPECT_FALSE(r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height && o.y < r.y + r.height)
            << name;
      placed.push_back(r);
    }
    // A high panel keeps the design's 110.
    if (height == 900.0f) {
      EXPECT_FLOAT_EQ(rig.store.height("iEditorS6"), 110);
    }
  }
}

// The simple name row as the editor makes it, at its design column, with
// the name and author labels labelWidth wide, and the file buttons.
void placeNameRowAsMade(TEditorRig& rig, float labelWidth) {
  rig.store.setRect("lEditorAuthor", {455, 45, labelWidth, 30});
  rig.store.setRect("lEditorName", {455, 10, labelWidth, 30});
  rig.store.setRect("eEditorName", {540, 10, 260, 30});
  rig.store.setRect("cbEditorLevel", {810, 10, 120, 30});
  rig.store.setRect("cbEditorType", {940, 10, 130, 30});
  rig.store.setRect("lEditorComment", {455, 80, 80, 30});
  rig.store.setRect("eEditorComment", {540, 80, 530, 30});
  rig.store.setRect("btEditorSave", {0, 0, 130, 30});
  for (const char* name : {"btEditorUpload", "btEditorGroupSession", "btEditorAutoMusic2"})
    rig.store.setRect(name, {0, 0, 100, 30});
}

// The simple editor's name, level and type beside its file buttons where
// they fit; on a narrow page (the buttons take the top row) they take the
// row under it from the page's left edge, the comment after them where it
// has room, and the grid and the left column start below them.
TEST(EditorPageLayout, SimpleNameRowTakesTheRowUnderNarrowFileButtons) {
  for (const bool low : {false, true}) {
    for (const float width : {640.0f, 1016.0f, 1800.0f}) {
      TEditorRig rig(false);
      rig.width = width;
      rig.height = low ? 300 : 700;
      placeNameRowAsMade(rig, 80);
      rig.layout.myResizeEditor();
      SCOPED_TRACE(std::string(low ? "low " : "") + std::to_string(width));
      ASSERT_EQ(rig.layout.editorLowHeight, low);
      const auto intersects = [](const TLogicalRect& a, const TLogicalRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
      };
      std::vector<const char*> row{"lEditorName", "eEditorName", "cbEditorLevel", "cbEditorType"};
      for (const char* comment : {"lEditorComment", "eEditorComment"})
        if (rig.store.visible(comment)) row.push_back(comment);
      for (const char* name : row) {
        const TLogicalRect r = rig.store.rect(name);
        EXPECT_GE(r.x, 0) << name;
        EXPECT_LE(r.x + r.width, width) << name;
        for (const char* other : {"btEditorSave", "btEditorSaveAs", "btEditorUpload", "btEditorGroupSession",
                                  "btEditorAutoMusic2", "pEditorSimple", "pEditorSequence", "sgExercise"})
          if (rig.store.visible(other)) {
            EXPECT_FALSE(intersects(r, rig.store.rect(other))) << name << " lies over " << other;
          }
      }
      for (const char* name : {"cbEditorLevel", "cbEditorType"})
        EXPECT_FLOAT_EQ(rig.store.width(name), name == std::string("cbEditorLevel") ? 120 : 130);
      if (width == 1800.0f) {
        // Room beside the buttons: the row stays on the page's top line.
        EXPECT_FLOAT_EQ(rig.store.y("cbEditorType"), TEditorPageDesign::nameRowY);
      } else {
        EXPECT_GE(rig.store.width("eEditorName"), 100);
        EXPECT_FLOAT_EQ(rig.store.y("eEditorName"), TEditorPageDesign::headerRowY);
      }
    }
  }
}

// A narrow simple page: the name's label takes its caption's width, not
// the author label's design width, and the level and type choices keep
// what their current items need where the row holds the three texts
// ("Beg" and "Endu" for "Beginner" and "Endurance" were cut), the name the
// rest (a row that leaves the name less than its least width narrows the
// choices, as before).
TEST(EditorPageLayout, SimpleNameRowKeepsTheChoicesTextsWhereTheRowHoldsThem) {
  const auto layOut = [](TEditorRig& rig, float width, bool low, std::map<QString, float> needs) {
    rig.width = width;
    rig.height = low ? 300 : 700;
    placeNameRowAsMade(rig, 130);
    rig.captionNeeds = {{"lEditorName", 45}};
    rig.textNeeds = std::move(needs);
    rig.layout.myResizeEditor();
  };
  for (const bool low : {false, true}) {
    for (const float width : {480.0f, 520.0f, 560.0f, 640.0f, 700.0f, 1016.0f}) {
      SCOPED_TRACE(std::string(low ? "low " : "") + std::to_string(width));
      TEditorRig rig(false);
      layOut(rig, width, low, {{"eEditorName", 104}, {"cbEditorLevel", 75}, {"cbEditorType", 86}});
      EXPECT_FLOAT_EQ(rig.store.width("lEditorName"), 45);
      EXPECT_NEAR(rig.store.x("eEditorName"), rig.store.x("lEditorName") + 45 + 3, 0.01);
      EXPECT_LE(rig.right("cbEditorType"), width);
      for (const char* name : {"btEditorSave", "btEditorUpload", "btEditorGroupSession", "btEditorAutoMusic2"})
        if (rig.store.visible(name) && rig.store.y(name) < rig.store.y("cbEditorType") + 30 &&
            rig.store.y("cbEditorType") < rig.store.y(name) + rig.store.height(name))
          EXPECT_LE(rig.right("cbEditorType"), rig.store.x(name)) << "the type runs under " << name;
      for (const auto& [name, need] : rig.textNeeds)
        EXPECT_GE(rig.store.width(name) + 0.01, need) << name.toStdString() << " cuts its text";
      // The choices never grow past their design widths.
      EXPECT_LE(rig.store.width("cbEditorLevel"), 120);
      EXPECT_LE(rig.store.width("cbEditorType"), 130);
    }
  }
  // Texts the row cannot hold at their font: the three take a smaller one
  // (not below 10) in which they show whole; the next layout of a row with
  // room gives the font back.
  TEditorRig rig(false);
  for (const char* name : {"eEditorName", "cbEditorLevel", "cbEditorType"}) rig.store.setFontSize(name, 14);
  layOut(rig, 480, false, {{"eEditorName", 150}, {"cbEditorLevel", 110}, {"cbEditorType", 125}});
  const float size = rig.store.find("eEditorName")->fontSize;
  EXPECT_LT(size, 14);
  EXPECT_GE(size, 10);
  for (const auto& [name, need] : rig.textNeeds) {
    EXPECT_FLOAT_EQ(rig.store.find(name)->fontSize, size) << name.toStdString();
    EXPECT_GE(rig.store.width(name) + 0.01, need * size / 14) << name.toStdString() << " cuts its text";
  }
  layOut(rig, 1800, false, {{"eEditorName", 150}, {"cbEditorLevel", 110}, {"cbEditorType", 125}});
  EXPECT_FLOAT_EQ(rig.store.find("eEditorName")->fontSize, 14);
}

namespace {

// The sequence panel's controls at their natural sizes, as the editor
// makes them.
void seedSequenceControls(TGeometryStore& s) {
  const auto put = [&s](const char* name, float w, float h) { s.setRect(name, {0, 0, w, h}); };
  for (const char* name : {"btEditorPrevSeq", "btEditorNextSeq", "btEditorLoopMinus", "btEditorLoopPlus"})
    put(name, 40, 30);
  put("lEditorLoop", 340, 30);
  for (const char* name : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"}) put(name, 150, 30);
  put("lEditorSeqLeg", 100, 30);
  for (const char* name : {"lEditorExample", "lEditorSeqExample"}) put(name, 264, 24);
}

// Each shown control of the list inside the panel and none over another.
template <size_t N>
void expectInsideAndApart(const TGeometryStore& s, const char* panel, const char* const (&names)[N]) {
  const float W = s.width(panel), H = s.height(panel);
  for (size_t i = 0; i < N; ++i) {
    const char* a = names[i];
    if (!s.contains(a) || !s.visible(a)) continue;
    const TLogicalRect r = s.rect(a);
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= W + 0.01f && r.y + r.height <= H + 0.01f)
        << a << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height << " in " << W << "x" << H;
    for (size_t j = i + 1; j < N; ++j) {
      const char* b = names[j];
      if (!s.contains(b) || !s.visible(b)) continue;
      const TLogicalRect o = s.rect(b);
      EXPECT_FALSE(r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height && o.y < r.y + r.height)
          << a << " over " << b;
    }
  }
}

}  // namespace

// The simple editor's sequence controls stand on its sequence panel: "Help"
// at the heading's right end, the skip boxes above the mode buttons, the
// loop row above them, the stepper above it, the templates between the
// heading and the stepper. The compact page has no skip boxes or mode
// buttons: the loop row ends at the panel's foot. Back in pro mode the
// controls return to the page's rows at the row height.
TEST(EditorPageLayout, SimpleSequencePanelStacksItsControlsUpFromTheFoot) {
  const char* const controls[] = {"btEditorPrevSeq",      "btEditorNextSeq",     "eEditorSeqName",
                                  "btEditorSeqDelete",    "btEditorLoopMinus",   "btEditorLoopPlus",
                                  "lEditorLoop",          "cbEditorSkipFirstLeg", "cbEditorSkipLastLeg",
                                  "lEditorSeqLeg"};
  for (const bool low : {false, true}) {
    SCOPED_TRACE(low ? "compact" : "high");
    TEditorRig rig;
    rig.height = low ? 300 : 900;
    TGeometryStore& s = rig.store;
    seedSequenceControls(s);
    for (const char* name : {"iEditorW1", "iEditorW2", "iEditorW3", "iEditorS1", "iEditorS2", "iEditorS3",
                             "iEditorS4", "iEditorS5", "iEditorS6"})
      s.setRect(name, {0, 0, 80, 110});
    for (const char* name : controls) s.setParent(name, "pEditorSequence");
    if (low)
      for (const char* name : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg", "btEditorMusicMode", "btEditorProMode2"})
        s.setVisible(name, false);
    rig.layout.myResizeEditor();
    ASSERT_EQ(rig.layout.editorLowHeight, low);
    const float W = s.width("pEditorSequence"), H = s.height("pEditorSequence");
    const auto bottom = [&s](const char* name) { return s.y(name) + s.height(name); };
    EXPECT_FLOAT_EQ(rig.right("lEditorSeqLeg"), W - 3);
    EXPECT_FLOAT_EQ(s.y("lEditorSeqLeg"), 5);
    EXPECT_LE(rig.right("lEditorExample"), s.x("lEditorSeqLeg") - 3);
    float loopFoot = H;
    if (!low) {
      EXPECT_FLOAT_EQ(bottom("cbEditorSkipLastLeg"), s.y("btEditorMusicMode") - 9);
      EXPECT_FLOAT_EQ(bottom("cbEditorSkipFirstLeg"), s.y("cbEditorSkipLastLeg") - 6);
      for (const char* name : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"}) {
        EXPECT_FLOAT_EQ(s.x(name), s.x("lEditorLoop")) << name;
        EXPECT_FLOAT_EQ(s.width(name), s.width("lEditorLoop")) << name;
      }
      loopFoot = s.y("cbEditorSkipFirstLeg") - 5;
    }
    for (const char* name : {"btEditorLoopPlus", "lEditorLoop", "btEditorLoopMinus"})
      EXPECT_FLOAT_EQ(bottom(name), loopFoot) << name;
    EXPECT_FLOAT_EQ(s.x("btEditorLoopPlus"), 3);
    EXPECT_FLOAT_EQ(rig.right("btEditorLoopMinus"), W - 3);
    EXPECT_FLOAT_EQ(s.x("lEditorLoop"), rig.right("btEditorLoopPlus") + 3);
    EXPECT_FLOAT_EQ(rig.right("lEditorLoop"), s.x("btEditorLoopMinus") - 3);
    // The stepper: 15 above the loop row (10 on the compact page), its name
    // and delete button 40 high.
    for (const char* name : {"btEditorPrevSeq", "eEditorSeqName", "btEditorNextSeq", "btEditorSeqDelete"})
      EXPECT_FLOAT_EQ(bottom(name), s.y("btEditorLoopPlus") - (low ? 10 : 15)) << name;
    EXPECT_FLOAT_EQ(s.height("eEditorSeqName"), 40);
    EXPECT_FLOAT_EQ(s.height("btEditorSeqDelete"), 40);
    EXPECT_FLOAT_EQ(s.x("btEditorPrevSeq"), 3);
    EXPECT_FLOAT_EQ(rig.right("btEditorSeqDelete"), W - 3);
    EXPECT_FLOAT_EQ(rig.right("btEditorNextSeq"), s.x("btEditorSeqDelete") - 3);
    EXPECT_FLOAT_EQ(s.x("eEditorSeqName"), rig.right("btEditorPrevSeq") + 3);
    EXPECT_FLOAT_EQ(rig.right("eEditorSeqName"), s.x("btEditorNextSeq") - 3);
    // The templates between the heading and the stepper.
    EXPECT_FLOAT_EQ(s.y("iEditorW1"), s.height("lEditorExample") + 8);
    EXPECT_FLOAT_EQ(s.y("lEditorSeqExample"), bottom("iEditorW1") + 10);
    EXPECT_FLOAT_EQ(s.y("iEditorS1"), bottom("lEditorSeqExample"));
    EXPECT_FLOAT_EQ(s.y("iEditorS4"), bottom("iEditorS1") + 3);
    EXPECT_GT(s.height("iEditorS6"), 0);
    for (const char* name : {"btEditorPrevSeq", "eEditorSeqName", "btEditorNextSeq", "btEditorSeqDelete"})
      EXPECT_LE(bottom("iEditorS6"), s.y(name)) << name;
    EXPECT_LE(bottom("lEditorSeqLeg"), s.y("iEditorW3")) << "Help over the first template row";
    for (const char* name : controls) {
      if (!s.visible(name)) continue;
      EXPECT_GE(s.x(name), 0) << name;
      EXPECT_GE(s.y(name), 0) << name;
      EXPECT_LE(rig.right(name), W) << name;
      EXPECT_LE(bottom(name), H) << name;
    }
    // Pro mode: the page's header row again, at the row height.
    rig.mode = TEditorPageLayout::proMode;
    for (const char* name : controls) s.setParent(name, "rEditor");
    rig.layout.myResizeEditor();
    for (const char* name : {"eEditorSeqName", "btEditorSeqDelete"})
      EXPECT_FLOAT_EQ(s.height(name), TEditorPageDesign::rowHeight) << name;
  }
}

// A sequence panel narrower than the stepper's buttons at their design
// widths (40, 40 and 100) and a name of 100 (the column narrowed to 200 on
// a small page at a large zoom): the buttons give the sequence's name what
// it lacks, each no narrower than its caption needs; where their captions
// leave too little, the name keeps what they leave. A roomy panel keeps the
// design widths.
TEST(EditorPageLayout, ANarrowSequencePanelLeavesTheNameRoomBetweenTheArrows) {
  const std::map<QString, float> needs{
      {"btEditorPrevSeq", 23.4f}, {"btEditorNextSeq", 23.4f}, {"btEditorSeqDelete", 85.2f}};
  const char* const buttons[] = {"btEditorPrevSeq", "btEditorNextSeq", "btEditorSeqDelete"};
  // Column width → the name's width by the rule above.
  for (const auto& [column, name] : {std::pair{200.0f, 200 - 15 - 24 - 24 - 86.0f}, std::pair{260.0f, 100.0f},
                                     std::pair{300.0f, 300 - 15 - 180.0f}}) {
    SCOPED_TRACE(column);
    TEditorRig rig;
    rig.height = 900;
    rig.captionNeeds = needs;
    TGeometryStore& s = rig.store;
    seedSequenceControls(s);
    for (const char* control : {"btEditorPrevSeq", "btEditorNextSeq", "eEditorSeqName", "btEditorSeqDelete",
                                "btEditorLoopMinus", "btEditorLoopPlus", "lEditorLoop", "cbEditorSkipFirstLeg",
                                "cbEditorSkipLastLeg", "lEditorSeqLeg"})
      s.setParent(control, "pEditorSequence");
    s.setWidth("sgPlayFiles", column);
    for (int pass = 0; pass < 2; ++pass) {
      rig.layout.myResizeEditor();
      const float W = s.width("pEditorSequence");
      ASSERT_FLOAT_EQ(W, column);
      EXPECT_NEAR(s.width("eEditorSeqName"), name, 0.01f) << "pass " << pass;
      for (const char* button : buttons) {
        EXPECT_GE(s.width(button), std::ceil(needs.at(button))) << button;
        if (column == 300) EXPECT_FLOAT_EQ(s.width(button), button == std::string("btEditorSeqDelete") ? 100 : 40);
      }
      // The row in its order, three apart, within the panel.
      EXPECT_FLOAT_EQ(s.x("btEditorPrevSeq"), 3);
      EXPECT_FLOAT_EQ(s.x("eEditorSeqName"), rig.right("btEditorPrevSeq") + 3);
      EXPECT_FLOAT_EQ(s.x("btEditorNextSeq"), rig.right("eEditorSeqName") + 3);
      EXPECT_FLOAT_EQ(s.x("btEditorSeqDelete"), rig.right("btEditorNextSeq") + 3);
      EXPECT_FLOAT_EQ(rig.right("btEditorSeqDelete"), W - 3);
    }
  }
}

// However low the compact page, the sequence templates' heading never
// lies over the stepper: without room it takes none.
TEST(EditorPageLayout, ALowSequencePanelKeepsItsHeadingOffTheStepper) {
  for (const float height : {300.0f, 240.0f, 200.0f, 170.0f, 140.0f}) {
    SCOPED_TRACE(height);
    TEditorRig rig;
    rig.height = height;
    TGeometryStore& s = rig.store;
    const auto put = [&s](const char* name, float w, float h) { s.setRect(name, {0, 0, w, h}); };
    for (const char* name : {"btEditorPrevSeq", "btEditorNextSeq", "btEditorLoopMinus", "btEditorLoopPlus"})
      put(name, 40, 30);
    put("lEditorLoop", 340, 30);
    put("lEditorSeqLeg", 100, 30);
    for (const char* name : {"lEditorExample", "lEditorSeqExample"}) put(name, 264, 24);
    for (const char* name : {"btEditorPrevSeq", "btEditorNextSeq", "eEditorSeqName", "btEditorSeqDelete",
                             "btEditorLoopMinus", "btEditorLoopPlus", "lEditorLoop", "lEditorSeqLeg"})
      s.setParent(name, "pEditorSequence");
    for (const char* name : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg", "btEditorMusicMode", "btEditorProMode2"})
      s.setVisible(name, false);
    rig.layout.myResizeEditor();
    if (s.height("lEditorSeqExample") == 0) continue;
    for (const char* name : {"btEditorPrevSeq", "eEditorSeqName", "btEditorNextSeq", "btEditorSeqDelete"})
      EXPECT_LE(s.y("lEditorSeqExample") + s.height("lEditorSeqExample"), s.y(name)) << name;
  }
}

}  // namespace

namespace {

// The simple editor's sequence panel on a page that turns compact after
// its mode was set (a smaller window, a larger zoom, a ride panel above):
// the page's height alone decides what the panel holds. The pro-mode
// button stays, the loop row stands on it, the skip boxes go; a taller
// page shows them again. Nothing in the panel lies over anything else.
TEST(EditorPageLayout, ASequencePanelTurningCompactKeepsItsProModeButtonClear) {
  TEditorRig rig;
  TGeometryStore& s = rig.store;
  seedSequenceControls(s);
  const char* const panel[] = {"btEditorPrevSeq", "btEditorNextSeq",     "eEditorSeqName",      "btEditorSeqDelete",
                               "btEditorLoopMinus", "btEditorLoopPlus",  "lEditorLoop",         "cbEditorSkipFirstLeg",
                               "cbEditorSkipLastLeg", "lEditorSeqLeg",   "btEditorProMode2"};
  for (const char* name : panel) s.setParent(name, "pEditorSequence");
  const auto expectApart = [&] { expectInsideAndApart(s, "pEditorSequence", panel); };
  rig.height = 900;
  rig.layout.myResizeEditor();
  ASSERT_FALSE(rig.layout.editorLowHeight);
  EXPECT_TRUE(s.visible("cbEditorSkipFirstLeg"));
  expectApart();
  for (const float height : {420.0f, 380.0f}) {
    SCOPED_TRACE(height);
    rig.height = height;
    rig.layout.myResizeEditor();
    ASSERT_TRUE(rig.layout.editorLowHeight);
    EXPECT_TRUE(s.visible("btEditorProMode2")) << "the rider's way to the pro editor";
    for (const char* name : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"}) EXPECT_FALSE(s.visible(name)) << name;
    EXPECT_FLOAT_EQ(s.y("btEditorLoopPlus") + s.height("btEditorLoopPlus"), s.y("btEditorProMode2") - 5);
    expectApart();
  }
  rig.height = 900;
  rig.layout.myResizeEditor();
  for (const char* name : {"cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"}) EXPECT_TRUE(s.visible(name)) << name;
  expectApart();
}

}  // namespace

namespace {

// A compact sequence panel lower than its stack (heading line, stepper, loop
// row and the pro-mode button at the program's sizes), as a ride panel
// above a small window leaves it: the stack packs (the pro-mode button at
// the panel's foot, 3 between the rows, the stepper as high as its arrows)
// and everything stays inside the panel, below the heading's line, apart.
// A panel with room keeps the designed gaps; one too low even packed gives
// up the heading's line ("Help" beside the pro-mode button).
TEST(EditorPageLayout, ALowCompactSequencePanelPacksItsStackBelowTheHeading) {
  const char* const panel[] = {"lEditorExample", "lEditorSeqLeg",     "btEditorPrevSeq",  "eEditorSeqName",
                               "btEditorNextSeq", "btEditorSeqDelete", "btEditorLoopPlus", "lEditorLoop",
                               "btEditorLoopMinus", "btEditorProMode2"};
  struct TCase {
    float panelHeight;
    bool packed;
    bool headingLine;
  };
  for (const TCase& c : {TCase{200, false, true}, TCase{149, true, true}, TCase{140, true, true},
                         TCase{112, true, false}}) {
    SCOPED_TRACE(c.panelHeight);
    TEditorRig rig;
    // Full screen: the sequence panel is the page's height less 53.
    rig.height = c.panelHeight + 53;
    TGeometryStore& s = rig.store;
    seedSequenceControls(s);
    for (const char* name : {"btEditorProMode", "btEditorProMode2"}) s.setRect(name, {0, 0, 150, 34});
    for (const char* name : {"btEditorPrevSeq", "btEditorNextSeq", "eEditorSeqName", "btEditorSeqDelete",
                             "btEditorLoopMinus", "btEditorLoopPlus", "lEditorLoop", "cbEditorSkipFirstLeg",
                             "cbEditorSkipLastLeg", "lEditorSeqLeg", "btEditorProMode2", "lEditorExample"})
      s.setParent(name, "pEditorSequence");
    rig.layout.myResizeEditor();
    ASSERT_TRUE(rig.layout.editorLowHeight);
    ASSERT_FLOAT_EQ(s.height("pEditorSequence"), c.panelHeight);
    EXPECT_TRUE(s.visible("btEditorProMode2"));
    expectInsideAndApart(s, "pEditorSequence", panel);
    const auto bottom = [&s](const char* name) { return s.y(name) + s.height(name); };
    EXPECT_EQ(s.height("lEditorExample") > 0, c.headingLine);
    for (const char* name : {"btEditorPrevSeq", "eEditorSeqName", "btEditorNextSeq", "btEditorSeqDelete"})
      if (c.headingLine) EXPECT_GE(s.y(name), bottom("lEditorExample") + 3) << name << " on the heading's line";
    EXPECT_FLOAT_EQ(s.y("lEditorSeqLeg"), c.headingLine ? 5 : s.y("btEditorProMode2"));
    EXPECT_FLOAT_EQ(s.height("eEditorSeqName"), c.packed ? 30 : 40);
    EXPECT_FLOAT_EQ(bottom("btEditorPrevSeq"), s.y("btEditorLoopPlus") - (c.packed ? 3 : 10));
    if (c.packed) EXPECT_FLOAT_EQ(bottom("btEditorProMode2"), c.panelHeight - 5);
    // A second pass places everything where the first did.
    const auto before = rig.snapshot();
    rig.layout.myResizeEditor();
    EXPECT_EQ(rig.snapshot(), before);
  }
}

}  // namespace

// A page too low for its rows (a small window during a ride, or a large
// zoom) grows on the tab's scroll area instead of squeezing them: the legs
// grid keeps its least height, the simple panel's button rows a line of
// their captions, every control stays on the page, and a second pass moves
// nothing. Without the scroll area the page stays as high as the tab.
TEST(EditorPageLayout, ALowPageGrowsOnItsScrollArea) {
  struct TCase {
    const char* name;
    int mode;
    float width, visible;
    bool list2Entries;
  };
  const TCase cases[] = {
      {"pro 1024 at 100", TEditorPageLayout::proMode, 1024, 410, false},
      {"pro 1024 at 150", TEditorPageLayout::proMode, 683, 230, false},
      {"simple 1024 at 150", TEditorPageLayout::simpleMode, 683, 230, false},
      {"simple 1024 at 150, second list filled", TEditorPageLayout::simpleMode, 683, 230, true},
  };
  const std::set<QString> onPanel(std::begin(kSimpleButtons), std::end(kSimpleButtons));
  for (const TCase& c : cases) {
    for (const bool scrolls : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (scrolls ? " with" : " without") + " scroll area");
      TEditorRig rig;
      rig.mode = c.mode;
      rig.fullscreen = false;
      rig.width = c.width;
      rig.xwidth = c.width;
      rig.height = 250 + c.visible;
      rig.rows1 = rig.rows2 = 3;
      rig.list2Entries = c.list2Entries;
      for (const QString& name : rig.store.names()) {
        if (name == "pExercise") continue;
        const bool panel = onPanel.count(name) || name.startsWith("lSE") || name.startsWith("eSE");
        rig.store.setParent(name, panel ? "pEditorSimple" : "rEditor");
      }
      rig.store.setRect("rEditor", {0, 0, c.width, c.visible});
      if (scrolls) rig.store.setRect(TEditorPageDesign::scrollArea, {0, 0, 0, 0});
      rig.layout.myResizeEditor();
      const TGeometryStore& s = rig.store;
      const auto bottom = [&s](const QString& name) { return s.y(name) + s.height(name); };
      if (!scrolls) {
        EXPECT_FLOAT_EQ(s.height("rEditor"), c.visible);
        continue;
      }
      EXPECT_EQ(s.rect(TEditorPageDesign::scrollArea), (TLogicalRect{0, 250, c.width, c.visible}));
      EXPECT_FLOAT_EQ(s.y("rEditor"), 0);
      EXPECT_GT(s.height("rEditor"), c.visible);
      EXPECT_FLOAT_EQ(s.height("rEditor"), c.visible + rig.layout.pageExtra);
      if (c.mode == TEditorPageLayout::proMode)
        EXPECT_GE(s.height("sgExercise"), TEditorPageDesign::leastGridHeight - 0.5f);
      else
        for (const char* name : {"btSEXS", "btSEWatt55", "btSERPM60", "btSEBPM50", "btSEMinPlus1", "btSEAdd"})
          EXPECT_GE(s.height(name), TEditorPageDesign::leastButtonRow - 0.5f) << name;
      for (const QString& name : s.names()) {
        if (!s.visible(name) || s.width(name) <= 0 || s.height(name) <= 0) continue;
        const QString parent = s.parent(name);
        if (parent != "rEditor" && parent != "pEditorSimple") continue;
        if (parent == "pEditorSimple" && !s.visible("pEditorSimple")) continue;
        EXPECT_GE(s.x(name), -0.01f) << name.toStdString();
        EXPECT_GE(s.y(name), -0.01f) << name.toStdString();
        // (The simple editor's header row is the sequence panel's in the program.)
        if (c.mode == TEditorPageLayout::proMode)
          EXPECT_LE(s.x(name) + s.width(name), s.width(parent) + 0.5f) << name.toStdString();
        EXPECT_LE(bottom(name), s.height(parent) + 0.5f) << name.toStdString();
      }
      const auto first = rig.snapshot();
      rig.layout.myResizeEditor();
      EXPECT_EQ(rig.snapshot(), first);
    }
  }
}

// The simple editor with a video in its list during a ride in a small
// window at zoom 150 (a page 683 wide, 230 of it below the ride panel):
// the panel lies over the video list (on a page this narrow over both
// lists), its cells wide enough for their captions at the smallest font,
// its rows a line of their captions high; the page grows on its scroll area
// for them. (The window tests check the page's controls on the widgets.)
TEST(SimpleEditorPanelLayout, PanelOverAFilledVideoListInASmallZoomedWindow) {
  TEditorRig rig;
  rig.fullscreen = false;
  rig.width = rig.xwidth = 683;
  rig.height = 250 + 230;
  rig.listsHere = false;
  rig.rows1 = rig.rows2 = 3;
  rig.list2Entries = true;
  const std::set<QString> onPanel(std::begin(kSimpleButtons), std::end(kSimpleButtons));
  for (const char* name : {"sgEditorPlayList", "sgEditorPlayList2"}) rig.store.setRect(name, {0, 0, 305, 170});
  for (const char* name : {"teEditorPlaylist2Start", "teEditorPlaylist2Duration"})
    rig.store.setRect(name, {0, 0, 75, 30});
  // The name row as the editor makes it.
  rig.store.setRect("lEditorName", {455, 10, 80, 30});
  rig.store.setRect("eEditorName", {540, 10, 260, 30});
  rig.store.setRect("cbEditorLevel", {810, 10, 120, 30});
  rig.store.setRect("cbEditorType", {940, 10, 130, 30});
  rig.store.setRect("lEditorComment", {455, 80, 80, 30});
  rig.store.setRect("eEditorComment", {540, 80, 530, 30});
  for (const QString& name : rig.store.names()) {
    if (name == "pExercise") continue;
    const bool panel = onPanel.count(name) || name.startsWith("lSE") || name.startsWith("eSE");
    rig.store.setParent(name, panel ? "pEditorSimple" : "rEditor");
  }
  // The controls the editor shows in its professional mode only.
  for (const char* name : {"lEditorAuthor", "eEditorAuthor", "cbEditorMaxRatio", "cbLegSequence", "eEditorSeqName",
                           "cbEditorSeqLoops", "btEditorSeqNew", "btEditorSeqDelete", "btEditorSeqUnloop",
                           "btLegClear", "btEditorSeqGPX", "eEditorSeqComment", "btEditorOpen"})
    rig.store.setVisible(name, false);
  rig.store.setRect(TEditorPageDesign::scrollArea, {0, 0, 0, 0});
  rig.layout.myResizeEditor();
  const TGeometryStore& s = rig.store;
  const auto bottom = [&s](const QString& name) { return s.y(name) + s.height(name); };
  ASSERT_TRUE(s.visible("pEditorSimple"));
  EXPECT_GT(s.height("rEditor"), 230);
  // Over the video list, one pixel larger above and below, to the page's edge.
  EXPECT_FLOAT_EQ(s.y("pEditorSimple"), s.y("sgEditorPlayList2") - 1);
  EXPECT_FLOAT_EQ(bottom("pEditorSimple"), bottom("sgEditorPlayList2") + 1);
  EXPECT_LE(s.x("pEditorSimple"), s.x("sgEditorPlayList2"));
  EXPECT_FLOAT_EQ(rig.right("pEditorSimple"), s.width("rEditor"));
  // "+10s" at the smallest font (about 2.65 times its size) fits a cell.
  EXPECT_GE(s.width("btSEMinPlus10") - 4, 2.65f * 8);
  EXPECT_LE(2.65f * s.find("btSEMinPlus10")->fontSize, s.width("btSEMinPlus10") - 4);
  // The rows' labels, a cell wide each: "Duration" (about 3.4 times the
  // size) fits the cell.
  for (const char* label : {"lSEFTPWatt", "lSERPM", "lSEBPM", "lSEMin"})
    EXPECT_LE(3.4f * s.find(label)->fontSize, s.width(label) - 4) << label;
  for (const char* name : kSimpleButtons) {
    if (!s.visible(name)) continue;
    EXPECT_GE(s.height(name), TEditorPageDesign::leastButtonRow - 0.5f) << name;
    EXPECT_LE(bottom(name), s.height("pEditorSimple") + 0.5f) << name;
  }
  // The workout's name keeps a usable edit beside (or below) its label.
  EXPECT_TRUE(s.visible("eEditorName"));
  EXPECT_GE(s.width("eEditorName"), 100);
  const auto first = rig.snapshot();
  rig.layout.myResizeEditor();
  EXPECT_EQ(rig.snapshot(), first);
}
