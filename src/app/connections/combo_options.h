#pragma once
// Options the user writes into a slot's combo text after the device's name:
// "(fix:1,05)" corrects a treadmill's belt speed and incline, "SPFIX2.5"
// scales the speed of a fitness-machine power device. The numbers are read
// the same way whatever the system's locale ("," or "." as decimal mark);
// what is not a finite number is refused, and values are held to a range
// the drivers can divide by.

#include <QString>

#include <optional>

class TBluetoothLETrainer;

class TComboOptions {
public:
  static constexpr double kMinTreadmillFix = 0.5, kMaxTreadmillFix = 2.0;
  static constexpr double kMinSpeedFix = 0.1, kMaxSpeedFix = 10.0;

  // The number after "(fix:" up to ")", trimmed, "," read as ".", clamped;
  // none when the text has no such option or no finite number there.
  static std::optional<double> treadmillFix(const QString& text);
  // Stores treadmillFix(text) in the trainer; leaves it as it is without one.
  static void checkTreadmillFix(const QString& text, TBluetoothLETrainer& trainer);
  // The number right after "SPFIX" (any case): digits and the first "," or
  // "."; anything else ends it. -1 when there is none (or it is 0), else
  // clamped; logged as "Activate Speed Fix with value: ".
  static double parseSpeedFix(const QString& text);
};
