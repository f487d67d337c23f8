#include "app/program/race_event_wiring.h"

#include "app/connections/connect_first.h"
#include "app/connections/connections_controller.h"
#include "app/connections/reconnect_core.h"
#include "app/group/event_form.h"
#include "app/layout/main_layout.h"
#include "app/layout/ride_screen.h"
#include "app/layout/screen_views.h"
#include "app/library/exercise_grid.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/library/exercises_page.h"
#include "app/group/group_session_controller.h"
#include "app/group/race_session_join.h"
#include "app/display/race_scene.h"
#include "app/display/ride_duties.h"
#include "app/program/app_context.h"
#include "app/ride/ride_ports.h"
#include "app/ride/ride_start.h"
#include "app/ride/ride_state.h"
#include "model/training/training.h"
#include "app/program/group_create_wiring.h"
#include "app/program/group_wiring.h"
#include "app/program/start_page_wiring.h"
#include "app/layout/start_page_layout.h"
#include "app/settings/preference_page.h"
#include "app/settings/start_greeting_page.h"
#include "app/library/start_openers.h"
#include "app/ride/view/ride_program.h"
#include "app/shell/my_menu_item_list.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_services.h"
#include "app/shell/spindora_f.h"
#include "app/shell/startup_controller.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/workout/exercise.h"
#include "online/group/race/race_event_tables.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QPushButton>

namespace {

// Rider n (1 or 2) of the connections, else the rider list's n-th.
TRider* raceRiderOf(const TAppContext& c, int n) {
  if (!c.riderList) return nullptr;
  if (c.connectionList) {
    const QString id = c.connectionList->getStringValue("Rider" + QString::number(n), "", false);
    if (TRider* rider = id.isEmpty() ? nullptr : c.riderList->getRider(id)) return rider;
  }
  return size_t(n) <= c.riderList->size() ? (*c.riderList)[size_t(n - 1)].get() : nullptr;
}

// Kayak runs need a kayak profile; every other run a profile that is not one.
bool raceRiderFits(const TRider* rider, const QString& sportType) {
  if (!rider) return false;
  const QString type = rider->typeStr.toLower();
  return sportType.isEmpty() ? type != QLatin1String("kayak") : type == sportType;
}

}  // namespace

// The ride's group session with the race's questions answered by the event
// dialog: which run is raced, whether this station rides a lane of it, and
// the organizer's return to the run list once the race has ended.
class TRaceRideGroup : public TRideGroupSlot {
public:
  TRaceRideGroup(TEventF& form, TRaceEventTables& tables, TRideState& ride)
      : form(form), tables(tables), ride(ride) {}

  bool eventRace() const override { return !form.eventRaceCode().isEmpty(); }
  bool myRunHasLane() const override { return form.myRole() > 0 && form.myRunHasLane(form.myRole()); }
  bool rideRaceLane() const override { return eventRace() && form.myRole() > 0; }
  bool raceWithCode() const override { return eventRace() && myRunHasLane(); }
  void resetNextRace() override {
    if (!form.isOrganizer()) return;
    mlog::info("Reset NextRaceID");
    tables.resetNextRaceID(form.eventID());
    form.selectRole(0, false);
    form.showEventForm();
  }

  // Pause, stop and finish post the riders' rows: once a rider has
  // finished the last distance lap, the athlete's result is written.
  void postState(int rider, int sessionStatus, int userStatus, double currentDuration) override {
    TRideGroupSlot::postState(rider, sessionStatus, userStatus, currentDuration);
    if (rider >= 0) reportRaceResult(rider);
  }

private:
  void reportRaceResult(int rider) {
    if (!eventRace() || form.athleteID() <= 0) return;
    TTraining* training = ride.trainingOf(rider);
    if (!training) return;
    const QString key = form.eventRaceCode() + "/" + QString::number(form.athleteID());
    if (written.contains(key)) return;
    {
      TTrainingGuard guard(training->mutex());
      const qint64 time = TEventF::raceResultTime(training->lapList);
      if (time < 0) return;
      training->storeAthleteResultID = qint32(form.athleteID());
      training->storeAthleteResultTime = qint32(time);
    }
    written << key;
    mlog::info("write Athlete-Result: " + key);
    tables.writeAthleteResults();
  }

  TEventF& form;
  TRaceEventTables& tables;
  TRideState& ride;
  QStringList written;  // "<race code>/<athlete>" whose result went out
};

TRaceEventWiring::TRaceEventWiring(TRaceEventWiringParts parts) : p(parts) {
  TAppContext& c = p.context;
  TRaceEventTables* tables = p.group.raceTables();
  if (!tables) return;
  TGeometryStore& store = p.layout.store();
  TGeometryAdapter& adapter = p.layout.adapter();
  QWidget* background = adapter.widget("rBackground");
  if (!background) background = p.window.rootLayout()->findChild<QWidget*>("rBackground");
  if (!background) {
    mlog::info("Race events: no background to show the dialog on");
    return;
  }

  TEventFormPorts ports;
  ports.showBackground = [this] {
    p.layout.rideScreen().displayBackground();
    p.layout.commit();
  };
  ports.hideBackground = [this, &store] {
    store.setVisible("rBackground", false);
    p.layout.commit();
  };
  ports.backgroundSize = [this] { return QSizeF(p.layout.scale().getXWidth(), p.layout.scale().getXHeight()); };
  ports.commit = [this] { p.layout.commit(); };
  ports.setBusy = [this](bool busy) { busy ? p.services.showHourglass() : p.services.hideHourglass(); };
  ports.activeEventInfo = [&c] { return c.configList.getStringValue("ActiveEventInfo", "", false).trimmed(); };
  ports.storeActiveEventInfo = [this, &c](const QString& info) {
    c.configList.storeStringValue("ActiveEventInfo", info);
    c.cloud.activeEventInfo = info;
    c.shell.configSaveBits |= 1;
    p.startup.btConfigSaveClick();
  };
  ports.showEventButtons = [this](const QString& caption) {
    btWizardEvent->setText(caption);
    showEventButtons(true);
    p.preferences.cbConfigShowEditorClick(false);
  };
  ports.showPlayPanel = [&store](bool shown) { store.setVisible("pPlay", shown); };
  ports.eventOpening = [this] { showRaceHidden(false); };
  ports.createRaceSession = [this](const QString& code) {
    if (!p.groupCreate.createRaceSession(code)) form_->displayCreateSessionError(QString());
  };
  ports.openRaceRun = [this](const QString& code) { return openRaceRun(code); };
  ports.inEventDownloadFiles = [this] { return p.duties.inEventDownloadFiles; };
  ports.requestRaceBackground = [this] { doDisplayRaceBackground_ = true; };
  ports.displayRaceBackground = [this] { displayRaceBackground(); };
  ports.loadedWorkoutCode = [this] { return p.loader.exercise() ? p.loader.exercise()->code : QString(); };
  ports.backToStartPage = [this] { p.pages.showPanel("pWizard"); };
  // The organizer's prepared run is started by the session, not by Play.
  ports.organizerBack = [this] {
    TRideButtons& buttons = p.ride.state().buttons;
    buttons.playEnabled = false;
    buttons.stopEnabled = true;
    p.ride.view().renderButtons(buttons);
  };
  ports.leaveEvent = [this] { leaveEvent(); };
  form_ = std::make_unique<TEventF>(background, store, *tables, std::move(ports));
  adapter.bind("rEvent", form_->panel());
  p.groupCreate.raceSessionError = [this](const QString& text) { form_->displayCreateSessionError(text); };

  btWizardEvent = addStartButton("btWizardEvent", translation::get(1856, "Enter Event"));
  btWizardEventLeave = addStartButton("btWizardEventLeave", translation::get(1848, "Leave Event"));
  QObject::connect(btWizardEvent, &QPushButton::clicked, btWizardEvent, [this] { btWizardEventClick(); });
  QObject::connect(btWizardEventLeave, &QPushButton::clicked, btWizardEventLeave, [this] {
    mlog::info("btWizardEventLeaveClick");
    form_->stopLaneWait();
    leaveEvent();
  });
  // A stored event: its buttons are there from the start.
  showEventButtons(!c.configList.getStringValue("ActiveEventInfo", "", false).trimmed().isEmpty());

  wireConnections(true);
  // While the dialog holds an event, the start page's kind buttons lead
  // back to it instead of opening workouts beside the race.
  p.openers.wiredHooks().eventTakesClick = [this] {
    if (!eventOpen()) return false;
    btWizardEventClick();
    return true;
  };
  // The "New" buttons stay hidden from the event's opening until it is left.
  p.preferences.wiredPorts().eventOpen = [this] { return raceHidden_ || eventOpen(); };
  // The race scene of an event's run: the player page alone, under the
  // event's name and date.
  p.layout.screenViews().ports.raceEventCaption = [this] {
    const TRaceEvent* event = form_ ? form_->raceEvent() : nullptr;
    return event ? event->eventName + " (" + event->eventDate + ")" : QString();
  };

  TExercisesPageHooks hooks = p.exercisesPage.pageHooks();
  if (TGroupSessionController* controller = p.group.controller()) {
    rideGroup_ = std::make_unique<TRaceRideGroup>(*form_, *tables, p.ride.state());
    rideGroup_->target = controller;
    p.ride.setGroup(rideGroup_.get());
    sessionJoin_ = std::make_unique<TRaceSessionJoin>(*form_, *controller, sessionJoinPorts());
    // The session's passes move the boats of the shown scene.
    controller->raceScene.shownScene = [this] {
      return p.raceScene.isDisplayRaceBackground ? &p.raceScene : nullptr;
    };
    controller->raceScene.eventRace = [this] { return form_ && !form_->eventRaceCode().isEmpty(); };
    // A lane goes back to the event's run list, where the next run finds it.
    controller->raceScene.raceEnded = [this] { form_->showEventForm(); };
    hooks.prepareGroupSession = [this] { sessionJoin_->prepareGroupSession(); };
  }
  // The run's workout is not here yet: it opens once downloaded.
  hooks.setInEventDownloadFiles = [this] { p.duties.inEventDownloadFiles = true; };
  // The library opens a race run's workout for the run, not for a ride of its own.
  hooks.eventRace = [this] { return form_ && !form_->eventRaceCode().isEmpty(); };
  p.exercisesPage.setHooks(std::move(hooks));
}

// The devices before a race's start: the organizer rides no lane and is
// never asked to connect, a lane without a rider in the run neither, and a
// lane that rides connects without a question. A device lost on the
// organizer's station is not offered for reconnection during the race.
void TRaceEventWiring::wireConnections(bool on) {
  TConnectionsController* connections = p.context.connectionsController.get();
  if (!connections) return;
  if (TConnectFirst* first = connections->connectFirst()) {
    TConnectFirstHooks& h = first->hooks;
    h.eventRaceCode = on ? std::function<QString()>([this] { return form_->eventRaceCode(); })
                         : std::function<QString()>();
    h.eventOrganizer = on ? std::function<bool()>([this] { return form_->isOrganizer(); }) : std::function<bool()>();
    h.eventLaneActive = on ? std::function<bool()>([this] { return form_->myRunHasLane(form_->myRole()); })
                           : std::function<bool()>();
  }
  if (TReconnectCore* core = connections->core()) {
    core->hooks.raceOrganizer = on ? std::function<bool()>([this] {
      return !form_->eventRaceCode().isEmpty() && form_->myRole() == 0;
    })
                                   : std::function<bool()>();
  }
}

TRaceSessionJoinPorts TRaceEventWiring::sessionJoinPorts() {
  TRaceSessionJoinPorts ports;
  // The organizer ends the race with Stop; Play is the session's.
  ports.organizerJoined = [this] {
    TRideButtons& buttons = p.ride.state().buttons;
    buttons.stopEnabled = true;
    p.ride.view().renderButtons(buttons);
  };
  ports.laneJoined = [this] {
    p.layout.store().setVisible("rBackground", false);
    p.layout.commit();
    displayRaceBackground();
  };
  ports.sceneShown = [this] { return p.raceScene.isDisplayRaceBackground; };
  return ports;
}

TRaceEventWiring::~TRaceEventWiring() {
  if (!form_) return;
  TExercisesPageHooks hooks = p.exercisesPage.pageHooks();
  hooks.eventRace = {};
  hooks.prepareGroupSession = {};
  hooks.setInEventDownloadFiles = {};
  p.exercisesPage.setHooks(std::move(hooks));
  wireConnections(false);
  p.openers.wiredHooks().eventTakesClick = {};
  p.preferences.wiredPorts().eventOpen = {};
  p.layout.screenViews().ports.raceEventCaption = {};
  sessionJoin_.reset();
  if (TGroupSessionController* controller = p.group.controller()) controller->raceScene = {};
  p.groupCreate.raceSessionError = {};
  if (rideGroup_) p.ride.setGroup(rideGroup_->target);
  rideGroup_.reset();
  form_.reset();
}

QPushButton* TRaceEventWiring::addStartButton(const char* name, const QString& caption) {
  QWidget* wizard = p.window.rootLayout()->findChild<QWidget*>("pWizard");
  auto* button = new QPushButton(caption, wizard);
  const QString id = QString::fromLatin1(name);
  button->setObjectName(id);
  p.layout.adapter().bind(id, button);
  p.layout.store().setParent(id, "pWizard");
  p.layout.store().setRect(id, {40, 448, 240, 48});
  p.layout.store().setVisible(id, false);
  return button;
}

// The start page's code "event": the event buttons and the dialog.
void TRaceEventWiring::showEventFromCode() {
  if (!form_) return;
  mlog::info("Code: event");
  showEventButtons(true);
  form_->showEventForm();
}

// The scene is drawn by the display worker's next run (row 7), which hides
// the background.
void TRaceEventWiring::displayRaceBackground() {
  if (!form_) return;
  doDisplayRaceBackground_ = false;
  TRaceRequest request;
  request.eventRace = true;
  for (int n = 1; n <= form_->raceLaneCount(); ++n)
    request.lanes.push_back({form_->laneAthleteName(n), n == form_->myRole(), form_->myRunHasLane(n)});
  if (const TExercise* exercise = p.loader.exercise())
    for (const auto& sequence : exercise->sequenceList)
      for (const auto& leg : sequence->legList)
        if (request.targetMeter <= 0 && leg->targetMeter > 0) request.targetMeter = leg->targetMeter;
  mlog::info("displayRaceBackground: " + QString::number(request.lanes.size()) + " lanes");
  p.raceScene.post(std::move(request));
}

void TRaceEventWiring::downloadedRaceOpened() {
  if (!form_ || form_->eventRaceCode().isEmpty()) return;
  if (sessionJoin_) sessionJoin_->prepareGroupSession();
  if (doDisplayRaceBackground_) displayRaceBackground();
}

void TRaceEventWiring::afterStart() {
  if (!form_ || p.context.configList.getStringValue("ActiveEventInfo", "", false).trimmed().isEmpty()) return;
  showEventButtons(true);
}

bool TRaceEventWiring::eventOpen() const { return form_ && form_->raceEvent(); }

void TRaceEventWiring::relayoutStartPage() {
  p.layout.commit();
}

void TRaceEventWiring::showEventButtons(bool shown) {
  TGeometryStore& store = p.layout.store();
  store.setVisible("btWizardEvent", shown);
  store.setVisible("btWizardEventLeave", shown);
  relayoutStartPage();
}

void TRaceEventWiring::btWizardEventClick() {
  mlog::info("btWizardEventClick");
  // During the race's session the button leads back to the ride.
  if (p.context.toolTimer.gs.isGroupSession) {
    p.layout.screenViews().showActionArea(QString());
    return;
  }
  form_->showEventForm();
}

void TRaceEventWiring::leaveEvent() {
  mlog::info("Leave Event");
  TAppContext& c = p.context;
  // A left event's race never asks its host to start.
  c.questions.withdrawQuestion(TRideStart::kHostReadyQuestion);
  c.configList.storeStringValue("ActiveEventInfo", QString());
  c.cloud.activeEventInfo.clear();
  c.shell.configSaveBits |= 1;
  p.startup.btConfigSaveClick();
  btWizardEvent->setText(translation::get(1856, "Enter Event"));
  p.layout.store().setVisible("pPlay", true);
  showRaceHidden(true);
  p.layout.screenViews().resetPlayerCaption();
  form_->reset();
  // The "New" buttons follow the editor preference again, and the side
  // menu's clock, which the race scene stopped, "Show Time".
  p.preferences.cbConfigShowEditorClick(false);
  if (TMyMenuItemList* menu = p.layout.menu()) {
    const bool showTime = p.preferences.tick("cbConfigShowTime");
    if (menu->showTime != showTime) {
      menu->showTime = showTime;
      menu->resizeMenu();
    }
  }
  showEventButtons(false);
  p.layout.store().setVisible("rBackground", false);
  p.layout.commit();
}

// While an event is open the station neither writes workouts nor shows the
// riders' FTP and watt boxes; the leg's time takes the progress bar's width.
// Leaving the event gives them back. The "New" buttons go through the
// preference that shows them: the workouts page places its own button, so
// the store alone would never hide it.
void TRaceEventWiring::showRaceHidden(bool shown) {
  raceHidden_ = !shown;
  p.preferences.cbConfigShowEditorClick(false);
  TGeometryStore& store = p.layout.store();
  for (const char* name : {"pRider1FTP", "pRider2FTP", "rRider1Watt", "rRider2Watt"}) store.setVisible(name, shown);
  if (!shown) store.setWidth("lGoneTimeLeg", store.width("rProgress"));
  else p.layout.relayoutRideScreen();
  p.startPage.layout().rearrangeWizardButtons();
  p.layout.commit();
}

// As the rider's own click on the start page's rider box would.
void TRaceEventWiring::tickRider(int n, bool ticked) {
  if (p.context.enableCheckBoxList.getCurrentState("cbRSRider" + QString::number(n)) == ticked) return;
  p.startPage.greeting().btActivateRiderClick(n, "iWizardRider" + QString::number(n) + "Check");
}

void TRaceEventWiring::rebuildLibrary() {
  p.services.showHourglass();
  if (p.library.readAllExercises()) p.exercisesPage.refresh();
  p.services.hideHourglass();
}

// The run's sport decides who rides it: a ticked rider of that sport rides
// as he is; else the slot rider of it is ticked and the other one not; with
// more than two profiles the first of that sport becomes rider 1. The
// library is then read again for the riders now riding.
QString TRaceEventWiring::chooseRaceRider(const QString& sportType) {
  TAppContext& c = p.context;
  for (int n = 1; n <= 2; ++n) {
    const bool ticked = c.enableCheckBoxList.getCurrentState("cbConnectionsRider" + QString::number(n));
    if (ticked && raceRiderFits(raceRiderOf(c, n), sportType)) return {};
  }
  const QString missing =
      translation::get(2744, "Unfortunately there is not user profile with the following sport type on this device:") +
      " " + sportType;
  if (!c.riderList || c.riderList->empty()) return missing;
  if (c.riderList->size() <= 2) {
    for (int n = 1; n <= 2; ++n) {
      if (!raceRiderFits(raceRiderOf(c, n), sportType)) continue;
      tickRider(n, true);
      tickRider(3 - n, false);
      rebuildLibrary();
      return {};
    }
    return missing;
  }
  for (size_t i = 0; i < c.riderList->size(); ++i) {
    if (!raceRiderFits((*c.riderList)[i].get(), sportType)) continue;
    // The profile moves onto rider 1's panel as a click on its picture would.
    p.startPage.greeting().chooseRiderFromSelector("1-" + QString::number(i));
    tickRider(1, true);
    rebuildLibrary();
    return {};
  }
  return missing;
}

QString TRaceEventWiring::openRaceRun(const QString& code) {
  if (p.ride.state().buttons.stopEnabled) p.ride.stop().btStopClick("btStop");
  const QString sportType = code.startsWith('k') ? QStringLiteral("kayak") : QString();
  const QString message = chooseRaceRider(sportType);
  if (!message.isEmpty()) return message;
  TExercisesPage& page = p.exercisesPage;
  page.btExercisesClearFilterClick();
  page.sgExercisesFilterSelect(kColCode, code);
  if (page.model().rowCount() - page.model().hiddenCount() < 1) {
    mlog::info("sgExercises is empty for code " + code);
    return {};
  }
  mlog::info("check for Exercise: " + code);
  p.pages.showPanel("pWorkouts");
  page.openLastShownRow();
  p.context.shell.configSaveBits |= 1;
  // A lane starts with the race session; the organizer starts it with Play.
  TRideButtons& buttons = p.ride.state().buttons;
  buttons.playEnabled = form_ && form_->myRole() == 0;
  p.ride.view().renderButtons(buttons);
  return {};
}
