/*
 * Checks how a workout leg yields its heart rate target, level texts and colours, and how it is
 * copied, reset to a standard and filled from its comment. Unset values are marked by numbers, -1
 * for ratios, heart rates and cadence and -99 for resistances, and the tests rely on a new leg
 * starting with them. Each test builds its own legs, so no state passes from one to the next.
 */
#include "model/workout/leg.h"

#include <gtest/gtest.h>

namespace {

// With both limits set the target is their mean, rounded down: 70 and 81 add up to 151, which
// gives 75. With one limit at -1 the other is the target, and with both at -1 so is the result.
// Zero counts as a set limit.
TEST(LegTest, HeartRateTarget) {
  struct {
    int min, max, bpm;
  } const cases[] = {{70, 81, 75}, {-1, 90, 90}, {90, -1, 90}, {-1, -1, -1}, {0, 0, 0}, {80, 80, 80}};
  for (const auto& c : cases) {
    TLeg leg;
    leg.bpmMin = c.min;
    leg.bpmMax = c.max;
    EXPECT_EQ(leg.getBPM(), c.bpm) << c.min << "-" << c.max;
  }
}

TEST(LegTest, LevelTextsAndColours) {
  TLeg leg;
  leg.legLevel = TLegLevel::XL;
  EXPECT_EQ(leg.getLegLevelStr(), "XL");
  EXPECT_EQ(leg.getLegLevelStrX(), QString::fromUtf8("VO\u00B2max"));
  EXPECT_EQ(leg.getLegLevelColor(), 0xFFEB7057u);
  EXPECT_EQ(TLeg::getLegLevelColorX(0), 0xFF8520D3u);
  EXPECT_EQ(TLeg::getLegLevelColorY(6), 0x70FED702u);
  // An index outside the colours, here 7 or -1, gives opaque white instead of reading past the
  // table.
  EXPECT_EQ(TLeg::getLegLevelColorX(7), 0xFFFFFFFFu);
  EXPECT_EQ(TLeg::getLegLevelColorY(-1), 0xFFFFFFFFu);
  // A number that stands for no level must still give a text and a colour.
  leg.legLevel = static_cast<TLegLevel>(9);
  EXPECT_EQ(leg.getLegLevelStr(), "-");
  EXPECT_EQ(leg.getLegLevelStrX(), "-");
  EXPECT_EQ(leg.getLegLevelColor(), 0xFFFFFFFFu);
}

// The fields get values that differ from the unset ones, so a field the copy forgets shows up as a
// failure.
TEST(LegTest, CopyLeavesDisplayChangeAndTranslations) {
  TLeg leg;
  leg.legLevel = TLegLevel::M;
  leg.rpm = 90;
  leg.levelRatio = 80;
  leg.levelRatioEnd = 95;
  leg.levelRatio5s = 150;
  leg.levelRatio1m = 120;
  leg.levelResistance = 4;
  leg.levelResistanceAlt1 = 5;
  leg.levelResistanceAlt2 = 6;
  leg.bpmMin = 70;
  leg.bpmMax = 80;
  leg.bpmDefault = true;
  leg.duration = 300;
  leg.position = "Seated";
  leg.comment = "Go";
  leg.targetMeter = 1000;
  leg.displayChange = "x";
  leg.commentTrans.setText("Los", "DE");
  const auto copy = leg.copyLeg();
  EXPECT_EQ(copy->legLevel, TLegLevel::M);
  EXPECT_EQ(copy->rpm, 90);
  EXPECT_EQ(copy->levelRatio, 80);
  EXPECT_EQ(copy->levelRatioEnd, 95);
  EXPECT_EQ(copy->levelRatio5s, 150);
  EXPECT_EQ(copy->levelRatio1m, 120);
  EXPECT_EQ(copy->levelResistance, 4);
  EXPECT_EQ(copy->levelResistanceAlt1, 5);
  EXPECT_EQ(copy->levelResistanceAlt2, 6);
  EXPECT_EQ(copy->bpmMin, 70);
  EXPECT_EQ(copy->bpmMax, 80);
  EXPECT_TRUE(copy->bpmDefault);
  EXPECT_EQ(copy->duration, 300);
  EXPECT_EQ(copy->position, "Seated");
  EXPECT_EQ(copy->comment, "Go");
  EXPECT_EQ(copy->targetMeter, 1000);
  EXPECT_EQ(copy->displayChange, "");
  EXPECT_EQ(copy->commentTrans.count(), 0);
}

// The reset returns the targets to their unset marks, but the distance, the display change and the
// default flag for the heart rate outlast it.
TEST(LegTest, StandardLegKeepsDistanceAndDisplayChange) {
  TLeg leg;
  leg.legLevel = TLegLevel::XXL;
  leg.levelRatio5s = 150;
  leg.levelResistanceAlt2 = 3;
  leg.comment = "x";
  leg.targetMeter = 500;
  leg.displayChange = "d";
  leg.bpmDefault = true;
  leg.setStandardLeg();
  EXPECT_EQ(leg.legLevel, TLegLevel::XS);
  EXPECT_EQ(leg.levelRatio, 55);
  EXPECT_EQ(leg.duration, 900);
  EXPECT_EQ(leg.levelRatio5s, -1);
  EXPECT_EQ(leg.rpm, -1);
  EXPECT_EQ(leg.bpmMin, -1);
  EXPECT_EQ(leg.levelResistanceAlt2, -99);
  EXPECT_EQ(leg.comment, "");
  EXPECT_EQ(leg.targetMeter, 500);
  EXPECT_EQ(leg.displayChange, "d");
  EXPECT_TRUE(leg.bpmDefault);
}

// Four whole numbers in brackets, split by slashes, set the 5 s ratio, the 1 min ratio and the two
// alternative resistances, in that order. Only the first group is taken out, and the blank before
// it stays.
TEST(LegTest, TargetsInTheComment) {
  struct {
    const char* comment;
    const char* after;  // nullptr: the leg is unchanged
    int r5s, r1m, alt1, alt2;
  } const cases[] = {
      {"Hold it [120/110/5/-1]", "Hold it ", 120, 110, 5, -1},
      {"[1/2/3/4] then [5/6/7/8]", " then [5/6/7/8]", 1, 2, 3, 4},
      {"Hold it [120/110/5]", nullptr, 0, 0, 0, 0},
      {"Hold it [120/x/5/1]", nullptr, 0, 0, 0, 0},
      {"Hold it [120/-/5/1]", nullptr, 0, 0, 0, 0},
      {"Hold it 120/110/5/1]", nullptr, 0, 0, 0, 0},
      {"Hold it [120/110/5/1", nullptr, 0, 0, 0, 0},
      {"] before [1/2/3/4]", "] before ", 1, 2, 3, 4},
  };
  for (const auto& c : cases) {
    TLeg leg;
    leg.comment = c.comment;
    leg.checkComment();
    SCOPED_TRACE(c.comment);
    // It is all or nothing: in [120/x/5/1] the 120 is readable, yet the 5 s ratio has to stay at
    // -1.
    if (!c.after) {
      EXPECT_EQ(leg.comment, c.comment);
      EXPECT_EQ(leg.levelRatio5s, -1);
      EXPECT_EQ(leg.levelResistanceAlt1, -99);
      continue;
    }
    EXPECT_EQ(leg.comment, c.after);
    EXPECT_EQ(leg.levelRatio5s, c.r5s);
    EXPECT_EQ(leg.levelRatio1m, c.r1m);
    EXPECT_EQ(leg.levelResistanceAlt1, c.alt1);
    EXPECT_EQ(leg.levelResistanceAlt2, c.alt2);
  }
}

}  // namespace
