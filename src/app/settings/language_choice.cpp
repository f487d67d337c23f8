/*
 * Builds the language box and carries a change through: load the table, refresh the window's
 * texts, reload dependent content, then store and save if the user chose. The texts must follow
 * the load, because they are taken from the table just read.
 */
#include "app/settings/language_choice.h"

#include "foundation/config_list.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "ui/logical_geometry.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QWidget>

TLanguageChoice::TLanguageChoice(QWidget* page, TGeometryStore& store, TServices services)
    : QObject(page), app(std::move(services)) {
  cbConfigLanguage = new QComboBox(page);
  cbConfigLanguage->setObjectName("cbConfigLanguage");
  cbConfigLanguage->addItems({"DE", "EN"});
  store.setRect("cbConfigLanguage", {10, 130, 200, 30});
  store.setParent("cbConfigLanguage", page->objectName());
  // Only the user's choice: code sets the box without its event.
  connect(cbConfigLanguage, &QComboBox::activated, this, [this] { cbConfigLanguageChange(true); });
}

void TLanguageChoice::showLanguage(const QString& code) {
  // The box is not editable, so a code other than "DE" or "EN" matches no item and leaves the
  // selection as it was.
  const QSignalBlocker blocker(cbConfigLanguage);
  cbConfigLanguage->setCurrentText(code);
}

void TLanguageChoice::cbConfigLanguageChange(bool byUser) {
  // The first activation loads the table itself.
  if (!app.shell.finishedFormActivated) return;
  const QString language = cbConfigLanguage->currentText();
  if (app.hourglass) app.hourglass(true);
  try {
    translation::init(translation::fileNameFor(app.appPath, language));
    // Reached only when init did not throw, so after a failed load the shell keeps its former
    // language code.
    app.shell.language = language;
  } catch (const std::exception& e) {
    mlog::error(QString("Can´t read translations: ") + e.what());
  }
  if (app.setDisplayTranslations) app.setDisplayTranslations();
  if (app.reloadContent) app.reloadContent();
  if (app.hourglass) app.hourglass(false);
  if (!byUser) return;
  app.config.storeStringValue("Language", language);
  // The help of the new language is fetched again.
  app.config.storeIntValue("HelpVersion", 0);
  app.versions.currentHelpVersion = 0;
  // Or-ing sets the main file's bit and keeps a pending mark of the start file.
  app.shell.configSaveBits |= 1;
  if (app.saveConfig) app.saveConfig();
}
