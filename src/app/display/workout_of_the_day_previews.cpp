#include "app/display/workout_of_the_day_previews.h"

#include "app/display/exercise_chart_view.h"
#include "model/workout/exercise.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

namespace {

// Below the last-workout button, side by side.
constexpr TLogicalRect kBoxes[] = {{40, 290, 320, 70}, {380, 290, 320, 70}};

}  // namespace

QString TWorkoutOfTheDayPreviews::boxName(int riderNr) {
  return "iWizardWorkoutRider" + QString::number(riderNr);
}

TWorkoutOfTheDayPreviews::TWorkoutOfTheDayPreviews(QWidget* wizardPage, TGeometryStore& store,
                                                   TGeometryAdapter& adapter, TWorkoutOf workoutOf)
    : store(store), workoutOf(std::move(workoutOf)) {
  TExerciseChartOptions options;
  options.full = false;
  for (int nr = 1; nr <= 2; ++nr) {
    auto* view = new TExerciseChartView(wizardPage);
    const QString name = boxName(nr);
    view->setObjectName(name);
    view->setOptions(options);
    view->source = [this, nr] { return exerciseOf(nr); };
    view->onBarClick = [this, nr](const QString&) {
      if (onClick) onClick(nr);
    };
    view->onWattLeg = [this](const QString& text) {
      if (onWattLeg) onWattLeg(text);
    };
    adapter.bind(name, view);
    store.setParent(name, "pWizard");
    store.setRect(name, kBoxes[nr - 1]);
    store.setVisible(name, false);
    view->setVisible(false);
    boxes[size_t(nr - 1)] = view;
  }
}

TWorkoutOfTheDayPreviews::~TWorkoutOfTheDayPreviews() {
  for (const QPointer<TExerciseChartView>& view : boxes) {
    if (!view) continue;
    view->source = nullptr;
    view->onBarClick = nullptr;
    view->onWattLeg = nullptr;
    view->setExercise(nullptr);
  }
}

const TExercise* TWorkoutOfTheDayPreviews::exerciseOf(int riderNr) const {
  const TDisplayExerciseBase* workout = workoutOf ? workoutOf(riderNr) : nullptr;
  return dynamic_cast<const TExercise*>(workout);
}

void TWorkoutOfTheDayPreviews::show(int riderNr) {
  TExerciseChartView* view = box(riderNr);
  const TExercise* workout = exerciseOf(riderNr);
  // setExercise redraws from the source, which gives the same workout.
  view->setExercise(workout);
  store.setVisible(boxName(riderNr), workout != nullptr);
  view->setVisible(workout != nullptr);
}
