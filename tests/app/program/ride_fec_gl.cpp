// A ride through the real program's window on a trainer that speaks FE-C
// over Bluetooth LE instead of FTMS: Search New finds it for the trainer
// and the power slot, the workout's targets reach it as FE-C pages in ERG,
// in SIM it rides with the weight of the rider's profile, and the stored
// training has a record for each second.

#include "ride_window_rig.h"

#include "platform/ble/sim_trainers.h"

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_fec_window {

RIDE_WINDOW_SCREENS("ride_fec");

namespace {

constexpr quint64 kTrainer = 0xC0FFEE000001;

TSimVendorTrainer* fecTrainer() {
  return devices ? dynamic_cast<TSimVendorTrainer*>(devices->device("C0FFEE000001")) : nullptr;
}

// The trainer's last target power reaches watts (within a rounding).
void expectFecTarget(int watts) {
  EXPECT_TRUE(waitUntil([&] { return fecTrainer()->ergMode() && std::abs(fecTrainer()->targetPower() - watts) <= 1.5; }))
      << "target " << fecTrainer()->targetPower() << " W, ERG " << fecTrainer()->ergMode() << ", expected " << watts;
}

// The workout's ramp from 50 % of FTP 250 (see the window ride on FTMS).
int rampWatts(int second) { return int(std::lround(125 + 62.5 * second / 600.0)); }

// The weights (kg) of the FE-C user configuration pages (0x37, the weight in
// 0.01 kg) the trainer was sent so far, in order.
QList<double> configuredWeights() {
  QList<double> kg;
  for (const QByteArray& page : fecTrainer()->controlPointLog())
    if (page.size() > 6 && quint8(page[4]) == 0x37) kg << (quint8(page[5]) | quint8(page[6]) << 8) / 100.0;
  return kg;
}

// The rider's weight typed on the Rider tab and saved; the saved riders
// reach the devices right after the file was written.
void saveWeight(const TWindowView& view, const QString& kg, const char* stored) {
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsWeight1", kg));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSave"));
  ASSERT_TRUE(waitUntil([&] { return fileBytes(dataRoot() + "Spindora.spcc").contains(stored); }));
  const QString noted = "Rider 1 weight for the trainer: " + QString::number(kg.toDouble(), 'f', 1);
  ASSERT_TRUE(waitUntil([&] { return QString::fromUtf8(fileBytes(mlog::filename())).contains(noted); }))
      << noted.toStdString();
}

// The set-up overlay's ERG/SIM switch, to SIM and back: the trainer is sent
// the rider's weight on the way to SIM.
void switchToSimAndBack(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1SetupBt"));
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1ERGSIM"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  ASSERT_TRUE(waitUntil([] { return !fecTrainer()->ergMode(); }));
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1ERGSIM"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  ASSERT_TRUE(waitUntil([] { return fecTrainer()->ergMode(); }));
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1SetupExit"));
}

// The trainer made after the profile was saved rides with its weight; a
// weight saved during the ride reaches the trainer for the next SIM switch.
void rideInSimWithTheProfilesWeight(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(switchToSimAndBack(view));
  EXPECT_EQ(configuredWeights(), (QList<double>{82.5}));
  // The Rider tab from the side menu during the ride, and back.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Profile"));
  ASSERT_NO_FATAL_FAILURE(saveWeight(view, "79", "<weight>790<"));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "to training"));
  ASSERT_NO_FATAL_FAILURE(switchToSimAndBack(view));
  EXPECT_EQ(configuredWeights(), (QList<double>{82.5, 79.0}));
}

void rideOnFec(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(saveWeight(view, "82.5", "<weight>825<"));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NE(fecTrainer(), nullptr);
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  const qint64 startedMs = rideClock.elapsedMs;
  expectFecTarget(rampWatts(goneSeconds(view)));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 90));
  expectFecTarget(rampWatts(goneSeconds(view)));
  ASSERT_NO_FATAL_FAILURE(rideInSimWithTheProfilesWeight(view));
  expectFecTarget(rampWatts(goneSeconds(view)));
  // Back in ERG the trainer leaves SIM's power for the target over seconds
  // of the ride's clock: the last seconds are ridden at the target.
  const auto settled = [] { return std::abs(fecTrainer()->power() - fecTrainer()->targetPower()) <= 2; };
  for (int second = 0; second < 30 && !settled(); ++second) ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  EXPECT_TRUE(settled()) << fecTrainer()->power() << " W at a target of " << fecTrainer()->targetPower();
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 3));
  // Every command went out as an FE-C page: sync, length 9, acknowledged
  // message, channel 5.
  const QList<QByteArray> written = fecTrainer()->controlPointLog();
  ASSERT_FALSE(written.isEmpty());
  for (const QByteArray& page : written) EXPECT_TRUE(page.startsWith("\xA4\x09\x4F\x05")) << page.toHex().toStdString();
  screenshot(window, "riding");
  const int ridden = goneSeconds(view);
  const qint64 span = (rideClock.elapsedMs - startedMs) / 1000;
  TFitCheckResult fit;
  ASSERT_NO_FATAL_FAILURE(stopAndStore(view, ridden * 1000.0, &fit));
  expectOneRecordPerSecond(fit, span);
  // The trainer's power is in the records.
  const QJsonArray records = fit.list("recordMesgs");
  ASSERT_FALSE(records.isEmpty());
  EXPECT_NEAR(records.last().toObject()["power"].toDouble(), rampWatts(ridden), 10.0);
}

TEST(RideFec, ARiderRidesAWorkoutOnAnFecTrainer) {
  trainerName = QStringLiteral("SIM Tacx Trainer");
  addPeripherals = [](TSimBleBackend& backend) {
    backend.addPeripheral(std::make_unique<TSimVendorTrainer>(kTrainer, trainerName,
                                                              TSimVendorTrainer::TDialect::tacx));
    backend.addPeripheral(std::make_unique<TSimHeartRateBelt>(0xC0FFEE000003, "SIM Heart Rate"));
    backend.addPeripheral(std::make_unique<TSimCscSensor>(0xC0FFEE000004, "SIM Speed Cadence"));
  };
  EXPECT_EQ(runRideProgram(rideOnFec), 0);
}

}  // namespace

}  // namespace ride_fec_window
