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
// The tab's size is in physical pixels; the page's own lengths are logical
// and grow with the zoom. scrollBar: the height of the location grid's
// horizontal scroll bar when its columns do not fit (0 otherwise), so that
// the header and the three rows stay in view above it.
TStorageGeometry storageGeometry(int tabWidth, int tabHeight, double zoom = 1.0, int scrollBar = 0);

class TStoragePage : public QObject {
public:
  TStoragePage(QWidget* host, TStorageLocations& locations, TStorageTransfer& transfer);

  // Shows the models' fields; the location grid keeps room for its
  // horizontal scroll bar whenever its columns do not fit.
  void sync();
  // myResizeStorage: places the controls and sizes the columns.
  void layout();
  // A run is busy: the grids and buttons take no clicks.
  void setBusy(bool busy);
  // The window's zoom, read by the next layout().
  void setZoom(double zoom) { zoom_ = zoom; }

  QPushButton* btStorageCleanUp = nullptr;

private:
  void place(int scrollBar);
  void fitScrollBar();
  void applyLocationColumns();
  // The sum of the location grid's column widths.
  int locationColumnsWidth() const;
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
  double zoom_ = 1.0;
  // Laid out once (the page has its tab's size), and the scroll bar's room
  // the location grid has now.
  bool placed = false;
  int placedScrollBar = 0;
};
