#include "app/history/training_page.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/training/training.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr int kZoneWidth = 300;
constexpr int kGap = 5;
constexpr int kButtonHeight = 30;

}  // namespace

TTrainingPage::TTrainingPage(QWidget* tab)
    : QObject(tab), tab(tab), btTrainingsOpen(new QPushButton(tab)), grid(new TGridView(tab)),
      chart(new QLabel(tab)), bpmZones(new QLabel(tab)), wattZones(new QLabel(tab)),
      view_(*this) {
  btTrainingsOpen->setObjectName("btTrainingsOpen");
  btTrainingsOpen->setText(translation::get(4001, "Open Training"));
  connect(btTrainingsOpen, &QPushButton::clicked, this, [this] {
    if (openTraining) openTraining();
  });
  grid->setObjectName("sgTrainingLaps");
  chart->setObjectName("iTraining");
  bpmZones->setObjectName("iTrainingBPM");
  wattZones->setObjectName("iTrainingWatt");
  model = std::make_unique<TGridModel>();
  grid->setGridModel(model.get());
  tab->installEventFilter(this);
  place();
}

TTrainingPage::~TTrainingPage() { grid->setGridModel(nullptr); }

bool TTrainingPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tab && event->type() == QEvent::Resize) place();
  return QObject::eventFilter(watched, event);
}

void TTrainingPage::place() {
  const int height = tab->height();
  const int gridWidth = view_.table().gridWidth();
  btTrainingsOpen->setGeometry(0, 0, gridWidth, kButtonHeight);
  grid->setGeometry(0, kButtonHeight + kGap, gridWidth, std::max(0, height - kButtonHeight - kGap));
  const bool zones = !pictures.bpmZones.isNull() || !pictures.wattZones.isNull();
  const int chartWidth = tab->width() - gridWidth - kGap - (zones ? kZoneWidth + 3 : 0);
  chart->setGeometry(gridWidth + kGap, 0, std::max(0, chartWidth), height);
  const int zoneX = tab->width() - kZoneWidth;
  bpmZones->setGeometry(zoneX, pictures.bpmTop, kZoneWidth, pictures.bpmZones.height());
  wattZones->setGeometry(zoneX, pictures.wattTop, kZoneWidth, pictures.wattZones.height());
  bpmZones->setVisible(zones && !pictures.bpmZones.isNull());
  wattZones->setVisible(zones && !pictures.wattZones.isNull());
}

bool TTrainingPage::isShown() const { return tab->isVisible(); }

TLapsTableContext TTrainingPage::contextFor(const TTraining& training) {
  TLapsTableContext context;
  TTrainingGuard guard(training.mutex());
  context.weight = training.weight;
  return context;
}

void TTrainingPage::showTable(const TTrainingLapsTable& /*table*/, bool full) {
  fillGrid(full);
  grid->scrollToBottom();
}

// The table's row 0 is the grid's fixed header. A full redraw (or a changed
// row count) rebuilds the grid in one reset; otherwise only the cells whose
// text changed are written, so a running ride repaints its last rows only.
void TTrainingPage::fillGrid(bool full) {
  const TTrainingLapsTable& table = view_.table();
  const int rows = std::max(0, table.rowCount() - 1);
  const int columns = table.columnCount();
  const bool rebuild = full || model->rowCount() != rows || model->columnCount() != columns;
  if (rebuild) {
    model->reset(rows, columns);
    for (int c = 0; c < columns; ++c) {
      model->setHeader(c, table.cell(0, c));
      grid->setGridColumnWidth(c, table.columnWidth(c));
    }
  }
  for (int row = 0; row < rows; ++row)
    for (int c = 0; c < columns; ++c) {
      const QString text = table.cell(row + 1, c);
      if (rebuild || model->cell(row, c) != text) model->setCell(row, c, text);
    }
  if (rebuild) grid->applyRows(20);
}

void TTrainingPage::showCharts(TTraining& training, bool /*offerFtpResult*/) {
  // The FTP estimate of a test reaches its question through the store
  // chain, as that question's object; the pictures only show it.
  showsEmptyState = false;
  const int gridWidth = view_.table().gridWidth();
  TTrainingPicturesSize size;
  size.gridHeight = std::max(1, tab->height());
  size.chartWidthAlone = std::max(1, tab->width() - gridWidth - kGap);
  size.chartWidth = std::max(1, size.chartWidthAlone - kZoneWidth - 3);
  size.infoLabelWidth = kZoneWidth;
  pictures = TTrainingCharts::prepare(training, chartOptions, size);
  chart->setPixmap(QPixmap::fromImage(pictures.chart));
  bpmZones->setPixmap(QPixmap::fromImage(pictures.bpmZones));
  wattZones->setPixmap(QPixmap::fromImage(pictures.wattZones));
  bpmZones->setToolTip(pictures.bpmInfo);
  wattZones->setToolTip(pictures.wattInfo);
  place();
}

void TTrainingPage::tiTrainingsClick() {
  mlog::info("tiTrainingClick " + QString::number(grid->height()));
  TTraining* training = shownTraining ? shownTraining() : nullptr;
  if (training != nullptr) {
    mlog::info("Display LoadedTraining " + QString(training->isStarted ? "true" : "false"));
    view_.displayTraining(training, true, "tiTrainingsClick", false, true);
    return;
  }
  if (view_.skipDisplayTraining) return;
  mlog::info("Display EmptyTraining");
  showsEmptyState = true;
  pictures = {};
  const int width = tab->width() - view_.table().gridWidth() - 10;
  chart->setPixmap(QPixmap::fromImage(TTrainingCharts::emptyState(width, tab->height())));
  place();
}
