#pragma once
// The workouts page: the workout grid sgExercises on the page pWorkouts,
// filled from the library, with the count in its header. A click on a row's
// Choose picture, or a double click, opens that entry (a local variant is
// loaded, downloads are offered); a click elsewhere opens the info panel
// under the row. Above the grid: the new-workout button (with Ctrl: read the
// workouts of a chosen folder), the media and workout type choices, the
// filter button rows, the duration choice, the search field and the clear
// button (TExerciseFilterBar); the column headers offer filter drop-downs
// (right click) and sort (click).

#include "app/library/exercise_filters.h"
#include "app/library/exercise_grid.h"
#include "app/library/exercise_info.h"
#include "app/library/exercise_marks.h"
#include "app/library/exercise_opener.h"
#include "app/library/exercise_type_choice.h"
#include "ui/grid_model.h"

#include <QObject>
#include <QSize>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TExerciseLibrary;
class TExerciseLoader;
class TGridView;
class TExerciseFilterBar;
class TExerciseInfoPanel;
class TDisplayExerciseBase;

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
  std::function<void(const QString& text)> showError;
  // A question with its follow-up codes; string rides along to the answer.
  std::function<void(const QString& text, int yes, int no, const QString& string)> showQuestion;
  // Clicks wait for the tool timer's next tick (selectSGExercisesRow,
  // selectSGExercisesInfoRow); empty: carried out at once.
  std::function<void(int row)> requestOpen;
  std::function<void(int row)> requestInfo;
  std::function<int()> pendingOpen;
  std::function<int()> pendingInfo;
  // The configuration: a value stored, the main file marked changed.
  std::function<void(const QString& key, const QString& value)> storeString;
  std::function<void()> markConfigChanged;
  std::function<void()> markConnectionsChanged;
  std::function<void(bool busy)> busy;
  // "Show Videos" is ticked.
  std::function<bool()> showVideos;
  // An event with a race code is being prepared; its download flag; the
  // event's group session joined.
  std::function<bool()> eventRace;
  std::function<void()> setInEventDownloadFiles;
  std::function<void()> prepareGroupSession;
  // The download port: a downloadable variant's download starts.
  std::function<void(TDisplayExerciseBase& variant)> startWorkoutDownload;
  // After a workout was loaded from the grid (checkRiderFTPForExercise).
  std::function<void()> afterGridLoad;
  // The group session of a loaded workout.
  std::function<void()> createGroupSession;
  // The system's save dialog: the chosen file, empty when cancelled.
  std::function<QString(const QString& title, const QString& folder, const QString& filter,
                        const QString& name)>
      saveFileDialog;
  // The folder exports are offered in.
  std::function<QString()> downloadsFolder;
  // What the info panel and the marks need (riders, folders, host).
  std::function<TExerciseInfoContext()> infoContext;
  std::function<TMarksContext()> marksContext;
};

class TExercisesPage : public QObject {
public:
  // page: the full page the grid fills (pWorkouts).
  TExercisesPage(TExerciseLibrary& library, TExerciseLoader& loader, QWidget* page);

  // The grid's options at each fill (look, active rider).
  void setOptions(std::function<TExerciseGridOptions()> source) { options = std::move(source); }
  // The window's style changed: the filled grid takes the options' look
  // without a refill, so filters, sorting and the chosen row stay.
  void styleChanged();
  void setHooks(TExercisesPageHooks pageHooks) { hooks = std::move(pageHooks); }
  // The window's layout places the page's controls once it is wired; until
  // then (and in the page's own tests) the page places them itself.
  void setPlacement(std::function<void()> place) { placement = std::move(place); }
  // The window's layout of the info panel: its height pass for the workout
  // just filled in (the panel's height in grid rows) and the panel's size.
  void setInfoLayout(std::function<int(const TExerciseInfoView& view)> rows,
                     std::function<QSize()> size) {
    infoRows = std::move(rows);
    infoSize = std::move(size);
  }
  // The editor selector's owner arrives after the page's other hooks.
  void setShowEditorSelector(std::function<void()> show) { hooks.showEditorSelector = std::move(show); }
  const TExercisesPageHooks& pageHooks() const { return hooks; }
  // The page's two import buttons run the start page's openers, made later.
  struct TImportHooks {
    std::function<void()> readRoute;
    std::function<void()> importFiles;
  };
  void setImportHooks(TImportHooks value) { importHooks = std::move(value); }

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
  // The filter buttons (btExercises45minClick, btExercisesWithMusicClick,
  // btExercisesOpenMyClick), the search and the clear button.
  void durationClick(TDurationButton button);
  void mediaClick(TMediaButton button);
  void typeClick(const TTypeChoiceItem& item);
  void eExerciseSearchExit(const QString& text);
  void btExercisesClearFilterClick();
  // The start page's opener of one kind: the kind's filter on a grid whose
  // filters were cleared, the type choice showing it; false when nothing
  // fitted (the rider was told, the filter taken back).
  bool wizardFilter(TWizardKind kind);
  // resetExercisesFilterButtons: every "all" button marked, the others not.
  void resetExercisesFilterButtons();
  // The last row shown opened as by a double click, without the group and
  // warm-up questions; false when no row is shown.
  bool openLastShownRow();
  // The start page's FTP test: with room for more than four rows and no
  // ride running, the only test shown, else the ramp test, is opened.
  bool openFtpTest(bool rideRuns);
  // sgExercisesFilterSelect: a drop-down's choice on a column.
  void sgExercisesFilterSelect(int column, const QString& text);
  // The values a column's drop-down offers; empty: none.
  QStringList filterDropDownData(int column) const;
  // A header click: sorts by the column (pictures by the content column).
  void sortColumn(int column, Qt::SortOrder order);
  // storeExercisesFilter: the two stored filter keys.
  void storeExercisesFilter();
  TExerciseFilters& filters() { return exerciseFilters; }

  // sgExercisesCellClick: opening (Choose column) or the info panel.
  void sgExercisesCellClick(int row, int column);
  // The tool timer's steps for a pending click.
  void sgExercisesCellButtonClickInner(int row, bool askWarmUp);
  void sgExercisesCellClickInner(int row);
  // Removes the detail rows and hides the panel; the former first detail
  // row, or -1.
  int closeExerciseDetailRows();
  void openOrDownloadExercise(const QString& gridCode, int row, bool askGroup, bool askWarmUp);
  // sgExercisesDblClickInner: opens the selected row's workout.
  void sgExercisesDblClickInner(bool askGroup, bool askWarmUp, bool fromGrid = false);
  TDisplayExerciseBase* getSelectedDisplayExercise();
  // The info panel's buttons.
  void variantClick(const QString& tag);
  void sgExercisesDoneClick(const QString& tag);
  void sgExercisesFavoritsClick(const QString& tag);
  void sgExercisesGroupClick(const QString& gridCode);
  void sgExercisesZWOClick(const QString& gridCode);
  void btExerciseDeleteClick(const QString& gridCode);
  // btExercisesActivatePlanClick: the question for the riders present.
  void btExercisesActivatePlanClick();
  // The plan offered on the activate button; the button hidden.
  QString offeredPlan() const { return activatePlanTag; }
  void hidePlanButton();
  // updateExerciseGrid: a finished download replaces its library entry's
  // variant in place; downloadSPTXFilename becomes the variant's grid code.
  void updateExerciseGrid(TDisplayExerciseBase* download, QString& downloadSPTXFilename);
  int detailRow() const { return sgExercicesLastRow; }
  int detailRowCount() const { return sgExercicesLastRowCount; }
  // The open info panel takes rows grid rows: a re-layout that changed its
  // height adds or removes detail rows under the workout's row, so the rows
  // after it are neither covered nor left behind a gap.
  void fitDetailRows(int rows);
  bool inviteForGroupSession = false;
  // The picture of each row's Choose column for the current content type.
  void updateExerciseChooseBitmaps();
  // When the page is opened: a rebuild skipped during a ride runs now, or the
  // refresh others asked for.
  void catchUp();
  // Selects the row of a library entry, named as the loader names it: the
  // entry's place in the library list counting from 1. Sorting, filters and
  // open detail rows move an entry away from that row.
  void selectRow(int entry);
  // The selection one shown row up or down (the list's keys).
  void sgExercisesUpClick(bool up);
  // The column layout (sgExercisesApplyStyleLookup) for the width the
  // grid's cells have now; run again whenever that width changes.
  void layoutColumns();
  // The hint under a short list (own workouts only: how to make more).
  void checkForExercisesDownloadInfo(bool ownOnly = false);

  TGridModel& model() { return grid; }
  TExerciseInfoPanel* infoPanel() const { return sgExercisesPanel; }
  TExerciseFilterBar* filterBar() const { return bar; }
  QPushButton* activatePlanButton() const { return btExercisesActivatePlan; }
  TGridView* view() const { return sgExercises; }
  // A workout row's height on the screen (the info panel's rows too).
  static int rowHeight();
  // The info panel under its row, at the size the layout gave it.
  void placePanel();
  // What lies over the grid follows the place the layout gave the grid: the
  // open info panel and the hint under a short list. A zoom change moves the
  // grid without resizing the page, so the page's own resize does not.
  void placeOverGrid();
  // Scrolls the grid so that the open info panel lies whole in its view.
  void keepPanelInView();
  QLabel* infoLabel() const { return lExercisesInfo; }
  QComboBox* typeChoice() const { return cbExercisesType; }
  QComboBox* mediaChoice() const { return cbExercisesMedia; }
  QPushButton* newButton() const { return btExerciseNew; }
  bool removeExercisesGroup = true;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void fill();
  // The type choice's items after a fill; keep: the chosen item stays
  // chosen when the library still offers it.
  void updateTypeChoice(bool keep);
  void applyFilters();
  // The outcome of a filter change: marks, hint, information, clear button.
  void finish(const TFilterOutcome& outcome);
  void syncChoices();
  void placePlanButton();
  int rowOfGridCode(const QString& gridCode) const;
  int shownRows() const;
  // The count in the name column's header, without the detail rows.
  void updateExerciseCount();
  void placeControls();
  void placePage();
  std::function<void()> placement;
  std::function<int(const TExerciseInfoView& view)> infoRows;
  std::function<QSize()> infoSize;

  TExerciseLibrary& library;
  TExerciseLoader& loader;
  QWidget* page;
  TGridModel grid;
  TGridView* sgExercises = nullptr;
  QLabel* lExercisesInfo = nullptr;
  QPushButton* btExerciseNew = nullptr;
  QPushButton* btExerciseReadGPX = nullptr;
  QPushButton* btExerciseImport = nullptr;
  TImportHooks importHooks;
  QLabel* lExercisesTypeFilter = nullptr;
  QComboBox* cbExercisesType = nullptr;
  QLabel* lExercisesDurationFilter = nullptr;
  QLabel* lExercisesMediaFilter = nullptr;
  QComboBox* cbExercisesMedia = nullptr;
  std::vector<TTypeChoiceItem> typeItems;
  TExerciseFilters exerciseFilters;
  TExerciseFilterBar* bar = nullptr;
  TExerciseInfoPanel* sgExercisesPanel = nullptr;
  QPushButton* btExercisesActivatePlan = nullptr;
  QString activatePlanTag;
  int sgExercicesLastRow = -1;
  int sgExercicesLastRowCount = 0;
  int lastSortColumn = -1;
  TExercisesPageHooks hooks;
  std::function<TExerciseGridOptions()> options;
  TExerciseGridOptions shownLook;  // the options of the grid's present look
  bool displayTSS = false;
};
