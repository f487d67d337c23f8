#pragma once
// The storage page's location grid (sgStorage): the data folder and the two
// alternative paths with their sizes and free space, the copy/move links,
// and which location receives downloaded workouts and media files. The
// grid's texts and pictures live in a TGridModel (data row r is the page's
// row r + 1; the header is separate), so the page is tested without
// widgets. Main thread only.

#include "app/shell/start_settings.h"
#include "ui/grid_model.h"

#include <QString>
#include <QVector>

#include <functional>

class IVolumeProvider;

struct TStorageLocationPorts {
  std::function<void(int bit)> configSaveEnabled;
  // The system folder dialog; empty when cancelled.
  std::function<QString(const QString& title, const QString& start)> selectFolder;
  std::function<void(const QString& text)> showError;
  // The workout library and the play files are read again.
  std::function<void()> rereadLibrary;
  std::function<void()> setUpdateExerciseList;
  std::function<void(bool busy)> hourglass;
  // The file list shown below the grid is built again (copy/move or clean-up).
  std::function<void()> refreshFileList;
  // The page shows the fields again (status line, buttons, column widths).
  std::function<void()> changed;
};

// Row numbers as the page counts them: 1 standard path, 2 alternative path 1, 3 alternative path 2.
class TStorageLocations {
public:
  TStorageLocations(TStorageStartSettings& storage, const QString& appPath,
                    const QString& appPathRef, IVolumeProvider& volumes,
                    TStorageLocationPorts ports);

  // The data folder moved (a data-folder change).
  void setAppPathRef(const QString& folder) { appPathRef_ = folder; }
  const QString& appPathRef() const { return appPathRef_; }
  const QString& appPath() const { return appPath_; }
  const TStorageStartSettings& storage() const { return storage_; }

  // The page opens: header, folders, marks and links, then the sizes.
  void tiStorageClick();
  // Sizes and free space again, then the file list that is shown.
  void btStorageRefreshClick();
  void btStorageSearchClick();
  // The drive search for device 1 or 2; true when it set a path.
  bool searchExternalStorage(int device);
  // A chosen alternative folder as it is stored: "<drive>/Spindora/" for a
  // folder without "spindora" in its name (created when missing).
  QString checkStoragePath(const QString& folder);
  // Why a folder cannot be alternative path of row (2 or 3): it equals,
  // lies inside or holds the data folder, the installation folder or the
  // other alternative path. Empty when it can.
  QString refusal(int row, const QString& folder) const;
  void setExternalStoragePath(bool byUser, int row, const QString& folder);
  void setStorageCopyMoveLinks();
  // A click on a cell; byUser: the user clicked (marks the configuration).
  void sgStorageCellClick(int column, int row, bool byUser = true);

  // The folder of row 1..3; empty when not set.
  QString rowFolder(int row) const;
  // Column widths from the fitted widths of the ten columns (physical
  // pixels; the fixed widths grow with the zoom). When they cannot fit,
  // column 1 gives way down to directoryFloor (never below it; the grid
  // then scrolls across).
  QVector<int> columnWidths(const QVector<int>& fitted, int gridWidth, double zoom = 1.0,
                            int directoryFloor = 0) const;

  TGridModel grid;  // sgStorage
  QString lStorage;
  bool searchEnabled = true;

private:
  QString& field(int row);
  void writeMarks(int column, int chosenRow);
  void writeSizes(int row);
  void emitChanged();

  TStorageStartSettings& storage_;
  QString appPath_;
  QString appPathRef_;
  IVolumeProvider& volumes_;
  TStorageLocationPorts ports_;
};

// Numbers with "." between the thousands, as the status lines show them.
QString storageCount(qint64 value);
