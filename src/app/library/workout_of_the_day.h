#pragma once
// The riders' workouts of the day on the start page: whether a rider's
// fetch button shows (a linked platform that plans workouts, or his own
// activated plan), the fetch of today's planned workout from the rider's
// plan platform on a worker per rider, and the drawing of the result in his
// box (the workout's profile, or the platform's picture of it).
//
// Threads: the fetch runs on its rider's worker with a copy of what it
// needs; `inRequestingWorkoutOfTheDay` is set on the main thread before the
// worker starts, and the result comes back to the main thread, which sets
// the rider's workout of the day, clears the mark and draws. Everything
// else runs on the main thread.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class TDisplayExerciseBase;
class TRider;
class TWorkerThread;

// What one fetch asks the platform for.
struct TPlanFetchRequest {
  QString riderID;
  int platform = 0;    // the rider's plan platform (one bit value)
  int callerMode = 2;  // 2: rider 1 from the start page, 3: rider 2
  QDate start;         // the date window: start and days
  int rangeDays = 7;
};

// The training platforms' planned-workout download. Runs on a worker
// thread: it gets only the request, never the rider.
class IPlannedWorkoutFetch {
public:
  virtual ~IPlannedWorkoutFetch() = default;
  // Today's planned workout (a full workout, or an entry that only carries
  // a picture); null when the platform has none.
  virtual std::shared_ptr<TDisplayExerciseBase> fetchWorkoutOfTheDay(
      const TPlanFetchRequest& request) = 0;
};

struct TWorkoutOfTheDayHooks {
  // Rider 1 and rider 2 (null: none).
  std::function<std::array<TRider*, 2>()> riders;
  std::shared_ptr<IPlannedWorkoutFetch> fetch;
  // The rider's fetch button shown or hidden.
  std::function<void(int riderNr, bool shown)> showFetchButton;
  // Draws the rider's workout of the day in his box: false when it could
  // not be drawn (error: why).
  std::function<bool(int riderNr, const TDisplayExerciseBase& workout, QString& error)> draw;
  // Empties the rider's box.
  std::function<void(int riderNr)> clear;
  // The downloads page's date window (start, range item).
  std::function<void(const QDate& start, int rangeItem)> setDateWindow;
  std::function<QDateTime()> now;
};

class TWorkoutOfTheDay {
public:
  explicit TWorkoutOfTheDay(TWorkoutOfTheDayHooks hooks);
  // Waits for running fetches (their results are still handed over).
  ~TWorkoutOfTheDay();
  TWorkoutOfTheDay(const TWorkoutOfTheDay&) = delete;
  TWorkoutOfTheDay& operator=(const TWorkoutOfTheDay&) = delete;

  // Shows or hides the rider's fetch button and, when shown, reads his workout.
  void checkWorkoutOfTheDay(bool rider1);
  // Fetches the rider's workout of the day, or draws the one he has.
  void readWorkoutOfTheDay(int riderNr);
  // Waits until no fetch runs (tests and shutdown).
  void waitForFetches();
  // The library was read: a platform's workout of the day fetched before
  // that and naming one of its workouts ("[CODE:…]") is fetched again, so
  // that it becomes the library's workout.
  void libraryRead(const std::function<bool(const QString& code)>& libraryHas);

  // A linked plan platform, or the own plan (256), shows the fetch button.
  static bool fetchButtonShown(const TRider& rider);
  // The plan platforms the fetch serves.
  static bool fetchServes(int platform);

private:
  void startFetch(int riderNr, TRider& rider, int platform);
  void fetched(int riderNr, const QString& riderID,
               std::shared_ptr<TDisplayExerciseBase> workout);
  TRider* riderAt(int riderNr) const;

  TWorkoutOfTheDayHooks hooks;
  std::array<std::unique_ptr<TWorkerThread>, 2> workers;
};
