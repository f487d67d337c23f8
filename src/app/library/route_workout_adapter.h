#pragma once
// The window's side of a route workout: the route builder reads the route
// files and builds the workout; the adapter connects the devices first,
// makes the workout current and sets the window up for the ride from the
// outcome (route map, ride screens, playlists, start image, route facts,
// ride tabs), then asks the question the builder chose. A failed build
// leaves the current workout as it was.

#include "app/library/workout_window.h"
#include "model/workout/import/gpx_workout_builder.h"

#include <QString>
#include <QStringList>

#include <any>

class TExercise;
class TGPXList;

// What the adapter needs of the main window beyond the shared part.
class IRouteWorkoutWindow : public IWorkoutWindow {
public:
  // A question whose answers run the follow-up codes yes and no; object is
  // what the answer receives (the window's answer handling owns it then).
  virtual void showQuestion(const QString& question, int followUpYes, int followUpNo,
                            std::any object) = 0;
  virtual void showHourglass() = 0;

  // True when ticked device slots are not connected yet (asking or
  // connecting as the window decides).
  virtual bool checkDevicesToConnectFirst(bool ask) = 0;
  // Marks the search before the ride and starts connecting the stored
  // devices of all ticked slots; the search starts now.
  virtual void startPreBLESearch() = 0;

  // ---- the new current workout ---------------------------------------------
  // Both playlists emptied and the editor's workout fields cleared, as for
  // a new workout.
  virtual void emptyPlaylists() = 0;
  virtual void setContainsGPXParts(bool contains) = 0;
  virtual void setGpxOnlyExercise(bool gpxOnly) = 0;
  virtual void setEditorComment(const QString& comment) = 0;
  virtual void setEditorStartImage(const QString& path) = 0;
  // Puts each rider's type, weight and height into the power devices' speed
  // calculators.
  virtual void initSpeedCalculators() = 0;

  // ---- map, ride screens and media ---------------------------------------------
  // A new map centred on the first step of steps, heading towards it,
  // following the route (sync ticked and enabled).
  virtual void startRouteMap(const TGPXList& steps) = 0;
  // Prepares the loaded current workout for riding and enables play.
  virtual void initExercise() = 0;
  virtual void displayExercise(const TExercise& exercise, bool redraw) = 0;
  virtual void displayExerciseProgress() = 0;
  virtual void initPlayListGrid(int list, bool empty) = 0;
  // Adds a video to the workout's video playlist with its duration.
  virtual void addFileToPlayList(const QString& file) = 0;
  // Loads the start image into its control and shows it; the error text
  // when it cannot be loaded, else empty.
  virtual QString showStartImage(const QString& file) = 0;
  virtual void hideStartImage() = 0;
  // The next-info box with these lines, shown for ten seconds.
  virtual void showRouteFacts(const QStringList& lines) = 0;
  // The next-info box as it is, shown for ten seconds.
  virtual void showNextInfo() = 0;
  // The ride tabs with the map tab active, or with the player active.
  virtual void showRideTabs(bool gpxTab) = 0;
  // The map for a shared result picture: the map tab laid out, the map shown.
  virtual void showMapForPicture() = 0;
};

class TRouteWorkoutAdapter {
public:
  TRouteWorkoutAdapter(TGpxWorkoutBuilder& builder, IRouteWorkoutWindow& window)
      : builder_(builder), window_(window) {}

  // Connects the devices first (not for a picture), shows the hourglass,
  // builds the route workout of files and shows the outcome; the outcome's
  // workout has gone to the window then.
  TRouteOutcome readExerciseFromGPX(const QString& files, bool askQuestions,
                                    bool forPicture = false);
  // The outcome on the window: the error, or the workout made current and
  // set up for the ride (for a picture: the map), then the missing
  // elevation or the question.
  void present(TRouteOutcome& outcome);

private:
  // The window's former workout goes, the new one becomes current; false
  // when the window could not take it.
  bool makeCurrent(TRouteOutcome& outcome);
  void prepareRide(const TExercise& exercise, const TRouteOutcome& outcome);
  void showStartImage(const QString& file);
  void postMessages(const TRouteOutcome& outcome);
  void ask(TRouteOutcome& outcome);

  TGpxWorkoutBuilder& builder_;
  IRouteWorkoutWindow& window_;
};
