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

}  // namespace
