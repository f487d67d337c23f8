// Trainer control: the command bytes of every dialect, the set-up frames of
// the switch from ERG to SIM, modes, keep-alive timing on the injected clock,
// level emulation and virtual shifting.

#include "trainer_test_support.h"

#include "devices/ble_uuids.h"
#include "devices/trainer_commands.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TSetup = std::function<void(TRecordingTrainer&)>;
using TAction = std::function<void(TRecordingTrainer&)>;

// One row of the command table: setup puts a fresh trainer into the state the row needs, action
// issues the command or a series of calls, and expected lists the frames as hex text in sending
// order. An empty list demands that nothing is sent.
struct TCommandCase {
  const char* name;
  TProvider provider;
  TSetup setup;
  TAction action;
  QStringList expected;
};

void none(TRecordingTrainer&) {}
void treadmill(TRecordingTrainer& t) { t.isTreadmill = true; }
// The table loop turns ERG mode on before the setup runs. Grade rows turn it off again here,
// because a grade sent from ERG mode can be preceded by the set-up frames of the mode switch.
void simMode(TRecordingTrainer& t) { t.inWattMode = false; }
// The number is watts on a bike but seconds per kilometre on a treadmill, where 300 means a pace
// of 5:00.
TAction watt(int w) {
  return [w](TRecordingTrainer& t) { t.setWatt(w, true, false, false, false, false); };
}
// The grade is in tenths of a percent, so -25 means -2.5 %. On a treadmill the same call sets the
// inclination.
TAction grade(int g) {
  return [g](TRecordingTrainer& t) { t.setResistance(g, true, false); };
}

// Two-byte values go out low byte first. TACX and BKOOL count quarter watts: 200 * 4 = 800 =
// 0x0320, sent as 20 03. The last byte of a TACX frame is the XOR of all bytes before it, so a
// changed value also changes that byte.
TEST(TrainerControl, CommandBytesOfEveryDialect) {
  // Grades are scaled per dialect. STANDARD takes signed hundredths of a percent: -2.5 % is -250,
  // sent as 06 FF. TACX adds 20000, so 5 % is 20500 = 0x5014. WAHOO scales around 0x8000: 5 % adds
  // 0.05 * 32768 = 1638 and gives 0x8666. CYCLEOPS has one byte of tenths, hence the limits 0 and
  // 255.
  const TCommandCase cases[] = {
      // target power
      {"ftms power", TProvider::STANDARD, none, watt(200), {"05 C8 00"}},
      {"tacx power", TProvider::TACX, none, watt(200), {"A4 09 4F 05 31 FF FF FF FF FF 20 03 0A"}},
      {"wahoo power", TProvider::WAHOO, none, watt(200), {"42 C8 00"}},
      {"bkool power", TProvider::BKOOL, none, watt(200), {"31 2D 00 00 00 00 20 03"}},
      {"cycleops power", TProvider::CYCLEOPS, none, watt(200), {"00 10 01 C8 00 00 00 00 00 00"}},
      {"negative power is ignored", TProvider::STANDARD, none, watt(-1), {}},
      // grade (already in SIM mode)
      {"ftms -2.5 %", TProvider::STANDARD, simMode, grade(-25), {"11 00 00 06 FF 28 34"}},
      {"ftms -12.8 %", TProvider::STANDARD, simMode, grade(-128), {"11 00 00 00 FB 28 34"}},
      {"ftms 5 %", TProvider::STANDARD, simMode, grade(50), {"11 00 00 F4 01 28 34"}},
      {"tacx 0 %", TProvider::TACX, simMode, grade(0), {"A4 09 4F 05 33 FF FF FF FF 20 4E 53 E9"}},
      {"tacx 5 %", TProvider::TACX, simMode, grade(50), {"A4 09 4F 05 33 FF FF FF FF 14 50 53 C3"}},
      {"xplova 5 %", TProvider::TACX, [](TRecordingTrainer& t) { t.inWattMode = false; t.isXplova = true; },
       grade(50), {"A4 09 4F 05 33 FF FF FF FF 14 50 14 84"}},
      {"wahoo 0 %", TProvider::WAHOO, simMode, grade(0), {"46 00 80"}},
      {"wahoo 5 %", TProvider::WAHOO, simMode, grade(50), {"46 66 86"}},
      {"wahoo -5 %", TProvider::WAHOO, simMode, grade(-50), {"46 9A 79"}},
      {"cycleops -3 % as 0", TProvider::CYCLEOPS, simMode, grade(-30), {"00 10 02 60 22 00 00 00 00 00"}},
      {"cycleops 30 % as 255", TProvider::CYCLEOPS, simMode, grade(300), {"00 10 02 60 22 FF 00 00 00 00"}},
      {"bkool 5 % at 70 kg", TProvider::BKOOL, simMode, grade(50), {"33 2D 00 00 00 14 50 46"}},
      // level emulation
      {"erg level", TProvider::STANDARD,
       [](TRecordingTrainer& t) { t.useLevelResistanceERG = true; t.levelResistance = 0x1A3; }, watt(150),
       {"04 A3"}},
      {"sim level half of max slope", TProvider::STANDARD,
       [](TRecordingTrainer& t) { t.inWattMode = false; t.useLevelResistanceSIM = true; t.maxSlope = 100; },
       grade(50), {"04 80"}},
      {"sim level above max slope", TProvider::STANDARD,
       [](TRecordingTrainer& t) { t.inWattMode = false; t.useLevelResistanceSIM = true; t.maxSlope = 100; },
       grade(150), {"04 FF"}},
      {"sim level downhill", TProvider::STANDARD,
       [](TRecordingTrainer& t) { t.inWattMode = false; t.useLevelResistanceSIM = true; }, grade(-20), {"04 00"}},
      // treadmill pace and inclination
      {"pace 5:00", TProvider::STANDARD, treadmill, watt(300), {"02 B0 04"}},
      {"pace 60:00", TProvider::STANDARD, treadmill, watt(3600), {"02 64 00"}},
      {"pace slower than 1 km/h", TProvider::STANDARD, treadmill, watt(7200), {"02 64 00"}},
      {"pace 0", TProvider::STANDARD, treadmill, watt(0), {"02 64 00"}},
      {"pace with fix 2", TProvider::STANDARD, [](TRecordingTrainer& t) { t.isTreadmill = true; t.treadmillFix = 2.0; },
       watt(300), {"02 58 02"}},
      {"incline 4.5 %", TProvider::STANDARD, treadmill, grade(45), {"03 2D 00"}},
      {"incline below 0 as 0", TProvider::STANDARD, treadmill, grade(-30), {"03 00 00"}},
      {"incline with fix 1.5", TProvider::STANDARD, [](TRecordingTrainer& t) { t.isTreadmill = true; t.treadmillFix = 1.5; },
       grade(45), {"03 1E 00"}},
      // set-up, start and stop
      {"ftms init", TProvider::STANDARD, none, [](TRecordingTrainer& t) { t.init(); }, {"00", "07"}},
      {"treadmill init", TProvider::STANDARD, treadmill, [](TRecordingTrainer& t) { t.init(); }, {"00"}},
      {"treadmill start pause resume stop", TProvider::STANDARD, treadmill,
       [](TRecordingTrainer& t) { t.start(); t.pause(); t.resume(); t.stop(); t.reset(); },
       {"07", "08 02", "07", "08 01"}},  // Pause and Stop carry their parameter
      {"ftms bike start pause resume stop", TProvider::STANDARD, none,
       [](TRecordingTrainer& t) { t.start(); t.pause(); t.resume(); t.stop(); }, {}},
      {"wahoo", TProvider::WAHOO, none,
       [](TRecordingTrainer& t) { t.init(); t.start(); t.pause(); t.resume(); t.stop(); }, {"41 03", "41 03"}},
      {"cycleops", TProvider::CYCLEOPS, none,
       [](TRecordingTrainer& t) { t.init(); t.start(); t.pause(); t.resume(); t.stop(); },
       {"00 10 00 00 00 00 00 00 00 00"}},
      {"bkool", TProvider::BKOOL, none,
       [](TRecordingTrainer& t) { t.init(); t.start(); t.pause(); t.resume(); t.stop(); }, {}},
      {"tacx without add-on", TProvider::TACX, none,
       [](TRecordingTrainer& t) { t.init(); t.start(); t.pause(); t.resume(); t.stop(); }, {}},
  };
  // A treadmill pace becomes a speed in hundredths of km/h: 300 s per km is 12 km/h, so 1200 =
  // 0x04B0. treadmillFix divides speed and inclination, so a factor of 2 gives 600 = 0x0258. A
  // pace of 0 and one slower than 1 km/h both end at 100.
  for (const TCommandCase& c : cases) {
    TTrainerRig rig;
    auto t = rig.trainer(c.provider);
    t->inWattMode = true;
    c.setup(*t);
    c.action(*t);
    EXPECT_EQ(hexList(t->sent), c.expected) << c.name;
    // No row installs an init characteristic, so even the rows that call init() must leave this
    // list empty.
    EXPECT_TRUE(t->sentInit.isEmpty()) << c.name;
  }
}

TEST(TrainerControl, XplovaInitFrameGoesToTheInitCharacteristic) {
  TTrainerRig rig;
  auto t = rig.trainer(TProvider::TACX);
  TBleCharacteristic addOn(POWER_WRITE_XPLOVA_ADDON_WRITE, QString(), bpWrite);
  // This pointer is what makes init() send a frame for TACX; the table row without the add-on
  // expects none.
  t->FMeasurementGattCharactWriteInit = &addOn;
  t->init();
  EXPECT_EQ(hexList(t->sentInit), QStringList{"45 72 67 5F 4D 6F 64 65 2C"});  // "Erg_Mode" and its XOR
  EXPECT_TRUE(t->sent.isEmpty());
}

// riderWeight is in tenths of a kilogram. The set-up frames of TACX and WAHOO carry hundredths:
// 700 becomes 7000 = 0x1B58, sent as 58 1B. BKOOL has no set-up frame and ends its grade frame
// with whole kilograms, so 850 gives 85 = 0x55.
TEST(TrainerControl, ErgToSimSendsTheSetUpFramesBeforeTheGrade) {
  struct Case {
    TProvider provider;
    int weight;
    QStringList expected;
  };
  const Case cases[] = {
      {TProvider::TACX, 700,
       {"A4 09 4F 05 31 FF FF FF FF FF 20 03 0A", "A4 09 4F 05 37 58 1B FF 08 0A 43 00 2D",
        "A4 09 4F 05 33 FF FF FF FF 14 50 53 C3"}},
      // A weight of 0 becomes 70.0 kg.
      {TProvider::TACX, 0,
       {"A4 09 4F 05 31 FF FF FF FF FF 20 03 0A", "A4 09 4F 05 37 58 1B FF 08 0A 43 00 2D",
        "A4 09 4F 05 33 FF FF FF FF 14 50 53 C3"}},
      {TProvider::WAHOO, 700, {"42 C8 00", "43 58 1B 21 00 58 02", "47 00 80", "46 66 86"}},
      {TProvider::STANDARD, 700, {"05 C8 00", "11 00 00 F4 01 28 34"}},
      {TProvider::BKOOL, 850, {"31 2D 00 00 00 00 20 03", "33 2D 00 00 00 14 50 55"}},
      {TProvider::CYCLEOPS, 700, {"00 10 01 C8 00 00 00 00 00 00", "00 10 02 60 22 32 00 00 00 00"}},
  };
  for (const Case& c : cases) {
    TLogCapture log;
    TTrainerRig rig;
    auto t = rig.trainer(c.provider);
    t->riderWeight = c.weight;
    t->init();
    // init() sends frames of its own for some providers, such as 00 and 07 for STANDARD. They are
    // dropped so that the list starts with the power command.
    t->sent.clear();
    t->setWatt(200, true, false, false, false, false);
    t->setResistance(50, true, false);
    EXPECT_EQ(hexList(t->sent), c.expected) << int(c.provider);
    EXPECT_FALSE(t->inWattMode);
    // Leaving ERG mode resets the recorded target to -1, so a later keep-alive has no old power to
    // repeat.
    EXPECT_EQ(t->currentWatt, -1);
    EXPECT_EQ(t->currentResistance, 50);
    EXPECT_EQ(log.has("Overwrite riderWeight=0 with 70.0"), c.weight == 0);
    // The set-up is sent once per switch, not with every grade.
    t->sent.clear();
    t->setResistance(60, true, false);
    EXPECT_EQ(t->sent.size(), 1);
  }
}

TEST(TrainerControl, SetUpFrameWaitsForTheTrainerAtMostFiveSeconds) {
  TLogCapture log;
  TTrainerRig rig;
  auto t = rig.trainer(TProvider::WAHOO);
  t->inWattMode = true;
  t->nextWritePossible() = false;  // an unconfirmed write
  // WAHOO sends two set-up frames and then the grade. The wait before the first one runs out and
  // the frame goes out regardless. The second follows without a wait of its own, which is why the
  // total stays at 100 sleeps.
  t->setResistance(0, true, false);
  // 100 polls of 50 ms per set-up write on the injected clock, then on.
  EXPECT_EQ(rig.clock.sleepCount(), 100);
  EXPECT_TRUE(log.has("ignore next write possible (for initResistance(1))"));
  EXPECT_FALSE(log.has("ignore next write possible (for initResistance(2))"));
  EXPECT_EQ(t->sent.size(), 3);

  // A confirmation during the wait ends it.
  auto u = rig.trainer(TProvider::TACX);
  u->inWattMode = true;
  u->nextWritePossible() = false;
  // The sleep count belongs to the rig's clock and already stands at 100 from the first trainer,
  // so n == 103 is the third poll of this one.
  rig.clock.setSleepHook([&](int n) {
    if (n == 103) u->nextWritePossible() = true;
  });
  u->setResistance(0, true, false);
  EXPECT_EQ(rig.clock.sleepCount(), 103);
  // The hook refers to u, which is destroyed before the rig and its clock, so it is removed while
  // u still exists.
  rig.clock.setSleepHook({});
}

TEST(TrainerControl, SwitchOnTheServiceThreadDoesNotStallTheQueue) {
  // A route grade sent by the service thread: the queue paces the set-up
  // writes itself, so waiting there would only hold up every notification.
  struct TRoute : IRouteStepper {
    // Filled in after the trainer exists, because the step calls that trainer and the service has
    // to be built first.
    std::function<void()> onStep;
    void setCurrentGPXStep(TDateTime) override { onStep(); }
  } route;
  TManualBleClock clock;
  TSimBleBackend sim(clock);
  TBluetoothLEService service(clock, {nullptr, &route, nullptr});
  TMyBluetoothManager manager(&sim, &service, TBleManagerPorts{});
  TRecordingTrainer t(&manager, "000000000000", nullptr, QString(), nullptr, TProvider::WAHOO);
  t.riderWeight = 700;
  t.inWattMode = true;
  // With this flag down, the same switch outside the service thread sleeps 100 times, as the test
  // above shows. Zero sleeps here therefore means that the wait was skipped, not that it was
  // unnecessary.
  t.nextWritePossible() = false;
  route.onStep = [&] { t.setResistance(50, true, false); };
  service.addGpxCheck();
  service.drain();
  EXPECT_EQ(clock.sleepCount(), 0);
  EXPECT_EQ(hexList(t.sent), (QStringList{"43 58 1B 21 00 58 02", "47 00 80", "46 66 86"}));
}

// currentWatt keeps the chosen target, while pmlWatt also follows power-matched values. In setWatt
// the third argument marks a power-matched value, the fifth a forced one and the sixth force-SIM.
TEST(TrainerControl, ModesAndRecordedTargets) {
  TTrainerRig rig;
  auto t = rig.trainer(TProvider::STANDARD);
  t->inWattMode = false;
  // Force-SIM records the target without sending it or entering ERG mode.
  t->setWatt(180, true, false, false, false, true);
  EXPECT_TRUE(t->sent.isEmpty());
  EXPECT_EQ(t->currentWatt, 180);
  EXPECT_EQ(t->pmlWatt, 180);
  EXPECT_FALSE(t->inWattMode);
  // A power-matched value is sent; the target stays.
  t->setWatt(190, true, true, false, false, false);
  EXPECT_EQ(t->currentWatt, 180);
  EXPECT_EQ(t->pmlWatt, 190);
  EXPECT_TRUE(t->inWattMode);
  // A forced value is sent and recorded nowhere.
  t->setWatt(181, true, false, false, true, false);
  EXPECT_EQ(t->currentWatt, 180);
  EXPECT_EQ(t->pmlWatt, 190);
  EXPECT_TRUE(t->lastWasForceValue);
  EXPECT_EQ(hexList(t->sent), (QStringList{"05 BE 00", "05 B5 00"}));

  // addWatt never goes below 0; renewWatt sends only in ERG mode.
  t->sent.clear();
  // 180 - 500 is raised to 0 and sent as a real command, whereas a negative value given to setWatt
  // directly is ignored.
  t->addWatt(-500, false, false);
  t->renewWatt(150, false);
  t->setResistance(20, true, false);
  t->renewWatt(160, false);
  EXPECT_EQ(hexList(t->sent), (QStringList{"05 00 00", "05 96 00", "11 00 00 C8 00 28 34"}));
  // addResistance from 2 % by -5 % sends 0 %.
  t->sent.clear();
  // 20 - 50 = -30 is raised to 0 for this relative change. setResistance itself accepts downhill
  // grades, so the limit must not move there.
  t->addResistance(-50, false);
  EXPECT_EQ(hexList(t->sent), QStringList{"11 00 00 00 00 28 34"});
  EXPECT_EQ(t->currentResistance, 0);
}

TEST(TrainerControl, TreadmillSetsPaceAndInclinationSideBySide) {
  TTrainerRig rig;
  auto t = rig.trainer(TProvider::STANDARD);
  t->isTreadmill = true;
  t->setWatt(300, true, false, false, false, false);
  // On a bike this call would leave ERG mode and clear the target. On a treadmill the inclination
  // is a second setting beside the pace, so both must survive it.
  t->setResistance(20, true, false);
  EXPECT_TRUE(t->inWattMode);
  EXPECT_EQ(t->currentWatt, 300);
  EXPECT_EQ(hexList(t->sent), (QStringList{"02 B0 04", "03 14 00"}));
}

TEST(TrainerControl, CommandTextsGoToTheTrailAndTheLog) {
  TLogCapture log;
  TFakeSendLogs trail;
  TTrainerRig rig;
  auto t = rig.trainer(TProvider::STANDARD);
  t->performanceInfo = &trail;
  t->setWatt(200, true, false, false, false, false);
  t->isTreadmill = true;
  // Both values are divided before they are sent: 12 km/h / 1.5 = 8 and 4.5 % / 1.5 = 3. The text
  // shows the pace as it was asked for, 5:00, next to the corrected speed.
  t->treadmillFix = 1.5;
  t->setWatt(300, true, false, false, false, false);
  t->setResistance(45, true, false);
  t->isTreadmill = false;
  t->treadmillFix = -1;
  t->setResistance(-25, true, false);
  EXPECT_EQ(trail.trail(), (QStringList{"setWatt 200", "setPace (fixed by 1.5) 5:00=8", "setInclination (fixed by 1.5) 3",
                                        "setResistance -2.5"}));
  EXPECT_TRUE(log.has("setResistance -2.5"));

  // A failing trail is logged and the command still queued.
  trail.throwOnEntry = true;
  t->sent.clear();
  t->setWatt(210, true, false, false, false, false);
  EXPECT_EQ(t->sent.size(), 1);
  EXPECT_TRUE(log.has("can´t use addSendLogsInfo: trail full"));
}

TEST(TrainerControl, KeepAliveRepeatsTheTargetOnTheInjectedClock) {
  TTrainerRig rig;
  auto t = rig.trainer(TProvider::STANDARD);
  // The recorded targets are read at each call, so after the switch to SIM this passes -1 W by
  // itself.
  auto tick = [&](qint64 ms) {
    rig.clock.advance(ms);
    t->keepAlive(nullptr, t->currentWatt, t->currentResistance, false, false);
  };
  // Counted from this command, there is nothing at 1900 ms, a repetition at 2100 ms, nothing at
  // 61100 ms and the next at 62101 ms. The 60 s run from the last repetition, not from the
  // command.
  t->setWatt(200, true, false, false, false, false);
  t->sent.clear();
  tick(0);
  EXPECT_TRUE(t->sent.isEmpty());  // right after the target
  tick(1900);
  EXPECT_TRUE(t->sent.isEmpty());
  tick(200);  // about 2 s later: once more
  EXPECT_EQ(hexList(t->sent), QStringList{"05 C8 00"});
  tick(59000);
  EXPECT_EQ(t->sent.size(), 1);
  tick(1001);  // then every 60 s
  EXPECT_EQ(t->sent.size(), 2);
  tick(60001);
  EXPECT_EQ(t->sent.size(), 3);

  // A SIM grade every 60 s after the previous repetition.
  t->setResistance(30, true, false);
  t->sent.clear();
  tick(60001);
  EXPECT_EQ(hexList(t->sent), QStringList{"11 00 00 2C 01 28 34"});
  tick(59999);
  EXPECT_EQ(t->sent.size(), 1);
  // A power while not in ERG mode is not repeated.
  t->keepAlive(nullptr, 200, 30, false, false);
  rig.clock.advance(60001);
  // By now 120 s have passed since the last repetition and a grade is passed as well. The power
  // argument still decides: it is held back outside ERG mode, and the grade is not sent in its
  // place.
  t->keepAlive(nullptr, 200, 30, false, false);
  EXPECT_EQ(t->sent.size(), 1);
}

class TFakeTraining : public IKeepAliveTraining {
public:
  bool started = true, paused = false, stopped = false;
  bool isStarted() const override { return started; }
  bool isPause() const override { return paused; }
  bool isStopped() const override { return stopped; }
};

TEST(TrainerControl, KeepAliveRules) {
  TTrainerRig rig;
  TFakeTraining training;
  {
    // Nothing without a finished set-up, and nothing on a treadmill.
    auto t = rig.trainer(TProvider::STANDARD);
    // The flag blocks the repetition but not the command itself: the one frame counted below comes
    // from setWatt. It is set again before the second call, so there the treadmill flag alone has
    // to hold the repetition back.
    t->finishedInitialisation = false;
    t->setWatt(200, true, false, false, false, false);
    rig.clock.advance(120000);
    t->keepAlive(&training, 200, -990, false, false);
    t->isTreadmill = true;
    t->finishedInitialisation = true;
    t->keepAlive(&training, 200, -990, false, false);
    EXPECT_EQ(t->sent.size(), 1);
  }
  {
    // A started, running training without a target sends nothing.
    auto t = rig.trainer(TProvider::STANDARD);
    t->inWattMode = true;
    t->keepAlive(&training, 0, -990, false, false);
    // This is far beyond the 60 s interval, so the silence cannot come from the timing. Once
    // paused, the next call sends 0 W without any further advance.
    rig.clock.advance(120000);
    t->keepAlive(&training, 0, -990, false, false);
    EXPECT_TRUE(t->sent.isEmpty());
    training.paused = true;  // a paused one does
    t->keepAlive(&training, 0, -990, false, false);
    EXPECT_EQ(hexList(t->sent), QStringList{"05 00 00"});
    // The next block shares this training object and needs it running.
    training.paused = false;
  }
  {
    // A forced value during a training: the plain target follows 2 s later.
    auto t = rig.trainer(TProvider::WAHOO);
    t->setWatt(200, true, false, false, false, false);
    rig.clock.advance(61000);
    t->keepAlive(&training, 201, -990, true, false);
    // 1999 ms and then 2 ms more put the two calls on either side of the 2 s limit. The forced 201
    // W (C9) was not recorded, so currentWatt is still 200.
    rig.clock.advance(1999);
    t->keepAlive(&training, 200, -990, false, false);
    rig.clock.advance(2);
    t->keepAlive(&training, 200, -990, false, false);
    EXPECT_EQ(hexList(t->sent), (QStringList{"42 C8 00", "42 C9 00", "42 C8 00"}));
    EXPECT_EQ(t->currentWatt, 200);
  }
}

TEST(TrainerControl, VirtualGears) {
  auto setting = std::make_unique<TIntegerList>();
  for (int v : {18, 8, 120}) setting->addValue(v);
  // Expected grades in tenths of a percent; gear n is at index n - 1. Near the top each gear adds
  // about a fifth, such as 68 to 82.
  const int flat[21] = {0, 3, 3, 4, 4, 5, 6, 8, 9, 11, 13, 16, 19, 23, 27, 33, 39, 47, 57, 68, 82};
  const int fivePercent[21] = {9, 15, 16, 18, 20, 22, 24, 27, 31, 35, 41, 47, 55, 64, 75, 88, 104, 123, 146, 173, 206};
  for (int gear = 1; gear <= 21; ++gear) {
    EXPECT_EQ(TBluetoothLETrainer::calcVirtResistance(setting.get(), gear, 0), flat[gear - 1]) << gear;
    EXPECT_EQ(TBluetoothLETrainer::calcVirtResistance(setting.get(), gear, 50), fivePercent[gear - 1]) << gear;
  }
  // A descent gears like the flat; too short a setting changes nothing.
  EXPECT_EQ(TBluetoothLETrainer::calcVirtResistance(setting.get(), 11, -30), 13);
  TIntegerList two;
  two.addValue(18);
  two.addValue(8);
  EXPECT_EQ(TBluetoothLETrainer::calcVirtResistance(&two, 11, 50), 50);
  EXPECT_EQ(TBluetoothLETrainer::calcVirtResistance(nullptr, 11, 50), 50);

  TLogCapture log;
  TTrainerRig rig;
  auto t = rig.trainer(TProvider::STANDARD);
  // The trainer takes over the setting and the local pointer is empty afterwards, so the direct
  // calculations have to come first.
  t->setVirtGearSetting(std::move(setting));
  t->setWatt(200, true, false, false, false, false);
  // Written directly, because setResistance would leave ERG mode and here shift() has to do that.
  t->currentResistance = 50;
  t->sent.clear();
  // A shift in ERG mode switches to SIM with the last grade through the new gear.
  t->virtGear = 19;
  // 19 + 5 is limited to 21, and 21 - 30 below to 1. Gear 21 turns 5 % into 20.6 %: 2060 = 0x080C,
  // sent as 0C 08. Gear 1 gives 0.9 %: 90 = 0x5A. The byte 1E in place of 28 is the reduced
  // rolling resistance.
  EXPECT_EQ(t->shift(5, false), 21);
  EXPECT_FALSE(t->inWattMode);
  EXPECT_EQ(t->shift(-30, false), 1);
  EXPECT_EQ(hexList(t->sent), (QStringList{"11 00 00 0C 08 1E 34", "11 00 00 5A 00 1E 34"}));
  EXPECT_TRUE(log.has("setResistance 21 5->20.6"));
  EXPECT_TRUE(log.has("switch to SIM-Mode with reduced Rolling Resistance"));
  // If the geared value 206 were recorded instead, the next shift would apply its gear to an
  // already geared grade.
  EXPECT_EQ(t->currentResistance, 50);  // before shifting
}

// Power maps linearly from the bounds to 0..255 and is limited at both ends: 250 of 500 W is
// 127.5, rounded to 128, while 50 W under a minimum of 100 W gives 0.
TEST(TrainerControl, LevelForPowerHasBoundsWithoutARangeRecord) {
  TTrainerRig rig;
  auto t = rig.trainer(TProvider::STANDARD);
  struct Case {
    int minWatt, maxWatt, minLevel, maxLevel, watt, level;
  };
  const Case cases[] = {
      {-1, -1, -1, -1, 250, 128},   // nothing known: 0..500 W
      {-1, -1, -1, -1, 600, 255},
      {0, 400, -1, -1, 200, 128},   // configured ERG maximum or power range
      {0, 400, -1, -1, 0, 0},
      {100, 1100, -1, -1, 50, 0},
      {100, 1100, -1, -1, 600, 128},
      {0, 400, 100, 200, 150, 128},  // bounds set explicitly win
      {0, 400, 200, 200, 200, 128},  // equal bounds: no division by zero
  };
  for (const Case& c : cases) {
    // All four bounds are rewritten for each row because the rows share one trainer; -1 marks a
    // bound as unset.
    t->minWatt = c.minWatt;
    t->maxWatt = c.maxWatt;
    t->minWattLevel = c.minLevel;
    t->maxWattLevel = c.maxLevel;
    t->calcLevelResistanceForWatt(c.watt);
    EXPECT_EQ(t->levelResistance, c.level) << c.minWatt << " " << c.maxWatt << " " << c.watt;
  }
  // addWatt recalculates the level for changes above 9 W.
  t->minWatt = 0;
  t->maxWatt = 510;
  t->minWattLevel = t->maxWattLevel = -1;
  t->useLevelResistanceERG = true;
  // With 0..510 W the level is half the power. The 5 W step keeps the level 128 left by the last
  // row and sends 04 80. The 10 W step reaches 115 W and recalculates: 57.5 rounds to 58 = 0x3A.
  t->currentWatt = 100;
  t->addWatt(5, false, true);
  t->addWatt(10, false, true);
  EXPECT_EQ(hexList(t->sent), (QStringList{"04 80", "04 3A"}));
}

}  // namespace
