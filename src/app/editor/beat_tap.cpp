/*
 * Turns a series of taps into a tempo: tap() reads the clock handed in, keeps a sliding window of
 * gaps and derives both tempos from their mean.
 */
#include "app/editor/beat_tap.h"

#include <cmath>
#include <numeric>

TBeatTap::TTap TBeatTap::tap() {
  const qint64 now = clock();
  if (lastBeat < 0) {
    lastBeat = now;
    return TTap::started;
  }
  if (now - lastBeat > kMaxIntervalMs) {
    // reset() leaves lastBeat at -1, so the next tap, not this late one, starts the new series.
    reset();
    return TTap::reset;
  }
  intervals.push_back(now - lastBeat);
  while (static_cast<int>(intervals.size()) > kMaxIntervals) intervals.pop_front();
  const double mean =
      static_cast<double>(std::accumulate(intervals.begin(), intervals.end(), qint64(0))) /
      static_cast<double>(intervals.size());
  // Two taps at the same millisecond give no tempo; the series goes on.
  if (mean > 0) {
    beat_ = static_cast<int>(std::nearbyint(60000.0 / mean));
    // Rounded on its own, not halved from beat_: a mean of 472 ms gives 127 and 64.
    halfBeat_ = static_cast<int>(std::nearbyint(30000.0 / mean));
  }
  lastBeat = now;
  return TTap::measured;
}

void TBeatTap::reset() {
  intervals.clear();
  lastBeat = -1;
  beat_ = 0;
  halfBeat_ = 0;
}

QString TBeatTap::caption() const {
  if (beat_ <= 0) return QStringLiteral("Beat: ?");
  return QStringLiteral("Beat: ") + QString::number(beat_) + QLatin1Char('/') +
         QString::number(halfBeat_);
}
