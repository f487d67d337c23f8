// The downloads page, the download bars and the workout info panel as the
// program wires them, in the whole window: at each screen size every control
// inside its parent and none over another, the bars moving between the two
// pages with a download, the info panel sized by the window's layout, and a
// repeated pass that sets nothing.
#include "app/downloads/downloads_page.h"
#include "app/layout/exercise_info_layout.h"
#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/layout/window_scale.h"
#include "app/layout/workouts_page_layout.h"
#include "app/library/exercise_info_panel.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/library/exercises_page.h"
#include "app/program/downloads_layout_wiring.h"
#include "app/program/workouts_page_wiring.h"
#include "app/shell/my_menu_item_list.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "ui/geometry_adapter.h"
#include "window_invariants.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TLibrarySettings libraryFoldersIn(const QTemporaryDir& root) {
  TLibrarySettings settings;
  settings.appPath = root.path() + "/app/";
  settings.appPathRef = root.path() + "/data/";
  settings.myExerciseDirectory = root.path() + "/data/myExercises";
  return settings;
}

struct TWindowCase {
  QSize size;
  int zoom;
};
const TWindowCase kWindows[] = {{{1024, 600}, 100}, {{1600, 900}, 100}, {{3440, 1440}, 100},
                              {{1600, 900}, 150}, {{1024, 600}, 150}};

// A workout with every button of the info panel.
TExerciseInfoView fullInfo() {
  TExerciseInfoView view;
  view.gridCode = "7";
  view.html = "<p>Intervals</p>";
  for (TVariantButton& b : view.buttons) {
    b.offered = true;
    b.visible = true;
    b.title = "Download";
  }
  view.showDone = view.showFavourite = view.showGroup = view.showExport = view.showDelete = true;
  return view;
}

class TLibraryPagesWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    layout.createSideMenu(menuHost, {}, false, false);
    layout.menu()->foldMenu();
    context.shell.finishedFormActivated = true;
    layout.store().setVisible("TabControl", false);
    tiDownload->setObjectName("tiDownload");
    layout.adapter().bind("tiDownload", tiDownload);
    workouts.setDownloadRunning([this] { return downloading; });
    downloadsPage.tiDownloadClick(TDownloadsMode::content);
  }

  void resizeTo(const TWindowCase& c) {
    window.resize(c.size);
    window.show();
    QApplication::processEvents();
    layout.scale().loadTrackBarValue(c.zoom);
    layout.scale().SetScaleValue();
    layout.chain().checkFormResize(nullptr, true);
    nowMs += 2000;
    layout.chain().MyResize(nullptr);
    QApplication::processEvents();
  }

  // The page controller's showPanel for the two full pages.
  void show(const char* shown) {
    for (const char* panel : {"pWorkouts", "tiDownload"})
      layout.store().setVisible(panel, QString(panel) == shown);
    layout.commit();
    if (QString(shown) == "tiDownload") downloadsLayout.layoutPage();
    else workouts.placeWorkoutsPage();
    QApplication::processEvents();
  }

  QWidget* widget(const char* name) { return layout.adapter().widget(name); }
  QRect at(const char* name) { return widget(name)->geometry(); }

  QTemporaryDir root;
  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
  IMenuHost menuHost;
  TExerciseLibrary library{libraryFoldersIn(root)};
  TExerciseLoader loader{library};
  TExercisesPage page{library, loader, window.rootLayout()->findChild<QWidget*>("pWorkouts")};
  TWorkoutsPageWiring workouts{layout, page, [] {}};
  QWidget* tiDownload = new QWidget(window.rootLayout());
  TDownloadsPage downloadsPage{tiDownload};
  TDownloadsLayoutWiring downloadsLayout{layout, downloadsPage, tiDownload, [this] {
    return std::array<float, 3>{layout.foldedMenuWidth(), layout.scale().getXWidth(),
                                layout.scale().getXHeight()};
  }};
  bool downloading = false;
};

TEST_F(TLibraryPagesWindowTest, TheDownloadsPageKeepsItsArrangementInEveryWindow) {
  for (TDownloadsMode mode : {TDownloadsMode::content, TDownloadsMode::cloudUpload,
                              TDownloadsMode::platform}) {
    downloadsPage.tiDownloadClick(mode);
    for (const TWindowCase& c : kWindows) {
      SCOPED_TRACE(testing::Message() << int(mode) << " " << c.size.width() << "x"
                                      << c.size.height() << " zoom " << c.zoom);
      resizeTo(c);
      show("tiDownload");
      ASSERT_TRUE(tiDownload->isVisible());
      expectWindowInvariants(layout, false);
      const double zoom = c.zoom / 100.0;
      // The list panel fills the page below the one shown top bar, its
      // grid and bars across it.
      const QRect list = at("pDownload2");
      EXPECT_NEAR(list.width(), tiDownload->width(), 1);
      EXPECT_NEAR(list.bottom() + 1, tiDownload->height() - 2 * zoom, 1);
      const float top = mode == TDownloadsMode::content ? 50 : 80;
      EXPECT_NEAR(list.y(), top * zoom, 1);
      const QRect grid = at("sgDownloads");
      EXPECT_NEAR(grid.left() + grid.right() + 1, list.width(), 2);  // centred
      EXPECT_NEAR(at("pbDownloadAll").right() + 1, list.width() - 9 * zoom, 1);
      // Each bar's text lies on it.
      EXPECT_NEAR(at("lDownloadAll").width(), at("pbDownloadAll").width(), 1);
      EXPECT_NEAR(at("lDownloadAll").height(), at("pbDownloadAll").height(), 1);
      if (mode == TDownloadsMode::cloudUpload) {
        EXPECT_NEAR(at("btDownloadsInfo").right() + 1, tiDownload->width() - 10 * zoom, 1);
        EXPECT_NEAR(at("eDownloadsCloudKey").width(), at("eDownloadsAdminKey").width(), 1);
      }
      // Laid out again at the same size nothing moves.
      layout.adapter().resetCounts();
      downloadsLayout.layoutPage();
      EXPECT_EQ(layout.adapter().counts().total(), 0);
    }
  }
}

TEST_F(TLibraryPagesWindowTest, ADownloadsBarsComeOntoTheWorkoutsPageAndGoBack) {
  for (const TWindowCase& c : kWindows) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " zoom "
                                    << c.zoom);
    resizeTo(c);
    show("pWorkouts");
    // No download: the bars stay on the downloads page.
    workouts.showDownloadBars();
    EXPECT_EQ(widget("pbDownloadAll")->parentWidget(), widget("pDownload2"));

    downloading = true;
    page.activatePlanButton()->show();
    workouts.showDownloadBars();
    QWidget* panel = widget("pWorkouts");
    ASSERT_EQ(widget("pbDownloadAll")->parentWidget(), panel);
    ASSERT_EQ(widget("pbDownloadStep")->parentWidget(), panel);
    EXPECT_TRUE(widget("pbDownloadAll")->isVisible());
    EXPECT_TRUE(page.activatePlanButton()->isHidden());  // the bars take its corner
    // The filter buttons are hidden: the bars stack over the search box's
    // column, each with its text on it.
    EXPECT_EQ(at("pbDownloadStep").x(), at("eExerciseSearch").x());
    EXPECT_LT(at("pbDownloadAll").bottom(), at("eExerciseSearch").top());
    EXPECT_EQ(widget("lDownloadAll")->parentWidget(), widget("pbDownloadAll"));
    expectWindowInvariants(layout, false);
    layout.adapter().resetCounts();
    workouts.placeWorkoutsPage();
    EXPECT_EQ(layout.adapter().counts().total(), 0);

    // Opening the downloads page takes them back.
    downloading = false;
    downloadsLayout.returnBars();
    show("tiDownload");
    EXPECT_EQ(widget("pbDownloadAll")->parentWidget(), widget("pDownload2"));
    expectWindowInvariants(layout, false);
    page.activatePlanButton()->hide();
  }
}

TEST_F(TLibraryPagesWindowTest, ThePlanButtonCoversNeitherTheSearchBoxNorTheTools) {
  page.activatePlanButton()->show();
  for (const TWindowCase& c : kWindows) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " zoom "
                                    << c.zoom);
    resizeTo(c);
    show("pWorkouts");
    const QRect plan = at("btExercisesActivatePlan");
    ASSERT_TRUE(page.activatePlanButton()->isVisible());
    EXPECT_NEAR(plan.right() + 1, widget("pWorkouts")->width() - 5 * c.zoom / 100.0, 1);
    EXPECT_NEAR(plan.y(), 5 * c.zoom / 100.0, 1);
    EXPECT_FALSE(plan.intersects(at("eExerciseSearch")));
    expectWindowInvariants(layout, false);
  }
}

TEST_F(TLibraryPagesWindowTest, TheInfoPanelTakesTheLayoutsSizeInEveryWindow) {
  TExerciseInfoPanel& panel = *page.infoPanel();
  for (const TWindowCase& c : kWindows) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " zoom "
                                    << c.zoom);
    resizeTo(c);
    show("pWorkouts");
    panel.showInfo(fullInfo());
    panel.show();
    workouts.placeWorkoutsPage();
    const TGeometryStore& s = layout.store();
    // The page keeps the panel under its workout's row at the layout's size.
    const double zoom = c.zoom / 100.0;
    panel.resize(int(std::lround(s.width("sgExercisesPanel") * zoom)),
                 int(std::lround(s.height("sgExercisesPanel") * zoom)));
    QApplication::processEvents();
    // As wide as the grid less a row's height, as high as whole rows.
    EXPECT_FLOAT_EQ(s.width("sgExercisesPanel"), s.width("sgExercises") - 25);
    const float row = float(TExercisesPage::rowHeight()) * 100 / float(c.zoom);
    const float rows = s.height("sgExercisesPanel") / row;
    EXPECT_NEAR(rows, std::round(rows), 1e-3);
    EXPECT_GE(rows, 4);
    // Every button of the panel shows on it, none over another.
    for (const QString& name :
         TExerciseInfoDesign::downloadButtons() + TExerciseInfoDesign::lowerButtons())
      EXPECT_TRUE(layout.adapter().widget(name)->isVisible()) << name.toStdString();
    EXPECT_EQ(panel.variantTitle(kSlotMusic)->parentWidget(), panel.variantButton(kSlotMusic));
    expectWindowInvariants(layout, false);
    layout.adapter().resetCounts();
    workouts.placeWorkoutsPage();
    EXPECT_EQ(layout.adapter().counts().total(), 0);
    panel.hide();
  }
}

// An info panel open under its workout's row when the window changes: its
// height follows the new row height, and so do the grid's detail rows
// under it (they were counted when it opened).
TEST_F(TLibraryPagesWindowTest, AnOpenInfoPanelKeepsAsManyRowsAsItIsHighAfterAResize) {
  resizeTo(kWindows[1]);
  show("pWorkouts");
  constexpr int kWorkouts = 6;
  page.model().reset(kWorkouts, page.model().columnCount());
  page.sgExercisesCellClickInner(1);
  ASSERT_EQ(page.detailRow(), 2);
  const int opened = page.detailRowCount();
  for (const TWindowCase& c : {kWindows[3], kWindows[2], kWindows[1]}) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " zoom "
                                    << c.zoom);
    resizeTo(c);
    const float row = float(TExercisesPage::rowHeight()) * 100 / float(c.zoom);
    const int rows = int(std::lround(layout.store().height("sgExercisesPanel") / row));
    EXPECT_EQ(page.detailRow(), 2);
    EXPECT_EQ(page.detailRowCount(), rows);
    EXPECT_EQ(page.model().rowCount(), kWorkouts + rows);
    // The larger zoom's rows are lower on the logical page: the panel
    // needs more of them than when it opened.
    if (c.zoom == 150) {
      EXPECT_GT(rows, opened);
    }
  }
  // Back at the first size, the first count.
  EXPECT_EQ(page.detailRowCount(), opened);
}

}  // namespace
