// The race-event dialog against an embedded store with an imported event:
// the pass code, the event list, the roles, the organizer's run and its
// preparation, and a lane's wait for the published run on a test clock.

#include "app/group/event_form.h"
#include "log_capture.h"
#include "race_poll_clock.h"
#include "race_event_fixture.h"
#include "ui/grid_model.h"
#include "ui/logical_geometry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Types the text key by key, as a keyboard would.
void type(QWidget* widget, const QString& text) {
  // Key events pass through the field's handling of typed input, which setText() would bypass.
  // sendEvent() delivers at once, so the text is up to date when the loop ends.
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(widget, &press);
  }
}

// Runs the dialog on the real tables and the embedded store, while its ports are small fakes that
// record calls in members. A test sets activeEventInfo if it needs a stored role, calls make(),
// shows the dialog, and then uses the helpers to wait for each answer before checking anything.
class EventFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    eventID = rig.import(raceFixtureJson());
    ASSERT_GT(eventID, 0) << qPrintable(rig.lastError);
    helper = rig.helper();
    TRaceEventTablesPorts tablePorts;
    tablePorts.now = [] { return QDateTime(QDate(2024, 12, 1), QTime(9, 15, 42)); };
    tables = std::make_unique<TRaceEventTables>(*helper, tablePorts);
    background.resize(1200, 800);
    background.show();
  }

  // Kept out of SetUp() so that a test can store a role first. The ports read the members when
  // they are called, so sessionFails may still be changed after make().
  void make() {
    TEventFormPorts p;
    p.backgroundSize = [] { return QSizeF(1200, 800); };
    p.setBusy = [this](bool busy) { busyNow = busy; };
    p.activeEventInfo = [this] { return activeEventInfo; };
    p.storeActiveEventInfo = [this](const QString& info) { activeEventInfo = info; };
    p.showEventButtons = [this](const QString& caption) { eventButton = caption; };
    // Plays the part of the race session. On success it publishes the run through the tables, on
    // failure it reports back into the dialog within the same call. It uses form, which is set
    // only once the constructor has returned.
    p.createRaceSession = [this](const QString& code) {
      sessions << code;
      // The session row is stored: the run goes out to the lanes.
      if (sessionFails) form->displayCreateSessionError("no row");
      else tables->publishRun(form->myRunID());
    };
    // Records the code and from then on reports it as the loaded workout through
    // loadedWorkoutCode.
    p.openRaceRun = [this](const QString& code) {
      opened << code;
      loaded = code;
      return openMessage;
    };
    p.loadedWorkoutCode = [this] { return loaded; };
    p.displayRaceBackground = [this] { ++sceneDrawn; };
    p.hideBackground = [this] { ++backgroundHidden; };
    // The clock's predicate reaches the dialog through live, not form. Until live is set it sees
    // null and reports that no lane is waiting.
    form = std::make_unique<TEventF>(&background, store, *tables, p, clock.waiter([this] {
      const TEventF* f = live.load();
      return f && f->laneWaitThreadIsRunning();
    }));
    live = form.get();
  }
  void TearDown() override {
    // Cleared before the dialog is destroyed, so that a later call of the clock's predicate finds
    // null instead of a dialog that is going away.
    live = nullptr;
    form.reset();
  }

  bool serve(const std::function<bool()>& done) { return TRaceStoreRig::serve(done); }
  bool idle() {
    // Settled means both that the dialog has lifted its busy state and that the tables have no
    // flow running.
    return serve([this] { return !busyNow && !helper->csEventTables().flowRunning(); });
  }
  // A lane reopened from "ActiveEventInfo" waits, its first poll answered.
  bool waitingLane() {
    // Needs a lane role in activeEventInfo before the call. It waits for the first answer too, so
    // that a following pollOnce() counts from a known state.
    form->showEventForm();
    return serve([this] {
      return form->laneWaitThreadIsRunning() && form->gridTag() == "SHOWRUNS" && answers() >= 1;
    }) && idle();
  }
  // The dialog shown: connected first, then shown by the tables.
  bool showConnected() {
    form->showEventForm();
    return serve([this] { return form->visible(); }) && idle();
  }
  bool search(const QString& code) {
    form->passCode()->setText(code);
    form->btEventOpenClick();
    return idle();
  }
  // Clicks the Choose column of a data row.
  void choose(int dataRow) { form->sgEventCellClick(form->grid().columnCount() - 1, dataRow + 1); }
  QString status() const { return form->info()->text(); }
  // Needs an opened event. The index is the run's position in the event, the same as its data row
  // in the run list.
  qint64 runID(int index) { return form->raceEvent()->raceRunList[size_t(index)]->id; }
  // Lets the lane poll once and waits for its answer to be handled.
  bool pollOnce() {
    // The count is taken before the tick; taken afterwards, it could already include the new
    // answer and the wait would not end.
    const int before = answers();
    clock.tick();
    return serve([this, before] { return answers() > before; }) && idle();
  }
  // Answers are counted by their log lines. If the text "NextRunID: " changes in the log,
  // waitingLane() and pollOnce() stop seeing them.
  int answers() const { return int(log.messages().filter("NextRunID: ").size()); }

  LogCapture log;
  TRaceStoreRig rig;
  qint64 eventID = 0;
  std::unique_ptr<TMyCloudHelper> helper;
  std::unique_ptr<TRaceEventTables> tables;
  QWidget background;
  TGeometryStore store;
  TPollClock clock;
  // Declared after the background, store, tables and clock it is built on, since members are
  // destroyed in reverse order.
  std::unique_ptr<TEventF> form;
  std::atomic<TEventF*> live{nullptr};
  bool busyNow = false, sessionFails = false;
  // activeEventInfo is the event id, a dash and the role: "7-0" is the organizer of event 7, "7-2"
  // its lane 2.
  QString activeEventInfo, eventButton, loaded, openMessage;
  QStringList sessions, opened;
  int sceneDrawn = 0, backgroundHidden = 0;
};

TEST_F(EventFormTest, PassCodeInputIsCheckedBeforeAnythingIsSent) {
  make();
  ASSERT_TRUE(showConnected());
  EXPECT_EQ(form->buttonTag(), "OPEN");
  // An empty code and one of blanks only are treated alike. The checks follow the click without
  // waiting, because the refusal happens inside it.
  for (const QString& blank : {QString(), QString("   ")}) {
    form->passCode()->setText(blank);
    form->btEventOpenClick();
    EXPECT_EQ(status(), "Please input a Passcode.");
    EXPECT_FALSE(busyNow);
    EXPECT_TRUE(form->openButton()->isEnabled());
  }
  EXPECT_FALSE(helper->csEventTables().flowRunning());

  form->passCode()->clear();
  // Typed characters are filtered one by one: "é" and "?" are dropped, "A" and "b" stay. Below,
  // the last of 21 characters is dropped by the limit of 20.
  type(form->passCode(), "Aé?b");
  EXPECT_EQ(form->passCode()->text(), "Ab");
  form->passCode()->clear();
  type(form->passCode(), QString(21, 'x'));
  EXPECT_EQ(form->passCode()->text(), QString(20, 'x'));
}

TEST_F(EventFormTest, SearchResultsListOrOpenTheEvent) {
  make();
  ASSERT_TRUE(showConnected());
  ASSERT_TRUE(search("nothing like it"));
  EXPECT_EQ(status(), "Can´t find an event for this pass-code.");
  EXPECT_FALSE(busyNow);

  // One event: opened at once, the roles offered.
  ASSERT_TRUE(search("Tour 24!"));
  ASSERT_NE(form->raceEvent(), nullptr);
  EXPECT_EQ(form->gridTag(), "ROLE");
  // One row for the organizer and one for each of the two lanes, so a data row's number equals its
  // role: 0, 1 or 2.
  ASSERT_EQ(form->grid().rowCount(), 3);
  EXPECT_EQ(form->grid().cell(0, 0), "Organizer");
  EXPECT_EQ(form->grid().cell(2, 0), "Lane 2");
  EXPECT_EQ(status(), "Winter Cup(2024-12-01) with 2 lanes.");

  // Two events under one code: a list to choose from.
  const qint64 second = rig.import(raceFixtureJson("Tour 24!"));
  // Drops the event opened above, so that the next search starts from the pass code again.
  form->reset();
  ASSERT_TRUE(search("Tour 24!"));
  EXPECT_EQ(form->gridTag(), "EVENT");
  ASSERT_EQ(form->grid().rowCount(), 2);
  EXPECT_EQ(status(), "More Event found for this passcode, please select your event.");
  EXPECT_EQ(form->grid().cell(1, 3), QString::number(second));
  // Clicks count the header as row 0, while cell() starts at the first data row. choose(1)
  // therefore clicks row 2, which is the second event, shown in cell row 1.
  choose(1);
  ASSERT_TRUE(idle());
  EXPECT_EQ(form->eventID(), second);
  EXPECT_EQ(form->gridTag(), "ROLE");
}

TEST_F(EventFormTest, OrganizerPreparesARunAndItIsPublished) {
  make();
  ASSERT_TRUE(showConnected());
  ASSERT_TRUE(search("Tour 24!"));
  // Only the Choose column chooses.
  form->sgEventCellClick(0, 1);
  EXPECT_EQ(form->gridTag(), "ROLE");
  choose(0);
  ASSERT_TRUE(idle());
  EXPECT_EQ(form->gridTag(), "SELECTRUN");
  EXPECT_TRUE(form->isOrganizer());
  // The choice is stored at once, with role 0 for the organizer, so that the dialog can later
  // reopen the event without a pass code.
  EXPECT_EQ(activeEventInfo, QString::number(eventID) + "-0");
  EXPECT_EQ(eventButton, "Enter Event\n(Organizer)");
  EXPECT_EQ(form->buttonTag(), "RESET");
  // Only lanes wait for a published run; the organizer is the one who publishes it.
  EXPECT_FALSE(form->laneWaitThreadIsRunning());
  ASSERT_EQ(form->grid().rowCount(), 3);
  EXPECT_EQ(form->grid().cell(1, 0), "Heat 2 (k2345)");
  EXPECT_EQ(form->grid().cell(2, 2), "");  // the final has athletes of both categories

  choose(2);
  EXPECT_EQ(form->gridTag(), "ATHLETES");
  // The race code is made from the id of the chosen run, so organizer and lane arrive at the same
  // code without exchanging it.
  EXPECT_EQ(form->eventRaceCode(), "RACE-" + QString::number(runID(2)));
  ASSERT_EQ(form->grid().rowCount(), 2);
  EXPECT_EQ(form->grid().cell(0, 0), "Rider, Eva (1)");
  EXPECT_EQ(form->grid().cell(1, 3), "Men");
  EXPECT_EQ(form->buttonTag(), "RACE");

  form->btEventOpenClick();
  // The click starts a chain: the session port publishes the run, the tables store it, and their
  // answer lets the dialog open the workout and close. The test has to serve events until then.
  ASSERT_TRUE(serve([this] { return form->closedYet(); }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(sessions, QStringList{form->eventRaceCode()});
  EXPECT_EQ(opened, QStringList{"q3456"});
  EXPECT_EQ(sceneDrawn, 1);
  EXPECT_FALSE(form->visible());
  // Read back from the store and not from the dialog, which proves that the lanes can see the run.
  EXPECT_EQ(rig.exported(eventID)["events"][0]["nextRunID"].toInteger(), runID(2));

  // Reset race: nothing published any more.
  form->showEventForm();
  form->btEventBackClick();
  EXPECT_EQ(form->gridTag(), "SELECTRUN");
  // The one button acts by its current tag. With the runs listed it is RESET, so this click sets
  // the stored nextRunID back to 0.
  form->btEventOpenClick();
  ASSERT_TRUE(idle());
  EXPECT_EQ(rig.exported(eventID)["events"][0]["nextRunID"].toInteger(), 0);
}

TEST_F(EventFormTest, FailedRaceSessionIsReportedAndButtonsComeBack) {
  make();
  sessionFails = true;
  ASSERT_TRUE(showConnected());
  ASSERT_TRUE(search("Tour 24!"));
  choose(0);
  ASSERT_TRUE(idle());
  choose(0);
  form->btEventOpenClick();
  // No waiting is needed, as the failing port reports its error during the click. Nothing was
  // published, so the workout is not opened and the dialog stays.
  EXPECT_EQ(status(), "Can´t prepare race: no row");
  EXPECT_TRUE(form->openButton()->isEnabled());
  EXPECT_FALSE(form->closedYet());
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(EventFormTest, StoredRoleReopensTheEventAsThatLane) {
  // Has to be stored before the dialog is shown, which then reads it and goes straight to the
  // lane's run list.
  activeEventInfo = QString::number(eventID) + "-2";
  make();
  form->showEventForm();
  ASSERT_TRUE(serve([this] { return form->gridTag() == "SHOWRUNS"; }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(form->myRole(), 2);
  EXPECT_FALSE(form->isOrganizer());
  EXPECT_EQ(status(), "Lane 2: Winter Cup(2024-12-01)");
  EXPECT_EQ(form->buttonTag(), "LEAVE");
  EXPECT_TRUE(form->laneWaitThreadIsRunning());
  // A lane cannot choose a run.
  choose(0);
  EXPECT_EQ(form->gridTag(), "SHOWRUNS");
}

TEST_F(EventFormTest, StoredEventWithoutARoleAsksForIt) {
  // "x" is no role number. The event is still opened, but the role becomes -1 and the dialog
  // offers the roles, without starting a wait.
  activeEventInfo = QString::number(eventID) + "-x";
  make();
  form->showEventForm();
  ASSERT_TRUE(serve([this] { return form->gridTag() == "ROLE"; }));
  EXPECT_EQ(form->myRole(), -1);
  EXPECT_FALSE(form->laneWaitThreadIsRunning());
}

TEST_F(EventFormTest, LaneWaitsForThePublishedRunAndOpensIt) {
  activeEventInfo = QString::number(eventID) + "-1";
  make();
  ASSERT_TRUE(waitingLane());
  // No run is published yet, so this poll must leave the lane waiting with nothing opened.
  ASSERT_TRUE(pollOnce());
  EXPECT_TRUE(form->laneWaitThreadIsRunning());
  EXPECT_TRUE(opened.isEmpty());

  // The organizer publishes the kayak heat.
  TRecordingRaceDialog organizer;
  organizer.id = eventID;
  // A second helper with its own tables and dialog acts as another station; the two sides meet
  // only in the store.
  auto orgHelper = rig.helper();
  TRaceEventTables orgTables(*orgHelper, {});
  orgTables.setDialog(&organizer);
  orgTables.publishRun(runID(1));
  // Publishing takes a while. Without this wait the lane's next poll could still find no run.
  ASSERT_TRUE(serve([&organizer] { return organizer.prepared.has_value(); }));

  ASSERT_TRUE(pollOnce());
  EXPECT_EQ(opened, QStringList{"k2345"});
  EXPECT_TRUE(form->closedYet());
  EXPECT_FALSE(form->laneWaitThreadIsRunning());
  EXPECT_EQ(form->eventRaceCode(), "RACE-" + QString::number(runID(1)));
  EXPECT_EQ(form->myRunID(), runID(1));
  EXPECT_TRUE(form->myRunHasLane(1));
  EXPECT_FALSE(form->myRunHasLane(3));
  EXPECT_FALSE(form->visible());
  EXPECT_EQ(sceneDrawn, 0);  // a lane's scene comes with the race session
  // The result this station rides for is its lane's athlete's (Carl's).
  qint64 carl = 0;
  for (const auto& a : form->raceEvent()->raceAthleteList)
    if (a->firstName == "Carl") carl = a->id;
  // carl stays 0 if the athlete is not found, and the comparison below would then say little.
  EXPECT_GT(carl, 0);
  EXPECT_EQ(form->athleteID(), carl);
  // The race scene: both lanes of the heat, each named after its athlete.
  EXPECT_EQ(form->raceLaneCount(), 2);
  EXPECT_EQ(form->laneAthleteName(1), "Carl Rider");
  EXPECT_EQ(form->laneAthleteName(2), "Dirk Rider");
  EXPECT_EQ(form->laneAthleteName(3), "");
}

TEST_F(EventFormTest, LaneReportsOddAnswersAndKeepsWaiting) {
  activeEventInfo = QString::number(eventID) + "-1";
  make();
  ASSERT_TRUE(waitingLane());
  const QString before = status();
  // The part before the bar is the run id or a negative code. 0 and -99 leave the status alone, -5
  // is shown as an error, and 77 is an id the event doesn't have. The silent answers come first,
  // while the status still has the text saved in before.
  const std::pair<QString, QString> cases[] = {{"0|", before},
                                               {"-99|", before},
                                               {"-5|", "Can´t request next run.(-5)"},
                                               {"77|", "Can´t request next run.(ID: 77)"}};
  for (const auto& [answer, shown] : cases) {
    form->processNextRunIDResponse(answer);
    EXPECT_EQ(status(), shown) << qPrintable(answer);
    EXPECT_TRUE(form->laneWaitThreadIsRunning()) << qPrintable(answer);
  }
  EXPECT_TRUE(opened.isEmpty());
  // The wait ended: a late answer changes nothing.
  form->btEventBackClick();
  EXPECT_FALSE(form->laneWaitThreadIsRunning());
  // This run does exist in the event, so only the ended wait can be the reason that it isn't
  // opened.
  form->processNextRunIDResponse(QString::number(runID(0)) + "|");
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(EventFormTest, OrganizerRefreshMakesTheLaneReadTheEventAgain) {
  activeEventInfo = QString::number(eventID) + "-1";
  make();
  ASSERT_TRUE(waitingLane());

  // The organizer's Refresh stamps the event row.
  TRecordingRaceDialog organizer;
  auto orgHelper = rig.helper();
  TRaceEventTablesPorts orgPorts;
  // This time is stamped into the event row by the refresh and comes back below as the lane's
  // lastRefresh.
  orgPorts.now = [] { return QDateTime(QDate(2024, 12, 1), QTime(9, 15, 42)); };
  TRaceEventTables orgTables(*orgHelper, orgPorts);
  orgTables.setDialog(&organizer);
  organizer.event = orgTables.openCloudRaceEvent(QString::number(eventID), 0, true);
  ASSERT_TRUE(serve([&organizer] { return organizer.opened; }));

  ASSERT_TRUE(pollOnce());
  EXPECT_TRUE(log.messages().contains("Refresh Event from Organizer"));
  // The poll notices the new stamp and makes the lane read the event again. The test continues
  // only when the lane is waiting once more.
  ASSERT_TRUE(serve([this] { return form->laneWaitThreadIsRunning(); }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(form->raceEvent()->lastRefresh, "2024-12-01 09:15:42");
  EXPECT_EQ(form->gridTag(), "SHOWRUNS");
  EXPECT_EQ(status(), "Lane 1: Winter Cup(2024-12-01), refreshed: 09:15:42");
}

TEST_F(EventFormTest, LeavingForgetsTheEvent) {
  activeEventInfo = QString::number(eventID) + "-1";
  make();
  ASSERT_TRUE(waitingLane());
  // A waiting lane's button carries the tag LEAVE, so this click ends the wait and drops the event
  // instead of searching. The checks need no serving, as all of it happens within the click.
  form->btEventOpenClick();  // Leave Event
  EXPECT_FALSE(form->laneWaitThreadIsRunning());
  EXPECT_EQ(form->buttonTag(), "OPEN");
  EXPECT_EQ(form->raceEvent(), nullptr);
  EXPECT_TRUE(form->eventRaceCode().isEmpty());
  // Asking for a lane without an opened event has to give false, although there is no run to look
  // in.
  EXPECT_FALSE(form->myRunHasLane(1));
}

TEST(EventFormResult, ResultIsTheLastDistanceLapOnceItsTargetIsReached) {
  // Each pair is the distance ridden and the target, where -1 means a lap without a distance
  // target. Every lap gets the same time, so 61234 tells that a lap counted, not which one.
  const auto laps = [](std::initializer_list<std::pair<double, int>> spec) {
    TLapList list;
    for (const auto& [distance, target] : spec) {
      auto lap = std::make_unique<TLap>(0, 0);
      lap->distance = distance;
      lap->distanceTarget = target;
      lap->durationNetto = 61234;
      list.push_back(std::move(lap));
    }
    return list;
  };
  EXPECT_EQ(TEventF::raceResultTime(laps({})), -1);
  EXPECT_EQ(TEventF::raceResultTime(laps({{500, -1}})), -1);          // no distance lap
  EXPECT_EQ(TEventF::raceResultTime(laps({{499, 500}})), -1);         // not there yet
  EXPECT_EQ(TEventF::raceResultTime(laps({{500, 500}})), 61234);      // exactly at the line
  // The closing lap has no target and is passed over, so the lap before it, with 500 of 500, gives
  // the result.
  EXPECT_EQ(TEventF::raceResultTime(laps({{500, 500}, {10, -1}})), 61234);
  // The last lap with a target decides alone: 100 of 200 is not reached, so the finished lap
  // before it doesn't help.
  EXPECT_EQ(TEventF::raceResultTime(laps({{500, 500}, {100, 200}})), -1);  // the last one counts
}

}  // namespace
