#pragma once
// The simple editor on the Editor tab: the click panel pEditorSimple
// (level, target, cadence, heart rate, duration, add/delete/move, the
// ERG/SIM switch and the unit switch), the sequence panel pEditorSequence
// with the quick-add images, the editor's image buttons and the two mode
// buttons. Every control is a named control of the geometry store at its
// design place. The rules are TSimpleEditor's and TEditorModes'; the
// page (TEditorPage) redraws after each change. Main thread only.

#include "app/editor/editor_modes.h"
#include "app/editor/simple_editor.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TEditorPage;
class TGeometryAdapter;
class TGeometryStore;

struct TSimpleEditorHooks {
  // The workout and editor as the buttons see them (run, ratio, sport …).
  std::function<TSimpleContext()> context;
  // The FTP the absolute captions use; below 1: none.
  std::function<int()> ftp;
  // Ctrl is held (the duration buttons then show the distance field).
  std::function<bool()> controlPressed;
  std::function<void(const QString& text)> showError;
  // The riders' started trainings recount their time per zone.
  std::function<void()> updateTrainingTargetLevels;
  // The group session made from the edited workout (its port).
  std::function<void()> createGroupSession;
  // btEditorAutoMusic2: the automatic music fill (unset: logged only).
  std::function<void()> autoMusic;
  // btEditorOpen: the workout library with all its workouts shown.
  std::function<void()> openLibrary;
  // The compact page (the play-files grid lower than 400).
  std::function<bool()> lowHeight;
  // Playlist 2 has entries (the panel then lies over the video list and
  // its fold handle shows).
  std::function<bool()> playList2HasEntries;
  // The layout applied after visibility or places changed.
  std::function<void()> commitLayout;
};

class TSimpleEditorPanel : public QObject {
  Q_OBJECT
public:
  TSimpleEditorPanel(QWidget* page, TGeometryStore& store, TGeometryAdapter& adapter, TEditorPage& editorPage,
                     TLegOperations& ops, TSimpleEditorHooks hooks);
  ~TSimpleEditorPanel() override;

  // The editor's SIM mode and the window's relative-target flag.
  bool editorSIMMode = false;
  // 0 simple, 1 pro; every start begins in simple mode.
  int editorMode = TEditorModes::simple;

  // btEditorProModeClick: clicked by a mode button, or re-applied (false).
  void btEditorProModeClick(bool clicked);
  // iEditorFoldSimpleClick: the panel folded away from the video list or
  // back over it; clicked (under the mouse) shows the "H" bitmap, else "A".
  void iEditorFoldSimpleClick(bool clicked);
  // btEditorERGSIMClick: clicked flips the mode, else re-applies it.
  void btEditorERGSIMClick(bool clicked);
  // The target buttons' captions for the mode of the moment.
  void setSEButtonsSIM();
  void setSEButtonsRatio(bool run);
  void setSEButtonsAbsolute(bool run);
  // The target captions for the workout's unit (not in SIM mode).
  void setSEButtonsForUnit();
  // The cadence captions for the workout's sport, when not yet set.
  void setSportEditorPresets();
  void styleSimpleEditorLabels();
  void setImageEnabled(const QString& name, bool enabled);
  // A new workout's switches: the ERG/SIM switch, the unit switch (1 shown,
  // 0 hidden, -1 as it is).
  void showSwitches(bool ergSim, int unitSwitch);
  // The Editor tab opened with the simple editor: the ERG/SIM switch shows
  // for the bike sports, the unit switch always, neither on a page too low
  // for their line (a low page hid them; a larger one opened shows them).
  void editorTabOpened();
  // The workout's fields and buttons (the target buttons in its unit)
  // after a new or loaded workout.
  void workoutShown();
  // The heart-rate box shows for an edited leg of one heart rate (no band);
  // the page layout asks this too, so a re-layout keeps the box as it is.
  bool singleHeartRate() const;

  // Clicks by name (the buttons' handlers; tests press them the same way).
  void click(const QString& name);
  QWidget* control(const QString& name) const;
  TSimpleEditor& editor() { return simple; }


private:
  template <class T> T* add(QWidget* parent, const QString& parentName, const QString& name, float x, float y,
                            float w, float h);
  QPushButton* button(QWidget* parent, const QString& parentName, const QString& name, const QString& text,
                      float x, float y, float w, float h);
  QPushButton* imageButton(QWidget* parent, const QString& parentName, const QString& name, const QString& bitmap,
                           float x, float y, float w, float h);
  void createControls(QWidget* page);
  void connectControls();
  void setCaptions(const std::array<TSimpleCaption, TSimpleEditor::kTargetButtons>& captions);
  void finishValueEdit();
  void finishStructureEdit();
  void enableMoveButtons();
  void showBpmEdit();
  void targetClick(int index);
  void durationClick(int seconds);
  void quickAdd(TQuickAdd which);
  void eSEBPMExit();
  void eSERPMExit();
  void eSETargetMeterExit();
  void btSEFTP2WattClick();
  void bpmKindClick(bool heartRate);
  void setVisible(const QString& name, bool visible);
  void showFoldHandle();

  TGeometryStore& store;
  TGeometryAdapter& adapter;
  TEditorPage& page;
  TLegOperations& ops;
  TSimpleEditorHooks hooks;
  TSimpleEditor simple;
  std::map<QString, QPointer<QWidget>> controls;
  std::map<QString, QString> bitmaps;  // image button → its bitmap's stem
  QString unitSwitchTag;
  QString presetSport;
};
