/*
 * Turns one or more route files, given as a single text joined by "|", into a workout with one
 * sequence per file. readExerciseFromGPX leads the way: it derives a speed model from the rider,
 * reads the routes, names the workout after the files, then looks for videos and a start image
 * beside them and picks a question for the user. Results and error messages gather in one
 * TRouteOutcome, which is also what a failed build returns. A file's place in the list is also the
 * index of its sequence, so the routes must be read, in order, before naming and media search.
 */
#include "model/workout/import/gpx_workout_builder.h"

#include "foundation/file_utils.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/workout/exercise.h"
#include "model/speed/my_speed_calculator.h"
#include "model/workout/workout_math.h"

#include <QFileInfo>

#include <exception>

namespace {

QString routeWorkoutsText() { return translation::get(6026, "GPX-Workouts"); }

// file with its first occurrence of part (any case) replaced; file itself
// when part does not occur.
QString replacedFirst(const QString& file, const QString& part, const QString& by) {
  const qsizetype pos = file.indexOf(part, 0, Qt::CaseInsensitive);
  return pos < 0 ? file : QString(file).replace(pos, part.size(), by);
}

// Works on its own copy of the name. Unlike replacedFirst, the search respects upper and lower
// case.
QString removedFirst(QString name, const QString& part) {
  const qsizetype pos = name.indexOf(part);
  return pos < 0 ? name : name.remove(pos, part.size());
}

bool exists(const QString& file) { return QFileInfo::exists(TFileUtils::adjustFilenameToOS(file)); }

// Keeps a route from being taken for its own video or image. replacedFirst returns the file
// unchanged when its part is missing, so for "tour.gpx" the image candidates would otherwise
// contain "tour.gpx" itself, which exists.
QStringList withoutFile(const QStringList& candidates, const QString& file) {
  QStringList result;
  for (const QString& candidate : candidates)
    if (candidate != file) result << candidate;
  return result;
}

// Appends a route sequence with its one easy leg and reads the route; the
// leg lasts as long as the route takes when it could be read.
void addRouteSequence(TExercise& exercise, const QString& filename, bool allowOsMap,
                      TMySpeedCalculator* speedCalc, int smoothFactor, const QString& language) {
  TSequence& sequence = *exercise.addSequence();
  sequence.name = routeWorkoutsText();
  sequence.gpxFilename = filename;
  TLeg& leg = *sequence.addLeg();
  leg.legLevel = TLegLevel::XS;
  // sportType must be set before this runs: it decides the leg's level here and is handed to
  // readGPX below.
  leg.levelRatio = exercise.sportType == "Run" ? 75 : 55;
  leg.levelRatio5s = leg.levelRatio1m = leg.levelRatioEnd = -1;
  leg.rpm = leg.bpmMin = leg.bpmMax = -1;
  // A false result leaves the leg with the duration addLeg gave it, while an exception passes up
  // to readRoutes. The route's seconds are rounded to whole ones, so 3599.6 becomes 3600.
  if (sequence.readGPX(allowOsMap, speedCalc, exercise.sportType, false, smoothFactor, language) &&
      sequence.gpxList)
    leg.duration = roundEven(sequence.gpxList->duration);
}

}  // namespace

// ---- pure helpers --------------------------------------------------------------

void TGpxWorkoutBuilder::fillForGPXExercise(TExercise& exercise, const QString& filename,
                                            bool allowOsMap, TMySpeedCalculator* speedCalc,
                                            int smoothFactor, const QString& language) {
  // Sets the fields of the whole workout and then adds the first route, so it comes before
  // addforGPXExercise, which adds only a sequence. Name, comment and file name are provisional
  // here; nameRouteWorkout replaces them.
  exercise.smoothFactor = smoothFactor;
  exercise.filename.clear();
  exercise.name = exercise.comment = routeWorkoutsText();
  exercise.author = "Spindora";
  exercise.playlist.clear();
  exercise.image.clear();
  exercise.startImage.clear();
  exercise.maxLevelRatioDisplay = 100;
  exercise.ratioExercise = true;
  exercise.exerciseLevel = TExerciseLevel::ALL;
  exercise.exerciseType = TExerciseType::ENDURANCE;
  addRouteSequence(exercise, filename, allowOsMap, speedCalc, smoothFactor, language);
}

void TGpxWorkoutBuilder::addforGPXExercise(TExercise& exercise, const QString& filename,
                                           bool allowOsMap, TMySpeedCalculator* speedCalc,
                                           int smoothFactor, const QString& language) {
  addRouteSequence(exercise, filename, allowOsMap, speedCalc, smoothFactor, language);
}

TSpeedRider TGpxWorkoutBuilder::speedRiderFor(const TRider* rider1, const TRider* rider2,
                                              const QString& files) {
  TSpeedRider result;
  // The first rider wins and the second only stands in for a missing one. With neither, result
  // keeps its defaults.
  if (const TRider* rider = rider1 ? rider1 : rider2) {
    result.weight = rider->getWeight(0);
    result.height = rider->getHeight(0);
    result.road = rider->typeStr == "Road";
    result.tri = rider->typeStr == "Triathlon";
    result.mtb = rider->typeStr == "MTB";
    result.ftp = rider->getFTP(0);
  }
  // Routes kept in a folder "MTB" are ridden off-road whoever rides them.
  if (files.contains("\\MTB\\") || files.contains("/MTB/")) {
    // files is the whole "|" list, so one route under such a folder makes the speed model off-road
    // for all of them.
    result.road = result.tri = false;
    result.mtb = true;
  }
  return result;
}

QString TGpxWorkoutBuilder::joinedRouteName(const QStringList& files) {
  QStringList names;
  // ".gpx.zip" has to go first, or "b.gpx.zip" would end up as "b.zip". Thus "/r/a.gpx" and
  // "/r/b.gpx.zip" give "a_b".
  for (const QString& file : files)
    names << removedFirst(removedFirst(TFileUtils::removePath(file), ".gpx.zip"), ".gpx");
  return names.join('_');
}

QString TGpxWorkoutBuilder::routeWorkoutFilename(const QString& folder, const QString& name) {
  QString fileName = name;
  const qsizetype marker = fileName.indexOf("GPX-");
  // Only the first "GPX-" changes: "GPX-Tour GPX-2" goes on as "GPX_Tour GPX-2".
  if (marker >= 0) fileName.replace(marker, 4, "GPX_");
  return TFileUtils::adjustDir(folder) + "GPX/" + TStringUtils::getStringForFilename(fileName) +
         ".sptx";
}

// The order is the order of preference, since collectMedia takes the first candidate that exists.
// The lower-case copy only finds positions; names are cut from file itself, so "Tour.GPX" gives
// "Tour.mp4" and "Tour.avi".
QStringList TGpxWorkoutBuilder::videoCandidates(const QString& file) {
  const QString lower = file.toLower();
  const qsizetype gpx = lower.indexOf(".gpx");
  if (gpx < 0) return {};
  QStringList candidates;
  // A route named like its video with ".gpx" appended finds that video.
  const qsizetype mp4 = lower.indexOf(".mp4");
  if (mp4 >= 0) candidates << file.left(mp4 + 4);
  const QString base = file.left(gpx);
  candidates << base + ".mp4" << base + ".avi";
  return withoutFile(candidates, file);
}

QStringList TGpxWorkoutBuilder::startImageCandidates(const QString& file) {
  const qsizetype gpx = file.toLower().indexOf(".gpx");
  if (gpx < 0) return {};
  const QString base = file.left(gpx);
  QStringList candidates;
  for (const char* image : {".jpeg", ".jpg"}) {
    // For "tour.mp4.gpx" this offers "tour.mp4.jpeg" and then "tour.jpeg"; the last form serves
    // the zipped route. All ".jpeg" names are tried before the ".jpg" ones.
    candidates << base + image << replacedFirst(file, ".mp4.gpx", image)
               << replacedFirst(file, ".mp4.gpx.zip", image);
  }
  return withoutFile(candidates, file);
}

// ---- building ----------------------------------------------------------------------

TRouteOutcome TGpxWorkoutBuilder::readExerciseFromGPX(const QString& files, bool askQuestions,
                                                      bool forPicture) {
  TRouteOutcome outcome;
  // Filled in before anything can fail, so that an early return also tells which files it was
  // about.
  outcome.files = files;
  outcome.forPicture = forPicture;
  outcome.mapsAllowed = settings_.mapsAllowed;
  TMySpeedCalculator speedModel =
      speedCalculatorFor(speedRiderFor(ctx_.rider1(), ctx_.rider2(), files));

  auto exercise = std::make_unique<TExercise>();
  exercise->importedExercise = true;
  // Must come before readRoutes, which passes the sport type on to each route it reads.
  steps_.setSportTypeFromRider(*exercise);

  // split returns at least one entry, even for an empty text, so readRoutes can use first()
  // unchecked.
  const QStringList fileList = files.split('|');
  if (!readRoutes(*exercise, fileList, outcome, &speedModel)) return outcome;
  nameRouteWorkout(*exercise, fileList, outcome);
  // Only the first route is checked for points below; further routes count through the duration of
  // the exercise.
  const TSequence* first = exercise->sequenceList.empty() ? nullptr : exercise->sequenceList[0].get();

  // A route of one point has no step to ride: a workout of 0 s.
  if (!first || !first->gpxList || first->gpxList->empty() || exercise->getDuration() <= 0) {
    fail(outcome, translation::get(2094, "Error in file") + " " + files + ": " +
                      translation::get(2095, "no GPX-Data found."));
    return outcome;
  }
  if (!forPicture) {
    collectMedia(*exercise, fileList, outcome);
    outcome.routeFacts = first->gpxList->info(TAppFormats::myFormatSettings());
    // Runs after collectMedia, because the question depends on the playlist and on whether a video
    // was found.
    askAfterLoading(*exercise, outcome, askQuestions);
  }
  mlog::info("Finish read GPX-file " + files);
  // A route without elevation data gets here too: askAfterLoading adds an error message and sets
  // noElevation but does not stop the build. An error message alone therefore does not mean that
  // there is no workout.
  outcome.built = true;
  outcome.workout = std::move(exercise);
  return outcome;
}

// Only records the message; ending the build is left to the caller.
void TGpxWorkoutBuilder::fail(TRouteOutcome& outcome, const QString& text) {
  outcome.messages.push_back({text, TImportInfoType::Error});
}

void TGpxWorkoutBuilder::nameRouteWorkout(TExercise& exercise, const QStringList& fileList,
                                          TRouteOutcome& outcome) const {
  const QString name = joinedRouteName(fileList);
  exercise.name = name;
  exercise.comment = "GPX-Exercise for " + name;
  const TSequence& first = *exercise.sequenceList[0];
  if (first.gpxList)
    exercise.description = first.gpxList->info(TAppFormats::myFormatSettings()).join('|');
  outcome.editorName = exercise.name;
  outcome.editorComment = exercise.comment;
  // Has to be set before collectMedia, as addVideoRoute derives the playlist's name from it.
  exercise.filename = routeWorkoutFilename(ctx_.myExerciseDirectory(), name);
}

bool TGpxWorkoutBuilder::readRoutes(TExercise& exercise, const QStringList& fileList,
                                    TRouteOutcome& outcome, TMySpeedCalculator* speedModel) const {
  const bool allowOsMap = settings_.mapsAllowed;
  const QString& language = settings_.uiLanguage;
  // Turns any standard exception from reading into an error message and false. The exercise may
  // then be half filled; readExerciseFromGPX drops it.
  try {
    fillForGPXExercise(exercise, fileList.first(), allowOsMap, speedModel, -1, language);
    // A further file that cannot be read fails the workout like the first.
    for (qsizetype i = 1; i < fileList.size(); ++i)
      addforGPXExercise(exercise, fileList[i], allowOsMap, speedModel, -1, language);
  } catch (const std::exception& e) {
    const QString message = QString::fromUtf8(e.what());
    mlog::info("can´t read " + outcome.files + ": " + message);
    fail(outcome,
         translation::get(2305, "Can´t read this gpx-file due of an unknown format:") + " " +
             message);
    return false;
  }
  return true;
}

void TGpxWorkoutBuilder::collectMedia(TExercise& exercise, const QStringList& fileList,
                                      TRouteOutcome& outcome) const {
  TRouteMedia& media = outcome.media;
  for (qsizetype i = 0; i < fileList.size(); ++i) {
    const QString& file = fileList[i];
    // A name without ".gpx" is taken as a video route, which names its video in its own content
    // instead of by a matching file name.
    if (!file.toLower().contains(".gpx")) {
      addVideoRoute(exercise, file, int(i), outcome);
      continue;
    }
    // Stands in for a missing video for as long as the route lasts: 1800 s give "Pause.p|1800".
    // This keeps the following videos level with their routes.
    const QString pause = "Pause.p|" + QString::number(exercise.sequenceList[i]->getDuration());
    QString video;
    for (const QString& candidate : videoCandidates(file))
      if (exists(candidate)) {
        video = candidate;
        break;
      }
    media.playlist << (video.isEmpty() ? pause : video);
    if (!video.isEmpty()) media.videoBesideGpx = true;
    // The first start image found serves the whole workout, so later files are not searched.
    if (!media.startImage.isEmpty()) continue;
    for (const QString& candidate : startImageCandidates(file))
      if (exists(candidate)) {
        media.startImage = candidate;
        break;
      }
  }
}

void TGpxWorkoutBuilder::addVideoRoute(TExercise& exercise, const QString& file, int index,
                                       TRouteOutcome& outcome) const {
  // The video route's texts and video are those the first route carries.
  const TRLVContent* route = exercise.sequenceList[0]->rlvContent.get();
  if (!route) return;
  const QString folder = TFileUtils::getPath(file);
  const QString video = folder + TFileUtils::adjustFilenameToOS(route->videoFilePath);
  exercise.name = route->title;
  exercise.comment = route->description;
  outcome.editorName = exercise.name;
  outcome.editorComment = exercise.comment;
  // The description names its video beside it; a name leading elsewhere is
  // not played.
  const bool besideDescription = TFileUtils::isInsideFolders(video, {folder});
  if (!besideDescription) mlog::info("Video outside the route's folder refused: " + video);
  TRouteMedia& media = outcome.media;
  // The folder test comes first, so a video elsewhere is not even looked up on disk.
  // videoBesideGpx stays as it is, so a video found here does not by itself raise the sound
  // question.
  if (besideDescription && exists(video)) {
    media.playlist << video;
    // The playlist takes the workout's path with another ending: "a_b.sptx" gives "a_b.sptp".
    exercise.playlist = replacedFirst(exercise.filename, ".sptx", ".sptp");
    media.playlistFiles << video;
  } else {
    media.playlist << "Pause.p|" + QString::number(exercise.sequenceList[index]->getDuration());
  }
}

void TGpxWorkoutBuilder::askAfterLoading(const TExercise& exercise, TRouteOutcome& outcome,
                                         bool askQuestions) const {
  // Relies on the check in readExerciseFromGPX that the first sequence has a route. Without
  // elevation no question is asked.
  if (exercise.sequenceList[0]->gpxList->minHeight <= -9999) {
    outcome.noElevation = true;
    fail(outcome, translation::get(2096, "File") + " " + outcome.files + ": " +
                      translation::get(2097, "contains no elevation data."));
    return;
  }
  TRouteQuestion& question = outcome.question;
  // At most one question is put, and the one about video sound comes before the one about warmup
  // and cooldown.
  if (askQuestions && outcome.media.videoBesideGpx) {
    question.code = 61;
    question.object = outcome.media.playlist;
    question.text =
        outcome.media.playlist.size() == 1
            ? translation::get(3074, "There is a video for this gpx-file, should I play this "
                                     "video with or without sound?||With sound (info): Even if you "
                                     "ride the gpx-track with dynamic duration, the video is played "
                                     "because of the sound with fixed duration.")
            : translation::get(3075, "There is minimum one video for this gpx-files, should I "
                                     "play this video(s) with or without sound?||With sound "
                                     "(info): Even if you ride the gpx-track with dynamic duration, "
                                     "the video is played because of the sound with fixed "
                                     "duration.");
    return;
  }
  // Asked only when the workout consists of routes without structured parts, since those could
  // already hold a warmup or cooldown.
  if (askQuestions && exercise.containsGPXParts() && !exercise.containsStructuredParts()) {
    question.code = 55;
    question.text =
        translation::get(3062, "Do you want to ride a warmup/cooldown before/after the GPX-Part");
  }
}
