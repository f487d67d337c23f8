#pragma once
// What building a workout from route files needs of the main window beyond
// the importers' inputs: messages and questions, the busy state, connecting
// devices first, the editor's new workout, the ride engine's preparation,
// the route map, the playlists, the start image, the route facts and the
// ride tabs. Unlike a file import, a route workout is built into the
// window's current workout and set up for the ride as it is read.

#include "model/workout/import/workout_import_context.h"

#include <QString>
#include <QStringList>

class TExercise;
class TGPXList;


class IGpxWorkoutContext : public IWorkoutImportContext {
public:
  // ---- messages and busy state ----------------------------------------------
  // Posting never blocks: the window shows it later from its display timer.
  virtual void showInfo(const QString& info, TImportInfoType infoType) = 0;
  // A question whose answers run the follow-up codes yes and no.
  virtual void showQuestion(const QString& question, int followUpYes, int followUpNo) = 0;
  // The object the answer of the next question receives (the route
  // playlist); the window owns it from now on.
  virtual void setModalResultObject(const QStringList& playlist) = 0;
  virtual void showHourglass() = 0;
  virtual void hideHourglass() = 0;

  // ---- the current workout ------------------------------------------------
  // Releases the current workout (the window keeps the ones still needed
  // elsewhere) and clears it with the current sequence and leg.
  virtual void freeExercise() = 0;
  // Resets the ride engine's skip state (sequence number, map zoom and
  // smoothing -1, skip time 0) and clears the four group-session flags.
  virtual void resetSkipAndGroupState() = 0;
  // Marks the current workout as a simple (quick) workout or not.
  virtual void setSimpleExercise(bool simple) = 0;
  virtual void setEditorName(const QString& name) = 0;
  virtual void resetMediaPlayer() = 0;

  // True when ticked device slots are not connected yet (asking or
  // connecting as the window decides).
  virtual bool checkDevicesToConnectFirst(bool ask) = 0;
  // Marks the search before the ride and starts connecting the stored
  // devices of all ticked slots; the search starts now.
  virtual void startPreBLESearch() = 0;
  // Releases the current workout and makes a new, empty one current, with
  // the editor's defaults; empties both playlists when asked.
  virtual TExercise& initEditorForNewExercise(bool emptyPlaylists) = 0;
  virtual void setContainsGPXParts(bool contains) = 0;
  virtual void setGpxOnlyExercise(bool gpxOnly) = 0;
  // Whether a map service is allowed (open or commercial).
  virtual bool mapsAllowed() const = 0;
  // The user-interface language code in lower case ("de" when none).
  virtual QString uiLanguage() const = 0;
  // Puts each rider's type, weight and height into the power devices' speed
  // calculators.
  virtual void initSpeedCalculators() = 0;
  virtual void setEditorComment(const QString& comment) = 0;
  virtual void rearrangeQuickPanel() = 0;
  virtual void setEditorStartImage(const QString& path) = 0;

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
