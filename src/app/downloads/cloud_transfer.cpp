/*
 * Turns the loaded workout into an upload row, and listed upload rows into entries of the download
 * list. In both directions a text file travels as a single string with its lines joined by
 * kCloudLineMarker. A session upload first saves a renamed copy through the loaded workout itself,
 * then goes through the ordinary upload preparation while the workout still carries the copy's
 * names. The listing compares each row with the files in the workout folder, lets
 * TDownloadList::read create the entry and then attaches the row's texts to it. Failed preparation
 * comes back as an error text beside an empty upload.
 */
#include "app/downloads/cloud_transfer.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A missing file and an empty one both give an empty string, which the callers take as no text.
QString joinedFile(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
  return TFileUtils::readFileUTF8(path).join(kCloudLineMarker);
}

// The workout or playlist file whose text the row carries: uploads of
// older versions listed them too, but the content host does not have them.
bool carriedByRow(const TNecessaryFile& file, const TCloudExercise& row) {
  const QString name = TFileUtils::removePath(TFileUtils::adjustFilenameToOS(file.filename));
  return (!row.sptxStr.isEmpty() && name == row.sptxFilename) ||
         (!row.sptpStr.isEmpty() && !row.sptpFilename.isEmpty() && name == row.sptpFilename);
}

bool lacksFreeMediaRoute(const TNecessaryFile& file) {
  const QString name = file.filename.toLower();
  return (name.endsWith(".gpx") || name.endsWith(".gpx.zip")) &&
         !file.filename.contains("\\media\\freeMedia\\gpx", Qt::CaseInsensitive);
}

}  // namespace

// The checks run in order and the first that fails decides the error text. Nothing is sent here;
// the result only holds what would be.
TPreparedUpload prepareCloudUpload(TExercise* exercise, const QString& cloudKey, const QString& adminKey,
                                   const TUploadSources& s) {
  TPreparedUpload out;
  const QString noWorkout = translation::get(2067, "You need an active and stored workout first.");
  if (!exercise) return {std::nullopt, noWorkout};
  QString gpx;
  const int routes = exercise->containsExternalGPXParts();
  if (routes > 1)
    return {std::nullopt,
            translation::get(2227, "Sorry but you can upload only structured workouts and gpx-workouts with "
                                   "Spindora-gpx/media-files or maximum one external gpx-file to cloud.")};
  if (routes == 1) {
    const QString file = TFileUtils::searchFilename(exercise->getExternalGPXPart(), s.appPath, s.appPathRef,
                                                    s.externalDevice1, s.externalDevice2);
    // When the route file yields no lines, gpx stays empty and the upload is still prepared.
    if (const std::optional<QStringList> lines = TFileUtils::readFileUTF8FromZip(file))
      gpx = TCloudWorkoutTexts::normaliseGpx(lines->join(kCloudLineMarker));
  }
  if (exercise->filename.isEmpty()) return {std::nullopt, noWorkout};
  // A session workout goes under its drawn code; the key rules are for riders' keys.
  const bool sessionWorkout = adminKey == "GROUP_SESSION" && TCloudWorkoutTexts::isGroupCode(cloudKey);
  if (const QString keys = TCloudWorkouts::checkUploadKeys(cloudKey, adminKey); !sessionWorkout && !keys.isEmpty())
    return {std::nullopt, keys};

  TCloudUpload u;
  u.cloudKey = cloudKey.trimmed();
  u.adminKey = adminKey.trimmed();
  u.originalFilename = exercise->filename;
  u.sptxFilename = QFileInfo(exercise->filename).fileName();
  u.author = exercise->author;
  u.sptxStr = joinedFile(exercise->filename);
  QString playlist = exercise->playlist;
  // A path starting with a dot is relative to appPathRef; mid(2) drops the dot and the separator
  // after it, so "./lists/a.sptp" continues as "lists/a.sptp" below that folder.
  if (playlist.startsWith('.')) playlist = TFileUtils::adjustDir(s.appPathRef) + playlist.mid(2);
  u.sptpFilename = QFileInfo(exercise->playlist).fileName();
  u.sptpStr = joinedFile(playlist);
  // Each element stands on its own line because the reader takes one a line; the listing turns the
  // markers back into line breaks before reading.
  QStringList dlst{"<?xml version=\"1.0\" ?>", "<Spindora>", "  <SpindoraDownloadlist>"};
  if (s.entryLines) dlst += s.entryLines(*exercise);
  dlst << "  </SpindoraDownloadlist>" << "</Spindora>";
  u.dlstStr = dlst.join(kCloudLineMarker);
  u.gpxStr = gpx;
  out.upload = u;
  return out;
}

// Changes the caller's workout for the length of the call. The kept copy puts the fields back on
// each return and also when an exception passes through.
TPreparedUpload prepareSessionUpload(TExercise* exercise, const TSessionCopy& copy, const TUploadSources& s) {
  if (!exercise || exercise->filename.isEmpty())
    return {std::nullopt, translation::get(2067, "You need an active and stored workout first.")};
  const QString folder = TFileUtils::adjustDir(copy.folder);
  const QString base = folder + "GP_" + copy.code;
  // The loaded workout is written as the copy and then is itself again.
  struct TKept {
    // The reference has to stay the first member: members are initialised in the order of
    // declaration, and the copies below read from it.
    TExercise& e;
    QString filename = e.filename, code = e.code, comment = e.comment, playlist = e.playlist,
            originalCode = e.originalCode, originalComment = e.originalComment, plannedDate = e.plannedDate;
    ~TKept() {
      e.filename = filename;
      e.code = code;
      e.comment = comment;
      e.playlist = playlist;
      e.originalCode = originalCode;
      e.originalComment = originalComment;
      e.plannedDate = plannedDate;
    }
  } kept{*exercise};
  QDir().mkpath(folder);
  // Without entries the workout's playlist field is left alone, so the copy refers to the same
  // playlist as the loaded workout.
  if (copy.playlistsHaveEntries && copy.playlistsHaveEntries() && copy.savePlaylists) {
    const QString playlist = base + ".sptp";
    try {
      copy.savePlaylists(playlist);
    } catch (const std::exception& e) {
      mlog::error("Can´t save playlist: " + QString::fromUtf8(e.what()));
      return {std::nullopt, translation::get(2091, "Can´t save playlist") + " " + playlist + " " +
                                translation::get(2090, ".")};
    }
    // Set only after the playlist was written, so the copy never names a file whose saving threw.
    exercise->playlist = playlist;
  }
  // saveAs is given no target name, so the new name and the other fields must be in place before
  // it runs. A code "AB12" gives "GP_AB12.sptx" in the folder.
  exercise->filename = base + ".sptx";
  exercise->originalCode = kept.code;
  exercise->code = copy.code;
  exercise->originalComment = kept.comment;
  exercise->plannedDate = copy.planned.toString("yyyy-MM-dd hh:mm");
  try {
    exercise->saveAs(s.appPath, s.appPathRef, s.externalDevice1, s.externalDevice2);
  } catch (const std::exception& e) {
    mlog::error("Error during upload to Spindora-Cloud: " + QString::fromUtf8(e.what()));
    return {std::nullopt, translation::get(2074, "Error during upload to Spindora-Cloud") + ": " +
                              QString::fromUtf8(e.what())};
  }
  mlog::info("Group-Session workout: " + exercise->filename);
  // The result is built before the kept fields are restored, so the upload reads the copy just
  // saved and carries its name.
  return prepareCloudUpload(exercise, copy.code, "GROUP_SESSION", s);
}

bool sameWorkoutText(const QString& local, const QString& cloud) {
  return TStringUtils::prepareForSptxCompare(local) == TStringUtils::prepareForSptxCompare(cloud);
}

// Appends to list without clearing it, so one list can collect all rows. args is taken by value
// and its read settings serve as the template for each row.
int buildCloudListing(const TCloudExerciseList& uploads, TDownloadList& list, TCloudListingArgs args) {
  int newCount = 0;
  const int total = int(uploads.size());
  for (int index = 0; index < total; ++index) {
    const TCloudExercise& e = *uploads[size_t(index)];
    // Both names are appended to the workout folder below, so a name with a path part would lead
    // somewhere else. An empty playlist name passes, as it means there is no playlist.
    if (!TCloudWorkoutTexts::isBareFileName(e.sptxFilename) ||
        (!e.sptpFilename.isEmpty() && !TCloudWorkoutTexts::isBareFileName(e.sptpFilename))) {
      mlog::error("Cloud workout refused, its file name is not a plain name: " + e.sptxFilename + " " +
                  e.sptpFilename);
      continue;
    }
    QString folder = TFileUtils::adjustDir(args.workoutFolder);
    if (!e.gpxStr.isEmpty()) folder += "GPX/";
    QDir().mkpath(folder);
    const QString local = folder + e.sptxFilename;
    const bool exists = QFileInfo(local).isFile();
    // A playlist counts only when the row has both its name and its text; otherwise its absence on
    // disk does not make the workout new.
    const bool noPlaylist = e.sptpFilename.isEmpty() || e.sptpStr.isEmpty();
    const QString localPlaylist = folder + e.sptpFilename;
    const bool playlistExists = !noPlaylist && QFileInfo(localPlaylist).isFile();
    // New covers missing as well as changed. The texts are read and compared only once the files
    // are known to exist; the workout is compared by its normalised text, the playlist exactly.
    bool isNew = !exists || (!noPlaylist && !playlistExists);
    if (!isNew) isNew = !sameWorkoutText(joinedFile(local), e.sptxStr);
    if (!isNew && !noPlaylist) isNew = joinedFile(localPlaylist) != e.sptpStr;
    mlog::info("check for cloud sptx: " + local + " " + TStringUtils::BoolToStr(exists) + "/" +
               TStringUtils::BoolToStr(noPlaylist) + "/" + TStringUtils::BoolToStr(playlistExists) + "->" +
               TStringUtils::BoolToStr(isNew));
    if (isNew) ++newCount;

    // The reader takes one element a line.
    TDownloadListRead read = args.read;
    // Replaces in a copy, because the row is const and replace works in place.
    read.xmlStream = QString(e.dlstStr).replace(kCloudLineMarker, "\n");
    read.clearList = false;
    read.filename = QStringLiteral("cloud");
    // A current copy stays listed (as downloaded).
    read.filterExisting = false;
    read.sort = false;
    // The reader may add nothing for a row. With sorting off, a fresh entry is the last one, and
    // the count shows whether there is one to fill.
    const int before = list.downloadExerciseList.count();
    list.clearList = false;
    list.read(read);
    if (list.downloadExerciseList.count() > before) {
      TDownloadExercise& entry = *list.downloadExerciseList[list.downloadExerciseList.count() - 1];
      entry.sptxContent = e.sptxStr.split(kCloudLineMarker);
      entry.sptxFilename = local;
      entry.uploaded = e.uploaded;
      entry.statusNew = isNew;
      if (!noPlaylist) {
        entry.sptpContent = e.sptpStr.split(kCloudLineMarker);
        entry.sptpFilename = localPlaylist;
      }
      const bool ownRoute = !e.gpxStr.isEmpty();
      if (ownRoute) {
        entry.gpxContent = e.gpxStr.split(kCloudLineMarker);
        // "ride.sptx" becomes "ride.gpx" beside the workout.
        entry.gpxFilename = QString(local).replace(".sptx", ".gpx");
      }
      // The entry's list owns its files, so those to keep are copied into a new list that then
      // replaces the old one. Dropped are the files whose text the row already brings and, when
      // the row has its own route, route files outside the free media folder.
      TNecessaryFileList kept;
      for (const TNecessaryFile& f : entry.necessaryFileList)
        if (!carriedByRow(f, e) && !(ownRoute && lacksFreeMediaRoute(f)))
          kept.add(std::make_unique<TNecessaryFile>(f));
      entry.necessaryFileList = std::move(kept);
      // A workout file name on an entry that is not new is what makes the grid show it as
      // downloaded and offer to choose it.
      if (!isNew) entry.workoutfilename = local;
    }
    // Takes the range from 30 to 90: four uploads report 45, 60, 75 and 90. A refused row makes no
    // report.
    if (args.progress) args.progress(30 + int(std::lround(60.0 * (index + 1) / total)));
  }
  return newCount;
}
