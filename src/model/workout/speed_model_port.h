#pragma once
// What the route readers need of the bicycle speed model: the speed reached
// with a power on a grade, and the powers a rider holds on the flat, uphill
// and downhill. The model itself lives with the device drivers; the caller
// hands it in through this port so that routes do not link the drivers.

class TSpeedModelPort {
public:
  virtual ~TSpeedModelPort() = default;
  // Grade in percent, altitude in metres.
  virtual void setGradeHeight(double grade, double height) = 0;
  // Speed in km/h for a power in watts (rpm is passed on, not used).
  virtual double getSpeedForWattRPM(int watt, int rpm) = 0;
  virtual int defaultWattFlat() const = 0;
  virtual int defaultWattAscent() const = 0;
  virtual int defaultWattDescent() const = 0;
};

// Adapts any calculator with setGradeHeight, getSpeedForWattRPM and the
// fields defaultWattFlat, defaultWattAscent and defaultWattDescent. The
// calculator must outlive the adapter.
template <class Calculator>
class TSpeedModelAdapter final : public TSpeedModelPort {
public:
  explicit TSpeedModelAdapter(Calculator& calculator) : calculator_(calculator) {}
  void setGradeHeight(double grade, double height) override {
    calculator_.setGradeHeight(grade, height);
  }
  double getSpeedForWattRPM(int watt, int rpm) override {
    return calculator_.getSpeedForWattRPM(watt, rpm);
  }
  int defaultWattFlat() const override { return calculator_.defaultWattFlat; }
  int defaultWattAscent() const override { return calculator_.defaultWattAscent; }
  int defaultWattDescent() const override { return calculator_.defaultWattDescent; }

private:
  Calculator& calculator_;
};
