// What the window does after an import, from its outcome alone.

#include "import_window_fake.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkoutImportAdapter, MediaAndQuickPanelFollowTheOutcome) {
  const struct {
    bool json;
    bool fileRead;
    int result;
    QStringList calls;
  } cases[] = {
      // A file that could not be read leaves the window as it was.
      {false, false, kImportFailed, {}},
      {true, false, kImportFailed, {}},
      // Text formats: media for whatever the reader took.
      {false, true, kImportFailed, {"rearrangeQuickPanel"}},
      {false, true, kImported, {"showMediaSelector", "rearrangeQuickPanel"}},
      {false, true, kOpenedByCode, {"showMediaSelector", "rearrangeQuickPanel"}},
      {false, true, kCodeNotOpened, {"showMediaSelector", "rearrangeQuickPanel"}},
      // JSON: the readers offer media for their own workout; a workout the
      // library opened by its code is offered here.
      {true, true, kImportFailed, {"rearrangeQuickPanel"}},
      {true, true, kImported, {"rearrangeQuickPanel"}},
      {true, true, kOpenedByCode, {"showMediaSelector", "rearrangeQuickPanel"}},
      {true, true, kCodeNotOpened, {"showMediaSelector", "rearrangeQuickPanel"}},
  };
  for (const auto& c : cases) {
    TFakeImportWindow window;
    TWorkoutImporter importer(window);
    TImportOutcome outcome;
    outcome.json = c.json;
    outcome.fileRead = c.fileRead;
    outcome.result = c.result;
    TWorkoutImportAdapter(importer, window).present(outcome);
    EXPECT_EQ(window.calls, c.calls) << c.json << " " << c.fileRead << " " << c.result;
  }
}

// A workout whose name gave a code the library holds: the library's workout
// opens in its place, shown on the downloads page or the wizard; when it
// cannot be opened, the workouts page is shown instead.
TEST(WorkoutImportAdapter, ALibraryCodeOpensTheLibrarysWorkout) {
  const struct {
    bool opens;
    bool downloads;
    int result;
    QStringList calls;
  } cases[] = {
      {true, false, kOpenedByCode, {"openLastShownExercise"}},
      {true, true, kOpenedByCode,
       {"openLastShownExercise", "resetMediaPlayer", "displayInitExercise 1 1 0"}},
      {false, true, kCodeNotOpened, {"openLastShownExercise", "showWorkoutsPage"}},
      {false, false, kCodeNotOpened, {"openLastShownExercise"}},
  };
  for (const auto& c : cases) {
    TFakeImportWindow window;
    window.giveCurrent("before");
    window.libraryRowsByCode["abc"] = 1;
    window.libraryOpens = c.opens;
    window.downloadsVisible = c.downloads;
    TWorkoutImporter importer(window);
    TImportOutcome outcome;
    outcome.fileRead = true;
    outcome.replacesCurrent = true;
    outcome.result = kOpenedByCode;
    outcome.libraryCode = "abc";
    TWorkoutImportAdapter(importer, window).present(outcome);
    EXPECT_EQ(outcome.result, c.result) << c.opens << c.downloads;
    QStringList expected{"freeExercise", "filterExercisesByCode abc"};
    expected << c.calls << "showMediaSelector" << "rearrangeQuickPanel";
    EXPECT_EQ(window.calls, expected) << c.opens << c.downloads;
    EXPECT_EQ(window.exercise() != nullptr, c.opens);
  }
}

// What the readers asked for reaches the window, the workout becomes
// current; a failed import asks for no display.
TEST(WorkoutImportAdapter, RequestsAndTheWorkoutReachTheWindow) {
  for (bool imported : {true, false}) {
    TFakeImportWindow window;
    window.giveCurrent("before");
    TWorkoutImporter importer(window);
    TImportOutcome outcome;
    outcome.json = true;
    outcome.fileRead = true;
    outcome.replacesCurrent = true;
    outcome.result = imported ? kImported : kImportFailed;
    if (imported) outcome.workout = std::make_unique<TExercise>();
    TExercise* workout = outcome.workout.get();
    outcome.messages = {{"careful", TImportInfoType::Information}};
    outcome.requests.resetSkipState = true;
    outcome.requests.simpleExercise = false;
    outcome.requests.startPos = -1;
    outcome.requests.editorMaxRatio = 150;
    outcome.requests.editorName = "Named";
    outcome.requests.prepareDisplay = outcome.requests.offerMedia = true;
    outcome.requests.hideHourglass = true;
    TWorkoutImportAdapter(importer, window).present(outcome);
    QStringList expected{"showInfo", "freeExercise"};
    if (imported) expected << "adoptExercise";
    expected << "resetSkipAndGroupState";
    if (imported)
      expected << "resetMediaPlayer" << "displayInitExercise 1 1 0" << "pause 1000"
               << "showMediaSelector";
    expected << "hideHourglass" << "rearrangeQuickPanel";
    EXPECT_EQ(window.calls, expected) << imported;
    EXPECT_EQ(window.exercise(), workout);
    EXPECT_FALSE(window.simpleExercise);
    EXPECT_EQ(window.startPos, -1);
    EXPECT_EQ(window.editorMaxRatio, 150);
    EXPECT_EQ(window.editorName, imported ? "Named" : "");
  }
}

}  // namespace
