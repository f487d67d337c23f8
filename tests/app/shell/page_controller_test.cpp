// The page model: full pages and tab groups, whole-word page lists, the ride
// panel's parent, the back-to-the-workout memory, tab moves from a worker,
// and the side menu's clicks choosing pages and folding the menu.

#include "app/shell/shell_page_ports.h"
#include "app/shell/page_controller.h"
#include "app/shell/tab_pages.h"
#include "foundation/main_thread.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace {

struct TFakeTabs : ITabView {
  std::array<bool, kTabPages.size()> shown{};
  int current = 0;
  void setTabVisible(int index, bool visible) override { shown[static_cast<size_t>(index)] = visible; }
  bool isTabVisible(int index) const override { return shown[static_cast<size_t>(index)]; }
  int currentIndex() const override { return current; }
  void setCurrentIndex(int index) override { current = index; }
  QStringList visibleNames() const {
    QStringList names;
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i]) names << QString::fromUtf8(kTabPages[i].name.data());
    return names;
  }
};

int pageIndexOf(const char* name) {
  for (size_t i = 0; i < kTabPages.size(); ++i)
    if (kTabPages[i].name == name) return static_cast<int>(i);
  return -1;
}

class PagesTest : public testing::Test {
protected:
  TGeometryStore store;
  TFakeTabs tabs;
  TPageController pages{store, tabs, false};
  TMyMenuItemList menu{store, pages, "pMenu", 0, false, false, false};
  QStringList clicked;

  void SetUp() override {
    menu.addEntries({});
    menu.panelHeight = 700;
    menu.panelWidth = 170;
    menu.paintMenu(0);
    pages.setMenu(&menu);
    for (const char* key : {"connections", "preferences", "trainings", "player", "gpx"})
      pages.setTabHandler(key, [this, key] { clicked << key; });
    pages.initTabs();
    pages.showPanel("pWizard");
  }
};

TEST_F(PagesTest, AtStartEveryTabIsHiddenAndTrainingIsActive) {
  TFakeTabs fresh;
  fresh.shown.fill(true);
  TPageController other(store, fresh, false);
  other.initTabs();
  EXPECT_TRUE(fresh.visibleNames().isEmpty());
  EXPECT_EQ(fresh.current, pageIndexOf("tiTrainings"));
  EXPECT_TRUE(store.visible("pWizard"));
  EXPECT_FALSE(menu.folded);
  EXPECT_TRUE(menu.item(menu.indexOf(8000)).selected);
}

TEST_F(PagesTest, ShowTabControlMatchesWholeWordsInAnyCase) {
  for (const QString& list : {QString("connections;bpm;bpm2;connections2;zones"),
                              QString("CONNECTIONS;Bpm;BPM2;Connections2;ZONES")}) {
    SCOPED_TRACE(list.toStdString());
    clicked.clear();
    pages.showTabControl(list, "Connections", true);
    EXPECT_EQ(tabs.visibleNames(), (QStringList{"tiConnections", "tiZones", "tiBPM", "tiBPM2",
                                                "tiConnections2"}));
    EXPECT_EQ(tabs.current, pageIndexOf("tiConnections"));
    EXPECT_EQ(clicked, QStringList{"connections"});
    EXPECT_TRUE(store.visible("TabControl"));
    EXPECT_FALSE(store.visible("pWizard"));
    EXPECT_TRUE(menu.folded);
  }
  // "browser" does not show "browserconfig"; an empty active page keeps the
  // current tab.
  pages.showTabControl("browser", "", false);
  EXPECT_EQ(tabs.visibleNames(), QStringList{"tiBrowser"});
  EXPECT_EQ(tabs.current, pageIndexOf("tiConnections"));
}

TEST_F(PagesTest, RidePanelMovesOnlyWhenItsParentDiffers) {
  pages.showTabControl("player;gpx;trainings", "player", false);
  EXPECT_EQ(pages.pExerciseParent, "PLAYER");
  EXPECT_EQ(store.parent("pExercise"), "tiPlayer");
  store.setParent("pExercise", "elsewhere");  // someone else placed it meanwhile
  pages.showPanel("tiPlayer");
  EXPECT_EQ(store.parent("pExercise"), "elsewhere");
  pages.showPanel("tiGPX");
  EXPECT_EQ(pages.pExerciseParent, "GPX");
  pages.inFullscreenMode = true;
  pages.showPanel("tiTrainings");
  EXPECT_EQ(pages.pExerciseParent, "GPX");
}

// A full page hides the ride panel; the pages around it are laid out again
// each time, so the workouts page does not keep the panel's place empty.
TEST_F(PagesTest, ShowingOrHidingTheRidePanelLaysThePagesOutAgain) {
  TShellPagePorts ports;
  int relayouts = 0;
  ports.relayoutAroundRidePanel = [&relayouts] { ++relayouts; };
  pages.setPorts(&ports);
  store.setVisible("pExercise", true);
  pages.showPanel("pWorkouts");
  EXPECT_FALSE(store.visible("pExercise"));
  EXPECT_EQ(relayouts, 1);
  pages.showPanel("pWizard");  // already hidden: nothing to lay out
  EXPECT_EQ(relayouts, 1);
  pages.btHideExerciseClick();
  EXPECT_TRUE(store.visible("pExercise"));
  EXPECT_EQ(relayouts, 2);
  pages.setPorts(nullptr);
}

TEST_F(PagesTest, ShowBackToActionKeepsItsFirstMemory) {
  bool loaded = false;
  pages.setHasWorkout([&] { return loaded; });
  EXPECT_FALSE(pages.showBackToAction());
  loaded = true;
  pages.showTabControl("player;gpx;trainings", "gpx", false);
  tabs.setTabVisible(pageIndexOf("tiPlayer"), false);
  EXPECT_TRUE(pages.showBackToAction());
  EXPECT_EQ(pages.lastPages, "gpx;trainings;");
  EXPECT_EQ(pages.lastActivePage, "gpx");
  pages.showTabControl("trainings", "trainings", false);
  EXPECT_TRUE(pages.showBackToAction());
  EXPECT_EQ(pages.lastPages, "gpx;trainings;");
  EXPECT_EQ(pages.lastActivePage, "gpx");
  loaded = false;
  EXPECT_FALSE(pages.showBackToAction());
  EXPECT_TRUE(pages.lastPages.isEmpty());
}

// The sign-in view takes the tab control on the browser tab; when it
// closes the page before comes back with its tab headers, or with the tab
// item an upload chose meanwhile; a page the rider chose stays, a full page
// over the tab headers of before.
TEST_F(PagesTest, APassingTabGivesThePageBeforeBack) {
  struct TCase {
    const char* name;
    std::function<void()> before;
    std::function<void()> meanwhile;
    QStringList tabs;  // shown after
    const char* current;
    const char* fullPage;  // shown after, else the tab control
  };
  const QString rideTabs = "videochat;browser;editor;gpx;player;trainings";
  const std::vector<TCase> cases{
      {"an upload from the trainings page",
       [&] { pages.showTabControl(rideTabs, "trainings", false); },
       [&] { pages.showPanel("tiTrainings"); },
       {"tiTrainings", "tiPlayer", "tiGPX", "tiVideoChat", "tiBrowser", "tiEditor"},
       "tiTrainings", nullptr},
      {"a sign-in given up",
       [&] { pages.showTabControl("connections;zones", "zones", false); },
       [] {},
       {"tiConnections", "tiZones"}, "tiZones", nullptr},
      {"an upload's trainings after a sign-in from the rider page",
       [&] { pages.showTabControl("connections;zones", "connections", false); },
       [&] { pages.showPanel("tiTrainings"); },
       {"tiTrainings", "tiConnections", "tiZones"}, "tiTrainings", nullptr},
      {"the rider went to the setup",
       [&] { pages.showTabControl(rideTabs, "trainings", false); },
       [&] { pages.showTabControl("preferences;config", "config", false); },
       {"tiPreferences", "tiConfig"}, "tiConfig", nullptr},
      {"a sign-in from the start page",
       [&] {
         pages.showTabControl("", "", false);
         pages.showPanel("pWizard");
       },
       [] {}, {}, nullptr, "pWizard"},
      {"a sign-in from the downloads page",
       [&] {
         pages.showTabControl(rideTabs, "player", false);
         pages.showPanel("tiDownload");
       },
       [] {},
       {"tiTrainings", "tiPlayer", "tiGPX", "tiVideoChat", "tiBrowser", "tiEditor"},
       nullptr, "tiDownload"},
      // A full page keeps the page, but not the browser's tab alone behind it.
      {"the rider went to the start page",
       [&] { pages.showTabControl("connections;zones", "zones", false); },
       [&] { pages.showPanel("pWizard"); },
       {"tiConnections", "tiZones"}, nullptr, "pWizard"},
      {"the downloads page opened the sign-in again",
       [&] {
         pages.showTabControl(rideTabs, "player", false);
         pages.showPanel("tiDownload");
       },
       [&] {
         pages.showPanel("pWizard");
         pages.showPanel("tiDownload");
         // A fresh view: the one before closes first.
         pages.endPassingTab("browser");
         pages.showPassingTab("browser");
       },
       {"tiTrainings", "tiPlayer", "tiGPX", "tiVideoChat", "tiBrowser", "tiEditor"},
       nullptr, "tiDownload"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    pages.showPanel("pWizard");
    c.before();
    pages.showPassingTab("browser");
    EXPECT_EQ(tabs.visibleNames(), QStringList{"tiBrowser"});
    EXPECT_EQ(tabs.current, pageIndexOf("tiBrowser"));
    c.meanwhile();
    pages.endPassingTab("browser");
    EXPECT_EQ(tabs.visibleNames(), c.tabs);
    if (c.current) {
      EXPECT_EQ(tabs.current, pageIndexOf(c.current));
    }
    EXPECT_EQ(store.visible("TabControl"), c.fullPage == nullptr);
    if (c.fullPage) {
      EXPECT_TRUE(store.visible(c.fullPage));
    }
    // A second end changes nothing.
    pages.endPassingTab("browser");
    EXPECT_EQ(tabs.visibleNames(), c.tabs);
  }
}

// A panel over the pages (the save/open panel) folds the menu and hides the
// active page while open; closing shows the page and the menu's width again,
// except a ride's training stored over the workouts page.
TEST_F(PagesTest, APanelOverThePagesHidesTheActivePageUntilItCloses) {
  struct TCase {
    const char* name;
    std::function<void()> show;
    const char* page;  // the store's name of what is hidden
    bool storingRideTraining;
    bool shownAfter;
    bool foldedAfter;
  };
  const auto trainings = [&] { pages.showTabControl("trainings;player", "trainings", false); };
  const auto start = [&] { pages.showPanel("pWizard"); };
  const auto workouts = [&] { pages.showPanel("pWorkouts"); };
  const std::vector<TCase> cases{
      {"start page, OK of another code", start, "pWizard", false, true, false},
      {"start page, a ride's training", start, "pWizard", true, true, false},
      {"trainings tab", trainings, "TabControl", false, true, true},
      {"trainings tab, a ride's training", trainings, "TabControl", true, true, true},
      {"workouts page, another code", workouts, "pWorkouts", false, true, true},
      {"workouts page, a ride's training", workouts, "pWorkouts", true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.show();
    ASSERT_TRUE(store.visible(c.page));
    pages.coverActivePanel();
    EXPECT_TRUE(menu.folded);
    EXPECT_FALSE(store.visible(c.page));
    // A panel opened again from the first one's follow-up covers the same page.
    pages.uncoverActivePanel(false);
    pages.coverActivePanel();
    EXPECT_FALSE(store.visible(c.page));
    EXPECT_TRUE(menu.folded);
    pages.uncoverActivePanel(c.storingRideTraining);
    EXPECT_EQ(store.visible(c.page), c.shownAfter);
    EXPECT_EQ(menu.folded, c.foldedAfter);
    EXPECT_TRUE(pages.coveredPanel().isEmpty());
    // Closing twice changes nothing.
    pages.uncoverActivePanel(false);
    EXPECT_EQ(store.visible(c.page), c.shownAfter);
  }
}

// A question over the start page hides it until the answer; a question over
// another page leaves that page as it is; what a panel over the pages or a
// page chosen meanwhile hides stays hidden.
TEST_F(PagesTest, AQuestionHidesTheStartPageUntilTheAnswer) {
  struct TCase {
    const char* name;
    const char* page;  // the store's name of the page shown
    std::function<void()> show;
    std::function<void()> meanwhile;
    bool hiddenUnder;
    bool shownAfter;
  };
  const auto start = [&] { pages.showPanel("pWizard"); };
  const auto trainings = [&] { pages.showTabControl("trainings;player", "trainings", false); };
  const std::vector<TCase> cases{
      {"start page", "pWizard", start, {}, true, true},
      {"trainings tab", "TabControl", trainings, {}, false, true},
      {"workouts page", "pWorkouts", [&] { pages.showPanel("pWorkouts"); }, {}, false, true},
      {"start page, then covered", "pWizard", start, [&] { pages.coverActivePanel(); }, true, false},
      {"start page, then the trainings", "pWizard", start, trainings, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.show();
    ASSERT_TRUE(store.visible(c.page));
    pages.hideStartPageUnderQuestion();
    EXPECT_EQ(store.visible(c.page), !c.hiddenUnder);
    // A second question before the answer.
    pages.hideStartPageUnderQuestion();
    if (c.meanwhile) c.meanwhile();
    pages.showStartPageAfterQuestion();
    EXPECT_EQ(store.visible(c.page), c.shownAfter);
    // A later answer gives back only what its own question hid.
    if (c.meanwhile) pages.uncoverActivePanel(false);
    pages.showPanel("pWorkouts");
    pages.showStartPageAfterQuestion();
    EXPECT_FALSE(store.visible("pWizard"));
  }
}

// A web view on its tab: it shows only while its own flag is set, the tab
// control shows and its tab is the current one, as Qt's views do.
struct TFakeTabView : IPanelOverlay {
  TFakeTabView(const TGeometryStore& store, const TFakeTabs& tabs, const char* tab)
      : store(store), tabs(tabs), tab(tab) {}
  bool isVisible() const override {
    return shown && store.visible("TabControl") && tabs.current == pageIndexOf(tab);
  }
  bool tabActive() const override { return false; }
  bool coversPanel(int) const override { return true; }
  void hideOverlay() override { shown = false; }
  void showOverlay() override { shown = true; }
  const TGeometryStore& store;
  const TFakeTabs& tabs;
  const char* tab;
  bool shown = true;
};

TEST_F(PagesTest, APanelOverThePagesHidesTheWebViewsAndBringsBackTheVisibleOnes) {
  TShellPagePorts ports;
  TFakeTabView browser(store, tabs, "tiBrowser"), videoChat(store, tabs, "tiVideoChat"),
      map(store, tabs, "tiGPX");
  ports.browserView = &browser;
  ports.videoChatView = &videoChat;
  ports.hideMap = [&] {
    if (map.isVisible()) map.shown = false;
  };
  ports.mapVisible = [&] { return map.isVisible(); };
  ports.showMap = [&] { map.shown = true; };
  pages.setPorts(&ports);
  struct TCase {
    const char* name;
    const char* tab;
    bool mapMadeBefore;  // false: the map could not be made when the tab opened
    std::array<bool, 3> hidden;  // browser, video chat, map: hidden by the panel
  };
  const std::vector<TCase> cases{
      {"browser tab", "browser", true, {true, false, false}},
      {"video-chat tab", "videochat", true, {false, true, false}},
      {"GPX tab", "gpx", true, {false, false, true}},
      {"GPX tab without a map", "gpx", false, {false, false, false}},
      {"player tab", "player", true, {false, false, false}},
  };
  for (const TCase& c : cases) {
    for (const bool storingRideTraining : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (storingRideTraining ? ", a ride's training" : ""));
      browser.shown = videoChat.shown = true;
      map.shown = c.mapMadeBefore;
      pages.showTabControl("browser;videochat;gpx;player", c.tab, false);
      const std::array<TFakeTabView*, 3> views{&browser, &videoChat, &map};
      std::array<bool, 3> visibleBefore{};
      for (size_t i = 0; i < views.size(); ++i) visibleBefore[i] = views[i]->isVisible();

      pages.coverActivePanel();
      for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(views[i]->tab);
        // Hidden themselves, not only by their page: they would paint over the panel.
        EXPECT_EQ(visibleBefore[i] && !views[i]->shown, c.hidden[i]);
      }
      // OK and Cancel close the panel alike.
      pages.uncoverActivePanel(storingRideTraining);
      for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(views[i]->tab);
        if (views[i] == &map && QString(c.tab) == "gpx") EXPECT_TRUE(map.isVisible());  // made when missing
        else EXPECT_EQ(views[i]->isVisible(), visibleBefore[i]);
        EXPECT_TRUE(views[i]->shown || !visibleBefore[i]);
      }
    }
  }
  pages.setPorts(nullptr);
}

TEST_F(PagesTest, MoveTabFromAWorkerWrapsAndSkipsHiddenTabs) {
  pages.showTabControl("player;gpx;trainings", "player", false);
  clicked.clear();
  TWorkerThread worker([&] {
    pages.moveTab(true);   // Player → Training (wrap would be beyond index 0: none visible before)
    pages.moveTab(false);  // Training → Player (wraps past the end)
    pages.moveTab(false);  // Player → GPX
  });
  ASSERT_TRUE(worker.waitFor(std::chrono::seconds(30)));
  EXPECT_EQ(clicked, (QStringList{"trainings", "player", "gpx"}));
  EXPECT_EQ(tabs.current, pageIndexOf("tiGPX"));
}

TEST_F(PagesTest, MoveTabStopsWhenNoTabIsVisibleAndDoesNothingWhileClosing) {
  pages.showTabControl("player", "player", false);
  tabs.shown.fill(false);
  pages.moveTab(true);
  EXPECT_EQ(tabs.current, pageIndexOf("tiPlayer"));
  pages.showTabControl("player;gpx", "player", false);
  pages.beginClosing();
  pages.moveTab(false);
  EXPECT_EQ(tabs.current, pageIndexOf("tiPlayer"));
}

TEST_F(PagesTest, MenuClickTable) {
  struct TCase {
    int id;
    bool doAction;
    const char* visiblePage;  // full page or the active tab
    const char* activePanel;
    bool folded;
  };
  const TCase cases[] = {
      {8001, true, "pWorkouts", "pWorkouts", true},
      {8000, true, "pWizard", "pWizard", false},
      {8003, true, "tiConnections", "tiConnections", true},
      {8004, true, "tiPreferences", "tiPreferences", true},
      {8000, true, "pWizard", "pWizard", false},
      {8001, false, "pWizard", "pWorkouts", false},  // marks Workouts, stays on the page
      {8014, true, "pWizard", "pWorkouts", false},   // zoom keeps the active panel
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.id);
    menu.menuItemClickForTransId(c.id, c.doAction);
    EXPECT_EQ(pages.getActivePanel(), c.visiblePage);
    EXPECT_EQ(menu.activePanel, c.activePanel);
    EXPECT_EQ(menu.folded, c.folded);
  }
  menu.menuItemClickForTransId(8004, true);
  EXPECT_EQ(tabs.visibleNames(), (QStringList{"tiPreferences", "tiConfig", "tiAudio",
                                              "tiBrowserConfig", "tiStorage", "tiBeat"}));
  // Home hides Split and Fullscreen, which keep their rows.
  menu.showSplit();
  menu.showFullscreen();
  menu.menuItemClickForTransId(8000, true);
  EXPECT_TRUE(menu.item(menu.indexOf(8012)).hide);
  EXPECT_TRUE(menu.item(menu.indexOf(8018)).hide);
  EXPECT_TRUE(menu.item(menu.indexOf(8018)).visible);
}

TEST(PagesPhone, SetupInPhoneModeHasNoBeatTab) {
  TGeometryStore store;
  TFakeTabs tabs;
  TPageController pages{store, tabs, true};
  pages.runAction(8004, true);
  EXPECT_EQ(tabs.visibleNames(), (QStringList{"tiPreferences", "tiConfig", "tiAudio",
                                              "tiBrowserConfig", "tiStorage"}));
}

}  // namespace
