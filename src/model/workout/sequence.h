#pragma once
// A block of legs ridden a number of rounds, or a part that follows a route.

#include "model/workout/gpx_list.h"
#include "model/workout/leg.h"
#include "model/workout/rlv_content.h"
#include "model/speed/my_speed_calculator.h"
#include "model/workout/translation_list.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct TRouteRead;

class TSequence {
public:
  // Rounds beyond any real workout; a file asking for more is read with
  // this many, so that the ride order stays a list that fits in memory.
  static constexpr qint32 kMaxLoops = 1000;

  QString name;
  QString comment;
  TTranslationList nameTrans;
  TTranslationList commentTrans;
  qint32 loops = 1;
  qint32 gpxOffset = 0;       // seconds of the route skipped at the start
  qint32 minGpxStepDur = 0;   // own route step duration; 0 or below = none
  qint32 maxGpxStepDur = -1;  // the route file's maximum step duration
  TLegList legList;
  std::unique_ptr<TGPXRawList> gpxRawList;    // route points as read
  std::unique_ptr<TGPXList> gpxList;          // route steps; null without a route
  std::unique_ptr<TGPXBounds> gpxBounds;      // map frame, when asked for
  std::unique_ptr<TRLVContent> rlvContent;    // the video route, for ".xml" routes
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

  // Reads gpxFilename (".gpx", ".gpx.zip", video routes ".xml", ".xml.zip")
  // into the route points, steps, bounding box and, with osMap, the map
  // frame. speedCalc (may be null) invents times for points without one and
  // repairs unrealistic ones; ignoreDuration makes the route's own time the
  // sequence's; smoothFactor of 1 or more overrides the step duration;
  // language picks a video route's texts. False when the file is missing or
  // an archive cannot be opened (the old route then stays). A malformed file
  // raises EConvertError or EXMLError, an archive without entry EFileError;
  // the old route stays then too. The file itself is never written.
  bool readGPX(bool osMap, TMySpeedCalculator* speedCalc, const QString& sportType,
               bool ignoreDuration, int smoothFactor, const QString& language = QString());
  // The same read of a GPX text held in memory (gpxFilename names it in
  // errors); raises as readGPX does, the old route staying then.
  void readGPXBytes(const QByteArray& bytes, bool osMap, TMySpeedCalculator* speedCalc,
                    const QString& sportType, bool ignoreDuration, int smoothFactor);

private:
  // Hands what a read produced to the sequence: the repairs of the times,
  // the steps and the map frame.
  void takeRoute(TRouteRead& read, bool osMap, TMySpeedCalculator* speedCalc, bool ignoreDuration,
                 int smoothFactor);
  qint64 legSum() const;
  qint64 skippedDuration() const;
};

using TSequenceList = std::vector<std::unique_ptr<TSequence>>;
