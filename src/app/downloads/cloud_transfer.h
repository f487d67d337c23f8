#pragma once
// The downloads page's side of the cloud workouts, without widgets: what an
// upload of the loaded workout sends (its texts read from its files), and
// the listed uploads turned into download-list entries, each compared with
// its copy in the rider's workout folder.

#include "online/cloud/cloud_workouts.h"
#include "online/cloud/content/download_list.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TExercise;

struct TUploadSources {
  QString appPath, appPathRef, externalDevice1, externalDevice2;
  // The workout's entry lines of the download list (writeDownloadListEntry).
  std::function<QStringList(TExercise& exercise)> entryLines;
};

// The upload of exercise under the keys, or the error text to show.
struct TPreparedUpload {
  std::optional<TCloudUpload> upload;
  QString error;
};
TPreparedUpload prepareCloudUpload(TExercise* exercise, const QString& cloudKey, const QString& adminKey,
                                   const TUploadSources& sources);

// An invitation's workout: a copy of the loaded workout in the rider's
// workout folder as "GP_" + code + ".sptx", carrying the session's code (its
// own code kept as the original code) and the planned start, so that a
// rider who downloads it by the code opens a group workout.
struct TSessionCopy {
  QString folder;     // the rider's workout folder
  QString code;       // the session's code
  QDateTime planned;  // the session's start
  // Either of the window's playlists holds entries; both written to one
  // file (throws when it cannot be written).
  std::function<bool()> playlistsHaveEntries;
  std::function<void(const QString& file)> savePlaylists;
};
// Writes the copy and prepares its upload under the code with the admin
// key "GROUP_SESSION". The loaded workout keeps its file, code, comment and
// playlist. Nothing is uploaded (the error text given) when the copy or its
// playlist cannot be written.
TPreparedUpload prepareSessionUpload(TExercise* exercise, const TSessionCopy& copy, const TUploadSources& sources);

struct TCloudListingArgs {
  QString workoutFolder;  // the rider's workout folder
  TDownloadListRead read;  // language, sport, folders, record; the stream is set per upload
  std::function<void(int percent)> progress;
};
// Adds every listed upload to list (as TDownloadList::read does) and gives
// the number of new ones. An upload whose file names are not bare names is
// refused and logged.
int buildCloudListing(const TCloudExerciseList& uploads, TDownloadList& list, TCloudListingArgs args);
// Whether a local workout text is the cloud's (blanks, empty elements,
// version, lastUpdate and image left out).
bool sameWorkoutText(const QString& local, const QString& cloud);
