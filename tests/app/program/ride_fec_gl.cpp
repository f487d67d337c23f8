// A ride through the real program's window on a trainer that speaks FE-C
// over Bluetooth LE instead of FTMS: Search New finds it for the trainer
// and the power slot, the workout's targets reach it as FE-C pages in ERG,
// and the stored training has a record for each second.

#include "ride_window_rig.h"

#include "platform/ble/sim_trainers.h"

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

void rideOnFec(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NE(fecTrainer(), nullptr);
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  const qint64 startedMs = rideClock.elapsedMs;
  expectFecTarget(rampWatts(goneSeconds(view)));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 90));
  expectFecTarget(rampWatts(goneSeconds(view)));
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

int main(int argc, char** argv) { return rideWindowMain(argc, argv, "ride_fec"); }
