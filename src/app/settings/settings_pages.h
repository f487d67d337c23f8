#pragma once
// The settings pages' widgets: the preferences page (tiPreferences), the
// configuration page (tiConfig), the browser configuration page
// (tiBrowserConfig) and the debug panel (pDebug). The controls show the
// page models' fields; their places go through the geometry store. A check
// box's click reaches the model before the model changes the tick (one
// adapter for all boxes), code sets the boxes without their events. Main
// thread only.

#include "app/settings/config_pages.h"
#include "app/settings/debug_page.h"
#include "app/settings/preference_page.h"
#include "app/settings/settings_layout.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QWidget;
class TFormTexts;
class TGeometryAdapter;
class TGeometryStore;

struct TSettingsPagesHosts {
  QWidget* preferences = nullptr;
  QWidget* config = nullptr;
  QWidget* browserConfig = nullptr;
  QWidget* debug = nullptr;
};

class TSettingsPages : public QObject {
public:
  TSettingsPages(TSettingsPagesHosts hosts, TGeometryStore& store, TGeometryAdapter& adapter,
                 TPreferencePage& preferences, TConfigPages& config, TDebugPage& debug,
                 TSettingsLayout& layout, std::function<void()> commit);

  // The rows of the pages' texts in the current language.
  static void addTexts(TFormTexts& texts);
  // Shows the models' fields.
  void sync();
  void showSaveEnabled(bool enabled);
  void showDataFolder(const QString& folder);
  // The debug page opens: its memo takes the log's new lines.
  void debugPageOpened();

  QPushButton* btConfigSave = nullptr;

  // A folder edit's hint, with the whole folder on a line of its own when
  // the edit is narrower than the folder.
  static QString folderToolTip(const QLineEdit& edit);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  template <typename T>
  T* make(QWidget* host, const QString& name, float x, float y, float w, float h);
  void buildPreferences(QWidget* host);
  void buildConfig(QWidget* host);
  void buildBrowserConfig(QWidget* host);
  void buildDebug(QWidget* host);
  void syncPreferences();
  void placeBoxColumns();
  float boxWidthNeeded(const QCheckBox& box) const;
  // The choices as wide as the design or their longest item; the right end
  // of the widest.
  float placeChoices();
  float choiceWidthNeeded(const QComboBox& combo) const;
  QFont zoomedFont(const QWidget& widget) const;
  void syncConfig();
  void makeScrolled(QWidget* page);
  void fitScrolledContents();
  QLineEdit* edit(QWidget* host, const QString& name, const QString& label, float y,
                  QString* field);

  TGeometryStore& store;
  TGeometryAdapter& adapter;
  TPreferencePage& preferences;
  TConfigPages& config;
  TDebugPage& debug;
  TSettingsLayout& layout;
  std::function<void()> commit;
  std::map<QString, QCheckBox*> boxes;
  std::map<QString, QComboBox*> choices;
  std::map<QString, float> choiceDesignWidths;
  std::map<QString, std::pair<QLineEdit*, QString*>> edits;
  // The panels inside the scroll areas of the preferences and the
  // configuration page.
  std::vector<QPointer<QWidget>> scrolledContents;
  QComboBox* cbConfigDownloadURL = nullptr;
  QComboBox* cbConfigShowDownloadDetails = nullptr;
  QComboBox* cbConfigBrowser = nullptr;
  QTableWidget* sgBrowserFavorits = nullptr;
  QLineEdit* eConfigProgramDataDirectory = nullptr;
  QPushButton* btConfigClearPlayFileCache = nullptr;
  QLabel* lDebugPlayerVideo = nullptr;
  QLabel* lDebugPlayerImage = nullptr;
  QPlainTextEdit* mDebug = nullptr;
  QCheckBox* cbDebugAutoScroll = nullptr;
  bool syncing = false;
};
