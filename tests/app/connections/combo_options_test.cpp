// The options written into a slot's combo text: read the same in every
// locale, NaN and infinities refused, values held to their range.

#include "app/connections/combo_options.h"
#include "devices/bluetooth_le_trainer.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

TEST(ComboOptions, TheTreadmillCorrection) {
  const std::pair<const char*, std::optional<double>> rows[] = {
      {"Treadmill (fix:1,05)", 1.05},
      {"Treadmill (FIX: 0.95 ) [id]", 0.95},
      {"Treadmill (fix:7)", 2.0},     // held to 0.5 … 2
      {"Treadmill (fix:0,1)", 0.5},
      {"Treadmill (fix:nan)", std::nullopt},
      {"Treadmill (fix:inf)", std::nullopt},
      {"Treadmill (fix:)", std::nullopt},
      {"Treadmill (fix:1,2,3)", std::nullopt},
      {"Treadmill", std::nullopt},
  };
  // The system's locale must not change the reading.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    const auto fix = TComboOptions::treadmillFix(text);
    ASSERT_EQ(fix.has_value(), expected.has_value());
    if (fix) {
      EXPECT_DOUBLE_EQ(*fix, *expected);
    }
  }
  QLocale::setDefault(before);
}

TEST(ComboOptions, TheSpeedFix) {
  const std::pair<const char*, double> rows[] = {
      {"SPFIX 2.5", -1},  // the number ends at the blank before any digit
      {"Rower SPFIX2,5", 2.5},
      {"rower spfix0.2", 0.2},
      {"SPFIX1.5.5", 1.5},  // a second separator ends the number
      {"SPFIXnan", -1},
      {"SPFIX", -1},
      {"SPFIX0", -1},       // a factor of 0 would stop every speed
      {"SPFIX5000", 10.0},  // held to 0.1 … 10
      {"Rower", -1},
  };
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    EXPECT_DOUBLE_EQ(TComboOptions::parseSpeedFix(text), expected);
  }
}
