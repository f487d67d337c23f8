#include "media/engine/av_log_router.h"

#include "media/engine/ff_compat.h"

#include <cstdarg>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace {

struct TRoutes {
  std::shared_mutex lock;
  std::map<std::thread::id, IAVLogger*> byThread;
  TAVLogRouter::TSink fallback;
};

TRoutes& routes() {
  static TRoutes instance;
  return instance;
}

constexpr int kMaxLine = 2048;

void logCallback(void* context, int level, const char* format, va_list args) {
  // Trace lines are never wanted; everything else may be.
  if (level > AV_LOG_DEBUG) return;
  char line[kMaxLine];
  // FFmpeg prints a context prefix only at the start of a line; each thread
  // keeps its own state, as FFmpeg's default callback does.
  thread_local int printPrefix = 1;
  va_list copy;
  va_copy(copy, args);
  av_log_format_line2(context, level, format, copy, line, kMaxLine, &printPrefix);
  va_end(copy);
  TAVLogRouter::route(level, QString::fromUtf8(line));
}

}  // namespace

void TAVLogRouter::install() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Lines up to debug reach the callback, which filters per logger.
    av_log_set_level(AV_LOG_DEBUG);
    av_log_set_callback(logCallback);
  });
}

void TAVLogRouter::registerLogger(IAVLogger* logger) {
  registerLogger(std::this_thread::get_id(), logger);
}

void TAVLogRouter::registerLogger(std::thread::id thread, IAVLogger* logger) {
  std::unique_lock guard(routes().lock);
  routes().byThread[thread] = logger;
}

void TAVLogRouter::unregisterLogger(IAVLogger* logger) {
  unregisterLogger(std::this_thread::get_id(), logger);
}

void TAVLogRouter::unregisterLogger(std::thread::id thread, IAVLogger* logger) {
  std::unique_lock guard(routes().lock);
  auto found = routes().byThread.find(thread);
  if (found != routes().byThread.end() && found->second == logger) routes().byThread.erase(found);
}

void TAVLogRouter::unregisterAll(IAVLogger* logger) {
  std::unique_lock guard(routes().lock);
  std::erase_if(routes().byThread, [logger](const auto& entry) { return entry.second == logger; });
}

int TAVLogRouter::registeredCount() {
  std::shared_lock guard(routes().lock);
  return int(routes().byThread.size());
}

void TAVLogRouter::setFallback(TSink sink) {
  std::unique_lock guard(routes().lock);
  routes().fallback = std::move(sink);
}

void TAVLogRouter::route(int level, const QString& text) {
  const QString line = text.trimmed();
  if (line.isEmpty()) return;
  IAVLogger* logger = nullptr;
  TSink fallback;
  {
    std::shared_lock guard(routes().lock);
    auto found = routes().byThread.find(std::this_thread::get_id());
    if (found != routes().byThread.end())
      logger = found->second;
    else if (level <= AV_LOG_WARNING)
      fallback = routes().fallback;
  }
  // The logger is called outside the lock: it may log, or register, itself.
  // It outlives the entry: a player removes its entry before it joins the
  // thread and goes only after that.
  if (logger) {
    if (level <= logger->avLogLevel()) logger->avLog(level, line);
  } else if (fallback) {
    fallback(level, line);
  }
}
