// The TCX readers: the diagnostics reader and the two reworks (the
// TrainingPeaks variant and the gap filling). A rework must stay in
// proportion to its input, keep a well-formed document well-formed, and
// give a file the diagnostics reader takes.
#include "fuzz_harness.h"
#include "foundation/format_settings.h"
#include "model/training/tcx_export.h"
#include "model/training/training.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include <exception>

namespace {

bool wellFormed(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  while (!xml.atEnd()) xml.readNext();
  return !xml.hasError();
}

void readDiagnostics(const QString& file, const QString& what) {
  try {
    TTraining::readTCXFile(file, TAppFormats::myFormatSettings());
  } catch (const std::exception& e) {
    fuzzFinding(what + ": the TCX diagnostics let an error escape: " + QString::fromUtf8(e.what()));
  }
}

void rework(const QString& file, const QByteArray& input, bool inputWellFormed, int destination) {
  QString result;
  try {
    result = TTraining::reworkTcxFile(file, QString(), TAppFormats::myFormatSettings(), destination);
  } catch (const std::exception&) {
    return;  // the caller keeps the file it had
  }
  if (result.isEmpty() || result == file) return;
  QFile out(result);
  if (!out.open(QIODevice::ReadOnly)) return;
  // Filling short gaps adds at most a few points per point of the input.
  const qint64 limit = 64 * qint64(input.size()) + 64 * 1024;
  if (out.size() > limit)
    fuzzFinding(QString("a rework of %1 bytes wrote %2 bytes").arg(input.size()).arg(out.size()));
  if (inputWellFormed && !wellFormed(out.readAll()))
    fuzzFinding(QString("rework %1 broke a well-formed document").arg(destination));
  readDiagnostics(result, "reworked file");
}

}  // namespace

SPINDORA_FUZZ_HARNESS(tcx) {
  const bool inputWellFormed = wellFormed(input);
  for (int destination : {TTcxExport::kTrainingPeaks, 1}) {
    TFuzzRun run;
    const QString file = run.write("Trainings/ride.tcx", input);
    readDiagnostics(file, "input");
    rework(file, input, inputWellFormed, destination);
  }
}
