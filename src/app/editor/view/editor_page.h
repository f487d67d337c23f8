#pragma once
// The Editor tab (tiEditor): the legs grid sgExercise and the leg, sequence
// and workout controls around it, placed as named controls of the geometry
// store. The page renders TEditorGrid's rows and the edited leg, and
// forwards every input to TLegOperations and TLegFields; it holds the
// editor's changed mark (btEditorSave enabled). It is the exercise panel's
// IEditorPort: a bar clicked in the chart selects its row here.
//
// The workout's playlists stand below the leg editor in their own panel
// (TEditorPlaylistPanel). Main thread only.

#include "app/display/editor_port.h"
#include "app/editor/editor_grid.h"
#include "app/editor/leg_fields.h"
#include "app/editor/leg_operations.h"
#include "app/editor/start_image.h"
#include "app/shell/form_texts.h"
#include "ui/grid_model.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPlayList;
class QTimeEdit;
class QWidget;
class TGeometryAdapter;
class TGeometryStore;
class TGridView;

// Where the start image's dialog may begin: playlist 2's first entry and
// the program's folders.
struct TStartImageSources {
  QString playList2First;
  TStartImageFolders folders;
};

struct TEditorPageHooks {
  // Run workout, unit and the grid's height rules of the moment.
  std::function<TEditorGridOptions()> gridOptions;
  // The editor's SIM mode (slopes instead of targets).
  std::function<bool()> simMode;
  // The FTP the editor's values and questions use (rider 1, else rider 2);
  // rider2 tells whose it is. Below 1: none.
  std::function<int(bool& rider2)> ftp;
  // The chart redrawn after an edit (displayExercise).
  std::function<void()> displayExercise;
  // The ride's current and next leg shown again (displayLegInfo).
  std::function<void()> displayRideLegs;
  // The chart frames the bar of the edited leg (markLegRectangle).
  std::function<void(int seqNr, int loopNr, int legNr)> markLegRectangle;
  // The first playlist's length in seconds and its entries for the fill.
  std::function<double()> playListSeconds;
  std::function<std::vector<TPlaylistPart>()> playListParts;
  // Playlist 1 and 2 as the leg buttons line legs up with them (null: none).
  std::function<std::pair<const TPlayList*, const TPlayList*>()> playLists;
  std::function<void(const QString& text, int code)> askQuestion;
  std::function<void(const QString& text)> showInfo;
  // The riders' started trainings recount their time per zone.
  std::function<void()> updateTrainingTargetLevels;
  // Saves the workout (the page has taken its fields into it); true when saved.
  std::function<bool(TExercise& exercise)> save;
  // The open-file dialog (title, start folder, filter): the chosen file,
  // empty when cancelled; unset: the start image cannot be chosen.
  std::function<QString(const QString& title, const QString& folder, const QString& filter)> openFileDialog;
  std::function<TStartImageSources()> startImageSources;
  // The window's zoom: the legs grid's column widths and row heights are
  // logical and show at it. Empty: the zoom the page's controls were last
  // placed at.
  std::function<double()> zoom;
};

class TEditorPage : public QObject, public IEditorPort {
  Q_OBJECT
public:
  TEditorPage(QWidget* page, TGeometryStore& store, TGeometryAdapter& adapter, TLegOperations& ops,
              TEditorPageHooks hooks);
  ~TEditorPage() override;
  // btEditorUpload: the downloads page opens for the cloud upload.
  std::function<void()> uploadToCloud;
  // The legs grid was filled again (its rows' heights may have changed).
  std::function<void()> gridRebuilt;

  // The hub after an edit (refreshEditor).
  void refreshEditor(bool showExercise, bool rebuildGrid, bool selectEditRow, bool refreshRideRows,
                     bool selectFirstRow);
  // The whole grid again and a row selected (exerciseToGrid).
  void exerciseToGrid(bool selectFirstRow, bool selectEditRow);
  // The zoom the legs grid's logical widths and heights show at.
  double gridZoom() const;
  // A grid row chosen (sgExerciseCellClick): 1-based, 0 the header.
  void sgExerciseCellClick(int row);
  // A leg row dragged onto another row (1-based; beyond the last: below it).
  void sgExerciseRowDragged(int fromRow, int toRow);
  // A newly loaded workout: its fields, the grid on its first row.
  void workoutLoaded();
  // The loaded workout's comment or author was changed elsewhere (a group
  // session's prefix, the inviting rider as author): the fields show them,
  // so that a later Save writes them, not the old ones.
  void workoutFieldsChanged();
  // On every tick of the ride clock: the buttons the ride forbids now.
  void enableLiveEditButtons();
  // The changed mark: btEditorSave enabled (upload and group session then not).
  void setChanged(bool changed);
  bool changed() const { return changedMark; }
  // The unit switch answered: Yes recalculates (codes 80 to 83), No keeps
  // the numbers in the other unit.
  void convertLegsRatioToWatt(int code);
  void convertLegsWattToRatio(int code);
  void btEditorSaveClick();
  // btEditorStartImage ("..."): the workout's start image from the open-file
  // dialog; a chosen one marks the change, a cancelled dialog changes nothing.
  void btEditorStartImageClick();
  // A picture found beside a route file: the start image field shows it
  // from its start and the change is marked, so that Save keeps it.
  void showStartImage(const QString& file);
  // The leg buttons the simple editor shares (btSEAdd, btSEDelete) and the
  // unit switch's conversion (the ratio choice's last item).
  void btLegNewClick(bool newSequence);
  void btLegDeleteClick();
  void cbLegRatioClosePopup(int index);
  // The ride screen's current and next leg shown again (displayLegInfo).
  void displayRideLegs();
  // A new workout's merged introduction row below its first leg (simple mode).
  void showIntroRow(const QString& text, QColor background, QColor font);

  // The captions and hints of the page's controls in the window's language.
  static std::vector<TFormTexts::TRow> formTextRows();

  // The controls by name (tests and the layout).
  QWidget* control(const QString& name) const;
  TGridModel& gridModel() { return grid; }
  int selectedRow() const;  // 1-based; 0 none

  // IEditorPort: rows are the grid's leg rows counted from 0.
  bool legCommentPending() const override;
  void commitLegComment() override;
  int topRow() const override;
  int visibleRowCount() const override;
  void selectRow(int row) override;
  void cellClick(int column, int row) override;
  void setTopRow(int row) override;
  void setLegFillToPlaylistEnabled(bool enabled) override;
  void displayLegEditor(int seqNr, int loopNr, int legNr) override;

private:
  void fitHeaderCaptions(std::array<int, 7>& shown) const;
  void fitCellTexts(const std::array<int, 7>& shown);
  void placeIntroRow();
  void createControls(QWidget* page);
  void connectControls();
  template <class T> T* add(QWidget* page, const QString& name, float x, float y, float w, float h);
  QPushButton* button(QWidget* page, const QString& name, const QString& text, float x, float y, float w);
  void fillLegControls();
  void fillSequenceControls();
  void fillWorkoutFields();
  void takeWorkoutFields(TExercise& exercise) const;
  void updateEditorUnitControls();
  void checkEditorSelection();
  // Every leg's target recalculated with the FTP of rider 1 (rider2: 2).
  void convertLegs(bool toAbsolute, bool rider2);
  void adjustLegButtons(int row);
  TTargetContext targetContext() const;
  // After a structural edit: grid, chart, ride rows, changed mark.
  void structureChanged(bool selectFirstRow = false);
  // After a value edit of the edited leg.
  void legValueChanged(bool rebuild);

  void btLegMergeClick();
  void btLegClearClick();
  void btLegFillToPlaylistClick();
  // btLegToNextEndClick (fromStart false) and btLegDownToNextEndClick.
  void legToNextEndClick(bool fromStart);
  std::optional<int> legToNextEnd(bool fromStart) const;
  void btEditorLoopClick(int delta);
  void cbEditorSkipChange(bool first, bool checked);
  void cbEditorSeqLoopsExit();
  void btEditorPrevSeqClick(int delta);
  void btEditorSeqDeleteClick();
  void btEditorSeqUnloopClick();
  void cbLegLevelExit();
  void cbLegRatioExit();
  void cbLegRPMExit();
  void cbLegBPMExit(bool minimum);
  void teLegDurationExit();
  void eLegTextExit(bool position);
  void eEditorSeqTextExit(bool name);
  void lEditorSeqLegClick();

  TGeometryStore& store;
  TGeometryAdapter& adapter;
  TLegOperations& ops;
  TEditorPageHooks hooks;
  TGridModel grid;
  // The introduction row of the new workout shown, kept so that every
  // rebuild of the grid shows it again while the workout has its one leg.
  struct TIntroRow {
    const TExercise* workout = nullptr;
    QString text;
    QColor background, font;
  };
  std::optional<TIntroRow> introRow;
  std::map<QString, QPointer<QWidget>> controls;
  TGridView* sgExercise = nullptr;
  bool changedMark = false;
  // Filling the controls from the model must not read them back as edits.
  bool filling = false;
};
