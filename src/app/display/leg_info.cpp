/*
 * Turns one leg address into label texts and optional settings for the gauge and the header,
 * without applying them. TLegInfo::of first sorts out addresses that show nothing, then finds the
 * leg, builds its target text once and hands it to currentLeg or nextLeg, which append pairs of
 * label name and text. An optional left unset means that no decision was made, which differs from
 * false. In the same way a label missing from the list differs from one listed with an empty text.
 */
#include "app/display/leg_info.h"

#include "foundation/integer_utils.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "model/workout/leg.h"
#include "model/workout/sequence.h"

#include <cmath>

namespace {

QString lowerText(int id, const char* english) { return translation::get(id, english).toLower(); }
QString legDurationText(double seconds) { return TStringUtils::getDurationStr(seconds, true, false, false); }

// An index outside the list gives null, so callers may ask for curSeqNr + 1 at the workout's end;
// hasRoute accepts that null.
const TSequence* sequenceAt(const TExercise& exercise, int seqNr) {
  if (seqNr < 0 || seqNr >= static_cast<int>(exercise.sequenceList.size())) return nullptr;
  return exercise.sequenceList[size_t(seqNr)].get();
}

bool hasRoute(const TSequence* seq) { return seq && seq->gpxList; }

// The header's next-leg labels, emptied (the route totals stay).
void emptyHeader(const TExercise& exercise, TLegInfo& info) {
  // The route check guards just the loop over five labels; the two time labels below are emptied
  // either way.
  if (!exercise.containsGPXParts())
    for (const char* name : {"lNextInfo", "lNextLegInfo", "lNextLegType", "lNextWattType", "lNextWattLeg"})
      info.texts.push_back({name, {}});
  info.texts.push_back({"lNextTimeType", {}});
  info.texts.push_back({"lNextTimeLeg", {}});
}

// The slope a leg asks for in the chosen mode: an alternative slope in
// Mixed or SIM mode when the leg has one.
int effectiveSlope(const TLeg& leg, int mode) {
  // Mode 1 knows the first alternative alone, mode 2 tries the first and then the second. With
  // just the second set to 4 and a base slope of 2, mode 2 gives 4 and mode 1 gives 2.
  if ((mode == 1 || mode == 2) && TLegTexts::slopeSet(leg.levelResistanceAlt1)) return leg.levelResistanceAlt1;
  if (mode == 2 && TLegTexts::slopeSet(leg.levelResistanceAlt2)) return leg.levelResistanceAlt2;
  return leg.levelResistance;
}

void currentLeg(const TExercise& exercise, const TLeg& leg, const TRideProgress& ride,
                const TLegTextRiders& riders, int mediaBpm, const QString& target, TLegInfo& info) {
  const bool race = exercise.exerciseType == TExerciseType::RACE;
  const TSequence* current = sequenceAt(exercise, ride.curSeqNr);
  if (ride.dynamicDurationDisplay) {
    // Cut, not rounded, so the label doesn't run ahead of the ride: 1290 becomes 12.9, then 12,
    // then 1.2. The "-" that follows is where legInfoForMedia later swaps the cadence.
    const double km = std::trunc(ride.distanceInSeq / 100) / 10;
    info.texts.push_back({"lLegInfo", QString::number(km, 'f', 1) + " -" +
                                          TLegTexts::getLegWattText(leg.rpm, mediaBpm, race)});
  } else {
    info.texts.push_back({"lLegInfo", TLegTexts::getLegRpmText(leg.rpm, mediaBpm, race)});
    // On a route lWattLeg gets no entry at all, while a race or a free run lists it with an empty
    // text.
    if (!hasRoute(current)) {
      const bool freeRun = riders.simpleExercise && TLegTexts::isRun(exercise);
      info.texts.push_back({"lWattLeg", freeRun || race ? QString() : target});
    }
  }
  QString time;
  // A race or a dynamic display shows no time; otherwise a target distance goes before the
  // duration.
  if (race || ride.dynamicDurationDisplay) time.clear();
  else if (leg.targetMeter > 0) time = TStringUtils::getDistanceStr(leg.targetMeter, {});
  else time = legDurationText(leg.duration);
  info.texts.push_back({"lTimeLeg", time});
  // The ERG/SIM switch is offered where the leg is ridden on power.
  if (hasRoute(current) || TLegTexts::slopeSet(effectiveSlope(leg, riders.useLevelResistanceAlt)) ||
      riders.useLevelResistanceAlt > 0)
    info.ergSimShown = false;
  else if (ride.trainingSet)
    info.ergSimShown = !exercise.bpmErg;
}

QString heartRateTarget(const TLeg& leg, const TLegTextRiders& riders) {
  // Without an upper limit the lower one counts alone, otherwise the middle of both. Limits of 70
  // and 80 give 75; with a maximum of 185 that is 138.75, so the text reads "75%-139".
  const double b = leg.bpmMax < 1 ? leg.bpmMin : (leg.bpmMin + leg.bpmMax) / 2.0;
  const int M = TLegTexts::displayValue(riders.maxBPM1, riders.maxBPM2, riders, false);
  QString text = QString::number(TIntegerUtils::roundEven(b)) + "%";
  if (M > 0) text += "-" + QString::number(TIntegerUtils::roundEven(M * b / 100));
  return text;
}

void nextLeg(const TExercise& exercise, const TLegInfoCall& call, const TLeg& leg,
             const TRideProgress& ride, const TLegTextRiders& riders, const QString& target,
             TLegInfo& info) {
  // With route parts in the workout these labels get no entry here, just as emptyHeader leaves
  // them out.
  if (!exercise.containsGPXParts()) {
    info.texts.push_back({"lNextLegInfo", TLegTexts::getLegWattText(leg.rpm, -1,
                                                                    exercise.exerciseType == TExerciseType::RACE)});
    info.texts.push_back({"lNextLegType", "rpm"});
    if (exercise.bpmErg) {
      info.texts.push_back({"lNextWattLeg", heartRateTarget(leg, riders)});
      info.texts.push_back({"lNextWattType", lowerText(1081, "bpm")});
    } else {
      info.texts.push_back({"lNextWattLeg", target});
      info.texts.push_back({"lNextWattType", TLegTexts::isRun(exercise)
                                                 ? translation::getUnit(1762, riders.metric).toLower()
                                                 : lowerText(1079, "watt")});
    }
  }
  QString time, type;
  if (ride.useOfGPXData > 0) {
    // A route ridden by distance has no times ahead.
  } else if (leg.targetMeter > 0) {
    time = TStringUtils::getDistanceStr(leg.targetMeter, {});
    type = lowerText(1887, "dist");
  } else {
    // Between two route sequences the time comes from the first leg of the following sequence, not
    // from the leg passed in. Otherwise that leg's duration is used, provided its own sequence has
    // no route.
    const TSequence* following = sequenceAt(exercise, ride.curSeqNr + 1);
    if (hasRoute(sequenceAt(exercise, ride.curSeqNr)) && hasRoute(following) && following->legCount() > 0)
      time = legDurationText(following->legList.front()->duration);
    else if (!hasRoute(sequenceAt(exercise, call.seqNr)))
      time = legDurationText(leg.duration);
    // The caption goes with the time: without a time both labels are emptied.
    if (!time.isEmpty()) type = lowerText(1605, "time");
  }
  info.texts.push_back({"lNextTimeLeg", time});
  info.texts.push_back({"lNextTimeType", type});
}

}  // namespace

QString TLegInfo::text(const QString& name) const {
  // The search runs to the end so that the last entry for a name wins, as it does when the texts
  // are applied in order.
  QString found;
  for (const auto& [label, value] : texts)
    if (label == name) found = value;
  return found;
}

bool TLegInfo::has(const QString& name) const {
  for (const auto& [label, value] : texts)
    if (label == name) return true;
  return false;
}

TLegInfo TLegInfo::of(const TExercise& exercise, const TLegInfoCall& call, const TRideProgress& ride,
                      const TLegTextRiders& riders, int mediaBpm) {
  TLegInfo info;
  // In free training the leg being ridden is only shown as the current one.
  if (riders.simpleExercise && !call.isCurrent && call.seqNr == ride.curSeqNr &&
      call.legNr == ride.curLegNr)
    return info;
  if (call.seqNr == -1 || call.loopNr == -1 || call.legNr == -1) {
    // "None" empties the header for the next leg; for the current leg the result stays empty.
    if (call.isNext) emptyHeader(exercise, info);
    return info;
  }
  const TLeg* leg = TLegTexts::legAt(exercise, call.seqNr, call.legNr);
  // An address outside the lists empties the header just while more than 0 and less than 1000
  // remain; at either bound the result stays empty.
  if (leg == nullptr) {
    // Near the end no next leg is left to show.
    if (!call.isCurrent && ride.exerciseDurationRest > 0 && ride.exerciseDurationRest < 1000)
      emptyHeader(exercise, info);
    return info;
  }
  if (call.isNext) info.nextInfoIfEmpty = translation::get(1598, "upcoming segment");
  if (call.isCurrent) {
    info.gaugeColour = leg->getLegLevelColor();
    info.legLevel = static_cast<int>(leg->legLevel);
    // The last leg switches the button off even when no ride is running. For other legs the value
    // stays unset unless a running ride allows the step.
    if (TLegTexts::isLastLeg(exercise, call.seqNr, call.loopNr, call.legNr))
      info.stepForwardEnabled = false;
    else if (ride.running && !ride.groupGuest && !riders.simpleExercise)
      info.stepForwardEnabled = true;
  }
  const QString target = TLegTexts::targetText(exercise, *leg, riders);
  // With both flags set the current role wins, though nextInfoIfEmpty has been filled by then.
  if (call.isCurrent) currentLeg(exercise, *leg, ride, riders, mediaBpm, target, info);
  else if (call.isNext) nextLeg(exercise, call, *leg, ride, riders, target, info);
  return info;
}
