// The training file reader (.sptt): read, save with the exports, read
// again. Errors of the file reach the caller as the reader's error text; a
// value that does not convert raises EConvertError, as documented.
#include "foundation/convert_error.h"
#include "training_round_trip.h"

SPINDORA_FUZZ_HARNESS(sptt) {
  TFuzzRun run;
  TTraining training(run.write("Trainings/ride.sptt", input));
  try {
    const QString error = training.read(TAppFormats::myFormatSettings(), false, run.appPath(),
                                        run.appPath(), QString(), QString());
    if (!error.isEmpty()) return;
  } catch (const EConvertError&) {
    return;
  } catch (const std::exception& e) {
    fuzzFinding("the training reader let an error escape: " + QString::fromUtf8(e.what()));
  }
  if (!training.isStored) return;
  saveAndReadBackTraining(training, run, "saved.sptt");
}
