#include "app/library/save_open_panel_widget.h"

#include "app/library/save_open_panel.h"
#include "ui/grid_view.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TSaveOpenPanelWidget::TSaveOpenPanelWidget(TSaveOpenPanel& panel, QWidget* parent)
    : QFrame(parent), panel(panel) {
  setObjectName("pSaveOpen");
  setAutoFillBackground(true);
  lSaveOpenInfo = new QLabel(this);
  lSaveOpenInfo->setObjectName("lSaveOpenInfo");
  cbSaveOpenDrives = new QComboBox(this);
  cbSaveOpenDrives->setObjectName("cbSaveOpenDrives");
  lSaveOpenDir = new QLabel(this);
  lSaveOpenDir->setObjectName("lSaveOpenDir");
  eSaveOpenFilename = new QLineEdit(this);
  eSaveOpenFilename->setObjectName("eSaveOpenFilename");
  sgSaveOpen = new TGridView(this);
  sgSaveOpen->setObjectName("sgSaveOpen");
  sgSaveOpen->setGridModel(&panel.grid());
  btSaveOpenOK = new QPushButton(this);
  btSaveOpenOK->setObjectName("btSaveOpenOK");
  btSaveOpenCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btSaveOpenCancel->setObjectName("btSaveOpenCancel");

  connect(btSaveOpenOK, &QPushButton::clicked, this, [this] { this->panel.btSaveOpenOKClick(); });
  connect(btSaveOpenCancel, &QPushButton::clicked, this,
          [this] { this->panel.btSaveOpenCancelClick(); });
  connect(eSaveOpenFilename, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!syncing) this->panel.setFilename(text);
  });
  connect(cbSaveOpenDrives, &QComboBox::activated, this,
          [this](int index) { this->panel.chooseDrive(index); });
  connect(sgSaveOpen, &TGridView::cellClicked, this, [this](int row, int column) {
    if (column == this->panel.actionColumn()) this->panel.activateRow(row);
    else this->panel.sgSaveOpenSelectCell(row);
  });
  connect(sgSaveOpen, &TGridView::cellDoubleClicked, this,
          [this](int row, int) { this->panel.activateRow(row); });
  hide();
}

void TSaveOpenPanelWidget::sync() {
  if (syncing) return;
  syncing = true;
  lSaveOpenInfo->setText(panel.title);
  lSaveOpenDir->setText(panel.folderLabel);
  if (eSaveOpenFilename->text() != panel.filename) eSaveOpenFilename->setText(panel.filename);
  eSaveOpenFilename->setReadOnly(panel.filenameReadOnly);
  eSaveOpenFilename->setVisible(panel.filenameShown);
  // With one drive there is nothing to choose.
  cbSaveOpenDrives->setVisible(panel.drives.size() > 1);
  if (cbSaveOpenDrives->count() != panel.drives.size()) {
    cbSaveOpenDrives->clear();
    cbSaveOpenDrives->addItems(panel.drives);
  }
  cbSaveOpenDrives->setCurrentIndex(panel.selectedDrive);
  btSaveOpenOK->setText(panel.okCaption);
  btSaveOpenOK->setEnabled(panel.okEnabled);
  sgSaveOpen->applyRows();
  setVisible(panel.visible);
  if (panel.visible) {
    raise();
    place();
  }
  syncing = false;
}

void TSaveOpenPanelWidget::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  place();
}

void TSaveOpenPanelWidget::place() {
  if (placement) {
    // The layout's commit resizes the panel, which comes back here.
    if (placing) return;
    placing = true;
    placement();
    placing = false;
    sizeColumns();
    return;
  }
  if (parentWidget()) setGeometry(parentWidget()->rect());
  const int w = width();
  constexpr int kGap = 6;
  lSaveOpenInfo->setGeometry(kGap, kGap, w - 2 * kGap, 44);
  int x = kGap;
  if (cbSaveOpenDrives->isVisible()) {
    cbSaveOpenDrives->setGeometry(kGap, 56, 150, 28);
    x = cbSaveOpenDrives->geometry().right() + 5;
  }
  lSaveOpenDir->setGeometry(x, 56, w - x - kGap, 28);
  int y = 90;
  if (eSaveOpenFilename->isVisible()) {
    eSaveOpenFilename->setGeometry(kGap, y, w - 2 * kGap, 28);
    y += 31;
  }
  btSaveOpenOK->setGeometry(kGap, y, 200, 32);
  btSaveOpenCancel->setGeometry(kGap + 210, y, 200, 32);
  const int gridTop = y + 32 + 7;
  sgSaveOpen->setGeometry(kGap, gridTop, w - 2 * kGap, std::max(0, height() - gridTop - 10));
  sizeColumns();
}

void TSaveOpenPanelWidget::sizeColumns() {
  const int columns = panel.grid().columnCount();
  if (columns <= 0) return;
  // The name column takes what the fixed columns leave.
  const int fixed = columns == 6 ? 700 + 106 : (columns == 3 ? 150 + 106 : 106);
  sgSaveOpen->setGridColumnWidth(0, std::max(100, sgSaveOpen->width() - 30 - fixed));
  if (columns == 6) {
    const int widths[] = {100, 200, 200, 200};
    for (int c = 1; c <= 4; ++c) sgSaveOpen->setGridColumnWidth(c, widths[c - 1]);
  } else if (columns == 3) {
    sgSaveOpen->setGridColumnWidth(1, 150);
  }
  sgSaveOpen->setGridColumnWidth(columns - 1, 106);
}
