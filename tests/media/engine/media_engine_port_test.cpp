// Without its module the media engine plays nothing and says why: players
// fail their openings the way an unreadable file fails them, measuring
// raises (an MP3 counts as unmeasured), no devices and no SDL drawing are offered, and the reason is the
// loader's. The engine the source gives is used once it loads.
#include "media/engine/av_error.h"
#include "media/engine/av_player.h"
#include "media/engine/ff_media_engine.h"
#include "media/engine/media_engine.h"
#include "media/engine/video_view.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class MediaEnginePortTest : public ::testing::Test {
protected:
  // The media tests' own engine comes back after each case.
  void TearDown() override { installMediaEngineSource([] { return &ffmpegMediaEngine(); }, {}); }
};

TEST_F(MediaEnginePortTest, AMissingModuleGivesAnEngineThatFailsWithTheReason) {
  int loads = 0;
  installMediaEngineSource(
      [&loads]() -> IMediaEngine* {
        ++loads;
        return nullptr;
      },
      [] { return QStringLiteral("spindora-media.so not found in /nowhere"); });
  EXPECT_TRUE(mediaEngineError().isEmpty()) << "nothing asked for yet";
  IMediaEngine& engine = mediaEngine();
  EXPECT_EQ(&mediaEngine(), &engine);
  EXPECT_EQ(loads, 1) << "a failed load is not tried again";
  const QString error = mediaEngineError();
  EXPECT_TRUE(error.contains("media module")) << error.toStdString();
  EXPECT_TRUE(error.contains("spindora-media.so not found in /nowhere")) << error.toStdString();

  EXPECT_TRUE(engine.audioDeviceNames().isEmpty());
  EXPECT_EQ(engine.createFrameRenderer(), nullptr);
  engine.prepareAudioOutput();
  try {
    engine.probeSeconds(testmedia::missing());
    ADD_FAILURE() << "measured without an engine";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(QString(failure.what()).indexOf("/nowhere"), -1) << failure.what();
  }
  // An MP3 that the engine's TagLib measures counts as unmeasured (the
  // caller probes next, which fails as above); its BPM frame is not read.
  const QString song = testmedia::clip(
      "song3s.mp3", {"-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:d=3", "-c:a", "libmp3lame",
                     "-metadata", "TBPM=128"});
  EXPECT_EQ(engine.mpegSeconds(song), 0);
  try {
    engine.bpmFrame(song);
    ADD_FAILURE() << "read a tag without an engine";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(QString(failure.what()).indexOf("/nowhere"), -1) << failure.what();
  }

  std::unique_ptr<TAVPlayer> player = engine.createPlayer("Music");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->name(), "Music");
  try {
    player->OpenMovie(testmedia::missing(), false, true);
    ADD_FAILURE() << "opened without an engine";
  } catch (const EAVError& failure) {
    EXPECT_TRUE(failure.message().startsWith("Failed to open the file:")) << failure.message().toStdString();
    EXPECT_TRUE(failure.message().contains("/nowhere"));
  }
  QStringList reported;
  player->OnConnectionError = [&reported](TAVPlayer&, const QString& why) { reported << why; };
  player->OpenMovie(testmedia::missing(), false, false);
  ASSERT_TRUE(testmedia::waitUntil([&] { return !reported.isEmpty(); }));
  EXPECT_EQ(reported, QStringList{error});
  EXPECT_FALSE(player->Playing());
  player->setVolume(3);
  EXPECT_EQ(player->Volume(), 1.0);

  // A player gone before its report arrives is not reported to.
  int late = 0;
  player->OnConnectionError = [&late](TAVPlayer&, const QString&) { ++late; };
  player->OpenMovie(testmedia::missing(), false, false);
  player.reset();
  std::unique_ptr<TAVPlayer> other = engine.createPlayer("Other");
  bool otherReported = false;
  other->OnConnectionError = [&otherReported](TAVPlayer&, const QString&) { otherReported = true; };
  other->OpenMovie(testmedia::missing(), false, false);
  ASSERT_TRUE(testmedia::waitUntil([&] { return otherReported; }));
  EXPECT_EQ(late, 0);
}

TEST_F(MediaEnginePortTest, TheSourcesEngineIsLoadedOnceAtTheFirstUse) {
  int loads = 0;
  installMediaEngineSource(
      [&loads]() -> IMediaEngine* {
        ++loads;
        return &ffmpegMediaEngine();
      },
      [] { return QStringLiteral("unused"); });
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(&mediaEngine(), &ffmpegMediaEngine());
  EXPECT_EQ(&mediaEngine(), &ffmpegMediaEngine());
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(mediaEngineError().isEmpty());
  EXPECT_NE(mediaEngine().createFrameRenderer(), nullptr);
}

}  // namespace
