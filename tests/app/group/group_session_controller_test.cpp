// The window's group session over a real session table: a participant
// joins, a worker pass follows the host's start, the paint hands the start
// to the tool timer and fills the table, and ride events write the rows.

#include "app/display/race_scene.h"
#include "app/group/group_session_controller.h"
#include "fake_sntp_server.h"
#include "group_session_rig.h"
#include "log_capture.h"
#include "qt_print.h"
#include "ui/grid_model.h"

#include <QGraphicsItem>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// The time server's clock runs this far ahead of the installations'.
constexpr qint64 kServerAheadMs = 2500;

class GroupControllerTest : public ::testing::Test {
protected:
  GroupControllerTest() : helper(rig.helper()) {
    TGroupControllerPorts ports;
    ports.nowMs = [this] { return clock.load(); };
    ports.computerName = [] { return QString("pc-b"); };
    ports.riders = [] { return std::array<TGroupJoinRider, 2>{TGroupJoinRider{true, "Ben", ""}, {}}; };
    ports.workoutCode = [] { return QString("qab12"); };
    ports.showTable = [this](bool shown) { calls << QString("showTable %1").arg(shown); };
    ports.enablePlay = [this](bool on) { calls << QString("enablePlay %1").arg(on); };
    ports.passInput = [this] { return passInput; };
    ports.setBusy = [this](bool busy) { calls << QString("busy %1").arg(busy); };
    ports.changeIdleMode = [this](bool on) { calls << QString("idleMode %1").arg(on); };
    // A join measures the clock difference: against a local server, never a public one.
    timeServer.serve(1);
    ports.timeServer = [this] { return timeServer.address(); };
    controller = std::make_unique<TGroupSessionController>(gs, timerGs, shellGroup, *helper, table, ports);
  }
  bool idle() {
    return TSessionStoreRig::serve([this] { return !helper->csSessionTable().flowRunning(); });
  }

  LogCapture log;
  TSessionStoreRig rig;
  std::unique_ptr<TMyCloudHelper> helper;
  std::atomic<qint64> clock{1710072000000};
  TFakeSntpServer timeServer{1710072000000 + kServerAheadMs};
  TGroupSessionInfo gs;
  TGroupStartState timerGs;
  TGroupSession shellGroup;
  TGridModel table;
  TGroupPassInput passInput;
  QStringList calls;
  std::unique_ptr<TGroupSessionController> controller;
};

TEST_F(GroupControllerTest, AParticipantJoinsFollowsTheStartAndWritesItsRow) {
  ASSERT_TRUE(rig.seed({TSessionStoreRig::row("pc-a", "Anna", true)}));
  // Play during the join only asks to be pressed at its end.
  controller->prepareGroupSessionX(true);
  EXPECT_TRUE(controller->checkForGroupSession());
  ASSERT_TRUE(TSessionStoreRig::serve([this] { return !gs.checkForGroupSession; }));
  ASSERT_TRUE(idle());
  // The difference to the configured server.
  ASSERT_TRUE(TSessionStoreRig::serve([this] { return controller->synctimeDiffSet(); }));
  EXPECT_EQ(timeServer.received, 1);
  EXPECT_EQ(timerGs.syncTimeDiff, kServerAheadMs);
  EXPECT_TRUE(timerGs.isGroupSession);
  EXPECT_FALSE(timerGs.isGroupSessionHost);
  EXPECT_TRUE(calls.contains("showTable 1"));
  ASSERT_TRUE(shellGroup.hostEntity);
  const qint64 hostID = shellGroup.hostEntity->ID;

  TCloudValues start;
  start.add("sessionStatus", "2").add("currentDuration", "-10000");
  // The host stamps its row in the time server's clock too.
  start.add("currentTimeStampZulu", TGroupSessionCodec::zuluText(clock + kServerAheadMs));
  ASSERT_TRUE(rig.update(hostID, start));
  controller->restartGroupSessionThread();
  ASSERT_TRUE(TSessionStoreRig::serve([this] { return gs.readyToPaint.load(); }));
  controller->displayRaceLanes();
  EXPECT_EQ(timerGs.groupSessionStartAt, clock + 10000);
  ASSERT_EQ(table.rowCount(), 4);
  EXPECT_EQ(table.cell(0, 0), "Anna*");
  EXPECT_EQ(table.cell(3, 1), "starts soon");
  EXPECT_EQ(shellGroup.hostEntity->sessionStatus, 2);

  // The rider waits for the start: its row says so.
  controller->postState(0, -1, 2, 0);
  ASSERT_TRUE(idle());
  const auto rows = rig.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].text("userStatus"), "2");
  // The tool timer's start: the host counts as started at once, before a
  // pass reads its row again, so the start's Play does not wait once more.
  const auto heldByAReader = gs.model();
  EXPECT_FALSE(controller->hostStarted());
  controller->setHostSessionStatus(3);
  EXPECT_TRUE(controller->hostStarted());
  EXPECT_EQ(shellGroup.hostEntity->sessionStatus, 3);
  EXPECT_EQ(heldByAReader->hostEntity->sessionStatus, 2) << "a snapshot a reader holds stays as it was";
  // A participant writes no host position.
  controller->syncExercise();
  EXPECT_FALSE(log.messages().contains("begin: syncExercise"));
}

// A rider's stop at the finish of a distance race is his last post: it
// carries his arrival and its time, as no pass follows it.
TEST_F(GroupControllerTest, TheStopAtARacesFinishPostsTheArrival) {
  ASSERT_TRUE(rig.seed({TSessionStoreRig::row("pc-a", "Anna", true)}));
  controller->prepareGroupSessionX(true);
  ASSERT_TRUE(TSessionStoreRig::serve([this] { return !gs.checkForGroupSession; }));
  ASSERT_TRUE(idle());
  ASSERT_EQ(rig.rows().size(), 2u);
  gs.hasTargetDistance = true;
  passInput.riders[0].trainingSet = true;
  passInput.riders[0].distance = -2;
  passInput.riders[0].distanceTime = 18222;
  controller->postState(0, 6, 6, 20);
  ASSERT_TRUE(idle());
  const auto rows = rig.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].text("userStatus"), "6");
  EXPECT_EQ(rows[1].text("distance"), "-2");
  EXPECT_EQ(rows[1].text("distanceTime"), "18222");

  // Outside distance sessions the stop leaves the distance alone.
  gs.hasTargetDistance = false;
  passInput.riders[0].distance = 50000;
  controller->postState(0, 6, 5, 21);
  ASSERT_TRUE(idle());
  EXPECT_EQ(rig.rows()[1].text("userStatus"), "5");
  EXPECT_EQ(rig.rows()[1].text("distance"), "-2");
}

// An event race's lane row: its name is the lane; cell 3 the metres
// covered, or -2 with the finish time once arrived.
TGroupGridRow raceRow(const QString& lane, int distance, int finishMs = 0) {
  TGroupGridRow row;
  row.userStatus = distance == -2 ? 6 : 3;
  row.cells = {{lane, 0xFF90EE90}, {"150", -1}, {"90", -1},
               {distance == -2 ? TGroupSessionCodec::durationMsText(finishMs) : QString::number(distance) + "m",
                -1, distance, distance == -2 ? finishMs : 50},
               {"30", -1}};
  return row;
}

// A lane on the way at a pace: the tenths of a second one paddling cycle takes.
TGroupGridRow pacedRow(const QString& lane, int distance, int paceClass) {
  TGroupGridRow row = raceRow(lane, distance);
  row.cells[3].value2 = paceClass;
  return row;
}

// hostStatus: the host row's session status; -1 none.
void publishLanes(TGroupSessionInfo& gs, std::vector<TGroupGridRow> lanes, int hostStatus = -1) {
  auto model = std::make_shared<TGroupSessionModel>();
  if (hostStatus >= 0) {
    model->hostEntity = std::make_shared<TGroupSessionEntity>();
    model->hostEntity->isHost = true;
    model->hostEntity->userName = "0";
    model->hostEntity->sessionStatus = hostStatus;
  }
  model->grid.rows = std::move(lanes);
  TGroupGridRow separator, status;
  for (int i = 0; i < 5; ++i) separator.cells.push_back({QString(), 0xFF707070});
  status.cells = {{"Status", -1}, {"started", -1}, {"", -1}, {"", -1}, {"", -1}};
  model->grid.rows.push_back(separator);
  model->grid.rows.push_back(status);
  gs.publish(std::move(model));
}

// While the race scene shows, the paint moves each lane's boat to its share
// of the course, puts an arrived one beyond the finish line and gives it
// its place on the scene and in the table.
TEST_F(GroupControllerTest, TheShownRaceScenesBoatsFollowTheLanesAndTheFinishPlacesThem) {
  QWidget player;
  player.resize(800, 600);
  TRaceScene scene(&player, [] { return QStringList(); }, [] { return qint64(0); });
  TRaceRequest request;
  request.eventRace = true;
  request.targetMeter = 1000;
  request.lanes = {{"Anna", false, true}, {"Berta", false, true}};
  scene.displayRaceBackground(request, true);
  scene.isDisplayRaceBackground = true;
  controller->raceScene.shownScene = [&scene] { return &scene; };
  controller->raceScene.eventRace = [] { return true; };
  const auto x = [&scene](int lane) { return scene.item("KAYAK" + QString::number(lane))->x(); };
  ASSERT_NE(scene.item("KAYAK1"), nullptr);
  ASSERT_NE(scene.item("KAYAK2"), nullptr);

  publishLanes(gs, {raceRow("1", 500), raceRow("2", 250)});
  controller->displayRaceLanes();
  EXPECT_NEAR(x(1), 0.5 * scene.raceWidth, 0.01);
  EXPECT_NEAR(x(2), 0.25 * scene.raceWidth, 0.01);
  EXPECT_EQ(table.cell(1, 3), "-250m");
  EXPECT_EQ(table.cell(0, 0), "Anna");
  EXPECT_EQ(table.cell(1, 0), "Berta");
  EXPECT_TRUE(scene.placeText(1).isEmpty());

  publishLanes(gs, {raceRow("1", -2, 65432), raceRow("2", 900)});
  controller->displayRaceLanes();
  EXPECT_NEAR(x(1), scene.raceWidth + 0.1 * scene.boatWidth, 0.01);
  EXPECT_NEAR(x(2), 0.9 * scene.raceWidth, 0.01);
  EXPECT_EQ(scene.placeText(1), "1. in " + TGroupSessionCodec::durationMsText(65432));
  EXPECT_EQ(table.cell(0, 4), "1.");

  publishLanes(gs, {raceRow("1", -2, 65432), raceRow("2", -2, 70100)});
  controller->displayRaceLanes();
  EXPECT_EQ(scene.placeText(2), "2. in " + TGroupSessionCodec::durationMsText(70100));
  EXPECT_EQ(table.cell(1, 4), "2.");
  controller->raceScene = {};
}

// Each lane's kayak paddles at its rider's pace (a cycle of value2 tenths of
// a second), follows a change of pace and rests once it arrived.
TEST_F(GroupControllerTest, EachKayakPaddlesAtItsLanesPaceAndRestsAtTheFinish) {
  QWidget player;
  player.resize(800, 600);
  TRaceScene scene(&player, [] { return QStringList(); }, [this] { return clock.load(); });
  TRaceRequest request;
  request.eventRace = true;
  request.targetMeter = 1000;
  request.lanes = {{"Anna", false, true}, {"Berta", false, true}};
  scene.displayRaceBackground(request, true);
  scene.isDisplayRaceBackground = true;
  controller->raceScene.shownScene = [&scene] { return &scene; };
  controller->raceScene.eventRace = [] { return true; };
  EXPECT_EQ(scene.paddlingCycleMs(1), 0) << "at rest before the race";

  publishLanes(gs, {pacedRow("1", 100, 8), pacedRow("2", 90, 17)});
  controller->displayRaceLanes();
  EXPECT_EQ(scene.paddlingCycleMs(1), 800);
  EXPECT_EQ(scene.paddlingCycleMs(2), 1700);
  EXPECT_TRUE(scene.needsClock());
  // A quarter of lane 1's cycle is an eighth of lane 2's.
  clock += 200;
  scene.animate();
  EXPECT_EQ(scene.kayakFrame(1), 2);
  EXPECT_EQ(scene.kayakFrame(2), 0);

  // Lane 2 slows down to an idle pace, lane 1 arrives.
  publishLanes(gs, {raceRow("1", -2, 65432), pacedRow("2", 400, 50)});
  controller->displayRaceLanes();
  EXPECT_EQ(scene.paddlingCycleMs(1), 0);
  EXPECT_EQ(scene.kayakFrame(1), 0);
  EXPECT_EQ(scene.paddlingCycleMs(2), 5000);
  clock += 5000;
  scene.animate();
  EXPECT_EQ(scene.kayakFrame(1), 0) << "an arrived kayak rests";
  publishLanes(gs, {raceRow("1", -2, 65432), raceRow("2", -2, 70100)});
  controller->displayRaceLanes();
  EXPECT_FALSE(scene.needsClock()) << "every kayak at rest";
  controller->raceScene = {};
}

// The host's stop of an event's race hands a lane back to the event dialog:
// the session ends here and the pass paints nothing more. The host itself,
// and a race outside an event, go on.
TEST_F(GroupControllerTest, TheHostsStopOfAnEventRaceShowsALaneTheEventDialogAgain) {
  QWidget player;
  player.resize(800, 600);
  TRaceScene scene(&player, [] { return QStringList(); }, [] { return qint64(0); });
  TRaceRequest request;
  request.eventRace = true;
  request.targetMeter = 1000;
  request.lanes = {{"Anna", false, true}, {"Berta", false, true}};
  scene.displayRaceBackground(request, true);
  scene.isDisplayRaceBackground = true;
  bool eventRace = true;
  int shown = 0;
  controller->raceScene.shownScene = [&scene] { return &scene; };
  controller->raceScene.eventRace = [&eventRace] { return eventRace; };
  controller->raceScene.raceEnded = [&shown] { ++shown; };
  const auto x = [&scene](int lane) { return scene.item("KAYAK" + QString::number(lane))->x(); };
  const auto inSession = [this] {
    gs.isGroupSession = true;
    timerGs.isGroupSession = true;
  };
  inSession();

  publishLanes(gs, {raceRow("1", 500), raceRow("2", 250)}, 3);
  controller->displayRaceLanes();
  EXPECT_EQ(shown, 0) << "riding";
  EXPECT_TRUE(gs.isGroupSession);
  // The ride asks so at its finish: a lane that arrived first stays in the
  // session to see the host's stop.
  const IRideGroup& ride = *controller;
  EXPECT_TRUE(ride.raceSceneShown());
  const double riding = x(1);

  // The host's own station stays in its session.
  timerGs.isGroupSessionHost = true;
  gs.isGroupSessionHost = true;
  publishLanes(gs, {raceRow("1", 600), raceRow("2", 300)}, 5);
  controller->displayRaceLanes();
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(timerGs.isGroupSession);
  timerGs.isGroupSessionHost = false;
  gs.isGroupSessionHost = false;

  // Outside an event the race is not the dialog's.
  eventRace = false;
  controller->displayRaceLanes();
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(timerGs.isGroupSession);

  eventRace = true;
  publishLanes(gs, {raceRow("1", 700), raceRow("2", 350)}, 5);
  const double before = x(1);
  controller->displayRaceLanes();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(gs.isGroupSession);
  EXPECT_FALSE(timerGs.isGroupSession);
  EXPECT_FALSE(gs.inPaint);
  EXPECT_EQ(x(1), before) << "the pass ends before the lanes";
  EXPECT_GT(before, riding);
  controller->raceScene = {};
}

// The join runs under the hourglass, and once the session's rows are found
// the computer stays awake for the session.
TEST_F(GroupControllerTest, AJoinShowsTheHourglassAndKeepsTheComputerAwake) {
  controller->prepareGroupSessionX(false);
  ASSERT_TRUE(TSessionStoreRig::serve([this] { return !gs.checkForGroupSession; }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(calls, QStringList({"enablePlay 0", "busy 1", "busy 0"})) << "no rows: nothing to stay awake for";

  calls.clear();
  ASSERT_TRUE(rig.seed({TSessionStoreRig::row("pc-a", "Anna", true)}));
  controller->prepareGroupSessionX(false);
  ASSERT_TRUE(TSessionStoreRig::serve([this] { return !gs.checkForGroupSession; }));
  ASSERT_TRUE(idle());
  ASSERT_GE(calls.size(), 4);
  EXPECT_EQ(calls.mid(0, 3), QStringList({"enablePlay 0", "busy 1", "idleMode 1"}));
  EXPECT_EQ(calls.filter("busy").last(), "busy 0");
  EXPECT_LT(calls.indexOf("showTable 1"), calls.lastIndexOf("busy 0"));
}

// The host's start (answer 48) is ready only once the service wrote its row;
// a step in the host's media writes the ride's new position to it.
TEST_F(GroupControllerTest, TheHostsStartAndMediaStepReachItsRow) {
  ASSERT_TRUE(rig.seed({TSessionStoreRig::row("pc-b", "Ben", true)}));
  controller->prepareGroupSessionX(false);
  ASSERT_TRUE(TSessionStoreRig::serve([this] { return !gs.checkForGroupSession; }));
  ASSERT_TRUE(idle());
  ASSERT_TRUE(timerGs.isGroupSessionHost);
  ASSERT_TRUE(shellGroup.hostEntity);

  std::vector<bool> finished;
  shellGroup.prepareHostStart(timerGs, *controller, [this] { return clock.load(); },
                              [&](bool ready) { finished.push_back(ready); });
  EXPECT_FALSE(timerGs.isGroupSessionHostReady) << "not before the service answered";
  ASSERT_TRUE(TSessionStoreRig::serve([&] { return !finished.empty(); }));
  EXPECT_EQ(finished, std::vector<bool>{true});
  EXPECT_TRUE(timerGs.isGroupSessionHostReady);
  EXPECT_EQ(timerGs.groupSessionStartAt, clock + 10000);
  auto rows = rig.rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text("sessionStatus"), "2");
  EXPECT_EQ(rows[0].text("currentDuration"), "-10000");

  passInput.exerciseDurationGonePlanned = 170.25;
  controller->syncMedia();
  ASSERT_TRUE(idle());
  EXPECT_TRUE(log.messages().contains("begin: syncMedia"));
  EXPECT_TRUE(log.messages().contains("end: syncMedia"));
  EXPECT_FALSE(gs.inUpdate);
  rows = rig.rows();
  EXPECT_EQ(rows[0].text("currentDuration"), "170250");
}

TEST_F(GroupControllerTest, AHostRoleTheWorkerEndedStaysEndedAtTheNextRestart) {
  timerGs.isGroupSession = true;
  timerGs.isGroupSessionHost = true;  // taken over by answer 112
  controller->restartGroupSessionThread();
  EXPECT_TRUE(gs.isGroupSessionHost);
  // The pass met another installation's host row.
  gs.isGroupSessionHost = false;
  controller->restartGroupSessionThread();
  EXPECT_FALSE(timerGs.isGroupSessionHost);
  EXPECT_FALSE(gs.isGroupSessionHost);
}

TEST_F(GroupControllerTest, AnotherWorkoutEndsTheSessionsPasses) {
  gs.isGroupSession = true;
  timerGs.isGroupSession = false;
  controller->restartGroupSessionThread();
  EXPECT_FALSE(gs.isGroupSession);
  EXPECT_EQ(calls, QStringList{"showTable 0"});
  EXPECT_FALSE(log.messages().contains("GroupSession: worker pass"));
}

}  // namespace

namespace {

TEST(GroupDistancesTest, TheLastDistanceLapGivesTheRidersDistance) {
  struct TCase {
    double distance;
    qint32 target;
    int expectedDistance, expectedTime;
  };
  const std::vector<TCase> cases{{1234.5678, 2000, 1234567, 61000}, {1999.9, 2000, 1999900, 61000},
                                 {2000.0, 2000, -2, 61000}, {0, -1, -1, -1}};
  for (const TCase& c : cases) {
    TLapList laps;
    laps.push_back(std::make_unique<TLap>(0, 0));
    laps.back()->distanceTarget = 500;  // an earlier lap with a target counts less than the last one
    laps.back()->distance = 500;
    laps.push_back(std::make_unique<TLap>(0, 0));
    laps.back()->distance = c.distance;
    laps.back()->distanceTarget = c.target;
    laps.back()->durationNetto = 61000;
    if (c.target < 0) laps.erase(laps.begin());
    TGroupPassRider rider;
    TGroupSessionController::prepareGroupSessionDistances(laps, rider);
    EXPECT_EQ(rider.distance, c.expectedDistance) << c.distance;
    EXPECT_EQ(rider.distanceTime, c.expectedTime) << c.distance;
  }
}

}  // namespace
