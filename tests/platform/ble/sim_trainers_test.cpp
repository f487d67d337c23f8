// The simulated vendor trainers, treadmill and rower: their GATT tables, the
// commands they record and follow, and the records they notify.

#include "platform/ble/sim_trainers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QUuid kPowerMeasurement = bleShortUuid(0x2A63);

// Keeps delivered characteristic values in arrival order. Notifications and control point answers
// arrive through onCharacteristicRead as well, so the tests find both here without issuing a read.
struct TReads : IBleListener {
  std::vector<std::pair<QUuid, QByteArray>> reads;
  void onDeviceDiscovered(TBleDevice*) override {}
  void onCharacteristicRead(TBleDevice*, TBleCharacteristic* c, int, const QByteArray& v) override {
    reads.push_back({c->uuid(), v});
  }
  void onCharacteristicWrite(TBleDevice*, TBleCharacteristic*, int) override {}
  void onDescriptorRead(TBleDevice*, TBleDescriptor*, int, const QByteArray&) override {}
  void onDisconnected(TBleDevice*) override {}
  void onServicesDiscovered(TBleDevice*, const std::vector<TBleService*>&) override {}
  // Searches from the newest entry back, so a test judges the value after the last tick and not
  // the ones on the way there. An empty array means nothing arrived for that UUID; a size
  // assertion catches that before le16 indexes into the record.
  QByteArray last(const QUuid& uuid) const {
    for (auto i = reads.rbegin(); i != reads.rend(); ++i)
      if (i->first == uuid) return i->second;
    return {};
  }
};

struct TSimRig {
  // The clock has to be declared before sim: members are initialised in declaration order and sim
  // takes the clock in its initialiser.
  TManualBleClock clock;
  TSimBleBackend sim{clock};
  TReads reads;
  TSimRig() {
    sim.setListener(&reads);
    sim.setEnabled(true);
  }
  // Connects, discovers and looks up one characteristic, subscribing if it can notify or indicate;
  // without the subscription its records would not reach reads. Returns null when the
  // characteristic is missing. Tests call it twice on one peripheral and go on using the pointer
  // from the first call, so connecting and discovering again must leave earlier characteristics
  // valid.
  TBleCharacteristic* ready(TSimPeripheral* p, const QUuid& service, const QUuid& charact) {
    sim.startScan(1000, {});
    p->connect();
    p->discoverServices();
    TBleCharacteristic* c = p->findCharacteristic(service, charact);
    if (c && (c->has(bpNotify) || c->has(bpIndicate))) sim.subscribe(p, c);
    return c;
  }
};

// Joins two bytes, low byte first: B0 04 gives 0xB0 | 0x0400 = 1200. The quint8 casts keep a byte
// such as B0 from being sign-extended into the high bits. The result is 0 to 65535, so signed
// fields need a qint16 cast by the caller, and at + 1 must lie inside the array.
int le16(const QByteArray& b, int at) { return quint8(b[at]) | (quint8(b[at + 1]) << 8); }

TEST(SimTrainers, VendorTrainersRecordAndFollowTheirCommands) {
  struct Case {
    TSimVendorTrainer::TDialect dialect;
    QUuid service, control;
    QByteArray erg200, sim5;
  };
  // Each row encodes 200 W and then a 5 % slope. Tacx and bkool send quarter watts, 20 03 = 0x0320
  // = 800, and the slope in hundredths offset by 200 %: 14 50 = 0x5014 = 20500, and 205.00 - 200 =
  // 5. Wahoo and cycleops send whole watts, C8 00 = 200. Wahoo's slope 0x8666 = 34406 is about
  // 1.05 times 32768, so 5 % above the midpoint; cycleops sends tenths, 32 00 = 50. The last tacx
  // byte is the XOR of those before it. fromHex skips the blanks inside the strings.
  const Case cases[] = {
      {TSimVendorTrainer::TDialect::tacx, QUuid("6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E"),
       QUuid("6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E"), QByteArray::fromHex("A4094F0531FFFFFFFFFF20030A"),
       QByteArray::fromHex("A4094F0533FFFFFFFF145053C3")},
      {TSimVendorTrainer::TDialect::wahoo, bleShortUuid(0x1818), QUuid("A026E005-0A7D-4AB3-97FA-F1500F9FEB8B"),
       QByteArray::fromHex("42C800"), QByteArray::fromHex("466686")},
      {TSimVendorTrainer::TDialect::cycleops, QUuid("C0F4013A-A837-4165-BAB9-654EF70747C6"),
       QUuid("CA31A533-A858-4DC7-A650-FDEB6DAD4C14"), QByteArray::fromHex("001001C80000000000 00"),
       QByteArray::fromHex("0010026022320000 0000")},
      {TSimVendorTrainer::TDialect::bkool, QUuid("F03EEE01-4910-473C-BE46-960948C2F59C"),
       QUuid("F03EE002-4910-473C-BE46-960948C2F59C"), QByteArray::fromHex("312D000000002003"),
       QByteArray::fromHex("332D000000145046")},
  };
  for (const Case& c : cases) {
    TSimRig rig;
    auto* t = rig.sim.addPeripheral(std::make_unique<TSimVendorTrainer>(0xAA0000000001, "T", c.dialect));
    TBleCharacteristic* control = rig.ready(t, c.service, c.control);
    ASSERT_NE(control, nullptr);
    // The control characteristic is only for commands; this second call subscribes to the power
    // records read below.
    rig.ready(t, bleShortUuid(0x1818), kPowerMeasurement);
    rig.sim.write(t, control, c.erg200, true);
    EXPECT_TRUE(t->ergMode());
    EXPECT_DOUBLE_EQ(t->targetPower(), 200);
    // Power follows the target and is notified with balance and crank data.
    for (int s = 0; s < 20; ++s) {
      rig.clock.advance(1000);
      rig.sim.tick();
    }
    const QByteArray record = rig.reads.last(kPowerMeasurement);
    ASSERT_EQ(record.size(), 9);
    // Flags 0x21 are bit 0, pedal balance, and bit 5, crank data. That gives the 9 bytes: flags 2,
    // power 2, balance 1, crank revolutions 2 and crank event time 2. Balance counts half
    // percents, so 100 is an even 50 %.
    EXPECT_EQ(le16(record, 0), 0x21);
    EXPECT_NEAR(le16(record, 2), 200, 2);
    EXPECT_EQ(quint8(record[4]), 100);
    // A slope command must also end ERG mode, or the trainer would go on holding the 200 W.
    rig.sim.write(t, control, c.sim5, true);
    EXPECT_FALSE(t->ergMode());
    EXPECT_NEAR(t->gradePercent(), 5.0, 0.01);
    EXPECT_EQ(t->controlPointLog(), (QList<QByteArray>{c.erg200, c.sim5}));
  }
}

// A 0 W target holds nothing: the rider's pedalling shows as power, as on
// the FTMS trainer (a ride that waits for the first pedal stroke sees it).
TEST(SimTrainers, VendorTrainersInErgAtZeroWattsMeasureTheRidersPedalling) {
  struct Case {
    TSimVendorTrainer::TDialect dialect;
    QUuid service, control;
    QByteArray erg0;
  };
  const Case cases[] = {
      {TSimVendorTrainer::TDialect::tacx, QUuid("6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E"),
       QUuid("6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E"), QByteArray::fromHex("A4094F0531FFFFFFFFFF00002A")},
      {TSimVendorTrainer::TDialect::wahoo, bleShortUuid(0x1818), QUuid("A026E005-0A7D-4AB3-97FA-F1500F9FEB8B"),
       QByteArray::fromHex("420000")},
      {TSimVendorTrainer::TDialect::cycleops, QUuid("C0F4013A-A837-4165-BAB9-654EF70747C6"),
       QUuid("CA31A533-A858-4DC7-A650-FDEB6DAD4C14"), QByteArray::fromHex("00100100000000000000")},
      {TSimVendorTrainer::TDialect::bkool, QUuid("F03EEE01-4910-473C-BE46-960948C2F59C"),
       QUuid("F03EE002-4910-473C-BE46-960948C2F59C"), QByteArray::fromHex("312D000000000000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.dialect));
    TSimRig rig;
    auto* t = rig.sim.addPeripheral(std::make_unique<TSimVendorTrainer>(0xAA0000000001, "T", c.dialect));
    TBleCharacteristic* control = rig.ready(t, c.service, c.control);
    ASSERT_NE(control, nullptr);
    rig.ready(t, bleShortUuid(0x1818), kPowerMeasurement);
    rig.sim.write(t, control, c.erg0, true);
    // ERG mode stays on at 0 W, so the power measured below cannot be explained by the trainer
    // having left the mode.
    EXPECT_TRUE(t->ergMode());
    for (int s = 0; s < 20; ++s) {
      rig.clock.advance(1000);
      rig.sim.tick();
    }
    EXPECT_GT(le16(rig.reads.last(kPowerMeasurement), 2), 100);
    // Without pedalling there is none.
    t->setCadence(0);
    // The simulated time lets the power fall after the cadence drops; only the newest record is
    // checked.
    for (int s = 0; s < 20; ++s) {
      rig.clock.advance(1000);
      rig.sim.tick();
    }
    EXPECT_LT(le16(rig.reads.last(kPowerMeasurement), 2), 5);
  }
}

TEST(SimTrainers, XplovaAddOnRecordsItsInitWrites) {
  TSimRig rig;
  auto* t = rig.sim.addPeripheral(
      std::make_unique<TSimVendorTrainer>(0xAA0000000002, "X", TSimVendorTrainer::TDialect::tacx, true));
  TBleCharacteristic* addOn = rig.ready(t, QUuid("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"),
                                        QUuid("6E400002-B5A3-F393-E0A9-E50E24DCCA9E"));
  ASSERT_NE(addOn, nullptr);
  rig.sim.write(t, addOn, "Erg_Mode,", true);
  EXPECT_EQ(t->initLog(), QList<QByteArray>{"Erg_Mode,"});
  // Writes to the add-on go to a log of their own, so a test can tell the init sequence from
  // trainer commands.
  EXPECT_TRUE(t->controlPointLog().isEmpty());
}

TEST(SimTrainers, TreadmillFollowsSpeedAndSignedIncline) {
  TSimRig rig;
  auto* t = rig.sim.addPeripheral(std::make_unique<TSimFtmsTreadmill>(0xAA0000000003, "Run"));
  TBleCharacteristic* cp = rig.ready(t, bleShortUuid(0x1826), bleShortUuid(0x2AD9));
  rig.ready(t, bleShortUuid(0x1826), bleShortUuid(0x2ACD));
  rig.sim.write(t, cp, QByteArray::fromHex("03E7FF"), true);  // not in control yet
  EXPECT_DOUBLE_EQ(t->inclinePercent(), 0);
  // 00 takes control and 07 starts; only then do the targets count. 02 carries the speed in
  // hundredths, B0 04 = 1200 = 12.00 km/h, and 03 the incline in signed tenths, E7 FF = 0xFFE7 =
  // -25 = -2.5 %.
  for (const char* command : {"00", "07", "02B004", "03E7FF"}) rig.sim.write(t, cp, QByteArray::fromHex(command), true);
  EXPECT_DOUBLE_EQ(t->speedKmh(), 12.0);
  EXPECT_DOUBLE_EQ(t->inclinePercent(), -2.5);
  rig.clock.advance(1000);
  rig.sim.tick();
  const QByteArray record = rig.reads.last(bleShortUuid(0x2ACD));
  ASSERT_EQ(record.size(), 8);
  EXPECT_EQ(le16(record, 2), 1200);
  // le16 returns 65511 for these bytes; the cast turns it back into -25.
  EXPECT_EQ(qint16(le16(record, 4)), -25);
  // An answer is 80, the op code it answers and the result: here op code 03 with 01 for success.
  EXPECT_EQ(rig.reads.last(bleShortUuid(0x2AD9)), QByteArray::fromHex("800301"));
  // The log counts what was received, not what was obeyed: the refused first command plus the four
  // that followed.
  EXPECT_EQ(t->controlPointLog().size(), 5);
}

TEST(SimTrainers, RowerNotifiesStrokesDistancePaceAndPower) {
  TSimRig rig;
  auto* r = rig.sim.addPeripheral(std::make_unique<TSimFtmsRower>(0xAA0000000004, "Row"));
  rig.ready(r, bleShortUuid(0x1826), bleShortUuid(0x2AD1));
  // Stroke rate 28, power 210 W and pace 100 s per 500 m, which is 5 m/s.
  r->setStroke(28, 210, 100);
  // Ticking before advancing makes the first tick fall at 0 s and the eleventh at 10 s, so the
  // last record covers exactly 10 s. The final advance has no tick after it.
  for (int s = 0; s <= 10; ++s) {
    rig.sim.tick();
    rig.clock.advance(1000);
  }
  const QByteArray record = rig.reads.last(bleShortUuid(0x2AD1));
  ASSERT_EQ(record.size(), 12);
  // Flags 0x2C are bits 2, 3 and 5: distance, pace and power. Bit 0 is clear, which in this record
  // means that stroke rate and count are present. The rate is in half strokes, 28 * 2 = 56, and
  // the distance takes three bytes, of which le16 reads the lower two.
  EXPECT_EQ(le16(record, 0), 0x2C);
  EXPECT_EQ(quint8(record[2]), 56);
  EXPECT_EQ(le16(record, 5), 50);  // 10 s at 5 m/s
  EXPECT_EQ(le16(record, 8), 100);
  EXPECT_EQ(le16(record, 10), 210);
}

// Stop and Pause carry their parameter (01 stop, 02 pause). A compliant
// machine refuses the bare op code with "invalid parameter" and keeps
// running; the simulated FTMS machines must do the same, or they hide a
// driver that sends it.
TEST(SimTrainers, FtmsMachinesRefuseStopOrPauseWithoutItsParameter) {
  struct TMachine {
    const char* name;
    std::function<TSimPeripheral*(TSimBleBackend&)> add;
    // Casts the base pointer down without a check, so it may only be given a machine made by add
    // of the same row.
    std::function<bool(TSimPeripheral*)> running;
  };
  const std::vector<TMachine> machines{
      {"trainer",
       [](TSimBleBackend& sim) { return sim.addPeripheral(std::make_unique<TSimFtmsTrainer>(0xAA0000000010, "Bike")); },
       [](TSimPeripheral* p) { return static_cast<TSimFtmsTrainer*>(p)->running(); }},
      {"treadmill",
       [](TSimBleBackend& sim) { return sim.addPeripheral(std::make_unique<TSimFtmsTreadmill>(0xAA0000000011, "Run")); },
       [](TSimPeripheral* p) { return static_cast<TSimFtmsMachine*>(p)->running(); }},
      {"rower",
       [](TSimBleBackend& sim) { return sim.addPeripheral(std::make_unique<TSimFtmsRower>(0xAA0000000012, "Row")); },
       [](TSimPeripheral* p) { return static_cast<TSimFtmsMachine*>(p)->running(); }},
  };
  struct TCase {
    const char* command;
    const char* answer;
    bool runningAfter;
  };
  // Answers read 80, the request's op code 08 and the result, 03 for an invalid parameter or 01
  // for success. A parameter of the wrong length is refused like an unknown one, and a refusal
  // must leave the machine running.
  const std::vector<TCase> cases{
      {"08", "800803", true},    // bare op code: invalid parameter
      {"0803", "800803", true},  // unknown parameter
      {"080201", "800803", true},
      {"0802", "800801", false},  // pause
      {"0801", "800801", false},  // stop
  };
  for (const TMachine& m : machines) {
    for (const TCase& c : cases) {
      // A new rig for each command, since an accepted stop or pause would leave the machine halted
      // for the next case.
      TSimRig rig;
      TSimPeripheral* p = m.add(rig.sim);
      TBleCharacteristic* cp = rig.ready(p, bleShortUuid(0x1826), bleShortUuid(0x2AD9));
      ASSERT_NE(cp, nullptr) << m.name;
      // The machine must be under control and running first; otherwise a refused command could not
      // be told from an accepted one by running().
      for (const char* command : {"00", "07"}) rig.sim.write(p, cp, QByteArray::fromHex(command), true);
      rig.sim.write(p, cp, QByteArray::fromHex(c.command), true);
      rig.sim.tick();
      // toHex writes lower case, so an expected answer with letters in it has to be lower case
      // too.
      EXPECT_EQ(rig.reads.last(bleShortUuid(0x2AD9)).toHex(), QByteArray(c.answer)) << m.name << " " << c.command;
      EXPECT_EQ(m.running(p), c.runningAfter) << m.name << " " << c.command;
    }
  }
}

}  // namespace
