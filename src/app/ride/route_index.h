#pragma once
// A route sequence laid out for the route follower's searches: the running
// sums of the route points' seconds and metres and of the recorded points'
// seconds (from the first point's time) and metres. "The first point whose
// running sum is above x" is a binary search over the running maximum of the
// sums, which gives the same point as a walk from the start even when a
// recording's times go backwards. Built once per route sequence, so each
// update costs O(log n) however long the route is.
//
// Zero-length points (a standstill, two points at the same time) take part
// in the sums with 0; fractions within such a point are 0, never a division
// by zero.

#include <cstddef>
#include <vector>

class TSequence;

class TRouteIndex {
public:
  TRouteIndex() = default;
  explicit TRouteIndex(const TSequence& sequence);

  const TSequence* sequence() const { return sequence_; }
  int pointCount() const { return int(pointSec_.size()); }
  int rawCount() const { return int(rawSec_.size()); }

  // Running sums after point i (route points) and raw point i.
  double pointSecAt(int i) const { return pointSec_[std::size_t(i)]; }
  double pointDistAt(int i) const { return pointDist_[std::size_t(i)]; }
  double rawSecAt(int i) const { return rawSec_[std::size_t(i)]; }
  double rawDistAt(int i) const { return rawDist_[std::size_t(i)]; }

  // The first route point whose running seconds (metres) are above x; -1
  // when the route ends before.
  int pointBySeconds(double x) const { return firstAbove(pointSecMax_, x); }
  int pointByDistance(double x) const { return firstAbove(pointDistMax_, x); }
  // The same for the recorded points: seconds since the first point's time
  // (whole seconds), metres summed from the start.
  int rawBySeconds(double x) const { return firstAbove(rawSecMax_, x); }
  int rawByDistance(double x) const { return firstAbove(rawDistMax_, x); }

  // part / whole, 0 when whole is not above 0.
  static double fraction(double part, double whole) { return whole > 0 ? part / whole : 0.0; }

private:
  static int firstAbove(const std::vector<double>& maxima, double x);

  const TSequence* sequence_ = nullptr;
  std::vector<double> pointSec_, pointDist_, pointSecMax_, pointDistMax_;
  std::vector<double> rawSec_, rawDist_, rawSecMax_, rawDistMax_;
};
