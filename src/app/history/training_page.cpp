#include "app/history/training_page.h"

#include "app/history/training_actions.h"
#include "app/history/training_files.h"
#include "app/history/training_selection.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/training/training.h"
#include "ui/bitmap_container.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The picture a label shows, taken back as an image only the caller holds
// (the label shows nothing until it is given a picture again), so that the
// next picture is drawn into the same memory.
QImage takePicture(QLabel& label) {
  QImage image = label.pixmap().toImage();
  label.clear();
  return image;
}

// The label shows the image without a copy of its pixels: it becomes the
// label's own (the opaque check would scan the pixels and, for a picture
// without transparent pixels, change the buffer's format for good).
void giveLabelPicture(QLabel& label, QImage& image) {
  label.setPixmap(QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection));
}

constexpr int kZoneWidth = 300;
constexpr int kGap = 5;
constexpr int kHeaderHeight = 36;   // the action and choice buttons
constexpr int kActionSide = 34;     // a picture button of the action panel
constexpr int kActionLeft = 5;      // the action panel's first button
constexpr int kButtonsLeft = 10;    // the header's first button without the action panel
constexpr int kOpenWidth = 120;
constexpr int kOptionsWidth = 150;  // the display-options box
constexpr int kLapWidth = 80;
constexpr int kLapRowHeight = 20;   // a row of the laps grid
constexpr int kAutoSwitchWidth = 120;
constexpr int kEditRow = 28;
constexpr int kFoldWidth = 14;      // a fold control beside the grid or the pictures
const QString kRidePanel = QStringLiteral("pExercise");

// A caption button's width: its design width, or what its caption needs in
// the font it has (the window's font grows with the zoom, the page's
// design widths do not).
int fittedWidth(const QAbstractButton* button, int design) {
  return std::max(design, button->sizeHint().width());
}

QToolButton* pictureButton(QWidget* parent, const QString& name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setIconSize(QSize(kActionSide - 6, kActionSide - 6));
  return button;
}

QLabel* caption(QWidget* parent, const QString& name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QString switchCaption(int index, bool run) {
  switch (index) {
    case TDisplayOptions::allInOne: return translation::get(1072, "Display all infos in one diagram");
    case TDisplayOptions::power:
      return run ? translation::get(1766, "Display Pace") : translation::get(1074, "Display Watt");
    case TDisplayOptions::balance: return translation::get(1740, "Show Balance");
    case TDisplayOptions::cadence: return translation::get(1075, "Display RPM");
    case TDisplayOptions::core: return translation::get(1073, "Display Core");
    case TDisplayOptions::heartRate: return translation::get(1076, "Display BPM");
    case TDisplayOptions::climb: return translation::get(1765, "Display Climb");
    default: return translation::get(1809, "Display Muscle Oxygen");
  }
}

// The hover look of an action picture: "SaveA" → "SaveH", "Upload" → "UploadH".
QString hoverPicture(const QString& picture) {
  if (picture.endsWith('A') && TBitmapContainer::contains(picture.chopped(1) + "H"))
    return picture.chopped(1) + "H";
  return picture + "H";
}

}  // namespace

TTrainingPage::TTrainingPage(QWidget* tab, TDisplayOptions::TSources optionSources)
    : QObject(tab), tab(tab), btTrainingsOpen(new QPushButton(tab)), grid(new TGridView(tab)),
      chart(new QLabel(tab)), bpmZones(new QLabel(tab)), wattZones(new QLabel(tab)),
      view_(*this), options(std::move(optionSources)) {
  btTrainingsOpen->setObjectName("btTrainingsOpen");
  btTrainingsOpen->setText(translation::get(4001, "Open Training"));
  connect(btTrainingsOpen, &QPushButton::clicked, this, [this] {
    if (links.files) links.files->btTrainingsOpenClick(links.ctrlHeld && links.ctrlHeld());
    else if (openTraining) openTraining();
  });
  grid->setObjectName("sgTrainingLaps");
  chart->setObjectName("iTraining");
  bpmZones->setObjectName("iTrainingBPM");
  wattZones->setObjectName("iTrainingWatt");
  model = std::make_unique<TGridModel>();
  grid->setGridModel(model.get());
  buildHeader();
  buildDisplayOptions();
  buildCsvMenu();
  buildFolds();
  tab->installEventFilter(this);
  // The grid's own font may change after the tab's: its columns fit again.
  grid->installEventFilter(this);
  syncSelection();
  place();
}

TTrainingPage::~TTrainingPage() { grid->setGridModel(nullptr); }

void TTrainingPage::setLinks(TTrainingPageLinks pageLinks) {
  links = std::move(pageLinks);
  folds_.setConfig(links.foldConfig);
  syncSelection();
}

void TTrainingPage::buildHeader() {
  btTrainingsDelete = pictureButton(tab, "btTrainingsDelete");
  connect(btTrainingsDelete, &QToolButton::clicked, this, [this] {
    if (links.files) links.files->btTrainingsDeleteClick();
  });
  btTrainingsToDownload = pictureButton(tab, "btTrainingsToDownload");
  connect(btTrainingsToDownload, &QToolButton::clicked, this, [this] {
    if (links.files) links.files->btTrainingsToDownloadClick();
  });
  btTrainingsSave = pictureButton(tab, "btTrainingsSave");
  connect(btTrainingsSave, &QToolButton::clicked, this, [this] {
    if (links.actions) links.actions->btTrainingsSaveClick(edits(), links.ctrlHeld && links.ctrlHeld());
  });
  btTrainingsShare = pictureButton(tab, "btTrainingsShare");
  connect(btTrainingsShare, &QToolButton::clicked, this, [this] {
    if (shareTraining) shareTraining();
  });
  btTrainingsUpload = pictureButton(tab, "btTrainingsUpload");
  connect(btTrainingsUpload, &QToolButton::clicked, this, [this] {
    if (links.actions) links.actions->btTrainingsUploadClick(edits());
  });
  const std::array<const char*, 3> names{"rbTrainingRider1", "rbTrainingRider2", "rbTrainingLoaded"};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QPushButton(tab);
    button->setObjectName(names[size_t(i)]);
    button->setIconSize(QSize(20, 20));
    connect(button, &QPushButton::clicked, this, [this, i] {
      if (links.selection == nullptr) return;
      if (i == TTrainingSelection::loaded) links.selection->rbTrainingLoadedClick();
      else links.selection->rbTrainingRiderClick(i);
    });
    rbTraining[size_t(i)] = button;
  }
  for (QToolButton* button : actionButtons()) button->installEventFilter(this);

  lTrainingsRiderName = caption(tab, "lTrainingsRiderName", translation::get(1085, "User"));
  lTrainingsExercise = caption(tab, "lTrainingsExercise", translation::get(1086, "Workout"));
  lTrainingsFTP = caption(tab, "lTrainingsFTP", translation::get(1087, "FTP"));
  lTrainingsMaxBPM = caption(tab, "lTrainingsMaxBPM", translation::get(1088, "BPM (max.)"));
  const std::array<std::pair<QLineEdit**, const char*>, 4> editNames{{
      {&eTrainingsRiderName, "eTrainingsRiderName"},
      {&eTrainingsExercise, "eTrainingsExercise"},
      {&eTrainingsFTP, "eTrainingsFTP"},
      {&eTrainingsMaxBPM, "eTrainingsMaxBPM"},
  }};
  for (const auto& [edit, name] : editNames) {
    *edit = new QLineEdit(tab);
    (*edit)->setObjectName(name);
    // Only what the user types enables Save.
    connect(*edit, &QLineEdit::textEdited, this, [this] {
      if (links.selection) links.selection->editChanged();
    });
  }
  // A run's threshold pace is typed as m:ss; the heart rate in digits only.
  eTrainingsFTP->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9:]*"), eTrainingsFTP));
  eTrainingsMaxBPM->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9]*"), eTrainingsMaxBPM));
  connect(eTrainingsRiderName, &QLineEdit::editingFinished, this, [this] {
    if (links.actions == nullptr) return;
    const std::optional<QString> shown =
        links.actions->eTrainingsRiderNameExit(eTrainingsRiderName->text(), edits());
    if (shown) eTrainingsRiderName->setText(*shown);
  });
  lTrainingsDate = caption(tab, "lTrainingsDate", QString());
  lTrainingsDevices = caption(tab, "lTrainingsDevices", QString());
}

void TTrainingPage::buildDisplayOptions() {
  // With both riders' trainings running, the ride's refresh alternates
  // between them while this is ticked.
  cbTrainingAutoSwitch = new QCheckBox(QStringLiteral(" Auto Switch"), tab);
  cbTrainingAutoSwitch->setObjectName("cbTrainingAutoSwitch");
  cbTrainingAutoSwitch->hide();
  connect(cbTrainingAutoSwitch, &QCheckBox::toggled, this, [this](bool on) {
    if (links.selection) links.selection->autoSwitch = on;
  });
  btTrainingLap = new QPushButton(QStringLiteral("Lap"), tab);
  btTrainingLap->setObjectName("btTrainingLap");
  connect(btTrainingLap, &QPushButton::clicked, this, [this] {
    if (trainingLap) trainingLap();
  });
  cbTrainingsDisplayInfoY = new QPushButton(translation::get(1741, "Display options"), tab);
  cbTrainingsDisplayInfoY->setObjectName("cbTrainingsDisplayInfoY");
  connect(cbTrainingsDisplayInfoY, &QPushButton::clicked, this,
          [this] { cbTrainingsDisplayInfoYClick(); });
  rTrainingsDisplayInfo = new QFrame(tab);
  rTrainingsDisplayInfo->setObjectName("rTrainingsDisplayInfo");
  rTrainingsDisplayInfo->setFrameShape(QFrame::Box);
  rTrainingsDisplayInfo->setAutoFillBackground(true);
  rTrainingsDisplayInfo->hide();
  for (int i = 0; i < TDisplayOptions::kCount; ++i) {
    auto* box = new QCheckBox(rTrainingsDisplayInfo);
    box->setObjectName(QString("cbTrainingsDisplayInfo%1").arg(i));
    box->setText("  " + switchCaption(i, false));
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
      if (syncing) return;
      options.states[size_t(i)] = on;
      cbTrainingsDisplayInfoChange(true);
    });
    cbTrainingsDisplayInfo[size_t(i)] = box;
  }
  rTrainingsDisplayInfoExit = new QToolButton(rTrainingsDisplayInfo);
  rTrainingsDisplayInfoExit->setObjectName("rTrainingsDisplayInfoExit");
  rTrainingsDisplayInfoExit->setIcon(TBitmapContainer::getBitmap("ClosePanel", QSize(20, 20)));
  rTrainingsDisplayInfoExit->setAutoRaise(true);
  connect(rTrainingsDisplayInfoExit, &QToolButton::clicked, this, [this] {
    rTrainingsDisplayInfo->hide();
    cbTrainingsDisplayInfoY->setEnabled(true);
  });
  syncDisplayOptions();
}

// The laps grid's context menu: "Export CSV", enabled for a training that was ridden.
void TTrainingPage::buildCsvMenu() {
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(grid);
  menu->setObjectName("exportTrainingCSVPopup");
  QAction* item = menu->addAction(translation::get(1466, "Export CSV"));
  item->setObjectName("exportTrainingCSV");
  item->setEnabled(false);
  connect(item, &QAction::triggered, this, [this] {
    if (links.files) links.files->exportTrainingCSV();
  });
  connect(grid, &QWidget::customContextMenuRequested, this, [this, menu, item](const QPoint& at) {
    item->setEnabled(csvExportEnabled());
    menu->popup(grid->viewport()->mapToGlobal(at));
  });
}

void TTrainingPage::buildFolds() {
  iTrainingLapFold = new QToolButton(tab);
  iTrainingLapFold->setObjectName("iTrainingLapFold");
  connect(iTrainingLapFold, &QToolButton::clicked, this, [this] { iTrainingLapFoldClick(true); });
  iTrainingWattBPMFold = new QToolButton(tab);
  iTrainingWattBPMFold->setObjectName("iTrainingWattBPMFold");
  connect(iTrainingWattBPMFold, &QToolButton::clicked, this,
          [this] { iTrainingWattBPMFoldClick(true); });
  for (QToolButton* fold : {iTrainingLapFold, iTrainingWattBPMFold}) {
    fold->setAutoRaise(true);
    fold->setIconSize(QSize(kFoldWidth, kFoldWidth * 2));
    fold->installEventFilter(this);
  }
  foldsChanged();
}

void TTrainingPage::arrangeFolds(int trigger, int previousTrigger, bool riderRuns) {
  if (!folds_.arrange(trigger, previousTrigger, riderRuns)) return;
  foldsChanged();
  if (foldsArranged) foldsArranged();
}

void TTrainingPage::iTrainingLapFoldClick(bool user) {
  folds_.iTrainingLapFoldClick(user, links.selection && links.selection->rideUnstored());
  foldsChanged();
}

void TTrainingPage::iTrainingWattBPMFoldClick(bool user) {
  folds_.iTrainingWattBPMFoldClick(user, links.selection && links.selection->rideUnstored());
  foldsChanged();
}

// The fold pictures follow the state; the page is laid out again and the
// shown training's pictures drawn for the new room.
void TTrainingPage::foldsChanged() {
  iTrainingLapFold->setIcon(
      TBitmapContainer::getBitmap(folds_.lapFoldPicture(false), iTrainingLapFold->iconSize()));
  iTrainingWattBPMFold->setIcon(TBitmapContainer::getBitmap(folds_.wattBPMFoldPicture(false),
                                                            iTrainingWattBPMFold->iconSize()));
  place();
  TTraining* training = links.selection ? links.selection->selectedTraining()
                                        : (shownTraining ? shownTraining() : nullptr);
  if (training != nullptr && isShown() && !showsEmptyState) showCharts(*training, false);
}

bool TTrainingPage::csvExportEnabled() const {
  const TTraining* training = links.selection ? links.selection->selectedTraining() : nullptr;
  if (training == nullptr || links.files == nullptr) return false;
  TTrainingGuard guard(training->mutex());
  return training->started > 0;
}

bool TTrainingPage::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == tab &&
      (type == QEvent::Resize || type == QEvent::Show || type == QEvent::FontChange))
    place();
  if (watched == grid && type == QEvent::FontChange) place();
  if (watched == ridePanel &&
      (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move ||
       type == QEvent::Resize || type == QEvent::ParentChange))
    place();
  if ((watched == iTrainingLapFold || watched == iTrainingWattBPMFold) &&
      (type == QEvent::Enter || type == QEvent::Leave)) {
    auto* fold = static_cast<QToolButton*>(watched);
    const bool hover = type == QEvent::Enter;
    fold->setIcon(TBitmapContainer::getBitmap(fold == iTrainingLapFold
                                                  ? folds_.lapFoldPicture(hover)
                                                  : folds_.wattBPMFoldPicture(hover),
                                              fold->iconSize()));
  }
  // Picture buttons show their hover picture while enabled.
  auto* button = qobject_cast<QToolButton*>(watched);
  if (button != nullptr && button->isEnabled() &&
      (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    const QString picture = button->property("picture").toString();
    if (!picture.isEmpty())
      button->setIcon(TBitmapContainer::getBitmap(
          event->type() == QEvent::Enter ? hoverPicture(picture) : picture,
          button->iconSize()));
  }
  return QObject::eventFilter(watched, event);
}

// During and after a ride the ride panel lies over the tab's top, on the
// tab itself or on the window above it; the page then starts below it
// instead of being covered. The panel is made after the page: it is looked
// up once it exists and watched from then on.
int TTrainingPage::pageTop() {
  if (ridePanel.isNull()) {
    ridePanel = tab->window()->findChild<QWidget*>(kRidePanel);
    if (ridePanel.isNull()) return 0;
    ridePanel->installEventFilter(this);
  }
  if (!ridePanel->isVisible() || !tab->isVisible()) return 0;
  const QWidget* window = tab->window();
  if (ridePanel->window() != window) return 0;
  const QRect panel(ridePanel->mapTo(window, QPoint(0, 0)), ridePanel->size());
  const QRect page(tab->mapTo(window, QPoint(0, 0)), tab->size());
  if (!panel.intersects(page)) return 0;
  return std::clamp(panel.bottom() + 1 - page.top(), 0, tab->height());
}

int TTrainingPage::chartLeft() const {
  return (folds_.lapsFolded ? 0 : lapsWidth()) + kFoldWidth + kGap;
}

int TTrainingPage::lapsWidth() const {
  const TTrainingLapsTable& table = view_.table();
  int width = scaled(table.gridWidth());
  for (int c = 0; c < int(columnPixels.size()); ++c)
    width += std::max(0, columnPixels[size_t(c)] - scaled(table.columnWidth(c)));
  return width;
}

// Each column's design width at the zoom, widened where a text of the
// column (its header's too) needs more in the font it is drawn in. The
// design's widths were made for a smaller font than the window's: a cut
// "130-68%" or "km/h" reads as another number or unit.
std::vector<int> TTrainingPage::columnWidths() const {
  const TTrainingLapsTable& table = view_.table();
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  // The margins either side and a pixel for the grid's line, drawn or not.
  const int room = 2 * margin + 1;
  std::vector<int> widths(size_t(model->columnCount()), 0);
  for (int c = 0; c < model->columnCount(); ++c) {
    int width = scaled(table.columnWidth(c));
    if (width <= 0) continue;  // a column the training has no values for
    width = std::max(width, grid->horizontalHeader()->sectionSizeHint(c));
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, c);
      const QString text = index.data(Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      QFont font = grid->font();
      if (const QVariant own = index.data(Qt::FontRole); own.isValid())
        font = own.value<QFont>().resolve(font);
      width = std::max(width, int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + room);
    }
    widths[size_t(c)] = width;
  }
  return widths;
}

bool TTrainingPage::sizeGridCells(bool rows) {
  const double zoom = links.zoom ? links.zoom() : 1.0;
  if (rows || zoom != gridCellsZoom) {
    gridCellsZoom = zoom;
    grid->applyRows(scaled(kLapRowHeight));
  }
  std::vector<int> widths = columnWidths();
  if (widths == columnPixels) return false;
  const int before = lapsWidth();
  columnPixels = std::move(widths);
  for (int c = 0; c < int(columnPixels.size()); ++c) grid->setGridColumnWidth(c, columnPixels[size_t(c)]);
  return lapsWidth() != before;
}

void TTrainingPage::place() {
  placeHeader();
  const int top = pageTop() + scaled(kHeaderHeight) + infoAreaHeight() + 3;
  const int height = std::max(0, tab->height() - top);
  sizeGridCells(false);
  const int gridWidth = folds_.lapsFolded ? 0 : lapsWidth();
  grid->setGeometry(0, top, gridWidth, height);
  grid->setVisible(!folds_.lapsFolded);
  const int foldTop = top + std::max(0, height / 2 - kFoldWidth);
  iTrainingLapFold->setGeometry(gridWidth, foldTop, kFoldWidth, 2 * kFoldWidth);
  // The pictures' pixels belong to the labels (pictures keeps their places).
  const bool bpmShown = !bpmZones->pixmap().isNull();
  const bool wattShown = !wattZones->pixmap().isNull();
  const bool zones = !folds_.hideBPMWattRect && (bpmShown || wattShown);
  const int zoneRoom = zones ? kZoneWidth + 3 : 0;
  const int chartWidth = tab->width() - chartLeft() - zoneRoom - kFoldWidth;
  chart->setGeometry(chartLeft(), top, std::max(0, chartWidth), height);
  iTrainingWattBPMFold->setGeometry(tab->width() - zoneRoom - kFoldWidth, foldTop, kFoldWidth,
                                    2 * kFoldWidth);
  const int zoneX = tab->width() - kZoneWidth;
  bpmZones->setGeometry(zoneX, top + pictures.bpmTop, kZoneWidth, bpmZones->pixmap().height());
  wattZones->setGeometry(zoneX, top + pictures.wattTop, kZoneWidth, wattZones->pixmap().height());
  bpmZones->setVisible(zones && bpmShown);
  wattZones->setVisible(zones && wattShown);
}

int TTrainingPage::infoAreaHeight() const {
  if (!panels_.infoShown) return 0;
  const int design = scaled(panels_.infoHeight);
  // Zoom 100 keeps the design's area. Above it the window's font grows
  // faster than the low area (40 at the design): the area grows where the
  // edits' row and a whole line of the date's font need more.
  if (scaled(100) <= 100) return design;
  return std::max(design, editRowHeight() + 2 + QFontMetrics(lTrainingsDate->font()).height());
}

int TTrainingPage::editRowHeight() const {
  return std::clamp(eTrainingsRiderName->sizeHint().height(), kEditRow, scaled(kEditRow));
}

int TTrainingPage::infoLineHeight() const {
  return std::max(scaled(12), infoAreaHeight() - editRowHeight() - 2);
}

// The header's sizes are the design's at zoom 100. The window's font grows
// with a larger zoom, so the header grows in the same measure: the buttons,
// the edits and the date line keep a whole line of their text. A smaller
// zoom keeps the design's sizes (its font is the smaller).
int TTrainingPage::scaled(int design) const {
  const double zoom = links.zoom ? links.zoom() : 1.0;
  return int(std::lround(design * std::max(1.0, zoom)));
}

void TTrainingPage::setHeaderPanels(const TTrainingHeaderPanels& panels) {
  if (panels == panels_) return;
  panels_ = panels;
  mlog::info(QString("Training header: actions %1, information %2 (%3)")
                 .arg(panels.actionShown ? "shown" : "hidden", panels.infoShown ? "shown" : "hidden")
                 .arg(panels.infoHeight));
  // The grid and the pictures get the room the header leaves.
  foldsChanged();
}

// The action panel on the left, the choice buttons after it sharing the
// width the display-options box leaves (at most 300 each), the box on the
// right; the edits and the date and device lines under them.
void TTrainingPage::placeHeader() {
  const int top = pageTop();
  const int side = scaled(kActionSide);
  const int buttonHeight = scaled(kActionSide - 4);
  int x = kActionLeft;
  for (QToolButton* button : actionButtons()) {
    button->setGeometry(x, top + 1, side, side);
    button->setVisible(panels_.actionShown);
    x += side + 4;
  }
  // Open stays: a stored training can be opened whatever the ride's state.
  // Without the action panel it leads the row, off the window's edge.
  if (!panels_.actionShown) x = kButtonsLeft;
  const int rowLeft = headerLeft();
  const int openWidth = fittedWidth(btTrainingsOpen, kOpenWidth);
  const int optionsWidth = fittedWidth(cbTrainingsDisplayInfoY, kOptionsWidth);
  const int lapWidth = fittedWidth(btTrainingLap, kLapWidth);
  btTrainingsOpen->setGeometry(x, top + 3, openWidth, buttonHeight);
  const int actionRight = x + openWidth;
  // The lap button takes its room from the options box's side.
  const TTrainingButtonWidths shares = TTrainingButtonWidths::of(
      tab->width(), panels_.actionShown, actionRight, optionsWidth + lapWidth + 4);
  const std::array<int, 4> widths{0, int(shares.one), int(shares.two), int(shares.three)};
  int left = actionRight + 20;
  int right = left;
  for (QPushButton* button : rbTraining) {
    if (!button->property("shown").toBool()) continue;
    const int share = std::clamp(button->property("share").toInt(), 1, 3);
    const int width = std::max(60, widths[size_t(share)]);
    button->setGeometry(left, top + 3, width, buttonHeight);
    right = left + width;
    left = right + 4;
  }
  placeAutoSwitch();
  // The Lap keeps the right edge; the options box stands before it, or
  // there itself when the Lap is hidden.
  const int lapLeft = tab->width() - lapWidth - 5;
  btTrainingLap->setGeometry(lapLeft, top + 3, lapWidth, buttonHeight);
  btTrainingLap->setVisible(panels_.lapShown);
  const int boxLeft = std::max(right, (panels_.lapShown ? lapLeft : tab->width()) - optionsWidth - 5);
  cbTrainingsDisplayInfoY->setGeometry(boxLeft, top + 3, optionsWidth, buttonHeight);

  const int y = top + scaled(kHeaderHeight);
  // The edits take the row their font needs (the design's at zoom 100), so
  // the date and device lines under them keep the rest of the grown area.
  const int editRow = editRowHeight();
  // The info row and the date line start under the header's first
  // control, so the page's left edge reads as one straight line.
  int ex = rowLeft;
  const auto pair = [&ex, y, editRow](QLabel* label, QLineEdit* edit, int labelWidth, int editWidth) {
    // A caption keeps its whole text in the tab's font, which the zoom grows;
    // the edit after it moves right instead of covering it.
    const int captionWidth =
        int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text()))) +
        label->contentsMargins().left() + label->contentsMargins().right() + 4;
    labelWidth = std::max(labelWidth, captionWidth);
    label->setGeometry(ex, y, labelWidth, editRow);
    edit->setGeometry(ex + labelWidth, y, editWidth, editRow);
    ex += labelWidth + editWidth + 12;
  };
  pair(lTrainingsRiderName, eTrainingsRiderName, 45, 160);
  pair(lTrainingsExercise, eTrainingsExercise, 70, 260);
  pair(lTrainingsFTP, eTrainingsFTP, 40, 60);
  pair(lTrainingsMaxBPM, eTrainingsMaxBPM, 85, 50);
  const int lineTop = y + editRow + 2;
  const int lineHeight = infoLineHeight();
  // The date line keeps its whole text; the device line follows it.
  const QMargins dateMargins = lTrainingsDate->contentsMargins();
  const int dateText =
      int(std::ceil(QFontMetricsF(lTrainingsDate->font()).horizontalAdvance(lTrainingsDate->text()))) +
      dateMargins.left() + dateMargins.right() + 4;
  const int dateWidth = std::max(scaled(420), dateText);
  lTrainingsDate->setGeometry(rowLeft, lineTop, dateWidth, lineHeight);
  const int devicesLeft = rowLeft + dateWidth + 10;
  lTrainingsDevices->setGeometry(devicesLeft, lineTop, std::max(0, tab->width() - devicesLeft), lineHeight);
  for (QWidget* info : std::initializer_list<QWidget*>{
           lTrainingsRiderName, eTrainingsRiderName, lTrainingsExercise, eTrainingsExercise,
           lTrainingsFTP, eTrainingsFTP, lTrainingsMaxBPM, eTrainingsMaxBPM, lTrainingsDate,
           lTrainingsDevices})
    info->setVisible(panels_.infoShown);
  if (rTrainingsDisplayInfo->isVisible()) {
    rTrainingsDisplayInfo->hide();
    cbTrainingsDisplayInfoYClick();
  }
}

// The header's first control: the action panel's first button, or Open
// without the panel.
int TTrainingPage::headerLeft() const { return panels_.actionShown ? kActionLeft : kButtonsLeft; }

bool TTrainingPage::isShown() const { return tab->isVisible(); }

const TRider* TTrainingPage::riderOf(const TTraining& training) {
  return links.riderOf ? links.riderOf(training) : nullptr;
}

TLapsTableContext TTrainingPage::contextFor(const TTraining& training) {
  TLapsTableContext context;
  const TRider* rider = riderOf(training);
  TTrainingGuard guard(training.mutex());
  // The rider's weight on the training's day; a rider no longer in the list has none.
  context.weight = rider ? rider->getWeight(training.started) : training.weight;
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
    for (int c = 0; c < columns; ++c) model->setHeader(c, table.cell(0, c));
  }
  for (int row = 0; row < rows; ++row)
    for (int c = 0; c < columns; ++c) {
      const QString text = table.cell(row + 1, c);
      if (rebuild || model->cell(row, c) != text) model->setCell(row, c, text);
    }
  // A grid grown or shrunk moves the chart beside it.
  if (sizeGridCells(rebuild)) place();
}

void TTrainingPage::showHeader(const TTrainingHeader& header, bool full) {
  if (full) {
    eTrainingsRiderName->setText(header.edits.riderName);
    eTrainingsExercise->setText(header.edits.workout);
    eTrainingsFTP->setText(header.edits.ftp);
    eTrainingsMaxBPM->setText(header.edits.maxBPM);
    QFont font = lTrainingsDevices->font();
    font.setPixelSize(header.deviceFontSize);
    lTrainingsDevices->setFont(font);
    lTrainingsDevices->setText(header.deviceLine);
    if (header.run != lastRunDisplay) {
      lastRunDisplay = header.run;
      setTrainingsPaceLabels(header.run);
    }
  }
  if (lTrainingsDate->text() != header.dateLine) {
    lTrainingsDate->setText(header.dateLine);
    // A longer line takes the room it needs, the device line after it.
    const double needed = QFontMetricsF(lTrainingsDate->font()).horizontalAdvance(header.dateLine);
    if (lTrainingsDate->isVisibleTo(tab) && needed > lTrainingsDate->contentsRect().width()) place();
  }
  if (links.selection != nullptr) {
    links.selection->setUploadMark(header.upload.tag,
                                   header.upload.picture.isEmpty() ? "Upload" : header.upload.picture,
                                   header.upload.enabled);
    syncSelection();
  }
}

void TTrainingPage::setTrainingsPaceLabels(bool run) {
  cbTrainingsDisplayInfo[TDisplayOptions::power]->setText("  " + switchCaption(TDisplayOptions::power, run));
  lTrainingsFTP->setText(run ? translation::get(1761, "Pace") : translation::get(1087, "FTP"));
}

void TTrainingPage::showCharts(TTraining& training, bool /*offerFtpResult*/) {
  // The FTP estimate of a test reaches its question through the store
  // chain, as that question's object; the pictures only show it.
  showsEmptyState = false;
  // A low grid leaves no room for stacked diagrams.
  if (grid->height() < 400 && !options.states[TDisplayOptions::allInOne]) {
    options.states[TDisplayOptions::allInOne] = true;
    syncDisplayOptions();
  }
  options.applyTo(chartOptions);
  applyLook();
  TTrainingPicturesSize size;
  size.gridHeight = std::max(1, grid->height());
  size.chartWidthAlone = std::max(1, tab->width() - chartLeft() - kFoldWidth);
  size.chartWidth = folds_.hideBPMWattRect ? size.chartWidthAlone
                                           : std::max(1, size.chartWidthAlone - kZoneWidth - 3);
  size.infoLabelWidth = kZoneWidth;
  TTrainingPictures spare;
  spare.chart = takePicture(*chart);
  spare.bpmZones = takePicture(*bpmZones);
  spare.wattZones = takePicture(*wattZones);
  spare.chartMemory = std::move(pictures.chartMemory);
  spare.bpmMemory = std::move(pictures.bpmMemory);
  spare.wattMemory = std::move(pictures.wattMemory);
  pictures = TTrainingCharts::prepare(training, chartOptions, size, std::move(spare));
  options.setAvailable(pictures.available);
  syncDisplayOptions();
  giveLabelPicture(*chart, pictures.chart);
  giveLabelPicture(*bpmZones, pictures.bpmZones);
  giveLabelPicture(*wattZones, pictures.wattZones);
  bpmZones->setToolTip(pictures.bpmInfo);
  wattZones->setToolTip(pictures.wattInfo);
  place();
}

// The pictures and the options panel follow the style's look.
void TTrainingPage::applyLook() {
  if (!links.look) return;
  chartOptions.look = links.look();
  const THistoryLook& look = chartOptions.look;
  rTrainingsDisplayInfo->setStyleSheet(
      QString("QFrame#rTrainingsDisplayInfo { background-color: %1; border: 1px solid %2; }"
              " QCheckBox { color: %2; } QCheckBox:disabled { color: #808080; }")
          .arg(look.background().name(), look.text().name()));
}

void TTrainingPage::showPicture(QToolButton* button, const QString& picture, bool enabled) {
  button->setEnabled(enabled);
  button->setProperty("picture", picture);
  button->setIcon(TBitmapContainer::getBitmap(picture, button->iconSize()));
  button->setToolTip(picture);
}

// Beside rider 2's button while both riders' buttons stand alone and a
// rider's training runs unsaved; otherwise unticked and hidden.
void TTrainingPage::placeAutoSwitch() {
  const auto shown = [this](int i) { return rbTraining[size_t(i)]->property("shown").toBool(); };
  const bool riders = shown(TTrainingSelection::rider1) && shown(TTrainingSelection::rider2) &&
                      !shown(TTrainingSelection::loaded);
  if (riders && links.selection && links.selection->rideUnstored()) {
    const QRect two = rbTraining[TTrainingSelection::rider2]->geometry();
    cbTrainingAutoSwitch->setGeometry(two.right() + 1 + 6, two.top() + 9,
                                      fittedWidth(cbTrainingAutoSwitch, kAutoSwitchWidth),
                                      std::max(20, cbTrainingAutoSwitch->sizeHint().height()));
    cbTrainingAutoSwitch->show();
    return;
  }
  cbTrainingAutoSwitch->setChecked(false);
  cbTrainingAutoSwitch->hide();
}

void TTrainingPage::syncSelection() {
  const TTrainingSelection* selection = links.selection;
  if (selection == nullptr) {
    for (QPushButton* button : rbTraining) button->hide();
    showPicture(btTrainingsDelete, "DeleteD", false);
    showPicture(btTrainingsSave, "SaveD", false);
    showPicture(btTrainingsToDownload, "tcxD", false);
    showPicture(btTrainingsUpload, "UploadD", false);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    const TSelectButton& state = selection->buttons[size_t(i)];
    QPushButton* button = rbTraining[size_t(i)];
    button->setText(state.caption);
    button->setEnabled(state.enabled || i == TTrainingSelection::loaded);
    button->setIcon(TBitmapContainer::getBitmap(state.picture(), button->iconSize()));
    button->setProperty("picture", state.picture());
    button->setProperty("shown", state.shown);
    button->setProperty("share", state.share);
    button->setVisible(state.shown);
  }
  showPicture(btTrainingsDelete, selection->btDelete.picture, selection->btDelete.enabled);
  showPicture(btTrainingsSave, selection->btSave.picture, selection->btSave.enabled);
  showPicture(btTrainingsToDownload, selection->btExport.picture, selection->btExport.enabled);
  showPicture(btTrainingsUpload, selection->btUpload.picture, selection->btUpload.enabled);
  showPicture(btTrainingsShare, selection->btShare.picture, selection->btShare.enabled);
  for (QLineEdit* edit : {eTrainingsRiderName, eTrainingsExercise, eTrainingsFTP, eTrainingsMaxBPM})
    edit->setEnabled(selection->editsEnabled);
  placeHeader();
}

TTrainingEdits TTrainingPage::edits() const {
  return {eTrainingsRiderName->text(), eTrainingsExercise->text(), eTrainingsFTP->text(),
          eTrainingsMaxBPM->text()};
}

void TTrainingPage::syncDisplayOptions() {
  syncing = true;
  for (int i = 0; i < TDisplayOptions::kCount; ++i) {
    cbTrainingsDisplayInfo[size_t(i)]->setChecked(options.states[size_t(i)]);
    cbTrainingsDisplayInfo[size_t(i)]->setEnabled(options.enabled[size_t(i)]);
  }
  syncing = false;
}

void TTrainingPage::setCbTrainingsDisplayInfo(const TRider* rider, int riderNumber) {
  if (options.setCbTrainingsDisplayInfo(rider, riderNumber)) syncDisplayOptions();
}

TRider* TTrainingPage::selectedRider(QString& tag) const {
  const TTrainingSelection* selection = links.selection;
  TTraining* training = selection ? selection->selectedTraining()
                                  : (shownTraining ? shownTraining() : nullptr);
  tag = selection && selection->checked != TTrainingSelection::loaded
            ? QString::number(int(selection->checked) + 1)
            : QStringLiteral("L");
  return training && links.riderOf ? links.riderOf(*training) : nullptr;
}

void TTrainingPage::cbTrainingsDisplayInfoChange(bool user) {
  QString tag;
  TRider* rider = selectedRider(tag);
  TTraining* training = links.selection ? links.selection->selectedTraining()
                                        : (shownTraining ? shownTraining() : nullptr);
  // Only the charts change.
  if (training != nullptr && isShown()) showCharts(*training, false);
  if (!user) return;
  if (options.userChanged(rider, tag) && links.saveRiders) links.saveRiders();
  if (links.storeDisplayInfo && (!links.activated || links.activated()))
    links.storeDisplayInfo(options.lastDisplayTrainingInfo);
}

bool TTrainingPage::displayInfoOpen() const { return rTrainingsDisplayInfo->isVisible(); }

void TTrainingPage::cbTrainingsDisplayInfoYClick() {
  if (rTrainingsDisplayInfo->isVisible()) {
    rTrainingsDisplayInfoExit->click();
    return;
  }
  applyLook();
  mlog::info("cbTrainingsDisplayInfoYClick: " + TDisplayOptions::stored(options.states));
  const QRect box = cbTrainingsDisplayInfoY->geometry();
  const int height = int(std::min(340.0, 0.9 * (tab->height() - box.bottom())));
  const int width = int(1.5 * box.width());
  const int left = std::clamp(box.left() - box.width() / 2, 0, std::max(0, tab->width() - width));
  rTrainingsDisplayInfo->setGeometry(left, box.bottom() + 1, width, std::max(0, height));
  const double row = (height - 10) / 8.5;
  for (int i = 0; i < TDisplayOptions::kCount; ++i)
    cbTrainingsDisplayInfo[size_t(i)]->setGeometry(4, int(row / 2 + i * row), width - 30, int(row));
  rTrainingsDisplayInfoExit->setGeometry(width - 24, 4, 20, 20);
  rTrainingsDisplayInfo->raise();
  rTrainingsDisplayInfo->show();
  cbTrainingsDisplayInfoY->setEnabled(false);
}

void TTrainingPage::tiTrainingsClick() {
  mlog::info("tiTrainingClick " + QString::number(grid->height()));
  TTraining* training = links.selection ? links.selection->selectedTraining()
                                        : (shownTraining ? shownTraining() : nullptr);
  if (training != nullptr) {
    {
      TTrainingGuard guard(training->mutex());
      mlog::info("Display LoadedTraining " + QString(training->isStarted ? "true" : "false"));
    }
    view_.displayTraining(training, true, "tiTrainingsClick", false, true);
    return;
  }
  if (view_.skipDisplayTraining) return;
  mlog::info("Display EmptyTraining");
  showsEmptyState = true;
  pictures = {};
  bpmZones->clear();
  wattZones->clear();
  const int width = tab->width() - lapsWidth() - 10;
  chart->setPixmap(QPixmap::fromImage(TTrainingCharts::emptyState(width, grid->height())));
  place();
}
