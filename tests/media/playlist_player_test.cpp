// The playlists during a ride on a fake clock and a fake media center:
// the Sync fitting, fades, stepping, sharing the one view, pause and
// resume, starting at a workout time, seeking, and the route ride's leg
// pairs.

#include "fake_media_center.h"
#include "media/play_list.h"
#include "media/playlist_player.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

void add(TPlayList& list, const QString& file, double duration, double maxDuration = 0,
         double startPos = 0) {
  auto entry = std::make_unique<TPlayEntry>();
  entry->filename = file;
  entry->duration = duration;
  entry->maxDuration = maxDuration > 0 ? maxDuration : duration;
  entry->startPos = startPos;
  list.add(std::move(entry));
}

struct PlayerFixture : ::testing::Test {
  qint64 now = 1'700'000'000'000;
  TFakeMediaCenter center{now};
  TPlayList list1, list2;
  double legRest = 300;
  int legNr = 0, gpx = -1, zoom = 0;
  bool legRuns = false;
  double gone = 0;
  std::optional<TPlayerSequence> sequence;
  QStringList events;
  std::unique_ptr<TPlaylistPlayer> player;

  void SetUp() override {
    TPlaylistPlayerPorts ports;
    ports.list = [this](int n) { return n == 1 ? &list1 : &list2; };
    ports.legDurationRest = [this] { return legRest; };
    ports.curLegNr = [this] { return legNr; };
    ports.useOfGPXData = [this] { return gpx; };
    ports.curGpxData = [] { return 0; };
    ports.curGPXZoomIndex = [this] { return zoom; };
    ports.exerciseDurationGonePlanned = [this] { return gone; };
    ports.currentSequence = [this] { return sequence; };
    ports.showPicture = [this](const QString& file) { events << "showPicture " + file; };
    ports.hidePicture = [this] { events << "hidePicture"; };
    ports.playerTabActive = [] { return true; };
    ports.toolTimerIntervalMs = [] { return 100; };
    ports.startRide = [this] { events << "startRide"; };
    ports.pauseRide = [this] { events << "pauseRide"; };
    ports.replayImage = [this] { events << "replayImage"; };
    ports.legRuns = [this] { return legRuns; };
    ports.legInfoForBpm = [this](int bpm) { events << "legInfo " + QString::number(bpm); };
    player = std::make_unique<TPlaylistPlayer>(center, ports, [this] { return now; });
  }
  void advance(double seconds) { now += qint64(seconds * 1000); }
  // Ticks every 100 ms for the given time.
  void ride(double seconds) {
    for (int i = 0; i < int(seconds * 10 + 0.5); ++i) {
      advance(0.1);
      player->playerTimerTimer();
    }
  }
};

TEST_F(PlayerFixture, SyncFitsTheEntryToTheLeg) {
  add(list1, "/m/song.mp3", 200);
  player->sync = true;
  const std::pair<double, double> cases[] = {{195, 195}, {6, 206}, {60, 200}, {209.9, 209.9}};
  for (const auto& [rest, played] : cases) {
    legRest = rest;
    player->playMedia(-1, 0, 0, true, true, false, now);
    EXPECT_DOUBLE_EQ(player->playDuration, played) << rest;
  }
  player->sync = false;
  legRest = 195;
  player->playMedia(-1, 0, 0, true, true, false, now);
  EXPECT_DOUBLE_EQ(player->playDuration, 200);
}

TEST_F(PlayerFixture, MusicEntriesHandTheirBeatToTheLegInfoWhileALegRuns) {
  add(list1, "/m/a.mp3", 10);
  add(list1, "/m/b.jpg", 10);
  add(list1, "Pause.p", 10);
  add(list1, "/m/c.mp4", 10);
  list1[0]->bpm = 128;
  list1[3]->bpm = -1;
  player->playMedia(-1, 0, 0, true, true, false, now);
  EXPECT_FALSE(events.join(",").contains("legInfo")) << "no leg runs before the ride";
  legRuns = true;
  for (int i = 0; i < 4; ++i) player->playMedia(-1, i, 0, true, true, false, now);
  QStringList posted = events.filter("legInfo");
  EXPECT_EQ(posted, QStringList({"legInfo 128", "legInfo -1"})) << "pictures and pauses post nothing";
}

TEST_F(PlayerFixture, CutEntryFadesOverItsLastSecondAndTheNextStartsAtTheChosenVolume) {
  add(list1, "/m/a.mp3", 180, 240);  // cut: 60 s of the file are left out
  add(list1, "/m/b.mp3", 240, 240);  // whole file: no fade
  center.volume = 0.8;
  player->startPlayer("btPlay");
  ASSERT_TRUE(player->doFadeOut);
  ride(178.9);
  EXPECT_DOUBLE_EQ(player->fadeOut, 1.0);
  ride(1.0);
  EXPECT_LT(player->fadeOut, 0.2);
  EXPECT_LT(center.volume, 0.8 * 0.2);
  ride(0.2);
  EXPECT_EQ(player->mediaIndex, 1);
  EXPECT_DOUBLE_EQ(player->fadeOut, 1.0);
  EXPECT_DOUBLE_EQ(center.volume, 0.8);
  EXPECT_FALSE(player->doFadeOut);
  ride(239.5);
  EXPECT_DOUBLE_EQ(center.volume, 0.8);  // the whole file never fades
}

TEST_F(PlayerFixture, StepsAtTheEndsOfTheList) {
  add(list1, "/m/a.mp3", 100);
  add(list1, "/m/b.mp3", 100);
  player->startPlayer("btPlay");
  ASSERT_EQ(player->mediaIndex, 0);
  center.calls.clear();
  player->playMedia(-1, -1, 0, true, true, false, now);
  EXPECT_EQ(player->mediaIndex, 0);
  EXPECT_FALSE(center.calls.contains("playVideo"));
  player->playMedia(1, -1, 0, true, true, false, now);
  EXPECT_EQ(player->mediaIndex, 1);
  player->playMedia(1, -1, 0, true, true, false, now);
  EXPECT_EQ(player->mediaIndex, -1);
  EXPECT_TRUE(player->endReached);
  EXPECT_FALSE(center.videoPlaying);
  // An index beyond the list changes nothing.
  player->playMedia(-1, 5, 0, true, true, false, now);
  EXPECT_EQ(player->mediaIndex, -1);
}

TEST_F(PlayerFixture, MusicVideoSharesTheViewWithTheRouteVideo) {
  add(list1, "/m/clip.mp4", 60);
  add(list2, "/m/route.mp4", 100);
  add(list2, TPlayEntry::kPause, 50);
  player->playMedia2(0, -1, 0, true, true, false, now);
  ASSERT_TRUE(player->displayVideo2);
  advance(70);  // 30 s left of the route video
  player->playMedia(0, -1, 0, true, true, false, now);
  EXPECT_TRUE(player->displayAudio);
  EXPECT_FALSE(player->displayVideo);
  EXPECT_EQ(center.view, 2);

  advance(22);  // 8 s left: the music video takes the view
  player->playMedia(-1, 0, 0, true, true, false, now);
  EXPECT_TRUE(player->displayVideo);
  EXPECT_TRUE(player->isPause2);
  EXPECT_FALSE(player->displayVideo2);
  EXPECT_EQ(center.view, 1);
  EXPECT_FALSE(center.imagePlaying);
}

// A picture the lists did not show (the workout's start picture at the end
// of the last ride) stands in the picture control over the video panel:
// the route clip of the next ride takes the panel from it, also when the
// route player still holds that clip from the ride before.
TEST_F(PlayerFixture, RouteVideoHidesAPictureShownOutsideTheLists) {
  add(list2, "/m/route.mp4", 60);
  for (const char* ride : {"first", "next"}) {
    events.clear();
    player->resetMediaPlayer();
    events << "showPicture /pictures/start.jpg";  // as the ride's stop shows it
    player->startPlayer("btPlay");
    EXPECT_TRUE(player->displayVideo2) << ride;
    const qsizetype shown = events.indexOf("showPicture /pictures/start.jpg");
    EXPECT_GT(events.lastIndexOf("hidePicture"), shown) << ride << ": " << events.join(", ").toStdString();
    player->pausePlayer("btStop");
  }
}

TEST_F(PlayerFixture, MusicVideoTakesTheViewInAPauseOrAfterListTwoEnded) {
  add(list1, "/m/clip.mp4", 60);
  add(list2, TPlayEntry::kPause, 100);
  player->playMedia2(0, -1, 0, true, true, false, now);
  ASSERT_TRUE(player->isPause2);
  player->playMedia(0, -1, 0, true, true, false, now);
  EXPECT_TRUE(player->displayVideo);

  player->resetMediaPlayer();
  list2.clear();
  player->playMedia2(0, -1, 0, true, true, false, now);
  ASSERT_TRUE(player->endReached2);
  player->playMedia(0, -1, 0, true, true, false, now);
  EXPECT_TRUE(player->displayVideo);
  EXPECT_EQ(center.view, 1);
}

TEST_F(PlayerFixture, PauseResumesPicturesByWallTimeAndVideosByPosition) {
  add(list1, "/m/clip.mp4", 100);
  add(list2, "/m/picture.jpg", 100);
  player->startPlayer("btPlay");
  ASSERT_TRUE(player->displayImage2);
  ASSERT_TRUE(player->displayVideo);
  ride(30);
  // The player lagged 2 s behind the wall clock (a slow open).
  center.videoPos -= 20'000'000;
  player->pausePlayer("btPause");
  EXPECT_NEAR(player->pauseValue2, 30, 0.01);
  EXPECT_NEAR(player->pauseValue, 28, 0.01);
  EXPECT_FALSE(center.videoPlaying);
  advance(120);
  player->startPlayer("btPlay");
  EXPECT_EQ(player->getPlayElapsed(true, now), 30);
  EXPECT_EQ(player->getPlayElapsed(false, now), 28);
  EXPECT_TRUE(center.videoPlaying);
  ride(70);
  EXPECT_EQ(player->mediaIndex2, -1);  // the picture's remaining 70 s are over
  EXPECT_EQ(player->mediaIndex, 0);    // the video still has 2 s
}

TEST_F(PlayerFixture, PlayerButtonsMoveTheRideWithSync) {
  add(list1, "/m/a.mp3", 100);
  player->sync = true;
  player->startPlayer("btPlayerPlay");
  player->pausePlayer("btPlayerPause");
  player->startPlayer("btPlay");
  player->pausePlayer("btPause");
  EXPECT_EQ(events, (QStringList{"startRide", "pauseRide"}));
}

TEST_F(PlayerFixture, StartAtTheWorkoutsElapsedTime) {
  add(list1, "/m/a.mp3", 100);
  add(list1, "/m/b.mp3", 60);
  gone = 130;
  player->syncPlayListToExerciseTime(false);
  EXPECT_EQ(player->mediaIndex, 1);
  EXPECT_EQ(player->getPlayElapsed(false, now), 30);
  EXPECT_FALSE(center.videoPlaying);
  EXPECT_TRUE(center.calls.contains("setVideoFileWithStart /m/b.mp3.### 30"));

  player->resetMediaPlayer();
  for (double time : {160.0, 500.0}) {
    gone = time;
    player->syncPlayListToExerciseTime(false);
    EXPECT_EQ(player->mediaIndex, -1) << time;
  }
}

TEST_F(PlayerFixture, SeekPastTheEndEndsTheListAndTheLastSecondChangesNothing) {
  add(list1, "/m/a.mp3", 100);
  add(list1, "/m/b.mp3", 60);
  player->seekPlayListToTime(1, true, 120);
  EXPECT_EQ(player->mediaIndex, 1);
  EXPECT_EQ(player->getPlayElapsed(false, now), 20);
  player->seekPlayListToTime(1, true, 159.5);
  EXPECT_EQ(player->mediaIndex, 1);
  EXPECT_FALSE(player->endReached);
  player->seekPlayListToTime(1, true, 161);
  EXPECT_EQ(player->mediaIndex, -1);
  EXPECT_TRUE(player->endReached);
}

TEST_F(PlayerFixture, AStepInTheShownListMovesTheOtherListAndGivesThePosition) {
  add(list1, "/m/a.mp3", 100);
  add(list1, "/m/b.mp3", 60);
  add(list1, "/m/c.mp3", 80);
  add(list2, "/m/v1.mp4", 50);
  add(list2, "/m/v2.mp4", 50);
  add(list2, "/m/v3.mp4", 200);
  player->sync = true;
  player->playMedia(-1, 2, 0, true, true, false, now);
  advance(10);
  // Entries before the current one plus its 10 s.
  EXPECT_EQ(player->syncMedia(1, now), std::optional<double>(170));
  EXPECT_EQ(player->mediaIndex2, 2);
  EXPECT_EQ(player->getPlayElapsed(true, now), 70);

  // The image list shown: list 1 follows it.
  advance(5);
  EXPECT_EQ(player->syncMedia(2, now), std::optional<double>(175));
  EXPECT_EQ(player->mediaIndex, 2);
  EXPECT_EQ(player->getPlayElapsed(false, now), 15);

  // The shown list played to its end: the sum of all its entries.
  player->mediaIndex = -1;
  EXPECT_EQ(player->syncMedia(1, now), std::optional<double>(240));
  EXPECT_EQ(player->mediaIndex2, 2);
  EXPECT_EQ(player->getPlayElapsed(true, now), 140);
}

TEST_F(PlayerFixture, MediaThatMayNotFollowEachOtherStayWhereTheyAre) {
  add(list1, "/m/a.mp3", 100);
  add(list2, "/m/v1.mp4", 50);
  add(list2, "/m/v2.mp4", 200);
  player->playMedia(-1, 0, 0, true, true, false, now);
  advance(60);
  for (int off = 0; off < 4; ++off) {
    player->sync = off != 0;
    player->playListCanSyncMedia1 = off != 1;
    player->playListCanSyncMedia2 = off != 2;
    player->playListCanSyncMedia3 = off != 3;
    EXPECT_EQ(player->syncMedia(1, now), std::nullopt) << off;
    EXPECT_EQ(player->mediaIndex2, -1) << off;
  }
}

TEST_F(PlayerFixture, RouteRideReplaysTheLegsEntryUntilTheLegEnds) {
  // Legs of 200 s and 200 s; entry 0 (160 s) belongs to leg 0, entry 1 to leg 1.
  add(list1, "/m/a.mp3", 160);
  add(list1, "/m/b.mp3", 100);
  add(list1, "/m/c.mp3", 100);
  sequence = TPlayerSequence{{160, 200}, false, true};
  gpx = 1;
  player->mapPlayListToLegs();
  ASSERT_EQ(player->legPlaylist, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
  player->startPlayer("btPlay");
  legRest = 40;  // the entry ends 40 s before its leg
  ride(160.1);
  EXPECT_EQ(player->mediaIndex, 0);
  legRest = 4;
  ride(160.1);
  EXPECT_EQ(player->mediaIndex, 1);
  // The leg's entry missing: the next one plays rather than the previous.
  legNr = 5;
  legRest = 40;
  ride(100.1);
  EXPECT_EQ(player->mediaIndex, 2);
}

TEST_F(PlayerFixture, NumberedPartsOfOneRouteVideoContinueItsTime) {
  add(list2, "/m/route-part1.mp4", 3600, 3600, 10);
  add(list2, "/m/route-part2.mp4", 3600);
  gone = 7300;
  // Without the zoom view: no continuation.
  player->playMedia2(-1, 0, 0, true, true, false, now);
  player->playMedia2(1, -1, 0, true, true, false, now);
  EXPECT_EQ(player->exerciseMediaStart, 0);
  zoom = 3;
  player->playMedia2(-1, 0, 0, true, true, false, now);
  EXPECT_EQ(player->exerciseMediaStart, 0);
  player->playMedia2(1, -1, 0, true, true, false, now);
  EXPECT_EQ(player->exerciseMediaStart, 3590);
  // Before two hours of riding the parts are separate videos.
  gone = 3000;
  player->playMedia2(-1, 1, 0, true, true, false, now);
  EXPECT_EQ(player->exerciseMediaStart, 0);
}

TEST_F(PlayerFixture, StalledRouteVideoIsReopenedAfterSixtyTicks) {
  add(list2, "/m/route.mp4", 600);
  player->startPlayer("btPlay");
  events.clear();  // the start's own steps (the picture control hidden)
  center.imageFrozen = true;
  ride(5.9);
  EXPECT_TRUE(events.isEmpty());
  ride(0.1);
  EXPECT_EQ(events, QStringList{"replayImage"});
  // A stopped route video is started again, five times at most.
  events.clear();
  int restarts = 0;
  for (int i = 0; i < 8; ++i) {
    center.imagePlaying = false;
    center.calls.clear();
    ride(0.1);
    restarts += center.calls.count("playImage");
  }
  EXPECT_EQ(restarts, 5);
}

// A download during the ride is refused only while a list plays from the
// web; lists the rider switched off play nothing and refuse nothing.
TEST_F(PlayerFixture, WebMediaCountsOnlyWhileTheListsPlay) {
  add(list1, "/m/song.mp3", 200);
  add(list2, "/m/route.mp4", 600);
  EXPECT_FALSE(player->hasWebMediaPlaylist());
  add(list2, "https://media.example.org/clip.mp4", 60);
  EXPECT_TRUE(player->hasWebMediaPlaylist());
  player->playlistsDeactivated = true;
  EXPECT_FALSE(player->hasWebMediaPlaylist());
  player->playlistsDeactivated = false;
  list2.clear();
  add(list1, "http://radio.example.org/stream", 0);
  EXPECT_TRUE(player->hasWebMediaPlaylist());
}

}  // namespace
