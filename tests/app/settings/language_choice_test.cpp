// The preferences' language choice: after the first activation a change puts
// the new language's texts on the window at once; the user's choice is saved
// and the help is fetched again.

#include "qt_print.h"

#include "app/shell/shell_context.h"
#include "app/shell/form_texts.h"
#include "app/settings/language_choice.h"
#include "app/shell/spindora_f.h"
#include "foundation/translation.h"
#include "ui/logical_geometry.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a real window and its texts around a language folder in a temporary directory. The
// services handed to TLanguageChoice count saves, reloads and steps and record the busy calls, so
// the tests can tell a change of texts from a saved choice.
class LanguageChoiceTest : public testing::Test {
protected:
  void SetUp() override {
    QDir().mkpath(tmp.path() + "/docs");
    // The file object closes when SetUp returns, which puts the line on disk before a test loads
    // the language.
    QFile file(tmp.path() + "/docs/Spindora.lang.DE");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1561=Profil\n");
    texts.add(TFormTexts::tabRows());
    texts.addStep([this] { ++steps; });
    // Both help versions start at 7, so a reset to 0 can be told from a value nobody touched.
    context.configList.storeIntValue("HelpVersion", 7);
    context.start.versions.currentHelpVersion = 7;
  }
  // The loaded translation outlives the fixture. Initialising from a folder that was never created
  // keeps the German texts from reaching later tests.
  void TearDown() override { translation::init(tmp.path() + "/none"); }
  QString riderTab() const {
    // Finds the tab by its page, so the order of the tabs doesn't matter.
    return window.tabControl()->tabText(window.tabControl()->indexOf(window.page("tiConnections")));
  }
  TLanguageChoice::TServices services() {
    // The initialisers are positional and must follow the order of the fields in TServices.
    return {context.configList,
            context.shell,
            context.start.versions,
            tmp.path(),
            [this] { texts.setDisplayTranslations(); },
            [this] { ++saves; },
            [this](bool busy) { busyCalls << busy; },
            [this] { ++reloads; }};
  }

  QTemporaryDir tmp;
  TShellContext context;
  // Members are built in this order and destroyed in reverse: the window needs the context, and
  // the texts need the window.
  TSpindoraF window{context.questions, context.start};
  TFormTexts texts{&window};
  TGeometryStore store;
  int steps = 0;
  int saves = 0;
  int reloads = 0;
  QList<bool> busyCalls;
};

TEST_F(LanguageChoiceTest, TheUsersChoiceChangesTheTextsAtOnceAndIsSaved) {
  TLanguageChoice choice(window.page("tiPreferences"), store, services());
  choice.showLanguage("EN");
  // This flag opens the gate. It is set after showLanguage, whose call must not count among the
  // steps and reloads checked below.
  context.shell.finishedFormActivated = true;
  choice.cbConfigLanguage->setCurrentText("DE");
  // Qt emits activated only for a user's selection, not for setCurrentText, so the test sends the
  // signal itself.
  emit choice.cbConfigLanguage->activated(0);
  EXPECT_EQ(riderTab(), "Profil");
  EXPECT_EQ(steps, 1);  // the side menu's texts follow as a step
  EXPECT_EQ(reloads, 1);
  // The busy state is switched on once and then off again, so the window isn't left busy.
  EXPECT_EQ(busyCalls, (QList<bool>{true, false}));
  EXPECT_EQ(context.shell.language, "DE");
  EXPECT_EQ(context.configList.getStringValue("Language", {}, false), "DE");
  EXPECT_EQ(context.configList.getIntValue("HelpVersion", -1), 0);
  EXPECT_EQ(context.start.versions.currentHelpVersion, 0);
  EXPECT_EQ(saves, 1);
  // Code choosing the language changes the texts but saves nothing.
  choice.cbConfigLanguage->setCurrentText("EN");
  // With false the window turns English while the stored language stays "DE" and the save count
  // stays at 1.
  choice.cbConfigLanguageChange(false);
  EXPECT_EQ(riderTab(), "Profile");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(context.configList.getStringValue("Language", {}, false), "DE");
}

TEST_F(LanguageChoiceTest, NothingHappensBeforeTheFirstActivation) {
  TLanguageChoice choice(window.page("tiPreferences"), store, services());
  choice.cbConfigLanguage->setCurrentText("DE");
  // Even a change passed as the user's own is ignored, because finishedFormActivated is not set in
  // this test.
  choice.cbConfigLanguageChange(true);
  EXPECT_EQ(riderTab(), "Rider");  // the caption as built
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(context.configList.getIntValue("HelpVersion", -1), 7);
  // The constructor already enters the combo box in the geometry store, whether or not the window
  // was activated.
  EXPECT_EQ(store.parent("cbConfigLanguage"), "tiPreferences");
}

}  // namespace
