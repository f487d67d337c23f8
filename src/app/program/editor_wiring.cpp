#include "app/program/editor_wiring.h"

#include "app/display/exercise_panel.h"
#include "app/editor/view/editor_page.h"
#include "app/layout/main_layout.h"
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
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The editor's file name for a workout of the library's folders: its name,
// kept to letters, digits, "-" and "_", in the own workouts folder, beside
// (never over) another workout's file.
QString editorSaveFilename(const QString& folder, const TExercise& exercise) {
  QString base = exercise.name;
  base.replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_");
  if (base.isEmpty()) base = "Workout";
  const QString stem = QDir(folder).filePath(base);
  QString file = stem + ".sptx";
  for (int n = 2; QFileInfo::exists(file); ++n) file = stem + "_" + QString::number(n) + ".sptx";
  return file;
}

// The ride engine's steps an edit asks for.
TEditorRideHooks editorRideHooks(TRideProgram& ride, TExercisePanel& panel) {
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

TEditorWiring::TEditorWiring(TEditorWiringDeps deps)
    : d(deps), ridePort(d.ride.state(), editorRideHooks(d.ride, d.panel)),
      ops([this] { return workout(); }, ridePort) {
  TRideProgram& ride = d.ride;

  TEditorPageHooks hooks;
  TAppContext& context = d.context;
  hooks.gridOptions = [this, &context] {
    TEditorGridOptions o;
    const TExercise* e = workout();
    o.run = TEditorGrid::isRunWorkout(e, d.ride.state().runDisplay);
    o.ratioExercise = e ? e->ratioExercise : false;
    o.metric = context.shell.metricSystem;
    o.disableHeight = context.configList.getBooleanValue("DisableEditorHeight", false);
    // The playlist grids are not on the page yet: rows keep their height.
    o.playlistsHaveEntries = false;
    return o;
  };
  hooks.simMode = [] { return false; };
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
  hooks.playListSeconds = [&playList = d.playList] { return playList.getDuration(); };
  hooks.playListParts = [&playList = d.playList] {
    std::vector<TPlaylistPart> parts;
    for (int i = 0; i < playList.count(); ++i) parts.push_back({playList[i]->duration, playList[i]->bpm});
    return parts;
  };
  hooks.askQuestion = [&context](const QString& text, int code) { context.questions.showQuestion(text, code, code); };
  hooks.showInfo = [&context](const QString& text) { context.questions.showInfo(text, TInfoType::information); };
  hooks.updateTrainingTargetLevels = [this] {
    for (int rider : {0, 1})
      if (TTraining* training = d.ride.state().trainingOf(rider))
        if (training->isStarted) training->updateTargetLevelLists(workout());
  };
  hooks.save = [this](TExercise& exercise) { return save(exercise); };
  QWidget* tab = d.window.page("tiEditor");
  page_ = new TEditorPage(tab, d.layout.store(), d.layout.adapter(), ops, std::move(hooks));
  d.panel.attachEditor(page_);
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
  d.tabSwitch.editorOpened = [this] {
    if (page_) page_->exerciseToGrid(false, true);
    d.layout.commit();
  };
  d.formTexts.add(TEditorPage::formTextRows());
  d.formTexts.addStep([this] {
    if (!page_) return;
    auto* level = qobject_cast<QComboBox*>(page_->control("cbEditorLevel"));
    const char* levels[] = {"Beginner", "Advanced", "Pro", "All"};
    for (int i = 0; i < 4; ++i) level->setItemText(i, translation::get(9000 + i, levels[i]));
    auto* type = qobject_cast<QComboBox*>(page_->control("cbEditorType"));
    const char* types[] = {"Endurance", "Speed", "HIIT", "Power", "ReCom", "Test", "Race", "Misc"};
    for (int i = 0; i < 8; ++i) type->setItemText(i, translation::get(9010 + i, types[i]));
  });
  workoutLoaded();
}

TEditorWiring::~TEditorWiring() {
  d.panel.attachEditor(nullptr);
  d.tabSwitch.editorOpened = nullptr;
  d.answers.ops().editor = {};
}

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
}

void TEditorWiring::clockTick() {
  if (page_) page_->enableLiveEditButtons();
}

bool TEditorWiring::save(TExercise& exercise) {
  const TLibrarySettings& s = d.library.settings();
  const QString folder = s.myExerciseDirectory;
  try {
    // Workouts of the installation and downloads stay as they came: an
    // edited one goes into the rider's own folder.
    if (exercise.filename.isEmpty() || !TFileUtils::isInsideFolders(exercise.filename, {folder})) {
      QDir().mkpath(folder);
      exercise.filename = editorSaveFilename(folder, exercise);
      exercise.nrInFile = 0;
    }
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
