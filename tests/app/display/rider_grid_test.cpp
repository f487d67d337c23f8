// The speed cells of the rider grid that the training refreshes when it
// folds the distance ridden.

#include "app/display/rider_grid.h"
#include "training_test_support.h"

namespace {

TEST(CumulateDistance, FoldsPendingDistanceAndWritesTheSpeedCells) {
  auto training = startedTraining();
  TRiderGrid grid;
  training->riderGrid = &grid;
  training->myFormatSettings.decimalSeparator = ',';
  for (double metres : {4000.0, 0.0, 6000.0}) training->distanceToAdd->addValue(metres);
  training->currentLap->speedDuration = 1200000;
  training->speedDuration = 1200000;
  training->cumulateDistance(false, at(1200000));
  EXPECT_DOUBLE_EQ(training->currentLap->distance, 10000);
  EXPECT_DOUBLE_EQ(training->distance, 10000);
  EXPECT_EQ(training->distanceToAdd->count(), 0);
  EXPECT_EQ(grid.cell(TRiderGrid::speed, TRiderGrid::lap).textX, "30,0");
  EXPECT_EQ(grid.cell(TRiderGrid::speed, TRiderGrid::total).textX, "30,0");
  EXPECT_EQ(grid.cell(TRiderGrid::speed, TRiderGrid::lap).value, -1);
  EXPECT_TRUE(grid.hasRow2Changes);
  EXPECT_TRUE(grid.hasRow3Changes);
  EXPECT_FALSE(training->inCumulate);

  // A new lap without distance empties its cell; without speed readings
  // the net duration decides the total.
  training->lapList.push_back(std::make_unique<TLap>(0, 1200000));
  training->currentLap = training->lapList.back().get();
  training->speedDuration = 0;
  training->durationNetto = 2400000;
  training->cumulateDistance(false, at(2400000));
  EXPECT_EQ(grid.cell(TRiderGrid::speed, TRiderGrid::lap).textX, "");
  EXPECT_EQ(grid.cell(TRiderGrid::speed, TRiderGrid::total).textX, "15,0");
}

TEST(CumulateDistance, RowersShowTheirPaceAndTheLastSpeedIsExtrapolated) {
  auto training = startedTraining();
  TRiderGrid grid;
  training->riderGrid = &grid;
  FakePowerDevice rower;
  rower.rower = true;
  training->powerDevice = &rower;
  training->currentLap->durationNetto = 120000;
  training->durationNetto = 120000;
  training->distanceToAdd->addValue(500);
  training->cumulateDistance(false, at(120000));
  EXPECT_EQ(grid.cell(TRiderGrid::speed, TRiderGrid::lap).textX, "2:00");  // per 500 m
  rower.swim = true;
  training->cumulateDistance(false, at(120000));
  EXPECT_EQ(grid.cell(TRiderGrid::speed, TRiderGrid::total).textX, "0:24");  // per 100 m

  // With the last speed: 36 km/h for a second since the device's last sample.
  auto reading = std::make_unique<TMySpeed>();
  reading->curKmH = 36;
  training->addSpeed(reading, false, true, at(120000));
  rower.lastSpeedTime = at(120000);
  training->cumulateDistance(true, at(121000));
  EXPECT_DOUBLE_EQ(training->distance, 510);
}

}  // namespace
