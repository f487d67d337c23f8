#pragma once
// The riders' devices of a ride as the device connections hold them: the
// trainer and power meter of each rider's slots, ready once their
// set-up finished, the last power as the notification processing keeps it.
// The processing records into the training the ride hands over, combines
// the samples and, while the ride waits for the first pedal stroke, presses
// Play (deferred action 6) with the first power above zero.
//
// Threads: the ride's calls come on the main thread; the processing reads
// the recording trainings on the Bluetooth service thread, under a lock.

#include "app/display/run_display_check.h"
#include "app/ride/ride_pause.h"
#include "app/ride/ride_ports.h"
#include "app/ride/trainer_port.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TConnectionsController;
class THeartRateErg;
class TSampleCombiner;

class TRideSlotDevices : public IRideDevices {
public:
  // combiner: folds the recorded values after each power value (may be null).
  TRideSlotDevices(TConnectionsController& connections, TRideState& state,
                   TSampleCombiner* combiner = nullptr);
  ~TRideSlotDevices() override;
  TRideSlotDevices(const TRideSlotDevices&) = delete;
  TRideSlotDevices& operator=(const TRideSlotDevices&) = delete;

  // Whether the rider (0 or 1) takes part: his box on the Rider tab. Empty:
  // rider 1 always, rider 2 once a trainer or power meter of his is in a slot.
  std::function<bool(int rider)> riderActive;

  TRiderBoxes boxes(int rider) const override;
  TRideDeviceFacts trainer(int rider) const override;
  TRideDeviceFacts power(int rider) const override;
  ITrainingTrainer* trainerPort(int rider) override;
  bool withTrainer(int rider, const std::function<void(ITrainingTrainer&)>& use) override;
  TMySpeedCalculator* speedModel(int rider, int index, bool& created) override;
  void withSpeedModels(const std::function<void(TMySpeedCalculator&)>& use) override;
  IRideKeepAlive* keepAlivePort(int rider) override;
  int isReconnectSome() const override;
  // Reconnect Some: by the button (a new start) or on its own.
  void reconnectSome(bool withSender) override;
  bool antPlusMissing() const override;
  // The connections list the wanted devices that are not ready and ask.
  bool checkDevicesToConnectFirst() override;
  // The stop of a start that waits: the connect run is stopped.
  void reconnectAll() override;
  void startOrResetAntPlus() override;
  void setRecording(int rider, std::shared_ptr<TTraining> training) override;
  std::optional<int> lastWatt(int rider) const override;
  std::shared_ptr<TTraining> recording(int rider) const override;
  bool virtualShifting(int rider) const override;
  std::optional<int> virtualGear(int rider) const override;
  std::optional<int> shift(int rider, int change, bool forceSim) override;
  // The sensor path asks the pause's auto-pause checks with each power value.
  void watchAutoPause(TRidePause& pause);
  // The heart-rate path checks a heart-rate workout's target after each
  // heart rate (bpmErg: the workout follows heart rate; next: the riders'
  // next checks as the ride set them at the leg's start).
  void watchHeartRate(THeartRateErg& check);
  void syncHeartRate(bool bpmErg, const std::array<TDateTime, 2>& next);
  // The treadmill path runs the running display's check after each value.
  void watchRunDisplay(TRunDisplayCheck& check);
  // The rider's (1 or 2) treadmill in his trainer slot, handed to use with
  // the pace and speed it keeps (written back); false without one.
  bool withTreadmill(int rider, const std::function<void(TRunTreadmill&)>& use);
  // The rider's (0 or 1) current target and lap target as the ride shows
  // them: the sensor path colours each power value by its share of them.
  void showTargets(int rider, int current, int lap);

private:
  TBluetoothLETrainerPort* portOf(int rider);

  TConnectionsController& connections_;
  TRideState& state_;
  TSampleCombiner* combiner_ = nullptr;
  mutable std::mutex recordMutex_;
  std::array<std::shared_ptr<TTraining>, 2> recording_;
  // The port follows the slot's trainer object: a new object, a new port.
  struct TPort {
    const TBluetoothLETrainer* device = nullptr;
    std::unique_ptr<TBluetoothLETrainerPort> port;
  };
  std::array<TPort, 2> ports_;
  std::atomic<bool> bpmErg_{false};
  // Current and lap target of each rider, one word for both: the sensor
  // thread never reads a pair half old.
  std::array<std::atomic<quint64>, 2> targets_{};
  std::array<TDateTime, 2> nextBPMERGCheck_{};
};
