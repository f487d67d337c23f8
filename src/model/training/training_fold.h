#pragma once
// Folding the raw entries of a lap into samples: entries within the
// grouping window become one sample with their averages, its time span and
// its share of the distance; the last group stays provisional ("Prov")
// until a later pass closes it by time or a forced pass closes it ("Force").
// Callers hold the training's lock, which keeps two passes apart.

#include "foundation/format_settings.h"

#include <QtGlobal>

class TTrainingValue;
class TTrainingValueList;
class TTrainingGPXValueListList;

class TTrainingFold {
public:
  TTrainingFold() = delete;

  // Plausibility limits of values merged from entries with the same time.
  static constexpr qint32 kMaxBPM = 300, kMaxRPM = 300, kMaxWatt = 5000, kMaxBalance = 1001,
                          kMaxCore = 5000, kMaxCoreHsi = 101, kMaxSmo2 = 10000,
                          kMaxClimb = 5000;
  static constexpr double kMaxDistance = 1000;

  // One folding pass over the list; gpx may be null. sender names the
  // caller in error lines (1 lap, 2 resume, 3 pause, 4 stop, 5/6 periodic,
  // 7/8 route end, 9 jump, 10 end of the journal).
  static void combineValues(TTrainingValueList& list, bool force, TTrainingGPXValueListList* gpx,
                            const TFormatSettings& settings, int sender);
  // Entries folding passes over: target entries and empty pause marks.
  static bool isSkipped(const TTrainingValue& value);
};
