// Rider plans (.sprp): read, saved, read again: the texts and numbers come
// back as read, and the plan saved again is the same file, byte for byte.
#include "foundation/format_settings.h"
#include "fuzz_harness.h"
#include "model/workout/rider_plan.h"

namespace {

// The plan as lines, dates left out (they are stored in seconds).
QStringList linesOf(const TRiderPlan& plan) {
  QStringList lines{plan.riderID, plan.plan};
  for (const auto& entry : plan.doneList)
    lines << entry->exerciseCode << entry->exerciseFilename
          << QString("%1/%2").arg(entry->planDuration).arg(entry->doneDuration);
  return lines;
}

}  // namespace

SPINDORA_FUZZ_HARNESS(rider_plan) {
  TFuzzRun run;
  const TFormatSettings& settings = TAppFormats::myFormatSettings();
  TRiderPlan plan;
  plan.readXML(run.write("RiderPlan_r1.sprp", input), settings);  // failures are logged
  const QString first = run.dataRoot() + "first.sprp";
  plan.writeXML(first, settings);
  TRiderPlan back;
  back.readXML(first, settings);
  fuzzExpectEqual(linesOf(plan), linesOf(back), "a saved rider plan reads back different");
  const QString again = run.dataRoot() + "again.sprp";
  back.writeXML(again, settings);
  if (fuzzFileBytes(first) != fuzzFileBytes(again))
    fuzzExpectEqual(QString::fromUtf8(fuzzFileBytes(first)).split('\n'),
                    QString::fromUtf8(fuzzFileBytes(again)).split('\n'),
                    "a rider plan read and saved again is another file");
}
