#pragma once
// Starting a rider's workout of the day from his start-page box: a workout
// ready on disk becomes the current workout; anything else (an entry still
// to download, or none) lists the rider's planned workouts instead. An
// imported workout then gets the cadence help offered a second later, also
// when playlist 1 holds songs, or the media selector when no help fits;
// the library's loading already offers the help to other workouts while
// playlist 1 is empty.
//
// Main thread only.

#include <QString>

#include <functional>

class TDisplayExerciseBase;
class TExercise;

struct TWorkoutOfTheDayStartHooks {
  // The rider's workout of the day in box nr (1 or 2); null when none.
  std::function<const TDisplayExerciseBase*(int nr)> workoutOf;
  // Lists the rider's planned workouts (his fetch button's work).
  std::function<void(int nr)> listPlanned;
  // A ride runs: the rider is told to stop it first, true.
  std::function<bool()> refusedDuringRide;
  // Makes the file the current workout (the library's loading, which frees
  // the workout before and prepares the ride screens); the workout loaded,
  // null when the loading did not take it.
  std::function<TExercise*(const QString& file, const QString& sportType)> load;
  // The group-session marks and the resume point are cleared.
  std::function<void()> resetRideStart;
  // Runs the action once, a second from now.
  std::function<void(std::function<void()> action)> afterASecond;
  std::function<bool()> hasMetronomeFiles;
  std::function<bool()> playlist1HasEntries;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  std::function<void()> showMediaSelector;
  std::function<void(bool busy)> busy;
};

class TWorkoutOfTheDayStart {
public:
  static constexpr int kMetronomeQuestion = 95;

  explicit TWorkoutOfTheDayStart(TWorkoutOfTheDayStartHooks hooks) : hooks(std::move(hooks)) {}

  // The box's chart or choose picture was clicked (iWizardWorkoutChoose2Click).
  void iWizardWorkoutChoose2Click(int nr);

private:
  TWorkoutOfTheDayStartHooks hooks;
};
