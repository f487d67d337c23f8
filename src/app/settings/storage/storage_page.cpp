/*
 * Puts two grids, a status label and the buttons on a host widget and keeps them in step with two
 * model objects that hold the real state. A click goes to a model, and sync() then copies the
 * models' fields back into the widgets. Placement starts in layout(), which positions everything
 * for the host's size and lets sync() fit the columns; fitScrollBar() then places once more if the
 * new column widths change the need for a scroll bar. Before the first layout() no scroll bar room
 * is reserved.
 */
#include "app/settings/storage/storage_page.h"

#include "app/settings/storage/storage_locations.h"
#include "app/settings/storage/storage_transfer.h"
#include "foundation/translation.h"
#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

constexpr int kStorageButtonWidth = 120;
constexpr int kStorageButtonHeight = 32;
constexpr int kStorageMargin = 8;
constexpr int kStorageRowHeight = 40;
constexpr int kStorageFileRowHeight = 25;
// Characters of the path the directory column keeps beside its header.
constexpr int kDirectoryKeptCharacters = 8;

int physical(int logical, double zoom) {
  return TGeometryAdapter::physicalExtent(float(logical), zoom);
}

// The picture is a square 8 px smaller than the height asked for, so 40 gives 32. The lower limit
// of 1 keeps the size valid for very small heights.
QPixmap storagePicture(const QString& name, int height) {
  const int side = std::max(1, height - 8);
  return TBitmapContainer::getBitmap(name, QSize(side, side));
}

}  // namespace

// At zoom 1, with lengths unchanged by px(), a tab of 800 x 500 without scroll bar gives a
// location grid at (8, 8) of 784 x 164 and a file grid at (136, 202) of 656 x 276. Both end at x =
// 792. The refresh button lands at y = 445 and the search button at y = 405.
TStorageGeometry storageGeometry(int tabWidth, int tabHeight, double zoom, int scrollBar) {
  const auto px = [zoom](int logical) { return physical(logical, zoom); };
  const int x = px(kStorageMargin);
  const int buttonWidth = px(kStorageButtonWidth);
  const int buttonHeight = px(kStorageButtonHeight);
  TStorageGeometry g;
  // Header and three locations, the frame, and the scroll bar when it shows.
  g.sgStorage = QRect(x, x, tabWidth - 2 * x, 4 * px(kStorageRowHeight) + px(4) + scrollBar);
  // QRect::bottom() is y + height - 1, which is why 1 is added wherever the next free pixel is
  // meant.
  const int filesX = x + buttonWidth + x;
  const int filesY = g.sgStorage.bottom() + 1 + px(30);
  g.lStorage = QRect(filesX, g.sgStorage.bottom() + px(5), g.sgStorage.width() - filesX + x, px(22));
  // The grid stops 22 px above the tab's bottom. The minimum of 40 wins in a very low tab, where
  // the grid then reaches past that line instead of getting a zero or negative height.
  g.sgStorageFiles = QRect(filesX, filesY, g.sgStorage.width() - (filesX - x),
                           std::max(px(40), tabHeight - filesY - px(22)));
  const int fileBottom = g.sgStorageFiles.y() + g.sgStorageFiles.height();
  g.btStorageRefresh = QRect(x, fileBottom - buttonHeight - px(1), buttonWidth, buttonHeight);
  g.btStorageSearch = QRect(x, g.btStorageRefresh.y() - buttonHeight - x, buttonWidth, buttonHeight);
  return g;
}

TStoragePage::TStoragePage(QWidget* host, TStorageLocations& locations, TStorageTransfer& transfer)
    : QObject(host), host(host), locations(locations), transfer(transfer) {
  locations.grid.setPictureSource(storagePicture);
  transfer.grid.setPictureSource(storagePicture);
  sgStorage = new TGridView(host);
  sgStorage->setObjectName("sgStorage");
  sgStorage->setGridModel(&locations.grid);
  sgStorageFiles = new TGridView(host);
  sgStorageFiles->setObjectName("sgStorageFiles");
  sgStorageFiles->setGridModel(&transfer.grid);
  lStorage = new QLabel(host);
  lStorage->setObjectName("lStorage");
  const auto button = [host](const char* name, const QString& text) {
    auto* b = new QPushButton(text, host);
    b->setObjectName(name);
    return b;
  };
  btStorageRefresh = button("btStorageRefresh", QStringLiteral("Refresh"));
  btStorageSearch = button("btStorageSearch", QStringLiteral("Search"));
  btStorageCleanUp = button("btStorageCleanUp", QStringLiteral("CleanUp"));
  btStorageProcessCopy = button("btStorageProcessCopy", translation::get(1049, "Copy"));
  btStorageProcessMove = button("btStorageProcessMove", translation::get(1050, "Move"));
  btStorageCleanUp->setGeometry(kStorageMargin, 0, kStorageButtonWidth, kStorageButtonHeight);
  // The page is built when it first opens: children of a shown host start hidden.
  for (QWidget* w : std::initializer_list<QWidget*>{sgStorage, sgStorageFiles, lStorage, btStorageRefresh,
                                                    btStorageSearch, btStorageCleanUp, btStorageProcessCopy})
    w->show();

  // The view counts data rows from 0 while both models count page rows with the header as row 0,
  // hence row + 1. Columns 6 and 7 hold the links that start a file list, so they go to the
  // transfer object.
  connect(sgStorage, &TGridView::cellClicked, this, [this](int row, int column) {
    if (busy) return;
    if (column == 6 || column == 7)
      this->transfer.sgStorageCellButtonClick(column, row + 1);
    else
      this->locations.sgStorageCellClick(column, row + 1);
    sync();
  });
  // Here the row is passed on unshifted, because the transfer object counts file rows from 0.
  // Clicks outside the check box column do nothing.
  connect(sgStorageFiles, &TGridView::cellClicked, this, [this](int row, int column) {
    if (busy || column != 0) return;
    this->transfer.sgStorageFilesCellCheckBoxClick(row);
  });
  connect(btStorageRefresh, &QPushButton::clicked, this, [this] {
    this->locations.btStorageRefreshClick();
    sync();
  });
  connect(btStorageSearch, &QPushButton::clicked, this, [this] {
    this->locations.btStorageSearchClick();
    sync();
  });
  // The run works inside this call and can let events through between files, so the controls must
  // be locked before it starts. This button also starts a deletion: when the transfer's tag is
  // "delete", the false argument has no effect.
  connect(btStorageProcessCopy, &QPushButton::clicked, this, [this] {
    setBusy(true);
    this->transfer.btStorageProcessMoveClick(false);
    setBusy(false);
  });
  connect(btStorageProcessMove, &QPushButton::clicked, this, [this] {
    setBusy(true);
    this->transfer.btStorageProcessMoveClick(true);
    setBusy(false);
  });
  sync();
}

void TStoragePage::setBusy(bool on) {
  busy = on;
  sync();
}

void TStoragePage::sync() {
  lStorage->setText(locations.lStorage);
  btStorageSearch->setEnabled(!busy && locations.searchEnabled);
  btStorageRefresh->setEnabled(!busy);
  btStorageCleanUp->setEnabled(!busy);
  sgStorage->setEnabled(!busy);
  sgStorageFiles->setEnabled(!busy);
  // An empty text means no list has set a caption yet, and the button keeps the one from the
  // constructor.
  if (!transfer.processText.isEmpty()) btStorageProcessCopy->setText(transfer.processText);
  btStorageProcessCopy->setToolTip(transfer.processHint);
  btStorageProcessCopy->setEnabled(!busy && transfer.processEnabled);
  btStorageProcessMove->setEnabled(!busy && transfer.processEnabled);
  btStorageProcessMove->setVisible(transfer.moveVisible);
  // The order matters: fitScrollBar() measures the location columns that were just set.
  applyLocationColumns();
  applyFileColumns();
  fitScrollBar();
}

void TStoragePage::layout() {
  placed = true;
  place(0);
  // The columns for the new width; the scroll bar gets its room when they
  // do not fit.
  sync();
}

// The page's controls for the tab's size, the location grid scrollBar
// higher than its header and three rows.
void TStoragePage::place(int scrollBar) {
  // Remembered so that fitScrollBar() can tell whether the room has to change and skips placing
  // the controls again when it does not.
  placedScrollBar = scrollBar;
  const TStorageGeometry g = storageGeometry(host->width(), host->height(), zoom_, scrollBar);
  sgStorage->setGeometry(g.sgStorage);
  sgStorageFiles->setGeometry(g.sgStorageFiles);
  btStorageRefresh->setGeometry(g.btStorageRefresh);
  btStorageSearch->setGeometry(g.btStorageSearch);
  lStorage->setGeometry(g.lStorage);
  const int x = physical(kStorageMargin, zoom_);
  const int buttonWidth = physical(kStorageButtonWidth, zoom_);
  const int buttonHeight = physical(kStorageButtonHeight, zoom_);
  btStorageProcessCopy->setGeometry(x, g.sgStorageFiles.y(), buttonWidth, buttonHeight);
  btStorageProcessMove->setGeometry(x, g.sgStorageFiles.y() + buttonHeight + x, buttonWidth, buttonHeight);
  // The button fills the 30 px gap between the grids: at zoom 1 it is 28 px high and ends 2 px
  // above the copy button.
  btStorageCleanUp->setGeometry(x, g.sgStorage.bottom() + 1, buttonWidth,
                                buttonHeight - physical(4, zoom_));
}

// Whatever set the columns (the page's opening, a refresh, a new path): a
// grid whose columns are wider than it scrolls across below its three rows,
// one whose columns fit again gives that room back.
void TStoragePage::fitScrollBar() {
  if (!placed) return;
  // The frame takes space on both sides, so it is subtracted twice. Placing the grid again changes
  // its height but not its width, so the answer stays the same and the layout cannot flip back and
  // forth.
  const bool across = locationColumnsWidth() > sgStorage->width() - 2 * sgStorage->frameWidth();
  const int scrollBar = across ? sgStorage->horizontalScrollBar()->sizeHint().height() : 0;
  if (scrollBar == placedScrollBar) return;
  place(scrollBar);
  applyFileColumns();
}

int TStoragePage::locationColumnsWidth() const {
  int sum = 0;
  for (int c = 0; c < locations.grid.columnCount(); ++c) sum += sgStorage->columnWidth(c);
  return sum;
}

void TStoragePage::applyLocationColumns() {
  // Without text in the first cell there is no content to fit, and the columns stay as they are.
  if (locations.grid.cell(0, 0).isEmpty()) return;
  QVector<int> fitted;
  for (int c = 0; c < locations.grid.columnCount(); ++c) {
    sgStorage->resizeColumnToContents(c);
    fitted << sgStorage->columnWidth(c) + 5;
  }
  // The directory column never narrows below its header and a few
  // characters of the path (less only when the path itself is shorter).
  const QFontMetrics metrics = sgStorage->horizontalHeader()->fontMetrics();
  const int directoryFloor = metrics.horizontalAdvance(locations.grid.header(1)) +
                             metrics.horizontalAdvance(QString(kDirectoryKeptCharacters, QLatin1Char('x'))) +
                             physical(10, zoom_);
  // The fitted widths are wishes; the model decides how they share the grid's width and returns
  // the final values.
  const QVector<int> widths = locations.columnWidths(fitted, sgStorage->width(), zoom_, directoryFloor);
  for (int c = 0; c < widths.size(); ++c) sgStorage->setGridColumnWidth(c, widths[c]);
  const int rowHeight = physical(kStorageRowHeight, zoom_);
  sgStorage->horizontalHeader()->setFixedHeight(rowHeight);
  sgStorage->applyRows(rowHeight);
}

// Column 0 is the check box, the last (the full name) is hidden; the others
// fit their content and share what is left.
void TStoragePage::applyFileColumns() {
  const int count = transfer.grid.columnCount();
  // Column 1 is written below without a further check, so fewer than two columns must stop here.
  if (count < 2) return;
  // The last entry is never raised from 0, which hides the column while the model still holds the
  // full name in it.
  QVector<int> w(count, 0);
  w[0] = physical(30, zoom_);
  int sum = w[0];
  for (int c = 1; c < count - 1; ++c) {
    sgStorageFiles->resizeColumnToContents(c);
    w[c] = sgStorageFiles->columnWidth(c) + 15;
    sum += w[c];
  }
  // Too little space is taken from the directory column alone, down to 20 px. A surplus above 10
  // is spread: with six columns and 60 px left, columns 1 to 4 grow by 60 / 5 = 12 each and 12 px
  // stay free. A surplus of 10 or less is ignored.
  const int rest = sgStorageFiles->width() - physical(25 + 3, zoom_) - sum;
  if (rest < 0)
    w[1] = std::max(physical(20, zoom_), w[1] + rest);
  else if (rest > 10)
    for (int c = 1; c < count - 1; ++c) w[c] += rest / (count - 1);
  for (int c = 0; c < count; ++c) sgStorageFiles->setGridColumnWidth(c, w[c]);
  sgStorageFiles->applyRows(physical(kStorageFileRowHeight, zoom_));
}
