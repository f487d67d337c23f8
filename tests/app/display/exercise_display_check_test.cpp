// checkExerciseDisplay: one part of the ride screen less per call in full
// screen, all back after the last, the hide button outside full screen.

#include "app/display/exercise_display_check.h"
#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

namespace {

class ExerciseDisplayCheck : public ::testing::Test {
protected:
  TGeometryStore store;
  bool fullScreen = true;
  bool route = false;
  int hideClicks = 0;
  int commits = 0;
  QStringList overlay;
  TExerciseDisplayCheck check{store,
                              {[this] { return fullScreen; }, [this] { ++hideClicks; },
                               [this] { return route; }, [this] { return overlay; },
                               [this] { ++commits; }}};

  void SetUp() override {
    for (const QStringList* names :
         {&TExerciseDisplayCheck::rideButtons(), &TExerciseDisplayCheck::valueLabels()})
      for (const QString& name : *names) store.setVisible(name, true);
    for (const char* name : {"rExercise", "rRider1", "rRider2", "rProgress", "rGPXZoom",
                             "pExercise", "pMenu", "pOut", "pRider1Out", "pRider2Out"})
      store.setVisible(name, true);
  }
  bool allVisible(const QStringList& names, bool visible) const {
    for (const QString& name : names)
      if (store.visible(name) != visible) return false;
    return true;
  }
};

}  // namespace

TEST_F(ExerciseDisplayCheck, OutsideFullScreenItIsTheHideButton) {
  fullScreen = false;
  check.checkExerciseDisplay();
  EXPECT_EQ(hideClicks, 1);
  EXPECT_TRUE(store.visible("btBackward"));
  EXPECT_EQ(commits, 0);
}

TEST_F(ExerciseDisplayCheck, EachCallHidesTheNextPartAndTheCallAfterTheLastShowsThemAgain) {
  overlay = {"videoOverlayLine1", "videoOverlayLine2"};
  for (const QString& line : overlay) store.setVisible(line, true);
  // The order the parts go in, each named by one of its controls.
  const QStringList order = {"btBackward", "lGoneTimeExercise", "rExercise", "rRider1", "rRider2",
                             "rProgress", "rGPXZoom", "pExercise", "pMenu", "videoOverlayLine1"};
  for (int i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(order[i].toStdString());
    check.checkExerciseDisplay();
    EXPECT_FALSE(store.visible(order[i]));
    if (i + 1 < order.size()) {
      EXPECT_TRUE(store.visible(order[i + 1]));
    }
  }
  EXPECT_TRUE(allVisible(TExerciseDisplayCheck::rideButtons(), false));
  EXPECT_TRUE(allVisible(TExerciseDisplayCheck::valueLabels(), false));
  EXPECT_FALSE(store.visible("videoOverlayLine2"));
  EXPECT_EQ(commits, order.size());
  // Everything gone: the next call brings back all but the value labels and
  // rider 2's panel; a route sequence keeps the target rings hidden.
  route = true;
  check.checkExerciseDisplay();
  EXPECT_TRUE(allVisible({"pMenu", "pExercise", "rExercise", "rRider1", "rProgress", "rGPXZoom",
                          "pOut", "pRider1In", "pRider2FTP", "videoOverlayLine1",
                          "videoOverlayLine2"},
                         true));
  EXPECT_TRUE(allVisible(TExerciseDisplayCheck::rideButtons(), true));
  EXPECT_TRUE(allVisible(TExerciseDisplayCheck::valueLabels(), false));
  EXPECT_FALSE(store.visible("rRider2"));
  EXPECT_FALSE(store.visible("pRider1Out"));
  EXPECT_FALSE(store.visible("pRider2Out"));
  EXPECT_EQ(hideClicks, 0);
}

TEST_F(ExerciseDisplayCheck, AHiddenPartIsPassedOverAndTheOverlayCountsOnlyWithLines) {
  store.setVisible("btBackward", false);  // the ride buttons are away already
  store.setVisible("rExercise", false);
  check.checkExerciseDisplay();
  EXPECT_FALSE(store.visible("lGoneTimeExercise"));
  EXPECT_TRUE(store.visible("btPlay"));  // its part was not the one hidden
  check.checkExerciseDisplay();
  EXPECT_FALSE(store.visible("rRider1"));
  // Without overlay lines the menu is the last part.
  for (const char* name : {"rRider2", "rProgress", "rGPXZoom", "pExercise", "pMenu"})
    store.setVisible(name, false);
  check.checkExerciseDisplay();
  EXPECT_TRUE(store.visible("pMenu"));
  EXPECT_TRUE(store.visible("rExercise"));
  EXPECT_TRUE(store.visible("pRider1Out"));
}
