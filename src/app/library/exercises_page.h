#pragma once
// The workouts page: the workout grid sgExercises on the full page
// pWorkouts, filled from the library, with the count in its header. A click
// on a row's Choose picture, or a double click, loads that entry's local
// variant for the ride.

#include "app/library/exercise_grid.h"
#include "ui/grid_model.h"

#include <QObject>

#include <functional>

class QLabel;
class QWidget;
class TExerciseLibrary;
class TExerciseLoader;
class TGridView;

class TExercisesPage : public QObject {
public:
  // page: the full page the grid fills (pWorkouts).
  TExercisesPage(TExerciseLibrary& library, TExerciseLoader& loader, QWidget* page);

  // The grid's options at each fill (look, active rider).
  void setOptions(std::function<TExerciseGridOptions()> source) { options = std::move(source); }

  // showSgExercises with the count and the column layout.
  void refresh();
  // When the page is opened: a rebuild skipped during a ride runs now, or the
  // refresh others asked for.
  void catchUp();
  // Selects a row in the designer's numbering (1 = first data row).
  void selectRow(int row);
  // The column layout (sgExercisesApplyStyleLookup).
  void layoutColumns();
  // The hint under a short list (own workouts only: how to make more).
  void checkForExercisesDownloadInfo(bool ownOnly = false);

  TGridModel& model() { return grid; }
  TGridView* view() const { return sgExercises; }
  QLabel* infoLabel() const { return lExercisesInfo; }
  bool removeExercisesGroup = true;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void choose(int row);

  TExerciseLibrary& library;
  TExerciseLoader& loader;
  QWidget* page;
  TGridModel grid;
  TGridView* sgExercises = nullptr;
  QLabel* lExercisesInfo = nullptr;
  std::function<TExerciseGridOptions()> options;
  bool displayTSS = false;
};
