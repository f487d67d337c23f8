// Playing: the pictures that reach the views, the end of the media,
// positions, seeking, stepping, dropping late pictures and live filters.
#include "player_fixture.h"

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using PlaybackTest = PlayerTest;

TEST_F(PlaybackTest, PicturesEqualFFmpegsOwnDecodingAndTheEndIsReportedOnce) {
  const QStringList expected = testmedia::ffmpegFrameMd5(testmedia::av());
  ASSERT_EQ(expected.size(), 75);
  player->setFrameDrop(false);
  player->RegisterView(&view);
  openAndWait(testmedia::av());
  ASSERT_TRUE(testmedia::waitUntil([&] { return finished > 0; }));
  ASSERT_TRUE(waitForPictures(size_t(expected.size()), 5s));
  testmedia::serveFor(500ms);
  EXPECT_EQ(finished, 1);
  QStringList got;
  for (const auto& entry : view.shown) got << QString::fromLatin1(entry.md5);
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(player->Playing()) << "the end does not close the medium";
}

TEST_F(PlaybackTest, LoopStartsAgainAfterTheEnd) {
  player->setLoop(true);
  player->setEndTime(2500000);
  player->RegisterView(&view);
  openAndWait(testmedia::timecode());
  // Seconds shown: 0, 1, then 0 again. Waited for as such: the second end
  // report alone can come before the next pass's pictures on a loaded
  // machine.
  const auto backAtZero = [&] {
    bool sawOne = false;
    for (const auto& entry : view.shown) {
      if (entry.second == 1) sawOne = true;
      if (sawOne && entry.second == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(testmedia::waitUntil([&] { return finished >= 1 && backAtZero(); }));
}

TEST_F(PlaybackTest, StartTimeMakesPositionZeroThatFarIntoTheFile) {
  player->setStartTime(10000000);
  player->RegisterView(&view);
  openAndWait(testmedia::timecode());
  ASSERT_TRUE(waitForPictures(1));
  EXPECT_EQ(view.shown.front().second, 10);
  EXPECT_NEAR(player->Duration(), 20.0, 0.05);
  EXPECT_LT(player->Position(), 2.0);
  EXPECT_GE(player->Position(), 0.0);
}

TEST_F(PlaybackTest, EndTimeEndsThePlaybackEarly) {
  player->setEndTime(2000000);
  player->RegisterView(&view);
  openAndWait(testmedia::timecode());
  EXPECT_NEAR(player->Duration(), 2.0, 0.01);
  ASSERT_TRUE(testmedia::waitUntil([&] { return finished > 0; }));
  testmedia::serveFor(500ms);
  EXPECT_EQ(finished, 1);
  EXPECT_LE(view.lastSecond(), 2);
  EXPECT_LE(player->Position(), 2.0);
}

TEST_F(PlaybackTest, ASeekWhilePausedShowsTheNewPictureAndStaysPaused) {
  player->RegisterView(&view);
  openAndWait(testmedia::timecode(), true);
  ASSERT_TRUE(waitForPictures(1)) << "a paused open shows the first picture";
  EXPECT_TRUE(player->Paused());
  EXPECT_EQ(view.lastSecond(), 0);
  player->setPosition(12.5);
  ASSERT_TRUE(testmedia::waitUntil([&] { return view.lastSecond() == 12; }));
  const size_t shown = view.shown.size();
  testmedia::serveFor(300ms);
  EXPECT_TRUE(player->Paused());
  EXPECT_EQ(view.shown.size(), shown) << "nothing more plays";
  // The clock ran during the step that showed the picture.
  EXPECT_GE(player->Position(), 12.0);
  EXPECT_LT(player->Position(), 20.0);
}

TEST_F(PlaybackTest, AStepShowsOnePictureAndPausesAgain) {
  player->RegisterView(&view);
  openAndWait(testmedia::timecode(), true);
  ASSERT_TRUE(waitForPictures(1));
  testmedia::serveFor(200ms);
  ASSERT_EQ(view.shown.size(), 1u);
  player->StepForward();
  ASSERT_TRUE(waitForPictures(2));
  testmedia::serveFor(300ms);
  EXPECT_EQ(view.shown.size(), 2u);
  EXPECT_EQ(view.shown[1].frameIndex, view.shown[0].frameIndex + 1);
  EXPECT_TRUE(player->Paused());
  player->Play();
  ASSERT_TRUE(waitForPictures(5));
  EXPECT_FALSE(player->Paused());
}

struct TDropCase {
  bool frameDrop;
  bool expectGaps;
};

class FrameDropTest : public PlayerTest, public ::testing::WithParamInterface<TDropCase> {};

TEST_P(FrameDropTest, LatePicturesAreSkippedOnlyWithFrameDrop) {
  player->setFrameDrop(GetParam().frameDrop);
  // A slow view: each picture costs 60 ms of the main thread, more than
  // the 40 ms a picture lasts.
  view.onShow = [](const TAVPicture&) { std::this_thread::sleep_for(60ms); };
  player->RegisterView(&view);
  openAndWait(testmedia::timecode());
  ASSERT_TRUE(waitForPictures(25));
  player->Pause();
  int gaps = 0;
  for (size_t i = 1; i < view.shown.size(); ++i) {
    const int step = view.shown[i].frameIndex - view.shown[i - 1].frameIndex;
    EXPECT_GE(step, 1) << "pictures keep their order";
    if (step > 1) ++gaps;
  }
  if (GetParam().expectGaps) {
    EXPECT_GT(gaps, 0);
    EXPECT_GT(player->droppedFrames(), 0);
  } else {
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(player->droppedFrames(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameDropTest,
                         ::testing::Values(TDropCase{true, true}, TDropCase{false, false}),
                         [](const auto& info) {
                           return std::string(info.param.frameDrop ? "DropOn" : "DropOff");
                         });

TEST_F(PlaybackTest, TheMasterClockFollowsTheStreamsThereAre) {
  openAndWait(testmedia::timecode());
  EXPECT_EQ(player->ClockType(), TAVClock::clAudio);
  EXPECT_EQ(player->masterSyncType(), TAVClock::clExternal) << "video only";
  player->CloseMovie(false);
  started = 0;
  openAndWait(testmedia::av());
  EXPECT_EQ(player->masterSyncType(), TAVClock::clAudio);
  player->setClockType(TAVClock::clVideo);
  EXPECT_EQ(player->masterSyncType(), TAVClock::clVideo);
}

TEST_F(PlaybackTest, ALiveSetptsFilterChangesTheSpeedFromTheNextFrame) {
  // Far enough into the clip that doubled timestamps leave the clocks'
  // sync range (10 s) at once, as in a long route video, yet near enough
  // that they stay below the clip's end, where the position stops.
  constexpr double kStart = 10.5;
  // Pictures per stretch of one speed; long enough that a busy machine
  // holding the player up for a while still leaves pictures shown on time.
  constexpr size_t kStretch = 40;
  player->setStartTime(int64_t(kStart * 1000000));
  player->setFrameDrop(false);
  // Where the player's clock stood when each picture was shown.
  std::vector<double> clockAt;
  view.onShow = [&](const TAVPicture&) { clockAt.push_back(kStart + player->Position()); };
  player->RegisterView(&view);
  openAndWait(testmedia::timecode());
  ASSERT_TRUE(waitForPictures(kStretch));
  const size_t slowFrom = view.shown.size();
  player->setVideoFilters("setpts=2*PTS");
  ASSERT_TRUE(waitForPictures(slowFrom + kStretch));
  const size_t normalFrom = view.shown.size();
  player->setVideoFilters("");
  ASSERT_TRUE(waitForPictures(normalFrom + kStretch));
  EXPECT_GE(view.clears, 3) << "every graph build clears the views";

  // A picture is shown once the clock reaches its time: at speed s the
  // clock reads s * clip time + an offset that a graph build may move.
  // A held-up player shows some pictures late and then catches up, so the
  // pictures shown earliest for their clip time are the ones on time. Over
  // a stretch played at the expected speed the earliest of its first and
  // of its last pictures keep the same offset; at the wrong speed they
  // drift apart by the speed's error times the clip time between them.
  auto clipTime = [&](size_t i) { return view.shown[i].frameIndex / 25.0; };
  auto driftOver = [&](size_t from, size_t to, double speed) {
    constexpr size_t kWindow = 10;
    auto earliest = [&](size_t a, size_t b) {
      double best = 1e9;
      for (size_t i = a; i < b; ++i) best = std::min(best, clockAt[i] - speed * clipTime(i));
      return best;
    };
    return earliest(to - kWindow, to) - earliest(from, from + kWindow);
  };
  // The position follows the new timestamps at once: without the clocks
  // taking them up it would stay more than 10 s away from them.
  for (size_t last : {slowFrom - 1, normalFrom - 1, view.shown.size() - 1}) {
    const double speed = last == normalFrom - 1 ? 2.0 : 1.0;
    EXPECT_NEAR(clockAt[last], speed * clipTime(last), 2.0) << "picture " << last;
  }
#if !defined(__SANITIZE_THREAD__)
  // The clip time between the windows is about 0.9 s or more, so a wrong
  // speed (1 for 2 or 2 for 1) drifts by about that much. Under the thread
  // checker the player can stay behind for seconds: the speed is not
  // measurable there, the races are what that build looks for.
  EXPECT_NEAR(driftOver(2, slowFrom, 1.0), 0.0, 0.25) << "normal speed";
  EXPECT_NEAR(driftOver(slowFrom + 8, normalFrom, 2.0), 0.0, 0.25) << "half speed";
  EXPECT_NEAR(driftOver(normalFrom + 8, view.shown.size(), 1.0), 0.0, 0.25) << "normal again";
#else
  (void)driftOver;
#endif
  // Only pictures waiting in the queue at a change may be missing.
  for (size_t i = 1; i < view.shown.size(); ++i) {
    const int step = view.shown[i].frameIndex - view.shown[i - 1].frameIndex;
    const bool atChange = (i >= slowFrom && i <= slowFrom + 8) || (i >= normalFrom && i <= normalFrom + 8);
    if (atChange)
      EXPECT_LE(step, 5) << "at " << i;
    else
      EXPECT_EQ(step, 1) << "at " << i;
  }
}

// The players' clock moved by the test alone: between two steps the
// threads have all the time they need, as on a machine with CPU to spare.
class SteppedClockTest : public PlayerTest {
protected:
  static inline std::atomic<double> now{1000.0};
  static double steppedNow() { return now.load(); }

  void SetUp() override {
    now = 1000.0;
    setAvNowSource(&steppedNow);
    PlayerTest::SetUp();
  }
  void TearDown() override {
    PlayerTest::TearDown();
    setAvNowSource(nullptr);
  }
  // Moves the clock on and waits until the refresh thread has run a whole
  // pass at the new time and the decoder has filled the picture queue.
  void advance(double seconds) {
    now = now.load() + seconds;
    const int passes = player->refreshPasses();
    ASSERT_TRUE(testmedia::waitUntil(
        [&] { return player->refreshPasses() >= passes + 2 && player->pictureQueueFull(); }))
        << "the player's threads did not settle";
  }
};

TEST_F(SteppedClockTest, ASpeedFilterShowsEveryPictureWhenTheMachineKeepsUp) {
  // The factor on the timestamps: below 1 faster, above 1 slower (a rider
  // slower than the filming).
  for (const double factor : {0.5, 0.67, 1.0, 1.5, 2.0}) {
    SCOPED_TRACE(testing::Message() << "setpts factor " << factor);
    player = makePlayer("stepped");
    view = {};
    started = 0;
    player->RegisterView(&view);
    player->setVideoFilters(QString("setpts=%1*PTS").arg(factor));
    ASSERT_NO_FATAL_FAILURE(openAndWait(testmedia::timecode()));
    ASSERT_TRUE(testmedia::waitUntil([&] { return player->pictureQueueFull(); }));
    while (view.shown.empty()) ASSERT_NO_FATAL_FAILURE(advance(0.01));
    const int droppedBefore = player->droppedFrames();
    constexpr double kPlayed = 1.6;
    for (int step = 0; step < 160; ++step) ASSERT_NO_FATAL_FAILURE(advance(kPlayed / 160));
    // The clip's 25 pictures a second, stretched by the factor.
    const double due = kPlayed / (factor / 25.0);
    EXPECT_NEAR(double(view.shown.size() - 1), due, 2.0);
    EXPECT_EQ(player->droppedFrames() - droppedBefore, 0);
    for (size_t i = 1; i < view.shown.size(); ++i)
      ASSERT_EQ(view.shown[i].frameIndex, view.shown[i - 1].frameIndex + 1) << "picture " << i;
    player->CloseMovie(false);
  }
}

TEST_F(SteppedClockTest, ASpeedChangeWhilePlayingGoesOnFromThePictureShown) {
  // A ride changes the route video's speed a little at a time, far into
  // the clip: the new timestamps lie less than the clocks' sync range
  // (10 s) away from the old ones, ahead when slower, behind when faster.
  for (const double factor : {1.1, 1.5, 0.9, 0.67}) {
    SCOPED_TRACE(testing::Message() << "setpts factor " << factor);
    player = makePlayer("stepped");
    view = {};
    started = 0;
    std::vector<double> shownAt;
    view.onShow = [&](const TAVPicture&) { shownAt.push_back(now.load()); };
    player->RegisterView(&view);
    ASSERT_NO_FATAL_FAILURE(openAndWait(testmedia::timecode()));
    ASSERT_TRUE(testmedia::waitUntil([&] { return player->pictureQueueFull(); }));
    for (int step = 0; step < 130; ++step) ASSERT_NO_FATAL_FAILURE(advance(0.03));
    const int droppedBefore = player->droppedFrames();
    const size_t changedAt = view.shown.size();
    player->setVideoFilters(QString("setpts=%1*PTS").arg(factor));
    // The decoder, waiting for room in the full queue, takes the new filter
    // up once the next picture has gone to the views. Until it has, the
    // queue stays full of the old pictures, so the clock waits for it there:
    // moved on sooner, it lets a slow decoder's queue play on.
    int step = 0;
    for (; view.shown.size() == changedAt && step < 100; ++step) ASSERT_NO_FATAL_FAILURE(advance(0.01));
    ASSERT_GT(view.shown.size(), changedAt);
    ASSERT_TRUE(testmedia::waitUntil([&] { return !player->FilterChanged() && player->pictureQueueFull(); }))
        << "the decoder did not take the new filter up";
    for (; step < 100; ++step) ASSERT_NO_FATAL_FAILURE(advance(0.01));

    // The pictures waiting in the queue at the change may go (the one
    // being shown then may still be followed by one from the queue); after
    // them the clip goes on picture by picture, none held and none skipped.
    const double frameTime = factor / 25.0;
    // A second at the new speed: its pictures, less those of the queue.
    EXPECT_GE(double(view.shown.size() - changedAt), 1.0 / frameTime - 6);
    for (size_t i = changedAt; i < view.shown.size(); ++i) {
      const int step = view.shown[i].frameIndex - view.shown[i - 1].frameIndex;
      EXPECT_LE(shownAt[i] - shownAt[i - 1], std::max(frameTime, 0.04) + 0.011) << "picture " << i;
      if (i <= changedAt + 1)  // one more picture may come from the queue
        EXPECT_LE(step, 5) << "picture " << i;
      else
        EXPECT_EQ(step, 1) << "picture " << i;
    }
    EXPECT_EQ(player->droppedFrames() - droppedBefore, 0);
    // The position reads the new timestamps (the media center divides it by
    // the factor to get the clip's time back).
    EXPECT_NEAR(player->Position(), factor * view.shown.back().frameIndex / 25.0, 0.1);
    player->CloseMovie(false);
  }
}

TEST_F(PlaybackTest, ARotatedVideoReachesTheViewsTurned) {
  player->RegisterView(&view);
  openAndWait(testmedia::rot90());
  ASSERT_TRUE(waitForPictures(1));
  EXPECT_EQ(player->VideoWidth(), 240);
  EXPECT_EQ(player->VideoHeight(), 320);
  EXPECT_EQ(view.sizes.back(), QSize(240, 320));
  EXPECT_EQ(view.shown.front().width, 240);
  EXPECT_EQ(view.lastClear, 0xFF000000u);
}

struct TWidthCase {
  const char* name;
  QString (*file)();
  int width;
  int rounded;
};

class WidthRoundingTest : public PlayerTest, public ::testing::WithParamInterface<TWidthCase> {};

TEST_P(WidthRoundingTest, ViewsGetTheWidthRoundedToSixteen) {
  player->RegisterView(&view);
  openAndWait(GetParam().file());
  ASSERT_TRUE(waitForPictures(1));
  EXPECT_EQ(view.sizes.front(), QSize(0, 0)) << "no cover image: 0 x 0 first";
  EXPECT_EQ(view.sizes.back().width(), GetParam().rounded);
  EXPECT_EQ(view.shown.front().width, GetParam().width);
  // A view registering later learns the rounded size at once.
  TRecordingView late;
  player->RegisterView(&late);
  ASSERT_EQ(late.sizes.size(), 1u);
  EXPECT_EQ(late.sizes.front().width(), GetParam().rounded);
  player->UnRegisterView(&late);
}

INSTANTIATE_TEST_SUITE_P(Cases, WidthRoundingTest,
                         ::testing::Values(TWidthCase{"w1918", testmedia::odd1918, 1918, 1920},
                                           TWidthCase{"w8", testmedia::tiny8, 8, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackTest, CloseAnnouncesNoPictureSize) {
  player->RegisterView(&view);
  openAndWait(testmedia::av());
  ASSERT_TRUE(waitForPictures(1));
  player->CloseMovie(false);
  EXPECT_FALSE(player->Playing());
  EXPECT_EQ(view.sizes.back(), QSize(0, 0));
  EXPECT_EQ(player->Position(), 0.0);
}

TEST_F(PlaybackTest, ACloseWhileADisplayHandOverWaitsIsClean) {
  player->RegisterView(&view);
  openAndWait(testmedia::av());
  ASSERT_TRUE(waitForPictures(1));
  // Leave the next display waiting on the main thread, then close.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (TMainThread::pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_GT(TMainThread::pendingCount(), 0);
  const size_t shown = view.shown.size();
  player->CloseMovie(false);
  EXPECT_FALSE(player->Playing());
  EXPECT_EQ(view.shown.size(), shown) << "a display served during the close shows nothing";
}

TEST_F(PlaybackTest, ACloseFromInsideTheDisplayDoesNotWaitForItself) {
  bool closed = false;
  view.onShow = [&](const TAVPicture&) {
    if (closed) return;
    closed = true;
    player->CloseMovie(false);
  };
  player->RegisterView(&view);
  openAndWait(testmedia::av());
  ASSERT_TRUE(testmedia::waitUntil([&] { return closed; }));
  EXPECT_FALSE(player->Playing());
  // The player opens the next medium as usual.
  started = 0;
  view.onShow = nullptr;
  openAndWait(testmedia::timecode());
  ASSERT_TRUE(testmedia::waitUntil([&] { return view.lastSecond() == 0; }));
}

TEST_F(PlaybackTest, OpeningAgainClosesTheOldMedium) {
  player->RegisterView(&view);
  openAndWait(testmedia::av());
  started = 0;
  openAndWait(testmedia::timecode());
  ASSERT_TRUE(testmedia::waitUntil([&] { return view.lastSecond() == 0; }));
  EXPECT_EQ(player->AudioStreamCount(), 0);
}

TEST_F(PlaybackTest, ManyOpenAndCloseCyclesLeaveNothingBehind) {
  player->RegisterView(&view);
  for (int i = 0; i < 200; ++i) {
    player->OpenMovie(i % 2 ? testmedia::av() : testmedia::timecode(), i % 3 == 0, i % 4 == 0);
    if (i % 5 == 0) testmedia::serveFor(5ms);
    player->CloseMovie(false);
    ASSERT_FALSE(player->Playing()) << i;
  }
  EXPECT_EQ(TAVLogRouter::registeredCount(), 0) << "every thread's log entry is gone";
  EXPECT_EQ(TAudioOutput::userCount(), 0);
}

}  // namespace
