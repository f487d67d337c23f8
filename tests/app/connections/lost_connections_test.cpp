// Lost connections on the simulated devices: which losses count (a dropped
// link, 5 s of silence, a set-up device, once per slot), what the slot, the
// grid and the "Reconnect Some" button show, the automatic reconnect during
// a ride, and Reconnect Some with none, one or two devices not answering.

#include "app/connections/slot_worker_rows.h"
#include "devices/bluetooth_le_heartbeat.h"
#include "devices/bluetooth_le_power.h"
#include "devices/local_time.h"
#include "reconnect_rig.h"

#include <gtest/gtest.h>

namespace {


struct TLossRig : TReconnectRig {
  explicit TLossRig(bool strict = false) : TReconnectRig(strict) {}
  TSimHeartRateBelt* belt = add(std::make_unique<TSimHeartRateBelt>(0xAA0000000004, "Belt"));

  // The slot's stored device is found and connected by a reconnect.
  void connected(int rider, TSlotKind kind, const QString& label) {
    store(rider, kind, label);
    reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
    // The driver's own "connected" reaches the label through a hand-over: a
    // loss reported before it would be overwritten by it.
    ASSERT_TRUE(settle([&] {
      return hasDevice(rider, kind) && !state().inReconnectAll &&
             status(rider, kind).startsWith("connected");
    }));
    state().bpm1LastCon = TLocalTime::dateOf(clock.nowMs());
  }
  // The link of p drops as the backend reports it.
  void drop(TSimPeripheral* p) {
    p->faults.disconnectAtMs = clock.nowMs();
    sim.tick();
  }
  TRiderGridCell cell(int rider, TRiderGrid::TColumn column) {
    return (rider == 1 ? grid1 : grid2).get(column, TRiderGrid::current);
  }
};

}  // namespace

TEST(LostConnections, ABeltLostOutsideARideOffersReconnectSome) {
  auto rigOwner = std::make_unique<TLossRig>();
  TLossRig& rig = *rigOwner;
  rig.connected(1, TSlotKind::bpm, kBelt);
  rig.drop(rig.belt);
  const auto status = rig.labels.pending(TDeviceSlots::controls(1, TSlotKind::bpm).statusLabel);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text.section('/', 0, 0), "disconnected");
  EXPECT_EQ(status->color, 0xFFA95DE4u);
  EXPECT_EQ(rig.cell(1, TRiderGrid::heartRate).textX, "-");
  EXPECT_EQ(rig.cell(1, TRiderGrid::heartRate).color, qint64(TRiderGrid::kLightGray));
  EXPECT_EQ(rig.text("btReconnectSome"), "Click for reconnect some (0/0/1/0)");
  EXPECT_EQ(rig.state().updateConnectBPMDevices, 1);
  // The worker shows the button in bold 0xFFA95DE4 (once: the request lasts).
  QList<bool> shown;
  rig.lost().showButton = [&shown](bool show) { shown << show; };
  EXPECT_EQ(rig.core().requests.doShowReconnectSome, 1);
  rig.lost().showReconnectSomeButton(true);
  const auto look = rig.labels.pending("btReconnectSome");
  ASSERT_TRUE(look);
  EXPECT_TRUE(look->style.bold);
  EXPECT_EQ(look->color, 0xFFA95DE4u);
  EXPECT_EQ(look->text, "Click for reconnect some (0/0/1/0)");
  rig.worker.riderDisplayTimer();
  rig.worker.riderDisplayTimer();
  EXPECT_EQ(shown, QList<bool>{true});
  // A second event for the same slot counts nothing more.
  rig.lost().checkLastCon(nullptr, -1);
  EXPECT_EQ(rig.state().updateConnectBPMDevices, 1);
}

TEST(LostConnections, OnlySilenceBeyondFiveSecondsAndFinishedDevicesCount) {
  auto rigOwner = std::make_unique<TLossRig>();
  TLossRig& rig = *rigOwner;
  const TDateTime last = TLocalTime::dateOf(rig.clock.nowMs());
  // A device still in its set-up changes nothing.
  rig.store(1, TSlotKind::bpm, kBelt);
  rig.sim.startScan(1000, {});
  rig.manager().addDiscovered(rig.belt);
  {
    auto h = std::make_unique<TBluetoothLEHeartbeat>(&rig.manager(), "AA0000000004",
                                                     TDeviceSlots::controls(1, TSlotKind::bpm).statusLabel,
                                                     rig.core().deviceSlots.statusSink(), TProvider::STANDARD);
    rig.core().deviceSlots.setDevice(1, TSlotKind::bpm, std::move(h));
  }
  rig.state().bpm1LastCon = last;
  rig.lost().checkLastCon(nullptr, -1);
  EXPECT_EQ(rig.state().isReconnectSome(), 0);
  // Finished: 5,000 ms of silence are not yet a loss, 5,001 ms are.
  {
    const auto lock = rig.core().deviceSlots.readLock();
    rig.core().deviceSlots.device(1, TSlotKind::bpm)->finishedInitialisation = true;
  }
  rig.lost().checkLastCon(nullptr, last + 5000.0 / TDateTimeUtils::kMsecsPerDay);
  EXPECT_EQ(rig.state().isReconnectSome(), 0);
  rig.lost().checkLastCon(nullptr, last + 5001.0 / TDateTimeUtils::kMsecsPerDay);
  EXPECT_EQ(rig.state().updateConnectBPMDevices, 1);
}

// On the simulated backend's kind rules and on QtBluetooth's, where the
// dropped link's GATT objects work again only on a discovered new link, and
// a request that waits for an answer that never comes costs a time-out.
TEST(LostConnections, DuringARideAnAnsweringBeltIsResumedWithoutASearch) {
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "kind");
    auto rigOwner = std::make_unique<TLossRig>(strict);
    TLossRig& rig = *rigOwner;
    rig.connected(1, TSlotKind::bpm, kBelt);
    rig.rideRunning = true;
    const qint64 droppedAt = rig.clock.nowMs();
    rig.drop(rig.belt);
    // The loss starts the reconnect at once; the belt answers.
    ASSERT_TRUE(rig.settle([&] { return rig.logged("start finishConnectionsReconnect for Finish Reconnect Some!"); }));
    EXPECT_TRUE(rig.logged("AutoReconnect active"));
    EXPECT_EQ(rig.statusWord(1, TSlotKind::bpm), "reconnected");
    EXPECT_TRUE(rig.hasDevice(1, TSlotKind::bpm));
    EXPECT_FALSE(rig.logged("Try to reestablish a connection to " + kBelt + " \n"));
    EXPECT_TRUE(rig.services().isEmpty());
    EXPECT_EQ(rig.state().isReconnectSome(), 0);
    EXPECT_FALSE(rig.logged("Can´t reconnect BPM1"));
    // Within one discovery period of the drop.
    EXPECT_LT(rig.clock.nowMs() - droppedAt, rig.manager().discoveryMs + rig.manager().discoveryMsWait);
  }
}

// The maker's name answered after the loss (a read asked for before the link
// dropped) is put before the slot's label: the belt is still the lost one.
TEST(LostConnections, ALostBeltRenamedByItsMakerIsStillReconnectedBySome) {
  for (bool away : {false, true}) {
    SCOPED_TRACE(away);
    auto rigOwner = std::make_unique<TLossRig>();
    TLossRig& rig = *rigOwner;
    rig.connected(1, TSlotKind::bpm, kBelt);
    rig.drop(rig.belt);
    ASSERT_EQ(rig.state().isReconnectSome(), 1);
    const TControlId name = TDeviceSlots::controls(1, TSlotKind::bpm).nameLabel;
    rig.labels.addNewElement(name, "SimHeart " + kBelt);
    const qint64 now = rig.clock.nowMs();
    if (away) rig.belt->setOutOfReach(now, now + 3600000);
    rig.lost().btReconnectSomeClick(TConnectionButtons::kReconnectSome);
    ASSERT_TRUE(rig.settle([&] {
      return rig.logged("start finishConnectionsReconnect for Finish Reconnect Some!") || rig.periods().bleTimerEnabled();
    }));
    if (!away) {
      EXPECT_TRUE(rig.settle([&] { return rig.statusWord(1, TSlotKind::bpm) == "reconnected"; }))
          << rig.status(1, TSlotKind::bpm).toStdString();
      EXPECT_EQ(rig.state().isReconnectSome(), 0);
      EXPECT_TRUE(rig.infos.isEmpty());
      continue;
    }
    ASSERT_EQ(rig.infos.size(), 1) << rig.logLines.join("\n").toStdString();
    EXPECT_TRUE(rig.infos[0].contains("Belt [AA0000000004] \n")) << rig.infos[0].toStdString();
    EXPECT_FALSE(rig.hasDevice(1, TSlotKind::bpm));
  }
}

TEST(LostConnections, ReconnectSomeSearchesOnlyWhatDoesNotAnswer) {
  struct Row {
    int away;  // devices out of reach
    const char* end;
  };
  std::vector<std::pair<Row, bool>> cases;  // each row on the kind rules and the strict ones
  for (const Row row : {Row{0, "Finish Reconnect Some!"}, Row{1, "one"}, Row{2, "all"}})
    for (const bool strict : {false, true}) cases.push_back({row, strict});
  for (const auto& [row, strict] : cases) {
    SCOPED_TRACE(std::to_string(row.away) + (strict ? " strict" : " kind"));
    auto rigOwner = std::make_unique<TLossRig>(strict);
    TLossRig& rig = *rigOwner;
    auto* cadence = rig.add(std::make_unique<TSimCscSensor>(0xAA0000000005, "Cadence"));
    rig.store(1, TSlotKind::rpm, "Cadence [AA0000000005]");
    rig.connected(1, TSlotKind::bpm, kBelt);
    // The same Reconnect All connects the cadence sensor, not always before
    // the belt: a link dropped before its set-up ended is no loss.
    ASSERT_TRUE(rig.settle([&] {
      const auto lock = rig.core().deviceSlots.readLock();
      return rig.core().deviceSlots.ready(1, TSlotKind::rpm);
    }));
    // A value still queued from before the drop would count as the sensor
    // answering again: every notification sent so far is processed first.
    ASSERT_TRUE(TMainThread::waitFor([&] { return rig.controller->service().list().count() == 0; },
                                     std::chrono::seconds(30)));
    rig.state().rpm1LastCon = TLocalTime::dateOf(rig.clock.nowMs());
    // Both links drop in one tick: a tick between them would let the sensor
    // send a value that is processed after its own drop, as if it answered.
    rig.belt->faults.disconnectAtMs = rig.clock.nowMs();
    rig.drop(cadence);
    ASSERT_EQ(rig.state().isReconnectSome(), 2);
    const qint64 now = rig.clock.nowMs();
    if (row.away >= 1) rig.belt->setOutOfReach(now, now + 3600000);
    if (row.away >= 2) cadence->setOutOfReach(now, now + 3600000);
    const int clears = rig.logClears;
    rig.lost().btReconnectSomeClick(TConnectionButtons::kReconnectSome);
    ASSERT_TRUE(rig.settle([&] {
      return rig.logged("start finishConnectionsReconnect for Finish Reconnect Some!") || rig.periods().bleTimerEnabled();
    }));
    if (row.away == 0) {
      // The run's end may be logged before the second device's status arrives.
      EXPECT_TRUE(rig.settle([&] {
        return rig.statusWord(1, TSlotKind::bpm) == "reconnected" && rig.statusWord(1, TSlotKind::rpm) == "reconnected";
      })) << rig.status(1, TSlotKind::bpm).toStdString() << " " << rig.status(1, TSlotKind::rpm).toStdString();
      EXPECT_TRUE(rig.infos.isEmpty());
      continue;
    }
    ASSERT_EQ(rig.infos.size(), 1) << rig.logLines.join("\n").toStdString();
    // The names may carry the makers the devices reported meanwhile.
    EXPECT_TRUE(rig.infos[0].startsWith("Try to reestablish a connection to\n\n")) << rig.infos[0].toStdString();
    EXPECT_TRUE(rig.infos[0].contains("Belt [AA0000000004] \n"));
    EXPECT_EQ(rig.infos[0].contains("Cadence [AA0000000005] \n"), row.away == 2);
    EXPECT_FALSE(rig.hasDevice(1, TSlotKind::bpm));
    if (row.away == 1) {
      // Only the belt's slot searches, through its own button.
      EXPECT_EQ(rig.services(), (QList<QUuid>{HR_SERVICE}));
      EXPECT_EQ(rig.core().buttons.tag("btConnectionsBPM1Reconnect"), "Stop Reconnect");
      EXPECT_TRUE(rig.hasDevice(1, TSlotKind::rpm));
    } else {
      // Both are freed and searched by Reconnect All, the log kept.
      EXPECT_EQ(rig.services(), (QList<QUuid>{RPM_SERVICE, HR_SERVICE}));
      EXPECT_TRUE(rig.logged("btConnectionsReconnectAll 2"));
      EXPECT_EQ(rig.logClears, clears);
    }
  }
}

TEST(LostConnections, ALostPowerMeterKeepsThePowerCellWhileThePowerIISlotDelivers) {
  for (bool second : {true, false}) {
    SCOPED_TRACE(second);
    auto rigOwner = std::make_unique<TLossRig>();
    TLossRig& rig = *rigOwner;
    auto* meter = rig.add(std::make_unique<TSimPowerMeter>(0xAA0000000003, "Meter"));
    auto* meter2 = rig.add(std::make_unique<TSimPowerMeter>(0xAA0000000008, "Meter2"));
    rig.store(1, TSlotKind::power, kMeter);
    if (second) rig.store(1, TSlotKind::powerII, "Meter2 [AA0000000008]");
    rig.reconnect().btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
    ASSERT_TRUE(rig.settle([&] {
      const auto lock = rig.core().deviceSlots.readLock();
      return !rig.state().inReconnectAll && rig.core().deviceSlots.ready(1, TSlotKind::power);
    }));
    (void)meter2;
    TRiderGridCell watt("230", TRiderGrid::kWhite);
    watt.value = 230;
    // Every notification sent so far is processed before the link drops.
    ASSERT_TRUE(TMainThread::waitFor([&] { return rig.controller->service().list().count() == 0; },
                                     std::chrono::seconds(30)));
    rig.grid1.set(TRiderGrid::power, TRiderGrid::current, watt);
    rig.drop(meter);
    // Power II may deliver a value of its own meanwhile; only a lost
    // meter without one empties the cell.
    if (second) EXPECT_NE(rig.cell(1, TRiderGrid::power).textX, "-");
    else EXPECT_EQ(rig.cell(1, TRiderGrid::power).textX, "-");
    // The power cell keeps its colour either way.
    EXPECT_EQ(rig.cell(1, TRiderGrid::power).color, qint64(TRiderGrid::kWhite));
    if (second) {
      // Power II's next value is processed: the lost meter stays counted.
      rig.clock.advance(1000);
      rig.sim.tick();
      ASSERT_TRUE(TMainThread::waitFor(
          [&] { return rig.controller->service().list().count() == 0; }, std::chrono::seconds(30)));
    }
    EXPECT_EQ(rig.state().updateConnectPowerDevices, 1) << rig.logLines.join("\n").toStdString();
  }
}

TEST(LostConnections, ShowRequestsAreMadeOnlyWhenTheyChangeWhatIsShown) {
  TSlotRequests requests;
  requests.setShowReconnectSome(false);
  EXPECT_EQ(requests.doShowReconnectSome, 0);
  requests.setShowReconnectSome(true);
  EXPECT_EQ(requests.doShowReconnectSome, 1);
  requests.reconnectSomeShown = true;
  requests.setShowReconnectSome(true);
  EXPECT_EQ(requests.doShowReconnectSome, 1);
  requests.setShowReconnectSome(false);
  EXPECT_EQ(requests.doShowReconnectSome, 2);
}
