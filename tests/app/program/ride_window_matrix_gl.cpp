// Every page the side menu and the tabs reach, through the real program's
// window, in every cell of the matrix a rider can set: three window sizes,
// zoom 100 and 150, the "Dark" and the "Light" style. In each cell each
// page is opened as the rider opens it (its menu entry, its tab, its
// button), laid out by the program's own resize chain, and checked: every
// placed control inside its parent and the window, only the declared
// overlaps (a text laid over a control in front of it), the style's fills
// behind the panels it fills, dark text fields in the dark look, fonts of
// at least 5 px, captions that fit (and the texts whose
// room the layout reckons: the BMI line, the legs grid's cells), every shown
// grid header's captions, choice's item and edit's text whole, labels
// whose text their rectangle holds (a wrapped one its lines' height), texts
// and ticks that stand out from what is drawn behind them, a tab bar of equal
// tabs that share the tab control and carry their captions whichever pages
// were opened before, a page that fits its width (no panel scrolling across,
// the performance grid's texts whole in their columns; where its page scrolls
// across, no grid's last row under the bar), and a second and a
// third re-layout that change nothing. Each page and cell is saved as a
// screenshot into one folder with an index page for a reviewer; the test
// fails on the invariants, never on pixels.

#include "contrast_checks.h"
#include "group_chat_session.h"
#include "label_room_checks.h"
#include "ride_window_rig.h"
#include "route_setup.h"
#include "web_view_frames.h"
#include "window_relayout.h"
#include "../layout/window_invariants.h"

#include "app/layout/editor_page_layout.h"
#include "app/layout/main_layout.h"
#include "media/playlist_grid_rows.h"
#include "ui/button_looks.h"
#include "ui/grid_model.h"
#include "ui/style_colours.h"
#include "test_shot.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QSlider>
#include <QTableView>
#include <QTextStream>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_window_matrix_window {

RIDE_WINDOW_SCREENS("window_matrix");

namespace {

// The layout's clock: the system's plus the jumps the test makes, so that a
// re-layout the chain spaces by a second comes at once.
std::atomic<qint64> layoutClockJumps{0};
TMainLayout* mainLayout = nullptr;

struct TCell {
  QSize size;
  int zoom;  // percent
  QString style;
  QString name() const {
    return QString("%1x%2_%3_%4").arg(size.width()).arg(size.height()).arg(zoom).arg(style);
  }
};

const QSize kSizes[] = {QSize(1024, 600), QSize(1600, 900), QSize(3440, 1440)};
const int kZooms[] = {100, 150};
const char* const kStyles[] = {"Dark", "Light"};

// The cells in the order they run, the costliest change least often: a
// style switch restyles every control of the program (under the sanitizers
// it takes longer than laying out all pages of a cell), a new zoom lays out
// every page again, a new size only the window. So a style's cells run one
// after the other, and within a style a zoom's. The live switch between
// styles has its own test below.
std::vector<TCell> matrix() {
  std::vector<TCell> cells;
  for (const char* style : kStyles)
    for (int zoom : kZooms)
      for (const QSize size : kSizes) cells.push_back({size, zoom, style});
  return cells;
}

// The index page's place of a cell: by size, then zoom, then style.
int indexPlace(const QString& cellName) {
  int place = 0;
  for (const QSize size : kSizes)
    for (int zoom : kZooms)
      for (const char* style : kStyles) {
        if (TCell{size, zoom, style}.name() == cellName) return place;
        ++place;
      }
  return place;
}

// How a page went in one cell, for the index page.
struct TShot {
  QString page;
  QString cell;
  QString file{};  // empty: skipped
  QString note{};  // why skipped, or the known fault
  bool failed = false;
};
std::vector<TShot> shots;

QString matrixFolder() { return QStringLiteral(SPINDORA_SCREENS_DIR) + "/window_matrix"; }

// The chain lays the window out at once, as a second after its last
// re-layout; served until nothing waits in it.
void relayoutNow() { window_relayout::relayoutNow(*mainLayout, layoutClockJumps); }

void settle() { window_relayout::settle(*mainLayout, layoutClockJumps); }

// The tab shows within a few seconds; clicked as the rider clicks it.
bool openTab(const TWindowView& view, const char* page) {
  auto* tabs = view.find<QTabWidget>("TabControl");
  QWidget* widget = view.find<QWidget>(page);
  if (!tabs || !widget) return false;
  const int index = tabs->indexOf(widget);
  if (index < 0 || !waitUntil([&] { return tabs->isVisible() && tabs->isTabVisible(index); }, 2000)) return false;
  QTabBar* bar = tabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  return waitUntil([&] { return tabs->currentIndex() == index && widget->isVisible(); }, 5000);
}

QLabel* menuRow(const TWindowView& view, const QString& entry) {
  for (QLabel* label : view.window.findChildren<QLabel*>())
    if (label->objectName().startsWith("menuLabel") && label->text() == entry)
      return view.find<QLabel>("menuRow" + label->objectName().mid(QStringLiteral("menuLabel").size()));
  return nullptr;
}

bool menuShows(const TWindowView& view, const QString& entry) {
  QLabel* row = menuRow(view, entry);
  return row && row->isVisible();
}

bool openMenu(const TWindowView& view, const QString& entry) {
  for (QLabel* label : view.window.findChildren<QLabel*>()) {
    if (!label->objectName().startsWith("menuLabel") || label->text() != entry) continue;
    auto* row = view.find<QLabel>("menuRow" + label->objectName().mid(QStringLiteral("menuLabel").size()));
    if (!row || !waitUntil([row] { return row->isVisible(); }, 5000)) return false;
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    return true;
  }
  return false;
}

bool shows(const TWindowView& view, const char* panel) {
  auto* widget = view.find<QWidget>(panel);
  return widget && waitUntil([widget] { return widget->isVisible(); }, 5000);
}

bool clickButton(const TWindowView& view, const char* name) {
  auto* button = view.find<QAbstractButton>(name);
  if (!button || !waitUntil([button] { return button->isVisible() && button->isEnabled(); }, 5000)) return false;
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  return true;
}

bool tabShows(const TWindowView& view, const char* page) {
  auto* tabs = view.find<QTabWidget>("TabControl");
  QWidget* widget = view.find<QWidget>(page);
  return tabs && widget && tabs->isVisible() && tabs->isTabVisible(tabs->indexOf(widget));
}

// A page beside the ride screen: its tab, shown with the ride screen's
// (the side menu's entry to it shows while the rider is elsewhere). Right
// after a workout was chosen its ride panel shows on the workouts page and
// the menu offers no entry back yet: a page entry of the menu offers it.
bool openRideTab(const TWindowView& view, const char* page, const QString& entry = "to training") {
  if (!tabShows(view, page) && !menuShows(view, entry) && !openMenu(view, "Workouts")) return false;
  if (!tabShows(view, page) && !openMenu(view, entry)) return false;
  return openTab(view, page);
}

// A new workout as the rider starts one: "Create new workout" on the
// workouts page, the first choice of the editor's selector.
bool createNewWorkout(const TWindowView& view) {
  if (!openMenu(view, "Workouts") || !clickButton(view, "btExerciseNew") || !shows(view, "pEditorSelector"))
    return false;
  return clickButton(view, "btEditorERG") && shows(view, "tiEditor");
}

// The editor's mode as the rider switches it with its mode button; the
// editor shows the chosen workout's legs, reached by its tab beside the
// ride's (through "to editor" when the menu offers it, else "to training"),
// or through "Create new workout" where no workout is chosen.
bool editorInMode(const TWindowView& view, bool pro) {
  const bool backToEditor = tabShows(view, "tiEditor") || menuShows(view, "to editor");
  if (!(backToEditor ? openRideTab(view, "tiEditor", "to editor") : openRideTab(view, "tiEditor")) &&
      !createNewWorkout(view))
    return false;
  if (!shows(view, "tiEditor")) return false;
  auto proShown = [&] {
    auto* author = view.find<QWidget>("eEditorAuthor");
    return author && author->isVisible();
  };
  // The mode button stands twice, in the music and in the sequence panel;
  // the rider clicks the one that shows.
  if (proShown() != pro) {
    auto* sequence = view.find<QWidget>("pEditorSequence");
    if (!clickButton(view, sequence && sequence->isVisible() ? "btEditorProMode2" : "btEditorProMode")) return false;
  }
  return waitUntil([&] { return proShown() == pro; }, 5000);
}

// The editor's page in the mode the rider switched to shows from its top:
// its scroll area did not follow the focus down the page when the switch
// hid the clicked mode button, the header rows stand in the view.
void editorShowsItsTop(const TWindowView& view) {
  auto* scroll = view.find<QScrollArea>("sbEditor");
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0) << "the editor's page opens scrolled down";
}

// The legs grid keeps its columns' least width where the room beside the
// left column allows: beside the professional editor's lists (which give
// way down to their narrow width) and beside the simple panel over empty
// lists (which gives way down to its least width).
void legsGridKeepsItsColumns(const TGeometryStore& store) {
  const bool list1 = store.contains("sgEditorPlayList") && store.visible("sgEditorPlayList");
  const bool simple = store.contains("pEditorSimple") && store.visible("pEditorSimple");
  if (list1 == simple) return;  // the simple editor beside filled lists: a third each
  const float room = store.width("rEditor") - store.x("sgExercise");
  const float reserve =
      list1 ? 2 * TEditorPageDesign::narrowListWidth : TEditorPageDesign::simplePanelLeastWidth;
  EXPECT_GE(store.width("sgExercise") + 0.5f, std::min(TEditorPageDesign::legsGridLeastWidth, room - reserve))
      << "the legs grid is " << store.width("sgExercise") << " wide beside "
      << (list1 ? "lists of " + std::to_string(store.width("sgEditorPlayList"))
                : "a simple panel of " + std::to_string(store.width("pEditorSimple")));
}

// The editor shows the chosen ramp's three legs, and where a third of the
// room beside its left column holds a playlist's columns, the playlist
// shows them all without scrolling across (on a narrower page it scrolls
// to its last columns).
void editorShowsTheLegsAndWholeLists(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(editorShowsItsTop(view));
  auto* legs = view.find<QTableView>("sgExercise");
  ASSERT_NE(legs, nullptr);
  ASSERT_GE(legs->model()->rowCount(), 3) << "the editor shows no legs";
  const char* const numbers[] = {"1-1", "2-1", "2-2"};
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(legs->model()->index(row, 0).data().toString(), numbers[row]) << "leg row " << row;
  const TGeometryStore& store = mainLayout->store();
  if (!store.contains("rEditor") || !store.contains("pEditorMusic")) return;
  ASSERT_NO_FATAL_FAILURE(legsGridKeepsItsColumns(store));
  const float room = store.width("rEditor") - store.x("pEditorMusic") - store.width("pEditorMusic") - 5;
  const bool pro = view.find<QWidget>("eEditorAuthor") && view.find<QWidget>("eEditorAuthor")->isVisible();
  // The leg's duration edit keeps its own width on the professional page.
  if (pro) EXPECT_FLOAT_EQ(store.width("teLegDuration"), TEditorPageDesign::legDurationWidth);
  // On the simple panel's duration line: a cell of at least 80, else two and
  // their gap, never narrower than 80, right of its label.
  if (!pro && store.parent("teLegDuration") == "pEditorSimple") {
    const float cell = store.width("btSEMinMinus60");
    EXPECT_FLOAT_EQ(store.width("teLegDuration"), cell >= 80 ? cell : std::max(80.0f, 2 * cell + 5));
    EXPECT_GE(store.x("teLegDuration"), store.x("lSEMin") + store.width("lSEMin"));
  }
  // The professional editor's lists leave the legs grid its columns first.
  const float share = pro ? std::max(TEditorPageDesign::narrowListWidth,
                                     std::min(room / 3, (room - TEditorPageDesign::legsGridLeastWidth) / 2))
                          : room / 3;
  for (const bool second : {false, true}) {
    const QString name = second ? "sgEditorPlayList2" : "sgEditorPlayList";
    auto* list = view.find<QTableView>(name);
    if (!list || !list->isVisible() || !store.contains(name)) continue;
    if (share < TPlayListGridRows::leastGridWidth(second, true, false)) continue;
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible())
        << name.toStdString() << " scrolls across though it is " << store.width(name) << " wide";
  }
}

// The info panel of the bundled ramp workout, opened with a click on its
// row's name and closed with the panel's close button.
bool openWorkoutInfo(const TWindowView& view) {
  if (!openMenu(view, "Workouts")) return false;
  auto* grid = view.find<QTableView>("sgExercises");
  if (!grid || !waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Ramp and climb") >= 0; }, 5000))
    return false;
  const QModelIndex name = grid->model()->index(gridRow(*grid, "Ramp and climb"), kColName);
  grid->scrollTo(name);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(name).center());
  return true;
}

bool hides(const TWindowView& view, const char* panel) {
  auto* widget = view.find<QWidget>(panel);
  return widget && waitUntil([widget] { return !widget->isVisible(); }, 5000);
}

// The rider's choice of the compressed view, ticked or unticked on the
// preferences page.
bool offerCompressedView(const TWindowView& view, bool on) {
  if (!openMenu(view, "Setup") || !shows(view, "tiPreferences")) return false;
  auto* box = view.find<QAbstractButton>("cbConfigShowCompressedView");
  if (!box || !box->isVisible()) return false;
  if (box->isChecked() == on) return true;
  // The ride's tabs follow the tick (the Common tab's "Save Config" only
  // writes the file).
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  return waitUntil([box, on] { return box->isChecked() == on; }, 2000);
}

// The ride screen on the Training tab, then a view of the side menu's
// (full screen, the split view) switched on; the same entry switches it off.
bool rideScreenIn(const TWindowView& view, const char* entry, const std::function<bool()>& shown) {
  return openRideTab(view, "tiTrainings") && openMenu(view, entry) && waitUntil(shown, 20000);
}

int heightBeforeSplit = 0;

// A page: its name in the screenshots, how the rider opens it (false: it
// cannot be reached), the panel that shows it, and the narrowest window it
// is laid out for (narrower cells are skipped with the reason).
struct TPage {
  QString name;
  std::function<bool(const TWindowView&)> open;
  const char* panel;
  int minWidth = 0;
  QString narrowNote{};
  // Both styles in every size; otherwise one style a size (the run's time
  // goes to the pages whose pictures and grids change most with it).
  bool bothStyles = false;
  // Why the program does not offer the page yet (empty: it does).
  QString unreachable{};
  // What the rider does to leave the view again (empty: the next page's
  // menu entry or tab leaves it).
  std::function<bool(const TWindowView&)> close{};
  // The cells the view is checked in (empty: all), and why not the others.
  std::function<bool(const TCell&)> inCell{};
  QString cellNote{};
  // The window fills the screen, its tab headers pushed above it.
  bool fullScreen = false;
  // What the page must show besides its panel.
  std::function<void(const TWindowView&)> expectShown{};
};

// Full screen: the ride panel on the window's own layout covers the tab
// headers under it whole; a pixel row of them below it shows as a strip.
void expectTabHeadersUnderTheRidePanel(const TWindowView& view) {
  auto* panel = view.find<QWidget>("pExercise");
  auto* tabs = view.find<QTabWidget>("TabControl");
  ASSERT_TRUE(panel && tabs);
  const QTabBar* bar = tabs->tabBar();
  if (!panel->isVisible() || !tabs->isVisible() || !bar->isVisible()) return;
  QWidget* window = panel->window();
  const int panelBottom = panel->mapTo(window, QPoint(0, panel->height())).y();
  const int barBottom = bar->mapTo(window, QPoint(0, bar->height())).y();
  EXPECT_LE(barBottom, panelBottom) << "the tab headers show " << barBottom - panelBottom
                                    << " px under the ride panel";
}

// Split view: the window is as low as the ride panel (its quick row
// inside it) as the re-layout leaves it: nothing of it cut, no empty band
// under it (a strip that shrank, a row counted twice).
void expectWindowEndsUnderTheRidePanel(const TWindowView& view) {
  auto* panel = view.find<QWidget>("pExercise");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->isVisible());
  QWidget* window = panel->window();
  const int bottom = panel->mapTo(window, QPoint(0, panel->height())).y();
  EXPECT_GE(window->height(), bottom) << "the window cuts the ride panel";
  // The window keeps 2 below the panel, at zoom 150 3, and a pixel of
  // rounding.
  const int band = window->height() - bottom;
  EXPECT_LE(band, 4)
      << "an empty band of " << band << " px under the ride panel";
}

// The check boxes' marks grow with the zoom as their captions do: a shown
// box's mark is at least as high as its caption's font (a mark kept at its
// 12 px of zoom 100 stood small beside a caption of 20), and it lies whole
// in its box (the start page's rider boxes).
void expectCheckMarksFitTheZoom(const TWindowView& view) {
  for (QCheckBox* box : view.window.findChildren<QCheckBox*>()) {
    if (!box->isVisible()) continue;
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect mark = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    EXPECT_TRUE(box->rect().contains(mark))
        << box->objectName().toStdString() << ": a mark of " << mark.width() << " px in a box of " << box->width();
    if (box->text().isEmpty()) continue;
    EXPECT_GE(mark.height(), QFontInfo(box->font()).pixelSize())
        << box->objectName().toStdString() << ": a mark of " << mark.height() << " px";
  }
}

// A page checked in one style a size: Dark at the small and the large
// size, Light at the middle one; a cell named in
// SPINDORA_WINDOW_MATRIX_CELLS (below) shows every page in its style.
bool styleChecked(const TPage& page, const TCell& cell) {
  const QStringList named = qEnvironmentVariable("SPINDORA_WINDOW_MATRIX_CELLS").split(',', Qt::SkipEmptyParts);
  return page.bothStyles || (cell.style == "Light") == (cell.size.width() == 1600) || named.contains(cell.name());
}

// The save/open panel's grid 5 in from the panel's left and right edges
// and 10 above its foot, its columns across its whole inside.
void expectSaveOpenGridFillsItsPanel(const TWindowView& view) {
  auto* panel = view.find<QWidget>("pSaveOpen");
  auto* grid = view.find<QTableView>("sgSaveOpen");
  ASSERT_TRUE(panel && grid && grid->isVisible());
  const double zoom = mainLayout->scale().zoom();
  const QRect placed(grid->mapTo(panel, QPoint(0, 0)), grid->size());
  const double margin = 5 * zoom;
  EXPECT_NEAR(placed.x(), margin, 1.5) << "the grid's left margin";
  EXPECT_NEAR(panel->width() - placed.x() - placed.width(), margin, 1.5) << "the grid's right margin";
  EXPECT_NEAR(panel->height() - placed.y() - placed.height(), 10 * zoom, 1.5) << "the grid's bottom margin";
  const int inside = grid->viewport()->width();
  EXPECT_EQ(grid->horizontalHeader()->length(), inside)
      << "the columns end " << inside - grid->horizontalHeader()->length() << " px before the grid's edge";
}

// The split view left with its menu entry, the window grown back, and the
// compressed view's offer taken back from the Training tab: how the rider
// leaves the split views that began on the compressed tab.
bool leaveSplitAndCompressedView(const TWindowView& view) {
  return openMenu(view, "Split-Mode") &&
         waitUntil([&view] { return view.window.height() >= heightBeforeSplit * 2 / 3; }, 20000) &&
         openRideTab(view, "tiTrainings") && offerCompressedView(view, false);
}

std::vector<TPage> pages() {
  const auto menuTab = [](const char* entry, const char* tab) {
    return [entry, tab](const TWindowView& v) { return openMenu(v, entry) && openTab(v, tab); };
  };
  return {
      {"start", [](const TWindowView& v) { return openMenu(v, "Startpage"); }, "pWizard", 0, {}, true,
       {}, {}, {}, {}, false, expectCheckMarksFitTheZoom},
      {"workouts", [](const TWindowView& v) { return openMenu(v, "Workouts"); }, "sgExercises"},
      {"workouts_info", openWorkoutInfo, "sgExercisesPanel", 0, {}, false, {},
       [](const TWindowView& v) { return clickButton(v, "iExercisesPanelClose") && hides(v, "sgExercisesPanel"); }},
      {"downloads",
       [](const TWindowView& v) { return openMenu(v, "Startpage") && clickButton(v, "btWizardDownloadCloud"); },
       "tiDownload"},
      {"rider", [](const TWindowView& v) { return openMenu(v, "Profile") && shows(v, "tiConnections"); },
       "tiConnections", 0, {}, false, {}, {}, {}, {}, false,
       // The riders' blocks fit the tab's width (on a narrow tab the
       // devices block, and a second rider's panel, stand lower): it never
       // scrolls sideways.
       [](const TWindowView& v) {
         expectCheckMarksFitTheZoom(v);
         auto* scroll = v.find<QScrollArea>("sbConnections");
         if (!scroll || !scroll->isVisible() || !scroll->widget()) return;
         EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width() + 1) << "the Rider tab scrolls sideways";
       }},
      {"zones", menuTab("Profile", "tiZones"), "tiZones"},
      {"watt_bpm", menuTab("Profile", "tiBPM"), "tiBPM"},
      {"bpm_table", menuTab("Profile", "tiBPM2"), "tiBPM2"},
      {"preferences", [](const TWindowView& v) { return openMenu(v, "Setup") && shows(v, "tiPreferences"); },
       "tiPreferences"},
      {"common", menuTab("Setup", "tiConfig"), "tiConfig"},
      {"audio", menuTab("Setup", "tiAudio"), "tiAudio"},
      {"browser_settings", menuTab("Setup", "tiBrowserConfig"), "tiBrowserConfig"},
      {"storage", menuTab("Setup", "tiStorage"), "tiStorage"},
      // The side menu offers Debug at the log level the run starts with
      // (the start file's, as the preferences' logging choice writes it).
      {"debug", [](const TWindowView& v) { return openMenu(v, "Debug"); }, "pDebug"},
      {"help", [](const TWindowView& v) { return openMenu(v, "Help"); }, "pHelp"},
      // The ride screen's training view: "to training" comes back to the
      // ride tab last open (the browser, the player), the rider then clicks
      // the Training tab.
      {"ride_screen", [](const TWindowView& v) { return openRideTab(v, "tiTrainings"); }, "pExercise", 0, {}, true,
       {}, {}, {}, {}, false,
       [](const TWindowView& v) {
         auto* tabs = v.find<QTabWidget>("TabControl");
         ASSERT_NE(tabs, nullptr);
         EXPECT_EQ(tabs->currentWidget(), v.find<QWidget>("tiTrainings")) << "the ride screen is not on its Training tab";
       }},
      // The ride screen's other three views: the ride panel on the
      // compressed tab (the rider ticks its preference first), full screen
      // and the split view.
      {"ride_compressed",
       [](const TWindowView& v) { return offerCompressedView(v, true) && openRideTab(v, "tiCompressedView"); },
       "tiCompressedView", 0, {}, false, {},
       [](const TWindowView& v) { return openTab(v, "tiTrainings") && offerCompressedView(v, false); },
       {}, {}, false,
       // The ride panel fills the compressed tab.
       [](const TWindowView& v) {
         auto* panel = v.find<QWidget>("pExercise");
         auto* page = v.find<QWidget>("tiCompressedView");
         ASSERT_TRUE(panel && page);
         EXPECT_TRUE(panel->isVisible() && page->isAncestorOf(panel)) << "the ride panel is not on the compressed tab";
       }},
      {"ride_full_screen",
       [](const TWindowView& v) {
         return rideScreenIn(v, "Video-Fullscreen on", [&v] { return v.window.isFullScreen(); });
       },
       "pExercise", 0, {}, false, {},
       [](const TWindowView& v) {
         return openMenu(v, "Video-Fullscreen on") && waitUntil([&v] { return !v.window.isFullScreen(); }, 20000);
       },
       // Full screen takes the X screen's size, the largest cell's.
       [](const TCell& cell) { return cell.size.width() == 3440; },
       "full screen fills the screen of 3440x1440: checked in that size's cells", true,
       expectTabHeadersUnderTheRidePanel},
      {"ride_split",
       [](const TWindowView& v) {
         heightBeforeSplit = v.window.height();
         return rideScreenIn(v, "Split-Mode", [&v] { return v.window.height() < heightBeforeSplit * 2 / 3; });
       },
       "pExercise", 0, {}, false, {},
       [](const TWindowView& v) {
         return openMenu(v, "Split-Mode") &&
                waitUntil([&v] { return v.window.height() >= heightBeforeSplit * 2 / 3; }, 20000);
       },
       {}, {}, false, expectWindowEndsUnderTheRidePanel},
      // The split view from the compressed tab: the window keeps the ride
      // panel as it stands above the pages, not as it filled the tab.
      {"ride_split_compressed",
       [](const TWindowView& v) {
         heightBeforeSplit = v.window.height();
         return offerCompressedView(v, true) && openRideTab(v, "tiCompressedView") && openMenu(v, "Split-Mode") &&
                waitUntil([&v] { return v.window.height() < heightBeforeSplit * 2 / 3; }, 20000);
       },
       "pExercise", 0, {}, false, {},
       leaveSplitAndCompressedView,
       [](const TCell& cell) { return cell.size.width() == 1600; },
       "the split from the compressed tab: checked in the middle size's cells", false,
       expectWindowEndsUnderTheRidePanel},
      // The split view from the Training tab the rider clicked after the
      // ride's pages opened on the compressed tab: a re-layout of the low
      // window keeps the ride panel in it.
      {"ride_split_after_compressed",
       [](const TWindowView& v) {
         heightBeforeSplit = v.window.height();
         return offerCompressedView(v, true) && openRideTab(v, "tiCompressedView") && openTab(v, "tiTrainings") &&
                openMenu(v, "Split-Mode") &&
                waitUntil([&v] { return v.window.height() < heightBeforeSplit * 2 / 3; }, 20000);
       },
       "pExercise", 0, {}, false, {},
       leaveSplitAndCompressedView,
       [](const TCell& cell) { return cell.size.width() == 1600; },
       "the split after the compressed tab: checked in the middle size's cells", false,
       expectWindowEndsUnderTheRidePanel},
      {"trainings", [](const TWindowView& v) { return openRideTab(v, "tiTrainings"); }, "tiTrainings"},
      // The save/open panel as the trainings tab's Open shows it in the
      // tab control's place; Cancel closes it and shows the tab again, with
      // the ride panel above it as it stood before the Open.
      {"save_open",
       [](const TWindowView& v) {
         if (!openRideTab(v, "tiTrainings") || !clickButton(v, "btTrainingsOpen")) return false;
         // The first Open offers to make the trainings folder: the rider
         // agrees and opens again.
         const TQuestionView question{v.window};
         if (!waitUntil([&] { return question.shown() || v.find<QWidget>("pSaveOpen")->isVisible(); }, 5000))
           return false;
         if (!question.shown()) return true;
         if (!question.text().contains("does not exists, should I")) return false;
         if (!clickButton(v, "btQuestionYes") || !waitUntil([&] { return !question.shown(); }, 5000)) return false;
         return (v.find<QWidget>("pSaveOpen")->isVisible() || clickButton(v, "btTrainingsOpen")) &&
                hides(v, "TabControl");
       },
       "pSaveOpen", 0, {}, false, {},
       [](const TWindowView& v) {
         if (!clickButton(v, "btSaveOpenCancel") || !hides(v, "pSaveOpen") || !shows(v, "tiTrainings")) return false;
         auto* panel = v.find<QWidget>("pExercise");
         EXPECT_TRUE(panel && waitUntil([&] { return panel->isVisible(); }, 5000) &&
                     v.find<QWidget>("tiTrainings")->isAncestorOf(panel))
             << "Cancel leaves the ride panel off the trainings page";
         return true;
       },
       {}, {}, false,
       // Opening a training hides the ride panel: the panel starts at the top.
       [](const TWindowView& v) {
         expectSavePanelUnderTheRidePanel(v, false);
         expectSaveOpenGridFillsItsPanel(v);
       }},
      // The ride panel stands at the player page's top, above its lists.
      {"player", [](const TWindowView& v) { return openRideTab(v, "tiPlayer"); }, "tiPlayer", 0, {}, true, {}, {},
       {}, {}, false,
       [](const TWindowView& v) {
         auto* panel = v.find<QWidget>("pExercise");
         auto* page = v.find<QWidget>("tiPlayer");
         ASSERT_TRUE(panel && page);
         EXPECT_TRUE(panel->isVisible() && page->isAncestorOf(panel)) << "the ride panel is not on the player page";
         // The play files' columns fit their list: it never scrolls sideways.
         auto* files = v.find<QTableView>("sgPlayFiles");
         if (files && files->isVisible())
           EXPECT_LE(files->horizontalHeader()->length(), files->viewport()->width()) << "the play files scroll sideways";
       }},
      {"browser", [](const TWindowView& v) { return openRideTab(v, "tiBrowser"); }, "tiBrowser"},
      // The route map's tab shows beside a route's ride and the video
      // chat's beside a joined group session: both in the run's last
      // cells, after the rider read a route and joined a session.
      {"gpx_map", [](const TWindowView& v) { return openRideTab(v, "tiGPX"); }, "tiGPX"},
      {"video_chat", [](const TWindowView& v) { return openRideTab(v, "tiVideoChat"); }, "tiVideoChat"},
      {"editor_simple", [](const TWindowView& v) { return editorInMode(v, false); }, "tiEditor", 0, {}, false,
       {}, {}, {}, {}, false, editorShowsTheLegsAndWholeLists},
      // The pro editor through the simple editor's pro-mode button, in
      // every size (the compact page keeps the button on its sequence panel).
      {"editor_pro", [](const TWindowView& v) { return editorInMode(v, true); }, "tiEditor", 0, {}, false, {}, {},
       {}, {}, false, editorShowsTheLegsAndWholeLists},
  };
}

// Faults this run shows whose owners are at work on them: the cell still
// runs every check, its failures are reported under the fault's name and
// do not fail the run. Key: page, or page/cell.
const std::map<QString, QString>& knownFaults() {
  static const std::map<QString, QString> faults{
  };
  return faults;
}

QString knownFault(const QString& page, const TCell& cell) {
  const auto& faults = knownFaults();
  for (const QString& key : {page + "/" + cell.name(), page})
    if (const auto found = faults.find(key); found != faults.end()) return found->second;
  return {};
}

// The rider's zoom (the slider of the preferences, 5 % a step) and style
// (the style choice of the common settings).
void setZoomAndStyle(const TWindowView& view, const TCell& cell) {
  auto* zoom = view.find<QSlider>("tbConfigScale");
  ASSERT_NE(zoom, nullptr);
  zoom->setValue(cell.zoom / 5);
  auto* styles = view.find<QComboBox>("cbConfigStyles");
  ASSERT_NE(styles, nullptr);
  const int index = styles->findText(cell.style);
  ASSERT_GE(index, 0) << cell.style.toStdString();
  if (styles->currentIndex() != index) {
    styles->setCurrentIndex(index);
    emit styles->activated(index);
  }
}

// Every text of the open page readable where it stands: each label,
// check box or button whose text is drawn too close to the colour behind
// it is a failure naming the page, the cell and the control.
void expectReadableTexts(const TWindowView& view, const TPage& page, const TCell& cell) {
  for (const TTextOnGround& seen : faintTexts(view.window))
    ADD_FAILURE() << "faint text on " << page.name.toStdString() << " in " << cell.name().toStdString() << ": "
                  << faintTextLine(seen);
}

// In the dark look every shown text field (a line, a text box, a choice)
// has a dark face, as the look gives fields: a white box on a dark page is
// a field the look missed. Its face is its most frequent colour drawn.
void expectDarkFieldsInTheDarkLook(const TWindowView& view, const TPage& page, const TCell& cell) {
  if (cell.style != "Dark") return;
  QList<QWidget*> fields;
  for (QWidget* widget : view.window.findChildren<QWidget*>())
    if ((qobject_cast<QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget->parentWidget()) &&
         !qobject_cast<QAbstractSpinBox*>(widget->parentWidget())) ||
        widget->inherits("QTextEdit") || widget->inherits("QPlainTextEdit") || qobject_cast<QComboBox*>(widget))
      fields << widget;
  for (QWidget* field : fields) {
    if (!field->isVisible() || field->width() < 8 || field->height() < 8) continue;
    const QImage shot = field->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
    if (counts.empty()) continue;
    const QRgb face = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                        return a.second < b.second;
                      })->first;
    EXPECT_LT(luminanceOf(face), 0.5) << field->objectName().toStdString() << " (" << field->metaObject()->className()
                                      << ") on " << page.name.toStdString() << " in " << cell.name().toStdString()
                                      << " is a light field in the dark look: #" << std::hex << (face & 0xFFFFFF);
  }
}

// What a shown grid's header, choice or edit leaves of its text: each a
// line naming the page, the cell, the control and the text it cuts. A
// header section holds its caption in the header's font within the room
// the section's padding leaves and the part of it the grid shows (a
// section running past the grid's right edge is cut there); a choice shows
// its current item in its text field, an edit its text inside its frame.
// A choice narrower than its item passes when its opened list shows the
// item whole; an edit narrower than its text when it shows the text from
// its start and its tool tip holds the whole text, and so does a choice
// one types into whose text is no item of its list (a device slot's stored
// name): no list can show that text.
QStringList cutTexts(const TWindowView& view, const QString& where) {
  QStringList cuts;
  const auto cut = [&](const QWidget* control, const QString& what, const QString& text, double needed, int room) {
    cuts << QString("%1: %2 %3 cuts \"%4\" (needs %5 px, has %6)")
                .arg(where, control->objectName().isEmpty() ? QString(control->metaObject()->className())
                                                             : control->objectName(),
                     what, text)
                .arg(needed, 0, 'f', 1)
                .arg(room);
  };
  for (QTableView* grid : view.window.findChildren<QTableView*>()) {
    QHeaderView* header = grid->horizontalHeader();
    if (!grid->isVisible() || !grid->model() || !header || !header->isVisible()) continue;
    // The legs grid narrower than its seven columns of 55 and the scroll
    // bar's 25 (logical) takes the width from its columns in stages: where
    // no column has room to give, its header draws a caption wider than its
    // section in a smaller font (as its cells give up their last letters).
    if (grid->objectName() == "sgExercise" && mainLayout->store().contains("sgExercise") &&
        mainLayout->store().width("sgExercise") < 7 * 55 + 25)
      continue;
    const int shownWidth = header->viewport()->width();
    for (int section = 0; section < header->count(); ++section) {
      const QString caption = grid->model()->headerData(section, Qt::Horizontal).toString();
      const int size = header->sectionSize(section);
      const int left = header->sectionViewportPosition(section);
      if (caption.trimmed().isEmpty() || caption.contains('\n') || header->isSectionHidden(section) || size <= 0 ||
          left >= shownWidth || left < 0)
        continue;
      // The caption in the font the header draws it in, placed in the
      // section's label room as its alignment places it.
      QFont font = header->font();
      if (const QVariant own = grid->model()->headerData(section, Qt::Horizontal, Qt::FontRole); own.isValid())
        font = own.value<QFont>().resolve(font);
      QStyleOptionHeader option;
      option.initFrom(header);
      option.orientation = Qt::Horizontal;
      option.section = section;
      option.text = caption;
      option.rect = QRect(left, 0, size, header->height());
      const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
      const double needed = QFontMetricsF(font).horizontalAdvance(caption);
      Qt::Alignment alignment = header->defaultAlignment();
      if (const QVariant own = grid->model()->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole);
          own.isValid())
        alignment = Qt::Alignment(own.toInt());
      double textLeft = label.left();
      if (alignment & Qt::AlignRight) textLeft = label.left() + label.width() - needed;
      else if (alignment & Qt::AlignHCenter) textLeft = label.left() + (label.width() - needed) / 2;
      // Where the grid ends inside the section, the caption ends there too,
      // unless the grid scrolls across: its scroll bar brings the rest in.
      const QScrollBar* across = grid->horizontalScrollBar();
      const bool scrolls = grid->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && across->maximum() > 0 &&
                           across->isVisible();
      const int labelRight = label.left() + label.width();
      const int shownRight = scrolls ? labelRight : std::min(labelRight, shownWidth);
      if (textLeft < label.left() - 0.5 || textLeft + needed > shownRight + 0.5)
        cut(grid, QString("header section %1 (%2 px font)").arg(section).arg(QFontInfo(font).pixelSize()), caption,
            needed, std::max(0, shownRight - label.left()));
    }
  }
  for (QComboBox* combo : view.window.findChildren<QComboBox*>()) {
    if (!combo->isVisible() || combo->width() <= 0 || combo->currentText().isEmpty()) continue;
    const int room = comboTextRoom(combo);
    const double needed = QFontMetricsF(combo->font()).horizontalAdvance(combo->currentText());
    if (needed <= room + 0.5) continue;
    if (QLineEdit* edit = combo->isEditable() ? combo->lineEdit() : nullptr;
        edit && (combo->currentIndex() < 0 || combo->itemText(combo->currentIndex()) != combo->currentText())) {
      QHelpEvent help(QEvent::ToolTip, edit->rect().center(), edit->mapToGlobal(edit->rect().center()));
      QCoreApplication::sendEvent(edit, &help);
      const bool tipHoldsIt = QToolTip::isVisible() && QToolTip::text().split('\n').contains(combo->currentText());
      QToolTip::hideText();
      if (edit->cursorPosition() != 0 || !tipHoldsIt)
        cut(combo, "choice", combo->currentText(), needed, room);
      continue;
    }
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    const QRect item = list->visualRect(combo->model()->index(combo->currentIndex(), combo->modelColumn()))
                           .intersected(list->viewport()->rect());
    const bool listShowsIt =
        list->isVisible() && needed <= item.width() - 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 0.5;
    combo->hidePopup();
    if (!listShowsIt) cut(combo, "choice", combo->currentText(), needed, room);
  }
  for (QLineEdit* edit : view.window.findChildren<QLineEdit*>()) {
    // A choice's or a spin box's own edit: the control around it is checked.
    if (!edit->isVisible() || edit->width() <= 0 || edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal ||
        qobject_cast<QComboBox*>(edit->parentWidget()) || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
      continue;
    const QMargins margins = edit->textMargins();
    const int room = edit->contentsRect().width() - margins.left() - margins.right() - 2 * 2;
    const double needed = QFontMetricsF(edit->font()).horizontalAdvance(edit->text());
    if (needed <= room + 0.5) continue;
    QHelpEvent help(QEvent::ToolTip, edit->rect().center(), edit->mapToGlobal(edit->rect().center()));
    QCoreApplication::sendEvent(edit, &help);
    const bool tipHoldsIt = QToolTip::isVisible() && QToolTip::text().split('\n').contains(edit->text());
    QToolTip::hideText();
    if (edit->cursorPosition() != 0 || !tipHoldsIt) cut(edit, "edit", edit->text(), needed, room);
  }
  return cuts;
}

void expectWholeHeadersChoicesAndEdits(const TWindowView& view, const TPage& page, const TCell& cell) {
  for (const QString& line : cutTexts(view, page.name + " " + cell.name())) ADD_FAILURE() << line.toStdString();
}

// Every label's text whole in its rectangle: a wrapped text as high as
// its lines at the label's width, a text on one line as wide as it is.
void expectWholeLabels(const TWindowView& view, const TPage& page, const TCell& cell) {
  for (const label_room_checks::TCutLabel& cut : label_room_checks::cutLabels(view.window, cell.zoom / 100.0))
    ADD_FAILURE() << "cut text on " << page.name.toStdString() << " in " << cell.name().toStdString() << ": "
                  << label_room_checks::cutLine(cut).toStdString();
}

// The tab bar over the open page as the rider meets it whichever pages he
// opened before: every shown tab as wide as the others, the tab control's
// width less 3 shared among the tabs shown now (the bar needs no scroll
// buttons), and the tabs of fixed captions named as the window names them
// from its first layout on (the player's tab names what it plays).
void expectTabBar(const TWindowView& view, const TPage& page, const TCell& cell) {
  static const std::map<QString, QString> captions{
      {"tiCompressedView", "Compressed"}, {"tiTrainings", "Training (details)"}, {"tiGPX", "GPX"},
      {"tiVideoChat", "Video-Chat"},      {"tiBrowser", "Browser"},              {"tiConnections", "Profile"},
      {"tiZones", "Zones"},               {"tiEditor", "Editor"},                {"tiBPM", "Power-Profile(s)"},
      {"tiBPM2", "BPM-Table"},            {"tiConnections2", "Extra"},           {"tiPreferences", "Preferences"},
      {"tiConfig", "Common"},             {"tiAudio", "Audio"},                  {"tiBrowserConfig", "Browser"},
      {"tiStorage", "Storage"}};
  auto* tabs = view.find<QTabWidget>("TabControl");
  ASSERT_NE(tabs, nullptr);
  QTabBar* bar = tabs->tabBar();
  if (!tabs->isVisible() || !bar->isVisible()) return;
  const std::string where = page.name.toStdString() + " in " + cell.name().toStdString();
  std::vector<int> shown;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->isTabVisible(i)) shown.push_back(i);
  if (shown.empty()) return;
  const double width = (mainLayout->store().width("TabControl") - 3) / double(shown.size()) * cell.zoom / 100.0;
  for (const int i : shown) {
    const QString name = tabs->widget(i)->objectName();
    const QRect rect = bar->tabRect(i);
    EXPECT_NEAR(rect.width(), width, 1.0) << "tab " << name.toStdString() << " on " << where << " is "
                                          << rect.width() << " px wide among " << shown.size() << " tabs";
    EXPECT_TRUE(rect.left() >= 0 && rect.right() < bar->width())
        << "tab " << name.toStdString() << " on " << where << " lies outside the tab bar";
    if (const auto caption = captions.find(name); caption != captions.end())
      EXPECT_EQ(tabs->tabText(i), caption->second) << "tab " << name.toStdString() << " on " << where;
  }
}

// A page fits its width: no scrolled panel of it shows a bar across (a page
// too narrow for its controls side by side lays them one under the other
// and scrolls down; a bar across hides what stands at its right edge until
// the rider finds it), and every text of the performance page's grid, whose
// first and last rows are its headers, whole in its column. Grids, text
// fields and web views scroll their own content and are not asked.
void expectFitsItsWidth(const TWindowView& view, const TPage& page, const TCell& cell) {
  const std::string where = page.name.toStdString() + " in " + cell.name().toStdString();
  // The performance page keeps its input panel's and its grid's widths (two
  // riders' side by side are about 785 wide): a narrower page scrolls to
  // the second rider's part.
  static const QStringList scrollsAcross{"sbBPM"};
  for (const QScrollArea* area : view.window.findChildren<QScrollArea*>()) {
    const QScrollBar* across = area->horizontalScrollBar();
    if (!area->isVisible() || !across->isVisible() || across->maximum() <= 0 ||
        scrollsAcross.contains(area->objectName()))
      continue;
    const int panel = area->widget() ? area->widget()->width() : 0;
    ADD_FAILURE() << area->objectName().toStdString() << " on " << where << " scrolls across by "
                  << across->maximum() << " px (" << panel << " px panel in a " << area->viewport()->width()
                  << " px view)";
  }
  SCOPED_TRACE(where);
  expectWholeCells(gridNamed(*mainLayout, "sgBPM"));
}

// No sideways bar covers a grid's last row: a grid that a page scrolling
// across sized to end within its view ends above the bar the area shows
// under it (the bar takes the bottom of the view; what it covers would
// need the rider to scroll down by a few pixels to find).
void expectNoBarOverAGridsLastRow(const TWindowView& view, const TPage& page, const TCell& cell) {
  for (const QScrollArea* area : view.window.findChildren<QScrollArea*>()) {
    const QScrollBar* across = area->horizontalScrollBar();
    if (!area->isVisible() || !area->widget() || !across->isVisible() || across->maximum() <= 0) continue;
    const QWidget* shown = area->viewport();
    const int room = area->maximumViewportSize().height();
    for (const QTableView* grid : area->widget()->findChildren<QTableView*>()) {
      if (!grid->isVisible()) continue;
      const int bottom = grid->mapTo(shown, QPoint(0, grid->height())).y();
      if (bottom <= room && bottom > shown->height())
        ADD_FAILURE() << "the bar across " << area->objectName().toStdString() << " covers the last "
                      << bottom - shown->height() << " px of " << grid->objectName().toStdString() << " on "
                      << page.name.toStdString() << " in " << cell.name().toStdString();
    }
  }
}

// The checks of one page in one cell.
// The page is open.
void checkPage(const TWindowView& view, const TPage& page, const TCell& cell, TShot& shot) {
  settle();
  // The first re-layout with the page open; the checks are on its result.
  relayoutNow();
  expectWholeWindowInvariants(*mainLayout, page.fullScreen);
  expectTextsInFrontOfWhatTheyStandOn(*mainLayout);
  expectStyleFillsShow(*mainLayout);
  expectWholeTexts(*mainLayout);
  expectReadableTexts(view, page, cell);
  expectDarkFieldsInTheDarkLook(view, page, cell);
  expectWholeHeadersChoicesAndEdits(view, page, cell);
  expectWholeLabels(view, page, cell);
  expectTabBar(view, page, cell);
  expectFitsItsWidth(view, page, cell);
  expectNoBarOverAGridsLastRow(view, page, cell);
  if (page.expectShown) page.expectShown(view);
  // Laid out again at the same size, zoom and style: nothing changes.
  for (const char* pass : {"second", "third"})
    EXPECT_EQ(window_relayout::relayoutChanges(*mainLayout, layoutClockJumps), QString())
        << "the " << pass << " re-layout changes something";
  // The screenshot shows every web view's page at the view's size.
  const QString late = web_view_frames::viewsDrawnAtTheirSize(
      view.window, [](const std::function<bool()>& done) { return waitUntil(done, 20000); });
  EXPECT_TRUE(late.isEmpty()) << late.toStdString();
  QDir().mkpath(matrixFolder());
  shot.file = page.name + "_" + cell.name() + ".png";
  EXPECT_TRUE(sptest::TTestShot::save(view.window.grab(), matrixFolder() + "/" + shot.file));
}

void skipped(const TPage& page, const TCell& cell, const QString& why) {
  std::printf("[  SKIPPED ] %s %s: %s\n", qPrintable(page.name), qPrintable(cell.name()), qPrintable(why));
  shots.push_back({page.name, cell.name(), {}, why});
}

// One open page in one cell; a known fault's failures are reported, not
// counted.
void runCell(const TWindowView& view, const TPage& page, const TCell& cell) {
  TShot shot{page.name, cell.name()};
  SCOPED_TRACE((page.name + " " + cell.name()).toStdString());
  const QString fault = knownFault(page.name, cell);
  if (fault.isEmpty()) {
    const int failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    checkPage(view, page, cell, shot);
    shot.failed = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() >
                  failuresBefore;
  } else {
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      checkPage(view, page, cell, shot);
    }
    shot.note = "known fault: " + fault;
    std::printf("[ KNOWN    ] %s %s: %s (%d failures%s)\n", qPrintable(page.name), qPrintable(cell.name()),
                qPrintable(fault), failures.size(), failures.size() == 0 ? ", no longer shows" : "");
    for (int i = 0; i < failures.size(); ++i) std::printf("    %s\n", failures.GetTestPartResult(i).message());
  }
  shots.push_back(shot);
}

void writeIndex() {
  QFile file(matrixFolder() + "/index.html");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QTextStream out(&file);
  out << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>The window at every size</title>"
         "<style>body{font-family:sans-serif}img{max-width:480px;border:1px solid #888}"
         "td{vertical-align:top;padding:4px}.failed{background:#fcc}.note{color:#a60}</style></head><body>\n";
  QString page;
  for (const TShot& shot : shots) {
    if (shot.page != page) {
      if (!page.isEmpty()) out << "</tr></table>\n";
      page = shot.page;
      out << "<h2 id=\"" << page << "\">" << page << "</h2><table><tr>\n";
    }
    out << "<td" << (shot.failed ? " class=\"failed\"" : "") << "><div>" << shot.cell << "</div>";
    if (!shot.file.isEmpty()) out << "<a href=\"" << shot.file << "\"><img src=\"" << shot.file << "\"></a>";
    if (!shot.note.isEmpty()) out << "<div class=\"note\">" << shot.note.toHtmlEscaped() << "</div>";
    out << "</td>\n";
  }
  if (!page.isEmpty()) out << "</tr></table>\n";
  out << "</body></html>\n";
}

// The bundled ramp workout chosen on the workouts page with its row's
// choose button: the ride screen and the pages beside it show (no devices:
// the riders' gauges wait for them).
void chooseRampWorkout(const TWindowView& view) {
  ASSERT_TRUE(openMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Ramp and climb") >= 0; }));
  const QModelIndex choose = grid->model()->index(gridRow(*grid, "Ramp and climb"), kColChoose);
  grid->scrollTo(choose);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(choose).center());
  ASSERT_TRUE(waitUntil([&] {
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled();
  }));
}

// A developer chasing one fault runs a part of the matrix:
// SPINDORA_WINDOW_MATRIX_PAGES and SPINDORA_WINDOW_MATRIX_CELLS, each a
// comma-separated list of page or cell names (unset: all of them).
bool chosen(const char* variable, const QString& name) {
  const QString list = qEnvironmentVariable(variable);
  return list.isEmpty() || list.split(',', Qt::SkipEmptyParts).contains(name);
}

// A page in every cell of the matrix (or the cells its style rule picks).
void pageInEveryCell(TSpindoraF& window, const TWindowView& view, const TPage& page, const TCell& cell) {
  if (!chosen("SPINDORA_WINDOW_MATRIX_PAGES", page.name) || !chosen("SPINDORA_WINDOW_MATRIX_CELLS", cell.name())) {
    skipped(page, cell, "not chosen for this run");
    return;
  }
  if (!styleChecked(page, cell)) {
    shots.push_back({page.name, cell.name(), {}, "one style a size: this size in the other style"});
    return;
  }
  if (page.inCell && !page.inCell(cell)) {
    shots.push_back({page.name, cell.name(), {}, page.cellNote});
    return;
  }
  if (cell.size.width() < page.minWidth) {
    skipped(page, cell, page.narrowNote);
    return;
  }
  if (!page.unreachable.isEmpty()) {
    skipped(page, cell, page.unreachable);
    return;
  }
  if (!page.open(view) || !shows(view, page.panel)) {
    const TQuestionView question{view.window};
    skipped(page, cell,
            "the rider could not open it by its menu entry or tab in this cell" +
                (question.shown() ? " (a question shows: \"" + question.text().left(120) + "\")" : QString()));
  } else {
    runCell(view, page, cell);
  }
  if (page.close && !page.close(view)) ADD_FAILURE() << "the rider could not leave " << page.name.toStdString();
  // The window as the cell has it again (a view may have changed its size).
  if (window.size() != cell.size) {
    window.resize(cell.size);
    settle();
  }
}

// The rider set-up's and the two riders' views run in one cell a size (the
// whole run stays within minutes): the small window at zoom 150, the middle one
// in Light at 150, the large one at 100.
bool extraViewCell(const TCell& cell) {
  const int w = cell.size.width();
  return (w == 1024 && cell.zoom == 150 && cell.style == "Dark") ||
         (w == 1600 && cell.zoom == 150 && cell.style == "Light") ||
         (w == 3440 && cell.zoom == 100 && cell.style == "Dark");
}

// A view with cells of its own (inCell) runs in those of them its style
// rule picks and a developer's run chose (no cell is switched to for a view
// left out), any other in one cell a size.
bool extraViewRuns(const TPage& page, const TCell& cell) {
  if (!page.inCell) return extraViewCell(cell);
  return page.inCell(cell) && styleChecked(page, cell) && chosen("SPINDORA_WINDOW_MATRIX_PAGES", page.name) &&
         chosen("SPINDORA_WINDOW_MATRIX_CELLS", cell.name());
}

void extraViewsIn(TSpindoraF& window, const TWindowView& view, const std::vector<TPage>& views, const TCell& cell) {
  std::vector<TPage> here;
  for (const TPage& page : views) {
    if (extraViewRuns(page, cell)) here.push_back(page);
    else if (!page.inCell) shots.push_back({page.name, cell.name(), {}, "one cell a size for this view"});
    else pageInEveryCell(window, view, page, cell);  // notes why it does not run here
  }
  if (here.empty()) return;
  window.resize(cell.size);
  ASSERT_NO_FATAL_FAILURE(setZoomAndStyle(view, cell));
  settle();
  for (const TPage& page : here) pageInEveryCell(window, view, page, cell);
}

// The second rider, made on the Rider tab as the first one was, with his
// power meter: the ride screen shows a rider who has a device.
void secondRiderProfile(const TWindowView& view) {
  ASSERT_TRUE(openMenu(view, "Profile") && shows(view, "tiConnections"));
  ASSERT_NO_FATAL_FAILURE(secondRider(view));
}

// The device set-up over the Rider tab, opened with the icon beside rider
// 1's devices once Search New has found his trainer, closed with Back. The
// icon shows while the tab shows one rider's panel only (with two, the
// panels take its room).
std::vector<TPage> riderSetupPages() {
  return {{"rider_setup",
           [](const TWindowView& v) {
             return openMenu(v, "Profile") && shows(v, "tiConnections") &&
                    clickButton(v, "btConnections1DevicesSetup");
           },
           "pConnectionsSetup", 0, {}, false, {},
           [](const TWindowView& v) {
             return clickButton(v, "btConnectionsSetupBack") && hides(v, "pConnectionsSetup");
           }}};
}

// The pages a second rider changes, as "<page>_two_riders". The profile's
// zones and performance pages, whose riders stand side by side, run in the
// small window only, at both zooms: the larger ones have room for both.
std::vector<TPage> twoRiderPages(const std::vector<TPage>& all) {
  static const QStringList smallWindowOnly{"zones", "watt_bpm", "bpm_table"};
  std::vector<TPage> two;
  for (const TPage& page : all)
    if (page.name == "rider" || page.name == "ride_screen" || smallWindowOnly.contains(page.name)) {
      two.push_back(page);
      two.back().name += "_two_riders";
      if (smallWindowOnly.contains(page.name)) {
        two.back().inCell = [](const TCell& cell) { return cell.size.width() == 1024; };
        two.back().cellNote = "two riders in the small window only";
      }
      if (page.name != "ride_screen") continue;
      // Both riders' displays stand on the ride screen, side by side.
      two.back().expectShown = [](const TWindowView& v) {
        QRect shown[2];
        for (int rider : {1, 2}) {
          const QString n = QString::number(rider);
          for (const QString& name : {"rRider" + n, "pRider" + n})
            if (auto* w = v.find<QWidget>(name); w && w->isVisible())
              shown[rider - 1] = QRect(w->mapTo(&v.window, QPoint(0, 0)), w->size());
          EXPECT_FALSE(shown[rider - 1].isEmpty()) << "rider " << rider << "'s display does not show";
        }
        EXPECT_FALSE(shown[0].intersects(shown[1])) << "the riders' displays overlap";
        // Each gauge names its rider as he was saved on the Rider tab.
        const QString names[] = {QStringLiteral("Anna"), QStringLiteral("Ben")};
        for (int rider : {1, 2})
          if (auto* name = v.find<QLabel>("lRider" + QString::number(rider) + "Name"); name && name->isVisible())
            EXPECT_EQ(name->text(), names[rider - 1]) << "rider " << rider << "'s gauge";
        // Each rider's own pause image, on his gauge between his values
        // and his watt buttons, covers neither.
        const auto inWindow = [&v](const QWidget* w) { return QRect(w->mapTo(&v.window, QPoint(0, 0)), w->size()); };
        for (int rider : {1, 2}) {
          const QString n = QString::number(rider);
          auto* pause = v.find<QWidget>("btRider" + n + "Pause");
          auto* row = v.find<QWidget>("rRider" + n + "Watt");
          auto* lastValue = v.find<QLabel>("lRider" + n + "Type4");
          if (!pause || !pause->isVisible() || !row) continue;
          const QRect image = inWindow(pause);
          if (lastValue && lastValue->isVisible() && !lastValue->text().isEmpty())
            EXPECT_FALSE(image.intersects(inWindow(lastValue))) << "rider " << rider << "'s pause image covers his last value";
          for (QWidget* button : row->findChildren<QWidget*>())
            if (button->objectName().startsWith("btRider") && button->isVisible())
              EXPECT_FALSE(image.intersects(inWindow(button)))
                  << "rider " << rider << "'s pause image covers " << button->objectName().toStdString();
        }
      };
    }
  return two;
}

// The pages of the run's last cells: the route map and the video chat
// show only after the rider read a route or joined a session, which
// changes the workout of every page after it.
bool lastCellsPage(const TPage& page) {
  return page.name.startsWith("editor_") || page.name == "gpx_map" || page.name == "video_chat";
}

// The pages' cells in one style a size at both zooms, as the pages above.
void pagesInTheirCells(TSpindoraF& window, const TWindowView& view, const std::vector<TPage>& pages,
                       const std::vector<QString>& names) {
  std::vector<TPage> chosenPages;
  std::copy_if(pages.begin(), pages.end(), std::back_inserter(chosenPages), [&names](const TPage& page) {
    return std::find(names.begin(), names.end(), page.name) != names.end();
  });
  ASSERT_FALSE(chosenPages.empty());
  for (const TCell& cell : matrix()) {
    SCOPED_TRACE(cell.name().toStdString() + " " + chosenPages.front().name.toStdString());
    if (styleChecked(chosenPages.front(), cell)) {
      window.resize(cell.size);
      ASSERT_NO_FATAL_FAILURE(setZoomAndStyle(view, cell));
      settle();
    }
    for (const TPage& page : chosenPages) pageInEveryCell(window, view, page, cell);
  }
}

// The host of the session the rider joins in the run's last cells (the
// rider is Anna).
const QString kSessionHost = QStringLiteral("Carla");

// A route read from the start page, as the rider imports a GPX file: its
// map's tab shows beside the ride screen.
void readRoute(TSpindoraF& window, const TWindowView& view) {
  ASSERT_TRUE(openMenu(view, "Startpage"));
  route_setup::answerFileDialog(route_setup::writeRoute("MatrixClimb", 40, 2));
  ASSERT_TRUE(clickButton(view, route_setup::readButton(view)));
  ASSERT_TRUE(waitUntil([&] {
    route_setup::answerImportQuestion(window);
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled() && !TQuestionView{window}.shown();
  })) << TQuestionView{window}.text().toStdString();
  ASSERT_TRUE(openMenu(view, "to training") || tabShows(view, "tiTrainings"));
  ASSERT_TRUE(waitUntil([&] { return tabShows(view, "tiGPX"); }, 10000)) << "the route's map tab does not show";
  // The ride screen asks about the warm-up once it shows the route.
  waitUntil([&] {
    route_setup::answerImportQuestion(window);
    return false;
  }, 3000);
  ASSERT_FALSE(TQuestionView{window}.shown()) << TQuestionView{window}.text().toStdString();
}

// Rider 2 steps up or down on the Rider tab; his profile stays.
void riderTwoRides(const TWindowView& view, bool rides) {
  ASSERT_TRUE(openMenu(view, "Profile") && shows(view, "tiConnections"));
  auto* riderTwo = view.find<QAbstractButton>("cbConnectionsRider2");
  ASSERT_NE(riderTwo, nullptr);
  if (riderTwo->isChecked() != rides) riderTwo->click();
  ASSERT_EQ(riderTwo->isChecked(), rides);
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSave"));
}

void everyPageInEveryCell(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NE(mainLayout, nullptr);
  // The data root is known from an earlier start (its start file holds the
  // log level that offers the debug page).
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true));
  // A workout chosen: the ride screen and the pages beside it show.
  window.resize(1600, 900);
  ASSERT_NO_FATAL_FAILURE(chooseRampWorkout(view));
  // The player page's layout shows the menu's Alarm entry for a structured
  // workout; the start laid that page out before the workout was chosen.
  // Opened once here, as the first cell of a whole run opens it, a run of a
  // few pages or cells shows the menu as the whole run does.
  ASSERT_TRUE(openRideTab(view, "tiPlayer"));
  std::vector<TPage> all = pages();
  for (const TCell& cell : matrix()) {
    SCOPED_TRACE(cell.name().toStdString());
    window.resize(cell.size);
    ASSERT_NO_FATAL_FAILURE(setZoomAndStyle(view, cell));
    settle();
    for (const TPage& page : all)
      if (!lastCellsPage(page)) pageInEveryCell(window, view, page, cell);
  }
  // Rider 1's devices found: the device set-up over the Rider tab. Then the
  // same window with two riders: the Rider tab and the ride screen.
  ASSERT_TRUE(openMenu(view, "Profile") && shows(view, "tiConnections"));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  std::vector<TPage> setup = riderSetupPages();
  for (const TCell& cell : matrix()) {
    SCOPED_TRACE(cell.name().toStdString() + " rider set-up");
    ASSERT_NO_FATAL_FAILURE(extraViewsIn(window, view, setup, cell));
  }
  ASSERT_NO_FATAL_FAILURE(secondRiderProfile(view));
  std::vector<TPage> two = twoRiderPages(all);
  for (const TCell& cell : matrix()) {
    SCOPED_TRACE(cell.name().toStdString() + " two riders");
    ASSERT_NO_FATAL_FAILURE(extraViewsIn(window, view, two, cell));
  }
  // Rider 2 steps down again: the editor and the video chat show one rider.
  ASSERT_NO_FATAL_FAILURE(riderTwoRides(view, false));
  all.insert(all.end(), setup.begin(), setup.end());
  all.insert(all.end(), two.begin(), two.end());
  // Last, the editor beside the ride's tabs, with the chosen ramp's legs.
  std::vector<TPage> editor;
  std::copy_if(all.begin(), all.end(), std::back_inserter(editor),
               [](const TPage& page) { return page.name.startsWith("editor_"); });
  // The editor in one style a size at both zooms, as the pages above.
  for (const TCell& cell : matrix()) {
    SCOPED_TRACE(cell.name().toStdString() + " editor");
    if (!styleChecked(editor.front(), cell)) {
      for (const TPage& page : editor) pageInEveryCell(window, view, page, cell);
      continue;
    }
    window.resize(cell.size);
    ASSERT_NO_FATAL_FAILURE(setZoomAndStyle(view, cell));
    settle();
    for (const TPage& page : editor) pageInEveryCell(window, view, page, cell);
  }
  // The rider joins a group session from Workouts: the program opens its
  // video chat beside the session table.
  ASSERT_NO_FATAL_FAILURE(group_chat_session::joinFromWorkouts(view, kSessionHost, "Anna"));
  ASSERT_NO_FATAL_FAILURE(pagesInTheirCells(window, view, all, {"video_chat"}));
  // Last, a route read from the start page: the map beside its ride, with
  // both riders (the slope profile and the description badge share the
  // narrowest chart).
  ASSERT_NO_FATAL_FAILURE(riderTwoRides(view, true));
  ASSERT_NO_FATAL_FAILURE(readRoute(window, view));
  ASSERT_NO_FATAL_FAILURE(pagesInTheirCells(window, view, all, {"gpx_map"}));
  std::stable_sort(shots.begin(), shots.end(), [&all](const TShot& a, const TShot& b) {
    const auto order = [&all](const QString& name) {
      for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name == name) return i;
      return all.size();
    };
    if (order(a.page) != order(b.page)) return order(a.page) < order(b.page);
    return indexPlace(a.cell) < indexPlace(b.cell);
  });
  writeIndex();
  std::printf("screenshots: %s/index.html\n", qPrintable(matrixFolder()));
}

TEST(WindowMatrix, EveryPageKeepsTheWindowsInvariantsAtEverySizeZoomAndStyle) {
  // The session the rider joins in the last cells: its host's row with
  // the room of a chat page on 127.0.0.1, and its workout in the library.
  group_chat_session::TChatPageServer chatPage;
  ASSERT_TRUE(chatPage.server.isListening());
  group_chat_session::TSessionService service;
  QString error;
  ASSERT_TRUE(service.start(chatPage.link(), kSessionHost, &error)) << error.toStdString();
  ASSERT_NO_FATAL_FAILURE(group_programs_rig::knownDataRoot("PC-B"));
  {
    TConfigList start;
    start.storeStringValue("ProgramDataDirectory", dataRoot());
    // "display logging (2020)" of the preferences' logging choice.
    start.storeStringValue("LoggingConfig", "2020");
    start.saveAs(dataRoot() + "Spindora.cfg", nullptr, nullptr, TAppFormats::myFormatSettings());
  }
  ASSERT_NO_FATAL_FAILURE(group_chat_session::groupWorkout());
  EXPECT_EQ(runRideProgram(everyPageInEveryCell, {},
                           [](TProgramHooks& hooks) {
                             hooks.layoutNowMs = [] {
                               return QDateTime::currentMSecsSinceEpoch() + layoutClockJumps.load();
                             };
                             hooks.layoutMade = [](TMainLayout& layout) { mainLayout = &layout; };
                           }),
            0);
}


// A rider on the browser page goes to the settings, offers himself the
// compressed view there and comes back "to training": every ride page is
// reached by its tab, the compressed one too, and again after he went
// back to the training page and took the offer back.
void compressedAndBack(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NE(mainLayout, nullptr);
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  window.resize(1600, 900);
  ASSERT_NO_FATAL_FAILURE(chooseRampWorkout(view));
  // The ride's pages from the start page, the browser page chosen there.
  ASSERT_TRUE(openMenu(view, "Startpage") && shows(view, "pWizard"));
  ASSERT_TRUE(openRideTab(view, "tiBrowser"));
  ASSERT_TRUE(offerCompressedView(view, true));
  const auto everyRidePage = [&view](const std::vector<const char*>& pages) {
    for (const char* page : pages)
      EXPECT_TRUE(openRideTab(view, page) && shows(view, page)) << "the rider could not open " << page;
  };
  everyRidePage({"tiCompressedView", "tiTrainings", "tiPlayer", "tiBrowser", "tiCompressedView"});
  ASSERT_TRUE(openTab(view, "tiTrainings") && offerCompressedView(view, false));
  everyRidePage({"tiTrainings", "tiPlayer", "tiBrowser"});
  EXPECT_FALSE(tabShows(view, "tiCompressedView")) << "the compressed tab stays after the offer was taken back";
}

TEST(WindowMatrix, CompressedAndBackEveryRidePageOpens) {
  EXPECT_EQ(runRideProgram(compressedAndBack, {},
                           [](TProgramHooks& hooks) {
                             hooks.layoutNowMs = [] {
                               return QDateTime::currentMSecsSinceEpoch() + layoutClockJumps.load();
                             };
                             hooks.layoutMade = [](TMainLayout& layout) { mainLayout = &layout; };
                           }),
            0);
}

// The live style switch. A rider on an open page goes to the settings, picks
// the other style from the style choice with the mouse and comes back, then
// the same once more to Dark: the pictures that have a dark variant and the
// grids' colours follow the style each time, and no control of the page
// moves (a re-layout afterwards changes nothing either).

// The style choice picked with the mouse: the box opened with a click, the
// style's row clicked in its list.
void pickStyle(const TWindowView& view, const QString& style) {
  auto* styles = view.find<QComboBox>("cbConfigStyles");
  ASSERT_NE(styles, nullptr);
  // The page that holds the choice, as the side menu's Setup and its tab
  // reach it.
  QWidget* page = styles;
  while (page->parentWidget() && !qobject_cast<QStackedWidget*>(page->parentWidget())) page = page->parentWidget();
  ASSERT_FALSE(page->objectName().isEmpty());
  const QByteArray pageName = page->objectName().toUtf8();
  ASSERT_TRUE(openMenu(view, "Setup"));
  ASSERT_TRUE(tabShows(view, pageName.constData()) ? openTab(view, pageName.constData()) : shows(view, pageName.constData()))
      << "the settings page " << pageName.constData() << " does not open";
  // The choice shows with the special functionalities, which the rider
  // switches on first.
  auto* full = view.find<QAbstractButton>("cbWizardActiveAllFunctionalities");
  settle();
  if (!styles->isVisible() && full && full->isVisible()) {
    QTest::mouseClick(full, Qt::LeftButton, {}, QPoint(8, full->height() / 2));
    // The program asks whether to go on into the full mode: yes.
    const TQuestionView question{view.window};
    if (waitUntil([&] { return question.shown(); }, 3000)) {
      ASSERT_TRUE(question.text().contains("full mode")) << question.text().toStdString();
      ASSERT_TRUE(clickButton(view, "btQuestionYes"));
      ASSERT_TRUE(waitUntil([&] { return !question.shown(); }, 5000));
    }
    settle();
  }
  ASSERT_TRUE(waitUntil([styles] { return styles->isVisible() && styles->isEnabled(); }, 5000))
      << "the style choice does not show on " << pageName.constData() << " (shown " << styles->isVisible()
      << ", enabled " << styles->isEnabled() << ", question: " << TQuestionView{view.window}.text().toStdString() << ")";
  const int row = styles->findText(style);
  ASSERT_GE(row, 0) << style.toStdString();
  QTest::mouseClick(styles, Qt::LeftButton, {}, styles->rect().center());
  QAbstractItemView* list = styles->view();
  ASSERT_TRUE(waitUntil([list] { return list->isVisible(); }, 5000)) << "the style list does not open";
  // The list takes no release within a double-click's time of its opening.
  waitUntil([] { return false; }, QApplication::doubleClickInterval() + 100);
  const QModelIndex item = list->model()->index(row, styles->modelColumn(), styles->rootModelIndex());
  list->scrollTo(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
  ASSERT_TRUE(waitUntil([&] { return !list->isVisible() && styles->currentText() == style; }, 5000))
      << "the style list did not take the click on " << style.toStdString();
}

// Every placed control of the window that shows, by name, at its place in
// the window.
std::map<QString, QRect> placesOfShownControls(const TWindowView& view) {
  std::map<QString, QRect> places;
  for (QWidget* widget : view.window.findChildren<QWidget*>()) {
    if (widget->objectName().isEmpty() || widget->window() != &view.window || !widget->isVisible()) continue;
    if (!mainLayout->adapter().widget(widget->objectName())) continue;
    places[widget->objectName()] = QRect(widget->mapTo(&view.window, QPoint(0, 0)), widget->size());
  }
  return places;
}

// The pictures of the grids that show, whose names have a dark variant.
const QStringList kDarkVariantPictures{"ContentAudio", "ContentVideo", "ContentAudioVideo", "ContentExerciseOnly"};

// The grid as shown: its colour where no cell is (below the last row or
// right of the last column, when the grid has such room) and its header in
// the style's header gradient.
void expectShownGridColours(QTableView& grid, const TStyleColours& colours, const char* mode) {
  const std::string name = grid.objectName().toStdString();
  const QImage shown = grid.grab().toImage();
  const QWidget* viewport = grid.viewport();
  const int rows = grid.model() ? grid.model()->rowCount() : 0;
  const int columns = grid.model() ? grid.model()->columnCount() : 0;
  const int below = rows > 0 ? grid.rowViewportPosition(rows - 1) + grid.rowHeight(rows - 1) : 0;
  const int right = columns > 0 ? grid.columnViewportPosition(columns - 1) + grid.columnWidth(columns - 1) : 0;
  QPoint empty(-1, -1);
  if (below >= 0 && below + 4 < viewport->height())
    empty = {viewport->width() / 2, below + (viewport->height() - below) / 2};
  else if (right >= 0 && right + 4 < viewport->width())
    empty = {right + (viewport->width() - right) / 2, viewport->height() / 2};
  if (empty.x() >= 0)
    EXPECT_EQ(shown.pixelColor(viewport->mapTo(&grid, empty)), colours.gridBackgroundColor)
        << name << "'s background in " << mode;
  const QHeaderView* header = grid.horizontalHeader();
  if (!header->isVisible() || header->height() < 4) return;
  const QColor seen = shown.pixelColor(header->mapTo(&grid, QPoint(1, header->height() / 2)));
  const QColor from = colours.gridHeaderColor, to = colours.gridHeaderColor1;
  const auto within = [](int value, int a, int b) { return value >= std::min(a, b) - 2 && value <= std::max(a, b) + 2; };
  EXPECT_TRUE(within(seen.red(), from.red(), to.red()) && within(seen.green(), from.green(), to.green()) &&
              within(seen.blue(), from.blue(), to.blue()))
      << name << "'s header shows " << seen.name().toStdString() << " in " << mode;
}

void expectLookOfStyle(const TWindowView& view, bool dark) {
  const TStyleColours colours = TStyleColours::forMode(dark);
  const char* mode = dark ? "Dark" : "Light";
  for (QTableView* grid : view.window.findChildren<QTableView*>()) {
    if (!grid->isVisible()) continue;
    const std::string name = grid->objectName().toStdString();
    static const QStringList styledGrids{"sgExercises", "sgExercise",  "sgDownloads",    "sgProfiles",
                                         "sgDevices",   "sgBrowserFavorits", "sgSaveOpen", "sgStorage",
                                         "sgStorageFiles", "sgTrainingLaps", "sgPlayFiles", "sgPlayList",
                                         "sgPlayList2", "sgGroupSession", "sgEditorPlayList", "sgEditorPlayList2"};
    if (styledGrids.contains(grid->objectName())) expectShownGridColours(*grid, colours, mode);
    auto* model = qobject_cast<TGridModel*>(grid->model());
    if (!model) continue;
    for (int row = 0; row < model->rowCount(); ++row) {
      for (int column = 0; column < model->columnCount(); ++column) {
        QString picture = model->picture(row, column);
        const bool darkVariant = picture.endsWith("_Dark");
        if (darkVariant) picture.chop(5);
        if (kDarkVariantPictures.contains(picture))
          EXPECT_EQ(darkVariant, dark) << name << " row " << row << " shows " << model->picture(row, column).toStdString()
                                       << " in " << mode;
      }
    }
    if (grid->objectName() == "sgExercises" && model->rowCount() > 1) {
      EXPECT_EQ(model->data(model->index(0, kColName), Qt::BackgroundRole).value<QColor>(),
                colours.gridStandardColor) << "the workout grid's first row in " << mode;
      EXPECT_EQ(model->data(model->index(1, kColName), Qt::BackgroundRole).value<QColor>(),
                colours.gridAlternateColor) << "the workout grid's second row in " << mode;
      EXPECT_EQ(model->data(model->index(0, kColName), Qt::ForegroundRole).value<QColor>(), colours.gridFontColor)
          << "the workout grid's text in " << mode;
    }
  }
}

// The controls the base style draws in its own light colours unless the
// style names them, and the ride chart, which paints a fill of its own: each
// shown one takes the style's face, dark in Dark and light in Light (its
// most frequent colour as drawn).
void expectControlsOfStyle(const TWindowView& view, bool dark) {
  const char* mode = dark ? "Dark" : "Light";
  const auto face = [](QWidget& control, const QRect& part) {
    const QImage shown = control.grab(part).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) ++counts[shown.pixel(x, y) | 0xFF000000u];
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
             return a.second < b.second;
           })->first;
  };
  const auto expectFace = [&](QWidget& control, const QRect& part, const std::string& what) {
    const QRgb seen = face(control, part);
    if (dark) EXPECT_LT(qGray(seen), 120) << what << " shows " << std::hex << seen << " in " << mode;
    else EXPECT_GT(qGray(seen), 150) << what << " shows " << std::hex << seen << " in " << mode;
  };
  for (QWidget* control : view.window.findChildren<QWidget*>()) {
    if (!control->isVisible() || control->width() < 8 || control->height() < 8) continue;
    const bool named = qobject_cast<QScrollBar*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                       (qobject_cast<QToolButton*>(control) && control->objectName().startsWith("btPlayer_Display"));
    if (named)
      expectFace(*control, control->rect(),
                 std::string(control->metaObject()->className()) + " " +
                     (control->objectName().isEmpty() && control->parentWidget()
                          ? control->parentWidget()->objectName() : control->objectName()).toStdString());
  }
  // The chart's top rows stand above its bars.
  if (QWidget* chart = view.find<QWidget>("rExercise"); chart && chart->isVisible() && chart->height() > 8)
    expectFace(*chart, QRect(0, 0, chart->width(), 4), "the workout chart");
}

void styleSwitchedLive(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NE(mainLayout, nullptr);
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  window.resize(1600, 900);
  ASSERT_NO_FATAL_FAILURE(chooseRampWorkout(view));
  ASSERT_NO_FATAL_FAILURE(pickStyle(view, "Dark"));
  settle();
  for (const TPage& page : pages()) {
    static const QStringList switched{"start", "workouts", "ride_screen", "player", "storage", "editor_pro"};
    if (!switched.contains(page.name)) continue;
    SCOPED_TRACE(page.name.toStdString());
    ASSERT_TRUE(page.open(view) && shows(view, page.panel)) << "the rider could not open " << page.name.toStdString();
    // The way there and back once with the style as it is: the page as the
    // rider finds it after a visit to the settings.
    ASSERT_NO_FATAL_FAILURE(pickStyle(view, "Dark"));
    ASSERT_TRUE(page.open(view) && shows(view, page.panel)) << "the rider could not open it again";
    settle();
    relayoutNow();
    const std::map<QString, QRect> before = placesOfShownControls(view);
    ASSERT_FALSE(before.empty());
    expectLookOfStyle(view, true);
    expectControlsOfStyle(view, true);
    for (const char* style : {"Light", "Dark"}) {
      SCOPED_TRACE(style);
      ASSERT_NO_FATAL_FAILURE(pickStyle(view, style));
      ASSERT_TRUE(page.open(view) && shows(view, page.panel)) << "the rider could not open it again";
      settle();
      relayoutNow();
      expectLookOfStyle(view, QString(style) == "Dark");
      expectControlsOfStyle(view, QString(style) == "Dark");
      const std::map<QString, QRect> after = placesOfShownControls(view);
      for (const auto& [name, place] : before) {
        const auto found = after.find(name);
        if (found == after.end()) {
          ADD_FAILURE() << name.toStdString() << " no longer shows";
        } else {
          EXPECT_EQ(found->second, place) << name.toStdString() << " moved";
        }
      }
      for (const auto& [name, place] : after)
        if (!before.count(name)) ADD_FAILURE() << name.toStdString() << " shows only in " << style;
      mainLayout->adapter().resetCounts();
      relayoutNow();
      EXPECT_EQ(mainLayout->adapter().counts().total(), 0) << "a re-layout after the switch still changes the window";
    }
  }
}

TEST(WindowMatrix, StyleSwitchedLiveFollowsWithPicturesAndGridColoursAndMovesNothing) {
  EXPECT_EQ(runRideProgram(styleSwitchedLive, {},
                           [](TProgramHooks& hooks) {
                             hooks.layoutNowMs = [] {
                               return QDateTime::currentMSecsSinceEpoch() + layoutClockJumps.load();
                             };
                             hooks.layoutMade = [](TMainLayout& layout) { mainLayout = &layout; };
                           }),
            0);
}
}  // namespace

}  // namespace ride_window_matrix_window
