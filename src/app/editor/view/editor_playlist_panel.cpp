/*
 * Builds the two playlist grids with their time edits and buttons, and carries out what is done in
 * them. A change goes straight into the list object, which is fetched anew through hooks.lists for
 * each action, and then runs through afterChange: that list's grid is refilled, a row chosen, the
 * buttons judged again and the owner told. refresh does the same for both lists but reports no
 * change. Controls are found by name, so they must be created before they are connected or filled.
 * Rows count from 1 in this class, from 0 in the lists and views.
 */
#include "app/editor/view/editor_playlist_panel.h"

#include "app/editor/editor_playlists.h"
#include "app/editor/view/editor_tab_control.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "media/play_list.h"
#include "media/play_list_edit.h"
#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QColor>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>

namespace {

constexpr float kPanelRowH = 30;
// The design places, below the leg editor beside the legs grid (music
// left, videos right), until the page's layout puts the grids into the
// playlist column and the tools on their rows above them. The widths let
// the video's row (two times and two buttons) fit its grid's width.
constexpr float kPanelLeft = 455;
constexpr float kPanelTop = 440;
// Delete starts at 170 and Clear at 240 in a list's column, each 65 wide, so the row of tools ends
// at 305, just the grid's width.
constexpr float kPanelGridW = 305;
constexpr float kPanelGridH = 170;
constexpr float kPanelGap = 5;
constexpr float kPanelTimeW = 75, kPanelAlignW = 80, kPanelPauseW = 60, kPanelMusicW = 40;
// The second list's time edits give the two alignment buttons beside them
// the room their captions need: the row of four stays within the list's width.
constexpr float kPanelTime2W = 66;
// Logical height used when the grid context names no default row height.
constexpr int kPanelDefaultRowHeight = 25;
const QString kPanelZeroTime = QStringLiteral("0:00:00,0");

// Enter in a time edit applies it like leaving it.
class TPanelEnterFilter : public QObject {
public:
  // The filter's parent is the edit it watches, so it goes away together with that edit.
  TPanelEnterFilter(QObject* parent, std::function<void()> enter) : QObject(parent), enter(std::move(enter)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Both the main Return key and the keypad's Enter count. Returning true swallows the key, so
      // the edit does not handle it too and emit editingFinished for the same press.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        enter();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> enter;
};

// List 1 stands at 455, list 2 at 455 + 305 + 5 = 765.
float panelColumnX(int list) { return kPanelLeft + (list == 2 ? kPanelGridW + kPanelGap : 0); }

}  // namespace

// The hooks are called before the constructor returns, since refresh reads the lists and the grid
// context: whatever they reach must exist before the panel is built. The page is the QObject
// parent and deletes the panel.
TEditorPlaylistPanel::TEditorPlaylistPanel(QWidget* page, TGeometryStore& store,
                                           TGeometryAdapter& adapter, TEditorPlaylistHooks hooks)
    : QObject(page), store(store), adapter(adapter), hooks(std::move(hooks)) {
  createControls(page);
  connectControls();
  refresh();
}

// The middle part of the control names: "te" + prefix(2) + "Start" gives teEditorPlaylist2Start.
// Creation, connection and lookup all build names this way, so a change here must fit all three.
QString TEditorPlaylistPanel::prefix(int list) {
  return QStringLiteral("EditorPlaylist") + QString::number(list);
}

template <class T>
T* TEditorPlaylistPanel::add(QWidget* page, const QString& name, float x, float y, float w, float h) {
  return addEditorTabControl<T>(controls, store, adapter, page, name, x, y, w, h);
}

void TEditorPlaylistPanel::createControls(QWidget* page) {
  for (int list : {1, 2}) {
    const float x = panelColumnX(list);
    auto* view = add<TGridView>(page, list == 1 ? kGrid1 : kGrid2, x, kPanelTop, kPanelGridW, kPanelGridH);
    auto* grid = new TGridModel(this);
    grid->setTextColour(QColor(0xFFFFFFFF));
    view->setGridModel(grid);
    models[list - 1] = grid;
    views[list - 1] = view;
    // The tools' first row: 440 + 170 + 5 = 615.
    const float y = kPanelTop + kPanelGridH + kPanelGap;
    const float timeWidth = list == 2 ? kPanelTime2W : kPanelTimeW;
    add<QLineEdit>(page, "te" + prefix(list) + "Start", x, y, timeWidth, kPanelRowH);
    add<QLineEdit>(page, "te" + prefix(list) + "Duration", x + timeWidth + 3, y, timeWidth, kPanelRowH);
    add<QPushButton>(page, "bt" + prefix(list) + "Delete", x + 170, y, 65, kPanelRowH)->setText("Delete");
    add<QPushButton>(page, "bt" + prefix(list) + "Clear", x + 240, y, 65, kPanelRowH)->setText("Clear");
    add<QPushButton>(page, "bt" + prefix(list) + "AddPause", x + 245, y + kPanelRowH + kPanelGap, kPanelPauseW,
                     kPanelRowH)
        ->setText(translation::get(1098, "+Pause"));
  }
  // The music button left of the first list's "+Pause" (an image, as the
  // simple editor's music button).
  auto* music = add<QPushButton>(page, "btEditorAutoMusic", panelColumnX(1) + 245 - kPanelMusicW - 3,
                                 kPanelTop + kPanelGridH + 2 * kPanelGap + kPanelRowH, kPanelMusicW, kPanelRowH);
  music->setFlat(true);
  // 24 pixels in a row of 30, which leaves 3 on each side; the picture is fetched at 64 and scaled
  // down by the icon.
  music->setIconSize(QSize(int(kPanelRowH) - 6, int(kPanelRowH) - 6));
  const QString picture = TBitmapContainer::contains("AutoMusicA") ? "AutoMusicA" : "AutoMusic";
  music->setIcon(QIcon(TBitmapContainer::getBitmap(picture, QSize(64, 64))));
  const float x = panelColumnX(2), y = kPanelTop + kPanelGridH + kPanelGap + kPanelRowH + kPanelGap;
  add<QPushButton>(page, "btEditorPlaylist2DownToNextEnd", x, y, kPanelAlignW, kPanelRowH)->setText("down to End");
  add<QPushButton>(page, "btEditorPlaylist2ToNextEnd", x + kPanelAlignW + 3, y, kPanelAlignW, kPanelRowH)
      ->setText("to next End");
  add<QPushButton>(page, "btEditorPlaylist2AdjustStart", x + 2 * (kPanelAlignW + 3), y, 95, kPanelRowH)
      ->setText("adjust Start");
}

// Null for an unknown name and for a widget already destroyed, as the map holds QPointers. The
// callers here mostly use the result unchecked, so a control's name must match the one it was
// created with.
QWidget* TEditorPlaylistPanel::control(const QString& name) const {
  const auto found = controls.find(name);
  return found == controls.end() ? nullptr : found->second.data();
}

void TEditorPlaylistPanel::connectControls() {
  const auto click = [this](const QString& name, std::function<void()> run) {
    connect(qobject_cast<QPushButton*>(control(name)), &QPushButton::clicked, this,
            [run = std::move(run)] { run(); });
  };
  click("btEditorPlaylist2ToNextEnd", [this] { btEditorPlaylist2ToNextEndClick(); });
  click("btEditorPlaylist2DownToNextEnd", [this] { btEditorPlaylist2DownToNextEndClick(); });
  click("btEditorPlaylist2AdjustStart", [this] { btEditorPlaylist2AdjustStartClick(); });
  click("btEditorAutoMusic", [this] {
    if (hooks.autoMusic) hooks.autoMusic();
    else mlog::info("btEditorAutoMusicClick: no music fill");
  });
  for (int list : {1, 2}) {
    click("bt" + prefix(list) + "Delete", [this, list] { btEditorPlaylistDeleteClick(list); });
    click("bt" + prefix(list) + "Clear", [this, list] { btEditorPlaylistClearClick(list); });
    click("bt" + prefix(list) + "AddPause", [this, list] { btEditorPlaylistAddPauseClick(list); });
    connect(views[list - 1], &TGridView::cellClicked, this,
            [this, list](int row, int) {
              // The view counts rows from 0, the panel from 1. The entry is selected first, so
              // that rowClicked already finds its row and times shown.
              sgPlayListSelectCell(list, row + 1);
              if (hooks.rowClicked) hooks.rowClicked(list, row + 1);
            });
    for (const char* kind : {"Start", "Duration"}) {
      auto* edit = qobject_cast<QLineEdit*>(control("te" + prefix(list) + kind));
      // Only a typed change is applied: refilling the edits is no edit.
      connect(edit, &QLineEdit::editingFinished, this, [this, list, edit] {
        // editingFinished also comes when the focus merely leaves the edit. setText clears the
        // modified flag, so after a refill this stays false until the user types.
        if (edit->isModified()) saveStartPosDurationChange(list);
      });
      // Enter applies the times without asking for the modified flag; unchanged times end early in
      // saveStartPosDurationChange and report nothing.
      edit->installEventFilter(new TPanelEnterFilter(edit, [this, list] { saveStartPosDurationChange(list); }));
    }
  }
}

// Asked of the hook on each call and not kept, so a newly loaded workout's lists are used at once.
// Null when the hook is unset or the workout has no such list; every number but 2 means list 1.
TPlayList* TEditorPlaylistPanel::list(int number) const {
  if (!hooks.lists) return nullptr;
  const auto [list1, list2] = hooks.lists();
  return number == 2 ? list2 : list1;
}

// The view's -1 for no selection becomes 0 here.
int TEditorPlaylistPanel::selectedRow(int list) const { return views[list == 2 ? 1 : 0]->selectedRow() + 1; }

// ---- the grids ----------------------------------------------------------------------------

void TEditorPlaylistPanel::fillGrid(int number) {
  TGridModel& grid = model(number);
  TGridView* view = views[number - 1];
  // Holds back the view's signals to the end of the function, so that a refill is not taken for a
  // rider's click.
  const QSignalBlocker quiet(view);
  const QStringList headers = TPlayListGridRows::headers();
  const TPlayList* l = list(number);
  const TPlayListGridContext context = hooks.gridContext ? hooks.gridContext() : TPlayListGridContext{};
  // Without a list the grid keeps its headers and has no rows.
  const std::vector<TPlayListGridRow> rows = l ? TPlayListGridRows::rows(*l, context) : std::vector<TPlayListGridRow>{};
  grid.reset(int(rows.size()), int(headers.size()));
  for (int c = 0; c < headers.size(); ++c) grid.setHeader(c, headers[c]);
  // Logical heights and widths, shown at the zoom as the legs grid beside
  // them: rows of one time stay level across the grids.
  const double zoomed = zoom();
  // Kept for filledZoom, by which a caller can tell that the grids were filled at another zoom
  // than the present one.
  filledZoom_ = zoomed;
  const auto physical = [zoomed](int logical) { return TGeometryAdapter::physicalExtent(float(logical), zoomed); };
  for (int r = 0; r < int(rows.size()); ++r) {
    const TPlayListGridRow& row = rows[size_t(r)];
    for (int c = 0; c < row.cells.size() && c < headers.size(); ++c) grid.setCell(r, c, row.cells[c]);
    grid.setRowColour(r, QColor::fromRgba(row.colour));
    // A height of 0 or less is passed on as plain 0 and not scaled.
    grid.setRowHeight(r, row.height > 0 ? physical(row.height) : 0);
  }
  // The widths are shared out from the grid's logical width in the store, not from the widget's
  // pixels: they are scaled in the next step, and pixels would be zoomed twice.
  const auto widths = TPlayListGridRows::columnWidths(number == 2, true, false,
                                                      store.width(number == 1 ? kGrid1 : kGrid2));
  for (int c = 0; c < TPlayListGridRows::columnCount; ++c) view->setGridColumnWidth(c, physical(widths[size_t(c)]));
  view->applyRows(physical(context.defaultRowHeight > 0 ? context.defaultRowHeight : kPanelDefaultRowHeight));
}

// The window's zoom goes before the adapter's. A value of 0 or below counts as 1, so that rows and
// columns never shrink to nothing.
double TEditorPlaylistPanel::zoom() const {
  const double zoomed = hooks.zoom ? hooks.zoom() : adapter.zoom();
  return zoomed > 0 ? zoomed : 1.0;
}

void TEditorPlaylistPanel::refresh() {
  for (int number : {1, 2}) {
    // Read before the refill, which resets the grid. A kept row that no longer exists falls back
    // to the first: row 5 of a list that now has 3 entries becomes row 1.
    const int kept = selectedRow(number);
    fillGrid(number);
    const TPlayList* l = list(number);
    if (!l || l->count() == 0) {
      resetEditorPlaylistTimeFields(number == 1);
      continue;
    }
    sgPlayListSelectCell(number, kept >= 1 && kept <= l->count() ? kept : 1);
  }
  // Comes after the loop because lining up needs both lists, and because an empty list 2 leaves
  // the loop before its buttons are judged.
  checkList2Buttons();
  checkAutoMusic();
  // Only refilled is called, not changed: showing the lists is no edit.
  if (hooks.refilled) hooks.refilled();
}

void TEditorPlaylistPanel::checkAutoMusic() {
  double legs = 0;
  if (hooks.legs)
    for (const TLeg* leg : hooks.legs()) legs += leg ? leg->duration : 0;
  const TPlayList* music = list(1);
  // A missing list counts as 0 seconds, and the legs must last strictly longer: 1800 seconds of
  // legs against 1800 of music disable the button, and so does a workout without legs.
  control("btEditorAutoMusic")->setEnabled(legs > (music ? music->getDuration() : 0));
}

// "+Pause" stays as it is, since a pause can also be added to an empty list.
void TEditorPlaylistPanel::resetEditorPlaylistTimeFields(bool first) {
  const QString p = prefix(first ? 1 : 2);
  for (const char* kind : {"Start", "Duration"}) {
    auto* edit = qobject_cast<QLineEdit*>(control("te" + p + kind));
    edit->setText(kPanelZeroTime);
    edit->setEnabled(false);
  }
  control("bt" + p + "Delete")->setEnabled(false);
  control("bt" + p + "Clear")->setEnabled(false);
}

void TEditorPlaylistPanel::sgPlayListSelectCell(int number, int row) {
  const TPlayList* l = list(number);
  // The header (0) and rows beyond the list are ignored; the earlier selection and its times stay.
  if (!l || row < 1 || row > l->count()) return;
  TGridView* view = views[number - 1];
  // After a click the view may already stand on the row; otherwise it is moved there silently, so
  // that no signal leads back here.
  if (view->selectedRow() != row - 1) {
    const QSignalBlocker quiet(view);
    view->selectRow(row - 1);
  }
  showEntryTimes(number, row);
  const QString p = prefix(number);
  // Undoes the disabling by resetEditorPlaylistTimeFields once the list has an entry to work on.
  for (const QString& name : {"te" + p + "Start", "te" + p + "Duration", "bt" + p + "Delete", "bt" + p + "Clear"})
    control(name)->setEnabled(true);
  if (number == 2) checkList2Buttons();
}

// The list must exist and row lie between 1 and its count; sgPlayListSelectCell checks both before
// calling.
void TEditorPlaylistPanel::showEntryTimes(int number, int row) {
  const TPlayEntry& entry = *(*list(number))[row - 1];
  const QString p = prefix(number);
  const auto show = [this](const QString& name, double seconds) {
    auto* edit = qobject_cast<QLineEdit*>(control(name));
    edit->setText(TStringUtils::getDurationStr(seconds, false, true, true));
    // Marks the time as shown, not typed, so leaving the edit applies nothing.
    edit->setModified(false);
  };
  show("te" + p + "Start", entry.startPos);
  show("te" + p + "Duration", entry.duration);
}

// ---- lining videos up with the music ------------------------------------------------------

void TEditorPlaylistPanel::checkList2Buttons() {
  const TPlayList* list1 = list(1);
  const TPlayList* list2 = list(2);
  const int entry = list2 ? TEditorPlaylists::entryOf(selectedRow(2) - 1, list2->count()) : -1;
  const bool any = list1 && list2 && entry >= 0;
  // The buttons are judged by a trial on const lists: a result without a value means there is
  // nothing to line up. The last argument must be the same as in the button's click handler.
  control("btEditorPlaylist2ToNextEnd")
      ->setEnabled(any && TEditorPlaylists::playlistToNextEnd(*list1, *list2, entry, false).has_value());
  control("btEditorPlaylist2DownToNextEnd")
      ->setEnabled(any && TEditorPlaylists::playlistToNextEnd(*list1, *list2, entry, true).has_value());
  control("btEditorPlaylist2AdjustStart")
      ->setEnabled(list2 && entry >= 0 && TEditorPlaylists::adjustStart(*list2, entry).has_value());
}

void TEditorPlaylistPanel::alignList2(const std::function<bool(const TPlayList&, TPlayList&, int)>& apply) {
  const TPlayList* list1 = list(1);
  TPlayList* list2 = list(2);
  if (!list1 || !list2) return;
  const int entry = TEditorPlaylists::entryOf(selectedRow(2) - 1, list2->count());
  // Nothing is refilled or reported when no entry is chosen or apply returns false. Entries count
  // from 0, rows from 1: entry 2 is chosen again as row 3.
  if (entry < 0 || !apply(*list1, *list2, entry)) return;
  afterChange(2, entry + 1);
}

void TEditorPlaylistPanel::btEditorPlaylist2ToNextEndClick() {
  alignList2([](const TPlayList& l1, TPlayList& l2, int e) {
    return TEditorPlaylists::applyPlaylistToNextEnd(l1, l2, e, false);
  });
}

void TEditorPlaylistPanel::btEditorPlaylist2DownToNextEndClick() {
  alignList2([](const TPlayList& l1, TPlayList& l2, int e) {
    return TEditorPlaylists::applyPlaylistToNextEnd(l1, l2, e, true);
  });
}

void TEditorPlaylistPanel::btEditorPlaylist2AdjustStartClick() {
  // The music list is not used by this change, only the video's own entry.
  alignList2([](const TPlayList&, TPlayList& l2, int e) { return TEditorPlaylists::applyAdjustStart(l2, e); });
}

// ---- editing the lists --------------------------------------------------------------------

void TEditorPlaylistPanel::afterChange(int number, int row) {
  fillGrid(number);
  const TPlayList* l = list(number);
  // The clamp keeps the selection in the list: after deleting row 4 of 4 it is clamp(4, 1, 3) = 3.
  // Clear passes 0, but its list is then empty and takes the other branch.
  if (l && l->count() > 0) sgPlayListSelectCell(number, std::clamp(row, 1, l->count()));
  else resetEditorPlaylistTimeFields(number == 1);
  checkList2Buttons();
  checkAutoMusic();
  if (hooks.refilled) hooks.refilled();
  // Called last, so the owner is told when the grid, edits and buttons already show the new state.
  if (hooks.changed) hooks.changed(number);
}

void TEditorPlaylistPanel::btEditorPlaylistDeleteClick(int number) {
  TPlayList* l = list(number);
  const int row = selectedRow(number);
  if (!l || row < 1 || row > l->count()) return;
  mlog::info("btEditorPlaylist" + QString::number(number) + "DeleteClick " + QString::number(row - 1));
  l->removeAt(row - 1);
  // The same row number now belongs to the entry that followed: with row 2 of 5 deleted, the
  // former third entry is chosen.
  afterChange(number, row);
}

void TEditorPlaylistPanel::btEditorPlaylistClearClick(int number) {
  TPlayList* l = list(number);
  // Clearing an empty list is no change, so the owner's changed mark is not touched.
  if (!l || l->count() == 0) return;
  mlog::info("btEditorPlaylist" + QString::number(number) + "ClearClick");
  l->clear();
  afterChange(number, 0);
}

void TEditorPlaylistPanel::btEditorPlaylistAddPauseClick(int number) {
  TPlayList* l = list(number);
  if (!l) {
    mlog::info("btEditorPlaylist" + QString::number(number) + "AddPauseClick: no playlist");
    return;
  }
  // The second argument is the respective other list. Unset hooks stand for no legs and for 0
  // seconds of the edited leg.
  const double seconds = TPlayListEdit::pauseDuration(*l, list(number == 1 ? 2 : 1),
                                                      hooks.legs ? hooks.legs() : TLegRefs{},
                                                      hooks.editLegDuration ? hooks.editLegDuration() : 0);
  l->add(TPlayListEdit::pauseEntry(seconds));
  mlog::info("btEditorPlaylist" + QString::number(number) + "AddPauseClick " + QString::number(seconds));
  // count() includes the new pause, so it is the row of the last entry, which gets selected.
  afterChange(number, l->count());
}

bool TEditorPlaylistPanel::saveStartPosDurationChange(int number) {
  TPlayList* l = list(number);
  if (!l) return false;
  int row = selectedRow(number);
  // With a single entry there is no doubt which one is meant, even if no row is selected.
  if (row == 0 && l->count() == 1) row = 1;
  if (row < 1 || row > l->count()) return false;
  TPlayEntry& entry = *(*l)[row - 1];
  const QString p = prefix(number);
  auto* startEdit = qobject_cast<QLineEdit*>(control("te" + p + "Start"));
  auto* durationEdit = qobject_cast<QLineEdit*>(control("te" + p + "Duration"));
  // Read once: leaving the edit after Enter must not apply (or refuse) again.
  startEdit->setModified(false);
  durationEdit->setModified(false);
  // Every refusal is logged, shown if the hook is set, and returns false before the entry is
  // written.
  const auto refuse = [this](const QString& text) {
    mlog::info("saveStartPosDurationChange: " + text);
    if (hooks.showError) hooks.showError(text);
    return false;
  };
  double start = 0;
  double duration = 0;
  // Both texts are converted before anything is stored, so a failure in either leaves start and
  // duration as they were.
  try {
    start = TStringUtils::timeEditToDouble(startEdit->text());
    duration = TStringUtils::timeEditToDouble(durationEdit->text());
  } catch (const std::exception& e) {
    return refuse(QString::fromUtf8(e.what()));
  }
  const TTimeCheck check = TPlayListEdit::checkTimes(start, duration, entry.maxDuration);
  if (!check.ok) {
    // A negative correctedStart means that there is no correction. Otherwise it is only put into
    // the edit; the entry keeps its old start until the edit is applied.
    if (check.correctedStart >= 0)
      startEdit->setText(TStringUtils::getDurationStr(check.correctedStart, false, true, true));
    return refuse(check.error);
  }
  // Unchanged times count as success but skip afterChange, so they do not mark the workout as
  // changed.
  if (start == entry.startPos && duration == entry.duration) return true;
  entry.startPos = start;
  entry.duration = duration;
  // Also writes the stored times back into the edits in their usual form.
  afterChange(number, row);
  return true;
}
