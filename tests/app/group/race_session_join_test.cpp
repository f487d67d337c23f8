// A race run's session joined from the race dialog: the event on one
// embedded store, the group sessions on another, a station's dialog, its
// group-session controller and the join between them. A lane waits for the
// published run, opens its workout and joins "RACE-<run>"; the organizer
// joins the session it created; a join that fails brings the dialog back.

#include "app/group/event_form.h"
#include "app/group/group_session_controller.h"
#include "app/group/race_session_join.h"
#include "group_session_rig.h"
#include "log_capture.h"
#include "qt_print.h"
#include "race_event_fixture.h"
#include "race_poll_clock.h"
#include "ui/grid_model.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>

namespace {

class RaceSessionJoinTest : public ::testing::Test {
protected:
  void SetUp() override {
    eventID = raceRig.import(raceFixtureJson());
    ASSERT_GT(eventID, 0) << qPrintable(raceRig.lastError);
    eventHelper = raceRig.helper();
    sessionHelper = sessionRig.helper();
    tables = std::make_unique<TRaceEventTables>(*eventHelper, TRaceEventTablesPorts{});
    background.resize(1200, 800);
    background.show();
  }

  // One station: computer, its active rider, and its stored role.
  void make(const QString& computer, const QString& rider, const QString& storedRole) {
    activeEventInfo = storedRole.isEmpty() ? QString() : QString::number(eventID) + "-" + storedRole;
    TGroupControllerPorts cp;
    cp.computerName = [computer] { return computer; };
    cp.riders = [rider] { return std::array<TGroupJoinRider, 2>{TGroupJoinRider{true, rider, ""}, {}}; };
    cp.workoutCode = [this] { return loaded; };
    cp.passInput = [] { return TGroupPassInput{}; };
    cp.pressPlay = [this] { calls << "pressPlay"; };
    cp.enablePlay = [this](bool on) { calls << QString("enablePlay %1").arg(on); };
    controller = std::make_unique<TGroupSessionController>(gs, timerGs, shellGroup, *sessionHelper, table, cp);

    TEventFormPorts p;
    p.backgroundSize = [] { return QSizeF(1200, 800); };
    p.activeEventInfo = [this] { return activeEventInfo; };
    p.storeActiveEventInfo = [this](const QString& info) { activeEventInfo = info; };
    // The session row is stored (the test wrote it): the run goes out to the lanes.
    p.createRaceSession = [this](const QString&) { tables->publishRun(form->myRunID()); };
    // As the library does: the run's workout loads, then its session is joined.
    p.openRaceRun = [this](const QString& code) {
      loaded = code;
      join->prepareGroupSession();
      return QString();
    };
    p.loadedWorkoutCode = [this] { return loaded; };
    form = std::make_unique<TEventF>(&background, store, *tables, p, clock.waiter([this] {
      const TEventF* f = live.load();
      return f && f->laneWaitThreadIsRunning();
    }));
    live = form.get();

    TRaceSessionJoinPorts jp;
    jp.organizerJoined = [this] { calls << "organizer"; };
    jp.laneJoined = [this] { calls << "lane"; };
    join = std::make_unique<TRaceSessionJoin>(*form, *controller, jp);
  }
  void TearDown() override {
    live = nullptr;
    join.reset();
    form.reset();
    controller.reset();
  }

  static TCloudValues hostRow(const QString& code, const QString& computer) {
    return TSessionStoreRig::row(computer, "0", true, {{"sessionCode", code}, {"hostName", "0"}});
  }
  qint64 runID(int index) { return form->raceEvent()->raceRunList[size_t(index)]->id; }
  QString raceCode(int index) { return "RACE-" + QString::number(runID(index)); }
  bool idle() {
    return TRaceStoreRig::serve([this] {
      return !gs.checkForGroupSession && !eventHelper->csEventTables().flowRunning() &&
             !sessionHelper->csSessionTable().flowRunning();
    });
  }
  void laneJoins(bool earlierRow);
  // The stored lane reopens its event and waits for a run.
  bool waitingLane() {
    form->showEventForm();
    return TRaceStoreRig::serve([this] { return form->gridTag() == "SHOWRUNS" && form->laneWaitThreadIsRunning(); }) &&
           idle();
  }
  // The organizer publishes the run; the lane's next poll opens it and the
  // join runs to its end.
  bool laneOpensRun(int index) {
    TRecordingRaceDialog organizer;
    organizer.id = eventID;
    auto orgHelper = raceRig.helper();
    TRaceEventTables orgTables(*orgHelper, {});
    orgTables.setDialog(&organizer);
    orgTables.publishRun(runID(index));
    if (!TRaceStoreRig::serve([&organizer] { return organizer.prepared.has_value(); })) return false;
    clock.tick();
    return TRaceStoreRig::serve([this] { return !form->eventRaceCode().isEmpty(); }) && idle();
  }
  const TCloudRow* rowOf(const std::vector<TCloudRow>& rows, const QString& user) {
    for (const TCloudRow& row : rows)
      if (row.text("userName") == user && row.text("isHost") == "false") return &row;
    return nullptr;
  }

  LogCapture log;
  TRaceStoreRig raceRig;
  TSessionStoreRig sessionRig;
  qint64 eventID = 0;
  std::unique_ptr<TMyCloudHelper> eventHelper, sessionHelper;
  std::unique_ptr<TRaceEventTables> tables;
  QWidget background;
  TGeometryStore store;
  TPollClock clock;
  TGroupSessionInfo gs;
  TGroupStartState timerGs;
  TGroupSession shellGroup;
  TGridModel table;
  std::unique_ptr<TGroupSessionController> controller;
  std::unique_ptr<TEventF> form;
  std::unique_ptr<TRaceSessionJoin> join;
  std::atomic<TEventF*> live{nullptr};
  QString activeEventInfo, loaded;
  QStringList calls;
};

// Lane 1 joins with a new row, or takes over by its lane number the row an
// earlier start of the run left on another computer.
void RaceSessionJoinTest::laneJoins(bool earlierRow) {
  make("lane1-pc", "Carl", "1");
  ASSERT_TRUE(waitingLane());
  const QString code = raceCode(1);
  std::vector<TCloudValues> rows{hostRow(code, "org-pc")};
  if (earlierRow)
    rows.push_back(TSessionStoreRig::row("old-pc", "1", false, {{"sessionCode", code}, {"userStatus", "5"}}));
  ASSERT_TRUE(sessionRig.seed(rows));

  ASSERT_TRUE(laneOpensRun(1));
  EXPECT_EQ(loaded, "k2345");
  EXPECT_EQ(gs.sessionCode(), code);
  EXPECT_TRUE(timerGs.isGroupSession);
  EXPECT_FALSE(timerGs.isGroupSessionHost);
  // A lane does not wait for its Play: the organizer's start moves it.
  EXPECT_EQ(calls, (QStringList{"enablePlay 0", "lane", "pressPlay"}));
  EXPECT_FALSE(form->visible());
  const auto stored = sessionRig.rows(code);
  int laneRows = 0;
  for (const TCloudRow& row : stored) laneRows += row.text("userName") == "1";
  EXPECT_EQ(laneRows, 1);
  const TCloudRow* mine = rowOf(stored, "1");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->text("computerName"), "lane1-pc");
  EXPECT_EQ(mine->text("userStatus"), "1");
}

TEST_F(RaceSessionJoinTest, ALaneJoinsTheRunsSessionWithANewRow) { laneJoins(false); }

TEST_F(RaceSessionJoinTest, ALaneTakesOverItsRowFromAnotherComputer) { laneJoins(true); }

TEST_F(RaceSessionJoinTest, AFailedJoinBringsTheDialogBackWithTheRoleKept) {
  make("lane2-pc", "Dirk", "2");
  ASSERT_TRUE(waitingLane());
  // The organizer's session is not there.
  ASSERT_TRUE(laneOpensRun(1));
  const QString code = raceCode(1);
  EXPECT_FALSE(timerGs.isGroupSession);
  EXPECT_EQ(calls, QStringList{"enablePlay 0"});  // Play stays off
  EXPECT_TRUE(form->visible());
  EXPECT_EQ(form->info()->text(), "Group Session-Database not found (" + code + ")");
  EXPECT_TRUE(log.messages().contains("Race session not joined: Group Session-Database not found (" + code + ")"));
  // The event and the role stay, here and in the configuration.
  EXPECT_EQ(form->myRole(), 2);
  EXPECT_EQ(form->gridTag(), "SHOWRUNS");
  EXPECT_EQ(activeEventInfo, QString::number(eventID) + "-2");
  EXPECT_FALSE(form->closedYet());

  // Once the organizer's session is there, showing the dialog again joins it.
  ASSERT_TRUE(sessionRig.seed({hostRow(code, "org-pc")}));
  form->showEventForm();
  EXPECT_TRUE(form->laneWaitThreadIsRunning());
  clock.tick();
  ASSERT_TRUE(TRaceStoreRig::serve([this] { return form->closedYet(); }));
  ASSERT_TRUE(TRaceStoreRig::serve([this] { return timerGs.isGroupSession; }));
  ASSERT_TRUE(idle());
  EXPECT_NE(rowOf(sessionRig.rows(code), "2"), nullptr);
}

TEST_F(RaceSessionJoinTest, TheOrganizerJoinsItsOwnSessionAsHost) {
  make("org-pc", "Olga", "0");
  form->showEventForm();
  ASSERT_TRUE(TRaceStoreRig::serve([this] { return form->gridTag() == "SELECTRUN"; }));
  ASSERT_TRUE(idle());
  form->sgEventCellClick(form->grid().columnCount() - 1, 3);  // the final
  ASSERT_EQ(form->gridTag(), "ATHLETES");
  ASSERT_TRUE(sessionRig.seed({hostRow(raceCode(2), "org-pc")}));
  form->btEventOpenClick();  // Prepare Race
  ASSERT_TRUE(TRaceStoreRig::serve([this] { return form->closedYet(); }));
  ASSERT_TRUE(TRaceStoreRig::serve([this] { return timerGs.isGroupSession; }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(gs.sessionCode(), raceCode(2));
  EXPECT_TRUE(timerGs.isGroupSessionHost);
  // Stop is the organizer's; Play waits for its click.
  EXPECT_EQ(calls, (QStringList{"enablePlay 0", "organizer", "enablePlay 1"}));
  // The organizer's rider rides on the host row ("0"), no second row.
  const auto rows = sessionRig.rows(raceCode(2));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text("userName"), "0");
  EXPECT_EQ(rows[0].text("userStatus"), "1");
}

}  // namespace
