#pragma once
// A song's tempo kept at the front of its file name ("128 - song.mp3"), so
// that the automatic music fill finds songs for a leg's cadence. Saving a
// tempo renames the song and its partner (the ".mp3"/".mp4" twin of the same
// name), and carries the new names into the open playlists and into every
// playlist file (".sptp") stored in the workout folders. Each file's rename
// is all or nothing: a refused move changes nothing of that file.
// Widget-free, main thread only.

#include <QString>

#include <functional>

class TPlayList;

// Where a stored playlist's paths are resolved, as TPlayList reads them;
// the roots end in a delimiter.
struct TStoredPlaylistPaths {
  QString appPath, programData, externalDevice1, externalDevice2, language;
};

// One save: old and new full paths of the song and of its partner; an empty
// pair did not (or could not) move.
struct TBeatRename {
  QString oldPath, newPath;
  QString oldPartner, newPartner;
  bool any() const { return !newPath.isEmpty() || !newPartner.isEmpty(); }
};

class TBeatFiles {
public:
  static constexpr int kMinBeat = 40;
  static constexpr int kMaxBeat = 150;

  // 0 for a tempo that may be saved (beat set), else the error text's
  // number: 2016 empty, 2017 out of 40..150 or no whole number.
  static int checkBeatText(const QString& text, int& beat);
  static QString errorText(int code);
  // The file name with beat in front; a leading number before the first "-"
  // is an old tempo and is replaced.
  static QString nameWithBeat(const QString& name, int beat);
  // name with ".mp3" and ".mp4" exchanged; empty for other files.
  static QString partnerName(const QString& name);

  // Moves the song at fullPath (and its partner, when present) to the names
  // with beat. move(from, to) is the file system's rename, refusing to
  // overwrite.
  using TMove = std::function<bool(const QString& from, const QString& to)>;
  static TBeatRename renameSong(const QString& fullPath, int beat, const TMove& move);
  static bool moveWithoutOverwrite(const QString& from, const QString& to);

  // Entries of an open playlist naming the old song or partner (same file
  // name, and the same folder when the entry has one; stored forms resolved
  // through paths) get the new file name, and beat when it is above 0;
  // returns how many changed.
  static int replaceInList(TPlayList& list, const TBeatRename& rename,
                           const TStoredPlaylistPaths& paths, int beat = 0);
  // The *.sptp files directly in folder: entries naming the old song or
  // partner (same file name, and the same folder when the entry has one) get
  // the new name; only files with a change are written, atomically. A file
  // that cannot be read or written is reported through error and skipped.
  // Returns the number of files written.
  static int replaceInStoredPlaylists(const QString& folder, const TBeatRename& rename,
                                      const TStoredPlaylistPaths& paths,
                                      const std::function<void(const QString&)>& error);
};
