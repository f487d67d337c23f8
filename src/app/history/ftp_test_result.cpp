/*
 * Estimates a rider's FTP from the best average powers of a finished test, with a formula picked
 * by the test's code. The training overload locks the training, turns away a ramp test that
 * stopped too early, and passes two lookups to the calculating overload. That one takes its best
 * values from the samples or from the stored fields, depending on the code, and for some codes
 * also fills a record.
 */
#include "app/history/ftp_test_result.h"

#include "foundation/mlog.h"
#include "model/training/lap.h"
#include "model/training/training.h"
#include "model/workout/workout_math.h"

#include <QStringList>

namespace {

constexpr int kS5 = 5000, kS20 = 20000, kM1 = 60000, kM4 = 240000, kM5 = 300000,
              kM10 = 600000, kM20 = 1200000;

// The codes whose best values come from the samples; the others use the
// stored best values.
const QStringList kFromSamples = {"rampt", "ftpfs", "cpwkt", "cpski", "cpswt", "diysd"};
const QStringList kFromStored = {"ftpvo", "ftpfl", "ftpfx", "ftpad", "tprun"};

// The estimate of a self-defined test: the ratio of sprint to endurance
// decides how much of the 20-minute power counts.
int selfDefined(int best20s, int best20min) {
  // Guards the division below; the zero makes the caller return no record.
  if (best20min <= 0) return 0;
  const float ratio = float(best20s) / (float(best20min) * 0.95f);
  // A strong sprinter's 20-minute power counts for less: 700 W over 20 s and 200 W over 20 min
  // give 700 / 190 = 3.68, so 0.91 and 182 W. Ratios of exactly 2.5 and 3.5 take 0.93.
  const double factor = ratio < 2.5f ? 0.95 : ratio > 3.5f ? 0.91 : 0.93;
  return roundEven(best20min * factor);
}

int storedBest(TTraining& training, int windowMs) {
  switch (windowMs) {
    case kS5: return training.max5SecondsWatt;
    case kS20: return training.max20SecondsWatt;
    case kM1: return training.max1MinWatt;
    case kM4: return training.max4MinWatt;
    case kM5: return training.max5MinWatt;
    case kM20: return training.max20MinWatt;
    // A window without a field in this list, such as ten minutes, is worked out by the training.
    default: return training.getMaxWattMin(windowMs);
  }
}

}  // namespace

bool TFtpTestEstimate::isTestCode(const QString& code) {
  return kFromSamples.contains(code) || kFromStored.contains(code);
}

TFtpTestResult TFtpTestEstimate::of(const QString& code, bool ended, const TBest& fromSamples,
                                    const TBest& fromStored) {
  TFtpTestResult result;
  if (!ended || !isTestCode(code)) return result;
  const TBest& best = kFromSamples.contains(code) ? fromSamples : fromStored;
  if (code == "rampt" || code == "ftpvo") {
    result.estimate = roundEven(best(kM1) * 0.75);
  } else if (code == "ftpfs") {
    result.estimate = roundEven(best(kM10) * 0.9);
  } else if (code == "cpswt") {
    // The mean of both bests is scaled: 400 W and 320 W give 360 W, then 270 W.
    result.estimate = roundEven((best(kM1) + best(kM5)) / 2.0 * 0.75);
  } else if (code == "diysd") {
    result.estimate = selfDefined(best(kS20), best(kM20));
  } else if (code == "tprun") {
    result.estimate = roundEven(best(kM20) * 1.05);
  } else {  // the 20-minute tests
    result.estimate = roundEven(best(kM20) * 0.95);
  }
  if (result.estimate <= 0) return result;
  // Only these three codes fill the record; the others return the estimate alone.
  if (code == "diysd")
    result.record = {result.estimate, 1, best(kM20), best(kM4), best(kS20), best(kS5)};
  else if (code == "ftpvo")
    result.record = {result.estimate, 1, 1, best(kS20), 1, 1};
  else if (code == "ftpad")
    result.record = {result.estimate, 0, best(kM20), best(kM5), best(kM1), best(kS5)};
  return result;
}

bool TFtpTestEstimate::rampRidden(const TTraining& training) {
  if (training.lapList.empty()) return false;
  const int warmUp = training.lapList.front()->targetWatt;
  for (const auto& lap : training.lapList) {
    const int target = lap->targetWatt;
    // With an FTP of 250 W, laps at 100, 150 and 200 W do not suffice; with no FTP set, the 150 W
    // lap already does, being above the first lap's target.
    if (training.ftp > 0 ? target >= training.ftp : target > warmUp) return true;
  }
  return false;
}

TFtpTestResult TFtpTestEstimate::of(TTraining& training) {
  // Held until the return, because the lookups below read the training while the estimate is being
  // calculated.
  TTrainingGuard guard(training.mutex());
  if (training.ended > 0 && training.exerciseOriginalCode == "rampt" && !rampRidden(training)) {
    mlog::info("No FTP estimate: the Ramp-Test ended before a step at FTP " +
               QString::number(training.ftp) + " W was reached");
    return {};
  }
  return of(
      training.exerciseOriginalCode, training.ended > 0,
      [&training](int windowMs) { return training.getMaxWattMin(windowMs); },
      [&training](int windowMs) { return storedBest(training, windowMs); });
}
