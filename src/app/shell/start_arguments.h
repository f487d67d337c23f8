#pragma once
// The words of the command line. Each argument is compared, lower-cased, with
// the words of a small table; there are no options with values and any other
// word is ignored. Words of one group decide one switch, and the first word
// of a group that occurs wins ("skia noskia" keeps the canvas switch on).

#include <QStringList>

struct TStartArguments {
  // Draw with the Skia canvas. Qt draws with its own canvas either way; the
  // switch is kept and logged so that a start can be told apart in the log.
  bool skia = true;
  // Let the Skia canvas use Vulkan; off at start, the first activation may
  // switch it on from the configuration.
  bool vulkan = false;
  // Ride with simulated Bluetooth LE devices instead of the adapter's
  // ("simulate"), for riders without Bluetooth hardware and for tests.
  bool simulateBluetooth = false;
  // The whole command line, for subsystems that read a word of their own.
  QStringList arguments;
};

// arguments[0] is the program and is not read.
TStartArguments parseStartArguments(const QStringList& arguments);
