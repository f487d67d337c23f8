/*
 * Joins the player page to the media player, the play-files library, the playlists and the page
 * layout. The constructor builds library, controls and page in that order and hands each a set of
 * callbacks; user actions come in through the page's handlers, playback events through the media
 * wiring's page hooks, and both end in calls on the controls, the player or the page. Geometry
 * takes its own path: relayout asks the media wiring to place its panel, and the videoArea hook
 * answers with layoutPage, which sets visibilities and rectangles in the store and commits them.
 * The callbacks share the chosen list, the page size and the fold flags, so these have to be set
 * before a layout runs.
 */
#include "app/program/player_page_wiring.h"

#include "app/layout/main_layout.h"
#include "app/layout/media_pages_layout.h"
#include "app/layout/player_page_layout.h"
#include "app/layout/resize_chain.h"
#include "app/shell/my_menu_item_list.h"
#include "ui/default_font.h"
#include "ui/geometry_adapter.h"
#include "app/library/save_open_panel.h"
#include "app/program/media_wiring.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_context.h"
#include "media/media_center.h"
#include "media/media_duration.h"
#include "media/play_list.h"
#include "media/playlist_grid_rows.h"
#include "media/playlist_player.h"
#include "media/views/media_control.h"
#include "media/views/player_page.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

// Seconds of a media file for the play-files library; runs on its worker.
double measurePlayFile(const QString& file) {
  try {
    // Audio files are tried with mpegSeconds first. A result of 0 or less is not final: the file
    // then goes through the same probe as the others.
    if (TFileUtils::isAudio(file)) {
      const int seconds = TMediaDuration::mpegSeconds(file);
      if (seconds > 0) return seconds;
    }
    const double seconds = TMediaDuration::probeSeconds(file);
    // The answer -1 means that no duration was found, so callers never see 0 as a length. A
    // standard exception ends in the same -1 after a log line and so does not leave the worker's
    // call.
    return seconds > 0 ? seconds : -1;
  } catch (const std::exception& e) {
    mlog::info("getDuration: " + file + ": " + QString::fromUtf8(e.what()));
    return -1;
  }
}

bool controlHeld() {
  return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

// Blank lines are dropped, but the lines kept are not trimmed, so their indentation survives. A
// file of blank lines only gives an empty list, which mediaStarted treats like a file without
// text.
QStringList playerTextLines(const QString& file) {
  QStringList lines;
  for (const QString& line : TFileUtils::readFileUTF8Safe(file))
    if (!line.trimmed().isEmpty()) lines.append(line);
  return lines;
}

}  // namespace

// The order of the steps matters: the controls exist before the page whose handlers call them, and
// the page exists before wirePlayback and displayPlayList, which use it without a check. The many
// callbacks capture this or references into d, so the object has to stay at its address.
TPlayerPageWiring::TPlayerPageWiring(TDeps deps) : d(std::move(deps)) {
  TShellContext& c = d.context;
  TPlayFilesPorts files;
  // The settings are put together anew at each call, so a changed media folder, device or window
  // width counts from the next call on without wiring the library again.
  files.settings = [this, &c] {
    TPlayFilesSettings s;
    s.programDataDirectory =
        c.folders.programDataDirectory.isEmpty() ? c.folders.appPathRef : c.folders.programDataDirectory;
    s.myMediaDirectory =
        TFileUtils::adjustFilenameToOS(c.configList.getStringValue("MyMediaDirectory", "", true));
    s.externalDevice1 = c.storage.externalDevice1;
    s.externalDevice2 = c.storage.externalDevice2;
    s.riderType = d.riderType ? d.riderType() : QString();
    s.narrowWindow = narrowWindow();
    return s;
  };
  files.knownMediaFile = [&c] { return c.folders.appPathRef + "Spindora.sptf"; };
  files.measure = measurePlayFile;
  files.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  // This port may fire while the constructor still runs; showPlayFiles returns at once as long as
  // there is no page.
  files.rowsChanged = [this] { showPlayFiles(); };
  files.addVideoInfoToAll = [this](TPlayList& list) {
    if (videoInfoToAll) videoInfoToAll(list);
  };
  files.durationsChanged = [this](const std::vector<int>& rows) {
    if (page_) page_->updatePlayFileDurations(library_->rows, rows);
  };
  // Measuring every play file shows its row in the caption until it ends.
  files.measuringRow = [this](int row) {
    // Rows count from 0 and the caption from 1: row 0 of 12 rows shows as "1-12".
    d.layout.caption().setFormCaption(QString::number(row + 1) + "-" +
                                      QString::number(library_->rows.size()));
  };
  // Ends what readAllPlayFileDurations began: the caption saved there comes back and the busy
  // state is taken off.
  files.allMeasured = [this] {
    d.layout.caption().setFormCaption(captionBeforeMeasuring_);
    if (busy) busy(false);
  };
  library_ = std::make_unique<TPlayFilesLibrary>(std::move(files));
  wireControls();

  TPlayerPageHandlers h;
  h.clicked = [this](const QString& control) { clicked(control); };
  h.volumeChanged = [this](int percent) { controls_->tbPlayVolumeValueChanged(percent); };
  h.listChosen = [this](int list) { chooseList(list); };
  // The list is chosen before the edit hook runs, so the hook finds shownList already on the list
  // that was clicked.
  h.playListClicked = [this](int list, int row) {
    chooseList(list);
    if (editHooks.playListClicked) editHooks.playListClicked(list, row);
  };
  h.timeEdited = [this](const QString& edit) {
    if (editHooks.timeEdited) editHooks.timeEdited(edit);
  };
  h.playListDoubleClicked = [this](int list, int row) { playListDoubleClicked(list, row); };
  h.playListRowDragged = [this](int list, int from, int to) { rowDragged(list, from, to); };
  h.playFileDoubleClicked = [this](int row) {
    if (editHooks.playFileDoubleClicked) editHooks.playFileDoubleClicked(row);
  };
  h.playFilesPopupClicked = [this](int item, int row) { playFilesPopupClick(item, row); };
  // The design is seeded into the store before the page is constructed with that same store.
  TPlayerPageDesign::seed(d.layout.store());
  page_ = std::make_unique<TPlayerPage>(d.media.playerPage(), d.layout.store(),
                                        d.layout.adapter(), std::move(h));
  makePlayerLayout();
  wirePlayback();
  // The dialog's answers are told apart by number: 17 and 18 carry a replaced file for list 1 and
  // list 2, 6 a chosen media folder. The same numbers are passed to ShowSaveOpen below and cleared
  // in the destructor, so the three places have to change together.
  if (d.saveOpen) {
    for (int number = 1; number <= 2; ++number)
      d.saveOpen->setOk(16 + number, [this, number](const QString& folder, const QString& name) {
        replaceMissingFile(number, folder, name);
      });
    // The chosen media folder fills the play-files list.
    d.saveOpen->setOk(6, [this](const QString& folder, const QString&) { readMediaFolder(folder); });
  }
  // The volume is read from the media center before the display is updated, so the controls start
  // from the player's real value.
  controls_->lastVolume = d.media.center().getVolume();
  controls_->updateVolumeDisplay();
  controls_->showPlayerStopped();
  displayPlayList();
}

// Takes back the callbacks that were left with longer-lived objects: the layout chain, the open
// dialog and the media wiring. Each of them captured this and would otherwise call into a
// destroyed object. Measuring is cancelled for the same reason, since its ports point here too.
TPlayerPageWiring::~TPlayerPageWiring() {
  d.layout.chain().setPageRoutine(TLayoutPage::player, {});
  if (d.saveOpen) {
    d.saveOpen->setOk(6, {});
    d.saveOpen->setOk(17, {});
    d.saveOpen->setOk(18, {});
  }
  library_->cancelMeasuring();
  TMediaWiring::TPageHooks none;
  d.media.pageHooks = none;
}

// Every number other than 1 means the second list, which may not exist, so the result can be null
// for 2 and is never null for 1.
TPlayList* TPlayerPageWiring::list(int number) const {
  return number == 1 ? &d.playList : d.playList2.get();
}

// Item 3 stops the preview and needs no row, so it is handled before the row check. Item 0
// previews the file; the other items add it, with item 2 passed on as true. The log shows the row
// counted from 1, while the parameter counts from 0.
void TPlayerPageWiring::playFilesPopupClick(int item, int row) {
  mlog::info("playFilesPopupClick " + QString::number(item) + " " + QString::number(row + 1));
  if (item == 3) {
    d.media.stopPreview();
    return;
  }
  const auto& rows = library_->rows;
  if (row < 0 || row >= int(rows.size())) return;
  const QString file = rows[size_t(row)].cells[TPlayFileRow::filename];
  if (file.isEmpty()) return;
  if (item == 0) d.media.previewPlayFile(file);
  else if (editHooks.addPlayFile) editHooks.addPlayFile(file, item == 2);
}

// The center and the player are captured by reference and have to outlive the controls. The page
// does not exist yet when this runs: the changed port copes through the check in render, but
// showNotice needs the page and may only be called once it is built.
void TPlayerPageWiring::wireControls() {
  TShellContext& c = d.context;
  TMyMediaCenter& center = d.media.center();
  TPlaylistPlayer& player = d.media.player();
  TPlayerControlsPorts p;
  p.playerVolume = [&center] { return center.getVolume(); };
  p.setPlayerVolume = [&center](double volume) { center.setVideoVolume(volume); };
  p.allowAudioDeviceChange = [&center] { return center.getAudioDeviceNameList().size() > 1; };
  p.videoPlayerState = [&center] { return center.videoPlayerState(); };
  p.setUpVideoPlayer = [&center] { return center.checkForPlayerVideo(); };
  p.nextAudioDevice = [&center] { return center.nextAudioDevice(); };
  // The notice gets a deadline on the media clock: 5 seconds shown at 20000 ms end at 25000.
  // Nothing fires at that time; the next position report after it hides the memo.
  p.showNotice = [this](const QString& text, int seconds) {
    page_->showMemo(text, 18);
    memoUntilMs_ = d.media.nowMs() + seconds * 1000;
  };
  p.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  p.showQuestion = [&c](const QString& text, int yes, int no) {
    c.questions.showQuestion(text, yes, no);
  };
  p.listCount = [this](int number) { return list(number) ? list(number)->count() : 0; };
  p.playlistsDeactivated = [&player] { return player.playlistsDeactivated; };
  p.setPlaylistsDeactivated = [&player](bool off) { player.playlistsDeactivated = off; };
  p.syncExercise = [this] { d.media.syncPlayListsToExerciseTime(); };
  p.allFunctionalities = [] { return true; };
  p.inFullscreen = [this] { return d.layout.screenViews().viewFlags().inFullscreenMode; };
  p.confirmGPXJump = d.confirmGPXJump;
  p.enabledWardButtons = d.enabledWardButtons;
  // A step gives the player a direction and -1 as the second argument. A double click does it the
  // other way round, with -1 as the direction and the entry's index second.
  p.playStep = [this, &player](bool list2, int direction) {
    if (list2) player.playMedia2(direction, -1, 0, true, true, false, d.media.nowMs());
    else player.playMedia(direction, -1, 0, true, true, false, d.media.nowMs());
  };
  // The player returns no position when there is nothing to follow; only a real one is passed on,
  // and only if a followMedia callback was supplied.
  p.syncMedia = [this, &player] {
    const std::optional<double> position = player.syncMedia(controls_->shownList, d.media.nowMs());
    if (position && d.followMedia) d.followMedia(*position);
  };
  p.changed = [this] { render(); };
  controls_ = std::make_unique<TPlayerControls>(std::move(p));
}

// Fills the media wiring's page hooks, which use the page, the controls and the library without
// checks, so all three must exist. The relayout at the end runs once the videoArea hook is in
// place.
void TPlayerPageWiring::wirePlayback() {
  TMediaWiring::TPageHooks& hooks = d.media.pageHooks;
  hooks.stopPlayEnabled = [this](bool enabled) { page_->setStopPlayEnabled(enabled); };
  hooks.showDuration = [this](int number, double duration, bool) {
    // Lists are numbered 1 and 2 but stored at 0 and 1: number 2 goes to slot 1, everything else
    // to slot 0.
    listDuration_[number == 2 ? 1 : 0] = duration;
    TPlaylistPlayer& player = d.media.player();
    const int index = number == 2 ? player.mediaIndex2 : player.mediaIndex;
    if (number == 2) controls_->setStepButtonsList2(index, index >= 0);
    else controls_->setStepButtonsList1(index, index >= 0);
    // The grid shows the entry that plays.
    if (index >= 0) page_->selectPlayListRow(number, index + 1);
    // The duration may be reported more than once for one entry; mediaStarted compares file names
    // and does its work only for a new one.
    mediaStarted(number);
  };
  // Runs for each position report of either list, and also serves as the clock for hiding memos
  // and showing information lines.
  hooks.showPosition = [this](int number, double position, double duration) {
    const int shown = controls_->shownList;
    // Both lists may report, but only the chosen one may move the time display. The remaining time
    // is held at 0: position 62 in a file of 60 seconds shows 0, not -2.
    if (number == shown) {
      page_->setTimes(TStringUtils::getDurationStr(position, true, false, false),
                      TStringUtils::getDurationStr(std::max(0.0, duration - position), true,
                                                   false, false),
                      TStringUtils::getDurationStr(duration, true, false, false), int(position),
                      int(duration));
    }
    const qint64 now = d.media.nowMs();
    // Only a memo with a deadline is hidden here. Lyrics stay until they are toggled off, and a
    // deadline of 0 means that none is pending, which is why it is reset after hiding.
    if (page_->memoVisible() && !controls_->isDisplayedLyrics && memoUntilMs_ > 0 &&
        now > memoUntilMs_) {
      page_->hideMemo();
      memoUntilMs_ = 0;
    }
    // One line of a list's information automatically: list 1 after 10 s, list 2 after 60 s.
    const int k = number == 2 ? 1 : 0;
    if (controls_->mediaTextToDisplay[k] && position >= (k == 1 ? 60 : 10)) showInfo(number);
  };
  hooks.showPlayerState = [this](bool playing) {
    if (playing) controls_->showPlayerPlaying();
    else controls_->showPlayerStopped();
    relayout();
  };
  hooks.knownDuration = [this](const QString& file, int seconds) {
    library_->updateKnownMediaFileDuration(file, seconds);
  };
  // The returned rectangle tells the media wiring where the video panel belongs on the page.
  hooks.videoArea = [this](float width, float height) { return layoutPage(width, height); };
  hooks.listsOpened = [this] { displayPlayList(); };
  relayout();
}

// ---- the controls --------------------------------------------------------------------------

void TPlayerPageWiring::clicked(const QString& control) {
  // Dispatches by the control's object name. Names not known here go to the edit hook, and one the
  // hook does not take, or that finds no hook, is only logged.
  TPlaylistPlayer& player = d.media.player();
  // The test with Ctrl held has to stand before the plain one: both match the play button, and the
  // first match wins. With Ctrl the click measures the play files instead of starting playback.
  if (control == "btPlayerPlay" && controlHeld()) readAllPlayFileDurations();
  else if (control == "btPlayerPlay") player.startPlayer(control);
  else if (control == "btPlayerPause") player.pausePlayer(control);
  else if (control == "btPlayerStepBackward") controls_->playerStepBackward(control);
  else if (control == "btPlayerStepForward") controls_->playerStepForward(control);
  else if (control == "btPlayLMute") controls_->btPlayLMuteClick();
  else if (control == "btPlayLUnmute") controls_->btPlayLUnmuteClick(true);
  else if (control == "btPlayerOpenListFold") {
    controls_->toggleLeft();
    relayout();
  } else if (control == "btPlayPlayListFold") {
    controls_->toggleRight();
    relayout();
  } else if (control == "btPlayer_DisplayAudioInfo") showInfo(1);
  else if (control == "btPlayer_DisplayVideoInfo") showInfo(2);
  else if (control == "btPlayer_DisplayLyrics") toggleLyrics();
  else if (control == "cbSync") player.sync = !player.sync;
  else if (control == "btPlayOpenList") btPlayOpenListClick();
  else if (!editHooks.clicked || !editHooks.clicked(control))
    mlog::info(control + "Click: nothing to do");
}

// The caption is saved only when no run is going on. A second call in the middle of a run would
// otherwise save a progress text such as "3-12", and allMeasured would leave that standing as the
// caption.
void TPlayerPageWiring::readAllPlayFileDurations() {
  if (!library_->measuringAll()) captionBeforeMeasuring_ = d.layout.caption().getFormCaption();
  if (busy) busy(true);
  library_->readAllPlayFileDurations();
}

// Without a configured media folder the downloads folder is offered; an existing one is opened
// directly; a configured one that is not a directory leads to the question whether to create it.
void TPlayerPageWiring::btPlayOpenListClick() {
  TShellContext& c = d.context;
  const QString mine =
      TFileUtils::adjustFilenameToOS(c.configList.getStringValue("MyMediaDirectory", "", true))
          .trimmed();
  if (mine.isEmpty()) openMediaFolder(library_->downloadsMediaFolder());
  else if (QFileInfo(mine).isDir()) openMediaFolder(mine);
  else
    c.questions.showQuestion(translation::get(1008, "MyMedia-Directory") + " " + mine + " " +
                                 translation::get(3004, "does not exists, should I´ve create it?"),
                             12, 12);
}

// Only opens the dialog. The chosen folder arrives later in readMediaFolder, through the handler
// registered for number 6.
void TPlayerPageWiring::openMediaFolder(const QString& folder) {
  if (!d.saveOpen) return;
  d.saveOpen->ShowSaveOpen(TSaveOpenMode::SELECTDIR,
                           translation::get(4000, "Choose a folder to read all media files"),
                           folder, QString(), "*.*", 6, 0);
}

// The rows are recoloured against both playlists before showPlayFiles passes them to the page; the
// other way round the page would get them without that step. The second list may go in as null.
void TPlayerPageWiring::readMediaFolder(const QString& folder) {
  library_->readPlayFilesFromDirectory(folder, QString(), true, true);
  library_->recolorPlayfiles({&d.playList, d.playList2.get()});
  showPlayFiles();
}

// The direction comes from the sender's name: "btPlayerStepBackward" gives -1, any name without
// "Backward" gives 1. A confirmed step records the answer in modalResultGiven first and goes
// straight to doPlayerStep, while an unconfirmed one takes the same way as a click on the button.
void TPlayerPageWiring::playerStep(const QString& sender, bool confirmed) {
  const int direction = sender.contains("Backward") ? -1 : 1;
  if (confirmed) {
    controls_->modalResultGiven = 1;
    controls_->doPlayerStep(sender, direction);
  } else if (direction < 0) {
    controls_->playerStepBackward(sender);
  } else {
    controls_->playerStepForward(sender);
  }
}

// Makes a list the one that the time display and the tool buttons follow; the position hook
// compares against shownList. An index below 0 means that nothing of this list plays, which
// disables its step buttons. A missing list counts as 0 entries and a duration of 0. Position and
// remaining time stay blank until the next report.
void TPlayerPageWiring::chooseList(int number) {
  controls_->shownList = number;
  page_->setChosenList(number);
  TPlayList* shown = list(number);
  page_->setToolButtons(shown ? shown->count() : 0);
  TPlaylistPlayer& player = d.media.player();
  const int index = number == 2 ? player.mediaIndex2 : player.mediaIndex;
  if (number == 2) controls_->setStepButtonsList2(index, index >= 0);
  else controls_->setStepButtonsList1(index, index >= 0);
  const double duration = shown ? shown->getDuration() : 0;
  page_->setTimes({}, {}, TStringUtils::getDurationStr(duration, true, false, false), 0,
                  int(duration));
}

// The kind is also the list's number, as the position hook passes it. An empty line leaves a memo
// already on show and its deadline untouched; otherwise showMediaInfo supplies the seconds for the
// new deadline.
void TPlayerPageWiring::showInfo(int kind) {
  const bool list2Video = d.media.player().displayVideo2;
  int seconds = 0;
  const QString line = controls_->showMediaInfo(kind, list2Video, &seconds);
  if (line.isEmpty()) return;
  page_->showMemo(line, 18);
  memoUntilMs_ = d.media.nowMs() + seconds * 1000;
}

// Lyrics use the same memo as notices but set no deadline. The isDisplayedLyrics flag keeps the
// position hook and mediaStarted from hiding them.
void TPlayerPageWiring::toggleLyrics() {
  if (controls_->isDisplayedLyrics) {
    page_->hideMemo();
    controls_->isDisplayedLyrics = false;
    return;
  }
  page_->showMemo(lyricsLines_.join("\n"), 14);
  controls_->isDisplayedLyrics = true;
}

// Does the work due once per started file: tells the program, loads the file's text and, for list
// 1, its lyrics. With no valid index the file name stays empty.
void TPlayerPageWiring::mediaStarted(int number) {
  TPlaylistPlayer& player = d.media.player();
  TPlayList* playing = list(number);
  const int index = number == 2 ? player.mediaIndex2 : player.mediaIndex;
  const QString file = playing && index >= 0 && index < playing->count()
                           ? (*playing)[index]->filename
                           : QString();
  const int k = number == 2 ? 1 : 0;
  if (file == startedFile_[k]) return;
  // The name is remembered for each list even when it is empty. If a list reports no entry in
  // between, the same file started again therefore counts as new.
  startedFile_[k] = file;
  // A file name is only non-empty when the index was inside the list, so testing it first keeps
  // the entry lookup within bounds. Pauses stop here and leave the earlier text in place.
  if (file.isEmpty() || (*playing)[index]->isPause()) return;
  if (mediaFileStarted) mediaFileStarted(file);
  QStringList lines;
  // The candidates are tried in the order given, with EN when no language is set. The first file
  // with a non-blank line wins; one that exists but holds only blank lines does not end the
  // search.
  for (const QString& candidate :
       TPlayerControls::mediaTextCandidates(file, d.context.shell.language.isEmpty()
                                                      ? QString("EN")
                                                      : d.context.shell.language)) {
    if (QFileInfo::exists(candidate)) lines = playerTextLines(candidate);
    if (!lines.isEmpty()) break;
  }
  controls_->setMediaText(number, lines);
  controls_->collectMediaInfo(number,
                              d.context.configList.getBooleanValue("DisplayMediaInfo", true),
                              [](std::vector<int>& indexes) {
                                // Shuffling is handed in as a function, so the controls decide
                                // when it is used and the information lines come in random order.
                                std::shuffle(indexes.begin(), indexes.end(),
                                             *QRandomGenerator::global());
                              });
  // Only list 1 brings lyrics. A memo from the previous file is removed, except when it shows
  // lyrics. The lyrics button needs both lines to show and playlists that are not deactivated;
  // render then carries that to the page.
  if (number == 1) {
    if (page_->memoVisible() && !controls_->isDisplayedLyrics) page_->hideMemo();
    const QString lyrics = TPlayerControls::lyricsFile(file);
    lyricsLines_ = QFileInfo::exists(lyrics) ? playerTextLines(lyrics) : QStringList();
    controls_->lyrics.enabled = !lyricsLines_.isEmpty() && !player.playlistsDeactivated;
    render();
  }
}

// ---- the grids -----------------------------------------------------------------------------

void TPlayerPageWiring::displayPlayList() {
  // Shows both lists from the start, as after opening: it redraws both grids, turns Save off and
  // picks the chosen list anew. For a change to one list, showList is the narrower way, as it
  // keeps the choice and can turn Save on.
  TShellContext& c = d.context;
  TPlayListGridContext context;
  context.externalDevice1 = c.storage.externalDevice1;
  context.externalDevice2 = c.storage.externalDevice2;
  context.fileExists = [](const QString& file) { return QFileInfo::exists(file); };
  const bool narrow = narrowWindow();
  for (int number = 1; number <= 2; ++number) {
    // A missing second list is drawn as an empty one, so its grid does not keep rows of an earlier
    // list.
    static const TPlayList kEmptyPlayList;
    const TPlayList& shown = list(number) ? *list(number) : kEmptyPlayList;
    page_->setZoom(d.layout.scale().zoom());
    page_->showPlayList(number, TPlayListGridRows::rows(shown, context),
                        playListColumns(number), narrow);
  }
  page_->setSaveEnabled(false);
  const bool list2Empty = !d.playList2 || d.playList2->count() == 0;
  // List 2 is chosen only when it has entries and list 1 has none: counts 0 and 3 give list 2,
  // while 0 and 0 or 2 and 3 give list 1.
  chooseList(list2Empty || d.playList.count() > 0 ? 1 : 2);
  library_->recolorPlayfiles({&d.playList, d.playList2.get()});
  showPlayFiles();
  relayout();
}

// Works in logical units first and turns the finished widths into physical pixels at the end,
// because the grid's width in the store is logical too.
std::array<int, TPlayListGridRows::columnCount> TPlayerPageWiring::playListColumns(int number) const {
  const float width = d.layout.store().width(number == 1 ? "sgPlayList" : "sgPlayList2");
  auto widths = TPlayListGridRows::columnWidths(number == 2, false, true, width);
  // A grid the page keeps narrower than its columns: the name gives up what
  // it lacks (down to 50), so the last columns stay in view.
  int used = 30;
  for (int column : widths) used += column;
  // With columns of 400 in a grid of 380.5, used is 430 and the excess 49.5, rounded up to 50: a
  // name column of 200 shrinks to 150. One of 80 stops at 50, and the grid then stays wider than
  // its place.
  if (used > width) {
    int& name = widths[TPlayListGridRows::name];
    name = std::max(50, name - int(std::ceil(used - width)));
  }
  const double zoom = d.layout.scale().zoom();
  for (int& column : widths) column = TGeometryAdapter::physicalExtent(float(column), zoom);
  return widths;
}

// Redraws one list after an edit; a missing list is ignored. A selectRow of 0 or less selects
// nothing, and changed only ever turns Save on: passing false leaves the button as it was.
void TPlayerPageWiring::showList(int number, int selectRow, bool changed) {
  TPlayList* shown = list(number);
  if (!shown) return;
  TPlayListGridContext context;
  context.externalDevice1 = d.context.storage.externalDevice1;
  context.externalDevice2 = d.context.storage.externalDevice2;
  context.fileExists = [](const QString& file) { return QFileInfo::exists(file); };
  const bool narrow = narrowWindow();
  page_->setZoom(d.layout.scale().zoom());
  page_->showPlayList(number, TPlayListGridRows::rows(*shown, context),
                      playListColumns(number), narrow);
  if (selectRow > 0) page_->selectPlayListRow(number, selectRow);
  if (changed) page_->setSaveEnabled(true);
  // The tool buttons belong to the chosen list, so a change to the other one must not touch them.
  if (controls_->shownList == number) page_->setToolButtons(shown->count());
  library_->recolorPlayfiles({&d.playList, d.playList2.get()});
  relayout();
}

// Grid rows count from 1 and entries from 0: row 3 is entry 2. The name is read before the move,
// since afterwards another entry may stand at that index. If moveEntry declines, nothing is
// redrawn and Save stays as it was.
void TPlayerPageWiring::rowDragged(int number, int fromRow, int toRow) {
  TPlayList* moved = list(number);
  if (!moved) return;
  mlog::debug("Drag from " + QString::number(fromRow) + " to " + QString::number(toRow));
  const QString name = fromRow >= 1 && fromRow <= moved->count()
                           ? TPlayListGridRows::nameOf((*moved)[fromRow - 1]->filename, {})
                           : QString();
  if (!TPlayListGridRows::moveEntry(*moved, fromRow, toRow, name)) return;
  TPlayListGridContext context;
  context.externalDevice1 = d.context.storage.externalDevice1;
  context.externalDevice2 = d.context.storage.externalDevice2;
  context.fileExists = [](const QString& file) { return QFileInfo::exists(file); };
  page_->setZoom(d.layout.scale().zoom());
  page_->showPlayList(number, TPlayListGridRows::rows(*moved, context),
                      playListColumns(number), narrowWindow());
  // A drop on row 0 or above selects the first row instead, as entries begin at row 1.
  page_->selectPlayListRow(number, std::max(1, toRow));
  page_->setSaveEnabled(true);
}

// Starts the clicked entry, but first makes sure that no file is missing. If one is, the method
// opens the replace dialog and returns; replaceMissingFile later calls it again with the same row,
// so several missing files are asked for one after another before playback starts.
void TPlayerPageWiring::playListDoubleClicked(int number, int row) {
  // Without a rideRunning callback the click is allowed; with one, it counts only while a ride
  // runs.
  if (d.rideRunning && !d.rideRunning()) return;
  chooseList(number);
  controls_->modalResultGiven = -1;
  if (d.confirmGPXJump && !d.confirmGPXJump(number == 2 ? "sgPlayList2" : "sgPlayList")) return;
  // Names containing "://" are streams or web addresses, which cannot be looked up on disk, so
  // they count as present.
  const auto exists = [](const QString& file) {
    return file.contains("://") || QFileInfo::exists(file);
  };
  for (int l = 1; l <= 2; ++l) {
    // Both lists are checked, whichever was clicked. Without a dialog there is no way to replace a
    // file, so the check is skipped and playback starts directly.
    if (!list(l) || !d.saveOpen) continue;
    const int missing = TPlayListGridRows::findMissing(*list(l), exists);
    if (missing < 0) continue;
    // The click is remembered apart from the missing entry, because they may lie in different
    // lists: the grid and row say what to play later, the index says which entry to change, and
    // that entry's list is carried by the 17 or 18.
    replaceGrid_ = number;
    replaceRow_ = row;
    replaceIndex_ = missing;
    const QString old = (*list(l))[missing]->filename;
    QString folder = TFileUtils::getPath(old);
    // The dialog starts in the old file's folder while that still exists, otherwise in the
    // configured media folder.
    if (!QFileInfo(folder).isDir())
      folder = TFileUtils::adjustDir(TFileUtils::adjustFilenameToOS(
          d.context.configList.getStringValue("MyMediaDirectory", "", true)));
    d.saveOpen->ShowSaveOpen(TSaveOpenMode::SELECTFILE,
                             translation::get(4004, "Replace file") + " " + old, folder,
                             TPlayFilesLibrary::bareName(old), "*." + TFileUtils::getSuffix(old),
                             l == 1 ? 17 : 18, 0);
    return;
  }
  TPlaylistPlayer& player = d.media.player();
  controls_->showPlayerPlaying();
  // The clicked grid row becomes an entry index: row 1 starts entry 0.
  if (number == 2) player.playMedia2(-1, row - 1, 0, true, true, true, d.media.nowMs());
  else player.playMedia(-1, row - 1, 0, true, true, true, d.media.nowMs());
  player.setPlayerTimerEnabled(true);
}

void TPlayerPageWiring::replaceMissingFile(int number, const QString& folder,
                                           const QString& name) {
  TPlayList* changed = list(number);
  // The list may have changed while the dialog was open, so the remembered index is checked again.
  // It is set to -1 after use, so a second answer without a new search changes nothing.
  if (!changed || replaceIndex_ < 0 || replaceIndex_ >= changed->count()) return;
  (*changed)[replaceIndex_]->filename = TFileUtils::adjustDir(folder) + name;
  replaceIndex_ = -1;
  const QString file = d.playlistFile ? d.playlistFile() : QString();
  // Without a playlist file the replacement lives in memory only. The save always goes through
  // list 1 with list 2 as a companion, whichever of them changed.
  if (!file.isEmpty()) {
    TShellContext& c = d.context;
    try {
      d.playList.saveAs(file, c.folders.appPath, c.folders.programDataDirectory,
                        c.storage.externalDevice1, c.storage.externalDevice2, d.playList2.get());
    } catch (const std::exception& e) {
      mlog::error("Can´t save playlist " + file + ": " + QString::fromUtf8(e.what()));
      // A failed save is reported but does not stop the rest: the new file name is already in the
      // list, and playback can go on with it.
      c.questions.showInfo(QString::fromUtf8(e.what()), TInfoType::error);
    }
  }
  displayPlayList();
  d.media.player().mapPlayListToLegs();
  // Repeats the remembered double click with its checks, which either finds the next missing file
  // or starts playing.
  playListDoubleClicked(replaceGrid_, replaceRow_);
}

void TPlayerPageWiring::showPlayFiles() {
  if (!page_) return;
  page_->setZoom(d.layout.scale().zoom());
  // The narrow display is asked for only when there are rows; an empty grid keeps the normal one.
  page_->showPlayFiles(library_->rows, library_->rows.size() > 0 && narrowWindow());
}

// ---- the program ---------------------------------------------------------------------------

void TPlayerPageWiring::firstActivation() {
  library_->readKnownMediaFiles();
  readPlayFiles();
}

void TPlayerPageWiring::readPlayFiles() {
  library_->readPlayFiles();
  library_->recolorPlayfiles({&d.playList, d.playList2.get()});
  showPlayFiles();
}

// Measuring is cancelled before writing, so that no further durations come in while the known
// files are written.
void TPlayerPageWiring::writeKnownMediaFiles() {
  library_->cancelMeasuring();
  library_->writeKnownMediaFiles();
}

int TPlayerPageWiring::volumePercent() const { return controls_->sliderPercent; }

void TPlayerPageWiring::setVolumePercent(int percent) {
  controls_->tbPlayVolumeValueChanged(percent);
}

bool TPlayerPageWiring::showsMedia() const {
  const TPlaylistPlayer& player = d.media.player();
  return player.displayAudio || player.displayVideo;
}

// The controls call this after each change, possibly before the page exists, hence the first
// check.
void TPlayerPageWiring::render() {
  if (!page_) return;
  page_->render(*controls_);
  page_->setSyncChecked(d.media.player().sync);
  // A fold of the playlists changes the page: laid out again.
  if (followPlayList1()) {
    // The new layout covers what the rest of this method would do. It cannot go round in circles:
    // followPlayList1 answers true only when it has just changed the fold, and false on the next
    // call with the same entries.
    relayout();
    return;
  }
  // The page's rules decide what of the media's state shows; an unchanged
  // state touches no widget.
  if (layout_) updatePlayerControls();
  d.layout.commit();
}

// The page's rules, then the filters over the play files: every run gives
// the places of the last one at the same size.
void TPlayerPageWiring::updatePlayerControls() {
  layout_->updatePlayerControls();
  layout_->placePlayerExtras();
}

// The layout is not run directly: the media wiring has to know the resulting video rectangle, and
// it reaches layoutPage through the videoArea hook.
void TPlayerPageWiring::relayout() { d.media.placePanel(); }

// The lists' small font is for a window below 1400 logical.
bool TPlayerPageWiring::narrowWindow() const {
  const float width = d.layout.store().width("tcMain");
  // A width of 0 means that the window has no size yet and does not count as narrow. The limit
  // itself is excluded: 1399 is narrow, 1400 is not.
  return width > 0 && width < 1400;
}

// ---- the page's layout ---------------------------------------------------------------------

void TPlayerPageWiring::makePlayerLayout() {
  // Builds the containers, then the ports through which the layout asks for state, then registers
  // the page in the resize chain. The ports are read at layout time, so they see the current fold,
  // lists and page size, not those of construction.
  TGeometryStore& store = d.layout.store();
  TGeometryAdapter& adapter = d.layout.adapter();
  QWidget* page = d.media.playerPage();
  // The page's rectangle holds the controls and the video panel (which
  // moves to the second screen from there and back).
  rPlayer_ = new QWidget(page);
  rPlayer_->setObjectName("rPlayer");
  // Lowered beneath its siblings, so that this later-made container does not cover what already
  // stands on the page.
  rPlayer_->lower();
  adapter.bind("rPlayer", rPlayer_);
  rSound_ = new QWidget(rPlayer_);
  rSound_->setObjectName("rSound");
  adapter.bind("rSound", rSound_);
  store.setParent("rSound", "rPlayer");
  for (const char* filter : {"cbPlayFilesName", "cbPlayFilesGroup", "cbPlayFilesBPM"})
    store.setParent(filter, "rPlayer");
  // The volume's percentage stands beside the bar (the layout gives it its
  // band); clicks on it go through.
  store.setParent("lPlayVolume", "rSound");
  if (QWidget* label = adapter.widget("lPlayVolume"))
    label->setAttribute(Qt::WA_TransparentForMouseEvents);

  TPlayerPageLayoutPorts p;
  p.xwidth = [this] { return d.layout.scale().getXWidth(); };
  // The page is the tab control's page: its logical size is the tab
  // control's width and the usable page height.
  p.tabControlWidth = [this] { return pageSize_.width(); };
  p.tabHeight = [this] { return pageSize_.height(); };
  p.fullscreen = [this] { return d.layout.screenViews().viewFlags().inFullscreenMode; };
  p.editorActive = [this] { return d.pages.getActivePanel() == "tiEditor"; };
  p.takeExercisePanel = [this, &store] {
    // When the ride panel has to stay on the window, the page leaves its parent and place alone.
    // Otherwise it moves to the page's top left corner, and pExerciseParent records the new owner.
    if (d.layout.flags().keepsRidePanelOnWindow(store.parent("pExercise"))) return;
    store.setParent("pExercise", "tiPlayer");
    store.setX("pExercise", 0);
    store.setY("pExercise", 0);
    d.pages.pExerciseParent = "PLAYER";
  };
  p.displayLeft = [this] { return controls_->displayLeft; };
  p.displayRight = [this] { return controls_->displayRight; };
  // A quarter of the page, wider where the columns' headers need it as far
  // as the playlists at their least and the video between them keep room
  // for the widest part of the list choice.
  p.playFilesWidth = [this, &store](float width) {
    const float quarter = TPlayerPageLayout::playFilesWidth(width);
    if (!page_) return quarter;
    // The page reports its least width in physical pixels, so it is divided by the zoom; a zoom of
    // 0 is replaced by 1 to keep that division valid.
    const double zoom = d.layout.scale().zoom() > 0 ? d.layout.scale().zoom() : 1;
    float choice = 0;
    for (const char* part : {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause"})
      choice = std::max(choice, store.width(part));
    // For a page of 1200 with a least grid of 300 and a choice of 100, room is 790. With a quarter
    // of 300, headers needing 420 get 420 and headers needing 900 are cut to 790. If room falls
    // below the quarter, the quarter wins.
    const float room = width - float(TPlayListGridRows::leastGridWidth(false, false, true)) - choice - 10;
    return std::max(quarter, std::min(float(page_->playFilesLeastWidth() / zoom), room));
  };
  // 0 stands for the player page and 1 for the video-chat page; layoutPage and
  // soundMovedToVideoChat set it.
  p.rSoundParent = [this] { return soundParent_; };
  p.lastVolume = [this] { return controls_->lastVolume; };
  // The race scene covers the page: no volume buttons over the water.
  p.raceScene = [this] { return raceSceneShown && raceSceneShown(); };
  p.listCount = [this](int number) { return list(number) ? list(number)->count() : 0; };
  p.gridRows = [this](int number) { return list(number) ? list(number)->count() : 0; };
  p.allFunctionalities = [] { return true; };
  p.playEnabled = [this] { return controls_->play.enabled || controls_->play.visible; };
  p.pauseEnabled = [this] { return controls_->pause.enabled; };
  p.showAlarm = [this](bool shown) {
    if (!d.layout.menu()) return;
    shown ? d.layout.menu()->showAlarm() : d.layout.menu()->hideAlarm();
  };
  p.structuredWorkoutLoaded = d.structuredWorkoutLoaded;
  p.layoutPlayListGridPositions = [this, &store] {
    const float width = store.width("rPlayer");
    // The lists grow to their columns only as far as the video between them
    // and the list (or group grid) on the left keeps room for the widest part
    // of the list choice, which may stand over it.
    const char* left = d.context.toolTimer.gs.isGroupSession ? "sgGroupSession"
                       : controls_->displayLeft             ? "sgPlayFiles"
                                                            : nullptr;
    float choice = 0;
    for (const char* part : {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause"})
      choice = std::max(choice, store.width(part));
    // For a page of 1200 with a left grid of 300 and a choice of 100, room is 1200 - 302 - 2 - 100
    // - 6 = 790; with nothing on the left it is 1092. In a group session the session grid is
    // measured, even when the play files are unfolded.
    const float room = width - (left ? store.width(left) + 2 : 0) - 2 - choice - 6;
    const float grid = float(TPlayListGridRows::gridWidth(width, pageSize_.height(),
                                                          store.width("btPlayPlayListFold"),
                                                          controls_->displayLeft, false, true, room));
    // Both lists get the same width and end at the page's right edge.
    for (const char* name : {"sgPlayList", "sgPlayList2"}) {
      store.setX(name, width - grid);
      store.setWidth(name, grid);
    }
    // Then the lists' font, rows and columns, at the width and zoom just set.
    if (page_) {
      page_->setZoom(d.layout.scale().zoom());
      for (int number : {1, 2}) page_->setPlayListColumnWidths(number, playListColumns(number));
    }
  };
  p.placePlayerInfoButtons = [this, &store] {
    // Under the playlist column: three buttons with the second list, else two.
    const bool list2 = store.visible("sgPlayList2");
    const float x = store.x("sgPlayList"), width = store.width("sgPlayList");
    // A column of 310 with a second list gives buttons of 100 at offsets 0, 105 and 210. Without
    // it there are two of 152.5 at 0 and 157.5; the video button still gets a rectangle but is
    // hidden below.
    const float each = list2 ? (width - 10) / 3 : (width - 5) / 2;
    const float y = store.height("rPlayer") - store.height("btPlayer_DisplayAudioInfo") - 3;
    store.setRect("btPlayer_DisplayAudioInfo", {x, y, each, store.height("btPlayer_DisplayAudioInfo")});
    store.setRect("btPlayer_DisplayVideoInfo", {x + each + 5, y, each, store.height("btPlayer_DisplayVideoInfo")});
    store.setRect("btPlayer_DisplayLyrics", {x + width - each, y, each, store.height("btPlayer_DisplayLyrics")});
    store.setVisible("btPlayer_DisplayAudioInfo", controls_->displayRight);
    store.setVisible("btPlayer_DisplayVideoInfo", controls_->displayRight && list2);
    store.setVisible("btPlayer_DisplayLyrics", controls_->displayRight);
  };
  p.myResizeVideoPanel = [this, &store](bool group) {
    // The panel's layout works on a snapshot of the state. The second screen's size is filled in
    // only when that window exists.
    TVideoPanelState state;
    state.firstActivationFinished = true;
    state.videoOnSecondScreen = d.media.center().videoOnSecondScreen();
    if (d.media.second()) state.secondClientSize = d.media.second()->size();
    state.displayLeft = controls_->displayLeft;
    state.displayRight = controls_->displayRight;
    state.groupSession = group;
    state.fullscreen = d.layout.screenViews().viewFlags().inFullscreenMode;
    TVideoPanelLayout::myResizeVideoPanel(store, state);
  };
  // The answer is dropped here, unlike in render: this port only brings the fold up to date and
  // starts no layout of its own.
  p.foldPlayLists = [this] { followPlayList1(); };
  p.groupSession = [this] { return d.context.toolTimer.gs.isGroupSession; };
  p.rearrangeGroupSessionGrid = [this, &store] {
    // The race scene covers the page: the table stands on the ride panel
    // over it; otherwise (back) in the play files' place.
    if (raceSceneShown && raceSceneShown()) TGroupGridLayout::showGroupSessionGrid(store, d.layout.menu());
    else TGroupGridLayout::takePlayFilesPlace(store);
    TGroupGridState state;
    state.playListContainsVideo = d.playList.containsVideo;
    state.playList2HasEntries = list(2) && list(2)->count() > 0;
    state.xwidth = d.layout.scale().getXWidth();
    state.tabControlWidth = pageSize_.width();
    state.tabHeight = pageSize_.height();
    state.raceBackground = raceSceneShown && raceSceneShown();
    TGroupGridLayout::rearrangeGroupSessionGrid(store, state);
    if (state.raceBackground && positionConnectionsProgress) positionConnectionsProgress();
  };
  layout_ = std::make_unique<TPlayerPageLayout>(store, std::move(p));
  // The chain gets a condition and a routine: the page is laid out on a resize only while the tab
  // control is visible and this page is active. The destructor takes the entry out again.
  d.layout.chain().setPageRoutine(
      TLayoutPage::player,
      {[this] {
         return d.layout.store().visible("TabControl") && d.pages.getActivePanel() == "tiPlayer";
       },
       [this] { relayout(); }});
}

// Lays out the page for the given logical size and returns the rectangle for the video panel. The
// old rectangle is kept first, since it is the answer when another page is active or the video
// stands on the second screen.
QRectF TPlayerPageWiring::layoutPage(float width, float height) {
  TGeometryStore& store = d.layout.store();
  const TLogicalRect before = store.rect("pVideo");
  const QRectF current(before.x, before.y, before.width, before.height);
  // Only the shown page is laid out; its opening lays it out again.
  if (d.pages.getActivePanel() != "tiPlayer") return current;
  // The page takes its sound control back from the video-chat page.
  soundParent_ = 0;
  // The size has to be set before anything else, because the layout's ports read it. The fold
  // follows next, as the visibilities below depend on displayRight.
  pageSize_ = QSizeF(width, height);
  followPlayList1();
  // The page takes its play files back from the editor's music panel.
  store.setParent("sgPlayFiles", "rPlayer");
  store.setVisible("sgPlayFiles", controls_->displayLeft);
  store.setVisible("sgPlayList", controls_->displayRight);
  // The second list shows only when the playlists are unfolded and it has entries; the placing of
  // the info buttons reads this visibility later.
  store.setVisible("sgPlayList2", controls_->displayRight && list(2) && list(2)->count() > 0);
  // With the play files folded the row keeps the transport and the sound
  // only: the list tools and the list choice go with the files.
  const bool left = controls_->displayLeft;
  for (const char* tool : {"btPlayListOpen", "btPlayListSave", "btPlaylistDelete",
                           "btPlaylistClear", "btPlaylistShuffle"})
    store.setVisible(tool, left && controls_->displayRight);
  // The list choice and the two time edits exclude each other: while playEdit is set the edits
  // show, otherwise the choice does.
  const bool choose = !controls_->playEdit;
  for (const char* name : {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause"})
    store.setVisible(name, left && choose);
  store.setVisible("teStartPos", !choose);
  store.setVisible("teDuration", !choose);
  store.setVisible("cbPlayEdit", controls_->displayLeft);
  store.setVisible("cbSync", controls_->displayLeft);
  layout_->myResizePlayer();
  updatePlayerControls();
  page_->setVolumeVertical(layout_->volumeVertical);
  page_->setButtonIconSize(store.width("btPlayerPlay"));
  const bool second = d.media.center().videoOnSecondScreen();
  // Under the folded playlists the sound control stands under their fold
  // button; the video, which stands above the page's controls, ends before
  // it while any of its parts shows.
  store.setParent("rSound", "rPlayer");
  const bool soundShown = store.visible("btPlayLMute") || store.visible("btPlayLUnmute") ||
                          store.visible("tbPlayVolume");
  // With the sound at 900 and the video at 300 and 700 wide, the video is cut to 900 - 2 - 300 =
  // 598. A negative rest becomes 0.
  if (!second && !controls_->displayRight && soundShown)
    store.setWidth("pVideo", std::max(0.0f, std::min(store.width("pVideo"),
                                                     store.x("rSound") - 2 - store.x("pVideo"))));
  // Read only after the width was cut, so that the returned rectangle respects the sound control.
  const TLogicalRect video = store.rect("pVideo");
  d.layout.commit();
  // Raising the panel and building the mask work on the real widgets, which have their new places
  // only after the commit.
  d.layout.afterCommit([this] {
    // The race scene fills the whole page: the ride panel, which carries
    // the session's table during a race, stands over it.
    TGeometryStore& places = d.layout.store();
    if (raceSceneShown && raceSceneShown() && places.parent("pExercise") == "tiPlayer")
      if (QWidget* panel = d.layout.adapter().widget("pExercise")) panel->raise();
    maskSoundControl();
  });
  // The panel is not on this page then, so its former rectangle is returned unchanged.
  if (second) return current;
  // The video panel stands among the controls in rPlayer below the ride panel.
  return QRectF(video.x, video.y, std::max(0.0f, video.width), std::max(0.0f, video.height));
}

// Cuts the sound container down to its parts, so that the gaps between them neither cover nor
// catch clicks meant for what lies behind. It has to run again whenever a part moves, appears or
// goes.
void TPlayerPageWiring::maskSoundControl() {
  QRegion shown;
  // isHidden asks for the part's own state, so parts count as shown even while the whole page is
  // not on screen.
  for (QWidget* child : rSound_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isHidden()) shown += child->geometry();
  // An empty region would remove the mask and bring the whole container back, so a single pixel
  // stands in when no part shows.
  rSound_->setMask(shown.isEmpty() ? QRegion(0, 0, 1, 1) : shown);
}

bool TPlayerPageWiring::playListHasEntries() const { return d.playList.count() > 0; }

// The new parent is set before the controls are rearranged, because the layout reads it through
// its port. On the other page the volume bar lies flat.
void TPlayerPageWiring::soundMovedToVideoChat() {
  soundParent_ = 1;
  if (!layout_) return;
  layout_->rearrangePlayerControls();
  page_->setVolumeVertical(false);
  // The video-chat page commits the move; the mask follows the parts' new places.
  QTimer::singleShot(0, rSound_, [this] { maskSoundControl(); });
}

// Returns true when it changed the fold. Example: an empty list folds and notes it; three entries
// arriving unfold it and clear the note; a fold by hand after that stays, since the note is no
// longer set.
bool TPlayerPageWiring::followPlayList1() {
  const bool entries = d.playList.count() > 0;
  // An empty first playlist folds the playlists; its first entries unfold
  // what that fold took, never a fold of the rider's.
  if (!entries && controls_->displayRight) {
    controls_->displayRight = false;
    playListsAutoFolded_ = true;
    return true;
  }
  if (entries && playListsAutoFolded_ && !controls_->displayRight) {
    controls_->displayRight = true;
    playListsAutoFolded_ = false;
    return true;
  }
  // Open playlists with entries need no note. Clearing it here keeps a later fold by hand from
  // being taken for an automatic one.
  if (controls_->displayRight) playListsAutoFolded_ = false;
  return false;
}

// The widgets' object names become their keys in the store. groupTableShown and groupClockFontSize
// use fixed names, so the names given to the widgets have to agree with them. Each widget may be
// null and is then left out; all start hidden.
void TPlayerPageWiring::bindGroupTable(QWidget* table, QWidget* display, QWidget* clock) {
  TGeometryStore& store = d.layout.store();
  TGeometryAdapter& adapter = d.layout.adapter();
  for (QWidget* widget : {table, display, clock}) {
    if (!widget) continue;
    const QString name = widget->objectName();
    store.setParent(name, "rPlayer");
    // The session shows and hides them; the display choice also hides over
    // a race, which the layout decides.
    if (widget != display) store.setPlacedOnly(name);
    store.setVisible(name, false);
    adapter.bind(name, widget);
  }
  if (display) {
    store.setHeight(display->objectName(), 26);
    // The choice's font is the layout's too, so that it grows with the zoom
    // as its height does (a font the store does not hold stays as made).
    const int pixels = display->font().pixelSize();
    // Qt reports a pixel size of -1 for a font set in points, in which case the default size is
    // used.
    store.setFontSize(display->objectName(), pixels > 0 ? float(pixels) : TDefaultFont::GetDefaultFontSize());
  }
  if (!clock) return;
  // The label fills its frame; the choice beside it takes the rest of the
  // table's width.
  const QString frame = clock->objectName();
  store.setWidth(frame, float(clock->width()));
  store.setHeight(frame, float(clock->height()));
  // The label's rectangle is relative to the clock frame, which becomes its parent in the store,
  // so it starts at 0, 0.
  if (auto* label = clock->findChild<QWidget*>("lGroupSessionTime")) {
    store.setRect(label->objectName(), {0, 0, float(clock->width()), float(clock->height())});
    store.setParent(label->objectName(), frame);
    store.setFontSize(label->objectName(), float(label->font().pixelSize()));
    adapter.bind(label->objectName(), label);
  }
}

void TPlayerPageWiring::groupTableShown(bool shown) {
  TGeometryStore& store = d.layout.store();
  store.setVisible("sgGroupSession", shown);
  store.setVisible("cbGroupSessionDisplay", shown);
  store.setVisible("rGroupSessionTime", shown);
  // A session joined from another page: the video-chat page carries the
  // table at the width the player page gives it, which the player page's
  // own layout (only while it shows) has not set for this window yet.
  if (shown) sizeGroupTable();
  // Comes after the sizing, so that the layout already works with the table's new width.
  relayout();
}

void TPlayerPageWiring::sizeGroupTable() {
  if (!layout_) return;
  // The page size is fetched directly, because layoutPage may not have run for this window yet and
  // the layout's ports read pageSize_.
  pageSize_ = d.media.tabPageSize();
  layout_->sizeGroupSessionGrid();
}

void TPlayerPageWiring::raceSceneEnded() {
  // Wherever the page stands now, the chart comes back to the ride panel.
  TGroupGridLayout::returnToPlayerPage(d.layout.store());
  // Committed here as well, since layoutPage returns before its own commit when another page is
  // active, and the chart's return would then stay in the store only.
  d.layout.commit();
  relayout();
}

void TPlayerPageWiring::raceSceneDrawn() {
  // The next layout of the page puts the table on the ride panel over it.
  refresh();
}

void TPlayerPageWiring::groupClockFontSize(float size) {
  d.layout.store().setFontSize("lGroupSessionTime", size);
  relayout();
}
