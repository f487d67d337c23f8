// The queue and the Bluetooth service thread: order, pacing of writes,
// failure handling and the removal of a device's entries.

#include "ble_fakes.h"
#include "device_test_basics.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_service.h"
#include "platform/ble/sim_peripherals.h"

#include <QThread>
#include <future>
#include <gtest/gtest.h>

namespace {

using TKind = IBluetoothLETrainer::TWriterKind;

// Most tests call drain(), which works off the queue without the worker being started, so the
// order is fixed and no locks are needed. Tests about blocking or removal during work use
// startWork() and the real thread.
class QueueTest : public ::testing::Test {
protected:
  // The second collaborator is the route stepper. It is null here, so a test that queues a route
  // check has to build its own service.
  QueueTest() : service(clock, {&connections, nullptr, &sendLogs}) {}

  void notify(TBleDevice* sender, const QString& id, int n) {
    // The single value byte serves as the entry's number, which order() reads back. It is cast to
    // quint8 there because char may be signed.
    service.readValue(sender, id, HR_MEASUREMENT_CHARACTERISTIC, "name", 0, QByteArray(1, char(n)), true);
  }
  // The order in which the fakes saw the entries: "id:n" or "W:n".
  QStringList order() const {
    QStringList r;
    for (const auto& p : connections.processed()) r << p.identifier + ":" + QString::number(quint8(p.value[0]));
    return r;
  }

  TLogCapture log;
  TManualBleClock clock;
  TFakeConnections connections;
  TFakeSendLogs sendLogs;
  // Declared after the clock and the fakes it is given, so that it is built after them and
  // destroyed before them.
  TBluetoothLEService service;
  TSimHeartRateBelt belt{0x1, "Belt"};
  TSimPowerMeter meter{0x2, "Meter"};
};

TEST_F(QueueTest, NotificationsAndWritesOfTwoDevicesKeepTheirArrivalOrder) {
  TFakeWriter trainer(TKind::trainer, bpWriteNoResponse);
  QStringList seen;
  // Notifications and writes end up in different fakes. Both hooks append to one list, which alone
  // shows how the two kinds were interleaved.
  connections.onProcess = [&](const TProcessed& p) { seen << p.identifier + ":" + QString::number(quint8(p.value[0])); };
  trainer.onWrite = [&] { seen << "W:" + QString::number(quint8(trainer.writeCharacteristic()->value()[0])); };
  QStringList expected;
  for (int i = 0; i < 30; ++i) {
    switch (i % 3) {
      case 0: notify(&belt, "BELT", i); expected << "BELT:" + QString::number(i); break;
      case 1: notify(&meter, "METER", i); expected << "METER:" + QString::number(i); break;
      default: service.writeValue(QByteArray(1, char(i)), true, &trainer); expected << "W:" + QString::number(i);
    }
  }
  service.drain();
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(service.list().count(), 0);
}

// The processor is held inside the first entry by a future while two threads append. If the
// queue's lock were held during processing, the appending would hang here.
TEST_F(QueueTest, ASlowProcessorNeverBlocksTheProducers) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> inFirst{false};
  connections.onProcess = [&](const TProcessed& p) {
    if (p.value[0] == 0) {
      inFirst = true;
      released.wait();
    }
  };
  service.startWork();
  notify(&belt, "BELT", 0);
  // Appending may only start once the worker is inside entry 0. Otherwise the count of 101 below
  // would depend on timing.
  ASSERT_TRUE(TMainThread::waitFor([&] { return inFirst.load(); }, kLongWait));
  // The worker is stuck in the first entry; appending from here and from a
  // platform-like thread returns at once.
  std::thread producer([&] {
    for (int i = 1; i <= 50; ++i) notify(&meter, "METER", i);
  });
  for (int i = 51; i <= 100; ++i) notify(&belt, "BELT", i);
  producer.join();
  // 1 entry in work, 50 from the producer thread and 50 from this one. An entry leaves the list
  // after its processing, not when it is taken.
  EXPECT_EQ(service.list().count(), 101) << "the entry in work stays at the head";
  EXPECT_EQ(connections.processedCount(), 0);
  release.set_value();
  ASSERT_TRUE(TMainThread::waitFor([&] { return connections.processedCount() == 101; }, kLongWait));
  service.stop();
  const QStringList seen = order();
  EXPECT_EQ(seen.first(), "BELT:0");
  // Each producer's own entries keep their order.
  int lastMeter = 0, lastBelt = 50;
  // How the two producers interleave is up to the scheduler, so only the order within each is
  // checked. The exchange compares a number with its predecessor and stores it for the next round.
  for (const QString& s : seen.mid(1)) {
    const int n = s.section(':', 1).toInt();
    if (s.startsWith("METER")) EXPECT_GT(n, std::exchange(lastMeter, n));
    else EXPECT_GT(n, std::exchange(lastBelt, n));
  }
}

// Two commands to one device: the second waits for the first's write result.
TEST_F(QueueTest, WritePacingTable) {
  struct Row {
    const char* name;
    TKind kind;
    TBleProperties props;
    // Passed on as the second argument of writeValue. When false, the write does not make the next
    // one wait.
    bool setWritePossible;
    int maxWaitLoops;
    int resultAfterPolls;  // -1: the device never confirms
    // Sleeps counted over both commands. The first finds the flag set and goes out at once, so all
    // of them belong to the second.
    int expectedPolls;
    bool ignoreLogged;
  };
  const std::vector<Row> rows = {
      {"confirmed after 3 polls", TKind::trainer, bpWrite, true, 20, 3, 3, false},
      {"never confirmed", TKind::trainer, bpWrite, true, 20, -1, 20, true},
      {"BLE-Wait 2 s, never confirmed", TKind::trainer, bpWrite, true, 40, -1, 40, true},
      {"BLE-Wait 0", TKind::trainer, bpWrite, true, 0, -1, 0, false},
      {"write without response", TKind::trainer, bpWriteNoResponse, true, 20, -1, 0, false},
      {"both write types, no wait asked", TKind::trainer, bpWrite | bpWriteNoResponse, false, 20, -1, 0, false},
      {"power device confirmed after 1 poll", TKind::power, bpWrite, true, 20, 1, 1, false},
      {"power device never confirmed", TKind::power, bpWrite, true, 20, -1, 20, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clock, trail, queue and writer are new for each row, so poll counts and the flag start
    // afresh. The log belongs to the fixture and is cleared by hand below.
    TManualBleClock rowClock;
    TFakeSendLogs trail;
    TBluetoothLEService queue(rowClock, {&connections, nullptr, &trail});
    queue.bleMaxWaitLoops = row.maxWaitLoops;
    TFakeWriter writer(row.kind, row.props);
    // Plays the device's confirmation: the flag is set during the given poll, which ends the wait.
    // With -1 it never matches, and the wait runs into its limit.
    rowClock.setSleepHook([&](int polls) {
      if (polls == row.resultAfterPolls) writer.nextWritePossible() = true;  // the write result
    });
    log.clear();
    // A confirmed write clears nextWritePossible and the next command polls until it is set again
    // or the loops run out. With 0 loops, a write without response or no wait asked, the flag
    // stays set and nothing polls.
    queue.writeValue(QByteArray::fromHex("0500C8"), row.setWritePossible, &writer);
    queue.writeValue(QByteArray::fromHex("0500FA"), row.setWritePossible, &writer);
    queue.drain();
    EXPECT_EQ(rowClock.sleepCount(), row.expectedPolls);
    ASSERT_EQ(writer.written.size(), 2u) << "the second command is written in any case";
    EXPECT_EQ(writer.written[1], QByteArray::fromHex("0500FA"));
    const bool power = row.kind == TKind::power;
    EXPECT_EQ(log.has(power ? "ignore next write possible (power)" : "ignore next write possible"), row.ignoreLogged);
    // The trail is written only when a wait takes place: start, then the line about ignoring if
    // the limit was reached, then end.
    if (row.expectedPolls > 0) {
      const QString prefix = power ? "Wait for nextWritePossible (power): " : "Wait for nextWritePossible: ";
      QStringList expected{prefix + "start"};
      if (row.ignoreLogged)
        expected << (power ? "Wait for nextWritePossible(power): ignore next write possible"
                           : "Wait for nextWritePossible: ignore next write possible");
      expected << prefix + "end";
      EXPECT_EQ(trail.trail(), expected);
    } else {
      EXPECT_TRUE(trail.trail().isEmpty());
    }
    // Only trainers keep the text of the last write, with index and decimal value of each byte: 05
    // 00 FA becomes 5, 0 and 250.
    EXPECT_EQ(writer.lastWriteStr(), power ? QString() : QString("[0] 5 [1] 0 [2] 250"));
  }
}

// The limit is checked after a sleep, so a flag that is already cleared costs one poll even with 0
// loops. The flag is then set and the command goes out, so lowering the setting during a ride
// cannot leave the queue stuck.
TEST_F(QueueTest, AWaitStartedWithZeroLoopsPollsOnceThenWrites) {
  service.bleMaxWaitLoops = 0;
  TFakeWriter writer(TKind::trainer, bpWrite);
  writer.nextWritePossible() = false;  // a write of before the setting changed
  service.writeValue(QByteArray::fromHex("07"), true, &writer);
  service.drain();
  EXPECT_EQ(clock.sleepCount(), 1);
  EXPECT_TRUE(log.has("ignore next write possible"));
  EXPECT_TRUE(writer.nextWritePossible()) << "0 loops never clear the flag again";
  EXPECT_EQ(writer.written.size(), 1u);
}

// Three reasons to drop a command: no characteristic, a characteristic that can only be read or
// notify, and no writer at all. The entries still leave the queue, and the flag stays set so that
// no later command waits for a result that cannot come.
TEST_F(QueueTest, WritesWithoutAUsableCharacteristicAreDroppedSilently) {
  TFakeWriter missing(TKind::trainer, bpWrite);
  missing.hasCharact = false;
  TFakeWriter readOnly(TKind::power, bpRead | bpNotify);
  service.writeValue(QByteArray::fromHex("07"), true, &missing);
  service.writeValue(QByteArray::fromHex("07"), true, &readOnly);
  service.writeValue(QByteArray::fromHex("07"), true, nullptr);
  service.drain();
  EXPECT_TRUE(missing.written.empty());
  EXPECT_TRUE(readOnly.written.empty());
  EXPECT_TRUE(readOnly.nextWritePossible());
  EXPECT_TRUE(log.lines().isEmpty());
  EXPECT_EQ(service.list().count(), 0);
}

TEST_F(QueueTest, InitialisationWritesNeverWaitAndOnlyTrainersTakeThem) {
  TFakeWriter trainer(TKind::trainer, bpWrite);
  // A normal write would have to wait with this flag, as in the test above. The initialisation
  // write goes out without a sleep and leaves the flag as it was.
  trainer.nextWritePossible() = false;
  TFakeWriter power(TKind::power, bpWrite, "TBluetoothLEPower");
  service.writeValueInit(QByteArray::fromHex("00"), true, &trainer);
  service.writeValueInit(QByteArray::fromHex("00"), true, &power);
  service.drain();
  EXPECT_EQ(clock.sleepCount(), 0);
  ASSERT_EQ(trainer.writtenInit.size(), 1u);
  EXPECT_TRUE(log.has("execute write (Init)"));
  EXPECT_FALSE(trainer.nextWritePossible());
  EXPECT_TRUE(power.writtenInit.empty());
  EXPECT_TRUE(log.has("BluetoothLEService.Queue-entry 0 but TBluetoothLEPower instead of TBluetoothLETrainer/TBluetoothLEPower"));
  EXPECT_EQ(sendLogs.sent(), QStringList{"(ClassCastException)"});
}

// Each wrong entry is logged, but the logs are sent only for the first one, so a repeated mistake
// does not send them again and again. The entry is removed without a write.
TEST_F(QueueTest, AWrongObjectSendsTheLogsOncePerRun) {
  TFakeWriter other(TKind::other, bpWrite, "TBluetoothLEHeartbeat");
  service.writeValue(QByteArray::fromHex("07"), true, &other);
  service.writeValue(QByteArray::fromHex("07"), true, &other);
  service.drain();
  EXPECT_EQ(log.count("BluetoothLEService.Queue-entry 0 but TBluetoothLEHeartbeat instead of TBluetoothLETrainer"), 2);
  EXPECT_EQ(sendLogs.sent(), QStringList{"(ClassCastException)"});
  EXPECT_TRUE(other.written.empty());
}

// A notification and a route check throw one after the other, and the third entry must still be
// processed. An exception that left the work loop would end the worker and with it all later data
// and commands.
TEST_F(QueueTest, AFailingEntryIsLoggedAndTheNextOneRuns) {
  connections.onProcess = [](const TProcessed& p) {
    if (p.value[0] == 1) throw std::runtime_error("bad record");
  };
  struct TRoute : IRouteStepper {
    void setCurrentGPXStep(TDateTime) override { throw std::runtime_error("no route"); }
  } route;
  TBluetoothLEService queue(clock, {&connections, &route, &sendLogs});
  queue.readValue(&belt, "BELT", HR_MEASUREMENT_CHARACTERISTIC, "HR", 0, QByteArray(1, 1), true);
  queue.addGpxCheck();
  queue.readValue(&belt, "BELT", QUuid(), "", 0, QByteArray(1, 2), true);
  queue.drain();
  EXPECT_TRUE(log.has("Can´t process processBLECharacteristicRead for BELT/{00002A37-0000-1000-8000-00805F9B34FB}/HR/0: bad record"));
  EXPECT_TRUE(log.has("Can´t execute: no route 2 false"));
  // The fake records an entry only after its hook has returned, so the one that threw is missing
  // from the count.
  ASSERT_EQ(connections.processedCount(), 1);
  EXPECT_EQ(connections.processed()[0].value, QByteArray(1, 2));
  EXPECT_EQ(queue.list().count(), 0);
}

// Writing the trail is secondary: each of its three calls (start, ignore, end) throws, is caught
// and logged with its number, and the command is still written.
TEST_F(QueueTest, AFailingTrailNeverStopsTheWait) {
  sendLogs.throwOnEntry = true;
  TFakeWriter writer(TKind::trainer, bpWrite);
  writer.nextWritePossible() = false;
  service.writeValue(QByteArray::fromHex("07"), true, &writer);
  service.drain();
  EXPECT_EQ(log.starting("can´t use addSendLogsInfo"),
            (QStringList{"can´t use addSendLogsInfo (0): trail full", "can´t use addSendLogsInfo (1): trail full",
                         "can´t use addSendLogsInfo (2): trail full"}));
  EXPECT_EQ(writer.written.size(), 1u);
}

// The entry takes its time when it is queued, not when it is processed. Cadence and standstill are
// judged by this time, so a busy queue must not shift it.
TEST_F(QueueTest, NotificationEntriesCarryTheClockTimeOfArrival) {
  TDateTime seen = 0;
  struct TDated : TFakeConnections {
    TDateTime* out;
    void processBLECharacteristicRead(const TBleNotification& n) override {
      *out = n.date();
      TFakeConnections::processBLECharacteristicRead(n);
    }
  } dated;
  dated.out = &seen;
  TBluetoothLEService queue(clock, {&dated, nullptr, nullptr});
  const qint64 arrival = clock.nowMs();
  queue.readValue(&belt, "BELT", QUuid(), "", 3, QByteArray(1, 0), false);
  // Five seconds pass between arrival and processing. A date taken during processing would be 5000
  // ms too late.
  clock.advance(5000);
  queue.drain();
  EXPECT_EQ(TDateTimeUtils::toQDateTime(seen).toMSecsSinceEpoch(), arrival);
  EXPECT_EQ(dated.processed()[0].status, 3);
  EXPECT_FALSE(dated.processed()[0].success);
}

// An entry belongs to the trainer either as a notification, by its sender, or as a write, by its
// writer. Entries 1, 3, 5 and 6 go, while 2, 4 and 7 stay in their order.
TEST_F(QueueTest, RemovingATrainersEntriesKeepsTheOthersInOrder) {
  TFakeWriter trainer(TKind::trainer, bpWrite);
  TFakeWriter power(TKind::power, bpWrite);
  notify(&belt, "TRAINER", 1);  // the trainer's own notifications
  service.writeValue(QByteArray(1, 2), false, &power);
  service.writeValue(QByteArray(1, 3), false, &trainer);
  notify(&meter, "METER", 4);
  service.writeValueInit(QByteArray(1, 5), false, &trainer);
  notify(&belt, "TRAINER", 6);
  notify(&meter, "METER", 7);
  EXPECT_EQ(service.removeForTrainer(&belt, &trainer), 4);
  // In describe() a write shows as 0 with an empty identifier, a notification as 1 with the
  // sender's.
  EXPECT_EQ(service.list().describe(), (QStringList{"0 ", "1 METER", "1 METER"}));
  EXPECT_EQ(service.removeForSender(&meter), 2);
  EXPECT_EQ(service.list().describe(), QStringList{"0 "});
}

// Entries point to their device, so removal has to wait for the one in work. Once it returns, the
// worker no longer handles an entry of this sender.
TEST_F(QueueTest, RemovalLeavesTheEntryInWorkAndWaitsUntilItIsDone) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> inWork{false};
  connections.onProcess = [&](const TProcessed& p) {
    if (p.value[0] == 1) {
      inWork = true;
      released.wait();
    }
  };
  service.startWork();
  notify(&belt, "BELT", 1);
  ASSERT_TRUE(TMainThread::waitFor([&] { return inWork.load(); }, kLongWait));
  notify(&belt, "BELT", 2);
  notify(&meter, "METER", 3);
  std::atomic<bool> removalReturned{false};
  std::atomic<int> removed{-1};
  // Removal needs a thread of its own, because it blocks until the release below, which this
  // thread has to give.
  std::thread remover([&] {
    removed = service.removeForSender(&belt);
    removalReturned = true;
  });
  // The pending entry goes at once; the one in work stays, and the removal
  // cannot return before it is finished.
  ASSERT_TRUE(TMainThread::waitFor([&] { return service.list().count() == 2; }, kLongWait));
  EXPECT_FALSE(removalReturned.load());
  EXPECT_EQ(service.list().describe(), (QStringList{"1 BELT", "1 METER"}));
  release.set_value();
  remover.join();
  // Only the pending entry counts as removed. The one in work was finished normally, as the final
  // order shows.
  EXPECT_EQ(removed.load(), 1);
  ASSERT_TRUE(TMainThread::waitFor([&] { return connections.processedCount() == 2; }, kLongWait));
  EXPECT_EQ(order(), (QStringList{"BELT:1", "METER:3"}));
}

// The call comes from the very entry it would wait for, so waiting would never end. It removes the
// pending BELT:2 and returns, and the entry in work is completed.
TEST_F(QueueTest, RemovalFromInsideTheWorkDoesNotWaitForItself) {
  connections.onProcess = [&](const TProcessed& p) {
    if (p.value[0] == 1) service.removeForSender(&belt);
  };
  notify(&belt, "BELT", 1);
  notify(&belt, "BELT", 2);
  notify(&meter, "METER", 3);
  service.drain();
  EXPECT_EQ(order(), (QStringList{"BELT:1", "METER:3"}));
}

TEST_F(QueueTest, EntriesWaitUntilTheWorkerStartsAndStartingTwiceIsHarmless) {
  notify(&belt, "BELT", 1);
  EXPECT_FALSE(service.started());
  service.startWork();
  service.startWork();
  ASSERT_TRUE(TMainThread::waitFor([&] { return connections.processedCount() == 1; }, kLongWait));
  // After stop() the service still accepts entries, but they stay in the list, just like those
  // queued before the start.
  service.stop();
  notify(&belt, "BELT", 2);
  EXPECT_EQ(service.list().count(), 1) << "a stopped worker takes nothing";
}

}  // namespace
