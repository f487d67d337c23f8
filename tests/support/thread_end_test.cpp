// The end of a test program under the leak checker. A QThread is detached:
// QThread::wait() returns once the thread's run is over, and the thread lets
// go of its data (Qt's per-thread record) only later, in its own clean-up of
// thread-specific values. When the thread is slow to get there (a busy
// machine), the program must not run Qt's own clean-up at exit first: that
// deletes the key of those values, the thread ends still holding its record,
// and the leak check reports it (152 bytes allocated in QThread's
// constructor). The case runs in a child of this program, which ends with a
// thread slow to end.
#include "running_threads.h"

#if defined(SPINDORA_TEST_LEAK_CHECK)
#include "run_program.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

namespace {

constexpr char kChildSwitch[] = "SPINDORA_SLOW_THREAD_END_CHILD";

// Run last at exit, after Qt's own clean-up and just before the leak check:
// the slow thread is let to end first, so that the check sees what it left
// and not the thread still holding it.
void letTheSlowThreadEndBeforeTheLeakCheck() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sptest::runningThreads() > 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Before any library's start-up code: what is registered to run at exit
// here runs after everything the libraries register.
// (The C library's own environment is not set up yet: the loader hands it.)
void registerBeforeTheLibraries(int, char**, char** environment) {
  for (char** variable = environment; *variable; ++variable) {
    const std::string_view setting(*variable);
    if (setting.starts_with(kChildSwitch) && setting.substr(sizeof kChildSwitch - 1).starts_with('='))
      std::atexit(letTheSlowThreadEndBeforeTheLeakCheck);
  }
}
__attribute__((section(".preinit_array"), used)) void (*const kRegisterBeforeTheLibraries)(int, char**, char**) =
    registerBeforeTheLibraries;

// The slow thread's end is held until the program has begun to end, then
// takes a pause as a thread does that the machine leaves waiting.
std::mutex gEndLock;
std::condition_variable gEndWake;
bool gProgramEnding = false;

void programEnding() {
  std::lock_guard guard(gEndLock);
  gProgramEnding = true;
  gEndWake.notify_all();
}

struct TSlowThreadEnd {
  ~TSlowThreadEnd() {
    std::unique_lock guard(gEndLock);
    gEndWake.wait(guard, [] { return gProgramEnding; });
    guard.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
};

}  // namespace

TEST(ThreadEndChild, EndsWhileAThreadIsSlowToEnd) {
  if (qEnvironmentVariableIsEmpty(kChildSwitch)) GTEST_SKIP() << "run as a child only";
  // Registered after the test main's own exit work: this runs before it.
  std::atexit(programEnding);
  QThread* thread = QThread::create([] {
    // A thread-local object is destroyed after the thread's run, once
    // QThread::wait() has returned, and before Qt lets go of the thread.
    thread_local TSlowThreadEnd slowEnd;
    (void)slowEnd;
  });
  thread->start();
  ASSERT_TRUE(thread->wait());
  delete thread;
}

TEST(ThreadEnd, AThreadSlowToEndLeavesNoLeakAtTheProgramsEnd) {
  qputenv(kChildSwitch, "1");
  const TRun child =
      run(QCoreApplication::applicationFilePath(), {"--gtest_filter=ThreadEndChild.EndsWhileAThreadIsSlowToEnd"});
  qunsetenv(kChildSwitch);
  EXPECT_FALSE(child.out.contains("LeakSanitizer")) << child.out.toStdString();
  EXPECT_EQ(child.exitCode, 0) << child.out.toStdString();
  EXPECT_TRUE(child.out.contains("[  PASSED  ] 1 test")) << child.out.toStdString();
}
#endif
