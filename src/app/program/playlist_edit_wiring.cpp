/*
 * Edits the two playlists of the loaded workout and saves them together with the workout. The
 * constructor hooks the operations into the player page, the answers to questions and the codes of
 * the save/open panel, and the destructor takes them out again. Adding, deleting, clearing and
 * retiming alter a TPlayList and then call changed(), which shows it again. Saving runs in stages
 * because the panel answers later: the playlists get their place and are written, then the workout
 * follows. Between these stages the state lives in playListFilename and in the exercise's filename
 * and playlist.
 */
#include "app/program/playlist_edit_wiring.h"

#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/library/save_open_panel.h"
#include "app/library/warm_up_cool_down.h"
#include "app/program/player_page_wiring.h"
#include "app/shell/answer_ports.h"
#include "app/shell/shell_context.h"
#include "media/media_duration.h"
#include "media/play_list.h"
#include "media/play_list_fill.h"
#include "media/views/player_page.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "online/cloud/my_cloud_helper.h"
#include "platform/modules/net_module.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <stdexcept>

namespace {

// Seconds of a media file for a new playlist entry; throws with the reason.
double measureNewEntry(const QString& file) {
  // An audio file is measured by mpegSeconds first. A result of 0 or less is not yet a failure:
  // the general probe below gets its turn, and only that one throws.
  if (TFileUtils::isAudio(file)) {
    const int seconds = TMediaDuration::mpegSeconds(file);
    if (seconds > 0) return seconds;
  }
  const double seconds = TMediaDuration::probeSeconds(file);
  if (seconds <= 0) throw std::runtime_error("no duration found");
  return seconds;
}

// The test ignores case: "Tour.SPTP" stays as typed, while "Tour" becomes "Tour.sptp".
QString withSuffix(const QString& name, const QString& suffix) {
  return name.endsWith(suffix, Qt::CaseInsensitive) ? name : name + suffix;
}

// Replaces the last ".sptp" (5 characters, any case), so "Tour.sptp" gives "Tour.sptx". A name
// without it comes back unchanged.
QString sptpToSptx(const QString& name) {
  QString text = name;
  const int at = int(text.lastIndexOf(".sptp", -1, Qt::CaseInsensitive));
  if (at >= 0) text.replace(at, 5, ".sptx");
  return text;
}

// The key state belongs to the last event Qt delivered, so it has to be read while the click is
// handled, not when a later answer arrives.
bool ctrlHeld() { return QGuiApplication::keyboardModifiers() & Qt::ControlModifier; }

}  // namespace

// saver_ is built from the member d, since the parameter has been moved from by then. The class
// must therefore declare d before saver_.
TPlaylistEditWiring::TPlaylistEditWiring(TDeps deps)
    : d(std::move(deps)), saver_(d.library, d.saveHooks) {
  // The ports that return settings read them when they are called, so a changed folder, language
  // or proxy counts without building the catalogue again. They capture this, which ties them to
  // the object's address.
  TVideoCataloguePorts catalogue;
  catalogue.baseAddress = [this] {
    return TMyCloudHelper::contentBaseAddress(
        d.context.myCloudHelper.get(), d.context.configList.getStringValue("DownloadURLY", "", false));
  };
  catalogue.file = [this] { return dataRoot() + TVideoCatalogue::kPath; };
  catalogue.appPath = [this] { return d.library.settings().appPath; };
  catalogue.dataRoot = [this] { return dataRoot(); };
  catalogue.externalDevice1 = [this] { return d.library.settings().externalDevice1; };
  catalogue.externalDevice2 = [this] { return d.library.settings().externalDevice2; };
  catalogue.language = [this] { return d.library.settings().language; };
  // The new texts go to the entries of the videos' list.
  catalogue.downloaded = [this] {
    // catalogue_ is assigned only further down, so this may run only after that. List 2 can still
    // be missing, hence the null test.
    if (d.playList2 && d.playList2->count() > 0) catalogue_->addVideoInfoToAll(*d.playList2);
    catalogue_->addVideoInfoToAll(d.player.library().playfileList);
  };
  catalogue.http = [] { return std::make_unique<TModuleHttpFetch>(); };
  catalogue.proxy = [this] { return d.context.configList.getStringValue("HttpProxy", "", false); };
  catalogue_ = std::make_unique<TVideoCatalogue>(std::move(catalogue));
  d.player.videoInfoToAll = [this](TPlayList& list) { catalogue_->addVideoInfoToAll(list); };
  // A reference, so the handlers below land in the player's own hooks and not in a copy.
  TPlayerPageWiring::TEditHooks& h = d.player.editHooks;
  h.clicked = [this](const QString& control) { return clicked(control); };
  h.playFileDoubleClicked = [this](int row) { sgPlayFilesDblClick(row); };
  h.addPlayFile = [this](const QString& file, bool toList2) { addPlayFileFromMenu(file, toList2); };
  h.playListClicked = [this](int list, int row) { playListClicked(list, row); };
  // The name of the edit that was left is ignored: start and duration are checked against each
  // other, so both are read each time.
  h.timeEdited = [this](const QString&) { saveStartPosDurationChange(); };

  TMediaAnswerOps& ops = d.mediaOps;
  // Yes (the answer "Video/Audio") adds to list 1, No to list 2.
  ops.addFileToPlayList = [this](const QString& file, bool ctrl, bool videoAudio,
                                 const TControlId&) { addFileToPlayList(file, !videoAudio, ctrl); };
  ops.btPlayListSaveClick = [this](const TControlId& sender) { btPlayListSaveClick(sender); };
  ops.createMetronomePlayList = [this] { createMetronomePlayList(); };
  d.libraryOps.addWarmUpCoolDown = [this](bool warmUp, bool coolDown) {
    addWarmUpCoolDown(warmUp, coolDown);
  };

  // The panel reports back by code: 16 opens a playlist, 9 and 26 save the playlists, 10 and 27
  // save the workout. A 9 leads on to 10 and a 26 to 27.
  d.saveOpen.setOk(16, [this](const QString& folder, const QString& name) {
    openExercisePlayList(TFileUtils::adjustDir(folder) + name);
  });
  for (int code : {9, 26}) {
    d.saveOpen.setOk(code, [this, code](const QString& folder, const QString& name) {
      playlistsSaved(code, folder, name);
    });
    // A cancel matters at the playlist stage only, because the workout may still need a file of
    // its own.
    d.saveOpen.setCancel(code, [this, code] { playlistsNotSaved(code); });
  }
  for (int code : {10, 27}) {
    d.saveOpen.setOk(code, [this, code](const QString& folder, const QString& name) {
      workoutSaved(code, folder, name);
    });
  }
}

// The handlers hold this, so each slot filled by the constructor is emptied before the object
// goes. The player, the panel and both sets of operations must still be alive here.
TPlaylistEditWiring::~TPlaylistEditWiring() {
  d.player.editHooks = {};
  d.player.videoInfoToAll = {};
  d.mediaOps.addFileToPlayList = {};
  d.mediaOps.btPlayListSaveClick = {};
  d.mediaOps.createMetronomePlayList = {};
  d.libraryOps.addWarmUpCoolDown = {};
  for (int code : {9, 10, 16, 26, 27}) {
    d.saveOpen.setOk(code, {});
    d.saveOpen.setCancel(code, {});
  }
}

// The shell's folders: known from the start, before the library is built.
QString TPlaylistEditWiring::dataRoot() const { return d.context.folders.appPathRef; }

// An empty filename or an unset program folder counts as not built in, so a new workout without a
// file is treated as the rider's own.
bool TPlaylistEditWiring::inBuiltInExercises(const QString& filename) const {
  const QString appPath = d.library.settings().appPath;
  return !filename.isEmpty() && !appPath.isEmpty() &&
         TFileUtils::isInsideFolders(filename, {TFileUtils::adjustDir(appPath) + "exercises"});
}

void TPlaylistEditWiring::workoutOpened(const TExercise& exercise) {
  // The playlist's file is remembered even when a list is emptied below, so a later save still
  // starts from it.
  playListFilename = exercise.playlist;
  // A variant loaded without its music or video plays without that list.
  if (d.library.suppressAudio) d.playList.clear();
  if (d.library.suppressVideo && d.playList2) d.playList2->clear();
}

bool TPlaylistEditWiring::clicked(const QString& control) {
  // A control not named here returns false and stays with the caller. Save passes its name on,
  // because btPlayListSaveClick also serves btEditorSave and btEditorSaveAs and branches on the
  // sender.
  if (control == "btPlayListAddPause") btPlayListAddPauseClick();
  else if (control == "btPlaylistDelete") btPlaylistDeleteClick();
  else if (control == "btPlaylistClear") btPlaylistClearClick();
  else if (control == "btPlaylistShuffle") btPlaylistShuffleClick();
  else if (control == "cbPlayEdit") cbPlayEditChange();
  else if (control == "btPlayListOpen") btPlayListOpenClick();
  else if (control == "btPlayListSave") btPlayListSaveClick(control);
  else return false;
  return true;
}

// Any value other than 2 counts as list 1, so callers only have to tell two cases apart.
int TPlaylistEditWiring::shownList() const { return d.player.controls().shownList == 2 ? 2 : 1; }

TPlayList& TPlaylistEditWiring::ensureList(int number) {
  // Any other number means list 2, made empty at its first use. The returned reference ends when
  // d.playList2 is replaced, as clearing list 2 or opening a playlist does.
  if (number == 1) return d.playList;
  // An entry for list 2 always lands in the window's list.
  if (!d.playList2) d.playList2 = std::make_unique<TPlayList>();
  return *d.playList2;
}

// To be called after the list was altered. selectRow is 1-based, so count() selects an entry just
// appended and 0 selects none.
void TPlaylistEditWiring::changed(int number, int selectRow) {
  d.player.chooseList(number);
  d.player.showList(number, selectRow, true);
}

// ---- adding ----------------------------------------------------------------------------------

void TPlaylistEditWiring::sgPlayFilesDblClick(int row) {
  mlog::info("sgPlayFilesDblClick");
  const auto& rows = d.player.library().rows;
  // Nothing listed yet: the rider picks a folder to read.
  if (rows.empty()) {
    d.player.btPlayOpenListClick();
    return;
  }
  // row is 0-based here, unlike the playlist rows, which start at 1; the log adds 1 to show the
  // grid's number.
  if (row < 0 || row >= int(rows.size())) {
    mlog::info("Selected file empty (no valid row selected): " + QString::number(row + 1));
    return;
  }
  const QString file = rows[size_t(row)].cells[TPlayFileRow::filename];
  if (file.isEmpty()) {
    mlog::info("Selected file empty: " + QString::number(row + 1));
    return;
  }
  mlog::info("Select file: " + QString::number(row + 1) + " " + file);
  const bool ctrl = ctrlHeld();
  // While the editor owns the lists, the file follows the editor's own sorting and the list shown
  // in the player has no say.
  if (editorOwnsLists && editorOwnsLists()) {
    editorPlayFileChosen(file, ctrl);
    return;
  }
  const int number = TPlayListEdit::playerListFor(file, shownList() == 2);
  addFileToPlayList(file, number == 2, ctrl);
}

// The play files' context menu: a music file has no place in the
// video/picture list.
void TPlaylistEditWiring::addPlayFileFromMenu(const QString& file, bool toList2) {
  if (toList2 && TFileUtils::isAudio(file)) {
    d.context.questions.showInfo(
        translation::get(2197, "Audio/Music-files can´t be added to Video/Image-Playlist"), TInfoType::error);
    return;
  }
  addFileToPlayList(file, toList2, false);
  if (d.refreshPlayerTab) d.refreshPlayerTab();
}

// The editor has no list choice of its own: a video of the rider's own is
// sorted by the rider's answer (Ctrl held asks with the code that passes it
// on), a route video of the free media may become a climb workout first.
void TPlaylistEditWiring::editorPlayFileChosen(const QString& file, bool ctrl) {
  const int number = TPlayListEdit::editorListFor(file);
  if (number == TPlayListEdit::askRider) {
    // Nothing is added yet. The file travels with the question, and the answer brings it back
    // through mediaOps.addFileToPlayList.
    const int code = ctrl ? 4 : 3;
    d.context.questions.showQuestion(
        translation::get(3007, "Add to Playlist Video/Audio or Video(m)/Image?"), code, code, {}, file);
    return;
  }
  // A true from playFileChosen means the file has been taken over, so it must not be added as
  // well. Without that hook a route video is added like any other.
  if (number == 2 && TPlayListEdit::isRouteVideo(file) && playFileChosen && playFileChosen(file)) return;
  addFileToPlayList(file, number == 2, ctrl);
}

void TPlaylistEditWiring::addFileToPlayList(const QString& text, bool toList2, bool ctrl) {
  TPlayList& target = ensureList(toList2 ? 2 : 1);
  // Only list 1 is checked for repeats, and the message is just a notice: the second copy is still
  // added.
  if (!toList2 && TPlayListEdit::addedTwice(d.playList, text)) {
    d.context.questions.showInfo(translation::get(2033, "You've added the file") + " " +
                                     TFileUtils::removePath(text) + " " +
                                     translation::get(2034, "a second time to Audio-Playlist"),
                                 TInfoType::custom);
  }
  TPlayFilesLibrary& files = d.player.library();
  // newEntry reaches the library only through these ports. A duration it reports through measured
  // goes to the known media files, where knownDuration can find it for the next entry.
  TNewEntryPorts ports;
  ports.knownDuration = [&files](const QString& file) {
    return files.getKnownMediaFileDuration(file);
  };
  ports.measure = measureNewEntry;
  ports.measured = [&files](const QString& file, int seconds) {
    files.updateKnownMediaFileDuration(file, seconds);
  };
  TNewEntry made = TPlayListEdit::newEntry(text, target.count(), d.loader.exercise(), ports);
  // An unreadable duration is reported but does not stop the adding. The code below uses
  // made.entry in either case, so newEntry has to deliver an entry along with an error.
  if (!made.error.isEmpty()) {
    d.context.questions.showInfo(
        translation::get(2343, "Can´t read the duration of the following file unfortunately:") +
            "|" + text + "|" + made.error,
        TInfoType::error);
  }
  const QString duration = QString::number(made.entry->duration);
  mlog::info(toList2 ? "Add to playlist2 with duration " + duration
                     : "Add to playlist1 with duration " + duration);
  // The catalogue's texts have to be in the entry before it is handed over and the list is shown.
  if (toList2 && !made.entry->isPause()) catalogue_->addVideoInfo(*made.entry);
  // Copied now because made.entry must not be read after the move below.
  const QString file = made.entry->filename;
  target.add(std::move(made.entry));
  // The flags are only raised here; a file that is neither audio nor video leaves both as they
  // were.
  if (TFileUtils::isAudio(file)) target.containsAudio = true;
  else if (TFileUtils::isVideo(file)) target.containsVideo = true;
  mlog::info(toList2 ? "Added to playlist2" : "Added to playlist");
  changed(toList2 ? 2 : 1, target.count());
  // The editor is told last, when the entry is in the list and the grid already shows it.
  if (editorOwnsLists && editorOwnsLists() && editorListsChanged) editorListsChanged(toList2 ? 2 : 1, ctrl);
}

// ---- the list tools --------------------------------------------------------------------------

void TPlaylistEditWiring::btPlayListAddPauseClick() {
  const int number = shownList();
  TPlayList& list = ensureList(number);
  // Null while list 2 has not been made. The pause's length is worked out from both lists and the
  // workout's legs before the pause itself is added; without a workout the legs are empty.
  const TPlayList* other = number == 1 ? d.playList2.get() : &d.playList;
  const TExercise* exercise = d.loader.exercise();
  const double seconds = TPlayListEdit::pauseDuration(
      list, other, exercise ? exercise->getAllLegs() : TLegRefs{}, 0);
  list.add(TPlayListEdit::pauseEntry(seconds));
  changed(number, list.count());
}

void TPlaylistEditWiring::btPlaylistDeleteClick() {
  const int number = shownList();
  TPlayList& list = ensureList(number);
  const int row = d.player.page().selectedPlayListRow(number);
  // Rows are 1-based and entries 0-based, and row 0 deletes nothing. The selection is then kept
  // within the list: deleting row 3 of 3 leaves 2 entries and selects row 2, and deleting the only
  // entry selects 0, none.
  if (row >= 1 && row <= list.count()) list.removeAt(row - 1);
  // Save is offered even when nothing was deleted (the header row).
  changed(number, std::min(std::max(row, 1), list.count()));
}

void TPlaylistEditWiring::btPlaylistClearClick() {
  const int number = shownList();
  // List 1 is held by reference and can only be emptied in place, while list 2 is exchanged for a
  // new one, which also covers the case that it did not exist.
  if (number == 1) d.playList.clear();
  else d.playList2 = std::make_unique<TPlayList>();
  changed(number, 0);
}

void TPlaylistEditWiring::btPlaylistShuffleClick() {
  const int number = shownList();
  TPlayList& list = ensureList(number);
  if (list.count() < 2) return;
  TPlayListEdit::shuffle(list, random);
  // Goes past changed() and passes false, so a new order alone is not reported as a change of the
  // list.
  d.player.showList(number, 1, false);
}

// ---- start and play time ---------------------------------------------------------------------

void TPlaylistEditWiring::cbPlayEditChange() {
  TPlayerControls& controls = d.player.controls();
  controls.playEdit = !controls.playEdit;
  d.player.refresh();
  // Switching on fills the time fields from the selected row at once, without waiting for a click.
  // Switching off offers to save, but only while the player tab is active.
  if (controls.playEdit) {
    const int number = shownList();
    playListClicked(number, d.player.page().selectedPlayListRow(number));
  } else if (d.playerTabActive && d.playerTabActive()) {
    d.context.questions.showQuestion(translation::get(3003, "Should I save the playlist?"), 6, 0);
  }
}

void TPlaylistEditWiring::playListClicked(int number, int row) {
  if (!d.player.controls().playEdit) return;
  const TPlayList* list = d.player.list(number);
  // Row 0, a row past the end or a missing list leaves the time fields as they are.
  if (!list || row < 1 || row > list->count()) return;
  const TPlayEntry& entry = *(*list)[row - 1];
  d.player.page().setTimeText("teStartPos", TStringUtils::getDurationStr(entry.startPos, false, true, true));
  d.player.page().setTimeText("teDuration", TStringUtils::getDurationStr(entry.duration, false, true, true));
}

bool TPlaylistEditWiring::saveStartPosDurationChange() {
  const int number = shownList();
  TPlayList* list = d.player.list(number);
  if (!list) return false;
  TPlayerPage& page = d.player.page();
  int row = page.selectedPlayListRow(number);
  // With a single entry no selection is needed, as the times can only belong to that one.
  if (row == 0 && list->count() == 1) row = 1;
  if (row < 1 || row > list->count()) return false;
  mlog::info("saveStartPosDurationChange " + QString(number == 2 ? "True" : "False") + " " +
             (number == 2 ? "sgPlayList2" : "sgPlayList") + " " + QString::number(row - 1) + " " +
             QString::number(list->count()));
  TPlayEntry& entry = *(*list)[row - 1];
  double start = 0;
  double duration = 0;
  // Both texts are read before the entry is touched, so one unreadable time leaves the old start
  // and duration in place.
  try {
    start = TStringUtils::timeEditToDouble(page.timeText("teStartPos"));
    duration = TStringUtils::timeEditToDouble(page.timeText("teDuration"));
  } catch (const std::exception& e) {
    d.context.questions.showInfo(QString::fromUtf8(e.what()), TInfoType::error);
    return false;
  }
  const TTimeCheck check = TPlayListEdit::checkTimes(start, duration, entry.maxDuration);
  if (!check.ok) {
    // A negative correctedStart means there is no proposal. Otherwise the field gets the corrected
    // start, but the entry stays unchanged until the fields are read again.
    if (check.correctedStart >= 0)
      page.setTimeText("teStartPos", TStringUtils::getDurationStr(check.correctedStart, false, false, false));
    d.context.questions.showInfo(check.error, TInfoType::error);
    return false;
  }
  entry.startPos = start;
  entry.duration = duration;
  changed(number, row);
  return true;
}

// ---- opening ---------------------------------------------------------------------------------

void TPlaylistEditWiring::btPlayListOpenClick() {
  // Only asks for the file; openExercisePlayList reads it when the panel reports code 16.
  d.saveOpen.ShowSaveOpen(TSaveOpenMode::OPENFILE, translation::get(4007, "Open Playlist"),
                          TFileUtils::adjustFilenameToOS(d.context.configList.getStringValue(
                              "MyMediaDirectory", "", true)),
                          "", "*.sptp", 16, 0);
}

void TPlaylistEditWiring::openExercisePlayList(const QString& filename) {
  // Checked before anything is touched: an empty name or a file that is gone leaves the current
  // lists and playListFilename alone.
  if (filename.isEmpty() || !QFileInfo::exists(filename)) return;
  playListFilename = filename;
  // The players are reset while the entries still exist; the next lines empty or replace both
  // lists.
  if (d.resetPlayers) d.resetPlayers();
  d.playList.clear();
  const TLibrarySettings& s = d.library.settings();
  // open() fills list 1 itself and returns list 2, which may be null. The empty list made below
  // lets the code after it use list 2 without a test.
  d.playList2 = d.playList.open(filename, s.appPath, s.appPathRef, s.externalDevice1,
                                s.externalDevice2, s.language);
  if (!d.playList2) d.playList2 = std::make_unique<TPlayList>();
  if (d.library.suppressAudio) d.playList.clear();
  if (d.library.suppressVideo) d.playList2->clear();
  // A read message does not end the opening: whatever is in the lists is still shown below.
  if (!d.playList.readResult.isEmpty())
    d.context.questions.showInfo(d.playList.readResult, TInfoType::error);
  d.player.displayPlayList();
}

void TPlaylistEditWiring::createMetronomePlayList() {
  TExercise* exercise = d.loader.exercise();
  if (!exercise) return;
  TPlayListFill::createMetronomeEntries(d.playList, exercise->getAllLegs(), dataRoot());
  d.player.displayPlayList();
}

void TPlaylistEditWiring::addWarmUpCoolDown(bool warmUp, bool coolDown) {
  TExercise* exercise = d.loader.exercise();
  if (!exercise) return;
  // A skip number of 0 or more moves up by one for the warm-up, so 4 becomes 5. A negative one
  // stays as it is.
  if (warmUp && d.loader.skipCurSeqNr >= 0) {
    ++d.loader.skipCurSeqNr;
    mlog::info("set skipCurSeqNr to (addWarmUp) " + QString::number(d.loader.skipCurSeqNr));
  }
  const bool listsChanged = TWarmUpCoolDown::addWarmUpCoolDown(
      *exercise, warmUp, coolDown, d.library.settings().myExerciseDirectory, saver_,
      {&d.playList, d.playList2.get(), &d.player.library().playfileList}, random);
  // The workout is drawn again in any case, the playlist grids only when the call reports that the
  // lists changed.
  if (d.redrawWorkout) d.redrawWorkout();
  if (listsChanged) d.player.displayPlayList();
}

// ---- saving ----------------------------------------------------------------------------------

bool TPlaylistEditWiring::writePlayLists(const QString& filename) {
  const TLibrarySettings& s = d.library.settings();
  // Both lists go into one file, with list 2 passed as a pointer that may be null. An exception
  // becomes a message and false, and the callers then stop before they take over the new file
  // name.
  try {
    d.playList.saveAs(filename, s.appPath, s.appPathRef, s.externalDevice1, s.externalDevice2,
                      d.playList2.get());
    return true;
  } catch (const std::exception& e) {
    mlog::error("Can´t save playlist " + filename + ": " + QString::fromUtf8(e.what()));
    const TExercise* exercise = d.loader.exercise();
    d.context.questions.showInfo(translation::get(2091, "Can´t save playlist") + " " +
                                     (exercise ? exercise->filename : filename) + " " +
                                     translation::get(2092, "."),
                                 TInfoType::error);
    return false;
  }
}

bool TPlaylistEditWiring::saveEditorPlaylists(TExercise& exercise) {
  // True means that nothing failed, which includes having nothing to write: no entries, or a
  // workout without a file.
  const bool anyEntries = d.playList.count() > 0 || (d.playList2 && d.playList2->count() > 0);
  if (!anyEntries || exercise.filename.isEmpty()) return true;
  TPlayListEdit::setContains(d.playList, d.playList2.get(), &exercise);
  QString file = exercise.filename;
  // The playlist goes beside the workout under the same name without asking: "Tour.sptx" gives
  // "Tour.sptp", and a name without the suffix just gets ".sptp" added.
  if (file.endsWith(".sptx", Qt::CaseInsensitive)) file.chop(5);
  file += ".sptp";
  if (!writePlayLists(file)) return false;
  mlog::info("Editor playlists saved to " + file);
  playListFilename = file;
  // The workout keeps the bare file name, while playListFilename holds the whole path.
  exercise.playlist = TFileUtils::removePath(file);
  return true;
}

void TPlaylistEditWiring::btPlayListSaveClick(const QString& sender) {
  TExercise* exercise = d.loader.exercise();
  // The editor's Save writes straight to the known files only for a workout outside the program's
  // own exercises. For a built-in one it turns into a Save As, so saveAs is true and editorSave
  // false.
  const bool editorSave = sender == "btEditorSave" && !inBuiltInExercises(exercise ? exercise->filename : QString());
  const bool saveAs = sender == "btEditorSaveAs" || (sender == "btEditorSave" && !editorSave);
  TExerciseLibrary& library = d.library;
  // A suppressed list was emptied when the workout was opened, so the editor's plain Save would
  // write the workout without it. That is refused; for the other senders the flags are dropped and
  // saving goes on.
  if (library.suppressAudio || library.suppressVideo) {
    if (sender == "btEditorSave") {
      const bool both = library.suppressAudio && library.suppressVideo;
      const QString base = "You have to store the workout with a different name to avoid to overwrite the version with ";
      const QString text = both ? translation::get(2314, base + "music+video.")
                           : library.suppressAudio ? translation::get(2312, base + "music.")
                                                   : translation::get(2313, base + "video.");
      d.context.questions.showInfo(text, TInfoType::information);
      return;
    }
    library.suppressAudio = library.suppressVideo = false;
  }
  TPlayListEdit::setContains(d.playList, d.playList2.get(), exercise);
  // While times are being edited, Save takes the two time fields into the selected entry and
  // writes no file.
  if (sender == "btPlayListSave" && d.player.controls().playEdit) {
    saveStartPosDurationChange();
    return;
  }
  const bool anyEntries = d.playList.count() > 0 || (d.playList2 && d.playList2->count() > 0);
  if (anyEntries) {
    // Only an editor Save with a known playlist file writes at once. In the other cases the panel
    // is opened and the method ends; playlistsSaved or playlistsNotSaved carries on from the
    // answer.
    if (!editorSave || playListFilename.isEmpty()) {
      const int code = saveAs ? 26 : 9;
      const QString title = translation::get(4008, "Save Playlist");
      if (!playListFilename.isEmpty() && !inBuiltInExercises(playListFilename)) {
        d.saveOpen.ShowSaveOpen(TSaveOpenMode::SAVEFILE, title, TFileUtils::getPath(playListFilename),
                                TFileUtils::removePath(playListFilename), "*.sptp", code, code);
        return;
      }
      QString name = exercise ? TStringUtils::getStringForFilename(exercise->name) : QString();
      if (name.isEmpty()) name = translation::get(1802, "New workout");
      playListFilename = name + ".sptp";
      // A workout with a file of its own gets its playlist proposed beside it: "Tour.sptx"
      // proposes "Tour.sptp" in the same folder. Otherwise the rider's exercise folder is
      // proposed.
      if (exercise && !exercise->filename.isEmpty() && !inBuiltInExercises(exercise->filename)) {
        const QString proposed = QString(exercise->filename).replace(".sptx", ".sptp", Qt::CaseInsensitive);
        d.saveOpen.ShowSaveOpen(TSaveOpenMode::SAVEFILE, title, TFileUtils::getPath(proposed),
                                TFileUtils::removePath(proposed), "*.sptp", 9, 9);
      } else {
        const QString own = library.settings().myExerciseDirectory;
        TFileUtils::checkDirSequence(own);
        d.saveOpen.ShowSaveOpen(TSaveOpenMode::SAVEFILE, title, own, playListFilename, "*.sptp", 9, 9);
      }
      return;
    }
    if (!writePlayLists(playListFilename)) return;
    if (exercise) {
      exercise->playlist = playListFilename;
      // A workout that had no file takes the playlist's folder and name, so the step below need
      // not ask for a place unless this is a Save As.
      if (exercise->filename.isEmpty()) exercise->filename = sptpToSptx(playListFilename);
    }
  } else {
    // Without entries the workout must not go on naming a playlist, so both references are
    // cleared; no file is deleted here.
    playListFilename.clear();
    if (exercise) exercise->playlist.clear();
  }
  if (!exercise) return;
  // Reached only when the panel was not opened for the playlists. A Save As or a workout without a
  // file asks for a place, and the editor's Save writes over the existing file.
  if (saveAs || exercise->filename.isEmpty()) {
    askWorkoutPlace(saveAs);
  } else if (editorSave) {
    saver_.saveExercise(*exercise, TFileUtils::removePath(exercise->filename),
                        TFileUtils::getPath(exercise->filename), false, saveAs);
  }
}

void TPlaylistEditWiring::askWorkoutPlace(bool saveAs) {
  TExercise* exercise = d.loader.exercise();
  if (!exercise) return;
  const QString title = translation::get(4003, "Save Workout");
  // A built-in workout keeps its file name but is proposed in the rider's own folder. One without
  // a file is named after the workout, or "New workout.sptx" (translated) when that name is empty
  // too.
  if (exercise->filename.isEmpty() || inBuiltInExercises(exercise->filename)) {
    QString name = TFileUtils::removePath(exercise->filename);
    if (name.isEmpty()) {
      name = TStringUtils::getStringForFilename(exercise->name);
      if (name.isEmpty()) name = translation::get(1802, "New workout");
      name += ".sptx";
    }
    const QString own = d.library.settings().myExerciseDirectory;
    TFileUtils::checkDirSequence(own);
    d.saveOpen.ShowSaveOpen(TSaveOpenMode::SAVEFILE, title, own, name, "*.sptx", 10, 10);
    return;
  }
  const int code = saveAs ? 27 : 10;
  d.saveOpen.ShowSaveOpen(TSaveOpenMode::SAVEFILE, title, TFileUtils::getPath(exercise->filename),
                          TFileUtils::removePath(exercise->filename), "*.sptx", code, code);
}

void TPlaylistEditWiring::playlistsSaved(int code, const QString& folder, const QString& typed) {
  const QString name = withSuffix(typed, ".sptp");
  const QString file = TFileUtils::adjustDir(folder) + name;
  // On failure playListFilename, the workout and the Save button stay as they were.
  if (!writePlayLists(file)) return;
  playListFilename = file;
  d.player.page().setSaveEnabled(false);
  TExercise* exercise = d.loader.exercise();
  if (!exercise) {
    if (d.refreshPlayerTab) d.refreshPlayerTab();
    return;
  }
  // Kept because the next line overwrites it; the comparison below needs the old value to tell
  // whether the playlist has moved.
  const QString previous = exercise->playlist;
  exercise->playlist = file;
  const QString freeMedia = QDir::cleanPath(dataRoot() + "/downloads/exercises/freeMedia");
  // When the playlist was saved into the free media while the workout lies in the rider's folder,
  // the workout's file name is dropped, so the step below places it beside the playlist.
  if (code == 9 && TFileUtils::isInsideFolders(file, {freeMedia}) &&
      exercise->filename.contains(d.library.settings().myExerciseDirectory))
    exercise->filename.clear();
  // The program's own workouts are never written: theirs goes beside the playlist.
  if (inBuiltInExercises(exercise->filename)) exercise->filename.clear();
  // With a file name left, the workout keeps its folder and takes the playlist's new name:
  // "Old.sptx" saved with "Tour.sptp" becomes "Tour.sptx" where "Old.sptx" was. Without one it
  // goes into the folder just chosen.
  if (file != previous || exercise->filename.isEmpty()) {
    if (!exercise->filename.isEmpty())
      exercise->filename = TFileUtils::getPath(exercise->filename) + sptpToSptx(name);
    else
      exercise->filename = code == 9 ? sptpToSptx(file) : TFileUtils::adjustDir(folder) + sptpToSptx(name);
  }
  // exercise->filename already holds the proposed place, but the workout is written only when the
  // panel reports 10 or 27.
  d.saveOpen.ShowSaveOpen(TSaveOpenMode::SAVEFILE, translation::get(4003, "Save Workout"),
                          TFileUtils::getPath(exercise->filename),
                          TFileUtils::removePath(exercise->filename), "*.sptx",
                          code == 9 ? 10 : 27, 0);
}

void TPlaylistEditWiring::playlistsNotSaved(int code) {
  TExercise* exercise = d.loader.exercise();
  if (!exercise) return;
  // A workout that has a file needs nothing more after the cancel. One without is still asked for
  // its place, starting in the playlist's folder with no name proposed.
  if (!exercise->filename.isEmpty()) {
    if (d.refreshPlayerTab) d.refreshPlayerTab();
    return;
  }
  const int next = code == 9 ? 10 : 27;
  d.saveOpen.ShowSaveOpen(TSaveOpenMode::SAVEFILE, translation::get(4003, "Save Workout"),
                          TFileUtils::getPath(playListFilename), "", "*.sptx", next, next);
}

void TPlaylistEditWiring::workoutSaved(int code, const QString& folder, const QString& typed) {
  TExercise* exercise = d.loader.exercise();
  if (!exercise) return;
  const QString name = withSuffix(typed, ".sptx");
  const QString sport = d.riderType ? d.riderType() : QString();
  // The first active rider's sport replaces the workout's own; with no rider active the workout
  // keeps what it had.
  if (!sport.isEmpty()) exercise->sportType = sport;
  const QString unnamed = translation::get(1802, "New workout (please change this name)");
  // The name shown is the workout's own (there is no editor field holding
  // another): a new file name names the workout.
  if (name != TFileUtils::removePath(exercise->filename) || exercise->name == unnamed) {
    // The workout's name comes from the file name without underscores and suffix: "My_Tour.sptx"
    // becomes "MyTour.sptx" and then "MyTour".
    QString plain = name;
    plain.remove(u'_');
    const int at = int(plain.indexOf(".sptx", 0, Qt::CaseInsensitive));
    if (at >= 0) plain.remove(at, 5);
    exercise->name = plain;
  }
  // Codes 10 and 27 end the same way, as the place has been chosen by now.
  Q_UNUSED(code);
  // If the saving fails, the Save button keeps its state and the tab is not refreshed.
  if (!saver_.saveExercise(*exercise, name, folder, true, true)) return;
  d.player.page().setSaveEnabled(false);
  if (d.playerTabActive && d.playerTabActive() && d.refreshPlayerTab) d.refreshPlayerTab();
}
