#pragma once
// A trainer's stored settings as the set-up page edits them and the trainer
// object applies them: ERG and SIM emulation through resistance levels with
// their maxima, and virtual shifting. A stored shifter text is "OFF", or a
// preset word (with "+" when its numbers were edited), "/" and the three
// numbers a/b/c: a is the share of the real grade gear 1 passes on, b the
// step gear 2 adds, c the growth of that step per further gear in percent.
//
// The texts and numbers here are pure functions; applyTo puts a device's
// settings onto a connected trainer (any thread: the trainer's fields are
// guarded by the trainer).

#include "foundation/integer_utils.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class TBluetoothLETrainer;
class TDevice;
class TDeviceList;
class TDeviceSlots;

enum class TVirtShiftPreset { off, easy, medium, hard };

// The trainer settings a known device keeps (copied under the list's lock).
struct TTrainerSettings {
  bool ergEmulation = false;
  int ergMax = 0;  // W
  bool simEmulation = false;
  int simMax = 0;  // 0.1 %
  QString virtShifter;
  static TTrainerSettings of(const TDevice& device);
};

class TVirtualGears {
public:
  static constexpr int kDefaultA = 18, kDefaultB = 8, kDefaultC = 120;
  static constexpr int kGears = 21;
  static constexpr int kDefaultErgMax = 500;  // W, no maximum chosen
  static constexpr int kDefaultSimMax = 100;  // 0.1 %, no maximum chosen

  // "EASY", "MEDIUM", "HARD"; "OFF" for off.
  static QString word(TVirtShiftPreset preset);
  // The preset's numbers ("14/6/120"); empty for off.
  static QString numbers(TVirtShiftPreset preset);

  // A stored text: the preset it names and the text after its first "/";
  // anything but a preset word followed by "/" or "+/" is off, no numbers.
  struct TStored {
    TVirtShiftPreset preset = TVirtShiftPreset::off;
    QString numbers;
  };
  static TStored parse(const QString& stored);
  // The stored text of a preset with the edit's numbers: "OFF", or the
  // word, "+" when the numbers differ from the preset's, "/" and numbers.
  static QString compose(TVirtShiftPreset preset, const QString& numbers);
  // Virtual shifting is on: not empty and no "OFF" in it.
  static bool isOn(const QString& stored);
  // a, b, c from the text after the first "/"; a missing or non-integer
  // number takes its place's default (18, 8, 120).
  static std::array<int, 3> values(const QString& stored);

  // The lines of the gear table of a, b, c: the title, the gear numbers,
  // a rule and one row per grade from 0 to 15 %.
  static QStringList gearTable(const TIntegerList& list);

  // The items of the maximum combos and an item's value (all its digits).
  static QStringList ergMaxItems();
  static QStringList simMaxItems();
  static int itemValue(const QString& item);
  // The item whose value is value (SIM: the percent); -1 when none.
  static int ergItemOf(int watt);
  static int simItemOf(int tenthPercent);

  // Puts the settings (null: the device is not known) onto trainer (null:
  // none connected) and hands back the gear setting a, b, c, or nothing
  // when virtual shifting stays off. A SIM-emulated trainer always shifts.
  // allowRemote runs when gears are set (the remote control shifts them).
  static std::optional<TIntegerList> setVirtGearSetting(TBluetoothLETrainer* trainer,
                                                        const TTrainerSettings* settings,
                                                        const std::function<void()>& allowRemote);
  // Logs the gear table on the connection channel; nothing without a list.
  static void printVirtGears(const std::optional<TIntegerList>& list);
  // The settings of the known trainer trainerID go to the rider's connected
  // trainer (when there is one) and the gear table is logged. Any thread.
  static void applyToSlot(TDeviceSlots& table, const TDeviceList& devices, int rider,
                          const QString& trainerID, const std::function<void()>& allowRemote);
};
