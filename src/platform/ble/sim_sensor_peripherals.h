#pragma once
// Simulated sensors of the cadence slots: a Shimano Di2 gear unit with its
// D-Fly buttons, a click remote, Moxy and Train.Red muscle-oxygen sensors
// and the CORE body-temperature sensor. Byte layouts are the ones
// these devices send (little-endian). Button presses and gear changes are
// sent on the next tick; the body sensors send one record per second while
// subscribed.

#include "platform/ble/sim_peripherals.h"

class TSimDi2Unit : public TSimPeripheral {
public:
  TSimDi2Unit(quint64 address, QString name);
  // Positions count from the smallest chainring and the largest cog; codes
  // name the chainset and cassette (65535: none). A change is reported.
  void setGear(int front, int frontCount, int rear, int rearCount, int frontCode, int rearCode);
  void pressLeft();
  void pressRight();

protected:
  void step(qint64 nowMs, std::vector<TSimEvent>& out) override;

private:
  QByteArray gearReport() const;

  int front_ = 1, frontCount_ = 2, rear_ = 1, rearCount_ = 11;
  int frontCode_ = 65535, rearCode_ = 65535;
  int left_ = 240, right_ = 240;  // button counters as the unit starts them
  bool gearPending_ = false;
  bool buttonsPending_ = false;
};

class TSimClickRemote : public TSimPeripheral {
public:
  TSimClickRemote(quint64 address, QString name);
  // Short form: a one-byte button code per press; long form (default): an
  // 11-byte message with the up and down counters at bytes 8 and 9.
  void setShortForm(bool shortForm);
  void pressUp();
  void pressDown();

protected:
  void step(qint64 nowMs, std::vector<TSimEvent>& out) override;

private:
  QByteArray message(bool up) const;

  bool shortForm_ = false;
  int up_ = 0, down_ = 0;
  QList<bool> pending_;  // presses to send, true = up
};

// A Moxy (SmO2 in 0.1 % at bytes 2 and 3) or Train.Red (SmO2 in % as a
// float at bytes 0 to 3, then further values) muscle-oxygen sensor.
class TSimMuscleOxygenSensor : public TSimPeripheral {
public:
  enum class TKind { moxy, trainRed };
  TSimMuscleOxygenSensor(quint64 address, QString name, TKind kind);
  void setSmO2(float percent);

protected:
  void step(qint64 nowMs, std::vector<TSimEvent>& out) override;

private:
  QByteArray record();

  TKind kind_;
  float smo2_ = 65.3f;
  quint32 sequence_ = 0;
  qint64 nextRecordMs_ = -1;
};

class TSimCoreSensor : public TSimPeripheral {
public:
  TSimCoreSensor(quint64 address, QString name);
  // Core temperature in °C; sent in Fahrenheit when asked.
  void setTemperature(double celsius, bool fahrenheit = false);
  // Heat-strain index (tenths are sent); negative: not sent.
  void setHeatStrain(double index);

protected:
  void step(qint64 nowMs, std::vector<TSimEvent>& out) override;

private:
  double celsius_ = 37.05;
  bool fahrenheit_ = false;
  double heatStrain_ = 2.5;
  qint64 nextRecordMs_ = -1;
};
