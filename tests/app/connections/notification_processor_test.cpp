// Power and treadmill notifications of simulated devices in their deviceSlots:
// what reaches the rider's grid, the logs, the slot's last contact and the
// ride's requests.

#include "ride_session_support.h"
#include "slots_rig.h"

#include <gtest/gtest.h>

namespace {

// U+066A is the Arabic percent sign, not the ASCII one, so an expected text typed with a plain %
// would not match the cell.
const QString kPercent = QString(QChar(0x066A));

QStringList debugValueLines(const TLogCapture& log) { return log.starting("Characteristic Value ["); }

}  // namespace

// Runs one sequence of records per kind of device. The crank case needs several because cadence
// comes from differences: the revolutions go from 10 to 11 to 12 while the event time rises by
// 1024 units a step, one second in the Cycling Power format, hence 60 per minute.
TEST(NotificationProcessing, PowerDevicesOfEveryKindFillTheRidersGrid) {
  struct Row {
    const char* what;
    std::function<TSimPeripheral*(TSlotsRig&)> make;
    QUuid characteristic;
    std::vector<QByteArray> records;
    QString watt, cadence;
  };
  const Row rows[] = {
      {"power meter without crank data",
       [](TSlotsRig& r) { return r.add(std::make_unique<TSimPowerMeter>(0xAA0000000001, "Meter")); },
       PW_MEASUREMENT_CHARACTERISTIC, {cyclingPower(180)}, "180", ""},
      {"power meter with crank data",
       [](TSlotsRig& r) { return r.add(std::make_unique<TSimPowerMeter>(0xAA0000000002, "Meter")); },
       PW_MEASUREMENT_CHARACTERISTIC,
       {cyclingPower(190, -1, 10, 0), cyclingPower(190, -1, 11, 1024), cyclingPower(190, -1, 12, 2048)},
       "190", "60"},
      {"FTMS bike",
       [](TSlotsRig& r) { return r.add(std::make_unique<TSimFtmsTrainer>(0xAA0000000003, "Bike")); },
       INDOOR_BIKE_DATA_CHARACTERISTIC, {indoorBike(150, 85)}, "150", "85"},
      {"rower",
       [](TSlotsRig& r) { return r.add(std::make_unique<TSimFtmsRower>(0xAA0000000004, "Rower")); },
       ROWER_DATA_CHARACTERISTIC, {rowerRecord(120, 210)}, "210", "26"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new rig for each row, or flags such as hasWatt would still be set from the row before and
    // pass without a notification.
    TSlotsRig rig;
    TSimPeripheral* p = row.make(rig);
    rig.connect(1, TSlotKind::power, p);
    for (const QByteArray& record : row.records) rig.notify(p, row.characteristic, record);
    EXPECT_EQ(rig.cellText(1, TRiderGrid::power), row.watt);
    EXPECT_EQ(rig.cellText(1, TRiderGrid::cadence), row.cadence);
    EXPECT_TRUE(rig.grid1.hasWatt);
    EXPECT_TRUE(rig.grid1.hasRow0Changes);
    EXPECT_GT(rig.deviceSlots.slot(1, TSlotKind::power).lastContact.load(), 0);
    // The contact time is kept in the slot and in the search state; one notification has to leave
    // the same value in both.
    EXPECT_EQ(rig.searchState->power1LastCon.load(), rig.deviceSlots.slot(1, TSlotKind::power).lastContact.load());
    // Rider 2's grid stays as it was.
    EXPECT_FALSE(rig.grid2.hasWatt);
    EXPECT_TRUE(rig.cellText(2, TRiderGrid::power).isEmpty());
  }
}

// With halfPowerValue set, the 120 W of one side count as 240 and the log line is marked (x*2),
// while a 0 stays unmarked. The balance comes in half percent: 102 / 2 = 51 for one side, 100 - 51
// = 49 for the other.
TEST(NotificationProcessing, ValueTextsOfOneSidedMetersAndBalance) {
  TLogCapture log;
  TSlotsRig rig;
  rig.processor.logDebug = true;
  auto* meter = rig.add(std::make_unique<TSimPowerMeter>(0xAB0000000001, "Meter"));
  TBluetoothLEPower* p = rig.connect(1, TSlotKind::power, meter);
  p->halfPowerValue = 1;
  rig.notify(meter, PW_MEASUREMENT_CHARACTERISTIC, cyclingPower(0));
  rig.notify(meter, PW_MEASUREMENT_CHARACTERISTIC, cyclingPower(120));
  EXPECT_EQ(rig.cellText(1, TRiderGrid::power), "240");
  p->halfPowerValue = 0;
  rig.notify(meter, PW_MEASUREMENT_CHARACTERISTIC, cyclingPower(200, 102));
  const QStringList lines = debugValueLines(log);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].contains(" -> 0 Watt, no Balance info")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains(" -> 240 Watt(x*2), no Balance info")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].contains(" -> 200 Watt, Balance 51:49")) << lines[2].toStdString();
  // The raw bytes are little-endian: 01 00 are the flags, whose lowest bit announces a balance, C8
  // 00 is 200 W and 66 is the 102 passed in.
  EXPECT_TRUE(lines[2].startsWith("Characteristic Value [AB0000000001]: 01 00 C8 00 66"));
  EXPECT_EQ(rig.grid1.balanceValue, 102);
  EXPECT_TRUE(rig.grid1.hasBalance);
}

TEST(NotificationProcessing, ThePercentOfFtpFollowsTheRidersFtp) {
  // 200 / 250 is 80 percent. An FTP of 0 gives nothing to divide by, so the watts stand alone. The
  // second text is spelled as a QString because the pairs of a braced list need one common type.
  for (const auto& [ftp, text] : {std::pair{250, "200-80" + kPercent}, std::pair{0, QString("200")}}) {
    TSlotsRig rig;
    rig.processor.rider(1).ftp = ftp;
    auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xAC0000000001, "Bike"));
    rig.connect(1, TSlotKind::power, bike);
    rig.notify(bike, INDOOR_BIKE_DATA_CHARACTERISTIC, indoorBike(200, 90));
    EXPECT_EQ(rig.cellText(1, TRiderGrid::power), text);
    // The virtual speed of 200 W on the flat, from the second record on.
    rig.notify(bike, INDOOR_BIKE_DATA_CHARACTERISTIC, indoorBike(200, 90));
    EXPECT_GT(rig.cellText(1, TRiderGrid::speed).toDouble(), 25.0);
    EXPECT_EQ(rig.grid1.get(TRiderGrid::power, TRiderGrid::current).value, 200);
    EXPECT_EQ(rig.grid1.get(TRiderGrid::power, TRiderGrid::current).color, TRiderGrid::kWhite);
  }
}

// 500 m in 20 s is 25 m/s; times the speedFix of 0.2 that is 5 m/s. A rower's 500 m then take 100
// s, shown as 1:40, and a swimmer's 100 m take 20 s, shown as 0:20.
TEST(NotificationProcessing, RowerAndSwimPaceInTheSpeedCell) {
  for (const auto& [swim, pace] : {std::pair{false, "1:40"}, std::pair{true, "0:20"}}) {
    TSlotsRig rig;
    auto* rower = rig.add(std::make_unique<TSimFtmsRower>(0xAD0000000001, "Rower"));
    TBluetoothLEPower* p = rig.connect(1, TSlotKind::power, rower);
    ASSERT_TRUE(p->isRower);
    p->isSwim = swim;
    // 100 m in 20 s: the pace period's 500 m scaled to 100 m.
    p->speedFix = 0.2;
    rig.notify(rower, ROWER_DATA_CHARACTERISTIC, rowerRecord(20, 150));
    rig.notify(rower, ROWER_DATA_CHARACTERISTIC, rowerRecord(20, 150));
    EXPECT_EQ(rig.cellText(1, TRiderGrid::speed), pace);
    // The pace is text with no number behind it; the -1 must not be taken for a speed.
    EXPECT_EQ(rig.grid1.get(TRiderGrid::speed, TRiderGrid::current).value, -1);
  }
}

// For a treadmill the power cell holds the pace: at 10 km/h a kilometre takes 3600 / 10 = 360 s,
// kept as the value and shown as 6:00. The first sample must leave the row untouched.
TEST(NotificationProcessing, TheTreadmillShowsThePaceFromItsSecondSample) {
  TSlotsRig rig;
  auto* mill = rig.add(std::make_unique<TSimFtmsTreadmill>(0xAE0000000001, "Mill"));
  rig.connect(1, TSlotKind::power, mill);
  rig.notify(mill, TREADMILL_DATA_CHARACTERISTIC, treadmillRecord(10));
  EXPECT_FALSE(rig.grid1.hasRow0Changes);
  EXPECT_TRUE(rig.cellText(1, TRiderGrid::power).isEmpty());
  rig.notify(mill, TREADMILL_DATA_CHARACTERISTIC, treadmillRecord(10));
  EXPECT_EQ(rig.grid1.get(TRiderGrid::power, TRiderGrid::current).value, 360);
  EXPECT_EQ(rig.cellText(1, TRiderGrid::power), "6:00");
  EXPECT_EQ(rig.cellText(1, TRiderGrid::speed), "10.0");
  EXPECT_TRUE(rig.grid1.hasWatt);
}

// Three notifications that must leave no trace in either grid: one without values, one with an
// error status, one from a device in no slot. The contact times stay 0 too, so none of them counts
// as a sign of life.
TEST(NotificationProcessing, WhatCarriesNothingOrBelongsToNoSlotChangesNothing) {
  struct Row {
    const char* what;
    bool inSlot;
    QByteArray record;
    int status;
    QString logLine;  // the one line written; empty: none expected of these
  };
  const Row rows[] = {
      {"neither watt nor cadence", true, indoorBike(-1, -1), 0, ""},
      {"failed read", true, indoorBike(200, 90), 5,
       "Error reading Characteristic Characteristic [AF0000000001]: 5"},
      {"sender in no slot", false, indoorBike(200, 90), 0,
       "Notification of a device in no slot dropped: AF0000000001 "
       "{00002AD2-0000-1000-8000-00805F9B34FB}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TLogCapture log;
    TSlotsRig rig;
    auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xAF0000000001, "Bike"));
    // A device of rider 2 must never take a stranger's values.
    auto* other = rig.add(std::make_unique<TSimFtmsTrainer>(0xAF0000000002, "Other"));
    rig.connect(2, TSlotKind::power, other);
    if (row.inSlot) rig.connect(1, TSlotKind::power, bike);
    // Connecting writes log lines as well; left in place, they would break the comparison with the
    // single expected line below.
    log.clear();
    rig.notify(bike, INDOOR_BIKE_DATA_CHARACTERISTIC, row.record, row.status);
    for (TRiderGrid* g : {&rig.grid1, &rig.grid2}) {
      EXPECT_FALSE(g->hasRow0Changes);
      EXPECT_FALSE(g->hasWatt);
      EXPECT_TRUE(g->get(TRiderGrid::power, TRiderGrid::current).textX.isEmpty());
    }
    EXPECT_EQ(rig.deviceSlots.slot(1, TSlotKind::power).lastContact.load(), 0);
    EXPECT_EQ(rig.searchState->power1LastCon.load(), 0);
    EXPECT_EQ(rig.searchState->power2LastCon.load(), 0);
    if (!row.logLine.isEmpty()) {
      EXPECT_EQ(log.lines(), QStringList{row.logLine});
    }
  }
}

// Rider 1's 120 W are not enough to press play, and neither is rider 2's record of 0 W: a
// notification counts here once its watts are above 0. The 90 W then bring the single press.
TEST(NotificationProcessing, AutomaticPlayWaitsForBothRidersFirstWatt) {
  TSlotsRig rig;
  int presses = 0;
  rig.processor.ride.autoPauseForStart = [] { return true; };
  rig.processor.ride.pressPlay = [&] { ++presses; };
  auto* bike1 = rig.add(std::make_unique<TSimFtmsTrainer>(0xB00000000001, "Bike 1"));
  auto* bike2 = rig.add(std::make_unique<TSimFtmsTrainer>(0xB00000000002, "Bike 2"));
  rig.connect(1, TSlotKind::power, bike1);
  rig.connect(2, TSlotKind::power, bike2);
  rig.notify(bike1, INDOOR_BIKE_DATA_CHARACTERISTIC, indoorBike(120, 80));
  rig.notify(bike2, INDOOR_BIKE_DATA_CHARACTERISTIC, indoorBike(0, 0));
  EXPECT_EQ(presses, 0);
  rig.notify(bike2, INDOOR_BIKE_DATA_CHARACTERISTIC, indoorBike(90, 70));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(rig.cellText(2, TRiderGrid::power), "90");
}

// Two devices await confirmation, and a notification from each confirms it. After Bike 1 one is
// left, so the hook stays uncalled; Bike 2 brings the count to 0, empties the list and calls the
// hook once with false.
TEST(NotificationProcessing, TheLastConfirmedReconnectHidesReconnectSome) {
  TSlotsRig rig;
  std::vector<bool> shown;
  rig.processor.setShowReconnectSome = [&](bool show) { shown.push_back(show); };
  auto* bike1 = rig.add(std::make_unique<TSimFtmsTrainer>(0xB10000000001, "Bike 1"));
  auto* bike2 = rig.add(std::make_unique<TSimFtmsTrainer>(0xB10000000002, "Bike 2"));
  rig.connect(1, TSlotKind::power, bike1);
  rig.connect(2, TSlotKind::power, bike2);
  rig.labels.addNewElement("lConnectionsPower1", "Bike 1 [B10000000001]");
  rig.labels.addNewElement("lConnectionsPower2", "Bike 2 [B10000000002]");
  rig.searchState->bleUpdateConnectList.append("Bike 1 [B10000000001]");
  rig.searchState->bleUpdateConnectList.append("Bike 2 [B10000000002]");
  rig.searchState->updateConnectPowerDevices = 2;
  rig.notify(bike1, INDOOR_BIKE_DATA_CHARACTERISTIC, indoorBike(100, 80));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(rig.labels.getCurrentText("lConnectionsPower1Status"), "Auto reconnect");
  rig.notify(bike2, INDOOR_BIKE_DATA_CHARACTERISTIC, indoorBike(100, 80));
  EXPECT_EQ(shown, std::vector<bool>{false});
  EXPECT_EQ(rig.searchState->updateConnectPowerDevices, 0);
  EXPECT_EQ(rig.searchState->bleUpdateConnectList.count(), 0);
}

TEST(NotificationProcessing, ThePowerMetersRecordsReachTheGridThroughTheQueue) {
  TLogCapture log;
  TSlotsRig rig;
  rig.processor.rider(1).ftp = 250;
  auto* meter = rig.add(std::make_unique<TSimPowerMeter>(0xB20000000001, "SIM Power Meter"));
  meter->setPower(200);
  rig.connect(1, TSlotKind::power, meter);
  EXPECT_EQ(rig.deviceSlots.slot(1, TSlotKind::power).state.load(), TDeviceState::connected);
  EXPECT_TRUE(log.has("Power 1: connected"));
  // Eight rounds of 250 ms make two seconds. drain has to follow tick, or the new record would
  // still be waiting in the queue.
  for (int i = 0; i < 8; ++i) {
    rig.sim.tick();
    rig.service.drain();
    rig.clock.advance(250);
  }
  EXPECT_EQ(rig.cellText(1, TRiderGrid::power), "200-80" + kPercent);
  // Taking the device out of its slot drops what it still has queued.
  rig.sim.tick();
  // Nothing is drained after the last tick, so its record is still waiting when the slot is
  // emptied; the count of 0 shows that it was dropped, not processed.
  rig.deviceSlots.setDevice(1, TSlotKind::power, nullptr);
  EXPECT_EQ(rig.service.list().count(), 0);
}

// Joins a started ride to the processor through its ride hooks. The target runs from 200 to 200 W,
// so a record of 200 W meets it and gives the current and the lap cell the same colour; it also
// adds entries to the ride and asks once for the combined values.
TEST(NotificationProcessing, ARunningRideRecordsTheValuesAndColoursThemByTheTarget) {
  TSlotsRig rig;
  TRideFixture ride;
  ride.session->start(0, false);
  // The notifications arrive one second into the ride.
  ride.ms = 1000;
  // The ride and the rig run on separate clocks. advance takes a difference, so the rig's present
  // time is subtracted from the ride's instant to bring both to the same moment.
  rig.clock.advance(TDateTimeUtils::toQDateTime(at(1000)).toMSecsSinceEpoch() - rig.clock.nowMs());
  int combined = 0;
  rig.processor.ride.training = [&](int rider) { return rider == 1 ? ride.training : nullptr; };
  rig.processor.ride.lapTargetWatt = [](int) { return std::pair{200, 200}; };
  rig.processor.ride.combineTrainingValues = [&](TDateTime) { ++combined; };
  rig.grid1.tableVisible = true;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xB30000000001, "Bike"));
  rig.connect(1, TSlotKind::power, bike);
  rig.notify(bike, INDOOR_BIKE_DATA_CHARACTERISTIC, indoorBike(200, 90));
  EXPECT_FALSE(ride.entries().empty());
  const TRiderGridCell current = rig.grid1.get(TRiderGrid::power, TRiderGrid::current);
  EXPECT_EQ(current.value, 200);
  EXPECT_EQ(current.color, 0xFF32CD32);
  EXPECT_EQ(rig.grid1.get(TRiderGrid::power, TRiderGrid::lap).color, 0xFF32CD32);
  EXPECT_EQ(rig.cellText(1, TRiderGrid::cadence), "90");
  EXPECT_EQ(combined, 1);
  // Paused: the current value has no colour, the lap keeps its own.
  ride.session->pause(nullptr);
  ride.ms = 2000;
  rig.notify(bike, INDOOR_BIKE_DATA_CHARACTERISTIC, indoorBike(150, 90));
  // 150 W is off the 200 W target; that the cell has no colour, rather than another one, shows
  // that the pause decides and not the value.
  EXPECT_EQ(rig.grid1.get(TRiderGrid::power, TRiderGrid::current).color, TRiderGridCell::kNoColor);
}
