#pragma once
// The microphone pass-through: what is recorded from a capture device is
// played at once through an output device (a coach speaking over the
// music). IMicBackend is what the audio page calls: device lists with the
// system's default marked, output and recording set-up, a software gain, and
// the playback stream that carries the recording. TMicLoop is the hand-over
// between the recording thread and the playback thread that every backend
// shares.

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct TMicDevice {
  QString name;
  bool isDefault = false;
};

class IMicBackend {
public:
  // The stream both directions use: 44,100 Hz, stereo, 16-bit samples,
  // recorded in 10 ms periods.
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr int kPeriodFrames = kRate / 100;

  virtual ~IMicBackend() = default;
  // The sound library is there and of the version the backend was written for.
  virtual bool available() = 0;
  // Output devices in the system's order (the music player's numbering).
  virtual std::vector<TMicDevice> outputDevices() = 0;
  // Opens the playback stream on output device nr (-1: the system default).
  virtual bool init(int outputDevice) = 0;
  // Closes recording and playback.
  virtual void free() = 0;
  virtual std::vector<TMicDevice> recordingDevices() = 0;
  // Chooses recording device nr; false when there is none such.
  virtual bool recordInit(int source) = 0;
  // Starts recording from the chosen device into the playback stream.
  virtual bool recordStart() = 0;
  virtual void recordFree() = 0;
  // The recording volume 0..1.
  virtual double inputVolume() = 0;
  virtual bool setInputVolume(double volume) = 0;
  // Plays the playback stream from its start / stops it.
  virtual bool play() = 0;
  virtual void stop() = 0;
};

// Interleaved 16-bit stereo from the recording thread to the playback
// thread, with the gain applied on the way out. At most a fifth of a second
// is held: older sound is dropped so that the speakers stay close behind
// the microphone. Both sides only take the loop's own lock.
class TMicLoop {
public:
  TMicLoop();
  // The recording side.
  void push(const int16_t* samples, size_t count);
  // The playback side: fills out with count samples, silence where nothing
  // was recorded. Returns how many came from the recording.
  size_t pull(int16_t* out, size_t count);
  void clear();
  void setGain(double gain) { gain_.store(gain); }
  double gain() const { return gain_.load(); }
  size_t held() const;

private:
  mutable std::mutex lock_;
  std::vector<int16_t> ring_;
  size_t start_ = 0;
  size_t size_ = 0;
  std::atomic<double> gain_{1.0};
};
