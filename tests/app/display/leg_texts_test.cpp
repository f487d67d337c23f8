// What a leg asks for, as the gauge, the header and the next-information box
// write it.

#include "app/display/leg_texts.h"
#include "workout_builder.h"

#include <gtest/gtest.h>

TEST(LegTexts, CadenceTextPrefersASuitingMusicBeat) {
  struct TCase {
    int rpm, bpm;
    QString text;
  };
  // A beat near the cadence replaces it: for 90 rpm, 93 and 85 are taken while 96 and 84 are
  // refused. A cadence of 0 or -1 counts as none, so whatever beat there is gets shown, and a beat
  // of -1 means no music.
  const TCase cases[] = {{90, 93, "93"}, {90, 96, "90"}, {0, 120, "120"}, {0, -1, ""},
                         {90, 85, "85"}, {90, 84, "90"}, {-1, -1, ""}};
  for (const TCase& c : cases) {
    EXPECT_EQ(TLegTexts::getLegWattText(c.rpm, c.bpm, false), c.text) << c.rpm << " " << c.bpm;
    EXPECT_EQ(TLegTexts::getLegRpmText(c.rpm, c.bpm, false), c.text.isEmpty() ? "" : "rpm " + c.text);
    // With the last argument true the text is empty, whatever cadence and beat are given.
    EXPECT_EQ(TLegTexts::getLegWattText(c.rpm, c.bpm, true), "");
  }
  // 330 s are 5 min 30 s. The slope is written without decimals, 2.4 as 2, and a slope of 0 drops
  // out together with its sign.
  EXPECT_EQ(TLegTexts::getTimeAndSlopeText(330, 2.4f), QString::fromUtf8("5:30 Ʌ2%"));
  EXPECT_EQ(TLegTexts::getTimeAndSlopeText(330, 0), "5:30");
}

TEST(LegTexts, APlaylistEntrysBeatReplacesOnlyTheCadencePartOfTheLegInfo) {
  struct TCase {
    QString shown;
    int rpm, bpm;
    QString text;
  };
  // The text already on the label decides the form: after a dash the number is replaced or filled
  // in, other text such as a name gets a dash and the number appended, and an rpm or empty label
  // is written anew with rpm in front.
  const TCase cases[] = {
      {"rpm 90", 90, 93, "rpm 93"},     // the beat suits the leg
      {"rpm 90", 90, 120, "rpm 90"},    // it does not: the leg's cadence
      {"12.3 -90", 90, 88, "12.3 -88"}, // a route's distance stays before the dash
      {"4.0 -", 0, 120, "4.0 -120"},
      {"Intervals", 0, 100, "Intervals -100"},
      {"", 0, 100, "rpm 100"},          // a leg without cadence shows the beat alone
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TLegTexts::legInfoForMedia(c.shown, c.rpm, c.bpm, false), c.text) << c.shown.toStdString();
  EXPECT_EQ(TLegTexts::legInfoForMedia("rpm 90", 90, 93, true), "rpm 90") << "a race keeps its label";
}

TEST(LegTexts, RatioTargetsWithTheDisplayRidersWatt) {
  TWorkoutBuilder b;
  b.exercise->ratioExercise = true;
  const TLeg& leg = b.leg(300, 75);
  TLegTextRiders riders;
  riders.ftp1 = 240;
  // 75 % of 240 W is 180 W. Once the second rider is training and ticked, the watt comes from ftp2
  // instead: 75 % of 300 W is 225 W.
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, leg, riders), "75%-180W");
  riders.ftp2 = 300;
  riders.trainingRider2X = true;
  riders.rider2Ticked = true;
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, leg, riders), "75%-225W");
  // With neither rider ticked there is no FTP to choose, so the percentage stands alone.
  riders.rider1Ticked = riders.rider2Ticked = false;
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, leg, riders), "75%");
  // No FTP at all: no watt.
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, leg, TLegTextRiders{.ftp1 = 0}), "75%");
  // The earlier leg can still be used after more legs are added, because the sequence's list holds
  // pointers and the legs themselves stay in place.
  TLeg& ramp = b.leg(300, 50, TLegLevel::M, 100);
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, ramp, {}), "50-100%");
  // An end ratio of -1 turns the ramp back into a steady leg. With a 5 s ratio the text changes to
  // two watt values: 150 % of ftp1s 800 is 1200 W, then 50 % of ftp1 200 is 100 W.
  ramp.levelRatioEnd = -1;
  ramp.levelRatio5s = 150;
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, ramp, TLegTextRiders{.ftp1 = 200, .ftp1s = 800}),
            "1200W-100W");
  // Without ratios the same 75 is read as watts, so no rider's FTP enters the text.
  b.exercise->ratioExercise = false;
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, leg, riders), "75W");
  // The slope wins over the level of 0 given to this leg.
  b.leg(10, 0).levelResistance = 4;
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, *b.exercise->sequenceList[0]->legList.back(), riders),
            QString::fromUtf8("Ʌ4%"));
}

TEST(LegTexts, RunningPacesMetricImperialAndTheSlopeOnce) {
  TWorkoutBuilder b;
  b.exercise->sportType = "Run";
  // For running the level is a pace in seconds per kilometre: 300 is 5:00. A mile is 1.609 km, so
  // the imperial text comes from 482.8 s, rounded to 8:03.
  TLeg& leg = b.leg(300, 300);
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, leg, {}), "5:00");
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, leg, TLegTextRiders{.metric = false}), "8:03");
  leg.levelResistance = 2;
  const QString text = TLegTexts::targetText(*b.exercise, leg, {});
  EXPECT_EQ(text, QString::fromUtf8("5:00+Ʌ2%"));
  EXPECT_EQ(text.count(QString::fromUtf8("Ʌ")), 1);
  // Relative to a threshold pace of 4:00: 80 % is 5:00.
  b.exercise->ratioExercise = true;
  // A pace is divided by its ratio, not multiplied, since a lower effort takes longer: 240 s / 0.8
  // = 300 s.
  leg.levelRatio = 80;
  // -99 stands for no slope; 0 would not show that, as it is a slope of its own in the workout.
  leg.levelResistance = -99;
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, leg, TLegTextRiders{.ftp1 = 240}), "5:00");
}

TEST(LegTexts, NextInformationLinesWithHeartRateAndComments) {
  TWorkoutBuilder b;
  b.exercise->ratioExercise = true;
  TSequence& seq = b.sequence(2);
  seq.name = "Main";
  TLeg& leg = b.leg(300, 80);
  leg.bpmMin = 80;
  leg.bpmMax = 90;
  leg.comment = "first|second";
  // The last index counts rounds from 0, so 1 is shown as Loop 2-2. Sequence and leg are also
  // shown one higher, as 1.1.
  const QStringList lines = TLegTexts::description(*b.exercise, 0, 0, 1, {});
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith("1.1 Main:  Loop 2-2")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("for 05:00")) << lines[0].toStdString();
  // The bar in the comment starts a new line, which makes four lines: heading, two comment lines
  // and the targets.
  EXPECT_EQ(lines[1], " first");
  EXPECT_EQ(lines[2], " second");
  EXPECT_EQ(lines[3], "  Watt 80%, BPM 80-90%");
  const QStringList known = TLegTexts::description(*b.exercise, 0, 0, 0,
                                                   TLegTextRiders{.ftp1 = 200, .maxBPM1 = 180});
  // Known rider values are added in brackets: 80 % of 200 W is 160, and 80 to 90 % of 180 beats is
  // 144 to 162.
  EXPECT_EQ(known.back(), "  Watt 80%(160), BPM 80-90%(144-162)");
  // A sequence that does not exist yields an empty list, not a heading without content.
  EXPECT_TRUE(TLegTexts::description(*b.exercise, 3, 0, 0, {}).isEmpty());
}

TEST(LegTexts, OnlyTheLastLegOfTheLastRoundIsTheLast) {
  TWorkoutBuilder b;
  b.leg(10, 50);
  b.sequence(2);
  b.leg(10, 50);
  b.leg(10, 50);
  // Sequence 1 has two legs and two rounds, so index 1 in all three places is the end of the
  // workout. Changing either of the last two to 0 leaves something still to ride, and sequence 0
  // ends with another sequence behind it.
  EXPECT_TRUE(TLegTexts::isLastLeg(*b.exercise, 1, 1, 1));
  EXPECT_FALSE(TLegTexts::isLastLeg(*b.exercise, 1, 0, 1));
  EXPECT_FALSE(TLegTexts::isLastLeg(*b.exercise, 1, 1, 0));
  EXPECT_FALSE(TLegTexts::isLastLeg(*b.exercise, 0, 0, 0));
  // An index one past the end, of the sequences or of the legs, gives a null pointer, so callers
  // have to test the result.
  EXPECT_EQ(TLegTexts::legAt(*b.exercise, 2, 0), nullptr);
  EXPECT_EQ(TLegTexts::legAt(*b.exercise, 1, 2), nullptr);
}

TEST(LegTexts, AlternativeSlopesAndFreeTrainingInTheNextInformation) {
  TWorkoutBuilder b;
  b.exercise->ratioExercise = true;
  TLeg& leg = b.leg(300, 80);
  leg.levelResistanceAlt1 = 3;
  TLegTextRiders riders;
  riders.ftp1 = 250;
  struct TCase {
    int mode;
    QString target, line;
  };
  // Mode -1 offers both targets in the next information but keeps the watt target on the gauge.
  // Modes 1 and 2 show the slope in place of the watt, and mode 0 ignores the alternative. The
  // target text puts a space after the slope sign, the information line does not.
  const TCase cases[] = {
      {-1, "80%-200W", QString::fromUtf8("  Watt 80%(200) or Ʌ3%")},
      {1, QString::fromUtf8("Ʌ 3%"), QString::fromUtf8("  Ʌ3%")},
      {2, QString::fromUtf8("Ʌ 3%"), QString::fromUtf8("  Ʌ3%")},
      {0, "80%-200W", "  Watt 80%(200)"},
  };
  for (const TCase& c : cases) {
    riders.useLevelResistanceAlt = c.mode;
    EXPECT_EQ(TLegTexts::targetText(*b.exercise, leg, riders), c.target) << c.mode;
    EXPECT_EQ(TLegTexts::description(*b.exercise, 0, 0, 0, riders).back(), c.line) << c.mode;
  }
  // Mixed mode without the first alternative: the watt target.
  leg.levelResistanceAlt1 = -99;
  // With just the second alternative set, mode 1 falls back to 80 % of 250 W, while mode 2 takes
  // the 5 % slope.
  leg.levelResistanceAlt2 = 5;
  riders.useLevelResistanceAlt = 1;
  EXPECT_EQ(TLegTexts::targetText(*b.exercise, leg, riders), "80%-200W");
  riders.useLevelResistanceAlt = 2;
  EXPECT_EQ(TLegTexts::description(*b.exercise, 0, 0, 0, riders).back(), QString::fromUtf8("  Ʌ5%"));
  // Free training: its explanation with the level, and the leg's comment.
  riders.simpleExercise = true;
  leg.comment = "easy";
  const QStringList lines = TLegTexts::description(*b.exercise, 0, 0, 0, riders);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith(" In free training"));
  EXPECT_TRUE(lines[2].startsWith(" Current level: "));
  EXPECT_EQ(lines[3], " easy");
}
