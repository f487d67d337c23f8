// The riders' live values in the real window on an X server: the seeded
// connections file's rider 1 with its stored simulated trainer, connected at
// the first activation, the trainer's power on rider 1's gauge and, after a
// click, in the table with the share of FTP; screenshots go to screens/.

#include "app/layout/main_layout.h"
#include "app/shell/app_context.h"
#include "app/shell/page_controller.h"
#include "app/shell/ride_values_wiring.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "platform/ble/ble_backend_factory.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

const QString kFixture = QStringLiteral(SPINDORA_FIXTURES_DIR "/Spindora.spcc");

// Serves the event loop until done() or 30 s have passed.
bool waitUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(30000);
  while (!done() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    TMainThread::checkSynchronize();
  }
  return done();
}

void screenshot(QWidget& window, const QString& name) {
  const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + "/ride_values_" + name + ".png"));
}

}  // namespace

TEST(RideValuesInTheWindow, TheSimulatedTrainersPowerReachesRiderOnesGaugeAndTable) {
  TAppContext context;
  context.bleBackend = createBleBackend(true);
  context.performanceInfo = std::make_unique<TPerformanceInfo>();
  context.riderList = std::make_unique<TRiderList>();
  ASSERT_EQ(context.riderList->read(kFixture, QDir::tempPath() + "/", TAppFormats::myFormatSettings(), false),
            "");
  context.connectionList = std::make_unique<TConfigList>();
  context.connectionList->read(kFixture);
  TShellToolTimer toolTimer(context.toolTimer, context.questions, context.deferredActions);
  TSpindoraF window(context.questions, context.start);
  window.resize(1366, 768);
  TMainLayout layout(window, context.shell, context.questions,
                     [] { return QDateTime::currentMSecsSinceEpoch(); });
  TRideValuesWiring wiring(context, toolTimer, window, layout.store(), layout.adapter());
  window.show();
  QApplication::processEvents();
  // The Rider tab as the side menu's Profile entry opens it.
  context.shell.finishedFormActivated = true;
  TTabWidgetView tabView(window.tabControl());
  TPageController pages(layout.store(), tabView, false);
  pages.setChanged([&layout] { layout.commit(); });
  layout.createSideMenu(pages, {}, false, false);
  pages.setMenu(layout.menu());
  pages.initTabs();
  pages.showTabControl("connections;bpm;bpm2;connections2;zones", "connections", true);
  layout.chain().checkFormResize(nullptr, true);
  QApplication::processEvents();
  toolTimer.dispatcher().setToolTimerInterval();
  EXPECT_EQ(context.toolTimer.maxRiderDisplayTime, 250);
  toolTimer.start(50, context.performanceInfo.get());

  wiring.firstActivation();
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
  EXPECT_EQ(window.findChild<QLabel*>("lConnectionsPower1Status")->text(), "connected to C0FFEE000001");
  screenshot(window, "gauge");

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
  screenshot(window, "table");

  wiring.close();
  toolTimer.stop();
  EXPECT_TRUE(context.connectionsController->connectFinished());
  EXPECT_FALSE(context.connectionsController->service().started() &&
               context.connectionsController->service().list().count() > 0);
}
