#pragma once
// What the ride engine asks of the subsystems around it: the ride view
// (buttons, countdown, next-info box, leg texts, grid, tabs), the riders'
// devices, the group session, the media and the training history. Each port
// has a "nothing there" default, so the engine runs before the subsystem
// that implements it exists, and tests hand in fakes.

#include "app/ride/ride_state.h"
#include "model/ride/training_trainer_port.h"

#include "app/shell/answer_router.h"
#include "app/shell/startup_ports.h"

#include <QString>
#include <QStringList>

#include <any>
#include <memory>
#include <functional>
#include <optional>

class TTraining;
class TMySpeedCalculator;

// ---- questions and information ----------------------------------------------------------
// Posting on the main window's panel (the question panel in the program).
struct TRidePosts {
  std::function<void(const QString& text, int yesCode, int noCode, std::any object)> question;
  std::function<void(const QString& text, TInfoType type)> info;
  // Takes back a question of that Yes code, waiting or on display, unanswered.
  std::function<void(int yesCode)> withdrawQuestion;
};

// The program's settings the ride reads.
struct TRideSettings {
  QString appPath;     // installation folder, with a trailing delimiter
  QString appPathRef;  // data folder, with a trailing delimiter
  QString externalDevice1, externalDevice2;
  QString trainingsDirectory;  // "MyTrainingsDirectory"
  bool deactivateNewAutoPause = false;  // cbConfigDeactivateNewAutoPause
  bool showAllControls = true;          // cbConfigShowAllControls
  bool renewWatt = false;               // cbConnectionsRenewWatt (power matching)
  // The riders' panels on the ride screen (pRider1/rRider1, pRider2/rRider2).
  std::array<bool, 2> riderPanelShown{true, false};
  int majorVersion = 1, minorVersion = 0;  // written into the training files
};

// The stored trainings folder ("MyTrainingsDirectory", with its placeholders
// and "\") as a native folder with its delimiter, whether it exists yet or
// not: a first ride makes it there, not below the working folder.
QString rideTrainingsFolder(const QString& stored, const TRideSettings& roots);

// ---- view ----------------------------------------------------------------------------------
class IRideView {
public:
  virtual ~IRideView() = default;
  // The Play, Pause and Stop row and the riders' own buttons.
  virtual void renderButtons(const TRideButtons& /*buttons*/) {}
  // The countdown box over the workout chart, width in logical pixels.
  virtual void showCountdown(int /*width*/, const QString& /*text*/) {}
  virtual void hideCountdown() {}
  virtual QString countdownText() const { return {}; }
  // The next-info box with its border colour (ARGB).
  virtual void showNextInfo(const QString& /*text*/, quint32 /*borderColour*/) {}
  virtual void hideNextInfo() {}
  virtual bool nextInfoVisible() const { return false; }
  // Empties the next-leg labels.
  virtual void clearNextLegInfo() {}
  // The current and the next leg's information.
  virtual void displayLegInfo() {}
  // The description of a leg in the next-info box.
  virtual void displayLegDescription(int /*seqNr*/, int /*legNr*/, int /*loopNr*/) {}
  // The tabs a ride shows.
  virtual void showActionArea() {}
  virtual void showTrainingTab() {}
  // The rider's grid head and target row changed.
  virtual void displayRiderGrid(int /*rider*/) {}
  // The workout file shown on the settings page.
  virtual void showExerciseFile(const QString& /*filename*/) {}
  // The exercise chart's done lines: all forgotten, or a new one begun.
  virtual void clearDoneLines() {}
  virtual void startDoneLine() {}
  virtual void displayExerciseProgress() {}
  // The controls a ride disabled are given back.
  virtual void enableAllAndClear() {}
  virtual void leaveFullScreen() {}
  // Information 2167 and the like.
  virtual bool maximized() const { return true; }
};

// ---- devices -------------------------------------------------------------------------------
// The pending tick state of a rider's boxes on the connections page.
struct TRiderBoxes {
  bool rider = false;
  bool trainer = false;
  bool power = false;
  bool bpm = false;
  bool rpm = false;
  bool rpmII = false;
};

// A connected device as the start reads it.
struct TRideDeviceFacts {
  bool exists = false;
  bool initialised = false;  // finished its initialisation
  QString identifier;
  bool isSwim = false;
  bool isRower = false;
  bool hasBPM = false;
};

// The keep-alive of a rider's trainer: the last command again after a
// minute without one.
class IRideKeepAlive {
public:
  virtual ~IRideKeepAlive() = default;
  virtual bool finishedInitialisation() const = 0;
  virtual int currentWatt() const = 0;
  virtual int currentResistance() const = 0;  // tenths of a percent; -990 power mode
  virtual TDateTime lastKeepAlive() const = 0;
  virtual bool wahoo() const = 0;  // a WAHOO trainer
  virtual bool lastWasForceValue() const = 0;
  virtual void keepAlive(const TTraining& training, int watt, int resistance10, bool plusOne,
                         bool forceSIM) = 0;
};

class IRideDevices {
public:
  virtual ~IRideDevices() = default;
  virtual TRiderBoxes boxes(int /*rider*/) const { return {}; }
  virtual TRideDeviceFacts trainer(int /*rider*/) const { return {}; }
  virtual TRideDeviceFacts power(int /*rider*/) const { return {}; }
  // The trainer as the ride session drives it; null without one.
  virtual ITrainingTrainer* trainerPort(int /*rider*/) { return nullptr; }
  // Runs use with the rider's trainer, the device held in place meanwhile;
  // false without one. Any thread (the route follower's way to the trainer).
  virtual bool withTrainer(int rider, const std::function<void(ITrainingTrainer&)>& use) {
    ITrainingTrainer* trainer = trainerPort(rider);
    if (trainer) use(*trainer);
    return trainer != nullptr;
  }
  // The speed model of the rider's power device (index 0 the first, 1 the
  // second), made when the device has none yet (created is then set); null
  // without the device. Main thread.
  virtual TMySpeedCalculator* speedModel(int /*rider*/, int /*index*/, bool& /*created*/) {
    return nullptr;
  }
  // Runs use with every power device's speed model, the devices held in
  // place meanwhile. Any thread.
  virtual void withSpeedModels(const std::function<void(TMySpeedCalculator&)>& /*use*/) {}
  virtual IRideKeepAlive* keepAlivePort(int /*rider*/) { return nullptr; }
  // The device connections demand their devices before the start.
  virtual bool checkDevicesToConnectFirst() { return false; }
  // Devices waiting to be reconnected, and the "Reconnect Some" press.
  virtual int isReconnectSome() const { return 0; }
  virtual void reconnectSome(bool /*withSender*/) {}
  // ANT+ heart-rate receivers configured for a rider but not connected.
  virtual bool antPlusMissing() const { return false; }
  virtual void startOrResetAntPlus() {}
  // The training that records rider's values from now on; null: none. The
  // sensor path shares it, so it lives on while a value is being recorded.
  virtual void setRecording(int /*rider*/, std::shared_ptr<TTraining> /*training*/) {}
  // The training recording rider's values; any thread.
  virtual std::shared_ptr<TTraining> recording(int /*rider*/) const { return nullptr; }
  // Presses "Reconnect All" (a second press cancels the one waiting).
  virtual void reconnectAll() {}
  // The rider's last power as the sensor path keeps it; none: the ride
  // state's own lastWatt holds it.
  virtual std::optional<int> lastWatt(int /*rider*/) const { return std::nullopt; }
  // The rider's trainer shifts virtual gears; a shift by change gears (kept
  // in 1 to 21, the grade sent again) gives the new gear, none without a trainer.
  virtual bool virtualShifting(int /*rider*/) const { return false; }
  // The gear the rider's trainer is in; none without a trainer.
  virtual std::optional<int> virtualGear(int /*rider*/) const { return std::nullopt; }
  virtual std::optional<int> shift(int /*rider*/, int /*change*/, bool /*forceSim*/) {
    return std::nullopt;
  }
};

// ---- group session -------------------------------------------------------------------------
// The session's flags are the tool timer's group-start fields (gs); this is
// what the session itself does.
class IRideGroup {
public:
  virtual ~IRideGroup() = default;
  // A participant's host has started (its session status is 3).
  virtual bool hostStarted() const { return false; }
  // The session must still be prepared (the preparation presses Play again).
  virtual bool checkForGroupSession() { return false; }
  virtual void prepareGroupSessionX() {}
  // A station riding a lane of a race with a race code.
  virtual bool rideRaceLane() const { return false; }
  // A race form with a race code is open, and this station has a lane in
  // its next run.
  virtual bool raceWithCode() const { return false; }
  virtual bool myRunHasLane() const { return false; }
  // The rows of the session ("userStatus", "sessionStatus", ...): rider is
  // 0 or 1, or -1 for the host entity.
  virtual void postState(int /*rider*/, int /*sessionStatus*/, int /*userStatus*/,
                         double /*currentDuration*/) {}
  virtual void syncExercise() {}
  // The ride followed the media: the host's row takes the position.
  virtual void syncMedia() {}
  // The session grid's inUpdate flag while rows are written.
  virtual void setInUpdate(bool /*inUpdate*/) {}
  // An event race runs (the race form has a race code).
  virtual bool eventRace() const { return false; }
  // The race scene is shown: the workout's end stores directly.
  virtual bool raceSceneShown() const { return false; }
  // The host of an event race: the event's next race is reset and the role
  // chosen again.
  virtual void resetNextRace() {}
};

// The ride's group session: the session's own operations once it is there
// (target), the defaults before.
class TRideGroupSlot : public IRideGroup {
public:
  IRideGroup* target = nullptr;
  bool hostStarted() const override { return target && target->hostStarted(); }
  bool checkForGroupSession() override { return target && target->checkForGroupSession(); }
  void prepareGroupSessionX() override { if (target) target->prepareGroupSessionX(); }
  bool rideRaceLane() const override { return target && target->rideRaceLane(); }
  bool raceWithCode() const override { return target && target->raceWithCode(); }
  bool myRunHasLane() const override { return target && target->myRunHasLane(); }
  void postState(int rider, int sessionStatus, int userStatus, double currentDuration) override {
    if (target) target->postState(rider, sessionStatus, userStatus, currentDuration);
  }
  void syncExercise() override { if (target) target->syncExercise(); }
  void syncMedia() override { if (target) target->syncMedia(); }
  void setInUpdate(bool inUpdate) override { if (target) target->setInUpdate(inUpdate); }
  bool eventRace() const override { return target && target->eventRace(); }
  bool raceSceneShown() const override { return target && target->raceSceneShown(); }
  void resetNextRace() override { if (target) target->resetNextRace(); }
};

// ---- media ---------------------------------------------------------------------------------
class IRideMedia {
public:
  // The program's playlists until the media center reads them; empty: none.
  std::function<QStringList()> playLists;
  virtual ~IRideMedia() = default;
  // The file names of PlayList and then playList2, in order.
  virtual QStringList playListFiles() const { return playLists ? playLists() : QStringList(); }
  virtual bool inDownloadFiles() const { return false; }
  virtual void initAlarmSound() {}
  virtual void playAlarm() {}
  // The player follows the ride ("Sync").
  virtual bool syncWithRide() const { return false; }
  // Play of the ride ("btPlay"): both playlists start or resume.
  virtual void startPlayer(const TControlId& /*sender*/) {}
  virtual void pausePlayer(const TControlId& /*sender*/) {}
  // Both playlists back to their start (a play file was previewed).
  virtual void resetMediaPlayer() {}
  // The ride starts after a play file's preview: "Stop Play" is no longer
  // offered and both playlists start again from their top.
  virtual void previewEnded() {}
  // A training continued after a crash: both playlists start at the
  // workout's elapsed time.
  virtual void syncPlayListsToExerciseTime() {}
  // The workout needs the video panel: the player page opens unless the
  // player, browser or video-chat page is shown.
  virtual void openPlayerPageIfNeeded() {}
  // A leg begins (route rides pair playlist 1 with the legs).
  virtual void legStarted(int /*seqNr*/, int /*legNr*/) {}
  virtual void hideMediaControl() {}
  // The second list shows a route video.
  virtual bool routeVideoShown() const { return false; }
  // The image player closes the route video: a later ride opens it anew.
  virtual void clearImageFile() {}
  // Both lists forget where they paused: the next start plays each from
  // its first entry.
  virtual void forgetPlayPositions() {}
  // Shows a picture in the image view; from then on it counts as the video
  // panel's real picture (no hint for an empty panel is drawn over it).
  virtual void showImage(const QString& /*filename*/) {}
  // The playlists are the video panel's content from now on, though no
  // picture was shown: no hint for an empty panel is drawn over what they
  // show.
  virtual void markRealImageLoaded() {}
  // The workout's end ends the playlists.
  virtual void playlistEndReached() {}
};

// The ride's media: the program's media link once it is set, else the
// empty defaults above.
class TRideMediaSlot : public IRideMedia {
public:
  IRideMedia* target = nullptr;
  // The lists the program handed the slot itself come first.
  QStringList playListFiles() const override {
    if (playLists || !target) return IRideMedia::playListFiles();
    return target->playListFiles();
  }
  bool inDownloadFiles() const override { return target && target->inDownloadFiles(); }
  void initAlarmSound() override { if (target) target->initAlarmSound(); }
  void playAlarm() override { if (target) target->playAlarm(); }
  bool syncWithRide() const override { return target && target->syncWithRide(); }
  void startPlayer(const TControlId& sender) override { if (target) target->startPlayer(sender); }
  void pausePlayer(const TControlId& sender) override { if (target) target->pausePlayer(sender); }
  void resetMediaPlayer() override { if (target) target->resetMediaPlayer(); }
  void previewEnded() override { if (target) target->previewEnded(); }
  void syncPlayListsToExerciseTime() override { if (target) target->syncPlayListsToExerciseTime(); }
  void openPlayerPageIfNeeded() override { if (target) target->openPlayerPageIfNeeded(); }
  void legStarted(int seqNr, int legNr) override { if (target) target->legStarted(seqNr, legNr); }
  void hideMediaControl() override { if (target) target->hideMediaControl(); }
  bool routeVideoShown() const override { return target && target->routeVideoShown(); }
  void clearImageFile() override { if (target) target->clearImageFile(); }
  void forgetPlayPositions() override { if (target) target->forgetPlayPositions(); }
  void showImage(const QString& filename) override { if (target) target->showImage(filename); }
  void markRealImageLoaded() override { if (target) target->markRealImageLoaded(); }
  void playlistEndReached() override { if (target) target->playlistEndReached(); }
};

// ---- training history ----------------------------------------------------------------------
class IRideHistory {
public:
  virtual ~IRideHistory() = default;
  virtual void freeLoadedTraining() {}
  virtual void storeExercise(TTraining& /*training*/) {}
  virtual void displayRBTraining() {}
  // The training being freed is also the separately loaded one.
  virtual void releaseLoaded(const TTraining* /*training*/) {}
  // The riders' trainings after a ride, through the save panel.
  virtual void storeTrainings() {}
  // An imported workout ridden is kept in the library before its trainings
  // are stored directly.
  virtual void storeImportedExercise() {}
  // A training stored directly at a race's end becomes the loaded one.
  virtual void showStoredTraining(const std::shared_ptr<TTraining>& /*training*/) {}
  // The training tab shows rider's training: it is drawn again.
  virtual void refreshTraining(int /*rider*/) {}
  // New samples were combined: the training tab, when shown, follows the running training.
  virtual void refreshRunningTraining() {}
};
