// The settings pages in the real program's window on an X server: after the
// first start a platform ticked in the Rider tab's chooser is stored when
// the tab is left with the chooser open, the Setup pages show, a change of units and of the folder
// edits enables "Save Config", the save writes both configuration files
// (owner-only, xmllint clean), the full mode's box asks its question, and
// the media center's block mode is switched and kept.
// Screenshots of the pages in the dark and the light look go to screens/.

#include "platform_window_support.h"
#include "ride_window_rig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_settings_window {

RIDE_WINDOW_SCREENS("settings");

namespace {

bool xmlClean(const QString& file) {
  QProcess xmllint;
  xmllint.start("xmllint", {"--noout", file});
  return xmllint.waitForFinished(30000) && xmllint.exitCode() == 0;
}

bool ownerOnly(const QString& file) {
  return (QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                      QFileDevice::WriteGroup | QFileDevice::WriteOther)) == 0;
}

void choose(const TWindowView& view, const char* combo, int index) {
  auto* box = view.find<QComboBox>(combo);
  ASSERT_NE(box, nullptr) << combo;
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// A tick in the platform chooser counts when the rider leaves the Rider tab
// with the chooser still open: it closes, applies the tick and is stored.
void platformTickAppliedOnLeavingTheTab(const TWindowView& view) {
  QComboBox* field = nullptr;
  QWidget* chooser = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPlatformChooser(view, field, chooser));
  auto* tredict = view.find<QCheckBox>("cbConnectionsStravaX4");
  ASSERT_NE(tredict, nullptr);
  ASSERT_FALSE(tredict->isChecked());
  tredict->setChecked(true);
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  EXPECT_TRUE(waitUntil([chooser] { return !chooser->isVisible(); }));
  EXPECT_TRUE(field->currentText().contains("Tredict")) << field->currentText().toStdString();
  EXPECT_TRUE(waitUntil([] { return storedPlatforms() >= 0 && (storedPlatforms() & 0x40) != 0; }))
      << storedPlatforms();
}

void settingsThroughTheWindow(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(platformTickAppliedOnLeavingTheTab(view));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Setup"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPreferences"));
  screenshot(window, "preferences_dark");
  auto* save = view.find<QPushButton>("btConfigSave");
  ASSERT_NE(save, nullptr);
  ASSERT_NO_FATAL_FAILURE(choose(view, "cbConfigUnits", 1));
  EXPECT_TRUE(save->isEnabled());
  ASSERT_NO_FATAL_FAILURE(choose(view, "cbConfigLogging", 5));  // hidden in the simple mode
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiConfig"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConfigHttpProxy", ""));
  screenshot(window, "config_dark");
  ASSERT_NO_FATAL_FAILURE(view.click("btConfigSave"));
  ASSERT_TRUE(waitUntil([save] { return !save->isEnabled(); }));
  for (const QString& file : {dataRoot() + "Spindora.sptc", dataRoot() + "Spindora.cfg"}) {
    EXPECT_TRUE(xmlClean(file)) << file.toStdString();
    EXPECT_TRUE(ownerOnly(file)) << file.toStdString();
  }
  TConfigList main;
  main.read(dataRoot() + "Spindora.sptc");
  EXPECT_EQ(main.getIntValue("Units", 0), 1);
  TConfigList start;
  start.read(dataRoot() + "Spindora.cfg");
  EXPECT_EQ(start.getStringValue("LoggingConfig", "", false), "2121");
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiBrowserConfig"));
  screenshot(window, "browser_dark");
  // The light look.
  auto* styles = view.find<QComboBox>("cbConfigStyles");
  ASSERT_NE(styles, nullptr);
  const int light = styles->findText("Light", Qt::MatchFixedString);
  if (light >= 0) {
    ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPreferences"));
    ASSERT_NO_FATAL_FAILURE(choose(view, "cbConfigStyles", light));
    screenshot(window, "preferences_light");
    ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiConfig"));
    screenshot(window, "config_light");
  }
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPreferences"));
  // The media center's block mode: the box turns it on, the save keeps it
  // (the key is written only away from the system's default).
  auto* block = view.find<QCheckBox>("cbConfigVideoBlockMode");
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(block->isChecked());
  ASSERT_NO_FATAL_FAILURE(view.click("cbConfigVideoBlockMode"));
  EXPECT_TRUE(block->isChecked());
  EXPECT_TRUE(save->isEnabled());
  // Leaving the settings saves them.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_TRUE(waitUntil([save] { return !save->isEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Setup"));
  TConfigList blocked;
  blocked.read(dataRoot() + "Spindora.sptc");
  EXPECT_EQ(blocked.getStringValue("VideoOpenBlockMode", "", false), "true");
  // Entering the full mode asks first; its controls show at once.
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPreferences"));
  ASSERT_NO_FATAL_FAILURE(view.click("cbWizardActiveAllFunctionalities"));
  EXPECT_TRUE(view.find<QComboBox>("cbConfigLogging")->isVisible());
  const TQuestionView question{window};
  ASSERT_NO_FATAL_FAILURE(answer(question, "Should I proceed?", "btQuestionYes"));
  EXPECT_TRUE(view.find<QCheckBox>("cbWizardActiveAllFunctionalities")->isChecked());
  TConfigList saved;
  saved.read(dataRoot() + "Spindora.sptc");
  EXPECT_TRUE(saved.getBooleanValue("ActiveAllFunctionalities2", false));
}

}  // namespace

TEST(SettingsInTheWindow, PagesShowSaveAndAskForTheFullMode) {
  EXPECT_EQ(runRideProgram(settingsThroughTheWindow), 0);
}

}  // namespace ride_settings_window
