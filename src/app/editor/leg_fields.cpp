/*
 * Turns the leg editor's text into leg values and converts whole workouts between relative and
 * absolute targets. applyTypedTarget sorts the text by mode and separator and hands it to the
 * slope, run or bike parser, which writes the leg only once the text is understood. The
 * conversions rewrite the legs and then choose a new chart scale from the workout's peak. No state
 * is kept between calls.
 */
#include "app/editor/leg_fields.h"

#include "app/editor/editor_grid.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"

#include <algorithm>
#include <optional>

namespace {

// A whole number of ASCII digits, with an optional leading "-".
std::optional<int> legFieldsInt(const QString& text, bool negative = false) {
  QString digits = text;
  if (negative && digits.startsWith('-')) digits.remove(0, 1);
  if (!TStringUtils::isIntNumber(digits) || digits.size() > 7) return std::nullopt;
  const int value = digits.toInt();
  return text.startsWith('-') && negative ? -value : value;
}

// "-5%", "5", "12%": a per-cent number.
std::optional<int> legFieldsPercent(const QString& text) {
  if (!TStringUtils::isPercentNumber(text)) return std::nullopt;
  QString number = text;
  if (number.endsWith('%')) number.chop(1);
  return legFieldsInt(number, true);
}

// A run number: "m:ss" with a colon, else the number alone.
std::optional<int> legFieldsRunNumber(const QString& text) {
  const QString part = text.trimmed();
  if (part.isEmpty()) return std::nullopt;
  // An exception or a negative result from the duration parser counts as no number.
  try {
    if (!part.contains(':')) return legFieldsInt(part);
    const int seconds = TStringUtils::getDurationSeconds(part);
    if (seconds < 0) return std::nullopt;
    return seconds;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// -1 marks an unset ratio, since 0 already counts as set, and -99 an unset resistance.
void clearAlternatives(TLeg& leg) {
  leg.levelRatioEnd = -1;
  leg.levelRatio5s = -1;
  leg.levelRatio1m = -1;
  leg.levelResistanceAlt1 = -99;
}

bool applySlope(TLeg& leg, const QString& text) {
  const int oldResistance = leg.levelResistance, oldRatio = leg.levelRatio;
  if (const auto slope = legFieldsPercent(text)) {
    // A single value is the slope alone, held to 0 to 25: "-5%" gives 0, "30%" gives 25, and
    // levelRatio stays.
    leg.levelResistance = std::clamp(*slope, 0, TLegFields::kMaxSlope);
  } else {
    // With two parts, the one carrying the per-cent sign is the slope: "5%-80" and "80/5%" both
    // give slope 5 and ratio 80. Without a sign, as in "5/80", the left part is the slope.
    const int at = text.contains('-') ? int(text.indexOf('-')) : int(text.indexOf('/'));
    if (at < 0) return false;
    const QString left = text.left(at), right = text.mid(at + 1);
    const auto leftSlope = legFieldsPercent(left), rightSlope = legFieldsPercent(right);
    const auto leftInt = legFieldsInt(left), rightInt = legFieldsInt(right);
    if (leftSlope && rightInt) {
      leg.levelResistance = std::clamp(*leftSlope, 0, TLegFields::kMaxSlope);
      leg.levelRatio = *rightInt;
    } else if (rightSlope && leftInt) {
      leg.levelResistance = std::clamp(*rightSlope, 0, TLegFields::kMaxSlope);
      leg.levelRatio = *leftInt;
    } else {
      return false;
    }
    clearAlternatives(leg);
  }
  return leg.levelResistance != oldResistance || leg.levelRatio != oldRatio;
}

// "5:00-4:30+2" splits into a start of 300 s, a ramp end of 270 s and an incline of 2. Without '+'
// the incline stays; with '+' alone the ramp is removed. An empty part, as in "-5", rejects the
// whole text before the leg is touched.
bool applyRunTarget(TLeg& leg, const QString& text, const TTargetContext& c) {
  const int minus = int(text.indexOf('-')), plus = int(text.indexOf('+'));
  if (minus < 0 && plus < 0) return false;
  QStringList parts;
  if (minus >= 0 && plus >= 0) {
    const int first = std::min(minus, plus), second = std::max(minus, plus);
    parts = {text.left(first), text.mid(first + 1, second - first - 1), text.mid(second + 1)};
  } else {
    const int at = minus >= 0 ? minus : plus;
    parts = {text.left(at), text.mid(at + 1)};
  }
  std::vector<int> values;
  for (const QString& part : parts) {
    const auto value = legFieldsRunNumber(part);
    if (!value) return false;
    values.push_back(*value);
  }
  // Paces entered per mile are stored per km.
  const auto paceOf = [&c](int value) {
    // Ratios are per cent and metric paces are already per km, so both pass unchanged.
    if (c.ratio || c.metric) return value;
    return TIntegerUtils::roundEven(value / TEditorGrid::kMileFactor);
  };
  int ratio = paceOf(values[0]), end = leg.levelRatioEnd, resistance = leg.levelResistance;
  if (minus >= 0 && plus >= 0) {
    end = paceOf(values[1]);
    resistance = values[2];
  } else if (minus >= 0) {
    end = paceOf(values[1]);
  } else {
    end = -1;
    resistance = values[1];
  }
  if (ratio == leg.levelRatio && end == leg.levelRatioEnd && resistance == leg.levelResistance)
    return false;
  leg.levelRatio = ratio;
  leg.levelRatioEnd = end;
  leg.levelResistance = resistance;
  return true;
}

// The text must contain '-' or '/'. The right part's suffix picks the target: "200-250" is a ramp,
// "200/250s" the 5-second reference, "200/250m" the 1-minute one and "200/90%" the alternative.
bool applyBikeTarget(TLeg& leg, const QString& text) {
  const int at = text.contains('-') ? int(text.indexOf('-')) : int(text.indexOf('/'));
  const QString left = text.left(at);
  QString right = text.mid(at + 1);
  enum { kFiveSeconds, kOneMinute, kRamp, kAlternative } kind;
  if (right.contains('s')) kind = kFiveSeconds, right.remove(right.indexOf('s'), 1);
  else if (right.contains('m')) kind = kOneMinute, right.remove(right.indexOf('m'), 1);
  else if (!right.contains('%')) kind = kRamp;
  else kind = kAlternative, right.remove(right.indexOf('%'), 1);
  const auto l = legFieldsInt(left), r = legFieldsInt(right);
  if (!l || !r) return false;
  struct TTargets {
    int ratio, end = -1, fiveSeconds = -1, oneMinute = -1, alternative = -99;
    bool operator==(const TTargets&) const = default;
  };
  // The targets not typed start as unset, so entering one kind clears the other three.
  TTargets wanted{*l};
  switch (kind) {
    case kFiveSeconds: wanted.fiveSeconds = *r; break;
    case kOneMinute: wanted.oneMinute = *r; break;
    case kRamp: wanted.end = *r; break;
    case kAlternative: wanted.alternative = *r; break;
  }
  const TTargets present{leg.levelRatio, leg.levelRatioEnd, leg.levelRatio5s, leg.levelRatio1m,
                         leg.levelResistanceAlt1};
  if (wanted == present) return false;
  leg.levelRatio = wanted.ratio;
  leg.levelRatioEnd = wanted.end;
  leg.levelRatio5s = wanted.fiveSeconds;
  leg.levelRatio1m = wanted.oneMinute;
  leg.levelResistanceAlt1 = wanted.alternative;
  return true;
}

// The per-cent conversion of one target value; a run's 0 stays.
int convertedTarget(int value, int ftp, bool run, bool toAbsolute) {
  // Pace runs against per cent, so one formula serves both directions: at a threshold pace of 240
  // s, 80 % gives 100 / 80 * 240 = 300 s, and 300 s gives 80 % again. The test keeps 0 out of the
  // division.
  if (run) return value > 0 ? TIntegerUtils::roundEven(100.0 / value * ftp) : value;
  // At an FTP of 250, 80 % is 200 W. Rounding loses detail: 201 W becomes 80 % and returns as 200
  // W.
  return toAbsolute ? TIntegerUtils::roundEven(double(ftp) * value / 100.0)
                    : TIntegerUtils::roundEven(double(value) / ftp * 100.0);
}

bool convertLegs(TExercise& exercise, int ftp, bool run, bool toAbsolute) {
  // Checked before any leg is touched, as watts are divided by the FTP.
  if (ftp <= 0) {
    mlog::info("No FTP to convert the workout's targets with");
    return false;
  }
  for (const auto& seq : exercise.sequenceList)
    for (const auto& leg : seq->legList) {
      leg->levelRatio = convertedTarget(leg->levelRatio, ftp, run, toAbsolute);
      // -1 means no ramp and must stay -1.
      if (leg->levelRatioEnd >= 0)
        leg->levelRatioEnd = convertedTarget(leg->levelRatioEnd, ftp, run, toAbsolute);
    }
  return true;
}

}  // namespace

// SIM mode sends all text to applySlope. Otherwise a plain number comes first and drops ramps and
// references, so retyping the present value still counts as a change while one of those is set.
// '+' separates parts only for a run.
bool TLegFields::applyTypedTarget(TLeg& leg, const QString& typed, const TTargetContext& c) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return false;
  if (c.sim) return applySlope(leg, text);
  if (const auto n = legFieldsInt(text)) {
    const bool alternatives = leg.levelRatioEnd >= 0 || leg.levelRatio5s >= 0 || leg.levelRatio1m >= 0 ||
                              leg.levelResistanceAlt1 >= kResistanceSetFrom;
    if (*n == leg.levelRatio && !alternatives) return false;
    leg.levelRatio = *n;
    clearAlternatives(leg);
    return true;
  }
  const bool split = text.contains('-') || text.contains('/') || (text.contains('+') && c.run);
  if (!split) return false;
  if (c.run) return applyRunTarget(leg, text, c);
  return applyBikeTarget(leg, text);
}

bool TLegFields::applyChosenTarget(TLeg& leg, const QString& text, const TTargetContext& c) {
  std::optional<int> value;
  if (c.run && !c.ratio) value = legFieldsRunNumber(text);
  else value = legFieldsInt(text.trimmed());
  // The list's heading and its unit switch, such as "Watt" and "-> %FTP", do not parse, so
  // choosing them changes nothing here.
  if (!value || *value <= 0 || *value == leg.levelRatio) return false;
  leg.levelRatio = *value;
  return true;
}

QString TLegFields::allowedTargetChars(bool run, bool ratio) {
  if (!run) return QStringLiteral("-0123456789ms%/");
  return ratio ? QStringLiteral("-0123456789%+") : QStringLiteral("-0123456789%+:");
}

bool TLegFields::applyCadence(TLeg& leg, const QString& text) {
  const auto value = legFieldsInt(text.trimmed());
  if (!value || *value == leg.rpm) return false;
  leg.rpm = *value;
  return true;
}

bool TLegFields::applyBpmMin(TLeg& leg, int value) {
  if (value == leg.bpmMin) return false;
  leg.bpmDefault = false;
  leg.bpmMin = value;
  if (leg.bpmMin > leg.bpmMax) leg.bpmMax = leg.bpmMin;
  return true;
}

bool TLegFields::applyBpmMax(TLeg& leg, int value) {
  if (value == leg.bpmMax) return false;
  leg.bpmDefault = false;
  leg.bpmMax = value;
  if (leg.bpmMax < leg.bpmMin) leg.bpmMin = leg.bpmMax;
  return true;
}

bool TLegFields::convertRatioToWatt(TExercise& exercise, int ftp, bool run) {
  if (!convertLegs(exercise, ftp, run, true)) return false;
  checkLegLevelRatio(exercise, run);
  return true;
}

bool TLegFields::convertWattToRatio(TExercise& exercise, int ftp, bool run) {
  if (!convertLegs(exercise, ftp, run, false)) return false;
  // This value remains when the peak is 2000 or more, because checkLegLevelRatio then finds no
  // scale.
  exercise.maxLevelRatioDisplay = 100;
  checkLegLevelRatio(exercise, run);
  return true;
}

// For a run, ftp is the threshold pace per km, shown per mile without metric units. The code is 80
// towards absolute and 82 towards relative, plus 1 for the second rider.
TUnitQuestion TLegFields::unitQuestion(bool toAbsolute, bool run, int ftp, bool metric, bool rider2) {
  QString value = QString::number(ftp);
  if (run)
    value = TStringUtils::getInMinSecs(metric ? ftp : TIntegerUtils::roundEven(ftp * TEditorGrid::kMileFactor));
  QString a, b;
  if (toAbsolute && !run) {
    a = translation::get(3097, "Should we recalculate the FTP-percentage-values on base of your FTP of");
    b = translation::get(3098, "in watt-values?");
  } else if (toAbsolute) {
    a = translation::get(3126, "Should we recalculate the T-Pace-percentage-values on base of your T-Pace of");
    b = translation::get(3127, "in duration?");
  } else if (!run) {
    a = translation::get(3099, "Should we recalculate the Watt-values on base of your FTP of");
    b = translation::get(3100, "in percentage-values?");
  } else {
    a = translation::get(3128, "Should we recalculate the duration on base of your T-Pace of");
    b = translation::get(3129, "in percentage-values?");
  }
  const int code = (toAbsolute ? 80 : 82) + (rider2 ? 1 : 0);
  return {a + " " + value + " " + b, code};
}

QStringList TLegFields::maxRatioItems() {
  return {"100", "120", "150", "200", "250", "300", "350", "400", "500", "750", "1000", "1500", "2000"};
}

// The items must stay in ascending order, as the first hit wins. A peak of 99 gives 100, a peak of
// 100 gives 120.
int TLegFields::scaleFor(int peak) {
  for (const QString& item : maxRatioItems())
    if (item.toInt() > peak) return item.toInt();
  return -1;
}

bool TLegFields::setMaxLevelRatioDisplay(TExercise& exercise, int peak) {
  const int scale = scaleFor(peak);
  if (scale < 0) return false;
  exercise.maxLevelRatioDisplay = scale;
  return true;
}

void TLegFields::checkLegLevelRatio(TExercise& exercise, bool run) {
  int peak = exercise.getMaxLevelRatio();
  // This gives a run a scale of at least 200, the first item above 150.
  if (run && peak < 150) peak = 150;
  setMaxLevelRatioDisplay(exercise, peak);
}

QStringList TLegFields::ratioItems(bool run, bool ratio, int maxRatio, int ftp) {
  QStringList items;
  if (run) items << (ratio ? "%FTPa" : "Tempo");
  else items << (ratio ? "%FTP" : "Watt");
  const int m = maxRatio > 0 ? maxRatio : 20;
  for (int i = 1; i <= 10; ++i) {
    // Paces start from half the threshold: 240 s with a maximum of 200 gives 140, 160 and so on to
    // 320 s. Other targets round the step first to keep it even: a maximum of 150 gives 15, 30 up
    // to 150.
    if (run && !ratio)
      items << TStringUtils::getInMinSecs(TIntegerUtils::roundEven(ftp / 2.0 + m / 10.0 * i));
    else items << QString::number(TIntegerUtils::roundEven(m / 10.0) * i);
  }
  if (run) items << (ratio ? "-> Tempo" : "-> %FTPa");
  else items << (ratio ? "-> Watt" : "-> %FTP");
  return items;
}

int TLegFields::defaultTarget(bool run, bool ratio, int ftp) {
  if (ratio) return run ? 85 : 60;
  const double f = ftp > 0 ? ftp : 200;
  if (run) {
    // At 300 s the rounded bounds are 360 and 210, a fifth of their distance is 30, and the target
    // is 300 + 2 * 30 = 360 s.
    const double pace = f;
    const int step = TIntegerUtils::roundEven(
        (TIntegerUtils::roundEven(pace * 1.2 / 10) * 10 - TIntegerUtils::roundEven(pace * 0.7 / 10) * 10) / 5.0);
    return TIntegerUtils::roundEven(pace) + 2 * step;
  }
  // One step above 55 % of FTP, the step being rounded to a multiple of 5. At 280 W the base is
  // 150 and the top 250, so m is 14, rest 4, step 15 and the target 165 W.
  const int base = TIntegerUtils::roundEven(f * 0.55 / 10) * 10;
  const int top = TIntegerUtils::roundEven(f * 0.9 / 10) * 10;
  const int m = TIntegerUtils::roundEven((top - base) / 7.0);
  const int rest = m % 10;
  const int step = 10 * (m / 10) + (rest <= 2 ? 0 : rest <= 7 ? 5 : 10);
  return base + step;
}

bool TLegFields::authorCharAllowed(QChar c) {
  static const QString allowed =
      QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-+:() ");
  return allowed.contains(c);
}
