#pragma once
// What building a workout from route files needs of the main window beyond
// the importers' port: connecting devices first, the editor's new workout,
// the ride engine's preparation, the route map, the playlists, the start
// image, the route facts and the ride tabs.

#include "model/workout/import/workout_import_context.h"

#include <QString>
#include <QStringList>

class TGPXList;


class IGpxWorkoutContext : public IWorkoutImportContext {
public:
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
