/*
 * Finds the folder for the start-image dialog by trying the typed path, the playlist entry and the
 * workout file in turn, and makes the chosen file's path absolute. The first source that names a
 * folder wins, and its placeholders are expanded before it is returned.
 */
#include "app/editor/start_image.h"

#include "foundation/translation.h"
#include "media/play_list.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// A path's folder with a trailing delimiter; empty when it names no folder.
QString folderOf(const QString& path) {
  // Accepts both kinds of delimiter. A bare file name has neither, so it yields an empty folder
  // and startFolder goes on to the next source.
  const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut < 0 ? QString() : path.left(cut + 1);
}

QString withDelimiter(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith('/') || folder.endsWith('\\')) return folder;
  return folder + '/';
}

// The stored forms of a path read as folders of this installation.
QString expanded(QString path, const TStartImageFolders& folders) {
  // Replaces only at the start of the path, and leaves the placeholder in place when its folder is
  // unknown.
  const auto replaceStart = [&path](const QString& what, const QString& with) {
    if (!with.isEmpty() && path.startsWith(what)) path.replace(0, what.size(), withDelimiter(with));
  };
  // Stored paths may use either delimiter after the placeholder, so both spellings are tried.
  for (const QChar delimiter : {QChar('/'), QChar('\\')}) {
    replaceStart(QString(".") + delimiter, folders.appPathRef);
    replaceStart(QString("{programData}") + delimiter, folders.appPathRef);
    replaceStart(QString("{appPath}") + delimiter, folders.appPath);
  }
  return QDir::fromNativeSeparators(path.replace('\\', '/'));
}

}  // namespace

QString TEditorStartImage::startFolder(const QString& editText, const QString& playList2First,
                                       const QString& workoutFile, const TStartImageFolders& folders) {
  const QString typed = folderOf(editText.trimmed());
  if (!typed.isEmpty()) return expanded(typed, folders);
  if (!playList2First.isEmpty() && playList2First != TPlayEntry::kPause) {
    const QString media = folderOf(playList2First);
    if (!media.isEmpty()) return expanded(media, folders);
  }
  const QString workout = folderOf(workoutFile);
  if (!workout.isEmpty()) return expanded(workout, folders);
  return withDelimiter(folders.appPath) + "images";
}

QString TEditorStartImage::chosenPath(const QString& chosen) {
  if (chosen.isEmpty()) return {};
  return QFileInfo(chosen).absoluteFilePath();
}

QString TEditorStartImage::dialogTitle() { return translation::get(4013, "Choose Start-Image"); }
