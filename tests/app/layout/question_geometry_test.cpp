/*
 * Checks where the question panel and its answer buttons, text and input field land for a window
 * of 1600 by 900. The fixture fills a geometry store with starting rectangles, the geometry object
 * reads and rewrites them, and the tests read the results back from the same store. Hooks supply
 * the question code and text height from fixture members, so a test steers the next pass by
 * changing a member. Placement runs before the height step, and rectangles left by one pass are
 * the input of the next.
 */
#include "app/layout/question_geometry.h"
#include "app/layout/side_menu.h"
#include "app/shell/question_layout.h"
#include "layout_fakes.h"
#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

namespace {

class TQuestionGeometryTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.geometry = QRect(0, 0, 1600, 900);
    // Runs after the window has its size, since the logical size is taken from it.
    scale.InitDisplayValues();
    // The ride panel fills what the menu leaves: 61 + 1539 = 1600.
    store.setRect("pExercise", {61, 0, 1539, 200});
    store.setRect("pQuestion", {0, 0, 0, 300});
    store.setRect("btQuestionYes", {0, 0, 0, 33});
    store.setRect("eQuestion", {0, 0, 0, 30});
    store.setX("lQuestion", 6);
    // A hidden background selects the layout beside the menu; the centred box needs it visible.
    store.setVisible("rBackground", false);
    TQuestionGeometryHooks hooks;
    hooks.modalFollowUpYes = [this] { return code; };
    hooks.threeAnswers = threeAnswerQuestion;
    hooks.memoTextHeight = [this] { return textHeight; };
    hooks.showActivePanel = [this] { ++pagesShown; };
    geometry.setHooks(hooks);
  }
  void show(bool pageCheck = true) {
    geometry.resizeQuestion();
    geometry.setQuestionMemoHeight(false, pageCheck);
  }
  static TQuestionPageLimit browserAt(float top) {
    return {"CheckBrowserHeight: ", [] { return true; }, [top] { return top; }};
  }

  TFakeWindow window;
  TFakeScreens screens;
  TWindowScale scale{window, screens};
  TGeometryStore store;
  TLayoutFlags view;
  TFixedSideMenu menu{61};
  // Declared after everything it is built from, because members are initialised in declaration
  // order.
  TQuestionGeometry geometry{store, scale, view, menu};
  int code = 2;
  float textHeight = 40;
  int pagesShown = 0;
};

TEST_F(TQuestionGeometryTest, RightOfTheMenuAtTheRidePanelsTop) {
  store.setY("pExercise", 12);
  show();
  EXPECT_FLOAT_EQ(store.x("pQuestion"), 61);
  EXPECT_FLOAT_EQ(store.y("pQuestion"), 12);
  EXPECT_FLOAT_EQ(store.width("pQuestion"), 1539);
  EXPECT_FLOAT_EQ(store.width("lQuestion"), 1527);
  EXPECT_EQ(store.rect("btQuestionTip"), (TLogicalRect{1429, 10, 100, 0}));
}

TEST_F(TQuestionGeometryTest, OverTheBackgroundACentredBoxByCode) {
  store.setVisible("rBackground", true);
  store.setRect("rBackground", {0, 0, 1600, 900});
  struct TCase {
    int code;
    float share;
  };
  // For code 2 the box is 0.6 * 1600 = 960 wide and starts at (1600 - 960) / 2 = 320.
  for (const TCase& c : {TCase{33, 0.95f}, TCase{32, 0.95f}, TCase{96, 0.9f}, TCase{2, 0.6f}}) {
    code = c.code;
    // Height 300 puts the top at (900 - 300) / 2 = 300 in each round.
    store.setHeight("pQuestion", 300);
    geometry.resizeQuestion();
    EXPECT_FLOAT_EQ(store.width("pQuestion"), c.share * 1600) << c.code;
    EXPECT_FLOAT_EQ(store.x("pQuestion"), (1600 - c.share * 1600) / 2) << c.code;
    EXPECT_FLOAT_EQ(store.y("pQuestion"), 300) << c.code;
  }
}

TEST_F(TQuestionGeometryTest, ThreeAnswersInQuartersTwoInThirds) {
  code = 1;  // Yes, OK and No
  show();
  // Each button is 1419 / 3 = 473 wide. Three leave 120, so four gaps of 30 put Yes at 30, OK at
  // 533 and No at 1036. Two keep that width, with three gaps of about 197.7.
  const float w = (1539 - 120) / 3.0f;
  EXPECT_FLOAT_EQ(store.x("btQuestionYes"), (1539 - 3 * w) / 4);
  EXPECT_FLOAT_EQ(store.x("btQuestionNo"), 1539 - (1539 - 3 * w) / 4 - w);
  EXPECT_FLOAT_EQ(store.x("btQuestionOK"), (1539 - w) / 2);
  code = 2;  // Yes and No
  show();
  EXPECT_FLOAT_EQ(store.x("btQuestionYes"), (1539 - 2 * w) / 3);
  EXPECT_FLOAT_EQ(store.x("btQuestionNo"), 1539 - (1539 - 2 * w) / 3 - w);
  code = 88;
  show();
  EXPECT_FLOAT_EQ(store.width("btQuestionYes"), (1539 - 20) / 2.0f);
}

TEST_F(TQuestionGeometryTest, HeightBetweenItsFloorsAndThreeQuartersOfTheWindow) {
  show();
  // The ride panel is only 200 high, so the floor of 250 decides; at 320 the panel itself becomes
  // the floor.
  EXPECT_FLOAT_EQ(store.height("pQuestion"), 250);
  store.setHeight("pExercise", 320);
  show();
  EXPECT_FLOAT_EQ(store.height("pQuestion"), 320);
  textHeight = 2000;
  show();
  EXPECT_FLOAT_EQ(store.height("pQuestion"), 675);
  // Without the maximized view the cap rises from 0.75 * 900 = 675 to the full 900.
  view.maximized = false;
  show();
  EXPECT_FLOAT_EQ(store.height("pQuestion"), 900);
}

TEST_F(TQuestionGeometryTest, AnswerRowMirrorsTheTextsDistanceFromTheTop) {
  show();
  show();  // the text's top settles on the second pass
  const float textTop = store.y("lQuestion");
  EXPECT_FLOAT_EQ(store.y("btQuestionYes"), 250 - textTop - 33 - 3);
  EXPECT_FLOAT_EQ(store.y("btQuestionNo"), store.y("btQuestionYes"));
  EXPECT_NEAR(store.height("lQuestion"), 250 - 33 - textTop - 10, 0.1);
  EXPECT_LT(store.y("btQuestionYes") + 33, 250);
}

TEST_F(TQuestionGeometryTest, BrowserOverlapOf60IsCutOf150Kept) {
  // The panel spans 0 to 250, so a browser at 190 overlaps by 60 and the height is cut to 190. At
  // 100 the overlap is 150 and the height stays.
  geometry.setPageLimits(browserAt(190), {});
  show();
  EXPECT_FLOAT_EQ(store.height("pQuestion"), 190);
  EXPECT_TRUE(geometry.resizeQuestionDlgSize());
  // A second object starts with its own flag, while the store is shared.
  TQuestionGeometry other{store, scale, view, menu};
  TQuestionGeometryHooks hooks;
  hooks.modalFollowUpYes = [] { return 2; };
  other.setHooks(hooks);
  other.setPageLimits(browserAt(100), {});
  other.resizeQuestion();
  other.setQuestionMemoHeight(false, true);
  EXPECT_FLOAT_EQ(store.height("pQuestion"), 250);
  EXPECT_FALSE(other.resizeQuestionDlgSize());
}

TEST_F(TQuestionGeometryTest, RoutePageLimitKeepsTheQuestionAnswerable) {
  code = 55;
  store.setHeight("tiGPX", 30);
  store.setY("pExercise", 150);
  store.setHeight("pExercise", 0);
  show();
  // The route page starts 30 below the panel's top: too low to answer.
  EXPECT_FLOAT_EQ(store.height("pQuestion"), 100);
  EXPECT_TRUE(geometry.resizeQuestionDlgSize());
  // A limit of 200 is above the minimum of 100 and is used unchanged.
  store.setHeight("tiGPX", 200);
  show();
  EXPECT_FLOAT_EQ(store.height("pQuestion"), 200);
}

TEST_F(TQuestionGeometryTest, FullSizeCoversTheWindowUntilTheNextNormalCall) {
  geometry.resizeQuestion();
  geometry.setQuestionMemoHeight(true, false);
  EXPECT_FLOAT_EQ(store.height("pQuestion"), 900);
  EXPECT_TRUE(geometry.questionDlgHasFullSize());
  geometry.setQuestionMemoHeight(false, false);
  EXPECT_FALSE(geometry.questionDlgHasFullSize());
  EXPECT_EQ(pagesShown, 1);
}

TEST_F(TQuestionGeometryTest, InputFieldCentredUnderTheText) {
  code = 73;
  show();
  // 0.7 * 1527 = 1068.9, which leaves 229.05 on either side within the text's width.
  EXPECT_FLOAT_EQ(store.width("eQuestion"), 0.7f * 1527);
  EXPECT_FLOAT_EQ(store.x("eQuestion"), 6 + (1527 - 0.7f * 1527) / 2);
}

}  // namespace
