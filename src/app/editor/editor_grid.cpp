/*
 * Builds the leg grid as plain data. rows() walks sequences, rounds and legs, drops what ridden()
 * rejects and lets legRow() fill the texts, key, colour and height of each row that is left.
 * rowOf() makes the same walk to turn a sequence, round and leg back into a row number, so both
 * must skip legs by the same rule. The remaining functions work out column widths and the padding
 * that brings three grids to one height. All results depend on the arguments alone; no state is
 * kept between calls.
 */
#include "app/editor/editor_grid.h"

#include "foundation/integer_utils.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"

#include <algorithm>

namespace {

QString editorGridShortDuration(double seconds) {
  return TStringUtils::getDurationStr(seconds, true, false, false);
}

// Metres with "." between the thousands.
QString editorGridMetres(int metres) {
  QString digits = QString::number(metres);
  // Works from the right, so an inserted point does not move the places still to come: 1234567
  // becomes 1234.567, then 1.234.567.
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, '.');
  return digits;
}

}  // namespace

bool TEditorGrid::isRunWorkout(const TExercise* exercise, bool runDisplay) {
  if (exercise == nullptr || exercise->sportType.isEmpty()) return runDisplay;
  return exercise->sportType.toLower() == "run";
}

std::array<QString, TEditorRow::kColumns> TEditorGrid::headers(const TEditorGridOptions& o) {
  QString target;
  if (o.ratioExercise) target = o.run ? translation::get(1760, "%FTPa") : translation::get(1102, "%FTP");
  else target = o.run ? translation::get(1761, "Pace") : translation::get(1079, "Watt");
  // The order must match the cells that legRow() fills. Both Total texts have the same English
  // default and differ only in their text number.
  return {translation::get(1689, "No"),  translation::get(1022, "Level"),
          target,                        translation::get(1080, "RPM"),
          translation::get(1081, "BPM"), translation::get(1024, "Dur"),
          o.lowHeight ? translation::get(1806, "Total") : translation::get(1033, "Total"),
          QStringLiteral("help")};
}

bool TEditorGrid::ridden(int loops, int legCount, bool skipFirst, bool skipLast, int loopNr,
                         int legNr) {
  // The ride keeps the skipped legs of a sequence of one round.
  if (loops <= 1) return true;
  // Each flag drops one leg of the whole sequence, not one per round: 3 rounds of 4 legs with both
  // flags set leave 10 rows.
  if (skipFirst && loopNr == 0 && legNr == 0) return false;
  if (skipLast && loopNr == loops - 1 && legNr == legCount - 1) return false;
  return true;
}

std::vector<TEditorRow> TEditorGrid::rows(const TExercise* exercise, const TEditorGridOptions& o) {
  std::vector<TEditorRow> out;
  if (exercise == nullptr) return out;
  int total = 0;
  const auto& sequences = exercise->sequenceList;
  for (int s = 0; s < int(sequences.size()); ++s) {
    const TSequence& seq = *sequences[size_t(s)];
    const int loops = std::min(seq.loops, TSequence::kMaxLoops);
    for (int r = 0; r < loops; ++r)
      for (int l = 0; l < seq.legCount(); ++l) {
        if (!ridden(loops, seq.legCount(), seq.skipFirstLeg, seq.skipLastLeg, r, l)) continue;
        const TLeg& leg = *seq.legList[size_t(l)];
        // Added before the row is built, so the total column shows the time at the end of the leg.
        // Skipped legs never get here and add no time.
        total += leg.duration;
        out.push_back(legRow(leg, s, r, l, total, o));
      }
  }
  return out;
}

TEditorRow TEditorGrid::legRow(const TLeg& leg, int seqNr, int loopNr, int legNr, int total,
                               const TEditorGridOptions& o) {
  TEditorRow row;
  row.seqNr = seqNr;
  row.loopNr = loopNr;
  row.legNr = legNr;
  row.cells[0] = numberText(seqNr, loopNr, legNr);
  row.cells[1] = leg.getLegLevelStr();
  row.cells[2] = targetText(leg, o);
  row.cells[3] = leg.rpm > 0 ? QString::number(leg.rpm) : QString();
  row.cells[4] = bpmText(leg);
  if (total >= 0) {
    row.cells[5] = durationText(leg);
    row.cells[6] = editorGridShortDuration(total);
  }
  row.cells[TEditorRow::kKeyColumn] = key(seqNr, loopNr, legNr);
  row.colour = leg.getLegLevelColor();
  // All three conditions are needed; without a positive height per second the rows would collapse
  // to nothing. At 0.5 pixels per second a leg of 60 s is 30 pixels high.
  const bool followDuration = o.playlistsHaveEntries && !o.disableHeight && o.heightPerSecond > 0;
  row.height = followDuration ? TIntegerUtils::roundEven(leg.duration * o.heightPerSecond)
                              : o.standardHeight;
  return row;
}

QString TEditorGrid::numberText(int seqNr, int loopNr, int legNr) {
  QString text = QString::number(seqNr + 1) + "-" + QString::number(legNr + 1);
  // The marks alternate after the first round: loopNr 1 gives ¹, 2 gives ², 3 gives ¹ again. The
  // text therefore does not identify a round; the key does.
  if (loopNr > 0) text += loopNr % 2 == 1 ? QStringLiteral("¹") : QStringLiteral("²");
  return text;
}

QString TEditorGrid::paceText(int secondsPerKm, bool metric) {
  // A pace of 300 s per km becomes 300 * 1.60973 = 482.9, shown as 483 s per mile.
  const int seconds = metric ? secondsPerKm : TIntegerUtils::roundEven(secondsPerKm * kMileFactor);
  return TStringUtils::getInMinSecs(seconds);
}

// Outside runs the first value that is set wins, in the order of the tests: end ratio, 5 s ratio,
// 1 min ratio, then the resistances. A leg with ratio 90 and end ratio 110 reads "90-110" even if
// it also has a resistance. Changing the order changes what such legs show.
QString TEditorGrid::targetText(const TLeg& leg, const TEditorGridOptions& o) {
  const QString ratio = QString::number(leg.levelRatio);
  if (o.run) {
    QString text;
    if (o.ratioExercise)
      text = leg.levelRatioEnd >= 0 ? ratio + "-" + QString::number(leg.levelRatioEnd) : ratio;
    else text = paceText(leg.levelRatio, o.metric);
    // For runs the resistance is added to the pace or ratio instead of competing with it: a value
    // of 2 appends "+Ʌ2%".
    if (leg.levelResistance > 0) text += QStringLiteral("+Ʌ") + QString::number(leg.levelResistance) + "%";
    return text;
  }
  if (leg.levelRatioEnd >= 0) return ratio + "-" + QString::number(leg.levelRatioEnd);
  if (leg.levelRatio5s >= 0) return ratio + "/" + QString::number(leg.levelRatio5s) + "s";
  if (leg.levelRatio1m >= 0) return ratio + "/" + QString::number(leg.levelRatio1m) + "m";
  if (leg.levelResistanceAlt1 >= kResistanceSetFrom)
    return ratio + "/" + QString::number(leg.levelResistanceAlt1) + "%";
  // The position tells the resistances apart: the plain one stands before the ratio, as in
  // "30%/90", the second alternative after it with a star, as in "90/30%*".
  if (leg.levelResistanceAlt2 < kResistanceSetFrom) {
    if (leg.levelResistance < kResistanceSetFrom) return ratio;
    return QString::number(leg.levelResistance) + "%/" + ratio;
  }
  return ratio + "/" + QString::number(leg.levelResistanceAlt2) + "%*";
}

QString TEditorGrid::bpmText(const TLeg& leg) {
  // The text is empty only if neither limit is set; with a minimum of 0 and a maximum of 140 it
  // reads "0-140".
  if (leg.bpmMin <= 0 && leg.bpmMax <= 0) return {};
  if (leg.bpmMin == leg.bpmMax) return QString::number(leg.bpmMin);
  return QString::number(leg.bpmMin) + "-" + QString::number(leg.bpmMax);
}

QString TEditorGrid::durationText(const TLeg& leg) {
  const QString text = editorGridShortDuration(leg.duration);
  if (leg.targetMeter <= 0) return text;
  return text + "/" + editorGridMetres(leg.targetMeter) + "m";
}

QString TEditorGrid::key(int seqNr, int loopNr, int legNr) {
  return QString::number(seqNr) + "_" + QString::number(loopNr) + "_" + QString::number(legNr);
}

bool TEditorGrid::parseKey(const QString& key, int& seqNr, int& loopNr, int& legNr) {
  const QStringList parts = key.split('_');
  if (parts.size() != 3) return false;
  bool ok[3] = {false, false, false};
  const int s = parts[0].toInt(&ok[0]);
  const int r = parts[1].toInt(&ok[1]);
  const int l = parts[2].toInt(&ok[2]);
  // The outputs are written only once all three parts are numbers, so a failed parse leaves the
  // caller's values as they were. Whether such a leg exists is not checked here.
  if (!ok[0] || !ok[1] || !ok[2]) return false;
  seqNr = s;
  loopNr = r;
  legNr = l;
  return true;
}

int TEditorGrid::rowOf(const TExercise& exercise, int seqNr, int loopNr, int legNr) {
  int row = 0;
  const auto& sequences = exercise.sequenceList;
  for (int s = 0; s < int(sequences.size()); ++s) {
    const TSequence& seq = *sequences[size_t(s)];
    const int loops = std::min(seq.loops, TSequence::kMaxLoops);
    if (s < seqNr) {
      // Whole sequences before: their ridden rows.
      for (int r = 0; r < loops; ++r)
        for (int l = 0; l < seq.legCount(); ++l)
          if (ridden(loops, seq.legCount(), seq.skipFirstLeg, seq.skipLastLeg, r, l)) ++row;
      continue;
    }
    if (loopNr < 0 || loopNr >= std::max(1, loops) || legNr < 0 || legNr >= seq.legCount()) return -1;
    // Counts the ridden legs up to the wanted one. With 2 rounds of 2 legs and the first leg
    // skipped, round 0 leg 0 gives -1, round 0 leg 1 gives row 1 and round 1 leg 0 gives row 2.
    for (int r = 0; r <= loopNr; ++r)
      for (int l = 0; l < seq.legCount(); ++l) {
        const bool isRidden = ridden(loops, seq.legCount(), seq.skipFirstLeg, seq.skipLastLeg, r, l);
        if (r == loopNr && l == legNr) return isRidden ? row + 1 : -1;
        if (isRidden) ++row;
      }
    return -1;
  }
  return -1;
}

std::array<double, 7> TEditorGrid::columnWidths(double gridWidth, double d, bool run,
                                                bool distanceTarget, double scrollBar) {
  std::array<double, 7> w{};
  if (run) w = {d - 4, d - 4, d + 18, d - 4, d - 4, d - 2, d - 2};
  else if (distanceTarget) w = {d * 0.93, d * 0.93, d * 0.93, d * 0.93, d * 0.93, d * 1.35, d * 0.93};
  else w.fill(d);
  double sum = 0;
  for (double v : w) sum += v;
  // A negative rest is the shortage that the stages below work off in turn, each taking a limited
  // part and handing on what remains. With d = 50, a plain grid and a width of 345, rest is 345 -
  // 350 - 25 = -30: stage a takes 20, stage b the last 10, and the widths become 38, 46, 46, 45,
  // 45, 50, 50.
  double rest = gridWidth - sum - scrollBar;
  if (rest > 0) {
    for (double& v : w) v += rest / 7;
    return w;
  }
  // Stage a: the number, level and target columns give first.
  if (rest < -20) {
    w[0] -= 12, w[1] -= 4, w[2] -= 4;
    rest += 20;
  } else if (rest < 0) {
    // The shares 0.6, 0.2 and 0.2 match the fixed cuts of 12, 4 and 4 out of 20, so the widths do
    // not jump where the two branches meet.
    w[0] += rest * 0.6, w[1] += rest * 0.2, w[2] += rest * 0.2;
    rest = 0;
  }
  // Stage b: cadence and heart rate.
  if (rest < -14) {
    w[3] -= 7, w[4] -= 7;
    rest += 14;
  } else if (rest < 0) {
    w[3] += rest * 0.5, w[4] += rest * 0.5;
    rest = 0;
  }
  // Stage c: the duration columns.
  if (rest < -6) {
    w[5] -= 4, w[6] -= 2;
    rest += 6;
  } else if (rest < 0) {
    w[5] += rest * 0.67, w[6] += rest * 0.33;
    rest = 0;
  }
  // Stage d: all columns alike.
  if (rest < 0)
    for (double& v : w) v += rest / 7;
  return w;
}

// The tallest grid gets 0 and the others its height: 500, 300 and 400 give {0, 500, 500}. In a tie
// the equally tall grid still gets a target, but fillerHeight() then returns 0 for it.
TEditorGrid::TPadding TEditorGrid::equaliseHeights(int legs, int playList, int playList2) {
  if (legs >= playList && legs >= playList2) return {0, legs, legs};
  if (playList >= playList2) return {playList, 0, playList};
  return {playList2, playList2, 0};
}

int TEditorGrid::fillerHeight(int total, int target) {
  if (total <= 0 || total >= target) return 0;
  return target - total;
}
