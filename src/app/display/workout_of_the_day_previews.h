#pragma once
// The start page's previews of the riders' workouts of the day,
// iWizardWorkoutRider1 and iWizardWorkoutRider2: the workout's profile as
// the exercise chart draws it for previews (no grid, no labels, no fill).
// Each box reads its rider's workout at every redraw, so a workout that the
// library or the rider let go of is never drawn from freed memory. A click
// on a bar reports the rider. Placed on pWizard through the geometry store
// with design values until the start page's rider boxes place them.
//
// Main thread only.

#include "app/display/exercise_chart_view.h"

#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class QImage;
class QLabel;
class QPushButton;
class QWidget;
class TDisplayExerciseBase;
class TExercise;
class TGeometryAdapter;
class TGeometryStore;

class TWorkoutOfTheDayPreviews {
public:
  // riderNr 1 or 2; null: the rider has none (or there is no such rider).
  using TWorkoutOf = std::function<const TDisplayExerciseBase*(int riderNr)>;

  TWorkoutOfTheDayPreviews(QWidget* wizardPage, TGeometryStore& store, TGeometryAdapter& adapter,
                           TWorkoutOf workoutOf);
  // The boxes stay with the page: they forget this object's hooks.
  ~TWorkoutOfTheDayPreviews();
  TWorkoutOfTheDayPreviews(const TWorkoutOfTheDayPreviews&) = delete;
  TWorkoutOfTheDayPreviews& operator=(const TWorkoutOfTheDayPreviews&) = delete;

  // The rider's box shows his workout of the day when it is a full workout
  // and is emptied and hidden otherwise.
  void show(int riderNr);
  // Draws a rider's workout of the day: a full workout's profile, else the
  // platform's picture (Base64). False when neither can be shown (error: why).
  bool draw(int riderNr, const TDisplayExerciseBase& workout, QString& error);
  // The platform's picture of a workout instead of its profile
  // (iWizardWorkoutRider1X, iWizardWorkoutRider2X); a null image empties it.
  void showImage(int riderNr, const QImage& image);
  // The rider's fetch button (btWizardDownloadRider1TP, btWizardDownloadRider2TP).
  void setFetchButton(int riderNr, bool shown);
  static QString pictureName(int riderNr);
  static QString fetchButtonName(int riderNr);
  // The full workout a box draws (nullptr: none).
  const TExercise* exerciseOf(int riderNr) const;
  TExerciseChartView* box(int riderNr) const { return boxes[size_t(riderNr - 1)]; }
  static QString boxName(int riderNr);

  // iWizardWorkoutRider1Click / iWizardWorkoutRider2Click.
  std::function<void(int riderNr)> onClick;
  // A fetch button was clicked.
  std::function<void(int riderNr)> onFetch;
  // A drawn workout that starts with a route: its first step's target text.
  std::function<void(const QString& text)> onWattLeg;

private:
  TGeometryStore& store;
  TWorkoutOf workoutOf;
  std::array<QPointer<TExerciseChartView>, 2> boxes{};
  std::array<QPointer<QLabel>, 2> pictures{};
  std::array<QPointer<QPushButton>, 2> fetchButtons{};
};
