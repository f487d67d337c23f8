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
#include <cstring>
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

// Our thread writes into a buffer Qt owns while another thread lets Qt free
// it, ordered only by a relaxed flag: the free is Qt's own code.
template <typename TWrite>
void writeWhileQtFrees(TWrite write) {
  QByteArray held(4096, 'a');
  char* const data = held.data();  // detached before the other thread starts
  std::atomic<bool> written{false};
  std::thread other([&] {
    while (!written.load(std::memory_order_relaxed)) std::this_thread::yield();
    held.clear();  // frees inside Qt (the destructor's free is inlined here)
  });
  write(data);
  written.store(true, std::memory_order_relaxed);
  other.join();
}

TEST(TsanReportFilterChild, QtFreesWhatOurCopyWrote) {
  if (qEnvironmentVariableIsEmpty(kChildSwitch)) GTEST_SKIP() << "run as a child only";
  static const char source[4096] = {'b'};
  writeWhileQtFrees([](char* data) { std::memcpy(data, source, sizeof source); });
}

TEST(TsanReportFilterChild, QtFreesWhatOurCodeWrote) {
  if (qEnvironmentVariableIsEmpty(kChildSwitch)) GTEST_SKIP() << "run as a child only";
  writeWhileQtFrees([](char* data) { data[100] = 'c'; });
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

#if defined(__SANITIZE_THREAD__)
// A copy through the sanitizer's memcpy shows no library frame when the
// library's own call ends in a tail call to memcpy, so a free inside the
// library raced with such a copy counts as the library's; a plain write of
// ours to the block still fails the program.
TEST(TsanReportFilter, ALibrarysFreeAfterACopyPassesAndAfterOurWriteFails) {
  const TRun copied = runChild("QtFreesWhatOurCopyWrote");
  EXPECT_EQ(copied.exitCode, 0) << copied.out.right(4000).toStdString();
  EXPECT_TRUE(copied.out.contains("WARNING: ThreadSanitizer: data race"));
  const TRun written = runChild("QtFreesWhatOurCodeWrote");
  EXPECT_EQ(written.exitCode, 66) << written.out.right(4000).toStdString();
}
#endif
