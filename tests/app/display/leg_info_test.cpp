// displayLegInfo's rules: the leg gauge's labels for the leg being ridden,
// the header's for the next leg, what empties the header, the step-forward
// and ERG/SIM buttons.

#include "app/display/leg_info.h"
#include "foundation/translation.h"
#include "workout_builder.h"
#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

// Three legs: 75 % for 5 min at 90 rpm, 110 % for 3 min, 4 % slope for 2 min.
struct LegInfoWorkout {
  TWorkoutBuilder b;
  TRideProgress ride;
  TLegTextRiders riders;
  LegInfoWorkout() {
    // Levels count as percentages of the rider's FTP, so with ftp1 at 240 the 75 of the first leg
    // reads as 180 W.
    b.exercise->ratioExercise = true;
    b.leg(300, 75, TLegLevel::M).rpm = 90;
    b.leg(180, 110, TLegLevel::XL);
    // The slope takes the place of the 80 % given here: the header later reads Ʌ4% for this leg,
    // with no watt.
    b.leg(120, 80, TLegLevel::L).levelResistance = 4;
    riders.ftp1 = 240;
    ride.running = true;
    ride.trainingSet = true;
    // 600 s lies inside the last 1000 s of the workout, where an address outside it empties the
    // header; a test that needs the other side of that limit sets its own rest.
    ride.exerciseDurationRest = 600;
  }
  // The last two values of the address choose what is filled: false, true asks for the gauge's
  // labels of the leg being ridden, true, false in next() for the header's labels.
  TLegInfo current(int leg) const { return TLegInfo::of(*b.exercise, {0, 0, leg, false, true}, ride, riders); }
  TLegInfo next(int seq, int leg) const {
    return TLegInfo::of(*b.exercise, {seq, 0, leg, true, false}, ride, riders);
  }
};

}  // namespace

TEST(LegInfo, TheLegBeingRiddenFillsTheGaugeLabels) {
  LegInfoWorkout w;
  TLegInfo info = w.current(0);
  EXPECT_EQ(info.text("lWattLeg"), "75%-180W");
  EXPECT_EQ(info.text("lLegInfo"), "rpm 90");
  EXPECT_EQ(info.text("lTimeLeg"), "05:00");
  EXPECT_EQ(info.gaugeColour, TLeg::getLegLevelColorX(int(TLegLevel::M)));
  EXPECT_EQ(info.legLevel, int(TLegLevel::M));
  // The gauge's result leaves the header alone: no fallback text for the next information and no
  // lNext label.
  EXPECT_TRUE(info.nextInfoIfEmpty.isEmpty());
  EXPECT_FALSE(info.has("lNextWattLeg"));

  // A distance leg shows its metres; a race shows neither target nor time.
  w.b.exercise->sequenceList[0]->legList[0]->targetMeter = 5000;
  // The metres take a dot before their last three digits, 5000 as 5.000m, and replace the 05:00 of
  // the same leg.
  EXPECT_EQ(w.current(0).text("lTimeLeg"), "5.000m");
  w.b.exercise->exerciseType = TExerciseType::RACE;
  info = w.current(0);
  EXPECT_EQ(info.text("lWattLeg"), "");
  EXPECT_EQ(info.text("lTimeLeg"), "");
  EXPECT_EQ(info.text("lLegInfo"), "");

  // A route driven by distance: the metres ridden in the sequence, cut.
  w.b.exercise->exerciseType = TExerciseType::ENDURANCE;
  w.ride.dynamicDurationDisplay = true;
  w.ride.distanceInSeq = 1949;
  info = w.current(0);
  // 1949 m are 1.9 km, followed by the dash and the leg's cadence of 90. The distance target set
  // above is still on the leg, yet the time label stays empty.
  EXPECT_EQ(info.text("lLegInfo"), "1.9 -90");
  EXPECT_EQ(info.text("lTimeLeg"), "");
  EXPECT_FALSE(info.has("lWattLeg"));
}

TEST(LegInfo, TheNextLegFillsTheHeader) {
  struct TCase {
    const char* what;
    // Changes the workout before the labels are asked for. It may be left empty, and calling an
    // empty std::function throws, hence the check in the loop.
    std::function<void(LegInfoWorkout&)> setUp;
    int seq, leg;
    QString watt, wattType, time, timeType;
  };
  const TCase cases[] = {
      {"power leg", {}, 0, 1, "110%-264W", "watt", "03:00", "time"},
      {"slope leg", {}, 0, 2, QString::fromUtf8("Ʌ4%"), "watt", "02:00", "time"},
      {"distance leg",
       [](LegInfoWorkout& w) { w.b.exercise->sequenceList[0]->legList[1]->targetMeter = 2500; }, 0, 1,
       "110%-264W", "watt", "2.500m", "dist"},
      {"route by distance", [](LegInfoWorkout& w) { w.ride.useOfGPXData = 1; }, 0, 1, "110%-264W",
       "watt", "", ""},
      {"heart-rate workout",
       [](LegInfoWorkout& w) {
         w.b.exercise->bpmErg = true;
         w.riders.maxBPM1 = 180;
         // The header shows the middle of the leg's heart-rate range: 80 to 90 % gives 85 %, and
         // 85 % of 180 beats is 153.
         TLeg& leg = *w.b.exercise->sequenceList[0]->legList[1];
         leg.bpmMin = 80;
         leg.bpmMax = 90;
       },
       0, 1, "85%-153", "bpm", "03:00", "time"},
      {"a leg in a route sequence",
       [](LegInfoWorkout& w) { w.b.route({1, 2, 3}, 20); }, 1, 0, "50%-120W", "watt", "", ""},
  };
  for (const TCase& c : cases) {
    // A new workout for each case, because setUp changes legs, riders and ride, and these changes
    // must not reach the next row.
    LegInfoWorkout w;
    if (c.setUp) c.setUp(w);
    const TLegInfo info = w.next(c.seq, c.leg);
    EXPECT_EQ(info.nextInfoIfEmpty, "upcoming segment") << c.what;
    // A workout with a route keeps its totals in the header's first labels.
    if (!w.b.exercise->containsGPXParts()) {
      EXPECT_EQ(info.text("lNextWattLeg"), c.watt) << c.what;
      EXPECT_EQ(info.text("lNextWattType"), c.wattType) << c.what;
      EXPECT_EQ(info.text("lNextLegType"), "rpm") << c.what;
    } else {
      // has() tells a label that is not part of the result from one that is set to an empty text;
      // here the label must be missing, so that the totals survive.
      EXPECT_FALSE(info.has("lNextWattLeg")) << c.what;
    }
    EXPECT_EQ(info.text("lNextTimeLeg"), c.time) << c.what;
    EXPECT_EQ(info.text("lNextTimeType"), c.timeType) << c.what;
    EXPECT_FALSE(info.gaugeColour) << c.what;
  }
}

TEST(LegInfo, FromARouteTheNextRoutesFirstLegTimeIsShown) {
  LegInfoWorkout w;
  w.b.route({1, 2, 3}, 20);
  w.b.route({3, 2, 1}, 30);
  // Sequence 0 holds the three plain legs, so the routes are sequences 1 and 2. The rider is on
  // the first route and the second comes next, which fills the time that the route case in the
  // table above leaves empty.
  w.ride.curSeqNr = 1;
  const TLegInfo info = w.next(2, 0);
  EXPECT_EQ(info.text("lNextTimeLeg"), "01:00");
  EXPECT_EQ(info.text("lNextTimeType"), "time");
}

TEST(LegInfo, NoNextLegEmptiesTheHeaderOnlyWhenItShould) {
  LegInfoWorkout w;
  // No next leg at all: the whole header.
  TLegInfo info = TLegInfo::of(*w.b.exercise, {-1, -1, -1, true, false}, w.ride, w.riders);
  // Seven labels make up the whole header, and all are present with an empty text, which clears
  // what they showed before.
  EXPECT_EQ(info.texts.size(), 7u);
  for (const auto& [name, text] : info.texts) EXPECT_TRUE(text.isEmpty()) << qPrintable(name);
  // With a route in the workout its totals stay: only the time labels go.
  LegInfoWorkout routed;
  routed.b.route({1, 2}, 10);
  // A sequence of -1 is enough to mean that there is no next leg, even though the other two values
  // are valid indexes.
  info = TLegInfo::of(*routed.b.exercise, {-1, 0, 0, true, false}, routed.ride, routed.riders);
  EXPECT_EQ(info.texts.size(), 2u);
  EXPECT_TRUE(info.has("lNextTimeLeg"));
  // An address outside the workout empties it only in the last 1000 s.
  w.ride.exerciseDurationRest = 500;
  // Sequence 5 does not exist. With 500 s left the header is emptied, with 1500 s left the result
  // holds no texts at all and the labels keep what they show.
  EXPECT_EQ(w.next(5, 0).texts.size(), 7u);
  w.ride.exerciseDurationRest = 1500;
  EXPECT_TRUE(w.next(5, 0).texts.empty());
  // A leg index past the end of an existing sequence is handled like a missing sequence.
  EXPECT_TRUE(w.next(0, 9).texts.empty());
  // A current leg of -1 changes nothing.
  EXPECT_TRUE(TLegInfo::of(*w.b.exercise, {-1, 0, 0, false, true}, w.ride, w.riders).texts.empty());
}

TEST(LegInfo, InFreeTrainingTheLegBeingRiddenIsNotShownAsNext) {
  LegInfoWorkout w;
  w.riders.simpleExercise = true;
  // The ride stands on the very leg that is asked for as next, sequence 0, leg 1. In free training
  // that gives neither texts nor a fallback, while the same leg still fills the gauge.
  w.ride.curSeqNr = 0;
  w.ride.curLegNr = 1;
  EXPECT_TRUE(w.next(0, 1).texts.empty());
  EXPECT_TRUE(w.next(0, 1).nextInfoIfEmpty.isEmpty());
  EXPECT_FALSE(w.current(1).texts.empty());
}

TEST(LegInfo, StepForwardAndTheErgSimSwitch) {
  struct TCase {
    const char* what;
    std::function<void(LegInfoWorkout&)> setUp;
    int leg;
    // Three outcomes: true and false set the button, nullopt means the result says nothing about
    // it.
    std::optional<bool> stepForward, ergSim;
  };
  const TCase cases[] = {
      {"power leg of a running ride", {}, 0, true, true},
      {"the last leg", {}, 2, false, false},
      {"not running", [](LegInfoWorkout& w) { w.ride.running = false; }, 0, std::nullopt, true},
      {"group guest", [](LegInfoWorkout& w) { w.ride.groupGuest = true; }, 0, std::nullopt, true},
      {"no training", [](LegInfoWorkout& w) { w.ride.trainingSet = false; }, 0, true, std::nullopt},
      {"heart-rate workout", [](LegInfoWorkout& w) { w.b.exercise->bpmErg = true; }, 0, true, false},
      {"mixed mode with an alternative slope",
       [](LegInfoWorkout& w) {
         // Mode 1 together with a first alternative slope turns the switch off for a leg that also
         // has a watt target. Mode 2 does so in the last row without an alternative on the leg.
         w.riders.useLevelResistanceAlt = 1;
         w.b.exercise->sequenceList[0]->legList[0]->levelResistanceAlt1 = 3;
       },
       0, true, false},
      {"SIM mode without alternatives", [](LegInfoWorkout& w) { w.riders.useLevelResistanceAlt = 2; },
       0, true, false},
  };
  for (const TCase& c : cases) {
    LegInfoWorkout w;
    if (c.setUp) c.setUp(w);
    const TLegInfo info = w.current(c.leg);
    // Comparing the optionals themselves keeps an unset value apart from false.
    EXPECT_EQ(info.stepForwardEnabled, c.stepForward) << c.what;
    EXPECT_EQ(info.ergSimShown, c.ergSim) << c.what;
  }
}
