#pragma once
// A workout made of route files: one route sequence with one easy leg per
// file, ridden at the pace the active rider's speed model gives. The
// builder names the workout after its routes, finds the videos and the start
// image that belong to each file, and decides whether to ask for a warm-up
// and cool-down or how the route videos should play. It hands all that back
// in a TRouteOutcome; the window's route adapter
// (src/app/library/route_workout_adapter.h) connects the devices, makes the
// workout current, shows the route and asks from it. So the builder runs
// headless and never touches the window's workout.

#include "model/workout/exercise.h"
#include "model/workout/import/import_steps.h"
#include "model/workout/import/workout_import_context.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TRider;
class TMySpeedCalculator;

// What was found beside the route files.
struct TRouteMedia {
  // A video or "Pause.p|<seconds>" per route file, in the files' order.
  QStringList playlist;
  // A video was found beside a GPX file (a video route's own video is not
  // one).
  bool videoBesideGpx = false;
  // The video routes' videos for the window's video playlist.
  QStringList playlistFiles;
  // The first start image found beside a GPX file; empty when none.
  QString startImage;
};

// The question that follows a built route workout.
struct TRouteQuestion {
  // 61: play the videos with or without sound; 55: a warm-up and cool-down;
  // 0: none.
  int code = 0;
  QString text;
  // What the answer of 61 receives: the playlist of the routes.
  QStringList object;
};

struct TRouteOutcome {
  // The files as given (one path, or several joined with "|").
  QString files;
  // A shared result picture: no ride set-up, no questions, the map shown.
  bool forPicture = false;
  // The routes could be read and gave a workout to ride.
  bool built = false;
  // The route workout; nullptr when nothing was built, and once the window
  // has taken it.
  std::unique_ptr<TExercise> workout;
  // The texts to post: the reason nothing was built, or the missing
  // elevation of a built workout.
  std::vector<TImportMessage> messages;
  // What the editor's name and comment fields show.
  QString editorName;
  QString editorComment;
  // The first route's facts (empty for a picture).
  QStringList routeFacts;
  TRouteMedia media;
  // The first route has no elevation at its start.
  bool noElevation = false;
  // A map service may be used: the ride tabs open on the map.
  bool mapsAllowed = false;
  TRouteQuestion question;
};

// The plain inputs of the builder besides the importers' context.
struct TRouteSettings {
  // Whether a map service is allowed (open or commercial).
  bool mapsAllowed = false;
  // The user-interface language code in lower case ("de" when none).
  QString uiLanguage;
};

class TGpxWorkoutBuilder {
public:
  TGpxWorkoutBuilder(IWorkoutImportContext& context, TRouteSettings settings)
      : ctx_(context), steps_(context), settings_(std::move(settings)) {}

  // Builds the route workout of files (one path, or several joined with
  // "|"). askQuestions chooses the warm-up or video question; forPicture (a
  // shared result picture) collects no media and asks nothing.
  TRouteOutcome readExerciseFromGPX(const QString& files, bool askQuestions,
                                    bool forPicture = false);

  // Turns exercise into a route workout of the route file filename, reading
  // the route; raises what reading the route raises.
  static void fillForGPXExercise(TExercise& exercise, const QString& filename, bool allowOsMap,
                                 TMySpeedCalculator* speedCalc, int smoothFactor,
                                 const QString& language);
  // Appends a further route sequence for filename and reads its route.
  static void addforGPXExercise(TExercise& exercise, const QString& filename, bool allowOsMap,
                                TMySpeedCalculator* speedCalc, int smoothFactor,
                                const QString& language);

  // The speed model's rider: rider 1, else rider 2, else a 75 kg, 1.80 m
  // road rider of 150 W; a path through a folder "MTB" makes it a mountain
  // bike.
  static TSpeedRider speedRiderFor(const TRider* rider1, const TRider* rider2,
                                   const QString& files);
  // The file names without folder and route extension, joined with "_".
  static QString joinedRouteName(const QStringList& files);
  // Where the route workout would be saved: folder + "GPX/" + name made
  // safe for a file name + ".sptx".
  static QString routeWorkoutFilename(const QString& folder, const QString& name);
  // The videos and start images that may belong to a route file, in the
  // order they are looked for (the file itself excluded).
  static QStringList videoCandidates(const QString& file);
  static QStringList startImageCandidates(const QString& file);

private:
  bool readRoutes(TExercise& exercise, const QStringList& fileList, TRouteOutcome& outcome,
                  TMySpeedCalculator* speedModel) const;
  // Name, comment, description and file name after the routes.
  void nameRouteWorkout(TExercise& exercise, const QStringList& fileList,
                        TRouteOutcome& outcome) const;
  void collectMedia(TExercise& exercise, const QStringList& fileList, TRouteOutcome& outcome) const;
  void addVideoRoute(TExercise& exercise, const QString& file, int index,
                     TRouteOutcome& outcome) const;
  // The missing elevation, else the question that follows.
  void askAfterLoading(const TExercise& exercise, TRouteOutcome& outcome, bool askQuestions) const;
  static void fail(TRouteOutcome& outcome, const QString& text);

  IWorkoutImportContext& ctx_;
  TImportSteps steps_;
  TRouteSettings settings_;
};
