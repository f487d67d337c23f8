/*
 * Composes the header row over the exercise chart as pairs of label name and text.
 * TChartExerciseHeader::of asks the workout whether it contains route parts and has either
 * routeTotals or legMode fill the pairs. In route mode the total ascent and descent are also kept
 * as finished strings with their unit, in the form updateAscDscDisplay appends to the ridden
 * figures. The pair list may name a label twice; the later entry counts, and text follows the same
 * rule.
 */
#include "app/display/chart_header.h"

#include "app/display/unit_texts.h"
#include "app/shell/update_label_list.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "model/workout/gpx_list.h"
#include "model/workout/leg.h"
#include "model/workout/sequence.h"

namespace {

QString lower(int id, const char* english) { return translation::get(id, english).toLower(); }

// Sequences with a route add to distance, ascent and descent, the others only to plainTime, so a
// mixed workout shows both a distance and a time.
void routeTotals(const TExercise& exercise, bool metric, TChartExerciseHeader& header) {
  double distance = 0, ascent = 0, descent = 0, plainTime = 0;
  for (const auto& seq : exercise.sequenceList) {
    if (!seq->gpxList) {
      plainTime += seq->getDuration();
      continue;
    }
    // A loop count below 2, zero included, counts as one round: 3 loops of a 2000 m route add 6000
    // m, 0 loops add 2000 m.
    const double factor = seq->loops >= 2 ? seq->loops : 1;
    distance += seq->gpxList->dist * factor;
    ascent += seq->gpxList->hmAsc * factor;
    descent += seq->gpxList->hmDesc * factor;
  }
  const QString number = TUnitTexts::getDistanceNumber(distance, metric);
  const QString unit = translation::getUnit(1260, metric);
  // A metric distance under 3 km is a number of metres.
  const QString numberUnit = distance < 3000 && metric ? QStringLiteral("m") : unit;
  QString info;
  // Plain time of more than one second is appended after a plus sign, and the "Distance" caption
  // is then left out.
  if (plainTime > 1)
    info = number + numberUnit + "+" + TStringUtils::getInMinSecs(static_cast<int>(plainTime)) + "min ";
  else if (distance < 3000 && metric)
    info = translation::get(1353, "Distance") + ": " + number + "m";
  else
    info = translation::get(1353, "Distance") + ": " + number + unit;
  const QString heightUnit = translation::getUnit(1706, metric);
  header.labelTimeAscDscPart2 = TUnitTexts::getAltitudeText(ascent, metric) + heightUnit;
  header.texts = {{"lNextLegType", translation::get(1885, "↑")},
                  {"lNextWattType", translation::get(1886, "↓")},
                  {"lNextInfo", info},
                  {"lNextLegInfo", header.labelTimeAscDscPart2}};
  // Without descent labelTimeAscDscPart3 stays empty, which is what updateAscDscDisplay tests
  // before it writes the descent label.
  if (descent > 0) {
    header.labelTimeAscDscPart3 = TUnitTexts::getAltitudeText(descent, metric) + heightUnit;
    header.texts.push_back({"lNextWattLeg", header.labelTimeAscDscPart3});
  } else {
    // This second entry for lNextWattType overrides the arrow set above, so the list must be
    // applied in order.
    header.texts.push_back({"lNextWattType", ""});
    header.texts.push_back({"lNextWattLeg", ""});
  }
}

// The leg mode's labels; the next leg's values follow from the ride's
// position (TLegInfo).
void legMode(const TExercise& exercise, bool metric, TChartExerciseHeader& header) {
  const bool run = TLegTexts::isRun(exercise);
  header.texts = {{"lNextInfo", translation::get(1598, "upcoming segment")},
                  {"lNextLegType", "rpm"},
                  {"lNextWattType", run ? translation::getUnit(1762, metric).toLower()
                                        : lower(1079, "watt")}};
}

}  // namespace

TChartExerciseHeader TChartExerciseHeader::of(const TExercise& exercise, bool metric) {
  TChartExerciseHeader header;
  header.routeMode = exercise.containsGPXParts();
  if (header.routeMode) routeTotals(exercise, metric, header);
  else legMode(exercise, metric, header);
  return header;
}

// The ridden figure carries no unit because part2 and part3 end in theirs. Pass the same metric
// value that of was given, or one text mixes two units.
void TChartExerciseHeader::updateAscDscDisplay(TUpdateLabelList& labels, double doneAscent,
                                               double doneDescent, const QString& part2,
                                               const QString& part3, bool metric) {
  mlog::info("updateAscDscDisplay " + QString::number(doneAscent) + " " +
             QString::number(doneDescent));
  const QString of = " " + translation::get(1058, "of") + " ";
  labels.addNewElement("lNextLegInfo", TUnitTexts::getAltitudeText(doneAscent, metric) + of + part2);
  if (!part3.isEmpty())
    labels.addNewElement("lNextWattLeg",
                         TUnitTexts::getAltitudeText(doneDescent, metric) + of + part3);
}

// Walks the whole list instead of stopping at the first match, so the last entry for a name wins.
// An unknown name gives a null string.
QString TChartExerciseHeader::text(const QString& name) const {
  QString found;
  for (const auto& [label, value] : texts)
    if (label == name) found = value;
  return found;
}
