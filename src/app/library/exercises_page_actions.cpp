// The workouts page's row actions: opening a workout from the grid, the
// info panel with its detail rows and buttons, the marks, plan activation
// and the refresh after a download.
#include "app/library/exercises_page.h"

#include "app/library/exercise_export.h"
#include "app/library/exercise_info_panel.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "model/workout/exercise_list.h"
#include "ui/grid_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// With no infoRows callback set, the panel takes lround(240 / 60) = 4 detail rows, so changing one
// of these two heights changes the number of rows inserted.
constexpr int kPanelHeight = 240;
constexpr int kDetailRowHeight = 60;

}  // namespace

// Drops a variant suffix before comparing, so "17-A" and "17" both find the row holding "17". The
// search runs from the top, so with the panel open it meets the workout's own row before the
// detail copies below it. Returns -1 when no row matches.
int TExercisesPage::rowOfGridCode(const QString& gridCode) const {
  const QString index = gridCode.section(u'-', 0, 0);
  for (int row = 0; row < grid.rowCount(); ++row)
    if (grid.cell(row, kColGridCode) == index) return row;
  return -1;
}

// Sorts a click into three cases: the choose column opens the workout, the row above an open panel
// closes that panel, and another filled row shows its info. Clicks outside the data rows are
// dropped first.
void TExercisesPage::sgExercisesCellClick(int row, int column) {
  if (row < 0 || row >= grid.rowCount()) return;
  // The panel covers the rows from sgExercicesLastRow up to, but not including, that plus the
  // count. With the workout in row 5 and 4 detail rows, clicks on rows 6 to 9 are ignored.
  if (sgExercicesLastRow >= 0 && row >= sgExercicesLastRow &&
      row < sgExercicesLastRow + sgExercicesLastRowCount)
    return;  // under the panel
  const QString code = grid.cell(row, kColGridCode);
  if (column == kColChoose) {
    // Without the hook pending is -1, which no row past the guard above can equal. With it, a
    // second click on a row whose opening is still pending does nothing.
    const int pending = hooks.pendingOpen ? hooks.pendingOpen() : -1;
    if (row == pending || code.isEmpty()) return;
    mlog::info("Select Exercise (" + QString::number(row) + ")");
    lExercisesInfo->hide();
    inviteForGroupSession = false;
    sgExercises->selectRow(row);
    // The hook may take over the opening; only without it does the page open the workout directly.
    if (hooks.requestOpen) hooks.requestOpen(row);
    else sgExercisesCellButtonClickInner(row, true);
    return;
  }
  const int pending = hooks.pendingInfo ? hooks.pendingInfo() : -1;
  if (row == pending) return;
  if (sgExercicesLastRow >= 0 && row + 1 == sgExercicesLastRow) {
    // The open panel's own row closes it.
    closeExerciseDetailRows();
    return;
  }
  if (code.isEmpty()) return;
  if (hooks.requestInfo) hooks.requestInfo(row);
  else sgExercisesCellClickInner(row);
}

void TExercisesPage::sgExercisesCellButtonClickInner(int row, bool askWarmUp) {
  mlog::info("sgExercisesCellButtonClickInner");
  lExercisesInfo->hide();
  openOrDownloadExercise(grid.cell(row, kColGridCode), row, true, askWarmUp);
}

// Reads the workout's details, closes the panel that was open, then inserts detail rows under the
// clicked row and lays the panel over them. The row number must fit the grid as it stands now,
// with an open panel's rows still counted.
void TExercisesPage::sgExercisesCellClickInner(int row) {
  if (row < 0 || row >= grid.rowCount()) return;
  mlog::info("sgExercisesCellClick: start " + QString::number(row));
  const QString code = grid.cell(row, kColGridCode);
  TExerciseInfoContext context = hooks.infoContext ? hooks.infoContext() : TExerciseInfoContext();
  context.library = &library;
  TMarksContext marksContext = hooks.marksContext ? hooks.marksContext() : TMarksContext();
  marksContext.library = &library;
  TExerciseMarks marks(marksContext);
  // The context holds the address of a local object, so it may be used only within this call.
  context.marks = &marks;
  inviteForGroupSession = false;
  lExercisesInfo->hide();
  const TExerciseInfoView view = TExerciseInfo::read(code, context);
  // Example: the old panel began at row 3 with 4 rows and the click fell on row 10. After closing,
  // the workout sits in row 10 - 4 = 6. A clicked row above the old panel keeps its number. The
  // code was read earlier, while the row number still fitted.
  const int oldCount = sgExercicesLastRowCount;
  const int before = closeExerciseDetailRows();
  // Detail rows that lay above the clicked row moved it up.
  if (before >= 0 && before < row) row -= oldCount;
  if (row < 0) {
    mlog::info("sgExercisesCellClick-error: " + QString::number(row) + "/" + QString::number(before));
    return;
  }
  // Filled first: which buttons show decides the panel's height.
  sgExercisesPanel->showInfo(view);
  // At least one detail row is needed: it is the row whose rectangle positions the panel.
  const int n = infoRows ? std::max(1, infoRows(view))
                         : int(std::lround(double(kPanelHeight) / kDetailRowHeight));
  grid.insertRowCopies(row, n);
  // Both fields must be set before placePanel and keepPanelInView, which work from them and return
  // at once while sgExercicesLastRow is negative.
  sgExercicesLastRow = row + 1;
  sgExercicesLastRowCount = n;
  applyFilters();
  sgExercises->scrollTo(grid.index(row, 0), QAbstractItemView::PositionAtTop);
  placePanel();
  keepPanelInView();
  sgExercisesPanel->show();
  sgExercisesPanel->raise();
  mlog::info("sgExercisesCellClick: end (" + QString::number(sgExercicesLastRow) + ")");
}

// Returns the first detail row of the panel it closed, or -1 when none was open. The workout's own
// row is that value minus one, which sgExercisesDoneClick relies on. The row count keeps its old
// value, so only sgExercicesLastRow tells whether a panel is open.
int TExercisesPage::closeExerciseDetailRows() {
  if (sgExercicesLastRow < 0) return -1;
  const int old = sgExercicesLastRow;
  grid.removeRowsAt(sgExercicesLastRow, sgExercicesLastRowCount);
  // Reset before the filters run again, so that a placePanel call from here on returns early and
  // cannot show the panel again.
  sgExercicesLastRow = -1;
  sgExercisesPanel->hide();
  applyFilters();
  return old;
}

// Changes the height of an open panel without moving its start. Going from 4 rows to 6 copies 2
// more; going from 6 to 4 removes the 2 rows at sgExercicesLastRow + 4. Fewer than one row is
// refused, since the first detail row is the source of the copies and the panel's anchor.
void TExercisesPage::fitDetailRows(int rows) {
  if (sgExercicesLastRow < 0 || rows < 1 || rows == sgExercicesLastRowCount) return;
  // The detail rows are copies of the workout's row: more are copied after
  // the first, fewer are taken from the end.
  if (rows > sgExercicesLastRowCount)
    grid.insertRowCopies(sgExercicesLastRow, rows - sgExercicesLastRowCount);
  else
    grid.removeRowsAt(sgExercicesLastRow + rows, sgExercicesLastRowCount - rows);
  mlog::info("sgExercisesPanel rows " + QString::number(sgExercicesLastRowCount) + "->" +
             QString::number(rows));
  sgExercicesLastRowCount = rows;
  applyFilters();
  placePanel();
  keepPanelInView();
}

// A panel taller than the room under its workout's row (a low window) runs
// past the grid's foot: the grid scrolls on until the panel's first row is
// its top one, so the rider sees the whole panel.
void TExercisesPage::keepPanelInView() {
  if (!sgExercisesPanel || sgExercicesLastRow < 0 || sgExercicesLastRow >= grid.rowCount()) return;
  const QRect first = sgExercises->visualRect(grid.index(sgExercicesLastRow, 0));
  // A first row at or above the viewport's top leaves nothing to gain from scrolling further down.
  if (!first.isValid() || first.top() <= 0) return;
  // Example: a panel 240 high starting at 300 ends at 540, which does not fit a viewport of 500,
  // so the grid scrolls. Starting at 200 it ends at 440 and stays put.
  if (first.top() + sgExercisesPanel->height() <= sgExercises->viewport()->height()) return;
  sgExercises->scrollTo(grid.index(sgExercicesLastRow, 0), QAbstractItemView::PositionAtTop);
  // Scrolling moved the row under the panel, so the panel's position has to be worked out again.
  placePanel();
}

// Lays the panel over the detail rows, using the first one's current rectangle. That rectangle
// changes with scrolling and with the rows, so this has to run again after either.
void TExercisesPage::placePanel() {
  if (!sgExercisesPanel || sgExercicesLastRow < 0 || sgExercicesLastRow >= grid.rowCount()) return;
  const QRect first = sgExercises->visualRect(grid.index(sgExercicesLastRow, 0));
  const QSize size = infoSize ? infoSize()
                              : QSize(sgExercises->viewport()->width(), sgExercicesLastRowCount * kDetailRowHeight);
  sgExercisesPanel->setGeometry(0, first.top(), size.width(), size.height());
  // The first detail row may scroll out at the top while later ones still show. With 4 rows of 60
  // the panel stays until its top passes -180, where only the last row's height is left. A row
  // without a valid rectangle hides it.
  sgExercisesPanel->setVisible(first.isValid() && first.top() >= -kDetailRowHeight * (sgExercicesLastRowCount - 1));
}

// Carries out what TExerciseOpener decides for the code: load it, show the info panel, start a
// download or do nothing. Callers that know only the code pass row -1, and the row is looked up if
// the panel is needed. The two ask flags matter only for loading.
void TExercisesPage::openOrDownloadExercise(const QString& gridCode, int row, bool askGroup,
                                            bool askWarmUp) {
  if (gridCode.isEmpty()) return;
  const bool showVideos = hooks.showVideos ? hooks.showVideos() : true;
  const TOpenDecision decision = TExerciseOpener::decide(library, gridCode, showVideos);
  switch (decision.action) {
    case TOpenAction::none: return;
    case TOpenAction::load: {
      if (hooks.busy) hooks.busy(true);
      TLoadFlags flags;
      flags.askGroupSession = askGroup;
      flags.askWarmUp = askWarmUp;
      loader.readExercise(gridCode, flags);
      if (hooks.busy) hooks.busy(false);
      mlog::info("Select Exercise readed");
      if (hooks.afterGridLoad) hooks.afterGridLoad();
      closeExerciseDetailRows();
      mlog::info("Select Exercise finished");
      return;
    }
    case TOpenAction::infoPanel: {
      // The rider chooses which download he wants.
      const int at = row >= 0 ? row : rowOfGridCode(gridCode);
      if (at >= 0) sgExercisesCellClickInner(at);
      return;
    }
    case TOpenAction::download:
      // A download decision must come with its variant, as it is dereferenced here.
      if (hooks.startWorkoutDownload) hooks.startWorkoutDownload(*decision.variant);
      closeExerciseDetailRows();
      return;
  }
}

// Works on the selected row, not on a row passed in. Besides the usual outcomes it handles an
// event race: a loaded workout is followed by preparing the group session, and a download is
// marked as an event download before it starts.
void TExercisesPage::sgExercisesDblClickInner(bool askGroup, bool askWarmUp, bool fromGrid) {
  const int row = sgExercises->selectedRow();
  const QString code = row >= 0 ? grid.cell(row, kColGridCode) : QString();
  if (code.isEmpty()) {
    mlog::info("sgExercisesDblClickInner started empty");
    return;
  }
  mlog::info("sgExercisesDblClickInner start " + code);
  const bool event = hooks.eventRace && hooks.eventRace();
  const bool showVideos = hooks.showVideos ? hooks.showVideos() : true;
  const TOpenDecision decision = TExerciseOpener::decideDoubleClick(library, code, showVideos, event);
  if (decision.action == TOpenAction::load) {
    // Row and code were both read before this, because closing the panel can shift the rows below
    // it.
    closeExerciseDetailRows();
    if (hooks.busy) hooks.busy(true);
    lExercisesInfo->hide();
    TLoadFlags flags;
    flags.askGroupSession = askGroup;
    flags.askWarmUp = askWarmUp;
    loader.readExercise(code, flags);
    if (event && hooks.prepareGroupSession) hooks.prepareGroupSession();
    if (fromGrid && hooks.afterGridLoad) hooks.afterGridLoad();
    if (hooks.busy) hooks.busy(false);
    mlog::info("sgExercisesDblClickInner finished");
    return;
  }
  mlog::info("sgExercisesDblClickInner: no TExercise");
  if (decision.action == TOpenAction::download) {
    if (event && hooks.setInEventDownloadFiles) hooks.setInEventDownloadFiles();
    if (hooks.startWorkoutDownload) hooks.startWorkoutDownload(*decision.variant);
    closeExerciseDetailRows();
  } else if (decision.action == TOpenAction::infoPanel) {
    // The old panel is still open here, so the row number is valid for sgExercisesCellClickInner,
    // which corrects it itself.
    sgExercisesCellClickInner(row);
  }
}

// Prefers the variant that can be played and falls back to the one for download. Returns null
// without a selection or when the cell is not a plain number. Do not keep the pointer across
// updateExerciseGrid, which may free a download variant.
TDisplayExerciseBase* TExercisesPage::getSelectedDisplayExercise() {
  const int row = sgExercises->selectedRow();
  if (row < 0) return nullptr;
  bool number = false;
  grid.cell(row, kColGridCode).toInt(&number);
  if (!number) return nullptr;
  const QString code = grid.cell(row, kColGridCode);
  if (TDisplayExerciseBase* v = library.getDisplayExerciseByCode(code, kForPlay)) return v;
  return library.getDisplayExerciseByCode(code, kForDownload);
}

void TExercisesPage::variantClick(const QString& tag) {
  TDisplayExerciseBase* v = library.getDisplayExerciseByCode(tag, kForDownload);
  if (!v) return;
  if (TDisplayExercise::isLocal(v)) {
    TLoadFlags flags;
    // While inviting, the question about a group session is left out, because the session is
    // created right after the load.
    flags.askGroupSession = !inviteForGroupSession;
    loader.readExercise(tag, flags);
    if (inviteForGroupSession && hooks.createGroupSession) hooks.createGroupSession();
  } else if (hooks.startWorkoutDownload) {
    hooks.startWorkoutDownload(*v);
  }
  closeExerciseDetailRows();
}

void TExercisesPage::sgExercisesDoneClick(const QString& tag) {
  TMarksContext context = hooks.marksContext ? hooks.marksContext() : TMarksContext();
  context.library = &library;
  const TDoneOutcome outcome = TExerciseMarks(context).doneClick(tag);
  if (!outcome.ok) {
    if (hooks.showError) hooks.showError(translation::get(2755, QStringLiteral("Can´t mark workout as done.")));
    return;
  }
  if (hooks.markConnectionsChanged) hooks.markConnectionsChanged();
  // Closing removes only rows below the workout, so its row number stays valid: detail row 6 means
  // the name to change is in row 5. With no panel open the result is -1 and no name is touched.
  const int detail = closeExerciseDetailRows();
  if (detail > 0) {
    const int row = detail - 1;
    grid.setCell(row, kColName, TExerciseMarks::markedName(grid.cell(row, kColName), outcome.done));
  }
}

// The panel stays open here, so the workout's row is the one above sgExercicesLastRow. Only tags
// starting with "ADD_INDEX:" rewrite its code cell; for other tags just the button's look changes.
void TExercisesPage::sgExercisesFavoritsClick(const QString& tag) {
  TMarksContext context = hooks.marksContext ? hooks.marksContext() : TMarksContext();
  context.library = &library;
  const TFavouriteOutcome outcome = TExerciseMarks(context).favouriteClick(tag);
  if (!outcome.changed) return;
  if (tag.startsWith(QLatin1String("ADD_INDEX:")) && sgExercicesLastRow > 0)
    grid.setCell(sgExercicesLastRow - 1, kColCode, outcome.code);
  sgExercisesPanel->setFavourite(outcome.look);
  if (hooks.markConnectionsChanged) hooks.markConnectionsChanged();
}

// With fewer than two variants there is nothing to choose: the workout is opened and the session
// created at once. Otherwise the panel shows invitation buttons, and inviteForGroupSession makes a
// later variantClick create the session.
void TExercisesPage::sgExercisesGroupClick(const QString& gridCode) {
  bool number = false;
  const int index = gridCode.toInt(&number);
  mlog::info("sgExercisesGroupClick " + QString::number(number ? index : -1));
  if (!number || index < 1) {
    mlog::info("sgExercisesGroupClick: Should never happen");
    return;
  }
  const TDisplayExercise* entry = library.getDisplayExerciseEntry(gridCode);
  const int count = entry ? entry->getCount() : 0;
  if (count < 2) {
    mlog::info("Start with invitation");
    openOrDownloadExercise(gridCode, -1, false, false);
    if (hooks.createGroupSession) hooks.createGroupSession();
    return;
  }
  mlog::info("Display Invite-Choosing area before " + QString::number(count));
  inviteForGroupSession = true;
  const auto local = [](const TDisplayExerciseBase* v) { return v && TDisplayExercise::isLocal(v); };
  // The count of at least 2 proves that entry is not null here.
  const bool both = local(entry->audioVideoExercise);
  std::array<bool, kSlotCount> invite{};
  // A local file with both sound and video also serves the separate video and music choices, and
  // any local variant serves the plain workout. Example: with only the music variant local,
  // kSlotMusic and kSlotOnly are true and the other two false.
  invite[kSlotBoth] = both;
  invite[kSlotVideo] = local(entry->videoExercise) || both;
  invite[kSlotMusic] = local(entry->audioExercise) || both;
  invite[kSlotOnly] = invite[kSlotVideo] || invite[kSlotMusic] || local(entry->exerciseOnly);
  sgExercisesPanel->showInvitation(invite);
}

void TExercisesPage::sgExercisesZWOClick(const QString& gridCode) {
  if (gridCode.isEmpty()) {
    mlog::info("sgExercisesZWOClick: Should never happen");
    return;
  }
  // The export is made from the exercise held by the loader, so the workout has to be opened
  // first.
  openOrDownloadExercise(gridCode, -1, false, true);
  const TExercise* exercise = loader.exercise();
  if (!exercise) return;
  const QStringList lines = TExerciseExport::exerciseExportLines(*exercise);
  // The export lines themselves decide between erg and zwo; dialog title, filter and suggested
  // name all follow this one result and must stay in step.
  const bool erg = TExerciseExport::isErg(lines);
  const QString title = erg ? translation::get(2356, QStringLiteral("Store the erg-File"))
                            : translation::get(2348, QStringLiteral("Store the zwo-File"));
  const QString filter = erg ? QStringLiteral("ERG-Files (*.erg)|*.erg")
                             : QStringLiteral("ZWO-Files (*.zwo)|*.zwo");
  const QString folder = hooks.downloadsFolder ? hooks.downloadsFolder() : QString();
  if (!hooks.saveFileDialog) return;
  const QString file = hooks.saveFileDialog(title, folder, filter, TExerciseExport::exportName(*exercise, erg));
  // An empty name means that no file was chosen, so nothing is written.
  if (file.isEmpty()) return;
  try {
    TFileUtils::writeFile2(file, lines);
    mlog::info("Exported " + file);
  } catch (const std::exception& e) {
    mlog::error("Can´t write " + file + ": " + QString::fromUtf8(e.what()));
    if (hooks.showError) hooks.showError(QString::fromUtf8(e.what()));
  }
}

// Only asks the question. The grid code travels along as the last argument, so that whoever
// handles the answer knows which workout is meant.
void TExercisesPage::btExerciseDeleteClick(const QString& gridCode) {
  if (gridCode.isEmpty()) return;
  const TDisplayExerciseBase* v = library.getDisplayExerciseByCode(gridCode, kForPlay);
  const QString file = v ? v->filename : QString();
  if (hooks.showQuestion)
    hooks.showQuestion(translation::get(3010, QStringLiteral("Should I delete exercise")) + u' ' + file +
                           u' ' + translation::get(3011, QStringLiteral("?")),
                       8, 0, gridCode);
}

void TExercisesPage::btExercisesActivatePlanClick() {
  TMarksContext context = hooks.marksContext ? hooks.marksContext() : TMarksContext();
  // Zero means there is nothing to ask; another value is passed on as the number of the question.
  const int question = TExerciseMarks(context).activatePlanQuestion();
  if (question == 0 || !hooks.showQuestion) return;
  hooks.showQuestion(translation::get(3103, QStringLiteral("If you activate the plan, you can ride it step by step|via the calendar and the workout-of-the-day-display on the start page.|Should I activate it?")),
                     question, 0, QString());
}

void TExercisesPage::hidePlanButton() { btExercisesActivatePlan->hide(); }

void TExercisesPage::placePlanButton() {
  // Without the window's layout (the page on its own) it stands over the
  // grid's right end.
  const QRect area = sgExercises->geometry();
  // The button is 36 high and starts 44 above the grid, which leaves a gap of 8 pixels.
  btExercisesActivatePlan->setGeometry(area.right() - 200, area.y() - 44, 200, 36);
}

// Replaces a downloaded entry with the workout read from its file. The string is both input and
// output: it comes in as the file name and, once a slot was replaced, leaves as the grid code with
// its variant suffix.
void TExercisesPage::updateExerciseGrid(TDisplayExerciseBase* download, QString& downloadSPTXFilename) {
  mlog::info("updateExerciseGrid " + downloadSPTXFilename);
  if (!download) return;
  TDisplayExerciseList& list = library.list();
  const TLibrarySettings& s = library.settings();
  TExerciseList read;
  try {
    read.read(downloadSPTXFilename, s.language, s.appPath, s.appPathRef, s.externalDevice1,
              s.externalDevice2, s.sportType);
  } catch (const std::exception& e) {
    mlog::error("updateExerciseGrid: can´t read " + downloadSPTXFilename + ": " +
                QString::fromUtf8(e.what()));
    return;
  }
  if (read.count() == 0) return;
  // The group is taken from the download entry now, as that entry may be freed further down.
  read[0]->group = download->group;
  const int index = list.indexOf(download);
  if (index < 0) {
    // Not in the library: every workout read joins it.
    while (read.count() > 0) list.addEntry(read.take(0).release());
    fill();
    applyFilters();
    return;
  }
  TDisplayExercise& entry = *list[index];
  struct TSlot {
    TDisplayExerciseBase* TDisplayExercise::*slot;
    const char* suffix;
  };
  static constexpr TSlot kSlots[] = {{&TDisplayExercise::audioExercise, "-A"},
                                     {&TDisplayExercise::audioVideoExercise, "-B"},
                                     {&TDisplayExercise::videoExercise, "-V"},
                                     {&TDisplayExercise::exerciseOnly, "-E"}};
  TExercise* w = nullptr;
  for (const TSlot& slot : kSlots) {
    // The slot is found by pointer identity, so download must be the very object the library
    // holds, not a copy.
    if (entry.*slot.slot != download) continue;
    w = read.take(0).release();
    // Must come before removeExercise: it still needs the old pointer, which is freed there. The
    // new workout goes into the slot only after that removal.
    library.replaceWorkoutOfTheDay(download, w);
    entry.removeExercise(download);  // the download entry is freed
    entry.*slot.slot = w;
    // Example: list index 17 with the audio slot gives "17-A", which rowOfGridCode reduces to "17"
    // again.
    downloadSPTXFilename = QString::number(index) + QLatin1String(slot.suffix);
    break;
  }
  if (!w) return;
  // The row's pictures change only if the new workout is the variant now played for the current
  // content type.
  if (entry.getCurrentExerciseType(library.currContentType, kForPlay) != w) return;
  const QString picture = w->containsAudio && w->containsVideo ? QStringLiteral("ContentAudioVideo")
                          : w->containsVideo                   ? QStringLiteral("ContentVideo")
                          : w->containsAudio                   ? QStringLiteral("ContentAudio")
                                                               : QStringLiteral("ContentExerciseOnly");
  const TExerciseGridOptions current = options ? options() : TExerciseGridOptions();
  for (int row = 0; row < grid.rowCount(); ++row) {
    // The loop goes on after a hit, because open detail rows are copies carrying the same grid
    // code.
    if (grid.cell(row, kColGridCode) != QString::number(index)) continue;
    grid.setPicture(row, kColMedia, picture + current.bitmapSuffix);
    grid.setPicture(row, kColChoose, QStringLiteral("Choose"));
  }
}
