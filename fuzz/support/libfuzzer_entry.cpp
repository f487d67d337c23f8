// libFuzzer's entry points for a program built from exactly one harness.
#include "fuzz_harness.h"

// Every sanitizer report ends the run, so that libFuzzer keeps the input
// (the build recovers from none either). The allocator's debugging aids
// cost more than most readers under test: freed memory is reused sooner (a
// smaller quarantine, fewer fresh pages), new memory is not filled, and a
// report names two frames of where memory was taken and freed; freed pages
// stay with the process instead of going back to the system every few
// seconds (the readers free and take the same sizes again at once, and each
// return costs a system call per size), and the shadow of a large block
// that goes back is cleared by writing it rather than by handing its pages
// to the system (each hand-back flushes every processor's address cache:
// about a tenth of the time of the route and TCX harnesses over the same
// inputs); every check stays. The replay
// program (fuzz/support/replay_main.cpp) shows a kept input with the full
// stacks.
extern "C" const char* __asan_default_options() {
  return "halt_on_error=1:new_delete_type_mismatch=0:max_malloc_fill_size=0:malloc_context_size=2:"
         "quarantine_size_mb=8:allocator_release_to_os_interval_ms=-1:clear_shadow_mmap_threshold=1073741824";
}
extern "C" const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzInitProcess();
  fuzzSetExploring(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& harnesses = TFuzzRegistry::all();
  if (harnesses.size() != 1) fuzzFinding("a fuzz program must hold exactly one harness");
  harnesses.front().body(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  return 0;
}
