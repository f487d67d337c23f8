// The window's texts: a language file changes tab captions, the question
// panel's buttons and the menu; show-ids mode shows the numbers; rows of
// controls not built are skipped; the sensor-location names follow.

#include "app/shell/form_texts.h"
#include "app/shell/my_menu_item_list.h"
#include "app/shell/spindora_f.h"
#include "app/shell/shell_context.h"
#include "devices/my_bluetooth_le.h"
#include "foundation/translation.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Connects one window, its text rows and a menu in the way the tests need them: load() writes a
// language file, makes it current and applies it to all of them.
class FormTextsTest : public testing::Test {
protected:
  void SetUp() override {
    texts.add(TFormTexts::tabRows());
    texts.add(TFormTexts::questionPanelRows());
    // No control has this name, so every load() also proves that a row without a control is passed
    // over.
    texts.add({"noSuchControl", TFormTexts::TProperty::text, 1000, "Yes", {}});
    menu.addEntries({});
    menu.paintMenu(0);
    // The menu is not covered by the rows; this step lets setDisplayTranslations() renew its texts
    // too.
    texts.addStep([this] { menu.changeLanguage(); });
  }
  // The loaded language is shared by the whole process. Naming a file without any texts brings the
  // defaults back for the tests that follow.
  void TearDown() override { translation::init(tmp.path() + "/none"); }
  QString load(const QString& name, const QByteArray& lines) {
    QFile file(tmp.path() + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines);
    // Closed before it is read again, so that buffered lines are on disk when the translation
    // loads them.
    file.close();
    translation::init(file.fileName());
    texts.setDisplayTranslations();
    return file.fileName();
  }
  QString tabText(const char* name) const {
    return window.tabControl()->tabText(window.tabControl()->indexOf(window.page(name)));
  }
  QString buttonText(const char* name) const {
    return window.findChild<QPushButton*>(name)->text();
  }

  QTemporaryDir tmp;
  TShellContext context;
  // The order of these members matters: the window needs the context, the texts need the window,
  // and the menu needs the store and the host.
  TSpindoraF window{context.questions, context.start};
  TFormTexts texts{&window};
  TGeometryStore store;
  IMenuHost host;
  TMyMenuItemList menu{store, host, "pMenu", 0, false, false, false};
};

TEST_F(FormTextsTest, ALanguageFileChangesTabButtonAndMenuTexts) {
  load("Spindora.lang.XY.txt",
       "1561=Profil\n1576=Allgemein\n1000=Ja\n1013=Gut\n8000=Startseite\n6007=Linke Kurbel\n");
  EXPECT_EQ(tabText("tiConnections"), "Profil");
  EXPECT_EQ(tabText("tiConfig"), "Allgemein");
  EXPECT_EQ(tabText("tiPreferences"), "Preferences");  // no line: the default
  EXPECT_EQ(tabText("tiTrainings"), "Training (details)");
  EXPECT_EQ(buttonText("btQuestionYes"), "Ja");
  EXPECT_EQ(buttonText("btQuestionOK"), "Gut");
  EXPECT_EQ(buttonText("btQuestionNo"), "No");
  EXPECT_EQ(menu.item(menu.indexOf(8000)).controls.text, "Startseite");
  // This name comes from a static function and not from a control, yet it follows number 6007 of
  // the same file.
  EXPECT_EQ(TMyBluetoothLE::sensorLocationName(TMyBluetoothLE::TLocationTable::power, 5),
            "Linke Kurbel");
}

TEST_F(FormTextsTest, ShowIdsModeShowsTheNumbers) {
  // The file does hold a text for 1561, but under this file name the tab still shows the number
  // itself.
  load("Spindora.lang.XX", "1561=Profil\n");
  EXPECT_EQ(tabText("tiConnections"), "1561");
  EXPECT_EQ(buttonText("btQuestionNo"), "1001");
  EXPECT_EQ(menu.item(menu.indexOf(8001)).controls.text, "8001");
  // The hint has a number of its own, here 100 above that of the caption.
  EXPECT_EQ(menu.item(menu.indexOf(8001)).controls.hint, "8101");
  load("none", "");  // back to the English defaults
  EXPECT_EQ(tabText("tiConnections"), "Profile");
}

}  // namespace
