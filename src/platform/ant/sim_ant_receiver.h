#pragma once
// A receiver without hardware: tests (and a rider trying the program without
// a stick) add monitors and let them beat. It behaves like a real receiver
// where the connector can tell: it needs a network key to start, reads give
// nothing while it is not started, and any call can be made to fail.

#include "platform/ant/ant_hr_receiver.h"
#include "platform/ant/ant_message.h"

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class TSimAntReceiver : public TAntHrReceiver {
public:
  explicit TSimAntReceiver(std::optional<TAntNetworkKey> networkKey);

  bool initANTplus() override;
  bool resetANTplus() override;
  bool closeANTplus() override;
  quint8 getHRMCount() override;
  quint16 getHRMID(int slot) override;
  quint8 getHRMBeatCount(int slot) override;
  quint8 getHRMValue(int slot) override;

  // A monitor comes into range; returns its slot.
  int addMonitor(quint16 deviceNumber);
  // A monitor that beats by itself: one beat event a second of nowMs (ms)
  // since it was added, its heart rate wandering a few beats around bpm.
  int addLiveMonitor(quint16 deviceNumber, quint8 bpm, std::function<qint64()> nowMs);
  // A new beat event: the slot's beat count goes up by one (wrapping at 256)
  // and its heart rate becomes bpm.
  void beat(int slot, quint8 bpm);
  // Every call throws std::runtime_error while set.
  void setFailing(bool failing);
  // The result initANTplus gives when it does not fail.
  void setInitResult(bool result);

  bool started() const;
  int initCount() const;
  int resetCount() const;
  int closeCount() const;
  // Readings made while the receiver was not started (a connector that still
  // polls after closing).
  int readsWhileStopped() const;

private:
  struct TMonitor {
    quint16 deviceNumber = 0;
    quint8 beatCount = 0;
    quint8 value = 0;
    // A live monitor's clock, its start and base heart rate.
    std::function<qint64()> nowMs;
    qint64 startMs = 0;
    quint8 baseBpm = 0;
  };
  // Throws while failing; must be called with the lock held.
  void checkFailing() const;
  // The monitor of a slot for a reading, or none when not started.
  const TMonitor* readable(int slot);

  mutable std::mutex mutex_;
  std::optional<TAntNetworkKey> networkKey_;
  std::vector<TMonitor> monitors_;
  bool started_ = false;
  bool failing_ = false;
  bool initResult_ = true;
  int initCount_ = 0, resetCount_ = 0, closeCount_ = 0, readsWhileStopped_ = 0;
};
