#pragma once
// A block of legs ridden a number of rounds, or a part that follows a route.

#include "model/workout/gpx_list.h"
#include "model/workout/leg.h"
#include "model/workout/translation_list.h"

#include <QString>

#include <memory>
#include <vector>

class TSequence {
public:
  QString name;
  QString comment;
  TTranslationList nameTrans;
  TTranslationList commentTrans;
  qint32 loops = 1;
  qint32 gpxOffset = 0;       // seconds of the route skipped at the start
  qint32 minGpxStepDur = 0;   // own route step duration; 0 or below = none
  qint32 maxGpxStepDur = -1;  // the route file's maximum step duration
  TLegList legList;
  std::unique_ptr<TGPXList> gpxList;  // route steps; null without a route
  QString gpxFilename;                // empty for a structured sequence
  bool skipFirstLeg = false;          // first leg left out of the first round
  bool skipLastLeg = false;           // last leg left out of the last round
  bool gpxDisplayAllPoints = false;
  double maxLat = 0;
  double minLat = 0;
  double maxLon = 0;
  double minLon = 0;

  TLeg* addLeg(std::unique_ptr<TLeg> leg = std::make_unique<TLeg>());
  int legCount() const { return static_cast<int>(legList.size()); }

  // Duration with all rounds, minus the skipped first and last leg.
  int getDuration() const;
  // Duration of one round, minus the skipped first and last leg.
  int getDurationWithoutLoop() const;
  // A sequence of exactly one leg whose skip flags leave that leg out of
  // every round; such a sequence is neither written nor kept when read.
  bool neverRidden() const;

private:
  qint64 legSum() const;
  qint64 skippedDuration() const;
};

using TSequenceList = std::vector<std::unique_ptr<TSequence>>;
