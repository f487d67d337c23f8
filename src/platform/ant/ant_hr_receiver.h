#pragma once
// The heart-rate receiver behind the ANT+ connector: starts and stops an ANT+
// receiver and offers the heart-rate monitors it hears as numbered slots.
//
// A slot keeps its monitor for as long as the receiver runs (until a reset),
// so a slot number can stand for a monitor. The connector reads at most
// kMaxSlots slots even when more monitors are known.
//
// Implementations are called from the main thread (init, reset, close) and
// from the connector's poll thread (the readers) at the same time, so they
// guard their own state. Any call may throw std::exception on a failure.

#include <QtGlobal>

class TAntHrReceiver {
public:
  static constexpr int kMaxSlots = 8;

  virtual ~TAntHrReceiver() = default;

  // Starts the receiver; true on success. Called once before any reading.
  virtual bool initANTplus() = 0;
  // Begins a new search on a started receiver.
  virtual bool resetANTplus() = 0;
  // Stops the receiver; true on success.
  virtual bool closeANTplus() = 0;

  // Number of monitors currently known; slots 0 to count - 1 are valid.
  virtual quint8 getHRMCount() = 0;
  // ANT+ device number of the monitor in a slot.
  virtual quint16 getHRMID(int slot) = 0;
  // The slot's heart-beat event count: changes with every new beat event.
  virtual quint8 getHRMBeatCount(int slot) = 0;
  // The slot's current heart rate in beats per minute.
  virtual quint8 getHRMValue(int slot) = 0;
};
