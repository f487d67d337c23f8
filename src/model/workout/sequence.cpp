#include "model/workout/sequence.h"

#include "model/workout/workout_math.h"

TLeg* TSequence::addLeg(std::unique_ptr<TLeg> leg) {
  legList.push_back(std::move(leg));
  return legList.back().get();
}

qint64 TSequence::legSum() const {
  qint64 sum = 0;
  for (const auto& leg : legList) sum += leg->duration;
  return sum;
}

qint64 TSequence::skippedDuration() const {
  qint64 skipped = 0;
  if (skipFirstLeg) skipped += legList.front()->duration;
  if (skipLastLeg) skipped += legList.back()->duration;
  return skipped;
}

int TSequence::getDuration() const {
  if (legList.empty()) return 0;
  const qint64 sum = loops > 1 ? legSum() * loops : legSum();
  // The skipped legs are subtracted even with one round, although the ride
  // order keeps them then: the library and the editor show this figure.
  return saturated(sum - skippedDuration());
}

int TSequence::getDurationWithoutLoop() const {
  if (legList.empty()) return 0;
  return saturated(legSum() - skippedDuration());
}

bool TSequence::neverRidden() const {
  if (legList.size() != 1) return false;
  if (skipFirstLeg && skipLastLeg) return loops <= 2;
  if (skipFirstLeg || skipLastLeg) return loops <= 1;
  return false;
}
