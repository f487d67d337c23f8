/*
 * Lays out a sequence in a single pass per point list, then derives a non-decreasing copy from
 * each list of sums. The searches use those copies, while the accessors return the sums
 * themselves. A missing or empty point list leaves its vectors empty, and searching them gives -1.
 */
#include "app/ride/route_index.h"

#include "model/training/training_time.h"
#include "model/workout/sequence.h"

#include <algorithm>

namespace {

// Sums 3, 5, 4, 7 become 3, 5, 5, 7, the ascending order a binary search needs.
std::vector<double> runningMaxima(const std::vector<double>& sums) {
  std::vector<double> maxima(sums.size());
  double top = 0;
  for (size_t i = 0; i < sums.size(); ++i) {
    top = i == 0 ? sums[i] : std::max(top, sums[i]);
    maxima[i] = top;
  }
  return maxima;
}

}  // namespace

TRouteIndex::TRouteIndex(const TSequence& sequence) : sequence_(&sequence) {
  if (const TGPXList* points = sequence.gpxList.get()) {
    pointSec_.reserve(points->size());
    pointDist_.reserve(points->size());
    double u = 0, m = 0;
    for (const auto& point : *points) {
      u += point->sec;
      m += point->dist;
      pointSec_.push_back(u);
      pointDist_.push_back(m);
    }
  }
  if (const TGPXRawList* raw = sequence.gpxRawList.get(); raw && !raw->empty()) {
    rawSec_.reserve(raw->size());
    rawDist_.reserve(raw->size());
    const TDateTime t0 = raw->front()->time;
    double m = 0;
    for (const auto& point : *raw) {
      m += point->dist;
      rawSec_.push_back(double(TTrainingTime::msBetween(point->time, t0) / 1000));
      rawDist_.push_back(m);
    }
  }
  pointSecMax_ = runningMaxima(pointSec_);
  pointDistMax_ = runningMaxima(pointDist_);
  rawSecMax_ = runningMaxima(rawSec_);
  rawDistMax_ = runningMaxima(rawDist_);
}

int TRouteIndex::firstAbove(const std::vector<double>& maxima, double x) {
  // The comparison is strict: with maxima 10, 20, x = 10 gives index 1 and x = 20 gives -1.
  const auto at = std::upper_bound(maxima.begin(), maxima.end(), x);
  return at == maxima.end() ? -1 : int(at - maxima.begin());
}
