// The shared sound output, heard through SDL's disk driver: what each
// player writes into the mix, with its volume and panning, and how the
// device opens and closes.
#include "player_fixture.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

namespace {

using namespace std::chrono_literals;

// Power of one frequency in a stretch of one channel (Goertzel), per sample.
double toneLevel(const std::vector<int16_t>& stereo, int channel, size_t from, size_t frames, double hertz,
                 double rate = 44100) {
  const double coefficient = 2 * std::cos(2 * M_PI * hertz / rate);
  double s1 = 0, s2 = 0;
  for (size_t i = from; i < from + frames && 2 * i + channel < stereo.size(); ++i) {
    const double s = stereo[2 * i + channel] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  return std::sqrt(std::max(0.0, power)) / double(frames);
}

double rms(const std::vector<int16_t>& stereo, int channel) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = channel; i < stereo.size(); i += 2) {
    sum += double(stereo[i]) * stereo[i];
    ++count;
  }
  return count ? std::sqrt(sum / double(count)) : 0.0;
}

// The first frame where either side sounds.
size_t soundStart(const std::vector<int16_t>& stereo) {
  for (size_t i = 0; i < stereo.size(); ++i)
    if (std::abs(int(stereo[i])) > 100) return i / 2;
  return stereo.size() / 2;
}

// The first frame of a stretch where one frequency is clearly heard on a
// channel, or the end of the sound when it never is.
size_t toneStart(const std::vector<int16_t>& stereo, int channel, double hertz) {
  const size_t window = 1024;
  for (size_t from = 0; 2 * (from + window) <= stereo.size(); from += window / 2)
    if (toneLevel(stereo, channel, from, window, hertz) > 100) return from;
  return stereo.size() / 2;
}

// Level of one channel over half a second of the tone. The silence the disk
// driver writes before and after it depends on how busy the machine is, so
// it stays out.
double toneRms(const std::vector<int16_t>& stereo, int channel) {
  const size_t from = soundStart(stereo) + 2048, frames = 22050;
  double sum = 0;
  size_t count = 0;
  for (size_t i = from; i < from + frames && 2 * i + channel < stereo.size(); ++i) {
    sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    ++count;
  }
  return count ? std::sqrt(sum / double(count)) : 0.0;
}

int peak(const std::vector<int16_t>& stereo, int channel) {
  int most = 0;
  for (size_t i = channel; i < stereo.size(); i += 2) most = std::max(most, std::abs(int(stereo[i])));
  return most;
}

class AudioOutputTest : public PlayerTest {
protected:
  std::unique_ptr<TFFPlayer> second;
  int secondStarted = 0;
  int secondFinished = 0;

  void SetUp() override {
    TAudioOutput::resetRateIndex();
    PlayerTest::SetUp();
  }
  void TearDown() override {
    if (second) second->CloseMovie(false);
    second.reset();
    PlayerTest::TearDown();
    TAudioOutput::setDeviceOpener({});
    TAudioOutput::resetRateIndex();
  }
  void openSecond(const QString& file, const std::function<void(TAVPlayer&)>& setUp = {}) {
    second = makePlayer("second");
    if (setUp) setUp(*second);
    second->OnStart = [this](TAVPlayer&) { ++secondStarted; };
    second->OnPlaybackFinished = [this](TAVPlayer&) { ++secondFinished; };
    second->OpenMovie(file, false, false);
    ASSERT_TRUE(testmedia::waitUntil([&] { return secondStarted > 0; }));
  }
  // Plays the first player's file to its end alone and gives what the
  // device wrote.
  std::vector<int16_t> playAlone(const QString& file) {
    finished = started = 0;
    openAndWait(file);
    EXPECT_TRUE(testmedia::waitUntil([&] { return finished > 0; }));
    testmedia::serveFor(300ms);
    player->CloseMovie(false);
    EXPECT_FALSE(TAudioOutput::deviceOpen()) << "the last player's close closes the device";
    return testmedia::readDiskAudio();
  }
};

TEST_F(AudioOutputTest, TwoPlayersAreHeardTogether) {
  openAndWait(testmedia::tone(440, 1.5));
  openSecond(testmedia::tone(1000, 1.5));
  EXPECT_EQ(player->audioMixerChannel(), 0) << "fed through the music hook";
  EXPECT_EQ(second->audioMixerChannel(), 1) << "fed through a channel effect";
  ASSERT_TRUE(testmedia::waitUntil([&] { return finished > 0 && secondFinished > 0; }));
  testmedia::serveFor(300ms);
  player->CloseMovie(false);
  EXPECT_TRUE(TAudioOutput::deviceOpen()) << "the second player still uses it";
  second->CloseMovie(false);
  EXPECT_FALSE(TAudioOutput::deviceOpen());
  const auto sound = testmedia::readDiskAudio();
  ASSERT_GT(sound.size(), 44100u);
  // The second player starts after the first one, later the busier the
  // machine, so the stretch where both play begins with the second tone.
  const size_t both = toneStart(sound, 0, 1000) + 1024;
  ASSERT_LT(2 * (both + 8192), sound.size()) << "the second tone is heard";
  const double a = toneLevel(sound, 0, both, 8192, 440);
  const double b = toneLevel(sound, 0, both, 8192, 1000);
  const double none = toneLevel(sound, 0, both, 8192, 2500);
  EXPECT_GT(a, 20 * none);
  EXPECT_GT(b, 20 * none);
}

TEST_F(AudioOutputTest, HalfVolumeHalvesTheSamples) {
  const auto full = playAlone(testmedia::tone(1000, 1.0));
  player->setVolume(0.5);
  const auto half = playAlone(testmedia::tone(1000, 1.0));
  ASSERT_GT(peak(full, 0), 1000);
  EXPECT_NEAR(double(peak(half, 0)) / peak(full, 0), 0.5, 0.01) << "mixed at SDL volume 64 of 128";
  EXPECT_NEAR(toneRms(half, 1) / toneRms(full, 1), 0.5, 0.03);
}

TEST_F(AudioOutputTest, PanningActsOnTheSecondChannelAtFullLevel) {
  // The level of a tone in a stretch after it began, per side.
  auto levels = [](const std::vector<int16_t>& sound) {
    const size_t from = soundStart(sound) + 4096;
    return std::pair{toneLevel(sound, 0, from, 8192, 1000), toneLevel(sound, 1, from, 8192, 1000)};
  };
  const auto [alone, aloneRight] = levels(playAlone(testmedia::tone(1000, 1.0)));  // on channel 0
  ASSERT_GT(alone, 300);
  ASSERT_NEAR(aloneRight, alone, alone * 0.02);

  struct TCase {
    TAVAudioChannel channel;
    double left, right;  // expected share of the level alone
  };
  for (const TCase& c : {TCase{TAVAudioChannel::Stero, 1.0, 1.0}, TCase{TAVAudioChannel::Left, 1.0, 0.0},
                         TCase{TAVAudioChannel::Right, 0.0, 1.0}}) {
    started = finished = 0;
    openAndWait(testmedia::silence(3));  // holds channel 0
    second.reset();
    secondStarted = secondFinished = 0;
    openSecond(testmedia::tone(1000, 1.0), [&](TAVPlayer& p) { p.setAudioChannel(c.channel); });
    ASSERT_EQ(second->audioMixerChannel(), 1);
    ASSERT_TRUE(testmedia::waitUntil([&] { return secondFinished > 0; }));
    second->CloseMovie(false);
    player->CloseMovie(false);
    const auto sound = testmedia::readDiskAudio();
    const auto [left, right] = levels(sound);
    EXPECT_NEAR(left / alone, c.left, 0.05) << int(c.channel);
    EXPECT_NEAR(right / alone, c.right, 0.05) << int(c.channel);
    if (c.right == 0.0) {
      EXPECT_EQ(peak(sound, 1), 0) << "silent, not quiet";
    }
    if (c.left == 0.0) {
      EXPECT_EQ(peak(sound, 0), 0) << "silent, not quiet";
    }
  }
}

TEST_F(AudioOutputTest, PanningTheHookPlayerChangesNothing) {
  player->setAudioChannel(TAVAudioChannel::Left);
  const auto sound = playAlone(testmedia::tone(1000, 1.0));
  ASSERT_GT(rms(sound, 0), 300);
  EXPECT_NEAR(rms(sound, 1) / rms(sound, 0), 1.0, 0.01);
}

TEST_F(AudioOutputTest, TheDeviceReopensAtTheRateFoundFirst) {
  std::vector<int> tried;
  TAudioOutput::setDeviceOpener([&tried](int rate, const char* name, int* actual) {
    tried.push_back(rate);
    if (rate == 44100) return false;  // a device that refuses CD rate
    if (Mix_OpenAudioDevice(rate, AUDIO_S16SYS, 2, 1024, name, 0) != 0) return false;
    *actual = rate;
    return true;
  });
  playAlone(testmedia::tone(440, 0.5));
  EXPECT_EQ(tried, (std::vector<int>{44100, 48000}));
  EXPECT_EQ(TAudioOutput::rateIndex(), 1);
  tried.clear();
  started = finished = 0;
  openAndWait(testmedia::tone(440, 0.5));
  EXPECT_EQ(TAudioOutput::deviceRate(), 48000);
  EXPECT_EQ(tried, std::vector<int>{48000}) << "no second search";
}

// SDL's audio (and, with ALSA, its device-watching thread) runs only while
// something sounds or the devices are listed.
TEST_F(AudioOutputTest, SDLAudioIsUpOnlyWhileTheDeviceIsOpen) {
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a made player lists the devices and lets go";
  EXPECT_FALSE(TAudioOutput::GetAudioDeviceNames().isEmpty());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  openAndWait(testmedia::tone(440, 0.5));
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_EQ(TAudioOutput::GetAudioDeviceCount(), 1) << "listing while it plays keeps it up";
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  player->CloseMovie(false);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  TAudioOutput::setDeviceOpener([](int, const char*, int*) { return false; });
  {
    std::lock_guard guard(TAudioOutput::deviceMutex());
    EXPECT_THROW(TAudioOutput::acquireDevice(-1), EAVError);
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a device that did not open holds nothing";
  TAudioOutput::setDeviceOpener({});
  started = finished = 0;
  openAndWait(testmedia::tone(440, 0.5));
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the driver comes up again";
}

TEST_F(AudioOutputTest, WithoutADeviceTheMediaPlaysSilentAndThePlayerStaysUsable) {
  TAudioOutput::setDeviceOpener([](int, const char*, int*) { return false; });
  player->setFrameDrop(false);
  player->RegisterView(&view);
  openAndWait(testmedia::av());
  EXPECT_EQ(player->AudioStreamIndex(), -1);
  EXPECT_EQ(player->AudioStreamCount(), 0);
  EXPECT_EQ(player->audioMixerChannel(), -1);
  ASSERT_TRUE(testmedia::waitUntil([&] { return finished > 0 && view.shown.size() == 75u; }))
      << view.shown.size() << " pictures";
  EXPECT_FALSE(logged().filter("SDL_OpenAudio:").isEmpty()) << logged().join('\n').toStdString();
  player->CloseMovie(false);
  TAudioOutput::setDeviceOpener({});
  started = finished = 0;
  openAndWait(testmedia::tone(440, 0.5));
  EXPECT_EQ(player->AudioStreamIndex(), 0) << "the next open has sound again";
}

TEST_F(AudioOutputTest, AStreamSwitchGivesSilenceNeverTheOldSound) {
  openAndWait(testmedia::silence(8));  // keeps the device open across the switch
  openSecond(testmedia::twoAudioStreams());
  ASSERT_EQ(second->AudioStreamCount(), 2);
  constexpr size_t kBlock = 1024;
  // The device plays in real time, so a loaded machine writes fewer blocks in
  // a given time: wait for the blocks themselves, not for a time.
  const auto blocksOf = [&](double hertz) {
    const double other = hertz == 440 ? 1000 : 440;
    const auto sound = testmedia::readDiskAudio();
    int count = 0;
    for (size_t from = 0; 2 * (from + kBlock) <= sound.size(); from += kBlock) {
      const std::vector<int16_t> block(sound.begin() + 2 * from, sound.begin() + 2 * (from + kBlock));
      if (rms(block, 0) >= 1 && toneLevel(sound, 0, from, kBlock, hertz) > toneLevel(sound, 0, from, kBlock, other))
        ++count;
    }
    return count;
  };
  ASSERT_TRUE(testmedia::waitUntil([&] { return blocksOf(440) > 25; }, 30s)) << blocksOf(440);
  second->setAudioStreamIndex(1);
  EXPECT_EQ(second->AudioStreamIndex(), 1);
  ASSERT_TRUE(testmedia::waitUntil([&] { return blocksOf(1000) > 25; }, 30s)) << blocksOf(1000);
  second->CloseMovie(false);
  player->CloseMovie(false);
  const auto sound = testmedia::readDiskAudio();
  bool sawNew = false;
  int oldBlocks = 0, newBlocks = 0;
  for (size_t from = 0; 2 * (from + kBlock) <= sound.size(); from += kBlock) {
    const double oldTone = toneLevel(sound, 0, from, kBlock, 440);
    const double newTone = toneLevel(sound, 0, from, kBlock, 1000);
    std::vector<int16_t> block(sound.begin() + 2 * from, sound.begin() + 2 * (from + kBlock));
    const double energy = rms(block, 0);
    if (energy < 1) continue;  // silence
    // Whatever sounds is one of the two tones, never noise.
    EXPECT_GT(std::max(oldTone, newTone), 0.1 * energy) << "block at " << from;
    if (newTone > oldTone) {
      sawNew = true;
      ++newBlocks;
    } else {
      ++oldBlocks;
      EXPECT_FALSE(sawNew) << "old sound after the switch, block at " << from;
    }
  }
  EXPECT_GT(oldBlocks, 20);
  EXPECT_GT(newBlocks, 20);
}

}  // namespace
