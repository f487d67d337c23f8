#pragma once
// The configuration page (folders and files, the HTTP proxy, the content
// server, the download details time, the media cache) and the browser
// configuration page (browser kind, favourites, cookies, history, map key)
// as fields, widget-free. Folders are shown as full paths ending in the
// path separator and stored with the placeholders of the program's roots.
// Main thread only.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TConfigList;

// The program's roots as the folder rule needs them.
struct TSettingsRoots {
  QString appPath;     // installation folder
  QString appPathRef;  // data folder
  QString externalDevice1;
  QString externalDevice2;
};

struct TLoadedWorkout {
  QString file;
  QString name;
};

struct TConfigPagePorts {
  std::function<void(int bit)> configSaveEnabled;
  // Marks the main file, replaces its backup too and saves at once.
  std::function<void()> saveWithoutBackup;
  std::function<bool()> finishedFormActivated;
  std::function<TSettingsRoots()> roots;
  // Dialogs: the chosen file or folder, empty when cancelled.
  std::function<QString(const QString& title, const QString& folder, const QString& filter)>
      openFile;
  std::function<QString(const QString& title, const QString& folder)> selectFolder;
  std::function<std::optional<TLoadedWorkout>()> loadedWorkout;
  std::function<void(const QString& name)> storeExerciseName;
  std::function<void()> readPlayFiles;
  std::function<void()> requestLibraryReload;
  // The media cache: the known media files emptied and written.
  std::function<void()> clearKnownMediaFiles;
  // The browser's URL choice filled again from the favourites and history.
  std::function<void()> fillBrowserUrlCombo;
  // Back to the browser: tab switch, ride tabs, training view.
  std::function<void()> showBrowser;
  // The HTTP clients' proxy ("host:port", empty: none).
  std::function<void(const QString& proxy)> applyHttpProxy;
  // The embedded browsers' cookies (the main and the video-chat browser).
  std::function<void()> deleteBrowserCookies;
};

class TConfigPages {
public:
  explicit TConfigPages(TConfigPagePorts ports);
  // The ports the browser tab fills in once it is built.
  TConfigPagePorts& pagePorts() { return ports; }

  static const QStringList& downloadDetailItems();
  static int downloadDetailMs(int index);

  void load(const TConfigList& config, const QString& downloadServerItem0,
            const QStringList& alternativeServers);
  void storeKeys(TConfigList& config) const;

  // Configuration page.
  void eConfigExerciseFileExit();  // also the media folder and the proxy
  void eConfigMyExerciseDirectoryExit();
  void eConfigMyTrainingsDirectoryExit();
  void btConfigExerciseFileClick();
  void btConfigExerciseFileCurClick();
  void btConfigMyExerciseDirectoryClick();
  void btConfigMyTrainingsDirectoryClick();
  void btConfigMyMediaDirectoryClick();
  void btConfigClearPlayFileCacheClick();
  void cbConfigDownloadURLChange(int index, bool sender);
  void cbConfigShowDownloadDetailsChange(int index, bool sender);
  // H.265 unticked: the content server is held at item 0.
  void holdDownloadServer(bool h265);

  // Browser configuration page.
  void cbConfigBrowserChange(int index, bool sender);
  // A click in column col of grid row row (row 0 the header).
  void sgBrowserFavoritsCellClick(int col, int row);
  void btConfigBrowserBackClick();
  void btConfigBrowserClearCookiesClick();
  void btConfigBrowserClearHistoryClick();
  void eConfigGMapsKeyExit(bool sender);

  // The edits' texts and choices (the widgets write them back as typed).
  QString exerciseFile;
  QString myMediaDirectory;
  QString myExerciseDirectory;
  QString myTrainingsDirectory;
  QString httpProxy;
  QString gMapsKey;
  QStringList downloadServers;
  int downloadServer = 0;
  bool downloadServerEnabled = true;
  QStringList downloadDetails;
  int downloadDetail = 3;
  int showDownloadDetails = kShowDownloadDetailsDef;
  int browser = 0;
  bool clearPlayFileCacheEnabled = true;
  // The favourites grid's URLs (grid rows 1 ...) and the visited URLs.
  QStringList favourites;
  QStringList browserHistory;

  static constexpr int kShowDownloadDetailsDef = 5000;
  static constexpr int kGridDeleteColumn = 1;

  std::function<void()> changed;

private:
  void mark(bool sender);
  QString storedFolder(const QString& folder) const;
  QString shownFolder(const QString& stored) const;
  QString startFolder(const QString& edit) const;
  void notify();

  TConfigPagePorts ports;
};
