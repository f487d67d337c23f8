/*
 * Keeps the riders' planned workouts on the start page. checkWorkoutOfTheDay decides on the button
 * and passes on to readWorkoutOfTheDay, which draws a workout the rider already has or lets
 * startFetch get one on that rider's worker. The worker hands its result to fetched on the main
 * thread, which stores it and calls readWorkoutOfTheDay again to draw it. In between, the rider's
 * inRequestingWorkoutOfTheDay mark holds off a second fetch.
 */
#include "app/library/workout_of_the_day.h"

#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "model/rider/platform_table.h"
#include "model/rider/rider.h"
#include "model/workout/import/import_steps.h"
#include "model/workout/display_exercise_base.h"

#include <QDateTime>

#include <algorithm>

namespace {

// The bits of the linked platforms that plan workouts.
constexpr std::array<int, 13> kPlanBits{2, 3, 5, 6, 7, 9, 11, 12, 14, 15, 16, 19, 20};
// The plan platforms the planned-workout download serves.
constexpr std::array<int, 12> kFetchedPlatforms{4,     32,    64,    128,   512,    2048,
                                                4096,  16384, 32768, 65536, 524288, 1048576};
constexpr int kRangeItemSevenDays = 7;

}  // namespace

TWorkoutOfTheDay::TWorkoutOfTheDay(TWorkoutOfTheDayHooks pHooks) : hooks(std::move(pHooks)) {
  if (!hooks.now) hooks.now = [] { return QDateTime::currentDateTime(); };
}

TWorkoutOfTheDay::~TWorkoutOfTheDay() { waitForFetches(); }

void TWorkoutOfTheDay::waitForFetches() {
  for (std::unique_ptr<TWorkerThread>& worker : workers)
    if (worker) worker->waitFor();
}

bool TWorkoutOfTheDay::fetchButtonShown(const TRider& rider) {
  // The own plan is matched as a whole value in the download setting, while the linked platforms
  // are bits of another field, so bit 5 is tested as 32.
  if (rider.downloadTrainingDataPlatform == kPlatformBitOwnPlan) return true;
  for (int bit : kPlanBits)
    if (rider.useTrainingDataPlatform & (qint64(1) << bit)) return true;
  return false;
}

// Platforms come here as bit values, not positions. Position 3 of kPlanBits, value 8, has no
// entry, so for that platform startFetch ends with a log line.
bool TWorkoutOfTheDay::fetchServes(int platform) {
  return std::find(kFetchedPlatforms.begin(), kFetchedPlatforms.end(), platform) !=
         kFetchedPlatforms.end();
}

TRider* TWorkoutOfTheDay::riderAt(int riderNr) const {
  if (!hooks.riders || riderNr < 1 || riderNr > 2) return nullptr;
  return hooks.riders()[size_t(riderNr - 1)];
}

void TWorkoutOfTheDay::checkWorkoutOfTheDay(bool rider1) {
  const int nr = rider1 ? 1 : 2;
  TRider* rider = riderAt(nr);
  const bool shown = rider != nullptr && fetchButtonShown(*rider);
  if (hooks.showFetchButton) hooks.showFetchButton(nr, shown);
  if (shown) readWorkoutOfTheDay(nr);
}

void TWorkoutOfTheDay::readWorkoutOfTheDay(int riderNr) {
  TRider* rider = riderAt(riderNr);
  if (rider == nullptr || rider->inRequestingWorkoutOfTheDay) return;
  if (!rider->workoutOfTheDay) {
    const int platform = rider->getDownloadTrainingDataPlatform();
    if (platform > 0 && platform != int(kPlatformBitOwnPlan)) startFetch(riderNr, *rider, platform);
    return;
  }
  QString error;
  if (hooks.draw && !hooks.draw(riderNr, *rider->workoutOfTheDay, error)) {
    // A workout that cannot be drawn is not offered at all.
    rider->workoutOfTheDay.reset();
    if (hooks.clear) hooks.clear(riderNr);
    mlog::info("ignore workoutof the day usage error: " + error);
  }
}

void TWorkoutOfTheDay::libraryRead(const std::function<bool(const QString& code)>& libraryHas) {
  for (int nr : {1, 2}) {
    TRider* rider = riderAt(nr);
    if (rider == nullptr || !rider->workoutOfTheDay || rider->inRequestingWorkoutOfTheDay) continue;
    const int platform = rider->getDownloadTrainingDataPlatform();
    if (platform <= 0 || platform == int(kPlatformBitOwnPlan)) continue;
    const std::optional<QString> code = TImportSteps::libraryCodeOf(rider->workoutOfTheDay->name);
    if (!code || !libraryHas(*code)) continue;
    mlog::info("Workout of the day of rider " + QString::number(nr) + " names the library's " + *code);
    // Dropping the workout first sends readWorkoutOfTheDay down its fetch branch instead of
    // drawing the old one.
    rider->workoutOfTheDay.reset();
    readWorkoutOfTheDay(nr);
  }
}

void TWorkoutOfTheDay::startFetch(int riderNr, TRider& rider, int platform) {
  TPlanFetchRequest request;
  request.riderID = rider.riderID;
  request.platform = platform;
  request.callerMode = riderNr == 1 ? 2 : 3;
  // Goes back 72 hours and keeps only the date: on the 10th at 09:00 the window starts on the 7th
  // and spans seven days.
  request.start = hooks.now().addSecs(-72 * 3600).date();
  request.rangeDays = kRangeItemSevenDays;
  if (hooks.setDateWindow) hooks.setDateWindow(request.start, kRangeItemSevenDays);
  if (!fetchServes(platform) || !hooks.fetch) {
    mlog::info(QString("Workout of the day: nothing to fetch from platform %1").arg(platform));
    return;
  }
  std::unique_ptr<TWorkerThread>& worker = workers[size_t(riderNr - 1)];
  if (worker) worker->waitFor();  // a finished fetch of before
  // Set before the worker exists, so a second call on the main thread already finds it; fetched
  // takes it back.
  rider.inRequestingWorkoutOfTheDay = true;
  mlog::info(QString("Workout of the day: fetch for rider %1 from platform %2")
                 .arg(riderNr)
                 .arg(platform));
  std::shared_ptr<IPlannedWorkoutFetch> fetch = hooks.fetch;
  worker = std::make_unique<TWorkerThread>([this, fetch, request, riderNr] {
    std::shared_ptr<TDisplayExerciseBase> workout;
    try {
      workout = fetch->fetchWorkoutOfTheDay(request);
    } catch (const std::exception& e) {
      mlog::error(QString("Workout of the day: fetch failed: ") + e.what());
    }
    // synchronize holds the worker until fetched has run, which is why request and workout may go
    // by reference. A failed fetch arrives here with a null workout, so the mark is cleared then
    // too.
    TMainThread::synchronize([this, riderNr, &request, &workout] {
      fetched(riderNr, request.riderID, std::move(workout));
    });
  });
}

void TWorkoutOfTheDay::fetched(int riderNr, const QString& riderID,
                               std::shared_ptr<TDisplayExerciseBase> workout) {
  // Both boxes are searched by rider ID because the riders may have changed places during the
  // fetch; the mark has to go wherever he sits now.
  for (int nr : {1, 2})
    if (TRider* other = riderAt(nr); other && other->riderID == riderID)
      other->inRequestingWorkoutOfTheDay = false;
  TRider* rider = riderAt(riderNr);
  // The rider may have left his box meanwhile: the result is his only.
  if (rider == nullptr || rider->riderID != riderID) {
    mlog::info("Workout of the day: rider " + riderID + " left, result dropped");
    return;
  }
  if (!workout) return;
  rider->workoutOfTheDay = std::move(workout);
  // The workout is set now, so this draws and cannot start another fetch.
  readWorkoutOfTheDay(riderNr);
}
