// The exercise panel in the real window on an X server: the project's
// "Ramp and climb" workout loaded, its chart above the library page at the
// start and again with the ride 40 % along (position and done line);
// screenshots go to screens/.

#include "app/display/exercise_chart_view.h"
#include "app/display/exercise_display.h"
#include "app/layout/main_layout.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "model/workout/exercise_list.h"
#include "test_shot.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

void screenshot(QWidget& window, const QString& name) {
  const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(sptest::TTestShot::save(window.grab(), folder + "/exercise_panel_" + name + ".png"));
}

}  // namespace

TEST(ExercisePanelInTheWindow, TheLoadedWorkoutsChartAndItsProgressLines) {
  TExerciseList workouts;
  ASSERT_TRUE(workouts.read(QStringLiteral(SPINDORA_SHARE_DIR "/exercises/noMedia/Ramp-And-Climb.sptx"),
                            "en", QDir::tempPath() + "/", QDir::tempPath() + "/", "", "", ""));
  ASSERT_GE(workouts.count(), 1);
  const TExercise* workout = workouts[0];

  TShellContext context;
  context.shell.finishedFormActivated = true;
  TSpindoraF window(context.questions, context.start);
  window.resize(1366, 768);
  TMainLayout layout(window, context.shell, context.questions,
                     [] { return QDateTime::currentMSecsSinceEpoch(); });
  window.show();
  QApplication::processEvents();
  layout.store().setRect("pWorkouts", {120, 0, 1246, 768});
  TRecordingRideState ride;
  TExerciseDisplayHooks hooks;
  hooks.relayout = [&layout] { layout.commit(); };
  TExerciseDisplay display(layout.store(), layout.adapter(), window.rootLayout(), ride,
                           [] { return QDateTime::currentMSecsSinceEpoch(); }, hooks);
  ride.state.exerciseDurationPlanned = workout->getDuration();
  ride.state.exerciseDurationRest = workout->getDuration();
  display.displayInitExercise(workout);
  QApplication::processEvents();
  ASSERT_TRUE(display.panel()->isVisible());
  const QSize size = display.chart()->size();
  EXPECT_GT(size.width(), 1000);
  EXPECT_FALSE(display.chart()->geometry().shapes.empty());
  screenshot(window, "start");

  // 40 % ridden in one go: the done line runs along the bottom to the line.
  display.progress().startDoneLine(ride.state, size.width(), size.height());
  ride.state.exerciseDurationGonePlanned = 0.4 * ride.state.exerciseDurationPlanned;
  ride.state.exerciseDurationGoneReal = ride.state.exerciseDurationGonePlanned;
  ride.state.exerciseDurationRest = 0.6 * ride.state.exerciseDurationPlanned;
  display.displayExerciseProgress();
  QApplication::processEvents();
  const QImage chart = display.chart()->grab().toImage();
  const int x = static_cast<int>(display.progress().durationLineX());
  EXPECT_EQ(chart.pixel(x, 5) & 0xFFFFFF, TExerciseProgress::kLineColourLow & 0xFFFFFF);
  EXPECT_EQ(chart.pixel(x / 2, size.height() - 2) & 0xFFFFFF, TDoneLine::kColour & 0xFFFFFF);
  screenshot(window, "ridden");
}
