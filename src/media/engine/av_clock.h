#pragma once
// The player's clocks: audio, video and external. A clock remembers the
// time at which it last had a value and runs on from there at its speed; it
// has no value (NaN) while it follows a packet queue whose serial moved on
// since it was set. Each clock guards itself: the audio feed, the refresh
// thread and the main thread read and set them.

#include <atomic>
#include <cmath>
#include <mutex>

// Seconds of the monotonic clock FFmpeg uses (av_gettime_relative), or of
// the clock a test put in its place.
double avNowSeconds();
// The tests' own clock for every player's timing (nullptr: the monotonic
// clock again). Set it while no player is open.
using TAVNowSource = double (*)();
void setAvNowSource(TAVNowSource source);

class TClock {
public:
  // Speed 1, not paused, following queueSerial (nullptr: its own serial),
  // then set to NaN with serial -1.
  void init(const std::atomic<int>* queueSerial);

  double get(double now) const;
  double get() const { return get(avNowSeconds()); }
  void setAt(double pts, int serial, double time);
  void set(double pts, int serial) { setAt(pts, serial, avNowSeconds()); }
  // Sets the clock to its own value, then the speed.
  void setSpeed(double speed);
  double speed() const;
  int serial() const;
  bool paused() const;
  void setPaused(bool paused);
  double lastUpdated() const;
  // The value at the last update (NaN when unset), without running on.
  double lastPts() const;
  // When the slave has a value and this clock has none or differs from it
  // by more than 10 seconds, takes the slave's value and serial.
  void syncToSlave(const TClock& slave);

  static constexpr double kNoSyncThreshold = 10.0;

private:
  mutable std::mutex lock_;
  double pts_ = NAN;
  double pts_drift_ = NAN;
  double last_updated_ = 0;
  double speed_ = 1.0;
  int serial_ = -1;
  bool paused_ = false;
  const std::atomic<int>* queue_serial_ = nullptr;
  std::atomic<int> own_serial_{-1};
};
