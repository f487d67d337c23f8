// Gear units and remotes in a cadence slot: Shimano Di2 gear reports with
// the tooth counts of the chainring and cog in use, D-Fly button counters,
// and click remotes (short form: a button code; long form: two counters).

#include "devices/bluetooth_le_rpm.h"

#include "devices/ble_bytes.h"
#include "devices/ble_log.h"
#include "devices/driver_clock.h"
#include "devices/sensor_support.h"

namespace {
using Sensor = TSensorSupport;

QString hex2(int value) { return QString::asprintf("%02X", value); }

// Chainrings from the largest, cogs from the smallest.
const std::pair<const char*, const char*> kPatterns[] = {
    {"FD0", "38-28"}, {"FD1", "36-26"}, {"FD2", "34-24"}, {"FD3", "40-30-22"}, {"FD4", "52-39"},
    {"FD5", "52-36"}, {"FD6", "50-34"}, {"FD7", "54-42"}, {"FD8", "55-42"}, {"FD9", "53-39"},
    {"FD10", "52-38"}, {"FD11", "46-36"}, {"FD12", "48-31"}, {"FD13", "46-30"}, {"FD14", "54-40"},
    {"RD0", "11-13-15-17-19-21-24-27-31-35-40"},
    {"RD1", "11-13-15-17-19-21-24-28-32-37-42"},
    {"RD2", "11-12-13-14-15-16-17-19-21-23-25"},
    {"RD3", "11-12-13-14-15-17-19-21-23-25-28"},
    {"RD4", "11-12-13-14-15-17-19-21-24-27-30"},
    {"RD5", "12-13-14-15-16-17-18-19-21-23-25"},
    {"RD6", "12-13-14-15-16-17-19-21-23-25-28"},
    {"RD7", "11-12-13-14-15-16-17-18-19-21-23"},
    {"RD8", "11-12-13-14-16-18-20-22-25-28-32"},
    {"RD9", "14-15-16-17-18-19-20-21-23-25-28"},
    {"RD10", "11-13-15-17-19-21-24-28-32-37-46"},
    {"RD11", "11-13-15-17-19-21-23-25-27-30-34"},
    {"RD12", "11-13-15-17-20-23-26-30-36-43-50"},
    {"RD16", "11-12-13-14-15-16-17-18-19-21-24-28"},
    {"RD17", "11-12-13-14-15-16-17-19-21-24-27-30"},
    {"RD18", "11-12-13-14-15-17-19-21-24-27-30-34"},
    {"RD19", "14-15-16-17-18-19-20-22-24-27-30-34"},
    {"RD20", "11-12-13-14-15-17-19-21-24-28-32-36"},
    {"RD21", "10-12-14-16-18-21-24-28-33-39-45-51"},
    {"RD32", "11-13-15-17-20-23-26-30-36"},
};
}  // namespace

void TBluetoothLERPM::initChainRingPatterns() {
  // Each call builds a fresh table and replaces the previous one. The tooth texts are split at the
  // dashes, so FD6 maps to the list 50, 34.
  shimanoChainRingPattern = std::make_unique<std::map<QString, TIntegerList>>();
  for (const auto& [key, teeth] : kPatterns)
    shimanoChainRingPattern->emplace(QString::fromLatin1(key), TIntegerList(QString::fromLatin1(teeth), '-'));
}

// Needs the pattern table built and the event state locked; getShimanoGear does both before it
// calls this.
int TBluetoothLERPM::shimanoTeeth(bool front, int code, int position, int positions) {
  const QString side = front ? QStringLiteral("FD") : QStringLiteral("RD");
  const auto it = shimanoChainRingPattern->find(side + Sensor::n(code));
  if (it == shimanoChainRingPattern->end()) {
    Sensor::log("TBluetoothLERPM.getShimanoGear: unknown " + side + "-pattern: " + Sensor::n(code));
    return -2;
  }
  // Positions count from the smallest chainring and the largest cog; a
  // report that does not fit the pattern gives no tooth count.
  const TIntegerList& teeth = it->second;
  // The tables run opposite to the position count, so the index is counted back from the reported
  // number of positions. FD6 (50-34) at position 2 of 2 gives index 0 and 50 teeth, at position 1
  // index 1 and 34 teeth. RD0 at position 1 of 11 gives index 10, the 40-tooth cog.
  const int index = positions - position;
  // The number of positions comes from the report and not from the table, so position and index
  // are both checked. With the 11 cogs of RD0 and a reported count of 12, position 1 gives index
  // 11, which is past the end, and position 12 gives index 0 but exceeds the list; both return -1.
  if (position < 1 || position > teeth.count() || index < 0 || index >= teeth.count()) {
    Sensor::log("TBluetoothLERPM.getShimanoGear: unknown " + side + "-Pos: " + Sensor::n(code) + " " + Sensor::n(position));
    return -1;
  }
  return int(teeth.getValue(index));
}

std::unique_ptr<TIntegerList> TBluetoothLERPM::getShimanoGear(const QByteArray& data, bool ignoreLast) {
  // Held to the end of the method, because it covers the last positions in gear_ as well as the
  // pattern table, which is created and read further down.
  std::lock_guard lock(mutex_);
  const auto report = decodeShimanoGear(data, gear_, ignoreLast);
  if (!report) return nullptr;
  const int fd = report->front, fdCount = report->frontCount, rd = report->rear, rdCount = report->rearCount;
  const int fdCode = report->frontPattern, rdCode = report->rearPattern;
  auto gear = std::make_unique<TIntegerList>();
  // The first four values have a fixed order that callers read by position: front position, front
  // count, rear position, rear count.
  for (int v : {fd, fdCount, rd, rdCount}) gear->addValue(v);
  if (fdCode == kShimanoNoPattern) gear->addValue(-1);
  if (rdCode == kShimanoNoPattern) gear->addValue(-1);
  if (fdCode != kShimanoNoPattern || rdCode != kShimanoNoPattern) {
    // Built on the first report that names a pattern and kept afterwards, so units that never name
    // one do not pay for the table.
    if (!shimanoChainRingPattern) initChainRingPatterns();
    if (fdCode != kShimanoNoPattern) gear->addValue(shimanoTeeth(true, fdCode, fd, fdCount));
    if (rdCode != kShimanoNoPattern) gear->addValue(shimanoTeeth(false, rdCode, rd, rdCount));
  }
  if (logDue(nextLogShimanoGear))
    Sensor::log("getShimanoGear with " + Sensor::n(data.size()) + " " + Sensor::n(fd) + "-" + Sensor::n(fdCount) + "/" + Sensor::n(rd) + "-" + Sensor::n(rdCount) +
        "/" + Sensor::n(fdCode) + "/" + Sensor::n(rdCode) + " " + Sensor::hex(data));
  return gear;
}

int TBluetoothLERPM::getShimanoAction(const QByteArray& data) {
  // Logged on every call, without the period check that getShimanoGear uses, and before the lock
  // is taken.
  Sensor::log("getShimanoAction " + Sensor::n(data.size()) + " " + Sensor::hex(data));
  std::lock_guard lock(mutex_);
  return decodeShimanoAction(data, buttons_).value_or(-1);
}

// Uses no event state and therefore takes no lock. An empty notification gets the code -1, which
// matches neither button and keeps the neutral log prefix.
int TBluetoothLERPM::clickShortForm(const QByteArray& data) {
  const int code = data.isEmpty() ? -1 : quint8(data[0]);
  // Read once, so the decoded result and the log prefix use the same setting even if it is changed
  // meanwhile.
  const bool swap = switchGear;
  const int result = decodeClickShortForm(data, swap);
  QString prefix = QStringLiteral("getZwiftClick(-)    ");
  // The prefix only labels the log line; the result comes from the decoder. Code 1 is logged as up
  // and code 4 as down, and with the buttons swapped the other way round, marked by ².
  if (code == 1) prefix = swap ? QStringLiteral("getZwiftClick(down²) ") : QStringLiteral("getZwiftClick(up)    ");
  else if (code == 4) prefix = swap ? QStringLiteral("getZwiftClick(up²)  ") : QStringLiteral("getZwiftClick(down) ");
  Sensor::log(prefix + Sensor::n(data.size()) + ": " + Sensor::hex(data) + "/" + Sensor::n(result));
  return result;
}

int TBluetoothLERPM::clickLongForm(TDateTime date, const QByteArray& data) {
  // Bytes 8 and 9 are read without a size check here. getZwiftClick passes on only notifications
  // of at least kLongClickSize bytes, so call this method through it.
  const int up = quint8(data[8]), down = quint8(data[9]);
  const QString head = Sensor::n(data.size()) + ": " + Sensor::hex(data);
  std::lock_guard lock(mutex_);
  // Formatted before the decoder is given buttons_, so the log line shows the counters as they
  // stood before this notification next to the new ones.
  const QString counters =
      " " + hex2(buttons_.lastTickLeft) + "/" + hex2(buttons_.lastTickRight) + " " + hex2(up) + "/" + hex2(down);
  const TClickResult click = decodeClickLongForm(data, buttons_, date);
  // A press the decoder classes as a bounce counts as no action, and its line adds the time since
  // the last click.
  if (click.bounce) {
    Sensor::log("toFastZwiftClick(-³) " + head + counters + " " + Sensor::n(click.sinceLastMs) + "ms");
    return 0;
  }
  QString prefix = QStringLiteral("getZwiftClick(-³)    ");
  if (click.button == kClickUp) prefix = QStringLiteral("getZwiftClick(up³)   ");
  else if (click.button == kClickDown) prefix = QStringLiteral("getZwiftClick(down³) ");
  Sensor::log(prefix + head + (click.button ? "/" + Sensor::n(click.button) : QString()) + counters);
  return click.button;
}

int TBluetoothLERPM::getZwiftClick(TDateTime date, const QByteArray& data) {
  return data.size() < kLongClickSize ? clickShortForm(data) : clickLongForm(date, data);
}
