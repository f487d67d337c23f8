#pragma once
// A workout made of route files: one route sequence with one easy leg per
// file, ridden at the pace the active rider's speed model gives. The
// builder names the workout after its routes, finds the videos and the start
// image that belong to each file, shows the route facts and asks whether to
// add a warm-up and cool-down, or how the route videos should play.

#include "model/workout/import/gpx_workout_context.h"
#include "model/workout/import/import_steps.h"

#include <QString>
#include <QStringList>

class TExercise;
class TRider;
class TMySpeedCalculator;

class TGpxWorkoutBuilder {
public:
  explicit TGpxWorkoutBuilder(IGpxWorkoutContext& context) : ctx_(context), steps_(context) {}

  // Builds the route workout of files (one path, or several joined with "|")
  // and makes it current. askQuestions posts the warm-up or video question;
  // forPicture (a shared result picture) connects nothing, plays nothing,
  // asks nothing and shows the map.
  void readExerciseFromGPX(const QString& files, bool askQuestions, bool forPicture = false);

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
  struct TRouteMedia {
    QStringList playlist;  // a video or "Pause.p|<seconds>" per route file
    bool videoBesideGpx = false;
    bool imageFound = false;
  };

  bool readRoutes(TExercise& exercise, const QStringList& fileList, const QString& files,
                  TMySpeedCalculator* speedModel);
  // Name, comment, description and file name after the routes.
  void nameRouteWorkout(TExercise& exercise, const QStringList& fileList);
  // The ride set up: display, playlists, media beside the routes, route facts.
  void prepareRide(TExercise& exercise, const QStringList& fileList, TRouteMedia& media);
  void collectMedia(TExercise& exercise, const QStringList& fileList, TRouteMedia& media);
  void addVideoRoute(TExercise& exercise, const QString& file, int index, TRouteMedia& media);
  void postError(const QString& text) const { ctx_.showInfo(text, TImportInfoType::Error); }
  void askAfterLoading(const TExercise& exercise, const QString& files, TRouteMedia& media,
                       bool askQuestions);

  IGpxWorkoutContext& ctx_;
  TImportSteps steps_;
};
