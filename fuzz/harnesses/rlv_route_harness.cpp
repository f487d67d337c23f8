// Video routes (a film's description, RLV ".xml"): read as the route of a
// sequence; every point's time lies within a day of the first, as the film
// does, and never before the point before it (the film runs forward), and
// the route is walked.
#include "foundation/format_settings.h"
#include "fuzz_harness.h"
#include "model/workout/rlv_content.h"
#include "model/workout/sequence.h"
#include "route_fixtures.h"

#include <exception>

SPINDORA_FUZZ_HARNESS(rlv_route) {
  TFuzzRun run;
  TSequence sequence;
  sequence.gpxFilename = run.write("routes/ride.xml", input);
  try {
    if (!sequence.readGPX(true, nullptr, "Road", false, -1, "DE")) return;
  } catch (const std::exception&) {
    return;  // refused with the reason
  }
  if (!sequence.gpxRawList || sequence.gpxRawList->empty()) return;
  const TGPXRawList& raw = *sequence.gpxRawList;
  constexpr qint64 kDayMs = 24LL * 3600 * 1000;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const qint64 ms = msBetween(raw.front()->time, raw[i]->time);
    if (ms < 0 || ms > kDayMs) fuzzFinding(QString("a point of the film lies %1 ms from its start").arg(ms));
    if (i > 0 && raw[i]->time < raw[i - 1]->time)
      fuzzFinding(QString("the film's times go back by %1 ms at point %2")
                      .arg(msBetween(raw[i]->time, raw[i - 1]->time))
                      .arg(i));
  }
  if (sequence.gpxList) {
    sequence.gpxList->info(TAppFormats::myFormatSettings());
    for (const auto& step : *sequence.gpxList) step->calcKmH();
  }
}
