// GoogleTest main for every test program: the tests run on the main thread of
// a QApplication, as the program's own code does.
#include "foundation/main_thread.h"

#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

// Sanitizer settings live in the programs themselves, so a test program run
// by hand behaves as under CTest. ASAN_OPTIONS in the environment still wins
// (the programs that show OpenGL or web views switch leak detection off that
// way: Mesa and the web engine leak at exit). The sanitizer runtime's own
// record of dynamic thread-local storage goes wrong once modules are loaded
// with dlopen (a bogus range its leak check then reads at exit, crashing
// it), so it stays off: leaks are still found on heaps, stacks and the
// initial thread-local blocks.
// Freed blocks stay poisoned for the last 16 MB of frees instead of the
// runtime's 256 MB: a use after free within a test is still caught, and each
// program touches a few hundred megabytes fewer (about a quarter of the test
// programs' processor time went to cycling that quarantine through memory).
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0:detect_leaks=1:intercept_tls_get_addr=0:quarantine_size_mb=16";
}
extern "C" const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}
// The ThreadSanitizer build's settings live with its hooks (tsan_hooks.cpp).

int main(int argc, char** argv) {
  // CTest runs a program in shards and never names tests; a run that names
  // them (by hand, or a test starting its own program as a child for one
  // test) runs all it names, which a shard of the parent's would not.
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]).startsWith("--gtest_filter")) {
      qunsetenv("GTEST_TOTAL_SHARDS");
      qunsetenv("GTEST_SHARD_INDEX");
    }
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Sound goes nowhere unless a test program chose SDL's disk driver.
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  // Only tests run the web engine as root; the program never does.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  TMainThread::adopt();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
