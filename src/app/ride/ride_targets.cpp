#include "app/ride/ride_targets.h"

#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QDateTime>

namespace {

int roundEven(double value) { return TIntegerUtils::roundEven(value); }

constexpr qint64 kBpmErgCheckMs = 60000;
constexpr qint64 kRunDisplayCheckMs = 10000;

// The power target and the ramp's end by the first matching row.
void powerTargets(const TLeg& leg, const TTargetBasis& b, TLegTargets& t) {
  const bool ramp = leg.levelRatioEnd >= 0;
  if (leg.levelRatio < 0) return;
  if (b.ftp < 1 || !b.ratioExercise) {
    t.watt = leg.levelRatio;
    t.wattEnd = ramp ? leg.levelRatioEnd : -1;
    return;
  }
  if (!b.fromLeg) {
    t.watt = b.currentWatt;
    return;
  }
  if (b.run) {
    // A pace in s/km: a level of 0 % has none (it would divide by zero).
    if (leg.levelRatio > 0) t.watt = roundEven(double(b.ftp) / leg.levelRatio * 100.0);
    if (leg.levelRatioEnd > 0) t.wattEnd = roundEven(double(b.ftp) / leg.levelRatioEnd * 100.0);
    return;
  }
  if (leg.levelRatio5s >= 1 && b.best5s >= 1) {
    t.watt = t.wattEnd = roundEven(b.best5s * leg.levelRatio5s / 100.0);
    return;
  }
  if (leg.levelRatio1m >= 1 && b.best1m >= 1) {
    t.watt = t.wattEnd = roundEven(b.best1m * leg.levelRatio1m / 100.0);
    return;
  }
  t.watt = roundEven(b.ftp * leg.levelRatio / 100.0);
  t.wattEnd = ramp ? roundEven(b.ftp * leg.levelRatioEnd / 100.0) : -1;
}

}  // namespace

TLegTargets legTargets(const TLeg& leg, const TTargetBasis& basis) {
  TLegTargets t;
  t.rpm = leg.rpm < 1 ? -1 : leg.rpm;
  if (leg.bpmMin >= 1 && basis.maxBPM >= 1)
    t.bpm = roundEven((leg.bpmMin + leg.bpmMax) / 200.0 * basis.maxBPM);
  powerTargets(leg, basis, t);
  return t;
}

int legSlope(const TLeg& leg, int useLevelResistanceAlt) {
  if ((useLevelResistanceAlt == 1 || useLevelResistanceAlt == 2) && leg.levelResistanceAlt1 >= -98)
    return leg.levelResistanceAlt1;
  if (useLevelResistanceAlt == 2 && leg.levelResistanceAlt2 >= -98) return leg.levelResistanceAlt2;
  return leg.levelResistance;
}

void TRideTargets::setTargetValues(int rider, bool hasRoute, bool fromLeg, bool onlyWhenRunning,
                                   const TLeg& leg) {
  mlog::info("start setTargetValues");
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  TTraining* training = r.training.get();
  const qint64 now = p.nowMs();
  if (s.exercise && s.exercise->bpmErg) {
    s.nextBPMERGCheck = {rideDateTime(now + kBpmErgCheckMs), rideDateTime(now + kBpmErgCheckMs)};
    if (training) {
      TTrainingGuard guard(training->mutex());
      training->wattRatio = training->isWattRatioInPercent ? 100 : 0;
    }
  }
  if (s.runDisplay) s.nextCheckRunDisplay = rideDateTime(now + kRunDisplayCheckMs);
  if (onlyWhenRunning && (!training || !training->isStarted || training->isPause)) {
    mlog::info("exit setTargetValues");
    return;
  }
  mlog::info("setTargetValues " + TStringUtils::BoolToStr(true) + " " +
             TStringUtils::BoolToStr(true) + " " +
             (training ? training->sportType : QStringLiteral(" no training")));

  TTargetBasis basis;
  basis.ftp = r.ftp;
  basis.best5s = r.ftpS;
  basis.best1m = r.ftpM;
  basis.maxBPM = r.maxBPM;
  basis.ratioExercise = s.exercise && s.exercise->ratioExercise;
  basis.run = s.runDisplay;
  basis.fromLeg = fromLeg;
  if (!fromLeg && training && r.session) {
    ITrainingTrainer* trainer = r.session->trainer;
    basis.currentWatt = trainer && !training->isPause ? trainer->currentWatt()
                                                      : r.session->getCurrentWattExt();
  }
  const TLegTargets t = legTargets(leg, basis);

  // The target row of the grid: power (or pace), cadence, heart rate.
  TRiderGridHead& grid = r.grid;
  grid.targetValue = {t.watt, t.rpm, t.bpm};
  grid.targetText[1] = t.rpm < 1 ? QStringLiteral("-") : QString::number(t.rpm);
  grid.targetText[2] = t.bpm < 1 ? QStringLiteral("-") : QString::number(t.bpm);
  if (leg.levelRatio < 0 || hasRoute)
    grid.targetText[0] = QStringLiteral("-");
  else if (r.ftp < 1 || s.runDisplay)
    grid.targetText[0] = QString::number(t.watt);
  else
    grid.targetText[0] =
        QString::number(t.watt) + "-" + QString::number(roundEven(t.watt * 100.0 / r.ftp)) + "٪";

  const int slope = legSlope(leg, s.useLevelResistanceAlt);
  const int slope10 = slope < -98 ? -990 : slope * 10;
  if (training && r.session) {
    const bool powerMode = slope10 == -990 && !hasRoute;
    r.session->setTargets(t.bpm, t.watt, t.wattEnd, slope, t.rpm, leg.duration, leg.targetMeter,
                          powerMode, false, s.getWorkoutInfo());
  }
  grid.hasRow1Changes = true;
  if (p.displayRiderGrid) p.displayRiderGrid(rider);
  mlog::info("setTargetValues done");
}
