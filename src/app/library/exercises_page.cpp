/*
 * Builds the workout page and ties the library, the grid model, the filters and the info panel
 * together. A filter action usually closes the panel's detail rows, changes exerciseFilters and
 * hands the outcome to finish, which redraws rows, count, columns and choices and then shows a
 * message or a hint. The library raises flags when its list or display is out of date, and catchUp
 * acts on them when the page shows. sgExercicesLastRow is shared by many methods: 0 or more means
 * that detail rows are open and must be left out of counts. Choices set from code are wrapped in
 * signal blockers, since their handlers would filter again.
 */
#include "app/library/exercises_page.h"

#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "ui/bitmap_container.h"
#include "ui/grid_view.h"

#include "app/library/exercise_export.h"
#include "app/library/exercise_filter_bar.h"
#include "app/library/exercise_info_panel.h"
#include "foundation/file_utils.h"
#include "model/workout/exercise.h"
#include "model/workout/exercise_list.h"

#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QScrollBar>
#include <QGuiApplication>
#include <QHeaderView>
#include <QResizeEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kMargin = 10;
constexpr int kDiagramRowHeight = 60;  // room for the diagram
constexpr int kControlHeight = 36;

// Named pictures, or a workout's own diagram carried as base64 text.
QPixmap gridPicture(const QString& name, int height) {
  // The prefix is 7 characters long, hence mid(7). Data that is no image gives an empty pixmap,
  // otherwise the diagram is scaled to 4 pixels less than the row: 56 for a height of 60.
  if (name.startsWith(QLatin1String("base64:"))) {
    QPixmap pixmap;
    if (!pixmap.loadFromData(QByteArray::fromBase64(name.mid(7).toLatin1()))) return {};
    return pixmap.scaledToHeight(std::max(1, height - 4), Qt::SmoothTransformation);
  }
  // Named pictures are square, 8 pixels smaller than the row and at least 1 pixel.
  const int side = std::max(1, height - 8);
  return TBitmapContainer::getBitmap(name, QSize(side, side));
}

}  // namespace

// The widgets get the page as parent and are freed with it. Both choices are filled before their
// signals are connected, because the first item added to an empty combo box changes its index and
// would run a filter handler on a page still being built.
TExercisesPage::TExercisesPage(TExerciseLibrary& library, TExerciseLoader& loader, QWidget* page)
    : QObject(page), library(library), loader(loader), page(page),
      exerciseFilters(grid, library.currContentType) {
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
  // The duration choice's caption, between the type's and the media's.
  lExercisesDurationFilter = new QLabel(translation::get(1609, QStringLiteral("Workout-Durations")), page);
  lExercisesDurationFilter->setObjectName("lExercisesDurationFilter");
  lExercisesDurationFilter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lExercisesMediaFilter = new QLabel(translation::get(1610, QStringLiteral("Workout-Media")), page);
  lExercisesMediaFilter->setObjectName("lExercisesMediaFilter");
  lExercisesMediaFilter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cbExercisesMedia = new QComboBox(page);
  cbExercisesMedia->setObjectName("cbExercisesMedia");
  cbExercisesMedia->addItems(TExerciseMediaChoice::items());
  btExercisesActivatePlan = new QPushButton(translation::get(3102, QStringLiteral("Activate Plan")), page);
  btExercisesActivatePlan->setObjectName("btExercisesActivatePlan");
  btExercisesActivatePlan->hide();
  TFilterBarHooks barHooks;
  barHooks.duration = [this](TDurationButton b) { durationClick(b); };
  barHooks.media = [this](TMediaButton b) { mediaClick(b); };
  barHooks.type = [this](const TTypeChoiceItem& item) { typeClick(item); };
  barHooks.search = [this](const QString& text) { eExerciseSearchExit(text); };
  barHooks.clear = [this] { btExercisesClearFilterClick(); };
  bar = new TExerciseFilterBar(page, std::move(barHooks));
  // A child of the viewport, so the panel lies over the rows and is clipped with them; placePanel
  // has to move it whenever they scroll.
  sgExercisesPanel = new TExerciseInfoPanel(sgExercises->viewport());
  TInfoPanelHooks panelHooks;
  panelHooks.variantClick = [this](const QString& tag) { variantClick(tag); };
  panelHooks.doneClick = [this](const QString& tag) { sgExercisesDoneClick(tag); };
  panelHooks.favouriteClick = [this](const QString& tag) { sgExercisesFavoritsClick(tag); };
  panelHooks.groupClick = [this](const QString& code) { sgExercisesGroupClick(code); };
  panelHooks.exportClick = [this](const QString& code) { sgExercisesZWOClick(code); };
  panelHooks.deleteClick = [this](const QString& code) { btExerciseDeleteClick(code); };
  panelHooks.closeClick = [this] { closeExerciseDetailRows(); };
  sgExercisesPanel->setHooks(std::move(panelHooks));
  QObject::connect(cbExercisesMedia, &QComboBox::currentIndexChanged, this,
                   [this](int index) { cbExercisesMediaChange(index); });
  btExerciseReadGPX = new QPushButton(translation::get(1257, QStringLiteral("Import GPX-file")), page);
  btExerciseReadGPX->setObjectName("btExerciseReadGPX");
  btExerciseImport = new QPushButton(translation::get(1266, QStringLiteral("Import ERG/MRC/ZWO-file")), page);
  btExerciseImport->setObjectName("btExerciseImport");
  QObject::connect(btExerciseReadGPX, &QPushButton::clicked, this, [this] {
    if (importHooks.readRoute) importHooks.readRoute();
  });
  QObject::connect(btExerciseImport, &QPushButton::clicked, this, [this] {
    if (importHooks.importFiles) importHooks.importFiles();
  });
  QObject::connect(btExerciseNew, &QPushButton::clicked, this,
                   [this] { btExerciseNewClick(QGuiApplication::queryKeyboardModifiers()); });
  QObject::connect(cbExercisesType, &QComboBox::currentIndexChanged, this,
                   [this](int index) { cbExercisesTypeChange(index); });
  QObject::connect(btExercisesActivatePlan, &QPushButton::clicked, this,
                   [this] { btExercisesActivatePlanClick(); });
  // The event filters feed eventFilter below, which is how resizing, showing and zooming reach the
  // layout.
  page->installEventFilter(this);
  // The window's zoom gives the list a font, and its header one after it.
  sgExercises->installEventFilter(this);
  sgExercises->horizontalHeader()->installEventFilter(this);
  // The window's layout sizes the list after the page laid its columns out
  // (a first opening, a page that waited hidden): the columns follow the
  // width the list's cells get.
  sgExercises->viewport()->installEventFilter(this);
  QObject::connect(sgExercises, &TGridView::cellClicked, this,
                   [this](int row, int column) { sgExercisesCellClick(row, column); });
  // A double click acts as a click on the row's Choose picture.
  QObject::connect(sgExercises, &TGridView::cellDoubleClicked, this,
                   [this](int row, int) { sgExercisesCellClick(row, kColChoose); });
  QObject::connect(sgExercises->verticalScrollBar(), &QScrollBar::valueChanged, this,
                   [this] { placePanel(); });
  QHeaderView* header = sgExercises->horizontalHeader();
  header->setSectionsClickable(true);
  QObject::connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
    // A first click sorts ascending, a second on the same column descending. The descending click
    // stores -1, so a third one starts ascending again.
    const Qt::SortOrder order = column == lastSortColumn ? Qt::DescendingOrder : Qt::AscendingOrder;
    lastSortColumn = order == Qt::DescendingOrder ? -1 : column;
    sortColumn(column, order);
  });
  // Asked anew for each column, so a later change of removeExercisesGroup takes effect without
  // setting this again.
  sgExercises->setHeaderFilters(
      [this](int column) { return TExerciseFilters::hasDropDown(column, !removeExercisesGroup); });
  QObject::connect(sgExercises, &TGridView::headerFilterRequested, this,
                   [this](int column, const QPoint& at) {
                     const QStringList values = filterDropDownData(column);
                     if (values.isEmpty()) return;
                     QMenu menu;
                     for (const QString& value : values) menu.addAction(value);
                     // exec returns null when the menu is dismissed, and the filter then stays as
                     // it is.
                     if (const QAction* chosen = menu.exec(at)) sgExercisesFilterSelect(column, chosen->text());
                   });
}

void TExercisesPage::fill() {
  const TExerciseGridOptions current = options ? options() : TExerciseGridOptions();
  // displayTSS is kept for layoutColumns, which decides on the TSS column by it and by the width.
  displayTSS = TExerciseGrid::showSgExercises(grid, library, current);
  // Remembered so that styleChanged knows which look the cells carry now.
  shownLook = current;
  for (int row = 0; row < grid.rowCount(); ++row) grid.setRowHeight(row, kDiagramRowHeight);
}

// Swaps the old look for the current one in the filled grid, so rows, filters and selection need
// no rebuild.
void TExercisesPage::styleChanged() {
  const TExerciseGridOptions current = options ? options() : TExerciseGridOptions();
  TExerciseGrid::applyLook(grid, shownLook, current);
  shownLook = current;
  sgExercises->viewport()->update();
}

// Full restart after the library was read: filters and search are cleared before fill, and the
// type choice goes back to its first item. Use refreshExerciseGrid where the filters should
// survive.
void TExercisesPage::refresh() {
  // A rebuilt library starts with every filter off.
  sgExercicesLastRow = -1;
  sgExercisesPanel->hide();
  exerciseFilters.reset();
  syncChoices();
  bar->clearSearch();
  fill();
  updateTypeChoice(false);
  applyFilters();
  library.updateExerciseDisplay = false;
  sgExercises->selectRow(-1);
  checkForExercisesDownloadInfo();
}

// Redraws the same library with the filters kept. The open row is forgotten before fill, because
// the refilled grid no longer has the detail rows and the count would subtract them.
void TExercisesPage::refreshExerciseGrid() {
  storeExercisesFilter();
  library.updateExerciseDisplay = false;
  sgExercicesLastRow = -1;
  sgExercisesPanel->hide();
  fill();
  updateTypeChoice(true);
  applyFilters();
}

void TExercisesPage::updateTypeChoice(bool keep) {
  const int chosen = cbExercisesType->currentIndex();
  // Copied before update changes the vector. A chosen plan that is gone afterwards finds no equal
  // item, and the choice falls back to index 0.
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
}

void TExercisesPage::applyFilters() {
  if (!exerciseFilters.hasFilters()) {
    grid.setRowFilter(nullptr);
  } else {
    // The filter is copied into the function, so a later change in exerciseFilters reaches the
    // rows only through another call of applyFilters.
    grid.setRowFilter([this, filter = exerciseFilters.filter()](int row) {
      return TGridFilterMatcher::passes(grid, row, filter);
    });
  }
  // The rows come first: the count, column widths and panel position that follow depend on which
  // of them are shown.
  sgExercises->applyRows(kDiagramRowHeight);
  updateExerciseCount();
  layoutColumns();
  placePanel();
}

int TExercisesPage::shownRows() const { return grid.rowCount() - grid.hiddenCount(); }

void TExercisesPage::updateExerciseCount() {
  // The info panel's detail rows are no workouts.
  int hidden = grid.hiddenCount();
  int rows = grid.rowCount();
  if (sgExercicesLastRow >= 0) {
    rows -= sgExercicesLastRowCount;
    // Detail rows are hidden along with their workout. With 103 rows, 3 of them details and 43
    // hidden, a filtered-out workout gives 100 rows and 40 hidden, so 60 are shown; if the workout
    // passes, the hidden count needs no correction.
    if (!grid.passes(sgExercicesLastRow)) hidden -= sgExercicesLastRowCount;
  }
  grid.setHeader(kColName, TExerciseLibrary::countHeader(rows - hidden, hidden));
}

void TExercisesPage::syncChoices() {
  const TFilterMarks& marks = exerciseFilters.marks();
  bar->showMarks(marks);
  bar->syncDurationChoice(marks.duration);
  const QSignalBlocker quietMedia(cbExercisesMedia);
  int media = 0;
  // Music and video give index 3, video alone 2, music alone 1, in line with
  // TExerciseMediaChoice::choose.
  if (!marks.mediaAll) media = marks.music && marks.video ? 3 : marks.video ? 2 : marks.music ? 1 : 0;
  cbExercisesMedia->setCurrentIndex(media);
  // Only "all" is carried over to the type choice; for other marks its present item is left alone.
  if (marks.type == QLatin1String("btExercisesAll")) {
    const QSignalBlocker quietType(cbExercisesType);
    cbExercisesType->setCurrentIndex(0);
  }
}

// Common end of the filter actions. The rows must be filtered before the clear button is set,
// since that reads the hidden count. A message takes the place of the hint below the list, so the
// method returns before the switch.
void TExercisesPage::finish(const TFilterOutcome& outcome) {
  updateExerciseChooseBitmaps();
  applyFilters();
  syncChoices();
  // Clear stays enabled while anything is filtered or hidden, even if the outcome itself did not
  // ask for it.
  bar->setClearEnabled(outcome.clearEnabled || exerciseFilters.hasFilters() || grid.hiddenCount() > 0);
  if (outcome.infoText != 0) {
    lExercisesInfo->hide();
    if (outcome.infoText == 2278) {
      if (hooks.showInfo)
        hooks.showInfo(translation::get(2278, QStringLiteral("The FTP-Tests have no backgound music and/or video. So we removed this filter.")));
    } else if (outcome.infoText == 2277) {
      if (hooks.showInfo)
        hooks.showInfo(translation::get(2277, QStringLiteral("No fitting exercise found, please create them first with \"Create new workout\" on startpage.")));
    } else if (hooks.showInfo) {
      hooks.showInfo(translation::get(2063, QStringLiteral("No fitting exercise found. You can create also your own workouts \"create new workout\".")));
    }
    return;
  }
  switch (outcome.hint) {
    case TFilterOutcome::THint::hide: lExercisesInfo->hide(); break;
    case TFilterOutcome::THint::shortListOwn: checkForExercisesDownloadInfo(true); break;
    case TFilterOutcome::THint::shortList: checkForExercisesDownloadInfo(false); break;
  }
}

// The detail rows are closed first, as in the other filter actions, so that they are not filtered
// and counted as rows of the new selection.
void TExercisesPage::durationClick(TDurationButton button) {
  closeExerciseDetailRows();
  if (hooks.markConfigChanged) hooks.markConfigChanged();
  finish(exerciseFilters.durationClick(button));
}

void TExercisesPage::mediaClick(TMediaButton button) {
  closeExerciseDetailRows();
  if (hooks.markConfigChanged) hooks.markConfigChanged();
  // The bar's buttons toggle a medium, while the combo box below sets the whole choice by index.
  finish(exerciseFilters.mediaToggle(button));
}

void TExercisesPage::cbExercisesMediaChange(int index) {
  closeExerciseDetailRows();
  if (hooks.markConfigChanged) hooks.markConfigChanged();
  finish(exerciseFilters.mediaChoice(index));
}

void TExercisesPage::typeClick(const TTypeChoiceItem& item) {
  btExercisesActivatePlan->hide();
  if (hooks.markConfigChanged) hooks.markConfigChanged();
  closeExerciseDetailRows();
  const TFilterOutcome outcome = exerciseFilters.typeClick(item, library.favouriteCodes());
  // A plan is recognised by elimination: any text object other than the two fixed ones.
  const bool plan = !item.textObject.isEmpty() && item.textObject != QLatin1String("GROUP_SESSIONS") &&
                    item.textObject != QLatin1String("FAVORITS");
  if (plan && outcome.infoText == 0) {
    // The plan's condition rides on the activate button; riders may take it.
    const TGridFilterItem* condition = TGridFilterMatcher::itemOn(exerciseFilters.filter(), kColGroup);
    activatePlanTag = condition ? condition->condition : item.textObject;
    TMarksContext context = hooks.marksContext ? hooks.marksContext() : TMarksContext();
    // 0 means that no rider can take the plan, and the button stays hidden.
    if (TExerciseMarks(context).activatePlanQuestion() != 0) {
      // The window's layout keeps its place at the page's top right.
      if (!placement) placePlanButton();
      btExercisesActivatePlan->show();
      btExercisesActivatePlan->raise();
    }
  }
  finish(outcome);
  // finish has already told the rider that nothing fits; here the choice is brought back in line
  // without running typeClick again.
  if (outcome.infoText == 2063) {
    // No type filter is left: the choice shows "all" again.
    const QSignalBlocker quiet(cbExercisesType);
    cbExercisesType->setCurrentIndex(0);
  }
}

// Filters for a start wizard and reports whether fitting workouts were found. removeExercisesGroup
// is set before finish, because the column layout done there gives the group column its width or
// 0.
bool TExercisesPage::wizardFilter(TWizardKind kind) {
  btExercisesActivatePlan->hide();
  closeExerciseDetailRows();
  // Routes may be narrowed by their group; structured workouts may not.
  if (kind == TWizardKind::route) removeExercisesGroup = false;
  else if (kind == TWizardKind::structured) removeExercisesGroup = true;
  const TFilterOutcome outcome = exerciseFilters.wizardFilter(kind, library.favouriteCodes());
  finish(outcome);
  const QString button = TExerciseFilters::wizardButton(kind);
  const QSignalBlocker quiet(cbExercisesType);
  int index = 0;
  if (outcome.infoText == 0 && exerciseFilters.marks().type == button) {
    // Finds the combo entry that belongs to the wizard's button. Kinds without a button, and a
    // filter that raised a message, leave index 0.
    for (size_t i = 0; i < typeItems.size(); ++i)
      if (typeItems[i].button == button && !button.isEmpty()) index = int(i);
  }
  cbExercisesType->setCurrentIndex(index);
  return outcome.infoText == 0;
}

// Resets the marks and their display only; the rows are not filtered again here.
void TExercisesPage::resetExercisesFilterButtons() {
  exerciseFilters.resetMarks();
  bar->showMarks(exerciseFilters.marks());
}

bool TExercisesPage::openLastShownRow() {
  // Runs from the bottom, so the first row that passes is the last one shown. It returns false
  // when the filter hides all rows.
  for (int row = grid.rowCount() - 1; row >= 0; --row) {
    if (!grid.passes(row)) continue;
    sgExercises->selectRow(row);
    sgExercisesDblClickInner(false, false);
    return true;
  }
  return false;
}

bool TExercisesPage::openFtpTest(bool rideRuns) {
  closeExerciseDetailRows();
  // Four rows are needed to see which test is offered.
  const int room = sgExercises->height() - sgExercises->horizontalHeader()->height();
  // The room below the header must exceed 4 * 60 = 240 pixels; exactly 240 still returns false.
  if (rideRuns || room <= 4 * kDiagramRowHeight) return false;
  int only = -1, ramp = -1;
  int shown = 0;
  for (int row = 0; row < grid.rowCount(); ++row) {
    if (!grid.passes(row)) continue;
    ++shown;
    only = row;
    const TExercise* local =
        TDisplayExercise::asLocal(library.getDisplayExerciseByCode(grid.cell(row, kColGridCode), kForShow));
    // Keeps the first ramp test that is on this computer; asLocal gives null for the others, which
    // are passed over.
    if (ramp < 0 && local && local->filename.contains(QLatin1String("Ramp-Test.sptx"))) ramp = row;
  }
  // A single shown row is opened whatever it is. With several, the ramp test decides, and without
  // one nothing is opened.
  const int row = shown == 1 ? only : ramp;
  if (row < 0) return false;
  sgExercises->selectRow(row);
  sgExercisesDblClickInner(false, false);
  return true;
}

void TExercisesPage::cbExercisesTypeChange(int index) {
  // A combo box reports -1 when it has no current item, which must not reach the vector.
  if (index < 0 || index >= int(typeItems.size())) return;
  typeClick(typeItems[size_t(index)]);
}

void TExercisesPage::eExerciseSearchExit(const QString& text) {
  closeExerciseDetailRows();
  exerciseFilters.search(text);
  // Search does without finish: row pictures, choices and hints stay as they are, and only the
  // rows are filtered again.
  applyFilters();
  bar->setClearEnabled(true);
}

void TExercisesPage::btExercisesClearFilterClick() {
  closeExerciseDetailRows();
  loader.sgExercisesRow = 1;
  exerciseFilters.clear();
  btExercisesActivatePlan->hide();
  lExercisesInfo->hide();
  bar->clearSearch();
  updateExerciseChooseBitmaps();
  applyFilters();
  bar->setClearEnabled(false);
  syncChoices();
  {
    // Index 0 is set silently, since typeClick would apply a type filter right after everything
    // was cleared.
    const QSignalBlocker quiet(cbExercisesType);
    cbExercisesType->setCurrentIndex(0);
  }
  if (hooks.markConfigChanged) hooks.markConfigChanged();
}

QStringList TExercisesPage::filterDropDownData(int column) const {
  // The same test decides which headers offer a drop-down, so a column without one gives an empty
  // list and no menu opens.
  if (!TExerciseFilters::hasDropDown(column, !removeExercisesGroup)) return {};
  QStringList cells;
  // Duration and TSS classes come from every row, shown or hidden; the
  // other columns offer what is shown.
  const bool everyRow = column == kColDuration || column == kColTSS;
  for (int row = 0; row < grid.rowCount(); ++row)
    if (everyRow || grid.passes(row)) cells << grid.cell(row, column);
  return TExerciseFilters::dropDownValues(column, cells);
}

void TExercisesPage::sgExercisesFilterSelect(int column, const QString& text) {
  closeExerciseDetailRows();
  if (hooks.markConfigChanged) hooks.markConfigChanged();
  const bool set = exerciseFilters.filterSelect(column, text);
  applyFilters();
  lExercisesInfo->hide();
  bar->setClearEnabled(set || exerciseFilters.hasFilters() || grid.hiddenCount() > 0);
}

void TExercisesPage::sortColumn(int column, Qt::SortOrder order) {
  // The diagram column holds pictures and has no order; indexes outside the grid are ignored too.
  if (column == kColDiagram || column < 0 || column >= kExerciseColumns) return;
  closeExerciseDetailRows();
  int key = column;
  if ((column == kColMedia || column == kColChoose) && grid.rowCount() > 0) {
    // The content column holds "/C:n" then "P:X/" or "D:X/"; reversed it
    // begins with "/X:" and sorts local before downloadable.
    const QString first = grid.cell(0, kColContent);
    // One row is enough to tell the direction, as all rows are reversed together. "/C:4D:X/"
    // becomes "/X:D4:C/" for the Choose column, and a later click on Media turns it back. The text
    // may stay reversed after sorting: the media patterns such as "*4*" match either way.
    const bool reverse = column == kColMedia ? first.startsWith(QLatin1String("/X:"))
                                             : first.startsWith(QLatin1String("/C:"));
    if (reverse) {
      for (int row = 0; row < grid.rowCount(); ++row) {
        QString text = grid.cell(row, kColContent);
        std::reverse(text.begin(), text.end());
        grid.setCell(row, kColContent, text);
      }
    }
    key = kColContent;
  }
  // The content text is compared by character code, which its fixed layout relies on; other
  // columns sort by the rules of the user's language.
  const bool plain = key == kColContent;
  grid.sortRows(key, order, [plain](const QString& a, const QString& b) {
    if (plain) return a < b;
    return QString::localeAwareCompare(a, b) < 0;
  });
  // The selected index would point to a different workout after the sort, so the selection is
  // cleared.
  sgExercises->selectRow(-1);
  applyFilters();
}

void TExercisesPage::storeExercisesFilter() {
  if (!hooks.storeString) return;
  hooks.storeString(QStringLiteral("ExercisesFilter2"), exerciseFilters.storedFilter2());
  hooks.storeString(QStringLiteral("ExercisesFilterBt"), exerciseFilters.storedFilterBt());
}

void TExercisesPage::updateExerciseChooseBitmaps() {
  TExerciseGrid::updateExerciseChooseBitmaps(grid, library);
}

void TExercisesPage::btExerciseNewClick(Qt::KeyboardModifiers modifiers) {
  // Checked before the modifiers, so a ride blocks both the editor and the reading of a folder.
  if (loader.refusedDuringRide()) return;
  if (modifiers.testFlag(Qt::ControlModifier)) {
    if (hooks.unselectSideMenu) hooks.unselectSideMenu();
    btExerciseOpenClick(modifiers);
    return;
  }
  if (hooks.showEditorSelector) hooks.showEditorSelector();
}

void TExercisesPage::btExerciseOpenClick(Qt::KeyboardModifiers modifiers) {
  // Since the modifiers are passed on from btExerciseNewClick, Ctrl+Alt on that button reads all
  // workouts again, and Ctrl alone asks for a folder.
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
  // The page restarts only if the reading reports success; otherwise the list and its filters
  // stay.
  if (library.readExercisesFromFolder(folder)) refresh();
}

// Puts a hint into the empty space below a short list. Row heights are summed until they reach the
// grid's height, and the hint needs more than a quarter of it free: in a grid 600 high with a
// header of 30, 6 rows of 60 end at 390 and it shows, while 7 end at 450 and it is hidden.
void TExercisesPage::checkForExercisesDownloadInfo(bool ownOnly) {
  mlog::info("checkForExercisesDownloadInfo");
  if (sgExercicesLastRow >= 0) {
    // The info panel lies over the rows.
    lExercisesInfo->hide();
    return;
  }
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
  // The label is a child of the page, not of the grid, so the grid's own position is added. In the
  // example above it starts 395 below the grid's top and is 600 - 390 - 10 = 200 high.
  lExercisesInfo->setGeometry(area.x() + 10, area.y() + rowsHeight + 5, area.width() - 30,
                              gridHeight - rowsHeight - 10);
  lExercisesInfo->show();
  lExercisesInfo->raise();
}

void TExercisesPage::catchUp() {
  // Reading the list also redraws it through refresh, so the display flag is looked at only when
  // no reading is due.
  if (library.updateExerciseList) {
    if (library.readAllExercises()) refresh();
  } else if (library.updateExerciseDisplay) {
    refreshExerciseGrid();
  }
}

void TExercisesPage::selectRow(int entry) {
  // Entries count from 1 and grid codes from 0: entry 5 selects the row with code "4", wherever
  // sorting has put it.
  sgExercises->selectRow(rowOfGridCode(QString::number(entry - 1)));
}

void TExercisesPage::sgExercisesUpClick(bool up) {
  const int rows = sgExercises->model() ? sgExercises->model()->rowCount() : 0;
  const QModelIndex current = sgExercises->currentIndex();
  const int step = up ? -1 : 1;
  // Without a current row the search starts from -1, so down begins at row 0 and up ends at once.
  // Hidden rows are stepped over, and at either end the selection stays.
  for (int row = (current.isValid() ? current.row() : -1) + step; row >= 0 && row < rows; row += step) {
    if (sgExercises->isRowHidden(row)) continue;
    sgExercises->selectRow(row);
    sgExercises->scrollTo(sgExercises->model()->index(row, 0));
    return;
  }
}

// Measures the text columns, reserves the fixed ones and shares out the remaining width. It runs
// after filtering, resizing and font changes, as each of them can alter what fits.
void TExercisesPage::layoutColumns() {
  QHeaderView* header = sgExercises->horizontalHeader();
  const int width = sgExercises->viewport()->width();
  int needed = 25;
  // The loop relies on the column constants from name to duration being consecutive.
  for (int column = kColName; column <= kColDuration; ++column) {
    if (column == kColGroup && removeExercisesGroup) {
      sgExercises->setGridColumnWidth(column, 0);
      continue;
    }
    sgExercises->setColumnHidden(column, false);
    sgExercises->resizeColumnToContents(column);
    // 5 pixels of air are added and 50 is the least: a measured 80 becomes 85, a measured 30
    // becomes 50.
    const int size = std::max(50, header->sectionSize(column) + 5);
    sgExercises->setGridColumnWidth(column, size);
    needed += size;
  }
  // The TSS column needs both values to show and a list wider than 1100 pixels.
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
  // The two fixed columns just set, 75 + 170.
  needed += 245;
  // Width 0 keeps these columns out of sight; their cells are still used for filtering, sorting
  // and finding a row's variant.
  for (int column : {kColContent, kColCode, kColGridCode}) sgExercises->setGridColumnWidth(column, 0);
  // What is left goes to the text columns.
  QList<int> spread{kColName, kColLevel, kColType, kColDuration};
  if (!removeExercisesGroup) spread << kColGroup;
  if (showTSS) spread << kColTSS;
  // With 1000 pixels, 760 needed and 5 columns, each gets 240 / 5 = 48 more. If the texts need
  // more than there is, the rest is 0 and no column shrinks.
  const int rest = std::max(0, width - needed) / static_cast<int>(spread.size());
  for (int column : spread)
    sgExercises->setGridColumnWidth(column, header->sectionSize(column) + rest);
}

void TExercisesPage::placeControls() {
  const int width = std::max(0, page->width() - 2 * kMargin);
  // The new-workout button, then the two imports the start page offers too.
  const int buttonWidth = std::min(240, width / 6);
  int left = kMargin;
  for (QPushButton* button : {btExerciseNew, btExerciseReadGPX, btExerciseImport}) {
    button->setGeometry(left, kMargin, buttonWidth, kControlHeight);
    left += buttonWidth + 10;
  }
  // The choices from the right: type, then media, each after its label.
  const int choiceWidth = std::min(260, width / 5);
  const int labelWidth = 150;
  int x = kMargin + width;
  // x moves leftwards from the right edge: the choice is placed first, then its label, then a gap
  // of 20 before the next pair.
  for (auto [label, choice] : {std::pair{lExercisesTypeFilter, cbExercisesType},
                               std::pair{lExercisesMediaFilter, cbExercisesMedia}}) {
    x -= choiceWidth;
    choice->setGeometry(x, kMargin, choiceWidth, kControlHeight);
    x -= labelWidth + 10;
    label->setGeometry(x, kMargin, labelWidth, kControlHeight);
    x -= 20;
  }
  const int barY = 2 * kMargin + kControlHeight;
  // The bar returns the height it used, so the grid moves down as far as the bar needs.
  const int gridY = barY + bar->place(kMargin, barY, width) + kMargin;
  // The bar's duration choice has no room for a caption beside it here.
  const QRect durations = bar->durationChoice()->geometry();
  // Width 0 hides the caption in this layout.
  lExercisesDurationFilter->setGeometry(durations.x(), durations.y(), 0, durations.height());
  sgExercises->setGeometry(kMargin, gridY, width, std::max(0, page->height() - gridY - kMargin));
}

int TExercisesPage::rowHeight() { return kDiagramRowHeight; }

void TExercisesPage::placePage() {
  // A placement hook takes over the whole arrangement; the panel is placed afterwards in both
  // cases because it depends on the rows' final position.
  if (placement) {
    placement();
  } else {
    placeControls();
    placePlanButton();
  }
  placePanel();
}

void TExercisesPage::placeOverGrid() {
  placePanel();
  checkForExercisesDownloadInfo();
}

bool TExercisesPage::eventFilter(QObject* watched, QEvent* event) {
  // Comes before the layout, since catching up may refill the grid and the columns are fitted to
  // its texts.
  if (watched == page && event->type() == QEvent::Show) catchUp();
  if (watched == page && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    placePage();
    layoutColumns();
    checkForExercisesDownloadInfo();
  }
  // A zoom while the page does not show reaches the list's fonts only once
  // the page shows, after it was laid out: the columns are fitted to the
  // new texts again.
  if (event->type() == QEvent::FontChange && (watched == sgExercises || watched == sgExercises->horizontalHeader()))
    layoutColumns();
  if (watched == sgExercises->viewport() && event->type() == QEvent::Resize) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    // Columns depend on the width alone, so a change of height only moves the hint.
    if (resize->size().width() != resize->oldSize().width()) layoutColumns();
    // The grid takes its place after the page showed (at the page's first
    // opening): the hint under a short list follows its new size.
    checkForExercisesDownloadInfo();
  }
  // The events are only observed: passing them to the base class lets the widgets handle them as
  // usual.
  return QObject::eventFilter(watched, event);
}
