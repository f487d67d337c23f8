/*
 * Translates between the stored shifter text, the set-up page's items and the fields of a trainer
 * object. Text such as "MEDIUM/14/6/120" is split by parse for editing, rebuilt by compose and
 * read as numbers by values. applyToSlot is the whole path: it copies the known device's settings,
 * puts them onto the rider's trainer through setVirtGearSetting and logs the resulting gear table.
 */
#include "app/connections/virtual_gears.h"

#include "app/connections/device_slots.h"
#include "devices/ble_log.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/device_list.h"
#include "foundation/mlog.h"

#include <cmath>

namespace {

constexpr TVirtShiftPreset kPresets[] = {TVirtShiftPreset::easy, TVirtShiftPreset::medium,
                                         TVirtShiftPreset::hard};

QString rightAligned(const QString& text, int width) { return text.rightJustified(width, ' '); }

}  // namespace

TTrainerSettings TTrainerSettings::of(const TDevice& device) {
  // The values fill the struct by position, so they must follow its member order; swapping the two
  // maxima would still compile.
  return {device.trainerERGModeEmulation, device.trainerERGModeMax, device.trainerSIMModeEmulation,
          device.trainerSIMModeMax, device.trainerVirtShifter};
}

QString TVirtualGears::word(TVirtShiftPreset preset) {
  switch (preset) {
    case TVirtShiftPreset::easy: return QStringLiteral("EASY");
    case TVirtShiftPreset::medium: return QStringLiteral("MEDIUM");
    case TVirtShiftPreset::hard: return QStringLiteral("HARD");
    case TVirtShiftPreset::off: break;
  }
  return QStringLiteral("OFF");
}

QString TVirtualGears::numbers(TVirtShiftPreset preset) {
  switch (preset) {
    case TVirtShiftPreset::easy: return QStringLiteral("13/5/120");
    case TVirtShiftPreset::medium: return QStringLiteral("14/6/120");
    case TVirtShiftPreset::hard: return QStringLiteral("18/8/120");
    case TVirtShiftPreset::off: break;
  }
  return {};
}

// "MEDIUM+/14/7/120" gives medium and "14/7/120". The slash is part of the comparison, so a longer
// word that merely begins like a preset is not taken for it.
TVirtualGears::TStored TVirtualGears::parse(const QString& stored) {
  for (TVirtShiftPreset preset : kPresets) {
    const QString w = word(preset);
    if (stored.startsWith(w + "/") || stored.startsWith(w + "+/"))
      return {preset, stored.mid(stored.indexOf('/') + 1)};
  }
  return {};
}

// Medium with "14/6/120" becomes "MEDIUM/14/6/120", with "14/7/120" it becomes "MEDIUM+/14/7/120";
// parse reads both back.
QString TVirtualGears::compose(TVirtShiftPreset preset, const QString& edited) {
  if (preset == TVirtShiftPreset::off) return QStringLiteral("OFF");
  return word(preset) + (edited != numbers(preset) ? "+" : "") + "/" + edited;
}

// Looser than parse: a bare "EASY" counts as on, and values then supplies 18, 8, 120.
bool TVirtualGears::isOn(const QString& stored) {
  return !stored.isEmpty() && !stored.contains(QStringLiteral("OFF"));
}

// "MEDIUM/14/x/120" gives 14, 8, 120, since the unreadable part keeps its default. Parts after the
// third are ignored, and "OFF" has no slash and yields the three defaults.
std::array<int, 3> TVirtualGears::values(const QString& stored) {
  std::array<int, 3> result{kDefaultA, kDefaultB, kDefaultC};
  const int slash = stored.indexOf('/');
  const QStringList parts = slash < 0 ? QStringList() : stored.mid(slash + 1).split('/');
  for (int i = 0; i < 3 && i < parts.size(); ++i) {
    bool ok = false;
    const int v = parts[i].toInt(&ok);
    if (ok) result[size_t(i)] = v;
  }
  return result;
}

QStringList TVirtualGears::gearTable(const TIntegerList& list) {
  QStringList lines;
  if (list.count() < 3) return lines;
  lines << "print virt-gears for " + QString::number(list.getValue(0)) + "/" +
               QString::number(list.getValue(1)) + "/" + QString::number(list.getValue(2));
  QString header(5, ' ');
  for (int gear = 1; gear <= kGears; ++gear) header += rightAligned(QString::number(gear), 5);
  lines << header;
  lines << QString("-----").repeated(22);
  // Three-digit grades of the steepest gear need one place more.
  const int width = TBluetoothLETrainer::calcVirtResistance(&list, kGears, 150) >= 1000 ? 6 : 5;
  for (int grade = 0; grade <= 15; ++grade) {
    QString line = rightAligned(QString::number(grade), 2) + "%  ";
    for (int gear = 1; gear <= kGears; ++gear) {
      const int tenths = TBluetoothLETrainer::calcVirtResistance(&list, gear, grade * 10);
      line += rightAligned(QString::number(tenths / 10.0, 'f', 1), width);
    }
    lines << line;
  }
  return lines;
}

QStringList TVirtualGears::ergMaxItems() {
  QStringList items;
  for (int w = 500; w <= 2500; w += 100) items << "max " + QString::number(w) + " Watt";
  return items;
}

QStringList TVirtualGears::simMaxItems() {
  QStringList items;
  for (int p = 10; p <= 25; ++p) items << "max " + QString::number(p) + "%";
  return items;
}

// Joins all digits of the text, so an item may hold just one number: "max 500 Watt" gives 500.
// Text without digits gives 0.
int TVirtualGears::itemValue(const QString& item) {
  QString digits;
  for (QChar c : item)
    if (c.isDigit()) digits += c;
  return digits.isEmpty() ? 0 : digits.toInt();
}

// Needs an exact match: 800 W is item 3, while 850 W lies between two items and gives -1.
int TVirtualGears::ergItemOf(int watt) {
  const QStringList items = ergMaxItems();
  for (int i = 0; i < items.size(); ++i)
    if (itemValue(items[i]) == watt) return i;
  return -1;
}

// Rounds to whole percent before the search: 124 becomes 12 and finds item 2, 125 becomes 13 and
// finds item 3.
int TVirtualGears::simItemOf(int tenthPercent) {
  const int percent = int(std::lround(tenthPercent / 10.0));
  const QStringList items = simMaxItems();
  for (int i = 0; i < items.size(); ++i)
    if (itemValue(items[i]) == percent) return i;
  return -1;
}

// Unknown settings leave the trainer as it is. Without a trainer the list is still worked out and
// allowRemote still runs, so the caller gets the same result with or without a connection.
std::optional<TIntegerList> TVirtualGears::setVirtGearSetting(TBluetoothLETrainer* trainer,
                                                              const TTrainerSettings* settings,
                                                              const std::function<void()>& allowRemote) {
  if (!settings) {
    TBleLog::connectionsInfo("Won´t find device settings");
    return std::nullopt;
  }
  const TTrainerSettings& s = *settings;
  if (trainer) {
    trainer->useLevelResistanceERG = s.ergEmulation;
    trainer->minWatt = 0;
    trainer->maxWatt = s.ergMax;
    trainer->useLevelResistanceSIM = s.simEmulation;
    trainer->maxSlope = s.simMax;
    if (s.ergEmulation)
      TBleLog::connectionsInfo("useLevelResistanceERG 0-" + QString::number(s.ergMax) + " Watt");
    if (s.simEmulation)
      TBleLog::connectionsInfo("useLevelResistanceSIM " + QString::number(std::lround(s.simMax / 10.0)) + "%");
  }
  // SIM emulation needs a gear list even when the shifter text is "OFF"; values then returns 18,
  // 8, 120. When neither asks for gears, the null setting takes an earlier list off the trainer.
  if (!isOn(s.virtShifter) && !s.simEmulation) {
    if (trainer) {
      if (trainer->virtShift) mlog::info("Set VirtShift to false for " + trainer->getDeviceName());
      trainer->setVirtGearSetting(nullptr);
    }
    return std::nullopt;
  }
  TIntegerList list;
  for (int v : values(s.virtShifter)) list.addValue(v);
  if (trainer) {
    mlog::info("Set VirtShift to true for " + trainer->getDeviceName());
    // The trainer gets its own copy, so the returned list can be printed independently of it.
    trainer->setVirtGearSetting(std::make_unique<TIntegerList>(list));
  }
  if (allowRemote) allowRemote();
  return list;
}

void TVirtualGears::printVirtGears(const std::optional<TIntegerList>& list) {
  if (!list) return;
  for (const QString& line : gearTable(*list)) TBleLog::connectionsInfo(line);
}

// The two locks are taken one after the other, not nested: the settings are copied out because the
// device pointer is good only under the list's lock. allowRemote runs under the slots' read lock
// and so must not change the slots. An empty or unknown trainerID leaves settings empty, which
// ends in a log line and no table.
void TVirtualGears::applyToSlot(TDeviceSlots& table, const TDeviceList& devices, int rider,
                                const QString& trainerID, const std::function<void()>& allowRemote) {
  std::optional<TTrainerSettings> settings;
  {
    auto lock = devices.lock();
    if (const TDevice* d = trainerID.isEmpty() ? nullptr
                                               : devices.getDevice(TDeviceType::TRAINER,
                                                                   TDeviceList::parseDeviceIdentifier(trainerID), true))
      settings = TTrainerSettings::of(*d);
  }
  std::optional<TIntegerList> list;
  {
    const auto lock = table.readLock();
    list = setVirtGearSetting(table.deviceAs<TBluetoothLETrainer>(rider, TSlotKind::trainer),
                              settings ? &*settings : nullptr, allowRemote);
  }
  // Printed after the slots' lock is released, so that writing the table's lines does not hold up
  // a change of the slots.
  printVirtGears(list);
}
