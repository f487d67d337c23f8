#pragma once
// More simulated fitness machines: vendor-protocol trainers (Tacx FE-C over
// Bluetooth LE, optionally with the Xplova add-on; Wahoo; CycleOps; BKOOL)
// and FTMS treadmill and rower. Every one records what is written to its
// control characteristics, in order, and follows the commands it
// understands, so that tests can check both the bytes and their effect.

#include "platform/ble/sim_ble_backend.h"
#include "platform/ble/sim_peripherals.h"

// A smart trainer driven by a vendor protocol. Power, cadence and pedal
// balance are notified through the Cycling Power service (1 Hz).
class TSimVendorTrainer : public TSimPeripheral {
public:
  enum class TDialect { tacx, wahoo, cycleops, bkool };
  // xplova adds the Xplova add-on service to a Tacx-dialect trainer.
  TSimVendorTrainer(quint64 address, QString name, TDialect dialect, bool xplova = false);

  void setCadence(double rpm);
  // Left share in half percent (100 = 50 %).
  void setBalance(int leftHalfPercent);
  double power() const;
  double targetPower() const;
  double gradePercent() const;
  bool ergMode() const;
  // Every value written to the trainer's control characteristic, in order.
  QList<QByteArray> controlPointLog() const;
  // Every value written to the Xplova add-on's characteristic.
  QList<QByteArray> initLog() const;

protected:
  void step(qint64 nowMs, std::vector<TSimEvent>& out) override;
  void handleWrite(TBleCharacteristic* charact, const QByteArray& value, qint64 nowMs,
                   std::vector<TSimEvent>& out) override;

private:
  void apply(const QByteArray& value);

  TDialect dialect_;
  TBleCharacteristic* control_ = nullptr;
  TBleCharacteristic* addOn_ = nullptr;
  double cadence_ = 90;
  int balance_ = 100;
  double power_ = 0;
  double target_ = 0;
  double grade_ = 0;
  bool erg_ = false;
  qint64 lastStepMs_ = -1;
  qint64 nextRecordMs_ = -1;
  TSimRevolutions crank_;
  QList<QByteArray> written_;
  QList<QByteArray> writtenInit_;
};

// Common part of the FTMS treadmill and rower: the Fitness Machine service
// with its control point, which answers every command with success once
// control was requested (a Stop or Pause without its parameter with "invalid
// parameter") and records what it received.
class TSimFtmsMachine : public TSimPeripheral {
public:
  TSimFtmsMachine(quint64 address, QString name);
  QList<QByteArray> controlPointLog() const;
  bool running() const;

protected:
  void handleWrite(TBleCharacteristic* charact, const QByteArray& value, qint64 nowMs,
                   std::vector<TSimEvent>& out) override;
  // A command the machine follows (opcode and parameters).
  virtual void apply(const QByteArray& value) = 0;
  TBleService* ftms_ = nullptr;
  bool running_ = false;

private:
  TBleCharacteristic* controlPoint_ = nullptr;
  bool control_ = false;
  QList<QByteArray> written_;
};

// Treadmill Data: speed, inclination and ramp angle; follows target speed
// and target inclination (signed, 0.1 %).
class TSimFtmsTreadmill : public TSimFtmsMachine {
public:
  TSimFtmsTreadmill(quint64 address, QString name);
  // The runner's own speed buttons on the machine: the belt runs at this speed
  // until the next target speed arrives.
  void setBeltSpeed(double kmh);
  double speedKmh() const;
  double inclinePercent() const;

protected:
  void step(qint64 nowMs, std::vector<TSimEvent>& out) override;
  void apply(const QByteArray& value) override;

private:
  double speed_ = 0;
  double incline_ = 0;
  qint64 nextRecordMs_ = -1;
};

// Rower Data: stroke rate and count, total distance, pace and power.
class TSimFtmsRower : public TSimFtmsMachine {
public:
  TSimFtmsRower(quint64 address, QString name);
  void setStroke(double strokesPerMinute, int watts, int paceSecPer500m);

protected:
  void step(qint64 nowMs, std::vector<TSimEvent>& out) override;
  void apply(const QByteArray&) override {}

private:
  double strokeRate_ = 26;
  int power_ = 180;
  int pace_ = 120;
  double distance_ = 0;
  double strokes_ = 0;
  qint64 lastStepMs_ = -1;
  qint64 nextRecordMs_ = -1;
};
