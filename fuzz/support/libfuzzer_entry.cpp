// libFuzzer's entry points for a program built from exactly one harness.
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzInitProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& harnesses = TFuzzRegistry::all();
  if (harnesses.size() != 1) fuzzFinding("a fuzz program must hold exactly one harness");
  harnesses.front().body(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  return 0;
}
