// The SDL microphone backend over SDL's silent driver: listing the devices
// leaves SDL's audio down (with ALSA it would keep a device-watching thread
// running), an opened device keeps it up until it is freed.
#include "platform/audio/sdl_mic_backend.h"

#include <SDL.h>

#include <gtest/gtest.h>

namespace {

class SdlMicBackendTest : public ::testing::Test {
protected:
  void SetUp() override {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  }
  void TearDown() override { SDL_Quit(); }
};

TEST_F(SdlMicBackendTest, AListingLeavesSDLAudioDownAnOpenDeviceHoldsItUntilFreed) {
  TSdlMicBackend backend;
  EXPECT_FALSE(backend.outputDevices().empty());
  backend.recordingDevices();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a listing alone";

  ASSERT_TRUE(backend.init(-1));
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_FALSE(backend.outputDevices().empty());
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a listing while the device is open keeps it";

  backend.free();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
