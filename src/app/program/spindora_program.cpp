#include "app/program/spindora_program.h"

#include "app/display/exercise_display_check.h"
#include "app/display/exercise_chart_view.h"
#include "app/display/exercise_panel.h"
#include "app/display/race_scene.h"
#include "app/display/workout_of_the_day_previews.h"
#include "app/display/workouts_of_the_day.h"
#include "app/program/ride_display_wiring.h"
#include "app/history/training_page.h"
#include "app/history/training_save_panel.h"
#include "app/history/history_program.h"
#include "app/history/training_store_window.h"
#include "app/layout/main_layout.h"
#include "app/layout/race_logo.h"
#include "app/layout/web_pages_widgets.h"
#include "app/library/exercise_library.h"
#include "app/connections/rider_profiles.h"
#include "app/platforms/planned_downloads_bar.h"
#include "app/platforms/planned_own_plan.h"
#include "ui/grid_view.h"
#include "app/library/exercise_grid.h"
#include "app/library/exercise_loader.h"
#include "app/library/exercises_page.h"
#include "app/library/save_open_panel.h"
#include "app/library/save_open_panel_widget.h"
#include "app/library/workout_of_the_day_start.h"
#include "app/library/workout_of_the_day.h"
#include "app/ride/ride_answers.h"
#include "app/ride/view/ride_change_controls.h"
#include "app/ride/view/ride_program.h"
#include "app/ride/view/ride_shortcut_ports.h"
#include "app/ride/view/ride_slot_devices.h"
#include "app/program/media_module_wiring.h"
#include "media/play_list.h"
#include "media/playlist_player.h"
#include "model/workout/exercise.h"
#include "app/program/answer_links.h"
#include "app/program/answer_wiring.h"
#include "app/program/content_wiring.h"
#include "app/downloads/downloads_grid.h"
#include "online/cloud/content/download_list.h"
#include "app/program/download_wiring.h"
#include "app/program/downloaded_workout.h"
#include "app/program/downloads_page_wiring.h"
#include "app/editor/view/editor_page.h"
#include "app/editor/view/simple_editor_panel.h"
#include "app/layout/editor_page_widgets.h"
#include "app/program/crash_resume_wiring.h"
#include "app/program/ride_screen_wiring.h"
#include "app/program/app_context.h"
#include "app/connections/connections_save.h"
#include "app/program/cloud_profiles_wiring.h"
#include "app/program/connections_page_wiring.h"
#include "app/shell/crash_resume.h"
#include "app/program/device_setup_wiring.h"
#include "app/program/editor_wiring.h"
#include "app/shell/exercise_migration.h"
#include "app/shell/form_texts.h"
#include "app/program/help_wiring.h"
#include "app/program/gpx_map_wiring.h"
#include "app/program/browser_wiring.h"
#include "app/program/save_open_wiring.h"
#include "app/program/workouts_page_wiring.h"
#include "app/program/share_wiring.h"
#include "app/shell/url_opener.h"
#include "app/program/library_wiring.h"
#include "app/program/settings_wiring.h"
#include "app/program/start_page_wiring.h"
#include "app/library/start_codes.h"
#include "app/program/start_code_wiring.h"
#include "app/program/start_openers_wiring.h"
#include "app/settings/start_greeting_page.h"
#include "app/program/zones_wiring.h"
#include "app/program/editor_media_wiring.h"
#include "app/program/performance_wiring.h"
#include "app/program/storage_wiring.h"
#include "app/program/trainings_layout_wiring.h"
#include "app/settings/language_choice.h"
#include "app/shell/page_controller.h"
#include "app/program/ride_values_wiring.h"
#include "app/program/media_wiring.h"
#include "app/program/platforms_wiring.h"
#include "app/program/question_facts.h"
#include "app/program/player_page_wiring.h"
#include "app/program/playlist_edit_wiring.h"
#include "app/program/group_create_wiring.h"
#include "app/program/group_wiring.h"
#include "app/group/event_form.h"
#include "app/program/race_event_wiring.h"
#include "app/program/reclick_wiring.h"
#include "app/program/remote_wiring.h"
#include "media/play_list_fill.h"
#include "app/shell/shell_close.h"
#include "app/shell/shell_services.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/single_instance.h"
#include "app/shell/spindora_application.h"
#include "app/shell/spindora_f.h"
#include "app/shell/start_arguments.h"
#include "app/program/audio_wiring.h"
#include "media/audio_controls.h"
#include "app/shell/startup_controller.h"
#include "app/shell/tab_switch.h"
#include "app/shell/termination_signal.h"
#include "app/shell/update_download.h"
#include "app/shell/wizard_open_last_button.h"
#include "foundation/email_utils.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "model/workout/exercise_list.h"
#include "foundation/string_utils.h"
#include "foundation/system_critical.h"
#include "model/rider/rider_list.h"
#include "model/training/training_upload_list.h"
#include "online/cloud/my_cloud_helper.h"
#include "online/platforms/platform_bits.h"
#include "platform/ble/ble_backend.h"
#include "platform/ant/ant_receiver_factory.h"
#include "platform/ant/deferred_ant_receiver.h"
#include "platform/ble/ble_backend_factory.h"
#include "platform/crash/crash_reporter_hook.h"
#include "platform/keepawake/keep_awake.h"
#include "platform/modules/net_module.h"
#include "platform/modules/web_module.h"
#include "ui/default_font.h"
#include "ui/gl_share_context.h"
#include "ui/mail_widgets.h"
#include "ui/status_form.h"

#include <QPushButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <QTimer>
#include <QFileInfo>
#include <QDateTime>
#include <QDesktopServices>
#include <QUrl>
#include <QGuiApplication>
#include <QMessageBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <mutex>
#include <optional>


namespace {

qint64 systemNowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The start page's fetch of a workout of the day, handed to the platforms'
// downloads once they exist (until then a fetch finds nothing and says so).
class TPlatformPlanFetch : public IPlannedWorkoutFetch {
public:
  void setTarget(std::shared_ptr<IPlannedWorkoutFetch> fetch) {
    std::lock_guard guard(lock);
    target = std::move(fetch);
  }
  std::shared_ptr<TDisplayExerciseBase> fetchWorkoutOfTheDay(
      const TPlanFetchRequest& request) override {
    std::shared_ptr<IPlannedWorkoutFetch> fetch;
    {
      std::lock_guard guard(lock);
      fetch = target;
    }
    if (fetch) return fetch->fetchWorkoutOfTheDay(request);
    mlog::info(QString("Workout of the day: no planned-workout download for platform %1 yet")
                   .arg(request.platform));
    return nullptr;
  }

private:
  std::mutex lock;
  std::shared_ptr<IPlannedWorkoutFetch> target;
};

// The tool timer on a clock of the hooks': its waits still pass on the
// system's.
class THookToolTimerClock : public IToolTimerClock {
public:
  explicit THookToolTimerClock(std::function<qint64()> nowMs) : now(std::move(nowMs)) {}
  qint64 nowMs() override { return now(); }
  void sleepMs(qint64 ms) override { system.sleepMs(ms); }

private:
  std::function<qint64()> now;
  TSystemToolTimerClock system;
};

qint64 systemMonotonicMs() {
  return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
}

void showFatalMessage(const QString& text) {
  QMessageBox box(QMessageBox::Question, "Spindora", text, QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

// The system's side of the foundation's ports: crash reports, keep-awake,
// the mail transport and the crash-report mail's message box.
void wirePlatform() {
  mlog::setCrashHook(&crashReporterHook());
  installSystemCritical(std::make_unique<TDBusKeepAwake>());
  installMediaModule([] { return std::make_unique<TDBusKeepAwake>(); });
  TEMailUtils::setTransportFactory([] { return std::make_shared<TModuleMailTransport>(); });
  TICSEMailUtils::setMessageDialog(TMailWidgets::showMessageDialog);
  // The web engine starts on the shared OpenGL context, made only now.
  setBeforeWebModuleLoad([] { TGlShareContext::ensure(); });
}

}  // namespace

int runProgram(TSpindoraApplication& app, const TStartArguments& arguments,
               const TProgramHooks& hooks) {
  QApplication::setApplicationName("Spindora");
  wirePlatform();
  TAppContext context;
  context.ports.showFatalMessage = showFatalMessage;
  THelpWiring::wireStartPorts(context);
  // The start configuration (or the environment) names the cloud service.
  context.ports.createCloudHelper = [&context](const QString&) {
    context.myCloudHelper = TMyCloudHelper::createForProgram(
        TCloudSettings::read(context.configList, context.folders.appPathRef),
        {[&context](const QString& text) { context.questions.showInfo(text, TInfoType::error); }});
  };
  context.ports.loadFont = [](const QString& name) {
    const bool loaded = TDefaultFont::loadFont(name);
    if (loaded) TDefaultFont::install();
    return loaded;
  };
  TStartupController startup(TStartupServices::of(context),
                             TStartEnvironment::forProgram(arguments.skia));
  if (!startup.FormCreate()) return 1;
  if (arguments.simulateBluetooth) mlog::info("Bluetooth LE backend: simulated devices");
  context.bleClock = hooks.bleClock;
  TBleClock& bleClock = hooks.bleClock ? *hooks.bleClock : TSystemBleClock::instance();
  context.bleBackend = hooks.makeBleBackend ? hooks.makeBleBackend()
                                            : createBleBackend(arguments.simulateBluetooth, bleClock);
  // The stick's key is in the main configuration, read later: made at its start.
  if (arguments.simulateBluetooth) context.antReceiver = createSimulatedAntReceiver();
  else
    context.antReceiver = std::make_unique<TDeferredAntReceiver>(
        [&context] { return createAntReceiver(context.configList); });
  context.ports.readDeviceSection = [&context](const QString& filename,
                                               const TFormatSettings& formats) {
    return context.deviceList.read(filename, formats);
  };
  context.ports.showInfo = [&context](const QString& text, TInfoType type) {
    context.questions.showInfo(text, type);
  };
  std::optional<THookToolTimerClock> toolTimerClock;
  if (hooks.toolTimerNowMs) toolTimerClock.emplace(hooks.toolTimerNowMs);
  TShellToolTimer toolTimer(context.toolTimer, context.questions, context.deferredActions,
                            toolTimerClock ? &*toolTimerClock : nullptr);
  toolTimer.setFirstRow([&startup] { startup.runFinishInit(); });
  toolTimer.wakeOnPosts(context.updateLabelList, context.enableCheckBoxList);
  context.ports.startToolTimer = [&toolTimer, &context](int ms) {
    toolTimer.start(ms, context.performanceInfo.get());
  };
  TSpindoraF window(context.questions, context.start);
  // On the screen before its pages are built, behind the first activation's
  // status window, which the activation takes over.
  window.showBehind(startup.showStatusAhead(&window));
  // The embedded cloud store (Qt's SQL driver, its file) opens only now, on
  // the cloud's own thread: before, it competed with the first paint.
  if (context.myCloudHelper) context.myCloudHelper->openStore();
  context.ports.placeTabRow = [&window](TTabPosition position) { window.placeTabRow(position); };
  // The secondary windows (help, selectors, zones, race events, second
  // screen, profile synchronisation) are created here, after the main
  // window, as their subsystems arrive.
  TQtFileDialogs dialogs;
  TShellServices services(context.shell, context.start, systemCritical(), dialogs, &window);
  window.setShellServices(&services);
  // The hourglass over the window while a step keeps the rider waiting.
  const auto hourglass = [&services](bool busy) { busy ? services.showHourglass() : services.hideHourglass(); };
  std::function<qint64()> layoutClock = hooks.layoutNowMs;
  if (!layoutClock) layoutClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
  TMainLayout layout(window, context.shell, context.questions, layoutClock);
  if (hooks.layoutMade) hooks.layoutMade(layout);
  // The riders' live values: device connections, pending lists and displays.
  TRideValuesWiring rideValues(context, toolTimer, window, layout.store(), layout.adapter());
  context.ports.initScale = [&layout](int display, int percent) {
    layout.initScale(display, percent);
  };
  context.ports.sizeWindow = [&layout](int widthFix) { layout.sizeWindow(widthFix); };
  context.ports.storeLayoutSettings = [&layout](TConfigList& config) {
    layout.storeSettings(config);
  };
  context.ports.initStyle = [&layout](const QString& appPath, const QString& appPathRef,
                                     const TConfigList& config) {
    layout.initStyle(appPath, appPathRef, config);
  };
  TTabWidgetView tabView(window.tabControl());
  TPageController pages(layout.store(), tabView, context.view.phoneMode);
  // Shifter and click-remote buttons not used for shifting move between tabs.
  context.connectionsController->sensors().hooks.moveTab = [&pages](bool left) {
    pages.moveTab(left);
  };
  pages.setChanged([&layout] { layout.commit(); });
  pages.setCloseWindow([&window] { window.close(); });
  TTabSwitch tabSwitch(pages, context.shell, [] { return QDateTime::currentMSecsSinceEpoch(); },
                       context.view.phoneMode);
  tabSwitch.setZoom([&layout] { return layout.scale().zoom(); });
  tabSwitch.install();
  // Each general re-layout opens the visible page again.
  TReclickWiring reclick(layout.chain(), pages);
  tabSwitch.watchGestures(
      {window.page("tiPlayer"), window.page("tiTrainings"), window.page("tiGPX")});
  // Help, log sending, links, rating and update; the data folders' answers.
  THelpWiring help({context, &window, layout.store(), layout.adapter(),
                    [&layout] { layout.commit(); }, pages, services, startup});
  // The content catalogue: the version record, the start page's picture and
  // the catalogue's workouts in the library.
  TContentWiring content({context, window.findChild<QWidget*>("pWizard"), layout.store(),
                          layout.adapter(), help.webPageOpener()});
  content.wireStartPorts();
  // The start page's routine until the start page's own layout takes over
  // (TStartPageWiring): its picture and its bottom images.
  layout.chain().setPageRoutine(TLayoutPage::wizard, {[] { return true; }, [&help, &content] {
                                  help.placeStartImages();
                                  content.placeStartPage();
                                }});
  help.shellPagePorts().relayoutAroundRidePanel = [&layout] { layout.relayoutRideScreen(); };
  pages.setMenuAction(TMyMenuItemList::kZoomIn, [&layout](bool) {
    layout.scale().btConfigScaleMinusClick(TZoomSender::plus);
  });
  pages.setMenuAction(TMyMenuItemList::kZoomOut, [&layout](bool) {
    layout.scale().btConfigScaleMinusClick(TZoomSender::minus);
  });
  TFormTexts formTexts(&window);
  formTexts.add(TFormTexts::tabRows());
  formTexts.add(TFormTexts::questionPanelRows());
  formTexts.addStep([&layout] {
    if (layout.menu()) layout.menu()->changeLanguage();
    layout.styles().applyWizardInfo();
  });
  context.ports.setDisplayTranslations = [&formTexts] { formTexts.setDisplayTranslations(); };
  // The Rider tab: riders, profiles, choices and the save of the connections.
  TConnectionsPageWiring connectionsPage({context, window, layout, toolTimer, pages, tabSwitch,
                                          rideValues, help.shellPagePorts(), formTexts});
  // Trainer set-up, removing devices and the sensor selector on that page.
  TDeviceSetupWiring deviceSetup(
      {context, window, layout, toolTimer, connectionsPage, &services, help.webPageOpener()});
  // The player page follows the race scene (drawn, or gone with another
  // workout): the session's table moves onto the ride panel and back. Set
  // once the page is made.
  struct TRaceScenePageLinks {
    std::function<void()> drawn, ended;
  } raceScenePage;
  // The race scene fills the player page when a race asks for it (row 7);
  // downloaded kayak pictures go before the ones the program ships.
  TRaceScene raceScene(
      window.page("tiPlayer"),
      [&context] {
        return TRaceScene::kayakFolders(context.folders.appPathRef, context.storage.externalDevice1,
                                        context.storage.externalDevice2, context.folders.appPath);
      },
      [] { return QDateTime::currentMSecsSinceEpoch(); },
      {[&layout] { layout.screenViews().showActionArea(QStringLiteral("player")); },
       [&layout, &raceScenePage] {
         layout.store().setVisible("rBackground", false);
         layout.commit();
         if (raceScenePage.drawn) raceScenePage.drawn();
       }});
  raceScene.registerRows(toolTimer.worker());
  // While the scene shows, the ride pages carry the race's caption.
  layout.screenViews().ports.raceSceneShown = [&raceScene] { return raceScene.isDisplayRaceBackground; };
  struct TRaceSceneShownReset {
    TScreenViews& views;
    ~TRaceSceneShownReset() { views.ports.raceSceneShown = {}; }
  } raceSceneShownReset{layout.screenViews()};
  toolTimer.keepAwakeWhile([&raceScene] { return raceScene.needsClock(); });
  TLanguageChoice language(
      window.page("tiPreferences"), layout.store(),
      {context.configList, context.shell, context.start.versions, context.folders.appPath,
       [&formTexts] { formTexts.setDisplayTranslations(); },
       [&startup] { startup.btConfigSaveClick(); },
       hourglass,
       {}});
  layout.adapter().bind("cbConfigLanguage", language.cbConfigLanguage);
  formTexts.addStep([&language, &context] { language.showLanguage(context.shell.language); });
  TAudioWiring* audioRef = nullptr;
  context.ports.createMenu = [&] {
    TMyMenuItemList::TCreation creation;
    creation.debugShown = mlog::infoLevel > 1 || mlog::debugLevel > 1;
    creation.severalDisplays = QGuiApplication::screens().size() > 1;
    // The microphone item as its start-up check left it.
    if (audioRef) audioRef->start();
    creation.microEnabled = audioRef ? audioRef->controls().microItemVisible
                                     : context.configList.getBooleanValue("MicroEnabled", false);
    creation.alarmOn = context.ride.alarmOn;
    creation.fullScreenKey = context.configList.getBooleanValue("FullScreen", false);
    layout.createSideMenu(pages, creation, context.view.phoneMode,
                          TStringUtils::isDarkmodeOn(layout.styles().getUsedStyle()));
    pages.setMenu(layout.menu());
    pages.initTabs();
  };
  // The training tab (laps grid, charts, zone pictures) and the storing of
  // the trainings after a ride with the answers to its FTP questions; the
  // ride's stop and finish hand their trainings to it (TRideHistoryStore).
  TTrainingPage trainingPage(window.tabControl()->findChild<QWidget*>("tiTrainings"),
                             {[&context](const QString& key, const QString& fallback) {
                               return context.configList.getStringValue(key, fallback, false);
                             }});
  TTrainingUploadList trainingUploadList;
  TTrainingStoreServices storeServices;
  // The workout of a stored ride goes through the library's saver once it exists.
  TPlaylistEditWiring* playlistEditRef = nullptr;
  storeServices.saveExercise = [&playlistEditRef](TExercise& exercise) {
    if (!playlistEditRef) return false;
    playlistEditRef->saver().saveExercise(exercise, TFileUtils::removePath(exercise.filename),
                                          TFileUtils::getPath(exercise.filename), false, false);
    return true;
  };
  // The connections are saved by the Rider tab's save, also for a device
  // just connected or a maker just learnt (on those threads).
  storeServices.saveConnections = [&connectionsPage] { connectionsPage.saveConnections(); };
  storeServices.saveConfigKeys = [&context, &startup](const std::map<QString, QString>& keys) {
    for (const auto& [key, value] : keys) context.configList.storeStringValue(key, value);
    context.shell.configSaveBits |= 1;
    startup.btConfigSaveClick();
  };
  storeServices.showTrainingsTab = [&pages] { pages.showPanel("tiTrainings"); };
  TTrainingStoreWindow storeWindow(context.questions, trainingPage, storeServices);
  TTrainingStore trainingStore(storeWindow, trainingUploadList);
  storeWindow.bind(trainingStore);
  trainingStore.registerAnswers(context.questions.router());
  trainingPage.setShownTraining([&trainingStore] { return trainingStore.loadedTraining.get(); });
  trainingStore.findRider = [&context](const QString& id) -> TRider* {
    return context.riderList ? context.riderList->getRider(id) : nullptr;
  };
  trainingStore.currentFolders = [&context] {
    return storeFoldersOf(context.configList, context.folders, context.storage);
  };
  // The tab's click: the page, then its layout.
  TTrainingsLayoutWiring trainingsLayout(layout, pages, trainingPage);
  context.ports.showStartPage = [&pages, &tabSwitch] {
    pages.showPanel("pWizard");
    tabSwitch.tiWizardClick();
  };
  // The workout library on the full page pWorkouts, built by the second
  // part of the set-up behind its own status window.
  TExerciseLibrary library({});
  TLoaderHooks loaderHooks;
  loaderHooks.showError = [&context](const QString& text) {
    context.questions.showInfo(text, TInfoType::error);
  };
  loaderHooks.showQuestion = [&context](const QString& text, int yes, int no) {
    context.questions.showQuestion(text, yes, no);
  };
  loaderHooks.busy = [&services](bool busy) {
    if (busy) services.showHourglass();
    else services.hideHourglass();
  };
  loaderHooks.finishedFormActivated = [&context] { return context.shell.finishedFormActivated; };
  // The two playlists of the current workout.
  TPlayList playList;
  std::unique_ptr<TPlayList> playList2 = std::make_unique<TPlayList>();
  // The media once they exist: a new workout's playlists start from their top.
  TMediaWiring* mediaRef = nullptr;
  loaderHooks.openPlayLists = [&](TExercise& exercise) {
    if (mediaRef) mediaRef->resetMediaPlayer();
    playList.clear();
    playList2 = std::make_unique<TPlayList>();
    if (!exercise.playlist.isEmpty()) {
      const TLibrarySettings& s = library.settings();
      playList2 = playList.open(exercise.playlist, s.appPath, s.appPathRef, s.externalDevice1,
                                s.externalDevice2, s.language);
      if (!playList.readResult.isEmpty()) mlog::info("Playlist: " + playList.readResult);
    }
    if (playlistEditRef) playlistEditRef->workoutOpened(exercise);
    if (mediaRef) {
      mediaRef->playListsOpened(!exercise.playlist.isEmpty());
      mediaRef->showWorkoutPicture(exercise.startImage);
    }
  };
  loaderHooks.playlist1HasEntries = [&playList] { return playList.count() > 0; };
  // The metronome files come with the content downloads.
  loaderHooks.hasMetronomeFiles = [&library] {
    const QString folder = QFileInfo(TPlayListFill::metronomeFile(library.settings().appPathRef, 90)).path();
    return !QDir(folder).entryList({"*-bpm-Spindora.mp3"}, QDir::Files).isEmpty();
  };
  // The exercise panel: the loaded workout's chart over the library page and
  // the ride screen, and the worker's ride-time duties.
  TExerciseLoader* loaderRef = nullptr;
  TExerciseDisplayHooks panelHooks;
  panelHooks.getCaption = [&layout] { return layout.caption().getFormCaption(); };
  panelHooks.setCaption = [&layout](const QString& text) { layout.caption().setFormCaption(text); };
  panelHooks.version = [&context] { return context.start.currentVersion(); };
  panelHooks.sendLogs = [&context](const QString& addOn) {
    if (!automatedSendLogsAllowed(context.configList)) return;
    TEMailUtils::sendEmail(context.mailSettings.supportAddress, "Logs " + addOn, addOn,
                           mlog::filename(), false, false, "", "", 0, 0, "");
  };
  panelHooks.relayout = [&layout] { layout.relayoutRideScreen(); };
  panelHooks.inform = [&context](const QString& text, bool error) {
    context.questions.showInfo(text, error ? TInfoType::error : TInfoType::information);
  };
  panelHooks.askQuestion = [&context](const QString& text, int yes, int no) {
    context.questions.showQuestion(text, yes, no);
  };
  panelHooks.showStartPage = [&context] {
    if (context.ports.showStartPage) context.ports.showStartPage();
  };
  panelHooks.formWidth = [&layout] { return layout.scale().getXWidth(); };
  panelHooks.playListDuration = [&playList] { return playList.getDuration(); };
  panelHooks.rearrangeTimeLabels = [&layout] { layout.rideScreen().rearrangeExerciseTimeLabels(); };
  // The rider panels' lap buttons (the play row's follows the ride itself).
  panelHooks.enableLaps = [&window, &loaderRef](bool enabled) {
    if (loaderRef) loaderRef->testXExercise = !enabled;
    for (const QString rider : {"1", "2"})
      if (QWidget* panel = window.rootLayout()->findChild<QWidget*>("pRider" + rider))
        if (QWidget* lap = panel->findChild<QWidget*>("btLap" + rider)) lap->setEnabled(enabled);
  };
  TExercisePanel exercisePanel(layout.store(), layout.adapter(), window.rootLayout(),
                               toolTimer.worker(), trainingUploadList,
                               [] { return QDateTime::currentMSecsSinceEpoch(); },
                               [&loaderRef] { return loaderRef ? loaderRef->exercise() : nullptr; },
                               panelHooks);
  toolTimer.keepAwakeWhile([&exercisePanel] { return exercisePanel.duties().waitsForTime(); });
  // "Reconnect Some" and the reconnect panel sit under the workout chart.
  rideValues.attachUnderChart(window.rootLayout()->findChild<QWidget*>("pExercise"), layout.store(),
                              layout.adapter(), [&layout] { layout.commit(); });
  rideValues.saveConfiguration = [&startup] { startup.btConfigSaveClick(); };
  // The ride is made after the loader; it takes each newly loaded workout.
  TRideProgram* ridePtr = nullptr;
  const auto rideRunning = [&ridePtr] { return ridePtr && ridePtr->state().buttons.stopEnabled; };
  loaderHooks.rideRunning = rideRunning;
  loaderHooks.exerciseFreed = [&ridePtr, &exercisePanel](const TExercise* freed) {
    // The chart keeps no pointer into the freed workout (a resize redraws it).
    if (exercisePanel.display().shownExercise() == freed) exercisePanel.display().displayExercise(nullptr);
    if (ridePtr) ridePtr->exerciseFreed(freed);
  };
  // Content downloads: the engine, the update check and the manual.
  TDesktopUrlOpener documentOpener;
  TDownloadWiring downloads({context, content, startup, toolTimer.worker(), documentOpener,
                             rideRunning});
  // A download's thread hands its results to the worker's rows.
  toolTimer.keepAwakeWhile([&downloads] {
    return downloads.engine().running() || downloads.engine().holdsLibraryEntry();
  });
  help.openManual = [&downloads] { downloads.help().btHelpLocaleClick(true); };
  help.checkDownloadList = [&downloads] { downloads.lHelpDownloadVersionClick(); };
  // A workout loaded again after a library rebuild was not chosen now: the
  // rider stays on the library page.
  bool reloadingWorkout = false;
  TTrainingSelection* selectionRef = nullptr;
  // The history's wiring, built after the ride: the ride reaches the training tab through it.
  THistoryProgram* historyRef = nullptr;
  // The workout editor, once it is made, shows each newly loaded workout.
  TEditorWiring* editorRef = nullptr;
  loaderHooks.displayInitExercise = [&exercisePanel, &loaderRef, &ridePtr, &reloadingWorkout, &rideValues,
                                     &selectionRef, &trainingStore, &editorRef](bool interactive,
                                                                                bool keepTrainings) {
    exercisePanel.display().displayInitExercise(loaderRef ? loaderRef->exercise() : nullptr);
    // The riders shown when the workout was prepared.
    rideValues.riderPanels().lastRiderCount = rideValues.riderPanels().getVisibleRiderCount();
    if (!ridePtr) return;
    // The ride takes the workout (its legs reach the panel); the panel's
    // times and lines follow the ride's new position.
    ridePtr->workoutChanged(interactive && !reloadingWorkout);
    exercisePanel.display().displayExerciseProgress();
    // The preview of the new workout, unless an opened training brought it.
    if (selectionRef)
      selectionRef->workoutPrepared(keepTrainings || trainingStore.keepLoadedTraining());
    if (editorRef) editorRef->workoutLoaded();
  };
  // A workout file opened after a race ends the race's view: the scene and
  // its logo go and the player page gets its own caption back.
  loaderHooks.hideRaceBackground = [&raceScene, &layout, &raceScenePage] {
    if (!raceScene.hideRaceBackground()) return;
    if (raceScenePage.ended) raceScenePage.ended();
    layout.screenViews().resetPlayerCaption();
  };
  TExerciseLoader loader(library, loaderHooks);
  // At the end the loader deletes the workout it owns before the panel and
  // the window go: the chart lets go of it first.
  struct TReleaseShownWorkout {
    TExercisePanel& panel;
    ~TReleaseShownWorkout() { panel.display().forgetExercise(); }
  } releaseShownWorkout{exercisePanel};
  loaderRef = &loader;
  // A race shows the loaded workout's start image as its logo on the ride panel.
  TRaceLogo raceLogo(layout);
  raceScene.showRaceLogo = [&raceLogo, &loader, &context] {
    QString image = loader.exercise() ? loader.exercise()->startImage : QString();
    image.replace(QLatin1String("{programData}"), context.folders.appPathRef);
    image.replace(u'\\', u'/');
    raceLogo.show(image);
  };
  raceScene.hideRaceLogo = [&raceLogo] { raceLogo.hide(); };
  struct TForgetRaceLogo {
    TRaceScene& scene;
    ~TForgetRaceLogo() {
      scene.showRaceLogo = {};
      scene.hideRaceLogo = {};
    }
  } forgetRaceLogo{raceScene};
  TExercisesPage exercisesPage(library, loader,
                               window.rootLayout()->findChild<QWidget*>("pWorkouts"));
  // The loaded workout's row (the page is made after the loader).
  loader.setSelectGridRow([&exercisesPage](int row) { exercisesPage.selectRow(row); });
  exercisesPage.setOptions([&layout, &context] {
    TExerciseGridOptions options;
    // Rider 1 (the ride's rider) decides NP and TSS.
    if (context.riderList && !context.riderList->empty()) {
      options.activeRiderType = context.riderList->front()->typeStr;
      options.activeRiderFTP = context.riderList->front()->getFTP(0);
    }
    // The light look is the one whose grid rows are white.
    const bool light = layout.styles().colours().gridStandardColor == QColor(0xFFFFFFFF);
    options.bitmapSuffix = light ? "" : "_Dark";
    options.standardColour = layout.styles().colours().gridStandardColor;
    options.alternateColour = layout.styles().colours().gridAlternateColor;
    options.fontColour = layout.styles().colours().gridFontColor;
    return options;
  });
  // A style chosen while the program runs: the filled grid follows it.
  layout.styleModeChanged = [&exercisesPage](bool) { exercisesPage.styleChanged(); };
  struct TForgetStyleFollower {
    TMainLayout& layout;
    ~TForgetStyleFollower() { layout.styleModeChanged = {}; }
  } forgetStyleFollower{layout};
  TLibraryHooks libraryHooks;
  libraryHooks.rememberCurrent = [&loader] {
    if (loader.simpleExercise) return QStringLiteral("SIMPLE");
    return loader.exercise() ? loader.exercise()->filename : QString();
  };
  // A rebuild frees the library's workouts: it waits while one is ridden.
  libraryHooks.rideRunning = rideRunning;
  libraryHooks.inDownloadFiles = [&downloads] { return downloads.engine().holdsLibraryEntry(); };
  const auto releaseCurrentWorkout = [&loader, &ridePtr, &exercisePanel, &editorRef] {
    // The chart lets go of the workout before the library frees it (a later
    // resize redrew it from freed memory).
    exercisePanel.display().displayExercise(nullptr);
    loader.freeExercise();
    if (ridePtr) ridePtr->workoutChanged();
    // The editor lets go of the freed legs too.
    if (editorRef) editorRef->workoutLoaded();
  };
  libraryHooks.freeExercise = releaseCurrentWorkout;
  libraryHooks.addDownloadsToExercises = [&content](TDisplayExerciseList& list) {
    content.addDownloadsToExercises(list);
  };
  // Rider 1 and rider 2 are the first two of the rider list.
  const auto riderAt = [&context](int nr) -> TRider* {
    if (!context.riderList || size_t(nr) > context.riderList->size()) return nullptr;
    return (*context.riderList)[size_t(nr - 1)].get();
  };
  const auto workoutOfTheDay = [riderAt](int nr) -> const TDisplayExerciseBase* {
    const TRider* rider = riderAt(nr);
    return rider ? rider->workoutOfTheDay.get() : nullptr;
  };
  // The riders' workouts of the day drawn on the start page.
  TWorkoutOfTheDayPreviews workoutPreviews(window.rootLayout()->findChild<QWidget*>("pWizard"),
                                           layout.store(), layout.adapter(), workoutOfTheDay);
  workoutPreviews.onWattLeg = [&exercisePanel](const QString& text) {
    exercisePanel.display().setWattLegText(text);
  };
  // A click on a box rides the rider's workout of the day, or lists his
  // planned workouts when none is ready on disk.
  std::function<void(int nr)> listPlannedWorkouts;
  TWorkoutOfTheDayStartHooks dayStartHooks;
  dayStartHooks.workoutOf = workoutOfTheDay;
  dayStartHooks.listPlanned = [&listPlannedWorkouts](int nr) {
    if (listPlannedWorkouts) listPlannedWorkouts(nr);
  };
  dayStartHooks.refusedDuringRide = [&loader] { return loader.refusedDuringRide(); };
  dayStartHooks.load = [&loader](const QString& file, const QString&) -> TExercise* {
    const TExercise* before = loader.exercise();
    loader.readExerciseFromFilename(file, "All", false);
    TExercise* now = loader.exercise();
    return now != nullptr && now != before ? now : nullptr;
  };
  dayStartHooks.resetRideStart = [&loader, &context] {
    loader.skipCurSeqNr = loader.skipCurGPXZoom = loader.skipCurGPXSmooth = -1;
    loader.skipCurGPXTime = 0;
    TGroupStartState& gs = context.toolTimer.gs;
    gs.isGroupSession = gs.isGroupSessionHost = gs.isGroupSessionHostReady = gs.isGroupSessionStarted = false;
  };
  dayStartHooks.afterASecond = [&window](std::function<void()> action) {
    QTimer::singleShot(1000, &window, std::move(action));
  };
  dayStartHooks.hasMetronomeFiles = loaderHooks.hasMetronomeFiles;
  dayStartHooks.playlist1HasEntries = loaderHooks.playlist1HasEntries;
  dayStartHooks.showQuestion = [&context](const QString& text, int yes, int no) {
    context.questions.showQuestion(text, yes, no);
  };
  // The editor's media wiring comes later in the build-up; it fills this.
  auto dayStartMediaSelector = std::make_shared<std::function<void()>>();
  dayStartHooks.showMediaSelector = [dayStartMediaSelector] {
    if (*dayStartMediaSelector) (*dayStartMediaSelector)();
    else mlog::info("showMediaSelector: the editor's media are not ready");
  };
  dayStartHooks.busy = loaderHooks.busy;
  TWorkoutOfTheDayStart dayStart(std::move(dayStartHooks));
  workoutPreviews.onClick = [&dayStart](int nr) { dayStart.iWizardWorkoutChoose2Click(nr); };
  // Today's planned workout of a rider's plan platform, fetched on a worker
  // per rider and drawn in his box.
  TWorkoutOfTheDayHooks fetchHooks;
  fetchHooks.riders = [riderAt] { return std::array<TRider*, 2>{riderAt(1), riderAt(2)}; };
  const auto platformPlanFetch = std::make_shared<TPlatformPlanFetch>();
  fetchHooks.fetch = platformPlanFetch;
  fetchHooks.showFetchButton = [&workoutPreviews](int nr, bool shown) {
    workoutPreviews.setFetchButton(nr, shown);
  };
  fetchHooks.draw = [&workoutPreviews](int nr, const TDisplayExerciseBase& workout,
                                       QString& error) {
    return workoutPreviews.draw(nr, workout, error);
  };
  fetchHooks.clear = [&workoutPreviews](int nr) {
    workoutPreviews.show(nr);
    workoutPreviews.showImage(nr, QImage());
  };
  fetchHooks.setDateWindow = [](const QDate& start, int rangeItem) {
    mlog::info("Workout of the day: from " + start.toString("yyyy-MM-dd") + ", " +
               QString::number(rangeItem) + " days");
  };
  TWorkoutOfTheDay workoutOfTheDayFetch(std::move(fetchHooks));
  workoutPreviews.onFetch = [&workoutOfTheDayFetch](int nr) {
    workoutOfTheDayFetch.readWorkoutOfTheDay(nr);
  };
  libraryHooks.readWorkoutOfTheDay = [&workoutOfTheDayFetch](int nr, TRider&) {
    workoutOfTheDayFetch.readWorkoutOfTheDay(nr);
  };
  libraryHooks.reloadRemembered = [&loader, &reloadingWorkout](const QString& remembered) {
    TLoadFlags flags;
    flags.askGroupSession = flags.askWarmUp = false;
    reloadingWorkout = true;
    loader.readExerciseFromFilename(remembered == "SIMPLE" ? QString() : remembered,
                                    loader.sportType, false, flags);
    reloadingWorkout = false;
  };
  // A failed folder or grouping goes to the support mailbox only when the
  // rider allowed automatic log mails.
  libraryHooks.sendErrorMail = [&context](const QString& subject, const QString& message) {
    if (!automatedSendLogsAllowed(context.configList)) return;
    TEMailUtils::sendEmail(context.mailSettings.supportAddress, subject, message,
                           mlog::filename(), false, false, "", "", 0, 0, "");
  };
  content.sendErrorMail = libraryHooks.sendErrorMail;
  libraryHooks.riders = [riderAt] { return std::array<TRider*, 2>{riderAt(1), riderAt(2)}; };
  library.setHooks(std::move(libraryHooks));
  loader.setWorkoutOfTheDayCheck(
      [&library](const TExercise* exercise) { return library.isWorkoutOfTheDay(exercise); });
  TExercisesPageHooks pageHooks;
  pageHooks.selectDirectory = [&services](const QString& title, const QString& folder) {
    return services.showSelectDirectoryDialog(title, folder, false);
  };
  pageHooks.unselectSideMenu = [&layout] {
    if (layout.menu()) layout.menu()->unselectAll();
  };
  pageHooks.showInfo = [&context](const QString& text) {
    context.questions.showInfo(text, TInfoType::information);
  };
  exercisesPage.setHooks(std::move(pageHooks));
  // The save/open panel over the pages; owners register their follow-up
  // codes with saveOpen.setOk / setCancel.
  TSaveOpenPanelWidget* saveOpenWidget = nullptr;
  TSaveOpenHooks saveOpenHooks;
  saveOpenHooks.showError = [&context](const QString& text) {
    context.questions.showInfo(text, TInfoType::error);
  };
  saveOpenHooks.dataRoot = [&context] { return context.folders.appPathRef; };
  saveOpenHooks.trainingsFolder = [&context] {
    return storeFoldersOf(context.configList, context.folders, context.storage).trainings;
  };
  saveOpenHooks.trainingColumns = [&trainingStore](const QString& file) {
    return TTrainingSavePanel::trainingColumns(trainingStore, file);
  };
  // While the panel is open the menu and the pages wait for its answer; the
  // menu folds and the active page hides until it closes, with the browser,
  // the video chat and the route map.
  TSaveOpenPanel* saveOpenState = nullptr;
  TSaveOpenWiring* saveOpenPlace = nullptr;
  saveOpenHooks.opening = [&saveOpenPlace](int okCode) {
    if (saveOpenPlace) saveOpenPlace->opening(okCode);
  };
  saveOpenHooks.panelShown = [&window, &pages, &saveOpenState, &saveOpenPlace](bool open) {
    window.enablePanels(!open);
    if (open) {
      pages.coverActivePanel();
      return;
    }
    if (saveOpenPlace) saveOpenPlace->closed();
    // OK codes 7 and 8 store the ride's trainings of rider 1 and 2.
    const int okCode = saveOpenState ? saveOpenState->saveOpenFollowUpOK : 0;
    pages.uncoverActivePanel(okCode == 7 || okCode == 8);
  };
  saveOpenHooks.changed = [&saveOpenWidget] {
    if (saveOpenWidget) saveOpenWidget->sync();
  };
  TSaveOpenPanel saveOpen(saveOpenHooks);
  saveOpenState = &saveOpen;
  saveOpenWidget = new TSaveOpenPanelWidget(saveOpen, window.rootLayout());
  TSaveOpenWiring saveOpenWiring(layout, *saveOpenWidget, pages.pExerciseParent);
  saveOpenPlace = &saveOpenWiring;
  const auto noSaveOpenPlace = qScopeGuard([&saveOpenPlace] { saveOpenPlace = nullptr; });
  TWorkoutsPageWiring workoutsPageWiring(layout, exercisesPage, [&layout, &pages] {
    layout.moveExercisePanelToLayout(pages.pExerciseParent);
  });
  // The store chain's trainings are offered and opened in the panel.
  TTrainingSavePanel trainingSavePanel(saveOpen, trainingStore);
  storeWindow.attachPanel(trainingSavePanel);
  // The Open button's checks run in the history's file buttons (wired below).
  trainingPage.setOpenTraining([&trainingSavePanel] { trainingSavePanel.openTraining(); });
  context.ports.buildLibrary = [&] {
    TLibrarySettings& settings = library.settings();
    settings.appPath = context.folders.appPath;
    settings.appPathRef = context.folders.appPathRef;
    // The stored folder names the program's roots by placeholders.
    settings.myExerciseDirectory =
        storeFoldersOf(context.configList, context.folders, context.storage).ownWorkouts;
    // The own folder exists from the start, so workouts can be copied in.
    QDir().mkpath(settings.myExerciseDirectory);
    settings.externalDevice1 = context.configList.getStringValue("AltDownloadPath1", "", false);
    settings.externalDevice2 = context.configList.getStringValue("AltDownloadPath2", "", false);
    settings.language = context.shell.language;
    TPlayListUtils::readBeatEntries(context.folders.appPathRef + "Spindora.beats");
    // The second part of the set-up shows its status window meanwhile.
    auto* status = window.findChild<TStatusF*>("StatusF");
    library.readAllExercises([status](int percent, const QString& step) {
      if (status) status->reportStep(percent, step);
      else mlog::info(QString::number(percent) + "% " + step);
    });
    exercisesPage.refresh();
    // The rebuild let go of the riders' workouts of the day it held.
    for (int nr : {1, 2}) workoutPreviews.show(nr);
    workoutOfTheDayFetch.libraryRead(
        [&library](const QString& code) { return !library.gridCodeOfWorkoutCode(code).isEmpty(); });
  };
  context.ports.migrateExercisesToVersion6 = [&library, &services] {
    if (library.list().getVersionLower6Count(true) == 0) return;
    const TLibrarySettings& s = library.settings();
    services.showHourglass();
    TExerciseMigration::migrateExercisesToVersion6(
        library.list(), {s.appPath, s.appPathRef, s.externalDevice1, s.externalDevice2,
                         s.myExerciseDirectory},
        [](int done, int count) {
          mlog::info(QString::number(done) + " of " + QString::number(count) + " migrated");
          TShellServices::processMessages();
        });
    services.hideHourglass();
  };
  // The ride: the Play row on the Exercises page, the library's current
  // workout, rider 1 and the devices of the connections' slots; it reads the
  // configuration once the first activation has.
  TRideProgram::TDeps rideDeps{context, context.riderGrid1, context.riderGrid2, window, layout, toolTimer.dispatcher(), &services,
                               bleClock,
                               hooks.rideNowMs ? hooks.rideNowMs : systemNowMs,
                               hooks.rideMonotonicMs ? hooks.rideMonotonicMs : systemMonotonicMs,
                               arguments.simulateBluetooth};
  TRideProgram::TLinks rideLinks;
  rideLinks.connections = context.connectionsController.get();
  rideLinks.riderOfPanel = [&connectionsPage](int panel) {
    TConnectionsPage* page = connectionsPage.page();
    return page ? page->rider(panel) : nullptr;
  };
  rideLinks.worker = &toolTimer.worker();
  rideLinks.workout.current = [&loader] { return loader.exercise(); };
  rideLinks.workout.loadFile = [&loader](const QString& file) { loader.loadFile(file); };
  rideLinks.workout.loadImported = [&loader](std::unique_ptr<TExercise> exercise, bool askWarmUp) {
    TLoadFlags flags;
    flags.askWarmUp = askWarmUp;
    loader.loadImported(std::move(exercise), flags);
  };
  rideLinks.workout.simple = [&loader] { return loader.simpleExercise; };
  rideLinks.workout.reloadFreeTraining = [&loader] {
    TLoadFlags flags;
    flags.interactive = flags.askGroupSession = flags.askWarmUp = false;
    // The library's free training, as a rebuild loads it again.
    loader.readExerciseFromFilename(QString(), loader.sportType, false, flags);
  };
  // Known before the library is built (a route workout loaded at start).
  rideLinks.workout.ownWorkoutsFolder = [&context] {
    return storeFoldersOf(context.configList, context.folders, context.storage).ownWorkouts;
  };
  rideLinks.store = &trainingStore;
  rideLinks.trainingTab.refresh = [&historyRef] {
    if (historyRef) historyRef->rideRefresh();
  };
  rideLinks.trainingTab.lapTaken = [&historyRef](int rider) {
    if (historyRef) historyRef->lapTaken(rider);
  };
  rideLinks.saveConfiguration = [&startup] { startup.btConfigSaveClick(); };
  rideLinks.enableConnectionsSave = [&connectionsPage] {
    if (TConnectionsSave* save = connectionsPage.save()) save->enableConnectionsSave();
  };
  TRideProgram ride(std::move(rideDeps), std::move(rideLinks));
  ridePtr = &ride;
  trainingPage.setTrainingLap([&ride] { ride.pause().btTrainingLapClick(); });
  if (hooks.rideWired) hooks.rideWired(ride.state());
  // Route points without their own times get them from the first rider's model.
  loader.setSpeedCalculatorFactory(
      [&ridePtr] { return ridePtr ? ridePtr->speedModels().createSpeedCalculator() : nullptr; });
  // The loader's hooks outlive the ride: they let go of it first.
  struct TForgetRide {
    TRideProgram*& ride;
    ~TForgetRide() { ride = nullptr; }
  } forgetRide{ridePtr};
  // The worker's reload of the workouts of the day after the last upload
  // question; it goes back to the stand-in before the riders' side goes.
  TWorkoutsOfTheDayHooks workoutsOfTheDayHooks;
  workoutsOfTheDayHooks.workoutOf = workoutOfTheDay;
  workoutsOfTheDayHooks.drop = [riderAt](int nr) {
    if (TRider* rider = riderAt(nr)) rider->workoutOfTheDay.reset();
  };
  workoutsOfTheDayHooks.current = [&loader] { return loader.exercise(); };
  workoutsOfTheDayHooks.releaseCurrent = releaseCurrentWorkout;
  workoutsOfTheDayHooks.check = [&library, &workoutOfTheDayFetch](int nr) {
    library.checkWorkoutOfTheDay(nr);
    workoutOfTheDayFetch.checkWorkoutOfTheDay(nr == 1);
  };
  workoutsOfTheDayHooks.redraw = [&workoutPreviews](int nr) { workoutPreviews.show(nr); };
  // A finished event download (a grid code by now) opens at once; the
  // grid's filters are cleared so its row shows.
  const auto openDownloadedWorkout = [&loader, &exercisesPage](const QString& file) {
    loader.readExerciseFromFilename(file, loader.sportType, false, TLoadFlags{});
    exercisesPage.btExercisesClearFilterClick();
  };
  // In an event the worker opens the download at once, as the answer to
  // its question would (the event's session joined); made further down.
  TDownloadedWorkout* downloadedWorkoutRef = nullptr;
  workoutsOfTheDayHooks.openDownloadedExercise = [&downloadedWorkoutRef, openDownloadedWorkout](const QString& file) {
    if (downloadedWorkoutRef) downloadedWorkoutRef->openDownloadedExercise();
    else openDownloadedWorkout(file);
  };
  TWorkoutsOfTheDay workoutsOfTheDay(std::move(workoutsOfTheDayHooks));
  exercisePanel.attachLibrary(&workoutsOfTheDay);
  struct TDetachLibrary {
    TExercisePanel& panel;
    ~TDetachLibrary() { panel.attachLibrary(nullptr); }
  } detachLibrary{exercisePanel};
  // The exercise panel and the worker's ride-time duties on the ride.
  TRideDisplayWiring rideDisplay(
      exercisePanel, ride, toolTimer.dispatcher(), context.toolTimer,
      [] { return QDateTime::currentMSecsSinceEpoch(); },
      TRideDisplayWiring::windowControls(window));
  // The window's published checkExerciseDisplay (no control calls it).
  TExerciseDisplayCheck exerciseDisplayCheck(
      layout.store(),
      {[&layout] { return layout.screenViews().viewFlags().inFullscreenMode; },
       [&layout, &pages] { hideExercisePanel(layout, pages); },
       [&ride] { return ride.state().curSeq && ride.state().curSeq->gpxList; }, {},
       [&layout] { layout.commit(); }});
  // The answer rows of the program's own questions, of the subsystems
  // still to come and of the ride's start.
  TAnswerWiring answers({context, pages, startup, [] { return QDateTime::currentMSecsSinceEpoch(); }});
  const std::unique_ptr<TRideAnswers> rideAnswers = wireAnswerLinks(
      {context, answers, window, layout, pages, library, loader, ride, playList, playList2,
       storeServices.saveConnections,
       [&downloads](TNecessaryFileList files, std::function<void()> done) {
         downloads.downloadFiles(std::move(files), std::move(done));
       }});
  pages.setHasWorkout([&ride] { return ride.state().exercise != nullptr; });
  // The settings pages, the configuration save and answer 70.
  TSettingsWiring settings({context, window, layout, pages, services, formTexts, help, answers,
                            [&loader]() -> std::optional<TLoadedWorkout> {
                              const TExercise* exercise = loader.exercise();
                              if (!exercise || loader.simpleExercise) return std::nullopt;
                              return TLoadedWorkout{exercise->filename, exercise->name};
                            }});
  // The zones editor on the Zones tab and answers 126/127.
  TZonesWiring zones({context, window, layout, pages, answers, help, connectionsPage});
  // The performance window on Watt/BPM and BPM (min/max); a new leg bolds its heart-rate rows.
  TPerformanceWiring performance({context, window, layout, pages, connectionsPage,
                                  [&ride]() -> const TLeg* { return ride.state().curLeg; }});
  rideDisplay.link().legShown = [&performance](const TLeg* leg) { performance.legShown(leg); };
  if (TReconnectCore* core = context.connectionsController->core()) core->hooks.rideRunning = rideRunning;
  // The training platforms: the upload questions of the duties, their
  // answers, the sign-in on the browser tab and the platform pages.
  TPlatformsWiring platforms({context, pages, window, trainingUploadList, trainingStore,
                              exercisePanel.duties().state.startUploadTraining, selectionRef,
                              storeServices.saveConnections});
  platforms.wireAnswers(answers);
  // The Rider tab's hook into the chooser goes before the chooser does.
  const auto dropChooserHook =
      qScopeGuard([&connectionsPage] { connectionsPage.closePlatformChooserHook = {}; });
  // The tokens' cloud copy is written with the connections (the cloud
  // rows below); the e-mail check is started by "Store platform token", its
  // Cancel unticking the box.
  {
    TPreferencePorts& preference = settings.preferences().wiredPorts();
    preference.startTokenVerification = [&platforms] {
      platforms.tokenVerification().verifyEmailForPlatformTokens();
    };
    preference.storeTokensKey = [&context, &connectionsPage](bool on) {
      context.configList.storeBooleanValue("StoreTokens", on);
      connectionsPage.setStoreTokens(on);
      // The logins the riders have already go to the cloud with the next
      // save, not only those that change later.
      if (context.riderList) context.riderList->changedPlatformToken = true;
    };
    answers.ops().platforms.storeTokensOff = [&settings, &connectionsPage] {
      settings.preferences().setTick("cbConfigStoreTokens", false);
      connectionsPage.setStoreTokens(false);
    };
  }
  {
    TPlannedDownloadsPorts& planned = platforms.planned().ports();
    planned.rider = riderAt;
    planned.sendLogs = [&context](const QString& addOn) {
      if (!automatedSendLogsAllowed(context.configList)) return;
      TEMailUtils::sendEmail(context.mailSettings.supportAddress, "Logs " + addOn, addOn,
                             mlog::filename(), false, false, "", "", 0, 0, "");
    };
    planned.loadImported = [&loader](std::unique_ptr<TExercise> exercise) {
      TLoadFlags flags;
      flags.askWarmUp = false;  // the download asked its own warm-up question
      loader.loadImported(std::move(exercise), flags);
    };
    planned.workoutOfTheDayChanged = [&workoutOfTheDayFetch](int nr) {
      workoutOfTheDayFetch.readWorkoutOfTheDay(nr);
    };
    planned.rideRunning = rideRunning;
    planned.openLibraryWorkout = [&library, &loader](const QString& path) {
      QString code = library.list().searchForFilename(path);
      if (code.isEmpty()) code = library.list().searchForFilename(QFileInfo(path).fileName());
      if (code.isEmpty()) return false;
      loader.readExercise(code);
      return true;
    };
    planned.readLibraryWorkout = [&library](const QString& path) -> std::unique_ptr<TExercise> {
      const TLibrarySettings& s = library.settings();
      try {
        TExerciseList list;
        if (!list.read(path, s.language, s.appPath, s.appPathRef, s.externalDevice1, s.externalDevice2, {}) ||
            list.count() == 0)
          return nullptr;
        return list.take(0);
      } catch (const std::exception& e) {
        mlog::error("Error in exercise-file " + path + ": " + QString::fromUtf8(e.what()));
        return nullptr;
      }
    };
    // A downloaded workout names the workout's own code, not a grid row.
    planned.libraryWorkout = [&library](const QString& code) -> TDisplayExerciseBase* {
      const TDisplayExercise* entry = library.getDisplayExerciseEntry(library.gridCodeOfWorkoutCode(code));
      TDisplayExerciseBase* workout = entry ? entry->getHighestExerciseType() : nullptr;
      // Drawn as the rider's workout of the day: its legs are needed.
      return TExerciseLibrary::readLegs(workout) ? workout : nullptr;
    };
    planned.openLibraryCode = [&library, &loader](const QString& code) {
      const QString gridCode = library.gridCodeOfWorkoutCode(code);
      if (gridCode.isEmpty()) return false;
      loader.readExercise(gridCode);
      return loader.exercise() != nullptr;
    };
    planned.myExerciseDirectory = [&context] {
      return storeFoldersOf(context.configList, context.folders, context.storage).ownWorkouts;
    };
    // Taken-over zone values go into the rider's edits as if typed there.
    planned.setRiderValues = [&window, &connectionsPage](bool rider1, const TAppliedPlatformValues& values) {
      const int nr = rider1 ? 1 : 2;
      const QString n = QString::number(nr);
      const auto setEdit = [&window](const QString& name, const QString& text) {
        if (auto* edit = window.rootLayout()->findChild<QLineEdit*>(name)) edit->setText(text);
      };
      TRiderProfiles* profiles = connectionsPage.profiles();
      // The zones came with the values: no question whether to input them new.
      if (values.ftp) {
        if (!values.pace.isEmpty()) {
          setEdit("eConnectionsTPace" + n, values.pace);
          if (profiles) profiles->eConnectionsTPaceExit(nr);
        } else if (profiles) {
          profiles->takeThreshold(nr, true, *values.ftp);
        } else {
          setEdit("eConnectionsFTP" + n, QString::number(*values.ftp));
        }
      }
      if (values.maxBPM) {
        if (profiles) profiles->takeThreshold(nr, false, *values.maxBPM);
        else setEdit("eConnectionsMaxBPM" + n, QString::number(*values.maxBPM));
      }
    };
    answers.ops().platforms.applyPlatformZones = [&platforms](TRider& rider, bool rider1, int kind) {
      platforms.planned().applyPlatformZones(rider, rider1, kind);
    };
    platformPlanFetch->setTarget(platforms.plannedShared());
  }
  exercisePanel.attachUploads(&platforms.controller());
  struct TDetachUploads {
    TExercisePanel& panel;
    ~TDetachUploads() { panel.attachUploads(nullptr); }
  } detachUploads{exercisePanel};
  window.setQuestionFacts([&window, riderAt, &ride, &loader, &layout, &platforms] {
    return questionFacts({window, [riderAt](int nr) -> const TRider* { return riderAt(nr); },
                          [&ride, &loader] {
                            return ride.state().exerciseDurationGoneReal == 0 && loader.skipCurGPXZoom < 0;
                          },
                          [&layout] { return layout.question().questionDlgHasFullSize(); },
                          [&platforms] {
                            return platforms.controller().waitingPlatform() != 0 ||
                                   platforms.planned().waitForTrainingPeaksLogin();
                          }});
  });
  const auto noQuestionFacts = qScopeGuard([&window] { window.setQuestionFacts({}); });
  // The GPX tab's route map: the riders' markers, following and the tab.
  TGpxMapWiring gpxMap({window.page("tiGPX"), ride, exercisePanel, tabSwitch, help.shellPagePorts(),
                        [&settings] { return settings.configPages().gMapsKey; },
                        [&context] { return context.configList.getStringValue("MapTileURL", "", false); },
                        [&context] {
                          return TMyCloudHelper::contentBaseAddress(
                              context.myCloudHelper.get(),
                              context.configList.getStringValue("DownloadURLY", "", false));
                        },
                        [] { return QDateTime::currentMSecsSinceEpoch(); }, &layout.store(),
                        &layout.adapter(), [&layout] { layout.commit(); },
                        [&layout] { return layout.scale().zoom(); }});
  // The browser tab: address bar, web view and the cookie file.
  TBrowserWiring browser({window.page("tiBrowser"), pages, help.shellPagePorts(), settings.configPages(),
                          answers.ops().media, context.folders.appPathRef + "Spindora.bck"});
  // Either map kind draws the routes' map frames.
  loader.routeMaps = ride.routeMaps = true;
  // The training tab's choice of rider 1's, rider 2's or the loaded training,
  // its header and buttons; an opened training brings its workout.
  THistoryHooks historyHooks;
  historyHooks.rider = [&ride, &trainingStore](int index) {
    TSelectionRider r;
    const TRideRider& rider = ride.state().riders[size_t(index)];
    const TStoreRider& stored = trainingStore.riders[size_t(index)];
    r.training = stored.training ? stored.training.get() : ride.state().trainingOf(index);
    r.set = stored.training ? stored.set : r.training != nullptr;
    r.rider = stored.rider ? stored.rider : rider.rider;
    r.active = rider.rider != nullptr;
    r.ftp = rider.ftp;
    r.ftp5s = rider.ftpS;
    r.ftp1m = rider.ftpM;
    r.maxBPM = rider.maxBPM;
    return r;
  };
  historyHooks.exercise = [&loader] { return loader.exercise(); };
  historyHooks.singleLegRoute = [&ride] {
    const TSequence* sequence = ride.state().curSeq;
    return sequence && sequence->gpxList && sequence->legCount() == 1;
  };
  historyHooks.workoutRidden = [&ride] { return ride.state().exerciseDurationGoneReal > 0; };
  historyHooks.loadWorkout = [&loader](const QString& file, const QString& sport) {
    loader.readExerciseFromFilename(file, sport, false);
  };
  historyHooks.redrawWorkout = [&exercisePanel, &loader] {
    exercisePanel.display().displayExercise(loader.exercise());
  };
  historyHooks.findRider = trainingStore.findRider;
  historyHooks.saveRiders = storeServices.saveConnections;
  historyHooks.storeDisplayInfo = [&context](const QString& stored) {
    context.configList.storeStringValue("DisplayTrainingInfoX", stored);
    context.shell.configSaveBits |= 1;
  };
  historyHooks.activated = [&context] { return context.shell.finishedFormActivated; };
  historyHooks.ctrlHeld = [] {
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
  };
  historyHooks.tabActive = [&pages] { return pages.getActivePanel() == "tiTrainings"; };
  historyHooks.finishChanged = [&exercisePanel](bool finished) {
    exercisePanel.duties().state.finishStoreTrainings = finished;
  };
  // Failure reports go out only when the rider allowed automatic mails;
  // replies go to rider 1.
  historyHooks.automatedSendLogs = [&context] { return automatedSendLogsAllowed(context.configList); };
  historyHooks.failureMail = [&context, &ride](const QString& subject, const QString& message) {
    const TRider* rider = ride.state().rider1().rider;
    TEMailUtils::sendEmail(context.mailSettings.supportAddress, subject, message,
                           mlog::filename(), false, false, "", "", 0, 0,
                           rider ? rider->email : QString());
  };
  historyHooks.showError = [&context](const QString& text) {
    context.questions.showInfo(text, TInfoType::error);
  };
  historyHooks.devices = &context.deviceList;
  historyHooks.platforms = &platforms.controller();
  // Open, Delete, Export and the CSV export of the training tab.
  historyHooks.saveOpen = &saveOpen;
  historyHooks.showQuestion = [&context](const QString& text, int yes, int no) {
    context.questions.showQuestion(text, yes, no);
  };
  historyHooks.tabClickCheck = [&pages] { pages.tabClickCheck(true, true, true); };
  historyHooks.downloadsFolder = [&context] {
    return TFileUtils::getAppSharedDownloadsPath(context.folders.appPathRef);
  };
  historyHooks.exportByMail = [&context] {
    return context.configList.getBooleanValue("TCXByMail", false);
  };
  historyHooks.replyTo = [&context] { return context.mailSettings.supportAddress; };
  historyHooks.foldConfig.read = [&context](const QString& key, bool defaultValue) {
    return context.configList.getBooleanValue(key, defaultValue);
  };
  historyHooks.foldConfig.store = [&context](const QString& key, bool value) {
    context.configList.storeBooleanValue(key, value);
    context.shell.configSaveBits |= 1;
  };
  historyHooks.zoom = [&layout] { return layout.scale().zoom(); };
  historyHooks.look = [&layout] {
    const TStyleColours& colours = layout.styles().colours();
    return THistoryLook::fromGridColor(colours.gridStandardColor.rgba(),
                                       colours.gridFontColor.rgba());
  };
  THistoryProgram history(trainingStore, trainingPage, storeWindow, trainingUploadList,
                          std::move(historyHooks));
  selectionRef = &history.selection();
  historyRef = &history;
  struct TForgetSelection {
    TTrainingSelection*& selection;
    THistoryProgram*& history;
    ~TForgetSelection() {
      selection = nullptr;
      history = nullptr;
    }
  } forgetSelection{selectionRef, historyRef};
  wireRideScreen(context, layout, pages, loader, exercisePanel.display(),
                 rideValues.display(), rideValues.riderPanels(),
                 exercisesPage,
                 [&gpxMap] {
                   if (TGpxZoomPanel* zoom = gpxMap.zoomPanel()) zoom->layOut();
                 },
                 [&raceScene] { return raceScene.isDisplayRaceBackground; });
  // The controls that change a running ride, and the keys and the wheel.
  TRideChangeControls rideChanges(
      ride, [&window](const TControlId& id) { return window.findChild<QWidget*>(id); },
      {[&exercisePanel] { return exercisePanel.display().ergSimShown; }, &layout.store(),
       [&layout] { layout.relayoutRideScreen(); }});
  // The workout editor on the Editor tab: it edits the loaded workout in
  // place, also while it is ridden; its live-edit buttons follow each tick.
  TEditorWiring editor({context, window, layout, ride, exercisePanel, loader, library, playList, answers,
                        tabSwitch, formTexts, pages, exercisesPage});
  editorRef = &editor;
  struct TForgetEditor {
    TEditorWiring*& editor;
    TRideProgram& ride;
    std::function<void()> changesShown;
    ~TForgetEditor() {
      editor = nullptr;
      ride.changesShown = changesShown;
    }
  } forgetEditor{editorRef, ride, ride.changesShown};
  ride.changesShown = [shown = forgetEditor.changesShown, &editor] {
    if (shown) shown();
    editor.clockTick();
  };
  // A rider's new FTP or threshold pace: the ride's current and next leg
  // show their targets again for both riders.
  struct TProfilesEditorHook {
    TRiderProfiles* profiles;
    ~TProfilesEditorHook() {
      if (profiles) profiles->hooks().refreshEditor = nullptr;
    }
  } profilesEditorHook{connectionsPage.profiles()};
  if (TRiderProfiles* profiles = profilesEditorHook.profiles)
    profiles->hooks().refreshEditor = [&editor] {
      if (TEditorPage* page = editor.page()) page->refreshEditor(false, false, false, true, false);
    };
  // The media: center, playlists on the player job, the player tab and the second screen.
  TMediaWiring media({context, window, layout, pages, toolTimer.dispatcher(), ride, exercisePanel,
                      playList, playList2, TScreenList::ofApplication(&window),
                      hooks.rideNowMs ? hooks.rideNowMs : systemNowMs});
  mediaRef = &media;
  if (hooks.mediaMade) hooks.mediaMade(media.center());
  struct TForgetMedia {
    TMediaWiring*& media;
    ~TForgetMedia() { media = nullptr; }
  } forgetMedia{mediaRef};
  // The audio page: output list, alarm and microphone switches.
  TAudioWiring audio({context, window.page("tiAudio"), layout, pages, services, formTexts,
                      media.center(), ride, [&startup] { startup.btConfigSaveClick(); },
                      arguments.simulateBluetooth});
  audioRef = &audio;
  struct TForgetAudio {
    TAudioWiring*& audio;
    ~TForgetAudio() { audio = nullptr; }
  } forgetAudio{audioRef};
  tabSwitch.audioOpened = [&audio] { audio.tabOpened(); };
  struct TForgetAudioTab {
    TTabSwitch& tabs;
    ~TForgetAudioTab() { tabs.audioOpened = {}; }
  } forgetAudioTab{tabSwitch};
  // The preferences' media switches act on the center while it exists.
  settings.setMediaCenter(&media.center());
  struct TForgetCenter {
    TSettingsWiring& settings;
    ~TForgetCenter() { settings.setMediaCenter(nullptr); }
  } forgetCenter{settings};
  // The player tab's controls, grids and play files.
  const auto firstActiveRiderType = [riderAt, &context] {
    for (int nr = 1; nr <= 2; ++nr) {
      const TRider* rider = riderAt(nr);
      const bool active =
          nr == 1 || context.enableCheckBoxList.getCurrentState("cbConnectionsRider2");
      if (rider && active) return rider->typeStr;
    }
    return QString();
  };
  TPlayerPageWiring playerPage(
      {context, layout, pages, media, playList, playList2, firstActiveRiderType,
       [&ride](const QString& sender) {
         return ride.changes().jumps().confirmGPXJump(sender);
       },
       [&ride](bool enable) { ride.changes().jumps().enabledWardButtons(enable); },
       [&ride] { return ride.row().btPause() && ride.row().btPause()->isEnabled(); },
       &saveOpen,
       [&ride] { return ride.state().exercise ? ride.state().exercise->playlist : QString(); },
       [&ride] {
         return ride.state().exercise && !ride.state().simpleExercise &&
                ride.state().exercise->containsStructuredParts();
       },
       [&ride](double position) { ride.changes().jumps().followMedia(position); }});
  // In a race the group grid stands beside the reconnect row, whose search
  // progress bar follows it.
  playerPage.raceSceneShown = [&raceScene] { return raceScene.isDisplayRaceBackground; };
  playerPage.busy = [&services](bool busy) { busy ? services.showHourglass() : services.hideHourglass(); };
  // The scene takes the player area under the ride panel, not the page
  // behind it: the panel would cover the first lane.
  raceScene.setPlayerArea(layout.adapter().widget("rPlayer"));
  raceScenePage.drawn = [&playerPage] { playerPage.raceSceneDrawn(); };
  raceScenePage.ended = [&playerPage] { playerPage.raceSceneEnded(); };
  struct TRaceScenePageReset {
    TRaceScenePageLinks& links;
    ~TRaceScenePageReset() { links = {}; }
  } raceScenePageReset{raceScenePage};
  playerPage.positionConnectionsProgress = [&connectionsPage] {
    if (connectionsPage.layout()) connectionsPage.layout()->positionConnectionsProgress();
  };
  // The storage page: the three locations, the copy/move/delete list.
  TStorageWiring storage({context, window, layout, pages, services, settings, library, startup, answers,
                          [&language] {
                            return language.cbConfigLanguage ? language.cbConfigLanguage->currentText()
                                                             : QString();
                          },
                          [&playerPage] { playerPage.readPlayFiles(); },
                          [&library] { library.updateExerciseList = true; }});
  answers.ops().media.deactivatePlaylists = [&playerPage] {
    playerPage.controls().deactivatePlaylists();
  };
  context.deferredActions.setHandler(13, [&playerPage](const TControlId& sender) {
    playerPage.playerStep(sender, false);
  });
  context.deferredActions.setHandler(14, [&playerPage](const TControlId& sender) {
    playerPage.playerStep(sender, false);
  });
  ride.changes().setOtherConfirmed([&playerPage](const TControlId& control) {
    if (control.startsWith("btPlayerStep")) playerPage.playerStep(control, true);
  });
  struct TForgetPlayerPage {
    TAnswerWiring& answers;
    TShellContext& context;
    TRideProgram& ride;
    ~TForgetPlayerPage() {
      ride.changes().setOtherConfirmed({});
      answers.ops().media.deactivatePlaylists = {};
      context.deferredActions.setHandler(13, {});
      context.deferredActions.setHandler(14, {});
    }
  } forgetPlayerPage{answers, context, ride};
  // Building and saving the playlists, and saving workouts.
  TExerciseSaveHooks saveHooks;
  saveHooks.riderSportType = firstActiveRiderType;
  saveHooks.diagramBase64 = [](const TExercise& exercise, int maxWidth) {
    const QImage picture = TExerciseChartView::render(&exercise, QSize(maxWidth, maxWidth / 3),
                                                      TExerciseChartOptions{});
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return QString();
    return QString::fromLatin1(png.toBase64());
  };
  saveHooks.setLastWorkout = [&context, &settings](const QString& file, const QString& name) {
    settings.configPages().exerciseFile = file;
    context.configList.storeStringValue("ExerciseName", name);
  };
  saveHooks.showError = [&context](const QString& text) {
    context.questions.showInfo(text, TInfoType::error);
  };
  TPlaylistEditWiring playlistEdit(
      {context, playerPage, playList, playList2, loader, library, saveOpen, answers.ops().media,
       answers.ops().library,
       [&pages] { return pages.getActivePanel() == "tiPlayer"; },
       [&pages] {
         if (pages.getActivePanel() == "tiPlayer") pages.clickPage("player");
       },
       [&media] { media.resetMediaPlayer(); }, firstActiveRiderType, std::move(saveHooks),
       [&exercisePanel, &loader] { exercisePanel.display().displayInitExercise(loader.exercise()); }});
  playlistEditRef = &playlistEdit;
  editor.savePlaylists = [&playlistEditRef](TExercise& exercise) {
    return !playlistEditRef || playlistEditRef->saveEditorPlaylists(exercise);
  };
  struct TForgetPlaylistEdit {
    TPlaylistEditWiring*& edit;
    ~TForgetPlaylistEdit() { edit = nullptr; }
  } forgetPlaylistEdit{playlistEditRef};
  if (loader.exercise()) playlistEdit.workoutOpened(*loader.exercise());
  // The editor's music fill, the climb rebuild and the Beat page.
  TEditorMediaWiring editorMedia({context, window, layout, tabSwitch, pages, answers, editor,
                                  playerPage, playlistEdit, media, loader, library, ride, playList,
                                  playList2, [&exercisePanel, &loader] {
                                    exercisePanel.display().displayInitExercise(loader.exercise());
                                  }});
  // The editor page's layout: registered with the resize chain, run when the
  // tab opens and when the editor changes its mode or playlists.
  TEditorPageWidgets editorLayout(
      layout, window,
      {[&pages] { return pages.getActivePanel(); },
       [&editor] { return editor.simplePanel() ? editor.simplePanel()->editorMode : 0; },
       [&playList2] { return playList2 && playList2->count() > 0; },
       [&editor] {
         if (TEditorPage* page = editor.page()) page->exerciseToGrid(false, true);
       },
       {}, [&pages](const QString& parentName) { pages.pExerciseParent = parentName; },
       [&editor] { return editor.simplePanel() && editor.simplePanel()->singleHeartRate(); }});
  editor.relayout = [&editorLayout] { editorLayout.myResizeEditor(); };
  editor.lowHeight = [&editorLayout] { return editorLayout.rules().editorLowHeight; };
  editor.openFileDialog = [&services](const QString& title, const QString& folder, const QString& filter) {
    return services.showOpenFileDialog(title, folder, filter, false);
  };
  tabSwitch.editorOpened = [opened = tabSwitch.editorOpened, &editorLayout] {
    if (opened) opened();
    editorLayout.myResizeEditor();
  };
  struct TForgetEditorLayout {
    TEditorWiring& editor;
    TTabSwitch& tabSwitch;
    ~TForgetEditorLayout() {
      editor.relayout = nullptr;
      editor.lowHeight = nullptr;
      editor.openFileDialog = nullptr;
      tabSwitch.editorOpened = nullptr;
    }
  } forgetEditorLayout{editor, tabSwitch};
  editorMedia.downloading = [&downloads] { return downloads.engine().inDownloadFiles(); };
  editorMedia.downloadFiles = [&downloads](TNecessaryFileList files) {
    downloads.downloadFiles(std::move(files), {});
  };
  *dayStartMediaSelector = [&editorMedia] { editorMedia.showMediaSelector(); };
  struct TForgetDayStartSelector {
    std::shared_ptr<std::function<void()>> selector;
    ~TForgetDayStartSelector() { *selector = {}; }
  } forgetDayStartSelector{dayStartMediaSelector};
  // A workout the rider imports offers its media as the workout of the day does.
  ride.showMediaSelector = [&editorMedia] { editorMedia.showMediaSelector(); };
  // A picture beside a route file the rider loads: the editor's start image.
  ride.showEditorStartImage = [&editor](const QString& file) {
    if (TEditorPage* page = editor.page()) page->showStartImage(file);
  };
  struct TForgetImportSelector {
    TRideProgram& ride;
    ~TForgetImportSelector() {
      ride.showMediaSelector = nullptr;
      ride.showEditorStartImage = nullptr;
    }
  } forgetImportSelector{ride};
  TShortcuts::TPorts shortcutPorts = rideShortcutPorts(window, layout, ride, [&exercisesPage](bool up) {
    // The grid moved its selection itself when it had the key.
    if (!exercisesPage.view()->hasFocus()) exercisesPage.sgExercisesUpClick(up);
  });
  shortcutPorts.toggleSecondScreen = [&media] { media.toggleSecondScreen(); };
  shortcutPorts.playerShowsMedia = [&playerPage] { return playerPage.showsMedia(); };
  shortcutPorts.volume = [&playerPage] { return playerPage.volumePercent(); };
  shortcutPorts.setVolume = [&playerPage](int volume) { playerPage.setVolumePercent(volume); };
  TShortcuts shortcuts(std::move(shortcutPorts));
  window.setKeyUpHandler([&shortcuts](int key, Qt::KeyboardModifiers modifiers) {
    shortcuts.FormKeyUp(key, modifiers);
  });
  window.setWheelHandler([&shortcuts](int delta) { shortcuts.FormMouseWheel(delta); });
  struct TForgetKeys {
    TSpindoraF& window;
    ~TForgetKeys() {
      window.setKeyUpHandler({});
      window.setWheelHandler({});
    }
  } forgetKeys{window};
  TRidePagePorts ridePorts;
  wireRideViews(context, window, layout, pages, toolTimer, rideValues, ride, loader, playList, playList2, ridePorts,
                help.shellPagePorts());
  // The start page offers to continue a ride that a crash left in its journals.
  TWizardOpenLastButton openLast(window.rootLayout()->findChild<QWidget*>("pWizard"),
                                 layout.store(), layout.adapter());
  const std::unique_ptr<TCrashResume> crashResume =
      wireCrashResume(context, ride, loader, layout, services, openLast);
  // The start page's openers, "Last Exercise" without a crashed ride, their
  // answers and the tutorial.
  TStartOpenersWiring openers({context, window, layout, pages, services, library, loader, exercisesPage,
                               ride, answers, connectionsPage, *crashResume, [&playlistEditRef] {
                                 return playlistEditRef ? &playlistEditRef->saver() : nullptr;
                               }});
  // A resumed or growing free training draws its legs again.
  ride.redrawExercise = [&exercisePanel, &loader] {
    if (loader.exercise()) exercisePanel.display().displayExercise(loader.exercise(), true);
  };
  // Each time the start page shows.
  // The start page: the greeting, the rider boxes and the page's layout.
  TStartPageWiring startPage({context, window, layout, pages, connectionsPage, content,
                              *crashResume, openLast, workoutOfTheDayFetch, workoutPreviews,
                              &settings.preferences()});
  // Each time the start page shows it greets the riders with their plans of
  // today and looks for the journals of an unfinished ride.
  pages.setChanged([&layout, &startPage, wizardShown = false]() mutable {
    layout.commit();
    const bool shown = layout.store().visible("pWizard");
    if (shown && !wizardShown) startPage.pageShown();
    wizardShown = shown;
  });
  // The steps of the file and upload answers that exist in the program.
  TFileAnswerOps& fileOps = answers.fileOps();
  // The share button: the result picture, its question, upload and link.
  TDesktopUrlOpener shareOpener;
  TShareWiring share({context, &window, exercisePanel, gpxMap, fileOps, shareOpener,
                      [&trainingStore]() -> TTraining* {
                        if (trainingStore.loadedTraining) return trainingStore.loadedTraining.get();
                        for (const TStoreRider& stored : trainingStore.riders)
                          if (stored.training) return stored.training.get();
                        return nullptr;
                      },
                      [&pages](const QString& tab) { pages.showPanel(tab); },
                      [] { return QDateTime::currentMSecsSinceEpoch(); }});
  trainingPage.setShare([&share] { share.btTrainingsShareClick(); });
  struct TForgetShare {
    TTrainingPage& page;
    ~TForgetShare() { page.setShare(nullptr); }
  } forgetShare{trainingPage};
  fileOps.loadedTrainingFile = [&trainingStore] {
    return trainingStore.loadedTraining ? trainingStore.loadedTraining->filename : QString();
  };
  // A rider's training lives on with the ride that shares it.
  fileOps.releaseLoadedTraining = [&trainingStore, &history] {
    trainingStore.loadedTraining.reset();
    history.selection().ResetLoadedTraining();
  };
  fileOps.showSaveOpen = [&saveOpen](TPanelMode mode, const QString& title, const QString& folder,
                                     const QString& name, const QString& filter, int ok,
                                     int cancel) {
    saveOpen.ShowSaveOpen(TSaveOpenMode(int(mode)), title, folder, name, filter, ok, cancel);
  };
  fileOps.myExerciseDirectory = [&library] { return library.settings().myExerciseDirectory; };
  fileOps.myMediaDirectory = [&context] {
    return TFileUtils::adjustFilenameToOS(
        context.configList.getStringValue("MyMediaDirectory", "", true).trimmed());
  };
  fileOps.myTrainingsDirectory = [&context] {
    return storeFoldersOf(context.configList, context.folders, context.storage).trainings;
  };
  fileOps.routeOnlyWorkout = [&loader] {
    const TExercise* e = loader.exercise();
    return e && e->containsGPXParts() && !e->containsStructuredParts();
  };
  // The workouts page's clicks, info panel, marks, export and plans.
  TLibraryPageWiring libraryPage({context, exercisesPage, library, loader, toolTimer, services,
                                  answers, window,
                                  [riderAt] { return std::array<TRider*, 2>{riderAt(1), riderAt(2)}; },
                                  [&connectionsPage] {
                                    if (TConnectionsSave* save = connectionsPage.save())
                                      save->enableConnectionsSave();
                                  }});
  {
    TExercisesPageHooks withDownloads = exercisesPage.pageHooks();
    withDownloads.startWorkoutDownload = [&downloads, &workoutsPageWiring](TDisplayExerciseBase& variant) {
      downloads.startWorkoutDownload(variant);
      workoutsPageWiring.showDownloadBars();
    };
    workoutsPageWiring.setDownloadRunning(
        [&downloads] { return downloads.engine().inDownloadFiles() || downloads.engine().running(); });
    exercisesPage.setHooks(std::move(withDownloads));
  }
  // The downloads page beside the side menu: the catalogue, the cloud's
  // workouts and the uploads of an Admin-Key.
  TDownloadsPageWiring downloadsPage(
      {context, pages, layout.store(), layout.adapter(), window.rootLayout(), downloads, library, loader,
       exercisesPage, answers.ops(), help.shellPagePorts(), layout, rideRunning,
       [&media] { return media.player().hasWebMediaPlaylist(); },
       [&layout] {
         const float left = layout.menu() ? layout.menu()->getFoldWidth() : 0.f;
         return std::array<float, 3>{left, layout.scale().getXWidth(), layout.scale().getXHeight()};
       },
       [&layout] { layout.commit(); }, help.webPageOpener(),
       [&layout] {
         const auto& colours = layout.styles().colours();
         return TDownloadsGrid::TLook{colours.gridStandardColor, colours.gridAlternateColor,
                                      colours.gridFontColor};
       },
       [&platforms](int row, int column, const QString& indexCell) {
         platforms.planned().platformClick(row, column, indexCell);
       },
       exercisePanel});
  // The media selector lists the catalogue's entry "video", read afresh on
  // every showing, and a pick fetches its video from that same list.
  auto selectorVideos = std::make_shared<TDownloadList>();
  editorMedia.readVideoEntry = [&context, selectorVideos] {
    TDownloadListRead args = TContentWiring::catalogueReadArgs(context);
    args.code = QStringLiteral("video");
    TDownloadedFiles record = TDownloadsGrid::readDownloadedFiles(
        TFileUtils::adjustDir(context.folders.appPathRef) + "Spindora.dwlt");
    args.downloadedFiles = &record;
    args.clearList = true;
    selectorVideos->clearList = true;
    selectorVideos->read(args);
    selectorVideos->workGroup();
    return selectorVideos->getForCode(QStringLiteral("video"));
  };
  editorMedia.videoDownloadEntry = [selectorVideos] {
    return selectorVideos->getForCode(QStringLiteral("video"));
  };
  struct TForgetVideoEntry {
    TEditorMediaWiring& media;
    ~TForgetVideoEntry() {
      media.videoDownloadEntry = {};
      media.readVideoEntry = {};
    }
  } forgetVideoEntry{editorMedia};
  // The riders' cloud rows: platform logins, profiles and their panel, and
  // leaderboard results.
  TCloudProfilesWiring cloudProfiles({context, window, layout, connectionsPage, help.shellPagePorts(), answers.ops(),
                                      downloadsPage.stellarHandlers(),
                                      [&context, &startup] {
                                        context.shell.configSaveBits |= 1;
                                        startup.btConfigSaveClick();
                                      },
                                      [&trainingStore](TTraining& training) {
                                        return trainingStore.saveInPlace(training);
                                      }});
  // The platforms' e-mail check reads the tokens from the cloud's rows.
  if (IPlatformTokenCloud* tokenTable = cloudProfiles.tokenTable())
    platforms.useTokenCloud(*tokenTable);
  else
    mlog::info("Platform tokens: cloud not available, the token table is kept in memory");
  if (TLeaderboardCloud* board = cloudProfiles.leaderboard())
    platforms.controller().uploadTrainingToLeaderboard = [board](const std::shared_ptr<TTraining>& training) {
      board->uploadTrainingToLeaderboard(training);
    };
  // A rider's own plan instead of a platform: the library shows the plan.
  TPlannedOwnPlan ownPlan({&exercisesPage, &library, [&pages] { pages.showPanel("pWorkouts"); },
                           hourglass,
                           {}});
  std::unique_ptr<TPlannedDownloadsBar> plannedBar;
  {
    // The planned workouts of a platform on the downloads page.
    TPlannedDownloadsPorts& planned = platforms.planned().ports();
    TDownloadsPage& page = downloadsPage.page();
    planned.openDownloads = [&downloadsPage] { downloadsPage.open(TDownloadsMode::platform); };
    planned.label = [&page](const QString& text) { page.showAll(page.allValue(), text); };
    planned.overallBar = [&page](int max, int value, const QString& text) {
      page.showAll(max > 0 ? value * 100 / max : 0, text.isEmpty() ? page.allLabel()->text() : text);
    };
    planned.stepBar = [&page](int max, int value, const QString& text) {
      page.showStep(max > 0 ? value * 100 / max : 0, text);
    };
    planned.showGrid = [&page](const QString& tag, const QStringList& header, const QList<QStringList>& rows) {
      page.showPlatformGrid(tag, header, rows);
    };
    // The platform bar of the page, built for a rider by his start-page button.
    TPlannedDownloadsBarPorts barPorts;
    barPorts.rider = riderAt;
    barPorts.urls = &platforms.urlOpener();
    barPorts.endpoints = &platforms.planned().endpoints();
    barPorts.openDownloads = planned.openDownloads;
    barPorts.showOwnPlan = [&ownPlan](TRider& rider) { ownPlan.show(rider); };
    barPorts.workouts = window.rootLayout()->findChild<QWidget*>("pWorkouts");
    barPorts.busy = [hourglass, &page](bool busy) {
      hourglass(busy);
      page.view()->setEnabled(!busy);
    };
    barPorts.markConnectionsChanged = [&answers] {
      if (answers.ops().settings.markConnectionsChanged) answers.ops().settings.markConnectionsChanged();
    };
    plannedBar = std::make_unique<TPlannedDownloadsBar>(page.platformBar(), platforms.planned(), std::move(barPorts));
    TPlannedDownloadsBar& bar = *plannedBar;
    workoutPreviews.onFetch = [&bar](int nr) { bar.btWizardDownloadRiderTPClick(nr); };
    listPlannedWorkouts = [&bar](int nr) { bar.btWizardDownloadRiderTPClick(nr); };
  }
  // The planned downloads and the start page outlive the bar and the
  // downloads page: what reaches these two is taken out before they go
  // (a fetch still under way hands its work over while the rest closes).
  struct TForgetPlannedBar {
    TPlannedDownloadsPorts& planned;
    TWorkoutOfTheDayPreviews& previews;
    std::function<void(int nr)>& listPlanned;
    ~TForgetPlannedBar() {
      previews.onFetch = {};
      listPlanned = {};
      planned.openDownloads = {};
      planned.label = {};
      planned.overallBar = {};
      planned.stepBar = {};
      planned.showGrid = {};
    }
  } forgetPlannedBar{platforms.planned().ports(), workoutPreviews, listPlannedWorkouts};
  if (TEditorPage* editorPage = editor.page())
    editorPage->uploadToCloud = [&downloadsPage] { downloadsPage.open(TDownloadsMode::cloudUpload); };
  // A finished workout download: its library row, then the worker's offer
  // to open it (question 31) and the answers.
  TRaceEventWiring* raceEventsRef = nullptr;  // made below, with the group wiring
  TStartCodes* startCodesRef = nullptr;       // made below, with the race events
  TDownloadedWorkout downloadedWorkout(
      exercisePanel.duties().state,
      {[&exercisesPage](TDisplayExerciseBase* entry, QString& name) { exercisesPage.updateExerciseGrid(entry, name); },
       openDownloadedWorkout,
       [&startCodesRef] {
         if (startCodesRef) startCodesRef->resetDownloadCode();
       },
       [&layout] { layout.screenViews().showActionArea(QString()); },
       [&raceEventsRef] {
         if (raceEventsRef) raceEventsRef->downloadedRaceOpened();
       }});
  downloadedWorkout.fill(answers.ops().library);
  downloadedWorkoutRef = &downloadedWorkout;
  struct TForgetDownloadedWorkoutRef {
    TDownloadedWorkout*& ref;
    ~TForgetDownloadedWorkoutRef() { ref = nullptr; }
  } forgetDownloadedWorkoutRef{downloadedWorkoutRef};
  struct TForgetDownloadedWorkout {
    TLibraryAnswerOps& ops;
    ~TForgetDownloadedWorkout() {
      ops.openDownloadedExercise = {};
      ops.forgetDownloadedExercise = {};
      ops.downloadOfferDropped = {};
    }
  } forgetDownloadedWorkout{answers.ops().library};
  downloads.updateExerciseGrid = [&downloadedWorkout](TDisplayExerciseBase* entry, const QString& workoutFile) {
    downloadedWorkout.downloaded(entry, workoutFile);
  };
  downloads.rebuildLibrary = [&context] {
    if (context.ports.buildLibrary) context.ports.buildLibrary();
  };
  answers.planOps().uploads = &trainingUploadList;
  answers.planOps().openUrl = help.webPageOpener();
  answers.planOps().platformWebHost = [&platforms](const QString& platform) {
    return platforms.planned().endpoints().webHost(platform);
  };
  answers.planOps().openFolder = [](const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  };
  // Play: the ride's tabs, the riders' panels with them.
  ride.showActionArea = [&layout] { layout.screenViews().showActionArea(QString()); };
  // A chosen workout: the ride panel above the library, where Play starts it.
  ride.showWorkoutPages = [&pages, &layout] {
    if (!layout.store().visible("pWorkouts")) pages.showPanel("pWorkouts");
    layout.moveExercisePanelToLayout(pages.pExerciseParent);
    layout.frame().showExercise(nullptr);
    // The workout's display laid the panel out before it moved beside the
    // side menu: placed now, not at the next resize.
    layout.commit();
  };
  context.ports.activationFinished = [&layout, &ride] {
    layout.chain().activationFinished();
    ride.activate();
  };
  context.ports.setFormCaption = [&layout](const QString& caption) {
    layout.caption().setFormCaption(caption);
  };
  window.setResizeHandler([&layout] { layout.chain().FormResize(nullptr); });
  // The side menu's clock follows the minute; resting, the clock ticks once
  // when the minute shown ends.
  toolTimer.worker().setRow(62, [&layout, &toolTimer] {
    if (layout.menu()) layout.menu()->followClock(toolTimer.worker().runTime());
  });
  toolTimer.wakeWhenDue([&layout](qint64 nowMs) {
    return layout.menu() ? layout.menu()->msUntilClockChange(nowMs) : qint64(-1);
  });
  // The deferred-action worker's last row: the deferred re-layout and resize.
  toolTimer.worker().setRow(64, [&layout] { layout.chain().riderDisplayStep(); });
  toolTimer.keepAwakeWhile([&layout] { return layout.chain().stepPending(); });
  // Row 31: an information, else a question, else the save/open panel's grid
  // (the shell's own row knows only the first two).
  toolTimer.worker().replaceRow(31, [&context, &saveOpen] {
    if (!context.questions.processShowPending()) saveOpen.runDeferred();
  });
  // The remote link: the start page's remote button and help panel, answer
  // 69, "Allow Remote Control" and the status line to the companion.
  TRemoteWiring remote({context, window, layout, pages, toolTimer, startup, answers, ride,
                        playerPage.controls(), playList, settings.preferences(),
                        language.cbConfigLanguage, [&selectionRef] { return selectionRef; },
                        hooks.remoteWebSocketPort});
  // Group sessions: joins, the worker's passes, the session table.
  TGroupWiring group({context, window, answers, ride, exercisePanel, loader,
                      [&layout] { layout.screenViews().showActionArea(QStringLiteral("videochat")); },
                      hourglass,
                      [&services](bool on) { services.changeIdleMode(on); }});
  group.wireToolTimer(toolTimer.dispatcher());
  layout.screenViews().ports.videoChatUrl = [&group] { return group.videoChatUrl(); };
  // The tab list stops asking for the room link before the group sessions go.
  struct TVideoChatUrlReset {
    TScreenViews& views;
    ~TVideoChatUrlReset() { views.ports.videoChatUrl = {}; }
  } videoChatUrlReset{layout.screenViews()};
  // A panel over the pages hides the video chat as it hides the browser.
  help.shellPagePorts().videoChatView = &group.videoChatOverlay();
  struct TVideoChatViewReset {
    TShellPagePorts& ports;
    ~TVideoChatViewReset() { ports.videoChatView = nullptr; }
  } videoChatViewReset{help.shellPagePorts()};
  // A question hides the browser, the video chat and the route map where
  // they would paint over it, and gives them back once answered (the map
  // when its tab shows again, not under a save/open panel).
  context.questions.setOverlays(help.shellPagePorts().browserView, &group.videoChatOverlay());
  window.setQuestionRouteMap(
      [&pagePorts = help.shellPagePorts()] {
        if (pagePorts.gpxMapVisible()) pagePorts.hideGPXMap();
      },
      [&pagePorts = help.shellPagePorts(), &pages, &layout] {
        if (pages.coveredPanel().isEmpty() && layout.store().visible("TabControl") &&
            pages.getActivePanel() == "tiGPX" && !pagePorts.gpxMapVisible())
          pagePorts.showGPXMap();
      });
  window.setQuestionStartPage([&pages] { pages.hideStartPageUnderQuestion(); },
                              [&pages] { pages.showStartPageAfterQuestion(); });
  const auto noQuestionOverlays = qScopeGuard([&context, &window] {
    context.questions.setOverlays(nullptr, nullptr);
    window.setQuestionRouteMap({}, {});
    window.setQuestionStartPage({}, {});
  });
  // The browser, video-chat and route map pages under the ride panel, and the
  // session table in the play files' place on the player page.
  TWebPagesWidgets webPages(layout, window,
                            {[&pages] { return pages.getActivePanel(); },
                             [&pages](const QString& parentName) { pages.pExerciseParent = parentName; },
                             [&raceScene] { return raceScene.isDisplayRaceBackground; },
                             [&playerPage] { return playerPage.playListHasEntries(); },
                             [&playerPage] { playerPage.soundMovedToVideoChat(); },
                             [&playerPage] { playerPage.sizeGroupTable(); },
                             [&ride] {
                               const TExercise* exercise = ride.state().exercise;
                               return exercise && exercise->containsGPXParts();
                             },
                             [&gpxMap] { gpxMap.map().panMapToSequence(); }});
  playerPage.bindGroupTable(window.findChild<QWidget*>("sgGroupSession"),
                            window.findChild<QWidget*>("cbGroupSessionDisplay"),
                            window.findChild<QWidget*>("rGroupSessionTime"));
  // The video-chat page carries the table while it shows.
  group.tableShown = [&playerPage, &webPages](bool shown) {
    playerPage.groupTableShown(shown);
    webPages.layoutPage(QStringLiteral("tiVideoChat"));
  };
  group.clockFontSize = [&playerPage](float size) { playerPage.groupClockFontSize(size); };
  struct TGroupTableShownReset {
    TGroupWiring& group;
    ~TGroupTableShownReset() {
      group.tableShown = {};
      group.clockFontSize = {};
    }
  } groupTableShownReset{group};
  // Creating group sessions: the invitation form, the session workout's
  // upload, the host row and the mails.
  TGroupCreateWiring groupCreate(
      {context, window, layout, pages, services, answers, loader, library, playList, playList2, downloadsPage, group,
       language.cbConfigLanguage});
  groupCreate.workoutFieldsChanged = [&editor] { editor.workoutFieldsChanged(); };
  // Race events: the start page's event buttons and code box, the event
  // dialog over the background, the race session of a run.
  TRaceEventWiring raceEvents(
      {context, window, layout, pages, services, startup, ride, exercisesPage, library, loader, startPage, raceScene,
       exercisePanel.duties().state, group, groupCreate, openers.openers(), settings.preferences()});
  raceEventsRef = &raceEvents;
  struct TForgetRaceEvents {
    TRaceEventWiring*& ref;
    ~TForgetRaceEvents() { ref = nullptr; }
  } forgetRaceEvents{raceEventsRef};
  // The start page's code box: switches, the event, workouts and packages by code.
  TStartCodeWiring startCodes({context, window, layout, pages, services, toolTimer, startup, exercisesPage,
                               downloadsPage, raceEvents, settings, gpxMap, help.shellPagePorts()});
  startCodesRef = startCodes.codes();
  struct TForgetStartCodes {
    TStartCodes*& ref;
    ~TForgetStartCodes() { ref = nullptr; }
  } forgetStartCodes{startCodesRef};
  // While an event race runs, the race decides who pauses, not the riders' own buttons.
  rideValues.riderPanels().hooks.raceEventOpen = [&raceEvents] {
    return raceEvents.raceForm() && !raceEvents.raceForm()->eventRaceCode().isEmpty();
  };
  struct TRaceEventOpenReset {
    TRideValuesWiring& values;
    ~TRaceEventOpenReset() { values.riderPanels().hooks.raceEventOpen = {}; }
  } raceEventOpenReset{rideValues};
  // Closing and shutdown: the refusals and questions, the close steps, the
  // destruction's joins and the exceptions that reach the event loop.
  TShellClosePorts closePorts;
  closePorts.trainingRunning = [&ride] { return ride.stop().trainingRunning(); };
  closePorts.shortTrainingExists = [&ride] { return ride.stop().shortTrainingExists(); };
  closePorts.storeRunningTrainings = [&ride](bool store, bool stopFirst, bool raceFinished) {
    ride.stop().storeRunningTrainings(store, stopFirst, raceFinished);
  };
  closePorts.showWorkouts = [&pages] { pages.showPanel("pWorkouts"); };
  closePorts.showQuestion = [&context](const QString& text, int yes, int no) {
    context.questions.showQuestion(text, yes, no);
  };
  closePorts.showError = [&context](const QString& text) {
    context.questions.showInfo(text, TInfoType::error);
  };
  closePorts.busyCursor = hourglass;
  closePorts.closeWindow = [&window] { window.close(); };
  closePorts.processingNewDevice = [&context] {
    return context.connectionsController->searchState().processNewDeviceRunning.load();
  };
  closePorts.beginClosing = [&pages, &help, &downloads, &audio] {
    audio.formClose();
    pages.beginClosing();
    help.beginClosing();
    downloads.beginClosing();
  };
  closePorts.performanceReport = [&context] {
    return context.performanceInfo
               ? context.performanceInfo->getOutput(TAppFormats::myFormatSettings())
               : QString();
  };
  // Rider edits made since the last tab change (a favourite, an FTP) are in
  // the riders only until the connections file is written.
  closePorts.saveChangedConfigAndConnections = [&startup, &connectionsPage] {
    if (connectionsPage.connectionsSaveEnabled()) connectionsPage.saveConnections();
    startup.FormClose();
  };
  closePorts.writeKnownMediaFiles = [&playerPage] { playerPage.writeKnownMediaFiles(); };
  closePorts.leaveConnectionsSetup = [&deviceSetup] { deviceSetup.leaveSetupPage(); };
  // The slots' devices go; the threads are joined by the release step below.
  closePorts.disconnectDevices = [&context] {
    if (TReconnect* reconnect = context.connectionsController->reconnect()) {
      context.connectionsController->connector().waitForProcessNewDevice("FormClose");
      reconnect->disconnectDevices(QString());
    }
  };
  closePorts.stopToolTimer = [&toolTimer, &context] {
    toolTimer.stop();
    context.toolTimer.riderDisplayEnabled = false;
    context.toolTimer.bleTimerEnabled = false;
    context.toolTimer.playerTimerEnabled = false;
    context.toolTimer.exerciseTimerEnabled = false;
  };
  closePorts.showFatal = showFatalMessage;
  closePorts.quit = [](int code) { QCoreApplication::exit(code); };
  TShellClose shellClose(context.shell, context.start, std::move(closePorts));
  shellClose.registerAnswers(context.questions.router());
  // Every worker is joined before what it touches goes.
  shellClose.addRelease("connections", [&rideValues] { rideValues.close(); });
  window.setCloseQuery([&shellClose] { return shellClose.FormCloseQuery(); });
  window.setCloseHandler([&shellClose] { shellClose.FormClose(); });
  app.setExceptionHandler([&shellClose](const QString& sender, const QString& message) {
    shellClose.AppException(sender, message);
  });
  window.setFirstActivation([&] {
    startup.FormActivate(TDisplayFacts::of(&window), &window);
    remote.afterStart();
    playerPage.firstActivation();
    TAnswerWiring::logAnswerRows(context.questions.router());
    // The stored devices of the active riders connect in the background.
    rideValues.firstActivation();
    connectionsPage.firstActivation();
    startPage.riderTabBuilt();
    cloudProfiles.afterStart();
    raceEvents.afterStart();
    if (TConnectionsPage* page = connectionsPage.page()) {
      platforms.attachChooser(*page);
      connectionsPage.closePlatformChooserHook = [&platforms] { platforms.closeChooser(); };
    }
    rideValues.riderPanels().configureRiderDisplay();
    // The riders are known now: the start page looks for their journals.
    if (layout.store().visible("pWizard")) startPage.greeting().displayRiderHello();
    deviceSetup.firstActivation();
  });
  window.showPages();
  if (hooks.shown) hooks.shown(window);
  // A termination request (logout, kill) closes the window at once: no one
  // can answer a question.
  TTerminationSignal termination([&window, &shellClose] {
    shellClose.terminate();
    window.close();
  });
  const int exitCode = app.exec();
  app.setExceptionHandler({});
  shellClose.FormDestroy();
  return exitCode;
}

