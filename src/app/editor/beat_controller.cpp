/*
 * Turns taps or a typed tempo into a renamed song and passes the new name on. btBeatSave1Click
 * checks the text, releases the song if the media center has it open, lets TBeatFiles move the
 * files, resumes playback and hands the resulting TBeatRename to carryRename. Function ports are
 * tested before use, so an unset one skips its step or falls back to a default.
 */
#include "app/editor/beat_controller.h"

#include "foundation/mlog.h"
#include "media/media_center_port.h"
#include "media/play_list.h"

#include <cstdint>
#include <optional>

TBeatController::TBeatController(TBeatTap::TClock clock, TBeatPorts ports)
    : tap(std::move(clock)), ports(std::move(ports)) {}

// When beat() is 0 only the caption is posted, and both edits keep the texts they had.
void TBeatController::showTaps() {
  if (!ports.postText) return;
  ports.postText(QStringLiteral("btBeat"), tap.caption());
  if (tap.beat() > 0) {
    ports.postText(QStringLiteral("eBeat1"), QString::number(tap.beat()));
    ports.postText(QStringLiteral("eBeat2"), QString::number(tap.halfBeat()));
  }
}

void TBeatController::tapBeat() {
  tap.tap();
  showTaps();
}

void TBeatController::clearTaps() {
  tap.reset();
  showTaps();
}

void TBeatController::setBeatMediaFile(const QString& fileName) {
  file = fileName;
  if (ports.showFile) ports.showFile(file);
}

bool TBeatController::btBeatSave1Click(const QString& beatText) {
  int beat = 0;
  if (const int code = TBeatFiles::checkBeatText(beatText, beat); code != 0) {
    if (ports.showError) ports.showError(code, TBeatFiles::errorText(code));
    return false;
  }
  if (file.isEmpty()) return false;

  // Holds a value only when playback was stopped here, so it also decides whether to start again.
  std::optional<int64_t> position;
  IMediaCenter* center = ports.center;
  if (center && center->getVideoFile() == file) {
    position = center->getVideoCurrentTime();
    mlog::debug("BtBeatSaveClick: Stop current Video");
    center->stopVideoPlaying();
    center->clearVideoFile();
  }
  const TBeatRename rename = TBeatFiles::renameSong(file, beat, TBeatFiles::moveWithoutOverwrite);
  if (!rename.newPath.isEmpty()) setBeatMediaFile(rename.newPath);
  if (position) {
    // The song plays on under whichever name it now has.
    const QString playing = rename.newPath.isEmpty() ? file : rename.newPath;
    // Captures by value because a queued step may run after this method has returned; center must
    // still exist then.
    const auto restart = [center, playing, at = *position] {
      center->setVideoFileWithStart(playing, at);
      mlog::debug("BtBeatSaveClick: Start current Video");
      center->playVideo();
    };
    if (ports.queue) ports.queue(restart);
    else restart();
  }
  // Tested after the restart, so a song whose rename failed still plays on.
  if (!rename.any()) return false;
  carryRename(rename, beat);
  return true;
}

void TBeatController::carryRename(const TBeatRename& rename, int beat) {
  const TStoredPlaylistPaths paths = ports.storedPaths ? ports.storedPaths() : TStoredPlaylistPaths{};
  int changed = 0;
  if (ports.openLists)
    for (TPlayList* list : ports.openLists())
      if (list) changed += TBeatFiles::replaceInList(*list, rename, paths, beat);
  if (changed > 0 && ports.listsChanged) ports.listsChanged();
  if (ports.playFilesRenamed) ports.playFilesRenamed(rename, beat);
  if (!ports.workoutFolders) return;
  for (const QString& folder : ports.workoutFolders())
    TBeatFiles::replaceInStoredPlaylists(folder, rename, paths, [this](const QString& error) {
      // Code 0 goes with errors that bring their own text instead of one from errorText.
      if (ports.showError) ports.showError(0, error);
    });
}
