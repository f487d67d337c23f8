/*
 * Turns a rider and a workout path into the settings of a bicycle model. The devices' models are
 * reached through the device interface and changed in place, while createSpeedCalculator hands the
 * caller a model of its own. Both choose the bike through mtbPath and bikeOf, so a route's times
 * and the ridden speed follow the same rule.
 */
#include "app/ride/speed_models.h"

#include "foundation/mlog.h"
#include "model/rider/rider.h"
#include "model/speed/my_speed_calculator.h"

#include <QRegularExpression>

bool TSpeedModels::mtbPath(const QString& path) {
  // "rides/MTB/hill.gpx" matches, while "rides/MTB2/hill.gpx" and a file that is itself called
  // "MTB" do not.
  QStringList parts = path.split(QRegularExpression("[/\\\\]"));
  // The last part is the file.
  if (!parts.isEmpty()) parts.removeLast();
  return parts.contains(QStringLiteral("MTB"));
}

TSpeedModels::TBike TSpeedModels::bikeOf(const QString& typeStr, bool mtb) {
  if (mtb) return {false, false, true};
  // A type that matches none of the three names leaves all flags false.
  return {typeStr == "Road", typeStr == "Triathlon", typeStr == "MTB"};
}

bool TSpeedModels::workoutInMtbFolder() const {
  return p.state.exercise && mtbPath(p.state.exercise->filename);
}

void TSpeedModels::initSpeedCalculators() {
  const bool mtb = workoutInMtbFolder();
  const TDateTime today = p.today ? p.today() : TDateTimeUtils::now();
  for (int r = 0; r < 2; ++r) {
    const TRideRider& rider = p.state.riders[size_t(r)];
    if (!rider.rider) continue;
    for (int device = 0; device < 2; ++device) {
      bool created = false;
      TMySpeedCalculator* model = p.devices.speedModel(r, device, created);
      if (!model) continue;
      const TBike bike = bikeOf(rider.rider->typeStr, mtb);
      if (mtb)
        mlog::info("Overwrite Rider-" + QString::number(r + 1) +
                   "-Type with MTB for more realistic results");
      model->setRider(rider.rider->getWeight(today), rider.rider->getHeight(today), bike.isRoad,
                      bike.isTri, bike.isMTB, rider.ftp);
      // A new model starts on the flat at sea level; one in use keeps its grade.
      if (created) model->setGradeHeight(0, 0);
    }
  }
}

std::unique_ptr<TMySpeedCalculator> TSpeedModels::createSpeedCalculator(const QString& file) const {
  auto model = std::make_unique<TMySpeedCalculator>();
  const TRideRider& one = p.state.riders[0];
  const TRideRider& two = p.state.riders[1];
  const TRideRider* rider = one.rider ? &one : two.rider ? &two : nullptr;
  if (!rider) {
    // With no rider present a fixed road rider with an FTP of 150 stands in, so the caller gets a
    // usable model and never null.
    model->setRider(750, 1800, true, false, false, 150);
    return model;
  }
  const TDateTime today = p.today ? p.today() : TDateTimeUtils::now();
  // A given file decides alone; the loaded workout's folder counts only when file is empty.
  const bool mtb = file.isEmpty() ? workoutInMtbFolder() : mtbPath(file);
  const TBike bike = bikeOf(rider->rider->typeStr, mtb);
  model->setRider(rider->rider->getWeight(today), rider->rider->getHeight(today), bike.isRoad,
                  bike.isTri, bike.isMTB, rider->ftp);
  return model;
}

void TSpeedModels::setSpeedCalculatorGrade(double height, double grade) {
  // The model takes the grade first and the height second, the reverse of this method's own order.
  p.devices.withSpeedModels([&](TMySpeedCalculator& model) { model.setGradeHeight(grade, height); });
}
