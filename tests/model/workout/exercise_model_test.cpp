/*
 * Checks the in-memory workout model: the order in which a workout's legs are ridden, the
 * questions it answers about its content, the grouping and sorting of a list of workouts, and the
 * ownership rules of its lists. Tests build a workout in memory, mostly through the addSequence
 * helper, change single fields and compare the answers with hand-worked values. The ride-order
 * rules run from a table of cases, the rest as separate tests. No test depends on objects of
 * another one, but within a test the order of steps often matters, because later checks build on
 * the state left by earlier ones.
 */
#include "model/workout/exercise_list.h"
#include "workout_fixtures.h"

#include <QDir>

#include <gtest/gtest.h>

#include <array>

namespace {

// One row of the ride-order table. The order holds one letter per leg ridden, so a leg ridden in
// three rounds appears three times and an empty text means that nothing is ridden.
struct TRideOrderCase {
  const char* title;
  int loops;
  bool skipFirst;
  bool skipLast;
  int legs;
  const char* order;
};

class RideOrderTest : public testing::TestWithParam<TRideOrderCase> {};

// Builds one sequence from the row and compares both traversals. The backward one must be the
// exact mirror of the forward one, so the skip flags keep their meaning by round: "BCABC" becomes
// "CBACB", with the first leg still left out of round one.
TEST_P(RideOrderTest, OneSequence) {
  const TRideOrderCase& c = GetParam();
  TExercise exercise;
  TSequence* sequence = addSequence(exercise, {}, c.loops, c.skipFirst, c.skipLast);
  // Labels the legs A, B, C in the order they are added, which lets a whole traversal be compared
  // as one string.
  for (int i = 0; i < c.legs; ++i) sequence->addLeg()->comment = QString(QChar(u'A' + i));
  const QString order = QString::fromLatin1(c.order);
  EXPECT_EQ(legNames(exercise.getAllLegs()), order);
  QString reversed = order;
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(legNames(exercise.getAllLegsReverse()), reversed);
}

// With three rounds and both flags, round one drops A, round two is whole and round three drops C:
// BC, ABC, AB. A single leg is first and last at once, so three rounds leave just the middle one
// and two rounds leave nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, RideOrderTest,
    testing::Values(
        TRideOrderCase{"one round ignores skip flags", 1, true, true, 3, "ABC"},
        TRideOrderCase{"zero rounds count as one", 0, true, false, 3, "ABC"},
        TRideOrderCase{"two rounds", 2, false, false, 3, "ABCABC"},
        TRideOrderCase{"skip first only in round one", 2, true, false, 3, "BCABC"},
        TRideOrderCase{"skip last only in the last round", 2, false, true, 3, "ABCAB"},
        TRideOrderCase{"three rounds both flags", 3, true, true, 3, "BCABCAB"},
        TRideOrderCase{"one leg both flags three rounds", 3, true, true, 1, "A"},
        TRideOrderCase{"one leg both flags two rounds", 2, true, true, 1, ""},
        TRideOrderCase{"no legs", 3, true, true, 0, ""}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in the name of a parameterised
      // case, and the names must be unique. Titles in the table therefore have to differ and
      // contain nothing but such characters and blanks.
      QString name = QString::fromLatin1(info.param.title);
      name.replace(u' ', u'_');
      return name.toStdString();
    });

// The flags work within each sequence, not across the workout: W, then BC ABC AB, then XY X.
TEST(ExerciseModelTest, RideOrderOverThreeSequencesWithLoops) {
  TExercise exercise;
  // Both flags are set here, but with one round they have no effect, so W is still ridden.
  addSequence(exercise, {60}, 1, true, true, u'W');             // warm-up W
  addSequence(exercise, {30, 30, 30}, 3, true, true, u'A');     // A B C
  addSequence(exercise, {60, 60}, 2, false, true, u'X');        // X Y
  EXPECT_EQ(legNames(exercise.getAllLegs()), "WBCABCABXYX");
  EXPECT_EQ(legNames(exercise.getAllLegsReverse()), "XYXBACBACBW");
  // Counts the legs as stored, 1 + 3 + 2, not the 11 that are ridden.
  EXPECT_EQ(exercise.getLegCount(), 6);
  // The traversal shares the legs of the sequences.
  EXPECT_EQ(exercise.getAllLegs().front(), exercise.sequenceList[0]->legList[0].get());
}

TEST(ExerciseModelTest, StructureQueries) {
  TExercise exercise;
  EXPECT_TRUE(exercise.isEmpty());
  EXPECT_FALSE(exercise.containsGPXParts());
  EXPECT_FALSE(exercise.containsStructuredParts());
  EXPECT_EQ(exercise.containsExternalGPXParts(), 0);
  exercise.addSequence();  // a sequence without legs is still empty
  EXPECT_TRUE(exercise.isEmpty());
  addSequence(exercise, {60});
  EXPECT_FALSE(exercise.isEmpty());
  EXPECT_FALSE(exercise.containsLoops());
  EXPECT_TRUE(exercise.containsStructuredParts());
  // The second argument sets two rounds. The sequence added before it has the default of one,
  // which is no loop.
  addSequence(exercise, {60}, 2);
  EXPECT_TRUE(exercise.containsLoops());
}

TEST(ExerciseModelTest, RouteParts) {
  TExercise exercise;
  // Two of the six are free media, one written with slashes and one with backslashes. The three
  // Hill entries, the zipped one included, count as one and Lake is the second, which gives 2.
  const QStringList routes{"/data/media/freeMedia/gpx/Alps.gpx", "/home/r/routes/Hill.gpx",
                           "/home/r/routes/Hill.gpx", "{programData}\\media\\freeMedia\\gpx\\B.gpx",
                           "/home/r/routes/Hill.gpx.zip", "/home/r/other/Lake.gpx"};
  // Every sequence also gets a leg, yet none counts as structured: a route's file name is enough
  // to make it a route part.
  for (const QString& route : routes) addSequence(exercise, {60})->gpxFilename = route;
  EXPECT_TRUE(exercise.containsGPXParts());
  EXPECT_FALSE(exercise.containsStructuredParts());
  // Free-media routes do not count; a name contained in one already counted
  // counts once.
  EXPECT_EQ(exercise.containsExternalGPXParts(), 2);
  // The first external route in list order, so the free-media one ahead of it is passed over.
  EXPECT_EQ(exercise.getExternalGPXPart(), "/home/r/routes/Hill.gpx");
}

TEST(ExerciseModelTest, LegQueries) {
  TExercise exercise;
  TSequence* sequence = addSequence(exercise, {60, 60});
  EXPECT_FALSE(exercise.containsTargetDistance());
  EXPECT_FALSE(exercise.hasRPMInfos());
  // The two values go to different legs, one the last and one the first, so a query that looked at
  // just one leg would fail. The smallest positive value is already enough.
  sequence->legList[1]->targetMeter = 1;
  sequence->legList[0]->rpm = 1;
  EXPECT_TRUE(exercise.containsTargetDistance());
  EXPECT_TRUE(exercise.hasRPMInfos());
}

// Levels of the second leg and the three answers expected for them. The value -99 means that no
// level is set; it is also the default of a new leg.
struct TResistanceCase {
  int resistance, alt1, alt2;  // of the second leg; the first has alt1 only
  bool anyAlt, allLegs, onlyAlt1;
};

// The first leg has an alt1 level in every row, so the answer to "any alternative level" is always
// true here and the workout built after the loop supplies the false case. Row one shows that the
// "only alt1" query does not require alt1 on all legs: it holds although the second leg has no
// level, and fails in row four because an alt2 level exists. That level is 0, which counts as set.
TEST(ExerciseModelTest, ResistanceQueries) {
  const TResistanceCase cases[] = {
      {-99, -99, -99, true, false, true},  // the second leg has no level at all
      {5, -99, -99, true, true, true},     // its plain level counts for "all legs"
      {-99, -98, -99, true, true, true},   // -98 counts as set
      {-99, -99, 0, true, true, false},    // an alt2 level anywhere
  };
  for (const TResistanceCase& c : cases) {
    TExercise exercise;
    TSequence* sequence = addSequence(exercise, {60, 60});
    sequence->legList[0]->levelResistanceAlt1 = 3;
    sequence->legList[1]->levelResistance = c.resistance;
    sequence->legList[1]->levelResistanceAlt1 = c.alt1;
    sequence->legList[1]->levelResistanceAlt2 = c.alt2;
    SCOPED_TRACE(testing::Message() << c.resistance << "/" << c.alt1 << "/" << c.alt2);
    EXPECT_EQ(exercise.containsLevelResistanceAlt(), c.anyAlt);
    EXPECT_EQ(exercise.containsLevelResistanceAltForAllLegs(), c.allLegs);
    EXPECT_EQ(exercise.containsLevelResistanceAltForAllLegsOnlyAlt1(), c.onlyAlt1);
  }
  TExercise none;
  addSequence(none, {60});
  EXPECT_FALSE(none.containsLevelResistanceAlt());
}

// The flag alone does not decide: the workout must also have a sequence that is not a route with
// steps. The steps below change one condition at a time.
TEST(ExerciseModelTest, RatioWorkoutOnlyWithStructuredParts) {
  TExercise exercise;
  exercise.ratioExercise = true;
  EXPECT_FALSE(exercise.isRatioExercise());  // no sequences
  TSequence* route = addSequence(exercise, {60});
  // An empty step list does not yet make the sequence a route part; the first step pushed below
  // does.
  route->gpxList = std::make_unique<TGPXList>();
  EXPECT_TRUE(exercise.isRatioExercise());  // the route has no steps yet
  route->gpxList->push_back(std::make_unique<TGPXData>());
  EXPECT_FALSE(exercise.isRatioExercise());
  // One structured sequence beside the route is enough to make the answer true again.
  addSequence(exercise, {60});
  EXPECT_TRUE(exercise.isRatioExercise());
  exercise.ratioExercise = false;
  EXPECT_FALSE(exercise.isRatioExercise());
}

TEST(ExerciseModelTest, SportTypes) {
  TExercise exercise;
  // Gives access to the base class's own isBike. Asked about the same object, it answers
  // differently from the one of TExercise, so the type a caller holds decides which rule applies.
  const TDisplayExerciseBase& base = exercise;
  exercise.sportType = "road";
  EXPECT_TRUE(exercise.isBike());
  EXPECT_FALSE(base.isBike());  // the grid's test is case-sensitive
  for (const char* sport : {"Road", "Triathlon", "MTB"}) {
    exercise.sportType = sport;
    EXPECT_TRUE(base.isBike());
    EXPECT_TRUE(base.hasAltitude());
  }
  // Altitude does not depend on being a bike: running has it, rowing does not.
  exercise.sportType = "Run";
  EXPECT_FALSE(exercise.isBike());
  EXPECT_TRUE(base.hasAltitude());
  exercise.sportType = "Rower";
  EXPECT_FALSE(base.hasAltitude());
}

TEST(ExerciseModelTest, K3NeedsOneSequenceOfHardAndEasyLegs) {
  // Builds a workout whose sequences all have the same legs, with the given levels in the given
  // order.
  const auto make = [](std::initializer_list<TLegLevel> levels, int sequences) {
    auto exercise = std::make_unique<TExercise>();
    for (int s = 0; s < sequences; ++s) {
      TSequence* sequence = exercise->addSequence();
      for (TLegLevel level : levels) sequence->addLeg()->legLevel = level;
    }
    return exercise;
  };
  using L = TLegLevel;
  // Two hard legs, L and XXXL, and two easy ones, XS and S, in a single sequence. The cases below
  // fail on the condition named beside them; the one with a single hard leg also shows that M does
  // not count as hard.
  EXPECT_TRUE(make({L::XS, L::L, L::XXXL, L::S}, 1)->isK3possible());
  EXPECT_FALSE(make({L::XS, L::L, L::XXXL}, 1)->isK3possible());         // three legs
  EXPECT_FALSE(make({L::XS, L::M, L::L, L::S}, 1)->isK3possible());      // one hard leg
  EXPECT_FALSE(make({L::L, L::XL, L::XXL, L::XXXL}, 1)->isK3possible()); // no easy leg
  EXPECT_FALSE(make({L::XS, L::L, L::XXXL, L::S}, 2)->isK3possible());   // two sequences
}

TEST(ExerciseModelTest, CommentRowsDirectoryAndDebugText) {
  TExercise exercise;
  TSequence* sequence = addSequence(exercise, {60, 90}, 2);
  // The bar separates the rows of a comment, so this one has three. The result is the maximum over
  // the legs, and the empty comment of the second leg does not lower it.
  sequence->legList[0]->comment = "one|two|three";
  sequence->legList[1]->comment = "";
  EXPECT_EQ(exercise.getMaxLegCommentRows(), 3);
  EXPECT_EQ(exercise.getDirectory(), "");
  exercise.filename = "/data/workouts/Rides/a.sptx";
  EXPECT_EQ(exercise.getDirectory(), "/data/workouts/Rides/");
  // The text lists the stored legs once; two rounds do not double them. Lines end in CR LF, the
  // last one included.
  EXPECT_EQ(exercise.toDebugString(),
            "Exercise with 1 sequences\r\n"
            "  Sequence 0 Loops 2 and 2 legs\r\n"
            "    Leg 0 Duration 60\r\n"
            "    Leg 1 Duration 90\r\n");
}

// Pins the values that mean "not set", which differ by field: -1 for most, -99 for a resistance
// level, where 0 is a real level, and 0 for the lower pulse limit.
TEST(ExerciseModelTest, NewWorkoutDefaults) {
  TExercise exercise;
  EXPECT_EQ(exercise.np, -1);
  EXPECT_EQ(exercise.tss, -1);
  EXPECT_EQ(exercise.durationNP, -1);
  EXPECT_EQ(exercise.platformSource, -1);
  EXPECT_EQ(exercise.exerciseLevel, TExerciseLevel::BEGINNER);
  EXPECT_EQ(exercise.exerciseType, TExerciseType::ENDURANCE);
  EXPECT_EQ(exercise.versionNr, 6);
  EXPECT_EQ(exercise.maxLevelRatioDisplay, 100);
  TSequence sequence;
  EXPECT_EQ(sequence.loops, 1);
  EXPECT_EQ(sequence.maxGpxStepDur, -1);
  TLeg leg;
  EXPECT_EQ(leg.levelRatioEnd, -1);
  EXPECT_EQ(leg.levelResistance, -99);
  EXPECT_EQ(leg.bpmMin, 0);
  EXPECT_EQ(leg.targetMeter, -1);
}

namespace {

// A workout class of its own with more members, as tests and callers derive.
class TLargerExercise : public TExercise {
public:
  // Makes the derived class clearly larger than TExercise, so its block can never pass for one of
  // the base size.
  char extra[512] = {};
};

}  // namespace

// The library drops its workouts and makes them anew on each read: a new
// workout (and its deferred legs' record) takes the memory of one dropped
// before, made fresh as a new one; a derived class's larger block is never
// handed to a workout, nor a workout's to it.
TEST(ExerciseModelTest, ADroppedWorkoutsMemoryGoesToTheNextOne) {
  auto dropped = std::make_unique<TExercise>();
  dropped->name = "old";
  dropped->versionNr = 3;
  dropped->deferredLegs = std::make_unique<TDeferredLegs>();
  dropped->deferredLegs->sequences = 7;
  // The addresses are kept for comparison only; nothing reads through them once the workout is
  // gone.
  const void* const block = dropped.get();
  const void* const legsBlock = dropped->deferredLegs.get();
  dropped.reset();
  // Other memory of the same sizes, made meanwhile, takes none of it.
  auto sameSize = std::make_unique<std::array<char, sizeof(TExercise)>>();
  // Both arrays live to the end of the test. Had the dropped blocks gone back to the general heap,
  // an array of the same size could have picked one up.
  auto sameLegsSize = std::make_unique<std::array<char, sizeof(TDeferredLegs)>>();

  auto larger = std::make_unique<TLargerExercise>();
  EXPECT_NE(static_cast<const void*>(larger.get()), block);
  // Writes the last byte of the derived part, which lies outside the block if a workout-sized one
  // was handed out.
  larger->extra[511] = 1;
  const void* const largerBlock = larger.get();
  // Dropped just before the next workout is made, so a reuse that ignored the size would be likely
  // to hand out this block.
  larger.reset();

  auto next = std::make_unique<TExercise>();
  next->deferredLegs = std::make_unique<TDeferredLegs>();
  EXPECT_EQ(static_cast<const void*>(next.get()), block);
  EXPECT_EQ(static_cast<const void*>(next->deferredLegs.get()), legsBlock);
  EXPECT_NE(static_cast<const void*>(next.get()), largerBlock);
  // The name "old", version 3 and count 7 set before the drop must not show through in the reused
  // memory.
  EXPECT_TRUE(next->name.isEmpty());
  EXPECT_EQ(next->versionNr, 6);
  EXPECT_EQ(next->deferredLegs->sequences, 0);
  EXPECT_NE(static_cast<const void*>(sameSize.get()), block);
  EXPECT_NE(static_cast<const void*>(sameLegsSize.get()), legsBlock);
}

TEST(ExerciseModelTest, LevelAndTypeTexts) {
  TExercise exercise;
  // The text shown and the text stored differ for this type: "LIT" on screen, "ReCom" in the file.
  exercise.exerciseType = TExerciseType::RECOM;
  EXPECT_EQ(exercise.getExerciseTypeStr(), "LIT");
  EXPECT_EQ(exercise.getExerciseTypeStrToStore(), "ReCom");
  EXPECT_EQ(exercise.getExerciseTypeStrTrans(), "LIT");
  // A number without a text of its own gives a dash instead of reading past the known texts.
  exercise.exerciseType = static_cast<TExerciseType>(8);
  EXPECT_EQ(exercise.getExerciseTypeStr(), "-");
  exercise.exerciseLevel = TExerciseLevel::PRO;
  EXPECT_EQ(exercise.getExerciseLevelStr(), "Pro");
  exercise.exerciseLevel = static_cast<TExerciseLevel>(4);
  EXPECT_EQ(exercise.getExerciseLevelStr(), "-");
}

// Workouts in folders below the library folder, by folder and plan.
std::unique_ptr<TExercise> inFolder(const QString& folder, const QString& plan = QString(),
                                    TExerciseType type = TExerciseType::ENDURANCE) {
  auto exercise = std::make_unique<TExercise>();
  // The folder must be empty or end in a slash, as it is joined as it stands: "Rides/Hills/" gives
  // "/lib/Rides/Hills/w.sptx".
  exercise->filename = "/lib/" + folder + "w.sptx";
  exercise->plan = plan;
  exercise->exerciseType = type;
  return exercise;
}

TEST(ExerciseListTest, WorkGroupRemovesTheCommonFolder) {
  TExerciseList list;
  list.add(inFolder("Rides/Hills/"));
  list.add(inFolder("Rides/freeVideo/Flat/"));
  // This workout lies outside Rides, yet Rides is still removed as the common folder of the other
  // two.
  list.add(inFolder("", "Base/Week 1"));
  list.workGroup("/lib/");
  EXPECT_EQ(list[0]->group, "Hills");
  EXPECT_EQ(list[1]->group, "Flat");
  EXPECT_EQ(list[2]->group, "Base\\Week 1");  // the plan, not the folder
}

TEST(ExerciseListTest, WorkGroupOfTheLibraryFolderItself) {
  TExerciseList list;
  list.add(inFolder(""));
  // Without a folder or plan the type decides: a test goes to "Test", the endurance workout above
  // to "Standard".
  list.add(inFolder("", QString(), TExerciseType::TEST));
  list.add(inFolder("noMedia/Hills/"));
  list.workGroup("/lib/");
  EXPECT_EQ(list[0]->group, "Standard");
  EXPECT_EQ(list[1]->group, "Test");
  EXPECT_EQ(list[2]->group, "Hills");  // the media-variant folder is dropped
}

// GPX is common to both workouts, as Rides is in the test above, but it stays in the group. The
// path separator becomes a backslash.
TEST(ExerciseListTest, WorkGroupKeepsTheRouteFolder) {
  TExerciseList list;
  list.add(inFolder("GPX/Alps/"));
  list.add(inFolder("GPX/Dolomites/"));
  list.workGroup("/lib/");
  EXPECT_EQ(list[0]->group, "GPX\\Alps");
  EXPECT_EQ(list[1]->group, "GPX\\Dolomites");
}

TEST(ExerciseListTest, OrderByFolderThenName) {
  TExerciseList list;
  const auto add = [&](const QString& file, const QString& name) {
    auto exercise = std::make_unique<TExercise>();
    exercise->filename = file;
    exercise->name = name;
    list.add(std::move(exercise));
  };
  add("/lib/b/x.sptx", "A");
  add("/lib/a/y.sptx", "b");
  add("/lib/a/z.sptx", "C");
  list.sort();
  QStringList names;
  for (int i = 0; i < list.count(); ++i) names << list[i]->name;
  // Folder a before b; within a, "C" before "b" (ordinal, case-sensitive).
  EXPECT_EQ(names.join(","), "C,b,A");
  // A workout without a file compares by name with everyone.
  TExercise noFile;
  noFile.name = "B";
  // After sorting, index 2 holds "A" and index 1 holds "b". By character code "B" comes after "A"
  // and before "b", hence one positive and one negative result.
  EXPECT_GT(TExerciseList::Comparer(noFile, *list[2]), 0);
  EXPECT_LT(TExerciseList::Comparer(noFile, *list[1]), 0);
}

TEST(ExerciseListTest, EmptyWorkouts) {
  // The first argument chooses the kind of level: false gives a ratio workout with a leg at 55,
  // true a workout without ratio at 600 and a display limit of 720.
  auto bike = TExerciseList::createEmptyExerciseX(false, "Road");
  EXPECT_EQ(bike->name, "Free Training");
  EXPECT_EQ(bike->comment, "Free Training");
  EXPECT_EQ(bike->author, "Spindora");
  EXPECT_EQ(bike->group, "Free");
  EXPECT_TRUE(bike->ratioExercise);
  EXPECT_EQ(bike->exerciseLevel, TExerciseLevel::ALL);
  // Stops the test here if the count is wrong, because the lines below index into the list.
  ASSERT_EQ(bike->sequenceList.size(), 1u);
  EXPECT_EQ(bike->sequenceList[0]->name, "15min Loop");
  ASSERT_EQ(bike->sequenceList[0]->legCount(), 1);
  EXPECT_EQ(bike->sequenceList[0]->legList[0]->levelRatio, 55);
  EXPECT_EQ(bike->getDuration(), 900);
  auto run = TExerciseList::createEmptyExerciseX(true, "Run");
  EXPECT_FALSE(run->ratioExercise);
  EXPECT_EQ(run->maxLevelRatioDisplay, 720);
  EXPECT_EQ(run->sequenceList[0]->legList[0]->levelRatio, 600);
  TExerciseList list;
  list.add(std::make_unique<TExercise>());
  // The list already holds a workout, yet the new one is found at index 0.
  list.createEmptyExercise(false, "MTB");
  EXPECT_EQ(list[0]->sportType, "MTB");
}

TEST(DisplayExerciseBaseListTest, OwnershipChosenByTheCreator) {
  // Lives on the stack, so a list that freed it would corrupt memory; the view must be created as
  // not owning.
  TExercise borrowed;
  borrowed.name = "b";
  {
    TDisplayExerciseBaseList view(false);
    view.add(&borrowed);
    auto* owned = new TExercise;
    owned->name = "a";
    // Declared after the view and therefore destroyed first: it deletes its item while the view
    // still holds the pointer. The view's destructor must not touch its items.
    TDisplayExerciseBaseList list(true);
    list.add(owned);
    view.add(owned);
    view.sort();
    EXPECT_EQ(view[0]->name, "a");
  }  // the view frees nothing, the owning list its one item (ASan checks)
  EXPECT_EQ(borrowed.name, "b");
}

// The first entry lies in the list itself, the others apart: entries keep
// their place as the list grows, a move hands every entry on and leaves the
// list moved from empty, and clearing empties it for new entries.
TEST(TranslationListTest, EntriesStayPutAndMoveWhole) {
  for (int entries = 0; entries <= 3; ++entries) {
    SCOPED_TRACE(entries);
    const QStringList languages{"", "DE", "FR"};
    TTranslationList list;
    // Addresses of the entries as add returned them, compared after the list has grown to show
    // that none was moved.
    std::vector<const TTranslationEntry*> places;
    for (int i = 0; i < entries; ++i)
      places.push_back(&list.add(languages[i], QString("text %1").arg(i)));
    ASSERT_EQ(list.count(), entries);
    for (int i = 0; i < entries; ++i) {
      EXPECT_EQ(&list[i], places[size_t(i)]);
      EXPECT_EQ(list[i].language, languages[i]);
      EXPECT_EQ(list[i].translation, QString("text %1").arg(i));
    }

    TTranslationList moved(std::move(list));
    EXPECT_EQ(list.count(), 0);  // NOLINT(bugprone-use-after-move): moved from is empty
    EXPECT_EQ(list.getText("EN"), "");
    ASSERT_EQ(moved.count(), entries);
    // Starts at 1 because the first entry is stored inside the list object and so has a new
    // address after the move; the others keep theirs.
    for (int i = 1; i < entries; ++i) EXPECT_EQ(&moved[i], places[size_t(i)]);
    TTranslationList assigned;
    // Gives the target an entry of its own, which the assignment must replace, not keep beside the
    // new ones.
    assigned.add("IT", "old");
    assigned = std::move(moved);
    EXPECT_EQ(moved.count(), 0);  // NOLINT(bugprone-use-after-move)
    ASSERT_EQ(assigned.count(), entries);
    // The entry was added under the empty code and is found as "EN".
    if (entries > 0) EXPECT_EQ(assigned.getText("EN"), "text 0");
    if (entries > 1) EXPECT_EQ(assigned.getText("DE"), "text 1");
    EXPECT_EQ(assigned.getText("IT"), "");

    assigned.clear();
    EXPECT_EQ(assigned.count(), 0);
    EXPECT_EQ(assigned.getText("EN"), "");
    // The text comes first here, while add takes the language first. The entry must land at index
    // 0, with nothing left from before the clearing.
    assigned.setText("again", "DE");
    ASSERT_EQ(assigned.count(), 1);
    EXPECT_EQ(assigned[0].language, "DE");
  }
}

TEST(TranslationListTest, SetGetAndCopy) {
  TTranslationList list;
  list.setText("Ride", "EN");
  list.setText("Fahrt", "DE");
  list.setText("Tour", "");  // "EN" and the empty code are one language
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.getText("EN"), "Tour");
  EXPECT_EQ(list.getText("DE"), "Fahrt");
  EXPECT_EQ(list.getText("FR"), "");
  TTranslationList copy = list.deepCopy();
  // Changed after the copy was taken: the copy must keep "Fahrt", and its entries stay in the
  // order they were added.
  list.setText("Rad", "DE");
  EXPECT_EQ(copy.getText("DE"), "Fahrt");
  EXPECT_EQ(copy[1].language, "DE");
}

}  // namespace
