/*
 * Builds tempo names, moves a song and its twin, and rewrites the playlist entries that point to
 * them. renameSong yields a TBeatRename whose filled pairs are the moves that succeeded;
 * replaceInList and replaceInStoredPlaylists both feed it to renameEntriesOf, where
 * renamedEntryPath decides entry by entry. The files therefore have to be moved first, since an
 * empty pair matches nothing. No state is kept between calls.
 */
#include "app/editor/beat_files.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "media/play_list.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

// Surrounding blanks are allowed, so "120 " counts as a number while "Artist " and an empty text
// do not.
bool isWholeBeatNumber(const QString& text) {
  bool ok = false;
  text.trimmed().toInt(&ok);
  return ok && !text.trimmed().isEmpty();
}

QString joinedPath(const QString& folder, const QString& name) {
  return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

// The text an entry names after the rename, empty when it names neither
// the song nor its partner. Entries keep their stored form (root
// placeholders, "\\" delimiters): the file name must match exactly, an entry
// with a folder must resolve to the song's folder, and only the file name
// is replaced.
QString renamedEntryPath(const QString& entry, const TBeatRename& rename,
                         const TStoredPlaylistPaths& paths) {
  // Without a delimiter cut is -1: mid(0) is then the whole entry and left(0) in withName is
  // empty, so a bare name stays bare.
  const qsizetype cut = std::max(entry.lastIndexOf(QLatin1Char('\\')), entry.lastIndexOf(QLatin1Char('/')));
  const QString entryName = entry.mid(cut + 1);
  const QString native = TFileUtils::nativeFilename(entry, paths.appPath, paths.programData);
  const QString entryFolder = cut >= 0 ? QFileInfo(native).path() : QString();
  const auto matches = [&](const QString& oldPath) {
    if (oldPath.isEmpty()) return false;
    const QFileInfo old(oldPath);
    if (entryName != old.fileName()) return false;
    // A bare entry matches by name alone; cleanPath evens out forms such as "a/./b" and "a/b"
    // before they are compared.
    return entryFolder.isEmpty() || QDir::cleanPath(entryFolder) == QDir::cleanPath(old.path());
  };
  const auto withName = [&](const QString& newPath) {
    return entry.left(cut + 1) + QFileInfo(newPath).fileName();
  };
  // A file that did not move has an empty new path, so entries naming it stay as they are.
  if (!rename.newPath.isEmpty() && matches(rename.oldPath)) return withName(rename.newPath);
  if (!rename.newPartner.isEmpty() && matches(rename.oldPartner)) return withName(rename.newPartner);
  return {};
}

int renameEntriesOf(TPlayList& list, const TBeatRename& rename,
                    const TStoredPlaylistPaths& paths, int beat) {
  int changed = 0;
  for (int k = 0; k < list.count(); ++k) {
    const QString renamed = renamedEntryPath(list[k]->filename, rename, paths);
    if (renamed.isEmpty()) continue;
    list[k]->filename = renamed;
    // A beat of 0 changes names only and leaves the stored bpm.
    if (beat > 0) list[k]->bpm = beat;
    ++changed;
  }
  return changed;
}

}  // namespace

// beat is written only on success: " 128 " sets 128 and returns 0, while "39", "151" and "12.5"
// return 2017 and leave it untouched.
int TBeatFiles::checkBeatText(const QString& text, int& beat) {
  if (text.trimmed().isEmpty()) return 2016;
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok || value < kMinBeat || value > kMaxBeat) return 2017;
  beat = value;
  return 0;
}

QString TBeatFiles::errorText(int code) {
  if (code == 2016) return QStringLiteral("Can´t save empty beat");
  return QStringLiteral("Can´t save beat lower than 40 and higer than 150");
}

// For beat 128, "song.mp3" becomes "128 - song.mp3", and "Artist - song.mp3" becomes "128 - Artist
// - song.mp3" because the text before its first dash is no number. "120 - song.mp3" is cut at the
// dash and becomes "128 - song.mp3", so saving again does not pile up tempos.
QString TBeatFiles::nameWithBeat(const QString& name, int beat) {
  const QString b = QString::number(beat);
  const qsizetype dash = name.indexOf(QLatin1Char('-'));
  if (dash < 0) return b + QStringLiteral(" - ") + name;
  if (isWholeBeatNumber(name.left(dash))) return b + QLatin1Char(' ') + name.mid(dash).trimmed();
  return b + QStringLiteral(" - ") + name;
}

// The endings are compared case-sensitively, so "song.MP3" has no partner.
QString TBeatFiles::partnerName(const QString& name) {
  if (name.endsWith(QLatin1String(".mp3"))) return name.chopped(4) + QStringLiteral(".mp4");
  if (name.endsWith(QLatin1String(".mp4"))) return name.chopped(4) + QStringLiteral(".mp3");
  return {};
}

bool TBeatFiles::moveWithoutOverwrite(const QString& from, const QString& to) {
  // QFile::rename copies across file systems and may leave half a file;
  // within one folder rename(2) is atomic, and the check keeps an existing
  // song of the new name.
  if (QFileInfo::exists(to)) return false;
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Song and partner move independently, so either pair may be filled without the other. Saving 128
// again on "128 - song.mp3" gives the same names, moves nothing and returns an empty result.
TBeatRename TBeatFiles::renameSong(const QString& fullPath, int beat, const TMove& move) {
  TBeatRename r;
  const QFileInfo info(fullPath);
  const QString folder = info.path();
  const QString name = info.fileName();
  const QString newName = nameWithBeat(name, beat);
  const QString partner = partnerName(name);
  // Derived from the song's new name, so the twins still differ only in their ending and
  // partnerName finds the other one next time.
  QString newPartnerName;
  if (!partner.isEmpty() && QFileInfo::exists(joinedPath(folder, partner)))
    newPartnerName = partnerName(newName);

  if (newName != name && move(fullPath, joinedPath(folder, newName))) {
    r.oldPath = fullPath;
    r.newPath = joinedPath(folder, newName);
  } else if (newName != name) {
    mlog::error("Beat: could not rename " + fullPath + " to " + newName);
  }
  if (!newPartnerName.isEmpty() && newPartnerName != partner) {
    const QString from = joinedPath(folder, partner);
    const QString to = joinedPath(folder, newPartnerName);
    if (move(from, to)) {
      r.oldPartner = from;
      r.newPartner = to;
    } else {
      mlog::error("Beat: could not rename " + from + " to " + newPartnerName);
    }
  }
  return r;
}

int TBeatFiles::replaceInList(TPlayList& list, const TBeatRename& rename,
                              const TStoredPlaylistPaths& paths, int beat) {
  return renameEntriesOf(list, rename, paths, beat);
}

int TBeatFiles::replaceInStoredPlaylists(const QString& folder, const TBeatRename& rename,
                                         const TStoredPlaylistPaths& paths,
                                         const std::function<void(const QString&)>& error) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir() || !rename.any()) return 0;
  int written = 0;
  const QDir dir(folder);
  const QStringList files = dir.entryList({QStringLiteral("*.sptp")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    const QString path = dir.filePath(file);
    TPlayList first;
    std::unique_ptr<TPlayList> second;
    // A failed read shows up either as an exception or as a text in readResult; both leave the
    // file unwritten and the loop goes on.
    try {
      second = first.open(path, paths.appPath, paths.programData, paths.externalDevice1,
                          paths.externalDevice2, paths.language);
    } catch (const std::exception& e) {
      if (error) error(path + ": " + QString::fromUtf8(e.what()));
      continue;
    }
    if (!first.readResult.isEmpty()) {
      if (error) error(first.readResult);
      continue;
    }
    int changed = renameEntriesOf(first, rename, paths, 0);
    // One file can hold two lists; saveAs gets the second one back even when only the first
    // changed.
    if (second) changed += renameEntriesOf(*second, rename, paths, 0);
    if (changed == 0) continue;
    try {
      first.saveAs(path, paths.appPath, paths.programData, paths.externalDevice1,
                   paths.externalDevice2, second.get());
      // Reached only when saveAs did not throw, so a failed write is reported but not counted.
      ++written;
      mlog::info("Beat: playlist " + path + " follows the new name (" + QString::number(changed) +
                 " entries)");
    } catch (const std::exception& e) {
      if (error) error(path + ": " + QString::fromUtf8(e.what()));
    }
  }
  return written;
}
