/*
 * Works out which uploads a stored training still needs by comparing two bit sets, the platforms
 * the rider uses and those the training was already sent to. Each platform in the first set but
 * not in the second gets an entry at the end of the queue, in a fixed order.
 */
#include "model/training/training_upload_list.h"

#include "foundation/mlog.h"
#include "model/rider/rider.h"
#include "model/training/training.h"

namespace {

struct TPlatformEntry {
  qint64 bit;
  const char* logLine;
};

// The platforms that get an entry of their own, in queue order. SpeedVille
// (0x200) and TrainerDay (0x8000) ride along with the Strava upload.
constexpr TPlatformEntry kPlatforms[] = {
    {0x1, "Add upload Strava-Question"},
    {0x4, "Add upload TrainingPeaks-Question"},
    {0x8, "Add upload GarminConnect-Question"},
    {0x10, "Add upload Polar-Flow-Question"},
    {0x20, "Add upload Today\u00B4s Plan"},
    {0x40, "Add upload Tredict"},
    {0x80, "Add upload Intervals"},
    {0x400, "Add upload Runalyze"},
    {0x800, "Add upload PushingLimits"},
    {0x1000, "Add upload 2Peak"},
    {0x2000, "Add upload Suunto"},
    {0x4000, "Add upload Final Surge"},
    {0x10000, "Add upload Athletica"},
    {0x20000, "Add upload Wahoo"},
    {0x40000, "Add upload Coros"},
    {0x80000, "Add upload Humango.ai"},
    {0x100000, "Add upload Xert"},
    {0x200000, "Add upload MapMyTracks"},
};

}  // namespace

void TTrainingUploadList::addTraining(const std::shared_ptr<TTraining>& training,
                                      const TRider& rider) {
  if (!training) return;
  qint64 sent = 0;
  bool wantsResult = false;
  {
    // The training's fields are copied under its mutex, which is released before the logging and
    // queueing below.
    TTrainingGuard lock(training->mutex());
    sent = training->uploadedToPlatform;
    wantsResult = !training->sendResultTo.isEmpty() || !training->leaderboard.isEmpty();
  }
  mlog::info("addTraining: " + QString::number(rider.useTrainingDataPlatform) + " " +
             QString::number(sent));
  // Only the bits below 2^32 name platforms.
  const qint64 uses = rider.useTrainingDataPlatform & 0xFFFFFFFFLL;
  sent &= 0xFFFFFFFFLL;
  const auto wanted = [&](qint64 bit) { return (uses & bit) != 0 && (sent & bit) == 0; };
  const auto lacks = [&](qint64 bit) { return (uses & bit) == 0 && (sent & bit) == 0; };

  // Needed only when the rider does not use Strava itself; otherwise the table's Strava entry
  // serves both. With uses 0x204 and nothing sent, this queues Strava and the loop then adds 0x4.
  if (wanted(TTrainingUpload::kSpeedVille) && lacks(TTrainingUpload::kStrava)) {
    push_back(std::make_unique<TTrainingUpload>(training, TTrainingUpload::kStrava));
    mlog::info("Add upload Strava for SpeedVille");
  }
  for (const TPlatformEntry& p : kPlatforms) {
    if (!wanted(p.bit)) continue;
    push_back(std::make_unique<TTrainingUpload>(training, int(p.bit)));
    mlog::info(QString::fromUtf8(p.logLine));
  }
  // Depends on the training alone and not on the rider's platforms, so it stands outside the
  // table.
  if (wantsResult && (sent & TTrainingUpload::kResultList) == 0) {
    push_back(std::make_unique<TTrainingUpload>(training, TTrainingUpload::kResultList));
    mlog::info("Add upload to leaderboard");
  }
}
