// The Rider tab in the real window on an X server, on an empty data root:
// "Create New" makes rider 1, the edits are filled, the BMI shows, Save
// writes Spindora.spcc (owner-only, xmllint clean), Search New keeps the
// simulated trainer in the slot; a second window on the same data root shows
// the same rider and device, and saving again writes the same bytes.
// Screenshots of both panels go to screens/.

#include "app/layout/main_layout.h"
#include "app/program/app_context.h"
#include "app/program/connections_page_wiring.h"
#include "app/shell/form_texts.h"
#include "app/program/help_wiring.h"
#include "app/shell/page_controller.h"
#include "app/program/ride_values_wiring.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "app/shell/tab_switch.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "model/rider/rider_list.h"
#include "platform/ble/ble_backend_factory.h"
#include "page_window.h"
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
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Typed as the rider types: one character at a time, then the edit is left.
void type(QLineEdit* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  for (QChar c : text) edit->insert(QString(c));
  emit edit->editingFinished();
}

}  // namespace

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
    // The gauge named the new rider before his name was typed; the save
    // gives it his name.
    EXPECT_TRUE(waitUntil([&] { return rig.rideValues->display().view(1).model().riderHeader() == "Anna"; }))
        << rig.rideValues->display().view(1).model().riderHeader().toStdString();
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteGroup | QFileDevice::WriteOther),
              0);
    QProcess xmllint;
    xmllint.start("xmllint", {"--noout", file});
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
    screenshot(*rig.window, "connections_page_", "first_rider");
    // The Extra tab's profiles list the rider by the name and kind he has
    // now, not as "Create New" made him.
    rig.pages->showTabControl("connections;bpm;bpm2;connections2;zones", "connections2", true);
    auto* profiles = rig.find<QTableView>("sgProfiles");
    ASSERT_TRUE(profiles && profiles->model());
    ASSERT_TRUE(waitUntil([&] { return profiles->isVisible(); }));
    ASSERT_EQ(profiles->model()->rowCount(), 1);
    EXPECT_EQ(profiles->model()->index(0, 0).data().toString(), "Anna");
    EXPECT_FALSE(profiles->model()->index(0, 1).data().toString().isEmpty());
    rig.pages->showTabControl("connections;bpm;bpm2;connections2;zones", "connections", true);

    // Search New finds the simulated trainer; the connection saves it.
    rig.find<QComboBox>("cbConnectionsSearchFor")->setCurrentText("Trainer (Bike) 1");
    rig.find<QPushButton>("btConnectionsSearchNew")->click();
    ASSERT_TRUE(waitUntil([&] {
      return rig.text("lConnectionsTrainer1").contains("C0FFEE000001") &&
             rig.text("lConnectionsTrainer1Status").startsWith("connected") &&
             bytesOf(file).contains("<trainerDeviceID>SIM Smart Trainer");
    })) << rig.text("lConnectionsTrainer1").toStdString() << " / "
        << rig.text("lConnectionsTrainer1Status").toStdString();
  }
  // What the first run left, once its window has gone: the device's maker
  // may still have arrived and been saved after the trainer's first save.
  saved = bytesOf(file);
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
    // A slot box changed while the start's pre-search runs starts it again
    // with what the boxes now want.
    TBleSearchState& search = rig.context.connectionsController->searchState();
    search.inPreBLESearch = true;
    rig.find<QCheckBox>("cbConnectionsBPM1")->click();
    EXPECT_TRUE(waitUntil([&] { return search.inReconnectAll.load(); }));
    EXPECT_TRUE(search.inPreBLESearch);
  }
}
