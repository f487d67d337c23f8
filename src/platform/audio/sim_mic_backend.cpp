/*
 * Runs a microphone loop in memory: samples given to deliver() pass through loop_ and come out of
 * hear(). init() has to succeed before recordInit() or play() can, and recordInit() before
 * recordStart(). Both running flags are atomic, since the sound calls may come from other threads
 * than the control calls.
 */
#include "platform/audio/sim_mic_backend.h"

#include <algorithm>

TSimMicBackend::TSimMicBackend()
    : outputs{{"Speakers", true}, {"Headphones", false}}, sources{{"Microphone", true}} {}

bool TSimMicBackend::available() { return libraryPresent; }

std::vector<TMicDevice> TSimMicBackend::outputDevices() { return outputs; }

bool TSimMicBackend::init(int outputDevice) {
  calls << QString("init %1").arg(outputDevice);
  // Only the upper bound is checked: with two outputs, 2 is refused while -1 passes. A refusal
  // keeps the earlier output_.
  if (failInit || outputDevice >= int(outputs.size())) return false;
  output_ = outputDevice;
  return true;
}

void TSimMicBackend::free() {
  calls << "free";
  recordFree();
  stop();
  output_ = -2;
}

std::vector<TMicDevice> TSimMicBackend::recordingDevices() { return sources; }

bool TSimMicBackend::recordInit(int source) {
  calls << QString("recordInit %1").arg(source);
  if (failRecordInit || output_ == -2 || source < 0 || source >= int(sources.size())) return false;
  source_ = source;
  return true;
}

bool TSimMicBackend::recordStart() {
  calls << "recordStart";
  if (failRecordStart || source_ < 0) return false;
  recording_ = true;
  return true;
}

void TSimMicBackend::recordFree() {
  // Logged only if there is something to release, so a repeated free() adds no second entry.
  if (source_ >= 0 || recording_) calls << "recordFree";
  recording_ = false;
  source_ = -1;
}

// Negative means not set yet; the clamp in setInputVolume() keeps later values within 0 to 1.
double TSimMicBackend::inputVolume() { return volume_ < 0 ? reportedVolume : volume_; }

bool TSimMicBackend::setInputVolume(double volume) {
  calls << QString("volume %1").arg(volume);
  volume_ = std::clamp(volume, 0.0, 1.0);
  loop_.setGain(volume_);
  return true;
}

bool TSimMicBackend::play() {
  calls << "play";
  if (output_ == -2) return false;
  loop_.clear();
  playing_ = true;
  return true;
}

void TSimMicBackend::stop() {
  if (playing_) calls << "stop";
  playing_ = false;
}

void TSimMicBackend::deliver(const int16_t* samples, size_t count) {
  if (recording_) loop_.push(samples, count);
}

size_t TSimMicBackend::hear(int16_t* out, size_t count) {
  if (!playing_) {
    std::fill(out, out + count, int16_t(0));
    return 0;
  }
  return loop_.pull(out, count);
}
