#pragma once
// Upkeep of the data root: refreshing it from the installation folder,
// moving the essential files to a newly chosen data root, and the one-time
// migrations of stored file names. Main thread only.
//
// Nothing outside the data roots (the current one, the one being left, the
// external device folders) is ever deleted or moved, and a rename copies
// before it deletes, so a failing step loses no file. Rewritten text files
// are replaced atomically.

#include <QString>
#include <QStringList>

#include <functional>

class TAnswerRouter;

struct TDataFolderPaths {
  QString appPath;          // installation folder, trailing delimiter
  QString appPathRef;       // data root, trailing delimiter
  QString externalDevice1;  // "AltDownloadPath1"; empty = none
  QString externalDevice2;  // "AltDownloadPath2"
};

// What the moves and migrations need of the rest of the program; empty ones
// are skipped.
struct TDataFolderPorts {
  // Moves the running log into the folder (raises on failure).
  std::function<void(const QString& newLogFolder)> moveLogfile;
  // The download list is fetched anew.
  std::function<void()> checkForUpdates;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
};

class TDataFolders {
public:
  explicit TDataFolders(TDataFolderPaths paths, TDataFolderPorts ports = {});

  TDataFolderPaths& paths() { return paths_; }

  // Seeds a new data root from the installation folder and refreshes the
  // shipped files when the installation is newer. An existing
  // "Spindora.cfg" is never overwritten; a failing copy is logged and the
  // others go on.
  void copyNewerDataFiles();

  // The downloaded media whose names held an apostrophe or an acute accent
  // (stored form, "&#39;"/"&#180;" references, "{programData}\" root).
  static QStringList migratedMediaNames();
  // Renames those media files and cleans the playlists and known-media
  // files that name them; false when a step failed (it runs again next
  // start).
  bool migrateFilenames(const QStringList& storedNames = migratedMediaNames());
  // The en dash of one downloaded route video and its workouts.
  bool migrateFilenames2();

  // The user chose a new data root: the configuration files, the log and
  // the download list move there, never overwriting a file that is there.
  // False when one of them is still in the old folder.
  bool miniMoveNewAppPathRef(const QString& oldPath, const QString& newPath);

  // Yes and OK of code 89 (restart to read the configuration): close.
  static void registerAnswers(TAnswerRouter& router, std::function<void()> closeWindow,
                              std::function<void(const QString& text)> showError);

private:
  bool migrateStoredName(const QString& storedName, const QString& root);
  void cleanListedFiles(const QStringList& storedNames);
  QStringList roots() const;

  TDataFolderPaths paths_;
  TDataFolderPorts ports_;
};
