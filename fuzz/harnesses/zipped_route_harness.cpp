// Zipped routes (".gpx.zip", ".xml.zip"). The first byte chooses: bit 0 a
// video route's description (else a GPX route), bit 1 the rest is the
// archive itself (else the one entry of an archive the harness makes), bit
// 2 the file lies among the route downloads (where a broken archive is
// deleted, so that the next download replaces it; nowhere else).
#include "fuzz_harness.h"
#include "model/workout/sequence.h"
#include "route_fixtures.h"

#include <QBuffer>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <exception>

namespace {

// An archive holding bytes as its one entry, made in memory and written
// once.
QByteArray zipped(const QString& entry, const QByteArray& bytes) {
  QBuffer file;
  QuaZip archive(&file);
  if (!archive.open(QuaZip::mdCreate)) fuzzFinding("cannot make an archive");
  QuaZipFile out(&archive);
  if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(entry)) || out.write(bytes) != bytes.size())
    fuzzFinding("cannot write an archive");
  out.close();
  archive.close();
  return file.data();
}

}  // namespace

SPINDORA_FUZZ_HARNESS(zipped_route) {
  TFuzzBytes bytes(input);
  const quint8 mode = bytes.byte();
  const bool video = mode & 1;
  const bool raw = mode & 2;
  const bool downloaded = mode & 4;
  const QByteArray rest = bytes.rest();
  TFuzzRun run;
  const QString name = (downloaded ? QStringLiteral("downloads/media/freeMedia/gpx/Climb/")
                                   : QStringLiteral("routes/")) +
                       (video ? QStringLiteral("ride.xml") : QStringLiteral("ride.gpx"));
  const QString file = run.write(name + ".zip", raw ? rest : zipped(QFileInfo(name).fileName(), rest));
  static const TMySpeedCalculator model = roadSpeedModel();
  TMySpeedCalculator speed = model;
  TSequence sequence;
  sequence.gpxFilename = file;
  bool read = false;
  try {
    read = sequence.readGPX(true, &speed, "Road", false, -1, "DE");
  } catch (const std::exception&) {
    // refused with the reason
  }
  if (!downloaded && !QFileInfo::exists(file)) fuzzFinding("a route outside the downloads was deleted");
  if (!read || !sequence.gpxList) return;
  sequence.gpxList->info(TAppFormats::myFormatSettings());
  for (const auto& step : *sequence.gpxList) step->calcKmH();
}
