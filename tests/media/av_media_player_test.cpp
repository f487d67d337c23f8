// The music and alarm player made with a factory wants the engine only at
// its first file: nothing is made before, a volume set meanwhile reaches the
// player when it comes, and the file is opened paused with its length known.
#include "media/av_media_player.h"
#include "media/engine/av_player.h"
#include "media/engine/ff_media_engine.h"
#include "test_media.h"

#include <gtest/gtest.h>

namespace {

TEST(AVMediaPlayerTest, ThePlayerIsMadeAtTheFirstFile) {
  int made = 0;
  TAVPlayer* player = nullptr;
  TAVMediaPlayer music([&]() {
    ++made;
    auto created = ffmpegMediaEngine().createPlayer("Music");
    player = created.get();
    return created;
  });
  EXPECT_FALSE(music.hasMedia());
  EXPECT_EQ(music.state(), IPlatformMediaPlayer::TState::Unavailable);
  EXPECT_EQ(music.duration(), 0);
  music.setVolume(0.25);
  music.play();
  music.stop();
  music.clear();
  EXPECT_EQ(made, 0) << "no engine wanted before a file";

  music.setFileName(testmedia::tone(440, 2));
  ASSERT_EQ(made, 1);
  ASSERT_NE(player, nullptr);
  EXPECT_DOUBLE_EQ(player->Volume(), 0.25);
  EXPECT_TRUE(player->DisableVideo());
  EXPECT_TRUE(music.hasMedia());
  EXPECT_NE(music.state(), IPlatformMediaPlayer::TState::Unavailable);
  EXPECT_NEAR(double(music.duration()) / 10'000'000.0, 2.0, 0.1);
  music.setVolume(0.5);
  EXPECT_DOUBLE_EQ(player->Volume(), 0.5);
  music.setFileName(testmedia::tone(440, 2));
  EXPECT_EQ(made, 1) << "one player for every file";
  music.clear();
  EXPECT_FALSE(music.hasMedia());
}

}  // namespace
