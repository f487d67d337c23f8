// The GPX route reader and the time repair: a route that reads is walked
// (steps, texts), its points written as a track and read again, which must
// give the same track; a repaired copy of a readable route must read too.
#include "foundation/file_utils.h"
#include "foundation/format_settings.h"
#include "fuzz_harness.h"
#include "model/workout/gpx_time_repair.h"
#include "model/workout/sequence.h"
#include "route_fixtures.h"


#include <exception>

namespace {

// While exploring, a route with more points than this (the real tracks of
// the samples hold up to about 4,300 once their steps are densified) is
// read and walked only: writing it, reading it again and repairing it
// repeats per point what smaller routes exercise, and routes of tens of
// thousands of points (jumps of a hundred kilometres densified) took nearly
// all of the fuzzing time. The replay checks every listed route whole.
constexpr std::size_t kMostPointsExplored = 5000;

// The road rider's speed model, as the route readers get it.
TMySpeedCalculator speedModel() {
  static const TMySpeedCalculator model = roadSpeedModel();
  return model;
}

bool hasPoints(const TSequence& sequence) { return sequence.gpxRawList && !sequence.gpxRawList->empty(); }

// Reads file into sequence; false for a file the reader refuses. The map's
// frame (withMap) is built once per input: the written copies are compared
// by their points.
bool readRoute(TSequence& sequence, const QString& file, bool withMap = false) {
  TMySpeedCalculator speed = speedModel();
  sequence.gpxFilename = file;
  try {
    return sequence.readGPX(withMap, &speed, "Road", false, -1) && hasPoints(sequence);
  } catch (const std::exception&) {
    return false;
  }
}

// Reads a track written as file from its bytes, as readRoute reads the file.
bool readTrack(TSequence& sequence, const QString& file, const QByteArray& bytes) {
  TMySpeedCalculator speed = speedModel();
  sequence.gpxFilename = file;
  try {
    sequence.readGPXBytes(bytes, false, &speed, "Road", false, -1);
    return hasPoints(sequence);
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

// The bytes TGPXRawList::writeFile writes to file for the points of
// sequence; empty when the writer refuses. Those are what the round trip
// reads and compares: the file functions around them are not the route's.
QByteArray writeTrack(const TSequence& sequence, const QString& file) {
  try {
    return sequence.gpxRawList->trackBytes(file);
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
  if (!readTrack(again, first, written)) fuzzFinding("a track written from a route cannot be read again");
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
  if (fuzzExploring() && sequence.gpxRawList->size() > kMostPointsExplored) return;
  roundTrip(sequence, run);
  repair(file);
}
