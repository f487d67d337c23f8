#pragma once
// The arithmetic of the zone rings behind a rider's heart-rate and power
// gauges: how many zones the ring shows and where each zone's arc segment
// starts and ends. The gauge's arc is split into equal parts, whatever the
// widths of the zones.
//
// Angles are whole degrees as the gauge widgets take them (0 at three
// o'clock, growing clockwise).

#include "model/training/level_counter_list.h"

#include <vector>

struct TZoneRingSegment {
  int startAngle = 0;
  int endAngle = 0;
  bool operator==(const TZoneRingSegment&) const = default;
};

class TZoneRingAngles {
public:
  TZoneRingAngles() = delete;

  // The position (from 1) of the first zone whose maxPercentage reaches
  // maxRatio; the number of zones when none does (0 for no zones).
  static int ringCount(const TLevelCounterList& zones, double maxRatio);

  // n equal segments of the arc from gaugeStart to gaugeEnd, the segment
  // ends rounded half to even; a segment lying wholly below 0 degrees is
  // given as the same arc 360 degrees higher.
  static std::vector<TZoneRingSegment> segments(int gaugeStart, int gaugeEnd, int n);

  // Writes the segments into the first zones' startAngle and endAngle.
  static void apply(TLevelCounterList& zones, const std::vector<TZoneRingSegment>& segments);
};
