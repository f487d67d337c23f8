#pragma once
// The save of the two configuration files: "Spindora.sptc" (the main
// configuration, bit 1) in the data folder and "Spindora.cfg" (the start
// configuration, bit 2) in the base folder. A change anywhere marks its bit
// (configSaveEnabled), which enables "Save Config"; btConfigSaveClick writes
// the marked files. The pages and the layout keep their keys in configList
// as they change; the key writers registered here bring the keys up to
// date before the main file is written, so keys other parts put into the
// list survive. Main thread only: a save asked for while one runs (a "save
// at once" handler reached during the save) is repeated once at its end
// instead of waiting.

#include <QString>

#include <functional>
#include <vector>

class TConfigList;
struct TShellFlags;
struct TShellFolders;
struct TProgramVersionState;

// The three keys of the start configuration as the settings show them.
struct TStartFileKeys {
  QString programDataDirectory;
  QString loggingConfig;              // empty: the default, no key
  bool deactivateLogging = false;     // written only when true
};

struct TConfigSavePorts {
  // Enables or disables the "Save Config" button.
  std::function<void(bool enabled)> showSaveEnabled;
  // An error information on the question panel.
  std::function<void(const QString& text)> showError;
  std::function<TStartFileKeys()> startFileKeys;
};

class TConfigSave {
public:
  using TKeyWriter = std::function<void(TConfigList& config)>;

  TConfigSave(TShellFlags& shell, TShellFolders& folders, TConfigList& configList,
              TProgramVersionState& versions, TConfigSavePorts ports);

  // Owners write their keys into the main list before it is written.
  void addKeyWriter(TKeyWriter writer) { writers.push_back(std::move(writer)); }

  // Marks bit 1 (main file) or bit 2 (start file) and enables the button.
  void configSaveEnabled(int bit);
  // Marks bit 1 and saves at once.
  void saveMainNow();
  // Writes the marked files; nothing before the first activation finished.
  void btConfigSaveClick();
  // The next save of the main file also replaces its ".bak" copy, so that
  // cleared data survives in no file.
  void refreshBackupAtNextSave() { refreshBackup = true; }

  bool saveButtonEnabled() const { return buttonEnabled; }

  static QString mainFileName() { return QStringLiteral("Spindora.sptc"); }
  static QString startFileName() { return QStringLiteral("Spindora.cfg"); }

private:
  void saveOnce();
  bool writeMain();
  bool writeStart();
  void storeVersions();
  void failed(const QString& file, const QString& message);
  void setButton(bool enabled);

  TShellFlags& shell;
  TShellFolders& folders;
  TConfigList& configList;
  TProgramVersionState& versions;
  TConfigSavePorts ports;
  std::vector<TKeyWriter> writers;
  bool buttonEnabled = false;
  bool saveAgain = false;
  bool refreshBackup = false;
};
