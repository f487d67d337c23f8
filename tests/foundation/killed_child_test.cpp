// A child started to be killed once ready: what the parent learns when the
// child never gets there (how it ended, its failure, the end of its error
// output), and that a child writing much to its error output still reaches
// "READY".
#include "killed_child.h"

#include <gtest/gtest-spi.h>

#include <cstdio>
#include <iostream>
#include <thread>

namespace {

const char* const kChildMode = "SPINDORA_KILLED_CHILD_MODE";

// Lines enough to fill a pipe's buffer (64 KiB) before the child goes on.
void writeManyErrorLines() {
  for (int i = 0; i < 6000; ++i) std::fprintf(stderr, "error line %d of the child\n", i);
}

// The failures that run() reported, instead of this test's own.
std::vector<std::string> failuresOf(const std::function<void()>& run) {
  testing::TestPartResultArray results;
  {
    const testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    run();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
  return messages;
}

}  // namespace

TEST(KilledChild, Child) {
  const QByteArray mode = qgetenv(kChildMode);
  if (mode.isEmpty()) GTEST_SKIP() << "the child of the KilledChild tests";
  writeManyErrorLines();
  if (mode == "ready") {
    std::cout << "READY 42 words" << std::endl;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  // Ends at once, as a crash would: nothing buffered is written out.
  ADD_FAILURE() << "the child's own failure";
  std::fprintf(stderr, "the child's last words\n");
  std::fflush(stderr);
  std::_Exit(3);
}

TEST(KilledChild, AChildThatNeverGetsReadySaysHowItEndedAndWhy) {
  QList<QByteArray> words;
  const std::vector<std::string> failures = failuresOf([&words] {
    words = killChildWhenReady("KilledChild.Child", {QByteArray(kChildMode) + "=fail"});
  });
  EXPECT_TRUE(words.isEmpty());
  ASSERT_EQ(failures.size(), 1u);
  const std::string& message = failures[0];
  EXPECT_NE(message.find("exited with code 3"), std::string::npos) << message;
  EXPECT_NE(message.find("the child's own failure"), std::string::npos) << message;
  EXPECT_NE(message.find("the child's last words"), std::string::npos) << message;
  // The end of the error output, not all of it.
  EXPECT_NE(message.find("error line 5999 "), std::string::npos) << message;
  EXPECT_EQ(message.find("error line 0 "), std::string::npos) << message;
}

TEST(KilledChild, AChildReadyAfterMuchErrorOutputIsKilledWithItsWords) {
  QList<QByteArray> words;
  const std::vector<std::string> failures = failuresOf([&words] {
    words = killChildWhenReady("KilledChild.Child", {QByteArray(kChildMode) + "=ready"});
  });
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(words, (QList<QByteArray>{"42", "words"}));
}
