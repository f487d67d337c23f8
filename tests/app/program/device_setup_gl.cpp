// The trainer set-up, the device removal and the sensor selector in the
// real window on an X server, over a data root whose rider 1 has the
// simulated trainer and heart-rate belt: the set-up icon opens the page,
// Medium and Back store "MEDIUM/14/6/120" and the connection log shows the
// gear table, closing the window or leaving the tab stores the page too; removing the belt asks 67, "Release only" keeps it in the
// Extra tab's grid, "Remove" deletes it and saves; "Delete All Devices"
// empties the grid and the file's device section; the trainer slot's
// "Search New" opens the selector over the background and a trainer choice
// finds the trainer again. Screenshots go to screens/.

#include "app/program/device_setup_wiring.h"
#include "devices/ble_log.h"
#include "devices/bluetooth_le_trainer.h"
#include "page_window.h"
#include "window_waits.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <mutex>

namespace {

const QString kSetupFixture = QStringLiteral(SPINDORA_FIXTURES_DIR "/setup/Spindora.spcc");

// The connection log's lines while it lives.
struct TConnectionLog {
  mutable std::mutex mutex;
  QStringList lines;
  TConnectionLog() {
    TBleLog::setCapture([this](TBleLog::TChannel, const QString& line) {
      std::lock_guard lock(mutex);
      lines << line;
    });
  }
  ~TConnectionLog() { TBleLog::setCapture({}); }
  bool has(const QString& line) const {
    std::lock_guard lock(mutex);
    return lines.contains(line);
  }
};

}  // namespace

struct TSetupWindow : TPageWindow {
  std::unique_ptr<TDeviceSetupWiring> setup;
  explicit TSetupWindow(const QString& root) : TPageWindow(root) {
    setup = std::make_unique<TDeviceSetupWiring>(
        TDeviceSetupWiringParts{context, *window, *layout, *toolTimer, *wiring, nullptr, {}});
    setup->firstActivation();
    layout->commit();
  }
  ~TSetupWindow() { setup.reset(); }
  // Clicks the question panel's button once the question with yesCaption shows.
  bool answer(const QString& yesCaption, const char* button) {
    auto* yes = find<QPushButton>("btQuestionYes");
    if (!waitUntil([&] { return yes && yes->isVisible() && yes->text().contains(yesCaption); })) return false;
    find<QPushButton>(button)->click();
    return waitUntil([&] { return !yes->isVisible(); });
  }
  TDevice* known(TDeviceType type, const QString& id) {
    auto lock = context.deviceList.lock();
    return context.deviceList.getDevice(type, id, true);
  }
  bool connected(const QString& slot) const { return text("lConnections" + slot + "Status").startsWith("connected"); }
};

TEST(DeviceSetupInTheWindow, SetUpReleaseDeleteAllAndTheSelector) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path() + "/";
  const QString file = root + "Spindora.spcc";
  ASSERT_TRUE(QFile::copy(kSetupFixture, file));
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  TConnectionLog log;
  TSetupWindow rig(root);
  // The pre-search connects the stored trainer and belt.
  ASSERT_TRUE(waitUntil([&] { return rig.connected("Trainer1") && rig.connected("BPM1"); }, 60000))
      << rig.text("lConnectionsTrainer1Status").toStdString() << " / " << rig.text("lConnectionsBPM1Status").toStdString();

  // ---- the set-up page ---------------------------------------------------------------------
  auto* icon = rig.find<QPushButton>("btConnections1DevicesSetup");
  ASSERT_TRUE(waitUntil([&] { return icon->isVisible(); }));
  icon->click();
  auto* page = rig.find<QWidget>("pConnectionsSetup");
  ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
  rig.find<QRadioButton>("rbConnectionsSetupTrainerVirtShiftMedium")->click();
  ASSERT_TRUE(waitUntil([&] { return rig.find<QWidget>("eConnectionsSetupTrainerVirtualShifter")->isVisible(); }));
  screenshot(*rig.window, "device_setup_", "page");
  rig.find<QPushButton>("btConnectionsSetupBack")->click();
  EXPECT_FALSE(page->isVisible());
  EXPECT_EQ(rig.known(TDeviceType::TRAINER, "C0FFEE000001")->trainerVirtShifter, "MEDIUM/14/6/120");
  ASSERT_TRUE(waitUntil([&] { return bytesOf(file).contains("MEDIUM/14/6/120"); }));
  EXPECT_TRUE(log.has("print virt-gears for 14/6/120"));
  {
    TDeviceSlots& table = rig.context.connectionsController->deviceSlots();
    const auto lock = table.readLock();
    auto* trainer = table.deviceAs<TBluetoothLETrainer>(1, TSlotKind::trainer);
    ASSERT_NE(trainer, nullptr);
    EXPECT_TRUE(trainer->virtShift);
  }
  // Closing the window leaves an open page as Back does: the choice is kept.
  icon->click();
  ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
  rig.find<QRadioButton>("rbConnectionsSetupTrainerVirtShiftHard")->click();
  rig.setup->leaveSetupPage();
  EXPECT_FALSE(page->isVisible());
  EXPECT_TRUE(rig.known(TDeviceType::TRAINER, "C0FFEE000001")->trainerVirtShifter.startsWith("HARD"))
      << rig.known(TDeviceType::TRAINER, "C0FFEE000001")->trainerVirtShifter.toStdString();
  // A page already closed stores nothing again.
  rig.setup->leaveSetupPage();
  // Leaving the Rider tab with the page open stores it as well.
  icon->click();
  ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
  rig.find<QRadioButton>("rbConnectionsSetupTrainerVirtShiftEasy")->click();
  rig.pages->showTabControl("connections;bpm;bpm2;connections2;zones", "connections2", true);
  ASSERT_TRUE(waitUntil([&] { return rig.known(TDeviceType::TRAINER, "C0FFEE000001")->trainerVirtShifter.startsWith("EASY"); }))
      << rig.known(TDeviceType::TRAINER, "C0FFEE000001")->trainerVirtShifter.toStdString();
  EXPECT_FALSE(page->isVisible());
  rig.pages->showTabControl("connections;bpm;bpm2;connections2;zones", "connections", true);

  // ---- releasing and removing the belt ---------------------------------------------------------
  rig.find<QPushButton>("btConnectionsBPM1Remove")->click();
  ASSERT_TRUE(rig.answer("Release only", "btQuestionYes"));
  EXPECT_EQ(rig.text("lConnectionsBPM1"), "");
  EXPECT_NE(rig.known(TDeviceType::HEARTBEAT, "C0FFEE000003"), nullptr);
  rig.pages->showTabControl("connections;bpm;bpm2;connections2;zones", "connections2", true);
  TGridModel& grid = rig.setup->release()->grid();
  const auto listed = [&grid](const QString& id) {
    for (int row = 0; row < grid.rowCount(); ++row)
      if (grid.cell(row, 0) == id) return true;
    return false;
  };
  ASSERT_TRUE(waitUntil([&] { return listed("C0FFEE000003"); }));
  screenshot(*rig.window, "device_setup_", "known_devices");
  rig.pages->showTabControl("connections;bpm;bpm2;connections2;zones", "connections", true);
  // The belt once more in its slot, then removed for good.
  rig.context.updateLabelList.addNewElement("lConnectionsBPM1", "C0FFEE000003");
  rig.context.connectionsController->reconnect()->enableReconnectRemoveButtons();
  ASSERT_TRUE(waitUntil([&] { return rig.find<QPushButton>("btConnectionsBPM1Remove")->isEnabled(); }));
  rig.find<QPushButton>("btConnectionsBPM1Remove")->click();
  ASSERT_TRUE(rig.answer("Release only", "btQuestionNo"));
  EXPECT_EQ(rig.known(TDeviceType::HEARTBEAT, "C0FFEE000003"), nullptr);
  // The maker list may keep its maker; the device and the rider's slot go.
  ASSERT_TRUE(waitUntil([&] {
    const QByteArray bytes = bytesOf(file);
    return !bytes.contains("<deviceID>C0FFEE000003") && !bytes.contains("<bpmDeviceID>C0FFEE000003");
  })) << bytesOf(file).toStdString();
  rig.setup->release()->displayDeviceGrid();
  EXPECT_FALSE(listed("C0FFEE000003"));

  // ---- Delete All Devices ---------------------------------------------------------------------
  auto* clearAll = rig.find<QPushButton>("btConnectionsClearAll");
  ASSERT_TRUE(waitUntil([&] { return clearAll->isVisible() && clearAll->isEnabled(); }));
  clearAll->click();
  ASSERT_TRUE(rig.answer("Yes", "btQuestionYes"));
  EXPECT_EQ(rig.context.deviceList.count(), 0);
  // The page counts as changed: leaving the tab saves it.
  rig.pages->showTabControl("connections;bpm;bpm2;connections2;zones", "connections2", true);
  ASSERT_TRUE(waitUntil([&] { return !bytesOf(file).contains("<SpindoraDevice>"); }));
  rig.pages->showTabControl("connections;bpm;bpm2;connections2;zones", "connections", true);
  EXPECT_FALSE(bytesOf(file).contains("<trainerDeviceID>C0FFEE000001"));
  rig.setup->release()->displayDeviceGrid();
  EXPECT_EQ(grid.rowCount(), 0);

  // ---- the sensor selector ----------------------------------------------------------------------
  auto* trainerButton = rig.find<QPushButton>("btConnectionsTrainer1Reconnect");
  ASSERT_TRUE(waitUntil([&] { return trainerButton->isEnabled() && trainerButton->text() == "Search New"; }))
      << trainerButton->text().toStdString();
  trainerButton->click();
  auto* selector = rig.find<QWidget>("pSensorSelector");
  ASSERT_TRUE(waitUntil([&] { return selector->isVisible() && rig.find<QWidget>("rBackground")->isVisible(); }));
  EXPECT_EQ(selector->parentWidget()->objectName(), "rBackground");
  screenshot(*rig.window, "device_setup_", "sensor_selector");
  rig.find<QPushButton>("btSensorTyp4")->click();
  EXPECT_FALSE(selector->isVisible());
  ASSERT_TRUE(waitUntil([&] { return rig.text("lConnectionsTrainer1").contains("C0FFEE000001"); }, 60000))
      << rig.text("lConnectionsStatus").toStdString();
  EXPECT_TRUE(log.has("Select search for FTMS-Trainer"));
}
