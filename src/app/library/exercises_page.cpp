#include "app/library/exercises_page.h"

#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "ui/bitmap_container.h"
#include "ui/grid_view.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kMargin = 10;
constexpr int kRowHeight = 60;  // room for the diagram
constexpr int kControlHeight = 36;

// Named pictures, or a workout's own diagram carried as base64 text.
QPixmap gridPicture(const QString& name, int height) {
  if (name.startsWith(QLatin1String("base64:"))) {
    QPixmap pixmap;
    if (!pixmap.loadFromData(QByteArray::fromBase64(name.mid(7).toLatin1()))) return {};
    return pixmap.scaledToHeight(std::max(1, height - 4), Qt::SmoothTransformation);
  }
  const int side = std::max(1, height - 8);
  return TBitmapContainer::getBitmap(name, QSize(side, side));
}

}  // namespace

TExercisesPage::TExercisesPage(TExerciseLibrary& library, TExerciseLoader& loader, QWidget* page)
    : QObject(page), library(library), loader(loader), page(page) {
  grid.setPictureSource(gridPicture);
  sgExercises = new TGridView(page);
  sgExercises->setObjectName("sgExercises");
  sgExercises->setGridModel(&grid);
  lExercisesInfo = new QLabel(page);
  lExercisesInfo->setObjectName("lExercisesInfo");
  lExercisesInfo->setWordWrap(true);
  lExercisesInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lExercisesInfo->hide();
  btExerciseNew = new QPushButton(translation::get(1251, QStringLiteral("Create new workout")), page);
  btExerciseNew->setObjectName("btExerciseNew");
  lExercisesTypeFilter = new QLabel(translation::get(1608, QStringLiteral("Workout-Types")), page);
  lExercisesTypeFilter->setObjectName("lExercisesTypeFilter");
  lExercisesTypeFilter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cbExercisesType = new QComboBox(page);
  cbExercisesType->setObjectName("cbExercisesType");
  typeItems = TExerciseTypeChoice::buttonItems();
  for (const TTypeChoiceItem& item : typeItems) cbExercisesType->addItem(item.text);
  lExercisesMediaFilter = new QLabel(translation::get(1610, QStringLiteral("Workout-Media")), page);
  lExercisesMediaFilter->setObjectName("lExercisesMediaFilter");
  lExercisesMediaFilter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cbExercisesMedia = new QComboBox(page);
  cbExercisesMedia->setObjectName("cbExercisesMedia");
  cbExercisesMedia->addItems(TExerciseMediaChoice::items());
  QObject::connect(cbExercisesMedia, &QComboBox::currentIndexChanged, this,
                   [this](int index) { cbExercisesMediaChange(index); });
  QObject::connect(btExerciseNew, &QPushButton::clicked, this,
                   [this] { btExerciseNewClick(QGuiApplication::queryKeyboardModifiers()); });
  QObject::connect(cbExercisesType, &QComboBox::currentIndexChanged, this,
                   [this](int index) { cbExercisesTypeChange(index); });
  page->installEventFilter(this);
  QObject::connect(sgExercises, &TGridView::cellClicked, this, [this](int row, int column) {
    if (column == kColChoose) choose(row);
  });
  QObject::connect(sgExercises, &TGridView::cellDoubleClicked, this,
                   [this](int row, int) { choose(row); });
}

void TExercisesPage::choose(int row) {
  const QString code = grid.cell(row, kColGridCode);
  if (code.isEmpty()) return;
  loader.readExercise(code);
}

void TExercisesPage::fill() {
  const TExerciseGridOptions current = options ? options() : TExerciseGridOptions();
  displayTSS = TExerciseGrid::showSgExercises(grid, library, current);
  for (int row = 0; row < grid.rowCount(); ++row) grid.setRowHeight(row, kRowHeight);
}

void TExercisesPage::refresh() {
  // A rebuilt library starts with every filter off.
  typeFilter.clear();
  mediaFilter.clear();
  library.currContentType = TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE;
  {
    const QSignalBlocker quiet(cbExercisesMedia);
    cbExercisesMedia->setCurrentIndex(0);
  }
  fill();
  updateTypeChoice(false);
  applyFilters();
  library.updateExerciseDisplay = false;
  sgExercises->selectRow(-1);
  checkForExercisesDownloadInfo();
}

void TExercisesPage::refreshExerciseGrid() {
  library.updateExerciseDisplay = false;
  fill();
  updateTypeChoice(true);
  applyFilters();
}

void TExercisesPage::updateTypeChoice(bool keep) {
  const int chosen = cbExercisesType->currentIndex();
  const TTypeChoiceItem before =
      chosen >= 0 && chosen < int(typeItems.size()) ? typeItems[size_t(chosen)] : TTypeChoiceItem();
  TExerciseTypeChoice::update(typeItems, library.list(), library.currContentType,
                              library.settings().sportType);
  // Items are replaced without running the choice's handler.
  const QSignalBlocker quiet(cbExercisesType);
  cbExercisesType->clear();
  int index = 0;
  for (size_t i = 0; i < typeItems.size(); ++i) {
    cbExercisesType->addItem(typeItems[i].text);
    if (keep && typeItems[i] == before) index = int(i);
  }
  cbExercisesType->setCurrentIndex(index);
  if (index == 0) typeFilter.clear();
}

void TExercisesPage::applyFilters() {
  if (typeFilter.empty() && mediaFilter.empty()) {
    grid.setRowFilter(nullptr);
  } else {
    grid.setRowFilter([this, type = typeFilter, media = mediaFilter](int row) {
      return TExerciseTypeChoice::passes(grid, row, type) &&
             TExerciseTypeChoice::passes(grid, row, media);
    });
  }
  sgExercises->applyRows(kRowHeight);
  TExerciseGrid::updateExerciseCount(grid);
  layoutColumns();
}

int TExercisesPage::shownRows() const { return grid.rowCount() - grid.hiddenCount(); }

void TExercisesPage::tellNothingFits() {
  lExercisesInfo->hide();
  if (hooks.showInfo)
    hooks.showInfo(translation::get(2063, QStringLiteral("No fitting exercise found. You can create also your own workouts \"create new workout\".")));
}

void TExercisesPage::resetMedia() {
  mediaFilter.clear();
  library.currContentType = TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE;
  updateExerciseChooseBitmaps();
  const QSignalBlocker quiet(cbExercisesMedia);
  cbExercisesMedia->setCurrentIndex(0);
}

void TExercisesPage::cbExercisesTypeChange(int index) {
  if (index < 0 || index >= int(typeItems.size())) return;
  const TTypeChoiceItem& item = typeItems[size_t(index)];
  // An item of the library's own (plans, favourites, group sessions) stands alone.
  if (!item.textObject.isEmpty()) resetMedia();
  typeFilter = TExerciseTypeChoice::filterFor(item, library.favouriteCodes());
  applyFilters();
  const bool ftpTests = item.button == QLatin1String("btExercisesOpenFTP");
  if (typeFilter.empty() || shownRows() > 0) {
    if (ftpTests) lExercisesInfo->hide();
    else checkForExercisesDownloadInfo(item.button == QLatin1String("btExercisesOpenMy"));
    return;
  }
  // The tests come without media: a media filter gives way to them.
  if (ftpTests && !mediaFilter.empty()) {
    resetMedia();
    applyFilters();
    if (shownRows() > 0) {
      lExercisesInfo->hide();
      if (hooks.showInfo)
        hooks.showInfo(translation::get(2278, QStringLiteral("The FTP-Tests have no backgound music and/or video. So we removed this filter.")));
      return;
    }
  }
  // Nothing fits: the filter is taken back and the choice shows "all" again.
  typeFilter.clear();
  applyFilters();
  {
    const QSignalBlocker quiet(cbExercisesType);
    cbExercisesType->setCurrentIndex(0);
  }
  tellNothingFits();
}

void TExercisesPage::cbExercisesMediaChange(int index) {
  const TMediaChoice choice = TExerciseMediaChoice::choose(index);
  mediaFilter = choice.filter;
  library.currContentType = choice.contentType;
  updateExerciseChooseBitmaps();
  applyFilters();
  if (mediaFilter.empty() || shownRows() > 0) {
    checkForExercisesDownloadInfo();
    return;
  }
  // Nothing fits: the choice shows "all" again, and so do the rows.
  resetMedia();
  applyFilters();
  tellNothingFits();
}

void TExercisesPage::updateExerciseChooseBitmaps() {
  TExerciseGrid::updateExerciseChooseBitmaps(grid, library);
}

void TExercisesPage::btExerciseNewClick(Qt::KeyboardModifiers modifiers) {
  if (loader.refusedDuringRide()) return;
  if (modifiers.testFlag(Qt::ControlModifier)) {
    if (hooks.unselectSideMenu) hooks.unselectSideMenu();
    btExerciseOpenClick(modifiers);
    return;
  }
  if (hooks.showEditorSelector) hooks.showEditorSelector();
}

void TExercisesPage::btExerciseOpenClick(Qt::KeyboardModifiers modifiers) {
  if (modifiers.testFlag(Qt::AltModifier)) {
    if (library.readAllExercises()) refresh();
    return;
  }
  if (!hooks.selectDirectory) return;
  const QString start = library.exercisePath3.isEmpty() ? library.settings().appPathRef
                                                        : library.exercisePath3;
  const QString folder = hooks.selectDirectory(
      translation::get(4021, QStringLiteral("Choose a folder to read workouts")), start);
  if (folder.isEmpty()) return;
  if (library.readExercisesFromFolder(folder)) refresh();
}

void TExercisesPage::checkForExercisesDownloadInfo(bool ownOnly) {
  mlog::info("checkForExercisesDownloadInfo");
  const int gridHeight = sgExercises->height();
  int rowsHeight = sgExercises->horizontalHeader()->height();
  for (int row = 0; row < grid.rowCount(); ++row) {
    if (sgExercises->isRowHidden(row)) continue;
    rowsHeight += sgExercises->rowHeight(row);
    if (rowsHeight >= gridHeight) {
      lExercisesInfo->hide();
      return;
    }
  }
  if (rowsHeight >= gridHeight * 3 / 4) {
    lExercisesInfo->hide();
    return;
  }
  mlog::info("Add download info to sgExercises");
  lExercisesInfo->setText(
      ownOnly ? translation::get(2279, QStringLiteral("This are all exercises created by yourself. You can create more exercises with \"create new workout\"."))
              : translation::get(2274, QStringLiteral("This are all exercises fitting to the current filter.")));
  const QRect area = sgExercises->geometry();
  lExercisesInfo->setGeometry(area.x() + 10, area.y() + rowsHeight + 5, area.width() - 30,
                              gridHeight - rowsHeight - 10);
  lExercisesInfo->show();
  lExercisesInfo->raise();
}

void TExercisesPage::catchUp() {
  if (library.updateExerciseList) {
    if (library.readAllExercises()) refresh();
  } else if (library.updateExerciseDisplay) {
    refreshExerciseGrid();
  }
}

void TExercisesPage::selectRow(int row) {
  sgExercises->selectRow(row - 1);
}

void TExercisesPage::sgExercisesUpClick(bool up) {
  const int rows = sgExercises->model() ? sgExercises->model()->rowCount() : 0;
  const QModelIndex current = sgExercises->currentIndex();
  const int step = up ? -1 : 1;
  for (int row = (current.isValid() ? current.row() : -1) + step; row >= 0 && row < rows; row += step) {
    if (sgExercises->isRowHidden(row)) continue;
    sgExercises->selectRow(row);
    sgExercises->scrollTo(sgExercises->model()->index(row, 0));
    return;
  }
}

void TExercisesPage::layoutColumns() {
  QHeaderView* header = sgExercises->horizontalHeader();
  const int width = sgExercises->viewport()->width();
  int needed = 25;
  for (int column = kColName; column <= kColDuration; ++column) {
    if (column == kColGroup && removeExercisesGroup) {
      sgExercises->setGridColumnWidth(column, 0);
      continue;
    }
    sgExercises->setColumnHidden(column, false);
    sgExercises->resizeColumnToContents(column);
    const int size = std::max(50, header->sectionSize(column) + 5);
    sgExercises->setGridColumnWidth(column, size);
    needed += size;
  }
  const bool showTSS = width > 1100 && displayTSS;
  if (showTSS) {
    sgExercises->resizeColumnToContents(kColTSS);
    const int size = std::max(30, header->sectionSize(kColTSS));
    sgExercises->setGridColumnWidth(kColTSS, size);
    needed += size;
  } else {
    sgExercises->setGridColumnWidth(kColTSS, 0);
  }
  sgExercises->setGridColumnWidth(kColChoose, 75);
  sgExercises->setGridColumnWidth(kColDiagram, 170);
  needed += 245;
  for (int column : {kColContent, kColCode, kColGridCode}) sgExercises->setGridColumnWidth(column, 0);
  // What is left goes to the text columns.
  QList<int> spread{kColName, kColLevel, kColType, kColDuration};
  if (!removeExercisesGroup) spread << kColGroup;
  if (showTSS) spread << kColTSS;
  const int rest = std::max(0, width - needed) / static_cast<int>(spread.size());
  for (int column : spread)
    sgExercises->setGridColumnWidth(column, header->sectionSize(column) + rest);
}

void TExercisesPage::placeControls() {
  const int width = std::max(0, page->width() - 2 * kMargin);
  btExerciseNew->setGeometry(kMargin, kMargin, std::min(240, width / 4), kControlHeight);
  // The choices from the right: type, then media, each after its label.
  const int choiceWidth = std::min(260, width / 5);
  const int labelWidth = 150;
  int x = kMargin + width;
  for (auto [label, choice] : {std::pair{lExercisesTypeFilter, cbExercisesType},
                               std::pair{lExercisesMediaFilter, cbExercisesMedia}}) {
    x -= choiceWidth;
    choice->setGeometry(x, kMargin, choiceWidth, kControlHeight);
    x -= labelWidth + 10;
    label->setGeometry(x, kMargin, labelWidth, kControlHeight);
    x -= 20;
  }
  const int gridY = 2 * kMargin + kControlHeight;
  sgExercises->setGeometry(kMargin, gridY, width, std::max(0, page->height() - gridY - kMargin));
}

bool TExercisesPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page && event->type() == QEvent::Show) catchUp();
  if (watched == page && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    placeControls();
    layoutColumns();
    checkForExercisesDownloadInfo();
  }
  return QObject::eventFilter(watched, event);
}
