#include "app/program/ride_screen_wiring.h"

#include "app/display/exercise_display.h"
#include "app/display/rider_display.h"
#include "app/display/rider_panels.h"
#include "app/layout/main_layout.h"
#include "app/library/exercise_loader.h"
#include "app/library/exercises_page.h"
#include "app/program/app_context.h"
#include "app/program/ride_values_wiring.h"
#include "app/ride/view/ride_program.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_page_ports.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "media/play_list.h"
#include "ui/event_watch.h"
#include "model/workout/exercise.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>

void hideExercisePanel(TMainLayout& layout, TPageController& pages) {
  if (layout.screenViews().btHideExerciseClick([&pages] { pages.btHideExerciseClick(); }))
    layout.relayoutRideScreen();
}

void wireRideScreen(TAppContext& context, TMainLayout& layout, TPageController& pages,
                    TExerciseLoader& loader, TExerciseDisplay& display, TRiderDisplay& riders,
                    TRiderPanels& panels, TExercisesPage& exercisesPage,
                    std::function<void()> layoutGpxZoom,
                    std::function<bool()> raceSceneShown) {
  display.placedByLayout = true;
  TRideScreenLinks links;
  links.panel = display.panel();
  links.riders = {&riders.view(1), &riders.view(2)};
  // The riders configureRiderDisplay shows: active, with a device.
  const auto takingPart = [&panels] { return panels.shown(); };
  links.ridersTakingPart = takingPart;
  links.rearrangeRiderSetupPanels = [&panels](bool rider1) { panels.rearrangeRiderSetupPanels(rider1); };
  links.facts = [&context, &loader, &riders, takingPart, raceSceneShown = std::move(raceSceneShown)] {
    TRideFacts facts;
    facts.phoneMode = context.view.phoneMode;
    facts.raceBackground = raceSceneShown && raceSceneShown();
    const TExercise* workout = loader.exercise();
    facts.workoutLoaded = workout != nullptr;
    facts.freeTraining = workout && loader.simpleExercise;
    if (workout) {
      facts.ftpTest = workout->name.startsWith("FTP-Test");
      facts.heartRateControlled = workout->bpmErg;
      facts.targetDistance = workout->containsTargetDistance();
      facts.routeParts = workout->containsGPXParts();
    }
    facts.run = TRideScreen::countsAsRun(workout ? workout->sportType : QString(), facts.runDisplay);
    facts.runDisplay = facts.run;
    const std::array<bool, 2> part = takingPart();
    facts.chartRiders = int(part[0]) + int(part[1]);
    for (int r : {1, 2}) {
      const TRider* rider =
          context.riderList && context.connectionList
              ? context.riderList->getRider(context.connectionList->getStringValue(
                    "Rider" + QString::number(r), "", false))
              : nullptr;
      TRiderFacts& who = facts.riders[size_t(r - 1)];
      who.assigned = rider != nullptr;
      who.bike = !rider || rider->isBike();
      who.ftp = riders.view(r).ftp;
      who.maxBPM = riders.view(r).maxBPM;
    }
    return facts;
  };
  links.pExerciseParent = [&pages] { return pages.pExerciseParent; };
  links.nextInfoLines = [&display] {
    return display.nextInfoVisible() ? display.nextInfoLines() : QStringList();
  };
  links.clearNextInfoTTL = [&display] { display.showNextInfoTTL = 0; };
  links.redrawExercise = [&display, &loader] {
    if (loader.exercise()) display.displayExercise(loader.exercise(), true);
  };
  links.layoutGpxZoom = std::move(layoutGpxZoom);
  links.resizeInfoMemo = &context.toolTimer.resizeInfoMemo;
  layout.attachRideScreen(std::move(links));
  layout.frame().setRidePanelHooks(
      [&pages, &layout](QObject*) { hideExercisePanel(layout, pages); },
      [&exercisesPage] {
        exercisesPage.layoutColumns();
        exercisesPage.checkForExercisesDownloadInfo();
      });
  // The next-info box is sized by the ride screen whenever it shows (and
  // once more at the tool timer's tick after a re-layout, through the
  // display's wiring).
  display.setNextInfoResize([&layout] {
    layout.rideScreen().resizeNextInfo();
    layout.commit();
  });
  // The play bar went into the ride panel; opening a workout file stays on
  // the Exercises tab with the ride's line (every tab page is a parent by
  // name: the layout binds them).
  layout.store().setParent("btOpenExercise", "tiExercises");
  layout.store().setRect("btOpenExercise", {10, 10, 130, 36});
}

void wireRideViews(TAppContext& context, TSpindoraF& window, TMainLayout& layout, TPageController& pages,
                   TShellToolTimer& toolTimer, TRideValuesWiring& rideValues, TRideProgram& ride,
                   TExerciseLoader& loader, TPlayList& playList, std::unique_ptr<TPlayList>& playList2, TRidePagePorts& ridePorts,
                   TShellPagePorts& shellPorts) {
  TScreenViews& views = layout.screenViews();
  views.pExerciseParent = &pages.pExerciseParent;
  TScreenViewPorts& p = views.ports;
  p.osFullScreen = [&window] { return window.isFullScreen(); };
  p.setOsFullScreen = [&window](bool on) { on ? window.showFullScreen() : window.showNormal(); };
  p.windowDisplay = [&window] {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::max(0, int(screens.indexOf(window.screen())));
  };
  p.moveToDisplay = [&window](int display) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (display < 0 || display >= screens.size() || !window.windowHandle()) return;
    window.windowHandle()->setScreen(screens[display]);
    window.move(screens[display]->availableGeometry().topLeft());
  };
  // The rider dragged the window onto another monitor: the views take it,
  // once the start is done and until the close. Queued: the screen changes
  // inside the server's configure event, and taking the display resizes
  // the window.
  window.installEventFilter(new TEventWatch(&window, QEvent::ScreenChangeInternal, [&context, &window, &views] {
    QMetaObject::invokeMethod(&window, [&context, &window, &views] {
      if (!context.shell.finishedFormActivated || context.shell.startClose) return;
      views.windowMovedToDisplay(int(QGuiApplication::screens().indexOf(window.screen())));
    }, Qt::QueuedConnection);
  }));
  p.windowHeight = [&window] { return window.height(); };
  p.setWindowHeight = [&window](int height) { window.resize(window.width(), height); };
  p.maximizeWindow = [&window] { window.showMaximized(); };
  p.zoom = [&layout] { return layout.scale().zoom(); };
  p.activePage = [&pages] { return pages.getActivePanel(); };
  p.tabShown = [&pages](const QString& tab) { return pages.tabItemVisible(tab); };
  p.showTabControl = [&pages](const QString& list, const QString& active, bool click) {
    pages.showTabControl(list, active, click);
  };
  p.showPanel = [&pages](const QString& panel) { pages.showPanel(panel); };
  p.hidePanels = [&pages] { pages.hidePanel(QString()); };
  p.relayout = [&layout] { layout.chain().MyResize(nullptr); };
  p.relayoutAtOnce = [&layout] { layout.chain().relayoutAtOnce(nullptr); };
  p.moveExercisePanelToLayout = [&layout, &pages] { layout.moveExercisePanelToLayout(pages.pExerciseParent); };
  // The menu is laid out for the mode at once: in full screen it offers
  // only its full-screen entry.
  p.menuFullscreen = [&layout](bool on) {
    if (TMyMenuItemList* menu = layout.menu()) {
      menu->fullscreen = on;
      menu->resizeMenu();
    }
  };
  p.menuShowSplit = [&layout] {
    if (layout.menu()) layout.menu()->showSplit();
  };
  // The ride's pages are offered: the menu's full screen entry is usable.
  p.menuActionDone = [&layout] {
    if (TMyMenuItemList* menu = layout.menu()) {
      menu->hideAction();
      menu->showFullscreen();
      menu->unselectAll();
    }
  };
  p.useOsFullScreen = [&context] { return context.configList.getBooleanValue("OSFullscreen", true); };
  // The preferences keep "ShowCompressedView" only where it differs from the
  // mode's default: on in phone mode, off otherwise.
  p.offerCompressedView = [&context] {
    const TConfigList& c = context.configList;
    return c.getBooleanValue("ShowCompressedView", c.getBooleanValue("PhoneMode", false));
  };
  // The rides offer the editor while "Show Editor" on the preferences page is
  // ticked: its key, not the phone-mode start's "ShowEditor".
  p.offerEditor = [&context] { return context.configList.getBooleanValue("ShowEditor2", true); };
  p.fullScreenKey = [&context] { return context.configList.getBooleanValue("FullScreen", false); };
  p.storeScreenDisplay = [&context](int display) {
    context.configList.storeStringValue("ScreenDisplay", QString::number(display));
    context.shell.configSaveBits |= 1;
  };
  // The window fills the new display's work area: monitors differ in size,
  // and a window kept at the old one's size would reach beyond the new one.
  p.sizeWindow = [&layout, &views] {
    layout.scale().setCurrentDisplay(views.currentDisplay);
    layout.scale().SizeWindow(true);
    layout.scale().SetScaleValue();
  };
  p.displayValues = [&layout, &views] {
    layout.scale().setCurrentDisplay(views.currentDisplay);
    layout.scale().InitDisplayValues();
    layout.scale().SetScaleValue();
  };
  p.workoutLoaded = [&ride] { return ride.state().exercise != nullptr; };
  p.routeParts = [&ride] { return ride.state().exercise && ride.state().exercise->containsGPXParts(); };
  p.freeTraining = [&loader] { return loader.simpleExercise; };
  p.playlistEntries = [&playList, &playList2](int list) {
    return list == 1 ? playList.count() : playList2 ? playList2->count() : 0;
  };
  p.groupSession = [&context] { return context.toolTimer.gs.isGroupSession; };
  p.questionShown = [&context] { return context.questions.display() != TQuestionPanel::TDisplay::hidden; };
  TConnectionsController& connections = *context.connectionsController;
  p.reconnectAllRunning = [&connections] {
    return connections.searchState().inReconnectAll && !connections.searchState().inPreBLESearch;
  };
  p.showReconnectInfo = [&connections] { connections.requests().setShowReconnectInfo(true); };
  p.showPlayerCaption = [&window](const QString& caption) {
    QWidget* page = window.page("tiPlayer");
    QTabWidget* tabs = window.tabControl();
    const int index = page && tabs ? tabs->indexOf(page) : -1;
    if (index >= 0) tabs->setTabText(index, caption);
  };
  views.currentDisplay = context.configList.getStringValue("ScreenDisplay", "0", false).toInt();
  // The side menu's full screen, split and next-monitor entries.
  pages.setFullScreen([&views](bool on) { views.displayFullScreen(on); });
  pages.setMenuAction(TMyMenuItemList::kFullscreen, [&layout, &views](bool) {
    if (!layout.menu()) return;
    if (views.viewFlags().inFullscreenMode) layout.menu()->resetFullScreen();
    else layout.menu()->switchToFullscreen();
  });
  pages.setMenuAction(TMyMenuItemList::kSplit, [&views](bool) { views.btDisplayViewClick(); });
  pages.setMenuAction(TMyMenuItemList::kSwitch, [&views] (bool) {
    views.btSwitchClick(int(QGuiApplication::screens().size()));
  });
  toolTimer.worker().setRow(2, [&views] { views.showFullScreenRow(); });
  // Which riders show.
  TRiderPanels& riders = rideValues.riderPanels();
  riders.hooks.relayout = [&layout] { layout.relayoutRideScreen(); };
  riders.hooks.workoutLoaded = [&ride] { return ride.state().exercise != nullptr; };
  riders.hooks.prepareWorkout = [&ride] {
    if (!ride.state().buttons.stopEnabled) ride.rideStart().initExercise();
  };
  // The ride's own pauses and start checks go by the panels shown.
  riders.hooks.shownDecided = [&ride](std::array<bool, 2> shown) { ride.setRiderPanelsShown(shown); };
  ridePorts.views = &views;
  ridePorts.riders = &riders;
  ridePorts.compressedOn = [&views] { views.tiCompressedViewClick(); };
  ridePorts.compressedOff = [&views] { views.tiCompressedViewUnclick(); };
  // The compressed page's click: the page switch's and the re-click of the
  // active page lay it out again.
  pages.setTabHandler("compressed", [&views] { views.tiCompressedViewClick(); });
  shellPorts.ridePage = &ridePorts;
  // The connections' start that waits: the Training tab is clicked again.
  if (TConnectFirst* first = connections.connectFirst()) {
    first->hooks.trainingsTabActive = [&pages] { return pages.getActivePanel() == "tiTrainings"; };
    first->hooks.tiTrainingsClick = [&pages] { pages.clickPage("trainings"); };
  }
}
