#pragma once
// The change of the data folder from the configuration page, the first
// start and the save/open panel's folder mode: the folder is chosen and
// normalised, the configuration files move there first, the workout and
// training folders follow when they lay in the old folder (or are gone),
// the start configuration names the new folder only once the files moved,
// and the user is asked whether to copy or move the rest. Nothing is
// overwritten; "Spindora.cfg" stays where the start finds it. Main thread
// only.

#include "app/settings/storage/safe_file_ops.h"

#include <QString>
#include <QStringList>

#include <functional>

class IVolumeProvider;

struct TDataFolderFields {
  QString& appPathRef;            // the data folder in use
  QString& programDataDirectory;  // the folder being chosen
  QString& appPathRefInit;        // the folder of the start configuration
  QString& shownFolder;           // the edit eConfigProgramDataDirectory
  bool emptyCfgListAtStart = false;
};

struct TDataFolderChangePorts {
  // The system folder dialog; empty when cancelled.
  std::function<QString(const QString& title, const QString& start)> selectFolder;
  std::function<void(const QString& text)> showError;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  // The question panel shows a question: it is answered with OK.
  std::function<bool()> questionVisible;
  std::function<void()> answerQuestionOK;
  std::function<void(const QString& folder)> writeIniPath;
  // Moves the configuration files, the log and the download list; false
  // when one of them could not be moved.
  std::function<bool(const QString& oldFolder, const QString& newFolder)> moveConfiguration;
  // The own workout and training folders of the configuration page.
  std::function<QString()> exerciseDirectory;
  std::function<void(const QString&)> setExerciseDirectory;
  std::function<QString()> trainingsDirectory;
  std::function<void(const QString&)> setTrainingsDirectory;
  // Marks the start configuration changed and saves both files at once.
  std::function<void()> saveConfiguration;
  // lConfigCopyMove; the page's folder controls lock while busy.
  std::function<void(const QString& text)> showProgress;
  std::function<void(bool busy)> busy;
  std::function<void()> processMessages;
};

class TDataFolderChange {
public:
  TDataFolderChange(TDataFolderFields fields, IVolumeProvider& volumes, TSafeFileOps& ops,
                    TDataFolderChangePorts ports);

  // A chosen folder as the data folder: at the first start (firstStart) a
  // folder without "spindora" in its name gets "Spindora/" below it; from
  // the page a drive's root does. Empty stays empty.
  QString normalise(const QString& chosen, bool firstStart) const;
  // byUser false: the first start asks (a cancelled dialog takes the
  // proposed folder).
  void btConfigProgramDataDirectoryClick(bool byUser);
  // Switches to the folder; false when nothing changed (same folder,
  // nested folders, or the configuration could not move).
  bool changeProgramDataDirectory(const QString& folder);
  // The answers to the copy/move question: the old folder's files into the
  // new one. A file that fails stays where it is and the run goes on; the
  // failures are reported together. Returns the first failure (ok when
  // every file was handled).
  TFileOpResult copyOrMoveProgramData(bool copy);

  QString modalResultString;  // the previous data folder during a change
  int modalFollowUpYes = 0;

private:
  QString fixFolder(const QString& current, const QString& oldFolder, const QString& name) const;

  TDataFolderFields f;
  IVolumeProvider& volumes;
  TSafeFileOps& ops;
  TDataFolderChangePorts ports;
};
