#pragma once
// The storage clean-up: the files no workout or playlist uses ("not used"),
// the referenced files lying in more than one storage location
// ("duplicate") and the referenced files found nowhere ("not found"),
// listed in the storage page's file list for deletion. The same scan,
// restricted to the downloads folder, tells the removal of a workout which
// files nothing uses any more. Main thread only.
//
// Trainings, logs, imports, styles and the metronome's sounds are never
// listed, nor files the program keeps for itself (".tmp", ".fit", crash
// journals, backups, log bundles ...). References match files without
// regard to case.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

class TFileInfoList;
class TFileUsageList;
class TStorageLocations;
class TStorageTransfer;

// The files a local workout names (full paths, as the workout gives them).
struct TCleanUpWorkout {
  QString filename;
  QString startImage;
  QString playlist;
  QStringList gpxFiles;
};

struct TCleanUpPorts {
  // The local workouts of the library, in its order.
  std::function<QVector<TCleanUpWorkout>()> workouts;
  // The file names of both blocks of a playlist, first block first;
  // nothing when the playlist cannot be read.
  std::function<std::optional<QStringList>(const QString& playlist)> playlistEntries;
  // The library was built once since the start.
  std::function<bool()> libraryBuilt;
  // The user's own media and workout folders (configuration page).
  std::function<QString()> myMediaDirectory;
  std::function<QString()> myExerciseDirectory;
  std::function<void(const QString& text)> showError;
  std::function<void(bool busy)> hourglass;
  std::function<void()> processMessages;
};

class TCleanUpScan {
public:
  TCleanUpScan(TStorageLocations& locations, TStorageTransfer& transfer, TCleanUpPorts ports);

  // Fills usage with the references of all local workouts and files with
  // the files nothing uses (onlyDownloads: only below the data folder's
  // downloads folder); usage keeps only missing and duplicate entries.
  void collectFileUsage(TFileUsageList& usage, TFileInfoList& files, bool onlyDownloads);
  // The clean-up button: the list in the storage page's file grid.
  void btStorageCleanUpClick();

private:
  void count(TFileUsageList& usage, const QString& file, const QString& foundIn);
  bool kept(const QString& folder, const QString& name, bool onlyDownloads) const;
  QString placeholder(const QString& folder) const;

  TStorageLocations& locations_;
  TStorageTransfer& transfer_;
  TCleanUpPorts ports_;
};
