// The video panel's moves to and from the second screen over an injected
// display list, the lyrics toggle on one display, the player tab's hint,
// and reopening a stalled video.

#include "fake_media_center.h"
#include "media/play_list.h"
#include "media/playlist_player.h"
#include "media/video_panel.h"

#include <gtest/gtest.h>

namespace {

// Drives the video panel through double clicks, key presses and window closes, and checks the
// order in which it calls its ports. No real window exists: the ports write their names into
// events, while screens, windowDisplay, fullscreen and secondMade play the state of the desktop.
// The panel works on the same fake media center as the player, so a test reads from the center
// whether the video is on the second screen. Tests clear events between steps to see what one
// action alone causes.
struct PanelFixture : ::testing::Test {
  qint64 now = 1'700'000'000'000;
  TFakeMediaCenter center{now};
  TPlayList list1, list2;
  int screens = 2, windowDisplay = 0;
  bool fullscreen = false, secondMade = false;
  QStringList events;
  std::unique_ptr<TPlaylistPlayer> player;
  std::unique_ptr<TVideoPanel> panel;

  void SetUp() override {
    TPlaylistPlayerPorts playerPorts;
    playerPorts.list = [this](int n) { return n == 1 ? &list1 : &list2; };
    // The panel takes a reference to the player, so the player is made first and, being declared
    // earlier, destroyed last.
    player = std::make_unique<TPlaylistPlayer>(center, playerPorts, [this] { return now; });
    TVideoPanelPorts p;
    p.screenCount = [this] { return screens; };
    // The displays stand side by side, so the logged x names the display: 0 is display 0 and 1920
    // is display 1.
    p.screenGeometry = [](int index) { return QRect(index * 1920, 0, 1920, 1080); };
    p.currentDisplay = [this] { return windowDisplay; };
    p.inFullscreen = [this] { return fullscreen; };
    p.leaveFullscreen = [this] {
      fullscreen = false;
      events << "leaveFullscreen";
    };
    p.secondExists = [this] { return secondMade; };
    p.createSecond = [this] {
      secondMade = true;
      events << "createSecond";
    };
    p.setSecondNoResize = [](bool) {};
    p.showSecondOn = [this](const QRect& bounds) { events << QString("showSecondOn %1").arg(bounds.x()); };
    // This calls back into the panel while it is still closing. The panel must already count the
    // video as back by then, or the nested secondClosed would move it a second time.
    p.closeSecond = [this] {
      events << "closeSecond";
      // The window's close event runs the panel's close handler.
      panel->secondClosed();
    };
    p.movePanelToSecond = [this] {
      events << "toSecond";
      return QSize(1920, 1080);
    };
    p.movePanelBack = [this] { events << "back"; };
    p.showTrainingsPage = [this] { events << "trainings"; };
    p.showPlayerTab = [this] { events << "playerTab"; };
    p.showNextMediaInfo = [this] { events << "nextMediaInfo"; };
    p.showLyrics = [this](const QStringList& lines) { events << "lyrics " + lines.join("|"); };
    p.hideMemo = [this] { events << "hideMemo"; };
    panel = std::make_unique<TVideoPanel>(center, *player, p);
  }
};

TEST_F(PanelFixture, TheVideoGoesToTheOtherDisplayAndComesBackOnce) {
  // With the window on display 1 the video must go to display 0, which is logged as x 0.
  // Fullscreen is left before the second window is made.
  windowDisplay = 1;
  fullscreen = true;
  panel->pVideoDblClick(TVideoPanel::TSender::video);
  EXPECT_TRUE(center.videoOnSecondScreen());
  EXPECT_EQ(events, (QStringList{"leaveFullscreen", "createSecond", "showSecondOn 0", "toSecond",
                                 "trainings"}));
  events.clear();
  panel->secondClosed();  // the window's close button
  EXPECT_FALSE(center.videoOnSecondScreen());
  // A single "back" although secondClosed runs twice here, once from the test and once from the
  // closeSecond port.
  EXPECT_EQ(events, (QStringList{"back", "closeSecond", "playerTab"}));
  events.clear();
  panel->secondClosed();  // closed again: the video is back already
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(PanelFixture, CtrlFBringsTheVideoBackWhenOnlyOneDisplayIsLeft) {
  panel->pVideoDblClick(TVideoPanel::TSender::video);
  ASSERT_TRUE(center.videoOnSecondScreen());
  EXPECT_TRUE(events.contains("showSecondOn 1920"));  // window on display 0: video on 1
  // The display is unplugged while the video is out, so the way back must not depend on a second
  // display being there.
  screens = 1;
  events.clear();
  panel->secondKeyUp(70, true);
  EXPECT_FALSE(center.videoOnSecondScreen());
  EXPECT_TRUE(events.contains("back"));
  // Ctrl+F with other modifiers, or another key, does nothing.
  panel->secondKeyUp(71, true);
  panel->secondKeyUp(70, false);
  EXPECT_FALSE(center.videoOnSecondScreen());
}

TEST_F(PanelFixture, OneDisplayTogglesTheLyricsOrShowsTheNextMediaLine) {
  screens = 1;
  panel->pVideoDblClick(TVideoPanel::TSender::video);
  EXPECT_EQ(events, QStringList{"nextMediaInfo"});
  EXPECT_FALSE(center.videoOnSecondScreen());
  // With lyrics present the same double click shows them, and the next one hides them again.
  panel->displayedLyrics = {"la", "la la"};
  events.clear();
  panel->pVideoDblClick(TVideoPanel::TSender::video);
  panel->pVideoDblClick(TVideoPanel::TSender::video);
  EXPECT_EQ(events, (QStringList{"lyrics la|la la", "hideMemo"}));
}

TEST_F(PanelFixture, PlayerTabHint) {
  EXPECT_TRUE(panel->playerHint(false, true).startsWith("This dialog is to display"));
  EXPECT_TRUE(panel->playerHint(false, true).contains("Currently no media-files is loaded"));
  EXPECT_TRUE(panel->playerHint(true, true).contains("won´t contain any media-data"));
  EXPECT_TRUE(panel->playerHint(true, false).isEmpty());
  // A loaded real image silences the hint for the same arguments that gave the long text above.
  player->firstRealImageLoaded = true;
  EXPECT_TRUE(panel->playerHint(false, true).isEmpty());
}

TEST_F(PanelFixture, StalledRouteVideoReopensAtItsPosition) {
  center.setImageFile("/m/route.mp4.###");
  // At ten million units a second, as in the playlist tests, this is 42 s into the video. It is
  // set after the file, and the reopening has to keep it.
  center.imagePos = 420'000'000;
  center.playImage();
  center.calls.clear();
  panel->replayImage(true);
  EXPECT_EQ(center.imageFile, "/m/route.mp4.###");
  EXPECT_EQ(center.imagePos, 420'000'000);
  EXPECT_EQ(center.calls, (QStringList{"setImageFile /m/route.mp4.###", "playImage"}));
  EXPECT_EQ(panel->replayCountImage, 1);
  // Nothing is reopened while the route video is not playing.
  center.stopImagePlaying();
  // The count stays at 1, so a stopped video does not use up a replay.
  panel->replayImage(true);
  EXPECT_EQ(panel->replayCountImage, 1);
}

}  // namespace
