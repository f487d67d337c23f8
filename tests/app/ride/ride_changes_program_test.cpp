// Changing a running ride in the window as the program wires it: rider 1's
// simulated trainer, power meter and heart-rate belt in the connections'
// slots, the ride screen with its controls, the keys of the window, the
// tool timer's ride clock and the display worker on an injected clock. What
// the rider does reaches the trainer's control point and the crash journal.

#include "app/display/exercise_display.h"
#include "app/display/exercise_panel.h"
#include "app/display/rider_display.h"
#include "app/program/ride_display_wiring.h"
#include "app/ride/view/ride_change_controls.h"
#include "app/ride/view/ride_shortcut_ports.h"
#include "devices/bluetooth_le_heartbeat.h"
#include "model/rider/rider_list.h"
#include "model/training/training_upload_list.h"
#include "model/workout/workout_math.h"
#include "ride_slots_rig.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>

#include <future>

namespace {

// The target powers of FTMS "set target power" (0x05) and the grades of the
// indoor-bike simulation (0x11, 0.01 %) in the trainer's control-point log.
QList<int> powers(const QList<QByteArray>& log) {
  QList<int> p;
  for (const QByteArray& b : log)
    if (b.size() == 3 && quint8(b[0]) == 0x05) p << qint16(quint8(b[1]) | (quint8(b[2]) << 8));
  return p;
}
QList<int> sentGrades(const QList<QByteArray>& log) {
  QList<int> g;
  for (const QByteArray& b : log)
    if (b.size() >= 5 && quint8(b[0]) == 0x11) g << qint16(quint8(b[3]) | (quint8(b[4]) << 8));
  return g;
}

void writeFile(const QString& name, const QString& text) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

QString leg(int ratio, const QString& duration, const QString& bpm) {
  return "<leg><level>S</level><levelRatio>" + QString::number(ratio) +
         "</levelRatio><duration>" + duration + "</duration><targetMeter>-1</targetMeter>"
         "<rpm>0</rpm><bpm>" + bpm + "</bpm><bpmDefault>false</bpmDefault><comment>Leg</comment></leg>";
}

// Two legs at 50 % and 110 % of the FTP; heartRate: the legs follow 75 to
// 80 % of the maximum heart rate.
QString workoutSptx(bool heartRate) {
  const QString bpm = heartRate ? "75-80" : "0";
  return "<?xml version=\"1.0\" ?>\n<Spindora><SpindoraExercise><name>Changes</name>"
         "<version>6</version><sportType>Road</sportType><exerciseLevel>BEGINNER</exerciseLevel>"
         "<exerciseType>ENDURANCE</exerciseType><maxLevelRatioDisplay>150</maxLevelRatioDisplay>"
         "<ratioExercise>true</ratioExercise>" +
         QString(heartRate ? "<bpmErg>true</bpmErg>" : "") + "<sequence><name>Main</name><loops>1</loops>" +
         leg(50, "10:00", bpm) + leg(110, "05:00", bpm) + "</sequence></SpindoraExercise></Spindora>\n";
}

class RideChangesInTheWindow : public RideOnSlots {
protected:
  void SetUp() override {
    // Rider 1 steps in watts on the current target.
    context.riderList = std::make_unique<TRiderList>();
    auto rider = std::make_unique<TRider>();
    rider->riderID = "{Rider1}";
    rider->name = "Rider 1";
    rider->typeStr = "Road";
    rider->wattAdjustMode = true;
    rider->wattAdjustScope = true;
    auto details = std::make_unique<TRiderDetails>();
    details->ftp = 250;
    details->maxBPM = 180;
    details->weight = 750;
    details->height = 1800;
    rider->riderDetailsList.push_back(std::move(details));
    context.riderList->push_back(std::move(rider));
    context.shell.finishedFormActivated = true;
    RideOnSlots::SetUp();
    belt = sim->addPeripheral(std::make_unique<TSimHeartRateBelt>(0xC0FFEE000013, "SIM Belt"));
    window->resize(1366, 768);
    // The ride screen: the exercise panel on the ride, the riders' views,
    // the play bar with the jump buttons, the rider panels' controls.
    TExerciseDisplayHooks hooks;
    hooks.relayout = [this] { layout->relayoutRideScreen(); };
    panel = std::make_unique<TExercisePanel>(
        layout->store(), layout->adapter(), window->rootLayout(), toolTimer->worker(), uploads,
        [this] { return clock.nowMs(); }, [this] { return loader ? loader->exercise() : nullptr; },
        hooks);
    riders = std::make_unique<TRiderDisplay>(*window, context.riderGrid1, context.riderGrid2);
    riders->place(layout->store(), layout->adapter());
    display = std::make_unique<TRideDisplayWiring>(
        *panel, *ride, toolTimer->dispatcher(), context.toolTimer, [this] { return clock.nowMs(); },
        [this](const TControlId& id) { return window->findChild<QWidget*>(id); });
    panel->display().placedByLayout = true;
    TRideScreenLinks links;
    links.panel = panel->display().panel();
    links.riders = {&riders->view(1), &riders->view(2)};
    links.facts = [] {
      TRideFacts facts;
      facts.workoutLoaded = true;
      facts.chartRiders = 1;
      facts.riders[0].assigned = true;
      return facts;
    };
    links.pExerciseParent = [this] { return pExerciseParent; };
    links.ridersTakingPart = [] { return std::array<bool, 2>{true, false}; };
    layout->attachRideScreen(std::move(links));
    controls = std::make_unique<TRideChangeControls>(
        *ride, [this](const TControlId& id) { return window->findChild<QWidget*>(id); },
        TRideChangeControls::TLinks{{}, &layout->store(), [this] { layout->relayoutRideScreen(); }});
    shortcuts = std::make_unique<TShortcuts>(rideShortcutPorts(*window, *layout, *ride, {}));
    window->setKeyUpHandler([this](int key, Qt::KeyboardModifiers modifiers) {
      shortcuts->FormKeyUp(key, modifiers);
    });
    window->show();
    layout->store().setVisible("pWorkouts", false);
    QApplication::processEvents();
  }
  void TearDown() override {
    window->setKeyUpHandler({});
    shortcuts.reset();
    controls.reset();
    display.reset();
    clock.setSleepHook({});
    connections->close();
    ride.reset();
    riders.reset();
    panel.reset();
    RideOnSlots::TearDown();
  }

  // Rider 1's devices in his slots (the belt too), the workout, Play.
  void startRide(bool heartRate) {
    const QString file = context.folders.appPathRef + "Changes.sptx";
    writeFile(file, workoutSptx(heartRate));
    context.configList.storeStringValue("ExerciseFile", file);
    ride->activate();
    ASSERT_TRUE(ride->state().exercise);
    connectRider1();
    TDeviceSlots& deviceSlots = connections->deviceSlots();
    auto heart = std::make_unique<TBluetoothLEHeartbeat>(
        &connections->manager(), belt->identifier(), TDeviceSlots::controls(1, TSlotKind::bpm).statusLabel,
        deviceSlots.statusSink(), TProvider::STANDARD);
    connections->manager().addDiscovered(belt);
    ASSERT_TRUE(heart->GetServiceAndCharacteristics());
    deviceSlots.setDevice(1, TSlotKind::bpm, std::move(heart));
    ASSERT_TRUE(runUntil([&] { return ride->devices().trainer(0).initialised; }));
    meter->setPower(150);
    ride->row().btPlay()->click();
    ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }));
    // The ride panel fills the window (the library hidden, as its hide
    // button leaves it).
    layout->moveExercisePanelToLayout(pExerciseParent);
    layout->store().setVisible("pExercise", true);
    layout->store().setVisible("pWorkouts", false);
    layout->relayoutRideScreen();
    QApplication::processEvents();
  }
  QList<int> trainerPowers() const { return powers(bike->controlPointLog()); }
  bool trainerGot(int watt) {
    return runUntil([&] { return !trainerPowers().isEmpty() && trainerPowers().last() == watt; });
  }
  void keyUp(int key) {
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &release);
  }
  // A click on an image as the mouse gives it.
  void clickImage(const QString& id) {
    auto* image = window->findChild<QWidget*>(id);
    ASSERT_NE(image, nullptr) << qPrintable(id);
    const QPointF centre(image->width() / 2.0, image->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, image->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, image->mapToGlobal(centre),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &press);
    QApplication::sendEvent(image, &release);
  }
  QPushButton* button(const QString& id) const { return window->findChild<QPushButton*>(id); }

  TSimHeartRateBelt* belt = nullptr;
  TTrainingUploadList uploads;
  std::unique_ptr<TExercisePanel> panel;
  std::unique_ptr<TRiderDisplay> riders;
  std::unique_ptr<TRideDisplayWiring> display;
  std::unique_ptr<TRideChangeControls> controls;
  std::unique_ptr<TShortcuts> shortcuts;
  QString pExerciseParent;
};

TEST_F(RideChangesInTheWindow, KeysButtonsErgSimAndStepForwardReachTheTrainerAndTheJournal) {
  startRide(false);
  TRideState& state = ride->state();
  ASSERT_TRUE(trainerGot(125)) << "50 % of 250 W";

  // The Up key presses rider 1's up image: 1 W more.
  QPushButton* plus = button("btWattPlus1");
  ASSERT_NE(plus, nullptr);
  EXPECT_TRUE(plus->isEnabled());
  EXPECT_EQ(plus->text(), "+10 W");
  keyUp(Qt::Key_Up);
  ASSERT_TRUE(trainerGot(126));
  // "+10 W".
  plus->click();
  ASSERT_TRUE(trainerGot(136));
  EXPECT_EQ(context.riderGrid1.get(TRiderGrid::power, TRiderGrid::target).value, 136);

  // The set-up image opens the overlay; its ERG/SIM switch: a flat road at once.
  clickImage("btRider1SetupBt");
  QPushButton* ergSim = button("btRider1ERGSIM");
  ASSERT_NE(ergSim, nullptr);
  EXPECT_TRUE(ergSim->isVisible());
  const qsizetype before = sentGrades(bike->controlPointLog()).size();
  ergSim->click();
  EXPECT_TRUE(state.rider1().forceSIMMode);
  ASSERT_TRUE(runUntil([&] { return sentGrades(bike->controlPointLog()).size() > before; }));
  EXPECT_EQ(sentGrades(bike->controlPointLog()).last(), 0);
  EXPECT_EQ(context.riderGrid1.riderHeader(), "SIM");
  EXPECT_EQ(context.riderGrid1.wattInfo(), "Ʌ 0%");
  EXPECT_EQ(plus->text(), "+1% Ʌ");
  // Back to ERG: the target again at once.
  const qsizetype powersBefore = trainerPowers().size();
  ergSim->click();
  ASSERT_TRUE(runUntil([&] { return trainerPowers().size() > powersBefore; }));
  EXPECT_EQ(trainerPowers().last(), 136);
  EXPECT_EQ(context.riderGrid1.riderHeader(), "ERG");
  button("btRider1SetupExit")->click();
  EXPECT_FALSE(ergSim->isVisible());

  // Step Forward: the next leg, its target, and a "W" line in the journal.
  run(2000);
  clickImage("btStepForward");
  EXPECT_EQ(state.curLegNr, 1);
  ASSERT_TRUE(trainerGot(275)) << "110 % of 250 W";
  const QString journal = state.rider1().training->crashFilename;
  QFile file(journal);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(journal);
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains("\nW|")) << qPrintable(text.right(400));
}

// Counts the changes a paint makes to a widget: tool tips, enabled states,
// palettes, texts.
class TChangeCounter : public QObject {
public:
  int changes = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ToolTipChange:
      case QEvent::EnabledChange:
      case QEvent::PaletteChange:
      case QEvent::FontChange:
        ++changes;
        break;
      default:
        break;
    }
    return false;
  }
};

TEST_F(RideChangesInTheWindow, EachControlIsSearchedForOnceAndAnUnchangedPaintTouchesNoWidget) {
  startRide(false);
  ASSERT_TRUE(trainerGot(125));
  // The same controls, with the window's search counted.
  controls.reset();
  std::map<QString, int> searches;
  controls = std::make_unique<TRideChangeControls>(
      *ride,
      [this, &searches](const TControlId& id) {
        ++searches[id];
        return window->findChild<QWidget*>(id);
      },
      TRideChangeControls::TLinks{{}, &layout->store(), [this] { layout->relayoutRideScreen(); }});
  run(5000);
  ASSERT_FALSE(searches.empty());
  for (const auto& [id, count] : searches)
    if (window->findChild<QWidget*>(id)) EXPECT_EQ(count, 1) << qPrintable(id);
    else ADD_FAILURE() << "searched for a control the window does not have: " << qPrintable(id);

  // Two paints with nothing changed between them: the second sets nothing.
  TChangeCounter counter;
  const QStringList watched = {"btWattPlus1", "btRider1Up", "btRider1Play", "btRider1Pause", "btQuickPlus10",
                               "btStepForward"};
  for (const QString& id : watched)
    if (QWidget* w = window->findChild<QWidget*>(id)) w->installEventFilter(&counter);
  controls->refresh();
  counter.changes = 0;
  controls->refresh();
  EXPECT_EQ(counter.changes, 0);

  // A change still shows at once: the rider's own pause.
  ride->pause().btRiderPlayClick(0);
  controls->refresh();
  EXPECT_GT(counter.changes, 0);
  EXPECT_EQ(button("btRider1Play")->toolTip(), "Resume training for rider 1");
  for (const QString& id : watched)
    if (QWidget* w = window->findChild<QWidget*>(id)) w->removeEventFilter(&counter);
}

TEST_F(RideChangesInTheWindow, AHeartRateWorkoutNudgesTheTargetFromTheBelt) {
  belt->setHeartRate(130);
  startRide(true);
  ASSERT_TRUE(trainerGot(125));
  // The first check comes a minute after the leg's start: 140 is the target
  // (75 to 80 % of 180), 130 is 10 too low.
  run(61000, 250);
  ASSERT_TRUE(trainerGot(128));
  EXPECT_TRUE(log().contains("BPMERG: to low (140 vs 130)"));
  // In the dead band nothing more changes.
  belt->setHeartRate(142);
  run(12000);
  EXPECT_TRUE(log().contains("BPMERG: fine (140 vs 142)"));
  EXPECT_EQ(trainerPowers().last(), 128);
}

}  // namespace

namespace {

// One leg of 200 W for every rider (no FTP in the way), then a second.
QString twoHundredWattsSptx() {
  return "<?xml version=\"1.0\" ?>\n<Spindora><SpindoraExercise><name>Shares</name>"
         "<version>6</version><sportType>Road</sportType><exerciseLevel>BEGINNER</exerciseLevel>"
         "<exerciseType>ENDURANCE</exerciseType><maxLevelRatioDisplay>150</maxLevelRatioDisplay>"
         "<ratioExercise>false</ratioExercise><sequence><name>Main</name><loops>1</loops>" +
         leg(200, "10:00", "0") + leg(150, "05:00", "0") + "</sequence></SpindoraExercise></Spindora>\n";
}

// Both riders on the Rider tab's panels: rider 2 rides on a power meter of
// his own in his slot and steps in watts like rider 1.
class TwoRidersInTheWindow : public RideChangesInTheWindow {
protected:
  void addLinks(TRideProgram::TLinks& links) override {
    auto ben = std::make_unique<TRider>();
    ben->riderID = "{Rider2}";
    ben->name = "Rider Two";
    ben->typeStr = "Road";
    ben->wattAdjustMode = true;
    ben->wattAdjustScope = true;
    auto details = std::make_unique<TRiderDetails>();
    details->ftp = 200;
    ben->riderDetailsList.push_back(std::move(details));
    context.riderList->push_back(std::move(ben));
    links.riderOfPanel = [this](int panel) { return (*context.riderList)[size_t(panel)].get(); };
  }

  void startBoth() {
    const QString file = context.folders.appPathRef + "Shares.sptx";
    writeFile(file, twoHundredWattsSptx());
    context.configList.storeStringValue("ExerciseFile", file);
    ride->activate();
    ASSERT_TRUE(ride->state().exercise);
    connectRider1();
    meter2 = sim->addPeripheral(std::make_unique<TSimPowerMeter>(0xC0FFEE000014, "SIM Power Meter 2"));
    connections->manager().addDiscovered(meter2);
    TDeviceSlots& deviceSlots = connections->deviceSlots();
    auto power = std::make_unique<TBluetoothLEPower>(
        &connections->manager(), meter2->identifier(), TDeviceSlots::controls(2, TSlotKind::power).statusLabel,
        deviceSlots.statusSink(), TProvider::STANDARD);
    power->sportType = "Road";
    auto setUp = std::async(std::launch::async, [&] { return power->GetServiceAndCharacteristics(); });
    ASSERT_TRUE(runUntil([&] { return setUp.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_TRUE(setUp.get());
    deviceSlots.setDevice(2, TSlotKind::power, std::move(power));
    ASSERT_TRUE(runUntil([&] { return ride->devices().trainer(0).initialised && ride->devices().power(1).initialised; }));
    pedal(150);
    ride->row().btPlay()->click();
    ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }));
    ASSERT_TRUE(ride->state().rider2().training) << "rider 2 rides on his power meter";
    ASSERT_TRUE(trainerGot(200));
  }
  void pedal(double watt) {
    meter->setPower(watt);
    if (meter2) meter2->setPower(watt);
  }
  TRiderGrid& grid(int rider) { return rider == 1 ? context.riderGrid1 : context.riderGrid2; }
  // The rider's table cell (column 1: power; row 1 current, 3 lap) as painted.
  quint32 tableColour(int rider, int row) {
    riders->displayRiderGridVal();  // the worker's row 39
    return riders->view(rider).grid()->item(row, 1)->background().color().rgba();
  }

  TSimPowerMeter* meter2 = nullptr;
};

TEST_F(TwoRidersInTheWindow, CurrentAndLapCellsAndTheRingTakeTheColoursOfTheirShareOfTheTarget) {
  ASSERT_NO_FATAL_FAILURE(startBoth());
  // Rider 1's gauge names his mode and himself.
  riders->displayRiderGridVal();
  auto* name = riders->view(1).gauge()->findChild<QLabel*>("lRider1Name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "ERG - Rider 1");
  for (int rider : {1, 2}) {
    riders->view(rider).rRiderClick();  // no FTP on the view: the table at once
    ASSERT_TRUE(grid(rider).tableVisible);
  }
  const struct {
    int watt;
    quint32 colour;
  } shares[] = {{180, 0xFFFFFF00}, {200, 0xFF32CD32}, {230, 0xFF00BFFF}};  // 90, 100, 115 %
  for (int target : {200, 210}) {
    if (target == 210) {
      // "+10 W" on each rider's current target: the colours follow it.
      for (const char* plus : {"btWattPlus1", "btWattPlus2"}) {
        QPushButton* b = button(plus);
        ASSERT_NE(b, nullptr) << plus;
        EXPECT_EQ(b->text(), "+10 W");
        b->click();
      }
      ASSERT_TRUE(trainerGot(210));
    }
    for (const auto& share : shares) {
      const int watt = roundEven(share.watt / 200.0 * target);
      SCOPED_TRACE(QString("%1 W of %2 W").arg(watt).arg(target).toStdString());
      pedal(watt);
      run(4000);
      for (int rider : {1, 2}) {
        SCOPED_TRACE(rider);
        const TRiderGridCell current = grid(rider).get(TRiderGrid::power, TRiderGrid::current);
        EXPECT_EQ(current.value, watt);
        EXPECT_EQ(current.color, qint64(share.colour));
        EXPECT_EQ(tableColour(rider, 1), share.colour);
        // The lap's mean of every value so far, against the same target.
        const TRiderGridCell lap = grid(rider).get(TRiderGrid::power, TRiderGrid::lap);
        ASSERT_GT(lap.value, 0);
        EXPECT_EQ(lap.color, qint64(TRiderGrid::percentColor(roundEven(lap.value * 100.0 / target))));
        EXPECT_EQ(tableColour(rider, 3), quint32(lap.color));
      }
    }
  }
  // The gauge: both rings take the gauge colour of a value with a target.
  for (int rider : {1, 2}) {
    riders->view(rider).sgRiderClick();
    ASSERT_FALSE(grid(rider).tableVisible);
  }
  run(3000);
  riders->displayRiderGridVal();
  for (int rider : {1, 2}) {
    SCOPED_TRACE(rider);
    TRiderGridView& view = riders->view(rider);
    EXPECT_EQ(grid(rider).get(TRiderGrid::power, TRiderGrid::current).color, qint64(TRiderGrid::kGaugeColor));
    EXPECT_EQ(view.ringIn()->circleFillColor().rgba(), TRiderGrid::kGaugeColor);
    EXPECT_EQ(view.ringOut()->circleFillColor().rgba(), TRiderGrid::kGaugeColor);
  }
}

bool trainingPaused(const TTraining& t) {
  TTrainingGuard guard(t.mutex());
  return t.isPause;
}

TEST_F(TwoRidersInTheWindow, ARidersOwnPauseStopsOnlyHimAndItsButtonsShowIt) {
  ASSERT_NO_FATAL_FAILURE(startBoth());
  // Both rider panels are shown, as the ride screen tells the program.
  ride->setRiderPanelsShown({true, true});
  controls->refresh();
  TRideState& state = ride->state();
  QPushButton* own = button("btRider1Play");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->text(), "||");
  EXPECT_TRUE(own->isEnabled());
  EXPECT_EQ(own->toolTip(), "Pause training for rider 1");

  own->click();
  EXPECT_TRUE(trainingPaused(*state.rider1().training));
  EXPECT_FALSE(trainingPaused(*state.rider2().training));
  EXPECT_EQ(own->text(), ">>");
  EXPECT_TRUE(own->isEnabled());
  EXPECT_EQ(own->toolTip(), "Resume training for rider 1");
  EXPECT_EQ(window->findChild<QWidget*>("btRider1Pause")->property("picture").toString(), "PlayRound");
  // The clock and rider 2 ride on.
  const double before = state.exerciseDurationGonePlanned;
  run(5000);
  EXPECT_TRUE(context.toolTimer.exerciseTimerEnabled.load());
  EXPECT_GE(state.exerciseDurationGonePlanned, before + 4.0);
  EXPECT_TRUE(trainingPaused(*state.rider1().training));
  EXPECT_FALSE(trainingPaused(*state.rider2().training));

  // The image on his gauge resumes him; the trainer gets the leg's target.
  const qsizetype sent = trainerPowers().size();
  clickImage("btRider1Pause");
  EXPECT_FALSE(trainingPaused(*state.rider1().training));
  EXPECT_EQ(own->text(), "||");
  ASSERT_TRUE(runUntil([&] { return trainerPowers().size() > sent; }));
  EXPECT_EQ(trainerPowers().last(), 200);
}

// Both riders on trainers of their own; rider 2's FTP is unknown. The
// workout's legs all name a resistance for riding in SIM.
struct TPanelsCase {
  const char* name;
  std::array<bool, 2> panelsShown;
  int questionCode;  // 59: no FTP, ride by the shifter; 93: ERG or SIM
  int useLevelResistanceAlt;
};

class TwoTrainersAtTheStart : public RideChangesInTheWindow,
                              public ::testing::WithParamInterface<TPanelsCase> {
protected:
  void addLinks(TRideProgram::TLinks& links) override {
    auto second = std::make_unique<TRider>();
    second->riderID = "{Rider2}";
    second->name = "Rider Two";
    second->typeStr = "Road";
    second->riderDetailsList.push_back(std::make_unique<TRiderDetails>());  // FTP 0
    context.riderList->push_back(std::move(second));
    links.riderOfPanel = [this](int panel) { return (*context.riderList)[size_t(panel)].get(); };
  }
  void connectRider2Trainer() {
    bike2 = sim->addPeripheral(std::make_unique<TSimFtmsTrainer>(0xC0FFEE000015, "SIM Smart Trainer 2"));
    connections->manager().addDiscovered(bike2);
    TDeviceSlots& deviceSlots = connections->deviceSlots();
    auto trainer = std::make_unique<TBluetoothLETrainer>(
        &connections->manager(), bike2->identifier(),
        TDeviceSlots::controls(2, TSlotKind::trainer).statusLabel, deviceSlots.statusSink(),
        TProvider::STANDARD);
    auto setUp = std::async(std::launch::async, [&] { return trainer->GetServiceAndCharacteristics(); });
    ASSERT_TRUE(runUntil([&] { return setUp.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_TRUE(setUp.get());
    deviceSlots.setDevice(2, TSlotKind::trainer, std::move(trainer));
  }
  TSimFtmsTrainer* bike2 = nullptr;
};

TEST_P(TwoTrainersAtTheStart, TheUnknownFtpCheckLooksAtTheTrainersOfTheShownPanels) {
  QString workout = workoutSptx(false);
  workout.replace("<comment>", "<levelResistanceAlt1>2</levelResistanceAlt1><comment>");
  const QString file = context.folders.appPathRef + "Shifter.sptx";
  writeFile(file, workout);
  context.configList.storeStringValue("ExerciseFile", file);
  ride->activate();
  ASSERT_TRUE(ride->state().exercise);
  ASSERT_TRUE(ride->state().exercise->containsLevelResistanceAlt());
  ASSERT_NO_FATAL_FAILURE(connectRider1());
  ASSERT_NO_FATAL_FAILURE(connectRider2Trainer());
  ASSERT_TRUE(runUntil([&] { return ride->devices().trainer(0).initialised; }));
  // The panels the ride screen shows, as it tells the program.
  ride->setRiderPanelsShown(GetParam().panelsShown);
  ride->row().btPlay()->click();
  run(500);
  context.questions.processShowPending();
  EXPECT_EQ(context.questions.modalFollowUpYes(), GetParam().questionCode);
  EXPECT_EQ(ride->state().useLevelResistanceAlt, GetParam().useLevelResistanceAlt);
  EXPECT_FALSE(context.toolTimer.exerciseTimerEnabled.load()) << "the ride waits for the answer";
}

INSTANTIATE_TEST_SUITE_P(Panels, TwoTrainersAtTheStart,
                         ::testing::Values(TPanelsCase{"BothShown", {true, true}, 59, 2},
                                           TPanelsCase{"Rider1Only", {true, false}, 93, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
