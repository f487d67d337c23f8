#pragma once
// FFmpeg's log lines, routed to the player whose thread caused them.
//
// FFmpeg has one process-wide log callback. The router keeps a map from
// thread to logger: a player registers itself for each thread it runs FFmpeg
// on (open, read, refresh, decoders, and the thread that closes it) and
// removes the entry once that thread is joined. A line is formatted into at
// most 2,048 bytes and handed to the logger of the thread it came from when
// the logger's level admits it; blank lines are dropped. Lines of threads
// without a logger (FFmpeg's own worker threads, probing outside a player)
// go to the fallback sink, if one is set.

#include <QString>

#include <functional>
#include <thread>

class IAVLogger {
public:
  virtual ~IAVLogger() = default;
  // The most detailed FFmpeg level wanted (AV_LOG_ERROR = 16 ... AV_LOG_DEBUG = 48).
  virtual int avLogLevel() const = 0;
  // One line without its line break; any thread.
  virtual void avLog(int level, const QString& line) = 0;
};

class TAVLogRouter {
public:
  // Installs the callback; later calls do nothing.
  static void install();

  static void registerLogger(IAVLogger* logger);  // for the calling thread
  static void registerLogger(std::thread::id thread, IAVLogger* logger);
  // Removes the calling thread's (or the thread's) entry when it names logger.
  static void unregisterLogger(IAVLogger* logger);
  static void unregisterLogger(std::thread::id thread, IAVLogger* logger);
  // Removes every entry of logger (when the logger goes).
  static void unregisterAll(IAVLogger* logger);
  static int registeredCount();

  using TSink = std::function<void(int level, const QString& line)>;
  // Receives the lines of threads without a logger at FFmpeg's warning level
  // or more severe; empty: they are dropped.
  static void setFallback(TSink sink);

  // Formats and routes one line as the callback does (tests call it with a
  // ready text).
  static void route(int level, const QString& line);
};
