#pragma once
// SIGTERM (logout, kill, a service manager) ends the program like a close of
// the main window, so the close steps run instead of the process dying where
// it stands. The signal handler only writes a byte into a pipe; a socket
// notifier on the main thread reads it and runs the close there.
//
// One instance at a time; it restores the default handling when destroyed.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TTerminationSignal : public QObject {
public:
  // onTerminate runs on the thread that created the object (the main thread).
  explicit TTerminationSignal(std::function<void()> onTerminate);
  ~TTerminationSignal() override;
  TTerminationSignal(const TTerminationSignal&) = delete;
  TTerminationSignal& operator=(const TTerminationSignal&) = delete;

  // False when the pipe or the handler could not be set up (the default
  // handling then stays).
  bool installed() const { return notifier != nullptr; }

private:
  void onReadable();

  std::function<void()> onTerminate;
  QSocketNotifier* notifier = nullptr;
};
