#pragma once
// The training tab's controls until the page layout arrives: the header
// with the action buttons (Save, Upload, Open), the three training-choice
// buttons and the display-options box; the information area with the
// rider-name, workout, FTP and maximum-heart-rate edits and the date and
// device lines; under it the laps grid on the window's grid layer, the
// chart and the two zone pictures, placed whenever the tab changes its
// size or the ride panel above the page moves. It is the training view's window side, paints the selection's
// state and runs the tab's click (the chosen training, or the empty-state
// picture when there is none).

#include "app/history/display_options.h"
#include "app/history/training_folds.h"
#include "app/history/training_charts.h"
#include "app/history/training_view.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TGridModel;
class TGridView;
class TTrainingActions;
class TTrainingFiles;
class TTrainingSelection;

// What the page uses of the program besides the view.
struct TTrainingPageLinks {
  TTrainingSelection* selection = nullptr;
  TTrainingActions* actions = nullptr;
  // Open, Delete, Export and the laps grid's CSV export.
  TTrainingFiles* files = nullptr;
  // The rider of a training (by its rider id); null when unknown.
  std::function<TRider*(const TTraining& training)> riderOf;
  const ITrainingDeviceList* devices = nullptr;
  // A rider's display choice changed: the riders are saved.
  std::function<void()> saveRiders;
  // The last applied display choice for the main configuration.
  std::function<void(const QString& stored)> storeDisplayInfo;
  // The window finished its first activation (configuration changes count).
  std::function<bool()> activated;
  // Whether Ctrl is held (Save writes the TCX part too).
  std::function<bool()> ctrlHeld;
  // The look of the style in use (light or dark pictures).
  std::function<THistoryLook()> look;
  // The folds' configuration keys.
  TTrainingFoldConfig foldConfig;
  // The window's zoom factor (1 at 100 %): the header's rows grow with it.
  std::function<double()> zoom;
};

class TTrainingPage : public QObject, public ITrainingViewPort {
public:
  // Builds the controls in the tab's page.
  explicit TTrainingPage(QWidget* tab, TDisplayOptions::TSources optionSources = {});
  ~TTrainingPage() override;

  TTrainingView& view() { return view_; }
  TDisplayOptions& displayOptions() { return options; }
  void setLinks(TTrainingPageLinks links);
  // Without a selection: the training the tab shows when opened; null: none.
  void setShownTraining(std::function<TTraining*()> shown) { shownTraining = std::move(shown); }
  // The tab was opened.
  void tiTrainingsClick();
  // The Open button: choose a stored training (the save/open panel).
  void setOpenTraining(std::function<void()> open) { openTraining = std::move(open); }
  // The header's Lap: both riders close their current laps.
  void setTrainingLap(std::function<void()> lap) { trainingLap = std::move(lap); }
  // The share button's picture and upload (btTrainingsShareClick).
  void setShare(std::function<void()> share) { shareTraining = std::move(share); }
  // A view of a training changed the folds (arrangeFolds): the window's
  // routine of the page, which folds for room where the page is narrow.
  void setFoldsArranged(std::function<void()> arranged) { foldsArranged = std::move(arranged); }
  // Paints the selection's buttons and the edits' state.
  void syncSelection();
  // The header's edits as typed.
  TTrainingEdits edits() const;
  // The rider's choice of the display options for the selected training.
  void setCbTrainingsDisplayInfo(const TRider* rider, int riderNumber);
  // A display-option switch changed (user: stored as the rider's choice).
  void cbTrainingsDisplayInfoChange(bool user);
  // The display-options panel opens below its box, or closes.
  void cbTrainingsDisplayInfoYClick();
  // displayRBTraining's fold step; lays the page out again when a fold changed.
  void arrangeFolds(int trigger, int previousTrigger, bool riderRuns);
  // The fold controls (user: the rider clicked).
  void iTrainingLapFoldClick(bool user);
  void iTrainingWattBPMFoldClick(bool user);
  const TTrainingFolds& folds() const { return folds_; }
  // The laps grid's width in pixels: the design's at the zoom, and what its
  // columns took beyond their design widths to show their texts whole.
  int lapsWidth() const;
  // The action and information panels as displayRBTraining arranges them.
  void setHeaderPanels(const TTrainingHeaderPanels& panels);
  const TTrainingHeaderPanels& headerPanels() const { return panels_; }
  bool displayInfoOpen() const;
  // The laps grid's "Export CSV" is offered (a ridden training is shown).
  bool csvExportEnabled() const;

  // ITrainingViewPort
  bool isShown() const override;
  bool inCompressedView() const override { return false; }
  TLapsTableContext contextFor(const TTraining& training) override;
  void showTable(const TTrainingLapsTable& table, bool full) override;
  void showCharts(TTraining& training, bool offerFtpResult) override;
  const TRider* riderOf(const TTraining& training) override;
  const ITrainingDeviceList* deviceList() override { return links.devices; }
  void showHeader(const TTrainingHeader& header, bool full) override;

  TChartOptions chartOptions;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildHeader();
  void buildDisplayOptions();
  void buildCsvMenu();
  void buildFolds();
  void foldsChanged();
  // In the row's order, left to right.
  std::array<QToolButton*, 5> actionButtons() const {
    return {btTrainingsSave, btTrainingsDelete, btTrainingsUpload, btTrainingsToDownload, btTrainingsShare};
  }
  void place();
  void placeHeader();
  int headerLeft() const;
  void placeAutoSwitch();
  void fillGrid(bool full);
  void syncDisplayOptions();
  void applyLook();
  void setTrainingsPaceLabels(bool run);
  void showPicture(QToolButton* button, const QString& picture, bool enabled);
  TRider* selectedRider(QString& tag) const;
  int infoAreaHeight() const;
  // The info row's edits: the row their font needs (the design's at zoom 100).
  int editRowHeight() const;
  // The date and device lines under the edits: a whole line of their font.
  int infoLineHeight() const;
  // A design size of the header at the zoom (never below the design).
  int scaled(int design) const;
  // The laps grid's columns and rows: the design's at the zoom, as its
  // font, the columns wider where their texts need it. Rows are sized again
  // when asked or where the zoom changed since; true when the grid's width
  // changed.
  std::vector<int> columnWidths() const;
  bool sizeGridCells(bool rows);
  int chartLeft() const;
  // Where the page's own controls start: below the ride panel while it is
  // shown over this tab, else at the top.
  int pageTop();

  QWidget* tab;
  QPointer<QWidget> ridePanel;
  QPushButton* btTrainingsOpen;
  QToolButton* btTrainingsDelete = nullptr;
  QToolButton* btTrainingsSave = nullptr;
  QToolButton* btTrainingsToDownload = nullptr;
  QToolButton* btTrainingsUpload = nullptr;
  QToolButton* btTrainingsShare = nullptr;
  std::array<QPushButton*, 3> rbTraining{};  // rider 1, rider 2, loaded
  QPushButton* cbTrainingsDisplayInfoY = nullptr;
  QPushButton* btTrainingLap = nullptr;
  QCheckBox* cbTrainingAutoSwitch = nullptr;
  QFrame* rTrainingsDisplayInfo = nullptr;
  std::array<QCheckBox*, TDisplayOptions::kCount> cbTrainingsDisplayInfo{};
  QToolButton* rTrainingsDisplayInfoExit = nullptr;
  QLabel* lTrainingsRiderName = nullptr;
  QLabel* lTrainingsExercise = nullptr;
  QLabel* lTrainingsFTP = nullptr;
  QLabel* lTrainingsMaxBPM = nullptr;
  QLineEdit* eTrainingsRiderName = nullptr;
  QLineEdit* eTrainingsExercise = nullptr;
  QLineEdit* eTrainingsFTP = nullptr;
  QLineEdit* eTrainingsMaxBPM = nullptr;
  QLabel* lTrainingsDate = nullptr;
  QLabel* lTrainingsDevices = nullptr;
  TGridView* grid;
  double gridCellsZoom = 0;     // the zoom the grid's rows were sized at
  std::vector<int> columnPixels;  // the grid's column widths as set
  QLabel* chart;
  QLabel* bpmZones;
  QLabel* wattZones;
  QToolButton* iTrainingLapFold = nullptr;
  QToolButton* iTrainingWattBPMFold = nullptr;
  TTrainingFolds folds_;
  TTrainingHeaderPanels panels_;
  TTrainingView view_;
  TDisplayOptions options;
  TTrainingPageLinks links;
  std::unique_ptr<TGridModel> model;
  std::function<TTraining*()> shownTraining;
  std::function<void()> openTraining;
  std::function<void()> trainingLap;
  std::function<void()> shareTraining;
  std::function<void()> foldsArranged;
  // The last pictures' places, legends and channels; their pixels belong to the labels.
  TTrainingPictures pictures;
  bool showsEmptyState = false;
  bool lastRunDisplay = false;
  bool syncing = false;
};
