// The Rider tab in the real window on an X server, on an empty data root:
// "Create New" makes rider 1, the edits are filled, the BMI shows, Save
// writes Spindora.spcc (owner-only, xmllint clean), Search New keeps the
// simulated trainer in the slot; a second window on the same data root shows
// the same rider and device, and saving again writes the same bytes.
// Screenshots of both panels go to screens/.

#include "app/layout/main_layout.h"
#include "app/shell/app_context.h"
#include "app/shell/connections_page_wiring.h"
#include "app/shell/form_texts.h"
#include "app/shell/help_wiring.h"
#include "app/shell/page_controller.h"
#include "app/shell/ride_values_wiring.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "app/shell/tab_switch.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "model/rider/rider_list.h"
#include "platform/ble/ble_backend_factory.h"
#include "window_waits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Typed as the rider types: one character at a time, then the edit is left.
void type(QLineEdit* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  for (QChar c : text) edit->insert(QString(c));
  emit edit->editingFinished();
}

}  // namespace

// The program's window on a data root, as far as the Rider tab needs it.
struct TPageWindow {
  TAppContext context;
  std::unique_ptr<TShellToolTimer> toolTimer;
  std::unique_ptr<TSpindoraF> window;
  std::unique_ptr<TMainLayout> layout;
  std::unique_ptr<TRideValuesWiring> rideValues;
  std::unique_ptr<TTabWidgetView> tabView;
  std::unique_ptr<TPageController> pages;
  std::unique_ptr<TTabSwitch> tabSwitch;
  TShellPagePorts ports;
  std::unique_ptr<TFormTexts> formTexts;
  std::unique_ptr<TConnectionsPageWiring> wiring;

  explicit TPageWindow(const QString& root) {
    context.folders.appPathRef = root;
    context.bleBackend = createBleBackend(true);
    context.performanceInfo = std::make_unique<TPerformanceInfo>();
    // What the initialisation routine reads from the connections file.
    const QString file = root + "Spindora.spcc";
    context.connectionList = std::make_unique<TConfigList>();
    context.riderList = std::make_unique<TRiderList>();
    if (QFile::exists(file)) {
      context.connectionList->read(file);
      EXPECT_EQ(context.deviceList.read(file, TAppFormats::myFormatSettings()), "");
      EXPECT_EQ(context.riderList->read(file, root, TAppFormats::myFormatSettings(), false), "");
    }
    context.shell.finishedFormActivated = true;
    context.toolTimer.riderDisplayEnabled = true;
    toolTimer = std::make_unique<TShellToolTimer>(context.toolTimer, context.questions,
                                                  context.deferredActions);
    window = std::make_unique<TSpindoraF>(context.questions, context.start);
    window->resize(1366, 768);
    layout = std::make_unique<TMainLayout>(*window, context.shell, context.questions,
                                           [] { return QDateTime::currentMSecsSinceEpoch(); });
    rideValues = std::make_unique<TRideValuesWiring>(context, *toolTimer, *window, layout->store(),
                                                     layout->adapter());
    window->show();
    QApplication::processEvents();
    tabView = std::make_unique<TTabWidgetView>(window->tabControl());
    pages = std::make_unique<TPageController>(layout->store(), *tabView, false);
    pages->setChanged([this] { layout->commit(); });
    pages->setPorts(&ports);
    layout->createSideMenu(*pages, {}, false, false);
    pages->setMenu(layout->menu());
    pages->initTabs();
    tabSwitch = std::make_unique<TTabSwitch>(*pages, context.shell,
                                             [] { return QDateTime::currentMSecsSinceEpoch(); }, false);
    tabSwitch->install();
    formTexts = std::make_unique<TFormTexts>(window.get());
    wiring = std::make_unique<TConnectionsPageWiring>(TConnectionsPageWiringParts{
        context, *window, *layout, *toolTimer, *pages, *tabSwitch, *rideValues, ports, *formTexts});
    toolTimer->dispatcher().setToolTimerInterval();
    toolTimer->start(50, context.performanceInfo.get());
    rideValues->firstActivation();
    wiring->firstActivation();
    // The side menu's Profile entry with no profile yet: the first one is made.
    pages->connectionAction = context.riderList->empty() ? 1 : 0;
    pages->showTabControl("connections;bpm;bpm2;connections2;zones", "connections", true);
    layout->chain().checkFormResize(nullptr, true);
    QApplication::processEvents();
  }
  ~TPageWindow() {
    rideValues->close();
    toolTimer->stop();
  }
  template <class T>
  T* find(const QString& name) const {
    return window->findChild<T*>(name);
  }
  QString text(const QString& label) const {
    auto* l = find<QLabel>(label);
    return l ? l->text() : QStringLiteral("(none)");
  }
};

TEST(ConnectionsPageInTheWindow, ANewRiderIsSavedAndShownAgainWithItsTrainerAfterARestart) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path() + "/";
  const QString file = root + "Spindora.spcc";
  QByteArray saved;
  {
    TPageWindow rig(root);
    // The tab made the first (empty) profile; Create New takes it.
    ASSERT_EQ(rig.context.riderList->size(), 1u);
    rig.find<QPushButton>("btConnectionsNewRider")->click();
    ASSERT_EQ(rig.context.riderList->size(), 1u);
    type(rig.find<QLineEdit>("eConnectionsRider1"), "Anna");
    type(rig.find<QLineEdit>("eConnectionsFTP1"), "250");
    type(rig.find<QLineEdit>("eConnectionsMaxBPM1"), "190");
    type(rig.find<QLineEdit>("eConnectionsWeight1"), "72,5");
    type(rig.find<QLineEdit>("eConnectionsHeight1"), "180");
    ASSERT_TRUE(waitUntil([&] { return rig.text("lConnectionsBMI1").startsWith("22.4 "); }))
        << rig.text("lConnectionsBMI1").toStdString();
    QPushButton* save = rig.find<QPushButton>("btConnectionsSave");
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(waitUntil([&] { return rig.text("lConnectionsStatus") == "Saved connections."; }));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteGroup | QFileDevice::WriteOther),
              0);
    QProcess xmllint;
    xmllint.start("xmllint", {"--noout", file});
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
    screenshot(*rig.window, "connections_page_", "first_rider");

    // Search New finds the simulated trainer; the connection saves it.
    rig.find<QComboBox>("cbConnectionsSearchFor")->setCurrentText("Trainer (Bike) 1");
    rig.find<QPushButton>("btConnectionsSearchNew")->click();
    ASSERT_TRUE(waitUntil([&] {
      return rig.text("lConnectionsTrainer1").contains("C0FFEE000001") &&
             rig.text("lConnectionsTrainer1Status").startsWith("connected") &&
             bytesOf(file).contains("<trainerDeviceID>SIM Smart Trainer");
    })) << rig.text("lConnectionsTrainer1").toStdString() << " / "
        << rig.text("lConnectionsTrainer1Status").toStdString();
    saved = bytesOf(file);
  }
  {
    TPageWindow rig(root);
    EXPECT_EQ(rig.find<QLineEdit>("eConnectionsRider1")->text(), "Anna");
    EXPECT_EQ(rig.find<QLineEdit>("eConnectionsFTP1")->text(), "250");
    EXPECT_EQ(rig.find<QLineEdit>("eConnectionsMaxBPM1")->text(), "190");
    EXPECT_EQ(rig.find<QLineEdit>("eConnectionsWeight1")->text(), "72.5");
    EXPECT_EQ(rig.find<QLineEdit>("eConnectionsHeight1")->text(), "180.0");
    ASSERT_TRUE(waitUntil([&] {
      return rig.text("lConnectionsBMI1").startsWith("22.4 ") &&
             rig.text("lConnectionsTrainer1").contains("C0FFEE000001") &&
             rig.find<QCheckBox>("cbConnectionsTrainer1")->isChecked();
    })) << rig.text("lConnectionsTrainer1").toStdString();
    EXPECT_TRUE(rig.find<QCheckBox>("cbConnectionsRider1")->isChecked());
    // Nothing changed: a save writes the same bytes.
    rig.wiring->saveConnections();
    EXPECT_EQ(bytesOf(file), saved);
    // A second profile beside the first: both panels.
    rig.find<QPushButton>("btConnectionsNewRider")->click();
    ASSERT_EQ(rig.context.riderList->size(), 2u);
    type(rig.find<QLineEdit>("eConnectionsRider2"), "Ben");
    rig.layout->commit();
    ASSERT_TRUE(waitUntil([&] { return rig.find<QLineEdit>("eConnectionsRider2")->isVisible(); }));
    screenshot(*rig.window, "connections_page_", "both_panels");
  }
}
