// The debug page's report and state lines, and the layout routines of the
// settings and debug pages.

#include "app/settings/debug_page.h"
#include "app/settings/settings_layout.h"

#include "foundation/mlog.h"
#include "log_capture.h"
#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the media center. Both players are public fields returned by value on each call,
// so a test can change them between two clicks on the same page. The three fixed flags give the
// report's last group, "true/true/false".
class TFixedPlayers : public IMediaPlayerState {
public:
  TPlayerState videoPlayer() const override { return video; }
  TPlayerState imagePlayer() const override { return image; }
  bool mediaControlVisible() const override { return true; }
  bool mediaControlMediaVideo() const override { return true; }
  bool mediaControlMediaImage() const override { return false; }
  TPlayerState video, image;
};

// The page gets the media pointer as it is, so the players must outlive it, and nullptr plays the
// missing media center. The other ports return constants, which the expected lines repeat.
TDebugPagePorts ports(IMediaPlayerState* media) {
  TDebugPagePorts p;
  p.media = media;
  p.performanceInfoExists = [] { return true; };
  p.performanceReport = [] { return QString("Timers: none"); };
  p.toolTimerInterval = [] { return 100; };
  return p;
}

TEST(DebugPage, TheReportHasThreeLinesAndNoneWithoutInfoLoggingOrMediaCenter) {
  LogCapture log;
  TFixedPlayers players;
  players.video.isPause = true;
  players.video.displayVideo = true;
  TDebugPage(ports(&players)).logPerformanceInfo();
  const QStringList lines = log.messages();
  // Lines are counted from the end because the log may hold earlier messages. The assertion keeps
  // size - 3 from going negative.
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[lines.size() - 3],
            "current Video-Settings: false/true/true/false false/false/false/false true/true/false");
  EXPECT_EQ(lines[lines.size() - 2], "Timer-Interval: 100");
  EXPECT_EQ(lines.last(), "Timers: none");
  // Two suppressed reports follow, one without media and one with the first digit of the logging
  // config cleared. Neither may add a line to this count.
  const qsizetype before = log.messages().size();
  TDebugPage(ports(nullptr)).logPerformanceInfo();
  mlog::setLoggingConfig("0010");
  TDebugPage(ports(&players)).logPerformanceInfo();
  // The logging config outlives this test, so the first digit is set again for whatever logs next.
  mlog::setLoggingConfig("1010");
  EXPECT_EQ(log.messages().size(), before);
}

TEST(DebugPage, StateLinesPutPauseFirstAndTheImagePlayerHasNoAudio) {
  TFixedPlayers players;
  // The initialisers are positional. All five flags are true here, so "Pause" in the expected text
  // shows that pause wins over the other states.
  players.video = {true, true, true, true, true, "PAUSED", 12345678, 600000000, "a.mp4"};
  players.image = {false, false, true, false, false, "PLAY", 0, 0, "b.mp4"};
  TDebugPage page(ports(&players));
  page.btDebugCheckClick();
  EXPECT_EQ(page.lDebugPlayerVideo, "Pause  PAUSED  12.345.678/600.000.000 a.mp4");
  EXPECT_EQ(page.lDebugPlayerImage, "Nothing  PLAY  0/0 b.mp4");
  // With pause and video display cleared, the flags still set make the line start with "Audio".
  players.video.isPause = false;
  players.video.displayVideo = false;
  page.btDebugCheckClick();
  EXPECT_TRUE(page.lDebugPlayerVideo.startsWith("Audio "));
}

class SettingsLayout : public ::testing::Test {
protected:
  SettingsLayout() {
    store.setRect("eConfigProgramDataDirectory", {170, 10, 400, 30});
    store.setRect("btConfigProgramDataDirectory", {575, 10, 40, 30});
    store.setRect("btConfigExerciseFileCur", {620, 50, 60, 30});
    store.setRect("btConfigExerciseFile", {575, 50, 40, 30});
    store.setRect("pDebug", {0, 0, 800, 500});
    store.setRect("cbDebugAutoScroll", {600, 10, 110, 30});
    store.setRect("lDebugPlayerVideo", {260, 5, 300, 18});
    store.setVisible("eDebugEmail", false);
    // The facts capture this and read the members at each call, so changing tab or xwidth in a
    // test reaches a layout that already exists.
    facts.activeTab = [this] { return tab; };
    facts.tabWidth = [] { return 1000.0F; };
    facts.tabHeight = [] { return 600.0F; };
    facts.xwidth = [this] { return xwidth; };
  }
  TGeometryStore store;
  TSettingsLayoutFacts facts;
  QString tab = "tiConfig";
  float xwidth = 1100;
};

TEST_F(SettingsLayout, TheDataFolderEditIsFortyWiderBelowALogicalWidthOf1100) {
  TSettingsLayout layout(store, facts);
  layout.myResizeConfig();
  const float wide = store.width("eConfigProgramDataDirectory");
  // 1100 still counts as wide and 1099 is the first narrow width, so the two calls sit on either
  // side of the limit.
  xwidth = 1099;
  layout.myResizeConfig();
  EXPECT_EQ(store.width("eConfigProgramDataDirectory") - wide, 40);
  EXPECT_EQ(store.width("eConfigMyExerciseDirectory"), store.width("eConfigProgramDataDirectory"));
  // The 45 is the first button's width of 40 plus a gap of 5.
  EXPECT_EQ(store.x("btConfigExerciseFileCur"), store.x("btConfigExerciseFile") + 45);
  EXPECT_FALSE(layout.needResizeConfig);
}

TEST_F(SettingsLayout, AHiddenPageOnlySetsItsFlag) {
  TSettingsLayout layout(store, facts);
  tab = "tiPlayer";
  const TLogicalRect before = store.rect("eConfigProgramDataDirectory");
  layout.myResizeConfig();
  EXPECT_TRUE(layout.needResizeConfig);
  EXPECT_EQ(store.rect("eConfigProgramDataDirectory"), before);
  // The debug layout goes by the visibility of pDebug. The memo's rectangle is first written by a
  // layout that really runs, so it must not exist yet.
  store.setVisible("pDebug", false);
  layout.myResizeDebug();
  EXPECT_TRUE(layout.needResizeDebug);
  EXPECT_FALSE(store.contains("mDebug"));
}

TEST_F(SettingsLayout, TheDebugMemoMovesDownWithTheEmailField) {
  TSettingsLayout layout(store, facts);
  layout.myResizeDebug();
  // pDebug is 800 wide, so margins of 5 leave 790. The memo ends at 48 + 449 = 497, just inside
  // the height of 500.
  EXPECT_EQ(store.rect("mDebug"), (TLogicalRect{5, 48, 790, 449}));
  store.setVisible("eDebugEmail", true);
  layout.myResizeDebug();
  EXPECT_EQ(store.y("mDebug"), 88);
  EXPECT_EQ(store.x("cbDebugAutoScroll"), 795 - 110);
  // The check box starts at 685. The label starts at 260 and stops 5 before it, which makes it 420
  // wide.
  EXPECT_EQ(store.width("lDebugPlayerVideo"), 795 - 110 - 260 - 5);
}

}  // namespace
