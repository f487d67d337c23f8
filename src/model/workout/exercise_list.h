#pragma once
// An owning list of workouts: what the workout file reader fills, and what
// the library groups and sorts.

#include "model/workout/exercise.h"

#include <QString>

#include <memory>
#include <vector>

// How a read treats the sequences and legs of the workouts.
enum class TLegReading {
  full,      // read and kept
  deferred,  // checked as a full read checks them, then left in the file
             // (TExercise::deferredLegs): what the library keeps
};

class TExerciseList {
public:
  TExerciseList() = default;
  TExerciseList(const TExerciseList&) = delete;
  TExerciseList& operator=(const TExerciseList&) = delete;

  int count() const { return static_cast<int>(items_.size()); }
  TExercise* operator[](int index) const { return items_[index].get(); }
  TExercise* add(std::unique_ptr<TExercise> exercise);
  TExercise* insert(int index, std::unique_ptr<TExercise> exercise);
  // Hands a workout on to another owner.
  std::unique_ptr<TExercise> take(int index);
  // Removes and frees the workout.
  void remove(const TExercise* exercise);
  void clear() { items_.clear(); }

  // Orders by the folders of the file names when both have one, then by
  // name; ordinal and case-sensitive.
  static int Comparer(const TExercise& a, const TExercise& b);
  void sort();

  // Sets each workout's library group from its plan or its folder below
  // path (the library folder, with its trailing delimiter).
  void workGroup(const QString& path);

  // Appends the workouts of a workout file. False only when the file was
  // empty or an HTML page, which is then deleted. Failures of reading
  // (not well-formed XML, a bad number) propagate, with deferred legs too.
  bool read(const QString& filename, const QString& language, const QString& appPath,
            const QString& programData, const QString& externalDevice1,
            const QString& externalDevice2, const QString& sportType,
            TLegReading legs = TLegReading::full);

  // The workout at index (counting every workout of the file, of any sport)
  // read whole, the file's other workouts left unread; null when the file
  // no longer holds it. Raises as read does.
  static std::unique_ptr<TExercise> readWorkoutAt(const QString& filename, int index,
                                                  const TWorkoutReadSettings& settings);

  // A free-training workout; the caller owns it.
  static std::unique_ptr<TExercise> createEmptyExerciseX(bool isRun, const QString& sportType);
  // Inserts a free-training workout at the front of the list.
  void createEmptyExercise(bool isRun, const QString& sportType);

private:
  std::vector<std::unique_ptr<TExercise>> items_;
  // Shared by the deferred workouts of every file read with the same settings.
  std::shared_ptr<const TWorkoutReadSettings> readSettings_;
  int onlyIndex_ = -1;  // read only the workout at this place; -1: all
};
