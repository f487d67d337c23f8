#include "app/library/save_open_panel_widget.h"

#include "app/library/save_open_panel.h"
#include "ui/button_looks.h"
#include "ui/grid_view.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cmath>
#include <vector>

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
  // The corner buttons' colours, a lighter shade under the mouse.
  setButtonStyle(btSaveOpenOK, QStringLiteral("ButtonCStyle_Pink"));
  setButtonStyle(btSaveOpenCancel, QStringLiteral("ButtonCStyle_Grey"));
  btSaveOpenOK->installEventFilter(this);
  btSaveOpenCancel->installEventFilter(this);
  // The vertical scroll bar comes and goes with the rows: the columns
  // follow the room it leaves.
  sgSaveOpen->viewport()->installEventFilter(this);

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

bool TSaveOpenPanelWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sgSaveOpen->viewport() && event->type() == QEvent::Resize) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    if (resize->size().width() != resize->oldSize().width()) sizeColumns();
    return QFrame::eventFilter(watched, event);
  }
  const bool enter = event->type() == QEvent::Enter;
  if (enter || event->type() == QEvent::Leave) {
    if (watched == btSaveOpenOK) colourButtonHover(btSaveOpenOK, QStringLiteral("Pink"), enter);
    else if (watched == btSaveOpenCancel)
      colourButtonHover(btSaveOpenCancel, QStringLiteral("Grey"), enter);
  }
  return QFrame::eventFilter(watched, event);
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
  const double z = zoom ? std::max(0.01, zoom()) : 1.0;
  // Logical widths: the name column takes what the fixed columns leave of
  // the grid's inside (a vertical scroll bar, when it shows, has taken its
  // room from it already), the last (the row's action) is 106.
  std::vector<double> widths(columns, 0);
  const double fixed = columns == 6 ? 700 + 106 : (columns == 3 ? 150 + 106 : 106);
  if (columns == 6) {
    const double others[] = {100, 200, 200, 200};
    for (int c = 1; c <= 4; ++c) widths[c] = others[c - 1];
  } else if (columns == 3) {
    widths[1] = 150;
  }
  widths[columns - 1] = 106;
  const int inside = sgSaveOpen->viewport()->width();
  const double room = inside / z;
  widths[0] = std::max(100.0, room - fixed);
  // Every caption whole: a column narrower than its header's caption takes
  // the width it needs from the captioned columns that have more than
  // theirs, the widest spare first, as far as the grid's width allows.
  QHeaderView* header = sgSaveOpen->horizontalHeader();
  const QFontMetricsF metrics(header->font());
  QStyleOptionHeader probe;
  probe.initFrom(header);
  probe.orientation = Qt::Horizontal;
  probe.rect = QRect(0, 0, 200, std::max(1, header->height()));
  const int padding = 200 - header->style()->subElementRect(QStyle::SE_HeaderLabel, &probe, header).width();
  std::vector<double> needs(columns, 0);
  for (int c = 0; c < columns; ++c) {
    const QString caption = panel.grid().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // The header makes no section narrower than its least size.
    if (!caption.isEmpty())
      needs[c] = std::max(std::ceil(metrics.horizontalAdvance(caption)) + padding + 1,
                          double(header->minimumSectionSize())) / z;
  }
  double total = 0;
  for (int c = 0; c < columns; ++c) {
    widths[c] = std::max(widths[c], needs[c]);
    total += widths[c];
  }
  double excess = total - room;
  while (excess > 0.5) {
    int widest = -1;
    for (int c = 0; c < columns; ++c)
      if (needs[c] > 0 && widths[c] - needs[c] > 0.5 && (widest < 0 || widths[c] - needs[c] > widths[widest] - needs[widest]))
        widest = c;
    if (widest < 0) break;
    const double give = std::min(excess, widths[widest] - needs[widest]);
    widths[widest] -= give;
    excess -= give;
  }
  std::vector<int> pixels(columns, 0);
  int used = 0;
  for (int c = 0; c < columns; ++c) used += pixels[c] = int(std::lround(widths[c] * z));
  // Where the captions leave room, the rounding's pixels go to the name
  // column: the columns end at the grid's edge.
  if (excess <= 0.5) pixels[0] += inside - used;
  for (int c = 0; c < columns; ++c) sgSaveOpen->setGridColumnWidth(c, pixels[c]);
}
