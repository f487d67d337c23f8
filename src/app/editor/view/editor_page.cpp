/*
 * Builds the workout editor's controls, shows the workout as rows of a grid and turns the user's
 * input into changes of the workout. A handler lets TLegOperations or TLegFields make the change;
 * if that reports success, structureChanged or legValueChanged redraws through refreshEditor and
 * marks the workout as changed. ops.edit is the shared position being edited, and a hidden key
 * cell in each leg's row leads from a click back to it. Controls are looked up by name, so the
 * names given in createControls must match those used elsewhere. The filling flag keeps handlers
 * quiet while the code itself writes into the controls.
 */
#include "app/editor/view/editor_page.h"

#include "app/editor/editor_playlists.h"
#include "app/editor/start_image.h"
#include "app/editor/view/editor_tab_control.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_look.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTime>
#include <QTimeEdit>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr float kRowH = 30;
constexpr float kRight = 455;  // the controls' column beside the grid
constexpr int kDefaultColumnWidth = 55;
// What the view draws either side of a cell's text, in pixels.
constexpr int kCellTextMargins = 8;

// The index of an item is cast to TLegLevel and back, so the order here must stay that of the
// enum.
const QStringList kLevelItems{"XS", "S", "M", "L", "XL", "XXL", "XXXL"};
const QStringList kRpmItems{"RPM", "40", "50", "55", "60", "65", "70", "75",
                            "80",  "85", "90", "95", "100", "105", "110", "120"};
// The two heart rate combos put a caption in front of these values, so a value's item is one
// behind its place here: "60" has place 2 and is item 3.
const QStringList kBpmValues{"50", "55", "60", "65", "70", "75", "80", "85", "90", "95", "100"};

// Drops typed characters outside a set; Enter runs the field's exit.
class TEditorKeyFilter : public QObject {
public:
  TEditorKeyFilter(QObject* parent, std::function<bool(QChar)> allowed, std::function<void()> enter)
      : QObject(parent), allowed(std::move(allowed)), enter(std::move(enter)) {}

protected:
  // Enter is swallowed even when no enter function was given, so the line edit does not handle it
  // as well and the exit does not run a second time through the edit's own editingFinished.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (enter) enter();
      return true;
    }
    const QString text = key->text();
    // Keys without text, such as the arrows, and unprintable ones, such as Backspace or Ctrl+C,
    // pass through, or the field could not be edited at all. Just the printable characters are
    // held against the set.
    if (allowed && !text.isEmpty() && text[0].isPrint() && !allowed(text[0])) return true;
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<bool(QChar)> allowed;
  std::function<void()> enter;
};

// A row pressed and let go on another row of the grid: the drag of a row.
class TEditorRowDrag : public QObject {
public:
  TEditorRowDrag(TGridView* view, std::function<void(int from, int to)> dropped)
      : QObject(view), view(view), dropped(std::move(dropped)) {}

protected:
  // Watches press and release without consuming them, so clicking and selecting in the grid work
  // as before. It must sit on the viewport, because rowAt expects viewport coordinates.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        from = view->rowAt(mouse->position().toPoint().y());
        start = mouse->position().toPoint();
      }
    } else if (event->type() == QEvent::MouseButtonRelease && from >= 0) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      // The pressed row is taken and cleared in one step, so a second release without a new press
      // does nothing. It is also -1 after a press below the last row, where no drag begins.
      const int pressed = std::exchange(from, -1);
      // A click with a slightly shaky hand must not move a row, so the way from press to release
      // has to reach the platform's drag distance.
      if ((at - start).manhattanLength() >= QApplication::startDragDistance()) {
        int to = view->rowAt(at.y());
        // Let go below the last row, the target is one past the end. The callback counts from 1:
        // in a grid of 5 rows, dragging the first row to the third gives (1, 3), and dragging it
        // below the last gives (1, 6).
        if (to < 0) to = view->model()->rowCount();
        if (to != pressed && dropped) dropped(pressed + 1, to + 1);
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  TGridView* view;
  std::function<void(int, int)> dropped;
  int from = -1;
  QPoint start;
};

// Gives nullptr for another type of widget. Callers use the result directly, so the name they ask
// for must belong to a combo box.
QComboBox* editorCombo(QWidget* w) { return qobject_cast<QComboBox*>(w); }

}  // namespace

// The order matters: the controls must exist before they are connected, and both before the last
// two calls, which look them up by name. exerciseToGrid already calls hooks, so these must be
// ready to run when the page is constructed.
TEditorPage::TEditorPage(QWidget* page, TGeometryStore& store, TGeometryAdapter& adapter,
                         TLegOperations& ops, TEditorPageHooks hooks)
    : QObject(page), store(store), adapter(adapter), ops(ops), hooks(std::move(hooks)) {
  createControls(page);
  connectControls();
  setChanged(false);
  exerciseToGrid(true, false);
}

TEditorPage::~TEditorPage() = default;

// ---- controls -----------------------------------------------------------------------------

template <class T>
T* TEditorPage::add(QWidget* page, const QString& name, float x, float y, float w, float h) {
  // Positions and sizes are logical units. The control is entered in the controls map under its
  // name, which is how control() finds it later.
  return addEditorTabControl<T>(controls, store, adapter, page, name, x, y, w, h);
}

QPushButton* TEditorPage::button(QWidget* page, const QString& name, const QString& text, float x,
                                 float y, float w) {
  auto* b = add<QPushButton>(page, name, x, y, w, kRowH);
  b->setText(text);
  return b;
}

void TEditorPage::createControls(QWidget* page) {
  // The grid ends at 10 + 430 = 440, 15 units before the controls' column at kRight.
  // exerciseToGrid divides the grid's stored width among the columns.
  sgExercise = add<TGridView>(page, "sgExercise", 10, 10, 430, 600);
  sgExercise->setGridModel(&grid);
  grid.setTextColour(QColor(0xFFFFFFFF));
  // Workout fields.
  add<QLabel>(page, "lEditorName", kRight, 10, 80, kRowH)->setText(translation::get(1019, "Name"));
  add<QLineEdit>(page, "eEditorName", kRight + 85, 10, 260, kRowH);
  auto* level = add<QComboBox>(page, "cbEditorLevel", kRight + 355, 10, 120, kRowH);
  level->addItems({"Beginner", "Advanced", "Pro", "All"});
  auto* type = add<QComboBox>(page, "cbEditorType", kRight + 485, 10, 130, kRowH);
  // takeWorkoutFields casts the chosen index of this combo and of the level combo to their enums,
  // so items may not be reordered or inserted without changing the enums too.
  type->addItems({"Endurance", "Speed", "HIIT", "Power", "LIT/Recom", "Test", "Race", "Misc"});
  add<QLabel>(page, "lEditorAuthor", kRight, 45, 80, kRowH)->setText(translation::get(1096, "Author/max %FTP"));
  add<QLineEdit>(page, "eEditorAuthor", kRight + 85, 45, 260, kRowH);
  add<QComboBox>(page, "cbEditorMaxRatio", kRight + 355, 45, 120, kRowH)->addItems(TLegFields::maxRatioItems());
  button(page, "btEditorSave", "Save", kRight + 485, 45, 130);
  button(page, "btEditorUpload", "Upload", kRight + 625, 45, 100);
  add<QLabel>(page, "lEditorComment", kRight, 80, 80, kRowH)->setText(translation::get(1025, "Comment"));
  add<QLineEdit>(page, "eEditorComment", kRight + 85, 80, 530, kRowH);
  add<QLabel>(page, "lEditorStartImange", kRight, 115, 80, kRowH)->setText(translation::get(1097, "Start-Image"));
  add<QLineEdit>(page, "eEditorStartImage", kRight + 85, 115, 495, kRowH);
  button(page, "btEditorStartImage", "...", kRight + 585, 115, 30);
  // Sequence.
  add<QLineEdit>(page, "eEditorSeqName", kRight, 160, 200, kRowH);
  add<QLineEdit>(page, "eEditorSeqComment", kRight + 210, 160, 405, kRowH);
  button(page, "btEditorPrevSeq", "<", kRight, 195, 40);
  button(page, "btEditorNextSeq", ">", kRight + 45, 195, 40);
  add<QComboBox>(page, "cbEditorSeqLoops", kRight + 90, 195, 90, kRowH)->addItems(TLegOperations::loopItems());
  button(page, "btEditorLoopMinus", "-", kRight + 185, 195, 40);
  button(page, "btEditorLoopPlus", "+", kRight + 230, 195, 40);
  auto* loop = add<QLabel>(page, "lEditorLoop", kRight + 275, 195, 340, kRowH);
  loop->setText(translation::get(1565, "Increase/decrease loops of the sequence"));
  // Between its two buttons on the narrow sequence panel the text takes two lines.
  loop->setWordWrap(true);
  add<QCheckBox>(page, "cbEditorSkipFirstLeg", kRight, 230, 150, kRowH)
      ->setText(translation::get(1568, "skip first leg"));
  add<QCheckBox>(page, "cbEditorSkipLastLeg", kRight + 155, 230, 150, kRowH)
      ->setText(translation::get(1569, "skip last leg"));
  button(page, "btEditorSeqNew", "New Seq", kRight + 310, 230, 100);
  button(page, "btEditorSeqDelete", "Delete Seq", kRight + 415, 230, 100);
  button(page, "btEditorSeqUnloop", "Unloop", kRight + 520, 230, 95);
  // The edited leg.
  auto* sequenceNr = add<QComboBox>(page, "cbLegSequence", kRight, 280, 60, kRowH);
  // For display only: exerciseToGrid refills the numbers and fillLegControls picks the one of the
  // edited leg.
  sequenceNr->setEnabled(false);
  add<QComboBox>(page, "cbLegLevel", kRight + 65, 280, 80, kRowH)->addItems(kLevelItems);
  // Stays without items until updateEditorUnitControls fills it, since the choices depend on the
  // unit, the scale and the FTP.
  add<QComboBox>(page, "cbLegRatio", kRight + 150, 280, 110, kRowH)->setEditable(true);
  auto* rpm = add<QComboBox>(page, "cbLegRPM", kRight + 265, 280, 80, kRowH);
  rpm->setEditable(true);
  rpm->addItems(kRpmItems);
  // Item 0 is a caption and not a value. It shows when the leg's limit is not in the list, and
  // choosing it changes nothing.
  add<QComboBox>(page, "cbLegBPMMin", kRight + 350, 280, 80, kRowH)->addItems(QStringList{"≥BPM"} + kBpmValues);
  add<QComboBox>(page, "cbLegBPMmax", kRight + 435, 280, 80, kRowH)->addItems(QStringList{"≤BPM"} + kBpmValues);
  auto* duration = add<QTimeEdit>(page, "teLegDuration", kRight + 520, 280, 95, kRowH);
  duration->setDisplayFormat("h:mm:ss");
  add<QLineEdit>(page, "eLegPosition", kRight, 315, 200, kRowH);
  add<QLineEdit>(page, "eLegComment", kRight + 210, 315, 405, kRowH);
  button(page, "btLegNew", "+ Leg", kRight, 350, 100);
  button(page, "btLegDelete", "- Leg", kRight + 105, 350, 100);
  button(page, "btLegMerge", "Merge", kRight + 210, 350, 100);
  button(page, "btLegClear", "Clear", kRight + 315, 350, 100);
  // Starts disabled, because there is nothing to fill before a playlist is known. refreshEditor
  // and setLegFillToPlaylistEnabled switch it on.
  button(page, "btLegFillToPlaylist", "Fill to playlist", kRight + 420, 350, 195)->setEnabled(false);
  // Despite its name this is a flat button and not a label, so that connectControls can connect
  // its click like the others.
  button(page, "lEditorSeqLeg", translation::get(1571, "Help"), kRight, 395, 100)->setFlat(true);
  button(page, "btLegDownToNextEnd", "down to End", kRight + 420, 395, 95)->setEnabled(false);
  button(page, "btLegToNextEnd", "to next End", kRight + 520, 395, 95)->setEnabled(false);
}

// Gives nullptr for a name that was never added. Many callers use the result unchecked, so
// renaming a control means changing each place that asks for it.
QWidget* TEditorPage::control(const QString& name) const {
  const auto found = controls.find(name);
  return found == controls.end() ? nullptr : found->second.data();
}

void TEditorPage::connectControls() {
  // Connects a button by its name. A name that is not a push button is passed over silently, so a
  // misspelt one shows up just as a button that does nothing. The inner lambda drops the checked
  // flag that clicked carries.
  const auto click = [this](const QString& name, std::function<void()> run) {
    if (auto* b = qobject_cast<QPushButton*>(control(name)))
      connect(b, &QPushButton::clicked, this, [run = std::move(run)] { run(); });
  };
  click("btLegNew", [this] { btLegNewClick(false); });
  click("btEditorSeqNew", [this] { btLegNewClick(true); });
  click("btLegDelete", [this] { btLegDeleteClick(); });
  click("btLegMerge", [this] { btLegMergeClick(); });
  click("btLegClear", [this] { btLegClearClick(); });
  click("btLegFillToPlaylist", [this] { btLegFillToPlaylistClick(); });
  click("btLegToNextEnd", [this] { legToNextEndClick(false); });
  click("btLegDownToNextEnd", [this] { legToNextEndClick(true); });
  click("btEditorLoopPlus", [this] { btEditorLoopClick(+1); });
  click("btEditorLoopMinus", [this] { btEditorLoopClick(-1); });
  click("btEditorPrevSeq", [this] { btEditorPrevSeqClick(-1); });
  click("btEditorNextSeq", [this] { btEditorPrevSeqClick(+1); });
  click("btEditorSeqDelete", [this] { btEditorSeqDeleteClick(); });
  click("btEditorSeqUnloop", [this] { btEditorSeqUnloopClick(); });
  click("btEditorSave", [this] { btEditorSaveClick(); });
  // The callback is tested at each click, so it may be set after the page was built.
  click("btEditorUpload", [this] {
    if (uploadToCloud) uploadToCloud();
  });
  click("lEditorSeqLeg", [this] { lEditorSeqLegClick(); });
  click("btEditorStartImage", [this] { btEditorStartImageClick(); });
  // The view counts rows from 0, while sgExerciseCellClick and the selection code of this class
  // count from 1.
  connect(sgExercise, &TGridView::cellClicked, this, [this](int row, int) { sgExerciseCellClick(row + 1); });
  sgExercise->viewport()->installEventFilter(
      new TEditorRowDrag(sgExercise, [this](int from, int to) { sgExerciseRowDragged(from, to); }));
  for (const bool first : {true, false}) {
    auto* box = qobject_cast<QCheckBox*>(control(first ? "cbEditorSkipFirstLeg" : "cbEditorSkipLastLeg"));
    // toggled also fires when the code sets the box, unlike activated of the combos. That is why
    // fillSequenceControls blocks the box's signals and cbEditorSkipChange tests the filling flag.
    connect(box, &QCheckBox::toggled, this, [this, first](bool on) { cbEditorSkipChange(first, on); });
  }
  // activated is emitted when the user chooses an item, not when setCurrentIndex does, so filling
  // the combos does not run their handlers.
  connect(editorCombo(control("cbEditorSeqLoops")), QOverload<int>::of(&QComboBox::activated), this,
          [this](int) { cbEditorSeqLoopsExit(); });
  connect(editorCombo(control("cbLegLevel")), QOverload<int>::of(&QComboBox::activated), this,
          [this](int) { cbLegLevelExit(); });
  auto* ratio = editorCombo(control("cbLegRatio"));
  connect(ratio, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { cbLegRatioClosePopup(i); });
  // A target can arrive in three ways: chosen from the popup, typed and left, or typed and
  // confirmed with Enter, which the key filter below handles.
  connect(ratio->lineEdit(), &QLineEdit::editingFinished, this, [this] { cbLegRatioExit(); });
  ratio->lineEdit()->installEventFilter(new TEditorKeyFilter(
      ratio, [this](QChar c) {
        // The context is asked for at every key, because the characters allowed change when
        // another workout is loaded or its unit is switched.
        const TTargetContext context = targetContext();
        return TLegFields::allowedTargetChars(context.run, context.ratio).contains(c);
      },
      [this] { cbLegRatioExit(); }));
  auto* rpm = editorCombo(control("cbLegRPM"));
  connect(rpm, QOverload<int>::of(&QComboBox::activated), this, [this](int) { cbLegRPMExit(); });
  rpm->lineEdit()->installEventFilter(new TEditorKeyFilter(rpm, TLegFields::digitOnly, [this] { cbLegRPMExit(); }));
  connect(editorCombo(control("cbLegBPMMin")), QOverload<int>::of(&QComboBox::activated), this,
          [this](int) { cbLegBPMExit(true); });
  connect(editorCombo(control("cbLegBPMmax")), QOverload<int>::of(&QComboBox::activated), this,
          [this](int) { cbLegBPMExit(false); });
  auto* duration = qobject_cast<QTimeEdit*>(control("teLegDuration"));
  connect(duration, &QTimeEdit::editingFinished, this, [this] { teLegDurationExit(); });
  for (const bool position : {true, false}) {
    auto* edit = qobject_cast<QLineEdit*>(control(position ? "eLegPosition" : "eLegComment"));
    // editingFinished also comes when the field is left without a change, so eLegTextExit compares
    // the text before it does anything.
    connect(edit, &QLineEdit::editingFinished, this, [this, position] { eLegTextExit(position); });
  }
  for (const bool name : {true, false}) {
    auto* edit = qobject_cast<QLineEdit*>(control(name ? "eEditorSeqName" : "eEditorSeqComment"));
    // The change is marked with the first key typed, so Save is enabled before the field is left.
    // eEditorSeqTextExit relies on this and does not mark the change itself.
    connect(edit, &QLineEdit::textEdited, this, [this] { setChanged(true); });
    connect(edit, &QLineEdit::editingFinished, this, [this, name] { eEditorSeqTextExit(name); });
  }
  // The workout's own fields only mark the change; saving takes them.
  for (const char* name : {"eEditorName", "eEditorAuthor", "eEditorComment", "eEditorStartImage"})
    connect(qobject_cast<QLineEdit*>(control(name)), &QLineEdit::textEdited, this, [this] {
      if (!filling) setChanged(true);
    });
  control("eEditorAuthor")->installEventFilter(
      new TEditorKeyFilter(control("eEditorAuthor"), TLegFields::authorCharAllowed, {}));
  for (const char* name : {"cbEditorLevel", "cbEditorType"})
    connect(editorCombo(control(name)), QOverload<int>::of(&QComboBox::activated), this, [this] { setChanged(true); });
  connect(editorCombo(control("cbEditorMaxRatio")), QOverload<int>::of(&QComboBox::activated), this, [this] {
    setChanged(true);
    // The top of the scale also decides which targets the leg's combo offers, so its items are
    // built again.
    updateEditorUnitControls();
  });
}

// ---- the hub ------------------------------------------------------------------------------

void TEditorPage::refreshEditor(bool showExercise, bool rebuildGrid, bool selectEditRow, bool refreshRideRows,
                                bool selectFirstRow) {
  // The central redraw after a change. It first brings the leg and sequence controls up to date,
  // then the chart if showExercise is set, and last the grid: either rebuilt in full or, when
  // rebuildGrid is false, with just the selected row written anew. It does not mark the workout as
  // changed; callers do that.
  TExercise* e = ops.workout();
  if (e == nullptr || !ops.hasLegs()) {
    // Without legs the one thing to update is the fill button: a playlist of 600 seconds beside a
    // workout of 0 seconds enables it, an empty playlist disables it.
    const double playlist = hooks.playListSeconds ? hooks.playListSeconds() : 0;
    control("btLegFillToPlaylist")->setEnabled(playlist > (e ? TLegOperations::riddenDuration(*e) : 0));
  } else {
    ops.follow();
    fillLegControls();
    if (refreshRideRows && hooks.displayRideLegs) hooks.displayRideLegs();
  }
  if (showExercise && hooks.displayExercise) hooks.displayExercise();
  if (rebuildGrid) {
    // The rebuild sets the selection and the leg controls again itself, so nothing is left to do.
    // Note the order of the arguments, which is reversed from this method's own.
    exerciseToGrid(selectFirstRow, selectEditRow);
    return;
  }
  if (ops.edit.leg == nullptr) return;
  // A repeated sequence shows the leg in several rows.
  if (ops.edit.seq && ops.edit.seq->loops > 1) {
    exerciseToGrid(false, selectEditRow);
    return;
  }
  // Counted from 1. With no row selected, or a selection beyond the grid's end, there is no row to
  // write.
  const int row = selectedRow();
  if (row <= 0 || row > grid.rowCount()) return;
  const TEditorRow fresh = TEditorGrid::legRow(*ops.edit.leg, ops.edit.seqNr, ops.edit.loopNr, ops.edit.legNr, -1,
                                               hooks.gridOptions ? hooks.gridOptions() : TEditorGridOptions{});
  // Columns 5 and 6 and the row's height keep what the last rebuild gave them. A change that
  // affects them, such as a new duration, must therefore ask for a rebuild, as structureChanged
  // does.
  for (int c = 0; c < TEditorRow::kColumns; ++c)
    if (c != 5 && c != 6) grid.setCell(row - 1, c, fresh.cells[size_t(c)]);
  grid.setRowColour(row - 1, QColor::fromRgba(fresh.colour));
}

// Builds all rows from the workout and then selects one: the first if selectFirstRow is set, else
// the edited leg if selectEditRow is set, else the leg being ridden. Where the wanted leg has no
// row, the first row is taken. Selecting goes through sgExerciseCellClick, so ops.edit and the leg
// controls follow the row.
void TEditorPage::exerciseToGrid(bool selectFirstRow, bool selectEditRow) {
  const TEditorGridOptions options = hooks.gridOptions ? hooks.gridOptions() : TEditorGridOptions{};
  const TExercise* e = ops.workout();
  const std::vector<TEditorRow> rows = TEditorGrid::rows(e, options);
  // Blocks what the view emits until the method ends. The model is an object of its own, so its
  // signals still reach the view and the rows are drawn.
  const QSignalBlocker blockGrid(sgExercise);
  sgExercise->clearSpans();  // a new workout's introduction row is placed again below
  grid.reset(int(rows.size()), TEditorRow::kColumns);
  const auto headers = TEditorGrid::headers(options);
  for (int c = 0; c < TEditorRow::kColumns; ++c) grid.setHeader(c, headers[size_t(c)]);
  // The rows' heights and the columns' widths are logical, like the page's
  // rectangles: on the screen they grow with the zoom, as the font does.
  const double zoom = gridZoom();
  for (int r = 0; r < int(rows.size()); ++r) {
    const TEditorRow& row = rows[size_t(r)];
    for (int c = 0; c < TEditorRow::kColumns; ++c) grid.setCell(r, c, row.cells[size_t(c)]);
    grid.setRowColour(r, QColor::fromRgba(row.colour));
    grid.setRowHeight(r, TGeometryAdapter::physicalExtent(float(row.height), zoom));
  }
  auto* sequences = editorCombo(control("cbLegSequence"));
  // Clearing loses the chosen number. The cell click at the end sets it again through
  // fillLegControls, which needs these items to be in place.
  sequences->clear();
  if (e)
    for (int s = 0; s < int(e->sequenceList.size()); ++s) sequences->addItem(QString::number(s + 1));
  const bool distance = e && e->containsTargetDistance();
  const auto widths = TEditorGrid::columnWidths(store.width("sgExercise"), kDefaultColumnWidth, options.run, distance);
  // The header's least section width follows its font (at zoom 150 more
  // than a narrow grid's squeezed columns): a column grown past the rule's
  // width would push the last one ("Total") out of the grid.
  sgExercise->horizontalHeader()->setMinimumSectionSize(1);
  std::array<int, 7> shown{};
  // Rounded down, so that the columns together do not exceed the grid: a column of 55 at zoom 1.5
  // is 82.5 and becomes 82.
  for (int c = 0; c < 7; ++c) shown[size_t(c)] = int(std::floor(widths[size_t(c)] * zoom));
  // The captions come first because they shift pixels between the columns. The widths are set
  // afterwards, and fitCellTexts then measures against the final ones.
  fitHeaderCaptions(shown);
  for (int c = 0; c < 7; ++c) sgExercise->setGridColumnWidth(c, shown[size_t(c)]);
  fitCellTexts(shown);
  // The key column must stay in the model, as sgExerciseCellClick reads it to find the leg. A
  // width of 0 keeps it out of sight.
  sgExercise->setGridColumnWidth(TEditorRow::kKeyColumn, 0);
  sgExercise->applyRows(TGeometryAdapter::physicalExtent(float(options.standardHeight), zoom));
  // A new workout keeps its introduction row while it has its one leg; a
  // second leg or another workout ends it for good.
  if (introRow && (introRow->workout != e || rows.size() != 1)) introRow.reset();
  // Comes after the rows and columns have their sizes, because the introduction row takes the
  // height left over below the first row.
  if (introRow) placeIntroRow();
  // Called before a row is selected, so the selection below is made in the grid as the callback
  // leaves it.
  if (gridRebuilt) gridRebuilt();
  if (e == nullptr || rows.empty()) {
    // Without rows the selection is cleared, and checkEditorSelection resets ops.edit and the
    // buttons.
    sgExercise->selectRow(-1);
    checkEditorSelection();
    return;
  }
  int row = 1;
  if (!selectFirstRow) {
    const TRideState& s = ops.ridePort().state();
    int found = -1;
    if (selectEditRow && ops.edit.seqNr >= 0 && ops.edit.loopNr >= 0 && ops.edit.legNr >= 0)
      found = TEditorGrid::rowOf(*e, ops.edit.seqNr, ops.edit.loopNr, ops.edit.legNr);
    else if (!selectEditRow && s.curSeqNr >= 0 && s.curLoopNr >= 0 && s.curLegNr >= 0)
      found = TEditorGrid::rowOf(*e, s.curSeqNr, s.curLoopNr, s.curLegNr);
    // An unknown position leaves -1 here and so keeps row 1, which exists because an empty grid
    // has already returned.
    if (found > 0) row = found;
  }
  selectRow(row - 1);
  // Selecting a row from code emits no click, and the view's signals are blocked as well, so the
  // click's work is done by hand.
  sgExerciseCellClick(row);
  checkEditorSelection();
}

// Counted from 1, as sgExerciseCellClick and adjustLegButtons expect. Callers treat 0 as no
// selection.
int TEditorPage::selectedRow() const { return sgExercise->selectedRow() + 1; }

// A column narrower than its header's caption takes the pixels it lacks,
// one at a time, from the column with the most to spare beyond its own
// caption and its widest text; the grid's width stays. Where no column has
// any to spare, the header draws the caption in a smaller font.
void TEditorPage::fitHeaderCaptions(std::array<int, 7>& shown) const {
  const TGridModel& model = grid;
  const QFontMetricsF cells(sgExercise->font());
  std::array<int, 7> caption{}, least{};
  for (int c = 0; c < 7; ++c) {
    const QString text = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    caption[size_t(c)] = text.isEmpty() ? 0 : sgExercise->headerCaptionWidth(text);
    int widest = 0;
    for (int r = 0; r < model.rowCount(); ++r)
      widest = std::max(widest, int(std::ceil(cells.horizontalAdvance(model.cell(r, c)))) + kCellTextMargins);
    // What a column must keep for itself: room for its caption and for its widest text, whichever
    // is more. It gives away just the pixels beyond this.
    least[size_t(c)] = std::max(caption[size_t(c)], widest);
  }
  // Each turn moves one pixel from the column with the most to spare to the one lacking most. With
  // a caption of 60 shown at 50, and another column of 90 that needs 70, ten turns end at 60 and
  // 80. A giver never falls below its own caption, so the total lack shrinks every turn and the
  // loop ends.
  for (;;) {
    int lacking = -1, giving = -1;
    for (size_t c = 0; c < 7; ++c) {
      if (shown[c] < caption[c] && (lacking < 0 || caption[c] - shown[c] > caption[size_t(lacking)] - shown[size_t(lacking)]))
        lacking = int(c);
      if (shown[c] > least[c] && (giving < 0 || shown[c] - least[c] > shown[size_t(giving)] - least[size_t(giving)]))
        giving = int(c);
    }
    if (lacking < 0 || giving < 0) return;
    --shown[size_t(giving)];
    ++shown[size_t(lacking)];
  }
}

// A narrow page at a large zoom leaves the columns narrower than their
// texts: every cell then takes the one smaller font in which the widest
// text of its column shows whole, rather than being cut to "...".
void TEditorPage::fitCellTexts(const std::array<int, 7>& shown) {
  TGridLook* look = gridLookOf(sgExercise);
  if (!look) return;
  const QFont font = sgExercise->font();
  // Starts from the grid's own font at every rebuild, not from the size found last time, so the
  // texts grow again when the columns get wider.
  QFont fitted = font;
  // A font set in points reports a pixel size of -1, so its point size is compared instead. All
  // fonts compared here derive from the same one.
  const auto size = [](const QFont& f) { return f.pixelSize() > 0 ? qreal(f.pixelSize()) : f.pointSizeF(); };
  for (int r = 0; r < grid.rowCount(); ++r)
    for (int c = 0; c < 7; ++c) {
      // The margins are taken off first, since the view draws them beside the text: a column of 40
      // pixels leaves 32 for the text.
      const QFont need = TGridLook::fittedFont(font, grid.cell(r, c), shown[size_t(c)] - kCellTextMargins);
      if (size(need) < size(fitted)) fitted = need;
    }
  look->setTextFont(size(fitted) < size(font) ? std::optional<QFont>(fitted) : std::nullopt);
}

// Makes the leg of a row, counted from 1, the edited one and shows it in the controls. The row's
// hidden key gives sequence, round and leg. A row outside the grid leaves ops.edit as it is and
// just sets the buttons.
void TEditorPage::sgExerciseCellClick(int row) {
  TExercise* e = ops.workout();
  if (row <= 0 || e == nullptr || row > grid.rowCount()) {
    // ops.edit points into the workout, so it is emptied once there is no workout or no leg left,
    // and the handlers that test it for a leg then do nothing.
    if (e == nullptr || !ops.hasLegs()) ops.edit = {};
    adjustLegButtons(row);
    return;
  }
  int s = -1, r = -1, l = -1;
  // A filler row or a stale key selects nothing.
  if (!TEditorGrid::parseKey(grid.cell(row - 1, TEditorRow::kKeyColumn), s, r, l) || !ops.select(s, r, l)) return;
  fillLegControls();
  if (hooks.markLegRectangle) hooks.markLegRectangle(s, r, l);
  adjustLegButtons(row);
}

// Sets the buttons from ops.edit and from what TLegOperations permits at the moment. The row
// matters just as a sign that something is selected: 0 or less disables the buttons that act on
// the selected leg.
void TEditorPage::adjustLegButtons(int row) {
  const bool leg = ops.edit.leg != nullptr && row > 0;
  const bool repeats = ops.edit.seq && ops.edit.seq->loops > 1;
  control("btLegDelete")->setEnabled(leg && ops.canDeleteLeg());
  control("btLegNew")->setEnabled(ops.canAddLeg());
  // Merging takes in the next leg of the same sequence, so there must be one, and it must be
  // deletable. In a sequence of three legs the last has legNr 2, and 2 + 1 < 3 fails. Testing leg
  // first also keeps the sequence from being read when nothing is edited.
  control("btLegMerge")->setEnabled(leg && ops.edit.legNr + 1 < ops.edit.seq->legCount() &&
                                    ops.canDeleteLegAt(ops.edit.seqNr, ops.edit.legNr + 1));
  control("btEditorSeqDelete")->setEnabled(ops.edit.seqNr >= 0);
  control("btEditorSeqUnloop")->setEnabled(repeats);
  control("btEditorLoopPlus")->setEnabled(ops.edit.seq != nullptr);
  control("btEditorLoopMinus")->setEnabled(repeats && ops.canDecreaseLoops());
  control("cbEditorSkipFirstLeg")->setEnabled(repeats);
  control("cbEditorSkipLastLeg")->setEnabled(repeats);
  const TExercise* e = ops.workout();
  // With three sequences this is 2, so Next is off at the third one. Without a workout it is -1,
  // which keeps Next off too.
  const int last = e ? int(e->sequenceList.size()) - 1 : -1;
  control("btEditorPrevSeq")->setEnabled(ops.edit.seqNr > 0);
  control("btEditorNextSeq")->setEnabled(ops.edit.seqNr >= 0 && ops.edit.seqNr < last);
  // Enabled exactly when a duration can be computed. The click computes it again, because the
  // playlists may have changed in the meantime.
  control("btLegToNextEnd")->setEnabled(leg && legToNextEnd(false).has_value());
  control("btLegDownToNextEnd")->setEnabled(leg && legToNextEnd(true).has_value());
}

// Works out the duration that lets the edited leg end together with a playlist entry, or gives
// nothing if there is none. It changes nothing, so adjustLegButtons can use it as a test and
// legToNextEndClick for the value. A list that is not there counts as empty.
std::optional<int> TEditorPage::legToNextEnd(bool fromStart) const {
  const TExercise* e = ops.workout();
  if (!e || !ops.edit.leg || !hooks.playLists) return std::nullopt;
  const auto [list1, list2] = hooks.playLists();
  const TPlayList empty;
  const TLegRefs legs = e->getAllLegs();
  // The playlist rule wants the leg's place among all legs of the workout, not within its
  // sequence. If the edited leg is not among them, there is no answer.
  const auto at = std::find(legs.begin(), legs.end(), ops.edit.leg);
  if (at == legs.end()) return std::nullopt;
  return TEditorPlaylists::legToNextEnd(*e, list1 ? *list1 : empty, list2 ? *list2 : empty,
                                        static_cast<int>(at - legs.begin()), fromStart);
}

void TEditorPage::legToNextEndClick(bool fromStart) {
  const std::optional<int> seconds = legToNextEnd(fromStart);
  if (!seconds || !ops.setLegDuration(*seconds)) return;
  structureChanged();
}

// Brings ops.edit and the buttons in line with whether the workout has legs. Without any, the
// edited leg is dropped, but the first sequence, if there is one, stays the edited one so that its
// name and loops are shown.
void TEditorPage::checkEditorSelection() {
  if (ops.hasLegs()) {
    control("btLegClear")->setEnabled(true);
    adjustLegButtons(selectedRow());
    return;
  }
  ops.edit = {};
  TExercise* e = ops.workout();
  if (e && !e->sequenceList.empty()) {
    ops.edit.seqNr = 0;
    ops.edit.seq = e->sequenceList.front().get();
  }
  control("btLegClear")->setEnabled(false);
  control("btLegDelete")->setEnabled(false);
  control("btEditorSeqNew")->setEnabled(ops.edit.seq == nullptr);
  fillSequenceControls();
  adjustLegButtons(0);
}

void TEditorPage::enableLiveEditButtons() {
  // Only disables: selection enables again.
  if (!ops.canAddLeg()) control("btLegNew")->setEnabled(false);
  if (!ops.canDeleteLeg()) control("btLegDelete")->setEnabled(false);
  if (!ops.canDecreaseLoops()) control("btEditorLoopMinus")->setEnabled(false);
}

// Save and Upload are set as opposites: a change enables Save and disables Upload, and a
// successful save or a newly loaded workout turns this round.
void TEditorPage::setChanged(bool changed) {
  changedMark = changed;
  control("btEditorSave")->setEnabled(changed);
  // Only a stored workout goes to the cloud.
  control("btEditorUpload")->setEnabled(!changed);
}

// ---- filling ------------------------------------------------------------------------------

TTargetContext TEditorPage::targetContext() const {
  // Put together afresh from the hooks at each call, so a switch of unit or workout counts at
  // once. A hook that is not set gives false or the default options.
  const TEditorGridOptions o = hooks.gridOptions ? hooks.gridOptions() : TEditorGridOptions{};
  return {hooks.simMode && hooks.simMode(), o.run, o.ratioExercise, o.metric};
}

// Writes the edited leg and its sequence into the controls. Without a leg just the sequence part
// is filled, and the leg fields keep their last contents.
void TEditorPage::fillLegControls() {
  filling = true;
  fillSequenceControls();
  const TLeg* leg = ops.edit.leg;
  if (leg) {
    editorCombo(control("cbLegLevel"))->setCurrentIndex(int(leg->legLevel));
    const TTargetContext c = targetContext();
    TEditorGridOptions o;
    o.run = c.run;
    o.ratioExercise = c.ratio;
    o.metric = c.metric;
    // In sim mode the field shows the leg's resistance as a percentage, with a negative one as 0%.
    // Otherwise it shows the target as the grid words it.
    editorCombo(control("cbLegRatio"))->setEditText(c.sim ? QString::number(std::max(0, leg->levelResistance)) + "%"
                                                          : TEditorGrid::targetText(*leg, o));
    editorCombo(control("cbLegRPM"))->setEditText(leg->rpm > 0 ? QString::number(leg->rpm) : QString());
    // A value that is not in the list gives -1 + 1 = 0, the caption; 65 is at place 3 and gives
    // item 4.
    const auto bpmIndex = [](int value) { return std::max(0, int(kBpmValues.indexOf(QString::number(value))) + 1); };
    editorCombo(control("cbLegBPMMin"))->setCurrentIndex(bpmIndex(leg->bpmMin));
    editorCombo(control("cbLegBPMmax"))->setCurrentIndex(bpmIndex(leg->bpmMax));
    // The duration is shown as a time counted from midnight, so 90 seconds read 0:01:30.
    // teLegDurationExit turns it back the same way.
    qobject_cast<QTimeEdit*>(control("teLegDuration"))->setTime(QTime(0, 0).addSecs(leg->duration));
    qobject_cast<QLineEdit*>(control("eLegPosition"))->setText(leg->position);
    qobject_cast<QLineEdit*>(control("eLegComment"))->setText(leg->comment);
    editorCombo(control("cbLegSequence"))->setCurrentIndex(ops.edit.seqNr);
  }
  filling = false;
}

void TEditorPage::fillSequenceControls() {
  // Called from within fillLegControls too, so the flag is put back to its former value at the
  // end. Setting it to false would let handlers run during the rest of that filling.
  const bool was = filling;
  filling = true;
  const TSequence* seq = ops.edit.seq;
  qobject_cast<QLineEdit*>(control("eEditorSeqName"))->setText(seq ? seq->name : QString());
  qobject_cast<QLineEdit*>(control("eEditorSeqComment"))->setText(seq ? seq->comment : QString());
  auto* loops = editorCombo(control("cbEditorSeqLoops"));
  // The search starts at item 1, so item 0 is not matched. A sequence whose loops are not in the
  // list gives -1 and leaves the combo as it was; without a sequence item 1 is shown.
  const int item = seq ? int(TLegOperations::loopItems().indexOf(TLegOperations::loopItemOf(*seq), 1)) : 1;
  if (item > 0) loops->setCurrentIndex(item);
  // The loop row names the sequence's repetitions in place of the hint the
  // page starts with.
  qobject_cast<QLabel*>(control("lEditorLoop"))
      ->setText(seq && seq->loops > 1 ? QString::number(seq->loops) + " " + translation::get(1567, "repetitions")
                                      : translation::get(1566, "no repetition"));
  for (const bool first : {true, false}) {
    auto* box = qobject_cast<QCheckBox*>(control(first ? "cbEditorSkipFirstLeg" : "cbEditorSkipLastLeg"));
    // Without this, showing another sequence would emit toggled as if the user had ticked the box.
    const QSignalBlocker block(box);
    box->setChecked(seq && (first ? seq->skipFirstLeg : seq->skipLastLeg));
  }
  filling = was;
}

// Shows the workout's own fields, or empty ones without a workout. takeWorkoutFields is the way
// back, so a field added here belongs there as well.
void TEditorPage::fillWorkoutFields() {
  filling = true;
  const TExercise* e = ops.workout();
  qobject_cast<QLineEdit*>(control("eEditorName"))->setText(e ? e->name : QString());
  qobject_cast<QLineEdit*>(control("eEditorAuthor"))->setText(e ? e->author : QString());
  qobject_cast<QLineEdit*>(control("eEditorComment"))->setText(e ? e->comment : QString());
  qobject_cast<QLineEdit*>(control("eEditorStartImage"))->setText(e ? e->startImage : QString());
  // A text longer than its edit shows from its first letter, not its end.
  for (const char* name : {"eEditorName", "eEditorAuthor", "eEditorComment", "eEditorStartImage"})
    qobject_cast<QLineEdit*>(control(name))->setCursorPosition(0);
  editorCombo(control("cbEditorLevel"))->setCurrentIndex(e ? int(e->exerciseLevel) : 0);
  editorCombo(control("cbEditorType"))->setCurrentIndex(e ? int(e->exerciseType) : 0);
  const int scale = int(TLegFields::maxRatioItems().indexOf(QString::number(e ? e->maxLevelRatioDisplay : 100)));
  // A scale that is not among the items falls back to the first one.
  editorCombo(control("cbEditorMaxRatio"))->setCurrentIndex(std::max(0, scale));
  filling = false;
  // Must come after the scale was set above, because it reads the scale from that combo.
  updateEditorUnitControls();
}

void TEditorPage::displayRideLegs() {
  if (hooks.displayRideLegs) hooks.displayRideLegs();
}

void TEditorPage::btEditorStartImageClick() {
  if (!hooks.openFileDialog) return;
  auto* edit = qobject_cast<QLineEdit*>(control("eEditorStartImage"));
  const TStartImageSources sources = hooks.startImageSources ? hooks.startImageSources() : TStartImageSources{};
  const TExercise* e = ops.workout();
  const QString folder = TEditorStartImage::startFolder(edit->text(), sources.playList2First,
                                                        e ? e->filename : QString(), sources.folders);
  const QString chosen = TEditorStartImage::chosenPath(
      hooks.openFileDialog(TEditorStartImage::dialogTitle(), folder, TFileUtils::getImageExtensionsForOpenDlg()));
  // Cancelled: the workout keeps its image.
  if (chosen.isEmpty()) return;
  edit->setText(chosen);
  mlog::info("btEditorStartImageClick: " + chosen);
  // setText emits no textEdited, so the change is marked by hand. The workout itself gets the path
  // when it is saved.
  setChanged(true);
}

void TEditorPage::showStartImage(const QString& file) {
  auto* edit = qobject_cast<QLineEdit*>(control("eEditorStartImage"));
  edit->setText(file);
  edit->setCursorPosition(0);
  setChanged(true);
}

// Copies the fields into the workout, which happens on Save; until then typed text lives just in
// the controls. A combo without a choice has index -1 and counts as its first item.
void TEditorPage::takeWorkoutFields(TExercise& e) const {
  e.name = qobject_cast<QLineEdit*>(control("eEditorName"))->text();
  e.author = qobject_cast<QLineEdit*>(control("eEditorAuthor"))->text();
  e.comment = qobject_cast<QLineEdit*>(control("eEditorComment"))->text();
  e.startImage = qobject_cast<QLineEdit*>(control("eEditorStartImage"))->text();
  e.exerciseLevel = TExerciseLevel(std::max(0, editorCombo(control("cbEditorLevel"))->currentIndex()));
  e.exerciseType = TExerciseType(std::max(0, editorCombo(control("cbEditorType"))->currentIndex()));
  const int scale = editorCombo(control("cbEditorMaxRatio"))->currentText().toInt();
  // A text that is no number reads as 0, and the workout then keeps its former scale.
  if (scale > 0) e.maxLevelRatioDisplay = scale;
}

// Rebuilds the list of targets and the label for the current unit. The scale comes from the combo
// and not from the workout, so a newly chosen one counts before it is saved.
void TEditorPage::updateEditorUnitControls() {
  const TTargetContext c = targetContext();
  bool rider2 = false;
  const int ftp = hooks.ftp ? hooks.ftp(rider2) : 0;
  auto* ratio = editorCombo(control("cbLegRatio"));
  // Clearing the combo also wipes its edit field, so the text is kept and put back after the new
  // items are in.
  const QString kept = ratio->currentText();
  const QSignalBlocker block(ratio);
  ratio->clear();
  const int max = editorCombo(control("cbEditorMaxRatio"))->currentText().toInt();
  // With an unknown FTP of 0 the list is computed for 240, so there are choices in any case.
  ratio->addItems(TLegFields::ratioItems(c.run, c.ratio, max, ftp > 0 ? ftp : 240));
  ratio->setEditText(kept);
  QString label;
  if (c.run) label = c.ratio ? translation::get(1096, "Author/max %FTPa") : translation::get(1286, "Author/max Tempo");
  else label = c.ratio ? translation::get(1096, "Author/max %FTP") : translation::get(1286, "Author/max Watt");
  qobject_cast<QLabel*>(control("lEditorAuthor"))->setText(label);
}

void TEditorPage::workoutLoaded() {
  // Must happen first: ops.edit still points into the workout shown before, and the calls below
  // may not use it.
  ops.edit = {};
  introRow.reset();
  fillWorkoutFields();
  if (TExercise* e = ops.workout()) TLegFields::checkLegLevelRatio(*e, targetContext().run);
  // What was just loaded counts as stored, so Save is off and Upload on until the first edit.
  setChanged(false);
  exerciseToGrid(true, false);
}

// Refreshes just the comment and the author, so what the user has typed into the other fields and
// not yet saved is kept.
void TEditorPage::workoutFieldsChanged() {
  const TExercise* e = ops.workout();
  filling = true;
  qobject_cast<QLineEdit*>(control("eEditorComment"))->setText(e ? e->comment : QString());
  qobject_cast<QLineEdit*>(control("eEditorAuthor"))->setText(e ? e->author : QString());
  filling = false;
}

std::vector<TFormTexts::TRow> TEditorPage::formTextRows() {
  using P = TFormTexts::TProperty;
  // The captions repeat the numbers and texts used in createControls, so both places must be
  // changed together. lEditorAuthor is not listed, because its text depends on the unit and
  // updateEditorUnitControls sets it.
  std::vector<TFormTexts::TRow> rows = {
      {"lEditorName", P::text, 1019, "Name", {}},
      {"lEditorComment", P::text, 1025, "Comment", {}},
      {"lEditorStartImange", P::text, 1097, "Start-Image", {}},
      {"lEditorLoop", P::text, 1565, "Increase/decrease loops of the sequence", {}},
      {"cbEditorSkipFirstLeg", P::text, 1568, "skip first leg", {}},
      {"cbEditorSkipLastLeg", P::text, 1569, "skip last leg", {}},
      {"lEditorSeqLeg", P::text, 1571, "Help", {}},
      // The playlists' buttons beside the grid (applied once the controls exist).
      {"btEditorPlaylist1AddPause", P::text, 1098, "+Pause", {}},
      {"btEditorPlaylist2AddPause", P::text, 1098, "+Pause", {}},
      {"btEditorPlaylist2AdjustStart", P::text, 1100, "*Start", {}},
  };
  // The hints share all but three fields, so they stand in a short table; the loop after it turns
  // each into a full row behind the captions.
  const struct {
    const char* control;
    int number;
    const char* text;
  } hints[] = {
      {"sgExercise", 7316, "The segments of the workout as they are ridden; click one to edit it."},
      {"eEditorName", 7320, "The name of the workout."},
      {"eEditorStartImage", 7321, "The picture shown when the workout starts."},
      {"cbEditorLevel", 7323, "For whom the workout is meant."},
      {"cbEditorType", 7324, "The kind of training of the workout."},
      {"eEditorComment", 7325, "A description of the workout."},
      {"btEditorSave", 7327, "Save the workout."},
      {"btEditorUpload", 7318, "Upload the workout to the cloud."},
      {"eEditorSeqName", 7329, "The name of the sequence."},
      {"eEditorAuthor", 7330, "The author of the workout."},
      {"cbEditorMaxRatio", 7331, "The top of the workout chart's scale."},
      {"cbLegSequence", 7332, "The sequence of the segment."},
      {"cbEditorSeqLoops", 7333, "How often the sequence is repeated; \"-\" leaves out its last segment in the last round."},
      {"btEditorSeqNew", 7334, "Add a new sequence behind this one."},
      {"btEditorSeqDelete", 7335, "Delete this sequence with all its segments."},
      {"btEditorSeqUnloop", 7336, "Turn the repetitions of this sequence into single segments."},
      {"btLegClear", 7337, "Delete all segments and sequences."},
      {"eEditorSeqComment", 7339, "A comment on the sequence."},
      {"eLegPosition", 7340, "The position shown while the segment is ridden."},
      {"eLegComment", 7341, "The comment shown while the segment is ridden."},
      {"cbLegLevel", 7342, "The training zone of the segment."},
      {"cbLegRPM", 7343, "The target cadence of the segment."},
      {"cbLegRatio", 7344, "The target of the segment: e.g. 60, a ramp 50-60, 200/90s or 200/85m."},
      {"cbLegBPMMin", 7345, "The lowest heart rate of the segment, in % of your maximum."},
      {"cbLegBPMmax", 7346, "The highest heart rate of the segment, in % of your maximum."},
      {"teLegDuration", 7347, "The duration of the segment."},
      {"btLegNew", 7312, "Add a segment behind the selected one."},
      {"btLegDelete", 7313, "Delete the selected segment."},
      {"btLegFillToPlaylist", 7350, "Add segments until the workout is as long as the playlist."},
      {"btLegDownToNextEnd", 7348, "The segment ends where the next playlist entry ends."},
      {"btLegToNextEnd", 7349, "The segment grows until the next playlist entry ends."},
      {"btEditorAutoMusic", 7317, "Fill the music playlist with songs that suit the segments' cadence."},
      {"teEditorPlaylist1Start", 7352, "Where in the file the selected song starts."},
      {"teEditorPlaylist1Duration", 7353, "How long the selected song plays."},
      {"teEditorPlaylist2Start", 7354, "Where in the file the selected video starts."},
      {"teEditorPlaylist2Duration", 7355, "How long the selected video plays."},
      {"btEditorPlaylist2DownToNextEnd", 7356, "The video ends where the next song ends."},
      {"btEditorPlaylist2ToNextEnd", 7357, "The video plays on until the next song ends."},
      {"btEditorPlaylist2AdjustStart", 7358, "The video continues where its earlier entry stopped."},
      {"btEditorPlaylist1AddPause", 7359, "Add a pause to the music playlist."},
      {"btEditorPlaylist2AddPause", 7360, "Add a pause to the video playlist."},
      {"btEditorPlaylist1Delete", 7361, "Delete the selected song from the playlist."},
      {"btEditorPlaylist1Clear", 7362, "Empty the music playlist."},
      {"btEditorPlaylist2Delete", 7363, "Delete the selected video from the playlist."},
      {"btEditorPlaylist2Clear", 7364, "Empty the video playlist."},
      {"btLegMerge", 7351, "Join the next segment to the selected one."},
      {"btEditorLoopPlus", 7391, "One repetition more."},
      {"btEditorLoopMinus", 7392, "One repetition less."},
      {"btEditorPrevSeq", 7393, "Edit the previous sequence."},
      {"btEditorNextSeq", 7394, "Edit the next sequence."},
      {"cbEditorSkipFirstLeg", 7395, "Leave out the first segment in the first round."},
      {"cbEditorSkipLastLeg", 7396, "Leave out the last segment in the last round."},
  };
  for (const auto& hint : hints) rows.push_back({hint.control, P::hint, hint.number, hint.text, {}});
  return rows;
}

// ---- edits --------------------------------------------------------------------------------

void TEditorPage::structureChanged(bool selectFirstRow) {
  // For changes to the set, order or length of the legs: the grid is always rebuilt. The ride's
  // rows are not left to refreshEditor, which skips them in a workout without legs; the direct
  // call below redraws them after the last leg was deleted too.
  refreshEditor(true, true, !selectFirstRow, false, selectFirstRow);
  if (hooks.displayRideLegs) hooks.displayRideLegs();
  setChanged(true);
  if (hooks.updateTrainingTargetLevels) hooks.updateTrainingTargetLevels();
}

// For a new value in the edited leg. Unlike structureChanged it first tells the ride port which
// leg has new targets. With rebuild false just the leg's row is written, unless its sequence
// repeats and shows it in several rows.
void TEditorPage::legValueChanged(bool rebuild) {
  ops.ridePort().legTargetsChanged(ops.edit.leg);
  refreshEditor(true, rebuild, true, false, false);
  if (hooks.displayRideLegs) hooks.displayRideLegs();
  setChanged(true);
  if (hooks.updateTrainingTargetLevels) hooks.updateTrainingTargetLevels();
}

void TEditorPage::btLegNewClick(bool newSequence) {
  TLegOperations::TNewLeg request;
  request.newSequence = newSequence;
  request.playlistSeconds = hooks.playListSeconds ? hooks.playListSeconds() : 0;
  const TTargetContext c = targetContext();
  bool rider2 = false;
  request.defaultTarget = TLegFields::defaultTarget(c.run, c.ratio, hooks.ftp ? hooks.ftp(rider2) : 0);
  request.run = c.run;
  TLeg* leg = ops.addLeg(request);
  // No leg was added, so nothing is redrawn and the workout does not count as changed.
  if (leg == nullptr) return;
  leg->comment.clear();
  structureChanged();
}

// The hook's zoom goes before the adapter's. Zero or a negative value becomes 1, since widths and
// heights are multiplied by it and the grid would collapse.
double TEditorPage::gridZoom() const {
  const double zoom = hooks.zoom ? hooks.zoom() : adapter.zoom();
  return zoom > 0 ? zoom : 1.0;
}

void TEditorPage::showIntroRow(const QString& text, QColor background, QColor font) {
  // Only under the single leg of a new workout.
  if (grid.rowCount() != 1) return;
  // The workout is remembered with the text, so that exerciseToGrid can place the row again after
  // a rebuild or drop it when another workout is shown.
  introRow = TIntroRow{ops.workout(), text, background, font};
  placeIntroRow();
  sgExercise->selectRow(0);
}

void TEditorPage::placeIntroRow() {
  grid.insertRowCopies(0, 1);
  // The new row starts as a copy of the leg's row, including its hidden key. With the key emptied,
  // a click on the introduction selects no leg.
  for (int c = 0; c < TEditorRow::kColumns; ++c) grid.setCell(1, c, {});
  grid.setCell(1, 0, introRow->text);
  grid.setRowColour(1, introRow->background);
  grid.setTextColour(introRow->font);
  const int header = sgExercise->horizontalHeader()->height();
  const int first = sgExercise->rowHeight(0);
  // Fills the grid down to its bottom, with 5 pixels left over: a grid of 600 with a header of 25
  // and a first row of 60 gives 510. It is never lower than the first row.
  const int height = std::max(first, sgExercise->height() - header - first - 5);
  grid.setRowHeight(1, height);
  sgExercise->setRowHeight(1, height);
  // One cell across all columns lets the text wrap over the grid's full width. The next rebuild
  // removes the span, or it would cover a leg's row.
  sgExercise->setSpan(1, 0, 1, TEditorRow::kColumns);
  sgExercise->setWordWrap(true);
}

void TEditorPage::sgExerciseRowDragged(int fromRow, int toRow) {
  if (ops.dropRow(fromRow, toRow)) structureChanged();
}

void TEditorPage::btLegDeleteClick() {
  // While legs remain, the row of ops.edit is selected again; after the last one there is no such
  // row to look for.
  if (ops.deleteLeg()) structureChanged(!ops.hasLegs());
}

void TEditorPage::btLegMergeClick() {
  if (ops.mergeLeg()) structureChanged();
}

void TEditorPage::btLegClearClick() {
  ops.clearAll();
  structureChanged(true);
}

void TEditorPage::btLegFillToPlaylistClick() {
  if (!hooks.playListParts) return;
  if (ops.fillToPlaylist(hooks.playListParts()) > 0) structureChanged();
}

void TEditorPage::btEditorLoopClick(int delta) {
  const bool first = qobject_cast<QCheckBox*>(control("cbEditorSkipFirstLeg"))->isChecked();
  const bool last = qobject_cast<QCheckBox*>(control("cbEditorSkipLastLeg"))->isChecked();
  if (ops.changeLoops(delta, first, last)) structureChanged();
}

void TEditorPage::cbEditorSkipChange(bool first, bool checked) {
  if (filling) return;
  if (first ? ops.setSkipFirstLeg(checked) : ops.setSkipLastLeg(checked)) structureChanged();
}

void TEditorPage::cbEditorSeqLoopsExit() {
  auto* loops = editorCombo(control("cbEditorSeqLoops"));
  // Item 0 and an empty choice are not loop counts, so they are ignored.
  if (loops->currentIndex() <= 0) return;
  // If the choice is refused, the controls are filled from the sequence again, so the combo does
  // not show a number of loops the sequence does not have.
  if (ops.applyLoopItem(loops->currentText())) structureChanged();
  else fillSequenceControls();
}

void TEditorPage::btEditorPrevSeqClick(int delta) {
  // Moving to another sequence edits nothing, so the display is refreshed without marking a
  // change.
  if (ops.stepSequence(delta)) refreshEditor(true, true, true, false, false);
}

void TEditorPage::btEditorSeqDeleteClick() {
  if (ops.deleteSequence()) structureChanged(!ops.hasLegs());
}

void TEditorPage::btEditorSeqUnloopClick() {
  if (ops.unrollSequence()) structureChanged();
}

void TEditorPage::cbLegLevelExit() {
  TLeg* leg = ops.edit.leg;
  const int index = editorCombo(control("cbLegLevel"))->currentIndex();
  // activated also comes when the item already shown is chosen again, which must not count as a
  // change.
  if (leg == nullptr || index < 0 || index == int(leg->legLevel)) return;
  leg->legLevel = TLegLevel(index);
  legValueChanged(false);
}

void TEditorPage::cbLegRatioExit() {
  if (filling || ops.edit.leg == nullptr) return;
  const QString text = editorCombo(control("cbLegRatio"))->currentText();
  if (!TLegFields::applyTypedTarget(*ops.edit.leg, text, targetContext())) return;
  if (TExercise* e = ops.workout()) TLegFields::checkLegLevelRatio(*e, targetContext().run);
  legValueChanged(true);
}

void TEditorPage::cbLegRatioClosePopup(int index) {
  auto* ratio = editorCombo(control("cbLegRatio"));
  // The last item is no target but switches the unit: in a list of 12 it is index 11. Items added
  // to the list must therefore go before it.
  if (index == ratio->count() - 1) {
    // The unit switch: the workout's targets now mean the other unit.
    TExercise* e = ops.workout();
    if (e == nullptr) return;
    // Just the flag is switched here. The legs keep their numbers until convertLegs recalculates
    // them, which is why the question is asked below, and asked just when the FTP needed for it is
    // known.
    e->ratioExercise = !e->ratioExercise;
    setChanged(true);
    updateEditorUnitControls();
    exerciseToGrid(false, true);
    if (hooks.displayExercise) hooks.displayExercise();
    bool rider2 = false;
    const int ftp = hooks.ftp ? hooks.ftp(rider2) : 0;
    if (ftp > 0 && hooks.askQuestion) {
      const TUnitQuestion q =
          TLegFields::unitQuestion(!e->ratioExercise, targetContext().run, ftp, targetContext().metric, rider2);
      hooks.askQuestion(q.text, q.code);
    }
    return;
  }
  // Item 0 is not a target, and without an edited leg there is nothing to set.
  if (index <= 0 || ops.edit.leg == nullptr) return;
  if (!TLegFields::applyChosenTarget(*ops.edit.leg, ratio->itemText(index), targetContext())) return;
  if (TExercise* e = ops.workout()) TLegFields::checkLegLevelRatio(*e, targetContext().run);
  legValueChanged(false);
}

// Code 81 sets rider2, so the FTP is asked for with that flag; the other direction uses 83 in the
// same way.
void TEditorPage::convertLegsRatioToWatt(int code) { convertLegs(true, code == 81); }

void TEditorPage::convertLegsWattToRatio(int code) { convertLegs(false, code == 83); }

// Recalculates the targets of the whole workout between percentages and absolute values. If
// nothing was converted, the display stays untouched.
void TEditorPage::convertLegs(bool toAbsolute, bool rider2) {
  TExercise* e = ops.workout();
  const int ftp = hooks.ftp ? hooks.ftp(rider2) : 0;
  const bool run = targetContext().run;
  if (e == nullptr) return;
  if (!(toAbsolute ? TLegFields::convertRatioToWatt(*e, ftp, run) : TLegFields::convertWattToRatio(*e, ftp, run)))
    return;
  // The workout's fields are filled again because the scale of the chart is one of them and shows
  // in the same unit as the targets.
  fillWorkoutFields();
  // The conversion concerns every leg, so the port is told about the one being ridden, not the one
  // being edited.
  ops.ridePort().legTargetsChanged(ops.ridePort().state().curLeg);
  refreshEditor(true, true, true, true, false);
}

void TEditorPage::cbLegRPMExit() {
  if (filling || ops.edit.leg == nullptr) return;
  if (!TLegFields::applyCadence(*ops.edit.leg, editorCombo(control("cbLegRPM"))->currentText())) return;
  ops.ridePort().legTargetsChanged(ops.edit.leg);
  // The cadence needs no new chart and no new row heights, so neither is asked for. That also
  // means the change has to be marked by hand below.
  refreshEditor(false, false, false, false, false);
  setChanged(true);
}

void TEditorPage::cbLegBPMExit(bool minimum) {
  TLeg* leg = ops.edit.leg;
  auto* box = editorCombo(control(minimum ? "cbLegBPMMin" : "cbLegBPMmax"));
  // Item 0 is the caption, so choosing it leaves the leg's limit as it is.
  if (leg == nullptr || box->currentIndex() <= 0) return;
  const int value = box->currentText().toInt();
  if (!(minimum ? TLegFields::applyBpmMin(*leg, value) : TLegFields::applyBpmMax(*leg, value))) return;
  fillLegControls();
  legValueChanged(false);
}

void TEditorPage::teLegDurationExit() {
  if (filling || ops.edit.leg == nullptr) return;
  const QTime time = qobject_cast<QTimeEdit*>(control("teLegDuration"))->time();
  if (!ops.setLegDuration(QTime(0, 0).secsTo(time))) return;
  structureChanged();
}

void TEditorPage::eLegTextExit(bool position) {
  TLeg* leg = ops.edit.leg;
  if (filling || leg == nullptr) return;
  const QString text = qobject_cast<QLineEdit*>(control(position ? "eLegPosition" : "eLegComment"))->text();
  QString& field = position ? leg->position : leg->comment;
  // Without this test, merely passing through the field would mark the workout as changed.
  if (text == field) return;
  field = text;
  (position ? leg->positionTrans : leg->commentTrans).setText(text, QString());
  setChanged(true);
  refreshEditor(false, false, false, false, false);
}

void TEditorPage::eEditorSeqTextExit(bool name) {
  TSequence* seq = ops.edit.seq;
  if (filling || seq == nullptr) return;
  const QString text = qobject_cast<QLineEdit*>(control(name ? "eEditorSeqName" : "eEditorSeqComment"))->text();
  QString& field = name ? seq->name : seq->comment;
  if (text == field) return;
  field = text;
  // Just refreshes the display; the change was already marked while typing, through textEdited.
  refreshEditor(false, false, false, false, false);
}

void TEditorPage::lEditorSeqLegClick() {
  if (!hooks.showInfo) return;
  hooks.showInfo(translation::get(
      2322,
      "A workout basically consists of consecutive segments.|You can create, delete, change and adjust the order "
      "of all of these on the right-hand side.||A segment has at least a duration and a target watts/target "
      "watts ratio (percentage of your personal FTP).|Especially if you want to train with music, the target "
      "cadence (RPM) is still interesting|and you can also enter a target heart rate (BPM).||In addition, "
      "training can also consist of several sequences, each of which consists of one or more segments.|The "
      "advantage of a sequence is that you can set the number of repetitions for the segments.|A typical setup "
      "would be e.g. first a warm-up sequence with one segment,|then a main part as a second sequence with "
      "consecutive loading and unloading segments with a number of repetitions|and then the cool-down as the "
      "third one-segment sequence.|You set the sequences on the left side of the dialog.||You can also view all "
      "media files on the left and add them to the workout playlist.|You have two playlists, a playlist with "
      "audio or video content with sound and a playlist with video content (or photos) without sound.|So you can "
      "play route videos and music videos or music files side by side.||If you want to enter an increasing load "
      "for a segment, enter \"50-60\" in the input field, for example,|then the resistance increases steadily "
      "from 50% of your FTP to 60%. You can of course also enter \"60-50\" for a descending ramp.|Likewise, you "
      "can enter \"90s\" then the resistance is 90% of your 5 second max and at \"90m\" the resistance is 90% of "
      "your 1 minute max.|For this to work, the 5-second and 1-minute maximums must be entered in the user "
      "profile.|"));
}

void TEditorPage::btEditorSaveClick() {
  TExercise* e = ops.workout();
  if (e == nullptr || !hooks.save) return;
  // The fields reach the workout here, before the save hook runs, so the hook must be given the
  // workout and not read the controls.
  takeWorkoutFields(*e);
  TLegFields::checkLegLevelRatio(*e, targetContext().run);
  // If saving fails, the mark stays and Save remains enabled for another try.
  if (hooks.save(*e)) setChanged(false);
}

// ---- IEditorPort --------------------------------------------------------------------------

bool TEditorPage::legCommentPending() const {
  // True while the comment field holds text that has not reached the leg yet, because its exit has
  // not run. A hidden field does not count.
  const auto* edit = qobject_cast<QLineEdit*>(control("eLegComment"));
  return ops.edit.leg && edit->isVisible() && edit->text() != ops.edit.leg->comment;
}

// Runs the field's exit by hand, for a caller that cannot wait until the field is left. It does
// nothing if the text is unchanged.
void TEditorPage::commitLegComment() { eLegTextExit(false); }

// The port counts the grid's leg rows from 0 (the chart's leg index).
int TEditorPage::topRow() const { return std::max(0, sgExercise->rowAt(0)); }

int TEditorPage::visibleRowCount() const {
  // An estimate, since it divides by the standard row height while the rows differ: a view of 600
  // pixels at 30 per row gives 20. It is at least 1, so callers can divide or step by it.
  const int height = std::max(1, sgExercise->verticalHeader()->defaultSectionSize());
  return std::max(1, sgExercise->viewport()->height() / height);
}

// Moves just the highlight, without emitting the view's signals; ops.edit stays where it was.
// cellClick is the call that also changes the edited leg. Rows count from 0 here.
void TEditorPage::selectRow(int row) {
  const QSignalBlocker block(sgExercise);
  sgExercise->selectRow(row);
}

void TEditorPage::cellClick(int /*column*/, int row) { sgExerciseCellClick(row + 1); }

void TEditorPage::setTopRow(int row) {
  // A row outside the grid is ignored, and the view stays where it is.
  if (row >= 0 && row < grid.rowCount()) sgExercise->scrollTo(grid.index(row, 0), QAbstractItemView::PositionAtTop);
}

void TEditorPage::setLegFillToPlaylistEnabled(bool enabled) {
  // Passing false has no effect. The button is switched off in refreshEditor, when a workout
  // without legs is at least as long as the playlist.
  if (enabled) control("btLegFillToPlaylist")->setEnabled(true);
}

void TEditorPage::displayLegEditor(int seqNr, int loopNr, int legNr) {
  // Shows a leg in the controls without touching the grid's selection or the buttons. A position
  // that cannot be selected leaves the controls as they are.
  if (!ops.select(seqNr, loopNr, legNr)) return;
  fillLegControls();
}
