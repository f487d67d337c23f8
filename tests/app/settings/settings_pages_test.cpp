// The settings pages' widgets in the window: a check box's click reaches
// the page before the tick changes, code sets boxes without their events,
// the captions follow the language table, and screenshots of the pages.

#include "app/settings/settings_pages.h"

#include "app/shell/form_texts.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "foundation/config_list.h"
#include "foundation/translation.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsPagesInTheWindow : public ::testing::Test {
protected:
  SettingsPagesInTheWindow() {
    TPreferencePorts p;
    p.configSaveEnabled = [this](int bit) { marks << bit; };
    p.finishedFormActivated = [] { return true; };
    p.askQuestion = [this](const QString&, int yes, int) { questions << yes; };
    p.menuShowTime = [this] { return menuTime; };
    p.setMenuShowTime = [this](bool on) { menuTime = on; };
    preferences = std::make_unique<TPreferencePage>(p);
    config = std::make_unique<TConfigPages>(TConfigPagePorts{});
    debug = std::make_unique<TDebugPage>(TDebugPagePorts{});
    layout = std::make_unique<TSettingsLayout>(store, TSettingsLayoutFacts{});
    pages = new TSettingsPages({window.page("tiPreferences"), window.page("tiConfig"),
                                window.page("tiBrowserConfig"), nullptr},
                               store, adapter, *preferences, *config, *debug, *layout,
                               [this] { adapter.apply(1.0); });
    preferences->changed = [this] { pages->sync(); };
    preferences->load(TConfigList{}, TPreferenceStart{});
    marks.clear();
  }
  template <typename T>
  T* find(const char* name) const { return window.findChild<T*>(name); }

  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  std::unique_ptr<TPreferencePage> preferences;
  std::unique_ptr<TConfigPages> config;
  std::unique_ptr<TDebugPage> debug;
  std::unique_ptr<TSettingsLayout> layout;
  TSettingsPages* pages = nullptr;
  QList<int> marks;
  QList<int> questions;
  bool menuTime = false;
};

TEST_F(SettingsPagesInTheWindow, ABoxClickReachesThePageBeforeTheTickChanges) {
  auto* showTime = find<QCheckBox>("cbConfigShowTime");
  ASSERT_NE(showTime, nullptr);
  showTime->click();
  EXPECT_TRUE(showTime->isChecked());
  EXPECT_TRUE(preferences->tick("cbConfigShowTime"));
  EXPECT_TRUE(menuTime);
  EXPECT_EQ(marks, QList<int>{1});
  // Code sets a change box: no mark.
  preferences->setTick("cbConfigDownloadInThread", false);
  EXPECT_FALSE(find<QCheckBox>("cbConfigDownloadInThread")->isChecked());
  EXPECT_EQ(marks, QList<int>{1});
  // The full mode's box: the question, and its controls at once.
  auto* full = find<QCheckBox>("cbWizardActiveAllFunctionalities");
  EXPECT_FALSE(store.visible("cbConfigLogging"));
  full->click();
  EXPECT_EQ(questions, QList<int>{70});
  EXPECT_TRUE(full->isChecked());
  EXPECT_TRUE(store.visible("cbConfigLogging"));
  EXPECT_TRUE(store.visible("cbConfigSlowHardware"));
}

TEST_F(SettingsPagesInTheWindow, CaptionsFollowTheLanguageTable) {
  QTemporaryDir tmp;
  QFile file(tmp.path() + "/Spindora.lang.DE");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("1721=Uhrzeit zeigen\n1143=Programmdaten\n1882=Verlauf l\xc3\xb6schen\n");
  file.close();
  TFormTexts texts(&window);
  TSettingsPages::addTexts(texts);
  translation::init(tmp.path() + "/Spindora.lang.DE");
  texts.setDisplayTranslations();
  EXPECT_EQ(find<QCheckBox>("cbConfigShowTime")->text(), " Uhrzeit zeigen");
  EXPECT_EQ(find<QPushButton>("btConfigBrowserClearHistory")->text(), "Verlauf löschen");
  EXPECT_EQ(find<QCheckBox>("cbConfigPhoneMode")->text(), "Phone Mode");  // no blank before
  translation::init(tmp.path() + "/none");
}

#ifdef SPINDORA_SCREENS_DIR
TEST_F(SettingsPagesInTheWindow, Screenshots) {
  QDir().mkpath(SPINDORA_SCREENS_DIR);
  for (const char* page : {"tiPreferences", "tiConfig", "tiBrowserConfig"}) {
    QWidget* host = window.page(page);
    host->resize(1166, 640);
    EXPECT_TRUE(host->grab().save(QString(SPINDORA_SCREENS_DIR) + "/settings_" + page + ".png"));
  }
}
#endif

}  // namespace
