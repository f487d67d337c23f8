// The training page's routine in the window: the folds the page's views
// set are folded for room again where the page is too narrow for them.
#include "app/history/training_page.h"
#include "app/layout/main_layout.h"
#include "app/program/trainings_layout_wiring.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "fake_tab_view.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The window at a size with the training tab open, its page and the
// page's routine as the program wires them.
struct TTrainingsWindow {
  explicit TTrainingsWindow(QSize size) {
    context.shell.finishedFormActivated = true;
    window.resize(size);
    window.show();
    QApplication::processEvents();
    page.setLinks({});
  }
  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
  TFakeTabView tabs{tabPageIndex("tiTrainings")};
  TPageController pages{layout.store(), tabs, false};
  TTrainingPage page{window.page("tiTrainings")};
  TTrainingsLayoutWiring wiring{layout, pages, page};
};

// A stored ride's result view unfolds the laps and the Watt/BPM pictures a
// ride's start folded; on a page too narrow for them (1024x600 at zoom 150)
// the routine folds them again, as when the page is opened or resized.
TEST(TrainingsLayoutWiring, AViewThatUnfoldsOnANarrowPageIsFoldedForRoomAgain) {
  TTrainingsWindow rig{QSize(1024, 600)};
  TTrainingsLayoutWiring& wiring = rig.wiring;
  TPageController& pages = rig.pages;
  TTrainingPage& page = rig.page;
  TGeometryStore& store = rig.layout.store();
  store.setVisible("TabControl", true);
  store.setWidth("TabControl", 640);
  ASSERT_EQ(pages.getActivePanel(), "tiTrainings");

  struct TStep {
    const char* what;
    int trigger, previous;
    bool riderRuns;
  };
  // As the program shows a training: the tab opens (its routine runs),
  // then the view arranges the folds. A ride starts (the configuration's
  // folds: both), then the rider's stored training is shown.
  for (const TStep& step : {TStep{"a ride starts", 4, -1, true}, TStep{"the stored ride's result", 7, 4, false}}) {
    SCOPED_TRACE(step.what);
    wiring.myResizeTrainings();
    page.arrangeFolds(step.trigger, step.previous, step.riderRuns);
    EXPECT_TRUE(page.folds().hideBPMWattRect) << "the Watt/BPM pictures show on a page 640 wide";
    EXPECT_TRUE(page.folds().lapsFolded) << "the laps show on a page 640 wide";
  }
}

// Back from full screen on the training page: the ride panel, left on the
// window beside the menu by full screen, comes onto the page at its top,
// where the page's header follows it (beside the menu the tab control
// covered it).
TEST(TrainingsLayoutWiring, TheRidePanelLeftOnTheWindowComesOntoThePage) {
  TTrainingsWindow rig{QSize(1600, 900)};
  TTrainingsLayoutWiring& wiring = rig.wiring;
  TPageController& pages = rig.pages;
  TMainLayout& layout = rig.layout;
  TGeometryStore& store = layout.store();
  store.setVisible("TabControl", true);
  store.setWidth("TabControl", 1500);
  store.setVisible("pExercise", true);
  store.setHeight("pExercise", 180);
  layout.moveExercisePanelToLayout(pages.pExerciseParent);
  ASSERT_EQ(pages.getActivePanel(), "tiTrainings");

  wiring.myResizeTrainings();
  EXPECT_EQ(store.parent("pExercise").toStdString(), "tiTrainings");
  EXPECT_EQ(pages.pExerciseParent.toStdString(), "TRAININGS");
  EXPECT_EQ(store.x("pExercise"), 0);
  EXPECT_EQ(store.y("pExercise"), 0);
  EXPECT_EQ(store.y("pTrainingsInfo"), 180);

  // In full screen, and in the split view, it stays on the window.
  layout.moveExercisePanelToLayout(pages.pExerciseParent);
  layout.flags().inFullscreenMode = true;
  wiring.myResizeTrainings();
  EXPECT_EQ(pages.pExerciseParent.toStdString(), "LAYOUT");
  layout.flags().inFullscreenMode = false;
  layout.flags().maximized = false;
  wiring.myResizeTrainings();
  EXPECT_EQ(pages.pExerciseParent.toStdString(), "LAYOUT") << "the split view";
}

}  // namespace
