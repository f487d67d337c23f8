#include "app/display/zone_ring_angles.h"

#include <cmath>

int TZoneRingAngles::ringCount(const TLevelCounterList& zones, double maxRatio) {
  for (size_t i = 0; i < zones.size(); ++i)
    if (zones[i]->maxPercentage >= maxRatio) return int(i) + 1;
  return int(zones.size());
}

std::vector<TZoneRingSegment> TZoneRingAngles::segments(int gaugeStart, int gaugeEnd, int n) {
  std::vector<TZoneRingSegment> result;
  if (n <= 0) return result;
  // The arc's length. (For the usual gauges, which start at or below 0
  // degrees, this is |start| + end; a gauge starting above 0 is not longer
  // than its arc.)
  const int span = gaugeEnd - gaugeStart;
  int a = gaugeStart;
  int p = 0;
  for (int i = 0; i < n; ++i) {
    // Default rounding mode: halves go to the even neighbour.
    const int e = int(std::nearbyint(double(span) * (i + 1) / n));
    const int end = a + e - p;
    if (a < 0 && end < 0)
      result.push_back({a + 360, end + 360});
    else
      result.push_back({a, end});
    p = e;
    a = end;
  }
  return result;
}

void TZoneRingAngles::apply(TLevelCounterList& zones,
                            const std::vector<TZoneRingSegment>& segments) {
  for (size_t i = 0; i < segments.size() && i < zones.size(); ++i) {
    zones[i]->startAngle = float(segments[i].startAngle);
    zones[i]->endAngle = float(segments[i].endAngle);
  }
}
