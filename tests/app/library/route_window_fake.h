/*
 * Takes the place of the main window in the route adapter's tests and draws nothing. Most methods
 * append their name to calls, often with their arguments, so a test can compare the whole course
 * of an import as one ordered list. Other values, such as the route facts and playlist files, are
 * kept in fields of their own. A test sets devicesToConnect, refusesWorkouts and imageError before
 * the import to steer the answers the adapter gets.
 */
#pragma once
// The recording window of the route adapter's tests: the import tests'
// recording window with the route workout's part of the main window.

#include "app/library/route_workout_adapter.h"
#include "fake_import_context.h"

#include <QFileInfo>

class TFakeRouteWindow : public TFakeImportContextFor<IWorkoutImportContext, IRouteWorkoutWindow> {
public:
  bool devicesToConnect = false;
  // The window cannot take a workout now (a ride runs).
  bool refusesWorkouts = false;
  // Handed back by showStartImage, so a test can play an image that won't open.
  QString imageError;
  QString editorComment;
  QString startImage;
  QStringList routeFacts;
  QStringList playlistFiles;

  void adoptExercise(std::unique_ptr<TExercise> exercise) override {
    calls << "adoptExercise";
    // The call is recorded even when refused. The workout is then destroyed with the parameter,
    // and current stays untouched.
    if (!refusesWorkouts) current = std::move(exercise);
  }
  bool checkDevicesToConnectFirst(bool ask) override {
    // A bool is written as 1 or 0, hence entries such as "checkDevicesToConnectFirst 1".
    calls << QString("checkDevicesToConnectFirst %1").arg(ask);
    return devicesToConnect;
  }
  void startPreBLESearch() override { calls << "startPreBLESearch"; }
  void emptyPlaylists() override { calls << "emptyPlaylists"; }
  void setContainsGPXParts(bool contains) override {
    calls << QString("setContainsGPXParts %1").arg(contains);
  }
  void setGpxOnlyExercise(bool only) override { calls << QString("setGpxOnlyExercise %1").arg(only); }
  // This setter and the next keep only the last value and leave no entry in calls, so their place
  // in the order can't be tested.
  void setEditorComment(const QString& comment) override { editorComment = comment; }
  void setEditorStartImage(const QString& path) override { startImage = path; }
  void initSpeedCalculators() override { calls << "initSpeedCalculators"; }
  void startRouteMap(const TGPXList& steps) override {
    // Records whether there are steps, not how many: 1 means the list wasn't empty.
    calls << QString("startRouteMap %1").arg(!steps.empty());
  }
  void initExercise() override { calls << "initExercise"; }
  void displayExercise(const TExercise&, bool redraw) override {
    calls << QString("displayExercise %1").arg(redraw);
  }
  void displayExerciseProgress() override { calls << "displayExerciseProgress"; }
  void initPlayListGrid(int list, bool empty) override {
    calls << QString("initPlayListGrid %1 %2").arg(list).arg(empty);
  }
  void addFileToPlayList(const QString& file) override {
    calls << "addFileToPlayList";
    playlistFiles << file;
  }
  QString showStartImage(const QString& file) override {
    // Only the file name, because the folder of the tests isn't known when the expected list is
    // written.
    calls << "showStartImage " + QFileInfo(file).fileName();
    return imageError;
  }
  void hideStartImage() override { calls << "hideStartImage"; }
  void showRouteFacts(const QStringList& lines) override {
    calls << "showRouteFacts";
    routeFacts = lines;
  }
  void showNextInfo() override { calls << "showNextInfo"; }
  void showRideTabs(bool gpxTab) override { calls << QString("showRideTabs %1").arg(gpxTab); }
  void showMapForPicture() override { calls << "showMapForPicture"; }
};
