// A ride through the real program's window on an X server, driven by the
// controls a rider sees: the first start on an empty data root, the Rider
// tab with the simulated devices, a workout chosen and ridden, the training
// stored and shown. The ride's clock is the test's: the test moves it, so a
// ride of minutes takes a few seconds and load only slows it down.

#include "app/display/exercise_chart_view.h"
#include "ride_window_rig.h"
#include "ui/status_form.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_end_to_end_window {

RIDE_WINDOW_SCREENS("ride_end_to_end");

// The second of the ride at which the rider took his lap, and the seconds
// of the ride's clock from Play to Stop.
int lapAtSecond = -1;
qint64 rideSpan = 0;

// The trainer's last target power reaches watts (within a rounding).
void expectTarget(int watts) {
  EXPECT_TRUE(waitUntil([&] { return std::abs(trainer()->targetPower() - watts) <= 1.5; }))
      << "target " << trainer()->targetPower() << " W, expected " << watts << " W";
}

// Rider 1's ramp from 50 % to 75 % of FTP 250 over 10 minutes: 125 W at
// second 0, 3.75 W more per minute.
int rampWatts(int second) { return int(std::lround(125 + 62.5 * second / 600.0)); }

// Play in ERG: the trainer's target follows the ramp; a pause that holds
// the ride's time.
void rideWorkout(const TWindowView& view) {
  ASSERT_NE(trainer(), nullptr);
  // The ride starts once the pedals turn (the simulated rider pedals).
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  const qint64 startedMs = rideClock.elapsedMs;
  EXPECT_EQ(trainer()->mode(), TSimFtmsTrainer::TMode::erg);
  expectTarget(rampWatts(0));
  screenshot(view.window, "riding");
  // Play brought the ride's tabs, the trainings page first.
  ASSERT_TRUE(waitUntil([&] {
    auto* open = view.find<QWidget>("btTrainingsOpen");
    return open && open->isVisible();
  }));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 120));
  expectTarget(rampWatts(120));
  // The rider's gauge raises the target (10 W or 10 %, as the profile
  // adjusts) and lowers it back to the ramp.
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1DoubleUp"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  EXPECT_TRUE(waitUntil([&] { return trainer()->targetPower() > rampWatts(goneSeconds(view)) + 5; }))
      << "target " << trainer()->targetPower() << " W";
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1DoubleDown"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  expectTarget(rampWatts(goneSeconds(view)));
  // The set-up overlay's ERG/SIM switch puts the trainer on the slope and
  // back on the target power.
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1SetupBt"));
  const qsizetype beforeSim = trainer()->controlPointLog().size();
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1ERGSIM"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  EXPECT_TRUE(waitUntil([] { return trainer()->mode() == TSimFtmsTrainer::TMode::sim; }));
  // A flat road: the rider leads from there with his gears.
  EXPECT_EQ(trainerCommands(beforeSim).filter("grade"), QStringList{"grade 0"});
  EXPECT_EQ(trainer()->gradePercent(), 0.0);
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1ERGSIM"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  EXPECT_TRUE(waitUntil([] { return trainer()->mode() == TSimFtmsTrainer::TMode::erg; }));
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1SetupExit"));
  expectTarget(rampWatts(goneSeconds(view)));

  // The rider's table view, with the "+10 W" and "-10 W" buttons above the
  // grid and his Lap (Auto Lap is off for him); a click on the grid brings
  // the gauge back.
  ASSERT_NO_FATAL_FAILURE(showTableView(view, 1));
  EXPECT_TRUE(view.find<QWidget>("btLap1")->isVisible());
  ASSERT_NO_FATAL_FAILURE(view.click("btWattPlus1"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  EXPECT_TRUE(waitUntil([&] { return trainer()->targetPower() > rampWatts(goneSeconds(view)) + 5; }))
      << "target " << trainer()->targetPower() << " W";
  ASSERT_NO_FATAL_FAILURE(view.click("btWattMinus1"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  expectTarget(rampWatts(goneSeconds(view)));
  screenshot(view.window, "table_view");
  // The rider's Lap beside his values closes his lap now.
  lapAtSecond = goneSeconds(view);
  ASSERT_NO_FATAL_FAILURE(view.click("btLap1"));
  ASSERT_NO_FATAL_FAILURE(showGaugeView(view, 1));

  // Paused, the ride's clock moves while the ride's time does not.
  ASSERT_NO_FATAL_FAILURE(view.click("btPause"));
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("btPlay")->isEnabled(); }));
  const int pausedAt = goneSeconds(view);
  rideClock.elapsedMs += 30000;
  // A few ticks of the tool timer: a moved clock would show by now.
  waitUntil([] { return false; }, 500);
  EXPECT_EQ(goneSeconds(view), pausedAt);
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  // Four minutes in all: six seconds went with the gauge's and the
  // table's controls.
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 114));
  expectTarget(rampWatts(goneSeconds(view)));
  screenshot(view.window, "ride");
  rideSpan = (rideClock.elapsedMs - startedMs) / 1000;
}

// A click on the chart's first bar describes its leg and selects its row in
// the workout editor's legs grid; a click on
// the box hides it. The start page holds the riders' workout-of-the-day
// boxes, empty without a plan.
void clickFirstBar(const TWindowView& view) {
  auto* chart = view.find<TExerciseChartView>("rExercise");
  ASSERT_NE(chart, nullptr);
  const TChartShape* bar = chart->geometry().find("RECT_0_0_0");
  ASSERT_NE(bar, nullptr);
  QTest::mouseClick(chart, Qt::LeftButton, {},
                    QPoint(int(bar->x + bar->width / 2), chart->height() - 2));
  auto* box = view.find<QWidget>("mNextInfo");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  const QString log = QString::fromUtf8(fileBytes(mlog::filename()));
  EXPECT_TRUE(log.contains("Select row 0"));
  // The workout editor's legs grid follows: its first leg row.
  auto* legs = view.find<QTableView>("sgExercise");
  ASSERT_NE(legs, nullptr);
  ASSERT_EQ(legs->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(legs->selectionModel()->selectedRows().front().row(), 0);
  QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
  EXPECT_FALSE(box->isVisible());
  for (const char* name : {"iWizardWorkoutRider1", "iWizardWorkoutRider2"}) {
    auto* preview = view.find<QWidget>(name);
    ASSERT_NE(preview, nullptr) << name;
    // The preview lies in its rider's box on the start page.
    EXPECT_EQ(preview->parentWidget()->objectName(),
              QString(name).replace("iWizardWorkoutRider", "rWizardRider"));
    EXPECT_FALSE(preview->isVisible());
  }
}

// The modules of the program mapped into this process now.
QStringList mappedModules() {
  QFile maps("/proc/self/maps");
  if (!maps.open(QIODevice::ReadOnly)) return {"/proc/self/maps unreadable"};
  QStringList found;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const int slash = line.lastIndexOf('/');
    const QString file = QString::fromUtf8(line.mid(slash + 1));
    if (slash >= 0 && file.startsWith("spindora-") && file.endsWith(".so") && !found.contains(file)) found << file;
  }
  return found;
}

void rideThroughTheWindow(TSpindoraF& window) {
  const TWindowView view{window};
  {
    SCOPED_TRACE("first start");
    firstStart(view);
    if (::testing::Test::HasFatalFailure()) return;
    // A start loads no module but the network's, which the start's update
    // check loads on its worker: the devices' back ends and the media and
    // web engines come when first used.
    QStringList modules = mappedModules();
    modules.removeAll("spindora-net.so");
    EXPECT_EQ(modules, QStringList());
    // The rider takes his lap himself below.
    untickAutoLap(view, 1);
    if (::testing::Test::HasFatalFailure()) return;
  }
  {
    SCOPED_TRACE("devices");
    searchDevices(view);
    screenshot(window, "devices");
    if (::testing::Test::HasFatalFailure()) return;
  }
  {
    SCOPED_TRACE("workout");
    chooseWorkout(view);
    screenshot(window, "workout");
    if (::testing::Test::HasFatalFailure()) return;
  }
  {
    SCOPED_TRACE("bar click");
    clickFirstBar(view);
    if (::testing::Test::HasFatalFailure()) return;
  }
  {
    SCOPED_TRACE("ride");
    rideWorkout(view);
    if (::testing::Test::HasFatalFailure()) return;
  }
  {
    SCOPED_TRACE("store");
    // Four minutes ridden.
    TFitCheckResult fit;
    stopAndStore(view, 240000.0, &fit);
    if (::testing::Test::HasFatalFailure()) return;
    expectOneRecordPerSecond(fit, rideSpan);
    // The Lap closed the first lap where the rider took it; the second ran
    // to the end.
    const QJsonArray laps = fit.list("lapMesgs");
    ASSERT_EQ(laps.size(), 2);
    EXPECT_NEAR(laps[0].toObject()["totalTimerTime"].toDouble(), lapAtSecond * 1000.0, 2000.0);
    EXPECT_NEAR(laps[1].toObject()["totalTimerTime"].toDouble(), (240 - lapAtSecond) * 1000.0, 2000.0);
    EXPECT_EQ(fileBytes(storedTraining(".sptt")).count("<lap>"), 2);
    // The trainings page: a row per lap, numbered, under the total.
    const QAbstractItemModel& grid = *view.find<QTableView>("sgTrainingLaps")->model();
    QStringList numbered;
    for (int row = 0; row < grid.rowCount(); ++row) {
      bool number = false;
      grid.index(row, 0).data().toString().toInt(&number);
      if (number) numbered << grid.index(row, 0).data().toString();
    }
    EXPECT_EQ(numbered, (QStringList{"1", "2"}));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// What the start showed while the window's pages were built (when the
// layout was made) and the status windows painted over the whole start.
struct TStartShown {
  bool windowShown = false;
  bool pagesShown = true;
  QString statusText;
  int statusPaints = 0;
  // Each status window painted, once, and the texts painted by the first.
  QList<const QObject*> statuses;
  QStringList firstTexts;
};

class TStartWatch : public QObject {
public:
  explicit TStartWatch(TStartShown& shown) : shown(shown) { qApp->installEventFilter(this); }
  ~TStartWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* status = event->type() == QEvent::Paint ? dynamic_cast<TStatusF*>(watched) : nullptr;
    if (!status) return false;
    if (!shown.statuses.contains(status)) shown.statuses << status;
    if (shown.statuses.first() == status) shown.firstTexts << status->lStatus->text();
    return false;
  }
  TStartShown& shown;
};

TEST(RideEndToEnd, ARiderRidesAWorkoutThroughTheWindow) {
  TStartShown start;
  TStartWatch watch(start);
  EXPECT_EQ(runRideProgram(rideThroughTheWindow, {}, [&start](TProgramHooks& hooks) {
              hooks.layoutMade = [&start](TMainLayout&) {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                  auto* window = dynamic_cast<TSpindoraF*>(top);
                  if (!window) continue;
                  start.windowShown = window->isVisible();
                  start.pagesShown = window->rootLayout()->isVisible();
                  auto* status = window->findChild<TStatusF*>("StatusF", Qt::FindDirectChildrenOnly);
                  if (status && status->isVisible()) start.statusText = status->lStatus->text();
                }
                start.statusPaints = start.statuses.size();
              };
            }),
            0);
  // The window is on the screen before its pages are built, the first
  // activation's status painted over it; the activation reports on it.
  EXPECT_TRUE(start.windowShown);
  EXPECT_FALSE(start.pagesShown);
  EXPECT_EQ(start.statusText, "0% Initialize Spindora");
  EXPECT_EQ(start.statusPaints, 1);
  EXPECT_TRUE(start.firstTexts.contains("100% Initialized Spindora")) << start.firstTexts.join(", ").toStdString();
}

}  // namespace ride_end_to_end_window
