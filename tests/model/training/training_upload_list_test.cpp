// The upload queue: which entries a training gets for a rider, in which
// order, and that the entries keep their training alive.
#include "model/training/training_upload_list.h"

#include "foundation/mlog.h"
#include "model/rider/rider.h"
#include "training_test_support.h"

#include <gtest/gtest.h>

namespace {

// Keeps queue order and duplicates, so comparing the result checks both.
std::vector<int> typesOf(const TTrainingUploadList& list) {
  std::vector<int> types;
  for (const auto& entry : list) types.push_back(entry->uploadType);
  return types;
}

// Log lines of the general log (without their time prefix) while it lives.
class TGeneralLog {
public:
  // The memo is global: lines left from earlier are dropped here, and a second object alive at the
  // same time would share the lines and switch the memo off for both when it ends.
  TGeneralLog() {
    mlog::memoActive = true;
    mlog::takeMemoLines();
  }
  ~TGeneralLog() { mlog::memoActive = false; }
  // Taking the lines empties the memo, so each call returns only what was logged since the one
  // before.
  QStringList lines() {
    QStringList result;
    // A line without the marker is kept whole, because indexOf gives -1 and the cut then starts at
    // 0.
    for (const QString& line : mlog::takeMemoLines())
      result << line.mid(line.indexOf(" INFO ") + 1);  // without the time stamp
    return result;
  }
};

TEST(TrainingUploadList, EntriesPerRiderAndTraining) {
  // riderUses and trainingSent are bit masks over the same platform bits; types is the expected
  // queue in order.
  struct Case {
    const char* name;
    qint64 riderUses;
    qint64 trainingSent;
    bool resultTarget;
    std::vector<int> types;
  };
  // Bit 0x200 has no entry of its own: it queues 0x1, once even if both are set, and having sent
  // either one blocks it. 0x2 comes from the training's result target, not from the rider's mask,
  // and goes last. 0x3F7CFD leaves out 0x2, 0x100, 0x200 and 0x8000.
  const Case cases[] = {
      {"nothing used", 0, 0, false, {}},
      {"SpeedVille without Strava", 0x200, 0, false, {0x1}},
      {"SpeedVille with Strava", 0x201, 0, false, {0x1}},
      {"SpeedVille, Strava already sent", 0x200, 0x1, false, {}},
      {"SpeedVille already sent", 0x200, 0x200, false, {}},
      {"TrainerDay alone", 0x8000, 0, false, {}},
      {"every platform, in bit order",
       0x3F7CFD, 0, false,
       {0x1, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x10000,
        0x20000, 0x40000, 0x80000, 0x100000, 0x200000}},
      {"SpeedVille first, result list last", 0x200 | 0x8 | 0x4, 0, true, {0x1, 0x4, 0x8, 0x2}},
      {"some already sent", 0x1 | 0x8 | 0x40, 0x8, false, {0x1, 0x40}},
      {"result list already sent", 0x4, 0x2, true, {0x4}},
      {"bit 0x100 and bits above 2^32 unused", 0x100 | (qint64(1) << 40), 0, false, {}},
      {"everything sent", 0x3F7CFD, 0x3F7CFF, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRider rider;
    rider.useTrainingDataPlatform = c.riderUses;
    // Shared from the start, since the entries take a share in the training.
    std::shared_ptr<TTraining> training = startedTraining();
    training->uploadedToPlatform = c.trainingSent;
    if (c.resultTarget) training->leaderboard = "Spring series";
    TTrainingUploadList list;
    list.addTraining(training, rider);
    EXPECT_EQ(typesOf(list), c.types);
    // Compares pointers: entries refer to this very training, not to a copy.
    for (const auto& entry : list) EXPECT_EQ(entry->training, training);
  }
}

TEST(TrainingUploadList, LogLinesAndNothingWhenAllSent) {
  TRider rider;
  rider.useTrainingDataPlatform = 0x200 | 0x20 | 0x80000;
  std::shared_ptr<TTraining> training = startedTraining();
  // A result address alone also queues the result entry, as the leaderboard name does in the table
  // above.
  training->sendResultTo = "coach@example.org";
  TTrainingUploadList list;
  TGeneralLog log;
  list.addTraining(training, rider);
  // The first line holds both masks in decimal, used and then sent: 0x200 + 0x20 + 0x80000 is
  // 524832.
  EXPECT_EQ(log.lines(), QStringList({"INFO addTraining: 524832 0",
                                      "INFO Add upload Strava for SpeedVille",
                                      QString::fromUtf8("INFO Add upload Today\u00B4s Plan"),
                                      "INFO Add upload Humango.ai",
                                      "INFO Add upload to leaderboard"}));
  // With 0x2 marked as sent too (524834), the mask line is all that gets logged.
  training->uploadedToPlatform = 0x200 | 0x20 | 0x80000 | 0x2;
  TTrainingUploadList none;
  none.addTraining(training, rider);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(log.lines(), QStringList({"INFO addTraining: 524832 524834"}));
}

TEST(TrainingUploadList, EntriesOutliveTheirOwnerAndQueueTwice) {
  TRider rider;
  rider.useTrainingDataPlatform = 0x1 | 0x8;
  TTrainingUploadList list;
  // Watches the ride without owning it, so it shows when the last owner lets go.
  std::weak_ptr<TTraining> watched;
  {
    // A recorded ride, saved, then replaced by the next ride.
    std::shared_ptr<TTraining> ride = startedTraining();
    ride->addWatt(210, 100, at(1000));
    ride->addWatt(230, 100, at(2000));
    ride->addBPM(140, at(2000));
    watched = ride;
    list.addTraining(ride, rider);
    list.addTraining(ride, rider);  // asked twice: queued twice
  }
  EXPECT_EQ(typesOf(list), (std::vector<int>{0x1, 0x8, 0x1, 0x8}));
  ASSERT_FALSE(watched.expired());
  EXPECT_EQ(list.front()->training->wattCount, 2);
  // The four entries were the last owners, so clearing the queue must free the ride.
  list.clear();
  EXPECT_TRUE(watched.expired());
}

}  // namespace
