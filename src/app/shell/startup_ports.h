#pragma once
// What the start of the program needs of subsystems that plug in later. Each
// port is empty until its owner provides it; an empty port skips its step
// (or takes the documented fallback), so the shell starts and tests without
// the subsystem and nothing here stands in for it.

#include "app/shell/start_checks.h"
#include "app/shell/start_settings.h"
#include "foundation/format_settings.h"

#include <QString>

class TConfigList;

#include <functional>

// The kind of an information on the question panel (the panel looks the same
// for each).
enum class TInfoType { warning, error, information, confirmation, custom };

struct TStartupPorts {
  // ---- window creation ----------------------------------------------------
  // Data folders: refreshes the data root from the installation folder in the
  // store edition (never true here). A failure is logged and the start goes
  // on.
  std::function<void()> copyNewerDataFiles;
  // Foundation: loads the embedded font of that name; false when it cannot.
  // Empty: "Can´t load Font.ttf" is logged and the platform font stays.
  std::function<bool(const QString& resourceName)> loadFont;
  // Foundation: creates the three progress handlers (connections, whole
  // download, download step) over their pages' bars.
  std::function<void()> createProgressHandlers;
  // Cloud: creates the cloud helper over the installation folder.
  std::function<void(const QString& appPath)> createCloudHelper;
  // Shows the fatal message of a data root that cannot be made and returns
  // when the user has closed it. Empty: the text goes to standard error.
  std::function<void(const QString& text)> showFatalMessage;

  // ---- initialisation routine ---------------------------------------------
  // Devices: reads the device section of the connections file into the
  // device list; returns an error text (empty on success) and may raise.
  std::function<QString(const QString& filename, const TFormatSettings& formats)>
      readDeviceSection;
  // Devices: creates the Bluetooth manager.
  std::function<void()> createBluetoothManager;
  // Data folders: the two file-name migrations; true when done.
  std::function<bool()> migrateFilenames;
  std::function<bool()> migrateFilenames2;
  // Media: reads the known-media file.
  std::function<void()> readKnownMediaFiles;
  // Questions: shows an information of that type (error) on the panel once
  // the first activation runs its worker. Empty: the text is logged.
  std::function<void(const QString& text, TInfoType type)> showInfo;
  // Tool timer: starts the timer thread with the interval in milliseconds.
  std::function<void(int intervalMs)> startToolTimer;
  // Main window: puts the tab row where "TabPosition" says (as designed
  // leaves it).
  std::function<void(TTabPosition position)> placeTabRow;

  // ---- form layout ----------------------------------------------------------
  // Determines the display scale for the display "ScreenDisplay" names and
  // puts the stored zoom ("DisplayScale") into the track bar.
  std::function<void(int currentDisplay, int displayScale)> initScale;
  // Lists the style files of the installation's and the data folder's
  // "styles" and applies the one "UIStyle" names.
  std::function<void(const QString& appPath, const QString& appPathRef,
                     const TConfigList& config)>
      initStyle;
  // First activation: sizes the window onto its display, puts the stored
  // width fix ("DisplayWidth") into its box and applies the zoom.
  std::function<void(int widthFixIndex)> sizeWindow;
  // After every load of the translation table: the window's texts.
  std::function<void()> setDisplayTranslations;
  // First activation, after the language: builds and paints the side menu.
  std::function<void()> createMenu;
  // Shows the start page (and marks Home in the menu).
  std::function<void()> showStartPage;
  // Configuration page: the data-folder choice when the start configuration's
  // folder is missing on a first start.
  std::function<void()> chooseDataFolder;
  // Links and help: the rating question; true when it posted its question.
  std::function<bool()> checkRatingQuestion;
  // Library: builds the workout list (its own progress 10 to 90).
  std::function<void()> buildLibrary;
  // Library: rewrites the ratio workouts older than format version 6 once
  // the list is built (the port decides whether there are any).
  std::function<void()> migrateExercisesToVersion6;
  // The first activation has finished: the resize check with force.
  std::function<void()> activationFinished;
  // Closing: the layout's keys into the main configuration before it is saved.
  std::function<void(TConfigList& config)> storeLayoutSettings;
  // Settings: the save of the marked configuration files (empty: the main
  // list is written as it stands).
  std::function<void()> saveConfiguration;
  // Settings: the pages take the values read at start, before the first
  // activation finishes (their handlers mark nothing then).
  std::function<void()> applyPageSettings;

  // ---- first activation, further steps --------------------------------------
  // Cloud: reads the downloaded and the installed version file. Empty: no
  // version is announced, so the download list counts as outdated.
  TVersionCheck::TReader readVersionFiles;
  // Cloud: the update check, which also fetches the start page.
  std::function<void()> checkForUpdates;
  // The window caption.
  std::function<void(const QString& caption)> setFormCaption;
  // Connections page: its rider slots for the pre-search rule. Empty: no
  // search at start.
  std::function<TKnownDeviceSlots()> knownDeviceSlots;
  // Connections page: hides the "Reconnect Some" information.
  std::function<void()> hideReconnectInfo;
};
