/*
 * Answers every port query from plain fields and turns most port commands into text lines. One
 * object stands behind all ten interfaces: ports() hands out the same pointer for each, so a field
 * set by one port's call can be read back through another. Calls go through note(), which keeps
 * them in order in the list or passes them to the sink. A few setters also change the answering
 * fields, so that a later query sees the effect of an earlier call. The object has to outlive
 * whatever holds the ports it gave out.
 */
#pragma once
// The stand-in for every port of the ride duties: each call is recorded as
// one line ("setResistance 1 20"), and the answers are fields a test (or the
// program, until the subsystem exists) sets.

#include "app/display/ride_duty_ports.h"

#include <QStringList>

#include <functional>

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
  // Where the calls go instead of the list (the program's stand-in logs
  // them rather than keeping them for the whole run).
  std::function<void(const QString&)> sink;
  // With a sink set nothing reaches the list, so calls stays empty and count() returns 0. Set the
  // sink before the first call if the two are not to be split between both places.
  void note(const QString& call) {
    if (sink) sink(call);
    else calls << call;
  }
  // Answers.
  bool running = false, active = false;
  std::optional<TRouteEndState> routeEnd;
  TRouteRide route;
  // Indexed 0 and 1 like the riders of the resistance ramp, whereas markers and workoutOfTheDay
  // have three slots because their riders are numbered 1 and 2.
  bool trainer[2] = {true, true};
  TResistanceRamp rampState;
  qint64 nextInfoTTL = 0;
  bool videoPlaying = false;
  qint64 videoTime = 0;
  double videoPos = 0, videoSpeed = 1, videoOffset = 0;
  bool listTwoEnded = false;
  qint64 playDurationStart2 = 0;  // epoch ms
  bool mapVisible = true;
  QString markers[3];
  bool workoutOfTheDay[3] = {false, false, false};
  int codeRows = 0;
  bool raceOpen = false;
  bool sportsDiffer = false;
  bool nextInfoShown = false;
  QStringList nextInfoLines;
  quint32 nextInfoBorder = 0;

  // The ten pointers fill the members of TRideDutyPorts by position. They don't own this object.
  TRideDutyPorts ports() {
    return {this, this, this, this, this, this, this, this, this, this};
  }
  // Matches by prefix, so count("pauseRide") also counts every "pauseRideForGroup" line. Add the
  // arguments or a trailing space where one name begins another.
  int count(const QString& prefix) const {
    int n = 0;
    for (const QString& call : calls)
      if (call.startsWith(prefix)) ++n;
    return n;
  }

  bool rideRunning() const override { return running; }
  // A running ride is active too, so running alone is enough; active without running plays a
  // paused ride.
  bool rideActive() const override { return active || running; }
  void pauseRide() override { note("pauseRide"); }
  void pauseRideForGroup() override { note("pauseRideForGroup"); }
  void resumeRide() override { note("resumeRide"); }
  void stopRide() override { note("stopRide"); }
  void riderPlayClick(int rider) override { note(QString("riderPlayClick %1").arg(rider)); }
  // The three flags are written as 1 or 0 without spaces: timerStep(2.5, true, false, false)
  // becomes "timerStep 2.5 100".
  void timerStep(double seconds, bool a, bool b, bool c) override {
    note(QString("timerStep %1 %2%3%4").arg(seconds).arg(a).arg(b).arg(c));
  }
  void addGpxCheck() override { note("addGpxCheck"); }
  std::optional<TRouteEndState> routeEndState() const override { return routeEnd; }
  TRouteRide routeRide() const override { return route; }
  bool hasTrainer(int rider) const override { return trainer[rider]; }
  void setResistance(int rider, int tenths) override {
    note(QString("setResistance %1 %2").arg(rider).arg(tenths));
  }
  TResistanceRamp ramp() const override { return rampState; }
  // Leaves no line in the list; the ramp is kept in rampState, which ramp() returns on the next
  // run, so a ramp can be followed step by step.
  void setRamp(const TResistanceRamp& value) override { rampState = value; }
  bool routeVideoPlaying() const override { return videoPlaying; }
  qint64 imageCurrentTime() const override { return videoTime; }
  double imageCurrentPos() const override { return videoPos; }
  // The new time is also what imageCurrentTime() answers from now on, as after a real seek.
  // imageCurrentPos() keeps its own value.
  void setImageCurrentTime(qint64 time) override {
    videoTime = time;
    note(QString("setImageCurrentTime %1").arg(time));
  }
  void resetSpeedForImage() override { note("resetSpeedForImage"); }
  // Only noted: imageSpeed() goes on answering videoSpeed, whatever factor was asked for.
  void changeSpeedForImage(double factor) override {
    note(QString("changeSpeedForImage %1").arg(factor));
  }
  double imageSpeed() const override { return videoSpeed; }
  double routeVideoOffset() const override { return videoOffset; }
  bool endReached2() const override { return listTwoEnded; }
  void movePlayDurationStart2(double seconds) override {
    // Moving the start back lengthens the time played: 2.5 seconds takes 2500 ms off the start.
    // Negative seconds move it forward.
    playDurationStart2 -= qRound64(seconds * 1000);
    note(QString("movePlayDurationStart2 %1").arg(seconds));
  }
  bool isMapVisible() const override { return mapVisible; }
  QString stateFlags() const override { return "false false false false false false"; }
  void captureScreenshot() override { note("captureScreenshot"); }
  bool hasMarker(int rider) const override { return !markers[rider].isEmpty(); }
  QString markerIcon(int rider) const override { return markers[rider]; }
  // The icon is remembered, so the rider has a marker afterwards and markerIcon() returns this
  // name. An empty icon would still count as no marker.
  void placeMarker(int rider, const QString& icon, double lat, double lon) override {
    markers[rider] = icon;
    note(QString("placeMarker %1 %2 %3 %4").arg(rider).arg(icon).arg(lat).arg(lon));
  }
  void centreOn(double lat, double lon) override { note(QString("centreOn %1 %2").arg(lat).arg(lon)); }
  void setStreetViewHeading(double heading) override {
    note(QString("setStreetViewHeading %1").arg(heading));
  }
  // The training itself is ignored; only the upload type can be checked in the recorded line.
  void askForTrainingUpload(const std::shared_ptr<TTraining>&, int uploadType) override {
    note(QString("askForTrainingUpload %1").arg(uploadType));
  }
  bool workoutOfTheDayIsExercise(int rider) const override { return workoutOfTheDay[rider]; }
  void reloadWorkoutOfTheDay(int rider) override {
    note(QString("reloadWorkoutOfTheDay %1").arg(rider));
  }
  void openDownloadedExercise(const QString& filename) override {
    note("openDownloadedExercise " + filename);
  }
  void displayDownloadList() override { note("displayDownloadList"); }
  // The row count is set beforehand in codeRows and doesn't depend on the code. Its default of 0
  // plays a code that finds nothing.
  int filterByCode(const QString& code) override {
    note("filterByCode " + code);
    return codeRows;
  }
  void explainContentTypes() override { note("explainContentTypes"); }
  void resetDownloadCode() override { note("resetDownloadCode"); }
  bool eventRaceOpen() const override { return raceOpen; }
  bool differentSports() const override { return sportsDiffer; }
  void syncExercise() override { note("syncExercise"); }
  void restartGroupSessionThread() override { note("restartGroupSessionThread"); }
  void displayRaceLanes() override { note("displayRaceLanes"); }
  void hideGearRect() override { note("hideGearRect"); }
  void removeGearRect(bool force) override { note(QString("removeGearRect %1").arg(force)); }
  bool nextInfoVisible() const override { return nextInfoShown; }
  void showNextInfo(const QStringList& lines, quint32 border) override {
    nextInfoShown = true;
    nextInfoLines = lines;
    nextInfoBorder = border;
    note("showNextInfo");
  }
  // The lines and the border colour stay, so what was last shown can still be read after the box
  // is gone.
  void hideNextInfo() override {
    nextInfoShown = false;
    note("hideNextInfo");
  }
  // Stored without a line in the list; read nextInfoTTL to check it.
  void setNextInfoTTL(qint64 until) override { nextInfoTTL = until; }
  void enablePanels(bool enable) override { note(QString("enablePanels %1").arg(enable)); }
  // Written in hexadecimal without a prefix: 0xFFA95DE4 gives "setDescriptionStroke ffa95de4", and
  // 0 gives "setDescriptionStroke 0".
  void setDescriptionStroke(quint32 colour) override {
    note(QString("setDescriptionStroke %1").arg(colour, 0, 16));
  }
  void inform(const QString& text, bool error) override {
    // The text is appended after arg() has run, so a percent sign in it is never taken for a
    // placeholder.
    note(QString("inform %1 ").arg(error) + text);
  }
  void askQuestion(const QString& text, int yes, int no) override {
    note(QString("askQuestion %1 %2 ").arg(yes).arg(no) + text);
  }
  void showStartPage() override { note("showStartPage"); }
};
