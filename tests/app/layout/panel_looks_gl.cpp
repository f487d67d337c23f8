// The save/open panel and the training tab's laps grid in the real window
// on an X server, in the shipped styles: the panel takes the pages'
// fill, both grids their header gradient and the style's grid background
// below the last row (never the platform's white), and the panel's action
// column reads as a link. The list grids (workouts, play files, playlists,
// legs) show their selected row in the style's selection colour, and each
// grid's header gradient runs its own way. Screenshots go to screens/.
#include "app/connections/profile_sync_panel.h"
#include "app/history/training_page.h"
#include "app/layout/main_layout.h"
#include "app/library/exercise_filter_bar.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/library/exercises_page.h"
#include "app/library/save_open_panel.h"
#include "app/library/save_open_panel_widget.h"
#include "app/shell/question_panel_widget.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "app/shell/wizard_open_last_button.h"
#include "foundation/config_list.h"
#include "test_paths.h"
#include "ui/button_looks.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"
#include "ui/style_colours.h"
#include "test_shot.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace {

const QColor kDarkFill("#272727");

class TPanelLooksTest : public ::testing::Test {
protected:
  void TearDown() override { qApp->setStyleSheet({}); }

  // The style as the first activation applies it: the window with its
  // pages is on the screen already.
  void applyStyle(const QString& style) {
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    TConfigList config;
    config.storeStringValue("UIStyle", style);
    layout.initStyle(sourceDir() + "/", sourceDir() + "/", config);
    ASSERT_EQ(layout.styles().getUsedStyle(), style);
    context.shell.finishedFormActivated = true;
    nowMs += 2000;
    layout.chain().checkFormResize(nullptr, true);
    QApplication::processEvents();
  }

  static void save(QWidget* widget, const QString& name) {
    const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(sptest::TTestShot::save(widget->grab(), folder + "/" + name + ".png"));
  }

  // A point of the grid's viewport below its last row, in the grid's image.
  static QPoint belowTheRows(const TGridView& grid) {
    const QWidget* viewport = grid.viewport();
    return viewport->mapTo(&grid, QPoint(10, viewport->height() - 10));
  }

  static bool isDark(const QColor& colour) { return colour.lightness() < 80; }

  // The save/open panel with its widget on the window's layout; the
  // widget follows every change of the panel.
  TSaveOpenPanel& makeSaveOpenPanel() {
    hooks.drives = [] { return QStringList{"/"}; };
    hooks.changed = [this] {
      if (saveOpen) saveOpen->sync();
    };
    panel = std::make_unique<TSaveOpenPanel>(hooks);
    saveOpen = new TSaveOpenPanelWidget(*panel, window.rootLayout());
    return *panel;
  }

  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
  // Made by makeSaveOpenPanel; gone before the window that holds its widget.
  TSaveOpenHooks hooks;
  std::unique_ptr<TSaveOpenPanel> panel;
  TSaveOpenPanelWidget* saveOpen = nullptr;
};

}  // namespace

TEST_F(TPanelLooksTest, TheSaveOpenPanelIsDarkWithItsActionsAsLinks) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  QTemporaryDir dir;
  QDir().mkpath(dir.path() + "/trainings/2025");
  TSaveOpenPanel& panel = makeSaveOpenPanel();
  TSaveOpenPanelWidget* widget = saveOpen;
  applyStyle("Dark");
  panel.ShowSaveOpen(TSaveOpenMode::SAVEFILE, "Save Training for Rider 1", dir.path() + "/trainings",
                     "ride.sptt", "*.sptt", 7, 7);
  ASSERT_TRUE(panel.runDeferred());
  QApplication::processEvents();
  ASSERT_TRUE(widget->isVisible());

  const QImage shot = widget->grab().toImage();
  EXPECT_EQ(shot.pixelColor(2, 2), kDarkFill);
  TGridView* grid = widget->sgSaveOpen;
  const QImage gridShot = grid->grab().toImage();
  EXPECT_EQ(gridShot.pixelColor(belowTheRows(*grid)), kDarkFill);
  const QHeaderView* header = grid->horizontalHeader();
  EXPECT_TRUE(isDark(gridShot.pixelColor(header->sectionViewportPosition(0) + 40, header->height() / 2)));
  // Right of the last section the header keeps its own fill.
  EXPECT_TRUE(isDark(gridShot.pixelColor(grid->width() - 3, header->height() / 2)));

  // ".." and "2025", each with the action "Select" in the accent colour.
  ASSERT_EQ(grid->model()->rowCount(), 2);
  const QModelIndex action = grid->model()->index(1, panel.actionColumn());
  EXPECT_EQ(action.data().toString(), "Select");
  EXPECT_EQ(action.data(Qt::ForegroundRole).value<QColor>(), QColor::fromRgba(0xFFDF2D8E));
  const QFont font = action.data(Qt::FontRole).value<QFont>();
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.underline());
  EXPECT_EQ(action.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
  EXPECT_FALSE(grid->model()->index(1, 0).data(Qt::FontRole).isValid());
  save(widget, "save_open_dark");
}

// OK and Cancel are the panel's corner buttons in their colours: OK pink,
// Cancel grey, each a lighter shade while the mouse is over it, in both
// styles.
TEST_F(TPanelLooksTest, TheSaveOpenButtonsTakeTheirColoursAndHover) {
  QTemporaryDir dir;
  TSaveOpenPanel& panel = makeSaveOpenPanel();
  TSaveOpenPanelWidget* widget = saveOpen;
  for (const QString style : {"Dark", "Light"}) {
    SCOPED_TRACE(style.toStdString());
    applyStyle(style);
    panel.ShowSaveOpen(TSaveOpenMode::SAVEFILE, "Save Training for Rider 1", dir.path(), "ride.sptt",
                       "*.sptt", 7, 7);
    ASSERT_TRUE(panel.runDeferred());
    QApplication::processEvents();
    struct TCase { QPushButton* button; QColor fill; QColor hover; };
    for (const TCase& c : {TCase{widget->btSaveOpenOK, QColor("#E6007E"), QColor("#EE55A9")},
                           TCase{widget->btSaveOpenCancel, QColor("#9A9A9A"), QColor("#BBBBBB")}}) {
      SCOPED_TRACE(c.button->objectName().toStdString());
      ASSERT_TRUE(c.button->isVisible());
      // Left of the caption, half way down: the button's own fill.
      const auto fill = [&] {
        return c.button->grab().toImage().pixelColor(c.button->height() / 2, c.button->height() / 2);
      };
      EXPECT_EQ(fill(), c.fill);
      QEvent enter(QEvent::Enter);
      QApplication::sendEvent(c.button, &enter);
      EXPECT_EQ(fill(), c.hover);
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(c.button, &leave);
      EXPECT_EQ(fill(), c.fill);
    }
    save(widget, "save_open_buttons_" + style.toLower());
    panel.btSaveOpenCancelClick();
  }
}

TEST_F(TPanelLooksTest, TheEmptyLapsGridShowsTheGridBackgroundNotWhite) {
  QWidget* tab = window.page("tiTrainings");
  ASSERT_NE(tab, nullptr);
  TTrainingPage page(tab);
  applyStyle("Dark");
  window.tabControl()->setCurrentWidget(tab);
  QApplication::processEvents();
  page.tiTrainingsClick();
  QApplication::processEvents();

  auto* grid = tab->findChild<TGridView*>("sgTrainingLaps");
  ASSERT_NE(grid, nullptr);
  ASSERT_GT(grid->height(), 100);
  const QImage gridShot = grid->grab().toImage();
  EXPECT_EQ(gridShot.pixelColor(belowTheRows(*grid)), kDarkFill);
  save(tab, "training_tab_empty_dark");
}

// The light style: the panel takes the pages' light fill and the grid stays
// white below its rows, so the panel follows the style both ways.
TEST_F(TPanelLooksTest, TheSaveOpenPanelFollowsTheLightStyle) {
  QTemporaryDir dir;
  TSaveOpenPanel& panel = makeSaveOpenPanel();
  TSaveOpenPanelWidget* widget = saveOpen;
  applyStyle("Light");
  panel.ShowSaveOpen(TSaveOpenMode::OPENFILE, "Open Training", dir.path(), "", "*.sptt", 11, 0);
  ASSERT_TRUE(panel.runDeferred());
  QApplication::processEvents();
  EXPECT_EQ(widget->grab().toImage().pixelColor(2, 2), QColor("#E0E0E0"));
  TGridView* grid = widget->sgSaveOpen;
  EXPECT_EQ(grid->grab().toImage().pixelColor(belowTheRows(*grid)), QColor(Qt::white));
  save(widget, "save_open_light");
}

// The workout grid, the play-files list, the playlists (the player's and the
// editor's) and the editor's legs grid show their selected row in the
// style's selection colour, in both styles, over the rows' own colours; the
// rows around it keep theirs.
TEST_F(TPanelLooksTest, TheListGridsSelectInTheStylesColour) {
  QWidget* tab = window.page("tiTrainings");
  ASSERT_NE(tab, nullptr);
  struct TGrid {
    TGridModel model;
    std::unique_ptr<TGridView> view;  // gone before its model
  };
  const std::array names{"sgExercises", "sgPlayFiles",      "sgPlayList",       "sgPlayList2",
                         "sgExercise",  "sgEditorPlayList", "sgEditorPlayList2"};
  std::array<TGrid, names.size()> grids;
  for (size_t i = 0; i < grids.size(); ++i) {
    TGrid& grid = grids[i];
    grid.model.reset(3, 2);
    grid.model.setHeader(0, "Name");
    grid.model.setHeader(1, "Group");
    for (int row = 0; row < 3; ++row) grid.model.setCell(row, 0, QString("row %1").arg(row));
    grid.view = std::make_unique<TGridView>(tab);
    grid.view->setObjectName(names[i]);
    grid.view->setGridModel(&grid.model);
    grid.view->setGeometry(10 + 420 * int(i % 3), 10 + 170 * int(i / 3), 400, 150);
    grid.view->setGridColumnWidth(0, 150);
    grid.view->setGridColumnWidth(1, 150);
    grid.view->applyRows(25);
  }
  for (const char* style : {"Dark", "Light"}) {
    SCOPED_TRACE(style);
    applyStyle(style);
    const TStyleColours colours = TStyleColours::forMode(QString(style) == "Dark");
    ASSERT_NE(colours.gridSelectionColor, colours.gridStandardColor);
    for (TGrid& grid : grids) {
      // The rows take their colours as the workout grid gives them.
      for (int row = 0; row < 3; ++row)
        grid.model.setRowColour(row, row % 2 == 0 ? colours.gridStandardColor : colours.gridAlternateColor);
      grid.view->selectRow(1);
      nowMs += 2000;
      layout.chain().checkFormResize(nullptr, true);
      QApplication::processEvents();
      TGridView* view = grid.view.get();
      const QImage shot = view->grab().toImage();
      // The middle of the second column's cell (no text there).
      const auto cellMiddle = [&grid, view](int row) {
        const QRect cell = view->visualRect(grid.model.index(row, 1));
        return view->viewport()->mapTo(view, cell.center());
      };
      const std::string name = view->objectName().toStdString();
      const auto shown = [&shot, &cellMiddle](int row) { return shot.pixelColor(cellMiddle(row)).name().toStdString(); };
      EXPECT_EQ(shown(1), colours.gridSelectionColor.name().toStdString()) << name << "'s selected row";
      EXPECT_EQ(shown(0), colours.gridStandardColor.name().toStdString()) << name << "'s first row";
      EXPECT_EQ(shown(2), colours.gridStandardColor.name().toStdString()) << name << "'s third row";
      save(view, QString("%1_selected_%2").arg(view->objectName(), style));
    }
  }
}

// The playlists (the player's and the editor's), the group-session grid and
// the downloads grid run their header's gradient from gridHeaderColor at the
// top to gridHeaderColor1 at the bottom; a plain grid runs it the other way.
TEST_F(TPanelLooksTest, TheListHeadersRunFromTheHeaderColour) {
  QWidget* tab = window.page("tiTrainings");
  ASSERT_NE(tab, nullptr);
  struct TCase {
    const char* name;
    bool fromHeaderColor;
  };
  const std::array<TCase, 7> cases{{{"sgPlayList", true},
                                    {"sgPlayList2", true},
                                    {"sgEditorPlayList", true},
                                    {"sgEditorPlayList2", true},
                                    {"sgGroupSession", true},
                                    {"sgDownloads", true},
                                    {"sgProfiles", false}}};
  struct TGrid {
    const char* name = nullptr;
    bool fromHeaderColor = false;
    TGridModel model;
    std::unique_ptr<TGridView> view;  // gone before its model
  };
  std::array<TGrid, cases.size()> grids;
  for (size_t i = 0; i < grids.size(); ++i) {
    TGrid& grid = grids[i];
    grid.name = cases[i].name;
    grid.fromHeaderColor = cases[i].fromHeaderColor;
    grid.model.reset(2, 2);
    grid.model.setHeader(0, "Name");
    for (int row = 0; row < 2; ++row) grid.model.setCell(row, 0, QString("row %1").arg(row));
    grid.view = std::make_unique<TGridView>(tab);
    grid.view->setObjectName(grid.name);
    grid.view->setGridModel(&grid.model);
    grid.view->setGeometry(10 + 420 * int(i % 3), 10 + 170 * int(i / 3), 400, 150);
    grid.view->setGridColumnWidth(0, 150);
    grid.view->setGridColumnWidth(1, 150);
    grid.view->applyRows(25);
  }
  // The colour a pixel is nearer to.
  const auto nearer = [](const QColor& pixel, const QColor& a, const QColor& b) {
    const auto distance = [&pixel](const QColor& c) {
      return std::abs(pixel.red() - c.red()) + std::abs(pixel.green() - c.green()) +
             std::abs(pixel.blue() - c.blue());
    };
    return distance(a) <= distance(b) ? a : b;
  };
  for (const char* style : {"Dark", "Light"}) {
    SCOPED_TRACE(style);
    applyStyle(style);
    const TStyleColours colours = TStyleColours::forMode(QString(style) == "Dark");
    ASSERT_NE(colours.gridHeaderColor, colours.gridHeaderColor1);
    for (TGrid& grid : grids) {
      QHeaderView* header = grid.view->horizontalHeader();
      const QImage shot = header->grab().toImage();
      // The second column's section has no text.
      const int x = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;
      const QColor top = shot.pixelColor(x, 1), bottom = shot.pixelColor(x, shot.height() - 2);
      const QColor& start = grid.fromHeaderColor ? colours.gridHeaderColor : colours.gridHeaderColor1;
      const QColor& end = grid.fromHeaderColor ? colours.gridHeaderColor1 : colours.gridHeaderColor;
      EXPECT_EQ(nearer(top, start, end).name().toStdString(), start.name().toStdString()) << grid.name << "'s header top " << top.name().toStdString();
      EXPECT_EQ(nearer(bottom, start, end).name().toStdString(), end.name().toStdString())
          << grid.name << "'s header bottom " << bottom.name().toStdString();
    }
  }
}

// The start page's and the workouts page's buttons are outline-pink: a pink
// frame around the page's fill, filled pink while the mouse is over them, in
// both styles (the last-workout button too); the workout plan's button is
// yellow, lighter under the mouse.
// The start page's buttons are made by the program as it wires the page (by
// name, on the start page), the workouts page's by the page itself.
TEST_F(TPanelLooksTest, TheStartAndWorkoutsPagesButtonsTakeTheirHoverFill) {
  QWidget* wizard = window.rootLayout()->findChild<QWidget*>("pWizard");
  QWidget* workouts = window.rootLayout()->findChild<QWidget*>("pWorkouts");
  ASSERT_TRUE(wizard && workouts);
  QTemporaryDir root;
  TLibrarySettings settings;
  settings.appPath = root.path() + "/app/";
  settings.appPathRef = root.path() + "/data/";
  settings.myExerciseDirectory = root.path() + "/data/myExercises";
  TExerciseLibrary library{settings};
  TExerciseLoader loader{library};
  TExercisesPage page{library, loader, workouts};
  std::vector<QPushButton*> startButtons;
  for (const char* name : {"btWizardOpenFreeTraining", "btWizardOpenFTPTest", "btWizardImportERG",
                           "btWizardDownloadCloud", "btWizardOpenMy"}) {
    auto* button = new QPushButton(QStringLiteral("Free"), wizard);
    button->setObjectName(name);
    button->setGeometry(400, 40 + 60 * int(startButtons.size()), 240, 48);
    startButtons.push_back(button);
  }
  // The last-workout button in its outline look.
  TWizardOpenLastButton openLast(wizard, layout.store(), layout.adapter());
  openLast.show({"Last workout", {}, {}, "ButtonCStyle_OutlinePink", true});
  auto* plan = workouts->findChild<QPushButton*>("btExercisesActivatePlan");
  ASSERT_NE(plan, nullptr);
  const QColor pink("#E6007E");
  for (const QString style : {"Dark", "Light"}) {
    SCOPED_TRACE(style.toStdString());
    struct TCase {
      QPushButton* button;
      QColor hover;
    };
    std::vector<TCase> cases;
    for (QPushButton* button : startButtons) cases.push_back({button, pink});
    cases.push_back({openLast.button, pink});
    for (const char* name : {"btExerciseNew", "btExerciseReadGPX", "btExerciseImport"})
      cases.push_back({workouts->findChild<QPushButton*>(name), pink});
    cases.push_back({plan, QColor("#FFE355")});
    for (bool startPage : {true, false}) {
      layout.store().setVisible("TabControl", false);
      layout.store().setVisible("pWizard", startPage);
      layout.store().setVisible("pWorkouts", !startPage);
      applyStyle(style);
      // The start page as the program lays it out, its buttons in it.
      if (startPage) wizard->setGeometry(window.rootLayout()->rect());
      if (!startPage) {
        plan->show();
        plan->setGeometry(40, 200, 240, 40);
        plan->raise();
      }
      for (const TCase& c : cases) {
        ASSERT_NE(c.button, nullptr);
        if (wizard->isAncestorOf(c.button) != startPage) continue;
        SCOPED_TRACE(c.button->objectName().toStdString());
        ASSERT_TRUE(c.button->isVisible());
        // Left of the caption, half way down, as the window shows it (an
        // outline button shows the page's fill through it).
        const auto fill = [&] {
          QApplication::processEvents();
          const QPoint at = c.button->mapTo(&window, QPoint(c.button->height() / 2, c.button->height() / 2));
          return window.grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
        };
        QTest::mouseMove(&window, QPoint(1, 1));
        const QColor resting = fill();
        EXPECT_NE(resting, c.hover);
        QTest::mouseMove(c.button, c.button->rect().center());
        // The check below says whether the button saw the mouse come.
        (void)QTest::qWaitFor([&] { return c.button->underMouse(); }, 2000);
        EXPECT_EQ(fill().name().toStdString(), c.hover.name().toStdString())
            << "under the mouse (" << c.button->underMouse() << ", "
            << c.button->property("buttonStyle").toString().toStdString() << ")";
        QTest::mouseMove(&window, QPoint(1, 1));
        (void)QTest::qWaitFor([&] { return !c.button->underMouse(); }, 2000);
        EXPECT_EQ(fill().name().toStdString(), resting.name().toStdString()) << "after the mouse left";
      }
      save(&window, QString("%1_buttons_%2").arg(startPage ? "start" : "workouts", style));
    }
  }
}

// The workouts page of the window over an empty library.
class TWorkoutsPageLooksTest : public TPanelLooksTest {
protected:
  void SetUp() override { ASSERT_NE(workouts, nullptr); }

  static TLibrarySettings settingsIn(const QTemporaryDir& root) {
    TLibrarySettings settings;
    settings.appPath = root.path() + "/app/";
    settings.appPathRef = root.path() + "/data/";
    settings.myExerciseDirectory = root.path() + "/data/myExercises";
    return settings;
  }

  // Whether any pixel of the image has the colour.
  static bool holds(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == colour) return true;
    return false;
  }

  QWidget* workouts = window.rootLayout()->findChild<QWidget*>("pWorkouts");
  QTemporaryDir root;
  TLibrarySettings settings = settingsIn(root);
  TExerciseLibrary library{settings};
  TExerciseLoader loader{library};
  TExercisesPage page{library, loader, workouts};
};

// The workouts page's group-session, export, new, GPX and import buttons
// take the text colour the style sets for the mode over their outline look:
// white in the dark style, the light pink in the light one. Under the mouse
// the hover look fills them with the pink and their text is white in both.
TEST_F(TWorkoutsPageLooksTest, TheWorkoutsButtonsTextFollowsTheMode) {
  const QColor white("#FFFFFF"), lightPink("#EA4FA3");
  for (const QString style : {"Dark", "Light"}) {
    SCOPED_TRACE(style.toStdString());
    layout.store().setVisible("TabControl", false);
    layout.store().setVisible("pWizard", false);
    layout.store().setVisible("pWorkouts", true);
    applyStyle(style);
    const QColor resting = style == "Dark" ? white : lightPink;
    const QColor other = style == "Dark" ? lightPink : white;
    for (const char* name : {"sgExercisesGroup", "sgExercisesZWO", "btExerciseNew", "btExerciseReadGPX",
                             "btExerciseImport"}) {
      SCOPED_TRACE(name);
      auto* button = workouts->findChild<QPushButton*>(name);
      ASSERT_NE(button, nullptr);
      ASSERT_EQ(buttonStyle(button), "ButtonCStyle_OutlinePink");
      button->setFixedSize(240, 40);
      QFont font = button->font();
      font.setPixelSize(18);
      font.setBold(true);
      button->setFont(font);
      button->setText(QStringLiteral("Go on"));
      QApplication::processEvents();
      // Inside the outline, which keeps the look's pink, clear of its
      // rounded ends.
      const int end = button->height() / 2 + 2;
      const QRect inside = button->rect().adjusted(end, 4, -end, -4);
      QImage shot = button->grab(inside).toImage();
      EXPECT_TRUE(holds(shot, resting)) << "at rest the text is not " << resting.name().toStdString();
      EXPECT_FALSE(holds(shot, other)) << "at rest";
      EXPECT_FALSE(holds(shot, QColor("#E6007E"))) << "at rest the text keeps the look's pink";
      colourButtonHover(button, "OutlinePink", true);
      QApplication::processEvents();
      shot = button->grab(inside).toImage();
      EXPECT_TRUE(holds(shot, white)) << "under the mouse";
      EXPECT_FALSE(holds(shot, lightPink)) << "under the mouse";
      colourButtonHover(button, "OutlinePink", false);
    }
  }
}

// The workouts page's filter rows take the colour looks (durations lila,
// media yellow, types pink); the marked button of a row has a black caption,
// the others a white one, in either style, under the mouse too.
TEST_F(TWorkoutsPageLooksTest, TheFilterButtonsTakeTheirRowsLooksAndMarks) {
  struct TCase {
    const char* name;
    const char* look;
    QColor fill;
    bool marked;  // as a page without filters shows them
  };
  const std::array<TCase, 6> cases{{{"btExercisesAllMin", "ButtonCStyle_Lila", QColor("#8C5FC4"), true},
                                    {"btExercises45min", "ButtonCStyle_Lila", QColor("#8C5FC4"), false},
                                    {"btExercisesWithAll", "ButtonCStyle_Yellow", QColor("#FFD500"), true},
                                    {"btExercisesWithMusic", "ButtonCStyle_Yellow", QColor("#FFD500"), false},
                                    {"btExercisesAll", "ButtonCStyle_Pink", QColor("#E6007E"), true},
                                    {"btExercisesOpenMy", "ButtonCStyle_Pink", QColor("#E6007E"), false}}};
  for (const QString style : {"Dark", "Light"}) {
    SCOPED_TRACE(style.toStdString());
    applyStyle(style);
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.name);
      QPushButton* button = page.filterBar()->button(c.name);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(buttonStyle(button), c.look);
      ASSERT_EQ(button->property("marked").toBool(), c.marked);
      button->setFixedSize(200, 40);
      QFont font = button->font();
      font.setPixelSize(18);
      font.setBold(true);
      button->setFont(font);
      button->setText(QStringLiteral("Go on"));
      QApplication::processEvents();
      const QImage shot = button->grab().toImage();
      EXPECT_EQ(shot.pixelColor(10, 20).name().toStdString(), c.fill.name().toStdString());
      const QColor caption = c.marked ? QColor("#000000") : QColor("#FFFFFF");
      const QColor other = c.marked ? QColor("#FFFFFF") : QColor("#000000");
      const QImage inside = button->grab(QRect(24, 4, 152, 32)).toImage();
      EXPECT_TRUE(holds(inside, caption)) << "the caption is not " << caption.name().toStdString();
      EXPECT_FALSE(holds(inside, other));
      // Under the mouse the row's hover look, the mark still on its caption.
      colourButtonHover(button, QString(c.look).remove("ButtonCStyle_"), true);
      QApplication::processEvents();
      EXPECT_NE(button->grab().toImage().pixelColor(10, 20).name().toStdString(), c.fill.name().toStdString())
          << "no hover look";
      const QImage hovered = button->grab(QRect(24, 4, 152, 32)).toImage();
      EXPECT_TRUE(holds(hovered, caption)) << "under the mouse the caption is not " << caption.name().toStdString();
      EXPECT_FALSE(holds(hovered, other)) << "under the mouse";
      colourButtonHover(button, QString(c.look).remove("ButtonCStyle_"), false);
    }
  }
}

// Every button look has a disabled face, in both styles: a button that takes
// no click (the pages' buttons while the save/open panel stands over them)
// never looks as it does enabled. The filled looks and the plain button grey
// their fill (the workouts page's filter buttons, marked or not, too), the
// outline look and a flat button (its page's fill behind it) their text.
// Buttons that carry their colours in their own sheets grey too: the
// question panel's rounded buttons as their look does, the profile-sync
// panel's (dark in either style) as the dark look does.
TEST_F(TPanelLooksTest, EveryButtonLookGreysWhenDisabled) {
  struct TLook {
    QString style;        // the button's style name; "flat": a flat plain button
    bool filled;          // its fill changes; otherwise its text
    QString owner = {};   // who gives the button its own colours
    bool alwaysDark = false;  // its face is the dark look's in either style
  };
  std::vector<TLook> looks{{"", true}, {"flat", false}, {"ButtonCStyle_OutlinePink", false},
                           {"ButtonCStyle_OutlinePink_Hover", false}};
  for (const char* colour : {"Black", "Grey", "Grey2", "LightLila", "LightRose", "LightYellow", "Lila", "Pink",
                             "Rose", "Yellow"})
    for (const char* hover : {"", "_Hover"}) looks.push_back({QString("ButtonCStyle_%1%2").arg(colour, hover), true});
  struct TFace {
    QColor plainFill, filledFill, text;
  };
  const std::map<QString, TFace> faces{{"Dark", {QColor("#2A2B2C"), QColor("#4A4A4A"), QColor("#6E6E6E")}},
                                       {"Light", {QColor("#F0F0F0"), QColor("#D0D0D0"), QColor("#A0A0A0")}}};
  // The buttons on a ground of neither style's colours: what shows through
  // an outline or a flat button is never taken for its text.
  QWidget sheet(window.rootLayout());
  sheet.setObjectName("lookSheet");
  sheet.setAttribute(Qt::WA_StyledBackground);
  sheet.setStyleSheet("QWidget#lookSheet { background: #3F5F7F; }");
  sheet.setGeometry(0, 0, 1300, 700);
  std::vector<QPushButton*> buttons;
  for (const TLook& look : looks) {
    auto* button = new QPushButton(QStringLiteral("Go on"), &sheet);
    const int i = int(buttons.size());
    button->setGeometry(10 + 180 * (i % 6), 10 + 60 * (i / 6), 160, 44);
    QFont font = button->font();
    font.setPixelSize(18);
    font.setBold(true);
    button->setFont(font);
    if (look.style == "flat") button->setFlat(true);
    else if (!look.style.isEmpty()) setButtonStyle(button, look.style);
    buttons.push_back(button);
  }
  // The workouts page's filter buttons, a marked and an unmarked one, in
  // the looks the page gives them.
  QTemporaryDir root;
  TLibrarySettings settings;
  settings.appPath = root.path() + "/app/";
  settings.appPathRef = root.path() + "/data/";
  settings.myExerciseDirectory = root.path() + "/data/myExercises";
  TExerciseLibrary library{settings};
  TExerciseLoader loader{library};
  QWidget workouts(&sheet);
  workouts.setGeometry(0, 380, 1300, 320);
  TExercisesPage page{library, loader, &workouts};
  for (const char* name : {"btExercisesAllMin", "btExercises45min"}) {
    QPushButton* button = page.filterBar()->button(name);
    ASSERT_NE(button, nullptr) << name;
    button->setGeometry(10 + 180 * int(buttons.size() % 6), 10, 160, 44);
    button->raise();
    looks.push_back({button->objectName(), true});
    buttons.push_back(button);
  }
  // The question panel's rounded buttons in each of their looks.
  for (const char* style : {"ButtonCStyle_Pink", "ButtonCStyle_Yellow", "ButtonCStyle_Lila", "ButtonCStyle_Grey",
                            "ButtonCStyle_OutlinePink"}) {
    auto* button = new QPushButton(QStringLiteral("Go on"), &sheet);
    button->setGeometry(10 + 180 * int(looks.size() % 6), 250, 160, 44);
    applyShellButtonStyle(button, style);
    looks.push_back({style, QString(style) != "ButtonCStyle_OutlinePink", "question panel"});
    buttons.push_back(button);
  }
  // The profile-sync panel's close button and its two text buttons.
  TFProfileSync sync(&sheet, layout.store(), {});
  sync.setGeometry(0, 310, 1300, 60);
  for (const char* name : {"btSyncClose", "btSyncAllowed", "btSyncNotAllowed"}) {
    auto* button = sync.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->setText(QStringLiteral("Go on"));
    button->setGeometry(10 + 180 * int(looks.size() % 6), 8, 160, 44);
    looks.push_back({name, QString(name) == "btSyncClose", "profile sync", true});
    buttons.push_back(button);
  }
  sync.show();
  sheet.show();
  sheet.raise();
  const auto shown = [this](QPushButton* button) {
    QApplication::processEvents();
    return window.grab(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())).toImage();
  };
  const auto holds = [](const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == colour) return true;
    return false;
  };
  for (const char* style : {"Dark", "Light"}) {
    SCOPED_TRACE(style);
    applyStyle(style);
    for (size_t i = 0; i < looks.size(); ++i) {
      SCOPED_TRACE(looks[i].style.isEmpty() ? std::string("plain") : looks[i].style.toStdString());
      SCOPED_TRACE(looks[i].owner.toStdString());
      const TFace& face = looks[i].alwaysDark ? faces.at("Dark") : faces.at(style);
      QPushButton* button = buttons[i];
      button->setEnabled(true);
      const QImage enabled = shown(button);
      button->setEnabled(false);
      const QImage disabled = shown(button);
      const QPoint inside(button->height() / 2, button->height() / 2);
      if (looks[i].filled) {
        EXPECT_NE(enabled.pixelColor(inside), disabled.pixelColor(inside)) << "the fill does not change";
        const QColor fill = looks[i].style.isEmpty() ? face.plainFill : face.filledFill;
        EXPECT_EQ(disabled.pixelColor(inside).name().toStdString(), fill.name().toStdString());
      } else {
        // The text's own colour enabled: the outline's pink, else the style's text colour.
        const QColor text = looks[i].style.startsWith("ButtonCStyle_OutlinePink")
                                ? QColor(looks[i].style.endsWith("_Hover") ? "#FFFFFF" : "#E6007E")
                                : QColor(QString(style) == "Dark" || looks[i].alwaysDark ? "#FFFFFF" : "#000000");
        EXPECT_TRUE(holds(enabled, text)) << "the enabled text is not " << text.name().toStdString();
        EXPECT_TRUE(holds(disabled, face.text)) << "no greyed text";
        EXPECT_FALSE(holds(disabled, text)) << "the text keeps its enabled colour";
      }
    }
    save(&sheet, QString("button_looks_disabled_%1").arg(style));
    for (QPushButton* button : buttons) button->setEnabled(true);
  }
}
