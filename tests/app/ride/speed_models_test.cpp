// The speed models of the riders' power devices: rider values and bike kind,
// the "MTB" folder rule, one model per device, and the free-standing model
// that gives a route its times.

#include "ride_test_support.h"

#include "app/ride/speed_models.h"
#include "model/speed/my_speed_calculator.h"

namespace {

// Power devices by rider and index; a model is made on first use.
class ModelDevices : public FakeRideDevices {
public:
  // Indexed by rider, then device. An entry left false makes speedModel return null, as for a
  // missing device.
  std::array<std::array<bool, 2>, 2> present{};
  std::array<std::array<std::unique_ptr<TMySpeedCalculator>, 2>, 2> models;

  // created becomes true only in the call that makes the model, which lets the caller tell a new
  // model from one in use. For a missing device it is left untouched.
  TMySpeedCalculator* speedModel(int r, int i, bool& created) override {
    if (!present[size_t(r)][size_t(i)]) return nullptr;
    auto& model = models[size_t(r)][size_t(i)];
    created = !model;
    if (created) model = std::make_unique<TMySpeedCalculator>();
    return model.get();
  }
  // Visits the models made so far and creates none.
  void withSpeedModels(const std::function<void(TMySpeedCalculator&)>& use) override {
    for (auto& rider : models)
      for (auto& model : rider)
        if (model) use(*model);
  }
};

// The speed a model gives at 200 W on the flat at sea level.
double speedAt200(TMySpeedCalculator model) {
  // The model came in by value, so setting it flat here leaves the grade of the device's own model
  // alone.
  model.setGradeHeight(0, 0);
  return model.getSpeedForWattRPM(200, 90);
}

// Expected speeds come from a fresh model given the same rider values, so no speed is written into
// the tests as a number.
double reference(int weight, int height, bool road, bool tri, bool mtb, int ftp) {
  TMySpeedCalculator model;
  model.setRider(weight, height, road, tri, mtb, ftp);
  return speedAt200(model);
}

class SpeedModels : public RideRig {
protected:
  void SetUp() override {
    RideRig::SetUp();
    auto details = std::make_unique<TRiderDetails>();
    details->weight = 680;
    details->height = 1750;
    details->ftp = 250;
    rider.riderDetailsList.push_back(std::move(details));
  }
  ModelDevices modelDevices;
  // Members are built in the order they are declared, so modelDevices exists before it is handed
  // over here.
  TSpeedModels models{{state, modelDevices, [] { return TDateTimeUtils::now(); }}};
};

TEST_F(SpeedModels, TriathleteOnAnMtbPathRidesAMountainBikeOnEachDevice) {
  rider.typeStr = "Triathlon";
  auto e = workoutOf({{{60, 50}}});
  // The MTB folder in the workout's path outweighs the rider type: Triathlon would give a
  // triathlon bike, but the expected model has only the mountain bike flag.
  e->filename = dir.path() + "/data/MTB/Hills.sptx";
  load(std::move(e));
  modelDevices.present[0] = {true, true};
  models.initSpeedCalculators();
  const double mtb = reference(680, 1750, false, false, true, 250);
  ASSERT_TRUE(modelDevices.models[0][0] && modelDevices.models[0][1]);
  EXPECT_NE(modelDevices.models[0][0].get(), modelDevices.models[0][1].get());
  EXPECT_DOUBLE_EQ(speedAt200(*modelDevices.models[0][0]), mtb);
  EXPECT_DOUBLE_EQ(speedAt200(*modelDevices.models[0][1]), mtb);
  // The line is logged once per device, so two devices give two.
  EXPECT_EQ(log().count("Overwrite Rider-1-Type with MTB for more realistic results"), 2);
}

TEST_F(SpeedModels, BikeKindFollowsTheRiderTypeExactly) {
  struct TCase {
    QString type;
    TSpeedModels::TBike bike;
  } cases[] = {{"Road", {true, false, false}},
               {"Triathlon", {false, true, false}},
               {"MTB", {false, false, true}},
               {"road", {false, false, false}},
               {"Run", {false, false, false}}};
  // The comparison is case-sensitive: "road" sets none of the three flags, just like the unrelated
  // "Run".
  for (const TCase& c : cases) EXPECT_EQ(TSpeedModels::bikeOf(c.type, false), c.bike) << c.type.toStdString();
  // The second argument says the path is an MTB one, and it replaces the type's flag instead of
  // adding to it.
  EXPECT_EQ(TSpeedModels::bikeOf("Road", true), (TSpeedModels::TBike{false, false, true}));

  struct TPath {
    QString path;
    bool mtb;
  } paths[] = {{"/home/anna/Spindora/myExercises/MTB/Hills.sptx", true},
               {"{programData}\\myExercises\\MTB\\Hills.sptx", true},
               {"/home/anna/MTBx/Hills.sptx", false},
               {"/home/anna/mtb/Hills.sptx", false},
               {"/home/anna/Hills/MTB", false}};
  // MTB must be a whole folder name in capitals, between slashes of either kind. In the last path
  // it is the file name, which doesn't count.
  for (const TPath& p : paths) EXPECT_EQ(TSpeedModels::mtbPath(p.path), p.mtb) << p.path.toStdString();
}

TEST_F(SpeedModels, ANewModelStartsFlatAndAModelInUseKeepsItsGrade) {
  load(workoutOf({{{60, 50}}}));
  modelDevices.present[0] = {true, true};
  // Only the first device has a model before the init. The second gets its own during it and must
  // start at grade 0, while the first keeps 5.
  modelDevices.models[0][0] = std::make_unique<TMySpeedCalculator>();
  modelDevices.models[0][0]->setGradeHeight(5, 800);  // the route's grade
  models.initSpeedCalculators();
  EXPECT_DOUBLE_EQ(modelDevices.models[0][0]->currentGrade(), 5);
  EXPECT_DOUBLE_EQ(modelDevices.models[0][1]->currentGrade(), 0);
  EXPECT_TRUE(log().filter("Overwrite").isEmpty());

  // The height comes first here and the grade second, the reverse of setGradeHeight. The new grade
  // reaches both models.
  models.setSpeedCalculatorGrade(1200, -3);
  EXPECT_DOUBLE_EQ(modelDevices.models[0][0]->currentGrade(), -3);
  EXPECT_DOUBLE_EQ(modelDevices.models[0][1]->currentGrade(), -3);
}

TEST_F(SpeedModels, TheFreeStandingModelWithoutRiderIsTheDefaultRoadRider) {
  state.riders[0].rider = nullptr;
  EXPECT_DOUBLE_EQ(speedAt200(*models.createSpeedCalculator()),
                   reference(750, 1800, true, false, false, 150));
  // Rider 2 when rider 1 is missing; an MTB route file makes a mountain bike.
  TRider second;
  second.typeStr = "Road";
  auto details = std::make_unique<TRiderDetails>();
  details->weight = 900;
  details->height = 1900;
  second.riderDetailsList.push_back(std::move(details));
  state.riders[1].rider = &second;
  // The FTP is taken from the ride state, as the details of this rider leave theirs unset. Weight
  // and height come from the details.
  state.riders[1].ftp = 300;
  EXPECT_DOUBLE_EQ(speedAt200(*models.createSpeedCalculator("/routes/MTB/Vrsic.gpx")),
                   reference(900, 1900, false, false, true, 300));
  EXPECT_TRUE(log().filter("Overwrite").isEmpty()) << "no line for the free-standing model";
}

}  // namespace
