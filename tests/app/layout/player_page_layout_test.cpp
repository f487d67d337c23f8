#include "app/layout/player_page_layout.h"

#include "app/layout/media_pages_layout.h"
#include "app/layout/web_pages_layout.h"

#include "ui/logical_geometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TPlayerRig {
  TGeometryStore store;
  float xwidth = 1400, tabWidth = 1400, tabHeight = 800;
  bool fullscreen = false, editor = false, left = true, right = true, race = false;
  bool all = true, hideAllVolume = false;
  int soundParent = 0;
  int count[2] = {3, 0};
  int rows[2] = {3, 0};
  double volume = 0.5;
  int folds = 0, exerciseMoves = 0;
  // The lists, the video and the information buttons as the program places
  // them (else a quarter-wide playlist and nothing more).
  bool program = false;
  // A group session's table in the play files' place, as the program
  // sizes it; video: the playlist holds a video.
  bool groupTable = false, video = false;
  TPlayerPageLayout layout{store, ports()};

  TPlayerRig() {
    store.setRect("pExercise", {40, 0, 1400, 250});
    TPlayerPageDesign::seed(store);
  }
  TPlayerPageLayoutPorts ports() {
    TPlayerPageLayoutPorts p;
    p.xwidth = [this] { return xwidth; };
    p.tabControlWidth = [this] { return tabWidth; };
    p.tabHeight = [this] { return tabHeight; };
    p.fullscreen = [this] { return fullscreen; };
    p.editorActive = [this] { return editor; };
    p.takeExercisePanel = [this] {
      ++exerciseMoves;
      store.setX("pExercise", 0);
    };
    p.displayLeft = [this] { return left; };
    p.displayRight = [this] { return right; };
    p.rSoundParent = [this] { return soundParent; };
    p.hideAllVolumeButtons = [this] { return hideAllVolume; };
    p.lastVolume = [this] { return volume; };
    p.raceScene = [this] { return race; };
    p.listCount = [this](int list) { return count[list - 1]; };
    p.gridRows = [this](int list) { return rows[list - 1]; };
    p.allFunctionalities = [this] { return all; };
    p.playEnabled = [] { return true; };
    p.pauseEnabled = [] { return false; };
    // The playlists at the right edge, a quarter of the page wide.
    p.layoutPlayListGridPositions = [this] {
      float w = store.width("rPlayer") / 4;
      if (program) w = std::max(w, 6 * store.width("btPlayPlayListFold"));
      for (const char* list : {"sgPlayList", "sgPlayList2"}) {
        store.setX(list, store.width("rPlayer") - w);
        store.setWidth(list, w);
      }
    };
    p.myResizeVideoPanel = [this](bool group) {
      if (!program) return;
      TVideoPanelState state;
      state.firstActivationFinished = true;
      state.displayLeft = left;
      state.displayRight = right;
      state.groupSession = group;
      TVideoPanelLayout::myResizeVideoPanel(store, state);
    };
    p.placePlayerInfoButtons = [this] {
      if (!program) return;
      const bool list2 = store.visible("sgPlayList2");
      const float x = store.x("sgPlayList"), width = store.width("sgPlayList");
      const float each = list2 ? (width - 10) / 3 : (width - 5) / 2;
      const float y = store.height("rPlayer") - 30 - 3;
      store.setRect("btPlayer_DisplayAudioInfo", {x, y, each, 30});
      store.setRect("btPlayer_DisplayVideoInfo", {x + each + 5, y, each, 30});
      store.setRect("btPlayer_DisplayLyrics", {x + width - each, y, each, 30});
    };
    p.foldPlayLists = [this] {
      ++folds;
      right = false;
    };
    p.rearrangeGroupSessionGrid = [this] {
      if (!groupTable) return;
      TGroupGridLayout::takePlayFilesPlace(store);
      TGroupGridState state;
      state.playListContainsVideo = video;
      state.xwidth = xwidth;
      state.tabControlWidth = tabWidth;
      state.tabHeight = tabHeight;
      TGroupGridLayout::rearrangeGroupSessionGrid(store, state);
    };
    return p;
  }
};

TEST(PlayerPageLayout, PageBelowTheRidePanelOrAtTheTopInFullScreen) {
  struct TCase { bool fullscreen; bool exerciseShown; float y; int moves; };
  for (const TCase c : {TCase{false, true, 250, 1}, TCase{false, false, 0, 1},
                        TCase{true, true, 0, 0}}) {
    TPlayerRig rig;
    rig.fullscreen = c.fullscreen;
    rig.store.setVisible("pExercise", c.exerciseShown);
    rig.layout.myResizePlayer();
    EXPECT_FLOAT_EQ(rig.store.y("rPlayer"), c.y);
    EXPECT_FLOAT_EQ(rig.store.height("rPlayer"), rig.tabHeight - c.y);
    EXPECT_FLOAT_EQ(rig.store.width("rPlayer"), rig.tabWidth);
    EXPECT_EQ(rig.exerciseMoves, c.moves);
    // Full screen leaves the ride panel where it stood.
    EXPECT_FLOAT_EQ(rig.store.x("pExercise"), c.fullscreen ? 40 : 0);
  }
}

// The bar takes 4 tenths of the room before the playlist buttons, 40 at
// the least, and never less than its two end labels need; where the row
// has not that room, the bar and its labels stand in a line at the top of
// the video's column, which yields it.
TEST(PlayerPageLayout, TrackBarKeepsRoomForItsLabels) {
  struct TCase { float open; float x; float width; bool overVideo; };
  for (const TCase c : {TCase{1000, 230, (1000 - 230 - 25) * 0.4f, false}, TCase{230 + 25 + 2 * TPlayerPageDesign::labelWidth + 8, 230, 2 * TPlayerPageDesign::labelWidth + 8, false},
                        TCase{300, 403, 294, true}, TCase{200, 403, 294, true}}) {
    TPlayerRig rig;
    rig.store.setRect("rPlayer", {0, 250, 1000, 500});
    rig.store.setRect("sgPlayFiles", {0, 56, 398, 400});
    rig.store.setRect("pVideo", {400, 56, 300, 400});
    // Without the list choice, which would take lines under the bar's.
    for (const char* name : {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause", "teStartPos", "teDuration"})
      rig.store.setVisible(name, false);
    rig.store.setX("btPlayListOpen", c.open);
    rig.layout.rearrangePlayerControls();
    rig.layout.rearrangePlayerTimeLabels();
    EXPECT_EQ(rig.layout.trackOverVideo, c.overVideo) << c.open;
    EXPECT_FLOAT_EQ(rig.store.x("playTrackBar"), c.x) << c.open;
    EXPECT_FLOAT_EQ(rig.store.width("playTrackBar"), c.width) << c.open;
    const TLogicalRect gone = rig.store.rect("lPlayerGone"), rest = rig.store.rect("lPlayerRest");
    EXPECT_LE(gone.x + gone.width, rest.x) << c.open;
    EXPECT_GE(rig.store.y("playTrackBar"), gone.y + gone.height) << c.open;
    if (!c.overVideo) continue;
    // Labels and bar under the lists' top, the video below them.
    EXPECT_FLOAT_EQ(gone.y, 56 + 4);
    const float barBottom = rig.store.y("playTrackBar") + rig.store.height("playTrackBar");
    EXPECT_FLOAT_EQ(rig.store.y("pVideo"), barBottom + 3);
    EXPECT_FLOAT_EQ(rig.store.y("pVideo") + rig.store.height("pVideo"), 456);
  }
}

TEST(PlayerPageLayout, WideVariantFrom1300) {
  struct TCase { float xwidth; float labelY; float barY; float font; bool syncMoved; };
  // Narrow, the bar stands under "Sync" (3 + 20), which stands between the
  // labels, not across their foot.
  for (const TCase c : {TCase{1300, 4, 24, 18, false}, TCase{1299.9f, 3, 23, 14, true}}) {
    TPlayerRig rig;
    rig.xwidth = c.xwidth;
    rig.layout.myResizePlayer();
    const float syncAfterRow = rig.store.x("btPlaylistShuffle") + 50 + 5;
    EXPECT_FLOAT_EQ(rig.store.y("lPlayerGone"), c.labelY);
    EXPECT_FLOAT_EQ(rig.store.y("lPlayerRest"), c.labelY);
    EXPECT_FLOAT_EQ(rig.store.y("lPlayerDur"), c.labelY);
    EXPECT_FLOAT_EQ(rig.store.y("playTrackBar"), c.barY);
    EXPECT_FLOAT_EQ(rig.store.find("lPlayerGone")->fontSize, c.font);
    EXPECT_EQ(rig.store.x("cbSync") != syncAfterRow, c.syncMoved) << c.xwidth;
  }
}

// The time labels hold a running time of minutes and seconds in the wide
// variant's larger font (the narrow one's is smaller): a track of ten
// minutes or more shows "10:00" whole.
TEST(PlayerPageLayout, TimeLabelsHoldTheirTimeInTheWideFont) {
  TPlayerRig rig;
  rig.xwidth = 1300;
  rig.layout.myResizePlayer();
  for (const char* name : {"lPlayerGone", "lPlayerDur", "lPlayerRest"}) {
    QFont font;
    font.setPixelSize(int(rig.store.find(name)->fontSize));
    EXPECT_EQ(font.pixelSize(), 18) << name;
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance("00:00") + 4, rig.store.width(name)) << name;
  }
}

// The list choice ("Video/Audio", "Video(m)/Images", "add Pause") carries a
// size of its own: a caption in the font it would inherit from the tab
// control, which does not follow the zoom, ran out of its box at 100 %.
TEST(PlayerPageLayout, ListChoiceCaptionsFitTheirBoxesAtEveryWidth) {
  struct TChoice { const char* name; const char* caption; bool radio; };
  const TChoice choices[] = {{"rbPlayVideo", "Video/Audio", true},
                             {"rbPlayImage", "Video(m)/Images", true},
                             {"btPlayListAddPause", "add Pause", false}};
  for (const float xwidth : {1024.0f, 1299.9f, 1300.0f, 1600.0f, 3440.0f}) {
    TPlayerRig rig;
    rig.xwidth = rig.tabWidth = xwidth;
    rig.layout.myResizePlayer();
    for (const TChoice& c : choices) {
      const float size = rig.store.find(c.name)->fontSize;
      ASSERT_GT(size, 0) << c.name << " at " << xwidth;
      QFont font;
      font.setPixelSize(int(size));
      std::unique_ptr<QAbstractButton> button;
      if (c.radio) button = std::make_unique<QRadioButton>(c.caption);
      else button = std::make_unique<QPushButton>(c.caption);
      button->setFont(font);
      const TLogicalRect box = rig.store.rect(c.name);
      EXPECT_LE(button->sizeHint().width(), box.width) << c.name << " at " << xwidth;
      EXPECT_LE(QFontMetricsF(font).height(), box.height) << c.name << " at " << xwidth;
    }
  }
}

TEST(PlayerPageLayout, FontSizesByWidth) {
  struct TCase { float xwidth; float info; float date; float gone; float button; };
  for (const TCase c : {TCase{1099.9f, 12, 11, 14, 10}, TCase{1100, 13, 12, 14, 10},
                        TCase{1200, 13, 14, 14, 10}, TCase{1300, 15, 16, 18, 12}}) {
    TPlayerRig rig;
    rig.xwidth = c.xwidth;
    rig.layout.myResizePlayer();
    const auto font = [&rig](const char* name) { return rig.store.find(name)->fontSize; };
    EXPECT_FLOAT_EQ(font("lTrainingsBPMInfo"), c.info) << c.xwidth;
    EXPECT_FLOAT_EQ(font("lTrainingsWattInfo"), c.info);
    EXPECT_FLOAT_EQ(font("lTrainingsDateInfo"), c.date);
    EXPECT_FLOAT_EQ(font("lPlayerGone"), c.gone);
    EXPECT_FLOAT_EQ(font("btPlayer_DisplayAudioInfo"), c.button);
    EXPECT_FLOAT_EQ(font("lPlayerRest"), c.gone);
    EXPECT_FLOAT_EQ(font("btPlayer_DisplayLyrics"), c.button);
    // "Sync" takes the times' font: its box holds the font's line (the
    // tail of its "y" too) and still ends above the Edit box.
    EXPECT_GE(rig.store.height("cbSync"), 1.2f * font("cbSync")) << c.xwidth;
    EXPECT_LE(rig.store.y("cbSync") + rig.store.height("cbSync"), rig.store.y("cbPlayEdit")) << c.xwidth;
  }
}

TEST(PlayerPageLayout, CopiedFontsChangeOnlyWhenTheWidthCrosses1300) {
  TPlayerRig rig;
  rig.xwidth = 1500;
  rig.layout.myResizePlayer();
  // Someone else sized the volume label since; the next wide layout leaves it.
  rig.store.setFontSize("lPlayVolume", 9);
  rig.layout.myResizePlayer();
  EXPECT_FLOAT_EQ(rig.store.find("lPlayVolume")->fontSize, 9);
  rig.xwidth = 1200;
  rig.layout.myResizePlayer();
  EXPECT_FLOAT_EQ(rig.store.find("lPlayVolume")->fontSize, 14);
}

TEST(PlayerPageLayout, OverlappedDurationLabelStaysHiddenThroughUpdates) {
  TPlayerRig rig;
  rig.xwidth = 1000;
  rig.store.setX("btPlayListOpen", 300);  // a 40 px bar: no room for three labels
  rig.layout.updatePlayerControls();
  rig.layout.rearrangePlayerControls();
  EXPECT_TRUE(rig.layout.hideDurationInfo);
  EXPECT_FALSE(rig.store.visible("lPlayerDur"));
  rig.layout.updatePlayerControls();
  EXPECT_FALSE(rig.store.visible("lPlayerDur"));
  EXPECT_TRUE(rig.store.visible("lPlayerGone"));
  // Room again: the layout shows it and the updates follow the track bar.
  rig.store.setX("btPlayListOpen", 1000);
  rig.layout.rearrangePlayerControls();
  EXPECT_FALSE(rig.layout.hideDurationInfo);
  EXPECT_TRUE(rig.store.visible("lPlayerDur"));
}

TEST(PlayerPageLayout, FoldedSoundHeightIsNotMonotonic) {
  struct TCase { float h; float height; };
  for (const TCase c : {TCase{399, 399}, TCase{400, 268}, TCase{599, 401.33f}, TCase{600, 300}})
    EXPECT_NEAR(TPlayerPageLayout::foldedSoundHeight(c.h), c.height, 0.01) << c.h;
  // Under the folded playlists: h = tab height - fold height - 10.
  TPlayerRig rig;
  rig.right = false;
  rig.tabHeight = 460;  // h = 400
  rig.store.setVisible("pExercise", false);  // the page fills the tab
  rig.layout.myResizePlayer();
  EXPECT_NEAR(rig.store.height("rSound"), 268, 0.01);
  EXPECT_FLOAT_EQ(rig.store.x("rSound"), rig.store.x("btPlayPlayListFold"));
  EXPECT_FLOAT_EQ(rig.store.y("rSound"), 3 + 50 + 5);
  EXPECT_TRUE(rig.layout.volumeVertical);
  EXPECT_FLOAT_EQ(rig.store.width("tbPlayVolume"), 50);
  // Under the mute button (y 3, 50 high) and 7 px of air, to the control's
  // bottom: the percentage's band first, the slider below it.
  EXPECT_FLOAT_EQ(rig.store.y("lPlayVolume"), 60);
  EXPECT_FLOAT_EQ(rig.store.y("tbPlayVolume"), 60 + rig.store.height("lPlayVolume"));
  EXPECT_NEAR(rig.store.y("tbPlayVolume") + rig.store.height("tbPlayVolume"), 268, 0.01);
  EXPECT_FALSE(rig.store.visible("cbPlayDynamicVideoSpeed"));
}

// Unfolded, the sound control lies over the playlist column's top where
// that is free; where the playlist buttons take it, it lies in the row's
// free stretch left of them.
TEST(PlayerPageLayout, SoundOverThePlaylistColumnWhenUnfolded) {
  TPlayerRig rig;
  for (const char* name : {"btPlayListOpen", "btPlayListSave", "btPlaylistDelete", "btPlaylistClear",
                           "btPlaylistShuffle", "cbSync", "cbPlayEdit"})
    rig.store.setVisible(name, false);
  rig.layout.myResizePlayer();
  EXPECT_FLOAT_EQ(rig.store.x("rSound"), rig.store.x("sgPlayList"));
  EXPECT_FLOAT_EQ(rig.store.y("rSound"), 0);
  EXPECT_FLOAT_EQ(rig.store.width("rSound"), 350 - 50 - 7);
  EXPECT_FLOAT_EQ(rig.store.height("rSound"), 56);
  EXPECT_FALSE(rig.layout.volumeVertical);
  EXPECT_FLOAT_EQ(rig.store.x("btPlayLUnmute"), 2);
  EXPECT_FLOAT_EQ(rig.store.x("tbPlayVolume"), 57);

  // The simple play mode shows no list choice.
  TPlayerRig buttons;
  for (const char* name : {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause"})
    buttons.store.setVisible(name, false);
  buttons.layout.myResizePlayer();
  const TLogicalRect sound = buttons.store.rect("rSound");
  EXPECT_FLOAT_EQ(sound.y, 0);
  EXPECT_FLOAT_EQ(sound.height, 56);
  EXPECT_LE(sound.x + sound.width, buttons.store.x("btPlayListOpen") - 5);
  EXPECT_GE(sound.x, buttons.store.x("playTrackBar") + buttons.store.width("playTrackBar") + 5);
  EXPECT_FALSE(buttons.layout.soundOverList);
  EXPECT_FLOAT_EQ(buttons.store.width("tbPlayVolume"), sound.width - 50 - 9);
}

// The volume's percentage has its own band beside the slider at every font
// and zoom: the slider's line never runs through the text.
TEST(PlayerPageLayout, VolumeLabelStandsClearOfTheSlider) {
  struct Case {
    const char* name;
    bool right;       // unfolded: a lying bar; folded: an upright one
    int soundParent;  // 1: the video-chat page's bar
    float xwidth;     // >= 1300 gives the labels the wide font
  };
  const Case cases[] = {{"lying", true, 0, 1200},   {"lying wide", true, 0, 1500},
                        {"upright", false, 0, 1200}, {"upright wide", false, 0, 1500},
                        {"video chat", true, 1, 1500}};
  for (const Case& c : cases) {
    TPlayerRig rig;
    rig.right = c.right;
    rig.xwidth = c.xwidth;
    rig.tabHeight = 460;
    if (!c.right) rig.store.setVisible("pExercise", false);
    for (const char* name : {"btPlayListOpen", "btPlayListSave", "btPlaylistDelete", "btPlaylistClear",
                             "btPlaylistShuffle", "cbSync", "cbPlayEdit"})
      rig.store.setVisible(name, false);
    rig.layout.myResizePlayer();
    if (c.soundParent) {
      rig.soundParent = c.soundParent;
      rig.store.setRect("rSound", {55, 0, 335, 50});
      rig.layout.rearrangePlayerControls();
    }
    EXPECT_EQ(rig.store.find("lPlayVolume")->parent, rig.store.find("tbPlayVolume")->parent) << c.name;
    QFont font;
    for (double zoom : {1.0, 1.5}) {
      font.setPixelSize(int(std::lround(rig.store.find("lPlayVolume")->fontSize * zoom)));
      const QFontMetricsF metrics(font);
      const QRect label = physicalRect(rig.store.rect("lPlayVolume"), zoom);
      const QRect slider = physicalRect(rig.store.rect("tbPlayVolume"), zoom);
      EXPECT_FALSE(label.intersects(slider)) << c.name << " zoom " << zoom;
      // The band holds the text: its line height lying, "100%" upright.
      const double text = rig.layout.volumeVertical ? metrics.horizontalAdvance("100%") : metrics.height();
      EXPECT_GE(rig.layout.volumeVertical ? label.height() : label.height() + 1, int(text)) << c.name << " zoom " << zoom;
      EXPECT_GE(slider.height(), 10) << c.name << " zoom " << zoom;
    }
  }
}

// On the video-chat page the sound control is one bar: the mute buttons at
// its left, the volume bar lying beside them, and the transport row is not
// touched; back on the player page the sound lies over the playlists again.
TEST(PlayerPageLayout, SoundOnTheVideoChatPageLiesInOneBar) {
  TPlayerRig rig;
  rig.layout.myResizePlayer();
  const TLogicalRect trackBar = rig.store.rect("playTrackBar");
  rig.soundParent = 1;
  rig.store.setRect("rSound", {55, 0, 335, 50});
  rig.layout.rearrangePlayerControls();
  for (const char* name : {"btPlayLMute", "btPlayLUnmute"})
    EXPECT_EQ(rig.store.rect(name), (TLogicalRect{5, 3, 50, 50})) << name;
  // The bar's 43 px are shared by the percentage's band above the slider.
  const TLogicalRect label = rig.store.rect("lPlayVolume");
  const TLogicalRect bar = rig.store.rect("tbPlayVolume");
  EXPECT_EQ(label, (TLogicalRect{60, 6, 335 - 60 - 9, label.height}));
  EXPECT_EQ(bar, (TLogicalRect{60, 6 + label.height, 335 - 60 - 9, 43 - label.height}));
  EXPECT_FALSE(rig.layout.volumeVertical);
  EXPECT_EQ(rig.store.rect("rSound"), (TLogicalRect{55, 0, 335, 50}));
  EXPECT_EQ(rig.store.rect("playTrackBar"), trackBar);

  rig.soundParent = 0;
  rig.layout.myResizePlayer();
  EXPECT_FLOAT_EQ(rig.store.x("btPlayLMute"), 2);
  EXPECT_FLOAT_EQ(rig.store.x("tbPlayVolume"), 57);
  EXPECT_FLOAT_EQ(rig.store.height("rSound"), 56);
}

TEST(PlayerPageLayout, EmptyingPlaylistOneFoldsTheListsAndHidesTheTransport) {
  TPlayerRig rig;
  rig.layout.updatePlayerControls();
  EXPECT_TRUE(rig.store.visible("btPlayerStepBackward"));
  EXPECT_TRUE(rig.store.visible("btPlayerPlay"));
  rig.count[0] = 0;
  rig.layout.updatePlayerControls();
  EXPECT_EQ(rig.folds, 1);
  for (const char* name : {"btPlayerStepBackward", "btPlayerPlay", "btPlayerPause",
                           "btPlayerStepForward", "playTrackBar", "lPlayerGone", "lPlayerRest"})
    EXPECT_FALSE(rig.store.visible(name)) << name;
  // Already folded: no second fold.
  rig.layout.updatePlayerControls();
  EXPECT_EQ(rig.folds, 1);
}

TEST(PlayerPageLayout, SoundButtonsByVolumeFullScreenAndRaceScene) {
  struct TCase { double volume; bool full; bool race; bool mute; bool unmute; };
  for (const TCase c : {TCase{0.5, false, false, true, false}, TCase{0, false, false, false, true},
                        TCase{0.5, true, false, false, false}, TCase{0, false, true, false, false}}) {
    TPlayerRig rig;
    rig.volume = c.volume;
    rig.fullscreen = c.full;
    rig.race = c.race;
    rig.layout.updatePlayerControls();
    EXPECT_EQ(rig.store.visible("btPlayLMute"), c.mute) << c.volume << c.full << c.race;
    EXPECT_EQ(rig.store.visible("btPlayLUnmute"), c.unmute);
    EXPECT_EQ(rig.store.visible("tbPlayVolume"), c.mute || c.unmute);
    // The frame shows with its parts only.
    EXPECT_EQ(rig.store.visible("rSound"), c.mute || c.unmute);
  }
  // Folding the play-files list asked to keep the sound buttons as they are.
  TPlayerRig rig;
  rig.hideAllVolume = true;
  rig.store.setVisible("btPlayLMute", false);
  rig.layout.updatePlayerControls();
  EXPECT_FALSE(rig.store.visible("btPlayLMute"));
}

TEST(PlayerPageLayout, NothingChangesWhileTheEditorIsActive) {
  TPlayerRig rig;
  rig.editor = true;
  rig.count[0] = 0;
  rig.layout.updatePlayerControls();
  EXPECT_EQ(rig.folds, 0);
  EXPECT_TRUE(rig.store.visible("btPlayerStepBackward"));
}

TEST(PlayerPageLayout, FoldButtonGapTable) {
  // An image that fills the button: 5 px from the edge, 3 px gaps. A button
  // wider than its image by more than 5: flush, the buttons touch.
  struct TCase { float foldWidth; float foldX; float gap; };
  for (const TCase c : {TCase{50, 1400 - 55, 3}, TCase{56, 1400 - 56, 0},
                        TCase{55, 1400 - 60, 0}}) {
    TPlayerRig rig;
    rig.store.setWidth("btPlayPlayListFold", c.foldWidth);
    rig.layout.myResizePlayer();
    EXPECT_FLOAT_EQ(rig.store.x("btPlayPlayListFold"), c.foldX) << c.foldWidth;
    EXPECT_FLOAT_EQ(rig.store.x("btPlayListSave"), rig.store.x("btPlayListOpen") + 50 + c.gap);
    EXPECT_FLOAT_EQ(rig.store.x("cbSync"), rig.store.x("btPlaylistShuffle") + 55);
  }
}

TEST(PlayerPageLayout, PlaylistButtonsPackLeftwardsFromTheFoldButton) {
  // Without "Sync" and "Edit" the buttons end at the fold button; with them
  // the row keeps their 70 px, 5 before and 3 after, so they end before it.
  struct TCase { bool boxes; float shuffleBeforeFold; };
  for (const TCase c : {TCase{false, 53}, TCase{true, 53 + 5 + 70 + 3}}) {
    TPlayerRig rig;
    rig.tabWidth = 800;  // a 200 px list: five buttons do not fit
    rig.store.setVisible("cbSync", c.boxes);
    rig.store.setVisible("cbPlayEdit", c.boxes);
    rig.layout.myResizePlayer();
    const float fold = rig.store.x("btPlayPlayListFold");
    EXPECT_FLOAT_EQ(rig.store.x("btPlaylistShuffle"), fold - c.shuffleBeforeFold) << c.boxes;
    EXPECT_FLOAT_EQ(rig.store.x("btPlayListOpen"), fold - c.shuffleBeforeFold - 4 * 53);
    EXPECT_FLOAT_EQ(rig.store.x("cbPlayEdit"), rig.store.x("btPlaylistShuffle") + 55);
  }
}

bool playerRectsOverlap(const TLogicalRect& a, const TLogicalRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// "Sync" and "Edit" follow the shuffle button but never lie over the fold
// button or leave the page, at any width, whether the row fits or is packed.
TEST(PlayerPageLayout, SyncAndEditEndBeforeTheFoldButton) {
  for (const float width : {640.0f, 974.0f, 1280.0f, 1400.0f, 1500.0f, 3300.0f}) {
    TPlayerRig rig;
    rig.tabWidth = rig.xwidth = width;
    rig.layout.myResizePlayer();
    const TLogicalRect fold = rig.store.rect("btPlayPlayListFold");
    for (const char* box : {"cbSync", "cbPlayEdit"}) {
      const TLogicalRect r = rig.store.rect(box);
      EXPECT_FALSE(playerRectsOverlap(r, fold)) << box << " at " << width;
      EXPECT_GE(r.x, 0) << box << " at " << width;
      EXPECT_LE(r.x + r.width, width) << box << " at " << width;
    }
  }
}

// The video/image choice and "add Pause" keep their place between the time
// labels where it is free; where it is not they take the row's free stretch
// (two lines when one is too short), apart from each other and from
// everything shown in the row, inside the page and above the lists.
TEST(PlayerPageLayout, ListChoiceLiesApartFromTheRow) {
  struct TCase { float width; bool transport; };
  // Without entries the playlists are folded and their buttons hidden.
  for (const TCase c : {TCase{640, false}, TCase{974, false}, TCase{1066, false}, TCase{1280, true},
                        TCase{1500, true}, TCase{3300, false}}) {
    TPlayerRig rig;
    rig.tabWidth = rig.xwidth = c.width;
    rig.count[0] = c.transport ? 3 : 0;
    rig.right = c.transport;
    for (const char* name : {"btPlayListOpen", "btPlayListSave", "btPlaylistDelete", "btPlaylistClear",
                             "btPlaylistShuffle"})
      rig.store.setVisible(name, c.transport);
    rig.layout.updatePlayerControls();
    rig.layout.myResizePlayer();
    rig.layout.updatePlayerControls();
    const std::vector<const char*> choice{"rbPlayVideo", "rbPlayImage", "btPlayListAddPause"};
    std::vector<const char*> row{"btPlayerOpenListFold", "btPlayerStepBackward", "btPlayerPlay",
                                 "btPlayerPause", "btPlayerStepForward", "lPlayerGone", "lPlayerDur",
                                 "lPlayerRest", "btPlayListOpen", "btPlayListSave", "btPlaylistDelete",
                                 "btPlaylistClear", "btPlaylistShuffle", "cbSync", "cbPlayEdit",
                                 "btPlayPlayListFold"};
    for (size_t i = 0; i < choice.size(); ++i) {
      const TLogicalRect r = rig.store.rect(choice[i]);
      const std::string at = std::string(choice[i]) + " at " + std::to_string(int(c.width)) +
                             (c.transport ? " with the transport" : "");
      EXPECT_GE(r.x, 0) << at;
      EXPECT_LE(r.x + r.width, c.width) << at;
      EXPECT_LE(r.y + r.height, rig.store.y("sgPlayFiles")) << at;
      for (size_t j = i + 1; j < choice.size(); ++j)
        EXPECT_FALSE(playerRectsOverlap(r, rig.store.rect(choice[j]))) << at << " and " << choice[j];
      for (const char* other : row)
        if (rig.store.visible(other))
          EXPECT_FALSE(playerRectsOverlap(r, rig.store.rect(other))) << at << " and " << other;
    }
  }
  // Room between the labels of a wide window: the place the rules give.
  TPlayerRig rig;
  rig.tabWidth = rig.xwidth = 3300;
  rig.count[0] = 0;
  rig.layout.updatePlayerControls();
  rig.layout.myResizePlayer();
  const float durRight = rig.store.x("lPlayerDur") + rig.store.width("lPlayerDur");
  const float e = (rig.store.x("lPlayerRest") - durRight - (110 + 150 + 90)) / 4;
  EXPECT_FLOAT_EQ(rig.store.x("rbPlayVideo"), durRight + e);
  EXPECT_FLOAT_EQ(rig.store.y("rbPlayVideo"), 7);
}

// The folded playlists' sound control is reckoned from the whole tab's
// height; below the ride panel it still ends on the page.
TEST(PlayerPageLayout, FoldedSoundEndsOnThePage) {
  for (const float tabHeight : {400.0f, 563.0f, 900.0f}) {
    TPlayerRig rig;
    rig.right = false;
    rig.tabHeight = tabHeight;
    rig.layout.myResizePlayer();
    const float page = rig.store.height("rPlayer");
    EXPECT_LE(rig.store.y("rSound") + rig.store.height("rSound"), page - 3 + 0.01f) << tabHeight;
    EXPECT_GE(rig.store.height("rSound"), 0);
    EXPECT_LE(rig.store.y("tbPlayVolume") + rig.store.height("tbPlayVolume"),
              rig.store.height("rSound") + 0.01f) << tabHeight;
  }
}

TEST(PlayerPageLayout, SecondPlaylistSharesTheColumnByRows) {
  TPlayerRig rig;
  // The simple play mode: the sound control finds its room in the row.
  for (const char* name : {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause"})
    rig.store.setVisible(name, false);
  rig.count[1] = 2;
  rig.rows[0] = 3;
  rig.rows[1] = 1;
  rig.layout.myResizePlayer();
  rig.layout.updatePlayerControls();
  const float top = rig.store.y("sgPlayFiles");
  EXPECT_FLOAT_EQ(top, 56);
  // Info buttons visible: f = 4/6 of the column - 30 - 8; below the ride
  // panel (250) the column is the page's room under the row, 550 - 56.
  EXPECT_NEAR(rig.store.height("sgPlayList"), 4.0 / 6 * (550 - 56 - 30 - 8), 0.01);
  // It ends above the information buttons on the page's foot.
  EXPECT_LE(rig.store.y("sgPlayList2") + rig.store.height("sgPlayList2"), 550 - 30 - 3);
  EXPECT_FLOAT_EQ(rig.store.y("sgPlayList2"),
                  rig.store.y("sgPlayList") + rig.store.height("sgPlayList") + 4);
  EXPECT_TRUE(rig.store.visible("sgPlayList2"));
  // Folded playlists: the heights are shared but the second grid stays hidden.
  rig.right = false;
  rig.layout.updatePlayerControls();
  EXPECT_FALSE(rig.store.visible("sgPlayList2"));
  // Without the ride panel the page fills the tab: the tab height less the
  // top and the button row's height, as the rule gives it.
  TPlayerRig full;
  for (const char* name : {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause"})
    full.store.setVisible(name, false);
  full.count[1] = 2;
  full.rows[0] = 3;
  full.rows[1] = 1;
  full.store.setVisible("pExercise", false);
  full.layout.myResizePlayer();
  full.layout.updatePlayerControls();
  EXPECT_NEAR(full.store.height("sgPlayList"), 4.0 / 6 * (800 - 56 - 50 - 30 - 8), 0.01);
}

// A narrow page below the ride panel (a small window at zoom 150) has no
// room in the row for the sound control: it takes the playlist column's
// top. What the column keeps below it is still shared by the rows: two
// entries and a header against one and a header give the first list 3/5
// of the two lists' height, not what the sound control left of its share.
TEST(PlayerPageLayout, SoundOverTheListsLeavesTheRestSharedByRows) {
  for (const bool infoShown : {true, false}) {
    SCOPED_TRACE(infoShown ? "with the information buttons" : "without them");
    TPlayerRig rig;
    rig.program = true;
    rig.tabWidth = 649;
    rig.xwidth = 683;
    rig.tabHeight = 373;
    rig.store.setRect("pExercise", {0, 0, 649, 155});
    rig.count[0] = 2;
    rig.count[1] = 1;
    rig.rows[0] = 2;
    rig.rows[1] = 1;
    for (const char* info : {"btPlayer_DisplayAudioInfo", "btPlayer_DisplayVideoInfo", "btPlayer_DisplayLyrics"})
      rig.store.setVisible(info, infoShown);
    rig.layout.myResizePlayer();
    rig.layout.updatePlayerControls();
    ASSERT_TRUE(rig.layout.soundOverList);
    const float h1 = rig.store.height("sgPlayList"), h2 = rig.store.height("sgPlayList2");
    EXPECT_GT(h1, 0);
    EXPECT_GT(h2, 0);
    // (The second list ends 3 above the column's foot, as the rule gives it.)
    EXPECT_NEAR(h1 / (h1 + h2), 3.0 / 5, 0.04) << h1 << " and " << h2;
    // The first list starts under the sound control; the second keeps 4 to it.
    EXPECT_GE(rig.store.y("sgPlayList"), rig.store.y("rSound") + rig.store.height("rSound"));
    EXPECT_FLOAT_EQ(rig.store.y("sgPlayList2"), rig.store.y("sgPlayList") + h1 + 4);
    // A second run at the same size changes nothing.
    rig.layout.myResizePlayer();
    rig.layout.updatePlayerControls();
    EXPECT_FLOAT_EQ(rig.store.height("sgPlayList"), h1);
    EXPECT_FLOAT_EQ(rig.store.height("sgPlayList2"), h2);
  }
}

}  // namespace

namespace {

// Each run recomputes every place from the same sizes and flags: a second
// layout, and the player's ticks after it, change nothing in the store.
TEST(PlayerPageLayout, RunningAgainChangesNothing) {
  for (const bool right : {true, false}) {
    TPlayerRig rig;
    rig.right = right;
    rig.count[1] = 1;
    rig.rows[1] = 1;
    rig.layout.myResizePlayer();
    rig.layout.updatePlayerControls();
    std::map<QString, TGeometryStore::TEntry> first;
    for (const QString& name : rig.store.names()) first[name] = *rig.store.find(name);
    rig.layout.myResizePlayer();
    for (int tick = 0; tick < 3; ++tick) rig.layout.updatePlayerControls();
    for (const QString& name : rig.store.names()) {
      const TGeometryStore::TEntry& now = *rig.store.find(name);
      EXPECT_EQ(now.rect, first[name].rect) << name.toStdString();
      EXPECT_EQ(now.visible, first[name].visible) << name.toStdString();
      EXPECT_EQ(now.fontSize, first[name].fontSize) << name.toStdString();
    }
  }
}

// The page gives the top of the play-files grid to its three filters after
// the rules; the player's ticks run the rules and the filters again. Every
// run at the same size gives the places of the first: the grid under its
// filters down to the page's foot, the second playlist down to the
// information buttons.
TEST(PlayerPageLayout, FiltersOverThePlayFilesKeepEveryRunTheSame) {
  for (const bool list2 : {true, false}) {
    SCOPED_TRACE(list2 ? "two playlists" : "one playlist");
    TPlayerRig rig;
    rig.program = true;
    rig.count[1] = rig.rows[1] = list2 ? 2 : 0;
    const auto layout = [&rig] {
      rig.layout.myResizePlayer();
      rig.layout.updatePlayerControls();
      rig.layout.placePlayerExtras();
    };
    const auto tick = [&rig] {
      rig.layout.updatePlayerControls();
      rig.layout.placePlayerExtras();
    };
    // The first run settles what the seed left (the second list shown).
    layout();
    layout();
    const TGeometryStore& s = rig.store;
    const float foot = s.height("rPlayer") - 3;
    EXPECT_FLOAT_EQ(s.y("cbPlayFilesName"), 56);
    EXPECT_FLOAT_EQ(s.y("sgPlayFiles"), 56 + TPlayerPageDesign::filterHeight + 2);
    EXPECT_FLOAT_EQ(s.y("sgPlayFiles") + s.height("sgPlayFiles"), foot);
    // The button that reads another media folder ends the filters' row.
    EXPECT_FLOAT_EQ(s.y("btPlayOpenList"), 56);
    EXPECT_TRUE(s.visible("btPlayOpenList"));
    EXPECT_FLOAT_EQ(s.x("btPlayOpenList") + s.width("btPlayOpenList"),
                    s.x("sgPlayFiles") + s.width("sgPlayFiles"));
    EXPECT_LT(s.x("cbPlayFilesBPM") + s.width("cbPlayFilesBPM"), s.x("btPlayOpenList"));
    if (list2)
      EXPECT_FLOAT_EQ(s.y("sgPlayList2") + s.height("sgPlayList2"), s.y("btPlayer_DisplayVideoInfo") - 4);
    std::map<QString, TGeometryStore::TEntry> first;
    for (const QString& name : s.names()) first[name] = *s.find(name);
    const auto text = [](const TLogicalRect& r) {
      return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
             std::to_string(r.height);
    };
    for (const char* run : {"tick", "tick", "layout", "tick"}) {
      std::string(run) == "tick" ? tick() : layout();
      for (const QString& name : s.names()) {
        EXPECT_EQ(s.find(name)->rect, first[name].rect) << "after a " << run << ": " << name.toStdString()
                                                        << " at " << text(s.find(name)->rect) << ", first at "
                                                        << text(first[name].rect);
        EXPECT_EQ(s.find(name)->visible, first[name].visible) << name.toStdString();
      }
    }
  }
}

}  // namespace

namespace {

// The page as the program shows it with entries in both lists and both side
// lists unfolded, on pages 640 to 1000 wide (and a wide one), with the list
// choice, "add Pause" and "Edit" and in the simple play mode without them
// ("Sync" 70 x 48 there): the row, the list choice, the sound control, the
// video, the lists and the information buttons keep apart and stay on the
// page.
TEST(PlayerPageLayout, PlayRowKeepsApartWithEntriesOnNarrowPages) {
  const std::vector<const char*> parts{
      "btPlayerOpenListFold", "btPlayerStepBackward", "btPlayerPlay", "btPlayerStepForward",
      "playTrackBar", "lPlayerGone", "lPlayerDur", "lPlayerRest", "btPlayListOpen", "btPlayListSave",
      "btPlaylistDelete", "btPlaylistClear", "btPlaylistShuffle", "cbSync", "btPlayPlayListFold",
      "rSound", "pVideo", "sgPlayFiles", "sgPlayList", "sgPlayList2", "btPlayer_DisplayAudioInfo",
      "btPlayer_DisplayVideoInfo", "btPlayer_DisplayLyrics", "rbPlayVideo", "rbPlayImage",
      "btPlayListAddPause", "cbPlayEdit", "teStartPos", "teDuration"};
  for (const int mode : {0, 1, 2})  // simple, the list choice, edit mode's time edits
  for (const bool simple : {mode == 0})
  for (const float width : {640.0f, 700.0f, 800.0f, 900.0f, 1000.0f, 1500.0f}) {
    for (const float height : {230.0f, 600.0f}) {
      TPlayerRig rig;
      rig.program = true;
      rig.tabWidth = width;
      rig.xwidth = width + 50;
      rig.tabHeight = height + 250;
      rig.count[0] = 2;
      rig.count[1] = 1;
      rig.rows[0] = 2;
      rig.rows[1] = 1;
      for (const char* hidden : {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause", "cbPlayEdit"})
        rig.store.setVisible(hidden, !simple);
      rig.store.setVisible("btPlayerPause", false);
      rig.store.setVisible("teStartPos", mode == 2);
      rig.store.setVisible("teDuration", mode == 2);
      if (mode == 2)
        for (const char* name : {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause"})
          rig.store.setVisible(name, false);
      if (simple) rig.store.setRect("cbSync", {0, 3, 70, 48});
      rig.store.setRect("pVideo", {});
      rig.layout.updatePlayerControls();
      rig.layout.myResizePlayer();
      rig.layout.updatePlayerControls();
      const float pageWidth = rig.store.width("rPlayer"), pageHeight = rig.store.height("rPlayer");
      const std::string at = std::to_string(int(width)) + "x" + std::to_string(int(height)) +
                             (mode == 0 ? " simple" : mode == 1 ? " with the list choice" : " in edit mode");
      for (size_t i = 0; i < parts.size(); ++i) {
        if (!rig.store.visible(parts[i])) continue;
        const TLogicalRect r = rig.store.rect(parts[i]);
        EXPECT_GE(r.x, 0) << parts[i] << " at " << at;
        EXPECT_GE(r.y, 0) << parts[i] << " at " << at;
        EXPECT_GE(r.width, 0) << parts[i] << " at " << at;
        EXPECT_GE(r.height, 0) << parts[i] << " at " << at;
        EXPECT_LE(r.x + r.width, pageWidth + 0.01f) << parts[i] << " at " << at;
        EXPECT_LE(r.y + r.height, pageHeight + 0.01f) << parts[i] << " at " << at;
        for (size_t j = i + 1; j < parts.size(); ++j)
          if (rig.store.visible(parts[j]))
            EXPECT_FALSE(playerRectsOverlap(r, rig.store.rect(parts[j])))
                << parts[i] << " and " << parts[j] << " at " << at;
      }
      // The sound control's parts inside it.
      const TLogicalRect sound = rig.store.rect("rSound");
      const TLogicalRect volume = rig.store.rect("tbPlayVolume");
      EXPECT_LE(volume.x + volume.width, sound.width + 0.01f) << at;
      EXPECT_GE(volume.width, 60) << at;
    }
  }
}

}  // namespace

namespace {

// Folded playlists hide their buttons: the bar keeps to the row up to the
// next control the row shows, on a narrow page too.
TEST(PlayerPageLayout, FoldedPlaylistsLeaveTheRowToTheTrackBar) {
  TPlayerRig rig;
  rig.program = true;
  rig.tabWidth = 640;
  rig.xwidth = 690;
  rig.right = false;
  for (const char* name : {"btPlayListOpen", "btPlayListSave", "btPlaylistDelete", "btPlaylistClear",
                           "btPlaylistShuffle", "cbSync", "cbPlayEdit", "rbPlayVideo", "rbPlayImage",
                           "btPlayListAddPause"})
    rig.store.setVisible(name, false);
  rig.store.setRect("pVideo", {});
  rig.layout.myResizePlayer();
  rig.layout.updatePlayerControls();
  EXPECT_FALSE(rig.layout.trackOverVideo);
  const TLogicalRect bar = rig.store.rect("playTrackBar");
  EXPECT_FLOAT_EQ(bar.x, 230);
  EXPECT_LE(bar.x + bar.width, rig.store.x("btPlayPlayListFold"));
  for (const char* name : {"lPlayerGone", "lPlayerRest"})
    EXPECT_FALSE(playerRectsOverlap(rig.store.rect(name), rig.store.rect("btPlayPlayListFold"))) << name;
  EXPECT_LE(rig.store.x("lPlayerGone") + rig.store.width("lPlayerGone"), rig.store.x("lPlayerRest"));
}

}  // namespace

// A session joined while another page shows: the table is sized when it
// shows, so the video-chat page, opened before the player page, carries it
// at the width the player page gives it (a quarter of the page, at least
// 380 without a video), for the window's current size.
// During a group session its table takes the play files' place with the
// display choice and the clock on the line above it: the files' filters
// and their open-folder button go with the files, the session's line takes
// the column's top (where the filters stand) and the table the rest down
// to the page's foot, the same at every run; the filters come back when
// the session ends.
TEST(PlayerPageLayout, TheSessionTableTakesThePlayFilesPlaceWithoutTheirFilters) {
  for (const bool video : {false, true}) {
    SCOPED_TRACE(video ? "video in the playlist" : "music only");
    TPlayerRig rig;
    rig.program = true;
    rig.groupTable = true;
    rig.video = video;
    const auto layout = [&rig] {
      rig.layout.myResizePlayer();
      rig.layout.updatePlayerControls();
      rig.layout.placePlayerExtras();
    };
    // The files laid out before the session began.
    layout();
    for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"})
      rig.store.setVisible(name, true);
    rig.store.setRect("lGroupSessionTime", {0, 0, 90, 26});
    rig.store.setRect("rGroupSessionTime", {0, 0, 90, 26});
    rig.store.setHeight("cbGroupSessionDisplay", 26);
    const TGeometryStore& s = rig.store;
    const std::vector<const char*> files{"cbPlayFilesName", "cbPlayFilesGroup", "cbPlayFilesBPM",
                                         "btPlayOpenList"};
    const std::vector<const char*> session{"cbGroupSessionDisplay", "rGroupSessionTime", "sgGroupSession"};
    const float top = s.y("cbPlayFilesName"), foot = s.height("rPlayer") - 3;
    std::map<std::string, TLogicalRect> first;
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE(run);
      layout();
      for (const char* name : files) EXPECT_FALSE(s.visible(name)) << name;
      EXPECT_FLOAT_EQ(s.y("cbGroupSessionDisplay"), top);
      EXPECT_FLOAT_EQ(s.y("rGroupSessionTime"), top);
      EXPECT_FLOAT_EQ(s.y("sgGroupSession"), top + 26 + 5);
      EXPECT_FLOAT_EQ(s.y("sgGroupSession") + s.height("sgGroupSession"), foot);
      for (const char* name : session) {
        if (run == 0) first[name] = s.rect(name);
        EXPECT_EQ(s.rect(name), first[name]) << name;
      }
    }
    // The session over: the table hides and the files' filters are back.
    rig.groupTable = false;
    for (const char* name : session) rig.store.setVisible(name, false);
    layout();
    for (const char* name : files) EXPECT_TRUE(s.visible(name)) << name;
    EXPECT_FLOAT_EQ(s.y("cbPlayFilesName"), top);
    EXPECT_FLOAT_EQ(s.y("sgPlayFiles"), top + TPlayerPageDesign::filterHeight + 2);
  }
}

TEST(PlayerPageLayout, ASessionTableShownOnAnotherPageHasThePlayerPagesWidth) {
  struct TCase {
    float page;
    bool video;
    float width;
  };
  for (const TCase c : {TCase{972, true, 243}, TCase{972, false, 380}, TCase{1800, false, 450},
                        TCase{1800, true, 450}}) {
    SCOPED_TRACE(std::to_string(c.page) + (c.video ? " video" : ""));
    TPlayerRig rig;
    rig.groupTable = true;
    rig.video = c.video;
    rig.tabHeight = 500;
    // Laid out once at another window size, before the session.
    rig.layout.myResizePlayer();
    rig.tabWidth = c.page;
    for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"})
      rig.store.setVisible(name, true);
    rig.store.setRect("lGroupSessionTime", {0, 0, 90, 26});
    rig.store.setHeight("cbGroupSessionDisplay", 26);
    rig.layout.sizeGroupSessionGrid();

    TWebPagesLayoutPorts ports;
    ports.activePanel = [] { return QStringLiteral("tiVideoChat"); };
    ports.tabControlVisible = [] { return true; };
    ports.tabControlWidth = [&c] { return c.page; };
    ports.tabHeight = [] { return 500.0f; };
    ports.videoChatExists = [] { return true; };
    TWebPagesDesign::seed(rig.store);
    TWebPagesLayout chat(rig.store, ports);
    ASSERT_TRUE(chat.myResizeVideoChat());
    EXPECT_EQ(rig.store.parent("sgGroupSession"), "pVideoChat");
    EXPECT_FLOAT_EQ(rig.store.width("sgGroupSession"), c.width);
    EXPECT_FLOAT_EQ(rig.store.width("cbGroupSessionDisplay"), c.width - 90);
    EXPECT_FLOAT_EQ(rig.store.x("videoChat"), c.width);

    // The player page, opened afterwards, gives the same width.
    rig.layout.myResizePlayer();
    EXPECT_FLOAT_EQ(rig.store.width("sgGroupSession"), c.width);
  }
}
