/*
 * Builds the Editor tab from a legs page and a simple panel, and joins both to the ride, the
 * library, the playlists and the answered questions through callbacks. Both views work on one
 * workout, which workout() looks up at each call, and they share the editing position in ops. A
 * new workout runs from the selector's choice through createNewExerciseX, which puts it into
 * loader and ride before the first leg is made. Saving runs from the page through save(). Hooks
 * such as secondPlayList, relayout and savePlaylists are left for other code to set and are tested
 * before they are called.
 */
#include "app/program/editor_wiring.h"

#include "app/display/exercise_panel.h"
#include "app/editor/editor_playlists.h"
#include "app/editor/editor_save.h"
#include "app/editor/new_workout.h"
#include "app/editor/view/editor_page.h"
#include "app/editor/view/editor_selector.h"
#include "app/editor/view/simple_editor_panel.h"
#include "app/library/exercises_page.h"
#include "app/shell/page_controller.h"
#include "ui/geometry_adapter.h"
#include "app/shell/my_menu_item_list.h"
#include "app/layout/main_layout.h"
#include "app/layout/window_scale.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/ride/view/ride_program.h"
#include "app/shell/form_texts.h"
#include "app/shell/spindora_f.h"
#include "app/shell/tab_switch.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "media/play_list.h"
#include "model/rider/rider.h"
#include "model/workout/exercise.h"

#include <QComboBox>
#include <QGuiApplication>

namespace {

// The ride engine's steps an edit asks for.
TEditorRideHooks editorRideHooks(TRideProgram& ride, TExercisePanel& panel) {
  // The hooks keep references to the ride and the panel, not copies, so both must outlive the port
  // that receives them.
  TEditorRideHooks rideHooks;
  rideHooks.initNextNr = [&ride] { ride.clock().initNextNr(); };
  rideHooks.checkForTargetMeter = [&ride] { ride.clock().checkForTargetMeter(0); };
  rideHooks.displayExerciseProgress = [&panel] { panel.display().displayExerciseProgress(); };
  // The trainers get the edited leg's targets on the next command.
  rideHooks.legTargetsChanged = [&ride] {
    mlog::info("Editor: the current leg's targets changed");
    ride.rideStart().setLegTargets();
  };
  rideHooks.buttonsChanged = [&ride] { ride.view().renderButtons(ride.state().buttons); };
  return rideHooks;
}

}  // namespace

// The order of the steps matters: the simple panel takes the page by reference, so the page is
// made first, and workoutLoaded() comes last, when both views exist. ops gets workout() as a
// lambda instead of a pointer, because the edited workout can be replaced while this object lives.
TEditorWiring::TEditorWiring(TEditorWiringDeps deps)
    : d(deps), ridePort(d.ride.state(), editorRideHooks(d.ride, d.panel)),
      ops([this] { return workout(); }, ridePort) {
  // ride and context are references themselves, so a lambda capturing them by reference is bound
  // to the program's objects and stays valid after this constructor returns.
  TRideProgram& ride = d.ride;

  TEditorPageHooks hooks;
  TAppContext& context = d.context;
  // Gathered anew at each call, so a change of unit, run display or playlists shows in the next
  // answer without being reported here. With no workout loaded, ratioExercise reads false.
  hooks.gridOptions = [this, &context] {
    TEditorGridOptions o;
    const TExercise* e = workout();
    o.run = TEditorGrid::isRunWorkout(e, d.ride.state().runDisplay);
    o.ratioExercise = e ? e->ratioExercise : false;
    o.metric = context.shell.metricSystem;
    o.disableHeight = context.configList.getBooleanValue("DisableEditorHeight", false);
    // Beside playlists with entries the legs are as high as they last, on
    // the playlist rows' scale.
    const TPlayList* second = secondPlayList ? secondPlayList() : nullptr;
    o.playlistsHaveEntries = d.playList.count() > 0 || (second && second->count() > 0);
    o.heightPerSecond = TEditorPlaylists::rowHeightSize(e, &d.playList, second, o.standardHeight);
    return o;
  };
  // simple_ is still null while the page is being built and attached; until the panel exists the
  // mode reads as not SIM.
  hooks.simMode = [this] { return simple_ && simple_->editorSIMMode; };
  // The first rider's FTP wins, and rider2 tells the caller that the second rider's was used
  // instead. FTPs of 250 and 210 give 250 with rider2 false; 0 and 210 give 210 with rider2 true.
  // Without a rider list, or with no FTP set, the result is 0 and rider2 stays false.
  hooks.ftp = [&context](bool& rider2) {
    rider2 = false;
    if (!context.riderList) return 0;
    const auto ftpOf = [&context](size_t nr) {
      return nr < context.riderList->size() ? (*context.riderList)[nr]->getFTP(0) : 0;
    };
    if (ftpOf(0) > 0) return int(ftpOf(0));
    rider2 = ftpOf(1) > 0;
    return rider2 ? int(ftpOf(1)) : 0;
  };
  hooks.displayExercise = [this] { d.panel.display().displayExercise(workout(), true); };
  hooks.displayRideLegs = [&ride] { ride.view().displayLegInfo(); };
  hooks.markLegRectangle = [this](int seqNr, int loopNr, int legNr) {
    d.panel.display().markLegRectangle(seqNr, loopNr, legNr);
  };
  // The init capture binds the playlist object itself, so the duration is that of the list at the
  // time of the call.
  hooks.playListSeconds = [&playList = d.playList] { return playList.getDuration(); };
  hooks.playLists = [this] {
    return std::pair<const TPlayList*, const TPlayList*>(
        &d.playList, secondPlayList ? secondPlayList() : nullptr);
  };
  // One part for each entry of the first playlist, in list order; an empty playlist gives an empty
  // vector. The second playlist is not included.
  hooks.playListParts = [&playList = d.playList] {
    std::vector<TPlaylistPart> parts;
    for (int i = 0; i < playList.count(); ++i) parts.push_back({playList[i]->duration, playList[i]->bpm});
    return parts;
  };
  hooks.askQuestion = [&context](const QString& text, int code) { context.questions.showQuestion(text, code, code); };
  hooks.showInfo = [&context](const QString& text) { context.questions.showInfo(text, TInfoType::information); };
  // trainingOf may give null for either rider, and a training that has not started is passed over.
  hooks.updateTrainingTargetLevels = [this] {
    for (int rider : {0, 1})
      if (TTraining* training = d.ride.state().trainingOf(rider))
        if (training->isStarted) training->updateTargetLevelLists(workout());
  };
  hooks.save = [this](TExercise& exercise) { return save(exercise); };
  // With no dialog set the answer is an empty string, the same as Qt's file dialog gives on
  // cancel.
  hooks.openFileDialog = [this](const QString& title, const QString& folder, const QString& filter) {
    return openFileDialog ? openFileDialog(title, folder, filter) : QString();
  };
  // playList2First keeps its default when there is no second playlist or it has no entries, so the
  // first entry is never read from an empty list.
  hooks.startImageSources = [this, &context] {
    TStartImageSources sources;
    sources.folders = {context.folders.appPath, context.folders.appPathRef};
    const TPlayList* second = secondPlayList ? secondPlayList() : nullptr;
    if (second && second->count() > 0) sources.playList2First = (*second)[0]->filename;
    return sources;
  };
  hooks.zoom = [&layout = d.layout] { return layout.scale().zoom(); };
  QWidget* tab = d.window.page("tiEditor");
  page_ = new TEditorPage(tab, d.layout.store(), d.layout.adapter(), ops, std::move(hooks));
  d.panel.attachEditor(page_);
  TSimpleEditorHooks simpleHooks;
  simpleHooks.context = [this, &context] {
    TSimpleContext c;
    const TExercise* e = workout();
    c.runDisplay = d.ride.state().runDisplay;
    c.run = TEditorGrid::isRunWorkout(e, c.runDisplay);
    c.ratio = e ? e->ratioExercise : false;
    // simple_ is assigned only after the panel's constructor has returned, so a call made during
    // construction finds null and reads false.
    c.sim = simple_ && simple_->editorSIMMode;
    c.metric = context.shell.metricSystem;
    c.sportType = d.ride.state().sportType;
    return c;
  };
  // Same choice as the page's ftp hook, first rider before second, but the caller isn't told whose
  // value it got.
  simpleHooks.ftp = [&context] {
    if (!context.riderList) return 0;
    for (size_t nr : {size_t(0), size_t(1)})
      if (nr < context.riderList->size() && (*context.riderList)[nr]->getFTP(0) > 0)
        return int((*context.riderList)[nr]->getFTP(0));
    return 0;
  };
  simpleHooks.controlPressed = [] {
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
  };
  simpleHooks.showError = [&context](const QString& text) { context.questions.showInfo(text, TInfoType::error); };
  simpleHooks.updateTrainingTargetLevels = [this] {
    for (int rider : {0, 1})
      if (TTraining* training = d.ride.state().trainingOf(rider))
        if (training->isStarted) training->updateTargetLevelLists(workout());
  };
  simpleHooks.autoMusic = [this] {
    if (autoMusic) autoMusic();
    else mlog::info("btEditorAutoMusicClick: no playlist on the Editor tab");
  };
  // The professional editor's Open: the library with every workout shown.
  simpleHooks.openLibrary = [this] {
    mlog::info("btPlayListOpenClick btEditorOpen");
    d.exercisesPage.btExercisesClearFilterClick();
    d.pages.showPanel(QStringLiteral("pWorkouts"));
  };
  simpleHooks.createGroupSession = [&context] {
    if (context.createGroupSession) context.createGroupSession();
    else mlog::info("btExercisesCreateGroupSessionClick: no cloud helper");
  };
  // The compact page as the page's layout found it (the play-files column
  // lower than 400); before the layout runs, by the legs grid's height.
  simpleHooks.lowHeight = [this] { return compactPage(); };
  simpleHooks.playList2HasEntries = [this] {
    const TPlayList* second = secondPlayList ? secondPlayList() : nullptr;
    return second && second->count() > 0;
  };
  // A relayout hook takes the place of the plain commit; the two are not both run from here.
  simpleHooks.commitLayout = [this] {
    if (relayout) relayout();
    else d.layout.commit();
  };
  simple_ = new TSimpleEditorPanel(tab, d.layout.store(), d.layout.adapter(), *page_, ops, std::move(simpleHooks));
  d.exercisesPage.setShowEditorSelector([this] { showEditorSelector(); });
  // A reference into the answer wiring's own ops: the handlers are filled in there directly, and
  // the destructor empties them again.
  TEditorAnswerOps& answerOps = d.answers.ops().editor;
  answerOps.convertLegsRatioToWatt = [this](int code) {
    if (page_) page_->convertLegsRatioToWatt(code);
  };
  answerOps.convertLegsWattToRatio = [this](int code) {
    if (page_) page_->convertLegsWattToRatio(code);
  };
  answerOps.refreshEditor = [this] {
    if (page_) page_->refreshEditor(true, false, true, false, false);
  };
  answerOps.saveEditedWorkout = [this] {
    if (page_) page_->btEditorSaveClick();
  };
  // The grid is filled first, then the simple panel is brought to the workout, and the layout is
  // committed once after both.
  d.tabSwitch.editorOpened = [this] {
    if (page_) page_->exerciseToGrid(false, true);
    if (simple_) {
      simple_->workoutShown();
      simple_->btEditorProModeClick(false);
      simple_->editorTabOpened();
    }
    d.layout.commit();
  };
  d.formTexts.add(TEditorPage::formTextRows());
  // Item i of the level box takes text 9000 + i and item i of the type box 9010 + i, so the tables
  // must keep the order of the boxes' items: index 2 is 9002 with "Pro" in the first and 9012 with
  // "HIIT" in the second. setItemText renames items and adds none, so the boxes must be filled
  // before this step runs.
  d.formTexts.addStep([this] {
    if (!page_) return;
    auto* level = qobject_cast<QComboBox*>(page_->control("cbEditorLevel"));
    const char* levels[] = {"Beginner", "Advanced", "Pro", "All"};
    for (int i = 0; i < 4; ++i) level->setItemText(i, translation::get(9000 + i, levels[i]));
    auto* type = qobject_cast<QComboBox*>(page_->control("cbEditorType"));
    const char* types[] = {"Endurance", "Speed", "HIIT", "Power", "ReCom", "Test", "Race", "Misc"};
    for (int i = 0; i < 8; ++i) type->setItemText(i, translation::get(9010 + i, types[i]));
  });
  // A workout may have been loaded before this object existed; this shows it without waiting for
  // the next load.
  workoutLoaded();
}

// The exercises page, the display panel, the tab switch and the answers hold callbacks or a
// pointer set up by the constructor. They are cleared here so that these four don't call into a
// destroyed object.
TEditorWiring::~TEditorWiring() {
  d.exercisesPage.setShowEditorSelector(nullptr);
  d.panel.attachEditor(nullptr);
  d.tabSwitch.editorOpened = nullptr;
  d.answers.ops().editor = {};
}

// Besides finding the workout, this drops the editing position when the workout's address differs
// from the one seen last. The lookup therefore has a side effect, and a position must be set after
// the switch to a new workout, not before.
TExercise* TEditorWiring::workout() {
  // A running ride keeps its workout; otherwise it is the library's loaded one.
  TExercise* current = d.ride.state().exercise ? d.ride.state().exercise : d.loader.exercise();
  // The editing position never points into a workout that is gone.
  if (current != lastWorkout) {
    lastWorkout = current;
    ops.edit = {};
  }
  return current;
}

TEditorPage* TEditorWiring::page() const { return page_.data(); }

void TEditorWiring::workoutLoaded() {
  if (page_) page_->workoutLoaded();
  if (simple_) simple_->workoutShown();
}

void TEditorWiring::workoutFieldsChanged() {
  if (page_) page_->workoutFieldsChanged();
}

TSimpleEditorPanel* TEditorWiring::simplePanel() const { return simple_.data(); }

TFEditorSelector* TEditorWiring::editorSelector() const { return selector_.data(); }

// The selector is created on the first call and reused afterwards, so whatever can change between
// two calls, such as sport, language or window size, is applied below each time.
void TEditorWiring::showEditorSelector() {
  TGeometryStore& store = d.layout.store();
  if (!selector_) {
    // Falls back step by step: the adapter's widget, then a child of the root layout with that
    // name, then the root layout itself.
    QWidget* background = d.layout.adapter().widget("rBackground");
    if (!background) background = d.window.rootLayout()->findChild<QWidget*>("rBackground");
    if (!background) background = d.window.rootLayout();
    TEditorSelectorHooks hooks;
    hooks.choose = [this](const TNewWorkoutChoice& choice) { createNewExerciseX(choice); };
    hooks.toChange = [this] { d.pages.showPanel("pWorkouts"); };
    hooks.cancel = [this] {
      d.tabSwitch.tabControlChange();
      if (d.context.ports.showStartPage) d.context.ports.showStartPage();
      if (d.layout.menu()) d.layout.menu()->selectHome();
    };
    hooks.commitLayout = [this] { d.layout.commit(); };
    selector_ = new TFEditorSelector(background, store, d.layout.adapter(), std::move(hooks));
  }
  selector_->prepare(d.ride.state().sportType);
  // The texts first: the exit buttons are as wide as their captions need.
  selector_->translate();
  const TWindowScale& scale = d.layout.scale();
  selector_->myResizeTab(scale.getXWidth(), scale.getXHeight());
  d.layout.rideScreen().displayBackground();
  selector_->show();
}

void TEditorWiring::initEditorForNewExercise() {
  const TRideState& s = d.ride.state();
  TNewWorkout::TStart start;
  start.sportType = s.sportType;
  // One rider with an FTP is enough: values of 0 and 210 make anyFtp true. Without a rider list it
  // keeps its default.
  if (d.context.riderList)
    for (const auto& rider : *d.context.riderList) start.anyFtp = start.anyFtp || rider->getFTP(0) > 0;
  start.runDisplay = s.runDisplay;
  d.loader.adoptNew(TNewWorkout::emptyWorkout(start));
  // The ride takes the new workout at once: the editor edits the ride's, and
  // a workout chosen before would otherwise get the new one's legs.
  d.ride.workoutChanged();
  // Cleared directly, because workout() compares addresses only and a new workout may be placed
  // where the old one was.
  ops.edit = {};
  // Comes after workoutChanged(), since workout() prefers the ride's workout to the loader's and
  // the page would otherwise show the old one.
  if (page_) page_->workoutLoaded();
}

// Takes the selector's choice to an open editor with a first leg. The Editor tab is made visible
// first, then the empty workout is put in place and given its unit, and only then is the tab
// opened and the leg added.
void TEditorWiring::createNewExerciseX(const TNewWorkoutChoice& choice) {
  if (d.layout.menu()) d.layout.menu()->unselectAll();
  if (!d.pages.tabItemVisible("tiEditor")) d.pages.showTabControl("editor", "editor", true);
  initEditorForNewExercise();
  TExercise* e = workout();
  if (e == nullptr || !page_ || !simple_) return;
  e->ratioExercise = choice.ratio;
  e->bpmErg = choice.bpmErg;
  e->sportType = d.ride.state().sportType;
  TRideState& s = d.ride.state();
  s.resetForceSIMMode();
  ridePort.clearPosition();
  s.useLevelResistanceAlt = -1;
  ridePort.displayExerciseProgress();
  d.loader.simpleExercise = false;
  d.tabSwitch.tiEditorClick();
  // The mode flips before the first leg, so the leg gets the target the
  // new workout's unit asks for (never a slope left from the last one).
  if (choice.simMode != simple_->editorSIMMode) simple_->btEditorERGSIMClick(true);
  else simple_->setSEButtonsForUnit();
  page_->btLegNewClick(false);
  if (!simple_->editorSIMMode) simple_->click("btSEWatt60");
  simple_->showSwitches(choice.ergSimSwitchShown, choice.unitSwitch);
  if (simple_->editorMode <= 0) {
    page_->showIntroRow(TNewWorkout::introText(compactPage()), QColor(0xFF2B2B2B), QColor(0xFFFFFFFF));
  }
  mlog::info("btExerciseNewClick Finished");
}

// A lowHeight hook decides alone when it is set. Otherwise the height of the legs grid must be
// below the limit; a grid exactly at the limit is not compact.
bool TEditorWiring::compactPage() const {
  if (lowHeight) return lowHeight();
  return d.layout.store().height("sgExercise") < TEditorModes::kLowHeightLimit;
}

void TEditorWiring::clockTick() {
  if (page_) page_->enableLiveEditButtons();
}

// Returns true only when the workout has been written. A standard exception from any step in the
// try block is logged, shown to the rider and turned into false.
bool TEditorWiring::save(TExercise& exercise) {
  const TLibrarySettings& s = d.library.settings();
  const QString folder = s.myExerciseDirectory;
  try {
    // Workouts of the installation and downloads stay as they came: an
    // edited one goes into the rider's own folder.
    TEditorSave::toOwnFolder(exercise, folder);
    // Runs after toOwnFolder, so the playlists are saved for the workout as it stands after that
    // step. A false ends the save before the workout is written, with no message from here.
    if (savePlaylists && !savePlaylists(exercise)) return false;
    exercise.saveAs(s.appPath, s.appPathRef, s.externalDevice1, s.externalDevice2);
  } catch (const std::exception& error) {
    mlog::error(QString("Can´t save the edited workout ") + exercise.filename + ": " + error.what());
    d.context.questions.showInfo(QString("The workout could not be saved: ") + error.what(), TInfoType::error);
    return false;
  }
  mlog::info("Edited workout saved to " + exercise.filename);
  // The library lists it the next time it shows.
  d.library.updateExerciseList = true;
  return true;
}
