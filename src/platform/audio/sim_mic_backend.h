#pragma once
// The simulated microphone backend: device lists and failures as a test
// sets them, the same rules as the real one (recording needs a chosen device
// and an open playback stream to be heard), and the recording thread played
// by whoever calls deliver(). It keeps what it was asked, in order, in
// calls.

#include "platform/audio/mic_backend.h"

#include <QStringList>

class TSimMicBackend : public IMicBackend {
public:
  TSimMicBackend();

  // What the simulated system offers and refuses.
  bool libraryPresent = true;
  std::vector<TMicDevice> outputs;
  std::vector<TMicDevice> sources;
  bool failInit = false;
  bool failRecordInit = false;
  bool failRecordStart = false;
  // The volume the recording input reports before anyone set one.
  double reportedVolume = 1.0;
  QStringList calls;

  bool available() override;
  std::vector<TMicDevice> outputDevices() override;
  bool init(int outputDevice) override;
  void free() override;
  std::vector<TMicDevice> recordingDevices() override;
  bool recordInit(int source) override;
  bool recordStart() override;
  void recordFree() override;
  double inputVolume() override;
  bool setInputVolume(double volume) override;
  bool play() override;
  void stop() override;

  // The recording thread's side: sound arriving from the microphone, passed
  // on while recording runs. Safe from any thread.
  void deliver(const int16_t* samples, size_t count);
  // The playback thread's side: what the speakers get (silence unless playing).
  size_t hear(int16_t* out, size_t count);

  int outputDevice() const { return output_; }
  int recordingSource() const { return source_; }
  bool recording() const { return recording_.load(); }
  bool playing() const { return playing_.load(); }

private:
  TMicLoop loop_;
  int output_ = -2;  // -2: not initialised
  int source_ = -1;
  double volume_ = -1;
  std::atomic<bool> recording_{false};
  std::atomic<bool> playing_{false};
};
