/*
 * Connects the start page's ways of opening a workout to the rest of the program. The constructor
 * first builds TStartOpeners from a set of callbacks into the loader, ride, library, layout and
 * shell, then adds the buttons that call it, and last routes the answers to questions, the crash
 * resume and the tutorial to the same object. Control thus runs from a click or an answer into
 * TStartOpeners and back out through the callbacks. The destructor empties the outside hooks that
 * lead to it.
 */
#include "app/program/start_openers_wiring.h"

#include "app/layout/main_layout.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/library/exercise_save.h"
#include "app/library/exercises_page.h"
#include "app/library/start_openers.h"
#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/program/connections_page_wiring.h"
#include "app/ride/view/ride_program.h"
#include "app/shell/crash_resume.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_services.h"
#include "app/shell/spindora_f.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/workout/exercise.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QPushButton>

// The order matters: wireHooks() creates openers_, and the other two dereference it.
TStartOpenersWiring::TStartOpenersWiring(TStartOpenersWiringParts parts) : p(std::move(parts)) {
  wireHooks();
  wireButtons();
  wireAnswers();
}

// The hooks cleared here hold a reference to the object in openers_. The destructor's body runs
// before the members are destroyed, so they are gone while that object still exists.
TStartOpenersWiring::~TStartOpenersWiring() {
  p.crashResume.openLastWorkout = nullptr;
  TLibraryAnswerOps& library = p.answers.ops().library;
  library.openLastWorkout = nullptr;
  library.btWizardImportERGClick = nullptr;
  library.btWizardGPXReadClick = nullptr;
  library.btWizardStructuredExercisesClick = nullptr;
  library.btWizardGPXExercisesClick = nullptr;
  if (TConnectionsPage* page = p.connections.page()) page->hooks().startTutorial = nullptr;
  p.exercisesPage.setImportHooks({});
}

// The callbacks capture references to the single parts, not this object, so those parts must
// outlive openers_.
void TStartOpenersWiring::wireHooks() {
  TAppContext& context = p.context;
  TExerciseLoader& loader = p.loader;
  TRideProgram& ride = p.ride;
  TMainLayout& layout = p.layout;
  TStartOpenersHooks h;
  h.config = [&context](const QString& key, const QString& defaultValue) {
    return context.configList.getStringValue(key, defaultValue, false);
  };
  // An empty stored name gives an empty result without a search. Any other name is looked up with
  // the two program folders and the two external devices.
  h.resolve = [&context](const QString& stored) {
    return stored.isEmpty() ? QString()
                            : TFileUtils::searchFilenameElseEmpty(
                                  stored, context.folders.appPath, context.folders.appPathRef,
                                  context.storage.externalDevice1, context.storage.externalDevice2);
  };
  // A ride counts as running while its stop button is enabled. The free training's replacement and
  // the FTP test below use the same sign.
  h.rideRuns = [&ride] { return ride.state().buttons.stopEnabled; };
  h.showActionView = [&layout] {
    layout.screenViews().showActionArea(QStringLiteral("trainings"));
    layout.commit();
  };
  h.showQuestion = [&context](const QString& text, int yes, int no) {
    context.questions.showQuestion(text, yes, no);
  };
  h.showError = [&context](const QString& text) { context.questions.showInfo(text, TInfoType::error); };
  h.showInfo = [&context](const QString& text) {
    context.questions.showInfo(text, TInfoType::information);
  };
  h.setResume = [&loader](int sequence, int point, int smoothing) {
    loader.skipCurSeqNr = sequence;
    loader.skipCurGPXZoom = point;
    loader.skipCurGPXSmooth = smoothing;
  };
  // The clock has to be set first: continueRouteAt() runs before skipCurGPXTime is read from the
  // clock and handed to the loader. The loader's other three resume values come from setResume.
  h.continueRide = [&ride, &loader](int sequence, int point) {
    ride.clock().continueRouteAt(sequence, point);
    loader.skipCurGPXTime = ride.clock().skipCurGPXTime;
  };
  // Success is judged by whether the loader holds an exercise after the read. The sport type
  // passed in is the one the loader already has.
  h.load = [&loader](const QString& file, const TLoadFlags& flags) {
    loader.readExerciseFromFilename(file, loader.sportType, false, flags);
    return loader.exercise() != nullptr;
  };
  h.showRide = [&ride, &layout] {
    if (ride.showWorkoutPages) ride.showWorkoutPages();
    layout.screenViews().showActionArea(QStringLiteral("trainings"));
    layout.commit();
  };
  h.busy = [&services = p.services](bool busy) {
    busy ? services.showHourglass() : services.hideHourglass();
  };
  h.appPath = [&context] { return context.folders.appPath; };
  h.language = [&context] { return context.shell.language; };
  h.openPlayerTab = [&pages = p.pages] { pages.showPanel("tiPlayer"); };
  h.startRide = [&ride] { ride.rideStart().btPlayClick(QStringLiteral("btWizardTutorial")); };

  // The kind buttons and the imports.
  TExercisesPage& page = p.exercisesPage;
  TExerciseLibrary& library = p.library;
  // Catches up with the library first, then removes the filter and resets the filter buttons, so
  // that a kind chosen next is filtered from the full, current list.
  h.prepareLibrary = [&page] {
    page.catchUp();
    page.btExercisesClearFilterClick();
    page.resetExercisesFilterButtons();
  };
  h.filterLibrary = [&page](TWizardKind kind) { return page.wizardFilter(kind); };
  h.replaceStaleFreeTraining = [&library, &loader, &ride, &page] {
    TExercise* stale = library.staleFreeTraining();
    // The running ride rides it; it is replaced after the ride.
    if (!stale || ride.state().buttons.stopEnabled) return;
    // The loader may hold this very object, which the pointer comparison tells. It then lets go of
    // it and the ride is told before the library replaces it, so that neither goes on with the old
    // training. If another workout is loaded, it stays.
    if (loader.exercise() == stale) {
      loader.freeExercise();
      ride.workoutChanged();
    }
    library.replaceFreeTraining();
    page.refreshExerciseGrid();
  };
  h.openLastRow = [&page] { page.openLastShownRow(); };
  h.showTrainings = [&layout, &pages = p.pages] {
    layout.screenViews().showActionArea(QStringLiteral("trainings"));
    layout.commit();
    pages.showPanel("tiTrainings");
  };
  h.showWorkoutsPage = [&pages = p.pages] { pages.showPanel("pWorkouts"); };
  h.updateDownloadHint = [&page] { page.checkForExercisesDownloadInfo(); };
  // One ready rider in either of the two panels is enough. An empty panel is passed over, and
  // without a connections page the answer is false.
  h.ridersReadyForTest = [&connections = p.connections] {
    TConnectionsPage* riders = connections.page();
    if (!riders) return false;
    for (int panel = 0; panel < 2; ++panel)
      if (const TRider* rider = riders->rider(panel); rider && rider->isReadyForTest()) return true;
    return false;
  };
  // Does nothing in phone mode. Otherwise the page is told whether a ride is running.
  h.openFtpTest = [&page, &context, &ride] {
    if (!context.view.phoneMode) page.openFtpTest(ride.state().buttons.stopEnabled);
  };
  h.markConfigChanged = [&context] { context.shell.configSaveBits |= 1; };
  // The start page shows the GPX buttons unless it shows fewer buttons.
  h.gpxButtonsShown = [&layout] { return layout.store().visible("btWizardGPXRead"); };
  h.refusedDuringRide = [&loader] { return loader.refusedDuringRide(); };
  h.openFileDialog = [&services = p.services](const QString& title, const QString& folder,
                                              const QString& filter, bool multiple) {
    return services.showOpenFileDialog(title, folder, filter, multiple);
  };
  // The subfolder is appended without a separator, so appPathRef has to end with one.
  h.routeFolder = [&context] { return context.folders.appPathRef + "downloads/media/freeMedia/gpx"; };
  h.ownFolder = [&library] { return library.settings().myExerciseDirectory; };
  h.readRoute = [&ride](const QString& file) { ride.loadWorkout(file, true); };
  h.importFile = [&ride](const QString& file) { ride.loadWorkout(file, true); };
  // Returns the imported workout's name, or an empty string when loading fails, no exercise or
  // saver is there, or saving fails. The saver is asked for at each import, not once during
  // wiring, and may be null. The file is saved under the name and folder that the loaded exercise
  // itself carries, which need not be those of the file passed in.
  h.importAndSave = [&ride, &loader, saver = p.saver](const QString& file) -> QString {
    if (!ride.loadWorkout(file, false)) return {};
    TExercise* imported = loader.exercise();
    TExerciseSaver* save = saver ? saver() : nullptr;
    if (!imported || !save) return {};
    if (!save->saveExercise(*imported, TFileUtils::removePath(imported->filename),
                            TFileUtils::getPath(imported->filename), true, false))
      return {};
    return imported->name;
  };
  h.refreshLibrary = [&page] { page.catchUp(); };
  openers_ = std::make_unique<TStartOpeners>(std::move(h));
}

// Creates one start page button and registers it under the same id as widget, in the adapter and
// in the geometry store, so that lookups by name such as gpxButtonsShown find it. The grid steps
// are 260 across and 56 down: column 2, row 1 starts at x = 40 + 520 = 560 and y = 280 + 56 = 336.
// With a size of 240 by 48 this leaves gaps of 20 and 8.
QPushButton* TStartOpenersWiring::addButton(const char* name, int textId, const char* text,
                                            int column, int row) {
  QWidget* wizard = p.window.rootLayout()->findChild<QWidget*>("pWizard");
  auto* button = new QPushButton(translation::get(textId, QString::fromUtf8(text)), wizard);
  const QString id = QString::fromLatin1(name);
  button->setObjectName(id);
  p.layout.adapter().bind(id, button);
  p.layout.store().setParent(id, "pWizard");
  // Where the start page's layout finds them before it places them.
  p.layout.store().setRect(id, {40.0f + 260.0f * float(column), 280.0f + 56.0f * float(row), 240, 48});
  return button;
}

void TStartOpenersWiring::wireButtons() {
  TStartOpeners& o = *openers_;
  // The button is both sender and context, so the connection ends with the button.
  const auto onClick = [](QPushButton* button, std::function<void()> run) {
    QObject::connect(button, &QPushButton::clicked, button, std::move(run));
  };
  onClick(addButton("btWizardOpenFreeTraining", 6000, "Free Training", 0, 0),
          [&o] { o.btWizardOpenKindClick(TWizardKind::freeTraining); });
  onClick(addButton("btWizardOpenFTPTest", 1233, "Open FTP-Test", 1, 0),
          [&o] { o.btWizardOpenKindClick(TWizardKind::ftpTest); });
  onClick(addButton("btWizardStructuredExercises", 1478, "Structured workout (ERG)", 2, 0),
          [&o] { o.btWizardStructuredExercisesClick(true); });
  onClick(addButton("btWizardGPXExercises", 1258, "Real Course (GPX)", 3, 0),
          [&o] { o.btWizardGPXExercisesClick(); });
  onClick(addButton("btWizardGPXRead", 1257, "Import GPX-file", 0, 1), [&o] { o.btWizardGPXReadClick(); });
  onClick(addButton("btWizardImportERG", 1266, "Import ERG/MRC/ZWO-file", 1, 1),
          [&o] { o.btWizardImportERGClick(true); });
  onClick(addButton("btWizardOpenMy", 1250, "My workouts", 2, 1),
          [&o] { o.btWizardOpenKindClick(TWizardKind::own); });
  // The workouts page repeats the two imports; its import never asks.
  p.exercisesPage.setImportHooks({[&o] { o.btWizardGPXReadClick(); },
                                  [&o] { o.btWizardImportERGClick(false); }});
}

void TStartOpenersWiring::wireAnswers() {
  TStartOpeners& o = *openers_;
  p.crashResume.openLastWorkout = [&o] { o.btWizardOpenLastClick(); };
  TLibraryAnswerOps& library = p.answers.ops().library;
  library.openLastWorkout = [&o](bool continueLast) { o.openLastWorkout(continueLast); };
  // The answers pass false to the ERG import and to the structured workouts, where the start
  // page's buttons pass true. For the import this is the variant that does not ask, the same one
  // the workouts page uses.
  library.btWizardImportERGClick = [&o] { o.btWizardImportERGClick(false); };
  library.btWizardGPXReadClick = [&o] { o.btWizardGPXReadClick(); };
  library.btWizardStructuredExercisesClick = [&o] { o.btWizardStructuredExercisesClick(false); };
  library.btWizardGPXExercisesClick = [&o] { o.btWizardGPXExercisesClick(); };
  // The connections page may not exist, in which case the tutorial hook is left out; the
  // destructor makes the same check.
  if (TConnectionsPage* page = p.connections.page())
    page->hooks().startTutorial = [&o] { o.btWizardTutorialClick(); };
}
