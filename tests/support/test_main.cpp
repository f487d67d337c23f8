// GoogleTest main for every test program: the tests run on the main thread of
// a QApplication, as the program's own code does.
#include "foundation/main_thread.h"
#include "running_threads.h"

#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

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

namespace {

#if defined(SPINDORA_TEST_LEAK_CHECK)
// Qt's threads are detached: QThread::wait() returns once a thread's run is
// over, and the thread lets go of its data (Qt's per-thread record) only
// later, in its own clean-up of thread-specific values. Qt's thread pools
// wait so for their workers when the application object goes (the GUI pool
// runs parts of large fills and image scaling), the D-Bus connection thread
// is waited for when its manager goes at exit, a test waits for its own. On a
// busy machine such a thread can still be on its way out when exit() reaches
// Qt's own clean-up, which deletes the key of those values: the thread then
// ends without letting go, and the leak check at exit reports the record
// (152 bytes allocated in QThread's constructor). Registered first thing in
// main, this runs after the application object and the static objects made
// since (the D-Bus manager) are gone and before Qt's own clean-up, set up
// when Qt was loaded, and lets the ending threads end.

bool leakCheckAtExit() {
  // The programs that show OpenGL or web views switch it off in the
  // environment (the last setting counts); their drivers' threads never end.
  const char* options = std::getenv("ASAN_OPTIONS");
  const char* last = nullptr;
  for (const char* at = options; at && (at = std::strstr(at, "detect_leaks=")); at += 1) last = at;
  if (!last) return true;
  const char value = last[std::strlen("detect_leaks=")];
  return value != '0' && value != 'f' && value != 'n';  // 0, false, no
}

void letEndingThreadsEnd() {
  // A thread that never ends costs the wait once; the check then runs as
  // it would have.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int running = sptest::runningThreads();
  while (running > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    running = sptest::runningThreads();
  }
  if (running > 1)
    std::fprintf(stderr, "test main: %d threads besides the main thread still run at the leak check\n", running - 1);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(SPINDORA_TEST_LEAK_CHECK)
  if (leakCheckAtExit()) std::atexit(letEndingThreadsEnd);
#endif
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
