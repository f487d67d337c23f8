/*
 * Builds the texts for a leg's target, cadence and description from the workout and the riders'
 * values passed in; nothing is kept between calls. targetText gives the short form for gauge and
 * header. description gives the long form as lines, with targetLine choosing pace, slope,
 * alternative slope or watt before it adds cadence and heart rate. displayValue decides whose
 * values count in both forms. Their order of cases has to stay matched, or gauge and description
 * would name different targets for the same leg.
 */
#include "app/display/leg_texts.h"

#include "app/display/unit_texts.h"
#include "foundation/integer_utils.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "model/workout/leg.h"
#include "model/workout/sequence.h"
#include "model/workout/workout_math.h"

namespace {

const QString kSlope = QString::fromUtf8("Ʌ");

QString num(int value) { return QString::number(value); }

int displayValue(int value1, int value2, const TLegTextRiders& riders, bool wattOfRatio) {
  return TLegTexts::displayValue(value1, value2, riders, wattOfRatio);
}

bool bothUnticked(const TLegTextRiders& riders) {
  return !riders.rider1Ticked && !riders.rider2Ticked;
}

// The true lets rider 2's FTP count when rider 1 isn't ticked.
int displayFtp(const TLegTextRiders& riders) {
  return displayValue(riders.ftp1, riders.ftp2, riders, true);
}

// "-" + the display rider's watt + "W", or nothing.
QString riderWattSuffix(int ratio, const TLegTextRiders& riders) {
  if (bothUnticked(riders)) return {};
  // In free training the watt being set replaces the one worked out from the ratio; a negative
  // currentWatt falls through to the calculation.
  if (riders.simpleExercise && riders.currentWatt >= 0) return "-" + num(riders.currentWatt) + "W";
  const int ftp = displayFtp(riders);
  if (ftp <= 0) return {};
  // Dividing by 100.0 keeps the fraction, where whole numbers would turn ratios below 100 into 0.
  // A ratio of 80 at an FTP of 250 gives "-200W".
  return "-" + num(roundEven(ratio / 100.0 * ftp)) + "W";
}

QString runTarget(const TExercise& exercise, const TLeg& leg, const TLegTextRiders& riders) {
  QString text;
  const int r = leg.levelRatio, e = leg.levelRatioEnd;
  // In a ratio run the FTP fields are read as seconds per km, and a higher ratio means fewer
  // seconds: 300 at 120 % gives 300 / 1.2 = 250.
  if (exercise.ratioExercise) {
    const int F = displayValue(riders.ftp1, riders.ftp2, riders, false);
    // Guards the division: a ratio of 0 or a missing value leaves the pace out.
    if (F > 0 && r > 0) {
      const double perKm = F / (r / 100.0);
      text = TStringUtils::getInMinSecs(
          roundEven(riders.metric ? perKm : F * TUnitTexts::kKmPerMile / (r / 100.0)));
    }
  } else {
    // Without ratios the levels themselves are paces in seconds per km, and an end above 0 makes a
    // range.
    text = TLegTexts::paceText(r, riders.metric);
    if (e > 0) text += "-" + TLegTexts::paceText(e, riders.metric);
  }
  // targetLine cuts this text at the "+", so the slope must stay behind it.
  if (TLegTexts::slopeSet(leg.levelResistance)) text += "+" + kSlope + num(leg.levelResistance) + "%";
  return text;
}

QString alternativeTarget(const TLeg& leg, const TLegTextRiders& riders, bool& handled) {
  const bool alt1 = TLegTexts::slopeSet(leg.levelResistanceAlt1);
  const bool alt2 = TLegTexts::slopeSet(leg.levelResistanceAlt2);
  const int mode = riders.useLevelResistanceAlt;
  // Tells the caller whether this column decided the text; for other modes targetText goes on with
  // its usual cases.
  handled = true;
  if (mode == 1 && alt1) return kSlope + " " + num(leg.levelResistanceAlt1) + "%";
  // The first alternative goes before the second. With just the second set to 3, mode 2 shows 3 %,
  // while mode 1 falls to the ratio and watt below.
  if (mode == 2 && (alt1 || alt2))
    return kSlope + " " + num(alt1 ? leg.levelResistanceAlt1 : leg.levelResistanceAlt2) + "%";
  if (mode == -1 || mode == 1 || mode == 2) return num(leg.levelRatio) + "%" + riderWattSuffix(leg.levelRatio, riders);
  handled = false;
  return {};
}

QString ratioTarget(const TLeg& leg, const TLegTextRiders& riders) {
  const int r = leg.levelRatio, e = leg.levelRatioEnd;
  // A range ends here, without any rider's watt.
  if (e >= 1) return num(r) + "-" + num(e) + "%";
  QString text = num(r) + "%";
  // levelRatio5s shuts out levelRatio1m even when ftp1s is missing; the text then stays at the
  // percent value.
  if (leg.levelRatio5s >= 1 && riders.ftp1s >= 1)
    text = num(roundEven(leg.levelRatio5s / 100.0 * riders.ftp1s)) + "W";
  else if (leg.levelRatio5s < 1 && leg.levelRatio1m >= 1 && riders.ftp1m >= 1)
    text = num(roundEven(leg.levelRatio1m / 100.0 * riders.ftp1m)) + "W";
  return text + riderWattSuffix(r, riders);
}

}  // namespace

int TLegTexts::displayValue(int value1, int value2, const TLegTextRiders& riders,
                            bool wattOfRatio) {
  // Rider 2 counts when rider 1 has no value, when trainingRider2X is set and rider 2 has one, or
  // for watts with rider 1 unticked. For 250 and 200 the result is 250, or 200 with
  // trainingRider2X. In the unticked case a missing second value gives 0, not rider 1's 250.
  const bool rider2 = value1 < 1 || (value2 > 0 && riders.trainingRider2X) ||
                      (wattOfRatio && !riders.rider1Ticked);
  if (!rider2) return value1;
  return value2 > 0 ? value2 : 0;
}

bool TLegTexts::isRun(const TExercise& exercise) {
  return exercise.sportType.compare("run", Qt::CaseInsensitive) == 0;
}

// Despite the name this returns a cadence number. The music's beat replaces the leg's cadence when
// they are at most 5 apart: for 90, a beat of 94 gives "94" and one of 97 gives "90". A leg
// without cadence takes the beat as it is.
QString TLegTexts::getLegWattText(int legRpm, int mediaBpm, bool race) {
  if (race) return {};
  if (mediaBpm > 0 && (legRpm <= 0 || (mediaBpm - legRpm >= -5 && mediaBpm - legRpm <= 5)))
    return num(mediaBpm);
  if (legRpm > 0) return num(legRpm);
  return {};
}

QString TLegTexts::getLegRpmText(int legRpm, int mediaBpm, bool race) {
  const QString number = getLegWattText(legRpm, mediaBpm, race);
  return number.isEmpty() ? number : "rpm " + number;
}

QString TLegTexts::legInfoForMedia(const QString& shown, int legRpm, int mediaBpm, bool race) {
  if (race) return shown;
  // Keeps what stands before the first "-" and renews the cadence after it: "1.2 -90" becomes "1.2
  // -94". Calling this again therefore doesn't pile up numbers.
  if (shown.contains('-'))
    return shown.left(shown.indexOf('-')) + "-" + getLegWattText(legRpm, mediaBpm, race);
  // An empty label (a leg without cadence) reads as the cadence alone.
  if (!shown.isEmpty() && !shown.contains("rpm ")) return shown + " -" + getLegWattText(legRpm, mediaBpm, race);
  return getLegRpmText(legRpm, mediaBpm, race);
}

QString TLegTexts::getTimeAndSlopeText(int seconds, float slope) {
  QString text = TStringUtils::getInMinSecs(seconds);
  // Flat and downhill steps show the time alone.
  if (slope > 0) text += " " + kSlope + num(roundEven(slope)) + "%";
  return text;
}

// Takes seconds per km in both unit systems. A mile is longer, so the seconds grow: 300 per km is
// about 483 per mile.
QString TLegTexts::paceText(int secondsPerKm, bool metric) {
  return TStringUtils::getInMinSecs(
      metric ? secondsPerKm : roundEven(secondsPerKm * TUnitTexts::kKmPerMile));
}

QString TLegTexts::targetText(const TExercise& exercise, const TLeg& leg,
                              const TLegTextRiders& riders) {
  if (isRun(exercise)) return runTarget(exercise, leg, riders);
  // Tested before the ratio, so a leg with a slope gets its text even if its ratio is negative.
  if (slopeSet(leg.levelResistance)) return kSlope + num(leg.levelResistance) + "%";
  const int r = leg.levelRatio, e = leg.levelRatioEnd;
  if (r < 0) return {};
  if (exercise.containsLevelResistanceAlt() && riders.useLevelResistanceAlt != 0) {
    bool handled = false;
    const QString text = alternativeTarget(leg, riders, handled);
    if (handled) return text;
  }
  if (exercise.ratioExercise) return ratioTarget(leg, riders);
  // An end below 1 means a fixed value, not a range.
  return e >= 1 ? num(r) + "-" + num(e) + "W" : num(r) + "W";
}

// The workout keeps ownership of the leg, so the pointer must not outlive it. Negative numbers
// such as the -1 for "none" give null, as do numbers past the end.
const TLeg* TLegTexts::legAt(const TExercise& exercise, int seqNr, int legNr) {
  if (seqNr < 0 || seqNr >= static_cast<int>(exercise.sequenceList.size())) return nullptr;
  const TSequence& seq = *exercise.sequenceList[seqNr];
  if (legNr < 0 || legNr >= seq.legCount()) return nullptr;
  return seq.legList[legNr].get();
}

bool TLegTexts::isLastLeg(const TExercise& exercise, int seqNr, int loopNr, int legNr) {
  const int count = static_cast<int>(exercise.sequenceList.size());
  // Also keeps the index below in range, and an empty workout has no last leg.
  if (count == 0 || seqNr != count - 1) return false;
  const TSequence& seq = *exercise.sequenceList[seqNr];
  // Loops count from 0: with 3 loops the last leg is reached in loop 2, not on its earlier passes.
  return loopNr == seq.loops - 1 && legNr == seq.legCount() - 1;
}

namespace {

QString heartRatePart(const TLeg& leg, const TLegTextRiders& riders) {
  const int M = displayValue(riders.maxBPM1, riders.maxBPM2, riders, false);
  QString text;
  // Equal limits are written once. Limits of 70 and 80 at a maximum of 180 give "70-80%(126-144)";
  // without a maximum the bracket is left out.
  if (leg.bpmMin == leg.bpmMax) {
    text = num(leg.bpmMax) + "%";
    if (M > 0) text += "(" + num(roundEven(leg.bpmMin / 100.0 * M)) + ")";
  } else {
    text = num(leg.bpmMin) + "-" + num(leg.bpmMax) + "%";
    if (M > 0)
      text += "(" + num(roundEven(leg.bpmMin / 100.0 * M)) + "-" +
              num(roundEven(leg.bpmMax / 100.0 * M)) + ")";
  }
  return text;
}

QString wattPart(const TExercise& exercise, const TLeg& leg, const TLegTextRiders& riders) {
  const int r = leg.levelRatio, e = leg.levelRatioEnd;
  // Outside ratio workouts the levels are watts already and need no FTP.
  if (!exercise.ratioExercise) return "Watt " + num(r) + (e >= 1 ? "-" + num(e) : QString());
  const int ftp = displayFtp(riders);
  auto watt = [](int ratio, int power) { return num(roundEven(ratio / 100.0 * power)); };
  if (e >= 1) {
    QString text = "Watt " + num(r) + "-" + num(e) + "%";
    if (ftp > 0) text += "(" + watt(r, ftp) + "-" + watt(e, ftp) + ")";
    return text;
  }
  // displayFtp returns a number, not a rider, so rider 2 is recognised by value: with FTPs of 250
  // and 200, a result of 200 selects ftp2s and ftp2m.
  const bool rider2 = ftp == riders.ftp2 && riders.ftp2 > 0 && ftp != riders.ftp1;
  // Goes before levelRatio1m when a leg has both. A ratio of 150, levelRatio5s of 90 and a best of
  // 800 give "Watt 150/90s%(720)".
  if (leg.levelRatio5s >= 1) {
    const int best = rider2 ? riders.ftp2s : riders.ftp1s;
    return "Watt " + num(r) + "/" + num(leg.levelRatio5s) + "s%" +
           (best > 0 ? "(" + watt(leg.levelRatio5s, best) + ")" : QString());
  }
  if (leg.levelRatio1m >= 1) {
    const int best = rider2 ? riders.ftp2m : riders.ftp1m;
    return "Watt " + num(r) + "/" + num(leg.levelRatio1m) + "m%" +
           (best > 0 ? "(" + watt(leg.levelRatio1m, best) + ")" : QString());
  }
  QString text = "Watt " + num(r) + "%";
  if (riders.simpleExercise && riders.currentWatt >= 0) text += "(" + num(riders.currentWatt) + ")";
  else if (ftp > 0) text += "(" + watt(r, ftp) + ")";
  return text;
}

// The watt target with the rider's watt, or an alternative slope, by the
// slope column in use.
QString alternativeLine(const TLeg& leg, const TLegTextRiders& riders) {
  const bool alt1 = TLegTexts::slopeSet(leg.levelResistanceAlt1);
  const bool alt2 = TLegTexts::slopeSet(leg.levelResistanceAlt2);
  const int ftp = displayFtp(riders);
  const QString watt = "Watt " + num(leg.levelRatio) + "%" +
                       (ftp > 0 ? "(" + num(roundEven(leg.levelRatio / 100.0 * ftp)) + ")" : QString());
  auto slope = [](int value) { return kSlope + num(value) + "%"; };
  // Column -1 names watt and slope as a choice, column 1 takes the first alternative or the watt.
  // The default tries both slopes before the watt; column 0 doesn't get here, as targetLine tests
  // for it.
  switch (riders.useLevelResistanceAlt) {
    case -1:
      if (alt1) return watt + " " + translation::get(1453, "or") + " " + slope(leg.levelResistanceAlt1);
      if (alt2) return watt + " " + translation::get(1453, "or") + " " + slope(leg.levelResistanceAlt2);
      return watt;
    case 1: return alt1 ? slope(leg.levelResistanceAlt1) : watt;
    default:
      if (alt1) return slope(leg.levelResistanceAlt1);
      return alt2 ? slope(leg.levelResistanceAlt2) : watt;
  }
}

QString targetLine(const TExercise& exercise, const TLeg& leg, const TLegTextRiders& riders) {
  QString line = "  ";
  if (TLegTexts::isRun(exercise)) {
    // Takes just the pace before the "+", because the unit and the percent value go between it and
    // the slope, which is added again below.
    line += TLegTexts::targetText(exercise, leg, riders).section("+", 0, 0) +
            translation::getUnit(1762, riders.metric);
    if (exercise.ratioExercise)
      line += " (" + num(leg.levelRatio) +
              (leg.levelRatioEnd >= 1 ? "-" + num(leg.levelRatioEnd) : QString()) + "%) ";
    if (TLegTexts::slopeSet(leg.levelResistance))
      line += "+" + kSlope + num(leg.levelResistance) + "%";
  } else if (TLegTexts::slopeSet(leg.levelResistance)) {
    line += kSlope + num(leg.levelResistance) + "%";
  } else if (leg.levelRatio >= 0 && exercise.containsLevelResistanceAlt() &&
             riders.useLevelResistanceAlt != 0) {
    line += alternativeLine(leg, riders);
  } else if (leg.levelRatio >= 0) {
    line += wattPart(exercise, leg, riders);
  }
  auto append = [&line](const QString& label, const QString& value) {
    // The line starts with two spaces, so it has to be trimmed to see whether a target stands
    // there; the comma is set only after one.
    line += (line.trimmed().isEmpty() ? label + " " : ", " + label + " ") + value;
  };
  if (leg.rpm > 0) append("RPM", num(leg.rpm));
  if (leg.bpmMin > 0 || leg.bpmMax > 0) append("BPM", heartRatePart(leg, riders));
  // Spaces alone count as no target, which keeps an empty line out of the description.
  return line.trimmed().isEmpty() ? QString() : line;
}

void appendComment(const TLeg& leg, QStringList& lines) {
  if (leg.comment.isEmpty()) return;
  // "|" marks a line break in the stored comment.
  for (const QString& part : leg.comment.split('|')) lines << " " + part;
}

}  // namespace

QStringList TLegTexts::description(const TExercise& exercise, int seqNr, int legNr, int loopNr,
                                   const TLegTextRiders& riders) {
  QStringList lines;
  const TLeg* leg = legAt(exercise, seqNr, legNr);
  if (leg == nullptr) return lines;
  // legAt has checked seqNr already, so this index is in range.
  const TSequence& seq = *exercise.sequenceList[seqNr];
  if (riders.simpleExercise) {
    // Free training explains itself and names the level being ridden.
    const QString text =
        isRun(exercise)
            ? translation::get(2546, "In free training you control the resistance with the buttons or on "
                                     "treadmill yourself|and the training is extended by 15 minutes each "
                                     "until it ends with the stop button.|Current level:")
            : translation::get(2332, " In free training you control the resistance with the watt buttons "
                                     "yourself and| the training is extended by 15 minutes each until it "
                                     "ends with the stop button.| Current level:");
    // The level is joined on before the split, so it ends up on the last line, behind the caption.
    lines = (text + " " + leg->getLegLevelStrX()).split('|');
    appendComment(*leg, lines);
    return lines;
  }
  // Numbers are shown from 1: sequence 0 with leg 2 reads "1.3", and loop 0 of 3 reads "1-3".
  QString line = num(seqNr + 1) + "." + num(legNr + 1) + " " + seq.name + ": ";
  if (seq.loops > 1)
    line += " " + translation::get(1600, "Loop") + " " + num(loopNr + 1) + "-" + num(seq.loops);
  if (!seq.comment.isEmpty()) {
    lines << line + " " + seq.comment;
    // A sequence comment closes the heading line, so intensity and length start a new one.
    line.clear();
  } else {
    line += " ";
  }
  if (!(exercise.importedExercise && leg->levelResistance == -99))
    line += translation::get(1599, "Intensity") + " " + leg->getLegLevelStrX() + " ";
  line += translation::get(2025, "for") + " ";
  // A target distance goes before the duration, the same choice as in the gauge's time label.
  line += leg->targetMeter > 0 ? TStringUtils::IntToStrFormated(leg->targetMeter) + "m"
                               : TStringUtils::getDurationStr(leg->duration, true, false, false);
  if (!leg->position.isEmpty()) line += " " + leg->position;
  lines << line;
  appendComment(*leg, lines);
  // The workout's own description appears once, at the very first leg. One of 80 characters or
  // more, or with a "|", is left out whole rather than cut.
  if (seqNr == 0 && legNr == 0 && loopNr == 0 && !exercise.description.isEmpty() &&
      exercise.description.size() < 80 && !exercise.description.contains('|'))
    lines << exercise.description;
  const QString target = targetLine(exercise, *leg, riders);
  if (!target.isEmpty()) lines << target;
  return lines;
}
