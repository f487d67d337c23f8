/*
 * Checks how a lane learns what to do next: first the decision on an answer text, then the polling
 * thread by itself, then both together with two sets of tables on one store. The poll calls
 * getNextRunID, the answer lands in the dialog's nextRun, and TNextRunDecision::of compares it
 * with the loaded event to choose between waiting, opening a run, refreshing and an error. The
 * last test swaps the poll's pause for a gate, so that polls go through one at a time.
 */
#include "race_event_fixture.h"

#include "online/group/race/race_lane_poll.h"

#include <gtest/gtest.h>

namespace {

// The ids 31 and 32 and the stamp 09:00:00 are what the answers in the decision table are measured
// against.
TRaceEvent raceLaneEvent() {
  TRaceEvent e;
  e.id = 12;
  e.lastRefresh = "2024-12-01 09:00:00";
  for (qint64 id : {31, 32}) {
    auto run = std::make_unique<TRaceRun>();
    run->id = id;
    run->raceCode = id == 31 ? "q1234" : "k2345";
    e.raceRunList.push_back(std::move(run));
  }
  return e;
}

TEST(RaceLaneDecision, AnswersTable) {
  using K = TNextRunDecision::TKind;
  const TRaceEvent event = raceLaneEvent();
  struct Case {
    const char* answer;
    K kind;
    const char* error;
  };
  // A stamp newer than the event's 09:00:00 comes before the run id, so 32 with 09:15:42 refreshes
  // although run 32 is known. -99 means wait, while -5 is an error, and so is 77, which is not
  // among the event's runs.
  const Case cases[] = {
      {"0|", K::wait, ""},
      {"-99|2024-12-01 08:00:00", K::wait, ""},
      {"-5|", K::error, "Can´t request next run.(-5)"},
      {"77|", K::error, "Can´t request next run.(ID: 77)"},
      {"32|2024-12-01 09:00:00", K::openRun, ""},
      {"0|2024-12-01 09:15:42", K::refreshEvent, ""},
      {"32|2024-12-01 09:15:42", K::refreshEvent, ""},
  };
  for (const Case& c : cases) {
    const TNextRunDecision d = TNextRunDecision::of(c.answer, &event);
    EXPECT_EQ(d.kind, c.kind) << c.answer;
    EXPECT_EQ(d.errorText, c.error) << c.answer;
  }
  const TNextRunDecision open = TNextRunDecision::of("32|", &event);
  // Run 32 is second in the list, hence index 1. An empty stamp asks for no refresh.
  EXPECT_EQ(open.runIndex, 1);
  EXPECT_EQ(open.raceCode, "k2345");
  EXPECT_EQ(open.eventRaceCode, "RACE-32");
}

TEST(RaceLanePoll, StopEndsTheWaitAndJoins) {
  // Atomic because the poll's thread raises it while the main thread reads it, and declared before
  // poll so that it outlives the thread.
  std::atomic<int> polls{0};
  TRaceLanePoll poll([&polls] { ++polls; });
  poll.start();
  poll.start();  // a second start while running starts nothing
  ASSERT_TRUE(TRaceStoreRig::serve([&polls] { return polls.load() >= 1; }));
  poll.stop();  // ends the 3-s wait at once
  EXPECT_FALSE(poll.running());
  const int after = polls.load();
  // Exactly one poll: the second start() added none, and stop() came during the first wait.
  EXPECT_EQ(after, 1);
  poll.start();
  ASSERT_TRUE(TRaceStoreRig::serve([&polls, after] { return polls.load() > after; }));
}

// A lane polling the event row through the tables while the organizer,
// another installation on the same store, publishes a run and refreshes.
TEST(RaceLanePoll, LaneSeesPublishedRunAndRefresh) {
  TRaceStoreRig rig;
  const qint64 eventID = rig.import(raceFixtureJson());
  ASSERT_GT(eventID, 0);
  auto laneHelper = rig.helper();
  auto orgHelper = rig.helper();
  TRaceEventTables lane(*laneHelper, {});
  TRecordingRaceDialog laneDialog;
  lane.setDialog(&laneDialog);
  TRaceEventTablesPorts orgPorts;
  orgPorts.now = [] { return QDateTime(QDate(2030, 1, 1), QTime(8, 0, 0)); };
  TRaceEventTables org(*orgHelper, orgPorts);
  TRecordingRaceDialog orgDialog;
  org.setDialog(&orgDialog);

  laneDialog.id = orgDialog.id = eventID;
  laneDialog.event = lane.openCloudRaceEvent(QString::number(eventID));
  ASSERT_TRUE(TRaceStoreRig::serve([&] { return laneDialog.opened; }));

  // The poll's clock: each pause lets one more poll through.
  std::atomic<int> allowed{1};
  std::atomic<int> pauses{0};
  std::mutex m;
  std::condition_variable cv;
  TRaceLanePoll poll([&lane] { lane.getNextRunID(); },
                     [&](std::chrono::milliseconds) {
                       // A pass needs pauses below allowed. At first both are 1 after one poll, so
                       // the thread blocks; raising allowed to 2 lets one poll through, and the
                       // next pause makes it 2 against 2 and blocks again. A negative allowed
                       // opens the gate and makes the pause return false.
                       std::unique_lock<std::mutex> g(m);
                       ++pauses;
                       cv.wait(g, [&] { return pauses.load() < allowed.load() || allowed.load() < 0; });
                       return allowed.load() >= 0;
                     });
  const auto nextAnswer = [&] {
    // Taken before the gate opens, or a quick answer could be missed.
    const int before = laneDialog.answers;
    {
      // Changing allowed under the lock keeps the notify from falling between the waiter's check
      // and its sleep.
      std::lock_guard<std::mutex> g(m);
      ++allowed;
    }
    cv.notify_all();
    EXPECT_TRUE(TRaceStoreRig::serve([&] { return laneDialog.answers > before; }));
    return TNextRunDecision::of(laneDialog.nextRun, laneDialog.event.get());
  };
  poll.start();
  // Opening the event gave the first answer, so the second one is the poll's.
  ASSERT_TRUE(TRaceStoreRig::serve([&] { return laneDialog.answers > 1; }));
  EXPECT_EQ(TNextRunDecision::of(laneDialog.nextRun, laneDialog.event.get()).kind, TNextRunDecision::TKind::wait);

  const qint64 run = laneDialog.event->raceRunList[1]->id;
  orgDialog.runID = run;
  org.publishRun(run);
  // The lane may poll only once the organizer's write is confirmed.
  ASSERT_TRUE(TRaceStoreRig::serve([&] { return orgDialog.prepared.has_value(); }));
  const TNextRunDecision found = nextAnswer();
  EXPECT_EQ(found.kind, TNextRunDecision::TKind::openRun);
  EXPECT_EQ(found.raceCode, "k2345");

  orgDialog.event = org.openCloudRaceEvent(QString::number(eventID), 0, true);
  ASSERT_TRUE(TRaceStoreRig::serve([&] { return orgDialog.opened; }));
  // The lane's own event was not reloaded, so the organizer's stamp is newer than the one it
  // holds.
  EXPECT_EQ(nextAnswer().kind, TNextRunDecision::TKind::refreshEvent);

  {
    // The thread sits in this test's own wait, so the gate must open before stop() joins it.
    std::lock_guard<std::mutex> g(m);
    allowed = -1;
  }
  cv.notify_all();
  poll.stop();
}

}  // namespace
