#pragma once
// The filters of the workout grid as the rider sets them: the duration,
// media and type button rows (and the drop-down choices that do the same),
// the column drop-downs, the search field and the clear button. Keeps the
// grid's filter list, the marks of the button rows and the content type
// (currContentType) the media filters choose; a filter that leaves no row
// is taken back and the outcome names the information to post. Widget-free:
// TExercisesPage shows the buttons and applies the filter to the grid.

#include "app/library/exercise_type_choice.h"
#include "app/library/grid_filter.h"
#include "online/cloud/display_exercise.h"

#include <QString>
#include <QStringList>

class TGridModel;

// The duration row: "all", 45, 60, 80, 100 and 120 minutes.
enum class TDurationButton : int { all = 0, min45, min60, min80, min100, min120 };
// The media row.
enum class TMediaButton : int { all = 0, music, video };

// The kinds of workout the start page's buttons open the library with.
enum class TWizardKind : int { freeTraining, ftpTest, own, structured, route };

// The marked buttons of the three rows (their caption colour black).
struct TFilterMarks {
  int duration = 0;  // a TDurationButton; -1: none marked
  bool mediaAll = true;
  bool music = false;
  bool video = false;
  QString type = QStringLiteral("btExercisesAll");  // the marked type button; empty: none
  bool operator==(const TFilterMarks&) const = default;
};

// What the page does after a filter change.
struct TFilterOutcome {
  enum class THint { shortList, shortListOwn, hide };
  int infoText = 0;  // 2063 or 2278 posted as information; 0: none
  THint hint = THint::shortList;
  // The clear button: enabled, or (false) enabled only while filters exist.
  bool clearEnabled = true;
};

class TExerciseFilters {
public:
  TExerciseFilters(const TGridModel& grid, TDisplayExerciseType& contentType);

  const TGridFilter& filter() const { return items; }
  const TFilterMarks& marks() const { return marks_; }
  bool hasFilters() const { return !items.empty(); }
  // Every filter and mark off, content type 0 (also after a library read).
  void reset();

  // btExercises45minClick and cbExercisesDurationsChange.
  TFilterOutcome durationClick(TDurationButton button);
  // btExercisesWithMusicClick: music and video toggle, "all" clears.
  TFilterOutcome mediaToggle(TMediaButton button);
  // btExercisesWithMusicClick2 from cbExercisesMedia: 0 all, 1 music,
  // 2 video, 3 video and music.
  TFilterOutcome mediaChoice(int index);
  // btExercisesOpenMyClick: a type button, or a text object of the type
  // choice (group sessions, favourites, a training plan).
  TFilterOutcome typeClick(const TTypeChoiceItem& item, const QStringList& favouriteCodes);
  // The start page's filter of one kind, on a grid whose filters were just
  // cleared. An empty result takes the filter back: own workouts name 2277,
  // routes and structured ones 2063, the FTP tests nothing (the page goes on
  // without a filter).
  TFilterOutcome wizardFilter(TWizardKind kind, const QStringList& favouriteCodes);
  // resetExercisesFilterButtons: the "all" buttons marked, the others not;
  // the filters stay.
  void resetMarks() { marks_ = TFilterMarks(); }
  // The type button a kind marks; empty for the free training.
  static QString wizardButton(TWizardKind kind);
  // sgExercisesFilterSelect: the drop-down's chosen text on a column;
  // false when the column's filter was removed ("(All)").
  bool filterSelect(int column, const QString& text);
  // eExerciseSearchExit: by name, else by workout code.
  void search(const QString& text);
  // btExercisesClearFilterClick.
  void clear() { reset(); }

  // The stored keys "ExercisesFilter2" (escaped for XML) and
  // "ExercisesFilterBt".
  QString storedFilter2() const { return storedFilter2(items); }
  static QString storedFilter2(const TGridFilter& filter);
  QString storedFilterBt() const;

  // sgExercisesNeedFilterDropDownData: the values a column's drop-down
  // offers from its cells; "(All)" first. Columns 7 and 8 offer nothing.
  static QStringList dropDownValues(int column, const QStringList& cells);
  static bool hasDropDown(int column, bool groupShown);
  // The condition a chosen duration or TSS class stands for.
  static QString classCondition(int column, const QString& chosen);

private:
  int rowsLeft() const;
  TFilterOutcome takeBackMedia();
  void setContentType(TDisplayExerciseType type);

  const TGridModel& grid;
  TDisplayExerciseType& contentType;
  TGridFilter items;
  TFilterMarks marks_;
};
