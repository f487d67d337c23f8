/*
 * Turns SIGTERM into an ordinary call on the event loop. The constructor stores both pipe ends in
 * file-scope variables before it installs the handler, and the destructor resets the signal before
 * it closes them. A second live object would overwrite those shared descriptors.
 */
#include "app/shell/termination_signal.h"

#include "foundation/mlog.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Written by the signal handler, which may only make async-signal-safe calls.
std::atomic<int> writeEnd{-1};
int readEnd = -1;

void onSignal(int) {
  const int fd = writeEnd.load();
  if (fd < 0) return;
  // The interrupted code may be about to read errno, so a failing write must leave no trace in it.
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

TTerminationSignal::TTerminationSignal(std::function<void()> onTerminate)
    : onTerminate(std::move(onTerminate)) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    mlog::error("SIGTERM handling not installed: no pipe");
    return;
  }
  readEnd = fds[0];
  writeEnd = fds[1];
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGTERM, &action, nullptr) != 0) {
    mlog::error("SIGTERM handling not installed: no handler");
    return;
  }
  notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
}

TTerminationSignal::~TTerminationSignal() {
  std::signal(SIGTERM, SIG_DFL);
  delete notifier;
  const int fd = writeEnd.exchange(-1);
  if (fd >= 0) ::close(fd);
  if (readEnd >= 0) ::close(readEnd);
  readEnd = -1;
}

void TTerminationSignal::onReadable() {
  // Signals that arrive before the loop gets here are drained together and lead to one callback;
  // the non-blocking read ends the loop on an empty pipe.
  char bytes[16];
  while (::read(readEnd, bytes, sizeof(bytes)) > 0) {
  }
  mlog::info("SIGTERM: closing the main window");
  if (onTerminate) onTerminate();
}
