#pragma once
// TBluetoothLEPower: a rider's power source, read through the Cycling Power
// service (power meter or trainer) or the FTMS service (Indoor Bike Data of
// a bike or smart trainer, Rower Data of a rower, kayak, ski or swim
// machine, Treadmill Data). It discovers which of these the device offers,
// subscribes, and parses each record into power, cadence, pedal balance and
// heart rate. It also finds a second cadence source of the same device and
// decides once per connection whether a pedal meter reports one leg's or
// both legs' power.
//
// The record decoders (record_decoders.h) do the decoding; the parsers here
// keep their results for the callers: -2 means the record does not carry
// the value, -1 that it is present but unusable. A short or garbled record
// gives one of these, never a read past its end. Discovery runs on the connection thread, the parsers
// on the Bluetooth service thread one record at a time; the configuration
// fields are atomic because the device connections set them from their
// threads.

#include "devices/my_bluetooth_le.h"
#include "model/speed/my_speed_calculator.h"
#include "devices/record_decoders.h"
#include "foundation/date_time.h"
#include "foundation/integer_utils.h"

#include <atomic>
#include <memory>
#include <mutex>

class TBluetoothLEPower : public TMyBluetoothLE, public IBluetoothLETrainer {
public:
  using TMyBluetoothLE::TMyBluetoothLE;
  ~TBluetoothLEPower() override = default;

  // Every parser logs every record while "Log details" is on.
  static inline std::atomic<bool> logDetails{false};

  bool GetServiceAndCharacteristics() override;

  int getWatt(TDateTime dataTime, const QByteArray& data);
  int getBalance(const QByteArray& data);
  int getRPM(TDateTime dataTime, const QByteArray& data, bool forceCP);
  int getRPMForCSP(const QByteArray& data);
  int getBPM(const QByteArray& data);
  int getTotalDistanceForRower(const QByteArray& data);
  int getInstaneousPaceForRower(const QByteArray& data);
  QString getSensorLocation(int index);
  void setManufacturer(const QString& name);
  bool initFTMSRower();
  bool keepAlive();

  // The queue's view.
  IBluetoothLETrainer* writer() override { return this; }
  TWriterKind writerKind() const override { return TWriterKind::power; }
  QString writerClassName() const override { return QStringLiteral("TBluetoothLEPower"); }
  std::atomic<bool>& nextWritePossible() override { return nextWritePossible_; }
  bool linkUp() const override { return isConnected(); }
  TBleCharacteristic* writeCharacteristic() const override { return FMeasurementGattCharactWrite; }
  void writeValue(const QByteArray& bytes) override;

  // Fields.
  std::atomic<int> lastResultRPM{0};
  std::atomic<int> lastResultRPMCount{0};
  std::atomic<int> halfPowerValue{-1};
  std::atomic<int> hasCPRPM{-1};
  std::atomic<int> lastDistancePowerCheck{0};
  std::atomic<int> lastDistanceRPMCheck{0};
  std::atomic<double> speedFix{-1.0};
  QString sportType;  // set by the device connections before the set-up
  std::atomic<TDateTime> nextKeepAlive{0};
  std::atomic<TDateTime> lastRPMDataTime{0};
  std::atomic<TDateTime> lastDistancePowerCheckTime{0};
  std::atomic<TDateTime> lastDistanceRPMCheckTime{0};
  std::atomic<bool> noTrainerConfigured{false};
  std::atomic<bool> hasPowerServiceCP{false};
  std::atomic<bool> hasPowerServiceFTMS{false};
  std::atomic<bool> hasTrainerServiceStandard{false};
  std::atomic<bool> hasTrainerServiceTacx{false};
  std::atomic<bool> hasTrainerServiceWahoo{false};
  std::atomic<bool> hasTrainerServiceCycleOps{false};
  std::atomic<bool> hasTrainerServiceBKool{false};
  std::atomic<bool> useFitnessMachine{false};
  std::atomic<bool> useFitnessMachineForRPM{false};
  std::atomic<bool> useCSPForRPM{false};
  std::atomic<bool> useRower500m{false};
  std::unique_ptr<TMySpeedCalculator> speedCalculator;  // set by the device connections
  std::atomic<TDateTime> nextLogwatt{0};
  std::atomic<TDateTime> nextLogRPM{0};
  std::atomic<TDateTime> nextLogBPM{0};
  std::atomic<TDateTime> nextLogSpeed{0};
  std::atomic<TDateTime> nextLogClimb{0};
  // Speed samples of treadmills, rowers and the virtual speed of bikes.
  std::atomic<TDateTime> lastSpeedTimeExt{0};  // 0: none yet
  std::atomic<int> lastDistanceSumRower{0};
  std::atomic<int> lastDistanceRower10{0};
  std::atomic<int> lastMillisRower10{0};
  std::unique_ptr<TIntegerList> lastDistanceRower = std::make_unique<TIntegerList>();
  std::unique_ptr<TIntegerList> lastMillisRower = std::make_unique<TIntegerList>();
  std::atomic<bool> isRower{false};
  std::atomic<bool> isSwim{false};
  std::atomic<bool> isRun{false};
  std::atomic<bool> isBkool{false};
  std::atomic<bool> hasBPM{false};

  // Cadence state of the last crank event (tests read it).
  int lastRPMCrank() const { return lastRPMCrank_; }
  int lastRPMTime() const { return lastRPMTime_; }

protected:
  virtual void queueWrite(const QByteArray& bytes, bool setWritePossible);
  TDateTime nowDate() const;

private:
  void resetForConnection();
  void chooseFtmsData(TBleService* s);
  void chooseCyclingPower(TBleService* s);
  void findManufacturerAndBattery(bool ftmsPath);
  void findTrainerDialects();
  bool probe(TBleService* s, const QUuid& uuid, const QString& text);
  bool logDue(std::atomic<TDateTime>& nextLog);
  bool rowerStandstill(TDateTime dataTime, const QByteArray& data, std::atomic<int>& lastDistance,
                       std::atomic<TDateTime>& lastTime, const QString& what);
  int watt(int pos, const QByteArray& data, int pacePos, const QString& kind, std::optional<int> decoded);
  int cyclingPowerRPM(TDateTime dataTime, const QByteArray& data);
  // The decoders' crank state, kept in the fields above and below.
  TCrankState crankState() const;
  void setCrankState(const TCrankState& s);

  std::atomic<bool> nextWritePossible_{true};
  // The parsers' cadence state (service thread; discovery resets it).
  std::atomic<int> rpmFlag_{-1};
  std::atomic<int> lastRPMCrank_{0};
  std::atomic<int> lastRPMTime_{-1};  // -1: no crank event since discovery
};
