// A runner on a simulated treadmill, the ride as the program wires it: the
// treadmill stands in rider 1's trainer and power slots, Play waits for the
// belt's ten-second count-down on the tool timer, the treadmill follows the
// workout's target pace, and when the runner sets another speed on the
// machine the watt header of his panel says how far he is off the target.

#include "model/rider/rider_list.h"
#include "platform/ble/sim_trainers.h"
#include "ride_slots_rig.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// A run of one leg at the threshold pace, then one at 110 % of it.
QString runWorkout() {
  auto leg = [](int ratio) {
    return "<leg><level>S</level><levelRatio>" + QString::number(ratio) +
           "</levelRatio><duration>10:00</duration><targetMeter>-1</targetMeter><rpm>0</rpm>"
           "<bpm>0</bpm><bpmDefault>false</bpmDefault><comment>Run</comment></leg>";
  };
  return "<?xml version=\"1.0\" ?>\n<Spindora><SpindoraExercise><name>Tempo Run</name>"
         "<version>6</version><sportType>Run</sportType><exerciseLevel>BEGINNER</exerciseLevel>"
         "<exerciseType>ENDURANCE</exerciseType><maxLevelRatioDisplay>150</maxLevelRatioDisplay>"
         "<ratioExercise>true</ratioExercise><sequence><name>Main</name><loops>1</loops>" +
         leg(100) + leg(110) + "</sequence></SpindoraExercise></Spindora>\n";
}

class RunnerOnATreadmill : public RideOnSlots, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    // The runner's threshold pace is 5:00 min/km; with inSeconds his panel
    // shows the difference to the target pace, else the share of it.
    context.riderList = std::make_unique<TRiderList>();
    auto rider = std::make_unique<TRider>();
    rider->riderID = "{Runner}";
    rider->name = "Runner";
    rider->typeStr = "Run";
    rider->wattAdjustMode = inSeconds();
    auto details = std::make_unique<TRiderDetails>();
    details->ftp = 300;
    details->maxBPM = 185;
    details->weight = 680;
    details->height = 1750;
    rider->riderDetailsList.push_back(std::move(details));
    context.riderList->push_back(std::move(rider));
    context.shell.finishedFormActivated = true;
    RideOnSlots::SetUp();
    mill = sim->addPeripheral(std::make_unique<TSimFtmsTreadmill>(0xC0FFEE000021, "SIM Treadmill"));
  }
  bool inSeconds() const { return GetParam(); }

  // The treadmill in rider 1's trainer and power slots, as the connections
  // hand it over: the machine's control is asked for.
  void connectTreadmill() {
    treadmill = connectToSlots(mill, mill, "Run");
    ASSERT_NE(treadmill, nullptr);
    EXPECT_TRUE(treadmill->isTreadmill);
    const auto lock = connections->deviceSlots().readLock();
    treadmill->init();
  }

  TRiderGrid& grid() { return context.riderGrid1; }
  QString commands() const {
    QStringList hex;
    for (const QByteArray& b : mill->controlPointLog()) hex << QString::fromLatin1(b.toHex());
    return hex.join(' ');
  }
  QString paceText() { return grid().get(TRiderGrid::power, TRiderGrid::current).textX; }

  TSimFtmsTreadmill* mill = nullptr;
  TBluetoothLETrainer* treadmill = nullptr;
};

TEST_P(RunnerOnATreadmill, TheBeltWaitsForTheCountdownFollowsThePaceAndTheHeaderShowsTheDifference) {
  const QString file = context.folders.appPathRef + "TempoRun.sptx";
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(runWorkout().toUtf8());
  }
  context.configList.storeStringValue("ExerciseFile", file);
  ride->activate();
  ASSERT_TRUE(ride->state().exercise);
  ASSERT_TRUE(ride->state().runDisplay);
  ASSERT_NO_FATAL_FAILURE(connectTreadmill());
  ASSERT_TRUE(runUntil([&] { return ride->devices().trainer(0).initialised; }));
  ride->row().btPlay()->click();
  // The belt needs its ten seconds: the count-down shows, nothing runs yet.
  runTimer(1000);
  EXPECT_TRUE(context.toolTimer.inPreRestartPhase1 || context.toolTimer.inPreRestartPhase2)
      << log().filter(QRegularExpression("Play|Prestart|reat|ountdown")).join("\n").toStdString();
  EXPECT_FALSE(mill->running());
  const QStringList shown = countdownsUntilTheRideRuns(15000);
  ASSERT_TRUE(context.toolTimer.exerciseTimerEnabled);
  EXPECT_TRUE(mill->running());
  // The box counted the seconds down and went once the belt ran.
  EXPECT_TRUE(shown.contains("9") && shown.contains("5") && shown.contains("1")) << qPrintable(shown.join(' '));
  EXPECT_TRUE(ride->view().countdownText().isEmpty());
  // 5:00 min/km is 12 km/h on the belt; the panel shows the pace.
  ASSERT_TRUE(runTimerUntil([&] { return std::abs(mill->speedKmh() - 12.0) < 0.05; }))
      << mill->speedKmh() << " " << commands().toStdString() << "\n"
      << log().filter("reat").join("\n").toStdString();
  ASSERT_TRUE(runTimerUntil([&] { return paceText().startsWith("5:00"); })) << qPrintable(paceText());
  runTimer(11000);
  EXPECT_TRUE(grid().wattInfo().isEmpty()) << qPrintable(grid().wattInfo());

  // The runner speeds the belt up to 13.3 km/h by hand: 4:31 min/km against 5:00.
  mill->setBeltSpeed(13.3);
  const QString expected = inSeconds() ? "-0:29" : "111%";
  ASSERT_TRUE(runTimerUntil([&] { return grid().wattInfo() == expected; }, 25000))
      << qPrintable(grid().wattInfo()) << " pace " << qPrintable(paceText());
  EXPECT_TRUE(paceText().startsWith("4:31")) << qPrintable(paceText());
  // The treadmill device keeps the pace and the speed (0.1 km/h) it runs.
  EXPECT_EQ(treadmill->currentResistance, 133);
  EXPECT_EQ(treadmill->currentWatt, 271);
}

INSTANTIATE_TEST_SUITE_P(ShareOrSeconds, RunnerOnATreadmill, ::testing::Bool());

}  // namespace
