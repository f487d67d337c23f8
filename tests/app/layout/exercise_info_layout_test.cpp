/*
 * Checks how the exercise info layout sizes and places its panel, buttons and description by
 * reading rectangles, font sizes and visibility back from a geometry store. A test builds a
 * TInfoRig, adjusts its fields and runs widthPass() for widths, fonts and the group caption; where
 * heights matter, rearrangeExerciseInfoButtons() follows and settles columns, gaps and heights.
 * Window width, phone mode and video support reach the layout through ports. The expected heights
 * come from buttons 42 high, margins totalling 10 and the grid's row height.
 */
#include "app/layout/exercise_info_layout.h"

#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using D = TExerciseInfoDesign;

// The grid with its info panel at design places; every button visible.
struct TInfoRig {
  // Declared before layout, which is constructed from it, because members initialise in
  // declaration order.
  TGeometryStore store;
  float xwidth = 1280;
  bool phone = false, videos = true;
  QString groupText;
  TExerciseInfoLayout layout{store, ports()};

  explicit TInfoRig(float gridWidth = 1000, float gridHeight = 600) {
    store.setRect("sgExercises", {10, 130, gridWidth, gridHeight});
    D::seed(store);
    store.setVisible("sgExercisesPlaylist", false);
  }
  TExerciseInfoLayoutPorts ports() {
    // The lambdas capture this and read the fields when called, so a test may change xwidth, phone
    // or videos after construction. A copied rig would still have ports pointing at the first one.
    TExerciseInfoLayoutPorts p;
    p.xwidth = [this] { return xwidth; };
    p.phoneMode = [this] { return phone; };
    p.showVideos = [this] { return videos; };
    p.gridRowHeight = [] { return 25.0f; };
    p.setGroupText = [this](const QString& text) { groupText = text; };
    return p;
  }
  void allVariants(int textLength = 0) {
    layout.rearrangeExerciseInfoButtons(true, true, true, true, textLength);
  }
};

TEST(ExerciseInfoLayout, ButtonWidthFollowsTheLogicalWidth) {
  struct TCase { float xwidth; float divisor; };
  // The two widths straddle the switch of divisor: a panel of 1000 gives buttons of 980 / 4 = 245
  // at 1199 and 980 / 5 = 196 at 1200.
  for (const TCase c : {TCase{1199, 4}, TCase{1200, 5}}) {
    // The panel is 25 narrower than the grid, so 1025 gives the round 1000 used below.
    TInfoRig rig(1025);
    rig.xwidth = c.xwidth;
    rig.layout.widthPass();
    const float P = 1000;
    EXPECT_FLOAT_EQ(rig.store.width("sgExercisesPanel"), P);
    EXPECT_FLOAT_EQ(rig.store.width("sgExercisesDelete"), (P - 20) / c.divisor) << c.xwidth;
    EXPECT_FLOAT_EQ(rig.store.width("sgDownloadMusic"), (P - 20) / c.divisor);
    // The close strip on the right edge, the buttons 15 left of it.
    EXPECT_FLOAT_EQ(rig.store.x("sgExercisesPanelClose"), P - 30);
    EXPECT_FLOAT_EQ(rig.store.x("sgExercisesDelete") + rig.store.width("sgExercisesDelete"), P - 45);
  }
}

TEST(ExerciseInfoLayout, GroupTextAndFontsFollowTheButtonWidth) {
  // Panel widths that give the button widths below at xwidth 1199 (/4).
  struct TCase { float button; bool phone; const char* text; float title, info; };
  // The rows sit on both sides of each limit: fonts step up at 175 and at 225, and the longer
  // caption needs a width of 250 outside phone mode.
  const TCase cases[] = {{174, false, "Group-Session", 14, 12},
                         {175, false, "Group-Session", 16, 14},
                         {224.9f, false, "Group-Session", 16, 14},
                         {225, false, "Group-Session", 18, 16},
                         {249, false, "Group-Session", 18, 16},
                         {250, false, "New Group-Session", 18, 16},
                         {250, true, "Group-Session", 18, 16}};
  for (const TCase& c : cases) {
    // Inverts the width formula: for 174 the grid is 741, the panel 716 and the button (716 - 20)
    // / 4 = 174.
    TInfoRig rig(4 * c.button + 20 + 25);
    rig.xwidth = 1199;
    rig.phone = c.phone;
    rig.layout.widthPass();
    SCOPED_TRACE(c.button);
    // A width such as 224.9 has no exact float form, so the way through the grid width and back
    // needs a tolerance.
    EXPECT_NEAR(rig.store.width("sgExercisesGroup"), c.button, 1e-3);
    EXPECT_EQ(rig.groupText, c.text);
    for (const QString& b : D::downloadButtons()) {
      EXPECT_EQ(rig.store.find(D::titleOf(b))->fontSize, c.title);
      EXPECT_EQ(rig.store.find(D::infoOf(b))->fontSize, c.info);
      EXPECT_NEAR(rig.store.width(D::titleOf(b)), c.button - D::pictureSize, 1e-3);
    }
    EXPECT_EQ(rig.store.find("sgExercisesZWO")->fontSize, c.title);
  }
}

TEST(ExerciseInfoLayout, NineButtonsInAGrid600HighStackInOneColumn) {
  TInfoRig rig(1000, 600);
  rig.layout.widthPass();
  rig.allVariants();
  EXPECT_FALSE(rig.layout.twoColumns());
  // With gaps of 10 the buttons need 9 x 42 + 10 + 8 x 10 = 468, which becomes 19 whole rows of
  // 25.
  EXPECT_FLOAT_EQ(rig.store.height("sgExercisesPanel"), 475);
  // The 7 left over by the rounding is spread over the eight gaps: (475 - 10 - 378) / 8 = 10.875.
  EXPECT_FLOAT_EQ(rig.layout.gap(), 10.875f);
  // Stacked from the margin, downloads first, delete last.
  const QStringList order = D::downloadButtons() + D::lowerButtons();
  float y = D::margin;
  for (const QString& b : order) {
    EXPECT_FLOAT_EQ(rig.store.y(b), y) << b.toStdString();
    y += D::buttonHeight + 10.875f;
  }
  // All in the column left of the close strip.
  EXPECT_FLOAT_EQ(rig.store.x("sgExercisesDelete"), rig.store.x("sgDownloadMusic"));
  EXPECT_FLOAT_EQ(rig.store.height("sgExercisesPanelClose"), 475);
  EXPECT_FLOAT_EQ(rig.store.y("iExercisesPanelClose"), (475 - 30) / 2.0f);
  EXPECT_FLOAT_EQ(rig.store.height("sgExercisesMemo"), 475 - 2 * D::margin);
}

TEST(ExerciseInfoLayout, ALowGridPutsTheLowerButtonsInASecondColumn) {
  TInfoRig rig(1000, 400);
  rig.layout.widthPass();
  rig.allVariants();
  ASSERT_TRUE(rig.layout.twoColumns());
  // Five rows (the lower buttons) set the height: 5 x 42 + 10 + 4 x 10 = 260.
  EXPECT_FLOAT_EQ(rig.store.height("sgExercisesPanel"), 275);
  const float downloads = rig.store.x("sgDownloadExerciseOnly");
  // The second column goes to the left of the downloads with 5 between them, and both columns
  // start at the top margin.
  EXPECT_FLOAT_EQ(rig.store.x("sgExercisesDelete"),
                  downloads - rig.store.width("sgExercisesDelete") - 5);
  EXPECT_FLOAT_EQ(rig.store.y("sgDownloadMusicAndVideo"), D::margin);
  EXPECT_FLOAT_EQ(rig.store.y("sgExercisesZWO"), D::margin);
  // The description keeps clear of both columns.
  EXPECT_LE(rig.store.x("sgExercisesMemo") + rig.store.width("sgExercisesMemo"),
            rig.store.x("sgExercisesDelete"));
}

TEST(ExerciseInfoLayout, AGridTooLowForTheButtonsGrowsThePanelInsteadOfStackingThemOver) {
  // 200 high: A = 150, two columns of five need 220 even without gaps.
  TInfoRig rig(1000, 200);
  rig.layout.widthPass();
  rig.allVariants();
  ASSERT_TRUE(rig.layout.twoColumns());
  // Five buttons and the margins take 220 of the 225, so only 5 remains for four gaps, 1.25 each.
  EXPECT_FLOAT_EQ(rig.layout.gap(), (225 - 10 - 5 * 42) / 4.0f);
  EXPECT_FLOAT_EQ(rig.store.height("sgExercisesPanel"), 225);  // nine rows of 25
  float bottom = 0;
  for (const QString& name : D::lowerButtons()) {
    // Each button must start at or below the end of the one before, which a negative gap would
    // break.
    EXPECT_GE(rig.store.y(name), bottom) << name.toStdString();
    bottom = rig.store.y(name) + rig.store.height(name);
  }
  EXPECT_LE(bottom, rig.store.height("sgExercisesPanel"));
}

TEST(ExerciseInfoLayout, LongTextAddsARowOnlyToSmallPanels) {
  // One button counts as four: H = 4 x 42 + 10 + 3 x 10 = 208, eight rows
  // of 25 and one for the remainder; a panel of more than six rows gets no
  // extra row for a long text.
  for (int length : {700, 701}) {
    TInfoRig rig(1000, 600);
    for (const QString& b : D::lowerButtons()) rig.store.setVisible(b, false);
    rig.layout.widthPass();
    rig.layout.rearrangeExerciseInfoButtons(false, false, false, true, length);
    EXPECT_FLOAT_EQ(rig.store.height("sgExercisesPanel"), 225) << length;
  }
  // With a row height that gives at most six rows the long text adds one.
  for (int length : {700, 701}) {
    TInfoRig rig(1000, 600);
    // The ports are handed over at construction, so another row height needs a second layout; it
    // works on the rig's store in place of the rig's own layout.
    TExerciseInfoLayoutPorts p = rig.ports();
    p.gridRowHeight = [] { return 50.0f; };
    TExerciseInfoLayout layout(rig.store, p);
    for (const QString& b : D::lowerButtons()) rig.store.setVisible(b, false);
    layout.widthPass();
    layout.rearrangeExerciseInfoButtons(false, false, false, true, length);
    // 208 / 50 -> 4 rows (+1 for the long text), then +1 for the remainder.
    EXPECT_FLOAT_EQ(rig.store.height("sgExercisesPanel"), length > 700 ? 300 : 250) << length;
  }
}

TEST(ExerciseInfoLayout, WithoutVideosTheVideoButtonsHideAndTheOthersMoveUp) {
  TInfoRig rig(1000, 600);
  rig.videos = false;
  rig.layout.widthPass();
  rig.allVariants();
  // allVariants() asks for the video buttons as well, but the showVideos port overrules it.
  EXPECT_FALSE(rig.store.visible("sgDownloadMusicAndVideo"));
  EXPECT_FALSE(rig.store.visible("sgDownloadVideo"));
  EXPECT_FLOAT_EQ(rig.store.y("sgDownloadMusic"), D::margin);
  const float gap = rig.layout.gap();
  EXPECT_FLOAT_EQ(rig.store.y("sgDownloadExerciseOnly"), D::margin + D::buttonHeight + gap);
  // Two downloads remain above it, so the first lower button takes the third place in the column.
  EXPECT_FLOAT_EQ(rig.store.y("sgExercisesZWO"), D::margin + 2 * (D::buttonHeight + gap));
}

TEST(ExerciseInfoLayout, OneOrNoButtonTakesTheGapLimitInsteadOfDividingByZero) {
  for (bool oneButton : {true, false}) {
    TInfoRig rig(1000, 600);
    for (const QString& b : D::lowerButtons()) rig.store.setVisible(b, false);
    rig.layout.widthPass();
    rig.layout.rearrangeExerciseInfoButtons(false, false, false, oneButton, 0);
    // The spare height is shared among one gap fewer than there are buttons, which would be 0 for
    // one button and -1 for none.
    EXPECT_FLOAT_EQ(rig.layout.gap(), 20) << oneButton;
    // The height is still that of four buttons, 208 taken up to nine rows of 25, even when none is
    // visible.
    EXPECT_FLOAT_EQ(rig.store.height("sgExercisesPanel"), 225);
    EXPECT_FALSE(rig.layout.twoColumns());
  }
}

TEST(ExerciseInfoLayout, RepeatedPassesSetTheSameRectangles) {
  TInfoRig rig(900, 500);
  rig.layout.widthPass();
  rig.allVariants(800);
  std::map<QString, TLogicalRect> first;
  // Keeps every stored rectangle, so a pass that builds on its own earlier result, for example by
  // narrowing a width again, shows up as a difference.
  for (const QString& name : rig.store.names()) first[name] = rig.store.rect(name);
  rig.layout.widthPass();
  rig.allVariants(800);
  for (const QString& name : rig.store.names())
    EXPECT_EQ(rig.store.rect(name), first[name]) << name.toStdString();
}

}  // namespace
