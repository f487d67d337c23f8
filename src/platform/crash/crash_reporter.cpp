/*
 * Keeps the report file name and attachment list ready as plain bytes, so that a handler in a
 * broken process has no strings to build. The setters change the Qt strings under one mutex and
 * publish a bounded copy; the report writer picks up the latest copy through an atomic index,
 * without locking. Fatal signals and std::terminate both lead to the same report writer and then
 * to the end of the process. With an empty report file name nothing is written, so the name has to
 * be set before a crash.
 */
#include "platform/crash/crash_reporter.h"

#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The handlers may not allocate or lock, so everything they write is kept
// ready in fixed buffers, updated under a mutex by the normal setters and
// published through an atomic index (double buffering).
constexpr std::size_t kPathSize = 4096;
constexpr std::size_t kAttachSize = 8192;

struct TReportTexts {
  char reportFile[kPathSize] = {};
  char attachments[kAttachSize] = {};
};

// One element is current while the other is refilled, so a crash in the middle of an update still
// finds the last complete texts.
std::array<TReportTexts, 2> texts;
std::atomic<int> published{0};
std::atomic<bool> writing{false};

QMutex& settingsMutex() {
  static QMutex mutex;
  return mutex;
}
QString currentReportFile;
QStringList currentAttachments;

// Cuts text that is too long so that the terminator fits: a 5000 byte path in a 4096 byte buffer
// keeps 4095 bytes and a zero.
void copyBounded(char* target, std::size_t size, const QByteArray& text) {
  const std::size_t n = std::min<std::size_t>(size - 1, text.size());
  std::memcpy(target, text.constData(), n);
  target[n] = '\0';
}

// Called with settingsMutex held.
void publish() {
  // With index 0 published, element 1 is filled and then published; the next call fills element 0.
  // The store has to come last, since a handler may read the index at any moment.
  const int next = 1 - published.load();
  copyBounded(texts[next].reportFile, kPathSize, currentReportFile.toUtf8());
  copyBounded(texts[next].attachments, kAttachSize,
              currentAttachments.join('\n').toUtf8());
  published.store(next);
}

void writeText(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    // write may take just part of the text, so the rest goes out in further rounds. An error ends
    // the output quietly.
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void writeNumber(int fd, long value) {
  char digits[24];
  int pos = sizeof(digits) - 1;
  digits[pos] = '\0';
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also works for the smallest long, which has no positive
  // counterpart.
  unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : value;
  // Digits are filled in from the end: 407 puts 7, 0, 4 before the terminator. The do-while gives
  // 0 its one digit, and pos > 1 leaves room for the sign.
  do {
    digits[--pos] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && pos > 1);
  if (negative) digits[--pos] = '-';
  writeText(fd, digits + pos);
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "fatal signal";
  }
}

constexpr std::array<int, 5> kSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void onFatalSignal(int sig) {
  TCrashReporter::writeReport(signalName(sig));
  // Die the way the signal would have killed us.
  std::signal(sig, SIG_DFL);
  ::raise(sig);
}

std::terminate_handler previousTerminate = nullptr;
std::atomic<TCrashReporter::TTerminateHook> terminateHook{nullptr};

void onTerminate() {
  const char* reason = "std::terminate";
  // Holds a copy of the message, because e.what() may be gone once the exception is released,
  // while reason is still used after that.
  static char buffer[1024];
  if (auto current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      std::snprintf(buffer, sizeof(buffer), "unhandled exception: %s", e.what());
      reason = buffer;
    } catch (...) {
      reason = "unhandled exception of unknown type";
    }
  }
  if (auto hook = terminateHook.load()) hook(reason);
  TCrashReporter::writeReport(reason);
  // The abort that follows must not write a second report.
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

}  // namespace

void TCrashReporter::install() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  // backtrace() loads libgcc on first use, which allocates: do it now, not
  // inside a signal handler.
  void* frames[4];
  ::backtrace(frames, 4);
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigemptyset(&action.sa_mask);
  // The default action is restored as the handler starts, so the same fault inside the handler
  // ends the process instead of looping.
  action.sa_flags = SA_RESETHAND;
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
  previousTerminate = std::set_terminate(onTerminate);
}

void TCrashReporter::setTerminateHook(TTerminateHook hook) { terminateHook = hook; }

void TCrashReporter::setReportFile(const QString& filename) {
  QMutexLocker lock(&settingsMutex());
  currentReportFile = filename;
  publish();
}

QString TCrashReporter::reportFile() {
  QMutexLocker lock(&settingsMutex());
  return currentReportFile;
}

void TCrashReporter::addAttachment(const QString& filename) {
  QMutexLocker lock(&settingsMutex());
  if (!currentAttachments.contains(filename)) currentAttachments.append(filename);
  publish();
}

void TCrashReporter::removeAttachment(const QString& filename) {
  QMutexLocker lock(&settingsMutex());
  currentAttachments.removeAll(filename);
  publish();
}

QStringList TCrashReporter::attachments() {
  QMutexLocker lock(&settingsMutex());
  return currentAttachments;
}

QString TCrashReporter::stackTraceText() {
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  // Returns one malloc block with the array and its strings, so a single free releases it all. The
  // report writer uses the fd variant, which needs no malloc.
  char** symbols = ::backtrace_symbols(frames, count);
  if (symbols == nullptr) return {};
  QStringList lines;
  // Frame 0 is this function.
  for (int i = 1; i < count; ++i) lines.append(QString::fromLocal8Bit(symbols[i]));
  std::free(symbols);
  return lines.join("\r\n");
}

void TCrashReporter::writeReport(const char* reason) {
  // A crash inside the report (or a second thread crashing) writes nothing more.
  if (writing.exchange(true)) return;
  const TReportTexts& t = texts[published.load()];
  if (t.reportFile[0] != '\0') {
    // Appending keeps earlier reports in the file, and a newly created file is open to its owner
    // alone.
    const int fd = ::open(t.reportFile, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      writeText(fd, "Spindora crash report\n");
      writeText(fd, "reason: ");
      writeText(fd, reason);
      writeText(fd, "\ntime (seconds since 1970, UTC): ");
      writeNumber(fd, static_cast<long>(::time(nullptr)));
      writeText(fd, "\nprocess: ");
      writeNumber(fd, static_cast<long>(::getpid()));
      writeText(fd, "\nthread: ");
      writeNumber(fd, static_cast<long>(::gettid()));
      writeText(fd, "\nattachments:\n");
      writeText(fd, t.attachments);
      writeText(fd, "\nstack trace:\n");
      void* frames[64];
      const int count = ::backtrace(frames, 64);
      ::backtrace_symbols_fd(frames, count, fd);
      writeText(fd, "end of report\n\n");
      ::close(fd);
    }
  }
  writing.store(false);
}
