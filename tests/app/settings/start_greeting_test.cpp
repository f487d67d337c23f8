/*
 * Checks the greeting's decisions without any widget: who is greeted, what the two boxes and their
 * selector pictures show, and which type filter fits. A small rig stores riders and bundles them
 * with slots and ticks into the input of build, whose returned view the tests then inspect. The
 * tags that build puts on selector pictures have the form that readSelectorTag takes apart again,
 * so the tests of both must agree on it. Rider IDs follow from the order of adding, which the
 * expected values rely on.
 */
#include "app/settings/start_greeting.h"

#include "foundation/format_settings.h"
#include "model/rider/rider_list.h"

#include <gtest/gtest.h>

namespace {

// A rider list with riders named as given ("" makes a nameless rider that
// is stored for its device).
struct TGreetingRig {
  TRiderList riders;
  TFormatSettings format;
  TRider* add(const QString& name, const QString& type = "Road", const QString& level = "Beginner",
              const QString& dist = "Short") {
    auto rider = std::make_unique<TRider>();
    rider->name = name;
    // The size is read before the rider is added, so the first one becomes id-0 and the second
    // id-1.
    rider->riderID = "id-" + QString::number(riders.size());
    rider->typeStr = type;
    rider->levelStr = level;
    rider->distStr = dist;
    if (name.isEmpty()) rider->powerDeviceID = "PM-1";
    return riders.add(std::move(rider));
  }
  // Takes the arguments slot by slot and regroups them as the input wants them: both riders, both
  // active flags, then phone mode. The result points at this rig's list, so the rig must outlive
  // it.
  TGreetingRiders in(TRider* r1, bool a1, TRider* r2, bool a2, bool phone = false) {
    return {&riders, r1, r2, a1, a2, phone};
  }
};

// Only an empty list asks to create a rider. As soon as one is stored the text is a greeting,
// addressed to Pal when nobody is active, even if both slots are free.
TEST(StartGreeting, GreetsWhoIsActive) {
  struct TCase {
    const char* what;
    int riders;       // stored riders, named Anna, Ben, Carl
    int slot1, slot2;  // list index in the slot, -1 free
    bool a1, a2;
    const char* greeting;
  };
  const TCase cases[] = {
      {"no rider", 0, -1, -1, false, false, "Create Rider:"},
      {"one active", 1, 0, -1, true, false, "Hello Anna, what is your next step?"},
      {"both active", 2, 0, 1, true, true, "Hello Anna and Ben, what is your next step?"},
      {"only rider 2", 2, 0, 1, false, true, "Hello Ben, what is your next step?"},
      {"none active", 2, 0, 1, false, false, "Hello Pal, what is your next step?"},
      {"stored, no slot", 1, -1, -1, false, false, "Hello Pal, what is your next step?"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TGreetingRig rig;
    const char* names[] = {"Anna", "Ben", "Carl"};
    for (int i = 0; i < c.riders; ++i) rig.add(names[i]);
    // An index of -1 becomes a null pointer, which is how a free slot is passed to build.
    TRider* r1 = c.slot1 >= 0 ? rig.riders[size_t(c.slot1)].get() : nullptr;
    TRider* r2 = c.slot2 >= 0 ? rig.riders[size_t(c.slot2)].get() : nullptr;
    const TGreetingView view = TStartGreeting::build(rig.in(r1, c.a1, r2, c.a2), rig.format);
    EXPECT_EQ(view.greeting, QString(c.greeting));
  }
}

TEST(StartGreeting, NoRiderShowsOnlyTheCreatePicture) {
  TGreetingRig rig;
  const TGreetingView view = TStartGreeting::build(rig.in(nullptr, false, nullptr, false), rig.format);
  EXPECT_FALSE(view.boxes[0].visible);
  EXPECT_FALSE(view.boxes[1].visible);
  EXPECT_TRUE(view.createFirstRider);
  EXPECT_TRUE(view.selectors[0].empty());
}

TEST(StartGreeting, TheOnlyActiveRiderCannotBeSwitchedOff) {
  TGreetingRig rig;
  TRider* anna = rig.add("Anna");
  TGreetingView view = TStartGreeting::build(rig.in(anna, true, nullptr, false), rig.format);
  ASSERT_TRUE(view.boxes[0].visible);
  EXPECT_FALSE(view.boxes[1].visible);
  // Anna is the only stored rider and active, so unticking her would leave nobody to ride. Box 2
  // stays hidden because there is no second rider to offer.
  EXPECT_FALSE(view.boxes[0].clickable);
  EXPECT_EQ(view.boxes[0].tag, "RIDER1");
  EXPECT_TRUE(view.selectors[0].empty());
  // Unticked, it may be ticked again.
  view = TStartGreeting::build(rig.in(anna, false, nullptr, false), rig.format);
  EXPECT_TRUE(view.boxes[0].clickable);
}

TEST(StartGreeting, NamelessRiderIsNamedAndKeepsTheName) {
  TGreetingRig rig;
  TRider* rider = rig.add("");
  const TGreetingView view = TStartGreeting::build(rig.in(rider, true, nullptr, false), rig.format);
  EXPECT_EQ(view.boxes[0].name, "Mister/Miss X");
  EXPECT_EQ(rider->name, "Mister/Miss X");
  EXPECT_EQ(view.greeting, "Hello Mister/Miss X, what is your next step?");
}

TEST(StartGreeting, FreeBoxOffersAnotherStoredRiderExceptInPhoneMode) {
  TGreetingRig rig;
  TRider* anna = rig.add("Anna");
  rig.add("Ben");
  TGreetingView view = TStartGreeting::build(rig.in(anna, true, nullptr, false), rig.format);
  ASSERT_TRUE(view.boxes[1].visible);
  EXPECT_EQ(view.boxes[1].name, "Ben");
  // An offered rider is named by ID, not by slot: Ben was added second and has id-1. His box
  // starts unticked.
  EXPECT_EQ(view.boxes[1].tag, "id-1");
  EXPECT_FALSE(view.boxes[1].checked);
  // Anna is the only active rider again, but with Ben on offer her box stays clickable, unlike
  // that of a lone stored rider.
  EXPECT_TRUE(view.boxes[0].clickable);
  view = TStartGreeting::build(rig.in(anna, true, nullptr, false, true), rig.format);
  EXPECT_FALSE(view.boxes[1].visible);
  // The lone box then offers the other rider as a picture.
  EXPECT_EQ(view.selectors[0].size(), 2u);
}

TEST(StartGreeting, ThreeRidersGiveThreePicturesPerBoxWithTheSlotRiderSelected) {
  TGreetingRig rig;
  TRider* anna = rig.add("Anna");
  rig.add("Ben");
  TRider* carl = rig.add("Carl");
  const TGreetingView view = TStartGreeting::build(rig.in(anna, true, carl, true), rig.format);
  ASSERT_EQ(view.selectors[0].size(), 3u);
  ASSERT_EQ(view.selectors[1].size(), 3u);
  // The first index is the box, the second the rider's place in the list: Anna is picture 0 of box
  // 1, Carl picture 2 of box 2.
  EXPECT_TRUE(view.selectors[0][0].selected);
  EXPECT_TRUE(view.selectors[1][2].selected);
  // The selected picture has an empty tag, which readSelectorTag refuses, so it offers nothing to
  // choose. The others carry the box from 1 and the rider from 0.
  EXPECT_TRUE(view.selectors[0][0].tag.isEmpty());
  EXPECT_EQ(view.selectors[0][1].tag, "1-1");
  EXPECT_EQ(view.selectors[1][1].tag, "2-1");
  EXPECT_EQ(view.selectors[1][0].hint, "Anna");
  EXPECT_FALSE(view.exercisesVisible);
}

TEST(StartGreeting, SelectorTagsCarryTheRiderAndBadTagsAreRefused) {
  TGreetingRig rig;
  rig.add("Anna");
  rig.add("Ben");
  const auto choice = TStartGreeting::readSelectorTag("2-1", rig.riders);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->row, 1);
  EXPECT_EQ(choice->col, -2);
  EXPECT_EQ(choice->riderID, "id-1");
  EXPECT_EQ(TStartGreeting::readSelectorTag("1-0", rig.riders)->col, -1);
  // Each of these breaks at a different point: no tag at all, no number pair, a missing or
  // non-numeric index, index 2 with only two riders stored, and a negative index.
  for (const char* bad : {"", "RIDER1", "1-", "1-x", "1-2", "1--1"})
    EXPECT_FALSE(TStartGreeting::readSelectorTag(bad, rig.riders)) << bad;
}

TEST(StartGreeting, TypeFilterFollowsTheActiveBikeRiders) {
  const QStringList items = TStartGreeting::typeFilterItems();
  struct TCase {
    const char* what;
    const char *type1, *level1, *dist1;
    bool a1;
    const char *type2, *level2, *dist2;  // type2 "" : no rider 2
    bool a2;
    const char* expected;  // item, or "" for unchanged
  };
  // Only active bike riders count. When two of them differ, rider 2 decides: Road beginner short
  // beside Triathlon advanced middle gives Triathlon-Advanced (Mid). Two equal riders, or a runner
  // with a swimmer, keep the current item.
  const TCase cases[] = {
      {"MTB beginner long", "MTB", "Beginner", "Long", true, "", "", "", false, "MTB-Advanced"},
      {"road advanced short", "Road", "Advanced", "Short", true, "", "", "", false,
       "Road-Advanced (Short)"},
      {"two equal road riders", "Road", "Beginner", "Middle", true, "Road", "Beginner", "Middle",
       true, ""},
      {"two different bike riders", "Road", "Beginner", "Short", true, "Triathlon", "Advanced",
       "Middle", true, "Triathlon-Advanced (Mid)"},
      {"inactive bike rider 1, active bike rider 2", "Road", "Beginner", "Short", false, "MTB",
       "Beginner", "Short", true, "MTB-Beginner (Short)"},
      {"no bike rider", "Run", "Beginner", "Short", true, "Swim", "Beginner", "Short", true, ""},
  };
  // Starting from 1 instead of 0 lets a result that falls back to the first item show up as a
  // change.
  const int current = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TGreetingRig rig;
    TRider* r1 = rig.add("A", c.type1, c.level1, c.dist1);
    TRider* r2 = QString(c.type2).isEmpty() ? nullptr : rig.add("B", c.type2, c.level2, c.dist2);
    const int index = TStartGreeting::typeFilterIndex(current, r1, c.a1, r2, c.a2);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, items.size());
    EXPECT_EQ(items[index], QString(c.expected).isEmpty() ? items[current] : QString(c.expected));
  }
}

}  // namespace
