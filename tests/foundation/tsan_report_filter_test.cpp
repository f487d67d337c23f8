// The ThreadSanitizer build's report filter (tests/support/tsan_hooks.cpp): a
// race in our code ends the program with 66, a race made only inside a
// library (which synchronises in ways the sanitizer cannot see) is printed
// and the program goes on. Each race runs in a child of this program, so the
// parent's own run stays clean.
#if defined(__SANITIZE_THREAD__)
#include "../support/run_program.h"

#include <QByteArray>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr char kChildSwitch[] = "SPINDORA_TSAN_FILTER_CHILD";

// Two threads write one place, ordered only by a relaxed flag, which the
// sanitizer does not count as an ordering.
template <typename TWrite>
void raceTwice(TWrite write) {
  std::atomic<bool> first{false};
  std::thread other([&] {
    write();
    first.store(true, std::memory_order_relaxed);
  });
  while (!first.load(std::memory_order_relaxed)) std::this_thread::yield();
  write();
  other.join();
}

TRun runChild(const char* test) {
  qputenv(kChildSwitch, "1");
  const TRun result = run(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--gtest_filter=TsanReportFilterChild.") + test});
  qunsetenv(kChildSwitch);
  return result;
}

}  // namespace

TEST(TsanReportFilterChild, OurCodeRaces) {
  if (qEnvironmentVariableIsEmpty(kChildSwitch)) GTEST_SKIP() << "run as a child only";
  auto* shared = new int(0);
  raceTwice([shared] { ++*shared; });
  delete shared;
}

TEST(TsanReportFilterChild, OnlyALibraryRaces) {
  if (qEnvironmentVariableIsEmpty(kChildSwitch)) GTEST_SKIP() << "run as a child only";
  // QByteArray::fill writes through memset called inside Qt.
  QByteArray shared(64, 'a');
  shared.data();  // detached here, so both fills write in place
  raceTwice([&shared] { shared.fill('b'); });
}

TEST(TsanReportFilter, ARaceInOurCodeFailsTheProgram) {
  const TRun child = runChild("OurCodeRaces");
  EXPECT_EQ(child.exitCode, 66) << child.out.right(4000).toStdString();
  EXPECT_TRUE(child.out.contains("WARNING: ThreadSanitizer: data race"));
}

TEST(TsanReportFilter, ARaceOnlyInsideALibraryIsPrintedAndPassed) {
  const TRun child = runChild("OnlyALibraryRaces");
  EXPECT_EQ(child.exitCode, 0) << child.out.right(4000).toStdString();
  EXPECT_TRUE(child.out.contains("WARNING: ThreadSanitizer: data race"));
}
#endif
