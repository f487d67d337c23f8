// The routes of a workout: reading them, fitting their steps to the legs,
// and the route text of the library and the ride display.

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/workout/exercise.h"
#include "model/workout/workout_math.h"

#include <algorithm>

namespace {

// Drops the steps the sequence's offset skips: the first step at which the
// summed time reaches the offset and all before it.
void skipOffset(TGPXList& steps, int offset) {
  if (steps.empty() || offset <= 0) return;
  double sum = 0;
  for (int i = 0; i < steps.count(); ++i) {
    sum += steps[i]->sec;
    if (sum >= offset) {
      steps.erase(steps.begin(), steps.begin() + i + 1);
      steps.recalcProperties(0);
      return;
    }
  }
}

// Cuts the steps at the legs' duration; the new last step ends exactly there.
void cutToDuration(TGPXList& steps, int duration) {
  double before = 0;
  for (int k = 0; k < steps.count(); ++k) {
    const double sum = before + steps[k]->sec;
    if (sum < duration) {
      before = sum;
      continue;
    }
    if (sum > duration && k > 0) {
      steps.erase(steps.begin() + k, steps.end());
      steps.back()->sec += duration - before;
    } else {
      // The duration ends inside (or exactly at the end of) step k: it is
      // the last step, shortened to what is left.
      steps[k]->sec = duration - before;
      steps.erase(steps.begin() + k + 1, steps.end());
    }
    steps.recalcProperties(0);
    return;
  }
}

// Totals of the routes that getGPXInfoStr reports.
struct TRouteTotals {
  bool found = false;
  double startHeight = -99999;
  double distance = 0, duration = 0, ascent = 0, descent = 0;
  double minimum = 0, maximum = 0;

  void add(const TSequence& sequence, int firstStep) {
    const TGPXList& steps = *sequence.gpxList;
    const double top = steps.minHeight + steps.diffHeight;
    if (!found) {
      const int start = std::clamp(firstStep, 0, steps.count() - 1);
      startHeight = steps[start]->height + steps.minHeight;
      minimum = steps.minHeight;
      maximum = top;
      found = true;
    }
    const double factor = sequence.loops >= 2 ? sequence.loops : 1;
    distance += steps.dist * factor;
    duration += steps.duration * factor;
    ascent += steps.hmAsc * factor;
    descent += steps.hmDesc * factor;
    minimum = std::min(minimum, steps.minHeight);
    maximum = std::max(maximum, top);
  }
};

}  // namespace

bool TExercise::readGPXData(bool allowOsMap, TMySpeedCalculator* speedCalc, bool ignoreDuration,
                            int smoothFactor, const QString& language) {
  this->smoothFactor = smoothFactor;
  bool allRead = true;
  double routeDistance = 0;
  for (const auto& sequence : sequenceList) {
    if (sequence->gpxFilename.isEmpty()) continue;
    allRead = sequence->readGPX(allowOsMap, speedCalc, sportType, ignoreDuration, smoothFactor,
                                language) && allRead;
    if (!sequence->gpxList) continue;
    TGPXList& steps = *sequence->gpxList;
    skipOffset(steps, sequence->gpxOffset);
    const int duration = sequence->getDuration();
    if (duration > 0) cutToDuration(steps, duration);
    else if (!sequence->legList.empty()) sequence->legList.front()->duration = roundEven(steps.duration);
    routeDistance += steps.dist;
  }
  if (routeDistance > 0)
    mlog::info(QStringLiteral("Exercise ") + name + QStringLiteral(" has gpx-data for ") +
               QString::number(routeDistance / 1000.0) + QStringLiteral(" km"));
  return allRead;
}

QString TExercise::getGPXInfoStr(const TFormatSettings& myFormatSettings, const QString& language,
                                 int startSeq, int firstSeqGPX, bool withAltitude) const {
  const int first = std::max(0, startSeq);
  const int firstStep = std::max(0, firstSeqGPX);
  TRouteTotals totals;
  for (int i = first; i < static_cast<int>(sequenceList.size()); ++i) {
    const TSequence& sequence = *sequenceList[i];
    if (!sequence.gpxList || sequence.gpxList->empty()) continue;
    totals.add(sequence, i == first ? firstStep : 0);
  }
  if (!totals.found) return QString();
  if (withAltitude)
    return TGPXList::routeText(myFormatSettings, language, totals.startHeight, totals.distance,
                               totals.duration, totals.ascent, totals.descent, totals.minimum,
                               totals.maximum);
  return TGPXList::kmText(totals.distance, myFormatSettings) + QStringLiteral(" km in ") +
         TStringUtils::getInHourMinSecs(roundEven(totals.duration));
}
