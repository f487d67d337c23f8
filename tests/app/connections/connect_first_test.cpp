// Connecting before the start on the simulated devices: which wanted
// devices are listed, the question's number and lines, the treadmill
// information, the race organiser, the answers of questions 1 and 110, and
// the start that waits for the connect run (1 -> 2 -> 0).

#include "app/connections/connect_first.h"
#include "app/shell/answer_router.h"
#include "reconnect_rig.h"

#include <gtest/gtest.h>

#include <any>

namespace {


// The tests follow a start that finds wanted devices unconnected. checkDevicesToConnectFirst
// returns true when the start has to wait, either for a question's answer or for a connect run
// already begun. Answers go through the router's rows, as registered in the constructor, and the
// hooks count the starts and holds that result. startAfterReconnectAll carries the waiting start
// through the run, which settle() drives until its condition holds.
struct TFirstRig : TReconnectRig {
  TAnswerRouter router;
  int starts = 0, holds = 0;
  bool runDisplay = false;
  QString raceCode;
  bool organizer = false;

  TFirstRig() {
    // The hooks capture this, so the rig must stay at its address. They read the fields when
    // called, so a test can change raceCode, organizer or runDisplay after construction.
    TConnectFirstHooks& h = first().hooks;
    h.startRide = [this] { ++starts; };
    h.holdPlay = [this] { ++holds; };
    h.runDisplay = [this] { return runDisplay; };
    h.eventRaceCode = [this] { return raceCode; };
    h.eventOrganizer = [this] { return organizer; };
    h.eventLaneActive = [] { return true; };
    first().registerAnswers(router);
  }
  TConnectFirst& first() { return *controller->connectFirst(); }
  // 0 means that no start is waiting for a connect run; 1 is the state from the beginning of the
  // run.
  int startAfter() const { return *controller->connectFirst()->startAfterReconnectAll; }
  // The last question's lines (the panel shows "\n" and "|" as breaks).
  QStringList lines() const { return questions.back().text.split('\n'); }
  // A yes is looked up by its code, a no by both codes. object and string are locals passed to the
  // answer, so the handler has to be called before this helper returns. A failed ASSERT leaves the
  // helper, not the test that called it.
  void answer(bool yes, int code) {
    std::any object;
    QString string;
    TAnswer a{code, code, object, string, {}, {}};
    const TAnswerRouter::THandler* row = yes ? router.yesRow(code) : router.noRow(code, code);
    ASSERT_NE(row, nullptr);
    (*row)(a);
  }
  // The slot's device connected by a reconnect of its own.
  void connected(int rider, TSlotKind kind, const QString& label) {
    store(rider, kind, label);
    reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
    // Waits for the end of the run as well as for the device, because a run still going on would
    // disturb the test's next check.
    ASSERT_TRUE(settle([&] { return core().deviceSlots.ready(rider, kind) && !state().inReconnectAll; }));
  }
};

}  // namespace

TEST(ConnectFirst, NothingWantedOrEverythingReadyAsksNothing) {
  auto owner = std::make_unique<TFirstRig>();
  TFirstRig& rig = *owner;
  // The belt is in reach but stored in no slot, so it is not wanted. After connected() it is
  // wanted but ready, and again there is nothing to ask.
  rig.add(std::make_unique<TSimHeartRateBelt>(0xAA0000000004, "Belt"));
  EXPECT_FALSE(rig.first().checkDevicesToConnectFirst(false));
  rig.connected(1, TSlotKind::bpm, kBelt);
  EXPECT_FALSE(rig.first().checkDevicesToConnectFirst(false));
  EXPECT_TRUE(rig.questions.empty());
}

TEST(ConnectFirst, TheQuestionCountsItsLinesHintIncluded) {
  struct Row {
    const char* name;
    std::function<void(TFirstRig&)> setUp;
    QString question;
    int lines;
  };
  // The line count includes the question itself: one belt gives 1 + 1 = 2, two devices 1 + 2 = 3.
  // The shifter adds a blank line and the hint, 1 + 1 + 2 = 4. The wording follows the number of
  // listed lines, so this single device is asked about in the plural.
  const Row rows[] = {
      {"one belt", [](TFirstRig& r) { r.store(1, TSlotKind::bpm, kBelt); },
       "Should I connect first the following device?", 2},
      {"belt and meter",
       [](TFirstRig& r) {
         r.store(1, TSlotKind::bpm, kBelt);
         r.store(2, TSlotKind::power, kMeter);
       },
       "Should I connect first the following devices?", 3},
      {"one shifter with its hint",
       [](TFirstRig& r) {
         r.known(TDeviceType::RPM, "Di2 [AA0000000007]")->isShimanoSensor = true;
         r.store(1, TSlotKind::rpm, "Di2 [AA0000000007]");
       },
       "Should I connect first the following devices?", 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto owner = std::make_unique<TFirstRig>();
    TFirstRig& rig = *owner;
    row.setUp(rig);
    ASSERT_TRUE(rig.first().checkDevicesToConnectFirst(false));
    ASSERT_EQ(rig.questions.size(), 1u);
    // Yes and no carry the same code here; the router tells them apart by looking in different
    // rows.
    EXPECT_EQ(rig.questions[0].yes, 1);
    EXPECT_EQ(rig.questions[0].no, 1);
    EXPECT_EQ(rig.lines().first(), row.question);
    EXPECT_EQ(rig.lines().size(), row.lines);
  }
  auto owner = std::make_unique<TFirstRig>();
  TFirstRig& rig = *owner;
  rig.known(TDeviceType::RPM, "Di2 [AA0000000007]")->isShimanoSensor = true;
  rig.store(1, TSlotKind::rpm, "Di2 [AA0000000007]");
  rig.first().checkDevicesToConnectFirst(false);
  // mid(1) skips the question line. The blank behind the label is part of the listed text.
  EXPECT_EQ(rig.lines().mid(1), (QStringList{"Shimano Di2 [AA0000000007] ", "",
                                             "Hint: please shift once to use the shimano-functionality"}));
  // The pre-search only lists (and logs the flag).
  EXPECT_TRUE(rig.logged("Found devices to connect first (1/false): Shimano Di2 [AA0000000007] "));
}

TEST(ConnectFirst, ADeviceOfBothRidersOnceAndBeltsServedOtherwiseNotAtAll) {
  auto owner = std::make_unique<TFirstRig>();
  TFirstRig& rig = *owner;
  rig.store(1, TSlotKind::trainer, kBike);
  // Both riders name the same bike, which must give one entry in the list.
  rig.store(2, TSlotKind::trainer, kBike);
  // Rider 1's ANT+ belt is matched by the receiver; rider 2's belt reads
  // over the trainer.
  rig.antReceiver.addMonitor(123);
  rig.store(1, TSlotKind::bpm, "ANT+ 123");
  // The ID has to be set before the receiver starts, and a poll round must follow before the belt
  // has an index. Without that match it would be listed like "ANT+ 77" below.
  rig.controller->antConnector()->setHRMRider1ID("ANT+ 123");
  rig.controller->antConnector()->startOrResetAntPlus();
  rig.controller->antConnector()->pollRound();
  ASSERT_TRUE(rig.controller->antConnector()->hasHRMRider1Index());
  // This flag alone keeps rider 2's belt off the list, although it is stored and not connected.
  rig.known(TDeviceType::HEARTBEAT, kBelt)->useFitnessMachine = true;
  rig.store(2, TSlotKind::bpm, kBelt);
  EXPECT_EQ(rig.first().listDevicesToConnectFirst(true), QStringList{kBike + " "});
  // An unmatched ANT+ belt is wanted.
  rig.store(2, TSlotKind::bpm, "ANT+ 77");
  // The new label replaces rider 2's belt, so the list grows from the bike alone to two entries.
  EXPECT_EQ(rig.first().listDevicesToConnectFirst(true).size(), 2);
}

TEST(ConnectFirst, TheRaceOrganiserIsNeverAskedOtherRacersConnectWithoutAQuestion) {
  auto owner = std::make_unique<TFirstRig>();
  TFirstRig& rig = *owner;
  rig.store(1, TSlotKind::bpm, kBelt);
  rig.raceCode = "R1";
  rig.organizer = true;
  // The belt is wanted and missing, but for the organiser of a race the result is still false, so
  // the start is not held up.
  EXPECT_FALSE(rig.first().checkDevicesToConnectFirst(false));
  EXPECT_TRUE(rig.logged("isEventOrganizer"));
  rig.organizer = false;
  // True does not mean that a question was put: the run has begun and the start waits for it, as
  // the three checks below show.
  EXPECT_TRUE(rig.first().checkDevicesToConnectFirst(false));
  EXPECT_TRUE(rig.questions.empty());
  EXPECT_EQ(rig.startAfter(), 1);
  EXPECT_TRUE(rig.state().inReconnectAll);
}

TEST(ConnectFirst, ATreadmillIsToldToStartAndItsAnswerStartsTheRide) {
  auto owner = std::make_unique<TFirstRig>();
  TFirstRig& rig = *owner;
  rig.add(std::make_unique<TSimFtmsTrainer>(0xAA0000000001, "Bike"));
  rig.known(TDeviceType::TRAINER, kBike)->hasTrainerServiceStandard = true;
  rig.connected(1, TSlotKind::trainer, kBike);
  // The trainer is already connected, so nothing is left to connect. The question comes from the
  // run display together with a trainer in the slot.
  rig.runDisplay = true;
  ASSERT_TRUE(rig.first().checkDevicesToConnectFirst(false));
  ASSERT_EQ(rig.questions.size(), 1u);
  // This question has a code of its own for yes and 0 for no, unlike question 1, so its answer
  // starts the ride without a connect run.
  EXPECT_EQ(rig.questions[0].yes, 110);
  EXPECT_EQ(rig.questions[0].no, 0);
  EXPECT_TRUE(rig.questions[0].text.startsWith("|Please start the treadmill so that Spindora can take over "
                                               "the control.|"));
  EXPECT_TRUE(rig.logged("Info to start treadmill first"));
  rig.answer(true, 110);
  EXPECT_EQ(rig.starts, 1);
  // Only the start check asks: the pre-search's listing does not.
  EXPECT_FALSE(rig.first().checkDevicesToConnectFirst(true));
}

TEST(ConnectFirst, YesWhenEverythingConnectedMeanwhileStartsAtOnceNoStartsAnyway) {
  auto owner = std::make_unique<TFirstRig>();
  TFirstRig& rig = *owner;
  rig.add(std::make_unique<TSimHeartRateBelt>(0xAA0000000004, "Belt"));
  rig.store(1, TSlotKind::bpm, kBelt);
  ASSERT_TRUE(rig.first().checkDevicesToConnectFirst(false));
  // The belt connects between question and answer. Yes must therefore look again: with nothing
  // left to connect it starts at once, without holding Play or leaving a start waiting.
  rig.connected(1, TSlotKind::bpm, kBelt);
  rig.answer(true, 1);
  EXPECT_EQ(rig.starts, 1);
  EXPECT_EQ(rig.holds, 0);
  EXPECT_EQ(rig.startAfter(), 0);
  // No starts anyway and asks to hide the reconnect panel under the chart.
  rig.core().requests.reconnectInfoShown = true;
  rig.answer(false, 1);
  // The counter goes on from the yes above, so 2 means one further start.
  EXPECT_EQ(rig.starts, 2);
  EXPECT_EQ(rig.core().requests.doShowReconnectInfo.load(), 2);
}

TEST(ConnectFirst, YesHoldsPlayConnectsAndTheEndOfTheRunStartsTheRideOnce) {
  auto owner = std::make_unique<TFirstRig>();
  TFirstRig& rig = *owner;
  TSimHeartRateBelt* belt = rig.add(std::make_unique<TSimHeartRateBelt>(0xAA0000000004, "Belt"));
  // The belt is out of reach for 3 s when Play asks.
  belt->setOutOfReach(rig.clock.nowMs(), rig.clock.nowMs() + 3000);
  rig.store(1, TSlotKind::bpm, kBelt);
  ASSERT_TRUE(rig.first().checkDevicesToConnectFirst(false));
  rig.answer(true, 1);
  EXPECT_EQ(rig.holds, 1);
  EXPECT_EQ(rig.startAfter(), 1);
  EXPECT_TRUE(rig.state().inReconnectAll);
  EXPECT_EQ(rig.core().requests.doShowReconnectInfo.load(), 1);
  // The worker waits while the run goes on.
  rig.settle([] { return false; }, 5);
  EXPECT_EQ(rig.starts, 0);
  ASSERT_TRUE(rig.settle([&] { return rig.starts > 0; }));
  EXPECT_TRUE(rig.logged("Prepare start Training after found all connections (finish BLETimer)"));
  EXPECT_TRUE(rig.logged("Start Training after found all connections (finish BLETimer)"));
  EXPECT_TRUE(rig.core().deviceSlots.ready(1, TSlotKind::bpm));
  EXPECT_EQ(rig.startAfter(), 0);
  // The same wait after the start shows that the finished run does not start the ride a second
  // time.
  rig.settle([] { return false; }, 5);
  EXPECT_EQ(rig.starts, 1);
}

TEST(ConnectFirst, ARunThatCannotStartLetsTheRideGoInsteadOfWaitingForever) {
  auto owner = std::make_unique<TFirstRig>();
  TFirstRig& rig = *owner;
  rig.store(1, TSlotKind::bpm, kBelt);
  // With the adapter off the run cannot begin, so no end of a run would ever release the waiting
  // start. It has to be let go another way, and startAfter must return to 0.
  rig.sim.setAdapterState(TBleAdapterState::off);
  // Called directly, without question or answer, so the one start counted can come from nothing
  // but the failed run.
  rig.first().connectAllDevicesFirst();
  rig.settle([&] { return rig.starts > 0; }, 60);
  EXPECT_EQ(rig.starts, 1);
  EXPECT_EQ(rig.startAfter(), 0);
}
