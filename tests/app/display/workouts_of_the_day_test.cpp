// The riders' workouts of the day: their start-page previews and their
// reload by the worker after the last upload question.

#include "app/display/exercise_chart_view.h"
#include "app/display/recording_duty_ports.h"
#include "app/display/ride_duties.h"
#include "app/shell/rider_display_worker.h"
#include "app/display/workout_of_the_day_previews.h"
#include "app/display/workouts_of_the_day.h"
#include "model/training/training_upload_list.h"
#include "ui/geometry_adapter.h"
#include "workout_builder.h"
#include "qt_print.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A library entry that is no full workout (only a picture).
class TPictureOnly : public TDisplayExerciseBase {
public:
  int getDuration() const override { return 1800; }
};

std::unique_ptr<TExercise> workoutOf(std::vector<int> ratios, bool imported = false) {
  TWorkoutBuilder b;
  for (int ratio : ratios) b.leg(300, ratio);
  b.exercise->importedExercise = imported;
  return std::move(b.exercise);
}

class WorkoutsOfTheDay : public ::testing::Test {
protected:
  QWidget page;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  // What the riders hold (the rider model's shared pointers).
  std::shared_ptr<TDisplayExerciseBase> riders[2];
  TWorkoutOfTheDayPreviews previews{&page, store, adapter, [this](int nr) {
                                      return riders[nr - 1].get();
                                    }};

  void SetUp() override {
    page.resize(800, 600);
    page.setObjectName("pWizard");
    adapter.apply(1.0);
    page.show();  // a hidden page hears of no resize
  }
  TExerciseChartView& box(int nr) { return *previews.box(nr); }
};

}  // namespace

TEST_F(WorkoutsOfTheDay, APreviewDrawsBarsWithoutGridLabelsOrFillAndReportsClicks) {
  riders[0] = workoutOf({50, 100, 75});
  riders[1] = std::make_shared<TPictureOnly>();
  previews.show(1);
  previews.show(2);
  EXPECT_TRUE(store.visible("iWizardWorkoutRider1"));
  EXPECT_FALSE(store.visible("iWizardWorkoutRider2"));  // a picture, no chart
  const TExerciseChartGeometry& chart = box(1).geometry();
  ASSERT_EQ(chart.shapes.size(), 3u);
  EXPECT_TRUE(chart.grid.empty());
  EXPECT_TRUE(chart.labels.empty());
  EXPECT_EQ(chart.background, 0u);
  EXPECT_TRUE(chart.shapes[0].key.isEmpty());  // the ride chart's keys only
  // Full height is 100 %: the 100 % leg fills the box.
  EXPECT_DOUBLE_EQ(chart.shapes[1].height, box(1).height());
  int clicked = 0;
  previews.onClick = [&clicked](int nr) { clicked = nr; };
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(chart.shapes[1].x + 1, box(1).height() - 2),
                    QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&box(1), &press);
  EXPECT_EQ(clicked, 1);
}

// A preview of a workout that starts with a route gives the leg gauge's
// target text its first step's gradient, as the ride's chart does.
TEST_F(WorkoutsOfTheDay, APreviewOfARouteGivesTheFirstStepsGradientToTheTargetText) {
  QStringList texts;
  previews.onWattLeg = [&texts](const QString& text) { texts << text; };
  riders[0] = workoutOf({50, 100});
  previews.show(1);
  EXPECT_TRUE(texts.isEmpty());  // no route, no text
  TWorkoutBuilder b;
  b.route({3.5, 1, 2}, 10);
  riders[0] = std::move(b.exercise);
  previews.show(1);
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_EQ(texts.last(), QString::fromUtf8("Ʌ 3.5%"));
}

TEST_F(WorkoutsOfTheDay, APreviewNeverRedrawsAWorkoutTheRiderLetGoOf) {
  riders[0] = workoutOf({50, 100});
  previews.show(1);
  ASSERT_EQ(box(1).geometry().shapes.size(), 2u);
  // The rider's workout is freed (the library rebuilt its list); a resize
  // of the start page redraws from what the rider holds now: nothing.
  riders[0].reset();
  box(1).resize(400, 80);
  EXPECT_TRUE(box(1).geometry().shapes.empty());
  previews.show(1);
  EXPECT_FALSE(store.visible("iWizardWorkoutRider1"));
}

TEST_F(WorkoutsOfTheDay, AReloadLetsGoOfAnImportedCurrentWorkoutFirstAndReadsItAfresh) {
  QStringList calls;
  const TExercise* current = nullptr;
  TWorkoutsOfTheDayHooks hooks;
  hooks.workoutOf = [this](int nr) { return riders[nr - 1].get(); };
  hooks.drop = [this, &calls](int nr) {
    calls << QString("drop %1").arg(nr);
    riders[nr - 1].reset();
  };
  hooks.current = [&current] { return current; };
  hooks.releaseCurrent = [&calls, &current] {
    calls << "releaseCurrent";
    current = nullptr;
  };
  hooks.redraw = [this, &calls](int nr) {
    calls << QString("redraw %1").arg(nr);
    previews.show(nr);
  };
  // The plan's next workout arrives with the check.
  hooks.check = [this, &calls](int nr) {
    calls << QString("check %1").arg(nr);
    riders[nr - 1] = workoutOf({60, 60, 60, 60});
    previews.show(nr);
  };
  TWorkoutsOfTheDay workouts(hooks);

  // An imported workout that is the current one: the window lets go first.
  riders[0] = workoutOf({50, 100}, true);
  current = static_cast<const TExercise*>(riders[0].get());
  previews.show(1);
  EXPECT_TRUE(workouts.workoutOfTheDayIsExercise(1));
  workouts.reloadWorkoutOfTheDay(1);
  EXPECT_EQ(calls, (QStringList{"releaseCurrent", "drop 1", "redraw 1", "check 1"}));
  EXPECT_EQ(box(1).geometry().shapes.size(), 4u);
  // A library workout stays the current one: the library owns it.
  calls.clear();
  riders[1] = workoutOf({50}, false);
  current = static_cast<const TExercise*>(riders[1].get());
  workouts.reloadWorkoutOfTheDay(2);
  EXPECT_EQ(calls, (QStringList{"drop 2", "redraw 2", "check 2"}));
  EXPECT_NE(current, nullptr);
  // A picture or no workout at all is no full workout: nothing to reload.
  calls.clear();
  riders[1] = std::make_shared<TPictureOnly>();
  EXPECT_FALSE(workouts.workoutOfTheDayIsExercise(2));
  riders[0].reset();
  EXPECT_FALSE(workouts.workoutOfTheDayIsExercise(1));
  workouts.reloadWorkoutOfTheDay(1);
  workouts.reloadWorkoutOfTheDay(2);
  EXPECT_TRUE(calls.isEmpty());
}

// The worker asks the last upload question, then 30 s later the rider's
// workout of the day is read afresh and his preview shows the new one.
TEST_F(WorkoutsOfTheDay, TheWorkerReloadsThirtySecondsAfterTheLastUploadQuestion) {
  qint64 clock = 1'000'000;
  TRiderDisplayWorker worker{[&clock] { return clock; }};
  TRecordingDutyPorts fake;
  TTrainingUploadList uploads;
  TWorkoutsOfTheDayHooks hooks;
  hooks.workoutOf = [this](int nr) { return riders[nr - 1].get(); };
  hooks.drop = [this](int nr) { riders[nr - 1].reset(); };
  hooks.redraw = [this](int nr) { previews.show(nr); };
  hooks.check = [this](int nr) {
    riders[nr - 1] = workoutOf({70, 80, 90});
    previews.show(nr);
  };
  TWorkoutsOfTheDay workouts(hooks);
  TRideDutyPorts ports = fake.ports();
  ports.library = &workouts;
  TRideDuties duties{worker, ports, uploads};
  duties.registerRows();
  riders[0] = workoutOf({50, 100});
  previews.show(1);
  uploads.push_back(std::make_unique<TTrainingUpload>(nullptr, 1));
  duties.state.finishStoreTrainings = true;
  worker.riderDisplayTimer();
  EXPECT_EQ(fake.calls, QStringList{"askForTrainingUpload 1"});
  clock += 30'000;  // not yet: the time must have passed
  worker.riderDisplayTimer();
  EXPECT_EQ(box(1).geometry().shapes.size(), 2u);
  clock += 1;
  worker.riderDisplayTimer();
  EXPECT_EQ(box(1).geometry().shapes.size(), 3u);
  EXPECT_FALSE(duties.state.doReloadWorkoutOfTheDay);
}

// A workout of the day that is only the platform's picture shows the
// picture, not a chart; a profile drawn later takes its place again, and a
// picture that cannot be read is refused.
TEST_F(WorkoutsOfTheDay, APictureOnlyWorkoutShowsThePicture) {
  QImage image(40, 20, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  auto picture = std::make_shared<TPictureOnly>();
  picture->image = QString::fromLatin1(png.toBase64());
  riders[1] = picture;
  QString error;
  ASSERT_TRUE(previews.draw(2, *picture, error));
  const QString pictureBox = TWorkoutOfTheDayPreviews::pictureName(2);
  EXPECT_TRUE(store.visible(pictureBox));
  EXPECT_FALSE(store.visible("iWizardWorkoutRider2"));
  auto* label = page.findChild<QLabel*>(pictureBox);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->pixmap().size(), QSize(40, 20));

  riders[1] = workoutOf({60, 90});
  ASSERT_TRUE(previews.draw(2, *riders[1], error));
  EXPECT_TRUE(store.visible("iWizardWorkoutRider2"));
  EXPECT_FALSE(store.visible(pictureBox));

  picture->image = "not a picture";
  EXPECT_FALSE(previews.draw(2, *picture, error));
  EXPECT_FALSE(error.isEmpty());

  previews.setFetchButton(1, true);
  EXPECT_TRUE(store.visible(TWorkoutOfTheDayPreviews::fetchButtonName(1)));
  int fetched = 0;
  previews.onFetch = [&fetched](int nr) { fetched = nr; };
  auto* fetch = page.findChild<QPushButton*>("btWizardDownloadRider1TP");
  ASSERT_NE(fetch, nullptr);
  // A small square on the page: a picture, its words in the hint.
  EXPECT_TRUE(fetch->text().isEmpty()) << fetch->text().toStdString();
  EXPECT_FALSE(fetch->icon().isNull());
  EXPECT_FALSE(fetch->toolTip().isEmpty());
  fetch->click();
  EXPECT_EQ(fetched, 1);
}
