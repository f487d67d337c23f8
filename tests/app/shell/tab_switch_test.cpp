// Moving between tabs: what the page left commits and saves, what the page
// opened runs again, the gesture's time rule and ride-tab cycle, the shell's
// tab handlers, and the page model's steps that reach other subsystems.

#include "page_ports_fake.h"
#include "qt_print.h"

#include "app/shell/shell_state.h"
#include "app/shell/tab_pages.h"
#include "app/shell/tab_switch.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGestureEvent>
#include <QPanGesture>
#include <QTemporaryDir>
#include <QWidget>

#include <array>

namespace {

int indexOf(const char* name) {
  for (size_t i = 0; i < kTabPages.size(); ++i)
    if (kTabPages[i].name == name) return static_cast<int>(i);
  return -1;
}

// A tab control that raises its change event like the real one: on every
// change of the current tab, also when hiding the current tab moves it to
// the next visible one.
struct TSignallingTabs : ITabView {
  std::array<bool, kTabPages.size()> shown{};
  int current = 0;
  void setTabVisible(int index, bool visible) override {
    shown[static_cast<size_t>(index)] = visible;
    if (visible || index != current) return;
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i]) return setCurrentIndex(static_cast<int>(i));
  }
  bool isTabVisible(int index) const override { return shown[static_cast<size_t>(index)]; }
  int currentIndex() const override { return current; }
  void setCurrentIndex(int index) override {
    if (index == current) return;
    current = index;
    if (onChange) onChange();
  }
};

class TabSwitchTest : public testing::Test {
protected:
  QTemporaryDir tmp;
  QString logFile;
  TGeometryStore store;
  TSignallingTabs tabs;
  TShellFlags shell;
  TRecordingPagePorts ports;
  qint64 now = 1'000'000;
  TPageController pages{store, tabs, false};
  TMyMenuItemList menu{store, pages, "pMenu", 0, false, false, false};
  TTabSwitch tabSwitch{pages, shell, [this] { return now; }, false};
  QStringList clicked;

  void SetUp() override {
    logFile = tmp.path() + "/20240115_0930_Spindora.log";
    mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
    menu.addEntries({});
    menu.panelHeight = 700;
    menu.panelWidth = 170;
    menu.paintMenu(0);
    pages.setMenu(&menu);
    pages.setPorts(&ports);
    tabSwitch.install();
    // The pages of other subsystems record their handler's run.
    for (const char* key : {"trainings", "player", "bpm", "storage", "zones", "bpm2"})
      pages.setTabHandler(key, [this, key] { clicked << key; });
    pages.initTabs();
    pages.showPanel("pWizard");
  }
  void TearDown() override { mlog::prepareFree(); }
  QStringList log() const { return logMessages(logFile); }
  void openProfile() {
    menu.menuItemClickForTransId(8003, true);
    ports.calls.clear();
  }
};

TEST_F(TabSwitchTest, LeavingTheRiderTabCommitsItsEditsInOrderThenSaves) {
  shell.finishedFormActivated = true;
  openProfile();
  tabSwitch.ftp2Changed = true;
  tabSwitch.bpm1Changed = true;
  tabSwitch.ftp1Changed = true;
  ports.configChanged = true;
  pages.showPanel("tiZones");
  EXPECT_EQ(ports.calls, (QStringList{"eConnectionsFTP1Exit", "eConnectionsFTP2Exit",
                                      "eConnectionsMaxBPM1Exit", "closeRiderPanels",
                                      "saveConnections", "saveConfig", "checkSendRiderXML"}));
  EXPECT_FALSE(tabSwitch.ftp1Changed || tabSwitch.ftp2Changed || tabSwitch.bpm1Changed);
  EXPECT_TRUE(log().contains("tabControlChange 7->8"));
  // Leaving Zones saves its two tables; leaving any tab saves marked
  // connections.
  ports.calls.clear();
  ports.connectionsChanged = true;
  pages.showPanel("tiConnections");
  EXPECT_EQ(ports.calls.mid(0, 2), (QStringList{"saveConnections", "saveZones"}));
  EXPECT_EQ(shell.lastTab, indexOf("tiConnections"));
}

TEST_F(TabSwitchTest, ShowingATabGroupReportsOneChange) {
  pages.showTabControl("player;gpx;trainings", "trainings", false);
  const qsizetype before = log().filter("tabControlChange").size();
  // Hiding Training moves the control to Rider by itself; then Zones is set.
  pages.showTabControl("connections;zones", "zones", false);
  pages.showTabControl("connections;zones", "connections", false);
  pages.showTabControl("player;gpx", "player", false);
  EXPECT_EQ(log().filter("tabControlChange").mid(before),
            (QStringList{"tabControlChange -1->8", "tabControlChange 8->7",
                         "tabControlChange 7->3"}));
}

TEST_F(TabSwitchTest, NothingHappensWhileTheSavePanelStores) {
  openProfile();
  const QStringList before = log();
  tabSwitch.ftp1Changed = true;
  ports.connectionsChanged = true;
  tabSwitch.inStoreProcess = true;
  pages.showPanel("tiZones");
  EXPECT_TRUE(ports.calls.isEmpty());
  EXPECT_EQ(log().filter("tabControlChange").size(), before.filter("tabControlChange").size());
  EXPECT_TRUE(tabSwitch.ftp1Changed);
  EXPECT_EQ(shell.lastTab, indexOf("tiConnections"));
}

TEST_F(TabSwitchTest, TheOpenedPageRunsAgainOnlyAfterTheStartUp) {
  pages.showTabControl("player;gpx;trainings;bpm;bpm2;zones;connections2", "", false);
  clicked.clear();
  pages.showPanel("tiPlayer");
  EXPECT_TRUE(clicked.isEmpty());
  shell.finishedFormActivated = true;
  pages.showPanel("tiTrainings");
  pages.showPanel("tiBPM");
  // Both performance pages and the zones editor show the riders' values of
  // the moment at every opening.
  pages.showPanel("tiBPM2");
  pages.showPanel("tiZones");
  pages.showPanel("tiConnections2");  // not prepared again
  EXPECT_EQ(clicked, (QStringList{"trainings", "bpm", "bpm2", "zones"}));
}

// The audio page reads the sound outputs when the rider opens it, not while
// the start-up shows its pages.
TEST_F(TabSwitchTest, OpeningTheAudioPageAfterTheStartUpReadsItsOutputs) {
  int opened = 0;
  tabSwitch.audioOpened = [&opened] { ++opened; };
  pages.showTabControl("config;audio;preferences", "", false);
  pages.showPanel("tiAudio");
  pages.showPanel("tiConfig");
  EXPECT_EQ(opened, 0);
  shell.finishedFormActivated = true;
  pages.showPanel("tiAudio");
  EXPECT_EQ(opened, 1);
  pages.showPanel("tiPreferences");
  EXPECT_EQ(opened, 1);
  pages.showPanel("tiAudio");
  EXPECT_EQ(opened, 2);
}

TEST_F(TabSwitchTest, LeavingTheCompressedViewRevertsFullScreenFirst) {
  shell.finishedFormActivated = true;
  pages.showTabControl("compressed;trainings", "compressed", false);
  EXPECT_TRUE(ports.compressed);
  pages.inFullscreenMode = true;
  menu.showFullscreen();
  menu.switchToFullscreen();
  ports.calls.clear();
  pages.showPanel("tiTrainings");
  EXPECT_TRUE(ports.calls.contains("compressedViewOff"));
  EXPECT_FALSE(menu.isFullScreen());
  const QStringList lines = log();
  EXPECT_LT(lines.indexOf("Revert FullScreenMode"), lines.indexOf("Revert CompressedView"));
}

// The rider clicks the compressed tab's header (the tab control changes its
// current tab by itself): the ride panel goes onto the page once, and the
// next tab takes it back.
TEST_F(TabSwitchTest, ClickingTheCompressedTabSwitchesTheViewOnAndLeavingItOff) {
  shell.finishedFormActivated = true;
  pages.showTabControl("compressed;trainings", "trainings", false);
  ASSERT_FALSE(ports.compressed);
  ports.calls.clear();
  tabs.setCurrentIndex(indexOf("tiCompressedView"));
  EXPECT_EQ(ports.calls.filter("compressedView"), QStringList{"compressedViewOn"});
  EXPECT_TRUE(ports.compressed);
  // Shown again through the page switch while on: nothing more.
  pages.showPanel("tiCompressedView");
  EXPECT_EQ(ports.calls.filter("compressedView"), QStringList{"compressedViewOn"});
  // Leaving puts the ride panel back on the window; the new ride tab takes
  // it onto its page instead of leaving it over the tab headers.
  ports.afterCompressedViewOff = [this] {
    pages.pExerciseParent = "LAYOUT";
    store.setParent("pExercise", "LAYOUT");
    store.setX("pExercise", 120);
  };
  tabs.setCurrentIndex(indexOf("tiTrainings"));
  EXPECT_EQ(ports.calls.filter("compressedView"), (QStringList{"compressedViewOn", "compressedViewOff"}));
  EXPECT_FALSE(ports.compressed);
  EXPECT_EQ(store.parent("pExercise"), "tiTrainings");
  EXPECT_FLOAT_EQ(store.x("pExercise"), 0.0F);
  EXPECT_EQ(pages.pExerciseParent, "TRAININGS");
}

TEST_F(TabSwitchTest, LeavingTheLibraryClosesItsDetailRowsUnlessAnInvitationCameFromIt) {
  pages.showTabControl("exercises;trainings", "exercises", false);
  ports.calls.clear();
  pages.showPanel("tiTrainings");
  EXPECT_EQ(ports.callsStarting("closeExerciseDetailRows").size(), 1);
  pages.showPanel("tiExercises");
  tabSwitch.lastActiveTab = "pWorkouts";
  ports.calls.clear();
  pages.showPanel("tiTrainings");
  EXPECT_TRUE(ports.callsStarting("closeExerciseDetailRows").isEmpty());
}

TEST_F(TabSwitchTest, GesturesWithin500MsAreOneAndPanCyclesTheRideTabs) {
  pages.showTabControl("player;gpx;trainings", "player", false);
  struct TCase {
    qint64 at;
    const char* expected;  // the active tab afterwards
  };
  const TCase cases[] = {
      {1'000'000, "tiGPX"},       // Player → GPX
      {1'000'300, "tiGPX"},       // 300 ms later: ignored
      {1'000'500, "tiTrainings"}, // GPX → Training
      {1'001'000, "tiPlayer"},    // Training → Player
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.at);
    now = c.at;
    tabSwitch.tabControlGesture(TTabSwitch::kPanGesture, "", "TImage", {12, 34});
    EXPECT_EQ(pages.getActivePanel(), c.expected);
  }
  EXPECT_EQ(log().filter("tabControl-Gesture: 260 from TImage 12/34 ").size(), 3);
  // Without GPX, Player goes to Training; another gesture switches nothing;
  // with the play-files grid shown the pan does not switch either.
  tabs.setTabVisible(indexOf("tiGPX"), false);
  now += 600;
  tabSwitch.tabControlGesture(TTabSwitch::kPanGesture, "", "", {});
  EXPECT_EQ(pages.getActivePanel(), "tiTrainings");
  now += 600;
  tabSwitch.tabControlGesture(259, "igiZoom", "", {});
  EXPECT_EQ(pages.getActivePanel(), "tiTrainings");
  ports.playFiles = true;
  now += 600;
  tabSwitch.tabControlGesture(TTabSwitch::kPanGesture, "", "", {});
  EXPECT_EQ(pages.getActivePanel(), "tiTrainings");
  EXPECT_TRUE(log().contains("tabControl-Gesture: igiZoom"));
}

TEST_F(TabSwitchTest, APagesPanGestureReachesTheTabSwitch) {
  pages.showTabControl("player;gpx;trainings", "trainings", false);
  QWidget page;
  tabSwitch.watchGestures({&page});
  QPanGesture pan;
  QGestureEvent event({&pan});
  QApplication::sendEvent(&page, &event);
  EXPECT_EQ(pages.getActivePanel(), "tiPlayer");
  EXPECT_EQ(log().filter("tabControl-Gesture: igiPan from QWidget").size(), 1);
}

TEST_F(TabSwitchTest, GestureLogLineCarriesTheVideoRectangleScaled) {
  store.setRect("TabControl", {100, 40, 800, 600});
  store.setRect("pVideo", {10, 20, 400, 300});
  tabSwitch.setZoom([] { return 1.5; });
  pages.showTabControl("player", "player", false);
  tabSwitch.tabControlGesture(5, "sgiUp", "TPanel", {1, 2});
  // left (100+10)·1.5, right +400·1.5, top (40+20+10)·1.5, bottom +280·1.5
  EXPECT_TRUE(log().contains("tabControl-Gesture: sgiUp from TPanel 1/2 165/765 105/525 false"));
}

TEST_F(TabSwitchTest, RiderTabKeepsTheRidePanelDuringARide) {
  bool loaded = true;
  pages.setHasWorkout([&] { return loaded; });
  ports.riding = true;
  store.setVisible("pExercise", true);
  openProfile();
  EXPECT_TRUE(store.visible("pExercise"));
  EXPECT_TRUE(log().contains("tabClickCheck true true false"));
  ports.riding = false;
  tabSwitch.tiConnectionsClick();
  EXPECT_FALSE(store.visible("pExercise"));
  // No rider yet: the page makes the first one.
  ports.riders = 0;
  ports.calls.clear();
  tabSwitch.tiConnectionsClick();
  EXPECT_TRUE(ports.calls.contains("createFirstRider"));
}

TEST_F(TabSwitchTest, TabClickCheckShowsOrHidesTheRidePanelAndSetsTheLogFlags) {
  openProfile();
  EXPECT_TRUE(mlog::connectionsPageActive);
  ports.calls.clear();
  pages.tabClickCheck(false, true, false);
  EXPECT_TRUE(store.visible("pExercise"));
  EXPECT_EQ(ports.calls, (QStringList{"hideGPXMap", "ridePanel shown", "redisplayPlay"}));
  ports.calls.clear();
  pages.tabClickCheck(true, false, true);
  EXPECT_EQ(ports.calls, (QStringList{"hideImageVideo", "hideGPXMap", "ridePanel hidden"}));
  menu.menuItemClickForTransId(8005, true);  // the debug page
  EXPECT_TRUE(mlog::debugPanelVisible);
  EXPECT_FALSE(mlog::connectionsPageActive);
}

TEST_F(TabSwitchTest, EditorAndGpxTakeTheRidePanel) {
  pages.showTabControl("editor;gpx", "editor", true);
  EXPECT_EQ(tabSwitch.playListOwner, 1);
  EXPECT_TRUE(log().contains("tiEditorClick finished"));
  tabSwitch.tiEditorClick();
  EXPECT_EQ(pages.pExerciseParent, "EDITOR");
  EXPECT_EQ(store.parent("pExercise"), "tiEditor");
  pages.showTabControl("editor;gpx", "gpx", true);
  EXPECT_EQ(pages.pExerciseParent, "GPX");
  // A page laid out anew places the ride panel itself.
  ports.laidOutPages << "tiGPX";
  pages.pExerciseParent = "elsewhere";
  tabSwitch.tiGPXClick();
  EXPECT_EQ(pages.pExerciseParent, "elsewhere");
}

// A frame layout released the lists (-1): the editor's next opening takes
// them anew, as at its first opening, and does not move the ride panel.
TEST_F(TabSwitchTest, EditorTakesReleasedPlayListsAnew) {
  pages.showTabControl("editor;gpx", "editor", true);
  ASSERT_EQ(tabSwitch.playListOwner, 1);
  pages.pExerciseParent = "LAYOUT";
  for (int released : {-1, 0}) {
    tabSwitch.playListOwner = released;
    const qsizetype before = log().count("tiEditorClick finished");
    tabSwitch.tiEditorClick();
    EXPECT_EQ(tabSwitch.playListOwner, 1) << released;
    EXPECT_EQ(log().count("tiEditorClick finished"), before + 1) << released;
    EXPECT_EQ(pages.pExerciseParent, "LAYOUT") << released;
  }
}

TEST_F(TabSwitchTest, StartPageHandlerShowsTheStartPageOverTheDownloadPage) {
  pages.showPanel("tiDownload");
  EXPECT_TRUE(ports.calls.contains("layoutFullPage tiDownload"));
  tabSwitch.tiWizardClick();
  EXPECT_TRUE(store.visible("pWizard"));
  EXPECT_FALSE(store.visible("tiDownload"));
  EXPECT_FALSE(menu.folded);
  tabSwitch.tiWizardClick();
  EXPECT_TRUE(log().contains("tiWizardClick 0"));
}

// ---- Page model steps that reach other subsystems ----------------------------------

TEST_F(TabSwitchTest, WorkoutsPageClearsALoneFreeFilterAndOpensTheLibrary) {
  ports.onlyFree = true;
  menu.menuItemClickForTransId(8001, true);
  EXPECT_EQ(ports.callsStarting("clearWorkoutFilters").size(), 1);
  EXPECT_TRUE(pages.removeExercisesGroup);
  EXPECT_TRUE(ports.calls.contains("resetDownloadCode"));
  EXPECT_TRUE(ports.calls.contains("layoutFullPage pWorkouts"));
  EXPECT_TRUE(log().contains("tiExercisesClick"));
  // Marking the entry without its action resets nothing.
  ports.calls.clear();
  pages.removeExercisesGroup = false;
  menu.menuItemClickForTransId(8000, true);
  menu.menuItemClickForTransId(8001, false);
  EXPECT_TRUE(ports.callsStarting("resetDownloadCode").isEmpty());
  EXPECT_FALSE(pages.removeExercisesGroup);
  EXPECT_TRUE(store.visible("pWizard"));
}

TEST_F(TabSwitchTest, FullPagesHideAShownRidePanelAndCompressedTabSwitchesTheView) {
  store.setVisible("pExercise", true);
  pages.showPanel("pDebug");
  EXPECT_FALSE(store.visible("pExercise"));
  EXPECT_TRUE(ports.calls.contains("ridePanel hidden"));
  ports.calls.clear();
  pages.showPanel("tiCompressedView");
  EXPECT_EQ(ports.calls.filter("compressedView"), QStringList{"compressedViewOn"});
  pages.showPanel("tiCompressedView");
  EXPECT_EQ(ports.calls.filter("compressedView"), QStringList{"compressedViewOn"});
}

TEST_F(TabSwitchTest, ActionAndEditorEntriesReturnToTheRide) {
  bool loaded = true;
  pages.setHasWorkout([&] { return loaded; });
  ports.raceRunning = true;
  pages.showTabControl("player;gpx;trainings", "gpx", false);
  menu.showFullscreen();
  menu.menuItemClickForTransId(8000, true);  // Home offers the way back
  ASSERT_TRUE(menu.item(menu.indexOf(8002)).visible);
  EXPECT_EQ(pages.lastActivePage, "gpx");
  ports.calls.clear();
  menu.menuItemClickForTransId(8002, true);
  EXPECT_TRUE(ports.calls.contains("showActionArea gpx"));
  EXPECT_TRUE(ports.calls.contains("displayTrainingResult"));
  EXPECT_TRUE(ports.calls.contains("ridePanel shown"));
  EXPECT_TRUE(pages.lastPages.isEmpty());
  EXPECT_TRUE(pages.lastActivePage.isEmpty());
  EXPECT_TRUE(menu.folded);
  EXPECT_TRUE(menu.isFullScreen());  // an event race runs full screen
  EXPECT_FALSE(menu.item(menu.indexOf(8002)).visible);
  // The editor entry opens the ride view on the editor.
  menu.showAction(true);
  ports.calls.clear();
  menu.menuItemClickForTransId(8021, true);
  EXPECT_TRUE(ports.calls.contains("showActionArea editor"));
}

TEST_F(TabSwitchTest, ProfileEntryWithTheFirstProfileLabelEntersTheFirstProfile) {
  struct TCase {
    bool info;
    int riders;
    QStringList calls;
    int connectionAction;
    bool tabsShown;
  };
  const TCase cases[] = {
      {true, 2, {"displayConnectionsMore 0", "displayConnectionsMore 1", "inputFirstUserProfile"}, 0, false},
      {true, 0, {"displayConnectionsMore 0", "inputFirstUserProfile"}, 1, false},
      {false, 1, {}, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.riders);
    menu.menuItemClickForTransId(8000, true);
    ports.calls.clear();
    ports.infoVisible = c.info;
    ports.riders = c.riders;
    menu.menuItemClickForTransId(8003, true);
    QStringList profileCalls = ports.callsStarting("displayConnectionsMore");
    profileCalls << ports.callsStarting("inputFirstUserProfile");
    EXPECT_EQ(profileCalls, c.calls);
    EXPECT_EQ(pages.connectionAction, c.connectionAction);
    EXPECT_EQ(store.visible("TabControl"), c.tabsShown);
  }
}

TEST_F(TabSwitchTest, HelpAndDebugRunTheTabChangeFirst) {
  shell.finishedFormActivated = true;
  openProfile();
  tabSwitch.ftp1Changed = true;
  menu.menuItemClickForTransId(8006, true);
  EXPECT_EQ(ports.calls.mid(0, 1), QStringList{"eConnectionsFTP1Exit"});
  EXPECT_TRUE(ports.calls.contains("openHelp"));
  EXPECT_EQ(menu.activePanel, "pHelp");
  menu.menuItemClickForTransId(8005, true);
  EXPECT_TRUE(store.visible("pDebug"));
  EXPECT_TRUE(log().contains("tiDebugClick"));
}

TEST_F(TabSwitchTest, OtherEntriesRunTheirRegisteredAction) {
  QStringList ran;
  pages.setMenuAction(8014, [&](bool) { ran << "zoom in"; });
  pages.setMenuAction(8009, [&](bool on) { ran << (on ? "alarm on" : "alarm off"); });
  menu.menuItemClickForTransId(8014, true);
  menu.menuItemClickForTransId(8009, true);
  menu.menuItemClickForTransId(8009, false);  // marks only
  EXPECT_EQ(ran, (QStringList{"zoom in", "alarm on"}));
}

}  // namespace
