#pragma once
// The downloads page's side of the cloud workouts, without widgets: what an
// upload of the loaded workout sends (its texts read from its files), and
// the listed uploads turned into download-list entries, each compared with
// its copy in the rider's workout folder.

#include "online/cloud/cloud_workouts.h"
#include "online/cloud/content/download_list.h"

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
