#include "foundation/system_critical.h"

#include "foundation/keep_awake_backend.h"
#include "foundation/mlog.h"

#include <gtest/gtest.h>

namespace {

// Passes every call to counts that outlive the request holder, so the test
// can see what happened when the holder ended (as at program end).
class ForwardingBackend : public TKeepAwakeBackend {
public:
  explicit ForwardingBackend(TCountingKeepAwake& counts) : counts_(counts) {}
  QString setCritical(bool critical) override { return counts_.setCritical(critical); }

private:
  TCountingKeepAwake& counts_;
};

std::unique_ptr<TSystemCritical> holderFor(TCountingKeepAwake& counts) {
  return std::make_unique<TSystemCritical>(std::make_unique<ForwardingBackend>(counts));
}

TEST(SystemCriticalTest, CallsTheSystemOnlyOnAChange) {
  TCountingKeepAwake counts;
  auto critical = holderFor(counts);
  EXPECT_EQ(counts.calls, 0) << "creation does not call the system";
  critical->SetIsCritical(true);
  critical->SetIsCritical(true);
  EXPECT_EQ(counts.calls, 1);
  EXPECT_TRUE(counts.critical);
  critical->SetIsCritical(false);
  critical->SetIsCritical(false);
  EXPECT_EQ(counts.calls, 2);
  EXPECT_FALSE(counts.critical);
}

TEST(SystemCriticalTest, ProgramEndReleasesOnlyARunningRequest) {
  TCountingKeepAwake duringRide;
  auto critical = holderFor(duringRide);
  critical->SetIsCritical(true);
  critical.reset();
  EXPECT_EQ(duringRide.offCalls, 1);
  EXPECT_FALSE(duringRide.critical);

  TCountingKeepAwake withoutRide;
  holderFor(withoutRide).reset();
  EXPECT_EQ(withoutRide.calls, 0);
}

TEST(SystemCriticalTest, FailingSystemIsLoggedAndTheRequestKept) {
  TCountingKeepAwake counts;
  counts.failure = "screen saver: no session bus";
  auto critical = holderFor(counts);
  mlog::memoActive = true;
  mlog::takeMemoLines();
  critical->SetIsCritical(true);
  const QStringList lines = mlog::takeMemoLines();
  mlog::memoActive = false;
  EXPECT_TRUE(critical->isCritical());
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.last().endsWith("Keep-awake on incomplete: screen saver: no session bus"))
      << lines.last().toStdString();
  critical->SetIsCritical(true);
  EXPECT_EQ(counts.calls, 1) << "a failed request is not retried on every call";
}

// main() installs the system's backend; the program's instance asks it, and
// an instance replaced (or never given one) still keeps the request.
TEST(SystemCriticalTest, TheProgramInstanceAsksTheInstalledBackend) {
  TCountingKeepAwake counts;
  installSystemCritical(std::make_unique<ForwardingBackend>(counts));
  systemCritical().SetIsCritical(true);
  EXPECT_TRUE(counts.critical);
  installSystemCritical(nullptr);  // the replaced instance releases its request
  EXPECT_EQ(counts.offCalls, 1);
  EXPECT_FALSE(counts.critical);
  systemCritical().SetIsCritical(true);
  EXPECT_TRUE(systemCritical().isCritical());
  EXPECT_EQ(counts.calls, 2);
  systemCritical().SetIsCritical(false);
}

}  // namespace
