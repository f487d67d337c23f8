// Di2 gear reports with their tooth counts, D-Fly buttons and click remotes
// (short and long forms, with the 300 ms debounce).

#include "devices/bluetooth_le_rpm.h"
#include "devices/driver_clock.h"
#include "platform/ble/sim_sensor_peripherals.h"
#include "sensor_test_rig.h"

#include <gtest/gtest.h>

namespace {

// Builds a 17-byte gear report: the message kind in byte 0, positions and counts in bytes 3 to 6,
// the two pattern codes in bytes 13 to 16. The remaining bytes stay 0.
QByteArray gearReport(int fd, int fdCount, int rd, int rdCount, int fdCode, int rdCode, int kind = 0) {
  QByteArray b(17, '\0');
  b[0] = char(kind);
  b[3] = char(fd);
  b[4] = char(fdCount);
  b[5] = char(rd);
  b[6] = char(rdCount);
  // Codes go low byte first: 17 becomes 11 00, and 65535 becomes FF FF.
  b[13] = char(fdCode & 0xFF);
  b[14] = char(fdCode >> 8);
  b[15] = char(rdCode & 0xFF);
  b[16] = char(rdCode >> 8);
  return b;
}

// Turns a null result into an empty vector, so that a missing gear fails the comparison instead of
// crashing the test.
std::vector<qint64> values(const std::unique_ptr<TIntegerList>& list) {
  return list ? std::vector<qint64>(list->values().begin(), list->values().end()) : std::vector<qint64>{};
}

TEST(Di2Gear, ToothCountsFromThePatternTable) {
  struct TCase {
    const char* name;
    QByteArray report;
    // The two positions with their counts come back unchanged, followed by the looked-up tooth
    // counts: front 2 of 2 and rear 12 of 12 with codes 5 and 17 give 52 and 11. Code 65535 means
    // no pattern and gives -1 without a log line, a position that does not fit its pattern gives
    // -1 with one, and an unknown code gives -2 with one.
    std::vector<qint64> gear;
    const char* line;  // logged problem, or empty
  } cases[] = {
      {"both patterns", gearReport(2, 2, 12, 12, 5, 17), {2, 2, 12, 12, 52, 11}, ""},
      {"smallest cog of a 9-speed", gearReport(1, 2, 1, 9, 0, 32), {1, 2, 1, 9, 28, 36}, ""},
      {"no front pattern", gearReport(1, 2, 4, 11, 65535, 0), {1, 2, 4, 11, -1, 27}, ""},
      {"no rear pattern", gearReport(1, 2, 4, 11, 5, 65535), {1, 2, 4, 11, -1, 36}, ""},
      {"no patterns", gearReport(1, 2, 4, 11, 65535, 65535), {1, 2, 4, 11, -1, -1}, ""},
      {"unknown rear pattern", gearReport(1, 2, 4, 11, 65535, 13), {1, 2, 4, 11, -1, -2},
       "TBluetoothLERPM.getShimanoGear: unknown RD-pattern: 13"},
      {"unknown front pattern", gearReport(1, 2, 4, 11, 15, 65535), {1, 2, 4, 11, -1, -2},
       "TBluetoothLERPM.getShimanoGear: unknown FD-pattern: 15"},
      {"front position 0", gearReport(0, 2, 4, 11, 5, 0), {0, 2, 4, 11, -1, 27},
       "TBluetoothLERPM.getShimanoGear: unknown FD-Pos: 5 0"},
      {"more positions than cogs", gearReport(1, 2, 1, 14, 65535, 17), {1, 2, 1, 14, -1, -1},
       "TBluetoothLERPM.getShimanoGear: unknown RD-Pos: 17 1"},
      {"position beyond the count", gearReport(1, 2, 5, 3, 65535, 17), {1, 2, 5, 3, -1, -1},
       "TBluetoothLERPM.getShimanoGear: unknown RD-Pos: 17 5"},
      {"three chainrings", gearReport(3, 3, 11, 11, 3, 1), {3, 3, 11, 11, 40, 11}, ""},
  };
  TSensorRig rig;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A driver remembers the last positions and returns null when they repeat. Several
    // neighbouring rows share 1, 2, 4, 11, so a common driver would give nothing for them.
    auto rpm = rig.bare<TBluetoothLERPM>();
    TLogCapture log;
    EXPECT_EQ(values(rpm->getShimanoGear(c.report, false)), c.gear);
    const QStringList problems = log.starting("TBluetoothLERPM.getShimanoGear: unknown");
    // Rows without a line expect an empty list, so an unexpected problem fails them as well.
    EXPECT_EQ(problems, QString(c.line).isEmpty() ? QStringList() : QStringList{c.line});
  }
}

TEST(Di2Gear, UnchangedPositionsAndOtherMessagesGiveNothing) {
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  const QByteArray report = gearReport(2, 2, 12, 12, 5, 17);
  // The first report is news and stores its positions, which the following calls are compared
  // with.
  ASSERT_TRUE(rpm->getShimanoGear(report, false));
  EXPECT_EQ(rpm->getShimanoGear(report, false), nullptr);
  // With true as second argument the decoder reports the gear even though nothing moved.
  EXPECT_EQ(values(rpm->getShimanoGear(report, true)), (std::vector<qint64>{2, 2, 12, 12, 52, 11}));
  // Neither another kind of message nor a short one moves the last positions.
  EXPECT_EQ(rpm->getShimanoGear(gearReport(1, 2, 11, 12, 5, 17, 1), false), nullptr);
  // One byte short of the 17 that a report needs, so the last pattern code is incomplete.
  EXPECT_EQ(rpm->getShimanoGear(gearReport(1, 2, 11, 12, 5, 17).left(16), false), nullptr);
  EXPECT_EQ(rpm->getShimanoGear(QByteArray(), false), nullptr);
  // Still unchanged against rear position 12. Had a rejected message stored its rear position 11,
  // this report would count as a change.
  EXPECT_EQ(rpm->getShimanoGear(report, false), nullptr);
  // A single step of the rear position is enough: 11 of 12 in the same pattern has 12 teeth
  // instead of 11.
  EXPECT_EQ(values(rpm->getShimanoGear(gearReport(2, 2, 11, 12, 5, 17), false)),
            (std::vector<qint64>{2, 2, 11, 12, 52, 12}));
}

TEST(DFly, ButtonCountersAfterSetUp) {
  TSensorRig rig;
  auto* unit = rig.add(std::make_unique<TSimDi2Unit>(0xD12000000001, "Di2"));
  auto rpm = rig.on<TBluetoothLERPM>(unit);
  ASSERT_TRUE(rpm->GetServiceAndCharacteristics());
  ASSERT_TRUE(rpm->isShimanoSensor);
  // Bytes 1 and 2 are running counters, and a press shows as a changed counter: byte 1 gives 1,
  // byte 2 gives 2, and byte 1 wins if both moved. The rows build on each other, so their order
  // matters.
  const std::pair<const char*, int> presses[] = {
      {"00 F0 F0", -1}, {"00 F1 F0", 1}, {"00 F1 F1", 2}, {"00 F1 F1", -1}, {"00 F2 F2", 1}, {"00 F2", -1}, {"", -1},
  };
  for (const auto& [record, result] : presses) EXPECT_EQ(rpm->getShimanoAction(hex(record)), result) << record;
}

// The first byte decides: 01 is up (2), 04 is down (1), other codes give 0, and swap exchanges up
// and down. Ten bytes are still read as the short form; the long one has 11.
TEST(ClickRemote, ShortFormButtonCodes) {
  struct TCase {
    QByteArray message;
    bool swap;
    int result;
  } cases[] = {
      {hex("01"), false, 2}, {hex("01"), true, 1}, {hex("04"), false, 1}, {hex("04"), true, 2},
      {hex("02"), false, 0}, {hex("0100"), false, 2}, {QByteArray(), false, 0}, {QByteArray(10, '\4'), false, 1},
  };
  TSensorRig rig;
  auto rpm = rig.bare<TBluetoothLERPM>();
  TLogCapture log;
  for (const TCase& c : cases) {
    // Read anew at each call, so the setting can change on a driver in use.
    rpm->switchGear = c.swap;
    EXPECT_EQ(rpm->getZwiftClick(rig.now(), c.message), c.result) << c.message.toHex().toStdString() << c.swap;
  }
  // One line per call, even for the empty message and the unknown code.
  EXPECT_EQ(log.starting("getZwiftClick(").size(), int(std::size(cases)));
  // The number is the message length. Of the two unswapped 01 messages just the one-byte one
  // matches, as the other has two bytes.
  EXPECT_EQ(log.starting("getZwiftClick(up)    1: ").size(), 1);
  EXPECT_EQ(log.starting("getZwiftClick(down²) 1: ").size(), 1);
}

// Builds the 11-byte long form, with the up counter in byte 8 and the down counter in byte 9.
QByteArray longClick(int up, int down) {
  QByteArray b(11, '\0');
  b[0] = char(0x23);
  b[8] = char(up);
  b[9] = char(down);
  return b;
}

TEST(ClickRemote, LongFormCountsPressesAndDebouncesWithin300Ms) {
  TSensorRig rig;
  auto* remote = rig.add(std::make_unique<TSimClickRemote>(0xC11C00000001, "Click"));
  auto rpm = rig.on<TBluetoothLERPM>(remote);
  ASSERT_TRUE(rpm->GetServiceAndCharacteristics());
  ASSERT_TRUE(rpm->isZwiftClickSensor);
  // Taken after discovery, because the debounce also counts from the set-up: the first step, 100
  // ms later, falls within it.
  const qint64 setUp = rig.clock.nowMs();
  struct TStep {
    qint64 atMs;  // after set-up
    int up, down;
    int result;
  } steps[] = {
      {100, 1, 0, 0},   // too close to the set-up: taken over, never counted
      {1000, 1, 0, 0},  // nothing new
      {2000, 2, 0, 2},  // up
      {2250, 2, 1, 0},  // 250 ms later: a bounce, its counter is taken over
      {2600, 2, 1, 0},  // so it does not count later either
      {2901, 2, 2, 1},  // 301 ms later: down
      {5000, 3, 3, 2},  // both moved: up wins
      {6000, 3, 3, 0},
  };
  TLogCapture log;
  // The steps run in order on one driver, since each is judged by the counters and the time that
  // earlier ones left behind.
  for (const TStep& s : steps)
    EXPECT_EQ(rpm->getZwiftClick(TDriverClock::dateOf(setUp + s.atMs), longClick(s.up, s.down)), s.result) << s.atMs;
  // The steps at 100 and 2250 ms.
  EXPECT_EQ(log.starting("toFastZwiftClick(-³) 11: ").size(), 2);
  // The steps at 2000 and 5000 ms.
  EXPECT_EQ(log.starting("getZwiftClick(up³)   11: ").size(), 2);
  EXPECT_EQ(log.starting("getZwiftClick(down³) 11: ").size(), 1);
  // Result 1, then the counters: down went from 1 to 2 while up stayed at 2.
  EXPECT_TRUE(log.starting("getZwiftClick(down³) 11: ").value(0).endsWith("/1 02/01 02/02"));
}

}  // namespace
