// The riders' live values in the real window on an X server: the seeded
// connections file's rider 1 with its stored simulated trainer, connected at
// the first activation, the trainer's power on rider 1's gauge and, after a
// click, in the table with the share of FTP; screenshots go to screens/.

#include "app/layout/main_layout.h"
#include "app/program/app_context.h"
#include "model/rider/rider_list.h"
#include "app/shell/page_controller.h"
#include "app/program/ride_values_wiring.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "platform/ant/ant_receiver_factory.h"
#include "platform/ble/ble_backend_factory.h"
#include "window_waits.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

const QString kFixture = QStringLiteral(SPINDORA_FIXTURES_DIR "/Spindora.spcc");

}  // namespace

// The program's window on the Rider tab over a seeded connections file, the
// tool timer running.
struct TRideWindow {
  TAppContext context;
  std::unique_ptr<TShellToolTimer> toolTimer;
  std::unique_ptr<TSpindoraF> window;
  std::unique_ptr<TMainLayout> layout;
  std::unique_ptr<TRideValuesWiring> wiring;
  std::unique_ptr<TTabWidgetView> tabView;
  std::unique_ptr<TPageController> pages;

  explicit TRideWindow(const QString& fixture) {
    context.bleBackend = createBleBackend(true);
    context.antReceiver = createSimulatedAntReceiver();
    context.performanceInfo = std::make_unique<TPerformanceInfo>();
    context.riderList = std::make_unique<TRiderList>();
    EXPECT_EQ(context.riderList->read(fixture, QDir::tempPath() + "/", TAppFormats::myFormatSettings(), false),
              "");
    context.connectionList = std::make_unique<TConfigList>();
    context.connectionList->read(fixture);
    toolTimer = std::make_unique<TShellToolTimer>(context.toolTimer, context.questions, context.deferredActions);
    window = std::make_unique<TSpindoraF>(context.questions, context.start);
    window->resize(1366, 768);
    layout = std::make_unique<TMainLayout>(*window, context.shell, context.questions,
                                           [] { return QDateTime::currentMSecsSinceEpoch(); });
    wiring = std::make_unique<TRideValuesWiring>(context, *toolTimer, *window, layout->store(), layout->adapter());
    window->show();
    QApplication::processEvents();
    // The Rider tab as the side menu's Profile entry opens it.
    context.shell.finishedFormActivated = true;
    tabView = std::make_unique<TTabWidgetView>(window->tabControl());
    pages = std::make_unique<TPageController>(layout->store(), *tabView, false);
    pages->setChanged([this] { layout->commit(); });
    layout->createSideMenu(*pages, {}, false, false);
    pages->setMenu(layout->menu());
    pages->initTabs();
    pages->showTabControl("connections;bpm;bpm2;connections2;zones", "connections", true);
    layout->chain().checkFormResize(nullptr, true);
    QApplication::processEvents();
    toolTimer->dispatcher().setToolTimerInterval();
    EXPECT_EQ(context.toolTimer.maxRiderDisplayTime, 250);
    toolTimer->start(50, context.performanceInfo.get());
    // The first activation switches the deferred-action worker on.
    context.toolTimer.riderDisplayEnabled = true;
    wiring->firstActivation();
  }
  void close() {
    wiring->close();
    toolTimer->stop();
  }
};

TEST(RideValuesInTheWindow, TheSimulatedTrainersPowerReachesRiderOnesGaugeAndTable) {
  TRideWindow rig(kFixture);
  TAppContext& context = rig.context;
  TSpindoraF& window = *rig.window;
  TRideValuesWiring& wiring = *rig.wiring;
  TRiderGridView& rider1 = wiring.display().view(1);
  EXPECT_EQ(rider1.ftp, 250);
  auto* value = rider1.gauge()->findChild<QLabel*>("lRider1Value1");
  ASSERT_NE(value, nullptr);
  ASSERT_TRUE(waitUntil([&] { return value->text().toInt() > 0; })) << "no power on the gauge";
  EXPECT_TRUE(rider1.gauge()->isVisible());
  EXPECT_GT(rider1.ringIn()->value(), 0);
  EXPECT_TRUE(rider1.ringFTP()->isVisible());
  EXPECT_EQ(context.connectionsController->deviceSlots().slot(1, TSlotKind::trainer).state.load(),
            TDeviceState::connected);
  EXPECT_TRUE(context.connectionsController->deviceSlots().slot(1, TSlotKind::power).servedByTrainer);
  // The slot controls show it too, through the pending lists.
  auto* trainerStatus = window.findChild<QLabel*>("lConnectionsTrainer1Status");
  auto* trainerName = window.findChild<QLabel*>("lConnectionsTrainer1");
  auto* trainerBox = window.findChild<QAbstractButton*>("cbConnectionsTrainer1");
  ASSERT_TRUE(trainerStatus && trainerName && trainerBox);
  ASSERT_TRUE(waitUntil([&] { return trainerStatus->text().startsWith("connected"); }))
      << trainerStatus->text().toStdString();
  EXPECT_EQ(trainerName->text(), "SIM Smart Trainer [C0FFEE000001]");
  EXPECT_TRUE(trainerBox->isChecked());
  EXPECT_TRUE(trainerBox->isEnabled());
  // Item 0 names the trainer; the battery level may follow as item 2.
  EXPECT_EQ(window.findChild<QLabel*>("lConnectionsPower1Status")->text().section('/', 0, 0),
            "connected to C0FFEE000001");
  screenshot(window, "ride_values_", "gauge");

  // Gauge -> percent texts -> table with watts and the share of FTP.
  rider1.rRiderClick();
  rider1.rRiderClick();
  ASSERT_TRUE(rider1.tableShown());
  const QRegularExpression wattShare("^(\\d+)-(\\d+)" + QString(QChar(0x066A)) + "$");
  QTableWidgetItem* cell = rider1.grid()->item(1, 1);
  ASSERT_TRUE(waitUntil([&] { return wattShare.match(cell->text()).hasMatch(); })) << cell->text().toStdString();
  const auto match = wattShare.match(cell->text());
  EXPECT_EQ(match.captured(2).toInt(), qRound(match.captured(1).toInt() * 100.0 / 250));
  // The table is painted again by the worker's runs.
  const qint64 runs = context.performanceInfo->entry("RiderDisplay-Timer")->counter;
  ASSERT_TRUE(waitUntil([&] { return context.performanceInfo->entry("RiderDisplay-Timer")->counter >= runs + 4; }));
  screenshot(window, "ride_values_", "table");

  rig.close();
  EXPECT_TRUE(context.connectionsController->connectFinished());
  EXPECT_FALSE(context.connectionsController->service().started() &&
               context.connectionsController->service().list().count() > 0);
}

TEST(RideValuesInTheWindow, SearchNewFindsAndConnectsTheSimulatedDevices) {
  const QString root = QDir::tempPath() + "/spindora_search_" + QString::number(QCoreApplication::applicationPid());
  QDir().mkpath(root);
  const QString file = root + "/Spindora.spcc";
  QFile::remove(file);
  ASSERT_TRUE(QFile::copy(QStringLiteral(SPINDORA_FIXTURES_DIR "/search/Spindora.spcc"), file));
  QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  TRideWindow rig(file);
  TAppContext& context = rig.context;
  // The start switches the deferred-action worker on, as the program does.
  context.toolTimer.riderDisplayEnabled = true;
  TSpindoraF& window = *rig.window;
  TConnectionsController& connections = *context.connectionsController;
  // Saves as the program makes them: on the main thread, into the data root.
  connections.connector().hooks.saveConnections = [&context, file] {
    TMainThread::queue([&context, file] {
      saveConnectionsFile(*context.connectionList, file, &context.deviceList, *context.riderList,
                          TAppFormats::myFormatSettings());
    });
  };
  auto* choice = window.findChild<QComboBox*>("cbConnectionsSearchFor");
  auto* searchNew = window.findChild<QPushButton*>("btConnectionsSearchNew");
  ASSERT_TRUE(choice && searchNew);
  EXPECT_TRUE(searchNew->isVisible());
  const auto label = [&window](const QString& name) {
    auto* l = window.findChild<QLabel*>(name);
    return l ? l->text() : QString("(none)");
  };
  struct Step {
    const char* item;
    const char* nameLabel;
    const char* statusLabel;
    const char* device;
  };
  const Step steps[] = {
      {"Trainer (Bike) 1", "lConnectionsTrainer1", "lConnectionsTrainer1Status", "SIM Smart Trainer"},
      {"Heartbeat (BPM) 1", "lConnectionsBPM1", "lConnectionsBPM1Status", "SIM Heart Rate"},
      {"Cadence (RPM) 1", "lConnectionsRPM1", "lConnectionsRPM1Status", "SIM Speed Cadence"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.item);
    choice->setCurrentText(step.item);
    searchNew->click();
    ASSERT_TRUE(waitUntil([&] {
      return label(step.nameLabel).contains(step.device) && label(step.statusLabel).startsWith("connected");
    })) << label(step.nameLabel).toStdString() << " / " << label(step.statusLabel).toStdString() << " / "
        << label("lConnectionsStatus").toStdString() << " / " << connections.search()->searchTag.toStdString()
        << " / " << window.findChild<QComboBox*>("cbConnectionsSearchFounds")->count();
    EXPECT_EQ(window.findChild<QLabel*>(step.statusLabel)->palette().color(QPalette::WindowText).rgba(),
              0xFF006400u);
    EXPECT_EQ(searchNew->text(), "Search New");
    screenshot(window, "ride_values_", QString("search_") + QString(step.item).section(' ', 0, 0).toLower());
  }
  // The Power slot reads the trainer's own power data.
  EXPECT_TRUE(label("lConnectionsPower1Status").startsWith("connected"));
  EXPECT_TRUE(connections.deviceSlots().slot(1, TSlotKind::power).servedByTrainer);
  auto* value = rig.wiring->display().view(1).gauge()->findChild<QLabel*>("lRider1Value1");
  ASSERT_NE(value, nullptr);
  ASSERT_TRUE(waitUntil([&] { return value->text().toInt() > 0; })) << "no power on the gauge";
  // The three devices are saved in the connections file.
  ASSERT_TRUE(waitUntil([&] {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = f.readAll();
    return text.contains("C0FFEE000001") && text.contains("C0FFEE000003") && text.contains("C0FFEE000004");
  }));
  rig.close();
}

// The stored trainer, belt and cadence sensor of rider 1 reconnect at the
// start without a click, rider 2's ANT+ monitor shows its heart rate; the
// belt drops its link (a scenario file) and Reconnect Some brings it back.
TEST(RideValuesInTheWindow, StoredDevicesReconnectAtTheStartAndALostBeltComesBackWithReconnectSome) {
  const QString scenario = QDir::tempPath() + "/spindora_reconnect_" +
                           QString::number(QCoreApplication::applicationPid()) + ".scenario";
  {
    QFile f(scenario);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("drop C0FFEE000003 at 24 back 30\n");
  }
  qputenv(kSimScenarioVariable, scenario.toUtf8());
  TRideWindow rig(QStringLiteral(SPINDORA_FIXTURES_DIR "/reconnect/Spindora.spcc"));
  qunsetenv(kSimScenarioVariable);
  const qint64 started = QDateTime::currentMSecsSinceEpoch();
  TSpindoraF& window = *rig.window;
  TConnectionsController& connections = *rig.context.connectionsController;
  // The chart's panel of the ride screen, with the chart's place in the store.
  auto* chartPanel = new QWidget(window.rootLayout());
  chartPanel->setObjectName("pExercise");
  rig.layout->store().setRect("pExercise", {300, 420, 900, 200});
  rig.layout->store().setVisible("pExercise", true);
  rig.layout->store().setRect("rExercise", {10, 30, 880, 160});
  rig.layout->adapter().bind("pExercise", chartPanel);
  rig.wiring->attachUnderChart(chartPanel, rig.layout->store(), rig.layout->adapter(), [&rig] { rig.layout->commit(); });
  rig.layout->commit();
  const auto label = [&window](const QString& name) {
    auto* l = window.findChild<QLabel*>(name);
    return l ? l->text() : QString("(none)");
  };
  const auto connected = [&](const char* status) { return label(status).startsWith("connected"); };
  ASSERT_TRUE(waitUntil([&] {
    return connected("lConnectionsTrainer1Status") && connected("lConnectionsBPM1Status") &&
           connected("lConnectionsRPM1Status") && !connections.searchState().inReconnectAll;
  })) << label("lConnectionsTrainer1Status").toStdString() << " / " << label("lConnectionsBPM1Status").toStdString()
      << " / " << label("lConnectionsRPM1Status").toStdString() << " / " << label("lConnectionsStatus").toStdString();
  EXPECT_EQ(label("lConnectionsStatus"), "Finished Bluetooth-LE-Connect");
  EXPECT_FALSE(connections.searchState().inPreBLESearch);
  // Rider 2's slot stores the simulated ANT+ monitor.
  ASSERT_TRUE(waitUntil([&] {
    return rig.context.riderGrid2.get(TRiderGrid::heartRate, TRiderGrid::current).value > 0;
  }));
  EXPECT_EQ(label("lConnectionsBPM2"), "ANT+ 4711");
  EXPECT_TRUE(connected("lConnectionsBPM2Status"));
  screenshot(window, "ride_values_", "reconnected_at_start");

  // The belt drops its link: its slot, its grid cell and the button say so.
  QPushButton* reconnectSome = window.findChild<QPushButton*>("btReconnectSome");
  ASSERT_NE(reconnectSome, nullptr);
  ASSERT_TRUE(waitUntil([&] { return label("lConnectionsBPM1Status").startsWith("disconnected"); }));
  EXPECT_EQ(rig.context.riderGrid1.get(TRiderGrid::heartRate, TRiderGrid::current).textX, "-");
  EXPECT_EQ(rig.context.riderGrid1.get(TRiderGrid::heartRate, TRiderGrid::current).color,
            qint64(TRiderGrid::kLightGray));
  ASSERT_TRUE(waitUntil([&] { return reconnectSome->isVisibleTo(chartPanel); }));
  EXPECT_EQ(reconnectSome->text(), "Click for reconnect some (0/0/1/0)");
  EXPECT_TRUE(reconnectSome->font().bold());
  screenshot(window, "ride_values_", "belt_lost");

  // Back in reach: a click resumes it.
  ASSERT_TRUE(waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() - started > 31000; }));
  reconnectSome->click();
  ASSERT_TRUE(waitUntil([&] { return label("lConnectionsBPM1Status").section('/', 0, 0) == "reconnected"; }))
      << label("lConnectionsBPM1Status").toStdString();
  EXPECT_TRUE(waitUntil([&] { return !reconnectSome->isVisibleTo(chartPanel); }));
  screenshot(window, "ride_values_", "belt_reconnected");
  // Yes to the reconnect information keeps it hidden from now on.
  rig.context.questions.showQuestion("Reconnect information", 113, 113);
  auto* yes = window.findChild<QPushButton*>("btQuestionYes");
  ASSERT_TRUE(yes && waitUntil([&] { return yes->isVisible(); }));
  yes->click();
  EXPECT_TRUE(waitUntil([&] { return rig.context.configList.getBooleanValue("HideReconnectInfo", false); }));
  rig.close();
  QFile::remove(scenario);
}
