#pragma once
// The window as the workout importers see it, for the import harnesses:
// the tests' recording fake with a rider of FTP 250 W and the workout
// folder in the run's data root.

#include "fake_import_context.h"
#include "fuzz_harness.h"

struct TImportRig {
  explicit TImportRig(const TFuzzRun& run) {
    ctx.exerciseDirectory = run.dataRoot() + "myWorkouts/";
    ctx.makeRider(1, "Road", 250);
    ctx.tick1 = true;
  }
  TFakeImportContext ctx;
};
