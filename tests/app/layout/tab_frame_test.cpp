#include "app/layout/side_menu.h"
#include "app/layout/tab_frame.h"
#include "app/shell/shell_state.h"
#include "layout_fakes.h"
#include "ui/logical_geometry.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class TTabFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    shell.finishedFormActivated = true;
    TTabFrameHooks hooks;
    hooks.tabHeaderHeight = [] { return 30.0f; };
    hooks.visibleTabCount = [this] { return tabs; };
    hooks.setTabWidth = [this](float width) { tabWidth = width; };
    frame.setHooks(hooks);
    store.setRect("pExercise", {61, 0, 1539, 250});
    store.setRect("btHideExercise", {0, 0, 40, 0});
    store.setX("sgExercises", 10);
  }
  void layOut(int width, int height) {
    window.geometry = QRect(0, 0, width, height);
    scale.InitDisplayValues();
    frame.setTabControlHeight(true);
  }

  TFakeWindow window;
  TFakeScreens screens;
  TWindowScale scale{window, screens};
  TGeometryStore store;
  TShellFlags shell;
  TLayoutFlags view;
  TFixedSideMenu menu{61};
  TTabFrame frame{store, scale, shell, view, menu};
  int tabs = 5;
  float tabWidth = 0;
};

TEST_F(TTabFrameTest, FrameRightOfTheFoldedMenu) {
  layOut(1600, 900);
  EXPECT_FLOAT_EQ(store.width("pMenu"), 200);
  EXPECT_FLOAT_EQ(store.x("pMenu"), 0);
  EXPECT_EQ(store.rect("TabControl"), (TLogicalRect{61, 0, 1531, 898}));
  EXPECT_FLOAT_EQ(store.width("pWorkouts"), 1539);
  EXPECT_FLOAT_EQ(store.x("pWorkouts"), 61);
  EXPECT_FLOAT_EQ(store.y("pWorkouts"), 250);
  EXPECT_FLOAT_EQ(store.height("pWorkouts"), 650);
  EXPECT_FLOAT_EQ(store.width("sgExercises"), 1519);
  // The hide button in the tab control's lower right corner.
  EXPECT_EQ(store.rect("btHideExercise"), (TLogicalRect{1552, 871, 40, 28}));
}

// A tab page is the tab control less the frame its style draws, known
// before the tab control is placed for the new size.
TEST_F(TTabFrameTest, PageWidthIsTheTabControlsLessItsFrame) {
  window.geometry = QRect(0, 0, 1600, 900);
  scale.InitDisplayValues();
  EXPECT_FLOAT_EQ(frame.getPageWidth(), 1531 - 2);  // a pixel each side by default
  TTabFrameHooks hooks;
  hooks.pageFrame = [] { return 4.0f; };
  frame.setHooks(hooks);
  EXPECT_FLOAT_EQ(frame.getPageWidth(), 1531 - 4);
  layOut(1600, 900);
  EXPECT_FLOAT_EQ(store.width("TabControl") - 4, frame.getPageWidth());
}

// The ride panel on a tab page takes the page's width: on the screen it
// must not pass the page's right edge. The tab control's edges are rounded
// apart at a zoom (its left edge at 49.5 pixels at 150 % beside a folded
// menu of 33), so its logical width is not its width in pixels; the page
// is what the tab control has in pixels less the frame its style draws.
TEST_F(TTabFrameTest, PageWidthFillsThePageInPixelsAtEveryZoom) {
  const struct {
    QSize window;
    int zoom;
    float folded;
    int framePixels;
  } cases[] = {{{1024, 600}, 150, 33, 2}, {{1024, 600}, 125, 40, 2}, {{1366, 768}, 150, 33, 4},
               {{1600, 900}, 175, 29, 2}, {{1920, 1080}, 100, 61, 2}, {{1280, 720}, 110, 45.5f, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.width()) + "x" + std::to_string(c.window.height()) + " at " +
                 std::to_string(c.zoom) + ", menu " + std::to_string(c.folded));
    TFixedSideMenu folded{c.folded};
    TTabFrame tabFrame{store, scale, shell, view, folded};
    window.geometry = QRect(QPoint(0, 0), c.window);
    scale.InitDisplayValues();
    scale.loadTrackBarValue(c.zoom);
    scale.SetScaleValue();
    const double zoom = scale.zoom();
    TTabFrameHooks hooks;
    hooks.tabHeaderHeight = [] { return 30.0f; };
    hooks.pageFrame = [&c, zoom] { return float(c.framePixels / zoom); };
    tabFrame.setHooks(hooks);
    tabFrame.setTabControlHeight(true);
    const int page = physicalRect(store.rect("TabControl"), zoom).width() - c.framePixels;
    EXPECT_EQ(physicalRect({0, 0, tabFrame.getPageWidth(), 100}, zoom).width(), page);
  }
}

// Every frame layout, and only a finished one, releases the playlist grids:
// the owner kept elsewhere reads -1 until a tab opener takes them again.
TEST_F(TTabFrameTest, EveryFrameLayoutReleasesThePlayListGrids) {
  int owner = 1;
  int released = 0;
  frame.setPlayListsReleased([&] {
    owner = -1;
    ++released;
  });
  shell.finishedFormActivated = false;
  layOut(1600, 900);
  EXPECT_EQ(owner, 1) << "nothing happens before the first activation";
  shell.finishedFormActivated = true;
  for (bool setY : {true, false}) {
    owner = 1;
    frame.setTabControlHeight(setY);
    EXPECT_EQ(owner, -1) << setY;
  }
  EXPECT_EQ(released, 2);
}

TEST_F(TTabFrameTest, NarrowWindowKeepsTheMenuPanel100Wide) {
  layOut(700, 500);
  EXPECT_FLOAT_EQ(store.width("pMenu"), 100);
}

TEST_F(TTabFrameTest, HiddenExercisePanelPutsTheLibraryAtTheTop) {
  store.setVisible("pExercise", false);
  layOut(1600, 900);
  EXPECT_FLOAT_EQ(store.y("pWorkouts"), 0);
  EXPECT_FLOAT_EQ(store.height("pWorkouts"), 900);
}

TEST_F(TTabFrameTest, CompressedFullScreenPushesTheHeadersOut) {
  view.inCompressedView = true;
  view.inFullscreenMode = true;
  layOut(1600, 900);
  EXPECT_FLOAT_EQ(store.y("TabControl"), -30);
  EXPECT_FLOAT_EQ(store.height("TabControl"), 928);
  EXPECT_FLOAT_EQ(frame.getTabHeight(), 898);
  view.inFullscreenMode = false;
  frame.setTabControlHeight(true);
  EXPECT_FLOAT_EQ(store.y("TabControl"), 0);
}

// Full screen outside the compressed view: the ride panel stands on the
// window's own layout above the pages, which start right below it with
// their headers hidden under it, no pixel of them below its bottom; back in
// the window the pages start at the top.
TEST_F(TTabFrameTest, FullScreenPagesStartBelowTheRidePanel) {
  store.setParent("pExercise", "layout");
  view.inFullscreenMode = true;
  layOut(3440, 1440);
  EXPECT_FLOAT_EQ(store.y("TabControl"), 250 - 30);
  EXPECT_FLOAT_EQ(store.y("TabControl") + 30, store.y("pExercise") + store.height("pExercise"));
  EXPECT_FLOAT_EQ(store.y("TabControl") + store.height("TabControl"), 1440 - 2);
  // A ride panel on a tab page leaves the tab control at the top.
  store.setParent("pExercise", "tiTrainings");
  layOut(3440, 1440);
  EXPECT_FLOAT_EQ(store.y("TabControl"), 0);
  store.setParent("pExercise", "layout");
  view.inFullscreenMode = false;
  layOut(3440, 1440);
  EXPECT_FLOAT_EQ(store.y("TabControl"), 0);
}

TEST_F(TTabFrameTest, WithoutPositionTheTopStays) {
  layOut(1600, 900);
  store.setY("TabControl", 12);
  frame.setTabControlHeight(false);
  EXPECT_FLOAT_EQ(store.y("TabControl"), 12);
  EXPECT_FLOAT_EQ(store.height("TabControl"), 886);
}

TEST_F(TTabFrameTest, NothingBeforeTheFirstActivation) {
  shell.finishedFormActivated = false;
  layOut(1600, 900);
  EXPECT_FALSE(store.contains("TabControl"));
}

TEST_F(TTabFrameTest, TabHeadersShareTheWidth) {
  store.setWidth("TabControl", 803);
  frame.myResizeTabs();
  EXPECT_FLOAT_EQ(tabWidth, 160);
}

TEST_F(TTabFrameTest, ShowAndHideExerciseClickOnlyWhenTheyChangeSomething) {
  // The hide button toggles the panel and places the frame again, as the
  // page model's click does; the library's page follows a shown panel.
  int clicks = 0, libraryLayouts = 0;
  QObject sender;
  QObject* clickedBy = nullptr;
  frame.setRidePanelHooks(
      [&](QObject* from) {
        ++clicks;
        clickedBy = from;
        store.setVisible("pExercise", !store.visible("pExercise"));
        frame.setTabControlHeight(true);
      },
      [&] { ++libraryLayouts; });
  layOut(1600, 900);
  store.setVisible("pExercise", false);
  store.setVisible("pWorkouts", true);
  frame.hideExercise(&sender);
  EXPECT_EQ(clicks, 0);  // hidden already
  frame.showExercise(&sender);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(clickedBy, &sender);
  EXPECT_EQ(libraryLayouts, 1);
  EXPECT_FLOAT_EQ(store.y("pWorkouts"), 250);  // below the panel
  frame.showExercise(nullptr);
  EXPECT_EQ(clicks, 1);  // shown already: no click, no library layout
  EXPECT_EQ(libraryLayouts, 1);
  frame.hideExercise(nullptr);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(store.visible("pExercise"));
  EXPECT_FLOAT_EQ(store.y("pWorkouts"), 0);
  // Without the library on the screen only the panel is shown.
  store.setVisible("pWorkouts", false);
  frame.showExercise(nullptr);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(libraryLayouts, 1);
}

TEST(EmbedForm, ControlsMoveKeepingPlaceAndVisibility) {
  QWidget host;
  QWidget form;
  auto* shown = new QLabel("a", &form);
  auto* hidden = new QLabel("b", &form);
  shown->setGeometry(5, 6, 70, 20);
  hidden->hide();
  embedForm(&host, &form);
  EXPECT_TRUE(form.findChildren<QWidget*>().isEmpty());
  EXPECT_EQ(shown->parentWidget(), &host);
  EXPECT_EQ(shown->geometry(), QRect(5, 6, 70, 20));
  EXPECT_FALSE(shown->isHidden());
  EXPECT_TRUE(hidden->isHidden());
  QWidget empty;
  embedForm(&host, &empty);
  EXPECT_EQ(host.findChildren<QWidget*>().size(), 2);
}

}  // namespace
