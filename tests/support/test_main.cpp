// GoogleTest main for every test program: the tests run on the main thread of
// a QApplication, as the program's own code does.
#include "foundation/main_thread.h"
#include "tsan_hooks.h"

#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

// Sanitizer settings live in the programs themselves, so a test program run
// by hand behaves as under CTest. ASAN_OPTIONS in the environment still wins
// (the programs that show OpenGL or web views switch leak detection off that
// way: Mesa and the web engine leak at exit).
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0:detect_leaks=1";
}
extern "C" const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}
// ThreadSanitizer build: the commented list beside this file suppresses
// reports from code it cannot see; tsan_hooks.cpp annotates Qt's event queue
// and decides which other reports fail the program.
extern "C" const char* __tsan_default_options() {
  return "suppressions=" SPINDORA_SOURCE_DIR_DEFAULT "/tests/support/tsan.supp"
         ":exitcode=0:second_deadlock_stack=1:history_size=4";
}

int main(int argc, char** argv) {
#if defined(__SANITIZE_THREAD__)
  tsanNoteModules();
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
