#pragma once
// The ride as the program wires it: the ride state and controllers, the
// Play row on the Exercises page, the answers of the start checks, the
// deferred Play action (6), the tool timer's ride start, rider 1 (the rider
// list's first rider, else an unsaved default one) and the riders' devices:
// the device connections' slots, or, where the program has no connections
// controller and Bluetooth is simulated, rider 1's devices through the
// stand-in. The workout is the library's current one where a library lends
// it, else the ride's own loader reads it. main() and the program tests
// build it the same way.

#include "app/display/run_display_check.h"
#include "app/ride/ride_changes.h"
#include "app/ride/free_training.h"
#include "app/ride/ride_devices_stand_in.h"
#include "app/ride/route_follower.h"
#include "app/ride/speed_models.h"
#include "app/ride/ride_pause.h"
#include "app/ride/ride_resume.h"
#include "app/ride/ride_start.h"
#include "app/ride/ride_stop.h"
#include "app/ride/ride_workout_loader.h"
#include "app/ride/view/ride_history_store.h"
#include "app/ride/view/ride_play_row.h"
#include "app/ride/view/ride_route_window.h"
#include "app/ride/view/ride_views.h"

#include <functional>
#include <memory>

class TRiderGrid;
class TShellContext;
class TConnectionsController;
class TExercise;
class TRider;
class TRiderDisplayWorker;
class TRideConnectFirst;
class TRideSlotDevices;
class TMainLayout;
class TShellServices;
class TSpindoraF;
class TToolTimerDispatcher;
class TTrainingStore;

class TRideProgram {
public:
  struct TDeps {
    TShellContext& context;
    // The riders' live values on the ride screen.
    TRiderGrid& riderGrid1;
    TRiderGrid& riderGrid2;
    TSpindoraF& window;
    TMainLayout& layout;
    TToolTimerDispatcher& dispatcher;
    TShellServices* services = nullptr;  // dialogs, keep-awake; may be null
    TBleClock& bleClock;
    std::function<qint64()> nowMs;        // epoch ms
    std::function<qint64()> monotonicMs;  // measures the ride's steps
    bool simulate = false;           // rider 1's devices through the stand-in
  };
  // The program's parts the ride uses where they exist.
  struct TLinks {
    // The riders' devices; null: the stand-in (with simulate) or none.
    TConnectionsController* connections = nullptr;
    // The profile of the Rider tab's panel (0, 1); empty or null: rider 1
    // is the first profile and rider 2 has none.
    std::function<TRider*(int panel)> riderOfPanel;
    // The display worker; the ride's ramp is its row 35. Null: displayTick()
    // is called by the owner.
    TRiderDisplayWorker* worker = nullptr;
    // The library's current workout and its loading; empty: the ride's own
    // loader.
    struct TWorkoutSource {
      std::function<TExercise*()> current;
      std::function<void(const QString& filename)> loadFile;
      // askWarmUp: the library asks for a warm-up and cool-down before a
      // route-only workout.
      std::function<void(std::unique_ptr<TExercise> imported, bool askWarmUp)> loadImported;
      // The current workout is the free training.
      std::function<bool()> simple;
      // The free training is loaded afresh (its code "0").
      std::function<void()> reloadFreeTraining;
      // The rider's own workouts folder (a kept free training goes there).
      std::function<QString()> ownWorkoutsFolder;
    } workout;
    // The training history's store chain; null: a stopped ride's trainings
    // stay with the ride.
    TTrainingStore* store = nullptr;
    // The training tab during the ride (the history's selection).
    TRideTrainingTab trainingTab;
    // Saves the main configuration's changes (the settings page's Save).
    std::function<void()> saveConfiguration;
    // A rider's set-up switch changed: the riders are saved with the connections.
    std::function<void()> enableConnectionsSave;
  };
  explicit TRideProgram(TDeps deps);
  TRideProgram(TDeps deps, TLinks links);
  ~TRideProgram();
  TRideProgram(const TRideProgram&) = delete;
  TRideProgram& operator=(const TRideProgram&) = delete;

  // Once the first activation has read the configuration and the riders:
  // folders, rider 1, his devices and the workout under "ExerciseFile".
  void activate();
  // A route file becomes a route workout; askQuestions (the rider chose it)
  // asks how its videos play or for a warm-up and cool-down.
  bool loadWorkout(const QString& filename, bool askQuestions = false);
  // The library made another workout current (or none): the ride takes it
  // unless a ride runs; one the rider chose shows the ride's pages.
  void workoutChanged(bool chosen = false);
  // The library's loader deletes the workout it lent: the ride (not riding)
  // lets go of it.
  void exerciseFreed(const TExercise* freed);
  // The display worker's row 35: the ramp while a ride runs.
  void displayTick();
  // The ride clock's job of the tool timer, run while the clock is on.
  void clockTick();
  // Shows the ride's pages once a workout is loaded (until the exercise
  // library does that when it opens one).
  std::function<void()> showWorkoutPages;
  // Offers the media for a workout the rider imported (the editor's media
  // selector), once the library holds it; may be empty.
  std::function<void()> showMediaSelector;
  // The editor's start image field shows a picture found beside a route
  // file the rider loaded; may be empty.
  std::function<void(const QString& file)> showEditorStartImage;
  // Play shows the ride's tabs of the window (riders, play bar, trainings).
  std::function<void()> showActionArea;
  // The ride screen takes the view's calls after the row (null: the row only).
  void setScreen(IRideView* screen) { views_->screen = screen; }
  // Runs when a new leg begins, before its targets are set (its laps).
  // A route map is there: imported routes keep their map frames.
  bool routeMaps = false;
  std::function<void()> beforeLegTargets;
  // Runs after each tick once the changes' controls are up to date (their view).
  std::function<void()> changesShown;

  TRideState& state() { return state_; }
  TRideStart& rideStart() { return *start_; }
  TRidePause& pause() { return *pause_; }
  TRideStop& stop() { return *stop_; }
  // The ride's part of resuming after a crash.
  TRideResume& resume() { return *resume_; }
  // Redraws the workout chart (a free training grew or was resumed); may be empty.
  std::function<void()> redrawExercise;
  TRidePlayRow& row() { return *row_; }
  TRideClock& clock() { return *clock_; }
  TRideChanges& changes() { return *changes_; }
  IRideView& view() { return *views_; }
  TRideDevicesStandIn* standIn() { return standIn_.get(); }
  TRouteFollower& route() { return *route_; }
  TSpeedModels& speedModels() { return *speedModels_; }
  TFreeTraining& freeTraining() { return *free_; }
  // The route view's position line (the exercise panel, once it is there).
  std::function<void(double share)> moveDistanceLine;
  IRideDevices& devices() { return *devices_; }
  // The device connections the ride uses (null: the ride's stand-in devices).
  TConnectionsController* connections() { return l.connections; }
  // The profile rider (0, 1) rides with now: the Rider tab's; rider 1
  // without one rides the first profile or the default rider. Null: no
  // rider 2.
  TRider* profileOf(int rider);
  IRideMedia& media() { return media_; }
  // The program's media link (null: none); it outlives the ride's use of it.
  void setMedia(IRideMedia* target) { media_.target = target; }
  // The group session's operations (not owned); nullptr before it goes.
  void setGroup(IRideGroup* target) { group_.target = target; }
  const TRideSettings& settings() const { return settings_; }
  // The ride screen shows these riders' panels now (rider 1, rider 2).
  void setRiderPanelsShown(std::array<bool, 2> shown) { settings_.riderPanelShown = shown; }

private:
  // The riders' profiles as they are now (a profile made or changed since
  // the start rides with its own FTP and identity).
  void chooseRiders();
  // Hands the ride's journal switch and position to the sensor thread.
  void syncCombiner();
  void openWorkout();
  // The tool timer's countdown box and the worker row that hides it.
  void wireCountdown();
  void makeEnd();
  // Manual and remote changes, set-up switches, heart-rate ERG and jumps.
  void makeChanges();
  // The rider's grid head and target row reach the view and the live grid.
  void displayRiderGrid(int rider);
  // The running display's check and what it needs of the ride.
  void makeRunDisplay();
  void showRunDisplayFacts();
  // The changes' controls after a tick; the heart-rate checks' schedule
  // handed to the sensor path.
  void refreshChanges();
  // The route follower, the speed models and the free training.
  void makeRoutes();
  // A route file becomes a route workout for the library: built, saved
  // beside the rider's own workouts and loaded; false (with the builder's
  // message) when it cannot be, the library's workout stays then.
  bool loadRoute(const QString& filename, bool askQuestions);
  void adoptRouteWorkout(std::unique_ptr<TExercise> exercise);
  TRideRouteWindow::TPorts routeWindowPorts();
  // The rider's own workouts folder.
  QString ownWorkoutsFolder() const;
  void saveConfiguration();
  bool libraryLends() const { return bool(l.workout.current); }
  // A running ride keeps its workout.
  bool rideRunning() const;
  QString resolved(const QString& stored) const;

  TDeps d;
  TLinks l;
  TRideState state_;
  TRideSettings settings_;
  TRidePosts posts_;
  std::unique_ptr<TRider> defaultRider_;
  IRideDevices noDevices_;
  TRideGroupSlot group_;
  TRideMediaSlot media_;
  IRideHistory noHistory_;
  std::unique_ptr<IRideHistory> storeHistory_;
  IRideHistory* history_ = &noHistory_;
  std::unique_ptr<TSampleCombiner> combiner_;
  std::unique_ptr<TRideDevicesStandIn> standIn_;
  std::unique_ptr<TRideSlotDevices> slotDevices_;
  // The running display's treadmill check on the sensor path (with the
  // device connections only).
  std::unique_ptr<TRunDisplayCheck> runDisplay_;
  std::unique_ptr<TRideConnectFirst> connectFirst_;
  IRideDevices* devices_ = &noDevices_;
  std::unique_ptr<TRidePlayRow> row_;
  std::unique_ptr<TRideViews> views_;
  std::unique_ptr<TStartChecks> checks_;
  std::unique_ptr<TRideClock> clock_;
  std::unique_ptr<TRideTargets> targets_;
  std::unique_ptr<TRideStart> start_;
  std::unique_ptr<TRidePause> pause_;
  std::unique_ptr<TRideStop> stop_;
  std::unique_ptr<TRideResume> resume_;
  std::unique_ptr<TRideWorkoutLoader> loader_;
  std::unique_ptr<TRideChanges> changes_;
  std::unique_ptr<TRouteFollower> route_;
  std::unique_ptr<TSpeedModels> speedModels_;
  std::unique_ptr<TFreeTraining> free_;
  TBluetoothLEService* service_ = nullptr;  // runs the route steps
  int countdownWidth_ = 120;                // the countdown box's last width
};
