#pragma once
// Heart-rate ERG: in a workout whose targets are heart rates the rider's
// power target follows his heart: 6 beats or more below the leg's target
// raise it by 3, more than 5 above lower it by 3 (in the rider's unit of
// manual steps, as his hidden heart-rate button would). The check runs
// where the heart rate was processed (the Bluetooth service thread, or the
// main thread for ANT+): it decides and logs there and hands the press to
// the main thread, where manual changes run.

#include <QString>

#include <functional>
#include <memory>

class THeartRateErg {
public:
  // The main thread's part of a decision: the rider's (0 or 1) hidden
  // button gets the caption ("3", "-3") and is pressed when his trainer
  // has finished its set-up.
  using TPress = std::function<void(int rider, const QString& caption)>;
  explicit THeartRateErg(TPress press);
  ~THeartRateErg();
  THeartRateErg(const THeartRateErg&) = delete;
  THeartRateErg& operator=(const THeartRateErg&) = delete;

  // The step for a target and a current heart rate: 3, -3 or 0; logs the
  // decision ("BPMERG: to low (140 vs 134)").
  static int decide(int target, int current);
  // Any thread: decides, logs, and queues the press for a step.
  void checkBPMERG(int rider, int target, int current);

private:
  TPress press;
  // Presses still queued when the owner goes find it gone.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
