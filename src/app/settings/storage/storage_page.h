#pragma once
// The storage page's widgets on tiStorage: the location grid sgStorage, the
// file list sgStorageFiles, the status line lStorage and the corner buttons.
// They show the fields of TStorageLocations and TStorageTransfer and hand
// clicks to them; the controls lock while a run is busy. Main thread only.

#include <QObject>
#include <QRect>

class QLabel;
class QPushButton;
class QWidget;
class TGridView;
class TStorageLocations;
class TStorageTransfer;

// Places of the page for a tab width and height (myResizeStorage).
struct TStorageGeometry {
  QRect sgStorage;
  QRect sgStorageFiles;
  QRect btStorageRefresh;
  QRect btStorageSearch;
  QRect lStorage;
};
// The grids end at the same right edge; the refresh button sits 1 px above
// the file grid's bottom, the search button 8 px above the refresh button.
TStorageGeometry storageGeometry(int tabWidth, int tabHeight);

class TStoragePage : public QObject {
public:
  TStoragePage(QWidget* host, TStorageLocations& locations, TStorageTransfer& transfer);

  // Shows the models' fields.
  void sync();
  // myResizeStorage: places the controls and sizes the columns.
  void layout();
  // A run is busy: the grids and buttons take no clicks.
  void setBusy(bool busy);

  QPushButton* btStorageCleanUp = nullptr;

private:
  void applyLocationColumns();
  void applyFileColumns();

  QWidget* host;
  TStorageLocations& locations;
  TStorageTransfer& transfer;
  TGridView* sgStorage = nullptr;
  TGridView* sgStorageFiles = nullptr;
  QLabel* lStorage = nullptr;
  QPushButton* btStorageRefresh = nullptr;
  QPushButton* btStorageSearch = nullptr;
  QPushButton* btStorageProcessCopy = nullptr;
  QPushButton* btStorageProcessMove = nullptr;
  bool busy = false;
};
