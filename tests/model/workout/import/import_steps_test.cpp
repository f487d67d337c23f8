// The steps the readers share: end of steps, empty check, finishing,
// exceptions and the code of a library workout.

#include "import_test_support.h"
#include "model/workout/import/import_steps.h"

#include <gtest/gtest.h>

namespace {

// Three sequences go in, and only the last is removed: the empty one at the front stays because it
// isn't trailing. The second argument is the peak, and 80 leads to a chart scale of 100.
TEST(ImportSteps, EndOfStepsDropsATrailingEmptySequenceOnly) {
  TFakeImportContext ctx;
  TImportSteps steps(ctx);
  TExercise& exercise = ctx.newExercise();
  exercise.addSequence();  // empty first sequence stays
  exercise.addSequence()->addLeg()->levelRatio = 80;
  exercise.addSequence();
  steps.endSteps(exercise, 80);
  EXPECT_EQ(exercise.sequenceList.size(), 2u);
  EXPECT_EQ(exercise.maxLevelRatioDisplay, 100);
  EXPECT_EQ(steps.requests().editorMaxRatio, 100);
}

TEST(ImportSteps, EmptyCheckReportsUnlessSilenced) {
  TLogCapture log;
  TFakeImportContext ctx;
  TImportSteps steps(ctx);
  // Ties the fake context to the record of these steps before its posted messages are read.
  ctx.watched = &steps.record();
  TExercise exercise;
  // Mode 2 writes the error to the log only, while mode 1 below also posts it. The result is false
  // either way.
  EXPECT_FALSE(steps.checkNotEmpty(exercise, "/in/x.json", 2));
  EXPECT_TRUE(ctx.posted().empty());
  EXPECT_TRUE(log.contains("Error in file /in/x.json"));
  exercise.addSequence();
  // A sequence without legs still counts as empty.
  EXPECT_FALSE(steps.checkNotEmpty(exercise, "/in/x.json", 1));
  EXPECT_EQ(ctx.errorTexts(), QStringList{"Error in file /in/x.json: no ERG/MRC/ZWO-Data found."});
  exercise.sequenceList[0]->addLeg();
  EXPECT_TRUE(steps.checkNotEmpty(exercise, "/in/x.json", 0));
}

TEST(ImportSteps, FinishingAsksForTheDisplayAndMedia) {
  TFakeImportContext ctx;
  TImportSteps steps(ctx);
  TExercise exercise;
  EXPECT_EQ(steps.finishImport(exercise), kImported);
  // The requests are compared as a whole, so any further request set by finishImport() would fail
  // the test.
  TImportRequests asked;
  asked.prepareDisplay = asked.offerMedia = asked.hideHourglass = true;
  EXPECT_EQ(steps.requests(), asked);
  // The window is left alone: the adapter does it from the outcome.
  EXPECT_TRUE(ctx.calls.isEmpty());
}

TEST(ImportSteps, ExceptionsAreLoggedAndPostedBelowMode2) {
  TLogCapture log;
  TFakeImportContext ctx;
  TImportSteps steps(ctx);
  ctx.watched = &steps.record();
  // The mode decides only whether a message is posted: 3 just logs, 0 posts, and both return
  // kImportFailed.
  EXPECT_EQ(steps.reportException("/in/a.json", "bad value", 3), kImportFailed);
  EXPECT_TRUE(ctx.posted().empty());
  EXPECT_TRUE(log.contains("Exception in file /in/a.json bad value"));
  EXPECT_EQ(steps.reportException("/in/a.json", "bad value", 0), kImportFailed);
  EXPECT_EQ(ctx.errorTexts(), QStringList{"Unknown Import-Format in /in/a.json|bad value"});
}

// The mark is case-sensitive, and without a closing bracket the code runs to the end of the name.
// An empty code is a value of its own and differs from nullopt, which means no mark at all.
TEST(ImportSteps, LibraryCodeOfAName) {
  const struct {
    const char* name;
    std::optional<QString> code;
  } cases[] = {{"Tempo [CODE:abc] x", "abc"},
               {"Tempo [CODE:abc", "abc"},
               {"[CODE:] empty", ""},
               {"Tempo [code:abc]", std::nullopt},
               {"Tempo", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(TImportSteps::libraryCodeOf(c.name), c.code) << c.name;
}

TEST(ImportSteps, MarkingAddsTheFirstSequence) {
  TFakeImportContext ctx;
  ctx.makeRider(2, "Rower", 200);
  TImportSteps steps(ctx);
  TExercise other;
  steps.markImported(other, false);
  EXPECT_EQ(other.sequenceList.size(), 1u);
  EXPECT_FALSE(other.ratioExercise);
  // Only rider 2 exists, so the sport type comes from that rider.
  EXPECT_EQ(other.sportType, "Rower");
  // The window's quick-workout mark is to go off.
  EXPECT_EQ(steps.requests().simpleExercise, false);
  EXPECT_TRUE(ctx.simpleExercise);
}

}  // namespace
