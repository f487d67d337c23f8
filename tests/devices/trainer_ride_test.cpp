// A scripted ride against every simulated trainer, through discovery, the
// queue with its write pacing and the simulated radio: set-up and start, an
// ERG target with its keep-alive repetition, then a switch to a 5 % grade.
// Each trainer must have received exactly its dialect's bytes, and power,
// cadence and balance must come out of its notifications.

#include "trainer_ride_rig.h"
#include "trainer_test_support.h"

#include <gtest/gtest.h>

namespace {

struct TRideCase {
  const char* name;
  std::function<TSimPeripheral*(TRideRig&)> add;
  TProvider provider;
  QStringList control;  // bytes the trainer's control characteristic received
  QStringList init;     // bytes of the Xplova add-on
  int balance;          // from the power records; -1 when they carry none
  std::function<QList<QByteArray>(TSimPeripheral*)> controlLog;
  std::function<QList<QByteArray>(TSimPeripheral*)> initLog;
};

std::function<TSimPeripheral*(TRideRig&)> vendor(TSimVendorTrainer::TDialect dialect, bool xplova = false) {
  return [=](TRideRig& rig) {
    auto* t = rig.add(std::make_unique<TSimVendorTrainer>(0x5EED00000001, "Vendor", dialect, xplova));
    t->setBalance(96);
    return t;
  };
}
QList<QByteArray> vendorLog(TSimPeripheral* p) { return static_cast<TSimVendorTrainer*>(p)->controlPointLog(); }
QList<QByteArray> vendorInit(TSimPeripheral* p) { return static_cast<TSimVendorTrainer*>(p)->initLog(); }
QList<QByteArray> ftmsLog(TSimPeripheral* p) { return static_cast<TSimFtmsTrainer*>(p)->controlPointLog(); }
QList<QByteArray> noLog(TSimPeripheral*) { return {}; }

// Rides for ms with the ride clock's keep-alive on every 250 ms tick.
void ride(TRideRig& rig, TBluetoothLETrainer& t, qint64 ms) {
  for (qint64 at = 0; at < ms; at += 250) {
    rig.clock.advance(250);
    t.keepAlive(nullptr, t.currentWatt, t.currentResistance, false, false);
    rig.run();
  }
}

TEST(TrainerRide, ErgThenSimAgainstEverySimulatedTrainer) {
  using D = TSimVendorTrainer::TDialect;
  const char* tacxPower = "A4 09 4F 05 31 FF FF FF FF FF 20 03 0A";
  const TRideCase cases[] = {
      {"ftms",
       [](TRideRig& rig) { return rig.add(std::make_unique<TSimFtmsTrainer>(0x5EED00000002, "FTMS")); },
       TProvider::STANDARD,
       {"00", "07", "05 C8 00", "05 C8 00", "11 00 00 F4 01 28 34"}, {}, -1, ftmsLog, noLog},
      {"tacx", vendor(D::tacx), TProvider::TACX,
       {tacxPower, tacxPower, "A4 09 4F 05 37 58 1B FF 08 0A 43 00 2D", "A4 09 4F 05 33 FF FF FF FF 14 50 53 C3"},
       {}, 96, vendorLog, vendorInit},
      {"tacx with xplova", vendor(D::tacx, true), TProvider::TACX,
       {tacxPower, tacxPower, "A4 09 4F 05 33 FF FF FF FF 14 50 14 84"}, {"45 72 67 5F 4D 6F 64 65 2C"}, 96,
       vendorLog, vendorInit},
      {"wahoo", vendor(D::wahoo), TProvider::WAHOO,
       {"41 03", "42 C8 00", "42 C8 00", "43 58 1B 21 00 58 02", "47 00 80", "46 66 86"}, {}, 96, vendorLog,
       vendorInit},
      {"cycleops", vendor(D::cycleops), TProvider::CYCLEOPS,
       {"00 10 00 00 00 00 00 00 00 00", "00 10 01 C8 00 00 00 00 00 00", "00 10 01 C8 00 00 00 00 00 00",
        "00 10 02 60 22 32 00 00 00 00"},
       {}, 96, vendorLog, vendorInit},
      {"bkool", vendor(D::bkool), TProvider::BKOOL,
       {"31 2D 00 00 00 00 20 03", "31 2D 00 00 00 00 20 03", "33 2D 00 00 00 14 50 46"}, {}, 96, vendorLog,
       vendorInit},
  };
  for (const TRideCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRideRig rig;
    TSimPeripheral* p = c.add(rig);
    auto trainer = rig.trainer(p, c.provider);
    ASSERT_TRUE(trainer->GetServiceAndCharacteristics());
    auto power = rig.power(p);
    ASSERT_TRUE(power->GetServiceAndCharacteristics());
    trainer->init();
    trainer->start();
    trainer->setWatt(200, false, false, false, false, false);
    ride(rig, *trainer, 12000);

    ASSERT_GE(rig.connections.watts.size(), 8u);
    EXPECT_NEAR(rig.connections.watts.back(), 200, 10);
    EXPECT_NEAR(rig.connections.cadences.back(), 90, 2);
    EXPECT_EQ(rig.connections.balances.back(), c.balance);

    trainer->setResistance(50, false, false);
    ride(rig, *trainer, 8000);
    EXPECT_FALSE(trainer->inWattMode);
    EXPECT_EQ(hexList(c.controlLog(p)), c.control);
    EXPECT_EQ(hexList(c.initLog(p)), c.init);
    // Nothing was left waiting in the queue.
    EXPECT_EQ(rig.service.list().count(), 0);
  }
}

TEST(TrainerRide, FtmsTreadmillAndRower) {
  {
    TRideRig rig;
    auto* run = rig.add(std::make_unique<TSimFtmsTreadmill>(0x5EED00000010, "Run"));
    auto t = rig.trainer(run, TProvider::STANDARD, "Run");
    ASSERT_TRUE(t->GetServiceAndCharacteristics());
    EXPECT_TRUE(t->isTreadmill);
    rig.run();
    EXPECT_EQ(rig.connections.rangeTexts, (QStringList{"1-20 kmh [0.1]", "-10-15%"}));
    t->init();
    t->start();
    t->setWatt(300, false, false, false, false, false);
    t->setResistance(-25, false, false);  // sent as 0: treadmills get no decline
    ride(rig, *t, 70000);                 // and no keep-alive
    t->pause();
    rig.run();
    EXPECT_EQ(hexList(run->controlPointLog()), (QStringList{"00", "07", "02 B0 04", "03 00 00", "08 02"}));
    EXPECT_DOUBLE_EQ(run->speedKmh(), 12.0);
    EXPECT_FALSE(run->running());
  }
  {
    TRideRig rig;
    auto* row = rig.add(std::make_unique<TSimFtmsRower>(0x5EED00000011, "Row"));
    row->setStroke(30, 220, 110);
    auto power = rig.power(row, "Rower");
    power->noTrainerConfigured = true;  // the rower gets the start commands itself
    ASSERT_TRUE(power->GetServiceAndCharacteristics());
    EXPECT_TRUE(power->isRower);
    for (int i = 0; i < 20; ++i) {
      rig.clock.advance(250);
      rig.run();
    }
    EXPECT_EQ(hexList(row->controlPointLog()), (QStringList{"00", "07"}));
    EXPECT_TRUE(row->running());
    power->keepAlive();  // pause and start again
    rig.run();
    EXPECT_EQ(hexList(row->controlPointLog()), (QStringList{"00", "07", "08 02", "07"}));
    EXPECT_TRUE(row->running());
    ASSERT_GE(rig.connections.watts.size(), 4u);
    EXPECT_EQ(rig.connections.watts.back(), 220);
    EXPECT_EQ(rig.connections.cadences.back(), 30);
    EXPECT_EQ(rig.connections.balances.back(), -1);
  }
}

// A reconnect after a drop sends the ERG target again so the trainer holds
// it; a target of 0 W is no target (the trainer would brake to nothing) and
// stays unsent. Both on the simulated backend's kind rules and on
// QtBluetooth's, where the dropped link's GATT objects work again only once
// the new link is discovered.
TEST(TrainerRide, AReconnectResendsOnlyATargetAboveZero) {
  for (const bool strict : {false, true}) {
    for (const int target : {0, 200}) {
      SCOPED_TRACE(std::string(strict ? "strict " : "kind ") + std::to_string(target));
      TRideRig rig(strict);
      auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0x5EED00000020, "Bike"));
      auto t = rig.trainer(bike, TProvider::STANDARD);
      ASSERT_TRUE(t->GetServiceAndCharacteristics());
      t->init();
      t->setWatt(target, false, false, false, false, false);
      rig.run();
      rig.drop(bike);
      const int before = int(bike->controlPointLog().size());
      ASSERT_TRUE(t->reconnectLink("lTrainer1Status", "Trainer1"));
      rig.run();
      const QStringList resent = hexList(bike->controlPointLog().mid(before));
      EXPECT_EQ(resent, target > 0 ? QStringList{"05 C8 00"} : QStringList{});
      EXPECT_TRUE(bike->isSubscribed(POWER_WRITE_FTMS)) << "its answers come again";
    }
  }
}

// While the link is lost nothing is written to the trainer: neither new
// targets nor the keep-alive nor commands, each of which would only wait for
// an answer that cannot come. The target set meanwhile is sent when the link
// is back.
TEST(TrainerRide, NothingIsWrittenToALostLinkAndTheLatestTargetFollowsItsReturn) {
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "kind");
    TRideRig rig(strict);
    auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0x5EED00000022, "Bike"));
    auto t = rig.trainer(bike, TProvider::STANDARD);
    ASSERT_TRUE(t->GetServiceAndCharacteristics());
    t->init();
    t->setWatt(200, true, false, false, false, false);
    rig.run();
    ASSERT_EQ(hexList(bike->controlPointLog()), (QStringList{"00", "07", "05 C8 00"}));
    rig.drop(bike);
    const int trail = int(rig.sendLogs.trail().size());
    const qint64 lostAt = rig.clock.nowMs();
    t->setWatt(250, true, false, false, false, false);
    ride(rig, *t, 70000);  // the keep-alive comes due
    t->pause();
    rig.run();
    EXPECT_EQ(bike->controlPointLog().size(), 3);
    for (const QString& line : rig.sendLogs.trail().mid(trail))
      EXPECT_FALSE(line.startsWith("Wait for nextWritePossible")) << line.toStdString();
    EXPECT_EQ(rig.clock.nowMs() - lostAt, 70000) << "no write waited";
    ASSERT_TRUE(t->reconnectLink("lTrainer1Status", "Trainer1"));
    rig.run();
    EXPECT_EQ(hexList(bike->controlPointLog().mid(3)), QStringList{"05 FA 00"});
  }
}

// A trainer that refuses a control-point write answers it with an error:
// the refusal ends the wait for the answer at once, and the next command
// goes out without the time-out a missing answer costs.
TEST(TrainerRide, ARefusedControlPointWriteIsSeenAsFailedAtOnce) {
  struct Row {
    const char* name;
    bool refuse;  // else no answer at all
    bool strict;
  };
  for (const Row row : {Row{"refused", true, false}, Row{"refused, strict", true, true},
                        Row{"unanswered", false, false}}) {
    SCOPED_TRACE(row.name);
    TRideRig rig(row.strict);
    auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0x5EED00000023, "Bike"));
    auto t = rig.trainer(bike, TProvider::STANDARD);
    ASSERT_TRUE(t->GetServiceAndCharacteristics());
    t->init();
    rig.run();
    bike->faults.refuseWrites = row.refuse;
    bike->faults.noWriteResponse = !row.refuse;
    const qint64 start = rig.clock.nowMs();
    t->setWatt(200, true, false, false, false, false);
    t->setWatt(210, true, false, false, false, false);
    rig.run();
    const qint64 waited = rig.clock.nowMs() - start;
    const int maxWaitMs = rig.service.bleMaxWaitLoops * TBluetoothLEService::kPollMs;
    const QString timeout = "Wait for nextWritePossible: ignore next write possible";
    if (row.refuse) {
      EXPECT_LT(waited, 2 * TBluetoothLEService::kPollMs);
      EXPECT_FALSE(rig.sendLogs.trail().contains(timeout));
      EXPECT_TRUE(rig.sendLogs.trail().contains(
          "WriteResult 5EED00000023-{00002AD9-0000-1000-8000-00805F9B34FB} [0] 5 [1] 200 [2] 0 Res 3"))
          << rig.sendLogs.trail().join("\n").toStdString();
      EXPECT_EQ(bike->controlPointLog().size(), 2) << "the trainer took neither";
    } else {
      EXPECT_GE(waited, maxWaitMs);
      EXPECT_TRUE(rig.sendLogs.trail().contains(timeout));
    }
  }
}

// The backend stores every indication of the control point in the
// characteristic's value on its own thread, at any moment. Here one arrives
// while the queue writes a command (when the trail line is added): the
// trainer must still receive the command's own bytes.
TEST(TrainerRide, AnIndicationDuringAWriteDoesNotReplaceTheCommand) {
  struct TIndicationOnTrail : ISendLogs {
    TBleCharacteristic* controlPoint = nullptr;
    void addSendLogsEntry(const QString& text) override {
      if (controlPoint && text.startsWith("Write Value")) controlPoint->setValue(hex("800001"));
    }
    void sendLogs(const QString&) override {}
  } indication;
  TRideRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0x5EED00000021, "Bike"));
  auto t = rig.trainer(bike, TProvider::STANDARD);
  ASSERT_TRUE(t->GetServiceAndCharacteristics());
  indication.controlPoint = t->FMeasurementGattCharactWrite;
  t->performanceInfo = &indication;
  t->init();
  t->setWatt(200, false, false, false, false, false);
  rig.run();
  EXPECT_EQ(hexList(bike->controlPointLog()), (QStringList{"00", "07", "05 C8 00"}));
  EXPECT_DOUBLE_EQ(bike->targetPower(), 200);
}

}  // namespace
