#pragma once
// The bicycle speed model as the workout importers need it: besides the
// route readers' questions it gives the power needed for a speed. Importers
// create one per reading run for the rider whose workout they build, through
// a factory the owner of the importer hands in, so that the importers do not
// link the device drivers that hold the model.

#include "model/workout/speed_model_port.h"

#include <functional>
#include <memory>

class TImportSpeedModel : public TSpeedModelPort {
public:
  // Power in W at the pedals for a speed in km/h.
  virtual int getWattForSpeed(double kmh) const = 0;
};

// The rider values a speed model is set up with: weight in 0.1 kg, height in
// mm, FTP in W and the bike kind.
struct TSpeedRiderValues {
  int weight = 0;
  int height = 0;
  bool isRoad = false;
  bool isTri = false;
  bool isMTB = false;
  int ftp = 0;
};

using TImportSpeedModelFactory =
    std::function<std::unique_ptr<TImportSpeedModel>(const TSpeedRiderValues& rider)>;

// An importer speed model that owns a calculator with setRider,
// setGradeHeight, getSpeedForWattRPM, getWattForSpeed and the default power
// fields (the drivers' speed calculator).
template <class Calculator>
class TOwnedSpeedModel final : public TImportSpeedModel {
public:
  explicit TOwnedSpeedModel(const TSpeedRiderValues& rider) {
    calculator_.setRider(rider.weight, rider.height, rider.isRoad, rider.isTri, rider.isMTB,
                         rider.ftp);
  }
  void setGradeHeight(double grade, double height) override {
    calculator_.setGradeHeight(grade, height);
  }
  double getSpeedForWattRPM(int watt, int rpm) override {
    return calculator_.getSpeedForWattRPM(watt, rpm);
  }
  int getWattForSpeed(double kmh) const override { return calculator_.getWattForSpeed(kmh); }
  int defaultWattFlat() const override { return calculator_.defaultWattFlat; }
  int defaultWattAscent() const override { return calculator_.defaultWattAscent; }
  int defaultWattDescent() const override { return calculator_.defaultWattDescent; }

private:
  Calculator calculator_;
};

// The factory the main window hands the importer: speed models built on the
// drivers' calculator.
template <class Calculator>
TImportSpeedModelFactory speedModelFactoryOf() {
  return [](const TSpeedRiderValues& rider) -> std::unique_ptr<TImportSpeedModel> {
    return std::make_unique<TOwnedSpeedModel<Calculator>>(rider);
  };
}
