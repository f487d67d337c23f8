#pragma once
// The workout editor in the program: the Editor tab's page over the loaded
// workout and the ride's state, the exercise panel's editor port, the answer
// rows of the unit switch (80 to 83), the live-edit buttons on every tick of
// the ride clock and the save into the rider's own workouts folder.

#include "app/editor/editor_ride_port.h"
#include "app/editor/leg_operations.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TAnswerWiring;
class TAppContext;
class TEditorPage;
class TExercisesPage;
class TFEditorSelector;
class TPageController;
class TSimpleEditorPanel;
struct TNewWorkoutChoice;
class TExerciseLibrary;
class TExerciseLoader;
class TExercisePanel;
class TFormTexts;
class TMainLayout;
class TPlayList;
class TRideProgram;
class TSpindoraF;
class TTabSwitch;

struct TEditorWiringDeps {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TRideProgram& ride;
  TExercisePanel& panel;
  TExerciseLoader& loader;
  TExerciseLibrary& library;
  TPlayList& playList;
  TAnswerWiring& answers;
  TTabSwitch& tabSwitch;
  TFormTexts& formTexts;
  TPageController& pages;
  TExercisesPage& exercisesPage;
};

class TEditorWiring {
public:
  explicit TEditorWiring(TEditorWiringDeps deps);
  ~TEditorWiring();
  TEditorWiring(const TEditorWiring&) = delete;
  TEditorWiring& operator=(const TEditorWiring&) = delete;

  // A workout was loaded (or freed): the editor shows it from its start.
  void workoutLoaded();
  // The loaded workout's comment or author was changed outside the editor.
  void workoutFieldsChanged();
  // The ride clock's tick: the buttons the running ride forbids.
  void clockTick();
  TEditorPage* page() const;
  TSimpleEditorPanel* simplePanel() const;
  TFEditorSelector* editorSelector() const;
  // The "New" button: the selector over the window (made on first use).
  void showEditorSelector();
  // A choice of the selector: the empty workout with its first leg, the
  // editor opened on it.
  void createNewExerciseX(const TNewWorkoutChoice& choice);
  // The empty workout replaces the loaded one; the editor's fields follow.
  void initEditorForNewExercise();
  TLegOperations& operations() { return ops; }
  // The simple editor's music button (btEditorAutoMusic2); unset: logged.
  std::function<void()> autoMusic;
  // The page laid out again after the editor changed what it shows (mode,
  // playlists); unset: only carried onto the widgets.
  std::function<void()> relayout;
  // The workout's two playlists written as its ".sptp" before the workout
  // itself (the workout names that file); false: not written, the workout
  // is not saved either. Unset: the workout alone.
  std::function<bool(TExercise& exercise)> savePlaylists;
  // Playlist 2 for the leg buttons; unset: none.
  std::function<const TPlayList*()> secondPlayList;
  // The open-file dialog (the start image's "..."): the chosen file, empty
  // when cancelled; unset: nothing is chosen.
  std::function<QString(const QString& title, const QString& folder, const QString& filter)> openFileDialog;
  // The page layout's compact flag (editorLowHeight); unset: judged by the
  // legs grid's height.
  std::function<bool()> lowHeight;

private:
  TExercise* workout();
  bool compactPage() const;
  bool save(TExercise& exercise);

  TEditorWiringDeps d;
  // The workout the editing position points into; another one drops it.
  const TExercise* lastWorkout = nullptr;
  TEditorRidePort ridePort;
  TLegOperations ops;
  QPointer<TEditorPage> page_;
  QPointer<TSimpleEditorPanel> simple_;
  QPointer<TFEditorSelector> selector_;
};
