// The exercise panel in the real window while a workout is ridden on the
// simulated trainer, wired as the program wires it: the library's loader
// reads a workout file with a ramp, a slope leg and a route, the ride
// engine rides it on the tool timer (an injected clock), and the panel's
// position line, done line, times, leg gauge, target texts and
// next-information box follow. Screenshots at two moments go to screens/.

#include "../ride/ftms_grades.h"
#include "app/display/exercise_chart_view.h"
#include "app/display/exercise_panel.h"
#include "app/program/ride_display_wiring.h"
#include "app/display/widget_progress.h"
#include "app/layout/main_layout.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/ride/view/ride_program.h"
#include "app/program/app_context.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "model/rider/rider.h"
#include "model/training/training_upload_list.h"
#include "platform/ble/sim_peripherals.h"
#include "test_shot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& name, const QString& text) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

// A climb of six steps of 111 m and 20 s each, 5 m up per step.
QString routeGpx() {
  QString points;
  for (int i = 0; i < 7; ++i)
    points += QString("<trkpt lat=\"%1\" lon=\"14.0\"><ele>%2</ele><time>2025-06-01T10:%3:%4Z</time>"
                      "</trkpt>\n")
                  .arg(46.0 + i * 0.001, 0, 'f', 3)
                  .arg(300 + i * 5)
                  .arg(i * 20 / 60, 2, 10, QChar('0'))
                  .arg(i * 20 % 60, 2, 10, QChar('0'));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\" "
         "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>Climb</name><trkseg>\n" +
         points + "</trkseg></trk></gpx>\n";
}

QString leg(const QString& level, int ratio, int ratioEnd, int slope, const QString& duration,
            const QString& comment) {
  return "<leg><level>" + level + "</level><levelRatio>" + QString::number(ratio) +
         "</levelRatio><levelRatioEnd>" + QString::number(ratioEnd) + "</levelRatioEnd>" +
         (slope > -99 ? "<levelResistance>" + QString::number(slope) + "</levelResistance>" : QString()) +
         "<duration>" + duration + "</duration><targetMeter>-1</targetMeter><rpm>0</rpm><bpm>0</bpm>"
         "<bpmDefault>false</bpmDefault><comment>" + comment + "</comment></leg>";
}

// A ramp of 5 min, a 4 % climb of 4 min and the route.
QString workoutSptx(const QString& route) {
  return "<?xml version=\"1.0\" ?>\n<Spindora><SpindoraExercise><name>Ramp climb route</name>"
         "<version>6</version><sportType>Road</sportType><exerciseLevel>BEGINNER</exerciseLevel>"
         "<exerciseType>ENDURANCE</exerciseType><maxLevelRatioDisplay>150</maxLevelRatioDisplay>"
         "<ratioExercise>true</ratioExercise>"
         "<sequence><name>Ramp</name><loops>1</loops>" +
         leg("S", 50, 75, -99, "05:00", "Power rises") +
         "</sequence><sequence><name>Climb</name><loops>1</loops>" +
         leg("M", 80, -1, 4, "04:00", "4 % climb") +
         "</sequence><sequence><name>Route</name><loops>1</loops><gpxData>" + route +
         "</gpxData><gpxOffset>0</gpxOffset>" + leg("S", 50, -1, -99, "02:00", "") +
         "</sequence></SpindoraExercise></Spindora>\n";
}

// The tool timer on the test's clock.
class TTestTimerClock : public IToolTimerClock {
public:
  explicit TTestTimerClock(TManualBleClock& clock) : clock(clock) {}
  qint64 nowMs() override { return clock.nowMs(); }
  void sleepMs(qint64) override {}

private:
  TManualBleClock& clock;
};

class RideScreen : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Connection lines at debug level: the trainer's writes are logged.
    mlog::init(TAppFormats::myFormatSettings(), dir.path() + "/20261212_1100_Spindora.log", "1011",
               false);
    context.folders.appPath = dir.path() + "/install/";
    context.folders.appPathRef = dir.path() + "/data/";
    QDir().mkpath(context.folders.appPathRef);
    context.shell.finishedFormActivated = true;
    // Rider 1 closes a lap at each new leg.
    context.riderList = std::make_unique<TRiderList>();
    auto rider = std::make_unique<TRider>();
    rider->riderID = "{Rider1}";
    rider->name = "Rider 1";
    rider->typeStr = "Road";
    rider->autoLap = true;
    auto details = std::make_unique<TRiderDetails>();
    details->ftp = 250;
    details->maxBPM = 180;
    details->weight = 750;
    details->height = 1800;
    rider->riderDetailsList.push_back(std::move(details));
    context.riderList->push_back(std::move(rider));

    auto backend = std::make_unique<TSimBleBackend>(clock);
    sim = backend.get();
    bike = sim->addPeripheral(std::make_unique<TSimFtmsTrainer>(0xC0FFEE000001, "SIM Smart Trainer"));
    meter = sim->addPeripheral(std::make_unique<TSimPowerMeter>(0xC0FFEE000002, "SIM Power Meter"));
    meter->setPower(200);
    context.bleBackend = std::move(backend);
    TMyBluetoothLE::clearDiscoveredServicesList();
    clock.setSleepHook([this](int) { sim->tick(); });

    window = std::make_unique<TSpindoraF>(context.questions, context.start);
    window->resize(1366, 768);
    layout = std::make_unique<TMainLayout>(*window, context.shell, context.questions,
                                           [this] { return clock.nowMs(); });
    toolTimer = std::make_unique<TShellToolTimer>(context.toolTimer, context.questions,
                                                  context.deferredActions, &timerClock);
    // The deferred-action worker runs from the first activation on.
    context.toolTimer.riderDisplayEnabled = true;
    TExerciseDisplayHooks panelHooks;
    panelHooks.relayout = [this] { layout->commit(); };
    panel = std::make_unique<TExercisePanel>(
        layout->store(), layout->adapter(), window->rootLayout(), toolTimer->worker(), uploads,
        [this] { return clock.nowMs(); }, [this] { return loader ? loader->exercise() : nullptr; },
        panelHooks);
    TLoaderHooks hooks;
    hooks.rideRunning = [this] { return ride && ride->state().buttons.stopEnabled; };
    // As main() wires it.
    hooks.displayInitExercise = [this](bool interactive, bool) {
      panel->display().displayInitExercise(loader->exercise());
      if (!ride) return;
      ride->workoutChanged(interactive);
      panel->display().displayExerciseProgress();
    };
    loader = std::make_unique<TExerciseLoader>(library, hooks);
    TRideProgram::TLinks links;
    links.worker = &toolTimer->worker();
    links.workout.current = [this] { return loader->exercise(); };
    links.workout.loadFile = [this](const QString& file) { loader->loadFile(file); };
    ride = std::make_unique<TRideProgram>(
        TRideProgram::TDeps{context, context.riderGrid1, context.riderGrid2, *window, *layout, toolTimer->dispatcher(), nullptr, clock,
                            [this] { return clock.nowMs(); }, [this] { return clock.nowMs(); }, true},
        std::move(links));
    wiring = std::make_unique<TRideDisplayWiring>(
        *panel, *ride, toolTimer->dispatcher(), context.toolTimer, [this] { return clock.nowMs(); },
        TRideDisplayWiring::windowControls(*window));
    // Controls that must rest while a ride runs: a button and the play
    // files' "Play" in their context menu.
    newWorkout = new QPushButton("New", window->rootLayout());
    newWorkout->setObjectName("btExerciseNew");
    auto* playFilesMenu = new QMenu(window->rootLayout());
    playFile = playFilesMenu->addAction("Play");
    playFile->setObjectName("playfilesPopupPlay");
    window->show();
    QApplication::processEvents();
    layout->store().setRect("pWorkouts", {120, 0, 1246, 768});
  }
  void TearDown() override {
    clock.setSleepHook({});
    wiring.reset();
    ride.reset();
    loader.reset();
    panel.reset();
    toolTimer.reset();
    layout.reset();
    window.reset();
    mlog::prepareFree();
  }

  // Moves the simulated world on by ms in tool-timer ticks.
  void run(qint64 ms, qint64 stepMs = 250) {
    for (qint64 t = 0; t < ms; t += stepMs) {
      clock.advance(stepMs);
      sim->tick();
      waitForTheQueue();
      QCoreApplication::processEvents();
      toolTimer->dispatcher().toolTimerTimer();
      context.deferredActions.process();
    }
  }
  void waitForTheQueue() {
    TBluetoothLEValueList& queue = ride->standIn()->service().list();
    const auto all = [](const TBluetoothLEValue&) { return true; };
    TMainThread::waitFor([&] { return queue.count() == 0 && queue.waitWhileInWork(all, 0); },
                         std::chrono::seconds(10));
  }
  bool runUntil(const std::function<bool()>& done) {
    return TMainThread::waitFor(
        [&] {
          run(250);
          return done();
        },
        std::chrono::seconds(60));
  }
  void screenshot(const QString& name) {
    const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(sptest::TTestShot::save(window->grab(), folder + "/ride_screen_" + name + ".png"));
  }
  QString text(const QString& label) const { return panel->display().headerText(label); }

  QTemporaryDir dir;
  TManualBleClock clock{1765537200000};
  TTestTimerClock timerClock{clock};
  TAppContext context;
  TSimBleBackend* sim = nullptr;
  TSimFtmsTrainer* bike = nullptr;
  TSimPowerMeter* meter = nullptr;
  std::unique_ptr<TSpindoraF> window;
  std::unique_ptr<TMainLayout> layout;
  std::unique_ptr<TShellToolTimer> toolTimer;
  TTrainingUploadList uploads;
  TExerciseLibrary library{{}};
  std::unique_ptr<TExercisePanel> panel;
  std::unique_ptr<TExerciseLoader> loader;
  std::unique_ptr<TRideProgram> ride;
  std::unique_ptr<TRideDisplayWiring> wiring;
  QPushButton* newWorkout = nullptr;
  QAction* playFile = nullptr;
};

}  // namespace

TEST_F(RideScreen, RidingARampASlopeAndARouteMovesThePanelsLinesTimesAndTexts) {
  const QString route = context.folders.appPathRef + "climb.gpx";
  writeFile(route, routeGpx());
  const QString file = context.folders.appPathRef + "Ramp climb route.sptx";
  writeFile(file, workoutSptx(route));
  context.configList.storeStringValue("ExerciseFile", file);
  ride->activate();
  TRideState& state = ride->state();
  ASSERT_TRUE(state.exercise) << "the workout under ExerciseFile";
  ASSERT_TRUE(state.exercise->containsGPXParts());
  ASSERT_TRUE(state.exercise->sequenceList[2]->gpxList);
  QApplication::processEvents();

  // The chart: the ramp, the climb's bar, the route's profile and a grid
  // line at 10 minutes; the header shows the route's totals.
  TExerciseDisplay& display = panel->display();
  ASSERT_TRUE(display.panel()->isVisible());
  const TExerciseChartGeometry& chart = display.chart()->geometry();
  const TChartShape* ramp = chart.find("RECT_0_0_0");
  ASSERT_NE(ramp, nullptr);
  EXPECT_GE(ramp->heightEnd, 0);
  ASSERT_NE(chart.find("RECT_1_0_0"), nullptr);
  EXPECT_GT(chart.shapes.size(), 3u) << "route polygons after the two bars";
  EXPECT_EQ(chart.grid.size(), 1u);
  EXPECT_TRUE(chart.routeMode);
  EXPECT_EQ(text("lNextInfo"), "667m+9:00min ");
  EXPECT_EQ(text("lTimeLeg"), "05:00");
  EXPECT_EQ(text("lWattLeg"), "50-75%");

  // The simulated trainer and power meter, then Play; the route is ridden by time.
  ASSERT_TRUE(runUntil([&] { return ride->standIn()->connectFinished(); }));
  ASSERT_TRUE(runUntil([&] { return ride->standIn()->power(0).initialised && state.lastWatt[0] > 0; }));
  ride->row().btPlay()->click();
  ASSERT_TRUE(runUntil([&] {
    context.questions.processShowPending();
    return context.questions.modalFollowUpYes() == 24;
  }));
  context.questions.btQuestionYesClick();
  ASSERT_TRUE(context.toolTimer.exerciseTimerEnabled);
  ASSERT_EQ(state.useOfGPXData, 0);
  EXPECT_FALSE(newWorkout->isEnabled());
  EXPECT_FALSE(playFile->isEnabled());

  // First moment: two minutes into the ramp.
  run(120000);
  const double width = display.chart()->width();
  EXPECT_NEAR(display.progress().durationLineX(), width * 120 / 660, width / 660 + 1);
  ASSERT_EQ(display.progress().doneLines().lines.size(), 1u);
  EXPECT_NEAR(display.progress().doneLines().lines[0]->width, width * 120 / 660, width / 660 + 1);
  EXPECT_EQ(text("lGoneTimeExercise"), "02:00");
  EXPECT_EQ(text("lResTimeExercise"), "-09:00");
  EXPECT_EQ(text("lGoneTimeLeg"), "02:00");
  EXPECT_EQ(text("lResTimeLeg"), "-03:00");
  EXPECT_EQ(display.legGauge()->value(), 40);
  QApplication::processEvents();
  screenshot("ramp");

  // Five seconds before the climb its description shows.
  run(176000);
  EXPECT_TRUE(display.nextInfoVisible());
  ASSERT_FALSE(display.nextInfoLines().isEmpty());
  EXPECT_TRUE(display.nextInfoLines().front().startsWith("2.1 Climb:"))
      << qPrintable(display.nextInfoLines().join('|'));

  // Second moment: 40 s into the climb; the box has gone after its 10 s.
  run(44000);
  ASSERT_EQ(state.curSeqNr, 1);
  EXPECT_FALSE(display.nextInfoVisible());
  EXPECT_NEAR(display.progress().durationLineX(), width * 340 / 660, width / 660 + 1);
  EXPECT_EQ(text("lWattLeg"), QString::fromUtf8("Ʌ4%"));
  EXPECT_EQ(text("lTimeLeg"), "04:00");
  EXPECT_EQ(text("lGoneTimeLeg"), "00:40");
  EXPECT_EQ(text("lResTimeLeg"), "-03:20");
  EXPECT_EQ(display.legGauge()->value(), 16);
  EXPECT_EQ(display.legGauge()->circleFillColor().rgba(),
            TLeg::getLegLevelColorX(int(TLegLevel::M)));
  // The slope start in steps of 2 % on the trainer, led by the worker.
  const QList<int> g = ftmsGrades(bike->controlPointLog());
  ASSERT_GE(g.size(), 2);
  EXPECT_EQ(g.mid(0, 2), (QList<int>{200, 400}));

  // The new leg closed the ramp's lap; the climb's lap has its target.
  const TTraining& training = *state.rider1().training;
  {
    TTrainingGuard guard(training.mutex());
    ASSERT_EQ(training.lapList.size(), 2u);
    EXPECT_EQ(training.lapList[1]->targetWatt, 200);
  }
  QApplication::processEvents();
  screenshot("climb");

  // Into the route: its time runs on the route's position.
  run(205000);
  ASSERT_EQ(state.curSeqNr, 2);
  EXPECT_NEAR(display.progress().durationLineX(), width * 545 / 660, width / 660 + 1);
  EXPECT_EQ(text("lTimeLeg"), "02:00");
  // A click beside the bars shows the route view in the chart's place; a
  // click on it gives the chart back.
  EXPECT_FALSE(display.routeView()->isVisible());
  display.rExerciseClick();
  QApplication::processEvents();
  EXPECT_TRUE(display.routeView()->isVisible());
  EXPECT_FALSE(display.chart()->isVisible());
  EXPECT_FALSE(display.routeView()->geometry().shapes.empty());
  screenshot("route");
  display.gpxRectClick();
  EXPECT_TRUE(display.chart()->isVisible());
  // The workout's end gives the rested controls back.
  EXPECT_FALSE(newWorkout->isEnabled());
  run(120000);
  EXPECT_FALSE(context.toolTimer.exerciseTimerEnabled);
  EXPECT_TRUE(newWorkout->isEnabled());
  EXPECT_TRUE(playFile->isEnabled());
}
