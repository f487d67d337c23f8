// The trainer's virtual gears and emulation settings: the stored shifter
// texts, the numbers with their defaults, the gear table, the maximum
// combos, and what applying a device's settings does to a trainer object.

#include "app/connections/virtual_gears.h"
#include "slots_rig.h"

#include <gtest/gtest.h>

namespace {

// Packs three numbers in argument order, which is the order of the stored text: listOf(18, 8, 120)
// stands for "18/8/120". The order matters, because the gear table's title prints the numbers by
// their place.
TIntegerList listOf(int a, int b, int c) {
  TIntegerList list;
  for (int v : {a, b, c}) list.addValue(v);
  return list;
}

}  // namespace

TEST(VirtualGears, StoredTextsOpenAsTheirPresetAndAreWrittenBack) {
  struct Row {
    const char* stored;
    TVirtShiftPreset preset;
    const char* numbers;
  };
  // Each row holds the stored text, the preset it must open as and the numbers left once the
  // preset word is cut off. A plus does not change the preset, and a text that names no preset
  // loses its numbers as well.
  const Row rows[] = {
      {"MEDIUM/14/6/120", TVirtShiftPreset::medium, "14/6/120"},
      {"MEDIUM+/15/6/120", TVirtShiftPreset::medium, "15/6/120"},
      {"HARD/18/8/120", TVirtShiftPreset::hard, "18/8/120"},
      {"EASY+/12/5/120", TVirtShiftPreset::easy, "12/5/120"},
      {"OFF", TVirtShiftPreset::off, ""},
      {"", TVirtShiftPreset::off, ""},
      // Only a preset word directly followed by "/" or "+/" names a preset.
      {"MEDIUMX/14/6/120", TVirtShiftPreset::off, ""},
      {"SUPER/1/2/3", TVirtShiftPreset::off, ""},
      {"medium/14/6/120", TVirtShiftPreset::off, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    const TVirtualGears::TStored s = TVirtualGears::parse(row.stored);
    EXPECT_EQ(s.preset, row.preset);
    EXPECT_EQ(s.numbers, row.numbers);
  }
  // Compose is not told about the plus; it follows from the numbers. 14/6/120 is medium's own set
  // and gets none, while 15/6/120 differs in the first place and becomes "MEDIUM+". Off drops
  // whatever numbers it is handed.
  EXPECT_EQ(TVirtualGears::compose(TVirtShiftPreset::medium, "14/6/120"), "MEDIUM/14/6/120");
  EXPECT_EQ(TVirtualGears::compose(TVirtShiftPreset::medium, "15/6/120"), "MEDIUM+/15/6/120");
  EXPECT_EQ(TVirtualGears::compose(TVirtShiftPreset::hard, "20/8/120"), "HARD+/20/8/120");
  EXPECT_EQ(TVirtualGears::compose(TVirtShiftPreset::off, "14/6/120"), "OFF");
}

TEST(VirtualGears, MissingOrBadNumbersTakeTheirPlacesDefaults) {
  using A = std::array<int, 3>;
  // Defaults belong to the place, not to the preset: "x" is no number, so the first place becomes
  // 18 even under EASY, the 5 is read, and the missing third place becomes 120.
  EXPECT_EQ(TVirtualGears::values("EASY/x/5"), (A{18, 5, 120}));
  EXPECT_EQ(TVirtualGears::values("HARD+/20/9/130"), (A{20, 9, 130}));
  EXPECT_EQ(TVirtualGears::values("OFF"), (A{18, 8, 120}));
  // An empty place still counts as a place, so the 7 stays second. 1.5 is no whole number and
  // falls back to 120.
  EXPECT_EQ(TVirtualGears::values("MEDIUM//7/1.5"), (A{18, 7, 120}));
  EXPECT_TRUE(TVirtualGears::isOn("EASY/13/5/120"));
  EXPECT_FALSE(TVirtualGears::isOn("OFF"));
  EXPECT_FALSE(TVirtualGears::isOn(""));
}

TEST(VirtualGears, TheGearTableOf18_8_120) {
  const QStringList lines = TVirtualGears::gearTable(listOf(18, 8, 120));
  // Three heading lines come first, then one row for each whole percent from 0 to 15, which puts
  // the 15 % row at index 18.
  ASSERT_EQ(lines.size(), 3 + 16);
  EXPECT_EQ(lines[0], "print virt-gears for 18/8/120");
  EXPECT_TRUE(lines[1].startsWith("         1    2    3")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith("   20   21"));
  // The rule is as wide as a row: 5 places of row label plus 21 gears of 5 places make 110.
  EXPECT_EQ(lines[2], QString("-").repeated(110));
  // At 0 %: gear 1 passes nothing, gear 2 adds 2.56 tenths (0.3 %), gear 21 8.2 %.
  const QStringList flat = lines[3].mid(5).split(' ', Qt::SkipEmptyParts);
  EXPECT_TRUE(lines[3].startsWith(" 0%  "));
  ASSERT_EQ(flat.size(), 21);
  EXPECT_EQ(flat[0], "0.0");
  EXPECT_EQ(flat[1], "0.3");
  EXPECT_EQ(flat[20], "8.2");
  EXPECT_TRUE(lines[18].startsWith("15%  "));
  // Every value of a row sits in 5 places.
  EXPECT_EQ(lines[3].size(), 5 + 21 * 5);
}

TEST(VirtualGears, AGradeOf100PercentWidensTheColumns) {
  const QStringList lines = TVirtualGears::gearTable(listOf(100, 50, 150));
  ASSERT_EQ(lines.size(), 19);
  // "100.0" alone fills five places, so the columns grow to six to keep neighbours apart, and the
  // row becomes 5 + 126 = 131 characters long.
  EXPECT_EQ(lines[3].size(), 5 + 21 * 6);
  EXPECT_TRUE(TVirtualGears::gearTable(TIntegerList()).isEmpty());
}

TEST(VirtualGears, MaximumItemsAndTheirValues) {
  const QStringList erg = TVirtualGears::ergMaxItems();
  // Steps of 100 W from 500 to 2500, both ends included, give (2500 - 500) / 100 + 1 = 21 items.
  ASSERT_EQ(erg.size(), 21);
  EXPECT_EQ(erg.front(), "max 500 Watt");
  EXPECT_EQ(erg.back(), "max 2500 Watt");
  const QStringList sim = TVirtualGears::simMaxItems();
  ASSERT_EQ(sim.size(), 16);
  EXPECT_EQ(sim.front(), "max 10%");
  EXPECT_EQ(sim.back(), "max 25%");
  EXPECT_EQ(TVirtualGears::itemValue("max 1200 Watt"), 1200);
  // The index counts steps from 500 W: (1200 - 500) / 100 = 7. 550 lies between two items and
  // gives -1 instead of the nearest one.
  EXPECT_EQ(TVirtualGears::ergItemOf(1200), 7);
  EXPECT_EQ(TVirtualGears::ergItemOf(550), -1);
  // The slope is stored in tenths of a percent while the items show whole percents: 150 is 15 %,
  // five steps after the first item at 10 %.
  EXPECT_EQ(TVirtualGears::simItemOf(150), 5);
  EXPECT_EQ(TVirtualGears::simItemOf(0), -1);
}

TEST(VirtualGears, ApplyingPutsEmulationAndGearsOntoTheTrainer) {
  TSlotsRig rig;
  auto* bike = rig.add(std::make_unique<TSimFtmsTrainer>(0xC30000000001, "Bike"));
  TBluetoothLETrainer& trainer = *rig.connectAs<TBluetoothLETrainer>(1, TSlotKind::trainer, bike);
  int remote = 0;
  const auto allow = [&remote] { ++remote; };
  TLogCapture capture;
  // By position: ERG emulation and its maximum watts, SIM emulation and its maximum slope in
  // tenths of a percent, then the stored shifter text.
  TTrainerSettings s{true, 800, true, 150, "EASY/x/5"};
  const auto list = TVirtualGears::setVirtGearSetting(&trainer, &s, allow);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->values(), (std::deque<qint64>{18, 5, 120}));
  EXPECT_TRUE(trainer.useLevelResistanceERG);
  EXPECT_EQ(trainer.minWatt, 0);
  EXPECT_EQ(trainer.maxWatt, 800);
  EXPECT_TRUE(trainer.useLevelResistanceSIM);
  EXPECT_EQ(trainer.maxSlope, 150);
  EXPECT_TRUE(trainer.virtShift);
  EXPECT_EQ(trainer.virtGearSettingCopy()->values(), list->values());
  // The callback runs once for each application that leaves the gears on. The count reaches 2 with
  // the next settings and stays there when the gears go off.
  EXPECT_EQ(remote, 1);
  EXPECT_TRUE(capture.has("useLevelResistanceERG 0-800 Watt"));
  EXPECT_TRUE(capture.has("useLevelResistanceSIM 15%"));

  // SIM emulation with "OFF" still shifts, with the defaults.
  s = {false, 500, true, 100, "OFF"};
  EXPECT_EQ(TVirtualGears::setVirtGearSetting(&trainer, &s, allow)->values(),
            (std::deque<qint64>{18, 8, 120}));
  // Off without SIM emulation switches the gears off and sets none.
  s = {false, 500, false, 100, "OFF"};
  EXPECT_FALSE(TVirtualGears::setVirtGearSetting(&trainer, &s, allow));
  EXPECT_FALSE(trainer.virtShift);
  EXPECT_EQ(trainer.virtGearSettingCopy(), nullptr);
  EXPECT_EQ(remote, 2);
  // Without a known device nothing changes.
  trainer.maxWatt = 321;
  // 321 appears in none of the settings above, so finding it again proves that the null settings
  // wrote nothing.
  EXPECT_FALSE(TVirtualGears::setVirtGearSetting(&trainer, nullptr, allow));
  EXPECT_EQ(trainer.maxWatt, 321);
  EXPECT_TRUE(capture.has("Won´t find device settings"));
  // Without a trainer object the list is still made and printed.
  s = {false, 0, false, 0, "MEDIUM/14/6/120"};
  const auto alone = TVirtualGears::setVirtGearSetting(nullptr, &s, allow);
  ASSERT_TRUE(alone);
  // Earlier messages must go first, since the checks below expect the table's title at index 0 and
  // exactly 3 + 16 lines.
  capture.clear();
  TVirtualGears::printVirtGears(alone);
  EXPECT_EQ(capture.lines().value(0), "print virt-gears for 14/6/120");
  EXPECT_EQ(capture.lines().size(), 19);
}
