// The workout editor while the workout is ridden, through the real
// program's window: the Editor tab shows the bundled "Ramp and climb" leg
// by leg; the ridden leg's target typed there reaches the trainer on the
// next tick; a later leg added and deleted again keeps the ride on its leg
// with the remaining time following; the edited workout is saved into the
// rider's own workouts folder.

#include "ride_layout_checks.h"
#include "window_relayout.h"
#include "../layout/window_invariants.h"
#include "app/layout/main_layout.h"
#include "ui/grid_view.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <map>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_editor_window {

RIDE_WINDOW_SCREENS("ride_editor");

namespace {

// The layout's clock and the layout itself, for the tests that lay the
// window out at once.
std::atomic<qint64> layoutClockJumps{0};
TMainLayout* mainLayout = nullptr;

// The time left that the ride screen shows ("-19:00"), in seconds.
int secondsLeft(const TWindowView& view) {
  int left = 0;
  for (const QString& part : view.text("lResTimeExercise").remove('-').split(':')) {
    bool ok = false;
    left = left * 60 + part.toInt(&ok);
    if (!ok) return -1;
  }
  return left;
}

QStringList savedWorkouts() {
  QStringList files;
  QDirIterator it(dataRoot(), {"*.sptx"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

// The grid's row (from 0) whose first cell holds the leg number.
int legRow(QTableView& grid, const QString& number) {
  for (int row = 0; row < grid.model()->rowCount(); ++row)
    if (grid.model()->index(row, 0).data().toString() == number) return row;
  return -1;
}

void clickLegRow(QTableView& grid, int row) {
  const QModelIndex cell = grid.model()->index(row, 0);
  grid.scrollTo(cell);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
}

// The professional editor as the rider sees it: the page rEditor fills the
// tab below the ride panel, and every control on it stands inside it (a
// control beyond its parent's edge is cut off, however visible Qt calls it).
void expectEditorPageLaidOut(const TWindowView& view) {
  auto* tab = view.find<QWidget>("tiEditor");
  auto* page = view.find<QWidget>("rEditor");
  auto* ridePanel = view.find<QWidget>("pExercise");
  ASSERT_TRUE(tab && page && ridePanel);
  ASSERT_TRUE(page->isVisible());
  // The page lies on the panel of the tab's scroll area, which takes its place on the tab.
  auto* scroll = view.find<QWidget>("sbEditor");
  ASSERT_TRUE(scroll);
  ASSERT_EQ(scroll->parentWidget(), tab);
  ASSERT_TRUE(scroll->isAncestorOf(page));
  // A re-layout reaches the widgets with the next events.
  waitUntil([&] { return std::abs(scroll->width() - tab->width()) <= 1; }, 5000);
  const QRect area = scroll->geometry();
  EXPECT_EQ(area.x(), 0);
  EXPECT_NEAR(area.width(), tab->width(), 1) << "rEditor " << area.width() << " on a tab of " << tab->width();
  // Below the ride panel, wherever the panel stands (on the tab or over the tab frame).
  const int ridePanelBottom =
      ridePanel->isVisible() ? tab->mapFromGlobal(ridePanel->mapToGlobal(QPoint(0, ridePanel->height()))).y() : 0;
  EXPECT_NEAR(area.y(), std::max(0, ridePanelBottom), 1) << "ride panel ends at " << ridePanelBottom;
  EXPECT_NEAR(area.bottom(), tab->height() - 1, 2) << "rEditor ends at " << area.bottom() << " of " << tab->height();
  int inside = 0;
  for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // A control without size shows nothing wherever it stands.
    if (!control->isVisible() || control->objectName().isEmpty() || control->size().isEmpty()) continue;
    EXPECT_TRUE(QRect(QPoint(0, 0), page->size()).adjusted(-1, -1, 1, 1).contains(control->geometry()))
        << control->objectName().toStdString() << " at " << control->x() << "," << control->y() << " "
        << control->width() << "x" << control->height() << " outside rEditor " << page->width() << "x"
        << page->height();
    ++inside;
  }
  EXPECT_GT(inside, 20);
  // The three grids show to the rider, side by side.
  for (const char* grid : {"sgExercise", "sgEditorPlayList", "sgEditorPlayList2"}) {
    auto* shown = view.find<QWidget>(grid);
    ASSERT_NE(shown, nullptr) << grid;
    EXPECT_TRUE(standsOn(view, grid, "rEditor")) << grid;
    EXPECT_FALSE(shown->visibleRegion().isEmpty()) << grid;
    EXPECT_GT(shown->height(), 100) << grid;
  }
}

void clickModeButton(const TWindowView& view);

// The simple panel lies over the video list (on a narrow page over both
// lists), which the fold handle shows again; everything else on the page
// stands apart.
bool mayLieOver(const QWidget* a, const QWidget* b) {
  const auto inSimple = [](const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
      if (p->objectName() == "pEditorSimple") return true;
    return false;
  };
  const auto underSimple = [](const QWidget* w) {
    return w->objectName() == "sgEditorPlayList2" || w->objectName() == "sgEditorPlayList";
  };
  return (inSimple(a) && underSimple(b)) || (inSimple(b) && underSimple(a));
}

// The Editor tab at the window's size of the moment, as the rider sees it:
// the page below the ride panel, every shown control (also those in the
// simple and the sequence panel) inside the page and inside its own panel,
// no two lying over each other, none cut to nothing.
void expectEditorControlsInsideAndApart(const TWindowView& view) {
  auto* page = view.find<QWidget>("rEditor");
  ASSERT_TRUE(page && page->isVisible());
  auto* tab = view.find<QWidget>("tiEditor");
  // The page lies on the tab's scroll area, narrower by its bar where it scrolls.
  auto* scroll = view.find<QWidget>("sbEditor");
  ASSERT_TRUE(scroll);
  ASSERT_TRUE(waitUntil([&] { return std::abs(scroll->width() - tab->width()) <= 1; }, 5000));
  ride_layout::settled(page);
  const QRect area(page->mapTo(&view.window, QPoint(0, 0)), page->size());
  const std::vector<QWidget*> leaves = ride_layout::shownLeaves(page);
  int inside = 0;
  for (size_t i = 0; i < leaves.size(); ++i) {
    QWidget* a = leaves[i];
    // The grids' own parts (scroll bars, headers) belong to their grid.
    if (qobject_cast<QAbstractItemView*>(a->parentWidget()) || a->objectName().isEmpty()) continue;
    const QRect ra = ride_layout::inWindow(view.window, a);
    const std::string name = a->objectName().toStdString();
    EXPECT_FALSE(ra.isEmpty()) << name << " has no size";
    EXPECT_TRUE(area.adjusted(-1, -1, 1, 1).contains(ra))
        << name << " at " << ra.x() << "," << ra.y() << " " << ra.width() << "x" << ra.height() << " outside rEditor "
        << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    const QWidget* parent = a->parentWidget();
    EXPECT_TRUE(QRect(QPoint(0, 0), parent->size()).adjusted(-1, -1, 1, 1).contains(a->geometry()))
        << name << " reaches past its panel " << parent->objectName().toStdString();
    ++inside;
    for (size_t j = i + 1; j < leaves.size(); ++j) {
      QWidget* b = leaves[j];
      if (qobject_cast<QAbstractItemView*>(b->parentWidget()) || b->objectName().isEmpty() || mayLieOver(a, b))
        continue;
      const QRect rb = ride_layout::inWindow(view.window, b);
      EXPECT_FALSE(ra.intersects(rb)) << name << " " << ra.x() << "," << ra.y() << " " << ra.width() << "x"
                                      << ra.height() << " overlaps " << b->objectName().toStdString() << " "
                                      << rb.x() << "," << rb.y() << " " << rb.width() << "x" << rb.height();
    }
  }
  EXPECT_GT(inside, 20);
}

// The window at a size, the editor laid out again for it.
void resizeWindow(TSpindoraF& window, QSize size) {
  window.resize(size);
  ASSERT_TRUE(waitUntil([&] { return window.size() == size; }, 10000))
      << window.width() << "x" << window.height();
}

void editWhileRiding(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 20));
  // The ride offers the editor among its tabs ("Show Editor" is ticked by default).
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiEditor"));
  auto* grid = view.find<QTableView>("sgExercise");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible(); }));
  // The professional editor: the leg's details and the playlists beside the legs.
  auto* author = view.find<QWidget>("eEditorAuthor");
  ASSERT_NE(author, nullptr);
  if (!author->isVisible()) {
    ASSERT_NO_FATAL_FAILURE(clickModeButton(view));
  }
  ASSERT_TRUE(waitUntil([author] { return author->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(expectEditorPageLaidOut(view));
  // The ride goes on above the editor: its panel shows on the tab, the page below it.
  auto* ridePanel = view.find<QWidget>("pExercise");
  EXPECT_TRUE(ridePanel->isVisible());
  EXPECT_FALSE(ridePanel->visibleRegion().isEmpty());
  // A re-layout of the window releases the lists: the editor's re-opening
  // takes them anew (as at its first opening) and lays the page out again.
  const auto takeOvers = [] { return QString::fromUtf8(fileBytes(mlog::filename())).count("tiEditorClick finished"); };
  const qsizetype taken = takeOvers();
  ASSERT_GE(taken, 1);
  window.resize(window.width() - 160, window.height() - 40);
  EXPECT_TRUE(waitUntil([&] { return takeOvers() > taken; }, 30000)) << takeOvers();
  ASSERT_NO_FATAL_FAILURE(expectEditorPageLaidOut(view));
  EXPECT_TRUE(ridePanel->isVisible());
  // One row per leg, the ridden ramp selected.
  ASSERT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "50-75");
  EXPECT_EQ(grid->model()->index(1, 0).data().toString(), "2-1");
  EXPECT_EQ(grid->model()->index(2, 6).data().toString(), "23:00");
  EXPECT_EQ(grid->model()->index(0, 7).data().toString(), "0_0_0");
  ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(grid->selectionModel()->selectedRows().front().row(), 0);
  screenshot(window, "editor");
  // The workout's playlists stand on the tab too; with no songs and no
  // video their time fields are reset and nothing lines a video up.
  auto* songs = view.find<QTableView>("sgEditorPlayList");
  ASSERT_NE(songs, nullptr);
  EXPECT_TRUE(songs->isVisible());
  EXPECT_EQ(songs->model()->rowCount(), 0);
  auto* songStart = view.find<QLineEdit>("teEditorPlaylist1Start");
  ASSERT_NE(songStart, nullptr);
  EXPECT_EQ(songStart->text(), "0:00:00,0");
  EXPECT_FALSE(songStart->isEnabled());
  EXPECT_FALSE(view.find<QWidget>("btEditorPlaylist2ToNextEnd")->isEnabled());

  // The ridden leg's target: 60 % of FTP 250 on the trainer at the next tick.
  auto* ratio = view.find<QComboBox>("cbLegRatio");
  ASSERT_NE(ratio, nullptr);
  ratio->lineEdit()->setFocus();
  ratio->lineEdit()->selectAll();
  QTest::keyClicks(ratio->lineEdit(), "60");
  QTest::keyClick(ratio->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "60");
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  EXPECT_TRUE(waitUntil([] { return std::abs(trainer()->targetPower() - 150) <= 0.5; }))
      << trainer()->targetPower() << " W";

  // A leg added behind the last one: five minutes more, the ride stays on the ramp.
  const int left = secondsLeft(view);
  clickLegRow(*grid, legRow(*grid, "2-2"));
  ASSERT_NO_FATAL_FAILURE(view.click("btLegNew"));
  ASSERT_TRUE(waitUntil([grid] { return grid->model()->rowCount() == 4; }));
  EXPECT_EQ(grid->model()->index(3, 0).data().toString(), "2-3");
  EXPECT_TRUE(waitUntil([&] { return secondsLeft(view) == left + 300; })) << secondsLeft(view) << " vs " << left;
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  EXPECT_TRUE(std::abs(trainer()->targetPower() - 150) <= 0.5) << trainer()->targetPower() << " W";
  // Deleted again: the time left is the one before, less the second ridden.
  clickLegRow(*grid, 3);
  ASSERT_NO_FATAL_FAILURE(view.click("btLegDelete"));
  ASSERT_TRUE(waitUntil([grid] { return grid->model()->rowCount() == 3; }));
  EXPECT_TRUE(waitUntil([&] { return secondsLeft(view) == left - 1; })) << secondsLeft(view) << " vs " << left;
  // The ridden leg cannot be deleted.
  clickLegRow(*grid, 0);
  EXPECT_FALSE(view.find<QWidget>("btLegDelete")->isEnabled());
  screenshot(window, "editor_edited");

  // Saved into the own workouts folder, beside (not over) the bundled file.
  const QStringList before = savedWorkouts();
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorSave"));
  EXPECT_TRUE(waitUntil([&] { return savedWorkouts().size() == before.size() + 1; }))
      << savedWorkouts().join(", ").toStdString();
  const QStringList saved = savedWorkouts().filter("Ramp_and_climb");
  ASSERT_EQ(saved.size(), 1) << savedWorkouts().join(", ").toStdString();
  EXPECT_TRUE(fileBytes(saved.first()).contains("<levelRatio>60</levelRatio>"));
  EXPECT_FALSE(view.find<QWidget>("btEditorSave")->isEnabled());

  // Back on the training tab after the window changed its size on the
  // editor: the ride panel follows the rider onto the shown page.
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiTrainings"));
  EXPECT_TRUE(waitUntil([&] { return ridePanel->parentWidget() == view.find<QWidget>("tiTrainings"); }))
      << ridePanel->parentWidget()->objectName().toStdString();
  EXPECT_TRUE(waitUntil([&] { return ridePanel->isVisible() && !ridePanel->visibleRegion().isEmpty(); }));
  EXPECT_LE(ridePanel->width(), view.find<QWidget>("tiTrainings")->width());
  screenshot(window, "trainings_after_editor");
}

// A new workout made by clicks alone: "New" on the workout page, the first
// choice of the selector, the pyramid example, then saved and ridden; a
// target button on the ridden leg reaches the trainer on the next tick.
// The mode button stands twice, in the music panel and in the sequence
// panel; one of the two panels shows, and with it the button to click.
void clickModeButton(const TWindowView& view) {
  auto* sequence = view.find<QWidget>("pEditorSequence");
  const bool inSequence = sequence && sequence->isVisible();
  ASSERT_NO_FATAL_FAILURE(view.click(inSequence ? "btEditorProMode2" : "btEditorProMode"));
}

void newWorkoutByClicks(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_NO_FATAL_FAILURE(view.click("btExerciseNew"));
  ASSERT_TRUE(waitUntil([&] {
    auto* panel = view.find<QWidget>("pEditorSelector");
    return panel && panel->isVisible();
  }));
  EXPECT_EQ(view.find<QPushButton>("btEditorERG")->text(), "Resistance with ERG-Mode");
  EXPECT_TRUE(view.find<QWidget>("btEditorBPM")->isVisible()) << "a bike rider gets four choices";
  screenshot(window, "editor_selector");
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorERG"));
  auto* grid = view.find<QTableView>("sgExercise");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible(); }));
  EXPECT_FALSE(view.find<QWidget>("pEditorSelector")->isVisible());
  // One leg at 60 % and, below it, the introduction row of the simple mode.
  ASSERT_EQ(grid->model()->rowCount(), 2);
  EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "60");
  EXPECT_TRUE(grid->model()->index(1, 0).data().toString().startsWith("Your are in the Editor"));
  EXPECT_TRUE(view.find<QWidget>("pEditorSimple")->isVisible());
  EXPECT_EQ(view.find<QPushButton>("btEditorProMode")->text(), "Pro-Mode");
  EXPECT_FALSE(view.find<QWidget>("eEditorAuthor")->isVisible());
  // The pyramid: 49 minutes in three sequences.
  ASSERT_NO_FATAL_FAILURE(view.click("iEditorW3"));
  ASSERT_TRUE(waitUntil([grid] { return grid->model()->rowCount() == 15; })) << grid->model()->rowCount();
  EXPECT_EQ(grid->model()->index(14, 6).data().toString(), "49:00");
  ASSERT_NO_FATAL_FAILURE(resizeWindow(window, QSize(1600, 1200)));
  ASSERT_NO_FATAL_FAILURE(expectEditorControlsInsideAndApart(view));
  EXPECT_TRUE(view.find<QWidget>("btEditorProMode2")->isVisible()) << "a tall page keeps both mode buttons";
  screenshot(window, "editor_simple_1600x1200");
  // The simple editor's top row: the name and the comment have room left of
  // the file buttons.
  for (const char* field : {"eEditorName", "eEditorComment"}) {
    const QWidget* edit = view.find<QWidget>(field);
    EXPECT_TRUE(edit->isVisible()) << field;
    EXPECT_GE(edit->width(), 100) << field;
    EXPECT_LT(edit->geometry().right(), view.find<QWidget>("btEditorGroupSession")->x()) << field;
  }
  ASSERT_NO_FATAL_FAILURE(clickModeButton(view));
  EXPECT_TRUE(waitUntil([&] { return view.find<QWidget>("eEditorAuthor")->isVisible(); }));
  EXPECT_TRUE(view.find<QWidget>("cbEditorMaxRatio")->isVisible());
  EXPECT_FALSE(view.find<QWidget>("pEditorSimple")->isVisible());
  EXPECT_EQ(view.find<QPushButton>("btEditorProMode")->text(), "Simple-Mode");
  EXPECT_TRUE(view.find<QWidget>("btEditorStartImage")->isVisible()) << "pro mode chooses the start image";
  ASSERT_NO_FATAL_FAILURE(expectEditorControlsInsideAndApart(view));
  screenshot(window, "editor_pro_1600x1200");
  // The pro editor's music button asks over the whole window what to fill
  // (the new workout's selector had hidden the background); "No" closes it
  // and gives the window back.
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorAutoMusic"));
  auto* mediaSelector = view.find<QWidget>("pMediaSelector");
  ASSERT_NE(mediaSelector, nullptr);
  EXPECT_TRUE(waitUntil([&] { return mediaSelector->isVisible(); }, 10000)) << "the media selector does not show";
  EXPECT_FALSE(view.find<QWidget>("pExercise")->isEnabled());
  screenshot(window, "editor_media_selector");
  if (mediaSelector->isVisible()) {
    ASSERT_NO_FATAL_FAILURE(view.click("btAudioNoReady"));
  }
  EXPECT_TRUE(waitUntil([&] { return !mediaSelector->isVisible() && view.find<QWidget>("pExercise")->isEnabled(); }));
  EXPECT_FALSE(view.find<QWidget>("rBackground")->isVisible());
  // A smaller window keeps the pro page's controls inside and apart.
  ASSERT_NO_FATAL_FAILURE(resizeWindow(window, QSize(1280, 720)));
  ASSERT_NO_FATAL_FAILURE(expectEditorControlsInsideAndApart(view));
  screenshot(window, "editor_pro_1280x720");
  // The compact page: a window of 1024x600 leaves the play-files column
  // lower than 400.
  ASSERT_NO_FATAL_FAILURE(resizeWindow(window, QSize(1024, 600)));
  ride_layout::settled(view.find<QWidget>("rEditor"));
  screenshot(window, "editor_pro_compact");
  ASSERT_NO_FATAL_FAILURE(clickModeButton(view));
  EXPECT_TRUE(waitUntil([&] { return view.find<QWidget>("pEditorSimple")->isVisible(); }));
  // Simple mode on the compact page: no skip boxes, the sequence panel as
  // high as the legs grid, its pro-mode button the way back.
  EXPECT_TRUE(view.find<QWidget>("btEditorProMode2")->isVisible());
  EXPECT_FALSE(view.find<QWidget>("cbEditorSkipFirstLeg")->isVisible());
  ASSERT_NO_FATAL_FAILURE(expectEditorControlsInsideAndApart(view));
  screenshot(window, "editor_simple_compact");
  ASSERT_NO_FATAL_FAILURE(resizeWindow(window, QSize(1600, 1200)));
  ASSERT_NO_FATAL_FAILURE(expectEditorControlsInsideAndApart(view));
  // Saved into the own folder, then ridden.
  const QStringList before = savedWorkouts();
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorSave"));
  EXPECT_TRUE(waitUntil([&] { return savedWorkouts().size() == before.size() + 1; }))
      << savedWorkouts().join(", ").toStdString();
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  // Play shows the ride screen; the editor is a tab away.
  auto* tabs = view.find<QTabWidget>("TabControl");
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentWidget(view.find<QWidget>("tiEditor"));
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible(); }));
  clickLegRow(*grid, 0);
  // The ride screen shows the pyramid's first leg from the start.
  EXPECT_EQ(view.text("lTimeLeg"), "10:00");
  EXPECT_EQ(view.text("lWattLeg"), "60%-150W");
  ASSERT_NO_FATAL_FAILURE(view.click("btSEWatt75"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  EXPECT_TRUE(waitUntil([] { return std::abs(trainer()->targetPower() - 187.5) <= 1; }))
      << trainer()->targetPower() << " W";
  // The ride screen shows the target the trainer got.
  EXPECT_TRUE(waitUntil([&] { return view.text("lWattLeg") == "75%-188W"; })) << view.text("lWattLeg").toStdString();
  // The longer ridden leg: the duration fields and the leg's time follow.
  const int left = secondsLeft(view);
  ASSERT_NO_FATAL_FAILURE(view.click("btSEMinPlus60"));
  EXPECT_TRUE(waitUntil([&] { return secondsLeft(view) == left + 60; })) << secondsLeft(view) << " vs " << left;
  EXPECT_TRUE(waitUntil([&] { return view.text("lTimeLeg") == "11:00"; })) << view.text("lTimeLeg").toStdString();
}

// The contrast ratio (1 to 21) between a label's text and the panel behind
// it as the panel draws them: the most common colour of the label's picture is its
// background, the colour farthest from it in brightness its text.
double textContrast(QWidget& label, QWidget& panel) {
  const QRect place(label.mapTo(&panel, QPoint(0, 0)), label.size());
  const QImage picture = panel.grab(place).toImage().convertToFormat(QImage::Format_RGB32);
  std::map<QRgb, int> counts;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
  if (counts.empty()) return 0;
  const auto common = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
  const auto luminance = [](QRgb c) {
    const auto channel = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
  };
  const double back = luminance(common->first);
  double text = back;
  for (const auto& [colour, count] : counts)
    if (std::abs(luminance(colour) - back) > std::abs(text - back)) text = luminance(colour);
  return (std::max(back, text) + 0.05) / (std::min(back, text) + 0.05);
}

// No caption of the editor's page, its panels included, is cut: a button
// or label shows its whole text, in width and height (lists and edits
// scroll theirs).
void expectEditorCaptionsWhole(const TWindowView& view, const char* where) {
  auto* page = view.find<QWidget>("rEditor");
  ASSERT_NE(page, nullptr);
  ride_layout::settled(page);
  for (QWidget* control : ride_layout::shownLeaves(page)) {
    if (qobject_cast<QAbstractItemView*>(control->parentWidget())) continue;
    EXPECT_EQ(ride_layout::captionCutText(control), "") << where;
  }
  // A button's caption of several lines (the templates) shows every line.
  for (QPushButton* button : page->findChildren<QPushButton*>()) {
    if (!button->isVisible() || !button->text().contains('\n')) continue;
    const int lines = int(button->text().count('\n')) + 1;
    const int need = (lines - 1) * button->fontMetrics().lineSpacing() + button->fontMetrics().height();
    EXPECT_LE(need, button->height() - 4) << where << ": " << button->objectName().toStdString() << " has " << lines
                                          << " lines in " << button->height() << " px at "
                                          << QFontInfo(button->font()).pixelSize() << " px";
  }
  // A label that breaks its text into lines shows all of them.
  for (QLabel* label : page->findChildren<QLabel*>()) {
    if (!label->isVisible() || !label->wordWrap() || label->textFormat() == Qt::RichText || label->text().isEmpty())
      continue;
    const QRect room = label->contentsRect();
    const QRect lines = label->fontMetrics().boundingRect(room, Qt::TextWordWrap, label->text());
    EXPECT_TRUE(lines.width() <= room.width() && lines.height() <= room.height())
        << where << ": " << label->objectName().toStdString() << " needs " << lines.width() << "x" << lines.height()
        << " px for its lines in " << room.width() << "x" << room.height();
  }
}

// The first video of the media selector, chosen through the simple
// editor's music button ("No" to the music first): the fold handle shows
// over the video list once it is the list's.
void pickFirstVideo(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorAutoMusic2"));
  // The question reads in the window's style: its text stands out from the
  // panel behind it.
  auto* question = view.find<QLabel>("mMusicQuestion");
  ASSERT_NE(question, nullptr);
  ASSERT_TRUE(waitUntil([&] { return question->isVisible(); }));
  const double contrast = textContrast(*question, *view.find<QWidget>("pMediaSelector"));
  EXPECT_GE(contrast, 4.5) << "the media question's text on its panel";
  ASSERT_NO_FATAL_FAILURE(view.click("btAudioNo"));
  auto* videos = view.find<QTableWidget>("sgVideos");
  ASSERT_NE(videos, nullptr);
  ASSERT_TRUE(waitUntil([&] { return videos->isVisible() && videos->rowCount() > 0; }));
  const QRect choose = videos->visualRect(videos->model()->index(0, 4));
  QTest::mouseClick(videos->viewport(), Qt::LeftButton, {}, choose.center());
  EXPECT_TRUE(waitUntil([&] { return !view.find<QWidget>("pMediaSelector")->isVisible(); }));
  EXPECT_TRUE(waitUntil([&] { return view.find<QWidget>("rEditorFoldSimple")->isVisible(); }))
      << "the fold handle over the video list";
}

// The editor laid out at a zoom: the window keeps its invariants, the page's
// controls stay inside and apart, every caption is whole; a screenshot of it.
void expectEditorWholeAtZoom(TSpindoraF& window, int percent, const std::string& where, const QString& shot) {
  const TWindowView view{window};
  view.find<QSlider>("tbConfigScale")->setValue(percent / 5);
  window_relayout::settle(*mainLayout, layoutClockJumps);
  window_relayout::relayoutNow(*mainLayout, layoutClockJumps);
  window_relayout::settle(*mainLayout, layoutClockJumps);
  expectWholeWindowInvariants(*mainLayout, false);
  ASSERT_NO_FATAL_FAILURE(expectEditorControlsInsideAndApart(view));
  ASSERT_NO_FATAL_FAILURE(expectEditorCaptionsWhole(view, where.c_str()));
  screenshot(window, shot);
}

// The simple editor with a video in its list while the workout is ridden,
// in a window of 1024x600 at zoom 150: the button panel lies over the video
// list with every one of its buttons shown inside it, high enough for its
// caption, none covering another; the page's controls stay inside it and
// apart, and the window keeps its invariants. A large window the same with
// songs filled into the first list beside the video.
void videoListInASmallZoomedWindow(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NE(mainLayout, nullptr);
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(resizeWindow(window, QSize(1024, 600)));
  auto* zoom = view.find<QSlider>("tbConfigScale");
  ASSERT_NE(zoom, nullptr);
  // The zoom a first start chooses on a screen of this size.
  zoom->setValue(70 / 5);
  window_relayout::settle(*mainLayout, layoutClockJumps);
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_NO_FATAL_FAILURE(view.click("btExerciseNew"));
  // The selector's buttons show their whole captions in the small window.
  auto* selector = view.find<QWidget>("pEditorSelector");
  ASSERT_NE(selector, nullptr);
  ASSERT_TRUE(waitUntil([&] { return selector->isVisible(); }));
  ride_layout::settled(selector);
  ride_layout::expectNothingCoveredOrCut(view, selector);
  screenshot(window, "editor_selector_1024x600_70");
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorERG"));
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("pEditorSimple")->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(pickFirstVideo(view));
  const QStringList before = savedWorkouts();
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorSave"));
  ASSERT_TRUE(waitUntil([&] { return savedWorkouts().size() == before.size() + 1; }));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  auto* tabs = view.find<QTabWidget>("TabControl");
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentWidget(view.find<QWidget>("tiEditor"));
  auto* panel = view.find<QWidget>("pEditorSimple");
  ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
  // At zoom 70 (a first start's choice here) and 100 the leg's rows wrap
  // beside the panel: each keeps its caption, the narrow buttons included.
  for (const int percent : {70, 100})
    ASSERT_NO_FATAL_FAILURE(expectEditorWholeAtZoom(window, percent, "zoom " + std::to_string(percent),
                                                    QString("editor_simple_video_1024x600_%1").arg(percent)));
  zoom->setValue(150 / 5);
  window_relayout::settle(*mainLayout, layoutClockJumps);
  window_relayout::relayoutNow(*mainLayout, layoutClockJumps);
  window_relayout::settle(*mainLayout, layoutClockJumps);
  EXPECT_TRUE(view.find<QWidget>("pExercise")->isVisible()) << "the ride panel above the editor";
  EXPECT_TRUE(view.find<QWidget>("rEditorFoldSimple")->isVisible());
  ASSERT_TRUE(panel->isVisible());
  expectWholeWindowInvariants(*mainLayout, false);
  ASSERT_NO_FATAL_FAILURE(expectEditorControlsInsideAndApart(view));
  ride_layout::expectNothingCoveredOrCut(view, panel);
  ASSERT_NO_FATAL_FAILURE(expectEditorCaptionsWhole(view, "zoom 150"));
  EXPECT_GT(view.find<QWidget>("eEditorName")->width(), 0) << "the workout's name keeps an edit";
  // Every one of the panel's buttons shows in it; the rows hold a line of
  // their captions.
  int buttons = 0;
  for (QPushButton* button : panel->findChildren<QPushButton*>()) {
    if (!button->objectName().startsWith("btSE") || !button->isVisible()) continue;
    ++buttons;
    EXPECT_TRUE(panel->rect().contains(button->geometry()))
        << button->objectName().toStdString() << " at " << button->y() << " " << button->height()
        << " high in a panel " << panel->height() << " high";
    EXPECT_GE(button->height(), button->fontMetrics().height()) << button->objectName().toStdString();
  }
  // The low-height variant hides the seven buttons whose cells the labels take.
  EXPECT_GE(buttons, 44);
  // The panel covers the video list, not more.
  auto* videos = view.find<QWidget>("sgEditorPlayList2");
  ASSERT_NE(videos, nullptr);
  EXPECT_LE(std::abs(panel->y() - videos->y()), 2) << panel->y() << " " << videos->y();
  EXPECT_LE(std::abs(panel->geometry().bottom() - videos->geometry().bottom()), 2)
      << panel->geometry().bottom() << " " << videos->geometry().bottom();
  screenshot(window, "editor_simple_video_1024x600_150");
  // Scrolled down to the panel, as the rider does.
  auto* area = view.find<QScrollArea>("sbEditor");
  ASSERT_NE(area, nullptr);
  area->ensureWidgetVisible(panel, 0, 0);
  waitUntil([] { return false; }, 300);
  screenshot(window, "editor_simple_video_1024x600_150_panel");
  // A large window at zoom 100: the panel narrow over the video list.
  zoom->setValue(100 / 5);
  ASSERT_NO_FATAL_FAILURE(resizeWindow(window, QSize(1920, 1080)));
  window_relayout::settle(*mainLayout, layoutClockJumps);
  window_relayout::relayoutNow(*mainLayout, layoutClockJumps);
  window_relayout::settle(*mainLayout, layoutClockJumps);
  ASSERT_NO_FATAL_FAILURE(expectEditorControlsInsideAndApart(view));
  ASSERT_NO_FATAL_FAILURE(expectEditorCaptionsWhole(view, "1920x1080 zoom 100"));
  screenshot(window, "editor_simple_video_1920x1080_100");
  // The music button fills the first list with songs beside the video: the
  // leg's rows and the panel share the page with both lists.
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorAutoMusic2"));
  auto* songs = view.find<QAbstractItemView>("sgEditorPlayList");
  ASSERT_NE(songs, nullptr);
  ASSERT_TRUE(waitUntil([&] { return songs->isVisible() && songs->model()->rowCount() > 0; }))
      << "songs in the first list";
  // The rider opens the editor again in the large window: the panel's
  // normal rows with "%FTP -> Watt", which the low page had hidden.
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiTrainings"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiEditor"));
  ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
  EXPECT_TRUE(waitUntil([&] { return view.find<QWidget>("btSEFTP2Watt")->isVisible(); }));
  for (const int percent : {100, 150})
    ASSERT_NO_FATAL_FAILURE(
        expectEditorWholeAtZoom(window, percent, "songs and a video, 1920x1080 zoom " + std::to_string(percent),
                                QString("editor_simple_songs_video_1920x1080_%1").arg(percent)));
}

// A workout chosen on the Workouts page, then "Create new workout": the
// editor edits the new workout (its one leg at 60 %), the ride screen shows
// it, and the chosen workout keeps its own legs (the new leg is not added
// to it), as the editor shows when the rider chooses it again.
void newWorkoutAfterAChosenOne(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_NO_FATAL_FAILURE(view.click("btExerciseNew"));
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("pEditorSelector")->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorERG"));
  auto* grid = view.find<QTableView>("sgExercise");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible(); }));
  const auto name = [&view] { return view.find<QLineEdit>("eEditorName")->text(); };
  const auto expectTheNewWorkout = [&](const char* when) {
    EXPECT_EQ(name(), "New workout (please change this name)") << when;
    ASSERT_GE(grid->model()->rowCount(), 1) << when;
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "1-1") << when;
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "60") << when;
    EXPECT_EQ(grid->model()->index(0, 5).data().toString(), "03:00") << when;
    // Below the leg at most the introduction row of the simple mode.
    EXPECT_LE(grid->model()->rowCount(), 2) << when;
  };
  ASSERT_NO_FATAL_FAILURE(expectTheNewWorkout("made"));
  EXPECT_TRUE(grid->model()->index(1, 0).data().toString().startsWith("Your are in the Editor"));
  // Laid out again in another size: the new workout's leg stays.
  ASSERT_NO_FATAL_FAILURE(resizeWindow(window, QSize(1600, 1200)));
  ASSERT_NO_FATAL_FAILURE(expectTheNewWorkout("after a resize"));
  // The ramp chosen again: its three legs, nothing added.
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "to training"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiEditor"));
  ASSERT_TRUE(waitUntil([&] { return name() == "Ramp and climb"; }, 10000)) << name().toStdString();
  ASSERT_EQ(grid->model()->rowCount(), 3);
  const char* const numbers[] = {"1-1", "2-1", "2-2"};
  for (int row = 0; row < 3; ++row) EXPECT_EQ(grid->model()->index(row, 0).data().toString(), numbers[row]);
}

// A first start, then a new ERG workout from the Workouts page: the simple
// editor shows it.
void newErgWorkoutInTheSimpleEditor(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_NO_FATAL_FAILURE(view.click("btExerciseNew"));
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorERG"));
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("pEditorSimple")->isVisible(); }));
}

// A video picked in the media selector over the simple editor shows at
// once: the page is laid out again with the leg's details beside the lists
// and the fold handle over the video list, not only on the tab's next
// opening.
void videoPickShowsTheLists(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(newErgWorkoutInTheSimpleEditor(view));
  EXPECT_FALSE(view.find<QWidget>("rEditorFoldSimple")->isVisible()) << "no video yet";
  EXPECT_FALSE(view.find<QWidget>("btLegToNextEnd")->isVisible()) << "no list yet";
  ASSERT_NO_FATAL_FAILURE(pickFirstVideo(view));
  EXPECT_TRUE(view.find<QWidget>("btLegToNextEnd")->isVisible()) << "the leg's details beside the lists";
  screenshot(window, "editor_simple_video_picked");
  // Saved: beside the workout its playlists, which the workout names.
  const QStringList before = savedWorkouts();
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorSave"));
  ASSERT_TRUE(waitUntil([&] { return savedWorkouts().size() == before.size() + 1; }));
  QString workout;
  for (const QString& file : savedWorkouts())
    if (!before.contains(file)) workout = file;
  const QString playlist = QString(workout).replace(".sptx", ".sptp");
  EXPECT_TRUE(fileBytes(playlist).contains("Lake.mp4")) << playlist.toStdString();
  EXPECT_TRUE(fileBytes(workout).contains(QFileInfo(playlist).fileName().toUtf8())) << workout.toStdString();
  // The player's video list (its tab shows once a ride runs): a click on
  // its first row makes the video the Beat page's file.
  auto* list2 = view.find<TGridView>("sgPlayList2");
  ASSERT_NE(list2, nullptr);
  ASSERT_TRUE(waitUntil([&] { return list2->model()->rowCount() > 0; }));
  Q_EMIT list2->cellClicked(0, 0);
  EXPECT_TRUE(waitUntil([&] { return view.text("lBeatCurrentFile").endsWith("Lake.mp4"); }))
      << view.text("lBeatCurrentFile").toStdString();
}

// The row of the list whose file (its last column) ends with the name; -1: none.
int rowOfFile(const QTableView& list, const QString& name) {
  for (int row = 0; row < list.model()->rowCount(); ++row)
    if (list.model()->index(row, list.model()->columnCount() - 1).data().toString().endsWith(name)) return row;
  return -1;
}

void doubleClickPlayFile(QTableView& files, const QString& name) {
  const int row = rowOfFile(files, name);
  ASSERT_GE(row, 0) << name.toStdString();
  const QModelIndex cell = files.model()->index(row, 0);
  files.scrollTo(cell);
  const QPoint at = files.visualRect(cell).center();
  QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(files.viewport(), Qt::LeftButton, {}, at);
}

// The window at a size and zoom, laid out for it.
void layOutAt(TSpindoraF& window, QSize size, int percent) {
  const TWindowView view{window};
  view.find<QSlider>("tbConfigScale")->setValue(percent / 5);
  ASSERT_NO_FATAL_FAILURE(resizeWindow(window, size));
  window_relayout::settle(*mainLayout, layoutClockJumps);
  window_relayout::relayoutNow(*mainLayout, layoutClockJumps);
  window_relayout::settle(*mainLayout, layoutClockJumps);
  ride_layout::settled(view.find<QWidget>("rEditor"));
}

// The professional editor holds the lists: the play-files list fills its
// music panel from the top down to above the mode buttons, the left column
// of the page a quarter of the tab wide, left of the legs grid, shown to
// the rider; the Open button stands left of Save, inside the page.
void expectPlayFilesInTheMusicPanel(const TWindowView& view, const std::string& where) {
  auto* files = view.find<QTableView>("sgPlayFiles");
  auto* music = view.find<QWidget>("pEditorMusic");
  auto* tab = view.find<QWidget>("tiEditor");
  ASSERT_TRUE(files && music && tab);
  ASSERT_EQ(files->parentWidget(), music) << where;
  ASSERT_TRUE(music->isVisible() && files->isVisible()) << where;
  // A page too low for its rows scrolls: the rider scrolls to the list.
  auto* area = view.find<QScrollArea>("sbEditor");
  ASSERT_NE(area, nullptr);
  area->ensureWidgetVisible(files, 0, 0);
  EXPECT_TRUE(waitUntil([&] { return !files->visibleRegion().isEmpty(); }, 2000)) << where;
  // A quarter of the tab, less a quarter of the scroll bar where the page scrolls.
  EXPECT_NEAR(music->width(), tab->width() / 4.0, 6) << where;
  EXPECT_EQ(files->pos(), QPoint(0, 0)) << where;
  EXPECT_NEAR(files->width(), music->width(), 1) << where;
  auto* mode = view.find<QWidget>("btEditorProMode");
  ASSERT_TRUE(mode && mode->isVisible()) << where;
  EXPECT_EQ(mode->parentWidget(), music) << where;
  EXPECT_LT(files->geometry().bottom(), mode->y()) << where;
  EXPECT_GE(files->height(), 50) << where << ": rows of files to choose from";
  // Its columns hold their headers and texts in the list's font as it shows
  // here; the file name's stays hidden. B, T and D always; the name and the
  // group yield what a list narrower than their texts lacks (the group at
  // most a third of what B, T and D leave), their headers whole where the
  // list has the room for both, and every column stays in sight.
  const QHeaderView* header = files->horizontalHeader();
  const QFontMetricsF captions(header->font());
  const QFontMetricsF cells(files->font());
  const int last = files->model()->columnCount() - 1;
  const auto captionOf = [&](int c) { return files->model()->headerData(c, Qt::Horizontal).toString(); };
  int tail = 0;
  for (int c = 2; c < last; ++c) tail += files->columnWidth(c);
  const bool captionsRoom = files->viewport()->width() - tail >=
                            captions.horizontalAdvance(captionOf(0)) + captions.horizontalAdvance(captionOf(1)) + 8;
  for (int c = 0; c < last; ++c) {
    const QString caption = captionOf(c);
    if (c >= 2 || captionsRoom)
      EXPECT_GE(files->columnWidth(c), captions.horizontalAdvance(caption) + 4)
          << where << ": header \"" << caption.toStdString() << "\" cut";
    if (c < 2) continue;
    for (int r = 0; r < files->model()->rowCount(); ++r) {
      const QString text = files->model()->index(r, c).data().toString();
      EXPECT_GE(files->columnWidth(c), cells.horizontalAdvance(text)) << where << ": \"" << text.toStdString() << "\" cut";
    }
  }
  EXPECT_LE(header->length(), files->viewport()->width()) << where << ": the list scrolls sideways";
  EXPECT_EQ(files->columnWidth(last), 0) << where;
  const QRect filesPlace = ride_layout::inWindow(view.window, files);
  EXPECT_LE(filesPlace.right(), ride_layout::inWindow(view.window, view.find<QWidget>("sgExercise")).left())
      << where;
  auto* open = view.find<QWidget>("btEditorOpen");
  auto* save = view.find<QWidget>("btEditorSave");
  ASSERT_TRUE(open && save);
  EXPECT_TRUE(open->isVisible()) << where;
  EXPECT_LE(ride_layout::inWindow(view.window, open).right(), ride_layout::inWindow(view.window, save).left())
      << where;
}

// A new workout in the professional editor, its lists filled from the
// play-files list in the music panel (checked at three sizes at zoom 100 and
// 150): a song goes to the music list, a picture to the video list, and a
// video of the rider's own to the list the rider answers.
void playFilesInTheProEditor(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NE(mainLayout, nullptr);
  ASSERT_NO_FATAL_FAILURE(newErgWorkoutInTheSimpleEditor(view));
  ASSERT_NO_FATAL_FAILURE(clickModeButton(view));
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("eEditorAuthor")->isVisible(); }));
  auto* files = view.find<QTableView>("sgPlayFiles");
  ASSERT_NE(files, nullptr);
  ASSERT_TRUE(waitUntil([&] { return files->model()->rowCount() >= 5; })) << files->model()->rowCount();
  for (const QSize size : {QSize(1024, 600), QSize(1920, 1080), QSize(1600, 900)})
    for (const int percent : {150, 100}) {
      const std::string where =
          std::to_string(size.width()) + "x" + std::to_string(size.height()) + " zoom " + std::to_string(percent);
      ASSERT_NO_FATAL_FAILURE(layOutAt(window, size, percent));
      ASSERT_NO_FATAL_FAILURE(expectPlayFilesInTheMusicPanel(view, where));
      screenshot(window, QString("editor_pro_play_files_%1x%2_%3").arg(size.width()).arg(size.height()).arg(percent));
    }
  // 1600x900 at zoom 100: every control of the page inside it and apart.
  ASSERT_NO_FATAL_FAILURE(expectEditorControlsInsideAndApart(view));

  // The lists' grids pad the shorter ones with a filler row: the entries
  // are found by their files.
  auto* songs = view.find<QTableView>("sgEditorPlayList");
  auto* videos = view.find<QTableView>("sgEditorPlayList2");
  ASSERT_TRUE(songs && videos);
  const auto inList = [](const QTableView* list, const char* file) { return rowOfFile(*list, file) >= 0; };
  ASSERT_NO_FATAL_FAILURE(doubleClickPlayFile(*files, "Song440.mp3"));
  ASSERT_TRUE(waitUntil([&] { return inList(songs, "Song440.mp3"); }, 20000));
  EXPECT_FALSE(inList(videos, "Song440.mp3"));
  ASSERT_NO_FATAL_FAILURE(doubleClickPlayFile(*files, "Sky.png"));
  ASSERT_TRUE(waitUntil([&] { return inList(videos, "Sky.png"); }, 20000));
  EXPECT_FALSE(inList(songs, "Sky.png"));
  // The rider's own video: asked, its answers naming the two lists.
  const TQuestionView question{view.window};
  const QString asked = "Add to Playlist Video/Audio or Video(m)/Image?";
  ASSERT_NO_FATAL_FAILURE(doubleClickPlayFile(*files, "Lake.mp4"));
  ASSERT_TRUE(waitUntil([&] { return question.shown() && question.text().contains(asked); }))
      << question.text().toStdString();
  EXPECT_EQ(question.button("btQuestionYes")->text(), "Video/Audio");
  EXPECT_EQ(question.button("btQuestionNo")->text(), "Video(m)/Image");
  EXPECT_FALSE(inList(songs, "Lake.mp4") || inList(videos, "Lake.mp4")) << "nothing added before the answer";
  screenshot(window, "editor_pro_video_question");
  ASSERT_NO_FATAL_FAILURE(answer(question, asked, "btQuestionNo"));
  ASSERT_TRUE(waitUntil([&] { return inList(videos, "Lake.mp4"); }, 20000));
  EXPECT_FALSE(inList(songs, "Lake.mp4"));
  ASSERT_NO_FATAL_FAILURE(doubleClickPlayFile(*files, "Lake.mp4"));
  ASSERT_NO_FATAL_FAILURE(answer(question, asked, "btQuestionYes"));
  ASSERT_TRUE(waitUntil([&] { return inList(songs, "Lake.mp4"); }, 20000));
  EXPECT_EQ(rowOfFile(*songs, "Lake.mp4"), rowOfFile(*songs, "Song440.mp3") + 1) << "after the song";
  EXPECT_TRUE(view.find<QWidget>("btEditorSave")->isEnabled()) << "the changed lists are the workout's to save";
  ASSERT_NO_FATAL_FAILURE(expectPlayFilesInTheMusicPanel(view, "lists filled"));
  screenshot(window, "editor_pro_play_files_added");
}

}  // namespace

// A picture among the downloaded media.
void makePicture() {
  const QString pictures = dataRoot() + "downloads/media/pictures/";
  ASSERT_TRUE(QDir().mkpath(pictures));
  ASSERT_TRUE(makeMediaFile(pictures + "Sky.png", {"-f", "lavfi", "-i", "color=c=skyblue:s=160x120", "-frames:v", "1"}));
}

// A local video longer than the new workout's first leg, among the
// downloaded media the play-files library reads at the start.
void makeLakeVideo() {
  const QString media = dataRoot() + "downloads/media/videos/";
  ASSERT_TRUE(QDir().mkpath(media));
  ASSERT_TRUE(makeMediaFile(media + "Lake.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=5:d=240", "-c:v",
                                                  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}));
}

// Songs among the downloaded media, long enough between them for the new
// workout's legs: the music button fills the first list from them.
void makeSongs() {
  const QString music = dataRoot() + "downloads/media/music/";
  ASSERT_TRUE(QDir().mkpath(music));
  for (const int tone : {440, 550, 660})
    ASSERT_TRUE(makeMediaFile(music + QString("Song%1.mp3").arg(tone),
                              {"-f", "lavfi", "-i", QString("sine=f=%1:sample_rate=22050:d=200").arg(tone), "-c:a",
                               "libmp3lame", "-b:a", "32k"}));
}

// The editor's page layouts the program's log names ("MyResize.TiEditor"
// starts each).
int editorLayouts() {
  int layouts = 0;
  const QDir folder(dataRoot() + "logs");
  for (const QString& file : folder.entryList({"*.log"}, QDir::Files, QDir::Name))
    for (const QString& line : QString::fromUtf8(fileBytes(folder.filePath(file))).split('\n'))
      layouts += line.trimmed().endsWith("MyResize.TiEditor") ? 1 : 0;
  return layouts;
}

// The rider drags the window's corner once with the editor open: the
// deferred resize lays the window out once, and the editor page with it
// once, for the new size.
void oneResizeWithTheEditorOpen(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NE(mainLayout, nullptr);
  ASSERT_NO_FATAL_FAILURE(newErgWorkoutInTheSimpleEditor(view));
  ASSERT_NO_FATAL_FAILURE(resizeWindow(window, QSize(1600, 1000)));
  window_relayout::settle(*mainLayout, layoutClockJumps);
  // A second after the last re-layout: the resize is laid out at once.
  layoutClockJumps += 1100;
  const int relayoutsBefore = mainLayout->chain().myResizeCount();
  const int editorBefore = editorLayouts();
  ASSERT_GT(editorBefore, 0) << "the log names the editor's layouts";
  ASSERT_NO_FATAL_FAILURE(resizeWindow(window, QSize(1400, 900)));
  window_relayout::settle(*mainLayout, layoutClockJumps);
  EXPECT_EQ(mainLayout->chain().myResizeCount() - relayoutsBefore, 1) << "general re-layouts";
  EXPECT_EQ(editorLayouts() - editorBefore, 1) << "editor page layouts";
  // Laid out once, for the new size: another re-layout changes nothing.
  ASSERT_NO_FATAL_FAILURE(expectEditorControlsInsideAndApart(view));
  EXPECT_EQ(window_relayout::relayoutChanges(*mainLayout, layoutClockJumps), QString());
  screenshot(window, "editor_after_one_resize");
}

// The program on the layout's clock (the system's plus the settles' jumps),
// its layout known to the scenario while it runs (mainLayout); the exit code.
int runWithLayoutInHand(const std::function<void(TSpindoraF&)>& scenario) {
  const int code = runRideProgram(scenario, {}, [](TProgramHooks& hooks) {
    hooks.layoutNowMs = [] { return QDateTime::currentMSecsSinceEpoch() + layoutClockJumps.load(); };
    hooks.layoutMade = [](TMainLayout& layout) { mainLayout = &layout; };
  });
  mainLayout = nullptr;
  return code;
}

TEST(RideEditor, VideoPickShowsTheListsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(makeLakeVideo());
  EXPECT_EQ(runRideProgram(videoPickShowsTheLists), 0);
}

TEST(RideEditor, VideoListKeepsTheSimplePanelWholeInASmallZoomedWindow) {
  ASSERT_NO_FATAL_FAILURE(makeLakeVideo());
  ASSERT_NO_FATAL_FAILURE(makeSongs());
  EXPECT_EQ(runWithLayoutInHand(videoListInASmallZoomedWindow), 0);
}

TEST(RideEditor, PlayFilesFillTheProEditorsLists) {
  ASSERT_NO_FATAL_FAILURE(makeLakeVideo());
  ASSERT_NO_FATAL_FAILURE(makeSongs());
  ASSERT_NO_FATAL_FAILURE(makePicture());
  EXPECT_EQ(runWithLayoutInHand(playFilesInTheProEditor), 0);
}

TEST(RideEditor, OneResizeLaysTheEditorOutOnce) {
  EXPECT_EQ(runWithLayoutInHand(oneResizeWithTheEditorOpen), 0);
}

TEST(RideEditor, ChosenWorkoutStaysWhenANewOneIsCreated) {
  EXPECT_EQ(runRideProgram(newWorkoutAfterAChosenOne), 0);
}

TEST(RideEditor, NewWorkoutByClicksIsSavedAndRidden) {
  EXPECT_EQ(runRideProgram(newWorkoutByClicks), 0);
}

TEST(RideEditor, EditsWhileRidingReachTheTrainerAndKeepTheRideOnItsLeg) {
  EXPECT_EQ(runRideProgram(editWhileRiding), 0);
}

}  // namespace ride_editor_window
