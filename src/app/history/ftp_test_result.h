#pragma once
// The FTP a test workout measured: an estimate from the best average powers
// of the ride, by the workout's test code, and for some tests a record of
// six integers that also carries the best powers for the rider's profile.
// The estimate is handed to the question that offers to keep it, as that
// question's own object.

#include <QString>

#include <functional>
#include <vector>

class TTraining;

struct TFtpTestResult {
  int estimate = -1;        // -1: no test, or a test not ended
  std::vector<int> record;  // empty, or the six entries of the test's form
  bool hasRecord() const { return !record.empty(); }
};

class TFtpTestEstimate {
public:
  // Best average power over a window of ms milliseconds.
  using TBest = std::function<int(int windowMs)>;

  TFtpTestEstimate() = delete;

  // The estimate by test code. Codes that work from the ride's samples ask
  // fromSamples, the others fromStored (the training's stored best values).
  static TFtpTestResult of(const QString& code, bool ended, const TBest& fromSamples,
                           const TBest& fromStored);
  // The estimate of a training, read under its lock. A Ramp-Test stopped
  // before its ramp was ridden gives none (and logs why): three quarters of
  // the best warm-up minute would offer far too low an FTP.
  static TFtpTestResult of(TTraining& training);
  // The ridden laps reached the ramp: a lap's target at or above the
  // rider's FTP, or, without an FTP, above the first lap's target (the
  // warm-up). Call under the training's lock.
  static bool rampRidden(const TTraining& training);
  // True for the test codes that measure an FTP.
  static bool isTestCode(const QString& code);
};
