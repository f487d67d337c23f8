/*
 * Feeds word lists to parseStartArguments and checks the flags it returns. The first element is
 * the program, which is kept in arguments but sets no flag. The canvas choice and simulate are
 * found independently of each other, so their order in the line does not matter.
 */
#include "app/shell/start_arguments.h"

#include <gtest/gtest.h>

TEST(StartArgumentsTest, FirstCanvasWordCountsAndCaseIsIgnored) {
  struct Case {
    QStringList words;  // after the program
    bool skia;
  };
  // Only whole words count: "noskia2" is passed over and the "skia" after it leaves the canvas on,
  // while {"noskia", "skia"} is decided by its first word and gives false.
  const Case cases[] = {
      {{}, true},
      {{"noskia"}, false},
      {{"NoSkia"}, false},
      {{"NOSKIA"}, false},
      {{"skia", "noskia"}, true},
      {{"noskia", "skia"}, false},
      {{"other", "noskia"}, false},
      {{"-noskia"}, true},
      {{"/noskia"}, true},
      {{"noskia2", "skia"}, true},
  };
  for (const Case& c : cases) {
    const TStartArguments a = parseStartArguments(QStringList{"spindora"} + c.words);
    EXPECT_EQ(a.skia, c.skia) << c.words.join(' ').toStdString();
    EXPECT_FALSE(a.vulkan);
  }
}

TEST(StartArgumentsTest, ProgramNameIsNoWordAndTheLineIsKept) {
  const QStringList line{"noskia", "simulate"};
  const TStartArguments a = parseStartArguments(line);
  EXPECT_TRUE(a.skia);  // "noskia" stands where the program is
  EXPECT_EQ(a.arguments, line);
}

TEST(StartArgumentsTest, SimulateChoosesTheSimulatedDevices) {
  struct Case {
    QStringList words;
    bool simulate;
    bool skia;
  };
  const Case cases[] = {
      {{}, false, true},
      {{"simulate"}, true, true},
      {{"SIMULATE", "noskia"}, true, false},
      {{"noskia", "simulate"}, true, false},
      {{"simulated"}, false, true},
  };
  for (const Case& c : cases) {
    const TStartArguments a = parseStartArguments(QStringList{"spindora"} + c.words);
    EXPECT_EQ(a.simulateBluetooth, c.simulate) << c.words.join(' ').toStdString();
    EXPECT_EQ(a.skia, c.skia) << c.words.join(' ').toStdString();
  }
}
