/*
 * Joins the workout editor to the playlists, the player page and the tempo page. Auto music, a
 * picked video, a generated strength climb and added play files change the shared d.playList and
 * d.playList2, then run afterPlaylistChange() so that the views show them.
 * d.tabSwitch.playListOwner tells who holds the lists: 1 the editor, 0 the player, -1 nobody until
 * the next tab opens. The second list may be null until a video or a climb needs it. Callbacks are
 * hung into objects owned elsewhere, and the destructor takes them out again.
 */
#include "app/program/editor_media_wiring.h"

#include "app/editor/editor_playlists.h"
#include "app/editor/media_selector_pick.h"
#include "app/editor/strength_climb.h"
#include "app/editor/view/media_selector_dialog.h"
#include "app/editor/view/beat_page.h"
#include "app/editor/view/editor_grid_alignment.h"
#include "app/editor/view/editor_page.h"
#include "app/editor/view/editor_playlist_panel.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/layout/main_layout.h"
#include "app/layout/window_scale.h"
#include "app/editor/view/simple_editor_panel.h"
#include "app/program/editor_wiring.h"
#include "app/program/media_wiring.h"
#include "app/program/player_page_wiring.h"
#include "app/program/playlist_edit_wiring.h"
#include "app/ride/view/ride_program.h"
#include "app/shell/page_controller.h"
#include "app/shell/spindora_f.h"
#include "app/shell/tab_switch.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "media/media_center.h"
#include "media/media_selector.h"
#include "media/play_files.h"
#include "media/play_list.h"
#include "media/video_catalogue.h"
#include "media/views/player_page.h"
#include "online/cloud/content/download_exercise.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

TEditorMediaWiring::TEditorMediaWiring(TEditorMediaWiringDeps deps) : d(std::move(deps)) {
  TAppContext& c = d.context;
  TAutoMusicPorts music;
  music.ctrlHeld = [] {
    // Asks the system for the keys held right now, not for the state at the last event Qt handled.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
  };
  music.showVideosChecked = [&c] { return c.configList.getBooleanValue("ShowVideos2", true); };
  music.showMediaSelector = [this] { showMediaSelector(); };
  // Qt stacks override cursors, so each call with true needs one with false, or the wait cursor
  // stays.
  music.hourglass = [](bool on) {
    if (on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else QGuiApplication::restoreOverrideCursor();
  };
  music.showError = [&c](int code, const QString& text) {
    c.questions.showInfo(translation::get(code, text), TInfoType::error);
  };
  autoMusic_ = std::make_unique<TEditorAutoMusic>(std::move(music));
  d.answers.ops().editor.btEditorAutoMusicClick = [this](const TControlId& sender) {
    btEditorAutoMusicClick(sender);
  };
  d.editor.autoMusic = [this] { btEditorAutoMusicClick(QStringLiteral("btEditorAutoMusic")); };
  // Read at each call, since the second list may be created later; until then the editor gets
  // null.
  d.editor.secondPlayList = [this] { return static_cast<const TPlayList*>(d.playList2.get()); };
  d.answers.ops().media.generateStrengthClimb = [this](const TControlId&) {
    generateStrengthClimb();
    if (d.pages.getActivePanel() == "tiPlayer") d.pages.clickPage("player");
  };
  d.playlistEdit.playFileChosen = [this](const QString& file) { return offerStrengthClimb(file); };
  d.playlistEdit.editorOwnsLists = [this] { return d.tabSwitch.playListOwner == 1; };
  d.playlistEdit.editorListsChanged = [this](int list, bool ctrl) { playFileAdded(list, ctrl); };

  // The Beat page: taps on the monotonic clock.
  auto clock = std::make_shared<QElapsedTimer>();
  // Started once and shared with the function given to the controller below, which keeps the clock
  // alive after the constructor returns.
  clock->start();
  TBeatPorts ports;
  ports.postText = [&c](const QString& control, const QString& text) {
    c.updateLabelList.addNewElement(control, text);
  };
  // The page is made further down, and only if the window has a "tiBeat" tab, so it is checked at
  // each call.
  ports.showFile = [this](const QString& file) {
    if (beatPage_) beatPage_->showFile(file);
  };
  ports.showError = [&c](int code, const QString& text) {
    // A code of 0 or less has no translation to look up: the text is shown as it comes.
    c.questions.showInfo(code > 0 ? translation::get(code, text) : text, TInfoType::error);
  };
  // The step is dropped with the window when the program closes first.
  ports.queue = [this](std::function<void()> step) {
    // With no delay the step still waits for the event loop, so it runs after the present handler
    // has returned.
    QTimer::singleShot(0, &d.window, std::move(step));
  };
  ports.center = &d.media.center();
  // The second pointer is null while there is no second list.
  ports.openLists = [this] { return std::vector<TPlayList*>{&d.playList, d.playList2.get()}; };
  ports.listsChanged = [this] { d.playerPage.displayPlayList(); };
  // Keeps the play-files list in step with files renamed on disk. A row takes the new name and the
  // new tempo if it held the old file or its partner; an empty new name means that one was not
  // renamed. With beat 92 both renamed rows show "92", and other rows are left alone.
  ports.playFilesRenamed = [this](const TBeatRename& r, int beat) {
    auto& rows = d.playerPage.library().rows;
    for (TPlayFileRow& row : rows) {
      QString& file = row.cells[TPlayFileRow::filename];
      if (!r.newPath.isEmpty() && file == r.oldPath) file = r.newPath;
      else if (!r.newPartner.isEmpty() && file == r.oldPartner) file = r.newPartner;
      else continue;
      row.cells[TPlayFileRow::bpm] = QString::number(beat);
    }
    d.playerPage.refresh();
  };
  ports.workoutFolders = [this] {
    const TExerciseLibrary& l = d.library;
    return QStringList{l.exercisePath1, l.exercisePath2, l.exercisePath3, l.exercisePath4,
                       l.exercisePath5};
  };
  ports.storedPaths = [this] { return storedPaths(); };
  beat_ = std::make_unique<TBeatController>([clock] { return clock->elapsed(); },
                                            std::move(ports));
  if (QWidget* host = d.window.page("tiBeat")) {
    beatPage_ = new TBeatPage(host, *beat_);
    auto* fill = host->layout() ? nullptr : new QVBoxLayout(host);
    if (fill) fill->addWidget(beatPage_);
    beatPage_->resetClicked = [this] { beat_->clearTaps(); };
  }
  d.tabSwitch.beatOpened = [this] { beat_->clearTaps(); };
  createPlaylistPanel();
  // The media started and the player's file and playlist choices are the
  // file to measure.
  d.playerPage.mediaFileStarted = [this](const QString& file) { beat_->setBeatMediaFile(file); };
  auto& hooks = d.playerPage.editHooks;
  // The handlers found here are kept: the new ones call them, and the destructor puts them back.
  playListClickedBefore = hooks.playListClicked;
  playFileDoubleClickedBefore = hooks.playFileDoubleClicked;
  // The playlist grids count their rows from 1 (row 0 is the header).
  hooks.playListClicked = [this](int list, int row) {
    if (playListClickedBefore) playListClickedBefore(list, row);
    const TPlayList* l = list == 2 ? d.playList2.get() : &d.playList;
    // Row 1 is entry 0 and row count() the last one. The header, rows past the end and pauses,
    // which have no file to measure, are passed over.
    if (l && row >= 1 && row <= l->count() && !(*l)[row - 1]->isPause())
      beat_->setBeatMediaFile((*l)[row - 1]->filename);
  };
  hooks.playFileDoubleClicked = [this](int row) {
    const auto& rows = d.playerPage.library().rows;
    // This grid's rows are used as indexes from 0, unlike the playlists above. The file is read
    // before the earlier handler runs, so the row still means the file that was clicked even if
    // that handler changes the list.
    if (row >= 0 && row < int(rows.size()))
      beat_->setBeatMediaFile(rows[size_t(row)].cells[TPlayFileRow::filename]);
    if (playFileDoubleClickedBefore) playFileDoubleClickedBefore(row);
  };
}

// The lambdas capture this, so none may stay behind in the player page, the answers, the editor,
// the tabs or the layout. Handlers saved earlier are put back, the others emptied. A new callback
// hung in by this class needs its line here too.
TEditorMediaWiring::~TEditorMediaWiring() {
  d.playerPage.mediaFileStarted = {};
  d.playerPage.editHooks.playListClicked = playListClickedBefore;
  d.playerPage.editHooks.playFileDoubleClicked = playFileDoubleClickedBefore;
  d.answers.ops().editor.btEditorAutoMusicClick = {};
  d.answers.ops().media.generateStrengthClimb = {};
  d.editor.autoMusic = {};
  d.editor.secondPlayList = {};
  d.playlistEdit.playFileChosen = {};
  d.playlistEdit.editorOwnsLists = {};
  d.playlistEdit.editorListsChanged = {};
  d.tabSwitch.beatOpened = {};
  d.tabSwitch.editorOpened = editorOpenedBefore;
  d.media.playerOpened = {};
  d.layout.frame().setPlayListsReleased({});
  if (TEditorPage* page = d.editor.page()) page->gridRebuilt = {};
}

// Filled by position, so the order must match the fields of TStoredPlaylistPaths.
TStoredPlaylistPaths TEditorMediaWiring::storedPaths() const {
  const TLibrarySettings& s = d.library.settings();
  return {s.appPath, s.appPathRef, s.externalDevice1, s.externalDevice2, s.language};
}

// Makes the playlist grids in the editor's tab and the rules for who holds the lists. Without a
// "tiEditor" tab nothing is made and playlistPanel_ stays null, which is why the other methods
// check it.
void TEditorMediaWiring::createPlaylistPanel() {
  QWidget* tab = d.window.page("tiEditor");
  if (!tab) return;
  TEditorPlaylistHooks hooks;
  hooks.lists = [this] { return std::pair<TPlayList*, TPlayList*>(&d.playList, d.playList2.get()); };
  // The panel reports its own change, so it is not refreshed here as afterPlaylistChange() would
  // do. The list's number is not needed: the player shows both again, and the legs grid is rebuilt
  // and marked changed.
  hooks.changed = [this](int) {
    d.playerPage.displayPlayList();
    d.playerPage.page().setSaveEnabled(true);
    if (TEditorPage* page = d.editor.page()) {
      page->exerciseToGrid(false, true);
      page->setChanged(true);
    }
  };
  hooks.showError = [this](const QString& text) {
    d.context.questions.showInfo(text, TInfoType::error);
  };
  // As on the player page, a clicked entry becomes the file to measure; row 1 is entry 0, and
  // pauses are left out.
  hooks.rowClicked = [this](int list, int row) {
    const TPlayList* l = list == 2 ? d.playList2.get() : &d.playList;
    if (l && row >= 1 && row <= l->count() && !(*l)[row - 1]->isPause())
      beat_->setBeatMediaFile((*l)[row - 1]->filename);
  };
  hooks.gridContext = [this] {
    TPlayListGridContext c;
    c.externalDevice1 = d.library.settings().externalDevice1;
    c.externalDevice2 = d.library.settings().externalDevice2;
    c.fileExists = [](const QString& file) { return QFileInfo::exists(file); };
    // While the editor owns the lists its rows are as high as they last,
    // beside legs of the same scale.
    c.editor = d.tabSwitch.playListOwner == 1;
    c.disableEditorHeight = d.context.configList.getBooleanValue("DisableEditorHeight", false);
    c.heightSize = TEditorPlaylists::rowHeightSize(d.loader.exercise(), &d.playList, d.playList2.get(),
                                                   c.defaultRowHeight);
    return c;
  };
  hooks.autoMusic = [this] { btEditorAutoMusicClick(QStringLiteral("btEditorAutoMusic")); };
  hooks.legs = [this] {
    const TExercise* exercise = d.loader.exercise();
    return exercise ? exercise->getAllLegs() : TLegRefs{};
  };
  // 0 tells the panel that no leg is being edited.
  hooks.editLegDuration = [this] {
    const TLeg* leg = d.editor.operations().edit.leg;
    return leg ? int(leg->duration) : 0;
  };
  // The alignment is made after the panel, and not at all if a grid is missing, so a refill can
  // come while there is none.
  hooks.refilled = [this] {
    if (gridAlignment_) gridAlignment_->equaliseEditorGridHeights();
  };
  hooks.zoom = [&layout = d.layout] { return layout.scale().zoom(); };
  playlistPanel_ = new TEditorPlaylistPanel(tab, d.layout.store(), d.layout.adapter(), std::move(hooks));
  // Must follow the panel, whose two grids it looks up.
  alignEditorGrids();
  // The player tab takes the lists back: rows of the standard height there.
  d.media.playerOpened = [this] {
    // Both 1 and -1 become 0 here; if the player already holds the lists there is nothing to do or
    // log.
    if (d.tabSwitch.playListOwner == 0) return;
    mlog::info("tiPlayerClick: check1");
    d.tabSwitch.playListOwner = 0;
  };
  // After every frame layout the next tab opener takes the lists anew.
  d.layout.frame().setPlayListsReleased([this] { d.tabSwitch.playListOwner = -1; });
  // The handler found here is called last, after the play-files list has been taken over and the
  // panel filled.
  editorOpenedBefore = d.tabSwitch.editorOpened;
  d.tabSwitch.editorOpened = [this] {
    if (d.tabSwitch.playListOwner == 1) takePlayFiles();
    if (playlistPanel_) playlistPanel_->refresh();
    if (editorOpenedBefore) editorOpenedBefore();
  };
}

// While the editor holds the lists the rider fills them from the play-files
// list in the editor's music panel; the player page takes it back when it
// is laid out.
void TEditorMediaWiring::takePlayFiles() {
  TGeometryStore& store = d.layout.store();
  // A layout without this grid has nothing to move.
  if (!store.contains(QStringLiteral("sgPlayFiles"))) return;
  store.setParent(QStringLiteral("sgPlayFiles"), QStringLiteral("pEditorMusic"));
  // Shown whatever the player's fold or a group session's table left it.
  store.setVisible(QStringLiteral("sgPlayFiles"), true);
}

// A play file added while the editor holds the lists shows in its grids with
// the entry chosen; with Ctrl a video takes up where its file stopped before.
void TEditorMediaWiring::playFileAdded(int list, bool ctrl) {
  // The refresh comes first, as it fills the grids that the selection below needs. The new entry
  // is the last one, and with the header in row 0 its row equals the count: with 4 entries, row 4.
  afterPlaylistChange();
  if (!playlistPanel_) return;
  const TPlayList* added = list == 2 ? d.playList2.get() : &d.playList;
  if (added && added->count() > 0) playlistPanel_->sgPlayListSelectCell(list, added->count());
  // Only the second list, with Ctrl held, goes on to the start adjustment, and only if its button
  // is enabled.
  if (list != 2 || !ctrl) return;
  const QWidget* adjust = playlistPanel_->control(QStringLiteral("btEditorPlaylist2AdjustStart"));
  if (adjust && adjust->isEnabled()) playlistPanel_->btEditorPlaylist2AdjustStartClick();
}

// Needs playlistPanel_ to exist, so it is called right after the panel is made. If the editor page
// or one of the three grids is missing, gridAlignment_ stays null and the row heights are not
// matched.
void TEditorMediaWiring::alignEditorGrids() {
  TEditorPage* page = d.editor.page();
  if (!page) return;
  auto* legs = qobject_cast<TGridView*>(page->control("sgExercise"));
  auto* list1 = qobject_cast<TGridView*>(playlistPanel_->control(TEditorPlaylistPanel::kGrid1));
  auto* list2 = qobject_cast<TGridView*>(playlistPanel_->control(TEditorPlaylistPanel::kGrid2));
  if (!legs || !list1 || !list2) return;
  TEditorGridAlignmentPorts p;
  p.editorOwnsLists = [this] { return d.tabSwitch.playListOwner == 1; };
  p.heightsDisabled = [this] { return d.context.configList.getBooleanValue("DisableEditorHeight", false); };
  // Both auto-music buttons are switched together; one the layout does not know is skipped.
  p.autoMusicEnabled = [this](bool enabled) {
    for (const char* name : {"btEditorAutoMusic", "btEditorAutoMusic2"})
      if (QWidget* button = d.layout.adapter().widget(name)) button->setEnabled(enabled);
  };
  p.legFillerAdded = [page] { page->setLegFillToPlaylistEnabled(true); };
  gridAlignment_ = new TEditorGridAlignment(*legs, *list1, *list2, std::move(p));
  page->gridRebuilt = [this, page] {
    // The legs grid shows at another zoom than the playlists beside it:
    // they follow (their refill lines the grids up again).
    if (playlistPanel_ && playlistPanel_->filledZoom() > 0 && playlistPanel_->filledZoom() != page->gridZoom()) {
      // With the legs at zoom 1.5 and the playlists filled at 1.0, this refresh ends in the
      // refilled hook, which evens out the heights, so the call below would only repeat it. A
      // filledZoom() of 0 skips this branch.
      playlistPanel_->refresh();
      return;
    }
    if (gridAlignment_) gridAlignment_->equaliseEditorGridHeights();
  };
}

// The common end of the changes made to the lists from this class; call it once they are complete.
// It refreshes the player page and the editor's playlists, rebuilds the legs grid and marks the
// workout as changed, so it is not meant for a mere redraw.
void TEditorMediaWiring::afterPlaylistChange() {
  d.playerPage.displayPlayList();
  if (playlistPanel_) playlistPanel_->refresh();
  if (TEditorPage* page = d.editor.page()) {
    page->exerciseToGrid(false, true);
    page->setChanged(true);
  }
  // What the page shows follows the lists (the simple editor's leg details
  // and first list once a list has entries, the fold handle with a video):
  // the mode is applied again and the page laid out, not only on its next
  // opening.
  if (TSimpleEditorPanel* simple = d.editor.simplePanel()) simple->btEditorProModeClick(false);
  else if (d.editor.relayout) d.editor.relayout();
}

// Fills the playlists for the loaded workout. The sender's name is more than a log text: it
// decides below how the run begins.
void TEditorMediaWiring::btEditorAutoMusicClick(const QString& sender) {
  mlog::info("btEditorAutoMusicClick " + sender);
  TExercise* exercise = d.loader.exercise();
  if (!exercise) {
    mlog::info("btEditorAutoMusicClick: no workout");
    return;
  }
  // Taken before the run, which may fill the list.
  const bool listWasEmpty = d.playList.count() == 0;
  // The first argument is true only for "btEditorAutoMusic". The media selector's music choice
  // comes in as "btQuestionYes" and passes false.
  const TAutoMusicOutcome outcome =
      autoMusic_->run(sender == "btEditorAutoMusic", *exercise, d.playList, d.playList2.get(),
                      d.playerPage.library().playfileList, random);
  // The selector has taken over and no list has changed yet; its music choice calls this method
  // again.
  if (outcome == TAutoMusicOutcome::selectorShown) return;
  mlog::info("displayPlaylist");
  afterPlaylistChange();
  if (listWasEmpty) mlog::info("checkFormyResizeEditorSimple");
  mlog::info("Finished: btEditorAutoMusicClick");
}

// Asks whether a chosen video should become a strength climb. True means the question is on the
// screen, not that a climb was made; false means that none was asked. The conditions handed to
// offered() are the empty or missing second list, the route file beside the video, the workout,
// and whether planned ride time has already passed.
bool TEditorMediaWiring::offerStrengthClimb(const QString& file) {
  const TExercise* exercise = d.loader.exercise();
  if (!exercise) return false;
  const bool list2Empty = !d.playList2 || d.playList2->count() == 0;
  const bool rideStarted = d.ride.state().exerciseDurationGonePlanned > 0;
  if (!TStrengthClimb::offered(file, list2Empty, QFileInfo::exists(TStrengthClimb::routeFileOf(file)),
                               *exercise, rideStarted))
    return false;
  // generateStrengthClimb() gets no file as an argument, so the video is kept here until the
  // answer comes.
  modalResultString = file;
  d.context.questions.showQuestion(
      translation::get(3063, "Should I use the video for a realistic "
                             "Strength-Intervals-Training-With-Climb?"),
      56, 56, {}, file);
  return true;
}

// Turns the workout into a climb along the video remembered by offerStrengthClimb(). Without a
// workout or a remembered video nothing happens.
void TEditorMediaWiring::generateStrengthClimb() {
  TExercise* exercise = d.loader.exercise();
  if (!exercise || modalResultString.isEmpty()) return;
  if (!d.playList2) d.playList2 = std::make_unique<TPlayList>();
  const int seconds = d.playerPage.library().getKnownMediaFileDuration(modalResultString);
  // On failure it leaves before the route is read and before any view is refreshed; the second
  // list may have been created by then.
  if (!TStrengthClimb::generate(*exercise, *d.playList2, modalResultString, seconds)) {
    mlog::info("generateStrengthClimb: no length known for " + modalResultString);
    return;
  }
  exercise->containsVideo = true;
  // A route that can't be read, by result or by exception, is only logged: the climb is kept and
  // the steps below still run.
  try {
    if (!exercise->readGPXData(d.loader.routeMaps, nullptr, false, d.loader.skipCurGPXSmooth))
      mlog::info("generateStrengthClimb: route not read for " + modalResultString);
  } catch (const std::exception& e) {
    mlog::info("Can´t read GPX-File: " + QString::fromUtf8(e.what()));
  }
  TRideState& state = d.ride.state();
  // generate() has changed the sequences, while the ride state holds plain pointers into them. If
  // the ride uses this workout, numbers and pointers go back to the start together, before
  // anything is drawn. A first sequence without legs gives a null curLeg.
  if (state.exercise == exercise && !exercise->sequenceList.empty()) {
    // The first leg that exists: a workout that began with a hard leg lost
    // its empty first sequence.
    state.curSeqNr = 0;
    state.curLoopNr = 0;
    state.curLegNr = 0;
    state.curSeq = exercise->sequenceList.front().get();
    state.curLeg = state.curSeq->legList.empty() ? nullptr : state.curSeq->legList.front().get();
    d.ride.clock().initNextNr();
  }
  // The editor takes up the changed workout first, then the lists and grids are shown from it, and
  // the workout's drawing comes last.
  d.editor.workoutLoaded();
  afterPlaylistChange();
  if (d.redrawWorkout) d.redrawWorkout();
}

// Locks or frees the side panels around the media selector. Each lock needs the matching call with
// true, which the selector's closed hook makes.
void TEditorMediaWiring::enableWindowPanels(bool enabled) {
  for (const char* name : {"pMenu", "pExercise"})
    if (QWidget* w = d.window.findChild<QWidget*>(QString::fromLatin1(name))) w->setEnabled(enabled);
}

// Offers media for the loaded workout. With videos switched off it is a plain question about
// music; otherwise the selector lists the local videos and then those to download.
void TEditorMediaWiring::showMediaSelector() {
  mlog::info("showMediaSelector");
  const TExercise* exercise = d.loader.exercise();
  if (!exercise) return;
  // Without videos only the music is offered, as a question (Yes: 44).
  if (!d.context.configList.getBooleanValue("ShowVideos2", true)) {
    d.context.questions.showQuestion(
        translation::get(3049, "Should I auto-fill the Music-Playlist for this workout?|I use songs meeting "
                               "the target-RPM only.|You can download on startpage with the code ´music´ ~300 "
                               "songs from the Spindora-Library free of charge."),
        44, 0);
    return;
  }
  // The dialog is made once and kept; later calls only place it anew and fill its rows.
  if (!mediaSelectorForm) {
    // The layout's background is preferred, then a child of that name, then the window itself, so
    // the dialog has a parent in each case.
    QWidget* background = d.layout.adapter().widget("rBackground");
    if (!background) background = d.window.findChild<QWidget*>("rBackground");
    if (!background) background = &d.window;
    TMediaSelectorHooks hooks;
    hooks.autoMusic = [this] { btEditorAutoMusicClick(QStringLiteral("btQuestionYes")); };
    hooks.picked = [this](const QString& kind, const QString& file) { videoPicked(kind, file); };
    // Undoes what opening did: the panels work again and the background is hidden, with the commit
    // to bring this to the screen.
    hooks.closed = [this] {
      enableWindowPanels(true);
      d.layout.store().setVisible("rBackground", false);
      d.layout.commit();
    };
    mediaSelectorForm = new TfMediaSelector(background, std::move(hooks));
  }
  QRect area = mediaSelectorForm->parentWidget()->rect();
  // The dialog covers the tab area, expressed in its parent's coordinates. Both positions are
  // taken in the top window and subtracted: tabs at (200, 60) and a background at (0, 20) give
  // (200, 40). Without "TabControl" it fills its parent.
  if (const QWidget* tabs = d.window.findChild<QWidget*>("TabControl"))
    area = QRect(tabs->mapTo(d.window.window(), QPoint(0, 0)) -
                     mediaSelectorForm->parentWidget()->mapTo(d.window.window(), QPoint(0, 0)),
                 tabs->size());
  // The dialog stands on the background over the whole window: a selector
  // on a hidden background would leave the panels disabled with nothing to
  // answer (the editor selector hides it once a new workout is chosen).
  d.layout.rideScreen().displayBackground();
  d.layout.commit();
  mediaSelectorForm->myResizeTab(area.width(), area.height(), area.x(), area.y());
  enableWindowPanels(false);
  const int seconds = exercise->getDuration();
  std::vector<QStringList> rows =
      TMediaSelectorRows::localVideos(d.playerPage.library().playfileList, seconds);
  // Appended after the local files, so these stand first in the list.
  for (QStringList& row : downloadVideoRows(seconds)) rows.push_back(std::move(row));
  mediaSelectorForm->showRows(TMediaSelectorRows::headers().join(QLatin1Char('|')), rows);
  mlog::info("showMediaSelector: done");
}

// Rows for the videos that can be downloaded. A missing reader, a null entry or an exception gives
// no rows, so the selector still opens with the local videos.
std::vector<QStringList> TEditorMediaWiring::downloadVideoRows(int workoutSeconds) {
  const TDownloadExercise* entry = nullptr;
  try {
    mlog::info("Read downloadlist");
    entry = readVideoEntry ? readVideoEntry() : nullptr;
    mlog::info("Readed downloadlist");
  } catch (const std::exception& e) {
    mlog::info("showMediaSelector: download list not read: " + QString::fromUtf8(e.what()));
    return {};
  }
  if (!entry) return {};
  // The catalogue's texts name the videos; one read for all of them.
  TPlayList named;
  // A temporary playlist, made only because the catalogue fills in its texts on playlist entries.
  for (const TNecessaryFile& file : entry->necessaryFileList) {
    auto e = std::make_unique<TPlayEntry>();
    e->filename = file.filename;
    named.add(std::move(e));
  }
  d.playlistEdit.catalogue().addVideoInfoToAll(named);
  QMap<QString, QString> infos;
  // Keyed by file name: a name that occurs twice keeps the later text, and one not found gives an
  // empty text below.
  for (int i = 0; i < named.count(); ++i) infos.insert(named[i]->filename, named[i]->info);
  return TMediaSelectorPick::downloadVideos(entry, workoutSeconds,
                                            [&infos](const QString& file) { return infos.value(file); });
}

// Puts the picked video into the workout and its second list, then fetches it if needed. The list
// is changed and shown before the download begins, so the entry is there while the file may still
// be missing.
void TEditorMediaWiring::videoPicked(const QString& kind, const QString& file) {
  TExercise* exercise = d.loader.exercise();
  if (!exercise || file.isEmpty()) return;
  if (!d.playList2) d.playList2 = std::make_unique<TPlayList>();
  TMediaSelectorPick::choose(*exercise, *d.playList2,
                             TMediaSelectorPick::entryOf(file, exercise->getDuration()));
  mlog::info("Media selector: video " + file);
  afterPlaylistChange();
  // Kind "P" is finished here with no download. While another download runs none is started
  // either, but the entry stays in the list.
  if (kind == QLatin1String("P") || (downloading && downloading())) return;
  QString error;
  std::optional<TNecessaryFileList> fetch = TMediaSelectorPick::downloadFor(
      videoDownloadEntry ? videoDownloadEntry() : nullptr, kind, error);
  // No result means there is nothing to fetch: the reason in error is logged and shown, and the
  // playlist keeps the video.
  if (!fetch) {
    mlog::info("Media selector: " + error);
    d.context.questions.showInfo(error, TInfoType::information);
    return;
  }
  if (downloadFiles) downloadFiles(std::move(*fetch));
  else mlog::info("Media selector: downloads are not available");
}
