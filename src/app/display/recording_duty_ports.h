#pragma once
// The stand-in for every port of the ride duties: each call is recorded as
// one line ("setResistance 1 20"), and the answers are fields a test (or the
// program, until the subsystem exists) sets.

#include "app/display/ride_duty_ports.h"

#include <QStringList>

class TRecordingDutyPorts : public IRideControlPort,
                            public IRouteRidePort,
                            public ITrainerPort,
                            public IMediaPort,
                            public IMapPort,
                            public IUploadPort,
                            public ILibraryPort,
                            public IDownloadPort,
                            public IGroupPort,
                            public IRideScreenPort {
public:
  QStringList calls;
  // Answers.
  bool running = false, active = false;
  std::optional<TRouteEndState> routeEnd;
  bool trainer[2] = {true, true};
  bool videoPlaying = false;
  qint64 videoTime = 0;
  double videoPos = 0, videoSpeed = 1, videoOffset = 0;
  bool mapVisible = true;
  QString markers[3];
  bool workoutOfTheDay[3] = {false, false, false};
  int codeRows = 0;
  bool raceOpen = false;
  bool nextInfoShown = false;
  QStringList nextInfoLines;
  quint32 nextInfoBorder = 0;

  TRideDutyPorts ports() {
    return {this, this, this, this, this, this, this, this, this, this};
  }
  int count(const QString& prefix) const {
    int n = 0;
    for (const QString& call : calls)
      if (call.startsWith(prefix)) ++n;
    return n;
  }

  bool rideRunning() const override { return running; }
  bool rideActive() const override { return active || running; }
  void pauseRide() override { calls << "pauseRide"; }
  void resumeRide() override { calls << "resumeRide"; }
  void stopRide() override { calls << "stopRide"; }
  void riderPlayClick(int rider) override { calls << QString("riderPlayClick %1").arg(rider); }
  void timerStep(double seconds, bool a, bool b, bool c) override {
    calls << QString("timerStep %1 %2%3%4").arg(seconds).arg(a).arg(b).arg(c);
  }
  void movePlayDurationStart2(double seconds) override {
    calls << QString("movePlayDurationStart2 %1").arg(seconds);
  }
  void addGpxCheck() override { calls << "addGpxCheck"; }
  std::optional<TRouteEndState> routeEndState() const override { return routeEnd; }
  bool hasTrainer(int rider) const override { return trainer[rider]; }
  void setResistance(int rider, int tenths) override {
    calls << QString("setResistance %1 %2").arg(rider).arg(tenths);
  }
  bool routeVideoPlaying() const override { return videoPlaying; }
  qint64 imageCurrentTime() const override { return videoTime; }
  double imageCurrentPos() const override { return videoPos; }
  void setImageCurrentTime(qint64 time) override {
    videoTime = time;
    calls << QString("setImageCurrentTime %1").arg(time);
  }
  void resetSpeedForImage() override { calls << "resetSpeedForImage"; }
  void changeSpeedForImage(double factor) override {
    calls << QString("changeSpeedForImage %1").arg(factor);
  }
  double imageSpeed() const override { return videoSpeed; }
  double routeVideoOffset() const override { return videoOffset; }
  bool isMapVisible() const override { return mapVisible; }
  QString stateFlags() const override { return "false false false false false false"; }
  void captureScreenshot() override { calls << "captureScreenshot"; }
  bool hasMarker(int rider) const override { return !markers[rider].isEmpty(); }
  QString markerIcon(int rider) const override { return markers[rider]; }
  void placeMarker(int rider, const QString& icon, double lat, double lon) override {
    markers[rider] = icon;
    calls << QString("placeMarker %1 %2 %3 %4").arg(rider).arg(icon).arg(lat).arg(lon);
  }
  void centreOn(double lat, double lon) override { calls << QString("centreOn %1 %2").arg(lat).arg(lon); }
  void setStreetViewHeading(double heading) override {
    calls << QString("setStreetViewHeading %1").arg(heading);
  }
  void askForTrainingUpload(const std::shared_ptr<TTraining>&, int uploadType) override {
    calls << QString("askForTrainingUpload %1").arg(uploadType);
  }
  bool workoutOfTheDayIsExercise(int rider) const override { return workoutOfTheDay[rider]; }
  void reloadWorkoutOfTheDay(int rider) override {
    calls << QString("reloadWorkoutOfTheDay %1").arg(rider);
  }
  void openDownloadedExercise(const QString& filename) override {
    calls << "openDownloadedExercise " + filename;
  }
  void displayDownloadList() override { calls << "displayDownloadList"; }
  int filterByCode(const QString& code) override {
    calls << "filterByCode " + code;
    return codeRows;
  }
  void explainContentTypes() override { calls << "explainContentTypes"; }
  void resetDownloadCode() override { calls << "resetDownloadCode"; }
  bool eventRaceOpen() const override { return raceOpen; }
  void syncExercise() override { calls << "syncExercise"; }
  void restartGroupSessionThread() override { calls << "restartGroupSessionThread"; }
  void displayRaceLanes() override { calls << "displayRaceLanes"; }
  void hideGearRect() override { calls << "hideGearRect"; }
  void removeGearRect(bool force) override { calls << QString("removeGearRect %1").arg(force); }
  bool nextInfoVisible() const override { return nextInfoShown; }
  void showNextInfo(const QStringList& lines, quint32 border) override {
    nextInfoShown = true;
    nextInfoLines = lines;
    nextInfoBorder = border;
    calls << "showNextInfo";
  }
  void hideNextInfo() override {
    nextInfoShown = false;
    calls << "hideNextInfo";
  }
  void enablePanels(bool enable) override { calls << QString("enablePanels %1").arg(enable); }
  void setDescriptionStroke(quint32 colour) override {
    calls << QString("setDescriptionStroke %1").arg(colour, 0, 16);
  }
  void inform(const QString& text, bool error) override {
    calls << QString("inform %1 ").arg(error) + text;
  }
  void askQuestion(const QString& text, int yes, int no) override {
    calls << QString("askQuestion %1 %2 ").arg(yes).arg(no) + text;
  }
  void showStartPage() override { calls << "showStartPage"; }
};
