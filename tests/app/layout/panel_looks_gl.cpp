// The save/open panel and the training tab's laps grid in the real window
// on an X server, in the shipped styles: the panel takes the pages'
// fill, both grids their header gradient and the style's grid background
// below the last row (never the platform's white), and the panel's action
// column reads as a link. Screenshots go to screens/.
#include "app/history/training_page.h"
#include "app/layout/main_layout.h"
#include "app/library/save_open_panel.h"
#include "app/library/save_open_panel_widget.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "foundation/config_list.h"
#include "test_paths.h"
#include "ui/grid_view.h"
#include "test_shot.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QTemporaryDir>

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
  TMainLayout layout{window, context.shell, context.questions,
                     [] { return qint64(1'700'000'000'000); }};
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
