// Done and favourite marks: codes for workouts without one, the riders'
// plan files and favourites, and the toggles' looks.

#include "app/library/exercise_marks.h"
#include "foundation/file_utils.h"
#include "library_fixtures.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/workout/my_code_list.h"
#include "model/workout/rider_plan.h"
#include "foundation/format_settings.h"

#include <QFile>

namespace {

// Gives every test a library read from two workout files, Coded.sptx with code cd01 in Plan 1 and
// Plain.sptx without a code, and two riders, r1 and r2, who both follow Plan 1. Tests adjust
// riders and active first, then build TExerciseMarks from context().
class Marks : public ::testing::Test {
protected:
  // The files must be in the folder before readAllExercises runs, because the library is filled
  // from there. The "Plan 1" set on Coded has to match the riders' currentPlan, or the planState
  // checks lose their meaning.
  void SetUp() override {
    folders.add("data/myExercises", "Coded.sptx", "cd01", "vo2-30on-20off-x16x3.zwo", false, false,
                6, [](TExercise& e) { e.plan = "Plan 1"; });
    folders.add("data/myExercises", "Plain.sptx", "");
    library = std::make_unique<TExerciseLibrary>(folders.settings());
    library->readAllExercises();
    for (int i = 0; i < 2; ++i) {
      riders[size_t(i)] = std::make_unique<TRider>();
      riders[size_t(i)]->riderID = QString("r%1").arg(i + 1);
      riders[size_t(i)]->currentPlan = "Plan 1";
      riders[size_t(i)]->riderPlan = std::make_unique<TRiderPlan>();
      riders[size_t(i)]->riderPlan->createNewRiderPlan(riders[size_t(i)]->riderID, "Plan 1");
    }
  }

  // The callbacks read the fixture's members at the time of the call, so a change to active or
  // riders also reaches a context built earlier. The fixture keeps ownership of the riders, and
  // the pointers it hands out must not outlive it.
  TMarksContext context() {
    TMarksContext c;
    c.library = library.get();
    c.riders = [this] { return std::array<TRider*, 2>{riders[0].get(), riders[1].get()}; };
    c.riderActive = [this](int i) { return active[size_t(i)]; };
    // The clock stands still, so lastUpdate can be compared exactly.
    c.now = [] { return 46000.5; };
    c.dataRoot = folders.path("data/");
    c.appPath = folders.path("app/");
    c.externalDevice1 = folders.path("ext1/");
    c.externalDevice2 = folders.path("ext2/");
    c.random = &random;
    return c;
  }

  // Returns the list position as text, the form the index tags use, or an empty string when no
  // name matches. Entries whose getHighestExerciseType is null are skipped. The position holds
  // just as long as the list keeps its order.
  QString gridCodeOf(const QString& name) const {
    for (int i = 0; i < library->list().count(); ++i) {
      const TDisplayExerciseBase* v = library->list()[i]->getHighestExerciseType();
      if (v && v->name == name) return QString::number(i);
    }
    return {};
  }

  // Declared first and so destroyed last, which keeps the folders in place while the library is
  // torn down.
  LibraryFolders folders;
  std::unique_ptr<TExerciseLibrary> library;
  std::array<std::unique_ptr<TRider>, 2> riders;
  std::array<bool, 2> active{true, true};
  // The fixed seed repeats the same random sequence on each run.
  std::mt19937 random{7};
};

}  // namespace

// Follows one click from the tag to the workout file, the code list, the rider in memory and the
// rider's plan file.
TEST_F(Marks, DoneOnACodelessWorkoutGivesItANewCodeAndWritesThePlans) {
  active = {true, false};  // rider 2 is not ticked
  TExerciseMarks marks(context());
  const QString grid = gridCodeOf("Plain");
  // With no code to name the workout, the tag carries its grid position instead, e.g.
  // "ACT|index:1" for position 1. The same tag then goes back into doneClick.
  const TDoneLook look = TExerciseMarks::doneLook(false, {}, grid);
  EXPECT_EQ(look.tag, "ACT|index:" + grid);
  EXPECT_EQ(look.caption, "Tick on");
  const TDoneOutcome done = marks.doneClick(look.tag);
  ASSERT_TRUE(done.ok);
  EXPECT_TRUE(done.done);
  const QString code = done.code;
  ASSERT_EQ(code.size(), 4);
  // A new code may not begin with q, x or y, though these letters are allowed in the other three
  // places.
  EXPECT_FALSE(QString("qxy").contains(code[0]));
  for (const QChar c : code) EXPECT_TRUE(c.isDigit() || (c >= 'a' && c <= 'z'));
  // The workout file holds the code, and the code file one line for it.
  std::unique_ptr<TExercise> saved(folders.take("data/myExercises", "Plain.sptx"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->code, code);
  TMyCodeList codes;
  codes.readList(folders.path("data/myExerciseCodes.txt"));
  ASSERT_EQ(codes.count(), 1);
  EXPECT_EQ(codes[0]->code, code);
  // Rider 1's plan file records it once; the unticked rider is untouched.
  ASSERT_EQ(riders[0]->riderPlan->doneList.size(), 1u);
  EXPECT_EQ(riders[0]->riderPlan->doneList[0]->exerciseCode, code);
  EXPECT_EQ(riders[0]->riderPlan->doneList[0]->doneAt, 0);  // a manual mark has no time
  EXPECT_EQ(riders[0]->riderPlan->lastUpdate, 46000.5);
  EXPECT_TRUE(riders[0]->sendRiderXML);
  EXPECT_TRUE(riders[1]->riderPlan->doneList.empty());
  EXPECT_FALSE(riders[1]->sendRiderXML);
  EXPECT_TRUE(QFile::exists(folders.path("data/RiderPlan_r1.sprp")));
  EXPECT_FALSE(QFile::exists(folders.path("data/RiderPlan_r2.sprp")));
  // Reading the file into a fresh plan shows that the mark reached the disk and not just the
  // rider's memory.
  TRiderPlan reread;
  reread.readXML(folders.path("data/RiderPlan_r1.sprp"), TAppFormats::myFormatSettings());
  ASSERT_EQ(reread.doneList.size(), 1u);
  EXPECT_EQ(reread.doneList[0]->exerciseCode, code);

  // Done twice records once; undone removes it.
  EXPECT_TRUE(marks.doneClick("ACT|" + code).ok);
  // The second click names the workout by its code rather than its position, and must still find
  // the entry made through the index tag.
  EXPECT_EQ(riders[0]->riderPlan->doneList.size(), 1u);
  const TDoneOutcome undone = marks.doneClick("INACT|" + code);
  EXPECT_FALSE(undone.done);
  EXPECT_TRUE(riders[0]->riderPlan->doneList.empty());
  // Asking again for the same workout keeps its code.
  EXPECT_EQ(marks.codeFor(grid), code);
}

// Covers positions outside the library, the plan state before and after a mark, and the marked
// names.
TEST_F(Marks, NoCodeNoMarkAndThePlanState) {
  TExerciseMarks marks(context());
  // The library holds two workouts, so position 999 points at none, and both clicks must report
  // that nothing was done.
  EXPECT_FALSE(marks.doneClick("ACT|index:999").ok);
  EXPECT_FALSE(marks.favouriteClick("ADD_INDEX:999").changed);
  // The plan's workout counts for riders following its plan.
  const TDisplayExerciseBase* coded = library->getDisplayExerciseByCode(gridCodeOf("Coded"), 0);
  ASSERT_NE(coded, nullptr);
  // Filled by planState. It starts as false so that the true expected below has to come from the
  // call.
  bool counting = false;
  EXPECT_FALSE(marks.planState(*coded, counting));
  EXPECT_TRUE(counting);
  marks.doneClick("ACT|cd01");
  EXPECT_TRUE(marks.planState(*coded, counting));
  EXPECT_EQ(TExerciseMarks::doneLook(true, "cd01", "1").caption, "Tick off");
  EXPECT_EQ(TExerciseMarks::doneLook(true, "cd01", "1").tag, "INACT|cd01");
  // Both riders leave Plan 1 while the done mark for cd01 stays in their plans. The state must
  // still turn false, so the mark alone is not enough.
  riders[0]->currentPlan = riders[1]->currentPlan = "Other";
  EXPECT_FALSE(marks.planState(*coded, counting));
  EXPECT_FALSE(counting);
  // Names in the grid carry the mark once.
  EXPECT_EQ(TExerciseMarks::markedName("Coded", true), "Coded (✔)");
  EXPECT_EQ(TExerciseMarks::markedName("Coded (✔)", true), "Coded (✔)");
  EXPECT_EQ(TExerciseMarks::markedName("Coded (✔)", false), "Coded");
}

// Favourites are kept per rider as one comma-separated string of codes, and clicks change it for
// ticked riders.
TEST_F(Marks, FavouritesOfTheActiveRiders) {
  riders[0]->favorits = "ab12,cd01";
  riders[1]->favorits = "";
  active = {true, false};
  TExerciseMarks marks(context());
  EXPECT_TRUE(marks.isFavourite("cd01"));
  // Removing the first of two leaves the second alone, without a comma.
  TFavouriteOutcome outcome = marks.favouriteClick("REMOVE_CODE:ab12");
  EXPECT_EQ(riders[0]->favorits, "cd01");
  // The returned look describes the next click: once ab12 is removed, the button offers to add it
  // again.
  EXPECT_EQ(outcome.look.tag, "ADD_CODE:ab12");
  EXPECT_EQ(outcome.look.picture, "HeartO");
  outcome = marks.favouriteClick("ADD_CODE:ef34");
  // A new code goes to the end of the list, behind a comma.
  EXPECT_EQ(riders[0]->favorits, "cd01,ef34");
  EXPECT_EQ(riders[1]->favorits, "");  // not ticked
  EXPECT_EQ(outcome.look.caption, "Remove Favorit");
  // A workout without a code gets one.
  outcome = marks.favouriteClick("ADD_INDEX:" + gridCodeOf("Plain"));
  ASSERT_TRUE(outcome.changed);
  EXPECT_EQ(outcome.code.size(), 4);
  EXPECT_EQ(riders[0]->favorits, "cd01,ef34," + outcome.code);
  // The question number depends on which riders exist, not on who is ticked: rider 2 is unticked
  // here and the answer is 87, but without a rider 2 it is 85.
  EXPECT_EQ(TExerciseMarks(context()).activatePlanQuestion(), 87);
  riders[1].reset();
  EXPECT_EQ(TExerciseMarks(context()).activatePlanQuestion(), 85);
}
