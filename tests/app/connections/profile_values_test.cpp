// The rider profile's values: feet and inches, paces, the body mass index
// line, the choice lists and which sports may ride together.

#include "qt_print.h"

#include "app/connections/profile_values.h"

#include <gtest/gtest.h>

using namespace TProfileValues;

// The quote mark parts feet from inches: 5"11 is 5 * 12 + 11 = 71 inches, and the metric case
// turns that into 71 * 2.54 = 180.34, shown as 180. Blanks are dropped, so "1 80" reads as 180.
// Text without feet or with inches that are no number comes back unchanged.
TEST(ProfileValues, HeightInFeetAndInchesBecomesInchesOrCentimetres) {
  struct Case {
    const char* typed;
    bool metric;
    const char* shown;
  } cases[] = {{"5\"11", false, "71"},   {"5\"11", true, "180"}, {"6\"", false, "72"},
               {"5 \" 6", false, "66"},  {"1 80", true, "180"}, {"180,5", true, "180,5"},
               {"\"11", false, "\"11"},  {"5\"x", false, "5\"x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(cleanedHeightText(c.typed, c.metric).toStdString(), c.shown);
  }
}

TEST(ProfileValues, PaceIsReadAsMinutesAndSecondsOrAsSecondsAndKeptPerKilometre) {
  // The result is optional: an empty entry is valid and gives -1, while malformed text gives no
  // value at all. Callers must tell the two apart.
  EXPECT_EQ(paceSeconds("4:30"), 270);
  EXPECT_EQ(paceSeconds("270"), 270);
  EXPECT_EQ(paceSeconds(""), -1);
  for (const char* bad : {"4:", ":30", "4:30:00", "4a30"}) EXPECT_FALSE(paceSeconds(bad)) << bad;
  EXPECT_EQ(paceSecondsPerKm(270, true), 270);
  // 4:30 per mile is 2:48 per kilometre.
  EXPECT_EQ(paceSecondsPerKm(270, false), 168);
}

TEST(ProfileValues, BodyMassIndexNamesItsCategory) {
  const TFormatSettings& f = TAppFormats::myFormatSettings();
  // Weight counts in tenths of a kilogram and height in millimetres: 70.0 / (1.75 * 1.75) = 22.86,
  // shown as 22.9. A zero in either one gives an empty text instead of a division.
  EXPECT_EQ(bmiText(700, 1750, f).toStdString(), "22.9 (normal weight, WHO [2008])");
  EXPECT_EQ(bmiText(500, 1750, f).toStdString(), "16.3 (underweight, WHO [2008])");
  EXPECT_TRUE(bmiText(1300, 1750, f).endsWith("(extremely overweight (Adipositas Grad III), WHO [2008])"));
  EXPECT_EQ(bmiText(0, 1750, f), "");
  EXPECT_EQ(bmiText(700, 0, f), "");
}

TEST(ProfileValues, ChoiceListsMapToTheStoredTexts) {
  EXPECT_EQ(typeIndex("Run"), kRunIndex);
  // Fallbacks differ by list: an unknown sport becomes index 1, but an unknown level stays -1.
  EXPECT_EQ(typeIndex(""), 1);
  EXPECT_EQ(typeIndex("Unicycle"), 1);
  EXPECT_EQ(typeValue(-1), "Road");
  EXPECT_EQ(typeValue(kRunIndex), "Run");
  EXPECT_EQ(genderValue(-1), "");
  EXPECT_EQ(genderIndex("D"), 2);
  EXPECT_EQ(levelIndex("Pro"), -1);
  EXPECT_EQ(focusValue(1), "Middle");
  for (int type : {3, 4, 5, 6}) EXPECT_TRUE(usesNoTrainer(type)) << type;
  for (int type : {0, 1, 2, 7}) EXPECT_FALSE(usesNoTrainer(type)) << type;
}

TEST(ProfileValues, RidersOfDifferentSportsDoNotRideTogether) {
  struct Case {
    const char* a;
    const char* b;
    bool phone;
    bool together;
  } cases[] = {{"Road", "Run", false, false}, {"Run", "Run", false, true},
               {"Road", "MTB", false, true},  {"Rower", "Swim", false, false},
               {"Road", "Road", true, false}};
  for (const Case& c : cases)
    EXPECT_EQ(compatibleRiders(c.a, c.b, c.phone), c.together) << c.a << " + " << c.b;
}

TEST(ProfileValues, BirthdayIsADateOrEmpty) {
  EXPECT_EQ(birthday(""), 0.0);
  // This must hold before the next line dereferences the optional.
  ASSERT_TRUE(birthday("17.05.1980"));
  EXPECT_EQ(birthdayText(*birthday("17.05.1980")), "1980-05-17");
  EXPECT_EQ(birthdayText(*birthday("1980-05-17")), "1980-05-17");
  EXPECT_FALSE(birthday("1980-13-40"));
}
