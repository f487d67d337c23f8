#pragma once
// The Beat page: taps give a song's tempo, Save writes it into the song's
// name (and its partner's), and the open playlists, the player's file list
// and the playlists stored in the workout folders follow the new name. A
// song the media center is playing is stopped, renamed and started again at
// the same place once the page had its repaint (a queued continuation, not
// a nested event loop). The chosen file is kept here, never read back from
// a label. Main thread only.

#include "app/editor/beat_files.h"
#include "app/editor/beat_tap.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class IMediaCenter;
class TPlayList;

struct TBeatPorts {
  // The deferred control texts (caption of btBeat, eBeat1, eBeat2).
  std::function<void(const QString& control, const QString& text)> postText;
  // The chosen file shown and the tempo edits and Save buttons enabled.
  std::function<void(const QString& file)> showFile;
  std::function<void(int code, const QString& text)> showError;
  // Runs step on the main thread after the pending events.
  std::function<void(std::function<void()> step)> queue;
  IMediaCenter* center = nullptr;  // null: nothing plays
  // PlayList and playList2 as they are now (null entries skipped).
  std::function<std::vector<TPlayList*>()> openLists;
  // The open lists changed: their grids again.
  std::function<void()> listsChanged;
  // The player's file list follows the rename.
  std::function<void(const TBeatRename& rename, int beat)> playFilesRenamed;
  std::function<QStringList()> workoutFolders;  // exercisePath1 .. exercisePath5
  std::function<TStoredPlaylistPaths()> storedPaths;
};

class TBeatController {
public:
  TBeatController(TBeatTap::TClock clock, TBeatPorts ports);

  void tapBeat();
  // tiBeatClick's part of the page: no taps, "Beat: ?".
  void clearTaps();
  void setBeatMediaFile(const QString& fileName);
  // btBeatSave1Click (first: eBeat1's text, else eBeat2's). False when
  // nothing was renamed.
  bool btBeatSave1Click(const QString& beatText);
  QString currentFile() const { return file; }
  const TBeatTap& taps() const { return tap; }

private:
  void showTaps();
  void carryRename(const TBeatRename& rename, int beat);

  TBeatTap tap;
  TBeatPorts ports;
  QString file;
};
