#pragma once
// The microphone over SDL2: a capture device and a playback device opened at
// 44,100 Hz stereo; SDL's recording thread pushes into a TMicLoop, its
// playback thread pulls from it with the software gain. SDL knows no input
// volume of its own: the gain stands in for it.

#include "platform/audio/mic_backend.h"

#include <cstdint>

class TSdlMicBackend : public IMicBackend {
public:
  TSdlMicBackend() = default;
  ~TSdlMicBackend() override;
  TSdlMicBackend(const TSdlMicBackend&) = delete;
  TSdlMicBackend& operator=(const TSdlMicBackend&) = delete;

  bool available() override;
  std::vector<TMicDevice> outputDevices() override;
  bool init(int outputDevice) override;
  void free() override;
  std::vector<TMicDevice> recordingDevices() override;
  bool recordInit(int source) override;
  bool recordStart() override;
  void recordFree() override;
  double inputVolume() override { return loop_.gain(); }
  bool setInputVolume(double volume) override;
  bool play() override;
  void stop() override;

private:
  bool ensureAudio();
  std::vector<TMicDevice> listDevices(bool capture);
  std::vector<TMicDevice> devices(bool capture);

  TMicLoop loop_;
  bool audioUp_ = false;
  uint32_t playback_ = 0;
  uint32_t capture_ = 0;
  QString captureName_;
  bool captureChosen_ = false;
};
