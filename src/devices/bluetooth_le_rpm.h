#pragma once
// TBluetoothLERPM: the driver behind a cadence slot. The device is a
// Cycling Speed and Cadence sensor (crank and/or wheel events) or one of the
// vendor sensors that use the same slot: a Moxy or Train.Red muscle-oxygen
// sensor, a CORE body-temperature sensor, a Shimano Di2 gear unit with its
// D-Fly buttons, or a click remote. Discovery picks the first of these
// services the device offers and subscribes its measurement.
//
// The decoding itself is done by the pure decoders (record_decoders.h,
// sensor_decoders.h) over the event state kept here; the methods below keep
// their results for the callers: a notification shorter than its flags or
// format announce gives "no value" (-2, -1, 0 or null), never a read past
// its end. Discovery runs on the connection thread, the decoders on the
// Bluetooth service thread; the event state is guarded by one lock because
// a reconnect resets it while notifications may still be processed.

#include "devices/my_bluetooth_le.h"
#include "model/speed/my_speed_calculator.h"
#include "devices/record_decoders.h"
#include "devices/sensor_decoders.h"
#include "foundation/date_time.h"
#include "foundation/integer_utils.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class TBluetoothLERPM : public TMyBluetoothLE {
public:
  using TMyBluetoothLE::TMyBluetoothLE;

  // Every decoder logs every notification while "Log details" is on.
  static inline std::atomic<bool> logDetails{false};
  // Standard wheel circumference in metres, and the one a set-up starts with.
  static constexpr double defaultWheel = 2.12;
  static constexpr double setupWheel = 2.125;

  bool GetServiceAndCharacteristics() override;
  // Wheel circumference from the slot's text: its first standalone
  // four-digit number in mm; 2.12 m without one. Vendor sensors keep theirs.
  void setWheel(const QString& str);

  // Cadence of one CSC Measurement; -2 without crank data.
  int getRPM(const QByteArray& data);
  // Speed sample of one CSC Measurement; null without wheel data.
  std::unique_ptr<TMySpeed> getSpeed(const QByteArray& data);
  bool isRPMDevice() const;
  bool isSpeedDevice() const;
  QString getSensorLocation(int index) const;

  // Gear units and remotes. getShimanoGear: front position and count, rear
  // position and count, front and rear tooth counts (-1 none or impossible
  // position, -2 unknown pattern); null for no gear report or unchanged
  // positions (unless ignoreLast).
  std::unique_ptr<TIntegerList> getShimanoGear(const QByteArray& data, bool ignoreLast);
  // 1 left button, 2 right button, -1 no press.
  int getShimanoAction(const QByteArray& data);
  // 1 down, 2 up, 0 no action; date is the notification's arrival time.
  int getZwiftClick(TDateTime date, const QByteArray& data);
  // Builds the Di2 pattern table; the gear decoder calls it, with the event
  // state locked, on the first report that names a pattern.
  void initChainRingPatterns();

  // Muscle oxygen in 0.01 %; -1 for other sensors or no value.
  int getMuscleOxygen(const QByteArray& data);
  // Core temperature in 0.01 °C and heat-strain index in tenths (-1: none).
  TIntegerList getCore(const QByteArray& data);

  // Configuration, set by the device connections.
  std::atomic<bool> switchGear{false};
  std::atomic<bool> virtShifterUsage{false};
  std::atomic<double> wheel{setupWheel};
  // Sensor kind, chosen by discovery.
  std::atomic<bool> isCoreSensor{false};
  std::atomic<bool> isShimanoSensor{false};
  std::atomic<bool> isZwiftClickSensor{false};
  std::atomic<bool> isTrainRedSensor{false};
  std::atomic<bool> isMoxySensor{false};
  // Next periodic log lines.
  std::atomic<TDateTime> nextLogRPM{0};
  std::atomic<TDateTime> nextLogCore{0};
  std::atomic<TDateTime> nextLogShimanoGear{0};
  std::atomic<TDateTime> nextLogSpeed{0};
  std::atomic<TDateTime> nextLogSMO2{0};

private:
  bool isVendorSensor() const;
  TDateTime nowDate() const;
  bool logDue(std::atomic<TDateTime>& nextLog) const;
  void resetEventState();
  bool chooseService();
  int shimanoTeeth(bool front, int code, int position, int positions);
  int clickShortForm(const QByteArray& data);
  int clickLongForm(TDateTime date, const QByteArray& data);

  // The event state starts as a set-up leaves it, so that a first event is
  // never measured against zero.
  mutable std::mutex mutex_;  // the event state below
  TCrankState crank_;        // rpmFlag, lastRPMCrank, lastRPMTime, lastResultRPM, ...
  TWheelState wheelState_;   // wheelFlag, lastWheelTime, lastWheelRevolution, lastResultSpeed
  TShimanoGearState gear_;   // lastFdPos, lastRdPos
  TButtonState buttons_;     // lastTickLeft, lastTickRight, lastClick
  std::unique_ptr<std::map<QString, TIntegerList>> shimanoChainRingPattern;
};
