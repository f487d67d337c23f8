#pragma once
// The ride as the program wires it with the device connections and the
// library: rider 1's trainer and power meter in the connections' slots (one
// Bluetooth manager for the program), the loader's current workout, the
// worker's rows, the simulated world moved on a manual clock.

#include "app/connections/connections_controller.h"
#include "app/layout/main_layout.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/ride/view/ride_program.h"
#include "ride_context.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "devices/bluetooth_le_power.h"
#include "devices/bluetooth_le_trainer.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "model/workout/exercise.h"
#include "platform/ble/sim_peripherals.h"
#include "qt_print.h"
#include "test_paths.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

inline constexpr auto kWait = std::chrono::seconds(60);

class RideOnSlots : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    mlog::init(TAppFormats::myFormatSettings(), dir.path() + "/20261212_1200_Spindora.log", "1011",
               false);
    context.folders.appPath = dir.path() + "/install/";
    context.folders.appPathRef = dir.path() + "/data/";
    QDir().mkpath(context.folders.appPathRef);
    auto backend = std::make_unique<TSimBleBackend>(clock);
    sim = backend.get();
    bike = sim->addPeripheral(std::make_unique<TSimFtmsTrainer>(0xC0FFEE000011, "SIM Smart Trainer"));
    meter = sim->addPeripheral(std::make_unique<TSimPowerMeter>(0xC0FFEE000012, "SIM Power Meter"));
    meter->setPower(0);
    context.bleBackend = std::move(backend);
    TMyBluetoothLE::clearDiscoveredServicesList();
    clock.setSleepHook([this](int) { sim->tick(); });
    window = std::make_unique<TSpindoraF>(context.questions, context.start);
    layout = std::make_unique<TMainLayout>(*window, context.shell, context.questions,
                                           [this] { return clock.nowMs(); });
    toolTimer = std::make_unique<TShellToolTimer>(context.toolTimer, context.questions,
                                                  context.deferredActions, &timerClock);
    connections = std::make_unique<TConnectionsController>(
        TConnectionsController::TParts{*context.bleBackend, context.updateLabelList,
                                       context.enableCheckBoxList, context.riderGrid1,
                                       context.riderGrid2, &context.deviceList},
        &clock);
    // The program's wiring: power while the ride waits presses Play.
    connections->processor().ride.pressPlay = [this] { context.deferredActions.post(6, "btPlay"); };
    TLoaderHooks hooks;
    hooks.rideRunning = [this] { return ride && ride->state().buttons.stopEnabled; };
    hooks.displayInitExercise = [this](bool, bool) {
      if (ride) ride->workoutChanged();
    };
    // As the program: the ride lets go of a workout the loader deletes.
    hooks.exerciseFreed = [this](const TExercise* freed) {
      if (ride) ride->exerciseFreed(freed);
    };
    loader = std::make_unique<TExerciseLoader>(library, hooks);
    TRideProgram::TLinks links;
    links.connections = connections.get();
    links.worker = &toolTimer->worker();
    links.workout.current = [this] { return loader->exercise(); };
    links.workout.loadFile = [this](const QString& file) { loader->loadFile(file); };
    links.workout.loadImported = [this](std::unique_ptr<TExercise> e, bool askWarmUp) {
      TLoadFlags flags;
      flags.askWarmUp = askWarmUp;
      loader->loadImported(std::move(e), flags);
    };
    addLinks(links);
    ride = std::make_unique<TRideProgram>(
        TRideProgram::TDeps{context, context.riderGrid1, context.riderGrid2, *window, *layout, toolTimer->dispatcher(), nullptr, clock,
                            [this] { return clock.nowMs(); }, [this] { return clock.nowMs(); }, true},
        std::move(links));
    window->show();
  }
  void TearDown() override {
    clock.setSleepHook({});
    connections->close();
    ride.reset();
    loader.reset();
    connections.reset();
    toolTimer.reset();
    layout.reset();
    window.reset();
    mlog::prepareFree();
  }

  // What a fixture adds to the ride's links before the ride is made.
  virtual void addLinks(TRideProgram::TLinks& /*links*/) {}

  // Rider 1's trainer and power meter set up (on a thread, as the
  // connections do) and put into his slots.
  void connectRider1() { ASSERT_NE(connectToSlots(bike, meter, "Road"), nullptr); }

  // The machine in rider 1's trainer slot and the one in his power slot (a
  // treadmill can be both); the trainer device, or null on a failure.
  TBluetoothLETrainer* connectToSlots(TSimPeripheral* trainerDevice, TSimPeripheral* powerDevice,
                                      const QString& sportType) {
    TMyBluetoothManager& manager = connections->manager();
    EXPECT_TRUE(manager.enableLE());
    connections->service().startWork();
    sim->startScan(1000, {});
    manager.addDiscovered(trainerDevice);
    if (powerDevice != trainerDevice) manager.addDiscovered(powerDevice);
    TDeviceSlots& deviceSlots = connections->deviceSlots();
    auto trainer = std::make_unique<TBluetoothLETrainer>(
        &manager, trainerDevice->identifier(), TDeviceSlots::controls(1, TSlotKind::trainer).statusLabel,
        deviceSlots.statusSink(), TProvider::STANDARD);
    auto power = std::make_unique<TBluetoothLEPower>(
        &manager, powerDevice->identifier(), TDeviceSlots::controls(1, TSlotKind::power).statusLabel,
        deviceSlots.statusSink(), TProvider::STANDARD);
    power->sportType = sportType;
    auto setUp = std::async(std::launch::async, [&] {
      return trainer->GetServiceAndCharacteristics() && power->GetServiceAndCharacteristics();
    });
    const bool answered = runUntil([&] {
      return setUp.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    EXPECT_TRUE(answered);
    if (!answered || !setUp.get()) {
      ADD_FAILURE() << "the devices' set-up failed";
      return nullptr;
    }
    TBluetoothLETrainer* made = trainer.get();
    deviceSlots.setDevice(1, TSlotKind::trainer, std::move(trainer));
    deviceSlots.setDevice(1, TSlotKind::power, std::move(power));
    return made;
  }

  // The simulated world moves on by ms; the devices' values are served and
  // the main thread's hand-overs and deferred actions run.
  void step(qint64 ms) {
    clock.advance(ms);
    sim->tick();
    TBluetoothLEValueList& queue = connections->service().list();
    const auto all = [](const TBluetoothLEValue&) { return true; };
    TMainThread::waitFor([&] { return queue.count() == 0 && queue.waitWhileInWork(all, 0); },
                         std::chrono::seconds(10));
    QCoreApplication::processEvents();
    context.deferredActions.process();
  }
  // Moves the simulated world on; the tool timer's ride clock and the
  // display worker run as the program runs them.
  void run(qint64 ms, qint64 stepMs = 100) {
    for (qint64 t = 0; t < ms; t += stepMs) {
      step(stepMs);
      if (context.toolTimer.exerciseTimerEnabled) ride->clockTick();
      toolTimer->worker().riderDisplayTimer();
    }
  }
  // The world moves on with the whole tool timer, count-downs included, as
  // the program's timer runs it.
  void runTimer(qint64 ms) {
    for (qint64 t = 0; t < ms; t += 100) {
      step(100);
      toolTimer->dispatcher().toolTimerTimer();
    }
  }
  bool runTimerUntil(const std::function<bool()>& done, qint64 limitMs = 60000) {
    for (qint64 t = 0; t < limitMs; t += 100) {
      if (done()) return true;
      runTimer(100);
    }
    return done();
  }
  bool runUntil(const std::function<bool()>& done) {
    return TMainThread::waitFor(
        [&] {
          run(100);
          return done();
        },
        kWait);
  }
  // Runs the tool timer until the ride's clock runs; the countdown box's
  // texts on the way, each once.
  QStringList countdownsUntilTheRideRuns(qint64 limitMs) {
    QStringList shown;
    const bool started = runTimerUntil(
        [&] {
          const QString text = ride->view().countdownText();
          if (!text.isEmpty() && !shown.contains(text)) shown << text;
          return context.toolTimer.exerciseTimerEnabled.load();
        },
        limitMs);
    EXPECT_TRUE(started) << "the ride did not start; the box showed " << qPrintable(shown.join(' '));
    return shown;
  }
  QStringList log() const { return logMessages(mlog::filename()); }

  // The tool timer reads the same manual clock as the ride and the devices.
  struct TRigTimerClock : IToolTimerClock {
    TManualBleClock& clock;
    explicit TRigTimerClock(TManualBleClock& c) : clock(c) {}
    qint64 nowMs() override { return clock.nowMs(); }
    void sleepMs(qint64 ms) override { clock.advance(ms); }
  };

  QTemporaryDir dir;
  TManualBleClock clock{1765540800000};
  TRigTimerClock timerClock{clock};
  TRideTestContext context;
  TSimBleBackend* sim = nullptr;
  TSimFtmsTrainer* bike = nullptr;
  TSimPowerMeter* meter = nullptr;
  std::unique_ptr<TSpindoraF> window;
  std::unique_ptr<TMainLayout> layout;
  std::unique_ptr<TShellToolTimer> toolTimer;
  std::unique_ptr<TConnectionsController> connections;
  TExerciseLibrary library{{}};
  std::unique_ptr<TExerciseLoader> loader;
  std::unique_ptr<TRideProgram> ride;
};
