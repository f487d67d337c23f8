// The GPX route reader and the time repair: a route that reads is walked
// (steps, texts), its points written as a track and read again, which must
// give the same track; a repaired copy of a readable route must read too.
#include "foundation/file_utils.h"
#include "foundation/format_settings.h"
#include "fuzz_harness.h"
#include "model/workout/gpx_time_repair.h"
#include "model/workout/sequence.h"
#include "route_fixtures.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

// Reads file into sequence; false for a file the reader refuses. The map's
// frame (withMap) is built once per input: the written copies are compared
// by their points.
bool readRoute(TSequence& sequence, const QString& file, bool withMap = false) {
  static const TMySpeedCalculator model = roadSpeedModel();
  TMySpeedCalculator speed = model;
  sequence.gpxFilename = file;
  try {
    return sequence.readGPX(withMap, &speed, "Road", false, -1) && sequence.gpxRawList &&
           !sequence.gpxRawList->empty();
  } catch (const std::exception&) {
    return false;
  }
}

void walkRoute(const TSequence& sequence) {
  if (!sequence.gpxList) return;
  sequence.gpxList->info(TAppFormats::myFormatSettings());
  sequence.gpxList->infoStr(TAppFormats::myFormatSettings(), "DE");
  for (const auto& step : *sequence.gpxList) step->calcKmH();
}

// Writes the points of sequence as a track, as TGPXRawList::writeFile does
// (its bytes into the file); the bytes, empty when the writer refuses.
// Those are what the round trip compares: reading the file back would check
// the file functions again, not the route.
QByteArray writeTrack(const TSequence& sequence, const QString& file) {
  try {
    QDir().mkpath(QFileInfo(file).path());
    QByteArray bytes = sequence.gpxRawList->trackBytes(file);
    TFileUtils::writeBytes(file, bytes);
    return bytes;
  } catch (const std::exception&) {
    return {};
  }
}

// Times the speed model gave a route may hold a step longer than a pause
// (a steep climb ridden slowly); a track that holds one reads back with the
// pause cut to a second, as every track does.
bool holdsAPause(const TGPXRawList& raw) {
  constexpr qint64 kPauseMs = 30000;
  for (std::size_t i = 1; i < raw.size(); ++i)
    if (msBetween(raw[i - 1]->time, raw[i]->time) > kPauseMs) return true;
  return false;
}

// The track written from the route is read again, and the track written
// from that read must be the same bytes (both as the writer gives them).
void roundTrip(const TSequence& sequence, const TFuzzRun& run) {
  const QString first = run.dataRoot() + "routes/first/written.gpx";
  const QByteArray written = writeTrack(sequence, first);
  if (written.isEmpty()) return;
  TSequence again;
  if (!readRoute(again, first)) fuzzFinding("a track written from a route cannot be read again");
  const QByteArray second = again.gpxRawList->trackBytes(first);
  if (holdsAPause(*sequence.gpxRawList)) return;
  if (written == second) return;
  fuzzExpectEqual(TFileUtils::linesOfBytes(written), TFileUtils::linesOfBytes(second),
                  "a written track reads back different");
}

void repair(const QString& file) {
  QString repaired;
  try {
    repaired = TGPXTimeRepair::addElevationsToGPXFile(file);
  } catch (const std::exception&) {
    return;  // raised without writing
  }
  TSequence sequence;
  if (!readRoute(sequence, repaired)) fuzzFinding("the repaired copy of a readable route cannot be read");
}

}  // namespace

SPINDORA_FUZZ_HARNESS(gpx_route) {
  TFuzzRun run;
  const QString file = run.write("routes/route.gpx", input);
  TSequence sequence;
  if (!readRoute(sequence, file, true)) return;
  walkRoute(sequence);
  roundTrip(sequence, run);
  repair(file);
}
