#pragma once
// The simulated peripherals: an FTMS smart trainer, a Cycling Power meter, a
// heart-rate belt and a CSC (speed and cadence) sensor. Byte layouts follow
// the Bluetooth SIG records (little-endian). Each sends one measurement per
// second while its characteristic is subscribed.

#include "platform/ble/sim_ble_backend.h"

// Pedal or wheel revolutions accumulated over time, with the 1/1024 s time
// of the last whole revolution as the CSC and Cycling Power records carry it.
class TSimRevolutions {
public:
  void advance(double revsPerMinute, qint64 nowMs);
  quint32 count() const { return count_; }
  quint16 lastEventTime() const { return lastEvent_; }

private:
  double revs_ = 0;
  quint32 count_ = 0;
  quint16 lastEvent_ = 0;
  qint64 lastMs_ = -1;
};

// Smart trainer with the Fitness Machine service: Indoor Bike Data (power,
// cadence, speed), the Control Point with its indications, the supported
// ranges and the feature record. Power follows the target with a time
// constant of 2 s (ERG), or the riding resistance of the grade (SIM).
class TSimFtmsTrainer : public TSimPeripheral {
public:
  enum class TMode { none, erg, sim, resistance };
  TSimFtmsTrainer(quint64 address, QString name);

  void setCadence(double rpm);
  double power() const;
  double targetPower() const;
  double gradePercent() const;
  TMode mode() const;
  bool controlGranted() const;
  // Started (07) and neither stopped nor paused since.
  bool running() const;
  // Every value written to the control point, in order.
  QList<QByteArray> controlPointLog() const;

protected:
  void step(qint64 nowMs, std::vector<TSimEvent>& out) override;
  void handleWrite(TBleCharacteristic* charact, const QByteArray& value, qint64 nowMs,
                   std::vector<TSimEvent>& out) override;

private:
  quint8 controlResult(const QByteArray& value);
  double wantedPower() const;
  double freePower() const;  // pedalling without a load set
  double speedKmh() const;

  TBleCharacteristic* controlPoint_ = nullptr;
  double cadence_ = 90;
  double power_ = 0;
  double target_ = 0;
  double grade_ = 0;        // percent
  double resistance_ = 0;   // level, 0.1 units as written
  TMode mode_ = TMode::none;
  bool control_ = false;
  bool running_ = false;
  qint64 lastStepMs_ = -1;
  qint64 nextRecordMs_ = -1;
  QList<QByteArray> written_;
};

class TSimPowerMeter : public TSimPeripheral {
public:
  TSimPowerMeter(quint64 address, QString name);
  void setPower(int watts);
  void setCadence(double rpm);

protected:
  void step(qint64 nowMs, std::vector<TSimEvent>& out) override;

private:
  int power_ = 200;
  double cadence_ = 90;
  TSimRevolutions crank_;
  qint64 nextRecordMs_ = -1;
};

class TSimHeartRateBelt : public TSimPeripheral {
public:
  TSimHeartRateBelt(quint64 address, QString name);
  void setHeartRate(int bpm);

protected:
  void step(qint64 nowMs, std::vector<TSimEvent>& out) override;

private:
  int bpm_ = 120;
  qint64 nextRecordMs_ = -1;
};

class TSimCscSensor : public TSimPeripheral {
public:
  TSimCscSensor(quint64 address, QString name);
  void setSpeedKmh(double kmh);
  void setCadence(double rpm);

protected:
  void step(qint64 nowMs, std::vector<TSimEvent>& out) override;

private:
  static constexpr double kWheelMetres = 2.105;
  double speed_ = 30;
  double cadence_ = 90;
  TSimRevolutions wheel_;
  TSimRevolutions crank_;
  qint64 nextRecordMs_ = -1;
};

// True once per record period of 1 s (the first call starts the period).
bool simRecordDue(qint64& nextMs, qint64 nowMs);

// FTMS control point result codes.
constexpr quint8 kFtmsSuccess = 0x01, kFtmsNotSupported = 0x02, kFtmsInvalidParameter = 0x03,
                 kFtmsNotPermitted = 0x05;
// Stop or Pause (08) carries one parameter, 01 stop or 02 pause: the result
// code, and whether the machine stops. A bare 08 is refused as a compliant
// machine refuses it, and the machine keeps running.
quint8 simFtmsStopPauseResult(const QByteArray& value);

// Little-endian helpers for building records.
void simPutU8(QByteArray& b, quint8 v);
void simPutU16(QByteArray& b, quint16 v);
void simPutS16(QByteArray& b, qint16 v);
void simPutU32(QByteArray& b, quint32 v);
