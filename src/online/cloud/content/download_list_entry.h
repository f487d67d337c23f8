#pragma once
// Writes the loaded workout as one <entry> of the download list, with the
// files it needs: its workout and playlist files, start picture, routes, the
// media of its playlists with their route, picture and text companions. The
// cloud workouts wrap it into a small list and upload it; the editor's save
// with Ctrl held puts it on the clipboard for the content makers.

#include "foundation/date_time.h"

#include <QString>
#include <QStringList>

#include <functional>

class TExercise;

struct TDownloadListEntrySource {
  TExercise& exercise;
  // The names of the window's first (music) and second (video) playlists.
  QStringList playList1, playList2;
  QString appPath, appPathRef, externalDevice1, externalDevice2;
  // The free-media list's date: the catalogue's clock, UTC+1 as its stamps.
  TDateTime now = 0;
  // The known duration of a media file in seconds (-1 when unknown).
  std::function<int(const QString& file)> mediaDuration;
  // Where the entry goes when no list is given.
  std::function<void(const QString& text)> setClipboardText;
};

// Appends the entry's lines to list, or, without a list, puts them on the
// clipboard. withOwnFiles lists the workout and playlist files too.
void writeDownloadListEntry(QStringList* list, bool withOwnFiles,
                            const TDownloadListEntrySource& source);
// The small download list the cloud upload sends: the entry between the
// document's opening and closing lines, joined with line breaks.
QString wrapDownloadListEntry(const QStringList& entry);
