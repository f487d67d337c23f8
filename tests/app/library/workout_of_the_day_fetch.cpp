// The riders' workouts of the day: which rider gets the fetch button, the
// fetch on a worker per rider through a recording double of the platforms'
// download, and the result handed to the main thread. Its own program: it
// runs threads and is checked under ThreadSanitizer.

#include "app/library/workout_of_the_day.h"
#include "foundation/main_thread.h"
#include "model/rider/rider.h"
#include "model/workout/exercise.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// The platforms' planned-workout download: records each request and, once
// released, answers with the prepared workout.
class TRecordingPlanFetch : public IPlannedWorkoutFetch {
public:
  std::shared_ptr<TDisplayExerciseBase> fetchWorkoutOfTheDay(
      const TPlanFetchRequest& request) override {
    std::unique_lock<std::mutex> lock(mutex);
    requests.push_back(request);
    changed.notify_all();
    changed.wait(lock, [this] { return released; });
    return answer;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
  std::vector<TPlanFetchRequest> calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
  }
  void waitForCalls(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return requests.size() >= count; });
  }

  std::shared_ptr<TDisplayExerciseBase> answer;

private:
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TPlanFetchRequest> requests;
  bool released = false;
};

struct WorkoutOfTheDayFetch : testing::Test {
  std::array<std::unique_ptr<TRider>, 2> riders{std::make_unique<TRider>(),
                                                std::make_unique<TRider>()};
  std::shared_ptr<TRecordingPlanFetch> fetch = std::make_shared<TRecordingPlanFetch>();
  std::map<int, bool> buttons;
  std::vector<std::pair<int, const TDisplayExerciseBase*>> drawn;
  std::vector<std::pair<QDate, int>> windows;
  std::unique_ptr<TWorkoutOfTheDay> day;

  void SetUp() override { reset(); }
  // Fresh riders, download double and fetcher.
  void reset() {
    if (day) {
      fetch->release();
      day.reset();
    }
    riders = {std::make_unique<TRider>(), std::make_unique<TRider>()};
    fetch = std::make_shared<TRecordingPlanFetch>();
    buttons.clear();
    drawn.clear();
    riders[0]->riderID = "{anna}";
    riders[1]->riderID = "{ben}";
    TWorkoutOfTheDayHooks hooks;
    hooks.riders = [this] { return std::array<TRider*, 2>{riders[0].get(), riders[1].get()}; };
    hooks.fetch = fetch;
    hooks.showFetchButton = [this](int nr, bool shown) { buttons[nr] = shown; };
    hooks.draw = [this](int nr, const TDisplayExerciseBase& workout, QString&) {
      drawn.push_back({nr, &workout});
      return true;
    };
    hooks.setDateWindow = [this](const QDate& start, int range) { windows.push_back({start, range}); };
    hooks.now = [] { return QDateTime(QDate(2025, 5, 4), QTime(8, 0)); };
    day = std::make_unique<TWorkoutOfTheDay>(hooks);
  }
  void TearDown() override {
    fetch->release();
    day.reset();
  }
};

TEST_F(WorkoutOfTheDayFetch, TheButtonFollowsThePlanPlatformsAndOnlyServedOnesFetch) {
  struct TCase {
    qint64 linked, chosen;
    bool button;
    int fetchedPlatform;  // 0: no fetch
  };
  const std::vector<TCase> cases{
      {0, 256, true, 0},            // the own plan: the library draws it, nothing is fetched
      {qint64(1) << 3, 8, true, 0}, // Garmin plans but has no download here
      {qint64(1) << 2, 4, true, 4}, // TrainingPeaks
      {qint64(1) << 7, 128, true, 128},
      {0x1, 1, false, 0},           // Strava plans nothing
      {0, 0, false, 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    reset();
    TRider& anna = *riders[0];
    anna.useTrainingDataPlatform = c.linked;
    anna.downloadTrainingDataPlatform = c.chosen;
    day->checkWorkoutOfTheDay(true);
    EXPECT_EQ(buttons[1], c.button) << i;
    fetch->release();
    day->waitForFetches();
    const std::vector<TPlanFetchRequest> calls = fetch->calls();
    ASSERT_EQ(calls.size(), c.fetchedPlatform ? 1u : 0u) << i;
    if (c.fetchedPlatform) {
      EXPECT_EQ(calls[0].platform, c.fetchedPlatform);
      EXPECT_EQ(calls[0].callerMode, 2);
      EXPECT_EQ(calls[0].riderID, "{anna}");
      EXPECT_EQ(calls[0].start, QDate(2025, 5, 1)) << "72 hours before now";
      EXPECT_EQ(calls[0].rangeDays, 7);
    }
    EXPECT_FALSE(anna.inRequestingWorkoutOfTheDay) << i;
  }
}

// Both riders fetch at once; a second call while a fetch runs starts
// nothing; the results are set and drawn on the main thread.
TEST_F(WorkoutOfTheDayFetch, EachRiderFetchesOnceAndTheResultIsDrawnOnTheMainThread) {
  auto workout = std::make_shared<TExercise>();
  fetch->answer = workout;
  for (auto& rider : riders) {
    rider->useTrainingDataPlatform = qint64(1) << 2;
    rider->downloadTrainingDataPlatform = 4;
  }
  day->checkWorkoutOfTheDay(true);
  day->checkWorkoutOfTheDay(false);
  EXPECT_TRUE(riders[0]->inRequestingWorkoutOfTheDay);
  EXPECT_TRUE(riders[1]->inRequestingWorkoutOfTheDay);
  fetch->waitForCalls(2);
  day->readWorkoutOfTheDay(1);
  day->checkWorkoutOfTheDay(false);
  fetch->release();
  day->waitForFetches();
  const std::vector<TPlanFetchRequest> calls = fetch->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].callerMode, calls[1].callerMode);
  for (int nr : {1, 2}) {
    EXPECT_FALSE(riders[size_t(nr - 1)]->inRequestingWorkoutOfTheDay);
    EXPECT_EQ(riders[size_t(nr - 1)]->workoutOfTheDay, workout);
  }
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].second, workout.get());
  // With a workout of the day the next call draws it and fetches nothing.
  day->readWorkoutOfTheDay(1);
  EXPECT_EQ(fetch->calls().size(), 2u);
  EXPECT_EQ(drawn.size(), 3u);
}

// Fetched before the library was read, a planned workout naming a library
// workout ("[CODE:…]") was taken as downloaded: once the library is read it
// is fetched again; one naming nothing, or a code the library lacks, stays.
TEST_F(WorkoutOfTheDayFetch, AWorkoutOfTheDayNamingALibraryWorkoutIsFetchedAgainOnceTheLibraryIsRead) {
  auto library = std::make_shared<TExercise>();
  library->name = "Intervals 5 x 3";
  fetch->answer = library;
  fetch->release();
  const std::vector<QString> names{"PU 2026-12-12 PU One [CODE:int53]", "PU 2026-12-12 PU Two [CODE:zz999]"};
  for (size_t i = 0; i < riders.size(); ++i) {
    riders[i]->useTrainingDataPlatform = 0x800;
    riders[i]->downloadTrainingDataPlatform = 0x800;
    auto downloaded = std::make_shared<TExercise>();
    downloaded->name = names[i];
    riders[i]->workoutOfTheDay = downloaded;
  }
  const std::shared_ptr<TDisplayExerciseBase> bens = riders[1]->workoutOfTheDay;
  const auto has = [](const QString& code) { return code == "int53"; };
  day->libraryRead(has);
  day->waitForFetches();
  ASSERT_EQ(fetch->calls().size(), 1u);
  EXPECT_EQ(fetch->calls()[0].riderID, "{anna}");
  EXPECT_EQ(fetch->calls()[0].callerMode, 2);
  EXPECT_EQ(riders[0]->workoutOfTheDay, library);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), std::make_pair(1, static_cast<const TDisplayExerciseBase*>(library.get())));
  EXPECT_EQ(riders[1]->workoutOfTheDay, bens);
  // Read again: the library's workout names no code, nothing is fetched.
  day->libraryRead(has);
  day->waitForFetches();
  EXPECT_EQ(fetch->calls().size(), 1u);
}

TEST_F(WorkoutOfTheDayFetch, AWorkoutThatCannotBeDrawnIsDroppedAndNothingFoundKeepsTheButton) {
  // Nothing planned: the rider stays without workout, ready for another try.
  riders[0]->useTrainingDataPlatform = qint64(1) << 2;
  riders[0]->downloadTrainingDataPlatform = 4;
  fetch->release();
  day->checkWorkoutOfTheDay(true);
  day->waitForFetches();
  EXPECT_FALSE(riders[0]->workoutOfTheDay);
  EXPECT_FALSE(riders[0]->inRequestingWorkoutOfTheDay);
  EXPECT_TRUE(buttons[1]);

  TWorkoutOfTheDayHooks hooks;
  hooks.riders = [this] { return std::array<TRider*, 2>{riders[0].get(), nullptr}; };
  int cleared = 0;
  hooks.draw = [](int, const TDisplayExerciseBase&, QString& error) {
    error = "broken";
    return false;
  };
  hooks.clear = [&cleared](int nr) { cleared = nr; };
  TWorkoutOfTheDay failing(hooks);
  riders[0]->workoutOfTheDay = std::make_shared<TExercise>();
  failing.readWorkoutOfTheDay(1);
  EXPECT_FALSE(riders[0]->workoutOfTheDay);
  EXPECT_EQ(cleared, 1);
}

}  // namespace
