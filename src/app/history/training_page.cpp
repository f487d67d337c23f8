#include "app/history/training_page.h"

#include "foundation/mlog.h"
#include "model/training/training.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTableView>

namespace {

constexpr int kZoneWidth = 300;
constexpr int kGap = 5;

}  // namespace

TTrainingPage::TTrainingPage(QWidget* tab)
    : QObject(tab), tab(tab), grid(new QTableView(tab)), chart(new QLabel(tab)),
      bpmZones(new QLabel(tab)), wattZones(new QLabel(tab)), view_(*this) {
  grid->setObjectName("sgTrainingLaps");
  chart->setObjectName("iTraining");
  bpmZones->setObjectName("iTrainingBPM");
  wattZones->setObjectName("iTrainingWatt");
  model = std::make_unique<TTrainingLapsModel>(view_.table());
  grid->setModel(model.get());
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tab->installEventFilter(this);
  place();
}

TTrainingPage::~TTrainingPage() { grid->setModel(nullptr); }

bool TTrainingPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tab && event->type() == QEvent::Resize) place();
  return QObject::eventFilter(watched, event);
}

void TTrainingPage::place() {
  const int height = tab->height();
  const int gridWidth = view_.table().gridWidth();
  grid->setGeometry(0, 0, gridWidth, height);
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

void TTrainingPage::showTable(const TTrainingLapsTable& /*table*/, bool /*full*/) {
  model->refresh();
  grid->resizeColumnsToContents();
  grid->scrollToBottom();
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
