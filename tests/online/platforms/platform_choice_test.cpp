// The platform chooser's close applied to a rider (tokens taken over from a
// sibling with the same e-mail, erased when unticked, bits without a box
// dropped) and its geometry on low and tall pages.

#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/workout/display_exercise_base.h"
#include "online/platforms/platform_choice.h"

#include <gtest/gtest.h>

namespace {

// A planned workout as the platforms hand it over.
class TChoiceTestWorkout : public TDisplayExerciseBase {
public:
  // The tests below look at the pointer and at platformSource, so the duration plays no part in
  // their results.
  int getDuration() const override { return 3600; }
};

class PlatformChoiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both riders get the same e-mail. That makes r2 a sibling whose tokens apply can hand to r1.
    rider = addRider("r1", "anna@example.org");
    sibling = addRider("r2", "anna@example.org");
  }
  // The list takes ownership of the rider. The returned raw pointer is what the tests use to set
  // fields and read them back, so riders must outlive it.
  TRider* addRider(const QString& id, const QString& email) {
    auto owned = std::make_unique<TRider>();
    owned->riderID = id;
    owned->email = email;
    return riders.add(std::move(owned));
  }
  // Rebuilds the set that the chooser would hand over if it were closed untouched. It adds the
  // box's own bit and not the stored one, so a stored 0x2 comes back as 0x1 through Strava's box,
  // and stored bits without a visible box fall out.
  static qint64 tickedOf(qint64 set) {
    qint64 ticked = 0;
    for (const TPlatformChoiceBox& box : TPlatformChoice::boxes())
      if (box.column != TPlatformChoiceBox::hidden && TPlatformChoice::ticked(box, set)) ticked |= box.bit;
    return ticked;
  }
  TRiderList riders;
  TRider* rider = nullptr;
  TRider* sibling = nullptr;
};

TEST_F(PlatformChoiceTest, NewlyTickedTakesTheSiblingsTokensOver) {
  sibling->useTrainingDataPlatform = 0x100000;
  sibling->xertPlatFormRefreshToken = "xr";
  sibling->xertPlatformBearer = "xb";
  sibling->xertPlatformBearerLifeTime = 46000.5;
  rider->useTrainingDataPlatform = 0x1;
  // Set beforehand so that the false expected below can come only from apply.
  rider->requestedToLogin = true;
  EXPECT_TRUE(TPlatformChoice::apply(riders, rider, 0x1 | 0x100000));
  EXPECT_EQ(rider->useTrainingDataPlatform, 0x1 | 0x100000);
  EXPECT_EQ(rider->xertPlatFormRefreshToken, "xr");
  EXPECT_EQ(rider->xertPlatformBearer, "xb");
  EXPECT_EQ(rider->xertPlatformBearerLifeTime, 46000.5);
  EXPECT_FALSE(rider->requestedToLogin);
  // A rider without e-mail is nobody's sibling.
  TRider* stranger = addRider("r3", "");
  EXPECT_TRUE(TPlatformChoice::apply(riders, stranger, 0x100000));
  EXPECT_TRUE(stranger->xertPlatFormRefreshToken.isEmpty());
}

TEST_F(PlatformChoiceTest, UntickedErasesTokensAndIdsButNotTheLifetime) {
  // Three platforms are stored and 0x4 alone is passed on, so 0x10000 and 0x40000 count as
  // unticked while the token of 0x4 must survive.
  rider->useTrainingDataPlatform = 0x10000 | 0x40000 | 0x4;
  rider->athleticaPlatformRefreshToken = "ar";
  rider->athleticaPlatformBearer = "ab";
  rider->athleticaPlatformBearerLifetime = 46000.5;
  rider->athleticaAthletId = "57";
  rider->corosPlatformRefreshToken = "cr";
  rider->corosOpenId = "open";
  rider->tpPlatformRefreshToken = "tr";
  EXPECT_TRUE(TPlatformChoice::apply(riders, rider, 0x4));
  EXPECT_TRUE(rider->athleticaPlatformRefreshToken.isEmpty());
  EXPECT_TRUE(rider->athleticaPlatformBearer.isEmpty());
  EXPECT_TRUE(rider->athleticaAthletId.isEmpty());
  EXPECT_EQ(rider->athleticaPlatformBearerLifetime, 46000.5);
  EXPECT_TRUE(rider->corosPlatformRefreshToken.isEmpty());
  EXPECT_TRUE(rider->corosOpenId.isEmpty());
  EXPECT_EQ(rider->tpPlatformRefreshToken, "tr");
  EXPECT_TRUE(riders.changedPlatformToken);
}

TEST_F(PlatformChoiceTest, BitsWithoutABoxAreDroppedAndTheUnchangedSetChangesNothing) {
  const struct {
    const char* name;
    qint64 stored;
    qint64 afterClose;
    bool changed;
  } cases[] = {{"Polar Flow and Today's Plan go", 0x1 | 0x10 | 0x20, 0x1, true},
               {"the leaderboard's bit is Strava's box", 0x2, 0x1, true},
               {"only boxes' bits: nothing changes", 0x4 | 0x8 | 0x200000, 0x4 | 0x8 | 0x200000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored set and login flag are written again for each case, because apply changes both on the
    // same rider.
    rider->useTrainingDataPlatform = c.stored;
    rider->requestedToLogin = true;
    EXPECT_EQ(TPlatformChoice::apply(riders, rider, tickedOf(c.stored)), c.changed);
    EXPECT_EQ(rider->useTrainingDataPlatform, c.afterClose);
    // The login flag falls together with a changed set. In the third case the set stays as it was,
    // so the flag must still be true.
    EXPECT_EQ(rider->requestedToLogin, !c.changed);
  }
}

TEST_F(PlatformChoiceTest, WorkoutOfTheDayOfADroppedPlatformGoes) {
  rider->useTrainingDataPlatform = 0x80000 | 0x4;
  rider->workoutOfTheDay = std::make_shared<TChoiceTestWorkout>();
  // The workout is tied to its platform by this bit. The first apply keeps 0x80000 in the set and
  // the workout stays; the second leaves it out and the pointer is reset.
  rider->workoutOfTheDay->platformSource = 0x80000;
  TPlatformChoice::apply(riders, rider, 0x80000 | 0x4);
  EXPECT_NE(rider->workoutOfTheDay, nullptr);
  TPlatformChoice::apply(riders, rider, 0x4);
  EXPECT_EQ(rider->workoutOfTheDay, nullptr);
}

TEST(PlatformChooserGeometry, CompactBelow360AndAtMost520High) {
  // Page heights giving a panel 0.9 * (height - top) high, top = 95 + 5.
  const struct {
    // Worked through with top 100: 0.9 * 399 is 359.1, cut to 359 and compact; 0.9 * 400 is
    // exactly 360 and no longer compact; 0.9 * 900 would be 810 and is held at 520.
    int pageHeight;
    int panelHeight;
    bool compact;
  } cases[] = {{499, 359, true}, {500, 360, false}, {1000, 520, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageHeight);
    const TPlatformChooserGeometry g = TPlatformChoice::geometry(1000, c.pageHeight, 95);
    EXPECT_EQ(g.panel.height(), c.panelHeight);
    EXPECT_EQ(g.compact, c.compact);
    EXPECT_EQ(g.panel.width(), 840);
    EXPECT_EQ(g.panel.top(), 100);
    // Every visible box once, none past the panel.
    EXPECT_EQ(int(g.boxes.size()), 18);
    for (const auto& [index, place] : g.boxes) {
      // Index 3 is the box without a place, so the 18 places skip that number.
      EXPECT_NE(index, 3);
      // Places are relative to the panel's corner, which is why they are held against its height
      // and width and not against its bottom and right edges.
      EXPECT_LE(place.bottom(), g.panel.height()) << index;
      EXPECT_LE(place.right(), g.panel.width()) << index;
    }
    // TrainingPeaks: beside Athletica when compact, below Pushing Limits otherwise.
    auto placeOf = [&g](int index) {
      // The places are pairs of index and rectangle, so a box is found by its index and not by its
      // position in the list. An unknown index gives an empty rectangle.
      for (const auto& [i, place] : g.boxes)
        if (i == index) return place;
      return QRect();
    };
    EXPECT_EQ(placeOf(1).top() == placeOf(13).top(), c.compact);
  }
}

}  // namespace
