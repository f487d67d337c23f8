// FFmpeg's log lines reach the player whose thread wrote them.
#include "media/engine/av_log_router.h"
#include "media/engine/ff_compat.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

// Writes lines with av_log on different threads and checks where TAVLogRouter delivers them. A
// logger is registered for the calling thread and gets that thread's lines up to its own level,
// while lines of threads without one go to the fallback, if set. This logger stores each line
// behind its numeric level, under a lock because lines may come from any thread. The registrations
// outlast a single test, so each test removes its own.
class TCollectingLogger : public IAVLogger {
public:
  explicit TCollectingLogger(int level) : level_(level) {}
  int avLogLevel() const override { return level_; }
  void avLog(int level, const QString& line) override {
    std::lock_guard guard(lock);
    lines << QString::number(level) + " " + line;
  }
  QStringList taken() {
    std::lock_guard guard(lock);
    return lines;
  }
  std::mutex lock;
  QStringList lines;

private:
  int level_;
};

TEST(LogRouterTest, ALineGoesToTheLoggerOfItsThreadWhenItsLevelAdmitsIt) {
  TAVLogRouter::install();
  TCollectingLogger mine(AV_LOG_WARNING), other(AV_LOG_DEBUG);
  TAVLogRouter::registerLogger(&mine);
  std::thread worker([&] {
    TAVLogRouter::registerLogger(&other);
    // The worker's own logger admits this line (32, AV_LOG_INFO); the main thread's logger never
    // sees it.
    av_log(nullptr, AV_LOG_INFO, "from the worker %d\n", 7);
    TAVLogRouter::unregisterLogger(&other);
  });
  worker.join();
  av_log(nullptr, AV_LOG_ERROR, "broken %s\n", "input");
  // Lower numbers are more severe: 32 lies above the logger's limit of 24, so the line is dropped.
  av_log(nullptr, AV_LOG_INFO, "too detailed for mine\n");
  // A line of nothing but white space is not delivered, even at an admitted level.
  av_log(nullptr, AV_LOG_WARNING, "   \n");
  TAVLogRouter::unregisterLogger(&mine);
  av_log(nullptr, AV_LOG_ERROR, "after unregistering\n");
  EXPECT_EQ(mine.taken(), QStringList{"16 broken input"});
  EXPECT_EQ(other.taken(), QStringList{"32 from the worker 7"});
  EXPECT_EQ(TAVLogRouter::registeredCount(), 0);
}

TEST(LogRouterTest, LinesOfThreadsWithoutALoggerGoToTheFallbackFromWarningsOn) {
  TAVLogRouter::install();
  QStringList fallback;
  TAVLogRouter::setFallback([&](int level, const QString& line) {
    fallback << QString::number(level) + " " + line;
  });
  av_log(nullptr, AV_LOG_WARNING, "no player here\n");
  av_log(nullptr, AV_LOG_INFO, "only information\n");
  // The fallback refers to a local list, so it must be removed before the test returns.
  TAVLogRouter::setFallback({});
  av_log(nullptr, AV_LOG_ERROR, "dropped\n");
  EXPECT_EQ(fallback, QStringList{"24 no player here"});
}

TEST(LogRouterTest, OnlyTheNamedLoggersEntryIsRemoved) {
  TCollectingLogger first(AV_LOG_DEBUG), second(AV_LOG_DEBUG);
  TAVLogRouter::registerLogger(&first);
  TAVLogRouter::unregisterLogger(&second);  // someone else's entry stays
  EXPECT_EQ(TAVLogRouter::registeredCount(), 1);
  // A default thread id belongs to no running thread, so this is a second entry for the same
  // logger. unregisterAll then removes both.
  TAVLogRouter::registerLogger(std::thread::id(), &first);
  TAVLogRouter::unregisterAll(&first);
  EXPECT_EQ(TAVLogRouter::registeredCount(), 0);
}

}  // namespace
