// The workouts page as the program wires it, in the whole window: at each
// screen size every control inside the page and none over another, the
// rows following the grid's width, a hidden page laid out on its opening,
// and a repeated pass that sets nothing.
#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/layout/window_scale.h"
#include "app/library/exercise_grid.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/library/exercises_page.h"
#include "app/program/workouts_page_wiring.h"
#include "app/shell/my_menu_item_list.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "ui/geometry_adapter.h"
#include "window_invariants.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TLibrarySettings emptyLibraryIn(const QTemporaryDir& root) {
  TLibrarySettings settings;
  settings.appPath = root.path() + "/app/";
  settings.appPathRef = root.path() + "/data/";
  settings.myExerciseDirectory = root.path() + "/data/myExercises";
  return settings;
}

class TWorkoutsPageWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    layout.createSideMenu(menuHost, {}, false, false);
    layout.menu()->foldMenu();  // the page takes the width
    context.shell.finishedFormActivated = true;
    // The page shows as the page controller shows it: the tab control
    // steps aside.
    layout.store().setVisible("TabControl", false);
    layout.store().setVisible("pWorkouts", true);
  }

  void resizeTo(QSize size, int zoom = 100) {
    window.resize(size);
    window.show();
    QApplication::processEvents();
    layout.scale().loadTrackBarValue(zoom);
    layout.scale().SetScaleValue();
    layout.chain().checkFormResize(nullptr, true);
    nowMs += 2000;
    layout.chain().MyResize(nullptr);
    QApplication::processEvents();
  }

  QRect at(const char* name) { return layout.adapter().widget(name)->geometry(); }

  QTemporaryDir root;
  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
  IMenuHost menuHost;
  TExerciseLibrary library{emptyLibraryIn(root)};
  TExerciseLoader loader{library};
  TExercisesPage page{library, loader, window.rootLayout()->findChild<QWidget*>("pWorkouts")};
  int panelMoves = 0;
  TWorkoutsPageWiring wiring{layout, page, [this] { ++panelMoves; }};
};

TEST_F(TWorkoutsPageWindowTest, KeepsItsArrangementFromTheSmallestToTheWidestWindow) {
  struct TSizeCase {
    QSize size;
    int zoom;
  };
  for (const TSizeCase& c : {TSizeCase{{1024, 600}, 100}, TSizeCase{{1600, 900}, 100},
                             TSizeCase{{3440, 1440}, 100}, TSizeCase{{1600, 900}, 150},
                             TSizeCase{{1024, 600}, 100}}) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " zoom "
                                    << c.zoom);
    resizeTo(c.size, c.zoom);
    const QWidget* panel = layout.adapter().widget("pWorkouts");
    ASSERT_TRUE(panel->isVisible());
    expectWindowInvariants(layout, false);

    // The grid fills the page below the three-line header.
    const QRect grid = at("sgExercises");
    const double zoom = c.zoom / 100.0;
    EXPECT_NEAR(grid.y(), 130 * zoom, 1);
    EXPECT_NEAR(grid.bottom() + 1, panel->height() - 3 * zoom, 1);
    EXPECT_NEAR(grid.left() + grid.right() + 1, panel->width(), 2);  // centred
    // The category row spans the grid's width; the clear button ends on
    // the grid's right edge with the search box 10 to its left.
    EXPECT_EQ(at("btExercisesAll").left(), grid.left());
    EXPECT_NEAR(at("btExercisesOpenGPX").right(), grid.right(), 1);
    EXPECT_NEAR(at("btExercisesClearFilter").right(), grid.right(), 1);
    EXPECT_NEAR(at("btExercisesClearFilter").left() - at("eExerciseSearch").right() - 1,
                10 * zoom, 1);
    // The filter combos share a line left of the search box.
    EXPECT_EQ(at("cbExercisesDurations").y(), at("cbExercisesType").y());
    // Each combo under its caption, the duration's included.
    for (const char* stem : {"Type", "Duration", "Media"}) {
      QWidget* label = layout.adapter().widget(QString("lExercises%1Filter").arg(stem));
      ASSERT_NE(label, nullptr) << stem;
      EXPECT_TRUE(label->isVisible()) << stem;
      EXPECT_GT(label->width(), 0) << stem;
      EXPECT_LT(label->geometry().bottom(), at("cbExercisesType").top()) << stem;
    }
    EXPECT_EQ(at("lExercisesDurationFilter").x(), at("cbExercisesDurations").x());
    EXPECT_EQ(at("lExercisesDurationFilter").width(), at("cbExercisesDurations").width());
    EXPECT_LT(at("cbExercisesMedia").right(), at("eExerciseSearch").left());
    EXPECT_LT(at("btExerciseImport").right(), at("eExerciseSearch").left());
  }
  EXPECT_GT(panelMoves, 0);
}

TEST_F(TWorkoutsPageWindowTest, ARepeatedPassSetsNothing) {
  resizeTo({1600, 900});
  layout.adapter().resetCounts();
  wiring.placeWorkoutsPage();
  EXPECT_EQ(layout.adapter().counts().total(), 0);
}

TEST_F(TWorkoutsPageWindowTest, AHiddenPageIsLaidOutWhenItOpens) {
  resizeTo({1024, 600});
  const int narrow = at("btExercisesOpenMy").width();
  layout.store().setVisible("pWorkouts", false);
  layout.commit();
  resizeTo({1600, 900});
  // Hidden: only flagged, its rows keep their places.
  EXPECT_TRUE(layout.chain().needResize(TLayoutPage::exercises));
  EXPECT_EQ(at("btExercisesOpenMy").width(), narrow);

  // Showing the page lays it out at the window's present size.
  layout.store().setVisible("pWorkouts", true);
  layout.commit();
  QApplication::processEvents();
  EXPECT_GT(at("btExercisesOpenMy").width(), narrow);
  EXPECT_NEAR(at("btExercisesOpenGPX").right(), at("sgExercises").right(), 1);
  expectWindowInvariants(layout, false);
}

TEST_F(TWorkoutsPageWindowTest, TheListTakesThePagesWidthTheFirstTimeItOpens) {
  // A first start: the window is laid out while the page waits hidden, so
  // the list has never been placed at the window's width.
  layout.store().setVisible("pWorkouts", false);
  page.refresh();
  resizeTo({1024, 600});
  auto* grid = qobject_cast<QTableView*>(layout.adapter().widget("sgExercises"));
  ASSERT_NE(grid, nullptr);

  layout.store().setVisible("pWorkouts", true);
  layout.commit();
  QApplication::processEvents();
  // The columns share the list's whole width, not the width it had before
  // the page showed, and "Duration" stands whole in its header.
  const QHeaderView* header = grid->horizontalHeader();
  EXPECT_GT(grid->viewport()->width(), 900);
  EXPECT_NEAR(header->length(), grid->viewport()->width(), 30);
  const int duration = kColDuration;
  ASSERT_EQ(grid->model()->headerData(duration, Qt::Horizontal).toString(), "Duration");
  EXPECT_GE(header->sectionSize(duration), header->sectionSizeHint(duration));
}

}  // namespace
