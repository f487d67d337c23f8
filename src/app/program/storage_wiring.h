#pragma once
// The storage page in the running program: the tab handler of tiStorage
// (the page's widgets are built on the first opening), the alternative
// paths and download locations in the main configuration, the folder
// dialog, the library rebuild after the drive search, the page's layout
// routine, and the change of the data folder (the configuration page's
// button, the first start and the save/open panel's folder mode, the
// answers to the copy/move question). Main thread only.

#include "app/settings/storage/clean_up_scan.h"
#include "app/settings/storage/data_folder_change.h"
#include "app/settings/storage/safe_file_ops.h"
#include "app/settings/storage/storage_locations.h"
#include "app/settings/storage/storage_transfer.h"
#include "app/settings/storage/volume_provider.h"

#include <functional>
#include <memory>

class TAnswerWiring;
class TAppContext;
class TExerciseLibrary;
class TMainLayout;
class TPageController;
class TSettingsWiring;
class TShellServices;
class TStartupController;
class TSpindoraF;
class TStoragePage;

struct TStorageWiringParts {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TPageController& pages;
  TShellServices& services;
  TSettingsWiring& settings;
  TExerciseLibrary& library;
  TStartupController& startup;
  TAnswerWiring& answers;
  // The text of the chosen language item.
  std::function<QString()> languageItem;
  // The play files are read again (after new paths were found).
  std::function<void()> readPlayFiles;
  // The library is rebuilt before it is next shown.
  std::function<void()> setUpdateExerciseList;
};

class TStorageWiring {
public:
  explicit TStorageWiring(TStorageWiringParts parts);
  ~TStorageWiring();

  void tiStorageClick();
  // The start page's button: the storage tab opens.
  void btWizardExternalStorageClick();
  TStorageLocations& locations() { return *locations_; }
  TDataFolderChange& dataFolder() { return *dataFolder_; }

private:
  void storeKeys();
  TCleanUpPorts cleanUpPorts();
  TDataFolderChangePorts dataFolderPorts();
  void wireDataFolder();
  // A run on the page: its controls are locked meanwhile.
  void run(const std::function<void()>& work);
  void myResizeStorage();

  TStorageWiringParts parts;
  TVolumeProvider volumes;
  TSafeFileOps ops;
  std::unique_ptr<TStorageLocations> locations_;
  std::unique_ptr<TStorageTransfer> transfer;
  std::unique_ptr<TCleanUpScan> cleanUp;
  QString shownDataFolder;  // the text of eConfigProgramDataDirectory
  std::unique_ptr<TDataFolderChange> dataFolder_;
  TStoragePage* page = nullptr;
  bool needResizeStorage = false;
};
