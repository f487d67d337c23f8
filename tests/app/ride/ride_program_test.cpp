// The ride as the program wires it: the main window with the Play row,
// simulated Bluetooth devices on a clock the test moves, rider 1's trainer
// and power meter connected through the stand-in, and Play pressed.

#include "app/layout/main_layout.h"
#include "app/ride/view/ride_program.h"
#include "ride_context.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "foundation/format_settings.h"
#include "foundation/integer_utils.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "model/rider/rider_list.h"
#include "platform/ble/sim_peripherals.h"
#include "qt_print.h"
#include "test_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr auto kRideWait = std::chrono::seconds(60);

class RideProgram : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Connection lines at debug level: the trainer's writes are logged.
    mlog::init(TAppFormats::myFormatSettings(), dir.path() + "/20261212_1100_Spindora.log", "1011",
               false);
    context.folders.appPath = dir.path() + "/install/";
    context.folders.appPathRef = dir.path() + "/data/";
    QDir().mkpath(context.folders.appPathRef);
    auto backend = std::make_unique<TSimBleBackend>(clock);
    sim = backend.get();
    bike = sim->addPeripheral(std::make_unique<TSimFtmsTrainer>(0xC0FFEE000001, "SIM Smart Trainer"));
    meter = sim->addPeripheral(std::make_unique<TSimPowerMeter>(0xC0FFEE000002, "SIM Power Meter"));
    meter->setPower(0);  // the rider has not begun to pedal
    context.bleBackend = std::move(backend);
    // Devices of an earlier test are unknown to this backend.
    TMyBluetoothLE::clearDiscoveredServicesList();
    // A wait for the devices lets the simulated world move on.
    clock.setSleepHook([this](int) { sim->tick(); });
    window = std::make_unique<TSpindoraF>(context.questions, context.start);
    layout = std::make_unique<TMainLayout>(*window, context.shell, context.questions,
                                           [this] { return clock.nowMs(); });
    toolTimer = std::make_unique<TShellToolTimer>(context.toolTimer, context.questions,
                                                  context.deferredActions);
    ride = std::make_unique<TRideProgram>(TRideProgram::TDeps{
        context, context.riderGrid1, context.riderGrid2, *window, *layout, toolTimer->dispatcher(), nullptr, clock,
        [this] { return clock.nowMs() + wallShift; }, [this] { return clock.nowMs(); }, true});
    context.configList.storeStringValue("ExerciseFile",
                                        validationFile("workouts/over-unders.erg"));
    window->show();
  }
  void TearDown() override {
    clock.setSleepHook({});
    ride.reset();
    toolTimer.reset();
    layout.reset();
    window.reset();
    mlog::prepareFree();
  }

  // Moves the simulated world on by ms while the main thread serves its hand-overs.
  void run(qint64 ms, qint64 stepMs = 100) {
    for (qint64 t = 0; t < ms; t += stepMs) {
      clock.advance(stepMs);
      sim->tick();
      waitForTheQueue();
      QCoreApplication::processEvents();
      // The tool timer's ride-clock job and the display worker's tick.
      if (context.toolTimer.exerciseTimerEnabled) ride->clockTick();
      ride->displayTick();
    }
  }
  // The service thread has handled what the tick delivered: the next tick
  // replaces values only after their notifications are gone.
  void waitForTheQueue() {
    TBluetoothLEValueList& queue = ride->standIn()->service().list();
    const auto all = [](const TBluetoothLEValue&) { return true; };
    TMainThread::waitFor([&] { return queue.count() == 0 && queue.waitWhileInWork(all, 0); },
                         std::chrono::seconds(10));
  }
  bool runUntil(const std::function<bool()>& done) {
    return TMainThread::waitFor(
        [&] {
          run(100);
          return done();
        },
        kRideWait);
  }
  QStringList log() const { return logMessages(mlog::filename()); }

  QTemporaryDir dir;
  TManualBleClock clock{1765537200000};
  qint64 wallShift = 0;  // the wall clock set off the monotonic one
  TRideTestContext context;
  TSimBleBackend* sim = nullptr;
  TSimFtmsTrainer* bike = nullptr;
  TSimPowerMeter* meter = nullptr;
  std::unique_ptr<TSpindoraF> window;
  std::unique_ptr<TMainLayout> layout;
  std::unique_ptr<TShellToolTimer> toolTimer;
  std::unique_ptr<TRideProgram> ride;
};

TEST_F(RideProgram, PlayStartsTheRideOnTheSimulatedTrainerOnceThePedalsTurn) {
  ride->activate();
  TRideState& state = ride->state();
  ASSERT_TRUE(state.exercise) << "the workout under ExerciseFile";
  EXPECT_EQ(state.curSeqNr, 0);
  ASSERT_TRUE(runUntil([&] { return ride->standIn()->connectFinished(); }));
  ASSERT_TRUE(ride->standIn()->connected());
  ASSERT_TRUE(runUntil([&] { return ride->standIn()->power(0).initialised; }));

  // Play while the pedals stand still: the ride waits for them.
  QPushButton* play = ride->row().btPlay();
  ASSERT_TRUE(play->isEnabled());
  play->click();
  EXPECT_TRUE(state.autoPauseForStart);
  EXPECT_FALSE(context.toolTimer.exerciseTimerEnabled);
  EXPECT_TRUE(ride->row().lineText().contains("The workouts starts as soon you begin."));
  EXPECT_FALSE(play->isEnabled());

  // The first pedal strokes press Play through the deferred action.
  meter->setPower(180);
  ASSERT_TRUE(runUntil([&] {
    context.deferredActions.process();
    return context.toolTimer.exerciseTimerEnabled.load();
  }));
  EXPECT_FALSE(state.autoPauseForStart);
  EXPECT_FALSE(play->isEnabled());
  EXPECT_TRUE(ride->row().btPause()->isEnabled());
  ASSERT_TRUE(state.rider1().training && state.rider1().training->isStarted);

  // The first leg's power reaches the trainer as an FTMS target-power command.
  const TLeg& leg = *state.exercise->sequenceList[0]->legList[0];
  const int ftp = state.rider1().ftp;
  const int watt = state.exercise->ratioExercise ? TIntegerUtils::roundEven(ftp * leg.levelRatio / 100.0)
                                                 : leg.levelRatio;
  const QByteArray command =
      QByteArray::fromHex("05") + QByteArray(1, char(watt & 0xFF)) + QByteArray(1, char(watt >> 8));
  ASSERT_TRUE(runUntil([&] { return bike->controlPointLog().contains(command); }))
      << watt << " " << qPrintable(QStringList([&] {
           QStringList l;
           for (const QByteArray& b : bike->controlPointLog()) l << b.toHex();
           return l;
         }()).join(","));

  const QStringList lines = log();
  EXPECT_TRUE(lines.contains("Start Play -1 false"));
  EXPECT_TRUE(lines.contains("PlayInner: TrainingRider1.Started"));
  EXPECT_TRUE(lines.contains("Finish Start Play"));
  // "[0] 5 [1] low byte [2] high byte" of the target-power command.
  const QString written = "Write Value [0] 5 [1] " + QString::number(watt & 0xFF) + " [2] " +
                          QString::number(watt >> 8);
  EXPECT_TRUE(lines.contains(written)) << written.toStdString();

  // The rider's journal in the trainings folder.
  const QString journal = context.folders.appPathRef + "myTrainings/Rider1.sptt.tmp";
  QFile file(journal);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << journal.toStdString();
  const QStringList records = QString::fromUtf8(file.readAll()).split("\r\n");
  ASSERT_GE(records.size(), 3);
  EXPECT_TRUE(records[2].startsWith("S|"));
  file.close();

  // The ride clock runs on the tool timer's job: a few seconds in, the
  // first leg's time has gone down and rider 1's power is recorded.
  run(3000);
  EXPECT_LT(state.legDurationRest, leg.duration);
  EXPECT_GT(state.rider1().training->wattCount, 0);
}

// The first start makes the first profile after the ride chose its rider:
// Play rides with that profile and its FTP as it is when Play is pressed,
// not with the stand-in rider of the start; and it shows the ride's tabs.
TEST_F(RideProgram, APlayAfterTheFirstProfileIsMadeRidesWithThatProfilesFTP) {
  ride->activate();
  TRideState& state = ride->state();
  ASSERT_TRUE(state.exercise);
  ASSERT_NE(state.rider1().rider, nullptr);
  EXPECT_EQ(state.rider1().rider->name, "Rider 1");
  context.riderList = std::make_unique<TRiderList>();
  auto anna = std::make_unique<TRider>();
  anna->riderID = "{Anna}";
  anna->name = "Anna";
  anna->typeStr = "Road";
  auto details = std::make_unique<TRiderDetails>();
  details->ftp = 250;
  details->maxBPM = 190;
  TRiderDetails& annas = *details;
  anna->riderDetailsList.push_back(std::move(details));
  context.riderList->push_back(std::move(anna));
  annas.ftp = 260;  // changed on the Rider tab before Play
  ASSERT_TRUE(runUntil([&] { return ride->standIn()->connectFinished(); }));
  int rideTabsShown = 0;
  ride->showActionArea = [&rideTabsShown] { ++rideTabsShown; };
  ride->row().btPlay()->click();
  EXPECT_EQ(rideTabsShown, 1) << "Play shows the window's ride tabs";
  ASSERT_NE(state.rider1().rider, nullptr);
  EXPECT_EQ(state.rider1().rider->name, "Anna");
  EXPECT_EQ(state.rider1().ftp, 260);
  EXPECT_TRUE(log().contains("Rider 1 of the ride: Anna FTP 260"));
}

// FTMS control-point commands: set target power (05) and indoor bike
// simulation (11, grade in 0.01 % at bytes 3 and 4).
int le16At(const QByteArray& b, int at) { return qint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }
QList<int> targetPowers(const QList<QByteArray>& log) {
  QList<int> watts;
  for (const QByteArray& b : log)
    if (b.size() == 3 && quint8(b[0]) == 0x05) watts << le16At(b, 1);
  return watts;
}
QList<int> grades(const QList<QByteArray>& log) {
  QList<int> g;
  for (const QByteArray& b : log)
    if (b.size() >= 5 && quint8(b[0]) == 0x11) g << le16At(b, 3);
  return g;
}

TEST_F(RideProgram, RidesAPowerARampAndASlopeLegToTheEndWhileTheWallClockJumps) {
  // A workout in watts: 60 s at 150 W, a ramp 150 -> 250 W, 60 s at 4 %.
  auto e = std::make_unique<TExercise>();
  e->name = "Three legs";
  e->sportType = "Road";
  e->filename = dir.path() + "/data/Three legs.sptx";
  TSequence* seq = e->addSequence();
  for (int i = 0; i < 3; ++i) seq->addLeg()->duration = 60;
  seq->legList[0]->levelRatio = 150;
  seq->legList[1]->levelRatio = 150;
  seq->legList[1]->levelRatioEnd = 250;
  seq->legList[2]->levelRatio = 100;
  seq->legList[2]->levelResistance = 4;
  e->saveAs(context.folders.appPath, context.folders.appPathRef, QString(), QString());
  context.configList.storeStringValue("ExerciseFile", e->filename);
  meter->setPower(200);

  ride->activate();
  TRideState& state = ride->state();
  ASSERT_TRUE(state.exercise);
  ASSERT_TRUE(runUntil([&] { return ride->standIn()->connectFinished(); }))
      << log().filter("Rider 1").join("\n").toStdString();
  ASSERT_TRUE(runUntil([&] { return ride->standIn()->power(0).initialised && state.lastWatt[0] > 0; }))
      << state.lastWatt[0].load() << " " << ride->standIn()->power(0).exists;
  ride->row().btPlay()->click();
  ASSERT_TRUE(context.toolTimer.exerciseTimerEnabled);

  run(30000, 250);
  wallShift = -3600000;  // the wall clock is set back an hour
  run(30000, 250);
  EXPECT_EQ(state.curLegNr, 1);
  wallShift = 86400000;  // and a day forward
  run(60000, 250);
  EXPECT_EQ(state.curLegNr, 2);
  run(61000, 250);
  EXPECT_FALSE(context.toolTimer.exerciseTimerEnabled) << "the workout's end stops the ride";

  const QStringList lines = log();
  EXPECT_TRUE(lines.contains("set CurLegNr: 1"));
  EXPECT_TRUE(lines.contains("set CurLegNr: 2"));
  EXPECT_TRUE(lines.contains("finishExercise"));
  EXPECT_TRUE(lines.filter("very big timer step").isEmpty());
  // Each leg's power, the ramp in steps between, then the slope's first 2 % step.
  const QList<int> watts = targetPowers(bike->controlPointLog());
  ASSERT_FALSE(watts.isEmpty());
  EXPECT_EQ(watts.first(), 150);
  int rampSteps = 0;
  for (int w : watts)
    if (w > 150 && w < 250) ++rampSteps;
  EXPECT_GE(rampSteps, 10) << "a step every 3 s over the ramp";
  const QList<int> g = grades(bike->controlPointLog());
  ASSERT_FALSE(g.isEmpty());
  EXPECT_EQ(g.first(), 200);
  // The journal has a position line for each leg begun.
  QFile file(context.folders.appPathRef + "myTrainings/Rider1.sptt.tmp");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList records = QString::fromUtf8(file.readAll()).split("\r\n");
  EXPECT_FALSE(records.filter(QRegularExpression("^I\\|1\\|0\\|0\\|")).isEmpty());
  EXPECT_FALSE(records.filter(QRegularExpression("^I\\|2\\|0\\|0\\|")).isEmpty());
}

}  // namespace
