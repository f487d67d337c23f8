/*
 * Turns clicks and typed values into changes of the leg that ops.edit points to. The caption
 * functions build the texts of the target buttons, and targetClick parses the number back out of
 * them, so a caption is input as well as display. Level and target are coupled through one table
 * of bands: a level click pulls the target along, a target click pulls the level and, where the
 * leg allows it, the heart rate. Clicks on level, target, cadence and heart rate write the leg and
 * report it with legTargetsChanged, while durations, moves and new sequences go through ops. Quick
 * adds expand fixed plans into sequences, each added from the leg the previous one left as edited.
 */
#include "app/editor/simple_editor.h"

#include "app/editor/leg_fields.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"

#include <algorithm>

namespace {

// isFreshWorkout takes a single leg of exactly this length for an untouched workout, so it has to
// match the length of the leg a new workout starts with.
constexpr int kSimpleFreshLegSeconds = 180;
constexpr int kSimpleMaxBpm = 100;
constexpr int kSimpleMinBpm = 50;
// Ratios from here up lie above the highest band, which ends at 998, and leave the level alone.
constexpr int kSimpleMaxRatio = 999;

// The first six target buttons set a value, the seventh and eighth add one
// (ratio and pace runs) or set one (everything else).
bool simpleIsStep(int button) { return button >= 8; }

QString simpleHint(int nr, const QString& fallback) { return translation::get(nr, fallback); }

// Converts a pace caption to the seconds per km the leg stores. A caption of 483 s per mile gives
// 483 / 1.60973, so 300 s per km.
int simplePaceSeconds(int seconds, bool metric) {
  return metric ? seconds : TIntegerUtils::roundEven(seconds / TSimpleEditor::kMilePerKm);
}

}  // namespace

// The position in this array is the button index that targetClick and the caption arrays use, so
// reordering the names would give buttons another button's caption and action.
const std::array<QString, TSimpleEditor::kTargetButtons>& TSimpleEditor::targetButtonNames() {
  static const std::array<QString, kTargetButtons> names = {
      "btSEWatt55",      "btSEWatt60",      "btSEWatt65",     "btSEWatt70",
      "btSEWatt75",      "btSEWatt80",      "btSEWatt85",     "btSEWatt90",
      "btSEWattMinus25", "btSEWattMinus10", "btSEWattMinus5", "btSEWattMinus1",
      "btSEWattPlus1",   "btSEWattPlus5",   "btSEWattPlus10", "btSEWattPlus25"};
  return names;
}

// The first eight captions set a slope, the last eight change it. targetClick takes the amount and
// its sign from the text, so changing a number here changes what the button does.
std::array<TSimpleCaption, TSimpleEditor::kTargetButtons> TSimpleEditor::captionsSIM() {
  std::array<TSimpleCaption, kTargetButtons> c;
  const int values[] = {0, 1, 2, 3, 4, 5, 7, 10};
  for (int i = 0; i < 8; ++i)
    c[size_t(i)] = {QString::number(values[i]) + "%",
                    simpleHint(7421 + i, QString("set the inclination to %1%").arg(values[i]))};
  const int downs[] = {5, 3, 2, 1};
  for (int i = 0; i < 4; ++i)
    c[size_t(8 + i)] = {"-" + QString::number(downs[i]) + "%",
                        simpleHint(7429 + i, QString("decrease the inclination of the current segment by %1%")
                                                 .arg(downs[i]))};
  // btSEWattPlus1 … btSEWattPlus25: +1 %, +2 %, +3 %, +5 % (hints 7436 down to 7433).
  const int ups[] = {1, 2, 3, 5};
  for (int i = 0; i < 4; ++i)
    c[size_t(12 + i)] = {"+" + QString::number(ups[i]) + "%",
                         simpleHint(7436 - i, QString("increase the inclination of the current segment by %1%")
                                                  .arg(ups[i]))};
  return c;
}

namespace {

// The step buttons of bikes and other sports: -25 … +25.
void simpleSetWattSteps(std::array<TSimpleCaption, TSimpleEditor::kTargetButtons>& c) {
  const int downs[] = {25, 10, 5, 1};
  for (int i = 0; i < 4; ++i)
    c[size_t(8 + i)] = {"-" + QString::number(downs[i]),
                        simpleHint(7288 + i, QString("decrease the resistance of the current segment by %1")
                                                 .arg(downs[i]))};
  const int ups[] = {1, 5, 10, 25};  // hints 7295, 7294, 7293, 7292
  for (int i = 0; i < 4; ++i)
    c[size_t(12 + i)] = {"+" + QString::number(ups[i]),
                         simpleHint(7295 - i, QString("increase the resistance of the current segment by %1")
                                                  .arg(ups[i]))};
}

// The step buttons of runs: inclines 0 … 5 %, then one per cent down and up.
void simpleSetInclineSteps(std::array<TSimpleCaption, TSimpleEditor::kTargetButtons>& c) {
  // Marks incline captions, so that on a run's panel they differ from the target captions, which
  // also end in a per cent sign.
  const QString climb = QStringLiteral("\u0245");
  for (int i = 0; i < 6; ++i)
    c[size_t(8 + i)] = {climb + QString::number(i) + "%",
                        simpleHint(7487 + i, QString("set the climb of the current segment to %1%").arg(i))};
  c[14] = {"-" + climb + "1%", simpleHint(7494, "decrease the climb of the current segment by 1%")};
  c[15] = {"+" + climb + "1%", simpleHint(7493, "increase the climb of the current segment by 1%")};
}

}  // namespace

// Runs split the sixteen buttons differently from other sports: 0 to 5 set the target, 6 and 7
// step it, 8 to 13 set the incline, 14 and 15 step it. The run branch of targetClick relies on
// exactly these limits.
std::array<TSimpleCaption, TSimpleEditor::kTargetButtons> TSimpleEditor::captionsRatio(bool run) {
  std::array<TSimpleCaption, kTargetButtons> c;
  if (run) {
    const int values[] = {75, 85, 95, 100, 105, 110};
    for (int i = 0; i < 6; ++i)
      c[size_t(i)] = {QString::number(values[i]) + "%",
                      simpleHint(7479 + i, QString("set the resistance of the current segment to %1% of your T-pace")
                                               .arg(values[i]))};
    c[6] = {"-1%", simpleHint(7485, "decrease the resistance of the current segment by 1% of your T-pace")};
    c[7] = {"+1%", simpleHint(7486, "increase the resistance of the current segment by 1% of your T-pace")};
    simpleSetInclineSteps(c);
    return c;
  }
  for (int i = 0; i < 8; ++i) {
    const int value = 55 + 5 * i;
    c[size_t(i)] = {QString::number(value),
                    simpleHint(7280 + i, QString("set the resistance of the current segment to %1% of your FTP")
                                             .arg(value))};
  }
  simpleSetWattSteps(c);
  return c;
}

// Spreads the value buttons around the FTP or threshold pace and rounds them to readable numbers.
// Only the value captions depend on ftp; the step captions are the same as in ratio mode.
std::array<TSimpleCaption, TSimpleEditor::kTargetButtons> TSimpleEditor::captionsAbsolute(bool run, int ftp,
                                                                                          bool metric) {
  std::array<TSimpleCaption, kTargetButtons> c;
  const double f = ftp > 0 ? ftp : 200;
  if (!run) {
    // The range runs from 55 to 90 % of the FTP, both ends rounded to tens. An FTP of 260 gives
    // base 140 and top 230.
    const int base = TIntegerUtils::roundEven(f * 0.55 / 10) * 10;
    const int top = TIntegerUtils::roundEven(f * 0.9 / 10) * 10;
    const int m = TIntegerUtils::roundEven((top - base) / 7.0);
    const int rest = m % 10;
    // Rounds the last digit of the step to 0, 5 or 10. With base 140 and top 230, m is 13 and rest
    // 3, so the step is 15 and the buttons read 140, 155 and so on to 245; the last one can
    // therefore pass top.
    const int step = 10 * (m / 10) + (rest <= 2 ? 0 : rest <= 7 ? 5 : 10);
    for (int i = 0; i < 8; ++i) {
      const QString value = QString::number(base + i * step);
      c[size_t(i)] = {value, simpleHint(7418, "set the resistance of the current segment to") + " " + value + " " +
                                 simpleHint(7419, "watt")};
    }
    simpleSetWattSteps(c);
    return c;
  }
  // A stored pace is in seconds per km, so captions per mile are scaled up here and targetClick
  // scales them back.
  const double pace = metric ? f : f * kMilePerKm;
  // A fifth of the span between 120 and 70 % of the pace, both ends rounded to tens. A pace of 300
  // s gives (360 - 210) / 5 = 30 s.
  const int step = TIntegerUtils::roundEven(
      (TIntegerUtils::roundEven(pace * 1.2 / 10) * 10 - TIntegerUtils::roundEven(pace * 0.7 / 10) * 10) / 5.0);
  const int p = TIntegerUtils::roundEven(pace);
  for (int i = 0; i < 6; ++i) {
    // Button 3 shows the threshold pace itself, with slower paces before it and faster ones after.
    // At 300 s and a step of 30 s the six buttons run from 390 s down to 240 s.
    const QString value = TStringUtils::getInMinSecs(p + (3 - i) * step);
    c[size_t(i)] = {value, simpleHint(7495, "set the tempo of the current segment to") + " " + value + " " +
                               simpleHint(7496, "/km")};
  }
  c[6] = {"-3s", simpleHint(7497, "decrease the speed of the current segment by 3s/km")};
  c[7] = {"+3s", simpleHint(7498, "increase the speed of the current segment by 3s/km")};
  simpleSetInclineSteps(c);
  return c;
}

// The bands of a sport join without gaps from 1 to 998, which lets the reverse search from target
// to level find one match for a ratio in that range. Keep them adjacent when changing a limit.
TSimpleEditor::TBand TSimpleEditor::levelBand(bool run, int level) {
  static const TBand bike[] = {{1, 55, 55},    {56, 74, 60},    {75, 89, 80},    {90, 104, 100},
                               {105, 119, 110}, {120, 149, 130}, {150, 998, 160}};
  // M's default of a run lies above its own band, on L's lower edge.
  static const TBand runs[] = {{1, 77, 75},     {78, 87, 85},    {88, 94, 95},    {95, 100, 100},
                               {101, 119, 105}, {120, 149, 120}, {150, 998, 150}};
  // A level outside 0 to 6 gets the nearest band instead of reading past the table.
  level = std::clamp(level, 0, 6);
  return run ? runs[level] : bike[level];
}

// Returns true only when it changed the leg. The caller must have written the leading value first:
// legLevel for toRatio, levelRatio otherwise.
bool TSimpleEditor::setDefaultLegRatioForLevel(TLeg& leg, bool toRatio, const TSimpleContext& c,
                                               bool workoutHasRoutes) {
  if (!c.ratio) return false;
  if (c.runDisplay && (workoutHasRoutes || leg.levelResistance >= 1)) return false;
  if (toRatio) {
    const TBand band = levelBand(c.run, int(leg.legLevel));
    // A target already inside the band stays, and so does its ramp end. A bike leg set to level 3
    // with a target of 80 lies below 90 to 104, so it moves to 100 and loses its ramp.
    if (leg.levelRatio >= band.low && leg.levelRatio <= band.high) return false;
    leg.levelRatio = band.defaultRatio;
    leg.levelRatioEnd = -1;
    return true;
  }
  const int ratio = leg.levelRatio;
  // A target of 0 or less says nothing about the level of a bike leg. For a run it passes on and
  // counts as the lowest level.
  if (ratio >= kSimpleMaxRatio || (!c.run && ratio <= 0)) return false;
  int level = -1;
  // Sends every run target below 78 to level 0, including 0, which no band contains.
  if (c.run && ratio < levelBand(true, 1).low) {
    level = 0;
  } else {
    for (int l = 0; l <= 6 && level < 0; ++l) {
      const TBand band = levelBand(c.run, l);
      if (ratio >= band.low && ratio <= band.high) level = l;
    }
  }
  // No band matched, or the level already fits. A bike target of 110 on a level 3 leg gets past
  // this and raises the level to 4.
  if (level < 0 || level == int(leg.legLevel)) return false;
  leg.legLevel = TLegLevel(level);
  return true;
}

// Reads the target as it stands, so it has to run after levelRatio was written. Both limits get
// the same value: a target of 70 gives 70, one of 100 gives 90.
void TSimpleEditor::setDefaultLegBPMForRatio(TLeg& leg, bool ratio) {
  if (!leg.bpmDefault || !ratio) return;
  const int r = leg.levelRatio;
  const int band = r <= 65 ? 60 : r <= 75 ? 70 : r <= 85 ? 80 : 90;
  leg.bpmMin = leg.bpmMax = band;
}

// The run test comes first, so sportType only matters for workouts that are not runs. Sport names
// not listed get the bike values.
TSimpleEditor::TCadenceSet TSimpleEditor::cadenceSet(const TSimpleContext& c) {
  if (c.run) return {{130, 140, 150, 160, 170, 180}, 5};
  if (c.sportType == "Ski") return {{30, 35, 40, 45, 50, 55}, 1};
  if (c.sportType == "Rower" || c.sportType == "Swim") return {{18, 21, 24, 27, 30, 33}, 1};
  return {{60, 70, 80, 90, 100, 110}, 5};
}

// The level is written before the coupling, which derives the target from it. Returns true even
// when the leg already had this level.
bool TSimpleEditor::levelClick(int level, const TSimpleContext& c) {
  TLeg* leg = ops.edit.leg;
  TExercise* e = ops.workout();
  if (leg == nullptr || e == nullptr || level < 0 || level > 6) return false;
  leg->legLevel = TLegLevel(level);
  setDefaultLegRatioForLevel(*leg, true, c, e->containsGPXParts());
  TLegFields::checkLegLevelRatio(*e, c.run);
  ops.ridePort().legTargetsChanged(leg);
  return true;
}

// Which field is written depends on the mode: SIM changes only the slope as its target, runs use
// target and incline by button, and the rest change levelRatio.
bool TSimpleEditor::targetClick(int button, const QString& caption, const TSimpleContext& c) {
  TLeg* leg = ops.edit.leg;
  TExercise* e = ops.workout();
  if (leg == nullptr || e == nullptr || button < 0 || button >= kTargetButtons) return false;
  const int n = TStringUtils::getNumber(caption);
  // A clicked target is constant, so the end value of a ramp is dropped whichever button was used.
  leg->levelRatioEnd = -1;
  if (c.run) {
    if (!simpleIsStep(button)) {
      // On runs, buttons 6 and 7 add their amount to the present target, and the sum stops at 0.
      const bool adds = button >= 6;
      const int value = c.ratio ? n : simplePaceSeconds(TStringUtils::getDurationSeconds(caption), c.metric);
      leg->levelRatio = adds ? std::max(0, leg->levelRatio + value) : value;
    }
    // The step buttons of a run are the treadmill's incline.
    if (button >= 8 && button <= 13) leg->levelResistance = n;
    else if (button >= 14) leg->levelResistance = std::max(0, std::max(0, leg->levelResistance) + n);
    else if (leg->levelResistance == -99) leg->levelResistance = 0;
  } else if (c.sim) {
    // A leg without a slope holds -99, which counts as 0 before the step is added. Without that,
    // +2 % would give -97 and be clamped to 0 instead of reaching 2.
    if (simpleIsStep(button))
      leg->levelResistance = std::clamp(std::max(0, leg->levelResistance) + n, 0, TLegFields::kMaxSlope);
    else leg->levelResistance = n;
  } else {
    // Steps stop at 0: a target of 10 with the -25 button becomes 0, not a negative value.
    leg->levelRatio = simpleIsStep(button) ? std::max(0, leg->levelRatio + n) : n;
  }
  // SIM clicks leave levelRatio untouched, so nothing is derived from it there. Otherwise heart
  // rate and level both follow the target just written, and the check over the workout comes after
  // them.
  if (!c.sim) {
    setDefaultLegBPMForRatio(*leg, c.ratio);
    setDefaultLegRatioForLevel(*leg, false, c, e->containsGPXParts());
    TLegFields::checkLegLevelRatio(*e, c.run);
  }
  ops.ridePort().legTargetsChanged(leg);
  return true;
}

// Steps start from bpmMin and both limits get the result, so a range shrinks to one value. 98 with
// a step of +5 stops at 100.
bool TSimpleEditor::bpmClick(int value, bool step) {
  TLeg* leg = ops.edit.leg;
  if (leg == nullptr) return false;
  const int v = step ? std::clamp(leg->bpmMin + value, kSimpleMinBpm, kSimpleMaxBpm)
                     : std::clamp(value, kSimpleMinBpm, kSimpleMaxBpm);
  leg->bpmMin = leg->bpmMax = v;
  ops.ridePort().legTargetsChanged(leg);
  return true;
}

bool TSimpleEditor::typedBpm(const QString& text, QString& error) {
  TLeg* leg = ops.edit.leg;
  if (leg == nullptr) return false;
  int value = TStringUtils::myStrToInt(text.trimmed(), -1);
  // Leaving the field without a change must not count as typing, or bpmDefault would be cleared
  // and the heart rate would stop following the target.
  if (value == leg->bpmMin) return false;
  // From now on setDefaultLegBPMForRatio skips this leg, so later target clicks keep the typed
  // value.
  leg->bpmDefault = false;
  if (value > kSimpleMaxBpm) {
    value = kSimpleMaxBpm;
    error = translation::get(2392, "The value entered here is as a percentage of your maximum heart rate, so a "
                                   "maximum of 100% is possible.");
    mlog::info("eSEBPMExit: " + text + " cut to 100");
  }
  leg->bpmMin = leg->bpmMax = value;
  ops.ridePort().legTargetsChanged(leg);
  return true;
}

bool TSimpleEditor::cadenceClick(int button, const TSimpleContext& c) {
  TLeg* leg = ops.edit.leg;
  if (leg == nullptr || button < 0 || button > 7) return false;
  // The step belongs to the sport: a rower at 24 goes to 25, a bike at 80 to 85. Steps down end at
  // kMinCadence.
  const TCadenceSet set = cadenceSet(c);
  if (button < 6) leg->rpm = set.values[size_t(button)];
  else leg->rpm = std::max(kMinCadence, leg->rpm + (button == 6 ? -set.step : set.step));
  ops.ridePort().legTargetsChanged(leg);
  return true;
}

// Text that is no number counts as -1 and is stored as such unless the leg already has -1.
bool TSimpleEditor::typedCadence(const QString& text) {
  TLeg* leg = ops.edit.leg;
  if (leg == nullptr) return false;
  const int value = TStringUtils::myStrToInt(text.trimmed(), -1);
  if (value == leg->rpm) return false;
  leg->rpm = value;
  ops.ridePort().legTargetsChanged(leg);
  return true;
}

// A leg of 70 s with a step of -60 becomes 10 s, while one of 60 s becomes 1 s, so a step never
// yields zero or less from a positive duration. A step of 0 is refused.
bool TSimpleEditor::durationClick(int seconds) {
  TLeg* leg = ops.edit.leg;
  if (leg == nullptr || seconds == 0) return false;
  // A step down only applies above its amount; below, the leg keeps 1 s.
  const int next = seconds < 0 ? (leg->duration > -seconds ? leg->duration + seconds : 1) : leg->duration + seconds;
  return ops.setLegDuration(next);
}

bool TSimpleEditor::typedTargetMeter(const QString& text) {
  TLeg* leg = ops.edit.leg;
  if (leg == nullptr) return false;
  const QString digits = text.trimmed();
  // Empty text and text that is no number both store -1, which stands for no distance target.
  leg->targetMeter = digits.isEmpty() ? -1 : TStringUtils::myStrToInt(digits, -1);
  // The ride checks the distance at once only when the edited leg is the one being ridden; for
  // other legs there is nothing to check yet.
  if (leg == ops.ridePort().state().curLeg) ops.ridePort().checkForTargetMeter();
  return true;
}

// Inside a sequence the leg swaps places with its neighbour. At the edge it joins the adjoining
// sequence, or gets a sequence of its own when there is none or when both sequences repeat.
bool TSimpleEditor::moveLeg(bool up) {
  TExercise* e = ops.workout();
  const int s = ops.edit.seqNr, l = ops.edit.legNr;
  if (e == nullptr || ops.edit.leg == nullptr || s < 0 || s >= int(e->sequenceList.size())) return false;
  if (up ? !ops.canMoveLegUp() : !ops.canMoveLegDown()) return false;
  const auto repeats = [e](int nr) { return e->sequenceList[size_t(nr)]->loops >= 2; };
  const int n = e->sequenceList[size_t(s)]->legCount();
  if (up) {
    if (l >= 1) return ops.moveLeg(s, l, l - 1, s);
    // s == 0 is tested first so that repeats is not asked for a sequence before the first. Between
    // two repeated sequences the leg would otherwise go straight from one loop into the other.
    if (s == 0 || (repeats(s - 1) && repeats(s))) return ops.moveLegToNewSequence(s, l, s);
    // The leg count of the previous sequence is the position behind its last leg: with three legs
    // there, the moved leg gets index 3.
    return ops.moveLeg(s, l, e->sequenceList[size_t(s - 1)]->legCount(), s - 1);
  }
  if (l < n - 1) return ops.moveLeg(s, l, l + 1, s);
  const bool last = s + 1 >= int(e->sequenceList.size());
  // last has to be tested first, because repeats(s + 1) would read past the list for the final
  // sequence.
  if (last || (repeats(s + 1) && repeats(s))) return ops.moveLegToNewSequence(s, l, s + 1);
  return ops.moveLeg(s, l, 0, s + 1);
}

// Uses -99 as "no slope" in both fields. A leg at 4 % switched to ERG holds -99 with 4 parked;
// switching back restores 4 and empties the parking place. A repeated ERG call finds -99 and
// leaves the parked slope alone.
void TSimpleEditor::applySimMode(bool sim) {
  TLeg* leg = ops.edit.leg;
  if (leg == nullptr) return;
  if (sim) {
    if (leg->levelResistanceAlt1 != -99) {
      leg->levelResistance = leg->levelResistanceAlt1;
      leg->levelResistanceAlt1 = -99;
    } else if (leg->levelResistance == -99) {
      // A leg that never had a slope starts flat in SIM mode.
      leg->levelResistance = 0;
    }
  } else if (leg->levelResistance != -99) {
    // The slope waits in the alternative until the leg is a SIM leg again.
    leg->levelResistanceAlt1 = leg->levelResistance;
    leg->levelResistance = -99;
  }
  ops.ridePort().legTargetsChanged(leg);
}

bool TSimpleEditor::isFreshWorkout(const TExercise& e) {
  if (e.sequenceList.size() != 1) return false;
  const TSequence& seq = *e.sequenceList.front();
  return seq.loops < 2 && seq.legCount() == 1 && seq.legList.front()->duration == kSimpleFreshLegSeconds;
}

// The plans are plain data; addSequence turns them into legs. Ratios are given for runs and other
// sports side by side, and applyPlan picks one.
std::vector<TSimpleEditor::TSequencePlan> TSimpleEditor::plansFor(TQuickAdd which) {
  // level, rpm, duration, ratio run, ratio other, heart rate, ramp ends.
  const TLegPlan rampUp{1, 80, 300, 80, 50, -1, 85, 60};
  const TLegPlan rampDown{1, 80, 300, 85, 60, -1, 80, 50};
  const TSequencePlan warmUp{"WarmUp", 1, false, {rampUp}};
  const TSequencePlan coolDown{"CoolDown", 1, false, {rampDown}};
  const TSequencePlan oneLeg{"", 1, false, {{1, 80, 300, 80, 60, -1}}};
  const auto warmUpOneLeg = [](int seconds) { return TSequencePlan{"WarmUp", 1, false, {{1, 80, seconds, 80, 60, -1}}}; };
  const QString loopName = translation::get(1574, "Main-Part (Loop)");
  // Three rounds of 300 s hard and 300 s easy, 1800 s before any skipped leg is taken off.
  const TSequencePlan loopA{loopName, 3, true, {{4, 80, 300, 105, 105, 80}, {1, 80, 300, 85, 60, 60}}};
  const TSequencePlan loopB{loopName, 3, true, {{3, 80, 600, 90, 90, 70}, {1, 80, 300, 85, 60, 60}}};
  // S6 differs from S4 only in this flag, so its loop keeps the easy leg at the end.
  TSequencePlan loopANoSkip = loopA;
  loopANoSkip.skipLastLeg = false;
  TSequencePlan pyramid{translation::get(1573, "Main-Part"), 1, false, {}};
  const TLegPlan hard{2, 100, 60, 100, 80, 70}, easyShort{1, 80, 60, 85, 60, 60}, easy{1, 80, 180, 85, 60, 60},
      climb{3, 70, 180, 105, 90, 75}, top{4, 70, 180, 120, 105, 80};
  // Five legs of 60 s and eight of 180 s, 1740 s in all, ending on the hardest leg.
  pyramid.legs = {hard, easyShort, hard, easyShort, hard, easy, climb, easy, climb, easy, climb, easy, top};
  switch (which) {
  case TQuickAdd::S1: return {warmUp};
  case TQuickAdd::S2: return {coolDown};
  case TQuickAdd::S3: return {oneLeg};
  case TQuickAdd::S4: return {loopA};
  case TQuickAdd::S5: return {loopB};
  case TQuickAdd::S6: return {loopANoSkip};
  case TQuickAdd::W1: return {warmUp, loopA, coolDown};
  // Same main part as W1, but warm-up and cool-down hold one target instead of ramping.
  case TQuickAdd::W2: return {warmUpOneLeg(300), loopA, {"CoolDown", 1, false, {{1, 80, 300, 85, 60, -1}}}};
  case TQuickAdd::W3: return {warmUpOneLeg(600), pyramid, {"CoolDown", 1, false, {{0, 80, 600, 75, 50, -1}}}};
  }
  return {};
}

void TSimpleEditor::applyPlan(TLeg& leg, const TLegPlan& plan, bool run) {
  leg.legLevel = TLegLevel(plan.level);
  leg.rpm = plan.rpm;
  leg.duration = plan.duration;
  leg.levelRatio = run ? plan.ratioRun : plan.ratioOther;
  const int rampEnd = run ? plan.rampRun : plan.rampOther;
  // Written even when it is -1, so a ramp copied along from the edited leg does not survive in a
  // plan without one.
  leg.levelRatioEnd = rampEnd;
  if (plan.bpm > 0) leg.bpmMin = leg.bpmMax = plan.bpm;
}

void TSimpleEditor::addSequence(const TSequencePlan& plan, bool run) {
  // A plan needs at least one leg, as front() is read without a test.
  const TLegPlan& first = plan.legs.front();
  // The first leg is a copy of the edited leg (or the default leg) in a new
  // sequence behind the edited one; it becomes the edited leg.
  TLegOperations::TNewLeg request;
  request.duration = first.duration;
  request.rpm = first.rpm;
  request.newSequence = true;
  request.run = run;
  TLeg* leg = ops.addLeg(request);
  if (leg == nullptr || ops.edit.seq == nullptr) return;
  leg->bpmDefault = true;
  applyPlan(*leg, first, run);
  // Read only after addLeg, which has made the new sequence the edited one.
  TSequence& seq = *ops.edit.seq;
  seq.name = plan.name;
  // Starts at 1 because addLeg already made the first leg. The others are built from scratch, so
  // the fields the plan does not hold are set here; slope 0 for runs, none for other sports.
  for (size_t i = 1; i < plan.legs.size(); ++i) {
    auto made = std::make_unique<TLeg>();
    made->levelRatio5s = made->levelRatio1m = -1;
    made->levelResistance = run ? 0 : -99;
    made->bpmDefault = false;
    applyPlan(*made, plan.legs[i], run);
    ops.appendLeg(std::move(made));
  }
  // Rounds last, so the ride's times count them once the legs are there.
  if (plan.loops > seq.loops) ops.changeLoops(plan.loops - seq.loops);
  // Comes after the legs were appended, so that the last leg is the plan's last one, in loop A the
  // easy leg.
  if (plan.skipLastLeg) ops.setSkipLastLeg(true);
}

// Example workouts replace what is there; single sequences are added to it unless the workout is
// still untouched.
bool TSimpleEditor::quickAdd(TQuickAdd which, const TSimpleContext& c) {
  TExercise* e = ops.workout();
  if (e == nullptr) return false;
  const bool example = which == TQuickAdd::W1 || which == TQuickAdd::W2 || which == TQuickAdd::W3;
  // Must be decided before clearAll, which removes the very sequence isFreshWorkout looks at.
  const bool emptied = example || isFreshWorkout(*e);
  if (emptied) ops.clearAll();
  for (const TSequencePlan& plan : plansFor(which)) addSequence(plan, c.run);
  ops.follow();
  mlog::info(QString("Quick add: %1 sequences, %2 s").arg(e->sequenceList.size()).arg(TLegOperations::riddenDuration(*e)));
  return emptied;
}
