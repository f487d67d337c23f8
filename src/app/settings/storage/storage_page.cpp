#include "app/settings/storage/storage_page.h"

#include "app/settings/storage/storage_locations.h"
#include "app/settings/storage/storage_transfer.h"
#include "foundation/translation.h"
#include "ui/bitmap_container.h"
#include "ui/grid_view.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kStorageButtonWidth = 120;
constexpr int kStorageButtonHeight = 32;
constexpr int kStorageMargin = 8;

QPixmap storagePicture(const QString& name, int height) {
  const int side = std::max(1, height - 8);
  return TBitmapContainer::getBitmap(name, QSize(side, side));
}

}  // namespace

TStorageGeometry storageGeometry(int tabWidth, int tabHeight) {
  TStorageGeometry g;
  const int x = kStorageMargin;
  g.sgStorage = QRect(x, kStorageMargin, tabWidth - 2 * x, 4 * 40 + 4);
  const int filesX = x + kStorageButtonWidth + kStorageMargin;
  const int filesY = g.sgStorage.bottom() + 1 + 30;
  g.lStorage = QRect(filesX, g.sgStorage.bottom() + 5, g.sgStorage.width() - filesX + x, 22);
  g.sgStorageFiles = QRect(filesX, filesY, g.sgStorage.width() - (filesX - x),
                           std::max(40, tabHeight - filesY - 22));
  const int fileBottom = g.sgStorageFiles.y() + g.sgStorageFiles.height();
  g.btStorageRefresh = QRect(x, fileBottom - kStorageButtonHeight - 1, kStorageButtonWidth,
                             kStorageButtonHeight);
  g.btStorageSearch = QRect(x, g.btStorageRefresh.y() - kStorageButtonHeight - 8,
                            kStorageButtonWidth, kStorageButtonHeight);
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

  connect(sgStorage, &TGridView::cellClicked, this, [this](int row, int column) {
    if (busy) return;
    if (column == 6 || column == 7)
      this->transfer.sgStorageCellButtonClick(column, row + 1);
    else
      this->locations.sgStorageCellClick(column, row + 1);
    sync();
  });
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
  if (!transfer.processText.isEmpty()) btStorageProcessCopy->setText(transfer.processText);
  btStorageProcessCopy->setToolTip(transfer.processHint);
  btStorageProcessCopy->setEnabled(!busy && transfer.processEnabled);
  btStorageProcessMove->setEnabled(!busy && transfer.processEnabled);
  btStorageProcessMove->setVisible(transfer.moveVisible);
  applyLocationColumns();
  applyFileColumns();
}

void TStoragePage::layout() {
  const TStorageGeometry g = storageGeometry(host->width(), host->height());
  sgStorage->setGeometry(g.sgStorage);
  sgStorageFiles->setGeometry(g.sgStorageFiles);
  btStorageRefresh->setGeometry(g.btStorageRefresh);
  btStorageSearch->setGeometry(g.btStorageSearch);
  lStorage->setGeometry(g.lStorage);
  btStorageProcessCopy->setGeometry(kStorageMargin, g.sgStorageFiles.y(), kStorageButtonWidth,
                                    kStorageButtonHeight);
  btStorageProcessMove->setGeometry(kStorageMargin, g.sgStorageFiles.y() + kStorageButtonHeight + 8,
                                    kStorageButtonWidth, kStorageButtonHeight);
  btStorageCleanUp->setGeometry(kStorageMargin, g.sgStorage.bottom() + 1, kStorageButtonWidth,
                                kStorageButtonHeight - 4);
  sync();
}

void TStoragePage::applyLocationColumns() {
  if (locations.grid.cell(0, 0).isEmpty()) return;
  QVector<int> fitted;
  for (int c = 0; c < locations.grid.columnCount(); ++c) {
    sgStorage->resizeColumnToContents(c);
    fitted << sgStorage->columnWidth(c) + 5;
  }
  const QVector<int> widths = locations.columnWidths(fitted, sgStorage->width());
  for (int c = 0; c < widths.size(); ++c) sgStorage->setGridColumnWidth(c, widths[c]);
  sgStorage->applyRows(40);
}

// Column 0 is the check box, the last (the full name) is hidden; the others
// fit their content and share what is left.
void TStoragePage::applyFileColumns() {
  const int count = transfer.grid.columnCount();
  if (count < 2) return;
  QVector<int> w(count, 0);
  w[0] = 30;
  int sum = w[0];
  for (int c = 1; c < count - 1; ++c) {
    sgStorageFiles->resizeColumnToContents(c);
    w[c] = sgStorageFiles->columnWidth(c) + 15;
    sum += w[c];
  }
  const int rest = sgStorageFiles->width() - 25 - 3 - sum;
  if (rest < 0)
    w[1] = std::max(20, w[1] + rest);
  else if (rest > 10)
    for (int c = 1; c < count - 1; ++c) w[c] += rest / (count - 1);
  for (int c = 0; c < count; ++c) sgStorageFiles->setGridColumnWidth(c, w[c]);
  sgStorageFiles->applyRows(25);
}
