// The crash journal: rebuild a training from it as the start does, carry
// on riding into the same journal, rebuild again (a journal the program
// appended to must rebuild), save the training with its exports and read it;
// then save that, read it and save it once more in memory (the same bytes as
// the save before). While exploring, the exports and the round trip in
// memory run on a share of the inputs (below).
#include "journal_ride_support.h"
#include "training_round_trip.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// While exploring, a rebuilt ride whose samples end more than a day after
// its start is rebuilt and carried on only: its exports hold a record per
// second, so a journal whose clock jumped by weeks wrote tens of megabytes
// per run and took nearly all of the fuzzing time, repeating per record
// what shorter rides exercise. The replay checks every listed journal whole.
constexpr qint64 kLongestRideExploredMs = 24 * 3600 * 1000LL;

qint64 lastSampleEndMs(const TTraining& training) {
  qint64 last = 0;
  for (const auto& lap : training.lapList) {
    if (!lap || !lap->trainingValueList) continue;
    for (const auto& sample : *lap->trainingValueList)
      if (sample) last = std::max<qint64>(last, std::max(sample->milliseconds, sample->millisecondsEnd));
  }
  return last;
}

// While exploring, the exports and the round trip in memory run on a
// quarter of the inputs (chosen by their bytes), every check in the replay.
// They took more than a third of the harness's time. The round trip starts
// from a training read from a file, as the training file's own harness does
// on every file; the exports see the trainings a rebuild makes, each
// mutation with a chance of one in four (an input reaching new code in them
// is kept with its share). The rebuilds, the ride carried on and the save
// and read back run on every input.
constexpr unsigned kWholeCheckEvery = 4;

std::unique_ptr<TRecovered> rebuild(const QString& journal, TGPXRawList* route, qint64 nowMs,
                                    QString* error = nullptr) {
  try {
    return std::make_unique<TRecovered>(journal, route, nowMs);
  } catch (const std::exception& e) {
    // A broken journal fails the rebuild; the start goes on without it.
    if (error) *error = QString::fromUtf8(e.what());
    return nullptr;
  }
}

// Play goes on with a rebuilt ride only when its journal ended within the
// hour before the clock, either way; older rides are only stored.
bool resumable(const TRecovered& recovered) {
  constexpr qint64 kHourMs = 3600000;
  const TTraining& t = *recovered.ride.training;
  const qint64 nowUtc = TTrainingTime::utcMs(t.now());
  return std::llabs(nowUtc - t.lastTickUtc()) < kHourMs + 60000;
}

void carryOn(TRecovered& recovered) {
  TTraining& t = *recovered.ride.training;
  const qint64 from = recovered.ride.ms;
  recovered.ride.session->resume(nullptr, true);
  for (qint64 ms = from + 1000; ms <= from + 20000; ms += 1000) {
    recovered.ride.ms = ms;
    t.addWatt(200, 50, at(ms));
    t.addBPM(130, at(ms));
    if (ms % 5000 == 0) t.combineValues(false, 5);
  }
  t.combineValues(true, 10);
  t.appendToCrashFile(positionAt(double(from) / 1000).get());
}

}  // namespace

SPINDORA_FUZZ_HARNESS(crash_journal) {
  TFuzzRun run;
  TTrainingValueList::combineBecauseOfTimeRatio = 3000;
  const QString journal = run.write("Trainings/rider_1.sptt.tmp", input);
  static const auto route = straightRoute(60);  // only read
  const auto recovered = rebuild(journal, route.get(), 300000);
  if (!recovered) return;
  if (resumable(*recovered)) {
    try {
      carryOn(*recovered);
    } catch (const std::exception& e) {
      fuzzFinding("a rebuilt training cannot go on: " + QString::fromUtf8(e.what()));
    }
    QString error;
    if (!rebuild(journal, route.get(), 400000, &error))
      fuzzFinding("a journal the program appended to cannot be rebuilt: " + error);
  }
  if (fuzzExploring() && lastSampleEndMs(*recovered->ride.training) > kLongestRideExploredMs) return;
  // A rebuilt ride keeps 0 for the averages it has no values of where a
  // file gives -1 ("none" either way): the round trip starts from its file.
  const bool whole = fuzzCheckedWhileExploring(input, kWholeCheckEvery);
  auto saved = saveAndRead(*recovered->ride.training, run, "rider_1.sptt", whole);
  if (whole) readBackInMemory(*saved, run, "rider_1_again.sptt");
}
