/*
 * Builds the group session controller and registers it with the answers, the ride and the exercise
 * panel, giving it ports that read the ride, the riders' grids and the loaded workout when called.
 * A table, a display choice and a clock take the play list's place while a session is shown.
 * Video-chat links go to an embedded view or to the system's browser, with a timer that runs only
 * while the chat page waits. Without a cloud helper none of this is built. The tool timer is
 * connected in a separate call after construction, and the destructor withdraws the registrations
 * before it deletes the controller.
 */
#include "app/program/group_wiring.h"

#include "app/display/exercise_panel.h"
#include "app/group/group_session_clock.h"
#include "app/group/group_session_controller.h"
#include "app/group/group_table_controls.h"
#include "app/group/video_chat_page.h"
#include "app/shell/url_opener.h"
#include "app/history/training_store_window.h"
#include "app/program/cloud_profiles_wiring.h"
#include "app/library/exercise_loader.h"
#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/program/computer_name.h"
#include "app/program/web_missing_notice.h"
#include "app/ride/view/ride_program.h"
#include "app/shell/tool_timer.h"
#include "foundation/email_utils.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "ui/grid_model.h"
#include "online/group/race/race_event_tables.h"
#include "platform/modules/web_module.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_view.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>


namespace {

// The current cells of a rider's four value columns, copied under the grid's lock.
std::array<std::pair<QString, qint64>, 4> groupCellsOf(const TRiderGrid& grid) {
  std::array<std::pair<QString, qint64>, 4> cells;
  for (int c = 0; c < 4; ++c) {
    const TRiderGridCell cell = grid.get(TRiderGrid::TColumn(c), TRiderGrid::current);
    cells[size_t(c)] = {cell.textX, cell.color};
  }
  return cells;
}

int groupTrainingStatus(const TTraining& t) {
  // The order of the tests decides when several flags are set: a started training that is paused
  // gives 4, and a stopped one gives 5 whatever the other flags say. With none set the result is
  // 2.
  if (t.isStopped) return 5;
  if (t.isPause) return 4;
  if (t.isStarted) return 3;
  return 2;
}

}  // namespace

std::array<TGroupJoinRider, 2> groupJoinRiders(const TAnswerWiring& answers) {
  std::array<TGroupJoinRider, 2> riders;
  const std::array<TGroupRider, 2> known = answers.groupRiders();
  // Both slots are filled, also for a rider who is not active; the receiver has to look at the
  // active flag.
  for (size_t r = 0; r < 2; ++r) riders[r] = {known[r].active, known[r].name, known[r].email};
  return riders;
}

TGroupWiring::TGroupWiring(TGroupWiringParts p) : parts(p) {
  TAppContext& c = p.context;
  // Leaving here keeps the controller, the view and the clock null, which is why the later methods
  // and the destructor test them.
  if (!c.myCloudHelper) {
    mlog::info("Group sessions: no cloud helper");
    return;
  }
  table_ = std::make_unique<TGridModel>();
  // No rows yet and five columns, one for each header that setTableHeaders writes.
  table_->reset(0, 5);
  // The table takes the player list's place while a session runs.
  if (QWidget* list = p.window.findChild<QWidget*>("sgPlayList")) {
    view_ = new TGridView(list->parentWidget());
    view_->setObjectName("sgGroupSession");
    view_->setGridModel(table_.get());
    view_->hide();
    display_ = new QComboBox(list->parentWidget());
    display_->setObjectName("cbGroupSessionDisplay");
    display_->hide();
    TGroupSessionClockPorts clock;
    // clock_ is assigned only after this callback is made, so the label is looked up when the
    // callback runs. Without clockFontSize the size is cut to whole pixels: 19.8 becomes 19.
    clock.setFontSize = [this](float size) {
      if (clockFontSize) clockFontSize(size);
      else TGeometryAdapter::applyPixelSize(clock_->label(), int(size));
    };
    // The controller is made further down; until then the answer is false.
    clock.syncTimeMeasured = [this] { return controller_ && controller_->synctimeDiffSet(); };
    clock_ = std::make_unique<TGroupSessionClock>(list->parentWidget(), c.toolTimer.gs, std::move(clock));
  }
  TGroupControllerPorts ports;
  ports.computerName = [&c] { return installationComputerName(c.configList); };
  ports.riders = [&answers = p.answers] { return groupJoinRiders(answers); };
  ports.workoutCode = [&loader = p.loader] { return loader.exercise() ? loader.exercise()->code : QString(); };
  ports.hasDistanceTargets = [&loader = p.loader] {
    return loader.exercise() && loader.exercise()->containsTargetDistance();
  };
  ports.passInput = [this, &c, &ride = p.ride, &gs = p.exercisePanel.duties().state.gs] {
    TGroupPassInput input;
    // Read once for the whole pass, so both riders are treated the same even if the flag changes
    // meanwhile.
    const bool distanceSession = gs.hasTargetDistance;
    const TRideState& s = ride.state();
    input.exerciseDurationGonePlanned = s.exerciseDurationGonePlanned;
    input.pauseEnabled = s.buttons.pauseEnabled;
    input.stopEnabled = s.buttons.stopEnabled;
    input.exerciseTimerEnabled = c.toolTimer.exerciseTimerEnabled;
    // The controls are missing when there is no table view; mode 0 is used then.
    input.displayMode = controls_ ? controls_->displayMode() : 0;
    const TRiderGrid* grids[2] = {&c.riderGrid1, &c.riderGrid2};
    for (int r = 0; r < 2; ++r) {
      TGroupPassRider& rider = input.riders[size_t(r)];
      // The cells are filled for both riders, also for one without a training, whose trainingSet
      // is not touched.
      rider.cells = groupCellsOf(*grids[r]);
      if (const TTraining* t = s.trainingOf(r)) {
        // The lock is held while the status and the laps are read, so both describe the training
        // at the same moment.
        TTrainingGuard guard(t->mutex());
        rider.trainingSet = true;
        rider.trainingStatus = groupTrainingStatus(*t);
        if (distanceSession) TGroupSessionController::prepareGroupSessionDistances(t->lapList, rider);
      }
    }
    return input;
  };
  ports.enabledWardButtons = [&ride = p.ride](bool enable) { ride.changes().jumps().enabledWardButtons(enable); };
  ports.enablePlay = [&ride = p.ride](bool enabled) {
    // The changed flag alone is not visible; the buttons are drawn again right away.
    ride.state().buttons.playEnabled = enabled;
    ride.view().renderButtons(ride.state().buttons);
  };
  ports.pressPlay = [&ride = p.ride] { ride.rideStart().btPlayClickX("btPlay"); };
  ports.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  ports.askHostQuestion = [&c] {
    c.questions.showQuestion(translation::get(3054, "Are you the host of the group-workout?"), 47, 47);
  };
  ports.showTable = [this](bool shown) { showTable(shown); };
  ports.setTableHeaders = [this, &loader = p.loader](bool distance) {
    // Compared in lower case, so "Kayak" counts as well. A kayak workout with distance targets
    // gets "Dist" in the fourth column and "500m" in the fifth, where another sport without
    // targets shows the pulse and km/h.
    const bool kayak = loader.sportType.toLower() == "kayak";
    const QStringList headers{"", "Watt", "RPM", distance ? QString("Dist") : translation::get(1081, "BPM"),
                              kayak ? QString("500m") : QString("km/h")};
    for (int col = 0; col < headers.size(); ++col) table_->setHeader(col, headers[col]);
  };
  ports.setBusy = p.hourglass;
  ports.changeIdleMode = p.changeIdleMode;
  ports.timeServer = [&c] { return c.configList.getStringValue("TimeServer", "", false); };
  // A plain pointer: the context keeps the ownership, so the object must live as long as the
  // controller uses it.
  ports.performance = c.performanceInfo.get();
  // Must come before the ports are moved into the controller, as it adds the openVideoChat port to
  // them.
  wireVideoChat(ports);
  controller_ = std::make_unique<TGroupSessionController>(p.exercisePanel.duties().state.gs, c.toolTimer.gs,
                                                          p.answers.groupSession(), *c.myCloudHelper, *table_,
                                                          std::move(ports));
  TGroupAnswerOps& ops = p.answers.ops().group;
  ops.prepareGroupSessionX = [this](bool check) { controller_->prepareGroupSessionX(check); };
  ops.takeOverGroupSessionHost = [this] { controller_->takeOverGroupSessionHost(); };
  ops.hideGroupDisplay = [this] { showTable(false); };
  // The answers, the ride and the panel each get a plain pointer to the controller, which the
  // destructor takes back.
  p.answers.setSessionTable(controller_.get());
  p.ride.setGroup(controller_.get());
  p.exercisePanel.attachGroup(controller_.get());
  wireTableControls();
  wireRaceTables();
}

// The room link of a joined session on the video-chat tab, or in the
// system's browser when the embedded page is off ("VideoChatEmbedded").
void TGroupWiring::wireVideoChat(TGroupControllerPorts& ports) {
  TAppContext& c = parts.context;
  QWidget* tab = parts.window.findChild<QWidget*>("tiVideoChat");
  TVideoChatPagePorts chat;
  chat.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  // createBrowser stays unset when the tab is missing or the embedded page is switched off.
  if (tab && c.configList.getBooleanValue("VideoChatEmbedded", true))
    chat.createBrowser = [this, tab]() -> IVideoChatBrowser* {
      // Adapts the module's view to the interface the chat page expects. It only borrows the view
      // and does not delete it.
      struct TEmbeddedVideoChat : IVideoChatBrowser {
        explicit TEmbeddedVideoChat(IVideoChatView* view) : view(view) {}
        void navigate(const QString& link) override { view->navigateTo(QUrl(link)); }
        void reload() override { view->reload(); }
        IVideoChatView* view;
      };
      IWebModule* web = webModule();
      if (!web) {
        // The notice stands on the tab; the room opens in the system's browser.
        if (!tab->findChild<QWidget*>("webModuleMissing")) makeWebMissingNotice(tab)->show();
        return nullptr;
      }
      IVideoChatView* chatView = web->createVideoChatView(tab);
      QWidget* view = chatView->widget();
      view->setObjectName("videoChat");
      videoChatView_ = view;
      view->setGeometry(tab->rect());
      // The success flag is not looked at. The page may be waiting for a time after the load, so
      // the tick is armed again.
      chatView->setLoadFinished([this](bool) {
        videoChat_->videoChatDidFinishLoad();
        armVideoChatTick();
      });
      view->show();
      // The page hears that the view is initialized through a zero timer, after this function has
      // returned the browser to it. With the view as context, the call is dropped if the widget is
      // deleted first.
      browser_ = std::make_unique<TEmbeddedVideoChat>(chatView);
      // The view is ready once made; a link given meanwhile goes now.
      QTimer::singleShot(0, view, [this] { videoChat_->videoChatInitialized(); });
      return browser_.get();
    };
  chat.showTab = [this] {
    if (parts.showVideoChatTab) parts.showVideoChatTab();
  };
  urlOpener_ = std::make_unique<TDesktopUrlOpener>();
  chat.openExternal = [this](const QString& link) { urlOpener_->openUrl(QUrl(link)); };
  videoChat_ = std::make_unique<TVideoChatPage>(std::move(chat));
  if (tab) videoChatReload_ = videoChat_->makeReloadButton(tab);
  // The tick runs only while the page waits for a time: a timer running on
  // an idle program would wake it twice a second for nothing.
  videoChatTick_ = new QTimer(&parts.window);
  videoChatTick_->setInterval(500);
  QObject::connect(videoChatTick_, &QTimer::timeout, videoChatTick_, [this] {
    videoChat_->tick();
    // The timer stops itself here; armVideoChatTick starts it again after a link is opened or a
    // load has finished.
    if (!videoChat_->waits()) videoChatTick_->stop();
  });
  ports.openVideoChat = [this](const QString& link) {
    mlog::info("Video-Chat-URL: " + link);
    videoChat_->openVideoChatPage(link);
    armVideoChatTick();
  };
}

void TGroupWiring::armVideoChatTick() {
  // A running timer is left alone, because start() would begin its 500 ms again and put off the
  // next tick.
  if (videoChatTick_ && videoChat_->waits() && !videoChatTick_->isActive()) videoChatTick_->start();
}

QWidget* TGroupWiring::videoChatView() const { return videoChatView_.data(); }

bool TGroupWiring::videoChatTabShown() const {
  // Qt reports a widget as visible only when its parents are shown too, so an open page in a tab
  // that is covered gives false.
  return videoChatView_ && videoChatView_->parentWidget() && videoChatView_->parentWidget()->isVisible();
}

QString TGroupWiring::videoChatUrl() const { return videoChat_ ? videoChat_->videoChatUrl() : QString(); }

// The display choice beside the table and the result mail of its top left cell.
void TGroupWiring::wireTableControls() {
  // Without the table view there are no controls, and passInput then falls back to display mode 0.
  if (!view_ || !display_) return;
  TAppContext& c = parts.context;
  TGroupTableControlPorts ports;
  ports.isHost = [this] { return parts.exercisePanel.duties().state.gs.isGroupSessionHost.load(); };
  ports.showQuestion = [&c](const QString& text, int yes, int no) { c.questions.showQuestion(text, yes, no); };
  ports.showInfo = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::information); };
  ports.distanceSession = [this] { return parts.exercisePanel.duties().state.gs.hasTargetDistance.load(); };
  ports.recipient = [this, &c] {
    // The first active rider with an address gets the mail. If neither has one, the configured
    // address is looked up together with the rider list.
    for (const TGroupRider& rider : parts.answers.groupRiders())
      if (rider.active && !rider.email.trimmed().isEmpty()) return rider.email.trimmed();
    return TCloudProfilesWiring::knownEmailAddress(c.configList.getStringValue("EmailAddress", "", false).trimmed(),
                                                   c.riderList.get());
  };
  ports.trainingsFolder = [&c] {
    return TFileUtils::adjustDir(storeFoldersOf(c.configList, c.folders, c.storage).trainings);
  };
  ports.sessionCode = [this] { return parts.exercisePanel.duties().state.gs.sessionCode(); };
  ports.sendMail = [](const QString& receiver, const QString& subject, const QString& body, const QString& file) {
    TEMailUtils::sendEmail(receiver, subject, body, file, true, false,
                           translation::get(2390, "mail send successfully:") + " " + receiver,
                           translation::get(2391, "mail can´t be sent to:") + " " + receiver, 0, 0, QString());
  };
  controls_ = std::make_unique<TGroupTableControls>(display_, *table_, std::move(ports));
  // A click on a column header is passed on as a click in row 0 of that column.
  QObject::connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, view_,
                   [this](int column) { controls_->sgGroupSessionFixedCellClick(0, column); });
}

void TGroupWiring::wireToolTimer(TToolTimerDispatcher& dispatcher) {
  // Remembered so that the destructor can take the callbacks back. This works without a cloud
  // helper too, hence the tests of clock_ and controller_.
  dispatcher_ = &dispatcher;
  TToolTimerGroupSession start;
  if (clock_) clock_->fillToolTimer(start);
  start.displayExerciseProgress = [this] { parts.exercisePanel.display().displayExerciseProgress(); };
  start.setHostSessionStatus = [this](int status) {
    if (controller_) controller_->setHostSessionStatus(status);
  };
  dispatcher.setGroupSession(std::move(start));
}

TGroupWiring::~TGroupWiring() {
  // Done before the early return, because wireToolTimer connects the callbacks even when no
  // controller was made.
  if (dispatcher_) dispatcher_->setGroupSession({});
  if (!controller_) return;
  // All three give up their pointer to the controller, and the answer callbacks that use it are
  // emptied, before it is deleted below.
  parts.exercisePanel.attachGroup(nullptr);
  parts.ride.setGroup(nullptr);
  parts.answers.setSessionTable(nullptr);
  TGroupAnswerOps& ops = parts.answers.ops().group;
  ops.prepareGroupSessionX = {};
  ops.takeOverGroupSessionHost = {};
  ops.hideGroupDisplay = {};
  controls_.reset();
  controller_.reset();
  // The timer belongs to the window and can outlive this object, while its callback uses
  // videoChat_; it must not fire any more.
  if (videoChatTick_) videoChatTick_->stop();
  delete videoChatReload_.data();
}

void TGroupWiring::showTable(bool shown) {
  if (!view_) return;
  if (clock_) clock_->frame()->setVisible(shown);
  // With tableShown set, the geometry is left to its receiver, and only the visibility is changed
  // here.
  if (tableShown) {
    view_->setVisible(shown);
    if (display_) display_->setVisible(shown);
    tableShown(shown);
    return;
  }
  QWidget* list = parts.window.findChild<QWidget*>("sgPlayList");
  if (shown && list) view_->setGeometry(list->geometry());
  view_->setVisible(shown);
  if (display_) {
    // The choice sits under the table, which gives it its height.
    if (shown && list) {
      const QRect r = list->geometry();
      // For a list at y 100 that is 300 high, the table gets 270 and the choice starts at y 372
      // with a height of 26. It ends 2 pixels above the list's lower edge. The lower bounds of 0
      // keep a very low list from giving negative values.
      view_->setGeometry(r.x(), r.y(), r.width(), std::max(0, r.height() - 30));
      display_->setGeometry(r.x(), r.y() + std::max(0, r.height() - 28), std::min(r.width(), 220), 26);
      // QRect::right() is the last pixel inside the rectangle, so 1 more puts the clock directly
      // beside the choice.
      if (clock_) clock_->frame()->move(display_->geometry().right() + 1, display_->y());
    }
    display_->setVisible(shown);
  }
  if (list) list->setVisible(!shown);
}

void TGroupWiring::wireRaceTables() {
  TAppContext& c = parts.context;
  TRaceEventTablesPorts ports;
  ports.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  // The results wait on the riders' trainings until the athlete table takes them.
  ports.pendingResults = [&ride = parts.ride] {
    std::vector<TPendingAthleteResult> results;
    for (int r = 0; r < 2; ++r) {
      if (const TTraining* t = ride.state().trainingOf(r)) {
        // Locked for one rider at a time, and only while the result is read.
        TTrainingGuard guard(t->mutex());
        // Both values must be 0 or more. The pair of -1 that clearPendingResults writes therefore
        // counts as no result, and so does an ID of 7 with a time of -1.
        if (t->storeAthleteResultID >= 0 && t->storeAthleteResultTime >= 0)
          results.push_back({t->storeAthleteResultID, t->storeAthleteResultTime});
      }
    }
    return results;
  };
  // Kept apart from the reading, which leaves the results in place: they can be fetched again
  // until this is called.
  ports.clearPendingResults = [&ride = parts.ride] {
    for (int r = 0; r < 2; ++r) {
      if (TTraining* t = ride.state().trainingOf(r)) {
        TTrainingGuard guard(t->mutex());
        t->storeAthleteResultID = t->storeAthleteResultTime = -1;
      }
    }
  };
  raceTables_ = std::make_unique<TRaceEventTables>(*c.myCloudHelper, std::move(ports));
}
