// The player page's controls: the volume and mute rules, the audio-output
// switch, question 23, the step buttons and the information lines.

#include "media/player_controls.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Stands in for the player and the page. The ports capture this object's address, so it has to
// stay in place and outlive the controls; each test declares it before them.
struct TControlsFixture {
  double volume = 1.0;
  bool deactivated = false;
  bool allowSwitch = false;
  int playerState = 1;
  int counts[2] = {0, 0};
  QStringList notices, questions, steps;
  int syncs = 0;
  bool confirm = true;
  TPlayerControlsPorts ports() {
    TPlayerControlsPorts p;
    p.playerVolume = [this] { return volume; };
    p.setPlayerVolume = [this](double v) { volume = v; };
    p.allowAudioDeviceChange = [this] { return allowSwitch; };
    p.videoPlayerState = [this] { return playerState; };
    // The assignment is also the return value, so setting up makes the player usable again and
    // reports state 1.
    p.setUpVideoPlayer = [this] { return playerState = 1; };
    p.nextAudioDevice = [] { return QString("Headset"); };
    // Notices, questions and steps are recorded as text joined with separators, so one string
    // comparison checks the message together with its numbers.
    p.showNotice = [this](const QString& text, int seconds) {
      notices.append(text + "/" + QString::number(seconds));
    };
    p.showQuestion = [this](const QString& text, int yes, int no) {
      questions.append(text + "/" + QString::number(yes) + "/" + QString::number(no));
    };
    // Lists are numbered from 1, the array from 0.
    p.listCount = [this](int list) { return counts[list - 1]; };
    p.playlistsDeactivated = [this] { return deactivated; };
    p.setPlaylistsDeactivated = [this](bool d) { deactivated = d; };
    p.syncExercise = [this] { ++syncs; };
    p.confirmGPXJump = [this](const QString&) { return confirm; };
    p.playStep = [this](bool list2, int direction) {
      steps.append(QString::number(list2 ? 2 : 1) + ":" + QString::number(direction));
    };
    return p;
  }
};

}  // namespace

TEST(PlayerControlsTest, MuteKeepsTheVolumeAndUnmuteRestoresIt) {
  TControlsFixture f;
  TPlayerControls c(f.ports());
  c.tbPlayVolumeValueChanged(37);
  EXPECT_DOUBLE_EQ(f.volume, 0.37);
  EXPECT_EQ(c.volumeLabel, "37%");
  c.btPlayLMuteClick();
  // Mute has to store the volume before it sets the player to 0; otherwise Unmute would have
  // nothing to return to.
  EXPECT_DOUBLE_EQ(c.lastVolumeBeforeMute, 0.37);
  EXPECT_DOUBLE_EQ(f.volume, 0);
  EXPECT_TRUE(c.unmute.visible);
  EXPECT_FALSE(c.mute.visible);
  c.btPlayLUnmuteClick(true);
  EXPECT_DOUBLE_EQ(f.volume, 0.37);
  EXPECT_EQ(c.sliderPercent, 37);
  EXPECT_TRUE(c.mute.visible);

  // The slider at 0, then Unmute: full volume.
  c.tbPlayVolumeValueChanged(0);
  c.btPlayLUnmuteClick(true);
  EXPECT_DOUBLE_EQ(f.volume, 1.0);
  EXPECT_EQ(c.volumeLabel, "100%");
  EXPECT_FALSE(c.unmute.enabled);
  EXPECT_EQ(c.unmute.picture, "VolumeUnmuteD");
  // Below full volume Unmute raises it to 1.
  c.tbPlayVolumeValueChanged(60);
  // The volume is 0.6 here and not muted, so there is nothing to restore and the click goes to
  // full volume.
  c.btPlayLUnmuteClick(true);
  EXPECT_DOUBLE_EQ(f.volume, 1.0);
}

// The volume starts at 1.0, where Unmute has nothing left to raise and offers the next audio
// device instead. The argument tells a real click (true) from a call by the program (false), which
// must not switch the output.
TEST(PlayerControlsTest, UnmuteAtFullVolumeSwitchesTheOutputOnlyWhenClicked) {
  TControlsFixture f;
  f.allowSwitch = true;
  TPlayerControls c(f.ports());
  c.btPlayLUnmuteClick(false);
  EXPECT_TRUE(f.notices.isEmpty());
  c.btPlayLUnmuteClick(true);
  EXPECT_EQ(f.notices, QStringList({"Audio-Output to: Headset/5"}));
  f.playerState = 2;  // unusable: nothing
  c.btPlayLUnmuteClick(true);
  EXPECT_EQ(f.notices.size(), 1);
}

// The first click only mutes. The second finds the volume already at 0 and list 1 filled, so it
// asks; 23 is the result for Yes and 0 the one for No.
TEST(PlayerControlsTest, MutedWithEntriesAsksAndRaisingTheVolumeReactivates) {
  TControlsFixture f;
  f.counts[0] = 2;
  TPlayerControls c(f.ports());
  c.btPlayLMuteClick();
  EXPECT_TRUE(f.questions.isEmpty());
  c.btPlayLMuteClick();
  ASSERT_EQ(f.questions.size(), 1);
  EXPECT_EQ(f.questions[0],
            "Should I deactivate the playlists for this workout this run?/23/0");
  // Called directly in place of a Yes to the question.
  c.deactivatePlaylists();
  EXPECT_TRUE(f.deactivated);
  EXPECT_FALSE(c.gridsEnabled);
  EXPECT_FALSE(c.mute.enabled);
  c.tbPlayVolumeValueChanged(20);
  EXPECT_FALSE(f.deactivated);
  EXPECT_TRUE(c.gridsEnabled);
  // Exactly one sync in total: it comes with the reactivation, not with the deactivation.
  EXPECT_EQ(f.syncs, 1);
}

TEST(PlayerControlsTest, RemoteStepsActOnTheChosenOrTheFadedVolume) {
  TControlsFixture f;
  TPlayerControls c(f.ports());
  c.tbPlayVolumeValueChanged(50);
  f.volume = 0.2;  // faded out by the playback
  // The fine step starts from the volume chosen on the slider, not the faded one: 0.5 + 0.01 =
  // 0.51. From the player's 0.2 it would be 0.21.
  c.remoteSpeaker("ShiftPlus");
  EXPECT_NEAR(f.volume, 0.51, 1e-9);
  f.volume = 0.2;
  // The coarse step of 0.1 starts from the player's present volume: 0.2 + 0.1 = 0.3.
  c.remoteSpeaker("PLUSPLUS");
  EXPECT_NEAR(f.volume, 0.3, 1e-9);
  c.remoteSpeaker("MINUSMINUS");
  EXPECT_NEAR(f.volume, 0.2, 1e-9);
  f.volume = 0.005;
  // 0.005 - 0.01 would be negative, so the result stops at 0. At the upper end 0.99 + 0.1 stops at
  // 1.0 in the same way.
  c.remoteSpeaker("ShiftMinus");
  EXPECT_DOUBLE_EQ(f.volume, 0);
  c.tbPlayVolumeValueChanged(99);
  c.remoteSpeaker("PLUSPLUS");
  EXPECT_DOUBLE_EQ(f.volume, 1.0);
  EXPECT_DOUBLE_EQ(c.lastVolumeBeforeMute, 1.0);
}

TEST(PlayerControlsTest, StepButtonsFollowTheIndexAndTheShownList) {
  TControlsFixture f;
  f.counts[0] = 3;
  f.counts[1] = 2;
  TPlayerControls c(f.ports());
  // The index counts from 0, so 1 is the middle of three entries and both directions are open; 2
  // is the last and 0 the first.
  c.setStepButtonsList1(1, true);
  EXPECT_TRUE(c.stepBackward.enabled);
  EXPECT_TRUE(c.stepForward.enabled);
  c.setStepButtonsList1(2, true);
  EXPECT_FALSE(c.stepForward.enabled);
  EXPECT_EQ(c.stepForward.picture, "PlayForwardD");
  c.setStepButtonsList1(0, true);
  EXPECT_FALSE(c.stepBackward.enabled);
  // List 2 is not shown: nothing changes.
  c.setStepButtonsList2(1, true);
  // Index 1 of list 2 would allow a step back, so a button that is still disabled shows that the
  // call was ignored.
  EXPECT_FALSE(c.stepBackward.enabled);

  c.shownList = 2;
  c.playerStepForward("btPlayerStepForward");
  f.confirm = false;  // question 40 posted
  c.playerStepBackward("btPlayerStepBackward");
  c.modalResultGiven = 1;  // its Yes
  // With the answer given, the step goes ahead although confirm is still false. The unconfirmed
  // click recorded nothing, so "2:-1" appears just once.
  c.doPlayerStep("btPlayerStepBackward", -1);
  EXPECT_EQ(f.steps, QStringList({"2:1", "2:-1"}));

  c.showPlayerStopped();
  EXPECT_TRUE(c.play.enabled);
  EXPECT_FALSE(c.pause.visible);
  EXPECT_FALSE(c.stepForward.enabled);
  c.showPlayerPlaying();
  EXPECT_FALSE(c.play.enabled);
  EXPECT_FALSE(c.play.visible);
  EXPECT_TRUE(c.pause.enabled);
}

TEST(PlayerControlsTest, InformationLinesShowOnceForTheirTime) {
  EXPECT_EQ(TPlayerControls::mediaInfoSeconds(600, false), 12);
  EXPECT_EQ(TPlayerControls::mediaInfoSeconds(600, true), 15);
  EXPECT_EQ(TPlayerControls::mediaInfoSeconds(100, false), 2);
  EXPECT_EQ(TPlayerControls::mediaInfoSeconds(100, true), 12);

  TControlsFixture f;
  TPlayerControls c(f.ports());
  // Leaves the order untouched, so the lines come out as stored and the expected texts are fixed.
  auto keepOrder = [](std::vector<int>&) {};
  // The blank line in the middle must be dropped; the second call below goes straight on to
  // "Second fact".
  c.setMediaText(1, {"First fact", " ", "Second fact"});
  c.collectMediaInfo(1, true, keepOrder);
  EXPECT_TRUE(c.audioInfo.enabled);
  EXPECT_TRUE(c.mediaTextToDisplay[0]);
  int seconds = 0;
  EXPECT_EQ(c.showMediaInfo(1, false, &seconds), "First fact");
  EXPECT_EQ(seconds, 0);
  // With -1 instead of a list number the line still waiting from list 1 is found. It was the last
  // one, so the button goes off and the next call returns an empty text.
  EXPECT_EQ(c.showMediaInfo(-1, false, &seconds), "Second fact");
  EXPECT_FALSE(c.audioInfo.enabled);
  EXPECT_EQ(c.showMediaInfo(1, false, &seconds), "");
  // The same text again in this run is not shown again.
  c.setMediaText(2, {"First fact", "New"});
  c.collectMediaInfo(2, false, keepOrder);
  // "First fact" was already shown from list 1, so only "New" is left. The true flag also yields a
  // display time of 10 seconds, where false gave 0.
  EXPECT_EQ(c.showMediaInfo(2, true, &seconds), "New");
  EXPECT_EQ(seconds, 10);

  // The file for the chosen language comes before the XX one. Only the last extension is cut off,
  // so "Song.v1" keeps its dot.
  EXPECT_EQ(TPlayerControls::mediaTextCandidates("/m/Song.v1.mp3", "DE"),
            QStringList({"/m/Song.v1.DE.txt", "/m/Song.v1.XX.txt"}));
  EXPECT_EQ(TPlayerControls::lyricsFile("/m/Song.mp3"), "/m/Song.lyrics.txt");
}
