#pragma once
// The preferences' language choice cbConfigLanguage ("DE", "EN"). A change
// after the first activation loads that language's table and puts its texts
// on the window at once (the form texts and their steps, the side menu
// among them); the user's choice is saved at once, and the help is fetched
// again in the new language. Main thread only.

#include "app/shell/shell_state.h"

#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QWidget;
class TConfigList;
class TGeometryStore;

class TLanguageChoice : public QObject {
public:
  struct TServices {
    TConfigList& config;
    TShellFlags& shell;
    TProgramVersionState& versions;
    QString appPath;  // the installation folder with the "docs" tables
    std::function<void()> setDisplayTranslations;
    // Marks the main configuration and writes it.
    std::function<void()> saveConfig;
    // The busy cursor while the window's texts change.
    std::function<void(bool busy)> hourglass;
    // The content that depends on the language: the download filter, each
    // rider's workout of the day, the library.
    std::function<void()> reloadContent;
  };

  // Builds the choice on page and enters its design place in store.
  TLanguageChoice(QWidget* page, TGeometryStore& store, TServices services);

  // Shows the language in use, without the change event.
  void showLanguage(const QString& code);
  // byUser: the user chose (the choice is saved); else code set it.
  void cbConfigLanguageChange(bool byUser);

  QComboBox* cbConfigLanguage = nullptr;

private:
  TServices app;
};
