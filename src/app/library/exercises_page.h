#pragma once
// The workouts page: the workout grid sgExercises on the page pWorkouts,
// filled from the library, with the count in its header. A click on a row's
// Choose picture, or a double click, loads that entry's local variant for
// the ride. Above the grid: the new-workout button (with Ctrl: read the
// workouts of a chosen folder) and the media and workout type choices,
// which filter the grid.

#include "app/library/exercise_grid.h"
#include "app/library/exercise_type_choice.h"
#include "ui/grid_model.h"

#include <QObject>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TExerciseLibrary;
class TExerciseLoader;
class TGridView;

// What the page asks of the window; empty hooks are skipped.
struct TExercisesPageHooks {
  // A folder chosen by the rider (title, start folder); empty: cancelled.
  std::function<QString(const QString& title, const QString& folder)> selectDirectory;
  // The workout editor's selector for a new workout.
  std::function<void()> showEditorSelector;
  // The side menu loses its selection (the page is opened another way).
  std::function<void()> unselectSideMenu;
  // An information for the rider (not an error).
  std::function<void(const QString& text)> showInfo;
};

class TExercisesPage : public QObject {
public:
  // page: the full page the grid fills (pWorkouts).
  TExercisesPage(TExerciseLibrary& library, TExerciseLoader& loader, QWidget* page);

  // The grid's options at each fill (look, active rider).
  void setOptions(std::function<TExerciseGridOptions()> source) { options = std::move(source); }
  void setHooks(TExercisesPageHooks pageHooks) { hooks = std::move(pageHooks); }

  // After a rebuild of the library: showSgExercises with the count and the
  // column layout; the type choice starts again at "all".
  void refresh();
  // refreshExerciseGrid: the grid filled again, the chosen type kept.
  void refreshExerciseGrid();
  // btExerciseNewClick: during a ride the rider is told to stop it first;
  // with Ctrl the workouts of a folder are read (btExerciseOpenClick), else
  // the editor's selector opens.
  void btExerciseNewClick(Qt::KeyboardModifiers modifiers);
  // With Alt the whole library is read again; otherwise the rider chooses
  // a folder and the library shows only its workouts.
  void btExerciseOpenClick(Qt::KeyboardModifiers modifiers);
  // cbExercisesTypeChange: the chosen item's filter on the grid; a filter
  // that leaves no row is taken back and the rider told so.
  void cbExercisesTypeChange(int index);
  // cbExercisesMediaChange: the rows with the chosen media, each showing
  // that variant; a filter that leaves no row is taken back.
  void cbExercisesMediaChange(int index);
  // The picture of each row's Choose column for the current content type.
  void updateExerciseChooseBitmaps();
  // When the page is opened: a rebuild skipped during a ride runs now, or the
  // refresh others asked for.
  void catchUp();
  // Selects a row in the designer's numbering (1 = first data row).
  void selectRow(int row);
  // The selection one shown row up or down (the list's keys).
  void sgExercisesUpClick(bool up);
  // The column layout (sgExercisesApplyStyleLookup).
  void layoutColumns();
  // The hint under a short list (own workouts only: how to make more).
  void checkForExercisesDownloadInfo(bool ownOnly = false);

  TGridModel& model() { return grid; }
  TGridView* view() const { return sgExercises; }
  QLabel* infoLabel() const { return lExercisesInfo; }
  QComboBox* typeChoice() const { return cbExercisesType; }
  QComboBox* mediaChoice() const { return cbExercisesMedia; }
  QPushButton* newButton() const { return btExerciseNew; }
  bool removeExercisesGroup = true;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void choose(int row);
  void fill();
  // The type choice's items after a fill; keep: the chosen item stays
  // chosen when the library still offers it.
  void updateTypeChoice(bool keep);
  void applyFilters();
  // The media choice back at "all" (content type 0), without its handler.
  void resetMedia();
  void tellNothingFits();
  int shownRows() const;
  void placeControls();

  TExerciseLibrary& library;
  TExerciseLoader& loader;
  QWidget* page;
  TGridModel grid;
  TGridView* sgExercises = nullptr;
  QLabel* lExercisesInfo = nullptr;
  QPushButton* btExerciseNew = nullptr;
  QLabel* lExercisesTypeFilter = nullptr;
  QComboBox* cbExercisesType = nullptr;
  QLabel* lExercisesMediaFilter = nullptr;
  QComboBox* cbExercisesMedia = nullptr;
  std::vector<TTypeChoiceItem> typeItems;
  TGridFilter typeFilter;
  TGridFilter mediaFilter;
  TExercisesPageHooks hooks;
  std::function<TExerciseGridOptions()> options;
  bool displayTSS = false;
};
