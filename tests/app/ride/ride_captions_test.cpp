// The captions of the riders' watt buttons and of the quick buttons, each
// read back as the step the manual change applies.

#include "ride_test_support.h"

#include "app/ride/ride_captions.h"

namespace {

TEST(RideCaptions, WattButtonsByModeAndSport) {
  struct TCase {
    const char* name;
    // The four flags stand, in this order, for route, forced SIM, run and percent. The route row
    // sets all of them and still gets "-10 %", so a route outranks the others.
    TCaptionMode mode;
    QString minus, plus;
    std::array<QString, 4> hints;
    int minusHint, plusHint;
    // The size of the step as read back from the caption, without its sign. Speeds count in
    // tenths: "+0.5km/h" gives 5, while "+10 W" gives 10.
    int step;
  };
  const std::vector<TCase> cases{
      {"route", {true, true, true, true}, "-10 %", "+10 %", {"+10 %", "+1 %", "-1 %", "-10 %"}, 7016, 7015, 10},
      {"forced SIM", {false, true, false, false}, "-3% Ʌ", "+3% Ʌ", {"+3% Ʌ", "+1% Ʌ", "-1% Ʌ", "-3% Ʌ"}, 7016, 7015, 3},
      {"run in watts", {false, false, true, false}, "-0.5km/h", "+0.5km/h", {"+0.5km/h", "+0.1km/h", "-0.1km/h", "-0.5km/h"}, 7511, 7511, 5},
      {"run in percent", {false, false, true, true}, "-3 %", "+3 %", {"+3 %", "+1 %", "-1 %", "-3 %"}, 7511, 7511, 3},
      {"watts", {false, false, false, false}, "-10 W", "+10 W", {"+10 W", "+1 W", "-1 W", "-10 W"}, 7014, 7013, 10},
      {"percent", {false, false, false, true}, "-10 %", "+10 %", {"+10 %", "+1 %", "-1 %", "-10 %"}, 7014, 7013, 10},
  };
  for (const TCase& c : cases) {
    const TWattButtonCaptions w = wattButtonCaptions(c.mode);
    EXPECT_EQ(w.minus, c.minus) << c.name;
    EXPECT_EQ(w.plus, c.plus) << c.name;
    EXPECT_EQ(w.imageHints, c.hints) << c.name;
    EXPECT_EQ(w.minusHint, c.minusHint) << c.name;
    EXPECT_EQ(w.plusHint, c.plusHint) << c.name;
    // The caption is the source of the step, so its sign and number must survive the reading: "-3%
    // Ʌ" has to give -3. A changed caption text changes what a click applies.
    EXPECT_EQ(stepFromCaption(w.minus), -c.step) << c.name;
    EXPECT_EQ(stepFromCaption(w.plus), c.step) << c.name;
  }
}

TEST(RideCaptions, QuickButtonsByModeAndTheirSteps) {
  struct TCase {
    const char* name;
    TCaptionMode mode;
    std::array<QString, 8> captions;
    // The buttons come in pairs, the lowering one at an even index and the raising one after it.
    // The steps are signed, and speeds are again in tenths, so "-3.0km/h" gives -30.
    std::array<int, 8> steps;
  };
  const std::vector<TCase> cases{
      {"route", {true, false, false, false},
       {"-1 %", "+1 %", "-5 %", "+5 %", "-10 %", "+10 %", "-20 %", "+20 %"}, {-1, 1, -5, 5, -10, 10, -20, 20}},
      {"forced SIM", {false, true, false, true},
       {"-1% Ʌ", "+1% Ʌ", "-2% Ʌ", "+2% Ʌ", "-3% Ʌ", "+3% Ʌ", "-5% Ʌ", "+5% Ʌ"}, {-1, 1, -2, 2, -3, 3, -5, 5}},
      {"run in watts: the first pair is asymmetric", {false, false, true, false},
       {"-0.1km/h", "+0.5km/h", "-1.0km/h", "+1.0km/h", "-3.0km/h", "+3.0km/h", "-5.0km/h", "+5.0km/h"},
       {-1, 5, -10, 10, -30, 30, -50, 50}},
      {"watts", {false, false, false, false},
       {"-1 W", "+1 W", "-10 W", "+10 W", "-25 W", "+25 W", "-50 W", "+50 W"}, {-1, 1, -10, 10, -25, 25, -50, 50}},
      {"percent, run too", {false, false, true, true},
       {"-1 %", "+1 %", "-5 %", "+5 %", "-10 %", "+10 %", "-20 %", "+20 %"}, {-1, 1, -5, 5, -10, 10, -20, 20}},
  };
  for (const TCase& c : cases) {
    const std::array<QString, 8> captions = quickButtonCaptions(c.mode);
    EXPECT_EQ(captions, c.captions) << c.name;
    for (size_t i = 0; i < captions.size(); ++i)
      EXPECT_EQ(stepFromCaption(captions[i]), c.steps[i]) << c.name << " " << i;
  }
  // Running uses one hint for both directions, so 7511 also stands at the lowering index 0.
  // Otherwise index 0 takes 7014 and index 1 takes 7013, as on the riders' own buttons.
  EXPECT_EQ(quickButtonHints({false, false, true, true})[0], 7511);
  EXPECT_EQ(quickButtonHints({false, false, false, true})[0], 7014);
  EXPECT_EQ(quickButtonHints({false, false, false, true})[1], 7013);
}

TEST(RideCaptions, QuickButtonsFollowTheQuickRider) {
  TRideState state;
  TRider watts, percent;
  watts.wattAdjustMode = true;
  percent.wattAdjustMode = false;
  state.riders[0].rider = &watts;
  state.riders[1].rider = &percent;
  updateWattButtons(state);
  // No quick rider has been chosen yet, so the quick buttons follow index 0, the rider in watts.
  // updateWattButtons fills them together with both riders' own buttons.
  EXPECT_EQ(state.quickButtons[0], "-1 W");
  EXPECT_EQ(state.wattButtons[0].minus, "-10 W");
  EXPECT_EQ(state.wattButtons[1].minus, "-10 %");
  // The quick rider is an index from 0, so 1 is the rider in percent. After changing it,
  // updateQuickButtons has to run for the captions to follow: "-1 W" becomes "-1 %".
  state.quickRider = 1;
  updateQuickButtons(state);
  EXPECT_EQ(state.quickButtons[0], "-1 %");
  EXPECT_EQ(state.wattButtons[0].minus, "-10 W");  // the riders' own buttons stay
}

}  // namespace
